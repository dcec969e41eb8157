// Automatic semicolons, division against regular expressions, and other
// places the grammar is easy to get wrong.
var a = 1
var b = a
++b
var c = a / 2 / 1, d = (a) / 2, e = [1][0] / 2
var re = /=/g, re2 = /[/]/, re3 = a ? /x/ : /y/
function f() {
  return
  1
}
var g = function () {}
(function () {})
var h = { "if": 1 }["if"]
var i = a
-1
var s = "line\
continued"
if (a) {} else {}
for (;;) break
var last = 0 /* comment */ + 1 // comment
