// Closures made in a loop and called through an array.
function make(k) {
  var count = 0;
  return function (d) {
    count += d + k;
    return count;
  };
}
function run(rounds) {
  var total = 0;
  for (var r = 0; r < rounds; r++) {
    var fs = [];
    for (var i = 0; i < 10; i++) fs[i] = make(i);
    for (var j = 0; j < 100; j++) total = (total + fs[j % 10](j)) % 1000000007;
  }
  return total;
}
print(run(40000));
