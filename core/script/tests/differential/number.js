// Number formatting, radix and reading.
var values = [0, -0, 1, -1, 0.1, 1 / 3, 123.456, 1e21, 1e-7, 1.5e300, 5e-324, 1.7976931348623157e308, 123456789012345680000, -2.5, NaN, Infinity];
for (var i = 0; i < values.length; i++) line("toString " + i, function () { return values[i]; });
line("toFixed", function () { return (1.005).toFixed(2) + " " + (0).toFixed(2) + " " + (-1.5).toFixed(0) + " " + (1e21).toFixed(2) + " " + (123.456).toFixed(10) + " " + (0.000001).toFixed(7); });
line("toExponential", function () { return (123456).toExponential(2) + " " + (0).toExponential(3) + " " + (-1e-7).toExponential(1) + " " + (1).toExponential(0); });
line("toPrecision", function () { return (123.456).toPrecision(4) + " " + (0.00001234).toPrecision(2) + " " + (1e21).toPrecision(3) + " " + (123456).toPrecision(2) + " " + (0).toPrecision(1); });
line("radix", function () { return (255).toString(16) + " " + (-255).toString(2) + " " + (35).toString(36) + " " + (4294967296).toString(32) + " " + (9007199254740991).toString(7); });
line("radix half", function () { return (0.5).toString(2); });
line("parseInt", function () { return parseInt("  0x1F") + " " + parseInt("08") + " " + parseInt("1e3") + " " + parseInt("-0") + " " + parseInt("z", 36) + " " + parseInt("12", 1) + " " + parseInt("") + " " + parseInt("123456789012345678901234567890"); });
line("parseFloat", function () { return parseFloat("3.14abc") + " " + parseFloat(".5") + " " + parseFloat("-.5e-3x") + " " + parseFloat("Infinityx") + " " + parseFloat("e5"); });
line("Number", function () { return Number("") + " " + Number("  12  ") + " " + Number("0x10") + " " + Number("1e") + " " + Number("-Infinity") + " " + Number(null) + " " + Number([5]) + " " + Number(false); });
line("prefixed text", function () { return Number("0b11") + " " + Number("0o17") + " " + Number("0x1f"); });
line("Number inf", function () { return Number("inf"); });
line("arithmetic", function () { return (0.1 + 0.2) + " " + (1 / -0) + " " + (-7 % 3) + " " + (5.5 % -2) + " " + (2147483647 | 0 + 1) + " " + (-1 >>> 0) + " " + (1 << 31); });
line("constants", function () { return Number.MAX_VALUE + " " + Number.MIN_VALUE + " " + Math.PI + " " + Math.E + " " + Math.SQRT2; });
line("math", function () { return Math.round(-2.5) + " " + Math.round(2.5) + " " + Math.floor(-0.5) + " " + Math.ceil(-0.5) + " " + Math.abs(-3) + " " + Math.max() + " " + Math.min(1, NaN) + " " + Math.pow(2, 10) + " " + Math.sqrt(2); });
line("math pow", function () { return Math.pow(1, Infinity) + " " + Math.pow(-8, 1 / 3) + " " + Math.pow(0, -1) + " " + Math.pow(NaN, 0); });
line("math trig", function () { return Math.atan2(1, 1) + " " + Math.sin(0) + " " + Math.cos(Math.PI) + " " + Math.exp(1) + " " + Math.log(10); });
line("number objects", function () { return new Number(5).valueOf() + " " + typeof new Number(5) + " " + (new Number(3) + 4) + " " + Number.prototype.toString.call(12, 2); });
function rangeOf(f) { try { return f(); } catch (e) { return e.name; } }
line("digits at the ends of their range", function () { var out = []; var args = [Infinity, -Infinity, NaN, -0.5, 20.9, 0.9, -1]; for (var i = 0; i < args.length; i++) { var a = args[i]; out.push(rangeOf(function () { return (1.5).toFixed(a); }) + "/" + rangeOf(function () { return (1.5).toExponential(a); }) + "/" + rangeOf(function () { return (1.5).toPrecision(a); })); } return out.join(" "); });
line("parseFloat infinity", function () { return parseFloat("infinity") + " " + parseFloat("-INF") + " " + parseFloat("Infinity") + " " + parseFloat("Infinit"); });
