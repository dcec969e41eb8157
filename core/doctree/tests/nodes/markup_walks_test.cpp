/*
 * Checks how walks over a node tree skip generated nodes, and how questions about ancestors,
 * content, containing elements and tag names are answered. WalksTest builds its trees from short
 * strings and keeps a map in each direction between nodes and letters, so that expectations can be
 * written as single characters. Tests then adjust types, namespaces, origins or layout boxes on
 * the named nodes and ask again. Layout answers come from ScriptedBox objects that live on the
 * test's stack, so they must be detached from the nodes before the test returns. TearDown deletes
 * the trees and only then checks that everything was returned.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/testing/layout_node_double.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/tests/doctree_fixture.h"

namespace {

using namespace doctree_test;


// A tree from text: each letter is an element (HTML span), a digit after it
// its origin; "(" and ")" hold children. The nodes are named by letter.
class WalksTest : public DoctreeFixture {
 protected:
  // Runs after the test body, when its locals are already gone, so no node may still point at a
  // box from the body. The order matters: trees first, then the balance check, then the base
  // fixture.
  void TearDown() override {
    for (MarkupNode* root : roots_) MarkupNode::DeleteSubtree(root);
    roots_.clear();
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }

  // A digit applies to the letter read last, so it goes before the "(": in "b4(t4)" both b and t
  // get origin 4, while in "p(b)4" the digit would go to b, not p. Letters must be unique within a
  // test, because a repeated one replaces the earlier entry in nodes_. The string is not
  // validated: it has to start with a letter and have balanced brackets. The result is the first
  // root of this call, or null for an empty string.
  MarkupNode* Build(const char* text) {
    std::vector<MarkupNode*> stack;
    MarkupNode* root = nullptr;
    MarkupNode* last = nullptr;
    for (const char* p = text; *p; ++p) {
      if (*p == '(') {
        // The letter before the bracket becomes the parent of what follows until the matching ")".
        stack.push_back(last);
      } else if (*p == ')') {
        stack.pop_back();
      } else if (*p >= '0' && *p <= '7') {
        last->SetOrigin(*p - '0');
      } else if (*p != ' ') {
        last = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
        names_[last] = *p;
        nodes_[*p] = last;
        // A letter outside all brackets starts a tree of its own. Every root goes into roots_ for
        // deletion, also those of later Build calls in the same test.
        if (stack.empty()) {
          roots_.push_back(last);
          root = root ? root : last;
        } else {
          last->AppendTo(stack.back());
        }
      }
    }
    return root;
  }
  // Throws for a letter that was not built, so a typing error in a test does not pass as a null
  // node.
  MarkupNode* N(char name) { return nodes_.at(name); }
  // Writes a missing node as "-". Only nodes made by Build have a name; one added through Text or
  // Element would throw here.
  char Name(const MarkupNode* node) { return node ? names_.at(node) : '-'; }
  // Appends the text as the last child, so the parent's tree owns it and TearDown needs no record
  // of it.
  MarkupNode* Text(MarkupNode* parent, const std::u16string& text) {
    MarkupNode* node = MarkupNode::Create();
    EXPECT_EQ(node->InitText(text.data(), static_cast<int32_t>(text.size()), false, false),
              STATUS_OK);
    node->AppendTo(parent);
    return node;
  }

  // The two maps only refer to nodes; roots_ is the list that decides what gets deleted.
  std::map<const MarkupNode*, char> names_;
  std::map<char, MarkupNode*> nodes_;
  std::vector<MarkupNode*> roots_;
};

TEST_F(WalksTest, GeneratedNodesAreSeenThrough) {
  // p holds a ::before element b (origin 4) with its text, a first-line
  // wrapper w (origin 4) over x and y, a deferred-events subtree d (origin
  // 3) over e, a link made from a header l (origin 5), and z.
  Build("p(b4(t4) w4(x y) d3(e) l5 z)");
  using Walk = MarkupNode* (MarkupNode::*)() const;
  // Each row starts two walks from one node. The first sees through every node with an origin of 3
  // or more in this tree, the second stops at origin 3. From y, the first leaves w and enters d to
  // reach e, while the second answers d itself.
  struct Row {
    char node;
    Walk walk;
    char non_generated_answer;
    Walk styled;
    char styled_answer;
  } rows[] = {
      {'p', &MarkupNode::FirstChildNonGenerated, 'x', &MarkupNode::FirstChildStyled, 'x'},
      {'p', &MarkupNode::LastChildNonGenerated, 'z', &MarkupNode::LastChildStyled, 'z'},
      {'x', &MarkupNode::NextSiblingNonGenerated, 'y', &MarkupNode::NextSiblingStyled, 'y'},
      {'y', &MarkupNode::NextSiblingNonGenerated, 'e', &MarkupNode::NextSiblingStyled, 'd'},
      {'e', &MarkupNode::NextSiblingNonGenerated, 'z', &MarkupNode::NextSiblingStyled, '-'},
      {'z', &MarkupNode::NextSiblingNonGenerated, '-', &MarkupNode::NextSiblingStyled, '-'},
      {'x', &MarkupNode::ParentNonGenerated, 'p', &MarkupNode::ParentStyled, 'p'},
      {'e', &MarkupNode::ParentNonGenerated, 'p', &MarkupNode::ParentStyled, 'd'},
      {'e', &MarkupNode::NextAfterSubtreeNonGenerated, 'z', &MarkupNode::NextAfterSubtreeStyled,
       'z'},
      {'p', &MarkupNode::NextNonGenerated, 'x', &MarkupNode::NextStyled, 'x'},
      {'y', &MarkupNode::NextNonGenerated, 'e', &MarkupNode::NextStyled, 'd'},
      {'e', &MarkupNode::NextNonGenerated, 'z', &MarkupNode::NextStyled, 'z'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    // The walks are member function pointers, so the node must be looked up before the call and
    // the pair put in brackets.
    EXPECT_EQ(Name((N(row.node)->*row.walk)()), row.non_generated_answer);
    EXPECT_EQ(Name((N(row.node)->*row.styled)()), row.styled_answer);
  }
  // Going backwards, l is skipped and d is seen through, so the node before z is e.
  EXPECT_EQ(Name(N('z')->PrevNonGenerated()), 'e');
  EXPECT_EQ(Name(N('x')->PrevNonGenerated()), 'p');
  EXPECT_EQ(Name(N('z')->PrevSiblingStyled()), 'd');  // origin 3 is styled
  // For the styled walk d is a real parent and e its only child, so there is no sibling, although
  // y comes earlier in the tree.
  EXPECT_EQ(Name(N('e')->PrevSiblingStyled()), '-');
  EXPECT_EQ(Name(N('d')->PrevSiblingStyled()), 'y');
  // What lies before x is b with its text t, both generated, so the search out of w finds nothing.
  EXPECT_EQ(Name(N('x')->PrevSiblingStyled()), '-');
  // A generated node may itself be the starting point.
  EXPECT_EQ(N('l')->NextAfterSubtreeStyled(), N('z'));
}

TEST_F(WalksTest, GeneratedChildrenWithoutChildrenAreWalkedPast) {
  // b and c are generated and empty, so the search must go on to the next sibling instead of
  // giving up. Under u there is nothing but generated nodes, so the answer is null.
  Build("p(b4 c4 q(r) s) u(v4(w4))");
  EXPECT_EQ(Name(N('p')->FirstChildNonGenerated()), 'q');
  EXPECT_EQ(Name(N('p')->LastChildNonGenerated()), 's');
  EXPECT_EQ(N('u')->FirstChildStyled(), nullptr);
  EXPECT_EQ(N('u')->LastChildStyled(), nullptr);
  EXPECT_EQ(N('r')->FirstChildNonGenerated(), nullptr);
  // The last child answered is a child, not a deeper node of it.
  Build("k(m(n o) g4)");
  // g is generated and has no children, so the search steps back to m. It must not go down to o,
  // the last node inside m.
  EXPECT_EQ(Name(N('k')->LastChildStyled()), 'm');
  EXPECT_EQ(Name(N('g')->LastChildStyled()), '-');
}

TEST_F(WalksTest, AncestorsAndFirstElementChild) {
  Build("a(g4(s(t)) u)");
  N('a')->SetType(HTML_ELEMENT_A);
  N('g')->SetType(HTML_ELEMENT_A);
  EXPECT_EQ(N('t')->FindAnchorAncestor(), N('a'));  // the generated a is passed over
  EXPECT_EQ(N('g')->FindAnchorAncestor(), N('g'));  // the node itself counts
  EXPECT_EQ(N('t')->FindAncestorInTypeRange(HTML_ELEMENT_P, HTML_ELEMENT_P), nullptr);
  // Both ends of the range count, and so does the starting node: t is a span, the upper end, and
  // is its own answer.
  EXPECT_EQ(N('t')->FindAncestorInTypeRange(HTML_ELEMENT_A, HTML_ELEMENT_SPAN), N('t'));
  Text(N('u'), u"lead");
  MarkupNode* first = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  first->AppendTo(N('u'));
  MarkupNode* second = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  second->AppendTo(N('u'));
  // The text "lead" comes before this span but is not an element, so the span is still first.
  EXPECT_TRUE(first->IsFirstElementChild());
  EXPECT_FALSE(second->IsFirstElementChild());
  EXPECT_TRUE(N('s')->IsFirstElementChild());  // through the generated parent
  // A root has no parent and so is not a first child.
  EXPECT_FALSE(N('a')->IsFirstElementChild());
}

TEST_F(WalksTest, TextTests) {
  Build("p(f4) q r");
  N('f')->SetGeneratedKind(MarkupNode::GENERATED_FIRST_LETTER);
  // The generated first letter repeats the start of the real text. Counting both would give 5, so
  // the generated copy is left out.
  Text(N('f'), u"T");
  Text(N('p'), u"This");
  EXPECT_EQ(N('p')->GetTextLength(), 4);  // the first letter counted once

  struct Row {
    std::u16string text;
    // The two answers are not opposites. A no-break space is neither white space nor content, and
    // the control characters in the third row are both.
    bool whitespace_only, has_content;
  } rows[] = {
      {u"\u00A0", false, false}, {u" \t\r\n", true, false}, {u"\x01\x7F", true, true},
      {u"x", false, true},       {u"", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    MarkupNode* text = Text(N('q'), row.text);
    EXPECT_EQ(text->IsWhitespaceOnly(), row.whitespace_only);
    EXPECT_EQ(text->HasContent(), row.has_content);
    // The element gives the same answer as its only child. Each row deletes its text again, or an
    // earlier row's content would decide the later ones.
    EXPECT_EQ(N('q')->HasContent(), row.has_content);
    MarkupNode::DeleteSubtree(text);
  }
  MarkupNode* img = Element(HTML_ELEMENT_IMG, XML_NS_INDEX_HTML);
  img->AppendTo(N('r'));
  EXPECT_TRUE(N('r')->HasContent());
  img->SetNamespaceIndex(XML_NS_INDEX_SVG);  // 283 in SVG is no img
  EXPECT_FALSE(N('r')->HasContent());

  MarkupNode* br = Element(HTML_ELEMENT_BR, XML_NS_INDEX_HTML);
  br->AppendTo(N('r'));
  // A br stands for a line break, while other elements such as r have no text of their own and
  // answer null.
  EXPECT_EQ(std::u16string(br->GetTextOrNewline()), u"\n");
  EXPECT_EQ(N('r')->GetTextOrNewline(), nullptr);
  MarkupNode* empty = MarkupNode::Create();
  // A null pointer with length 0 is accepted. The node is a text node whose data stays null, so
  // callers must check before reading it.
  ASSERT_EQ(empty->InitText(nullptr, 0, false, false), STATUS_OK);
  empty->AppendTo(N('r'));
  EXPECT_EQ(empty->GetTextData(), nullptr);
  EXPECT_TRUE(empty->IsWhitespaceOnly());
}

// Answers each query as set.
struct ScriptedBox : LayoutNodeDouble {
  bool HoldsContent(int32_t) const noexcept override { return holds; }
  // Answers yes for one type only, so a test that changes a node's type has to change
  // replaced_type along with it.
  bool IsReplacedContent(int32_t type) const noexcept override { return replaced_type == type; }
  bool IsContainingBlock() const noexcept override { return containing; }
  bool IsPositioned() const noexcept override { return positioned; }
  bool IsBlockContainer() const noexcept override { return block; }
  bool holds = false, containing = false, positioned = false, block = false;
  int32_t replaced_type = 0;
};

TEST_F(WalksTest, EndTagNodes) {
  Build("d(x) y");
  N('d')->SetEndTagNode(N('x'));
  // With false the stored node is returned whatever the box says. With true the box is asked
  // first, and one that holds content hides the end tag.
  EXPECT_EQ(N('d')->GetEndTagNode(false), N('x'));
  ScriptedBox box;
  N('d')->SetLayoutBox(&box);
  EXPECT_EQ(N('d')->GetEndTagNode(true), N('x'));
  box.holds = true;
  EXPECT_EQ(N('d')->GetEndTagNode(true), nullptr);
  EXPECT_EQ(N('d')->GetEndTagNode(false), N('x'));
  N('d')->SetLayoutBox(nullptr);
  // An SVG element keeps its context in the same field.
  N('y')->SetNamespaceIndex(XML_NS_INDEX_SVG);
  N('y')->SetEndTagNode(N('x'));
  EXPECT_EQ(N('y')->GetEndTagNode(false), nullptr);
  // The pointer is taken out again before TearDown deletes the node, because on an SVG element
  // this field is read as its context.
  N('y')->SetEndTagNode(nullptr);
}

TEST_F(WalksTest, ContainingElementAsksTheBoxes) {
  // The nodes n, u, k and h are the starting points and have no box. The boxes above them are
  // changed between calls, so the order of the checks below matters.
  Build("r(b(t(i(n))) s(o(u)) e(k) g(h))");
  ScriptedBox root_box, block_box, table_box, image_box, select_box, option_box, early_box,
      positioned_box;
  root_box.containing = true;
  root_box.block = true;
  block_box.containing = true;
  block_box.block = true;
  image_box.replaced_type = HTML_ELEMENT_IMG;
  positioned_box.positioned = true;
  N('r')->SetLayoutBox(&root_box);
  N('b')->SetLayoutBox(&block_box);
  N('t')->SetLayoutBox(&table_box);
  N('t')->SetType(HTML_ELEMENT_TABLE);
  N('i')->SetLayoutBox(&image_box);
  N('i')->SetType(HTML_ELEMENT_IMG);
  N('s')->SetLayoutBox(&select_box);
  N('s')->SetType(HTML_ELEMENT_SELECT);
  N('o')->SetType(HTML_ELEMENT_OPTION);
  N('o')->SetLayoutBox(&option_box);
  N('e')->SetLayoutBox(&early_box);
  early_box.containing = true;
  N('g')->SetLayoutBox(&positioned_box);

  EXPECT_EQ(N('n')->FindContainingElement(false, false, false), N('i'));  // replaced content
  EXPECT_EQ(N('i')->FindContainingElement(false, false, false),
            N('b'));  // the table box holds nothing
  // The third argument lets the table answer even though its box holds nothing.
  EXPECT_EQ(N('i')->FindContainingElement(false, false, true), N('t'));
  EXPECT_EQ(N('i')->FindContainingElement(false, true, false),
            N('r'));  // only the root with stopAtRoot
  EXPECT_EQ(N('u')->FindContainingElement(false, false, false),
            N('o'));  // an option whatever its box says
  // The select is likewise accepted although its box answers no to every question.
  EXPECT_EQ(N('o')->FindContainingElement(false, false, false), N('s'));
  N('o')->SetGeneratedKind(MarkupNode::GENERATED_BEFORE);
  EXPECT_EQ(N('o')->FindContainingElement(false, false, false),
            N('r'));  // starts again from the select
  // An element whose end tag came before the node does not hold it.
  N('e')->SetEndTagNode(N('e'));
  // k comes after the end tag recorded for e, so the search passes e, whose box is a containing
  // block, and goes up to r. Once the end tag is cleared, e is the answer again.
  EXPECT_EQ(N('k')->FindContainingElement(false, false, false), N('r'));
  N('e')->SetEndTagNode(nullptr);
  EXPECT_EQ(N('k')->FindContainingElement(false, false, false), N('e'));
  // With mode, a positioned box is the answer; without, only a containing block.
  EXPECT_EQ(N('h')->FindContainingElement(false, false, false), N('r'));
  // The box of g is positioned but no containing block, so the first argument alone decides
  // between g and r.
  EXPECT_EQ(N('h')->FindContainingElement(true, false, false), N('g'));
  // Now the table is accepted without the third argument, because its box holds content.
  table_box.holds = true;
  EXPECT_EQ(N('i')->FindContainingElement(false, false, false), N('t'));
  EXPECT_EQ(N('i')->FindContainingBlockElement(), N('b'));  // the table's box is no block container

  N('n')->SetType(SVG_ELEMENT_FOREIGN_OBJECT);
  N('n')->SetNamespaceIndex(XML_NS_INDEX_SVG);
  // A foreignObject in SVG gets no containing element at all, although its parent i was the answer
  // for the same node earlier.
  EXPECT_EQ(N('n')->FindContainingElement(false, false, false), nullptr);
  N('i')->SetType(SVG_ELEMENT_SVG);
  N('i')->SetNamespaceIndex(XML_NS_INDEX_SVG);
  // The box has to follow the new type of i, or it would no longer count as replaced content and
  // the search would go past it.
  image_box.replaced_type = SVG_ELEMENT_SVG;
  N('n')->SetType(HTML_ELEMENT_SPAN);
  EXPECT_EQ(N('n')->FindContainingElement(false, false, false), N('i'));
  // The boxes are destroyed when this function returns, before TearDown deletes the nodes, so no
  // node may keep a pointer to one.
  for (char name : {'r', 'b', 't', 'i', 's', 'o', 'e', 'g'}) N(name)->SetLayoutBox(nullptr);
}

TEST_F(WalksTest, TagNames) {
  Build("d x");
  N('d')->SetType(HTML_ELEMENT_DIV);
  EXPECT_EQ(std::u16string(N('d')->GetTagName()), u"div");
  N('x')->SetType(NODE_TYPE_UNKNOWN_ELEMENT);
  // A known type brings its own name. An unknown element has none until a qualified name is stored
  // on it.
  EXPECT_EQ(N('x')->GetTagName(), nullptr);
  XmlPrefixedName name;
  name.SetShallow(u"urn:w", u"w", u"widget");
  Own<QualifiedNameValue> value;
  ASSERT_EQ(QualifiedNameValue::Create(name, &value), STATUS_OK);
  // The cast to AttrValueObject comes before the cast to an integer, so that the address stored is
  // that of the base object. Since release gives up ownership, the node has to delete the value
  // later.
  ASSERT_GE(N('x')->SetAttribute(
                ATTR_PRIVATE_ELEMENT_NAME, ATTR_VALUE_OBJECT,
                reinterpret_cast<uintptr_t>(static_cast<AttrValueObject*>(value.release())), true,
                ATTR_GROUP_MARKUP, true, false, false, false, false),
            0);
  // Only the local part is returned, without the prefix "w".
  EXPECT_EQ(std::u16string(N('x')->GetTagName()), u"widget");
  EXPECT_EQ(std::u16string(N('x')->GetStoredTagName()), u"widget");
  MarkupNode* text = Text(N('x'), u"t");
  EXPECT_EQ(text->GetTagName(), nullptr);
}

// The name key a walk reads beside the node follows the stored name as
// entries move, change and go: a stale key would hide the element from its
// name's walk.
TEST_F(WalksTest, TheNameKeyFollowsTheStoredName) {
  Build("x");
  MarkupNode* x = N('x');
  x->SetType(NODE_TYPE_UNKNOWN_ELEMENT);
  x->SetNamespaceIndex(0);
  // The assertions return from this lambda only, so after a failure the test goes on with the old
  // name still in place.
  auto set_name = [&](const uni_char* local) {
    XmlPrefixedName name;
    name.SetShallow(nullptr, nullptr, local);
    Own<QualifiedNameValue> value;
    ASSERT_EQ(QualifiedNameValue::Create(name, &value), STATUS_OK);
    ASSERT_GE(
        x->SetAttribute(ATTR_PRIVATE_ELEMENT_NAME, ATTR_VALUE_OBJECT,
                        reinterpret_cast<uintptr_t>(static_cast<AttrValueObject*>(value.release())),
                        true, ATTR_GROUP_MARKUP, true, false, false, false, false),
        0);
  };
  EXPECT_EQ(x->StoredNameKey(), 0u);
  // The name after another entry, then moved into its place by its removal.
  ASSERT_EQ(x->StoreFontNumber(3, -1), STATUS_OK);
  set_name(u"widget");
  EXPECT_EQ(x->StoredNameKey(), AttrEntry::NameKeyOf(u"widget"));
  // Removing the earlier entry shifts the name to another position. The key has to move with it,
  // since it is kept beside the entries and not worked out from the name on each read.
  x->RemoveAttribute(ATTR_PRIVATE_FONT_NUMBER, ATTR_GROUP_MARKUP, true);
  EXPECT_EQ(std::u16string(x->GetStoredTagName()), u"widget");
  EXPECT_EQ(x->StoredNameKey(), AttrEntry::NameKeyOf(u"widget"));
  // Storing a name again replaces the value, so the key must change from that of "widget" to that
  // of "w".
  set_name(u"w");
  EXPECT_EQ(x->StoredNameKey(), AttrEntry::NameKeyOf(u"w"));
  x->RemoveAttribute(ATTR_PRIVATE_ELEMENT_NAME, ATTR_GROUP_MARKUP, true);
  EXPECT_EQ(x->GetStoredTagName(), nullptr);
  // With the name gone the key returns to 0, the same value as before any name was stored.
  EXPECT_EQ(x->StoredNameKey(), 0u);
}

}  // namespace
