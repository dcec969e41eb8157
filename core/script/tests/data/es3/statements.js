// Every statement form of the language.
var a = 1, b, c = a + 2;
function declared(x, y) { return x > y ? x : y; }
if (a) b = 1; else if (c) b = 2; else { b = 3; }
for (var i = 0; i < 10; i++) { if (i == 3) continue; if (i == 8) break; }
for (i in { p: 1, q: 2 }) b += i;
for (var key in this) ;
while (a < 100) a *= 2;
do { a--; } while (a > 50);
outer: for (;;) { inner: while (true) { break outer; } }
switch (a) {
  case 1: b = "one"; break;
  case 2:
  case 3: b = "few";
  default: b = "many";
}
with (Math) { c = floor(PI * E); }
try { throw new Error("x"); } catch (e) { b = e.message; } finally { c = 0; }
try { a = 1; } finally { a = 2; }
label: { break label; }
;
