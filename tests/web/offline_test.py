#!/usr/bin/python3
"""The web form as an installed web app in headless chromium: isolated by
its service worker on a host that sends no isolation headers, started
offline or with the host not answering, from the kept build with its
stored log; a new build on the host fetched behind the running program
(only its changed files) and run whole from the next start, never half of
one; each file fetched once on the first visit, whose first paint names
the program; its manifest valid and the site installable, and the whole
site small.

    offline_test.py SITE SCREENSHOT_TOOL

SITE's sibling site-files/ holds the files the site was made from, from
which the tests make another build.
"""

import gzip
import json
import os
import shutil
import sys
import tempfile
import threading
import unittest
import urllib.request

from selenium.common.exceptions import WebDriverException

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webpage  # noqa: E402
from webpage import Headless, Page, Server, build_of, frame_difference, registry_text  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), 'web', 'tools'))
import make_site  # noqa: E402

SITE = None
TOOL = None

MAN = 1
ADD = (172, 309)
CLOSE = (228, 12)
# The first start's log with one drink added by ADD.
TWO_DRINKS = registry_text(MAN, 70, [(735, 20, 1), (720, 10, 1)])
# The whole site, every file compressed, stays under this.
SIZE_BUDGET = 1024 * 1024


def mark(files, text='the next build'):
    """Makes a build's program script name itself."""
    with open(os.path.join(files, 'tipsograph.js'), 'a') as f:
        f.write(f"\nvar tipsographMark = '{text}';\n")


def put(link, site):
    """Makes the host that serves link serve site, all at once."""
    os.symlink(site, link + '.next')
    os.replace(link + '.next', link)


class WebAppTest(unittest.TestCase):
    headless = None

    @classmethod
    def setUpClass(cls):
        cls.headless = Headless(TOOL)

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix='tipsograph-webapp-')
        self.servers = []
        self.page = None

    def tearDown(self):
        if self.page is not None:
            webpage.close_after(self, self.page)
        for server in self.servers:
            server.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def follow(self, url):
        """The test's browser, made at the first host, and its page's address
        that of the latest host: a later host is another origin."""
        if self.page is None:
            self.page = Page(url)
        self.page.url = url

    def serve(self, site, isolation=False):
        server = Server(site, isolation=isolation)
        self.servers.append(server)
        self.follow(server.url)
        return server

    def stop(self, server):
        server.close()
        self.servers.remove(server)

    def js(self, script, *args):
        """The script's value, or None while the page is being loaded anew."""
        try:
            return self.page.js(script, *args)
        except WebDriverException:
            return None

    def wait_running(self, what='the program to show a frame'):
        webpage.wait_for(lambda: self.js(
            'return window.tipsograph && tipsograph.state === "running" && '
            'tipsograph.framesDrawn > 0;'), what)

    def linked_site(self):
        """A folder name for the host to serve, naming SITE now: a later build
        takes its place while the host's address stays."""
        link = os.path.join(self.scratch, 'served')
        os.symlink(os.path.abspath(SITE), link)
        return link

    def first_visit_adding_a_drink(self, url):
        """A first visit with an empty store: the program runs, the site's
        worker comes to serve it, and a drink is added. The worker's caches."""
        self.page.store(None)
        self.page.driver.get(url)
        self.wait_running()
        served = self.wait_served()
        self.page.tap(*ADD)
        # Stored before the page is left: these tests leave it at once.
        webpage.wait_for(lambda: self.page.stored() == TWO_DRINKS, 'the drink to be stored')
        return served

    def first_build_kept(self, serve):
        """A host made by serve of a link to SITE, visited a first time with
        a drink added, until the site's worker keeps its build whole: the
        link, the host and the build."""
        link = self.linked_site()
        host = serve(link)
        build = build_of(SITE)
        self.first_visit_adding_a_drink(host.url)
        webpage.wait_for(lambda: self.whole(build), 'the build to be kept whole')
        return link, host, build

    def wait_served(self):
        """Until the site's worker serves the page, its cache filled."""
        webpage.wait_for(lambda: self.js(
            'return !!navigator.serviceWorker.controller;'), 'the worker to serve the page')
        return self.cache_names()

    def cache_names(self):
        return self.page.driver.execute_async_script(
            'var done = arguments[arguments.length - 1];'
            'caches.keys().then(done, function (e) { done(String(e)); });')

    def assertShows(self, text, what, taps=()):
        """The canvas is the headless frame of a first start with this
        store after these taps (the panel is kept with the store)."""
        difference = frame_difference(self.page.settled_frame(),
                                      self.headless.frame_for(text, taps))
        self.assertIsNone(difference, f'{what}: the canvas is not the headless frame: {difference}')

    def new_build(self, name, change):
        """A build made like make web's from the same files, with change
        applied to them (a function of the folder); returns its site."""
        files = os.path.join(self.scratch, name + '-files')
        shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(SITE)), 'site-files'), files)
        change(files)
        site = os.path.join(self.scratch, name)
        make_site.build_site(files, site)
        return site

    def test_a_plain_host_gets_an_isolated_page_that_runs(self):
        server = self.serve(SITE)
        with urllib.request.urlopen(server.url) as response:
            self.assertIsNone(response.headers['Cross-Origin-Opener-Policy'])
            self.assertIsNone(response.headers['Cross-Origin-Embedder-Policy'])
        self.page.store(None)
        self.page.driver.get(server.url)
        self.wait_running()
        self.assertTrue(self.js('return self.crossOriginIsolated;'))
        self.assertTrue(self.js('return !!navigator.serviceWorker.controller;'))
        # One reload through the worker, and that once.
        self.assertEqual(self.js('return performance.getEntriesByType("navigation")[0].type;'),
                         'reload')
        self.assertShows(None, 'first start')

    def test_a_reload_right_after_the_isolating_one_runs_the_program(self):
        # The page that the isolating reload leaves can be kept in the
        # browser's back/forward cache, and the tab's next reload (as the
        # developer tools and the browser's button do it) bring it back.
        server = self.serve(SITE)
        self.page.store(None)
        self.page.driver.get(server.url)
        webpage.wait_for(lambda: self.js('return self.crossOriginIsolated;'),
                         'the isolating reload')
        # The mark tells the isolated page from the one after it.
        self.page.js('window.tipsographOld = true;')
        self.page.driver.execute_cdp_cmd('Page.reload', {})
        webpage.wait_for(lambda: self.js(
            'return !window.tipsographOld && window.tipsograph && '
            'tipsograph.state === "running" && tipsograph.framesDrawn > 0;'),
            'the reloaded page to run the program')
        self.assertTrue(self.js('return self.crossOriginIsolated;'))
        self.assertShows(None, 'after the reload')

    def test_a_page_left_in_the_quiet_time_keeps_the_tap(self):
        # A tap is stored 200 ms after it, or when the page goes. On a plain
        # host, a page that the worker isolates is torn down on a reload
        # before its pagehide can store anything.
        for isolation in (True, False):
            for leave in ('reload', 'another page'):
                with self.subTest(isolation=isolation, leave=leave):
                    server = self.serve(SITE, isolation=isolation)
                    self.page.store(None)
                    self.page.driver.get(server.url)
                    self.wait_running()
                    self.page.tap(*ADD)
                    if leave == 'reload':
                        self.page.driver.refresh()
                    else:
                        self.page.driver.get(server.url + 'favicon.ico')
                    webpage.wait_for(lambda: self.js('return document.readyState;') == 'complete',
                                     'the next page')
                    self.assertEqual(self.page.stored(), TWO_DRINKS)
                    self.stop(server)

    def test_after_one_visit_it_starts_offline_with_its_log(self):
        server = self.serve(SITE)
        self.page.store(None)
        self.page.driver.get(server.url)
        self.wait_running()
        self.assertEqual(self.wait_served(), [f'tipsograph-{build_of(SITE)}'])
        # The page's hide (the reload's) saves it.
        self.page.tap(*ADD)

        self.stop(server)
        with self.assertRaises(OSError):
            urllib.request.urlopen(server.url, timeout=10)
        for how in ('reload', 'a new visit'):
            with self.subTest(how):
                if how == 'reload':
                    # The page's own reload, as the browser's button does it;
                    # the mark tells the old page from the new.
                    self.page.js('window.tipsographOld = true; location.reload();')
                    webpage.wait_for(lambda: self.js('return !window.tipsographOld;'),
                                     'the page to be loaded again')
                else:
                    self.page.driver.get('about:blank')
                    self.page.driver.get(server.url)
                self.wait_running()
                self.assertTrue(self.js('return self.crossOriginIsolated;'))
                self.assertEqual(self.page.stored(), TWO_DRINKS)
                self.assertShows(None, how, [ADD])

    def host(self, site, isolation=False):
        """The site served in this process, its requests counted."""
        host = webpage.Host(site, isolation=isolation)
        self.addCleanup(host.close)
        self.follow(host.url)
        return host

    def visit(self, url):
        """A start in the same browser: the page left, then opened again."""
        self.page.driver.get('about:blank')
        self.page.driver.get(url)

    def running_build(self):
        """The page's build, its state and the mark of the program it runs."""
        return self.js('return window.tipsograph ? [tipsograph.build, tipsograph.state, '
                       'window.tipsographMark || null] : null;')

    def whole(self, build):
        """Whether the worker keeps this build whole."""
        return self.page.driver.execute_async_script(
            'var done = arguments[arguments.length - 1];'
            'caches.open("tipsograph-" + arguments[0]).then(function (cache) {'
            '  return cache.match(".build"); }).then(function (r) { done(!!r); },'
            '  function (e) { done(String(e)); });', build)

    def kept_program(self, build):
        """The program's script of this build as the worker answers it."""
        return self.page.driver.execute_async_script(
            'var done = arguments[arguments.length - 1];'
            'fetch("tipsograph.js?build=" + arguments[0]).then(function (r) { return r.text(); })'
            '  .then(done, function (e) { done(String(e)); });', build)

    def test_a_start_with_the_host_not_answering_runs_the_kept_build(self):
        host = self.host(SITE)
        build = build_of(SITE)
        self.first_visit_adding_a_drink(host.url)
        webpage.wait_for(lambda: self.whole(build), 'the build to be kept whole')
        # A host that takes the connection and never answers (a captive
        # portal, one bar), and one that closes it unanswered.
        for silent in ('hang', 'close'):
            with self.subTest(silent):
                host.silent = silent
                asked = len(host.arrivals)
                self.visit(host.url)
                self.wait_running()
                self.assertEqual(self.running_build(), [build, 'running', None])
                # The page asked the host nothing before its first frame
                # (the browser's own check of the worker aside).
                drawn = self.js('return performance.timeOrigin + tipsograph.firstDrawn;')
                self.assertEqual([name for at, name, worker in host.arrivals[asked:]
                                  if at < drawn and worker != 'script'], [])
                self.assertTrue(self.js('return self.crossOriginIsolated;'))
                self.assertEqual(self.page.stored(), TWO_DRINKS)
                self.assertShows(None, f'a start on a host that does not answer ({silent})',
                                 [ADD])

    def test_a_new_build_is_fetched_behind_the_old_and_run_from_the_next_start(self):
        link, host, old = self.first_build_kept(self.host)
        new_site = self.new_build('next', mark)
        new = build_of(new_site)
        self.assertNotEqual(new, old)

        # A host caught half-way through its update: a new worker, the old
        # program. The old build runs, and the new one is not taken. That
        # worker names a build of its own, which no host ever has whole, so
        # that a check begun now and ended after the next upload cannot
        # make it whole either.
        half = self.new_build('half', lambda files: mark(files, 'the half build'))
        half_build = build_of(half)
        shutil.copy(os.path.join(SITE, 'tipsograph.js'), half)
        # The whole upload comes a minute after the half one: made in the
        # same second, its worker's script would be "not modified since".
        later = os.stat(os.path.join(half, 'sw.js')).st_mtime + 60
        for name in os.listdir(new_site):
            os.utime(os.path.join(new_site, name), (later, later))
        put(link, half)
        asked = len(host.requests)
        self.visit(host.url)
        self.wait_running()
        self.assertEqual(self.running_build(), [old, 'running', None])
        webpage.wait_for(lambda: any(name == 'tipsograph.js' for name, _, _ in
                                     host.requests[asked:]), 'the new build to be looked for')
        webpage.wait_for(lambda: self.js(
            'return navigator.serviceWorker.getRegistration().then(function (r) {'
            '  return !r.installing && !r.waiting; });'), 'the half build to be refused')
        self.assertFalse(self.whole(half_build))
        self.assertEqual(self.page.notice(), '')

        # The whole new build: the start that finds it runs the old build,
        # fetches only the files that changed behind it, and says so. The
        # new worker is held back until this start has its program running:
        # the browser's own check, which it makes a while after a page's
        # last request, may otherwise come while no page is open (the
        # about:blank of the visit), and a worker found then rightly
        # serves the start that follows.
        checked = host.held['sw.js'] = threading.Event()
        put(link, new_site)
        asked = len(host.requests)
        self.visit(host.url)
        self.wait_running()
        self.assertEqual(self.running_build(), [old, 'running', None])
        checked.set()
        said = webpage.wait_for(self.page.notice, 'the page to say a new version is ready')
        self.assertIn('A new version is ready: it starts next time.', said)
        self.assertTrue(self.whole(new))
        # The page's check and the browser's may each ask for the worker's
        # script; every file of the build comes once.
        fetched = [name for name, _, _ in host.requests[asked:]]
        self.assertIn('sw.js', fetched)
        self.assertIn('tipsograph.js', fetched)
        files = [name for name in fetched if name != 'sw.js']
        self.assertEqual(len(files), len(set(files)), fetched)
        self.assertLessEqual(set(fetched), {'sw.js', 'index.html', 'page.js', 'tipsograph.js'})
        # The old page's own files are still its build's.
        self.assertNotIn('tipsographMark', self.kept_program(old))
        self.assertIn('tipsographMark', self.kept_program(new))
        self.assertEqual(self.page.stored(), TWO_DRINKS)
        self.assertShows(None, 'the old build, on the start that finds the new', [ADD])

        # The next start runs the new build whole, from what is kept, the
        # host not answering; the old build's files go.
        host.silent = 'hang'
        self.visit(host.url)
        webpage.wait_for(lambda: self.running_build() == [new, 'running', 'the next build'],
                         'the new build to run')
        self.assertEqual(self.page.stored(), TWO_DRINKS)
        self.assertShows(None, 'the new build', [ADD])
        webpage.wait_for(lambda: self.cache_names() == [f'tipsograph-{new}'],
                         'the old build to be dropped')

    def registration(self):
        """The site's worker registration: whether a worker is installing,
        and whether one waits."""
        return self.js('return navigator.serviceWorker.getRegistration().then(function (r) {'
                       '  return [!!r.installing, !!r.waiting]; });')

    def test_a_page_loaded_before_a_new_build_is_whole_runs_the_kept_one(self):
        link, host, old = self.first_build_kept(self.host)
        new_site = self.new_build('next', mark)
        new = build_of(new_site)
        # A start finds the new build and fetches it, held back by the
        # network.
        held = host.held['tipsograph.js'] = threading.Event()
        put(link, new_site)
        self.visit(host.url)
        self.wait_running()
        webpage.wait_for(lambda: self.registration() == [True, False], 'the new build to be fetched')
        # The next start, in a window that is not in sight, waits to be seen
        # before it starts the program; the new build comes whole meanwhile.
        self.page.driver.get('about:blank')
        self.page.window_state('minimized')
        self.page.driver.get(host.url)
        webpage.wait_for(lambda: self.running_build() == [old, 'waiting', None],
                         'the hidden page to wait')
        held.set()
        webpage.wait_for(lambda: (self.registration() or [True])[0] is False,
                         'the new build to be fetched whole')
        self.assertEqual(self.registration(), [False, True], 'the new build does not wait')
        self.assertTrue(self.whole(new))
        self.assertEqual(self.running_build(), [old, 'waiting', None])

        # Seen, it runs the build it was loaded with, and says that the new
        # one is ready; the next start runs that.
        self.page.window_state('normal')
        self.wait_running()
        self.assertEqual(self.running_build(), [old, 'running', None])
        said = webpage.wait_for(self.page.notice, 'the page to say a new version is ready')
        self.assertIn('A new version is ready: it starts next time.', said)
        self.assertEqual(self.page.stored(), TWO_DRINKS)
        self.assertShows(None, 'the kept build, once seen', [ADD])
        self.visit(host.url)
        webpage.wait_for(lambda: self.running_build() == [new, 'running', 'the next build'],
                         'the new build to run')
        self.assertShows(None, 'the new build', [ADD])

    def test_a_new_build_half_fetched_is_never_run(self):
        link, host, old = self.first_build_kept(self.host)
        next_site = self.new_build('next', mark)
        new = build_of(next_site)
        # The new program is held back by the network: start after start
        # runs the old build meanwhile.
        held = host.held['tipsograph.js'] = threading.Event()
        put(link, next_site)
        self.visit(host.url)
        self.wait_running()
        self.assertEqual(self.running_build(), [old, 'running', None])
        webpage.wait_for(lambda: self.js(
            'return navigator.serviceWorker.getRegistration().then(function (r) {'
            '  return !!r.installing; });'), 'the new build to be fetched')
        self.visit(host.url)
        self.wait_running()
        self.assertEqual(self.running_build(), [old, 'running', None])
        self.assertFalse(self.whole(new))

        # Once it has come, the next start runs it.
        held.set()
        webpage.wait_for(lambda: self.whole(new), 'the new build to be kept whole')
        self.visit(host.url)
        webpage.wait_for(lambda: self.running_build() == [new, 'running', 'the next build'],
                         'the new build to run')
        self.assertEqual(self.page.stored(), TWO_DRINKS)
        self.assertShows(None, 'the new build', [ADD])

    def test_a_prune_never_drops_a_newer_build_or_one_being_made(self):
        host = self.host(SITE)
        build = build_of(SITE)
        self.first_visit_adding_a_drink(host.url)
        webpage.wait_for(lambda: self.whole(build), 'the build to be kept whole')
        lock = 'tipsograph-caches'
        # A newer worker's build, made whole since the running worker last
        # heard of the registration; and a cache half made, whose maker
        # holds the caches' lock as a worker filling one does.
        self.assertTrue(self.page.driver.execute_async_script(
            'var name = arguments[0], done = arguments[arguments.length - 1];'
            'var record = JSON.stringify({files: {}, made: Date.now()});'
            'caches.open("tipsograph-newer").then(function (cache) {'
            '  return cache.put(".build", new Response(record));'
            '}).then(function () {'
            '  navigator.locks.request(name, function () {'
            '    return caches.open("tipsograph-half").then(function (cache) {'
            '      return cache.put("page.js", new Response("half"));'
            '    }).then(function () {'
            '      done(true);'
            '      return new Promise(function (release) { window.releaseCaches = release; });'
            '    });'
            '  });'
            '}, function (e) { done(String(e)); });', lock))
        # The page's drawn frame asks the running worker to prune: as the
        # only page open, it needs no build but its own.
        self.js('navigator.serviceWorker.controller.postMessage({drawn: arguments[0]});', build)
        webpage.wait_for(lambda: self.page.driver.execute_async_script(
            'var name = arguments[0], done = arguments[arguments.length - 1];'
            'navigator.locks.query().then(function (state) {'
            '  done(state.pending.some(function (l) { return l.name === name; })); });', lock),
            'the worker to wait for the caches while one is being made')
        self.assertIn('tipsograph-half', self.cache_names())
        self.js('window.releaseCaches();')
        # Once no cache is being made, one half made is what a failed fill
        # left; the newer build stays.
        webpage.wait_for(lambda: 'tipsograph-half' not in self.cache_names(),
                         'the half made cache to be dropped')
        self.assertEqual(sorted(self.cache_names()),
                         sorted([f'tipsograph-{build}', 'tipsograph-newer']))

    def test_tabs_open_during_an_update_come_to_the_new_build(self):
        link, server, old = self.first_build_kept(self.serve)
        driver = self.page.driver
        first = driver.current_window_handle
        next_site = self.new_build('next', mark)
        new = build_of(next_site)
        put(link, next_site)

        # A second tab runs the kept build at once (the first, hidden, hands
        # the program over) and finds the new one behind it.
        driver.switch_to.new_window('tab')
        driver.get(server.url)
        webpage.wait_for(lambda: self.running_build() == [old, 'running', None],
                         'the second tab to run the kept build')
        webpage.wait_for(self.page.notice, 'the second tab to say a new version is ready')

        # Back in the first tab (the second, hidden, hands it over), the new
        # build runs.
        driver.switch_to.window(first)
        webpage.wait_for(lambda: self.running_build() == [new, 'running', 'the next build'],
                         'the first tab to run the new build')
        self.assertEqual(self.page.stored(), TWO_DRINKS)

    def test_a_window_waiting_for_the_program_is_loaded_again_with_a_new_build(self):
        link, server, old = self.first_build_kept(self.serve)
        driver = self.page.driver
        first = driver.current_window_handle
        # Another window (both in sight) waits for the program.
        driver.switch_to.new_window('window')
        driver.get(server.url)
        second = driver.current_window_handle
        webpage.wait_for(lambda: self.running_build() == [old, 'elsewhere', None],
                         'the second window to wait')
        next_site = self.new_build('next', mark)
        new = build_of(next_site)
        put(link, next_site)

        # The first window loaded again: the second takes the program (the
        # kept build) and finds the new build; the first, now waiting, is
        # loaded again with the new build, and neither runs two builds.
        driver.switch_to.window(first)
        self.page.js('location.reload();')

        def windows():
            seen = []
            for handle in (first, second):
                driver.switch_to.window(handle)
                seen.append(self.running_build())
            return sorted(seen) == sorted([[old, 'running', None], [new, 'elsewhere', None]])

        webpage.wait_for(windows, 'one window to run the kept build, the other to wait with the new')
        self.assertEqual(self.page.stored(), TWO_DRINKS)

    def test_the_first_visit_fetches_each_file_once(self):
        names = {('' if name == 'index.html' else name): 1 for name in os.listdir(SITE)}
        build = build_of(SITE)
        # On a plain host, the page's isolating reload comes through the
        # worker, which takes what the browser already holds.
        for isolation in (True, False):
            with self.subTest(isolation=isolation):
                host = webpage.Host(SITE, isolation=isolation)
                page = Page(host.url)
                try:
                    page.driver.get(host.url)
                    webpage.wait_for(lambda: page.js(
                        'return window.tipsograph && tipsograph.framesDrawn > 0;'), 'a frame')
                    webpage.wait_for(lambda: page.driver.execute_async_script(
                        'var done = arguments[arguments.length - 1];'
                        'caches.open("tipsograph-" + arguments[0]).then(function (cache) {'
                        '  return cache.match(".build"); }).then(function (r) { done(!!r); });',
                        build), 'the build to be kept whole')
                    # Every file of the site comes once. The worker's
                    # script is the browser's to ask for again: it checks a
                    # worker a while after a page it serves was loaded, at
                    # a moment of its own.
                    fetched = host.fetched()
                    self.assertGreaterEqual(fetched.pop('sw.js', 0), 1, host.fetched())
                    self.assertEqual(fetched, {name: 1 for name in names if name != 'sw.js'})
                    if not isolation:
                        # Before its reload, the page and what the browser
                        # loads for it (its icon, its manifest and that
                        # one's icon), and the worker.
                        reloaded = page.js('return performance.timeOrigin;')
                        before = {name for at, name, _ in host.arrivals if at < reloaded}
                        self.assertIn('page.js', before)
                        self.assertLessEqual(before, {'', 'page.js', 'sw.js', 'favicon.ico',
                                                      'manifest.webmanifest',
                                                      'tipsograph-192.png'})
                finally:
                    page.close()
                    host.close()

    def test_the_first_paint_names_the_program(self):
        host = webpage.Host(SITE)
        self.addCleanup(host.close)
        held = host.held['page.js'] = threading.Event()
        self.page = Page(host.url, waits=False)
        # The page before its script has come.
        self.page.driver.get(host.url)
        self.assertEqual(webpage.wait_for(lambda: self.js(
            'var n = document.getElementById("note");'
            'return n && [n.textContent, getComputedStyle(n).display !== "none",'
            '             typeof tipsograph];'), 'the page to be shown'),
            ['Tipsograph — loading…', True, 'undefined'])
        held.set()
        self.wait_running()
        self.assertEqual(self.page.note(), '')

    def test_the_manifest_is_valid_and_the_site_installable(self):
        server = self.serve(SITE)
        self.page.store(None)
        self.page.driver.get(server.url)
        self.wait_running()
        self.wait_served()
        manifest = self.page.driver.execute_cdp_cmd('Page.getAppManifest', {})
        self.assertEqual(manifest.get('errors'), [])
        self.assertTrue(manifest['url'].endswith('/manifest.webmanifest'), manifest['url'])
        data = json.loads(manifest['data'])
        self.assertEqual((data['name'], data['short_name'], data['display'], data['orientation']),
                         ('Tipsograph', 'Tipsograph', 'standalone', 'portrait'))
        installability = self.page.driver.execute_cdp_cmd('Page.getInstallabilityErrors', {})
        self.assertEqual(installability.get('installabilityErrors'), [])

        # Every icon is there at the size it claims, and the maskable ones
        # are opaque to their corners.
        for icon in data['icons']:
            with self.subTest(icon['src']):
                size = self.js(
                    'var image = new Image(); image.src = arguments[0];'
                    'return image.decode().then(function () {'
                    '  var c = document.createElement("canvas");'
                    '  c.width = image.naturalWidth; c.height = image.naturalHeight;'
                    '  var g = c.getContext("2d"); g.drawImage(image, 0, 0);'
                    '  return [image.naturalWidth + "x" + image.naturalHeight,'
                    '          g.getImageData(0, 0, 1, 1).data[3]]; });', icon['src'])
                self.assertEqual(size[0], icon['sizes'])
                if icon['purpose'] == 'maskable':
                    self.assertEqual(size[1], 255)

        # The theme is the program's top bar, on the page and in the manifest.
        top_bar = self.page.settled_frame()[:3]
        self.assertEqual(data['theme_color'].lower(), '#' + top_bar.hex())
        self.assertEqual(self.js('return document.querySelector("meta[name=theme-color]").content;'),
                         data['theme_color'])

    def test_the_site_is_small(self):
        names = sorted(os.listdir(SITE))
        self.assertIn('sw.js', names)
        self.assertIn('manifest.webmanifest', names)
        total = 0
        for name in names:
            with open(os.path.join(SITE, name), 'rb') as f:
                total += len(gzip.compress(f.read(), 9))
        print(f'\n  the site: {len(names)} files, {total} bytes compressed (gzip -9)',
              file=sys.stderr)
        self.assertLess(total, SIZE_BUDGET)


class PhoneScreenTest(unittest.TestCase):
    """The screen and the report's line on phones' viewports, with their
    notches kept clear."""

    def test_the_screen_fills_the_width_or_height_and_keeps_clear_of_the_notch(self):
        server = Server(SITE)
        page = Page(server.url)
        try:
            page.store(None)
            page.open()
            # Viewport (CSS pixels), device pixel ratio, safe-area insets
            # (top, right, bottom, left): the scale in device pixels per
            # panel pixel (None: what fills the height the report's line
            # leaves), the side it fills and where the line is.
            cases = [
                ((390, 844), 3, (47, 0, 34, 0), 4.875, 'width', 'under'),
                ((375, 667), 2, (20, 0, 0, 0), 3, 'neither: whole pixels', 'under'),
                ((360, 400), 2, (24, 0, 0, 0), None, 'height', 'under'),
                ((844, 390), 3, (0, 47, 21, 47), 3.459375, 'height', 'beside'),
                ((200, 300), 1, (0, 0, 0, 0), None, 'height', 'under'),
            ]
            for (width, height), ratio, clear, scale, side, where in cases:
                with self.subTest(viewport=(width, height), ratio=ratio):
                    # The insets first: the change of size then lays it out.
                    page.driver.execute_cdp_cmd('Emulation.setSafeAreaInsetsOverride', {
                        'insets': dict(zip(('top', 'right', 'bottom', 'left'), clear))})
                    page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                        'width': width, 'height': height, 'deviceScaleFactor': ratio,
                        'mobile': True})

                    def report_box():
                        return page.js('var r = document.getElementById("report")'
                                       '    .getBoundingClientRect();'
                                       'return [r.left, r.top, r.right, r.bottom];')

                    def laid_out():
                        want = scale
                        if want is None:
                            box = report_box()
                            want = (height - clear[0] - clear[2] - (box[3] - box[1])) * ratio / 320
                        return abs(page.js('return tipsograph.scale;') - want) < 1e-3

                    webpage.wait_for(laid_out, f'the scale {scale}')
                    left, top, sx, sy = page.canvas_box()
                    right, bottom = left + 240 * sx, top + 320 * sy
                    line = report_box()
                    self.assertGreaterEqual(top, clear[0] - 0.5)
                    self.assertLessEqual(right, width - clear[1] + 0.5)
                    self.assertLessEqual(max(bottom, line[3]), height - clear[2] + 0.5)
                    self.assertGreaterEqual(left, clear[3] - 0.5)
                    self.assertGreaterEqual(line[0], clear[3] - 0.5)
                    self.assertLessEqual(line[2], width - clear[1] + 0.5)
                    if where == 'under':
                        self.assertGreaterEqual(line[1], bottom - 0.5)
                    else:
                        self.assertGreaterEqual(line[0], right)
                    if side == 'width':
                        self.assertAlmostEqual(right - left, width - clear[1] - clear[3], delta=1)
                    elif side == 'height':
                        self.assertAlmostEqual(max(bottom, line[3]) - top,
                                               height - clear[0] - clear[2], delta=1)
            # The taps still land on the right panel pixel at a scale that is
            # not whole: the first start's add button adds the drink.
            line = page.report_line()
            page.tap(*ADD)
            # The new log's line can take another row, and that row is
            # taken from the screen: the close button is tapped where the
            # screen is once laid out for it.
            webpage.wait_for(lambda: page.report_line() != line, 'the line to change')
            page.laid_out(width, height)
            page.tap(*CLOSE, wait=False)
            webpage.wait_for(lambda: page.state() == 'ended', 'the program to end')
            self.assertEqual(page.stored(), TWO_DRINKS)
        finally:
            page.close()
            server.close()


def main():
    global SITE, TOOL
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    SITE, TOOL = sys.argv[1], sys.argv[2]
    return webpage.run_tests(webpage.tests_of((WebAppTest, PhoneScreenTest), sys.argv[3:]), 'web app')


if __name__ == '__main__':
    sys.exit(main())
