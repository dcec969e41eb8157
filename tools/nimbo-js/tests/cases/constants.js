// nimbo-js --disassemble
function k(n) {
  var s = "same" + "same" + /re/ + /re/;
  return [8388607, 8388608, -0, 0.1, s];
}
