#!/usr/bin/python3
"""The web form in headless chromium: its frames against the headless
desktop host's, the desktop's end-to-end taps through pointer events, the
report's line under the screen against tipsograph-report, the log and the
panel kept across reloads, a closed tab, a hidden page and crashes, one
running copy per browser handed from a hidden tab to a shown one, and a
damaged stored file, even one too large to copy, and a large store saved.

    web_test.py SITE SCREENSHOT_TOOL REPORT_TOOL [NAME...]
"""

import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quick_test  # noqa: E402
import webpage  # noqa: E402
from webpage import Headless, Page, Server, frame_difference, log_of, registry_text  # noqa: E402

SITE = None
TOOL = None
REPORT = None

MAN, WOMAN = 1, 0
EVENING = [(1200, 30, 0), (1230, 30, 0), (1260, 30, 0)]
SIXTEEN = [(1080 + 20 * i, 10 + i, i % 2) for i in range(16)]
LOGS = {
    'first start': None,
    'the man of 70 kg with one drink': registry_text(MAN, 70, [(735, 20, 1)]),
    'the woman of 60 kg with three drinks': registry_text(WOMAN, 60, EVENING),
    'sixteen drinks': registry_text(WOMAN, 60, SIXTEEN),
}

# The desktop end-to-end test's controls, in panel pixels.
ADD = (172, 309)
TIME_UP = (183, 248)
TIME_DOWN = (195, 248)
GRAMS_UP = (183, 269)
MEAL = (222, 255)
WEIGHT_UP = (108, 6)
WEIGHT_DOWN = (108, 16)
MALE = (7, 11)
FEMALE = (22, 11)
CLOSE = (228, 12)
GRAMS_DOWN = (195, 269)
RESET = (189, 12)


def row_delete(k):
    return (5, 248 + 9 * k)


def row_edit(k):
    return (13, 248 + 9 * k)


# Every control but the close button, for taps at random: the list's rows
# as far as the fourth.
CONTROLS = [ADD, ADD, ADD, TIME_UP, TIME_DOWN, GRAMS_UP, GRAMS_DOWN, MEAL, WEIGHT_UP,
            WEIGHT_DOWN, MALE, FEMALE, RESET] + [f(k) for k in range(4) for f in (row_delete,
                                                                                 row_edit)]

FIRST_RUN = [ADD, TIME_UP, TIME_UP, TIME_DOWN, MEAL, ADD, GRAMS_UP, GRAMS_UP, ADD, row_edit(1),
             TIME_DOWN, ADD, row_delete(0), WEIGHT_UP, WEIGHT_UP, WEIGHT_DOWN, FEMALE]
SECOND_RUN = [MALE, row_delete(2), row_delete(2), row_edit(5)]


def cli_line(sex, weight, drinks=None, store=None):
    """The line under the screen for this log, or for the log of this
    registry file, as tipsograph-report --line gives it."""
    if store is None:
        log = ','.join(f'{t}/{g}/{m}' for t, g, m in drinks)
        return subprocess.run([REPORT, '--line', '--log', log, '--weight', str(weight),
                               '--sex', 'man' if sex == MAN else 'woman'],
                              check=True, capture_output=True, text=True,
                              timeout=60).stdout.rstrip('\n')
    with tempfile.TemporaryDirectory() as config:
        os.makedirs(os.path.join(config, 'tipsograph'))
        with open(os.path.join(config, 'tipsograph', 'registry.reg'), 'w') as f:
            f.write(store)
        return subprocess.run([REPORT, '--line'], env=dict(os.environ, XDG_CONFIG_HOME=config),
                              check=True, capture_output=True, text=True,
                              timeout=60).stdout.rstrip('\n')


class SiteTest(unittest.TestCase):
    """One server of the site and the headless host for a class of tests, a
    browser for each test; a failed test shows the page's last console
    lines."""

    server = None
    headless = None

    @classmethod
    def setUpClass(cls):
        cls.server = Server(SITE)
        cls.headless = Headless(TOOL)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def setUp(self):
        self.page = Page(self.server.url)

    def tearDown(self):
        webpage.close_after(self, self.page)


class WebTest(SiteTest):
    def assertFrame(self, got, want, what):
        difference = frame_difference(got, want)
        self.assertIsNone(difference, f'{what}: the canvas is not the headless frame: {difference}')

    def end_with_close_button(self):
        self.page.tap(*CLOSE, wait=False)
        webpage.wait_for(lambda: self.page.state() == 'ended', 'the program to end')

    def test_frames_equal_the_headless_hosts(self):
        for what, text in LOGS.items():
            with self.subTest(what):
                want = self.headless.frame_for(text)
                self.page.store(text)
                self.page.open()
                self.assertFrame(self.page.settled_frame(), want, what)

    def test_desktop_taps_leave_the_same_registry_text(self):
        want = self.headless.sessions(FIRST_RUN, SECOND_RUN)
        self.assertIn('"nbmoment"="2"', want[1])
        for scale, width in ((1, 320), (3, 760)):
            with self.subTest(scale=scale):
                self.page.store(None)
                for run, taps in enumerate((FIRST_RUN, SECOND_RUN)):
                    if run == 0:
                        self.page.open()
                        self.page.fit_screen(width, scale)
                    else:  # the ended page's own restart
                        self.page.driver.find_element(By.CSS_SELECTOR, '#note button').click()
                        self.page.wait_running()
                    self.assertEqual(self.page.js('return tipsograph.scale;'), scale)
                    for tap in taps:
                        self.page.tap(*tap)
                    self.end_with_close_button()
                    self.assertIn('has ended', self.page.js(
                        'return document.getElementById("note").textContent;'))
                    # The same log; the web's store, written as the log
                    # changes, may order its lines otherwise.
                    self.assertEqual(log_of(self.page.stored()), log_of(want[run]),
                                     f'after run {run + 1}')

    def test_the_line_under_the_screen_is_the_reports(self):
        self.page.store(registry_text(WOMAN, 60, EVENING))
        self.page.open()
        line = webpage.wait_for(self.page.report_line, 'the report\'s line')
        self.assertEqual(line,
                         'Under 0.5 g/L from 14:30 the next day, at zero from 19:30 the next day.'
                         ' The chart lets each drink fade on its own.')
        self.assertEqual(line, cli_line(WOMAN, 60, EVENING))
        # On a phone's viewport: the screen as wide as without the line, the
        # line and the caution under it, in view.
        for width, height in ((360, 640), (390, 844)):
            with self.subTest(viewport=(width, height)):
                self.page.viewport(width, height)
                webpage.wait_for(lambda: self.page.js('return tipsograph.scale;') == width / 240,
                                 'the screen to fill the width')
                screen, report, shown = self.page.js(
                    'var r = function (id) { var b = document.getElementById(id)'
                    '    .getBoundingClientRect(); return [b.top, b.bottom]; };'
                    'return [r("screen"), r("report"),'
                    '        getComputedStyle(document.getElementById("report")).visibility];')
                self.assertGreaterEqual(screen[0], 0)
                self.assertLessEqual(screen[1], report[0] + 0.5)
                self.assertLessEqual(report[1], height)
                self.assertEqual(shown, 'visible')
        self.assertEqual(self.page.js('return document.getElementById("line").textContent;'), line)
        self.assertIn('not a measurement', self.page.js(
            'return document.getElementById("caution").textContent;'))

        # Each tap changes the log, and the line becomes the new log's.
        steps = [(WEIGHT_DOWN, WOMAN, 59, EVENING), (MALE, MAN, 59, EVENING),
                 (row_delete(0), MAN, 59, EVENING[1:])]
        taps = []
        for tap, sex, weight, drinks in steps:
            with self.subTest(log=(sex, weight, drinks)):
                self.page.tap(*tap)
                taps.append(tap)
                want = cli_line(sex, weight, drinks)
                self.assertNotEqual(want, line, 'the tap must change the report')
                line = webpage.wait_for(
                    lambda: self.page.report_line() if self.page.report_line() != line else None,
                    'the line to change')
                self.assertEqual(line, want)
        # The screen beside it is still the desktop's.
        self.assertFrame(self.page.settled_frame(),
                         self.headless.frame_for(registry_text(WOMAN, 60, EVENING), taps),
                         'after the taps')
        # And it is the report of the log the program saves.
        self.end_with_close_button()
        stored = self.page.stored()
        self.assertIn('"nbmoment"="2"\n"data_0"="1230/30/0"\n"data_1"="1260/30/0"\n', stored)
        self.assertEqual(cli_line(None, None, store=stored), line)

    def test_four_glasses_at_one_minute_give_the_cautious_time(self):
        self.page.store(registry_text(MAN, 70, []))
        self.page.open()
        self.assertEqual(webpage.wait_for(self.page.report_line, 'the report\'s line'),
                         'No drinks logged.')
        # Four of the panel's 10 g with a meal at 12:00: the add arrow moves
        # the panel's time on, the clock's down arrow takes it back.
        for tap in (ADD, TIME_DOWN, ADD, TIME_DOWN, ADD, TIME_DOWN, ADD):
            self.page.tap(*tap)
        want = cli_line(MAN, 70, [(720, 10, 1)] * 4)
        # One body empties the 40 g at one rate, at 0.5 g/L (still above)
        # until 14:35; the chart lets the four glasses leave side by side,
        # four times as fast.
        self.assertTrue(want.startswith('Under 0.5 g/L from 14:35, at zero from 19:30.'), want)
        self.assertIn('The chart lets each drink fade on its own.', want)
        line = webpage.wait_for(lambda: self.page.report_line() == want and want,
                                f'the line to be "{want}", not "{self.page.report_line()}"')
        self.end_with_close_button()
        stored = self.page.stored()
        self.assertIn('"nbmoment"="4"', stored)
        self.assertEqual(cli_line(None, None, store=stored), line)

    def test_a_reload_brings_the_log_back(self):
        self.page.store(None)
        self.page.open()
        self.page.tap(*ADD)
        self.page.tap(*FEMALE)
        self.page.driver.refresh()
        self.page.wait_running()
        text = self.page.stored()
        self.assertEqual(text, registry_text(WOMAN, 70, [(735, 20, 1), (720, 10, 1)]))
        # The panel too: its time moved on by the add.
        self.assertFrame(self.page.settled_frame(), self.headless.frame_for(None, [ADD, FEMALE]),
                         'after reload')

    def test_a_glance_keeps_the_drink_being_edited(self):
        # 21:00, 21:30, 22:00; the pencil of 21:30 takes it into the panel.
        evening = [(1260, 20, 0), (1290, 25, 1), (1320, 30, 0)]
        store = registry_text(WOMAN, 60, evening)
        want = self.headless.frame_for(store, [row_edit(1)])
        self.page.store(store)
        first = self.page.driver.current_window_handle
        self.page.driver.switch_to.new_window('tab')
        self.page.open()
        running = self.page.driver.current_window_handle
        self.page.tap(*row_edit(1))
        shown = self.page.counter(webpage.SHOWN)
        # Another tab in sight, then this one again: the program went on.
        self.page.driver.switch_to.window(first)
        self.page.driver.get(self.server.url + 'favicon.ico')
        self.page.driver.switch_to.window(running)
        self.assertEqual(self.page.js('return document.visibilityState;'), 'visible')
        self.page.window_state('minimized')
        self.page.window_state('normal')
        self.assertEqual(self.page.state(), 'running')
        self.assertGreaterEqual(self.page.counter(webpage.SHOWN), shown)
        self.assertEqual(self.page.js('return performance.getEntriesByType("navigation")'
                                      '.length;'), 1)
        self.assertFrame(self.page.settled_frame(), want, 'shown again')
        # The store follows within the registry's quiet time.
        webpage.wait_for(lambda: log_of(self.page.stored())['drinks'] ==
                         ['1260/20/0', '1320/30/0'], 'the store to hold the list')
        # A crash now loses neither the list nor the panel.
        self.page.wait_kept()
        self.page.crash()
        self.page.open()
        self.assertFrame(self.page.settled_frame(), want, 'after a crash')

    def test_a_crash_keeps_the_evening(self):
        self.page.store(None)
        self.page.driver.switch_to.new_window('tab')
        self.page.open()
        self.page.tap(*ADD)
        self.page.tap(*ADD)
        self.page.wait_kept()
        self.page.crash()
        self.page.open()
        self.assertEqual(log_of(self.page.stored()),
                         log_of(registry_text(MAN, 70, [(735, 20, 1), (720, 10, 1), (735, 10, 1)])))
        self.assertFrame(self.page.settled_frame(), self.headless.frame_for(None, [ADD, ADD]),
                         'after the crash')

    def test_a_crash_after_any_tap_leaves_the_log_on_the_screen(self):
        # After each tap, once the storage holds what the screen shows (the
        # registry commits 200 ms after the last change), the renderer is
        # crashed; the next start shows what the screen showed before.
        seed = random.randrange(1 << 30)
        taps = random.Random(seed).choices(CONTROLS, k=20)
        store = registry_text(WOMAN, 60, EVENING)
        self.page.store(store)
        self.page.driver.switch_to.new_window('tab')
        self.page.open()
        for n, tap in enumerate(taps):
            with self.subTest(seed=seed, tap=n, at=tap):
                self.page.tap(*tap)
                before = self.page.settled_frame()
                self.page.wait_kept()
                self.page.crash()
                self.page.open()
                self.assertFrame(self.page.settled_frame(), before, f'seed {seed}, tap {n}')
        # And the store is the desktop's after the same taps.
        self.assertEqual(log_of(self.page.stored()),
                         log_of(self.headless.store_after(store, taps)), f'seed {seed}')

    def test_undo_gives_back_the_log_and_the_store(self):
        evening = [(1260, 20, 0), (1290, 25, 1), (1320, 30, 0)]
        store = registry_text(WOMAN, 60, evening)
        # A tap right after another change (the store not yet written), a
        # delete, a pencil, RESET; undone, each gives back the store's text
        # and the screen of before it.
        cases = [('a delete', [WEIGHT_UP], row_delete(1)), ('a pencil', [], row_edit(0)),
                 ('RESET', [MALE, TIME_UP], RESET)]
        for what, first, removing in cases:
            with self.subTest(what):
                self.page.store(store)
                self.page.open()
                offered = self.page.js('return tipsograph.undoOffered;')
                for tap in first:
                    self.page.tap(*tap)
                want = self.page.settled_frame()
                # Made before the removing tap: the offer lasts a few seconds.
                taken = self.headless.frame_for(store, first)
                self.page.tap(*removing, wait=False)
                webpage.wait_for(lambda: self.page.js('return tipsograph.undoOffered;') > offered,
                                 'the page to offer an undo')
                self.page.wait_handled()
                self.assertNotEqual(self.page.settled_frame(), want, 'the tap removed nothing')
                self.assertEqual(want, taken)
                self.page.driver.find_element(By.CSS_SELECTOR, '#undo button').click()
                self.page.wait_running()
                self.assertFrame(self.page.settled_frame(), want, f'{what} undone')
                self.assertEqual(log_of(self.page.stored()),
                                 log_of(self.headless.store_after(store, first)))

    def test_a_hidden_tab_hands_the_program_to_one_in_sight(self):
        self.page.store(None)
        self.page.open()
        first = self.page.driver.current_window_handle
        # A tap just before the hide, inside the registry's quiet time.
        self.page.tap(*ADD, wait=False)
        self.page.window_state('minimized')
        self.page.driver.switch_to.new_window('window')
        second = self.page.driver.current_window_handle
        self.page.driver.get(self.server.url)
        self.page.wait_running()
        self.assertEqual(self.page.stored(), registry_text(MAN, 70, [(735, 20, 1), (720, 10, 1)]))
        self.assertFrame(self.page.settled_frame(), self.headless.frame_for(None, [ADD]),
                         'the second tab')
        self.page.tap(*FEMALE)
        self.page.driver.switch_to.window(first)
        webpage.wait_for(lambda: self.page.state() == 'elsewhere', 'the first tab to wait')
        self.assertIn('open in another tab', self.page.js(
            'return document.getElementById("note").textContent;'))
        # Shown again while the other is in sight, it waits; once that one
        # is hidden, it has the program back, with the other's log.
        self.page.window_state('normal')
        webpage.wait_for(lambda: self.page.state() == 'elsewhere', 'the first tab to wait')
        self.page.driver.switch_to.window(second)
        self.page.window_state('minimized')
        self.page.driver.switch_to.window(first)
        self.page.wait_running()
        self.assertEqual(self.page.stored(),
                         registry_text(WOMAN, 70, [(735, 20, 1), (720, 10, 1)]))
        self.assertFrame(self.page.settled_frame(),
                         self.headless.frame_for(None, [ADD, FEMALE]), 'back in the first')

    def test_a_tab_closed_right_after_a_tap_keeps_it(self):
        self.page.store(None)
        first = self.page.driver.current_window_handle
        self.page.driver.switch_to.new_window('tab')
        self.page.open()
        self.page.tap(*ADD, wait=False)
        self.page.driver.close()
        self.page.driver.switch_to.window(first)
        self.page.open()
        self.assertEqual(self.page.stored(),
                         registry_text(MAN, 70, [(735, 20, 1), (720, 10, 1)]))

    def test_a_second_tab_finds_it_open_elsewhere(self):
        self.page.store(None)
        self.page.open()
        first = self.page.driver.current_window_handle
        self.page.driver.switch_to.new_window('window')
        second = self.page.driver.current_window_handle
        self.page.driver.get(self.server.url)
        webpage.wait_for(lambda: self.page.state() == 'elsewhere', 'the second tab to wait')
        self.assertIn('already open in another tab',
                      self.page.js('return document.getElementById("note").textContent;'))
        self.assertTrue(self.page.js('return document.getElementById("screen").hidden;'))

        self.page.driver.switch_to.window(first)
        self.assertEqual(self.page.state(), 'running')
        shown = self.page.counter(webpage.SHOWN)
        self.page.tap(*ADD)
        webpage.wait_for(lambda: self.page.counter(webpage.SHOWN) > shown, 'the tap to show')
        self.page.driver.close()

        # With the first gone, the second starts, with what the first saved.
        self.page.driver.switch_to.window(second)
        self.page.wait_running()
        self.assertEqual(self.page.stored(),
                         registry_text(MAN, 70, [(735, 20, 1), (720, 10, 1)]))

    def test_a_damaged_stored_file_is_set_aside(self):
        damaged = 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\n\xff\x00"x"=\n'
        self.page.store(damaged)
        self.page.open()
        self.assertFrame(self.page.settled_frame(), self.headless.frame_for(None), 'defaults')
        keys = self.page.storage_keys()
        aside = [k for k in keys if k.startswith(webpage.ASIDE_PREFIX)]
        self.assertEqual(len(aside), 1, keys)
        self.assertIn('registry.reg.unreadable-', aside[0])
        self.assertEqual(self.page.stored(aside[0]), damaged)
        self.assertIsNone(self.page.stored())
        note = self.page.notice()
        self.assertIn('could not be read', note)
        self.assertNotIn(aside[0], note)  # no storage key nor time stamp: plain words
        # On a phone upright and on its side, the note covers neither the
        # screen nor the line, and closes.
        for width, height in ((360, 640), (844, 390)):
            with self.subTest(viewport=(width, height)):
                self.page.viewport(width, height)
                self.page.laid_out(width, height)
                boxes = self.page.js(
                    'return ["screen", "line", "notice"].map(function (id) {'
                    '  var b = document.getElementById(id).getBoundingClientRect();'
                    '  return [b.left, b.top, b.right, b.bottom]; });')
                screen, line, notice = boxes
                for other, what in ((screen, 'the screen'), (line, 'the line')):
                    apart = (notice[0] >= other[2] - 0.5 or notice[2] <= other[0] + 0.5 or
                             notice[1] >= other[3] - 0.5 or notice[3] <= other[1] + 0.5)
                    self.assertTrue(apart, f'the note {notice} covers {what} {other}')
                self.assertLessEqual(notice[3], height + 0.5)
                self.assertLessEqual(notice[2], width + 0.5)
        self.page.driver.find_element(By.CSS_SELECTOR, '#notice button').click()
        self.assertTrue(self.page.js('return document.getElementById("notice").hidden;'))
        # The note's room given back, the page lays itself out again before
        # the close button is looked for.
        self.page.laid_out(844, 390)
        # The program then saves its defaults afresh, the damaged file untouched.
        self.end_with_close_button()
        self.assertEqual(self.page.stored(), registry_text(MAN, 70, [(735, 20, 1)]))
        self.assertEqual(self.page.stored(aside[0]), damaged)

    def test_a_damaged_store_too_large_to_copy_is_never_lost(self):
        # A line over 2 MiB: unreadable, and too large for local storage to
        # hold it twice.
        damaged = 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n' + '"x"="' + 'y' * 3_000_000 + '"\n'
        kept = registry_text(MAN, 70, [(735, 20, 1), (720, 10, 1)])
        refuse_database = ('IDBFactory.prototype.open = function () {'
                           '  throw new DOMException("refused", "InvalidStateError"); };')
        for database in ('refused', 'usable'):
            with self.subTest(database=database):
                self.page.store(damaged)
                self.page.driver.execute_async_script(
                    'var done = arguments[arguments.length - 1];'
                    'var r = indexedDB.deleteDatabase("tipsograph");'
                    'r.onsuccess = r.onerror = function () { done(); };')
                script = None
                if database == 'refused':
                    script = self.page.driver.execute_cdp_cmd(
                        'Page.addScriptToEvaluateOnNewDocument', {'source': refuse_database})
                try:
                    self.page.open()
                    if database == 'usable':
                        webpage.wait_for(lambda: self.page.js(
                            'return tipsograph.storage.some(function (r) {'
                            '  return r[0] === "aside"; });'), 'the copy to be kept')
                    note = self.page.notice()
                    self.page.tap(*ADD)
                    self.end_with_close_button()
                    keys = self.page.storage_keys()
                    self.assertEqual(keys, [webpage.GENERATIONS_KEY, webpage.PANEL_KEY,
                                            webpage.STORAGE_KEY])
                    if database == 'refused':
                        self.assertIn('without saving', note)
                        self.assertTrue(self.page.stored() == damaged,
                                        'the damaged store is not there whole')
                    else:
                        self.assertIn('old copy is kept', note)
                        self.assertEqual(self.page.stored(), kept)
                        copies = self.page.driver.execute_async_script(
                            'var done = arguments[arguments.length - 1];'
                            'indexedDB.open("tipsograph").onsuccess = function (e) {'
                            '  var db = e.target.result;'
                            '  var all = db.transaction("aside").objectStore("aside").getAll();'
                            '  all.onsuccess = function () { done(all.result); }; };')
                        self.assertEqual(len(copies), 1)
                        self.assertTrue(copies[0] == damaged, 'the copy is not whole')
                finally:
                    if script is not None:
                        self.page.driver.execute_cdp_cmd(
                            'Page.removeScriptToEvaluateOnNewDocument', script)

    def test_a_large_store_saves_a_change(self):
        # Many short values in a key of their own, as far as 2.26 M characters
        # and as far as the largest file the registry reads (4 MiB): each is
        # an index of hundreds of thousands of values to save.
        for chars in (2_260_000, (4 << 20) - 64):
            with self.subTest(chars=chars):
                store = registry_text(MAN, 70, [(735, 20, 1)]) + '[HKEY_CURRENT_USER\\Other]\n'
                lines = []
                size = len(store) + 1
                while size + 13 <= chars:
                    lines.append(f'"{len(lines):07x}"=""\n')
                    size += 13
                store += ''.join(lines) + '\n'
                with tempfile.TemporaryDirectory() as config:
                    os.makedirs(os.path.join(config, 'tipsograph'))
                    path = os.path.join(config, 'tipsograph', 'registry.reg')
                    with open(path, 'w') as f:
                        f.write(store)
                    self.headless.run(config, [ADD])
                    with open(path) as f:
                        want = f.read()
                self.assertNotEqual(want, store)
                self.page.store(store)
                self.page.open()
                self.page.tap(*ADD)
                self.end_with_close_button()
                self.assertEqual(self.page.js('return tipsograph.storage;'),
                                 [['committed', '/home/web_user/.config/tipsograph/registry.reg']])
                self.assertTrue(self.page.stored() == want, 'the desktop saves another file')

    def test_a_stored_text_is_read_as_the_desktop_reads_it(self):
        # A store kept as text, not as the file's bytes (a mark, a character
        # past ASCII), and one of UTF-16 bytes with their mark: the desktop
        # reads the same file, so the web form shows and saves what it does.
        evening = registry_text(WOMAN, 60, EVENING)
        other = '[HKEY_CURRENT_USER\\Software\\Other]\n"place"="Café"\n\n'
        cases = [('a byte-order mark', '\ufeff' + evening, ('\ufeff' + evening).encode()),
                 ('a value with é', evening + other, (evening + other).encode()),
                 ('UTF-16 bytes', '\ufeff' + evening, ('\ufeff' + evening).encode('utf-16-le'))]
        for what, text, desktop in cases:
            with self.subTest(what):
                stored = text if what != 'UTF-16 bytes' else desktop.decode('latin-1')
                self.page.store(stored)
                self.page.open()
                self.assertEqual(self.page.js('return tipsograph.storage;'), [])
                self.assertFrame(self.page.settled_frame(), self.headless.frame_for(desktop), what)
                self.page.tap(*ADD)
                self.end_with_close_button()
                want = self.headless.store_after(desktop, [ADD])
                self.assertEqual(self.page.stored(), want, 'the desktop saves another file')

    def test_leaving_never_waits_on_a_database_that_does_not_answer(self):
        # A stored file that can be neither read nor set aside (too large for
        # a second copy in local storage, the database refusing it), a
        # change, and a reload a while later: the page goes, the next one
        # runs, and the stored file is there whole.
        damaged = ('Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n' +
                   '"x"="' + 'y' * 3_000_000 + '"\n')
        faults = {
            'throws': 'IDBFactory.prototype.open = function () {'
                      '  throw new DOMException("refused", "InvalidStateError"); };',
            'fails': 'IDBFactory.prototype.open = function () { var asked = {};'
                     '  setTimeout(function () {'
                     '    asked.error = new DOMException("failed", "UnknownError");'
                     '    if (asked.onerror) asked.onerror(); }, 0);'
                     '  return asked; };',
            'never answers': 'IDBFactory.prototype.open = function () { return {}; };',
        }
        for what, fault in faults.items():
            with self.subTest(database=what):
                self.page.store(damaged)
                faulty = self.page
                script = faulty.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                                       {'source': fault})
                try:
                    self.page.open()
                    self.assertIn('without saving', webpage.wait_for(self.page.notice, 'a note'))
                    self.page.tap(*ADD)
                    # The user leaves a while later: past the longest a burst
                    # of changes waits to be committed.
                    time.sleep(1.5)

                    def next_page_runs():
                        self.page.js('window.before = true; location.reload();')
                        webpage.wait_for(lambda: self.page.js('return !window.before;'),
                                         'the next page')
                        self.page.wait_running()

                    try:
                        webpage.bounded(next_page_runs, 'the next page to run')
                    except AssertionError:
                        # A hung page answers no one: its browser goes hard.
                        self.page.kill_browser()
                        self.page = Page(self.server.url)
                        raise
                    self.assertTrue(self.page.stored() == damaged,
                                    'the damaged store is not there whole')
                finally:
                    if self.page is faulty:
                        faulty.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument',
                                                      script)


class KilledBrowserTest(SiteTest):
    """The whole browser killed, as a phone ends one whose memory it needs,
    and started again on the same profile."""

    def setUp(self):
        self.profile = tempfile.mkdtemp()
        self.page = Page(self.server.url, profile=self.profile)

    def tearDown(self):
        webpage.close_after(self, self.page)
        shutil.rmtree(self.profile, ignore_errors=True)

    def test_a_browser_killed_a_second_after_a_tap_keeps_it(self):
        taps = [ADD, TIME_UP, WEIGHT_UP, ADD, row_delete(0)]
        self.page.store(None)
        self.page.open()
        for n, tap in enumerate(taps):
            with self.subTest(tap=n, at=tap):
                self.page.tap(*tap)
                time.sleep(1)  # the scenario: the kill comes a second after the tap
                self.page.kill_browser()
                self.page = Page(self.server.url, profile=self.profile)
                self.page.open()
                difference = frame_difference(self.page.settled_frame(),
                                              self.headless.frame_for(None, taps[:n + 1]))
                self.assertIsNone(difference, f'after tap {n}: the canvas is not the headless '
                                              f'frame: {difference}')


def key(page, name, code, vk, modifiers=0, text=None):
    """Presses and lets go of a key through the browser's input, as a
    keyboard does."""
    for kind in ('rawKeyDown', 'char', 'keyUp'):
        if kind == 'char' and text is None:
            continue
        event = {'type': kind, 'key': name, 'code': code, 'windowsVirtualKeyCode': vk,
                 'modifiers': modifiers}
        if kind == 'char':
            event['text'] = text
        page.driver.execute_cdp_cmd('Input.dispatchKeyEvent', event)


class PageMannersTest(SiteTest):
    """The page's words where something is wrong, its keys and gestures left
    to the browser, and the screen for keyboards and screen readers."""

    def site_with(self, scratch, change):
        """A copy of the site with change applied to its folder."""
        site = os.path.join(scratch, 'site')
        shutil.copytree(SITE, site)
        change(site)
        return site

    def test_each_fault_gets_its_sentence(self):
        def without_module(site):
            os.remove(os.path.join(site, 'tipsograph.wasm'))

        def damaged_module(site):
            with open(os.path.join(site, 'tipsograph.wasm'), 'r+b') as f:
                f.seek(4096)
                f.write(b'\xff' * 4096)

        blocked = ('["localStorage", "sessionStorage"].forEach(function (name) {'
                   '  Object.defineProperty(window, name, { get: function () {'
                   '    throw new DOMException("blocked", "SecurityError"); } }); });'
                   'IDBFactory.prototype.open = function () {'
                   '  throw new DOMException("blocked", "SecurityError"); };')
        no_workers = 'delete Navigator.prototype.serviceWorker;'
        # What is wrong, the site's change, a script before the page's, the
        # host's isolation; the sentence, and whether the program runs.
        cases = [
            ('site data blocked', None, blocked, True, 'keeps no data for this site', True),
            ('no module', without_module, None, True, 'could not be loaded', False),
            ('a damaged module', damaged_module, None, True, 'could not be loaded', False),
            ('no worker on a plain host', None, no_workers, False, 'cannot run Tipsograph', False),
        ]
        for what, change, script, isolation, sentence, runs in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                site = self.site_with(scratch, change) if change else SITE
                server = Server(site, isolation=isolation)
                page = Page(server.url)
                try:
                    if script:
                        page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                                    {'source': script})
                    page.driver.get(server.url)
                    if runs:
                        page.wait_running()
                        said = webpage.wait_for(page.notice, 'a note')
                        shown = page.counter(webpage.SHOWN)
                        page.tap(*ADD)
                        webpage.wait_for(lambda: page.counter(webpage.SHOWN) > shown,
                                         'the tap to show')
                    else:
                        webpage.wait_for(lambda: page.state() == 'ended', 'the page to give up')
                        said = page.note()
                    self.assertIn(sentence, said)
                    # Plain words: no developer's text, no storage key.
                    for word in ('RuntimeError', 'Aborted', 'ASSERTIONS', 'tipsograph/', '.wasm'):
                        self.assertNotIn(word, said)
                finally:
                    page.close()
                    server.close()
        with self.subTest('no JavaScript'):
            self.page.driver.execute_cdp_cmd('Emulation.setScriptExecutionDisabled',
                                             {'value': True})
            self.page.driver.get(self.server.url)
            self.assertIn('needs JavaScript',
                          self.page.driver.find_element(By.CSS_SELECTOR, 'noscript p').text)
            # And says nothing of loading, which cannot come.
            self.assertFalse(self.page.driver.find_element(By.ID, 'note').is_displayed())

    def test_blocked_site_data_runs_unkept_or_says_what_to_allow(self):
        # The browser's setting that blocks the site's cookies and data: no
        # storage, no lock, no service worker. The isolating host runs the
        # program with a log none keeps; a plain host cannot be isolated
        # without the worker, and says what to allow.
        blocked = {'profile.default_content_setting_values.cookies': 2}
        for isolation in (True, False):
            with self.subTest(isolation=isolation):
                server = Server(SITE, isolation=isolation)
                page = Page(server.url, prefs=blocked)
                try:
                    page.driver.get(server.url)
                    if isolation:
                        page.wait_running()
                        self.assertIn('keeps no data for this site',
                                      webpage.wait_for(page.notice, 'a note'))
                        page.tap(*ADD)
                        page.tap(*row_delete(0))  # no store to wait for
                        self.assertFrame(page.settled_frame(),
                                         self.headless.frame_for(None, [ADD, row_delete(0)]),
                                         'unkept')
                    else:
                        webpage.wait_for(lambda: page.state() == 'ended', 'the page to give up')
                        self.assertIn("Allow this site's data", page.note())
                finally:
                    page.close()
                    server.close()

    def test_a_first_load_cut_off_by_the_network_says_so(self):
        # The file whose connection is lost, how, on which host.
        cases = [('tipsograph.wasm', 'close', True), ('tipsograph.wasm', 'half', True),
                 ('tipsograph.js', 'close', True), ('sw.js', 'close', False)]
        for name, how, isolation in cases:
            with self.subTest(name=name, how=how, isolation=isolation):
                host = webpage.Host(SITE, isolation=isolation)
                page = Page(host.url)
                try:
                    host.cut[name] = how
                    page.driver.get(host.url)
                    webpage.wait_for(lambda: page.state() == 'ended', 'the page to give up')
                    said = page.note()
                    self.assertIn('did not come through the network', said)
                    self.assertNotIn('missing or damaged', said)
                    # Its button tries again, and with the network back it runs.
                    del host.cut[name]
                    page.driver.find_element(By.CSS_SELECTOR, '#note button').click()
                    page.wait_running()
                finally:
                    page.close()
                    host.close()

    def test_back_and_forward_bring_the_program_back_with_its_log(self):
        # Each show from the back/forward cache is noted where the page
        # loaded anew can read it.
        self.page.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': (
            'addEventListener("pageshow", function (e) {'
            '  if (e.persisted) sessionStorage.setItem("restored",'
            '      String(Number(sessionStorage.getItem("restored")) + 1)); });')})
        self.page.store(None)
        self.page.open()
        taps = []
        for n, tap in enumerate((ADD, FEMALE), 1):
            with self.subTest(visit=n):
                self.page.tap(*tap)
                taps.append(tap)
                self.page.driver.get(self.server.url + 'manifest.webmanifest')
                self.page.driver.back()
                self.page.wait_running()
                self.assertEqual(self.page.js('return sessionStorage.getItem("restored");'),
                                 str(n), 'not shown from the back/forward cache')
                self.assertFrame(self.page.settled_frame(), self.headless.frame_for(None, taps),
                                 f'back after visit {n}')
        self.page.driver.forward()
        self.page.driver.back()
        self.page.wait_running()
        self.assertFrame(self.page.settled_frame(), self.headless.frame_for(None, taps),
                         'back after forward')

    def test_page_zoom_enlarges_the_screen(self):
        def screen(page):
            return page.js('var r = document.getElementById("screen").getBoundingClientRect();'
                           'return [r.width, r.height, devicePixelRatio];')

        self.page.store(None)
        self.page.open()
        width, height, ratio = screen(self.page)
        # The browser's zoom of 200 % for every site (a zoom level of
        # log(2) / log(1.2)).
        zoomed = Page(self.server.url, prefs={
            'partition': {'default_zoom_level': {'x': math.log(2) / math.log(1.2)}}})
        try:
            zoomed.store(None)
            zoomed.open()
            got = screen(zoomed)
            self.assertEqual(got[2], 2 * ratio)
            # As large in CSS pixels, so twice as large on the display.
            self.assertAlmostEqual(got[0], width, delta=2)
            self.assertAlmostEqual(got[1], height, delta=2)
            # Larger than the window, the page scrolls to the add arrow,
            # which adds.
            zoomed.js('document.scrollingElement.scrollTo(1e5, 1e5);')
            zoomed.tap(*ADD)
            self.assertFrame(zoomed.settled_frame(), self.headless.frame_for(None, [ADD]),
                             'zoomed')
        finally:
            zoomed.close()

    def test_keys_and_pinch_are_the_browsers(self):
        self.page.store(None)
        self.page.open()
        # The browser's own shortcuts reach it: none is cancelled.
        self.page.js('window.cancelled = [];'
                     'window.addEventListener("keydown", function (e) {'
                     '  if (e.defaultPrevented) cancelled.push(e.key); });')
        for name, code, vk, modifiers in (('r', 'KeyR', 82, 2), ('f', 'KeyF', 70, 2),
                                          ('p', 'KeyP', 80, 2), ('0', 'Digit0', 48, 2),
                                          ('F5', 'F5', 116, 0)):
            key(self.page, name, code, vk, modifiers)
        self.assertEqual(self.page.js('return cancelled;'), [])
        # Pinch zoom is left on, and the caution is as large as the line.
        viewport, canvas, body, caution, line = self.page.js(
            'var size = function (id) {'
            '  return parseFloat(getComputedStyle(document.getElementById(id)).fontSize); };'
            'return [document.querySelector("meta[name=viewport]").content,'
            '        getComputedStyle(document.getElementById("screen")).touchAction,'
            '        getComputedStyle(document.body).touchAction, size("caution"), size("line")];')
        self.assertNotIn('user-scalable=no', viewport)
        self.assertNotIn('maximum-scale', viewport)
        self.assertIn('pinch-zoom', canvas)
        self.assertIn(body, ('manipulation', 'auto'))
        self.assertGreaterEqual(caution, line)
        # Tab goes through the control buttons in order, Enter on add adds.
        order = []
        for _ in range(12):
            key(self.page, 'Tab', 'Tab', 9)
            order.append(self.page.js('return document.activeElement.dataset.control || null;'))
        self.assertEqual(order, ['man', 'woman', 'weight up', 'weight down', 'reset', 'close',
                                 'time up', 'time down', 'grams up', 'grams down', 'meal', 'add'])
        self.assertFalse(self.page.js('return tipsograph.persistAsked;'))
        key(self.page, 'Enter', 'Enter', 13, text='\r')
        self.page.wait_handled()
        self.assertFrame(self.page.settled_frame(), self.headless.frame_for(None, [ADD]),
                         'after Enter on add')
        # Persistent storage is asked for once a drink is added.
        webpage.wait_for(lambda: self.page.js('return tipsograph.persistAsked;'),
                         'the page to ask for persistent storage')

    def assertFrame(self, got, want, what):
        difference = frame_difference(got, want)
        self.assertIsNone(difference, f'{what}: the canvas is not the headless frame: {difference}')

    def accessible(self):
        """The accessibility tree's nodes that are not ignored: role, name,
        description."""
        tree = self.page.driver.execute_cdp_cmd('Accessibility.getFullAXTree', {})['nodes']
        return [(n.get('role', {}).get('value'), n.get('name', {}).get('value', ''),
                 n.get('description', {}).get('value', ''))
                for n in tree if not n.get('ignored')]

    def button_centre(self, control):
        """The panel pixel in the middle of the control's button, from where
        it lies over the canvas."""
        box = self.page.js(
            'var c = document.getElementById("screen").getBoundingClientRect();'
            'var b = document.querySelector("#controls button[data-control=\'" + arguments[0] +'
            '    "\']").getBoundingClientRect();'
            'var sx = c.width / 240, sy = c.height / 320;'
            'return [(b.left - c.left) / sx, (b.top - c.top) / sy,'
            '        (b.right - c.left) / sx, (b.bottom - c.top) / sy];', control)
        left, top, right, bottom = (round(v) for v in box)
        return (left + right) // 2, (top + bottom) // 2

    def test_a_screen_reader_reads_the_screen_and_its_buttons(self):
        store = registry_text(WOMAN, 60, EVENING)
        self.page.store(store)
        self.page.open()
        webpage.wait_for(self.page.report_line, 'the report\'s line')
        nodes = self.accessible()
        images = [n for n in nodes if n[0] == 'image']
        self.assertEqual(len(images), 1, images)
        self.assertIn('Tipsograph', images[0][1])
        self.assertIn('A woman of 60 kg', images[0][2])
        self.assertIn('3 drinks: 20:00, 30 g; 20:30, 30 g; 21:00, 30 g', images[0][2])
        self.assertIn('Next drink: 12:00, 10 g, with a meal', images[0][2])
        self.assertTrue(self.page.js('return document.getElementById("line")'
                                     '    .getAttribute("aria-live") === "polite";'))
        # The screen's buttons: the page's own controls beside it are not.
        own = set(self.page.js('return Array.from(document.querySelectorAll("#quick button"))'
                               '    .map(function (b) { return b.getAttribute("aria-label"); });'))
        names = [n[1] for n in nodes if n[0] == 'button' and n[1] != 'Close' and n[1] not in own]
        self.assertEqual(len(names), 12 + 2 * 3, names)
        self.assertEqual(len(set(names)), len(names), names)
        self.assertIn('Delete the drink of 20:30, 30 g', names)
        self.assertIn('Add the drink of 12:00, 10 g, with a meal', names)

        # Each button taps the middle of its control, as the stylus would
        # there; the buttons lie over the controls (the add button's middle
        # is the add arrow's).
        self.assertEqual(self.button_centre('add'), ADD)
        taps = []
        for control in ('weight down', 'man', 'time up', 'grams up', 'grams down', 'meal',
                        'add', 'edit 1', 'delete 0', 'time down', 'woman', 'weight up'):
            with self.subTest(control=control):
                centre = self.button_centre(control)
                self.page.js('document.querySelector("#controls button[data-control=\'" +'
                             '    arguments[0] + "\']").click();', control)
                self.page.wait_handled()
                taps.append(centre)
                self.assertFrame(self.page.settled_frame(),
                                 self.headless.frame_for(store, taps), f'after {control}')
        # The words follow: the drink taken into the panel and the one
        # deleted are out of the list, the line is the new log's.
        want = cli_line(WOMAN, 60, EVENING[2:] + [(735, 10, 0)])
        webpage.wait_for(lambda: self.page.report_line() == want, f'the line "{want}"')
        image = [n for n in self.accessible() if n[0] == 'image'][0]
        self.assertEqual('A woman of 60 kg. 2 drinks: 21:00, 30 g; 12:15, 10 g. '
                         'Next drink: 20:15, 30 g.', image[2])
        self.assertEqual(self.page.js('return document.getElementById("line").textContent;'), want)


class TouchTest(SiteTest):
    """A finger on a phone's screen: it taps where it lifts, a magnified
    view shows what it covers, and a lift off the screen taps nothing."""

    def setUp(self):
        self.page = Page(self.server.url)
        driver = self.page.driver
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': 360, 'height': 640, 'deviceScaleFactor': 2, 'mobile': True})
        driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                               {'enabled': True, 'maxTouchPoints': 5})
        self.page.store(None)
        self.page.open()
        self.box = self.page.canvas_box()

    def finger(self, kind, x=None, y=None):
        """A finger's start, move or end at the middle of panel pixel (x, y),
        which may lie off the screen."""
        if kind == 'touchEnd':
            self.touch(kind)
        else:
            self.touch(kind, x + 0.5, y + 0.5)

    def touch(self, kind, x=None, y=None):
        """A finger's start, move or end at (x, y) in panel pixels, not
        rounded."""
        left, top, sx, sy = self.box
        points = [] if x is None else [{'x': left + x * sx, 'y': top + y * sy}]
        self.page.driver.execute_cdp_cmd('Input.dispatchTouchEvent',
                                         {'type': kind, 'touchPoints': points})

    def beside(self, rect, side, css):
        """The point css CSS pixels beside the middle of a side of a control's
        rectangle (left, top, right, bottom in panel pixels), in panel pixels."""
        _, _, sx, sy = self.box
        middle = ((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)
        return {'left': (rect[0] - css / sx, middle[1]), 'right': (rect[2] + css / sx, middle[1]),
                'above': (middle[0], rect[1] - css / sy),
                'below': (middle[0], rect[3] + css / sy)}[side]

    def rect(self, name):
        return self.page.js('var name = arguments[0];'
                            'return tipsograph.program.controls.filter(function (c) {'
                            '  return c.name === name; })[0].rect;', name)

    def loupe(self):
        return self.page.js('return tipsograph.loupe;')

    def test_a_slide_onto_a_control_and_a_lift_taps_it_once(self):
        sent = self.page.js('return tipsograph.sent;')
        self.finger('touchStart', 120, 150)  # the chart: no control
        self.assertIsNone(self.loupe()['control'])
        for k in range(1, 7):
            self.finger('touchMove', 120 + (ADD[0] - 120) * k // 6, 150 + (ADD[1] - 150) * k // 6)
        # Moves reach the page with the next frame drawn.
        webpage.wait_for(lambda: self.loupe()['control'] == 'add', 'the view to mark add')
        self.assertEqual(self.page.js('return tipsograph.sent;'), sent, 'nothing before the lift')
        self.finger('touchEnd')
        self.page.wait_handled()
        self.assertIsNone(self.loupe())
        self.assertEqual(self.page.js('return [tipsograph.sent, tipsograph.fingerTaps];'),
                         [sent + 2, 1])
        self.assertEqual(self.page.settled_frame(), self.headless.frame_for(None, [ADD]))

    def test_a_lift_off_the_screen_taps_nothing(self):
        before = self.page.settled_frame()
        sent = self.page.js('return tipsograph.sent;')
        self.finger('touchStart', *ADD)
        self.assertEqual(self.loupe()['control'], 'add')
        self.finger('touchMove', ADD[0], 330)  # under the screen's bottom row
        webpage.wait_for(lambda: self.loupe()['off'], 'the view to show the finger off')
        self.finger('touchEnd')
        self.assertEqual(self.page.js('return [tipsograph.sent, tipsograph.fingerTaps];'),
                         [sent, 0])
        self.assertEqual(self.page.settled_frame(), before)

    def test_a_lift_near_a_control_taps_it_unless_it_takes_drinks_away(self):
        # One drink, so that its row's cross and pencil are there.
        self.finger('touchStart', *ADD)
        self.finger('touchEnd')
        self.page.wait_handled()
        taps = [ADD]
        # A lift beside a control, on none, marked and tapped as the nearest
        # control; beside a destructive one nothing is marked or tapped.
        cases = [('weight down', 'right', 8, 'weight down', WEIGHT_DOWN),
                 ('weight down', 'left', 8, 'weight down', WEIGHT_DOWN),
                 ('time up', 'above', 8, 'time up', TIME_UP),
                 ('add', 'left', 11, 'add', ADD),
                 ('weight down', 'right', 13, None, None),
                 ('delete 0', 'above', 4, None, None),
                 ('edit 0', 'right', 4, None, None),
                 ('reset', 'below', 6, None, None),
                 ('close', 'below', 6, None, None)]
        for aimed, side, css, want, tap in cases:
            with self.subTest(aimed=aimed, side=side, css=css):
                sent, taken = self.page.js('return [tipsograph.sent, tipsograph.fingerTaps];')
                x, y = self.beside(self.rect(aimed), side, css)
                self.touch('touchStart', x, y)
                self.assertEqual(self.loupe()['control'], want)
                self.finger('touchEnd')
                self.page.wait_handled()
                if tap is not None:
                    taps.append(tap)
                self.assertEqual(self.page.js('return [tipsograph.sent, tipsograph.fingerTaps];'),
                                 [sent + 2, taken + 1] if want else [sent, taken])
                self.assertEqual(self.page.settled_frame(), self.headless.frame_for(None, taps))

    def test_a_finger_down_above_the_screen_slides_onto_it(self):
        # A taller phone, where the screen leaves a band above it once the
        # line and the page's buttons have their room below.
        self.page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': 360, 'height': 760, 'deviceScaleFactor': 2, 'mobile': True})
        self.page.laid_out(360, 760)
        self.box = self.page.canvas_box()
        band = self.page.js('return document.getElementById("reach").getBoundingClientRect()'
                            '    .height;')
        _, top, _, sy = self.box
        self.assertGreaterEqual(band, 8)
        self.assertAlmostEqual(band, top, delta=0.5)
        before = self.page.settled_frame()
        # Down in the band, 4 CSS pixels above weight up's column: a lift
        # there is off the screen and taps nothing, though weight up is near.
        above = -4 / sy
        sent = self.page.js('return tipsograph.sent;')
        self.touch('touchStart', 108.5, above)
        self.assertEqual(self.loupe()['off'], True)
        self.assertIsNone(self.loupe()['control'])
        self.finger('touchEnd')
        self.assertIsNone(self.loupe())
        self.assertEqual(self.page.js('return [tipsograph.sent, tipsograph.fingerTaps];'),
                         [sent, 0])
        self.assertEqual(self.page.settled_frame(), before)
        # Down there again, slid onto the arrow and lifted: it taps it.
        self.touch('touchStart', 108.5, above)
        for k in range(1, 5):
            self.touch('touchMove', 108.5, above + (6.5 - above) * k / 4)
        webpage.wait_for(lambda: self.loupe()['control'] == 'weight up',
                         'the view to mark weight up')
        self.finger('touchEnd')
        self.page.wait_handled()
        self.assertEqual(self.page.js('return [tipsograph.sent, tipsograph.fingerTaps];'),
                         [sent + 2, 1])
        self.assertEqual(self.page.settled_frame(), self.headless.frame_for(None, [WEIGHT_UP]))

    def test_the_magnified_view_shows_the_pixels_under_the_finger(self):
        for x, y in ((170, 309), (7, 11), (60, 150), (1, 318), (238, 2)):
            with self.subTest(point=(x, y)):
                self.finger('touchStart', x, y)
                zoom = self.loupe()['zoom']
                seen, under = self.page.js(
                    'var l = document.getElementById("loupe").getContext("2d");'
                    'var s = document.getElementById("screen").getContext("2d");'
                    'var z = arguments[2];'
                    'var wide = Math.round(l.canvas.width / z), high = Math.round(l.canvas.height / z);'
                    'var seen = [], under = [];'
                    'for (var dy = -2; dy <= 2; dy += 2) for (var dx = -2; dx <= 2; dx += 2) {'
                    '  var lx = ((wide - 1) / 2 + dx) * z + z / 2, ly = ((high - 1) / 2 + dy) * z + z / 2;'
                    '  var px = arguments[0] + dx, py = arguments[1] + dy;'
                    '  if (px < 0 || py < 0 || px >= 240 || py >= 320) continue;'
                    '  seen.push(Array.from(l.getImageData(lx, ly, 1, 1).data.slice(0, 3)));'
                    '  under.push(Array.from(s.getImageData(px, py, 1, 1).data.slice(0, 3)));'
                    '}'
                    'return [seen, under];', x, y, zoom)
                self.assertEqual(seen, under)
                self.finger('touchEnd')
                self.page.wait_handled()


class ErrorBoxTest(unittest.TestCase):
    """A device program that shows one error box on the web host."""

    def test_the_error_box_is_a_dialog_that_the_program_waits_for(self):
        server = Server(os.path.join(os.path.dirname(os.path.abspath(SITE)), 'site-probe'))
        page = Page(server.url)
        try:
            lines = []

            def console_has(text):
                lines.extend(page.console())
                return any(text in line for line in lines)

            page.driver.get(server.url)
            webpage.wait_for(lambda: page.js('return document.getElementById("box").open;'),
                             'the box to open')
            self.assertEqual(page.js('var b = document.getElementById("box");'
                                     'return [b.querySelector("h1").textContent,'
                                     '        b.querySelector("p").textContent];'),
                             ['Error', 'The display could not be opened.'])
            self.assertTrue(console_has('probe: showing the box'))
            # For a while, the program stays in the box: nothing it does
            # after the box happens.
            for _ in range(10):
                self.assertFalse(console_has('probe: the box returned'))
                self.assertNotEqual(page.state(), 'ended')
                time.sleep(0.1)
            page.driver.find_element(By.CSS_SELECTOR, '#box button').click()
            webpage.wait_for(lambda: console_has('probe: the box returned'), 'the box to return')
            webpage.wait_for(lambda: page.state() == 'ended', 'the program to end')
            self.assertFalse(page.js('return document.getElementById("box").open;'))
        finally:
            page.close()
            server.close()


def main():
    global SITE, TOOL, REPORT
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    SITE, TOOL, REPORT = sys.argv[1], sys.argv[2], sys.argv[3]
    # Further arguments pick the tests whose names hold one of them.
    quick_test.configure(SITE, TOOL, REPORT)
    tests = webpage.tests_of((WebTest, KilledBrowserTest, PageMannersTest, TouchTest, ErrorBoxTest)
                             + quick_test.CASES,
                             sys.argv[4:])
    return webpage.run_tests(tests, 'web')


if __name__ == '__main__':
    sys.exit(main())
