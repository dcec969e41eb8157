function f(a) {
  return a +
  1;
}
f(2);
