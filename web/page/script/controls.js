// The screen's controls as the program describes them (its controls'
// names and rectangles, its log's numbers by name): a named button over
// each, for keyboards and screen readers, which taps the middle of its
// rectangle, and the screen's state in words beside them. The rows'
// buttons are there for the rows that hold a drink.
var buttons = {};

// What the program says of itself, read once it runs; null from a program
// that says nothing (a test program without the watcher).
function program() {
  if (!page.program && module && module._tipsograph_web_description) {
    page.program = JSON.parse(module.UTF8ToString(module._tipsograph_web_description()));
  }
  return page.program;
}

// The log from its numbers, by the names the program gives them.
function readLog(numbers) {
  var names = program().log;
  var log = { drinks: [] };
  var at = 0;
  names.numbers.forEach(function (name) { log[name] = numbers[at++]; });
  log[names.count] = numbers[at++];
  for (var i = 0; i < log[names.count] && at < numbers.length; ++i) {
    var drink = {};
    names.drink.forEach(function (name) { drink[name] = numbers[at++]; });
    log.drinks.push(drink);
  }
  return log;
}

// The controls on the screen now: a row's are there while it holds a drink.
function shownControls() {
  var all = page.program ? page.program.controls : [];
  return all.filter(function (control) {
    return !(buttons[control.name] && buttons[control.name].hidden);
  });
}

function controlAt(x, y) {
  var all = shownControls();
  for (var i = 0; i < all.length; ++i) {
    var r = all[i].rect;
    if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return all[i];
  }
  return null;
}

function makeButtons() {
  if (!program()) return;
  controls.textContent = '';
  page.program.controls.forEach(function (control) {
    var r = control.rect;
    var button = document.createElement('button');
    button.type = 'button';
    button.dataset.control = control.name;
    button.style.left = (r[0] * 100 / kPanelWidth) + '%';
    button.style.top = (r[1] * 100 / kPanelHeight) + '%';
    button.style.width = ((r[2] - r[0]) * 100 / kPanelWidth) + '%';
    button.style.height = ((r[3] - r[1]) * 100 / kPanelHeight) + '%';
    var x = Math.floor((r[0] + r[2]) / 2);
    var y = Math.floor((r[1] + r[3]) / 2);
    button.addEventListener('click', function () {
      stylusDown(x, y);
      input(kind.up, x, y);
    });
    buttons[control.name] = button;
    controls.appendChild(button);
  });
  controls.hidden = false;
  describe();
}

function clock(minutes) {
  var m = ((minutes % 60) + 60) % 60;
  return Math.floor(minutes / 60) + ':' + (m < 10 ? '0' : '') + m;
}

function drinkWords(drink, withMeal) {
  return words(withMeal && drink.withMeal === 1 ? 'drink with a meal' : 'drink',
               { time: clock(drink.timeMinutes), grams: drink.grams });
}

function describe() {
  var log = page.log;
  if (!log || !page.program || !buttons.add) return;
  var man = page.program.sex.man;
  var reset = page.program.reset;
  var panel = { timeMinutes: log.editTime, grams: log.editGrams, withMeal: log.editWithMeal };
  var listed = log.drinks.map(function (drink) { return drinkWords(drink, true); });
  var values = {
    weight: log.weightKg,
    time: clock(log.editTime),
    grams: log.editGrams,
    drink: drinkWords(panel, true),
    count: listed.length,
    drinks: listed.join('; '),
    person: words(reset.sex === man ? 'reset man' : 'reset woman', { weight: reset.weightKg }),
  };
  state.textContent = words('state', {
    person: words(log.sex === man ? 'a man' : 'a woman', values),
    list: words(['no drinks', 'one drink'][listed.length] || 'drinks', values),
    next: words('next drink', values),
  });
  page.program.controls.forEach(function (control) {
    var button = buttons[control.name];
    if (control.row === undefined) {
      button.setAttribute('aria-label', words(control.name, values));
      return;
    }
    var drink = log.drinks[control.row];
    button.hidden = !drink;
    if (drink) {
      var what = control.name.split(' ')[0];
      button.setAttribute('aria-label', words(what, { drink: drinkWords(drink, false) }));
    }
  });
  buttons.man.setAttribute('aria-pressed', String(log.sex === man));
  buttons.woman.setAttribute('aria-pressed', String(log.sex !== man));
  buttons.meal.setAttribute('aria-pressed', String(log.editWithMeal === 1));
}
