/*
 * Checks the links and walks of TreeNode on small trees written as bracketed text, where a node
 * carries one letter and a walk can be compared with a string. Forest owns the nodes it makes and
 * hands out raw pointers, which stay good until the test's Forest goes, whether the nodes are
 * linked or detached. The helpers turn walks into strings through Name, and ExpectConsistent
 * compares each link with its mirror after the tree has been changed. The last test keeps its own
 * nodes and uses a very deep chain instead.
 */
#include "core/doctree/nodes/tree_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A named node so that walks can be read as strings.
struct Node : TreeNode {
  // Differs from the '-' that Name gives for null, so an unnamed node is not mistaken for a
  // missing one.
  char name = '?';
};

// Builds the tree a(b(c d) e(f) g) from a bracketed text; any letter is a node.
class Forest {
 public:
  // The new node is linked to nothing. The vector holds pointers, so nodes keep their addresses
  // when it grows.
  Node* Make(char name) {
    nodes_.push_back(std::make_unique<Node>());
    nodes_.back()->name = name;
    return nodes_.back().get();
  }
  // The stack holds the parents whose brackets are open. For "a(b(c d) e)", '(' pushes a, b is
  // appended to it, '(' pushes b, which gets c and d, ')' drops b, and e goes to a. The brackets
  // must balance and the first one must follow a letter, as nothing checks this. An empty text
  // gives null.
  Node* Build(const char* text) {
    std::vector<Node*> stack;
    Node* root = nullptr;
    Node* last = nullptr;
    for (const char* p = text; *p; ++p) {
      if (*p == '(') {
        stack.push_back(last);
      } else if (*p == ')') {
        stack.pop_back();
      } else if (*p != ' ') {
        last = Make(*p);
        if (stack.empty()) {
          root = last;
        } else {
          last->AppendTo(stack.back());
        }
      }
    }
    return root;
  }
  // Searches all trees of the Forest in the order their nodes were made and returns the first
  // match, so letters must be unique across them.
  Node* Find(char name) {
    for (auto& node : nodes_) {
      if (node->name == name) return node.get();
    }
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<Node>> nodes_;
};

// The cast holds because the trees in these tests are made of Node objects only.
char Name(const TreeNode* node) { return node ? static_cast<const Node*>(node)->name : '-'; }

// Runs on to the end of the tree, not of the subtree: from b in a(b(c d) e) it would give "bcde".
std::string Forward(const TreeNode* from) {
  std::string out;
  for (const TreeNode* node = from; node; node = node->Next()) out += Name(node);
  return out;
}

std::string Backward(const TreeNode* from) {
  std::string out;
  for (const TreeNode* node = from; node; node = node->Prev()) out += Name(node);
  return out;
}

std::string Children(const TreeNode* parent) {
  std::string out;
  for (const TreeNode* node = parent->FirstChild(); node; node = node->NextSibling())
    out += Name(node);
  return out;
}

// Every link agrees with its mirror: first/last, prev/next, parent.
void ExpectConsistent(const TreeNode* root) {
  for (const TreeNode* node = root; node; node = node->Next()) {
    EXPECT_EQ(node->FirstChild() == nullptr, node->LastChild() == nullptr);
    // Trails the child by one step, so it is the expected previous sibling inside the loop and the
    // expected last child after it, or null when there are no children.
    const TreeNode* previous = nullptr;
    for (const TreeNode* child = node->FirstChild(); child; child = child->NextSibling()) {
      EXPECT_EQ(child->Parent(), node);
      EXPECT_EQ(child->PrevSibling(), previous);
      previous = child;
    }
    EXPECT_EQ(node->LastChild(), previous);
  }
}

TEST(TreeNodeTest, WalksFollowDocumentOrder) {
  Forest forest;
  Node* a = forest.Build("a(b(c d) e(f) g)");
  ExpectConsistent(a);
  EXPECT_EQ(Forward(a), "abcdefg");
  EXPECT_EQ(Backward(forest.Find('g')), "gfedcba");
  EXPECT_EQ(forest.Find('g')->Next(), nullptr);
  EXPECT_EQ(a->Prev(), nullptr);

  // In the row of d, the last child of b, the walk must climb to find e after it, and the next
  // leaf is f because e has a child. In the row of f, which has no previous sibling, the answer b
  // comes from its parent e. A leaf is its own last descendant and first leaf.
  struct Row {
    char node;
    char next_after, prev_of_self_or_ancestor, prev_leaf, next_leaf, last_descendant, first_leaf;
  } rows[] = {
      {'a', '-', '-', '-', '-', 'g', 'c'},  // a root has nothing after its subtree
      {'b', 'e', '-', '-', 'f', 'd', 'c'}, {'c', 'd', '-', '-', 'd', 'c', 'c'},
      {'d', 'e', 'c', 'c', 'f', 'd', 'd'}, {'f', 'g', 'b', 'd', 'g', 'f', 'f'},
      {'g', '-', 'e', 'f', '-', 'g', 'g'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.node);
    Node* node = forest.Find(row.node);
    EXPECT_EQ(Name(node->NextAfterSubtree()), row.next_after);
    EXPECT_EQ(Name(node->PrevOfSelfOrAncestor()), row.prev_of_self_or_ancestor);
    EXPECT_EQ(Name(node->PrevLeafBefore()), row.prev_leaf);
    EXPECT_EQ(Name(node->NextLeafAfter()), row.next_leaf);
    EXPECT_EQ(Name(node->LastDescendant()), row.last_descendant);
    EXPECT_EQ(Name(node->FirstLeaf()), row.first_leaf);
  }
}

TEST(TreeNodeTest, OrderAncestryAndDepth) {
  Forest forest;
  forest.Build("a(b(c d) e(f) g)");
  // A second tree in the same Forest. Nodes of separate trees precede each other in neither
  // direction, and a node does not precede itself.
  Node* lone = forest.Build("x(y)");
  struct Row {
    char first, second;
    bool precedes;
  } rows[] = {
      {'a', 'c', true},  {'c', 'a', false}, {'b', 'f', true},  {'f', 'b', false},
      {'d', 'e', true},  {'g', 'c', false}, {'c', 'c', false}, {'a', 'x', false},
      {'x', 'a', false}, {'y', 'c', false}, {'c', 'y', false}, {'d', 'g', true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(1, row.first) + row.second);
    EXPECT_EQ(forest.Find(row.first)->Precedes(forest.Find(row.second)), row.precedes);
  }
  EXPECT_TRUE(forest.Find('b')->IsAncestorOf(forest.Find('d')));
  // A node counts as its own ancestor.
  EXPECT_TRUE(forest.Find('d')->IsAncestorOf(forest.Find('d')));
  EXPECT_FALSE(forest.Find('d')->IsAncestorOf(forest.Find('b')));
  EXPECT_FALSE(lone->IsAncestorOf(forest.Find('d')));
  // The node itself is counted, so a root has depth 1 and d, below a and b, has 3.
  EXPECT_EQ(forest.Find('a')->Depth(), 1);
  EXPECT_EQ(forest.Find('d')->Depth(), 3);
}

TEST(TreeNodeTest, LinkingRepairsNeighbours) {
  Forest forest;
  Node* a = forest.Build("a(b c)");
  Node* x = forest.Make('x');
  // Inserting before the first child must also move the parent's first link, just as y after c
  // moves the last one.
  x->InsertBefore(forest.Find('b'));
  EXPECT_EQ(Children(a), "xbc");
  Node* y = forest.Make('y');
  y->InsertAfter(forest.Find('c'));
  EXPECT_EQ(Children(a), "xbcy");
  Node* z = forest.Make('z');
  z->InsertAfter(forest.Find('b'));
  EXPECT_EQ(Children(a), "xbzcy");
  ExpectConsistent(a);

  for (char name : {'x', 'y', 'z'}) forest.Find(name)->Detach();
  EXPECT_EQ(Children(a), "bc");
  ExpectConsistent(a);
  EXPECT_EQ(x->Parent(), nullptr);
  EXPECT_EQ(x->NextSibling(), nullptr);
  // Taking out the only remaining child has to clear both ends of the parent's list.
  forest.Find('b')->Detach();
  forest.Find('c')->Detach();
  EXPECT_EQ(a->FirstChild(), nullptr);
  EXPECT_EQ(a->LastChild(), nullptr);
}

TEST(TreeNodeTest, DetachKeepsTheSubtree) {
  Forest forest;
  Node* a = forest.Build("a(b(c d) e)");
  Node* b = forest.Find('b');
  b->Detach();
  EXPECT_EQ(Forward(a), "ae");
  EXPECT_EQ(Forward(b), "bcd");
  // AppendTo returns the node that was moved. b was the first child and comes back as the last,
  // with c and d still below it.
  EXPECT_EQ(b->AppendTo(a), b);
  EXPECT_EQ(Forward(a), "aebcd");
  ExpectConsistent(a);
}

TEST(TreeNodeTest, ForgetChildrenKeepsTheirSiblingLinks) {
  Forest forest;
  Node* a = forest.Build("a(b c d)");
  a->ForgetChildren();
  EXPECT_EQ(a->FirstChild(), nullptr);
  EXPECT_EQ(a->LastChild(), nullptr);
  Node* b = forest.Find('b');
  EXPECT_EQ(b->Parent(), nullptr);
  // Only the links to and from the parent are cut, so a caller who kept b can still reach c and d.
  EXPECT_EQ(Name(b->NextSibling()), 'c');
  EXPECT_EQ(Name(forest.Find('d')->PrevSibling()), 'c');
  EXPECT_EQ(forest.Find('c')->Parent(), nullptr);
}

TEST(TreeNodeTest, AdoptingChildren) {
  Forest forest;
  Node* a = forest.Build("a(b c)");
  Node* p = forest.Build("p(q r)");
  Node* empty = forest.Make('e');

  EXPECT_EQ(a->AdoptChildren(empty), a);  // nothing to move
  EXPECT_EQ(Children(a), "bc");
  // This call returns the first child it moved, hence null here, while AdoptChildren returns the
  // receiving node.
  EXPECT_EQ(a->AdoptChildrenBefore(empty, forest.Find('c')), nullptr);
  EXPECT_EQ(Children(a), "bc");

  EXPECT_EQ(Name(a->AdoptChildrenBefore(p, forest.Find('c'))), 'q');
  EXPECT_EQ(Children(a), "bqrc");
  EXPECT_EQ(p->FirstChild(), nullptr);
  EXPECT_EQ(p->LastChild(), nullptr);
  ExpectConsistent(a);

  Node* s = forest.Build("s(t u)");
  EXPECT_EQ(Name(a->AdoptChildrenBefore(s, forest.Find('b'))), 't');  // before the first child
  EXPECT_EQ(Children(a), "tubqrc");
  Node* v = forest.Build("v(w)");
  EXPECT_EQ(Name(a->AdoptChildrenBefore(v, nullptr)), 'w');  // no child given: at the end
  EXPECT_EQ(Children(a), "tubqrcw");
  Node* childless = forest.Make('n');
  EXPECT_EQ(Name(childless->AdoptChildren(a)), 'n');
  EXPECT_EQ(Children(childless), "tubqrcw");
  ExpectConsistent(childless);
}

TEST(TreeNodeTest, DeepChainIsWalkedWithoutRecursion) {
  constexpr int DEPTH = 100000;
  std::vector<std::unique_ptr<Node>> chain;
  chain.reserve(DEPTH);
  for (int i = 0; i < DEPTH; ++i) {
    chain.push_back(std::make_unique<Node>());
    if (i > 0) chain[i]->AppendTo(chain[i - 1].get());
  }
  TreeNode* root = chain.front().get();
  TreeNode* leaf = chain.back().get();
  int forward = 0;
  for (TreeNode* node = root; node; node = node->Next()) ++forward;
  EXPECT_EQ(forward, DEPTH);
  int backward = 0;
  for (TreeNode* node = leaf; node; node = node->Prev()) ++backward;
  EXPECT_EQ(backward, DEPTH);
  // The root counts as 1, so the depth of the leaf equals the number of nodes.
  EXPECT_EQ(leaf->Depth(), DEPTH);
  EXPECT_EQ(root->LastDescendant(), leaf);
  EXPECT_EQ(leaf->NextAfterSubtree(), nullptr);
  EXPECT_TRUE(root->Precedes(leaf));
  EXPECT_FALSE(leaf->Precedes(root));
  EXPECT_TRUE(root->IsAncestorOf(leaf));
  // Freed leaf first, each unlinked from its parent.
  while (!chain.empty()) {
    // Only the root has no parent. Detaching before the free keeps the parent from pointing at a
    // freed node.
    if (chain.back()->Parent()) chain.back()->Detach();
    chain.pop_back();
  }
}

}  // namespace
