// nimbo-js --disassemble
function f() { x++; }
