// Objects made by new, their properties read and written, a prototype method.
function Point(x, y) {
  this.x = x;
  this.y = y;
}
Point.prototype.add = function (other) {
  return new Point(this.x + other.x, this.y + other.y);
};
function run(n) {
  var p = new Point(0, 0);
  var step = new Point(1, 2);
  for (var i = 0; i < n; i++) {
    p = p.add(step);
    p.x = p.x % 1000;
  }
  return p.x + p.y;
}
print(run(3000000));
