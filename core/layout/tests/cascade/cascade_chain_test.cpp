// Cascade chains over pages built by the document tree, styled for real
// through their style attributes: building, pushing, closing, clearing,
// copying, the queries, a document far deeper than any stack, and running
// out of memory anywhere.
#include <gtest/gtest.h>

#include <string>

#include "cascade_chain_fixture.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/parser/css_value_term.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/style/values/css_value_tables.h"

namespace {

using cascade_test::CascadeChainFixture;

// Checks the list of cascade nodes that leads from a defaults node down to one element of a loaded
// page. Most tests build the list with GetCascadeForElement, then push, close, clear or query its
// nodes and read the computed fields. Nodes are reused as the walk moves to other elements, so a
// test may keep a node pointer and ask later which element it stands for. Later tests compare the
// styles computed while a page is being built with those of the finished page, add real sheets for
// first-line styles, and fail allocations. Declarations that a test puts into a style by hand stay
// the test's to clear.
int32_t Count(const ListHead& chain) { return chain.Count(); }

// A chain whose nodes go back to the pool when the test ends.
struct Chain : ListHead {
  // A failed ASSERT returns from the test at once and skips the explicit DeleteAll at its end. The
  // destructor covers that path, and after an explicit DeleteAll it finds an empty list.
  ~Chain() override { DeleteAll(); }
};

// The cast is unchecked, so the list must hold nothing but cascade nodes.
CascadeNode* First(const ListHead& chain) { return static_cast<CascadeNode*>(chain.First()); }

class CascadeChainTest : public CascadeChainFixture {};

TEST_F(CascadeChainTest, RootChainHasTheDefaultsNodeAndTheRootNode) {
  Load("<p>x</p>");
  Chain chain;
  CascadeNode* node = GetCascadeForElement(Root(), nullptr, &chain, State(), false);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Count(chain), 2);
  // The defaults node stands for no element. That is how it is told from the nodes of the page,
  // and why the root's chain counts two nodes and not one.
  EXPECT_EQ(First(chain)->Element(), nullptr);
  EXPECT_EQ(node->Element(), Root());
  EXPECT_EQ(node->Previous(), First(chain));
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, ElementStyleInheritsThroughTheChain) {
  Load(
      "<div style='color:#0000ff;font-size:20px'><p id=p style='margin-left:7px'><b "
      "id=b>x</b></p></div>");
  Chain chain;
  CascadeNode* node = GetCascadeForElement(ById("b"), nullptr, &chain, State(), false);
  ASSERT_NE(node, nullptr);
  // Colours are held as 0xBBGGRR. The page's #0000ff has ff in its blue byte, which is the top
  // byte here, so blue reads 0xff0000 and red would read 0x0000ff.
  EXPECT_EQ(node->Style()->color, 0xff0000u);
  EXPECT_EQ(node->Style()->fontSize, 20);
  EXPECT_EQ(node->Style()->marginLeft, 0) << "margins are not inherited";
  CascadeNode* p = node->GetParentElementNode();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Element(), ById("p"));
  // The paragraph keeps its own 7 while the b below it has 0, so the margin was computed on the
  // right node and stopped there.
  EXPECT_EQ(p->Style()->marginLeft, 7);
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, TextNodeTakesParentsAlternateStyleWithoutBackgroundAndHidesUnderContent) {
  Load("<p id=p style='color:#00ff00;background-image:url(a.png)'>text</p>");
  MarkupNode* p = ById("p");
  MarkupNode* text = static_cast<MarkupNode*>(p->FirstChild());
  ASSERT_TRUE(text && text->IsText());
  Chain chain;
  CascadeNode* parent = GetCascadeForElement(p, nullptr, &chain, State(), false);
  ASSERT_NE(parent, nullptr);
  // The alternate style is a second style beside the node's own. Giving it a colour that the page
  // never uses shows which of the two the text child reads: green would mean the own style,
  // 0x123456 the alternate one.
  ASSERT_TRUE(parent->EnsureAltStyle(true));
  parent->AltStyle()->color = 0x123456;
  CascadeNode* node = parent->PushElement(State(), text, nullptr);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Style()->color, 0x123456u);
  EXPECT_EQ(node->Style()->backgroundImage, 0u);
  EXPECT_EQ(node->Style()->display, 48);

  StyleArrayItem item{};
  // A content list of one keyword is enough here. The test needs the value to be present and does
  // not look at the quote it would produce.
  item.type = CSS_VALUE_IDENT;
  item.bits = CSS_KEYWORD_OPEN_QUOTE;
  StyleArrayDecl* content = StyleArrayDecl::Create(CSS_PROPERTY_CONTENT, &item, 1, true);
  parent->AltStyle()->content = content;
  // The text node is computed again in place against the same parent. Only the parent's content
  // has changed since the push, so the step of display from 48 to 1 comes from that alone. The
  // answer 1 means the style was computed.
  ASSERT_EQ(node->ComputeNodeStyle(State(), parent, false, false), 1);
  EXPECT_EQ(node->Style()->display, 1) << "an element with content hides its own text";
  // The declaration was created by this test and is deleted two lines below. Both styles let go of
  // it first, because DeleteAll still has to run over nodes that would otherwise point to freed
  // memory.
  node->Style()->content = nullptr;
  parent->AltStyle()->content = nullptr;
  delete content;
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, PushingTheSameElementTwiceKeepsItsNodeAndStyle) {
  Load("<div id=a style='color:#0000ff'><span id=b>x</span><span id=c>y</span></div>");
  Chain chain;
  CascadeNode* a = GetCascadeForElement(ById("a"), nullptr, &chain, State(), false);
  ASSERT_NE(a, nullptr);
  CascadeNode* b = a->PushChild(Context(), ById("b"), false);
  ASSERT_NE(b, nullptr);
  // The value 7 is a marker that no rule of the page yields. It survives the second push only if
  // the node is handed back as it stands; a new computation would put the inherited blue,
  // 0xff0000, in its place.
  b->Style()->color = 7;
  EXPECT_EQ(a->PushChild(Context(), ById("b"), false), b);
  EXPECT_EQ(b->Style()->color, 7u) << "not recomputed";
  // Another element at that level closes the old one first.
  CascadeNode* c = a->PushChild(Context(), ById("c"), false);
  EXPECT_EQ(c, b) << "the node is reused";
  // The marker 7 is gone, so reusing the node for another element does compute the style anew,
  // here with the blue inherited from the div.
  EXPECT_EQ(c->Style()->color, 0xff0000u);
  // Closing an element without a layout box leaves the count of ended boxes alone, so b could be
  // replaced with no box work.
  EXPECT_EQ(boxes_.ended, 0) << "b had no box";
  chain.DeleteAll();
}

// A walk through an inline around a block pushes the block from the
// block's grandparent; it still inherits from the inline.
TEST_F(CascadeChainTest, GrandchildPushedFromAboveInheritsFromItsOwnParent) {
  Load(
      "<div id=a style='color:#0000ff'><span id=s style='color:#ff0000'><div "
      "id=d>x</div></span></div>");
  Chain chain;
  CascadeNode* a = GetCascadeForElement(ById("a"), nullptr, &chain, State(), false);
  ASSERT_NE(a, nullptr);
  // As layout does before it pushes an element.
  for (const char* id : {"s", "d"})
    UpdateStyleProperties(ById(id), State(), CSS_MEDIA_SCREEN, 0, false);
  // The push starts at the div, but the element's parent is the span in between. The span has no
  // node yet, so the push has to put one in before it can compute the block's style.
  CascadeNode* d = a->PushChild(Context(), ById("d"), false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Element(), ById("d"));
  EXPECT_EQ(d->Style()->color, 0x0000ffu) << "red from the span, not blue from the div";
  CascadeNode* s = d->GetParentElementNode();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Element(), ById("s"));
  // The list now reads div, span, block, although only the block was asked for.
  EXPECT_EQ(s->Previous(), a);

  // With the span's node already standing, that node is the parent as it is.
  s->Style()->color = 7;
  // The markers 7 and 0 differ from the page's red, 0x0000ff. Had the second push computed either
  // node again, red would be back in it.
  d->Style()->color = 0;
  EXPECT_EQ(a->PushChild(Context(), ById("d"), false), d);
  EXPECT_EQ(s->Style()->color, 7u) << "the span is not recomputed";
  EXPECT_EQ(d->Style()->color, 0u) << "nor the block";
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, StopAskedWhileClosingTheOldNodeClearsEverythingAfterTheParent) {
  Load("<div id=a><span id=b><i id=i>x</i></span><span id=c>y</span></div>");
  Chain chain;
  CascadeNode* a = GetCascadeForElement(ById("a"), nullptr, &chain, State(), false);
  ASSERT_NE(a, nullptr);
  CascadeNode* b = a->PushChild(Context(), ById("b"), false);
  ASSERT_NE(b, nullptr);
  CascadeNode* i = b->PushChild(Context(), ById("i"), false);
  ASSERT_NE(i, nullptr);
  // Only b gets a box, so the record of closed boxes can show that b was ended and that i, which
  // has none, added nothing.
  GiveBox(ById("b"));
  // This is the request to stop that the push of c meets while it closes b. It must be set before
  // that push.
  b->SetPendingEnd(true);
  CascadeNode* c = a->PushChild(Context(), ById("c"), false);
  // The node that stood for b now stands for c, just as in an ordinary change of element at one
  // level.
  ASSERT_EQ(c, b);
  EXPECT_EQ(c->Element(), ById("c"));
  // The node of i was two places below the div and is emptied too. The node itself still exists,
  // which is why the old pointer may be read here: clearing takes the element away and leaves the
  // node in the list.
  EXPECT_EQ(i->Element(), nullptr);
  EXPECT_EQ(boxes_.order, "b");
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, ClearingClosedNodesAnswersNonZero) {
  Load("<div id=a><p id=p><b id=b>x</b></p></div>");
  Chain chain;
  CascadeNode* b = GetCascadeForElement(ById("b"), nullptr, &chain, State(), false);
  ASSERT_NE(b, nullptr);
  CascadeNode* p = b->Previous();
  CascadeNode* a = p->Previous();
  // Clearing starts after the node it is called on, so p keeps its element and b loses its own.
  // Nothing cleared was marked closed, hence the answer 0.
  EXPECT_EQ(p->ClearFollowing(false), 0u);
  ASSERT_EQ(b->Element(), nullptr);
  p->SetClosed(true);
  // The same call one level up now clears p, which was marked closed a line earlier, and the
  // answer changes to non-zero. The exact value is not part of the rule tested.
  EXPECT_NE(a->ClearFollowing(false), 0u);
  EXPECT_EQ(p->Element(), nullptr);
  // The closed mark goes with the element. A node that kept it would look closed to the next
  // element it stands for.
  EXPECT_FALSE(p->IsClosed());
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, CloseEndsElementsFromTheDeepestUpAndAgainWhenTheBoxAsks) {
  Load("<div id=a><p id=p><b id=b>x</b></p></div>");
  Chain chain;
  CascadeNode* b = GetCascadeForElement(ById("b"), nullptr, &chain, State(), false);
  ASSERT_NE(b, nullptr);
  GiveBox(ById("a"));
  GiveBox(ById("p"));
  GiveBox(ById("b"));
  // The box of p asks one single time for its closing step to be run again. The order "b p p a"
  // shows that the repeat happens before the walk goes up to a, and that b below it is not ended
  // twice.
  boxes_.again_once = ById("p")->GetLayoutBox();
  CascadeNode* a = b->Previous()->Previous();
  // The node the call is made on is closed as well, after the ones below it. With the second
  // argument true the elements are also gone from the nodes afterwards.
  EXPECT_EQ(a->CloseElements(Context(), true), CLOSE_DONE);
  EXPECT_EQ(boxes_.order, "b p p a") << "p's step asked to run again";
  EXPECT_EQ(a->Element(), nullptr);
  EXPECT_EQ(b->Element(), nullptr);
  DropBoxes();
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, QuotesComeFromTheNearestValueUpToTheFirstClosedNode) {
  Load("<q id=q>x</q>");
  Chain chain;
  CascadeNode* node = GetCascadeForElement(ById("q"), nullptr, &chain, State(), false);
  ASSERT_NE(node, nullptr);
  int32_t length = 0;
  // No node of the chain has a quotes value yet, so the fallback is a plain double quote.
  EXPECT_EQ(std::u16string(node->GetQuote(0, true, &length)), u"\"");

  StyleDecl none(CSS_PROPERTY_QUOTES, 1);
  // The value is set on the parent, not on the q itself. An empty result shows that the walk
  // passed the q, which has none of its own, and stopped at the parent's value instead of going on
  // to the fallback.
  node->Previous()->Style()->quotes = &none;
  EXPECT_EQ(std::u16string(node->GetQuote(0, true, &length)), u"");
  EXPECT_EQ(length, 0);

  static const char16_t* const texts[] = {u"<<", u">>", u"<", u">"};
  StyleArrayItem items[4] = {};
  for (int i = 0; i < 4; ++i) {
    items[i].type = CSS_VALUE_STRING;
    // The item takes a non-const pointer of the program's own character type, hence the two casts.
    // The texts are static, so they outlast the list made from them.
    items[i].text = const_cast<uni_char*>(reinterpret_cast<const uni_char*>(texts[i]));
  }
  // Four strings make two pairs, the opening text first in each. Set on the q itself, the list is
  // nearer than the parent's value and is found before it.
  StyleArrayDecl* list = StyleArrayDecl::Create(CSS_PROPERTY_QUOTES, items, 4, true);
  node->Style()->quotes = list;
  struct Case {
    int32_t depth;
    bool opening;
    const char16_t* text;
  } cases[] = {{0, true, u"<<"}, {0, false, u">>"}, {1, true, u"<"},
               {3, true, u"<"},  {3, false, u">"},  {-1, true, u"\""}};
  // The depth picks a pair and the flag picks its half: depth 1, opening, takes the third string.
  // A depth beyond the list stays at the last pair, so depth 3 answers as depth 1 does. A negative
  // depth does not use the list and gives the plain double quote.
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(node->GetQuote(c.depth, c.opening, &length)), c.text) << c.depth;
  // The closed node still carries the list and its parent the empty value, yet neither is used.
  // The walk ends at the closed node itself, before its own value is read.
  node->SetClosed(true);
  EXPECT_EQ(std::u16string(node->GetQuote(0, true, &length)), u"\"")
      << "a closed node ends the walk";
  // The list is deleted below and the parent's value is a local of this test, so both styles let
  // go of them before the nodes are deleted.
  node->Style()->quotes = nullptr;
  node->Previous()->Style()->quotes = nullptr;
  delete list;
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, ContainingBlockOfAStaticElementInACellIsTheCell) {
  Load(
      "<table><tr><td id=td><div id=d>x</div><span id=f "
      "style='position:fixed'>y</span></td></tr></table>");
  Chain chain;
  CascadeNode* d = GetCascadeForElement(ById("d"), nullptr, &chain, State(), false);
  ASSERT_NE(d, nullptr);
  CascadeNode* block = d->FindContainingBlockNode();
  ASSERT_NE(block, nullptr);
  // The div is static, so the search goes up from it and stops at the table cell, short of the row
  // and the table.
  EXPECT_EQ(block->Element(), ById("td"));
  chain.DeleteAll();
  CascadeNode* f = GetCascadeForElement(ById("f"), nullptr, &chain, State(), false);
  ASSERT_NE(f, nullptr);
  // An element with fixed position has no containing block node in its chain, so callers must be
  // ready for null.
  EXPECT_EQ(f->FindContainingBlockNode(), nullptr);
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, ActiveElementIsHighlightedAndItsChildrenInheritTheUnhighlightedStyle) {
  Load("<div id=a><a id=l href=x style='color:#0000ff'>x</a></div>");
  chain_host_.active = ById("l");
  // Padding and border get different numbers so that a mix-up would show: the padding 3 becomes
  // the outline's offset and the border 2 its width.
  chain_host_.skin_padding = 3;
  chain_host_.skin_border = 2;
  Chain chain;
  CascadeNode* a = GetCascadeForElement(ById("a"), nullptr, &chain, State(), false);
  CascadeNode* link = a->PushElement(State(), ById("l"), nullptr);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Style()->outlineStyle, 157);
  // Bit 0x400 marks the highlighted style. The checks below expect it to be clear in the alternate
  // style and in the child's style.
  EXPECT_TRUE(link->Style()->styleFlags & 0x400);
  EXPECT_EQ(link->Style()->outlineOffset, 3);
  EXPECT_EQ(link->Style()->outlineWidth, 2);
  // Highlighting changes the link's own style, so the look without it is kept as the alternate
  // style, with outline style 1 where the own style has 157.
  ASSERT_NE(link->AltStyle(), nullptr);
  EXPECT_FALSE(link->AltStyle()->styleFlags & 0x400);
  EXPECT_EQ(link->AltStyle()->outlineStyle, 1);
  CascadeNode* text =
      link->PushElement(State(), static_cast<MarkupNode*>(ById("l")->FirstChild()), nullptr);
  ASSERT_NE(text, nullptr);
  // The text has the outline style of the link's alternate style. If children read the own style,
  // the highlight would spread into the link's content.
  EXPECT_EQ(text->Style()->outlineStyle, 1);
  EXPECT_FALSE(text->Style()->styleFlags & 0x400);
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, CopiedChainStandsForTheSameElementsWithTheSameStyles) {
  Load("<div style='color:#0000ff'><p><b id=b>x</b></p></div>");
  Chain chain;
  CascadeNode* b = GetCascadeForElement(ById("b"), nullptr, &chain, State(), false);
  ASSERT_NE(b, nullptr);
  Chain copy;
  EXPECT_EQ(b->CopyChainTo(&copy, State()), 0);
  EXPECT_EQ(Count(copy), Count(chain) - 1) << "the defaults node is not copied";
  auto* last = static_cast<CascadeNode*>(copy.Last());
  EXPECT_EQ(last->Element(), ById("b"));
  // The blue was given on the div and only inherited by the b, so the copy holds inherited values
  // too and not just those set on the element.
  EXPECT_EQ(last->Style()->color, 0xff0000u);
  copy.DeleteAll();
  chain.DeleteAll();
}

TEST_F(CascadeChainTest, WidthIsClampedByMaxThenMin) {
  Load("<div id=d style='min-width:50px;max-width:100px'>x</div>");
  Chain chain;
  CascadeNode* d = GetCascadeForElement(ById("d"), nullptr, &chain, State(), false);
  ASSERT_NE(d, nullptr);
  struct Case {
    int32_t width, clamped, max_clamped;
  } cases[] = {{200, 100, 100}, {70, 70, 70}, {10, 50, 10}};
  for (const Case& c : cases) {
    int32_t clamped = 0, max_clamped = 0;
    // One call gives two results. The first is limited by the maximum and then raised to the
    // minimum, the second by the maximum alone. A width of 10 passes the maximum of 100 unchanged
    // and is then raised to 50, so the results are 50 and 10; for 200 both are 100.
    d->ClampWidth(c.width, false, &clamped, &max_clamped);
    EXPECT_EQ(clamped, c.clamped) << c.width;
    EXPECT_EQ(max_clamped, c.max_clamped) << c.width;
  }
  chain.DeleteAll();
}

// A document nested far deeper than a stack allows recursion.
TEST_F(CascadeChainTest, HundredThousandDeepDocumentBuildsComputesClosesAndFreesItsChain) {
  Load("<div id=top>x</div>");
  MarkupNode* parent = ById("top");
  // The spans are linked by hand rather than parsed from markup, so the depth does not depend on
  // what the parser accepts.
  constexpr int32_t DEPTH = 100000;
  MarkupNode* deepest = parent;
  for (int32_t i = 0; i < DEPTH; ++i) {
    MarkupNode* child = MarkupNode::Create();
    ASSERT_NE(child, nullptr);
    child->SetType(HTML_ELEMENT_SPAN);
    child->SetNamespaceIndex(1);
    child->AppendTo(deepest);
    deepest = child;
  }
  Chain chain;
  CascadeNode* node = GetCascadeForElement(deepest, nullptr, &chain, State(), false);
  ASSERT_NE(node, nullptr);
  // The count exceeds the depth because the top div, its ancestors and the defaults node come on
  // top of the hundred thousand spans.
  EXPECT_GT(Count(chain), DEPTH);
  Chain copy;
  EXPECT_EQ(node->CopyChainTo(&copy, State()), 0);
  copy.DeleteAll();
  CascadeNode* first = First(chain);
  // This and the next call have no result to check. They are here because each has to get through
  // the deep chain without running out of stack.
  first->UpdateOpenBoxes(Context());
  first->DropOpenBoxState(Context());
  // Pushing the same path again from the top walks down the kept nodes.
  EXPECT_NE(first->PushChainTo(Context(), deepest), nullptr);
  // The first node is the defaults node and has no element to close, so closing starts at the one
  // after it, the root's.
  EXPECT_EQ(first->Next()->CloseElements(Context(), true), CLOSE_DONE);
  EXPECT_EQ(first->Next()->Element(), nullptr);
  chain.DeleteAll();
  CascadePoolsModule* pools = CascadePoolsModule::Active();
  ASSERT_NE(pools, nullptr);
  // Far more nodes came back than the pool keeps. It must be filled exactly to its capacity, with
  // the surplus freed.
  EXPECT_EQ(pools->NodePool().Count(), CascadePoolsModule::NODE_POOL_CAPACITY);
  for (MarkupNode* level = static_cast<MarkupNode*>(parent->FirstChild()); level;) {
    MarkupNode* next = static_cast<MarkupNode*>(level->FirstChild());
    level->Detach();
    MarkupNode::DeleteSubtree(level);
    level = next;
  }
}

TEST_F(CascadeChainTest, OutOfMemoryAnywhereLeavesNoChainAndNothingLeaked) {
  Load(
      "<div style='color:#0000ff'><p style='margin:1px 2px'><b id=b "
      "style='font-size:2em'>x</b></p></div>");
  MarkupNode* b = ById("b");
  // The page and the element are fetched outside, so the sweep fails allocations of the chain
  // alone. The body must give back whatever it made, whether or not it got its node.
  uint64_t runs = SweepAllocationFailures([&] {
    Chain chain;
    CascadeNode* node = GetCascadeForElement(b, nullptr, &chain, State(), true);
    // A null answer must come with an empty list, so a caller never finds a chain built halfway.
    if (!node) {
      EXPECT_TRUE(chain.IsEmpty());
    }
    chain.DeleteAll();
  });
  // A sweep that never ran its body would pass unnoticed without this check.
  EXPECT_GT(runs, 0u);
}

TEST_F(CascadeChainTest, BuilderNodesCarryPartsOnceTheCascadeRuns) {
  // The storage is installed before the first node is made, since nodes get their parts from it.
  InstallCascadeNodeStorage();
  CascadeNode head;
  Load("<p id=p>x</p>");
  CascadeNode* node = head.PushChild(ById("p"));
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->Part(), nullptr);
  // A pushed node gets its part at once, but an alternate style only when something asks for one.
  EXPECT_EQ(node->AltStyle(), nullptr);
  // The head is a plain local that nobody pushed, so its part is asked for here. The computation
  // below uses the head as the parent.
  EXPECT_TRUE(head.EnsurePart());
  EXPECT_EQ(node->ComputeNodeStyle(State(), &head, false, false), 1);
}

}  // namespace

namespace {

// The builder's layout: styles from the chain, boxes that record the
// style each element was pushed with.
class RecordingBuilderLayout : public CascadeBuilderStyle {
 public:
  using CascadeBuilderStyle::CascadeBuilderStyle;
  bool IsLayoutSuspended() const override { return false; }
  void ApplyPseudoClassState(MarkupNode*) override {}
  // Runs when the builder wants a box for a node, and notes the style in effect at that moment
  // under the element's id. Nodes without an element, an id or a part are passed over. It reports
  // the insertion as done without making a box, so the builder goes on; a second call for the same
  // id overwrites the first.
  int32_t CreateLayoutBox(CascadeNode* node) override {
    MarkupNode* element = node->Element();
    if (element && element->GetIdValue() && node->Part()) {
      std::string id;
      // Ids are narrowed unit by unit, which is right only for ASCII ids such as those of the page
      // below.
      for (const uni_char* c = element->GetIdValue(); *c; ++c) id += static_cast<char>(*c);
      colors[id] = node->StyleInEffect()->color;
      sizes[id] = node->StyleInEffect()->fontSize;
    }
    return INSERT_DONE;
  }
  void AddPlaceholderBox(MarkupNode*) override {}

  std::map<std::string, uint32_t> colors;
  std::map<std::string, int32_t> sizes;
};

TEST_F(CascadeChainTest, BuilderStylesAtEverySplitEqualTheWholePagesChain) {
  // Text stands between the tags and the li is left open, so small pieces end inside tags,
  // attributes and text as well as between elements.
  const std::string page =
      "<div id=a style='color:#0000ff;font-size:20px'><p id=p style='font-size:0.5em'>one"
      "<b id=b style='color:#00ff00'>two</b></p><ul id=u><li id=l style='font-size:larger'>x</ul>"
      "<span id=s>y</span></div>";
  const char* ids[] = {"a", "p", "b", "u", "l", "s"};
  std::map<std::string, uint32_t> colors;
  std::map<std::string, int32_t> sizes;
  {
    Load(page);
    for (const char* id : ids) {
      Chain chain;
      CascadeNode* node = GetCascadeForElement(ById(id), nullptr, &chain, State(), false);
      ASSERT_NE(node, nullptr) << id;
      colors[id] = node->Style()->color;
      sizes[id] = node->Style()->fontSize;
    }
  }
  EXPECT_EQ(colors["b"], 0x00ff00u);
  // Half of the div's 20px is 10. This and the green above pin the expected values themselves, so
  // two equally wrong computations could not pass as equal.
  EXPECT_EQ(sizes["p"], 10);
  for (int chunk : {1, 2, 3, 5, 8, 13, 64}) {
    // Without a state the layout finds the document from the tree.
    RecordingBuilderLayout layout(nullptr);
    Load(page, &layout, chunk);
    for (const char* id : ids) {
      // Looking up an id that was never recorded yields 0. Every expected colour and size here is
      // non-zero, so an element the builder left out fails too.
      EXPECT_EQ(layout.colors[id], colors[id]) << id << " at chunk " << chunk;
      EXPECT_EQ(layout.sizes[id], sizes[id]) << id << " at chunk " << chunk;
    }
    // The document was given a pointer to the layout, which is a local of this round. The document
    // has to go first.
    document_.reset();
  }
  CascadePoolsModule* pools = CascadePoolsModule::Active();
  EXPECT_LE(pools->NodePool().Count(), CascadePoolsModule::NODE_POOL_CAPACITY);
}

}  // namespace

namespace {

// Adds real sheets to the chain tests. The page's style element is built into a sheet by hand and
// put into the fixture's sheet set; teardown takes it out again.
class FirstLineTest : public CascadeChainFixture {
 protected:
  // The page's style element gives the document its sheet.
  void LoadWithSheet(const std::string& page) {
    Load(page);
    MarkupNode* style = FirstOfType(HTML_ELEMENT_STYLE);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(style, nullptr);
    StyleSheetBuildRequest request;
    request.element = style;
    request.doc_state = State();
    Own<StyleSheet> sheet;
    ASSERT_TRUE(CssBuildStyleSheet(request, &sheet).IsOk());
    ASSERT_TRUE(sheet);
    // The pointer is released into the set, so the local owner no longer frees the sheet.
    set_.AddSheet(sheet.release(), true);
  }
  void TearDown() override {
    // The sheet is found through its style element, which is looked up in the loaded document.
    // This must therefore come before the base teardown.
    set_.RemoveSheetOfElement(FirstOfType(HTML_ELEMENT_STYLE));
    CascadeChainFixture::TearDown();
  }
};

TEST_F(FirstLineTest, FirstLineStyleIsComputedOnTheScratchElementAndEndsWithTheLine) {
  LoadWithSheet(
      "<style>p { color: #0000ff } p:first-line { color: #00ff00 }</style>"
      "<p id=p class=k>one <b id=b>two</b></p>");
  Chain chain;
  CascadeNode* p = GetCascadeForElement(ById("p"), nullptr, &chain, State(), false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Style()->color, 0xff0000u);
  // The mark is set before the first-line style is asked for, as a paragraph with a first line of
  // its own would have it.
  p->SetHasAltStyle(true);
  ASSERT_TRUE(p->ComputeFirstLineStyle(State()).IsOk());
  ASSERT_NE(p->AltStyle(), nullptr);
  EXPECT_EQ(p->Style()->color, 0xff0000u) << "the element's own style stays";
  // The first line's own look; changed here so inheritance shows.
  p->AltStyle()->color = 0x00ff00u;
  CascadePoolsModule* pools = CascadePoolsModule::Active();
  // The first line is styled on an element shared through the pools. One left under a parent would
  // be met by later walks of that page.
  EXPECT_EQ(pools->ScratchElement()->ParentNode(), nullptr) << "the scratch element left the tree";
  CascadeNode* b = p->PushElement(State(), ById("b"), nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Style()->color, 0x00ff00u) << "children inherit the first line";
  // Ending the line drops both the alternate style and the mark, so later children go back to the
  // paragraph's own style.
  p->EndFirstLine();
  EXPECT_EQ(p->AltStyle(), nullptr);
  EXPECT_FALSE(p->HasAltStyle());
  b = p->PushElement(State(), ById("b"), nullptr);
  ASSERT_NE(b, nullptr);
  // The same element is pushed again at the same level and reads blue. The green it had during the
  // first line does not linger.
  EXPECT_EQ(b->Style()->color, 0xff0000u);
}

TEST_F(FirstLineTest, OutOfMemoryWhileStylingWithSheetsAndFirstLinesLeavesNothing) {
  LoadWithSheet(
      "<style>div > p { margin: 1em 2px } p::first-line { font-size: 2em } .k b { color: red "
      "}</style>"
      "<div><p id=p class=k style='padding:3px'>one <b id=b>two</b></p></div>");
  MarkupNode* p = ById("p");
  MarkupNode* b = ById("b");
  uint64_t runs = SweepAllocationFailures([&] {
    Chain chain;
    CascadeNode* node = GetCascadeForElement(p, nullptr, &chain, State(), false);
    if (!node) {
      EXPECT_TRUE(chain.IsEmpty());
      // The early return needs no cleanup of its own, as the chain's destructor runs here too.
      return;
    }
    node->SetHasAltStyle(true);
    // The b is pushed only when the parent's style was computed, because it inherits from that
    // style.
    if (node->ComputeNodeStyle(State(), node->Previous(), false, false) == 1)
      node->PushElement(State(), b, nullptr);
    // Runs after a failed computation as well, so a first line that was only partly styled is also
    // ended.
    node->EndFirstLine();
  });
  EXPECT_GT(runs, 0u);
  // Whichever allocation failed, the shared element must be out of the tree again.
  EXPECT_EQ(CascadePoolsModule::Active()->ScratchElement()->ParentNode(), nullptr);
}

// border-color: inherit takes a parent's given colour as it is, and from a
// parent whose sides took its text colour, currentColor again: the
// element's own text colour, marked as a colour the page never gave.
TEST_F(CascadeChainTest, InheritedBorderColoursKeepWhetherTheyWereGiven) {
  Load(
      "<div style='color:#ff0000;border:2px inset'>"
      "<p id=current style='color:#0000ff;border:2px inset;border-color:inherit'>x</p></div>"
      "<div style='color:#ff0000;border:2px inset currentColor'>"
      "<p id=keyword style='color:#0000ff;border:2px inset;border-color:inherit'>x</p></div>"
      "<div style='color:#ff0000;border:2px inset #00ff00;border-top-color:currentColor'>"
      "<p id=given style='color:#0000ff;border:2px inset;border-color:inherit'>x</p></div>");
  using CS = ComputedStyle;
  const uint32_t all = CS::STYLE_FLAG_BORDER_TOP_UNCOLORED | CS::STYLE_FLAG_BORDER_LEFT_UNCOLORED |
                       CS::STYLE_FLAG_BORDER_RIGHT_UNCOLORED |
                       CS::STYLE_FLAG_BORDER_BOTTOM_UNCOLORED;
  // In the last case the parent gives green to three sides and currentColor to the top. The
  // child's bottom is then green and unmarked, while its top becomes the child's own blue,
  // 0xff0000, and is marked. The parent's red must not appear in any row, since that would mean
  // its text colour had been inherited as a border colour.
  const struct {
    const char* id;
    uint32_t marked;
    int32_t top, bottom;  // 0xBBGGRR
  } cases[] = {
      {"current", all, 0xff0000, 0xff0000},
      {"keyword", all, 0xff0000, 0xff0000},
      {"given", CS::STYLE_FLAG_BORDER_TOP_UNCOLORED, 0xff0000, 0x00ff00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Chain chain;
    CascadeNode* node = GetCascadeForElement(ById(c.id), nullptr, &chain, State(), false);
    ASSERT_NE(node, nullptr);
    // The mask leaves just the four border marks, so other style flags cannot disturb the
    // comparison.
    EXPECT_EQ(node->Style()->styleFlags & all, c.marked);
    EXPECT_EQ(node->Style()->borderTopColor, c.top);
    EXPECT_EQ(node->Style()->borderBottomColor, c.bottom);
    chain.DeleteAll();
  }
}

}  // namespace
