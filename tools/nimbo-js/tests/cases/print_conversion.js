// nimbo-js
// peer: node
// Each argument is converted as String(value) converts it.
print([1, 2]);
print([1, [2, 3]], 'x');
print({ toString: function () { return 'custom'; } });
print({});
print(null, undefined, true, 1.5);
print();
print({ valueOf: function () { return 7; }, toString: function () { return 'str'; } });
