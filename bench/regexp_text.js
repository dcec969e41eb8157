// Texts shared by the regular-expression programs of bench/regexp/: words
// picked by a fixed linear congruential sequence, so every engine sees the
// same text.
var regexpWords = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa",
                   "lambda", "mu", "Nu", "xi", "omicron", "pi", "rho", "Sigma", "tau", "upsilon", "x42", "y7"];
var regexpSeed = 12345;
function regexpNext(n) {
  regexpSeed = (regexpSeed * 1103515245 + 12345) % 2147483648;
  return Math.floor(regexpSeed / 65536) % n;
}
function regexpText(count) {
  var parts = [];
  for (var i = 0; i < count; i++) {
    var word = regexpWords[regexpNext(regexpWords.length)];
    var mark = regexpNext(17);
    parts.push(mark === 0 ? word + "." : mark === 1 ? word + "," : mark === 2 ? word + " " + word : word);
  }
  return parts.join(" ");
}
