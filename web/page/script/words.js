// The page's sentences, from the one table of them (words.json, which the
// page's markup takes its own from when the site is put together): a word
// by its name, its {names} filled in from values.
var kWords = @WORDS@;
function words(name, values) {
  return kWords[name].replace(/\{([a-z]+)\}/g, function (all, key) {
    return String(values[key]);
  });
}
