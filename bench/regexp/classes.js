// Character classes: words, digits, everything but separators, vowel pairs
// without case, capitalised words, and a split on white space.
function run() {
  var text = regexpText(2000), total = 0;
  for (var round = 0; round < 120; round++) {
    total += text.match(/[a-z]+/g).length;
    total += text.match(/\d+/g).length;
    total += text.match(/[^\s,.]+/g).length;
    total += text.match(/[aeiou]{2}/gi).length;
    total += text.match(/\b[A-Z][a-z]*\b/g).length;
    total += text.split(/\s+/).length;
    total += text.replace(/[\w]+[,.]/g, "").length;
  }
  return total;
}
print(run());
