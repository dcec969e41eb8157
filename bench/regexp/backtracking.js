// Backtracking-heavy patterns: nested quantifiers failing at the end,
// alternatives of overlapping lengths, and greedy stars that give back.
function repeat(text, n) {
  var out = "";
  for (var i = 0; i < n; i++) out += text;
  return out;
}
function run() {
  var total = 0, a = repeat("a", 25) + "c", x = repeat("x", 18), words = repeat("word ", 6) + "!";
  var line = repeat("foo ", 30) + "bar " + repeat("baz ", 30);
  for (var round = 0; round < 3; round++) {
    total += /(a|aa)+b/.test(a) ? 1 : 2;
    total += /(x+x+)+y/.test(x) ? 1 : 2;
    total += /^(\w+\s?)*$/.test(words) ? 1 : 2;
    for (var i = 0; i < 20; i++) {
      total += /.*foo.*bar.*qux/.test(line) ? 1 : 2;
      total += line.match(/(o+)\s(b\w+)/)[2].length;
    }
  }
  return total;
}
print(run());
