// The page's own controls beside the screen: a drink in one press (the
// program's quick drinks, or another typed as a volume at a strength), the
// person and the limit. They change the log through the program's requests,
// which wait behind held taps as taps do (ask, undo.js); what they work
// within (the drinks and their grams, the list's room, the weights and the
// limits) is the program's description.
//
// The store keeps no dates. The page keeps, in its own storage, the real
// moment of the first drink of the list it began, and before a drink
// joins a list that began more than kEveningHours ago, or one whose start
// it does not know (the first start's drink, yesterday's list), asks
// whether a new evening begins.
var kLimitKey = 'tipsograph/limit';
var kEveningKey = 'tipsograph/evening';
var kEveningHours = 12;
var kMinutesPerDay = 1440;
var kMinuteMs = 60000;
var quick = document.getElementById('quick');
var otherBox = document.getElementById('other');
var personBox = document.getElementById('person');
var eveningBox = document.getElementById('evening');
var quickButtons = [];   // the drinks' buttons: [button, drink or null for another]
var personButton = null;
var seenEvening = null;  // a list begun on the screen in this page: {first, at}
var lastFirst;           // the first drink of the log seen before (null: none)

function keep(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch (e) {
    // No storage, or no room: the next start has the program's own.
  }
}

// The limit kept for the next start (Module.keptLimit), in mg/L, or null.
function keptLimit() {
  var m = /^[0-9]{1,4}$/.exec(read(kLimitKey) || '');
  return m ? Number(m[0]) : null;
}

function clockMinute(moment) {
  return moment.getHours() * 60 + moment.getMinutes();
}

// The moment nearest to now whose clock reads this minute of the day.
function nearestMoment(minute, now) {
  var midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  var at = midnight + (((minute % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay) * kMinuteMs;
  var day = kMinutesPerDay * kMinuteMs;
  while (at - now.getTime() > day / 2) at -= day;
  while (now.getTime() - at > day / 2) at += day;
  return at;
}

// A list's first drink as the page knows it again: its minute and grams
// (a new evening's RESET sets the meal square the drink then takes).
function drinkKey(drink) {
  return drink.timeMinutes + '/' + drink.grams;
}

// Where the log on the screen began, {first, at}, or null when not known.
function eveningOf(log) {
  if (log.drinks.length === 0) return null;
  var first = drinkKey(log.drinks[0]);
  var kept = null;
  try {
    kept = JSON.parse(read(kEveningKey) || 'null');
  } catch (e) {
    kept = null;
  }
  if (kept && kept.first === first && typeof kept.at === 'number') return kept;
  if (seenEvening && seenEvening.first === first) return seenEvening;
  return null;
}

function remember(evening) {
  seenEvening = evening;
  keep(kEveningKey, JSON.stringify(evening));
}

// A log seen: a first drink put in on the screen while the page looks on
// began its list about now.
function noteLog(log) {
  var first = log.drinks.length > 0 ? drinkKey(log.drinks[0]) : null;
  if (lastFirst !== undefined && first !== null && first !== lastFirst && !eveningOf(log)) {
    seenEvening = { first: first, at: nearestMoment(log.drinks[0].timeMinutes, new Date()) };
  }
  lastFirst = first;
}

function full() {
  return !page.log || page.log.drinks.length >= page.program.limits.drinks;
}

// A drink of grams at the clock's minute of moment, logged at once or
// after the question.
function logDrink(grams, moment) {
  if (page.state !== 'running' || full()) return;
  var log = page.log;
  var evening = eveningOf(log);
  if (log.drinks.length === 0 ||
      (evening && moment.getTime() - evening.at <= kEveningHours * 60 * kMinuteMs &&
       moment.getTime() >= evening.at - kEveningHours * 60 * kMinuteMs)) {
    putDrink(false, grams, moment);
    return;
  }
  var first = log.drinks[0];
  var reset = page.program.reset;
  var example = page.program.firstStart.drink;
  var isExample = [first.timeMinutes, first.grams, first.withMeal].join('/') === example.join('/');
  var began = isExample ? 'evening example' :
      evening ? 'evening began' : 'evening unknown';
  eveningBox.querySelector('p').textContent = words(began, {
    time: clock(((first.timeMinutes % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay),
    hours: evening ? Math.floor((moment.getTime() - evening.at) / (60 * kMinuteMs)) : 0,
  }) + ' ' + words('evening question', {
    person: words(reset.sex === page.program.sex.man ? 'reset man' : 'reset woman',
                  { weight: reset.weightKg }),
  });
  eveningBox.returnValue = '';
  eveningBox.onclose = function () {
    eveningBox.onclose = null;
    if (eveningBox.returnValue === 'new') putDrink(true, grams, moment);
    if (eveningBox.returnValue !== 'add') return;
    // The list is this evening's: the next drinks join it without asking.
    remember({ first: drinkKey(first), at: moment.getTime() });
    putDrink(false, grams, moment);
  };
  page.eveningAsked += 1;
  eveningBox.showModal();
}

function putDrink(newEvening, grams, moment) {
  if (page.state !== 'running') return;
  var requests = page.program.requests;
  var minute = clockMinute(moment);
  if (newEvening || page.log.drinks.length === 0) {
    // The list's first drink is at the clock's minute.
    remember({ first: drinkKey({ timeMinutes: minute, grams: grams }), at: moment.getTime() });
  }
  if (newEvening) ask(requests['new evening'], 0, 0, true);
  ask(requests.drink, minute, grams);
}

// A quick drink's words: "Beer, 330 ml at 5 %".
function quickName(drink) {
  return words('quick ' + drink.name,
               { ml: drink.ml, strength: drink.strengthTenths / 10, grams: drink.grams });
}

function makeQuick() {
  if (!program() || !page.program.quickDrinks || quickButtons.length > 0) return;
  page.program.quickDrinks.forEach(function (drink) { quickButton(drink); });
  quickButton(null);
  personButton = document.createElement('button');
  personButton.type = 'button';
  personButton.addEventListener('click', openPerson);
  quick.appendChild(personButton);
  var units = otherBox.querySelector('[name=unit]');
  page.program.volumeUnits.forEach(function (unit, i) {
    var option = document.createElement('option');
    option.value = String(i);
    option.textContent = unit;
    units.appendChild(option);
  });
  var limits = page.program.limits;
  var choice = personBox.querySelector('[name=limit]');
  for (var limit = limits.limit[0]; limit <= limits.limit[1]; limit += limits.limitStep) {
    var offered = document.createElement('option');
    offered.value = String(limit);
    offered.textContent = words('limit choice', { limit: (limit / 1000).toFixed(1) });
    choice.appendChild(offered);
  }
  var weight = personBox.querySelector('[name=weight]');
  weight.min = String(limits.typedWeightKg[0]);
  weight.max = String(limits.typedWeightKg[1]);
  quick.hidden = false;
  describeQuick();
}

function quickButton(drink) {
  var button = document.createElement('button');
  button.type = 'button';
  button.dataset.drink = drink ? drink.name : 'other';
  button.addEventListener('click', function () {
    if (button.getAttribute('aria-disabled') === 'true') return;
    if (drink) {
      logDrink(drink.grams, new Date());
    } else {
      openOther();
    }
  });
  quickButtons.push([button, drink]);
  quick.appendChild(button);
}

function describeQuick() {
  if (!page.log || quickButtons.length === 0) return;
  var isFull = full();
  quickButtons.forEach(function (entry) {
    var button = entry[0];
    var drink = entry[1];
    var name = drink ? quickName(drink) : words('other drink');
    button.textContent = isFull ? words('list full short') :
        drink ? words('quick ' + drink.name + ' short', { grams: drink.grams }) : words('other short');
    button.setAttribute('aria-label', isFull ? words('list full', {
      drink: name, drinks: page.program.limits.drinks }) : name);
    button.setAttribute('aria-disabled', String(isFull));
  });
  var log = page.log;
  var values = { weight: log.weightKg, limit: (log.limit / 1000).toFixed(1) };
  var man = log.sex === page.program.sex.man;
  personButton.textContent = words(man ? 'person man short' : 'person woman short', values);
  personButton.setAttribute('aria-label', words(man ? 'person man' : 'person woman', values));
}

// Another drink: a volume in a unit at a strength, its grams shown as it
// is typed, and a time, now unless changed.
var otherGrams = -1;
function otherChanged() {
  var form = otherBox.querySelector('form');
  var volume = Number(form.volume.value);
  var strength = Number(form.strength.value);
  otherGrams = -1;
  if (form.volume.value !== '' && form.strength.value !== '' && isFinite(volume) &&
      isFinite(strength) && volume >= 0 && strength >= 0 && strength <= 100 &&
      Math.abs(strength * 10 - Math.round(strength * 10)) < 1e-6 &&
      Math.abs(volume * 1000 - Math.round(volume * 1000)) < 1e-6 && volume < 1e6) {
    otherGrams = module._tipsograph_web_grams(Math.round(volume * 1000), Number(form.unit.value),
                                             Math.round(strength * 10));
  }
  var shown = form.querySelector('output');
  var limits = page.program.limits;
  shown.textContent = otherGrams >= 0 ? words('other grams', { grams: otherGrams }) :
      words('other unknown', { most: limits.grams[1] });
  form.querySelector('[value=log]').disabled = otherGrams < 0;
}

function openOther() {
  if (page.state !== 'running') return;
  var form = otherBox.querySelector('form');
  var now = new Date();
  var m = clockMinute(now);
  form.time.value = (m < 600 ? '0' : '') + clock(m);
  otherChanged();
  otherBox.returnValue = '';
  otherBox.showModal();
}

otherBox.querySelector('form').addEventListener('input', otherChanged);
otherBox.addEventListener('close', function () {
  if (otherBox.returnValue !== 'log' || otherGrams < 0) return;
  var form = otherBox.querySelector('form');
  var now = new Date();
  var moment = now;
  var typed = /^([0-9]{1,2}):([0-9]{2})/.exec(form.time.value);
  if (typed) {
    var minute = Number(typed[1]) * 60 + Number(typed[2]);
    if (minute !== clockMinute(now)) moment = new Date(nearestMoment(minute, now));
  }
  logDrink(otherGrams, moment);
});

// The person and the limit: each change goes to the program as it is made.
function openPerson() {
  if (page.state !== 'running' || !page.log) return;
  var form = personBox.querySelector('form');
  var man = page.log.sex === page.program.sex.man;
  form.querySelector('[value=man]').checked = man;
  form.querySelector('[value=woman]').checked = !man;
  form.weight.value = String(page.log.weightKg);
  form.limit.value = String(page.log.limit);
  form.querySelector('[role=alert]').textContent = '';
  personBox.showModal();
}

personBox.querySelector('form').addEventListener('change', function (event) {
  var form = personBox.querySelector('form');
  var requests = page.program.requests;
  var target = event.target;
  if (target.name === 'sex') {
    ask(requests.sex, page.program.sex[target.value], 0);
  } else if (target.name === 'weight') {
    var range = page.program.limits.typedWeightKg;
    var kg = Number(target.value);
    var fits = /^[0-9]+$/.test(target.value) && kg >= range[0] && kg <= range[1];
    form.querySelector('[role=alert]').textContent = fits ? '' :
        words('weight unknown', { least: range[0], most: range[1] });
    if (fits) ask(requests.weight, kg, 0);
  } else if (target.name === 'limit') {
    // In both of the store's copies, where the program's storage runs.
    if (module && module.keepLimit) {
      module.keepLimit(target.value);
    } else {
      keep(kLimitKey, target.value);
    }
    ask(requests.limit, Number(target.value), 0);
  }
});

// A program that ends takes the question and the boxes with it.
function closeAsks() {
  [otherBox, personBox, eveningBox].forEach(function (box) {
    if (box.open) box.close();
  });
}
