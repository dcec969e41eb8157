// nimbo-js
// peer: node
var values = [0, -0, 1, -1, 2.5, 1e21, 1 / 0, -1 / 0, 0 / 0, '', '0', '1.5', 'x', true, false, null, undefined];
var names = ['0', '-0', '1', '-1', '2.5', '1e21', 'Inf', '-Inf', 'NaN', "''", "'0'", "'1.5'", "'x'", 'true', 'false', 'null', 'undefined'];
var i, j, row;
for (i = 0; i < values.length; i++) {
  row = names[i] + ':';
  for (j = 0; j < values.length; j++) {
    row += (values[i] == values[j] ? ' 1' : ' 0') + (values[i] === values[j] ? '1' : '0') + (values[i] < values[j] ? '1' : '0');
  }
  print(row);
}
for (i = 0; i < 9; i++) {
  var a = values[i];
  print(names[i], a + 1, a - 3, a * -2, a / 4, a % 3, -a, ~a, a << 3, a >> 1, a >>> 28, a & 6, a | 9, a ^ 5);
}
print(7 % -3, -7 % 3, 5.5 % 2, 2147483647 + 1, -2147483648 - 1, 0x7fffffff * 2, 1 / -0);
print(0.1 + 0.2, 1e-7, 123456789012345680000, 1.5e300 * 1e10, 4294967296 | 0, -1 >>> 0);
print('3' * '4', '3' + 4, 3 + '4', '10' / '4', '5' - 2, +'  12  ', +'0x1f', +'1e3', -'abc');
print(typeof 1, typeof 'a', typeof true, typeof null, typeof undefined, typeof {}, typeof function () {});
