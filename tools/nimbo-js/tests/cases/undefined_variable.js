// nimbo-js
function inner() {
  return x;
}
function outer() { return inner(); }
outer();
