// nimbo-js
// peer: node
var o = { b: 2, a: 1, 10: 'ten', 'x y': 3 };
o.c = 4;
delete o.b;
var keys = '';
for (var k in o) keys += k + '=' + o[k] + ' ';
print(keys);
function Base() { this.own = 1; }
Base.prototype.inherited = 2;
var b = new Base(), seen = '';
for (k in b) seen += k + ' ';
print(seen, 'inherited' in b, delete b.inherited, b.inherited);
var arr = [5, 6, 7];
arr[5] = 9;
var idx = '';
for (k in arr) idx += k + ' ';
print(idx, arr.length, arr[3], arr[5]);
arr.length = 2;
print(arr.length, arr[2], 1 in arr);
var acc = { v: 1, get twice() { return this.v * 2; }, set twice(x) { this.v = x / 2; } };
acc.twice = 10;
print(acc.v, acc.twice);
var chain = { get deep() { return { get deeper() { return 'bottom'; } }; } };
print(chain.deep.deeper);
function args(a, b) { arguments[0] = 'A'; b = 'B'; return a + b + arguments[1] + arguments.length; }
print(args(1, 2), args(1), args(1, 2, 3));
function count() { return arguments.length; }
print(count(), count(undefined), count(1, 2, 3, 4));
var proto = { greet: function () { return 'hi ' + this.name; } };
function Make(name) { this.name = name; }
Make.prototype = proto;
print(new Make('x').greet());
var concat = '';
for (var i = 0; i < 20; i++) concat += i % 10;
print(concat, concat.length);
