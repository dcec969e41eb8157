// nimbo-js --disassemble --debug-info
function g(a) {
  var b = a * 2;
  return h(b);
}
