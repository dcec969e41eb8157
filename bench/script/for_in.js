// for-in over the names of objects with own and inherited properties.
function Base() {}
Base.prototype.inherited = 1;
function run(n) {
  var o = new Base();
  for (var k = 0; k < 20; k++) o['p' + k] = k;
  var count = 0;
  for (var i = 0; i < n; i++) {
    for (var name in o) count += name.length;
  }
  return count;
}
print(run(150000));
