// nimbo-js
// peer: node
function classify(v) {
  switch (v) {
    case 1: return 'one';
    case '1': return 'string one';
    case 2:
    case 3: return 'two or three';
    default: return 'other';
    case 4: return 'four';
  }
}
print(classify(1), classify('1'), classify(3), classify(4), classify(9));
function fallthrough(n) {
  var out = '';
  switch (n) { case 0: out += 'a'; case 1: out += 'b'; break; case 2: out += 'c'; default: out += 'd'; }
  return out;
}
print(fallthrough(0), fallthrough(1), fallthrough(2), fallthrough(5));
var found = '';
outer: for (var i = 0; i < 5; i++) {
  for (var j = 0; j < 5; j++) {
    if (j == 3) continue outer;
    if (i == 3) break outer;
    found += i + '' + j + ' ';
  }
}
print(found);
var k = 0, s = '';
do { s += k; k += 2; } while (k < 9);
while (k > 0) { k -= 3; if (k == 4) continue; s += '|' + k; }
print(s);
block: { s = 'in'; if (s) break block; s = 'never'; }
print(s);
var t = 0;
for (var n = 0; n < 1000; n++) t += n & 1 ? n : -n;
print(t, n);
print(1 && 2, 0 && 2, 0 || 'x', null || undefined, !'' , !!'0', true ? 'y' : 'n', (1, 2, 3));
