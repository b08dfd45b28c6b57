// The page's notes: the sentence where the screen is not shown (say), and
// the note under the line while the program runs (notify), of which the
// storage's reports are the most.

function say(text, middle, action, label) {
  note.textContent = text;
  note.className = middle ? 'middle' : '';
  if (action) {
    var button = document.createElement('button');
    button.textContent = label;
    button.addEventListener('click', action);
    note.appendChild(document.createElement('br'));
    note.appendChild(button);
  }
}

// Its Close takes it away. A note said once is not said again in this page.
var noted = {};
function notify(text) {
  if (noted[text]) return;
  noted[text] = true;
  notice.querySelector('p').textContent = text;
  notice.hidden = false;
}
notice.querySelector('button').addEventListener('click', function () {
  notice.hidden = true;
});

// What the registry's storage did (storage.js), in a few plain words.
var blocked = false;
function storageReport(what, detail, where) {
  page.storage.push(where === undefined ? [what, detail] : [what, detail, where]);
  if (what === 'blocked') {
    blocked = true;
    notify(words('store blocked'));
  } else if (what === 'aside') {
    notify(words('store aside'));
  } else if (what === 'unkept') {
    notify(words('store unkept'));
  } else if (what === 'failed' && !blocked) {
    notify(words('store failed'));
  }
}

// Whether the browser keeps no data for this site (its setting for the
// site's cookies and data says so): its storage refuses the page.
function siteDataBlocked() {
  try {
    void window.localStorage;
  } catch (e) {
    return e.name === 'SecurityError';
  }
  return false;
}

// The page's own short-lived keeping (of its isolating reload): a browser
// that keeps no site data for it throws, and the page goes on without.
function session(what, key, value) {
  try {
    if (what === 'get') return sessionStorage.getItem(key);
    if (what === 'set') sessionStorage.setItem(key, value);
    if (what === 'remove') sessionStorage.removeItem(key);
  } catch (e) {
    // No site data here.
  }
  return null;
}
