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
