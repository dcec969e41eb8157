// nimbo-js
// peer: node
function counter(start) {
  var n = start;
  return { up: function () { return ++n; }, down: function () { return --n; } };
}
var c = counter(10), d = counter(0);
print(c.up(), c.up(), d.down(), c.down(), d.up());
function makeAdders() {
  var list = [], i;
  for (i = 0; i < 3; i++) list[i] = (function (k) { return function (x) { return x + k; }; })(i);
  return list;
}
var adders = makeAdders();
print(adders[0](10), adders[1](10), adders[2](10));
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
print(fib(20));
function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); }
print(fact(10), fact(20), fact(25));
var shadow = 'outer';
function inner() { var shadow = 'inner'; return function () { return shadow; }; }
print(inner()(), shadow);
function Point(x, y) { this.x = x; this.y = y; }
Point.prototype.sum = function () { return this.x + this.y; };
var p = new Point(3, 4);
print(p.sum(), p instanceof Point, p.constructor === Point, 'sum' in p);
function hoisted() { return typeof later; function later() {} }
print(hoisted());
var even = function (n) { return n == 0 ? true : odd(n - 1); };
var odd = function (n) { return n == 0 ? false : even(n - 1); };
print(even(100), odd(77));
