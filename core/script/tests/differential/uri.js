// URI functions and escape.
var text = "a b&c=d/e?f#g\u00e9\u4e2d\ud83d\ude00~!*'()";
line("encodeURIComponent", function () { return encodeURIComponent(text); });
line("encodeURI", function () { return encodeURI(text); });
line("decode", function () { return (decodeURIComponent(encodeURIComponent(text)) === text) + " " + decodeURI("%41%2F%3f") + " " + decodeURIComponent("%41%2F%3f"); });
line("decode case", function () { return decodeURIComponent("%c3%a9") + " " + decodeURIComponent("%E4%B8%AD").charCodeAt(0); });
function err(f) { try { f(); return "no error"; } catch (e) { return e.name + " " + (e instanceof URIError); } }
line("lone surrogate", function () { return err(function () { encodeURIComponent("\ud800"); }) + " " + err(function () { encodeURI("a\udc00"); }); });
line("bad escapes", function () { return err(function () { decodeURIComponent("%"); }) + " " + err(function () { decodeURIComponent("%zz"); }) + " " + err(function () { decodeURIComponent("%C3"); }); });
line("overlong", function () { return err(function () { decodeURIComponent("%C0%80"); }) + " " + err(function () { decodeURIComponent("%ED%A0%80"); }) + " " + err(function () { decodeURIComponent("%F4%90%80%80"); }); });
line("four bytes", function () { return decodeURIComponent("%F0%9F%98%80").length + " " + decodeURIComponent("%F0%9F%98%80").charCodeAt(1); });
line("escape", function () { return escape(text) + " " + escape("@*_+-./"); });
line("unescape", function () { return unescape("%u4E2D%41%zz%u12") + " " + (unescape(escape(text)) === text) + " " + unescape("%"); });
line("conversion", function () { return encodeURIComponent(null) + " " + encodeURI(12.5) + " " + escape(undefined); });
