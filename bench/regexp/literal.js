// Literal patterns: counting a word with exec, a two-word test, a global
// replace and a search that never matches.
function run() {
  var text = regexpText(3000), total = 0;
  for (var round = 0; round < 300; round++) {
    var re = /theta/g, m, count = 0;
    while ((m = re.exec(text)) !== null) count += m.index & 7;
    if (/kappa iota/.test(text)) total += 1;
    total += text.replace(/gamma/g, "G").length;
    total += text.search(/omega/) + count;
    total += text.match(/rho tau/g) === null ? 0 : text.match(/rho tau/g).length;
  }
  return total;
}
print(run());
