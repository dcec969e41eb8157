// Number and date formatting: numbers to fixed and exponential text and to
// other radices, dates to text and read back.
function numbers(n) {
  var sum = 0;
  for (var i = 1; i <= n; i++) {
    var x = i * 1.37 + i / 7;
    var fixed = x.toFixed(2), exponential = x.toExponential(4);
    sum += fixed.length + exponential.length + fixed.charCodeAt(fixed.length - 1) + exponential.charCodeAt(exponential.length - 1);
    sum += (i * 977).toString(16).length + (i * 31).toString(2).length + (i * 13).toString(36).charCodeAt(0);
    sum += String(i * 1000003).length + parseInt(fixed, 10) % 7 + Math.round(parseFloat(fixed)) % 11;
  }
  return sum;
}
function dates(n) {
  var sum = 0;
  for (var i = 0; i < n; i++) {
    var d = new Date(Date.UTC(1990 + i % 40, i % 12, 1 + i % 28, i % 24, i % 60, i % 60));
    sum += Date.parse(d.toUTCString()) === d.getTime() ? 1 : 0;
    sum += Date.parse(d.toString()) === d.getTime() ? 1 : 0;
    sum += d.getUTCDay() + d.getUTCMonth() + d.getUTCDate() + d.getUTCHours();
  }
  return sum;
}
print(numbers(50000) + " " + dates(40000));
