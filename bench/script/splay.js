// The splay-tree run: a tree of many keys, each holding a small payload
// tree, kept live while keys are inserted and the oldest removed, so every
// collection meets a large live heap.
function Payload(depth, tag) {
  if (depth === 0) {
    this.left = null;
    this.right = null;
    this.tag = tag;
  } else {
    this.left = new Payload(depth - 1, tag);
    this.right = new Payload(depth - 1, tag + 1);
    this.tag = tag;
  }
}
function TreeNode(key, value) {
  this.key = key;
  this.value = value;
  this.left = null;
  this.right = null;
}
function SplayTree() {
  this.root = null;
  this.size = 0;
}
// Top-down splay: the node with the key, or the last one met, becomes the root.
SplayTree.prototype.splay = function (key) {
  if (this.root === null) return;
  var header = new TreeNode(null, null);
  var left = header, right = header, current = this.root;
  while (true) {
    if (key < current.key) {
      if (current.left === null) break;
      if (key < current.left.key) {
        var rotated = current.left;
        current.left = rotated.right;
        rotated.right = current;
        current = rotated;
        if (current.left === null) break;
      }
      right.left = current;
      right = current;
      current = current.left;
    } else if (key > current.key) {
      if (current.right === null) break;
      if (key > current.right.key) {
        var turned = current.right;
        current.right = turned.left;
        turned.left = current;
        current = turned;
        if (current.right === null) break;
      }
      left.right = current;
      left = current;
      current = current.right;
    } else {
      break;
    }
  }
  left.right = current.left;
  right.left = current.right;
  current.left = header.right;
  current.right = header.left;
  this.root = current;
};
SplayTree.prototype.insert = function (key, value) {
  if (this.root === null) {
    this.root = new TreeNode(key, value);
    this.size = 1;
    return;
  }
  this.splay(key);
  if (this.root.key === key) return;
  var node = new TreeNode(key, value);
  if (key > this.root.key) {
    node.left = this.root;
    node.right = this.root.right;
    this.root.right = null;
  } else {
    node.right = this.root;
    node.left = this.root.left;
    this.root.left = null;
  }
  this.root = node;
  this.size++;
};
SplayTree.prototype.remove = function (key) {
  this.splay(key);
  if (this.root === null || this.root.key !== key) return null;
  var removed = this.root;
  if (this.root.left === null) {
    this.root = this.root.right;
  } else {
    var right = this.root.right;
    this.root = this.root.left;
    this.splay(key);
    this.root.right = right;
  }
  this.size--;
  return removed;
};
SplayTree.prototype.find = function (key) {
  this.splay(key);
  return this.root !== null && this.root.key === key ? this.root : null;
};
// The largest key below the given one, or null.
SplayTree.prototype.findGreatestLessThan = function (key) {
  this.splay(key);
  if (this.root === null) return null;
  if (this.root.key < key) return this.root;
  var node = this.root.left;
  if (node === null) return null;
  while (node.right !== null) node = node.right;
  return node;
};

// A fixed pseudo-random sequence, so every engine does the same work.
var seed = 49734321;
function random() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
}

var TREE_SIZE = 8000, PAYLOAD_DEPTH = 5, ROUNDS = 10, MODIFICATIONS = 80;
var tree = new SplayTree();
var keys = [];
function insertNew() {
  var key;
  do {
    key = random();
  } while (tree.find(key) !== null);
  tree.insert(key, new Payload(PAYLOAD_DEPTH, keys.length));
  keys.push(key);
  return key;
}
for (var i = 0; i < TREE_SIZE; i++) insertNew();
var removedCount = 0, checked = 0;
for (var round = 0; round < ROUNDS; round++) {
  for (var m = 0; m < MODIFICATIONS; m++) {
    var key = insertNew();
    var below = tree.findGreatestLessThan(key);
    var victim = below === null ? key : below.key;
    if (tree.remove(victim) !== null) removedCount++;
  }
  // Walk the whole tree in order: the keys must rise.
  var stack = [], node = tree.root, last = -1, count = 0;
  while (stack.length > 0 || node !== null) {
    if (node !== null) {
      stack.push(node);
      node = node.left;
    } else {
      node = stack.pop();
      if (node.key <= last) throw new Error("keys out of order");
      last = node.key;
      count++;
      checked += node.value.tag;
      node = node.right;
    }
  }
  if (count !== tree.size) throw new Error("size " + tree.size + " but " + count + " nodes");
}
print("size " + tree.size + " removed " + removedCount + " tags " + checked);
