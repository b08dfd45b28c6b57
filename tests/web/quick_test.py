"""The page's own controls beside the screen in headless chromium: a drink
in one press at the phone clock's minute, another drink typed as a volume
at a strength, the question of a new evening, a full list, undo, and the
person and the limit in plain controls, against the headless desktop
host's frames and tipsograph-report's line. web_test.py runs these with its
own (configure)."""

import shutil
import subprocess
import tempfile
import time
import unittest

import webpage
from webpage import Headless, Page, Server, registry_text

SITE = None
TOOL = None
REPORT = None

MAN, WOMAN = 1, 0
EVENING = [(1200, 30, 0), (1230, 30, 0), (1260, 30, 0)]
SIXTEEN = [(1080 + 20 * i, 10 + i, i % 2) for i in range(16)]
# The screen's controls, in panel pixels.
RESET = (189, 12)
MEAL = (222, 255)
WEIGHT_DOWN = (108, 16)
MALE = (7, 11)
ROW_DELETE_0 = (5, 248)

# The page's clock, set by the test: Date as the page's script sees it,
# offset to the moment setClock was given (epoch ms). Installed before the
# page's own script runs; the program's own threads do not read it.
CLOCK = '''(function () {
  var Real = Date;
  var offset = 0;
  function Clock() {
    if (!(this instanceof Clock)) return new Real(Real.now() + offset).toString();
    if (arguments.length === 0) return new Real(Real.now() + offset);
    var args = [null].concat(Array.prototype.slice.call(arguments));
    return new (Function.prototype.bind.apply(Real, args))();
  }
  Clock.prototype = Real.prototype;
  Clock.now = function () { return Real.now() + offset; };
  Clock.UTC = Real.UTC;
  Clock.parse = Real.parse;
  window.Date = Clock;
  window.setClock = function (ms) { offset = ms - Real.now(); };
})();'''


def configure(site, tool, report):
    global SITE, TOOL, REPORT
    SITE, TOOL, REPORT = site, tool, report


def cli_line(sex, weight, drinks, limit='0.5'):
    """The line for this log as tipsograph-report --line gives it."""
    log = ','.join(f'{t}/{g}/{m}' for t, g, m in drinks)
    return subprocess.run([REPORT, '--line', '--log', log, '--weight', str(weight),
                           '--sex', 'man' if sex == MAN else 'woman', '--limit', limit],
                          check=True, capture_output=True, text=True,
                          timeout=60).stdout.rstrip('\n')


def band_bottom(frame, x=120):
    """The lowest row of the red band above the limit in column x, or -1."""
    bottom = -1
    for y in range(webpage.HEIGHT):
        r, g, b = frame[(y * webpage.WIDTH + x) * 3:(y * webpage.WIDTH + x) * 3 + 3]
        if r > 200 and g < 50 and b < 50:
            bottom = y
    return bottom


class PageControlsTest:
    """A browser for each test with the page's clock in the test's hands
    (in UTC), one server and the headless host for the class."""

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
        driver = self.page.driver
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': CLOCK})
        driver.execute_cdp_cmd('Emulation.setTimezoneOverride', {'timezoneId': 'UTC'})

    def tearDown(self):
        webpage.close_after(self, self.page)

    def assertFrame(self, got, want, what):
        difference = webpage.frame_difference(got, want)
        self.assertIsNone(difference, f'{what}: the canvas is not the headless frame: {difference}')

    def clock(self, day, hour, minute):
        """The page's clock at this day of January 2027, hour and minute (UTC)."""
        self.page.js('setClock(Date.UTC(2027, 0, arguments[0], arguments[1], arguments[2]));',
                     day, hour, minute)

    def click(self, selector):
        self.page.js('document.querySelector(arguments[0]).click();', selector)

    def press(self, drink):
        self.click(f'#quick button[data-drink="{drink}"]')

    def wait_requests(self):
        """Waits until the program has taken every request and tap sent."""
        self.page.wait_handled()
        webpage.wait_for(lambda: self.page.js(
            'return !tipsograph.holding && '
            'Module._tipsograph_web_counter(arguments[0]) >= tipsograph.asked;', webpage.REQUESTS_TAKEN),
            'the program to take the page\'s requests')

    def drinks(self):
        """The listed drinks once the requests are taken and the log shown."""
        self.wait_requests()
        self.page.settled_frame()
        log = self.page.js('return tipsograph.log;')
        return [(d['timeMinutes'], d['grams'], d['withMeal']) for d in log['drinks']]

    def answer(self, choice):
        """Answers the question of a new evening with 'new' or 'add'."""
        webpage.wait_for(lambda: self.page.js('return document.getElementById("evening").open;'),
                         'the question of a new evening')
        self.click(f'#evening button[value="{choice}"]')
        # The dialog's close event, which carries the answer to the page,
        # comes as a task of its own after the click.
        webpage.wait_for(lambda: self.page.js(
            'return document.getElementById("evening").onclose === null;'),
            'the page to take the answer')

    def asked(self):
        return self.page.js('return tipsograph.eveningAsked;')


class QuickDrinkTest(PageControlsTest, unittest.TestCase):
    def test_a_press_logs_the_drink_at_the_clocks_minute(self):
        self.page.store(None)
        self.page.open()
        self.page.tap(*RESET)
        self.assertEqual(self.drinks(), [])
        self.clock(2, 21, 30)
        self.press('beer')
        self.assertEqual(self.drinks(), [(1290, 13, 1)])
        self.assertFrame(self.page.settled_frame(),
                         self.headless.frame_for(registry_text(MAN, 70, [(1290, 13, 1)])),
                         'a beer after RESET')
        log = self.page.js('return tipsograph.log;')
        self.assertEqual((log['editTime'], log['editGrams'], log['editWithMeal']), (720, 10, 1),
                         'the panel is left as it was')
        names = self.page.js('return Array.from(document.querySelectorAll("#quick button"))'
                             '    .map(function (b) { return b.getAttribute("aria-label"); });')
        self.assertEqual(names[:4], ['Beer, 330 ml at 5 %', 'Wine, 150 ml at 12 %',
                                     'Spirit, 40 ml at 40 %', 'Other drink'])

        # With the meal square off, past midnight: the drink lands after
        # the evening's first, 21:30 + 3 h 35 min.
        self.page.tap(*MEAL)
        self.clock(3, 1, 5)
        self.press('wine')
        want = [(1290, 13, 1), (1505, 14, 0)]
        self.assertEqual(self.drinks(), want)
        self.assertFrame(self.page.settled_frame(),
                         self.headless.frame_for(registry_text(MAN, 70, want), [MEAL]),
                         'a glass of wine after midnight')
        self.assertEqual(self.asked(), 0, 'no question within the evening')
        self.page.wait_kept()
        self.assertEqual(webpage.log_of(self.page.stored())['drinks'], ['1290/13/1', '1505/14/0'])
        self.assertEqual(self.page.report_line(), cli_line(MAN, 70, want))

    def test_a_drink_long_after_the_first_or_on_an_unknown_list_asks(self):
        # The first start's example drink: the page does not know its day.
        self.page.store(None)
        self.page.open()
        self.clock(2, 20, 0)
        self.press('spirit')
        self.answer('add')
        self.assertEqual(self.drinks(), [(735, 20, 1), (1200, 13, 1)])
        # Added to, the list is this evening's: the next press asks nothing.
        self.press('beer')
        self.assertEqual(self.drinks(), [(735, 20, 1), (1200, 13, 1), (1200, 13, 1)])
        self.assertEqual(self.asked(), 1)

        # Thirteen hours later a new evening: RESET, then the drink, which
        # can be undone as the screen's RESET can.
        before = self.drinks()
        self.clock(3, 9, 1)
        self.press('beer')
        self.answer('new')
        self.assertEqual(self.drinks(), [(541, 13, 1)])
        self.assertEqual(self.asked(), 2)
        self.assertFrame(self.page.settled_frame(),
                         self.headless.frame_for(registry_text(MAN, 70, [(541, 13, 1)])),
                         'a new evening')
        self.assertEqual(self.page.js('return tipsograph.undoOffered;'), 1)
        self.click('#undo button')
        webpage.wait_for(lambda: self.page.js(
            'return window.tipsograph && tipsograph.state === "running" && '
            'tipsograph.log !== null && tipsograph.framesDrawn > 0;'), 'the program again')
        self.assertEqual(self.drinks(), before)

    def test_another_drink_is_typed_as_a_volume_at_a_strength(self):
        self.page.store(None)
        self.page.open()
        self.page.tap(*RESET)
        self.assertEqual(self.drinks(), [])
        self.clock(2, 20, 0)
        typed = [('50', 'cl', '4.5', None, '18 g', (1200, 18, 1)),
                 ('1.5', 'oz', '40', '20:45', '14 g', (1245, 14, 1))]
        for volume, unit, strength, time, grams, drink in typed:
            with self.subTest(volume=volume, unit=unit, strength=strength):
                self.press('other')
                shown = self.fill_other(volume, unit, strength, time)
                self.assertIn(grams, shown)
                self.assertEqual(self.page.js('return document.querySelector("#other form")'
                                              '    .time.value;')[:5], time or '20:00')
                asked = self.page.js('return tipsograph.asked;')
                self.click('#other button[value="log"]')
                # The box's close event, which logs the drink, comes as a
                # task of its own after the click.
                webpage.wait_for(lambda: self.page.js('return tipsograph.asked;') > asked,
                                 'the page to ask for the drink')
                self.assertEqual(self.drinks()[-1], drink)
        # What the rule does not take logs nothing: a strength of two
        # decimals, more alcohol than a drink may hold.
        for volume, unit, strength in (('330', 'ml', '4.55'), ('5000', 'ml', '40')):
            with self.subTest(volume=volume, strength=strength):
                self.press('other')
                shown = self.fill_other(volume, unit, strength, None)
                self.assertIn('at most 200 g', shown)
                self.assertTrue(self.page.js(
                    'return document.querySelector("#other button[value=log]").disabled;'))
                self.click('#other button[value="cancel"]')
        self.assertEqual(self.drinks(), [(1200, 18, 1), (1245, 14, 1)])

    def fill_other(self, volume, unit, strength, time):
        """Types another drink into its box; returns the grams it shows."""
        return self.page.js(
            'var form = document.querySelector("#other form");'
            'var unit = arguments[1];'
            'form.volume.value = arguments[0];'
            'form.unit.value = Array.from(form.unit.options).filter(function (o) {'
            '  return o.textContent === unit; })[0].value;'
            'form.strength.value = arguments[2];'
            'if (arguments[3]) form.time.value = arguments[3];'
            'form.dispatchEvent(new Event("input"));'
            'return form.querySelector("output").textContent;', volume, unit, strength, time)

    def test_a_full_list_says_so(self):
        self.page.store(registry_text(WOMAN, 60, SIXTEEN))
        self.page.open()
        webpage.wait_for(lambda: self.page.js('return tipsograph.log;'), 'the log')
        buttons = self.page.js(
            'return Array.from(document.querySelectorAll("#quick button[data-drink]"))'
            '    .map(function (b) { return [b.textContent, b.getAttribute("aria-label"),'
            '                                b.getAttribute("aria-disabled")]; });')
        self.assertEqual(len(buttons), 4)
        for text, name, disabled in buttons:
            self.assertIn('full', text)
            self.assertIn('the list is full, 16 drinks', name)
            self.assertEqual(disabled, 'true')
        self.press('beer')
        self.press('other')
        self.assertFalse(self.page.js('return document.getElementById("other").open || '
                                      'document.getElementById("evening").open;'))
        self.assertEqual(self.page.js('return tipsograph.asked;'), 0)
        self.assertEqual(len(self.drinks()), 16)

    def test_undo_of_a_later_delete_keeps_the_quick_drink(self):
        self.page.store(registry_text(WOMAN, 60, EVENING))
        self.page.open()
        self.clock(2, 21, 30)
        self.press('beer')
        self.answer('add')
        want = EVENING + [(1290, 13, 1)]
        self.assertEqual(self.drinks(), want)
        self.page.tap(*ROW_DELETE_0)
        self.assertEqual(self.drinks(), want[1:])
        webpage.wait_for(lambda: self.page.js('return !document.getElementById("undo").hidden;'),
                         'the offer to undo')
        self.click('#undo button')
        webpage.wait_for(lambda: self.page.js(
            'return window.tipsograph && tipsograph.state === "running" && '
            'tipsograph.log !== null && tipsograph.framesDrawn > 0;'), 'the program again')
        self.assertEqual(self.drinks(), want)


    def test_every_control_of_the_page_is_a_fingers_size(self):
        self.page.store(None)
        self.page.open()
        sizes = ('return Array.from(document.querySelectorAll(arguments[0])).filter(function (e) {'
                 '  return e.getClientRects().length > 0; }).map(function (e) {'
                 '  var r = e.getBoundingClientRect();'
                 '  return [e.textContent || e.name || e.tagName, r.width, r.height]; });')
        for width, height in ((360, 640), (844, 390), (320, 480)):
            with self.subTest(viewport=(width, height)):
                self.page.viewport(width, height)
                self.page.laid_out(width, height)
                found = self.page.js(sizes, '#quick button')
                self.assertEqual(len(found), 5)
                for box in ('other', 'person'):
                    self.click(f'#quick button:{"last-child" if box == "person" else "nth-child(4)"}')
                    shown = self.page.js(sizes, f'#{box} input:not([type=radio]), #{box} select, '
                                                f'#{box} button, #{box} label')
                    self.assertGreaterEqual(len(shown), 6, f'the {box} box open')
                    found += shown
                    self.page.js('document.getElementById(arguments[0]).close();', box)
                for name, w, h in found:
                    self.assertGreaterEqual(min(w, h), 44, f'{name!r} is {w}x{h} CSS px')


class PersonAndLimitTest(PageControlsTest, unittest.TestCase):
    def open_person(self):
        self.click('#quick button:last-child')
        webpage.wait_for(lambda: self.page.js('return document.getElementById("person").open;'),
                         'the person and limit box')

    def change(self, name, value):
        """Sets a control of the person's box as a user would, with its
        change event."""
        self.page.js('var form = document.querySelector("#person form");'
                     'var field = arguments[0] === "sex" ?'
                     '    form.querySelector("[value=" + arguments[1] + "]") : form[arguments[0]];'
                     'if (arguments[0] === "sex") { field.click(); return; }'
                     'field.value = arguments[1];'
                     'field.dispatchEvent(new Event("change", { bubbles: true }));', name, value)

    def test_the_weight_and_the_sex_change_the_frame_as_the_arrows_would(self):
        store = registry_text(WOMAN, 60, EVENING)
        self.page.store(store)
        self.page.open()
        webpage.wait_for(lambda: self.page.js('return tipsograph.log;'), 'the log')
        self.open_person()
        # A weight the program does not take is said, and sent nowhere.
        for typed in ('0', '201', '60.5', ''):
            with self.subTest(weight=typed):
                self.change('weight', typed)
                self.assertIn('from 1 to 200', self.page.js(
                    'return document.querySelector("#person [role=alert]").textContent;'))
        self.assertEqual(self.page.js('return tipsograph.asked;'), 0)
        self.change('weight', '59')
        self.change('sex', 'man')
        self.wait_requests()
        self.assertFrame(self.page.settled_frame(),
                         self.headless.frame_for(store, [WEIGHT_DOWN, MALE]),
                         'a man of 59 kg')
        self.assertEqual(self.page.js('return document.querySelector("#person [role=alert]")'
                                      '    .textContent;'), '')
        self.page.wait_kept()
        self.assertEqual(webpage.log_of(self.page.stored())['weight'], '59')

    def test_the_limit_moves_the_band_and_the_lines_words(self):
        store = registry_text(WOMAN, 60, EVENING)
        self.page.store(store)
        self.page.open()
        default = self.page.settled_frame()
        self.assertFrame(default, self.headless.frame_for(store), 'the limit of 0.5 g/L')
        self.open_person()
        options = self.page.js('return Array.from(document.querySelectorAll('
                               '    "#person [name=limit] option")).map(function (o) {'
                               '  return o.textContent; });')
        self.assertEqual(options, [f'{t / 10:.1f} g/L' for t in range(11)])
        self.change('limit', '200')
        self.wait_requests()
        want = cli_line(WOMAN, 60, EVENING, '0.2')
        webpage.wait_for(lambda: self.page.report_line() == want, f'the line "{want}"')
        lower = self.page.settled_frame()
        self.assertGreater(band_bottom(lower), band_bottom(default), 'the band reaches lower')
        self.assertGreater(band_bottom(default), 0)

        # Kept for the next start, and 0.5 again gives the device's frame.
        self.page.open()
        webpage.wait_for(lambda: self.page.report_line() == want, 'the kept limit\'s line')
        self.assertEqual(self.page.js('return tipsograph.log.limit;'), 200)
        self.open_person()
        self.assertEqual(self.page.js('return document.querySelector("#person form").limit.value;'),
                         '200')
        self.change('limit', '500')
        self.wait_requests()
        self.page.wait_kept()
        self.assertFrame(self.page.settled_frame(), default, 'the limit of 0.5 g/L again')
        self.assertEqual(self.page.report_line(), cli_line(WOMAN, 60, EVENING))

    def test_a_browser_killed_a_second_after_the_limit_is_chosen_keeps_it(self):
        profile = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, profile, True)
        self.page.close()
        self.page = Page(self.server.url, profile=profile)
        store = registry_text(WOMAN, 60, EVENING)
        self.page.store(store)
        self.page.open()
        self.open_person()
        self.change('limit', '200')
        self.wait_requests()
        time.sleep(1)  # the scenario: the kill comes a second after the choice
        self.page.kill_browser()
        self.page = Page(self.server.url, profile=profile)
        self.page.open()
        want = cli_line(WOMAN, 60, EVENING, '0.2')
        webpage.wait_for(lambda: self.page.report_line() == want, f'the kept limit\'s line "{want}"')
        self.assertEqual(self.page.js('return tipsograph.log.limit;'), 200)


CASES = (QuickDrinkTest, PersonAndLimitTest)
