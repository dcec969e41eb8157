// Global splits and replaces by regular expressions over one long text of
// 20,000 words. No match should cost more for a longer text: at twice the
// words the time should double.
var words = ["north", "south", "east", "west", "up", "down", "left", "right"];
function makeText(n) {
  var parts = [];
  for (var i = 0; i < n; i++) parts.push(words[(i * 5 + (i >> 2)) % words.length]);
  return parts.join(" ");
}
var text = makeText(20000), total = 0;
for (var round = 0; round < 3; round++) {
  total += text.split(/ /).length;
  total += text.replace(/ /g, "_").length;
  total += text.replace(/(\w+) (\w+)/g, "$2-$1").length;
  total += text.split(/(o)/).length;
}
print(total);
