// An integer loop of additions, multiplications and remainders.
function run(n) {
  var s = 0;
  for (var i = 0; i < n; i++) {
    s = (s + i * 7) % 1000003;
  }
  return s;
}
print(run(30000000));
