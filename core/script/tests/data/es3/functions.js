// Closures, arguments, recursion and nested scopes.
function counter() {
  var count = 0;
  return { up: function () { return ++count; }, down: function () { return --count; } };
}
function sum() {
  var total = 0;
  for (var i = 0; i < arguments.length; i++) total += arguments[i];
  return total;
}
function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); }
function outer(a) {
  function middle(b) {
    function inner(c) { return a + b + c; }
    return inner;
  }
  return middle;
}
function usesEval(code) { var local = 1; return eval(code); }
function hoisted() { return later(); function later() { return 1; } }
var Shape = function (w, h) { this.w = w; this.h = h; };
Shape.prototype.area = function () { return this.w * this.h; };
Shape.prototype.toString = function () { return "Shape " + this.area(); };
function Square(s) { Shape.call(this, s, s); }
Square.prototype = new Shape(0, 0);
