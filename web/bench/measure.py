#!/usr/bin/python3
"""The web form's figures in headless chromium, each the median of five
browser processes: page load to first frame, the size of what the page
loads (plain and gzip-compressed), the CPU of the browser while the program
shows a sixteen-drink chart that does not change, and a tap to the first
frame that shows it.

    measure.py SITE [--runs N] [--idle-seconds S] [--settle-seconds S]

The idle CPU is measured three times: in the first S seconds after the
program has drawn its chart, while the browser still finishes the start
(the module's optimised code is compiled in the background, the start's
garbage collected), once the tab has been left alone for --settle-seconds
from the first frame, when only the program runs, and then with the page
hidden (its window minimised), where the program goes on running. The
harness reads nothing back from the page before or during any of them.
Each browser first shows the site's own page with its script turned off (a
still page of the same document and styles), in sight and hidden, left
alone for --settle-seconds before each: what a still screen is to cost.
"""

import argparse
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests',
                                'web'))
import webpage  # noqa: E402

SIXTEEN = [(1080 + 20 * i, 10 + i, i % 2) for i in range(16)]
TICKS = os.sysconf('SC_CLK_TCK')


def sizes(site):
    rows = []
    for name in ('index.html', 'page.js', 'tipsograph.js', 'tipsograph.worker.js',
                 'tipsograph.wasm'):
        with open(os.path.join(site, name), 'rb') as f:
            data = f.read()
        rows.append((name, len(data), len(gzip.compress(data, 9))))
    return rows


def cpu_seconds(pids):
    """User and system time of these processes, with whether each is a renderer."""
    total = renderer = 0.0
    for pid in pids:
        try:
            with open(f'/proc/{pid}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                command = f.read()
        except OSError:
            continue
        seconds = (int(fields[11]) + int(fields[12])) / TICKS
        total += seconds
        if b'--type=renderer' in command:
            renderer += seconds
    return total, renderer


TAP_SCRIPT = """
var c = document.getElementById('screen'), r = c.getBoundingClientRect();
var x = r.left + (arguments[0] + 0.5) * r.width / 240, y = r.top + (arguments[1] + 0.5) * r.height / 320;
var o = {clientX: x, clientY: y, pointerId: 7, pointerType: 'touch', isPrimary: true, button: 0,
         bubbles: true, cancelable: true};
var before = tipsograph.framesDrawn, at = performance.now();
c.dispatchEvent(new PointerEvent('pointerdown', o));
c.dispatchEvent(new PointerEvent('pointerup', o));
return [before, at];
"""


SETTLED_SCRIPT = """
var M = Module;
return (M._tipsograph_web_counter(2) >= arguments[0] || M._tipsograph_web_counter(5) === 1) &&
       M._tipsograph_web_counter(3) === M._tipsograph_web_counter(1);
"""


def idle_cpu(page, pids, seconds, watch_screen=True):
    """The browser's and its renderer's CPU, in % of a core, over seconds
    in which the screen does not change."""
    shown = page.counter(webpage.SHOWN) if watch_screen else None
    start = cpu_seconds(pids)
    began = time.monotonic()
    time.sleep(seconds)
    end = cpu_seconds(pids)
    wall = time.monotonic() - began
    if watch_screen:
        assert page.counter(webpage.SHOWN) == shown, 'the idle screen changed'
    return (end[0] - start[0]) / wall * 100, (end[1] - start[1]) / wall * 100


def static_cpu(page, server, idle_seconds, settle_seconds):
    """The idle CPU of the site's page with its script off, in sight and
    hidden, each after settle_seconds left alone."""
    page.driver.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': True})
    page.driver.get(server.url)
    pids = webpage.descendants(page.driver.service.process.pid)
    time.sleep(settle_seconds)
    shown = idle_cpu(page, pids, idle_seconds, watch_screen=False)
    page.window_state('minimized', check=False)
    time.sleep(settle_seconds / 3)
    hidden = idle_cpu(page, pids, idle_seconds, watch_screen=False)
    page.window_state('normal', check=False)
    page.driver.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': False})
    return shown, hidden


def one_run(server, idle_seconds, settle_seconds):
    page = webpage.Page(server.url)
    try:
        still = static_cpu(page, server, idle_seconds, settle_seconds / 3)
        page.store(webpage.registry_text(0, 60, SIXTEEN))
        page.driver.get(server.url)
        page.wait_running()
        first_at = time.monotonic()
        first = page.js('return tipsograph.firstDrawn;')
        # The program has offered a few frames since, and the page has
        # drawn the last that changed (read from counters: reading the
        # canvas back would leave the harness's garbage to the renderer).
        base = page.counter(webpage.OFFERED)
        webpage.wait_for(lambda: page.js(SETTLED_SCRIPT, base + webpage.FRAMES_AFTER_INPUT),
                         'the chart to settle')

        # Idle: nothing changes on the screen.
        pids = webpage.descendants(page.driver.service.process.pid)
        starting = idle_cpu(page, pids, idle_seconds)
        time.sleep(max(0.0, first_at + settle_seconds - time.monotonic()))
        idle = idle_cpu(page, pids, idle_seconds)
        # Hidden (its window minimised): the program goes on running, as
        # the browser lets a hidden page run.
        page.window_state('minimized')
        hidden = idle_cpu(page, pids, idle_seconds)
        page.window_state('normal')

        # Taps on the clock arrows, each a changed frame.
        latencies = []
        for i in range(20):
            x, y = (183, 248) if i % 2 == 0 else (195, 248)
            before, at = page.js(TAP_SCRIPT, x, y)
            webpage.wait_for(lambda: page.js('return tipsograph.framesDrawn;') > before,
                             'the tap to show')
            latencies.append(page.js('return tipsograph.lastDrawn;') - at)
            page.wait_handled()
        return (first, idle, statistics.median(latencies), max(latencies), starting, hidden,
                still[0], still[1])
    finally:
        page.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('site')
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--idle-seconds', type=float, default=10.0)
    parser.add_argument('--settle-seconds', type=float, default=45.0)
    options = parser.parse_args()

    print('size of what the page loads (bytes, plain / gzip -9):')
    total = [0, 0]
    for name, plain, packed in sizes(options.site):
        print(f'  {name:22} {plain:8} {packed:8}')
        total[0] += plain
        total[1] += packed
    print(f'  {"all":22} {total[0]:8} {total[1]:8}')

    server = webpage.Server(options.site)
    try:
        runs = [one_run(server, options.idle_seconds, options.settle_seconds)
                for _ in range(options.runs)]
    finally:
        server.close()
    median = statistics.median
    print(f'medians of {options.runs} browser processes:')
    print(f'  navigation start to first frame: {median(r[0] for r in runs):.0f} ms '
          f'(each: {", ".join(f"{r[0]:.0f}" for r in runs)})')
    print(f'  idle, sixteen drinks, the first {options.idle_seconds:.0f} s after the chart: '
          f'browser {median(r[4][0] for r in runs):.2f} % of a core, '
          f'its renderer {median(r[4][1] for r in runs):.2f} %')
    print(f'  idle, sixteen drinks, {options.settle_seconds:.0f} s after the first frame: '
          f'browser {median(r[1][0] for r in runs):.2f} % of a core, '
          f'its renderer {median(r[1][1] for r in runs):.2f} % '
          f'(each: {", ".join(f"{r[1][0]:.2f}/{r[1][1]:.2f}" for r in runs)})')
    print(f'  idle and hidden, sixteen drinks: '
          f'browser {median(r[5][0] for r in runs):.2f} % of a core, '
          f'its renderer {median(r[5][1] for r in runs):.2f} %')
    print(f'  the site\'s page with its script off, in sight: '
          f'browser {median(r[6][0] for r in runs):.2f} % of a core, '
          f'its renderer {median(r[6][1] for r in runs):.2f} %; hidden: '
          f'browser {median(r[7][0] for r in runs):.2f} %, '
          f'its renderer {median(r[7][1] for r in runs):.2f} %')
    print(f'  tap to frame: median {median(r[2] for r in runs):.1f} ms, '
          f'worst of 20 taps {median(r[3] for r in runs):.1f} ms (worst run {max(r[3] for r in runs):.1f})')
    return 0


if __name__ == '__main__':
    sys.exit(main())
