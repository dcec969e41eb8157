// The binary-trees allocation run: many short-lived trees, one long-lived.
function Node(left, right) {
  this.left = left;
  this.right = right;
}
function make(depth) {
  return depth === 0 ? new Node(null, null) : new Node(make(depth - 1), make(depth - 1));
}
function check(node) {
  return node.left === null ? 1 : 1 + check(node.left) + check(node.right);
}
function run(maxDepth) {
  var out = '';
  var longLived = make(maxDepth);
  for (var depth = 4; depth <= maxDepth; depth += 2) {
    var iterations = 1;
    for (var k = 0; k < maxDepth - depth + 4; k++) iterations *= 2;
    var sum = 0;
    for (var i = 0; i < iterations; i++) sum += check(make(depth));
    out += iterations + ' trees of depth ' + depth + ' check ' + sum + '\n';
  }
  return out + 'long lived check ' + check(longLived);
}
print(run(12));
