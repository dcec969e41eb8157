// A large live heap: 800,000 small objects held in one list while short-lived
// objects are made and dropped, so each collection walks the whole heap.
var LIVE = 800000, CHURN = 500000;
var head = null;
for (var i = 0; i < LIVE; i++) head = { value: i, next: head };
var sum = 0;
for (var k = 0; k < CHURN; k++) {
  var temporary = { a: k, b: k + 1 };
  sum = (sum + temporary.b - temporary.a) % 1000003;
}
var length = 0, total = 0;
for (var node = head; node !== null; node = node.next) {
  length++;
  total = (total + node.value) % 1000003;
}
print(length + " live " + total + " " + sum);
