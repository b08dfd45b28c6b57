"""The web form under a real browser: the site served as make web-run
serves it, headless chromium driven through its driver, and the headless
desktop host's frames and registry files to compare it with. Shared by the
browser tests and the browser measurements."""

import base64
import functools
import http.server
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SERVER = os.path.join(ROOT, 'web', 'tools', 'serve.py')
sys.path.insert(0, os.path.dirname(SERVER))
import serve  # noqa: E402

WIDTH = 240
HEIGHT = 320
# A wait longer than this means the condition will not come: the machine
# may be loaded, so it is generous.
PATIENCE = 60.0

REGISTRY_HEADER = ('Windows Registry Editor Version 5.00\n\n'
                   '[HKEY_CURRENT_USER\\Software\\Morvel\\Tipsograph]\n')
STORAGE_KEY = 'tipsograph/registry.reg'
ASIDE_PREFIX = 'tipsograph/aside/'
# The site's database: the copies the browser has on disk soon after a
# commit, and the files set aside that local storage has no room for.
DATABASE = 'tipsograph'
# The local copies' generations, beside them in local storage.
GENERATIONS_KEY = 'tipsograph/generations'
# The panel's next drink, kept in the page's storage beside the store.
PANEL_KEY = 'tipsograph/panel'
# The panel's next drink of a start with none kept (12:00, 10 g, with a
# meal): the page keeps the panel only once it differs from that.
FIRST_PANEL = '720/10/1'

# The numbers of the web host's counters (web_screen.cpp).
HANDLED, SHOWN, OFFERED, TAKEN, REQUESTS_TAKEN, RESTING = 0, 1, 2, 3, 4, 5
# A frame under way when input lands still shows the old state; this many
# frames after it show the new one (as the screenshot tool waits).
FRAMES_AFTER_INPUT = 3


def registry_text(sex, weight, drinks):
    """The registry file the program writes for this log."""
    lines = [f'"nbmoment"="{len(drinks)}"']
    lines += [f'"data_{i}"="{t}/{g}/{m}"' for i, (t, g, m) in enumerate(drinks)]
    lines += [f'"weight"="{weight}"', f'"sex"="{sex}"']
    return REGISTRY_HEADER + '\n'.join(lines) + '\n\n'


def log_of(text):
    """What the program loads from a registry file: its count, its drinks
    up to the count, its weight and its sex, as the strings stored. Values
    past the count are left out: a store written as the log changes can
    hold drinks that were deleted since, as a desktop store does after a
    session that deleted some."""
    values = dict(re.findall(r'^"([^"]*)"="([^"]*)"$', text or '', re.M))
    count = int(values.get('nbmoment', '0'))
    return {'nbmoment': values.get('nbmoment'),
            'drinks': [values.get(f'data_{i}') for i in range(count)],
            'weight': values.get('weight'), 'sex': values.get('sex')}


def wait_for(condition, what, patience=PATIENCE):
    """Polls condition until it returns something true, and returns that."""
    deadline = time.monotonic() + patience
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f'timed out waiting for {what}')
        time.sleep(0.02)


def bounded(call, what, patience=PATIENCE):
    """Runs call in a thread of its own and returns what it returns; fails
    when it has not returned within patience: a driver asked about a page
    whose renderer hangs never answers (its own timeouts do not cover a
    navigation that never ends)."""
    outcome = {}

    def run():
        try:
            outcome['value'] = call()
        except BaseException as error:  # handed to the caller
            outcome['error'] = error

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    thread.join(patience)
    if thread.is_alive():
        raise AssertionError(f'timed out waiting for {what}')
    if 'error' in outcome:
        raise outcome['error']
    return outcome.get('value')


class Server:
    """serve.py on a free port of 127.0.0.1 (or the given one); without
    isolation, it serves as a plain static file host."""

    def __init__(self, site, isolation=True, port=0):
        command = [sys.executable, SERVER, site, '--port', str(port)]
        if not isolation:
            command.append('--no-isolation')
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if 'http://' not in line:
            self.process.kill()
            raise RuntimeError(f'the server did not start: {line!r}')
        self.url = line.split()[-1].replace('localhost', '127.0.0.1')

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)


class Host:
    """The site as serve.py serves it, in this process, on a free port of
    127.0.0.1 (or the one given), with or without the isolation headers.
    Each request is counted with the bytes sent for it (requests, a list
    of (name, status, bytes)) and noted as it arrives (arrivals: (epoch
    ms, name, its Service-Worker header)), and answers can be held back: slow[name]
    seconds for a file, held[name] until that event is set, or, with
    silent set to 'hang', none at all (the connection is accepted and its
    request read, never answered) or, set to 'close', the connection
    closed unanswered; cut[name] set to 'close' closes that file's
    connection unanswered, set to 'half' after half of its body."""

    def __init__(self, folder, isolation=True, port=0):
        self.slow = {}
        self.held = {}
        self.silent = None
        self.cut = {}
        self.requests = []
        self.arrivals = []
        self.closing = threading.Event()
        host = self

        class Counted:
            def __init__(self, stream):
                self.stream = stream
                self.sent = 0

            def write(self, data):
                self.sent += len(data)
                return self.stream.write(data)

            def flush(self):
                return self.stream.flush()

            @property
            def closed(self):
                return self.stream.closed

        class Handler(serve.Handler):
            def setup(self):
                super().setup()
                self.wfile = Counted(self.wfile)

            def handle_one_request(self):
                self.requestline = ''
                self.status = None
                sent = self.wfile.sent
                super().handle_one_request()
                if self.requestline:
                    name = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path.lstrip('/'))
                    host.requests.append((name, getattr(self, 'status', None),
                                          self.wfile.sent - sent))

            def send_response(self, code, message=None):
                self.status = code
                super().send_response(code, message)

            def do_GET(self):
                host.arrivals.append((time.time() * 1000,
                                      urllib.parse.urlsplit(self.path).path.lstrip('/'),
                                      self.headers.get('Service-Worker')))
                if host.silent == 'hang':
                    host.closing.wait()
                    self.close_connection = True
                    return
                if host.silent == 'close':
                    self.close_connection = True
                    return
                name = urllib.parse.urlsplit(self.path).path.lstrip('/')
                if name in host.cut:
                    self.close_connection = True
                    if host.cut[name] == 'half':
                        with open(os.path.join(folder, name), 'rb') as f:
                            body = f.read()
                        self.send_response(200)
                        self.send_header('Content-Type', self.guess_type(name))
                        self.send_header('Content-Length', str(len(body)))
                        self.end_headers()
                        self.wfile.write(body[:len(body) // 2])
                    return
                time.sleep(host.slow.get(name, 0))
                if name in host.held:
                    host.held[name].wait()
                super().do_GET()

        server = type('HostServer', (serve.CompressedFiles, http.server.ThreadingHTTPServer), {})
        self.server = server(('127.0.0.1', port), functools.partial(Handler, directory=folder))
        self.server.daemon_threads = True
        self.server.handle_error = lambda request, address: None
        self.server.isolation = isolation
        self.server.verbose = False
        self.port = self.server.server_address[1]
        self.url = f'http://127.0.0.1:{self.port}/'
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def fetched(self):
        """How many times each file was asked for."""
        counts = {}
        for name, _, _ in self.requests:
            counts[name] = counts.get(name, 0) + 1
        return counts

    def bytes_sent(self):
        return sum(sent for _, _, sent in self.requests)

    def close(self):
        self.closing.set()
        for event in self.held.values():
            event.set()
        self.server.shutdown()
        self.server.server_close()


def file_bytes(text):
    """A registry file's bytes: a text's characters as bytes, or bytes as
    they are."""
    return text if isinstance(text, bytes) else text.encode('latin-1')


class Headless:
    """The desktop program on the headless host (the screenshot tool)."""

    def __init__(self, tool):
        self.tool = tool

    def run(self, config, taps=(), scale=1):
        """Runs the program once with config as XDG_CONFIG_HOME; returns its
        last frame as RGB bytes."""
        with tempfile.TemporaryDirectory() as scratch:
            png = os.path.join(scratch, 'frame.png')
            command = [self.tool, png, '--config', config, '--scale', str(scale)]
            for x, y in taps:
                command += ['--tap', f'{x},{y}']
            subprocess.run(command, check=True, timeout=120, stdout=subprocess.DEVNULL)
            return subprocess.run(['convert', png, '-depth', '8', 'rgb:-'], check=True,
                                  capture_output=True, timeout=60).stdout

    def frame_for(self, text, taps=()):
        """The first start's frame with this registry file (None: no file;
        text: its characters as bytes; bytes: as they are), after these
        taps."""
        with tempfile.TemporaryDirectory() as config:
            if text is not None:
                os.makedirs(os.path.join(config, 'tipsograph'))
                with open(os.path.join(config, 'tipsograph', 'registry.reg'), 'wb') as f:
                    f.write(file_bytes(text))
            return self.run(config, taps)

    def store_after(self, text, taps):
        """The registry file after one run from this one, with these taps."""
        with tempfile.TemporaryDirectory() as config:
            os.makedirs(os.path.join(config, 'tipsograph'))
            path = os.path.join(config, 'tipsograph', 'registry.reg')
            with open(path, 'wb') as f:
                f.write(file_bytes(text))
            self.run(config, taps)
            with open(path, 'rb') as f:
                return f.read().decode('latin-1')

    def sessions(self, *tap_lists):
        """Runs the program once per list of taps from the same settings;
        returns the registry file after each run."""
        texts = []
        with tempfile.TemporaryDirectory() as config:
            for taps in tap_lists:
                self.run(config, taps)
                with open(os.path.join(config, 'tipsograph', 'registry.reg'), 'rb') as f:
                    texts.append(f.read().decode('latin-1'))
        return texts


def chromium_driver(width=480, height=640, scale_factor=1, profile=None, waits=True, prefs=None):
    """A headless chromium, with a profile of its own or in the folder
    profile (one browser process after another keeps the site there), and
    these settings of its profile; one that does not wait reads a page
    while it loads."""
    options = webdriver.ChromeOptions()
    if not waits:
        options.page_load_strategy = 'none'
    for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--no-first-run', '--mute-audio', f'--window-size={width},{height}'):
        options.add_argument(argument)
    if profile is not None:
        options.add_argument(f'--user-data-dir={profile}')
    if prefs is not None:
        options.add_experimental_option('prefs', prefs)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    driver_path = shutil.which('chromedriver') or '/usr/bin/chromedriver'
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.set_script_timeout(PATIENCE)
    return driver


class Page:
    """One browser with the site; the current tab is the driver's."""

    def __init__(self, url, profile=None, waits=True, prefs=None):
        self.url = url
        self.driver = chromium_driver(profile=profile, waits=waits, prefs=prefs)

    def close(self):
        self.driver.quit()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def viewport(self, width, height):
        """Makes the viewport width x height CSS pixels, one device pixel each."""
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})

    def fit_screen(self, width, scale):
        """Makes the viewport width CSS pixels wide and just tall enough for
        the screen at this scale with the report's line under it; the site's
        page must be loaded."""
        self.viewport(width, 4 * HEIGHT * scale)
        self.laid_out(width, 4 * HEIGHT * scale)
        reserved = self.js('return document.getElementById("report").getBoundingClientRect().height;')
        self.viewport(width, math.ceil(HEIGHT * scale + reserved))
        self.laid_out(width, math.ceil(HEIGHT * scale + reserved))
        wait_for(lambda: self.js('return tipsograph.scale === arguments[0];', scale),
                 f'the screen at scale {scale}')

    def laid_out(self, width, height):
        """Waits until the page has laid itself out for a viewport of width x
        height: its resize handler runs before the frame after the change is
        drawn, so two frames after the viewport is that size it has run."""
        wait_for(lambda: self.js('return window.innerWidth === arguments[0] && '
                                 'window.innerHeight === arguments[1];', width, height),
                 f'the viewport to be {width}x{height}')
        self.driver.execute_async_script(
            'var done = arguments[arguments.length - 1];'
            'requestAnimationFrame(function () { requestAnimationFrame(function () { done(); }); });')

    def report_line(self):
        return self.js('return tipsograph.reportLine;')

    def store(self, text):
        """Puts a registry file (None: none) into the site's storage before
        the program starts, as the only thing in it (as an older build
        stored it: in local storage alone): written from a document of the
        site that does not run it."""
        self.driver.get(self.url + 'favicon.ico')
        self.driver.execute_async_script(
            'var done = arguments[arguments.length - 1];'
            'localStorage.clear(); if (arguments[0] !== null) '
            'localStorage.setItem(arguments[1], arguments[0]);'
            'var r = indexedDB.deleteDatabase(arguments[2]);'
            'r.onsuccess = r.onerror = r.onblocked = function () { done(); };',
            text, STORAGE_KEY, DATABASE)

    def stored(self, key=STORAGE_KEY):
        return self.js('return localStorage.getItem(arguments[0]);', key)

    def wait_kept(self):
        """Waits until the site's storage holds the log on the screen: the
        store its person and drinks, the page's own key the panel (the
        registry commits at its quiet time after the last change, the panel
        is kept as it changes)."""
        self.settled_frame()

        def kept():
            log, store, panel = self.js(
                'return [tipsograph.log, localStorage.getItem(arguments[0]),'
                '        localStorage.getItem(arguments[1])];', STORAGE_KEY, PANEL_KEY)
            if log is None:
                return False
            shown = {'nbmoment': str(len(log['drinks'])),
                     'drinks': [f"{d['timeMinutes']}/{d['grams']}/{d['withMeal']}"
                                for d in log['drinks']],
                     'weight': str(log['weightKg']), 'sex': str(log['sex'])}
            on_screen = f"{log['editTime']}/{log['editGrams']}/{log['editWithMeal']}"
            return (log_of(store) == shown and
                    (panel == on_screen or (panel is None and on_screen == FIRST_PANEL)))

        wait_for(kept, 'the storage to hold the log on the screen')

    def storage_keys(self):
        return self.js('return Object.keys(localStorage).sort();')

    def state(self):
        return self.js('return window.tipsograph ? tipsograph.state : null;')

    def open(self):
        self.driver.get(self.url)
        self.wait_running()

    def wait_running(self):
        wait_for(lambda: self.js('return window.tipsograph && tipsograph.state === "running" && '
                                 'tipsograph.framesDrawn > 0;'), 'the program to show a frame')

    def counter(self, which):
        return self.js('return Module._tipsograph_web_counter(arguments[0]);', which)

    def settled_frame(self):
        """The canvas as RGB bytes, once the program has offered a few frames
        since now, or rests on a still screen that nothing has stirred since
        it began to rest (it rests only on a frame drawn after every input
        was handled), and the page has drawn the last one that changed."""
        base = self.counter(OFFERED)

        def settled():
            return self.js(
                'var M = window.Module;'
                'if (tipsograph.state !== "running") return null;'
                'if (M._tipsograph_web_counter(2) < arguments[0] &&'
                '    !M._tipsograph_web_counter(arguments[1])) return null;'
                'if (M._tipsograph_web_counter(3) !== M._tipsograph_web_counter(1)) return null;'
                'var d = document.getElementById("screen").getContext("2d")'
                '    .getImageData(0, 0, 240, 320).data;'
                'var parts = [];'
                'for (var i = 0; i < d.length; i += 4) '
                '  parts.push(String.fromCharCode(d[i], d[i + 1], d[i + 2]));'
                'return btoa(parts.join(""));', base + FRAMES_AFTER_INPUT, RESTING)

        return base64.b64decode(wait_for(settled, 'a settled frame'))

    def canvas_box(self):
        """The canvas's left, top and CSS pixels per panel pixel."""
        return self.js('var r = document.getElementById("screen").getBoundingClientRect();'
                       'return [r.left, r.top, r.width / 240, r.height / 320];')

    def tap(self, x, y, wait=True):
        """Presses and lifts the mouse on the middle of panel pixel (x, y),
        then waits until the program has handled it."""
        left, top, sx, sy = self.canvas_box()
        px, py = left + (x + 0.5) * sx, top + (y + 0.5) * sy
        for kind in ('mouseMoved', 'mousePressed', 'mouseReleased'):
            event = {'type': kind, 'x': px, 'y': py}
            if kind != 'mouseMoved':
                event.update(button='left', clickCount=1)
            self.driver.execute_cdp_cmd('Input.dispatchMouseEvent', event)
        if wait:
            self.wait_handled()

    def wait_handled(self):
        wait_for(lambda: self.js('return !tipsograph.holding && '
                                 'Module._tipsograph_web_counter(0) >= tipsograph.sent;'),
                 'the program to handle its input')

    def crash(self):
        """Crashes the renderer of the current tab, the program's threads
        with it, as a kill or an out-of-memory end does; goes on in a new
        tab of the same browser, on a page of the site that does not run
        the program."""
        crashed = self.driver.current_window_handle
        self.driver.switch_to.new_window('tab')
        spare = self.driver.current_window_handle
        self.driver.get(self.url + 'favicon.ico')
        self.driver.switch_to.window(crashed)
        try:
            self.driver.execute_cdp_cmd('Page.crash', {})
        except WebDriverException:
            pass  # the driver tells of the crash it was asked for
        self.driver.switch_to.window(spare)
        self.driver.switch_to.window(crashed)
        self.driver.close()
        self.driver.switch_to.window(spare)

    def kill_browser(self):
        """Ends the whole browser as a phone does one whose memory it needs:
        SIGKILL to its main process (the one with the profile and no
        --type=), nothing asked of it first; returns once none of its
        processes is left, its driver ended too. The profile keeps what the
        browser had written to disk."""
        driver = self.driver.service.process
        family = descendants(driver.pid)
        main = [pid for pid in family if is_browser(pid)]
        if len(main) != 1:
            raise AssertionError(f'the browser is not one process of its driver: {main}')
        os.kill(main[0], signal.SIGKILL)
        wait_for(lambda: not any(alive(pid) for pid in family), "the browser's processes to end")
        driver.kill()
        driver.wait(timeout=PATIENCE)

    def window_state(self, state, check=True):
        """Minimises the current window ('minimized': its page is hidden) or
        gives it back ('normal'); checked, it waits until the page says so
        (a page whose script is off cannot be asked)."""
        window = self.driver.execute_cdp_cmd('Browser.getWindowForTarget', {})['windowId']
        self.driver.execute_cdp_cmd('Browser.setWindowBounds',
                                    {'windowId': window, 'bounds': {'windowState': state}})
        if not check:
            return
        want = 'hidden' if state == 'minimized' else 'visible'
        wait_for(lambda: self.js('return document.visibilityState;') == want, f'the page {want}')

    def notice(self):
        """The note under the line while the program runs ('' when none)."""
        return self.js('var n = document.getElementById("notice");'
                       'return n.hidden ? "" : n.textContent;')

    def note(self):
        """The page's note where the screen is not shown."""
        return self.js('return document.getElementById("note").textContent;')

    def console(self):
        return [entry['message'] for entry in self.driver.get_log('browser')]


def descendants(pid):
    """The processes under pid, at any depth."""
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as f:
                parent = int(f.read().rsplit(')', 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue  # ended meanwhile
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def is_browser(pid):
    """Whether pid is a browser's main process (not one of its helpers)."""
    try:
        with open(f'/proc/{pid}/cmdline', 'rb') as f:
            arguments = f.read().split(b'\0')
    except OSError:
        return False
    return (any(a.startswith(b'--user-data-dir=') for a in arguments) and
            not any(a.startswith(b'--type=') for a in arguments))


def alive(pid):
    """Whether pid runs (a process that ended and is not yet reaped does not)."""
    try:
        with open(f'/proc/{pid}/stat') as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except (OSError, IndexError):
        return False


def build_of(site):
    """The build identifier stamped into a site's worker."""
    with open(os.path.join(site, 'sw.js')) as f:
        for line in f:
            if line.startswith('var kBuild = '):
                return line.split("'")[1]
    raise AssertionError(f'{site}/sw.js names no build')


def close_after(test, page):
    """Closes the test's browser; after a failure, first shows the page's
    last console lines."""
    if not getattr(test._outcome, 'success', True):
        try:
            for line in page.console()[-20:]:
                print('  console:', line)
        except Exception:  # the browser may be gone
            pass
    page.close()


def frame_difference(got, want):
    """None when equal, else where the first difference is."""
    if len(got) != len(want):
        return f'{len(got)} bytes against {len(want)}'
    for i in range(0, len(want), 3):
        if got[i:i + 3] != want[i:i + 3]:
            n = i // 3
            count = sum(got[j:j + 3] != want[j:j + 3] for j in range(0, len(want), 3))
            return (f'{count} pixels differ, first at ({n % WIDTH}, {n // WIDTH}): '
                    f'{tuple(got[i:i + 3])} against {tuple(want[i:i + 3])}')
    return None


# Each test can run in a process and a browser of its own, this many at a
# time (make test-web sets it); the tests share nothing but the built site.
JOBS_VARIABLE = 'TIPSOGRAPH_WEB_JOBS'
# Set in such a process: the one test it runs.
ONE_TEST_VARIABLE = 'TIPSOGRAPH_WEB_TEST'


def tests_of(cases, names):
    """The tests of these cases; where names are given, those whose ids
    hold one of them."""
    tests = [test for case in cases for test in unittest.defaultTestLoader.loadTestsFromTestCase(case)]
    return [t for t in tests if any(n in t.id() for n in names)] if names else tests


def run_tests(tests, label):
    """Runs the tests and prints "label: N passed, M failed"; the exit code
    for the run (a run with no test fails)."""
    only = os.environ.get(ONE_TEST_VARIABLE)
    if only is not None:
        return run_here([t for t in tests if t.id() == only], label)
    jobs = int(os.environ.get(JOBS_VARIABLE, '1'))
    if jobs <= 1 or len(tests) <= 1:
        return run_here(tests, label)
    return run_apart(tests, label, jobs)


def run_here(tests, label):
    result = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(tests))
    # A failed subtest counts its test once.
    failed = len({getattr(test, 'test_case', test).id()
                  for test, _ in result.failures + result.errors})
    print(f'{label}: {result.testsRun - failed} passed, {failed} failed')
    return 0 if result.wasSuccessful() and result.testsRun > 0 else 1


def run_apart(tests, label, jobs):
    """Each test in a child process running this same script; a child's
    output is printed whole when it ends, so that outputs never mix."""
    import concurrent.futures

    def child(test_id):
        start = time.monotonic()
        done = subprocess.run([sys.executable, sys.argv[0], *sys.argv[1:]],
                              env=dict(os.environ, **{ONE_TEST_VARIABLE: test_id}),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return test_id, done.returncode, done.stdout, time.monotonic() - start

    failed = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for future in concurrent.futures.as_completed([pool.submit(child, t.id()) for t in tests]):
            test_id, code, output, seconds = future.result()
            verdict = 'ok' if code == 0 else 'FAILED'
            print(f'--- {test_id}: {verdict} in {seconds:.1f} s', flush=True)
            if code != 0:
                failed.append(test_id)
                print(output, flush=True)
    for test_id in failed:
        print(f'FAILED: {test_id}')
    print(f'{label}: {len(tests) - len(failed)} passed, {len(failed)} failed')
    return 0 if not failed else 1
