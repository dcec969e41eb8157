// String concatenation: short texts joined, then a long text grown.
function run(n) {
  var total = 0;
  for (var i = 0; i < n; i++) {
    var s = 'item ' + i + ': ' + (i * 3) + ';';
    total += s.length;
  }
  var long = '';
  for (var j = 0; j < 50000; j++) long += 'ab';
  return total + long.length;
}
print(run(2000000));
