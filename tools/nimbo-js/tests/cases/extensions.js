// nimbo-js --check
// Extensions the compiler takes: goto to a label, an array literal without
// commas, a statement starting on the line of the last without a semicolon.
outer: for (;;) { goto outer; }
var list = [1 2];
x = 1 var y
