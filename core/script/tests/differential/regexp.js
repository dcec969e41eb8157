// Regular expressions.
function m(re, s) {
  var r = re.exec(s);
  if (r === null) return "null";
  var parts = [];
  for (var i = 0; i < r.length; i++) parts.push(r[i] === undefined ? "u" : r[i]);
  return parts.join("|") + "@" + r.index;
}
line("exec", function () { return m(/a(b)?c/, "xxac") + " " + m(/(\d+)-(\d+)/, "tel 12-345") + " " + m(/x/, "abc"); });
line("classes", function () { return m(/[^a-c]+/, "abcdef") + " " + m(/\w+\s\W/, "hi !") + " " + m(/[\d.]+/, "v1.25z") + " " + m(/[a-]+/, "--a-b"); });
line("anchors", function () { return m(/^b/m, "a\nb") + " " + m(/c$/, "c\nd") + " " + m(/\bfoo\b/, "a foo b") + " " + m(/\Boo/, "foo"); });
line("quantifiers", function () { return m(/a{2,3}/, "aaaa") + " " + m(/a+?/, "aaa") + " " + m(/a{2,}?b/, "aaab") + " " + m(/(a|ab)(c|bcd)(d*)/, "abcd"); });
line("backreference", function () { return m(/(a)\1/, "xaa") + " " + m(/(a)|\1b/, "b") + " " + m(/\1(a)/, "aa"); });
line("lookahead", function () { return m(/a(?=b)/, "acab") + " " + m(/a(?!b)/, "abac") + " " + m(/(?=(a+))a*b\1/, "baaabac"); });
line("case", function () { return m(/ABC/i, "xabc") + " " + m(/[a-z]+/i, "HeLLo1"); });
line("groups reset", function () { return m(/(z)((a+)?(b+)?(c))*/, "zaacbbbcac"); });
line("global", function () {
  var g = /o/g, found = [];
  while (g.exec("foo boo") !== null) found.push(g.lastIndex);
  return found.join(",") + " " + g.lastIndex;
});
line("test", function () { return /a/.test("cat") + " " + /^\d+$/.test("12a"); });
line("source", function () { return /a\/b[/]/g.source + " " + /x/gim.global + /x/gim.ignoreCase + /x/gim.multiline + " " + String(/a|b/i); });
line("replace", function () { return "aaa".replace(/a*/g, "x") + " " + "abc".replace(/(b)/, "[$1$2$$]") + " " + "a-b-c".replace(/-/g, "+") + " " + "john smith".replace(/(\w+)\s(\w+)/, "$2, $1"); });
line("replace global templates", function () { return "a1b2c3".replace(/([a-z])(\d)/g, "<$2$1|$&|$`|$'|$$|$0|$3|$>") + " " + "abcdefghijkl".replace(/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)/g, "$11$10$1$12") + " " + "xay".replace(/a|(z)/g, "[$1]$") + " " + "ab".replace(/(?:)/g, "$&.") + " " + "ab".replace(/a/g, ""); });
line("replace global constants", function () { var re = /b*/g; re.lastIndex = 5; var r = "abcbb".replace(re, "-"); return r + " " + re.lastIndex + " " + "a.b.c".replace(/\./g, "") + " " + "".replace(/x*/g, "y") + " " + "x".replace(/x/g, "") + " " + /b/.exec("abc").index + RegExp.leftContext + "|" + RegExp.rightContext + " " + "a,b,".replace(/,/g, ";") + RegExp.leftContext + "|" + RegExp.rightContext; });
line("replace fn and lastIndex", function () { var re = /a/g; return "aaaa".replace(re, function (m, i) { re.lastIndex = 0; return i; }) + " " + re.lastIndex + " " + "abab".replace(/(a)|b/g, function (m, g, i) { return (g === undefined ? "u" : g) + i; }); });
line("replace fn", function () { return "a1b22".replace(/\d+/g, function (s, i) { return "<" + s.length + ":" + i + ">"; }); });
line("split", function () { return "a1b2c".split(/\d/).join(",") + " " + "a1b".split(/(\d)/).join(",") + " " + "abc".split(/(?:)/).length + " " + "".split(/x/).length; });
line("match", function () { return "a1b22c333".match(/\d+/g).join(",") + " " + "abc".match(/(b)(c)/).join(",") + " " + ("abc".match(/z/g) === null); });
line("search", function () { return "hello".search(/l+/) + " " + "hello".search(/z/); });
line("statics", function () { return (function () { /(\d)(\d)/.exec("a12"); return RegExp.$1 + RegExp.$2; })(); });
line("statics after global replaces", function () {
  function st() { return RegExp.$1 + "," + RegExp.$2 + "," + RegExp.leftContext + "," + RegExp.rightContext; }
  var out = [];
  out.push("x1y2z3".replace(/([a-z])(\d)/g, "$2$1") + ":" + st());
  out.push("k9 p8 q".replace(/(\w)(\d)/g, "-") + ":" + st());
  out.push("abc".replace(/(z)/g, "$1") + "abc".replace(/(q)/g, "-") + ":" + st());
  out.push("a.b.".replace(/(\.)|$/g, "[$1]") + ":" + st());
  out.push("m1n2".replace(/(\w)(\d)/g, function () { return "$1"; }) + ":" + st());
  out.push("u5v6".replace(/(\w)(\d)/, "<$1>") + ":" + st());
  return out.join(" ");
});
line("constructor", function () { return new RegExp("a+", "g").source + " " + RegExp(/x/).source + " " + new RegExp("").source.length; });
line("bad pattern", function () { return (function () { try { new RegExp("("); return "no error"; } catch (e) { return e.name; } })(); });
line("bad flags", function () { return (function () { try { new RegExp("a", "q"); return "no error"; } catch (e) { return e.name; } })(); });
line("catastrophic", function () { return /^(a+)+$/.test("aaaaaaaaaaaaaaaaaaaab"); });
line("nothing to repeat", function () { var out = []; var patterns = ["x{1}{1,}", "x*{2}", "{1}", "a|{0,3}", "x{2}"]; for (var i = 0; i < patterns.length; i++) { try { out.push(new RegExp(patterns[i]).test("xx")); } catch (e) { out.push(e.name); } } return out.join(" "); });
line("lastIndex as an object", function () { var calls = 0; var at = { valueOf: function () { calls++; return 2; } }; var g = /a/g; g.lastIndex = at; var found = g.exec("aaaa").index + " " + g.lastIndex; g.lastIndex = at; var tested = g.test("aab") + " " + g.lastIndex; var plain = /a/; plain.lastIndex = at; return found + " " + tested + " " + plain.exec("ba").index + " " + calls; });
function tried(f) { try { return String(f()); } catch (e) { return e.name; } }
line("empty classes", function () { return /[]/.test("a") + " " + /[]/.test("\n") + " " + /[^]/.test("a"); });
line("absent arguments", function () { return tried(function () { return RegExp(); }) + " " + tried(function () { return /undefined/.exec(); }) + " " + tried(function () { return /a/.test(); }) + " " + "".search() + " " + "undefined".search(); });
line("called regexp", function () { return tried(function () { return (/b/)("abc"); }); });
line("prototype class", function () { return Object.prototype.toString.call(RegExp.prototype); });
line("nul in a literal", function () { return eval("/a\u0000b/").source.length + " " + new RegExp("a\u0000b").source.length; });
line("flags as text", function () { var calls = 0; var flags = { toString: function () { calls++; return "gi"; } }; var r = new RegExp("a", flags); return r.global + " " + r.ignoreCase + " " + r.multiline + " " + calls + " " + tried(function () { return new RegExp("a", { toString: function () { return "z"; } }); }); });
