// nimbo-js --disassemble
function loop(n) {
  var t = 0;
  while (n > 0) { if (n % 2) t += n; n--; }
  return t;
}
