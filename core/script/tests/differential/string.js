// String methods: each line "label: value".
var s = "Hello, World";
line("charAt", function () { return s.charAt(4) + "|" + s.charAt(40) + "|" + s.charAt(-1); });
line("charCodeAt", function () { return s.charCodeAt(0) + " " + s.charCodeAt(99); });
line("indexOf", function () { return s.indexOf("o") + " " + s.indexOf("o", 5) + " " + s.indexOf("") + " " + s.indexOf("", 99) + " " + s.indexOf("z"); });
line("lastIndexOf", function () { return s.lastIndexOf("o") + " " + s.lastIndexOf("o", 5) + " " + s.lastIndexOf("", 3) + " " + s.lastIndexOf("o", -4); });
line("substring", function () { return s.substring(7) + "|" + s.substring(5, 0) + "|" + s.substring(-3, 2) + "|" + s.substring(NaN, 3) + "|" + s.substring(3, 1e9); });
line("substr", function () { return s.substr(7, 3) + "|" + s.substr(-5) + "|" + s.substr(2, -1) + "|" + s.substr(20); });
line("slice", function () { return s.slice(-5, -1) + "|" + s.slice(3) + "|" + s.slice(8, 2); });
line("case", function () { return s.toUpperCase() + " " + s.toLowerCase(); });
line("upper case growth", function () { return "\u00e9\u00df".toUpperCase().length; });
line("concat", function () { return "a".concat(1, null, undefined, [2, 3]); });
line("split", function () { return "a,b,,c".split(",").length + " " + "a,b,,c".split(",", 2) + " " + "".split(",").length + " " + "".split("").length + " " + "abc".split("").join("-"); });
line("split undefined", function () { return "a b".split(undefined).length + " " + "a b".split(" ", 0).length; });
line("fromCharCode", function () { return String.fromCharCode(72, 105, 65601) + " " + String.fromCharCode().length; });
line("replace", function () { return "aaa".replace("a", "b") + " " + "x-y-z".replace("-", "$&$&") + " " + "abc".replace("b", function (m, o) { return "[" + m + o + "]"; }); });
line("compare", function () { return ("a" < "b") + " " + ("B" < "a") + " " + ("10" < "9") + " " + "b".localeCompare("b"); });
line("conversion", function () { return String(null) + " " + String(undefined) + " " + String(true) + " " + String([1, [2, 3]]) + " " + String({}); });
line("length", function () { return "\ud83d\ude00".length + " " + new String("abc").length + " " + typeof new String("x"); });
line("receiver", function () { return String.prototype.charAt.call(12345, 2) + " " + String.prototype.indexOf.call(true, "u"); });
var big = "";
for (var i = 0; i < 200; i++) big += String.fromCharCode(97 + i % 26);
line("built", function () { return big.length + " " + big.substring(190) + " " + big.split("z").length; });
function logged(log, text) { return { toString: function () { log.push(text); return text; }, valueOf: function () { log.push("#" + text); return 1; } }; }
line("search conversion order", function () { var log = []; "abab".lastIndexOf(logged(log, "b"), logged(log, "p")); "abab".indexOf(logged(log, "a"), logged(log, "q")); return log.join(","); });
line("replace conversion order", function () { var log = []; "ab".replace(logged(log, "a"), logged(log, "x")); return log.join(","); });
