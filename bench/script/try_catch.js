// Exceptions thrown and caught, with finally blocks.
function check(i) {
  if (i % 3 === 0) throw i;
  return i;
}
function run(n) {
  var caught = 0, done = 0;
  for (var i = 0; i < n; i++) {
    try {
      check(i);
    } catch (e) {
      caught += e % 7;
    } finally {
      done++;
    }
  }
  return caught + done;
}
print(run(2000000));
