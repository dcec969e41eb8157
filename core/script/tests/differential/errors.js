// Error objects and thrown errors.
function caught(f) {
  try { f(); return "no error"; } catch (e) { return (e instanceof Error ? e.name : typeof e + " " + String(e)); }
}
line("type errors", function () { return caught(function () { null.x; }) + " " + caught(function () { undefined(); }) + " " + caught(function () { ({}).f(); }) + " " + caught(function () { new 5; }); });
line("reference", function () { return caught(function () { notDefinedAnywhere; }) + " " + caught(function () { notDefinedAnywhere = 1; delete this.notDefinedAnywhere; return 0; }); });
line("range", function () { return caught(function () { new Array(-1); }) + " " + caught(function () { (1).toFixed(-1); }) + " " + caught(function () { (1).toPrecision(0); }); });
line("radix out of range", function () { return (1).toString(1) + " " + (1).toString(37); });
line("syntax", function () { return caught(function () { eval("a b"); }) + " " + caught(function () { new Function("return )"); }); });
line("instanceof", function () { return caught(function () { 1 instanceof 2; }) + " " + caught(function () { "x" in "y"; }); });
line("thrown values", function () { return caught(function () { throw 3; }) + " " + caught(function () { throw "s"; }) + " " + caught(function () { throw null; }); });
var e = new Error("boom");
line("error object", function () { return e.name + " " + e.message + " " + (e instanceof Error) + " " + typeof e; });
line("error text", function () { return String(e); });
line("constructors", function () { return new TypeError("t").name + " " + RangeError("r").message + " " + (new SyntaxError() instanceof Error) + " " + (EvalError.prototype.name) + " " + (URIError.prototype instanceof Error); });
line("default message", function () { return new Error().message + "|" + new TypeError().message; });
line("undefined message", function () { return new Error(undefined).hasOwnProperty("message"); });
var custom = new Error("m");
custom.name = "Custom";
line("custom text", function () { return String(custom) + " " + Error.prototype.toString.call({ name: "N", message: "M" }); });
line("finally", function () { return (function () { var log = []; try { try { throw 1; } finally { log.push("f"); } } catch (x) { log.push("c" + x); } return log.join(""); })(); });
line("nested", function () { return (function () { try { try { throw new RangeError("a"); } catch (x) { throw new TypeError(x.name); } } catch (y) { return y.name + "<" + y.message; } })(); });
line("function text", function () { return String(function f(a) { return a; }); });
line("native text", function () { return String(Math.max); });
line("uncallable toString", function () { return caught(function () { return String({ toString: 1, valueOf: function () { return "v"; } }); }) + " " + caught(function () { return "" + { valueOf: {}, toString: function () { return "t"; } }; }); });
line("constructor lengths", function () { return [Function.length, Array.length, Array.prototype.unshift.length, Error.length, TypeError.length, Date.length].join(); });
line("delete a catch parameter", function () { try { throw 1; } catch (e) { return delete e; } });
