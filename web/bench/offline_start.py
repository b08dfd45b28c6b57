#!/usr/bin/python3
"""The web app's starts in headless chromium, each in a browser process of
its own, the median, least and most of RUNS for each figure:

- the first visit on a host that sends no isolation headers (the page
  loaded, made isolated by its service worker, loaded again and showing
  its first frame), and a start with the host gone, from the worker's
  cache;
- on a host that sends them (as make web-run does), one browser after
  another on the same profile: the first visit on a slow network
  (1.6 Mbit/s, 150 ms, by the browser's network emulation), with the bytes
  the host sent until the site was kept whole, against the site's size as
  the host sends it (compressed where it compresses); a start with the
  host taking the connection and never answering, and one with it closing
  the connection unanswered; a start with the host answering and no new
  build; a start with a new build waiting on the host (found and fetched
  behind the program); and the start after it, which runs the new build.

Each start's figure is the page's first frame from the start of its
navigation.

    offline_start.py SITE [--runs N]
"""

import argparse
import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), 'tests', 'web'))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), 'web', 'tools'))
import make_site  # noqa: E402
import serve  # noqa: E402
import webpage  # noqa: E402
from webpage import Host, Page, Server, build_of  # noqa: E402

# The first visit's network: 1.6 Mbit/s each way, 150 ms.
SLOW = {'offline': False, 'latency': 150, 'downloadThroughput': 1.6e6 / 8,
        'uploadThroughput': 1.6e6 / 8, 'connectionType': 'cellular3g'}


def running(page):
    try:
        return page.js('return window.tipsograph && tipsograph.state === "running" && '
                       'tipsograph.framesDrawn > 0 && !!navigator.serviceWorker.controller;')
    except Exception:  # the page is being loaded again
        return False


def drawn(page):
    try:
        return page.js('return window.tipsograph && tipsograph.state === "running" && '
                       'tipsograph.framesDrawn > 0;')
    except Exception:
        return False


def whole(page, build):
    return page.driver.execute_async_script(
        'var done = arguments[arguments.length - 1];'
        'caches.open("tipsograph-" + arguments[0]).then(function (cache) {'
        '  return cache.match(".build"); }).then(function (r) { done(!!r); },'
        '  function () { done(false); });', build)


def sent_size(site):
    """The site's bytes as the host sends them: compressed where it compresses."""
    handler = serve.Handler.__new__(serve.Handler)
    total = 0
    for name in os.listdir(site):
        with open(os.path.join(site, name), 'rb') as f:
            data = f.read()
        packs = handler.guess_type(name) in serve.Handler.COMPRESSIBLE
        total += len(gzip.compress(data, 9, mtime=0)) if packs else len(data)
    return total


def plain_host_run(site):
    server = Server(site, isolation=False)
    page = Page(server.url)
    try:
        page.store(None)
        began = time.monotonic()
        page.driver.get(server.url)
        webpage.wait_for(lambda: running(page), 'the first visit to run')
        first_visit = (time.monotonic() - began) * 1000
        server.close()
        server = None
        page.driver.get('about:blank')
        page.driver.get(page.url)
        webpage.wait_for(lambda: running(page), 'the offline start to run')
        offline = page.js('return tipsograph.firstDrawn;')
        return first_visit, offline
    finally:
        page.close()
        if server is not None:
            server.close()


def another_build(site, scratch):
    """A build of the same files with the program's script changed."""
    files = os.path.join(scratch, 'next-files')
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(site)), 'site-files'), files)
    with open(os.path.join(files, 'tipsograph.js'), 'a') as f:
        f.write("\nvar tipsographMark = 'the next build';\n")
    next_site = os.path.join(scratch, 'next')
    make_site.build_site(files, next_site)
    return next_site


def start(host, profile, until=drawn, then=None):
    """One browser process on the profile opening the site: its first frame
    (ms from its navigation's start), and what then gave."""
    page = Page(host.url, profile=profile)
    try:
        page.driver.get(host.url)
        webpage.wait_for(lambda: until(page), 'the start to run')
        first = page.js('return tipsograph.firstDrawn;')
        return first, (then(page) if then else None)
    finally:
        page.close()


def isolating_host_run(site, next_site):
    scratch = tempfile.mkdtemp(prefix='tipsograph-bench-')
    link = os.path.join(scratch, 'served')
    os.symlink(os.path.abspath(site), link)
    host = Host(link, isolation=True)
    profile = os.path.join(scratch, 'profile')
    old, new = build_of(site), build_of(next_site)
    figures = {}
    try:
        # The first visit on a slow network, until the site is kept whole.
        page = Page(host.url, profile=profile)
        try:
            page.driver.execute_cdp_cmd('Network.enable', {})
            page.driver.execute_cdp_cmd('Network.emulateNetworkConditions', SLOW)
            page.driver.get(host.url)
            webpage.wait_for(lambda: drawn(page), 'the first visit to run')
            figures['slow first visit'] = page.js('return tipsograph.firstDrawn;')
            webpage.wait_for(lambda: whole(page, old), 'the site to be kept')
            figures['bytes'] = host.bytes_sent()
        finally:
            page.close()

        for silent in ('hang', 'close'):
            host.silent = silent
            figures[silent], build = start(host, profile,
                                           then=lambda page: page.js('return tipsograph.build;'))
            assert build == old, f'{silent}: build {build} ran'
        host.silent = None
        figures['no update'], _ = start(host, profile)

        # A new build on the host: found and fetched behind the program.
        os.symlink(os.path.abspath(next_site), link + '.next')
        os.replace(link + '.next', link)
        figures['update waiting'], _ = start(host, profile, then=lambda page: webpage.wait_for(
            lambda: whole(page, new), 'the new build to be kept'))
        figures['new build'], build = start(host, profile,
                                            then=lambda page: page.js('return tipsograph.build;'))
        assert build == new, f'the start after the update ran {build}'
        return figures
    finally:
        host.close()
        shutil.rmtree(scratch, ignore_errors=True)


def spread(values, unit='ms'):
    values = list(values)
    return (f'{statistics.median(values):.0f} {unit} '
            f'(min {min(values):.0f}, max {max(values):.0f})')


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('site')
    parser.add_argument('--runs', type=int, default=5)
    options = parser.parse_args()

    runs = [plain_host_run(options.site) for _ in range(options.runs)]
    print(f'medians of {options.runs} browser processes each:')
    print(f'  first visit on a plain host, navigation to first frame: '
          f'{spread(r[0] for r in runs)}')
    print(f'  offline start (host gone), page load to first frame: {spread(r[1] for r in runs)}')

    scratch = tempfile.mkdtemp(prefix='tipsograph-bench-')
    try:
        next_site = another_build(options.site, scratch)
        runs = [isolating_host_run(options.site, next_site) for _ in range(options.runs)]
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    size = sent_size(options.site)
    print(f'  on an isolating host, one browser process after another on a profile:')
    print(f'  first visit at 1.6 Mbit/s and 150 ms, to first frame: '
          f'{spread(r["slow first visit"] for r in runs)} (goal: 2500 ms)')
    print(f'  bytes sent until the site is kept: {spread((r["bytes"] for r in runs), "B")}, '
          f'{statistics.median(r["bytes"] for r in runs) / size:.3f} x the site as sent '
          f'({size} B; goal: 1.1 x)')
    print(f'  repeat start, the host never answering: {spread(r["hang"] for r in runs)} '
          f'(goal: 400 ms)')
    print(f'  repeat start, the host closing unanswered: {spread(r["close"] for r in runs)} '
          f'(goal: 400 ms)')
    print(f'  repeat start, no new build: {spread(r["no update"] for r in runs)}')
    print(f'  repeat start, a new build waiting on the host: '
          f'{spread(r["update waiting"] for r in runs)} (goal: no more than the one before)')
    print(f'  the start after, running the new build: {spread(r["new build"] for r in runs)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
