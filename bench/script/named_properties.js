// One object with many named properties: added, read, enumerated, and
// removed newest first, then an object used as a map of words.
function build(n) {
  var o = {};
  for (var i = 0; i < n; i++) o["k" + i] = i;
  return o;
}
var total = 0;
for (var round = 0; round < 4; round++) {
  var o = build(20000);
  for (var i = 0; i < 20000; i += 3) total += o["k" + i];
  var seen = 0;
  for (var name in o) seen++;
  total += seen;
  for (var j = 19999; j >= 10000; j--) delete o["k" + j];
  for (var name2 in o) total += o[name2] & 1;
}
var counts = {};
for (var w = 0; w < 200000; w++) {
  var word = "w" + ((w * 7919) % 5003);
  counts[word] = (counts[word] || 0) + 1;
}
var distinct = 0;
for (var key in counts) distinct++;
print(total, distinct);
