// Operators, precedence and literals.
var n = 1 + 2 * 3 - 4 / 5 % 6;
n = (n << 2) >> 1 >>> 3 & 7 | 8 ^ 9;
n = ~n + -n + +n + !n;
n = n < 1 || n <= 2 && n > 3 || n >= 4;
n = n == 1 ? n != 2 : n === 3 ? n !== 4 : 0;
n += 1; n -= 2; n *= 3; n /= 4; n %= 5; n <<= 1; n >>= 1; n >>>= 1; n &= 3; n |= 4; n ^= 5;
n++; n--; ++n; --n;
var s = "double" + 'single' + "esc\"aped\n\t\\" + '\x41\u0042' + "\101";
var h = 0x1F + 0XaB + 017 + 1.5e3 + .5 + 5. + 1E-2;
var r = /ab+c/gi, r2 = /[\/]\d*/;
var o = { a: 1, "b": 2, 3: 3, nested: { deep: [1, , 3] } };
var arr = [], arr2 = [1, 2, [3, 4]];
delete o.a; void 0; typeof o; o instanceof Object; "a" in o;
var f = function () { return this; }, g = function named() { return named; };
n = (1, 2, 3);
o.nested.deep[1] = o["b"];
new Date(); new Date; new (function () {})();
f.call(null).valueOf();
