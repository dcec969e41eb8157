// Exceptions and jumps that leave finally blocks, within a call and across calls.
function caught(f) {
  try { return "no error " + f(); } catch (e) { return "caught " + (e instanceof Error ? e.name : String(e)); }
}
function once(body) { return function () { return body(); }; }
function twice(body) { return function () { return once(body)(); }; }
var throwFromFinally = function () { try {} finally { throw 1; } };
var errorFromFinally = function () { try {} finally { null.x; } };
var throwThroughTwo = function () { try { try {} finally { throw 2; } } finally { } };
var throwFromInner = function () { try { try { throw 3; } finally { } } finally { } };
var throwAfterCatch = function () { try { throw 4; } catch (e) { throw e + 1; } finally { } };
var replaceThrow = function () { try { throw 6; } finally { throw 7; } };
var continueThrough = function () { var n = 0; for (var i = 0; i < 3; i++) { try { continue; } finally { n++; } } throw n; };
var breakThrough = function () { var n = 0; while (true) { try { try { break; } finally { n++; } } finally { n += 10; } } throw n; };
var returnThrough = function () { try { try { return 1; } finally { } } finally { throw 8; } };
var continueThenError = function () { for (var i = 0; i < 2; i++) { try { continue; } finally { if (i) undefined(); } } };
var bad = { toString: function () { try { return "x"; } finally { throw 9; } } };
var fromNative = function () { return String(bad); };
var fromJoin = function () { return [bad].join(); };
var fromSort = function () { return [2, 1].sort(function () { try {} finally { throw 10; } }); };
var fromReplace = function () { return "ab".replace(/a/, function () { try {} finally { null.y; } }); };
line("throw from finally", function () { return caught(throwFromFinally) + " " + caught(once(throwFromFinally)) + " " + caught(twice(throwFromFinally)); });
line("error from finally", function () { return caught(errorFromFinally) + " " + caught(once(errorFromFinally)) + " " + caught(twice(errorFromFinally)); });
line("through two finally", function () { return caught(throwThroughTwo) + " " + caught(twice(throwThroughTwo)) + " " + caught(twice(throwFromInner)); });
line("after catch", function () { return caught(throwAfterCatch) + " " + caught(twice(throwAfterCatch)) + " " + caught(twice(replaceThrow)); });
line("jumps through finally", function () { return caught(twice(continueThrough)) + " " + caught(twice(breakThrough)) + " " + caught(twice(returnThrough)) + " " + caught(twice(continueThenError)); });
line("from natives", function () { return caught(fromNative) + " " + caught(twice(fromNative)) + " " + caught(twice(fromJoin)) + " " + caught(twice(fromSort)) + " " + caught(twice(fromReplace)); });
line("catch after unwinding", function () { var log = []; function g() { try { throw "g"; } finally { log.push("f1"); } } function h() { try { g(); } finally { log.push("f2"); } } try { h(); } catch (e) { log.push(e); } try { h(); } catch (e) { log.push(e); } return log.join(","); });
line("state after", function () { var r = 0; for (var k = 0; k < 5; k++) { try { twice(throwFromFinally)(); } catch (e) { r += e; } } return r; });
var fromEval = function () { return eval("try {} finally { throw 11 }"); };
var fromNestedEval = function () { return eval("try { eval('try {} finally { throw 12 }') } finally { }"); };
function Thrower() { try {} finally { throw 13; } }
var fromConstructor = function () { return new Thrower(); };
var fromConstructorInConstructor = function () { function Outer() { return new Thrower(); } return new Outer(); };
var fromFunctionText = function () { return new Function("try {} finally { throw 14 }")(); };
line("eval and constructor frames", function () { return caught(fromEval) + " " + caught(twice(fromNestedEval)) + " " + caught(twice(fromConstructor)) + " " + caught(fromConstructorInConstructor) + " " + caught(twice(fromFunctionText)); });
var fromWith = function () { var o = { a: 1 }; with (o) { try { a = 2; } finally { throw 15; } } };
var fromForIn = function () { var o = { a: 1, b: 2 }; for (var k in o) { try { continue; } finally { if (k == "b") throw 16; } } };
var labelledBreak = function () { var n = 0; outer: for (var i = 0; i < 3; i++) { for (var j = 0; j < 3; j++) { try { try { break outer; } finally { n++; } } finally { n += 10; } } } throw n; };
var labelledContinue = function () { var n = 0; outer: for (var i = 0; i < 3; i++) { for (var j = 0; j < 3; j++) { try { try { continue outer; } finally { n++; } } finally { n += 10; } } } throw n; };
var returnOverrides = function () { function g() { try { throw 1; } finally { return 17; } } function h() { try { return g(); } finally { } } return h(); };
var catchThenFinally = function () { try { throw 1; } catch (e) { try {} finally { throw 18; } } };
line("scopes, labels and overriding", function () { return caught(twice(fromWith)) + " " + caught(twice(fromForIn)) + " " + caught(twice(labelledBreak)) + " " + caught(twice(labelledContinue)) + " " + caught(twice(returnOverrides)) + " " + caught(twice(catchThenFinally)); });
var inner = { toString: function () { try {} finally { throw 19; } } };
var outer = { toString: function () { return String(inner); } };
var fromNativeInNative = function () { return String(outer); };
var fromValueOf = function () { return 1 + { valueOf: function () { try {} finally { null.z; } } }; };
var fromApply = function () { return Thrower.apply(null, [1]); };
var fromCall = function () { return Thrower.call(null); };
var fromSortInSort = function () { return [3, 2, 1].sort(function (a, b) { return [a, b].sort(function () { try {} finally { throw 20; } }); }); };
var fromReplaceInString = function () { return "aa".replace(/a/g, function () { return String(inner); }); };
line("natives within natives", function () { return caught(twice(fromNativeInNative)) + " " + caught(twice(fromValueOf)) + " " + caught(twice(fromApply)) + " " + caught(twice(fromCall)) + " " + caught(twice(fromSortInSort)) + " " + caught(twice(fromReplaceInString)); });
line("through recursion", function () { var caughtAt = 0; function r(n) { if (n == 0) { try {} finally { throw 0; } } try { return r(n - 1); } catch (e) { caughtAt++; if (n < 10) throw e; return caughtAt; } finally { } } return r(20) + " " + caught(function () { function s(n) { if (n == 0) { try {} finally { throw "bottom"; } } try { return s(n - 1); } finally { } } return s(20); }); });
