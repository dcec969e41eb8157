// Constants the code generator keeps in different forms.
var ints = [0, 1, -1, 8388607, 8388608, -8388608, -8388609, 2147483647, 4294967296];
var doubles = [0.5, -0.5, 1e300, 5e-324, 1.7976931348623157e308, 0.1 + 0.2];
var extremes = [NaN, Infinity, -Infinity, -0, 1 / 0];
var texts = ["", "a", "same", "same", "\u00e9\u4e2d", "\0", "tab\there"];
var manyNames = { alpha: 1, beta: 2, gamma: 3, delta: 4, epsilon: 5, zeta: 6, eta: 7, theta: 8, iota: 9 };
