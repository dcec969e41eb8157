// Alternations: plain word lists, lists inside word boundaries and a
// keyword scanner over generated program text.
function programText(n) {
  var keywords = ["if", "else", "while", "for", "return", "function", "var", "value", "iffy", "format"];
  var parts = [];
  for (var i = 0; i < n; i++) parts.push(keywords[regexpNext(keywords.length)] + (regexpNext(5) === 0 ? "(x);" : ""));
  return parts.join(" ");
}
function run() {
  var text = regexpText(2000), code = programText(2000), total = 0;
  for (var round = 0; round < 120; round++) {
    total += text.match(/alpha|beta|gamma|delta/g).length;
    total += text.match(/\b(?:eta|theta|iota|zeta)\b/g).length;
    var re = /\b(if|else|while|for|return|function)\b/g, m;
    while ((m = re.exec(code)) !== null) total += m[1].length;
    total += text.replace(/mu|nu|xi|pi/gi, "#").length;
  }
  return total;
}
print(run());
