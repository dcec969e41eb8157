// Tokens and statements: what the lexer and the parser take and refuse.
function run(text) {
  try { return String(eval(text)); } catch (e) { return e instanceof Error ? e.name : "threw " + String(e); }
}
function each(texts) {
  var out = [];
  for (var i = 0; i < texts.length; i++) out.push(run(texts[i]));
  return out.join(" ");
}
line("spaces after words", function () { return each(["var\u00A0a1 = 1; a1", "typeof\u3000'a'", "void\u2000 0", "(true\u200A&& 2)", "new\u202FArray(1).length", "var\u1680a2 = 3; a2", "1\u00A0in\u00A0{1:2}"]); });
line("line terminators after words", function () { return each(["(function () { return\u2028 5 })()", "(function () { return\u2029 6 })()", "true\u2028&& 7", "var a3 = 8\u2028a3", "var a4 = 1, b4 = 2; a4\u2028++b4; a4 + b4"]); });
line("line terminators in literals", function () { return each(["/a\u2028b/", "/a\u2029b/", "// x\u2028 9", "/* x\u2029 */ 10"]); });
line("line terminator in a string", function () { return run("'a\u2028b'"); });
line("default clauses", function () { return each(["switch (2) { case 1: 'one'; break; default: 'other'; break }", "switch (1) { default: 'a'; case 2: 'b'; default: 'c' }", "switch (1) { default: default: }"]); });
line("loose forms", function () { return each(["[1 2].length", "function () {}; 1", "var x; if (0) x = 1 else x = 2; x", "0x", "'\\x1'", "'\\u1'", "var class = 1, enum = 2, debugger = 3; class + enum + debugger", "var goto = 1"]); });
