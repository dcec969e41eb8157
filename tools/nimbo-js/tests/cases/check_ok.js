// nimbo-js --check
function ok(a, b) { return a + b; }
