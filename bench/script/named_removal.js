// Named properties removed oldest first, so every removal compacts the
// rest of the chain, then the survivors read back.
var total = 0;
for (var round = 0; round < 3; round++) {
  var o = {};
  for (var i = 0; i < 20000; i++) o["k" + i] = i;
  for (var j = 0; j < 10000; j++) delete o["k" + j];
  for (var k = 10000; k < 20000; k += 7) total += o["k" + k];
  var seen = 0;
  for (var name in o) seen++;
  total += seen;
}
print(total);
