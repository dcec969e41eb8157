// Back-references: doubled letters, matching tags, repeated words and
// quoted strings closed by their own quote.
function markupText(n) {
  var tags = ["b", "i", "em", "span", "code"], parts = [];
  for (var i = 0; i < n; i++) {
    var open = tags[regexpNext(tags.length)], close = regexpNext(4) === 0 ? tags[regexpNext(tags.length)] : open;
    var quote = regexpNext(2) === 0 ? "'" : "\"";
    parts.push("<" + open + ">" + regexpWords[regexpNext(regexpWords.length)] + "</" + close + "> " + quote + "q" + i + quote);
  }
  return parts.join(" ");
}
function run() {
  var text = regexpText(2000), markup = markupText(600), total = 0;
  for (var round = 0; round < 120; round++) {
    total += text.match(/(\w)\1/g).length;
    total += markup.match(/<(\w+)>[^<]*<\/\1>/g).length;
    total += text.match(/\b(\w+) \1\b/g).length;
    total += markup.match(/(["'])[^"']*\1/g).length;
  }
  return total;
}
print(run());
