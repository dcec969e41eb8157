// String work: replace, split, join and concatenation over a generated
// text of words, counted and rebuilt.
var words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"];
function makeText(n) {
  var parts = [];
  for (var i = 0; i < n; i++) parts.push(words[(i * 7 + (i >> 3)) % words.length] + (i % 13 === 0 ? "." : ""));
  return parts.join(" ");
}
function run() {
  var text = makeText(4000), total = 0;
  for (var round = 0; round < 75; round++) {
    var sentences = text.split(". ");
    var upper = text.replace(/\b(\w)(\w*)/g, function (m, first, rest) { return first.toUpperCase() + rest; });
    var swapped = text.replace(/a/g, "4").replace(/e/g, "3").split(" ").join("_");
    var built = "";
    for (var i = 0; i < sentences.length; i++) built += "[" + sentences[i].length + "]";
    var counts = {};
    var list = text.split(" ");
    for (var j = 0; j < list.length; j++) counts[list[j]] = (counts[list[j]] || 0) + 1;
    total += sentences.length + upper.length + swapped.indexOf("k4pp4") + built.length + counts.alpha;
  }
  return total;
}
print(run());
