// nimbo-js --disassemble --no-optimise
function f() { x++; }
