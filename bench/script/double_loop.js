// A floating-point loop of multiplications and divisions.
function run(n) {
  var x = 0.5;
  for (var i = 1; i <= n; i++) {
    x = x * 0.999999 + 1.5 / i;
  }
  return x;
}
print(run(20000000));
