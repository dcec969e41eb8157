/*
 * Checks which elements of a small page a parsed selector matches, and what the matcher leaves
 * behind: the dependency bits it reports, the flags it puts on elements and the number of
 * questions it asks the host. Tests load a page, set states on elements or on host_, then call
 * Matched for the whole page or Matches for one element. Loading comes first, because it sets
 * context_ anew and replaces the elements. The last test puts the document's own host in place of
 * the double.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/selector_dependencies.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/style/selectors/style_document_match_host.h"
#include "core/style/tests/selectors/match_fixture.h"

namespace {

using selector_test::MatchFixture;

class SelectorMatchTest : public MatchFixture {};

TEST_F(SelectorMatchTest, NthPositions) {
  // PackNth(a, b) stands for an+b and positions count from 1. Position 5 is 2n+1 with n = 2;
  // position 4 of -n+3 would need n = -1, and n starts at 0; 0n+0 gives position 0, which no
  // element has.
  EXPECT_TRUE(StyleSelector::MatchNth(StyleSelectorCondition::PackNth(2, 1), 5));
  EXPECT_FALSE(StyleSelector::MatchNth(StyleSelectorCondition::PackNth(2, 1), 4));
  EXPECT_FALSE(StyleSelector::MatchNth(StyleSelectorCondition::PackNth(0, 0), 1));
  EXPECT_FALSE(StyleSelector::MatchNth(StyleSelectorCondition::PackNth(-1, 3), 4));
  EXPECT_TRUE(StyleSelector::MatchNth(StyleSelectorCondition::PackNth(-1, 3), 3));
  // Offsets past the old 8-bit fields.
  EXPECT_TRUE(StyleSelector::MatchNth(StyleSelectorCondition::PackNth(0, 200), 200));

  // The text and the comment between the spans take no position, so a to e are 1 to 5 and
  // :nth-last-child(2) is d.
  Load(
      "<div id=r><span id=a></span>t<span id=b></span><!--c--><span id=c></span><span id=d></span>"
      "<span id=e></span></div>");
  const struct {
    const char* selector;
    const char* expected;
  } rows[] = {
      {"#r > :nth-child(2n+1)", "a c e"}, {"#r > :nth-child(-n+3)", "a b c"},
      {"#r > :nth-child(odd)", "a c e"},  {"#r > :nth-last-child(2)", "d"},
      {"#r > :nth-of-type(even)", "b d"}, {"#r > span:first-child", "a"},
      {"#r > :last-child", "e"},          {"#r > :only-child", ""},
      {"#r :only-of-type", ""},           {":root:only-child", "html"},
      {"div:only-of-type", "r"},
  };
  for (const auto& row : rows) EXPECT_EQ(Matched(row.selector), row.expected) << row.selector;
}

TEST_F(SelectorMatchTest, LastFormsWaitForTheParentsEndWhileLoading) {
  Load("<div id=r><span id=a></span><span id=b></span></div>");
  MarkupNode* b = ById("b");
  // With the root not ready and the parent open, more children may still come, so b cannot yet be
  // called the last child.
  host_.root_ready = false;
  b->ParentNode()->SetClosed(false);
  EXPECT_FALSE(Matches(":nth-last-child(1)", b));
  // An undecided inner test must not turn into a match under :not.
  EXPECT_FALSE(Matches(":not(:last-child)", b));
  EXPECT_FALSE(Matches(":empty", b->ParentNode()));
  EXPECT_GE(host_.incremental_starts, 2);
  // Earlier siblings need no wait.
  EXPECT_TRUE(Matches(":first-child", ById("a")));
  b->ParentNode()->SetClosed(true);
  EXPECT_TRUE(Matches(":nth-last-child(1)", b));
}

TEST_F(SelectorMatchTest, AttributeOperators) {
  Load(
      "<p id=en lang=en title=en></p><p id=gb lang=en-GB title=en-GB></p><p id=english "
      "title=english></p>"
      "<p id=w title='a  b\tc'></p><p id=empty title=''></p><p id=t type=Text></p>");
  // "en" and "en-GB" fit |=en, "english" does not, since a hyphen or the end must follow. The
  // title of w shows that ~= splits at a run of blanks and at a tab.
  const struct {
    const char* selector;
    const char* expected;
  } rows[] = {
      {"[title|=en]", "en gb"},
      {"[title^=en]", "en gb english"},
      {"[title$=GB]", "gb"},
      {"[title*=gl]", "english"},
      {"[title~=b]", "w"},
      {"[title~=c]", "w"},
      {"[title='']", "empty"},
      // An empty text starts, ends or holds nothing.
      {"[title^='']", ""},
      {"[title*='']", ""},
      {"[title~='']", ""},
      // Case: title compares exactly, type (one of the 45) without case.
      {"[title=EN]", ""},
      {"[type=text]", "t"},
      {"[lang|=EN]", "en gb"},
      {"p[id][title=english]", "english"},
  };
  for (const auto& row : rows) EXPECT_EQ(Matched(row.selector), row.expected) << row.selector;

  // "~=" looks at the first 4095 units only: a word that ends there is
  // found, one cut by the bound or past it is not.
  Load("<p id=near title='" + std::string(4090, 'a') + " word'></p><p id=cut title='" +
       std::string(4092, 'a') + " word'></p><p id=far title='" + std::string(4095, 'a') +
       " word'></p>");
  // near is 4090 + 1 + 4 = 4095 units long, so its word just fits. In cut the word takes units
  // 4094 to 4097, and in far it starts at unit 4097.
  EXPECT_EQ(Matched("[title~=word]"), "near");
  EXPECT_EQ(Matched("[title$=word]"), "near cut far");
}

TEST_F(SelectorMatchTest, ClassListsAndTheirCache) {
  Load(
      "<p id=p class='one two three four five six seven'></p><p id=q class='  Seven '></p>"
      "<p id=r class=''></p>");
  EXPECT_EQ(Matched(".seven"), "p");
  EXPECT_EQ(Matched(".five.seven.one"), "p");
  EXPECT_EQ(Matched(".Seven"), "q");
  EXPECT_EQ(Matched("[class]"), "p q r");
  // More elements than the cache holds, tested twice in one round.
  std::string text;
  for (int i = 0; i < 9; ++i)
    text += "<b id=b" + std::to_string(i) + " class='x y" + std::to_string(i) + "'></b>";
  Load(text);
  StyleSelector* y3 = One(".y3");
  StyleSelector* x = One(".x");
  // Cleared once, and Match called directly, because Matches would empty the cache before each
  // test. The second round then meets whatever the first one left there and must give the same
  // answers.
  cache_.Clear();
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 9; ++i) {
      uint32_t dependencies = 0;
      MarkupNode* element = ById(("b" + std::to_string(i)).c_str());
      EXPECT_TRUE(StyleSelector::Match(x, &context_, element, &dependencies));
      EXPECT_EQ(StyleSelector::Match(y3, &context_, element, &dependencies), i == 3);
    }
  }
}

TEST_F(SelectorMatchTest, QuirksModeClassesIdsAndHover) {
  Load("<span id=s class=Big></span><a id=a href=x>l</a><span id=c class=k></span>", true);
  ASSERT_FALSE(context_.strict_mode);
  EXPECT_EQ(Matched(".big"), "s");
  EXPECT_EQ(Matched("#S"), "s");

  // In quirks mode a :hover that stands alone does not make a plain element depend on the state,
  // while the anchor does; a class or type name beside it makes it an ordinary test.
  const struct {
    const char* selector;
    const char* id;
    bool depends;
  } rows[] = {
      {":hover", "s", false},
      {":hover", "a", true},
      {".k:hover", "c", true},
      {"span:hover", "s", true},
  };
  for (const auto& row : rows) {
    MarkupNode* element = ById(row.id);
    element->SetState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT, false);
    uint32_t dependencies = 0;
    // Nothing is hovered, so no row matches; what counts is whether a later hover is recorded as
    // able to change that.
    EXPECT_FALSE(Matches(row.selector, element, &dependencies));
    EXPECT_EQ((dependencies & SELECTOR_DEPENDS_HOVER) != 0, row.depends)
        << row.selector << " " << row.id;
    EXPECT_EQ(element->HasState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT), row.depends)
        << row.selector;
  }
  // The test itself is made as usual.
  ById("s")->StoreDynamicState(ELEMENT_STATE_HOVER);
  // The bare :hover still matches s once the state is on; it is only the dependency that was left
  // unrecorded.
  EXPECT_TRUE(Matches(":hover", ById("s")));
}

TEST_F(SelectorMatchTest, DynamicStatesAlongTheChain) {
  Load("<div id=outer><div id=inner><span id=s></span></div></div>");
  MarkupNode* outer = ById("outer");
  MarkupNode* inner = ById("inner");
  MarkupNode* s = ById("s");
  uint32_t dependencies = 0;
  // The structure fits and only the state is missing, so the bit is reported and inner is flagged:
  // hovering it would make the selector match.
  EXPECT_FALSE(Matches("div:hover span", s, &dependencies));
  EXPECT_EQ(dependencies, SELECTOR_DEPENDS_HOVER);
  EXPECT_TRUE(inner->HasState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT));
  // The farther ancestor in the state makes it match even though the
  // nearer one, tried first, is not.
  outer->StoreDynamicState(ELEMENT_STATE_HOVER);
  EXPECT_TRUE(Matches("div:hover span", s));
  EXPECT_TRUE(Matches("div:hover > div > span", s));
  EXPECT_FALSE(Matches("div:hover > span", s));
  // A chain that fails whatever the states records nothing.
  outer->SetState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT, false);
  dependencies = 0;
  // The page has no p, so no change of state could make this match.
  EXPECT_FALSE(Matches("div:hover p span", s, &dependencies));
  EXPECT_EQ(dependencies, 0u);
  EXPECT_FALSE(outer->HasState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT));
  EXPECT_EQ(style_module_.PendingDependencies()->Height(), 0);
}

TEST_F(SelectorMatchTest, LinksVisitedAndFormStates) {
  Load("<a id=l href=x>x</a><a id=n>y</a><input id=i><input id=j><span id=o></span>");
  MarkupNode* link = ById("l");
  // The href does not count here: the double knows links only through this set.
  host_.links.insert(link);
  uint32_t dependencies = 0;
  EXPECT_TRUE(Matches(":link", link, &dependencies));
  EXPECT_FALSE(Matches(":visited", link));
  EXPECT_EQ(dependencies, SELECTOR_DEPENDS_LINK);
  host_.visited_now = true;
  EXPECT_FALSE(Matches(":link", link));
  EXPECT_TRUE(Matches(":visited", link));
  EXPECT_FALSE(Matches(":link", ById("n")));
  EXPECT_TRUE(Matches(":not(:link)", ById("n")));

  // An entry in form_bits makes i and j form controls, which is why :enabled below finds i but not
  // the anchors or o.
  host_.form_bits[ById("i")] = SELECTOR_DEPENDS_CHECKED | SELECTOR_DEPENDS_READ_ONLY;
  host_.form_bits[ById("j")] = SELECTOR_DEPENDS_READ_WRITE;
  host_.disabled.insert(ById("j"));
  EXPECT_EQ(Matched(":checked"), "i");
  EXPECT_EQ(Matched(":read-only"), "i");
  EXPECT_EQ(Matched(":read-write"), "j");
  EXPECT_EQ(Matched(":disabled"), "j");
  EXPECT_EQ(Matched(":enabled"), "i");
  // Any other element is read-only in no state but depends on it.
  dependencies = 0;
  EXPECT_FALSE(Matches(":read-only", ById("o"), &dependencies));
  EXPECT_EQ(dependencies, SELECTOR_DEPENDS_READ_ONLY);
}

TEST_F(SelectorMatchTest, DisabledOptionsFollowTheirSelect) {
  Load(
      "<select id=s><optgroup id=g disabled><option id=a>a</option></optgroup><option "
      "id=b>b</option>"
      "</select>");
  // The disabled attribute of g reaches its option with no help from the host; b, outside the
  // group, follows the select.
  EXPECT_EQ(Matched("option:disabled"), "a");
  EXPECT_EQ(Matched("option:enabled"), "b");
  host_.disabled.insert(ById("s"));
  EXPECT_EQ(Matched("option:disabled"), "a b");
  // Neither reads on elements that are no control, option or fieldset.
  EXPECT_EQ(Matched("span:enabled"), "");
  EXPECT_EQ(Matched("span:disabled"), "");
}

TEST_F(SelectorMatchTest, PseudoElementsAreRequested) {
  Load("<p id=p>text</p>");
  MarkupNode* p = ById("p");
  uint32_t dependencies = 0;
  // With no request a pseudo-element selector does not match the element, but it leaves a flag on
  // p that an after rule exists, and none for before.
  EXPECT_FALSE(Matches("p::after", p, &dependencies));
  EXPECT_TRUE(p->HasState(MarkupNode::STATE_AFTER_RULE));
  EXPECT_FALSE(p->HasState(MarkupNode::STATE_BEFORE_RULE));
  // Once a pseudo-element is requested, only selectors for that one match, so even the plain p is
  // turned down.
  context_.pseudo_request = STYLE_REQUEST_AFTER;
  EXPECT_TRUE(Matches("p::after", p));
  EXPECT_FALSE(Matches("p::before", p));
  EXPECT_FALSE(Matches("p", p));
  context_.pseudo_request = STYLE_REQUEST_FIRST_LINE;
  EXPECT_TRUE(Matches("p:first-line", p));
  context_.pseudo_request = 0;
  dependencies = 0;
  EXPECT_FALSE(Matches("p::selection", p, &dependencies));
  EXPECT_EQ(dependencies, SELECTOR_DEPENDS_SELECTION);
}

TEST_F(SelectorMatchTest, LangRootTargetAndEmpty) {
  Load(
      "<div id=d lang=en-GB><p id=p></p><p id=q> </p><p id=c><!--x--></p></div><div id=f "
      "lang=fr></div>");
  // p, q and c take the language from d. The argument fits a whole language or its part before a
  // hyphen, without case: "en" and "en-gb" fit "en-GB", "e" does not.
  EXPECT_EQ(Matched(":lang(en)"), "d p q c");
  EXPECT_EQ(Matched(":lang(en-gb)"), "d p q c");
  EXPECT_EQ(Matched(":lang(e)"), "");
  EXPECT_EQ(Matched(":root"), "html");
  // The blank in q is content, the comment in c is not; f is empty too but has no div above it.
  EXPECT_EQ(Matched("div :empty"), "p c");
  host_.target = ById("f");
  EXPECT_EQ(Matched(":target"), "f");
}

TEST_F(SelectorMatchTest, PendingStackIsBoundedAndEmptyBetweenMatches) {
  std::string text = "<span id=s></span>";
  for (int i = 0; i < 60; ++i) text = "<div>" + text + "</div>";
  Load(text);
  std::string selector = "span";
  for (int i = 0; i < 60; ++i) selector = "div:hover > " + selector;
  uint32_t dependencies = 0;
  // All 60 steps fit but for the hover state, so 60 elements could be noted while the stack takes
  // CAPACITY. The bit is reported all the same.
  EXPECT_FALSE(Matches(selector, ById("s"), &dependencies));
  EXPECT_EQ(dependencies, SELECTOR_DEPENDS_HOVER);
  EXPECT_EQ(style_module_.PendingDependencies()->Height(), 0);
  int marked = 0;
  for (MarkupNode* element : Elements())
    marked += element->HasState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT);
  // Equality needs a CAPACITY of 60 or less; a larger one calls for a deeper page.
  EXPECT_EQ(marked, StylePendingDependencies::CAPACITY);
}

// Each (compound, element) pair is tested once: the focus tests ask the
// host once per pair, so four compounds over n siblings ask at most 4n.
TEST_F(SelectorMatchTest, SiblingAndDescendantBacktrackingIsBounded) {
  std::string text = "<div id=r>";
  for (int i = 0; i < 2000; ++i) text += "<i></i>";
  text += "<b id=b></b></div>";
  Load(text);
  host_.clickable_asks = 0;
  // With no u to be found, plain backtracking could try some 1.3 billion ways to place three i
  // compounds on 2000 siblings.
  EXPECT_FALSE(Matches("u:focus ~ i:focus ~ i:focus ~ i:focus ~ b", ById("b")));
  // 2000 i elements and b, so 8004 questions at most.
  EXPECT_LE(host_.clickable_asks, 4 * 2001);

  std::string deep = "<em id=e></em>";
  for (int i = 0; i < 500; ++i) deep = "<span>" + deep + "</span>";
  Load(deep);
  std::string chain = "em";
  for (int i = 0; i < 30; ++i) chain = "span:focus " + chain;
  chain = "u " + chain;
  host_.clickable_asks = 0;
  EXPECT_FALSE(Matches(chain, ById("e")));
  EXPECT_LE(host_.clickable_asks, 30 * 501);
}

// Selectors whose compounds above the subject need names are turned down
// at once when no ancestor has them, and never when one has: compounds
// past a sibling combinator are siblings, not ancestors; quirks mode folds
// the names' case; tag names of unknown elements count; chains deeper
// than the names are kept for still match.
TEST_F(SelectorMatchTest, AncestorNamesTurnDownOnlySelectorsNoAncestorCouldHave) {
  const std::string page =
      "<div id=top class='Outer wide'><section id=s><p id=a class=x><span id=t>t</span></p>"
      "<p id=b></p></section></div><ul><li id=l><em id=e></em></li></ul>"
      "<custom-el id=c><i id=i></i></custom-el><div class=deep>" +
      [] {
        std::string deep = "<em id=d></em>";
        for (int i = 0; i < 200; ++i) deep = "<span>" + deep + "</span>";
        return deep;
      }() +
      "</div>";
  // In "#top .x ~ #b" only #top has to be an ancestor; .x is a sibling of b and must not be looked
  // for above it. ".Outer" and ".outer" differ in standards mode, while the quirks rows match in
  // capitals.
  const struct {
    bool quirks;
    const char* selector;
    const char* matched;
  } rows[] = {
      {false, ".Outer span", "t"},
      {false, ".outer span#t", ""},
      {false, "#top > section p.x > span", "t"},
      {false, "div.wide #t", "t"},
      {false, ".x + p", "b"},
      {false, "#top .x ~ #b", "b"},
      {false, "div p + p", "b"},
      {false, ".x + p span", ""},
      {false, "ul > li em", "e"},
      {false, "div em#e", ""},
      {false, "custom-el i", "i"},
      {false, "body .deep em", "d"},
      {false, ".nowhere em", ""},
      {true, ".OUTER #t", "t"},
      {true, "#TOP SPAN#t", "t"},
      {true, "DIV.WIDE > SECTION #b", "b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.selector);
    Load(page, row.quirks);
    EXPECT_EQ(Matched(row.selector), row.matched);
  }
  // A state test on the way up is never asked where a name is missing.
  Load(page);
  host_.clickable_asks = 0;
  // No ancestor of t has the class none, so the focus state is not asked; x is on the paragraph
  // that holds t, so there it is.
  EXPECT_FALSE(Matches(":focus.none span", ById("t")));
  EXPECT_EQ(host_.clickable_asks, 0);
  EXPECT_FALSE(Matches(":focus.x span", ById("t")));
  EXPECT_GT(host_.clickable_asks, 0);
}

// An id a script gives an element is matched as a parsed one; one of
// another namespace is no id, and a removed one matches no more.
TEST_F(SelectorMatchTest, IdsSetByScriptsAreMatched) {
  Load("<div id=a></div><p></p><span></span>");
  const DocumentContext context{document_.get(), document_->State()};
  MarkupNode* p = nullptr;
  MarkupNode* span = nullptr;
  for (MarkupNode* element : Elements()) {
    if (element->IsType(HTML_ELEMENT_P, XML_NS_TYPE_HTML)) p = element;
    if (element->IsType(HTML_ELEMENT_SPAN, XML_NS_TYPE_HTML)) span = element;
  }
  ASSERT_TRUE(p && span);
  // Namespace 0 stands for none, which makes this the real id; the attribute given to span has the
  // same name in urn:o.
  ASSERT_EQ(p->SetAttributeByNameFromScript(context, u"id", 0, u"n"), STATUS_OK);
  const int32_t other = MarkupNode::FindOrAddNamespace(u"urn:o", u"o");
  ASSERT_EQ(span->SetAttributeByNameFromScript(context, u"id", other, u"o"), STATUS_OK);
  EXPECT_EQ(Matched("#n"), "n");
  EXPECT_EQ(Matched("p#n"), "n");
  EXPECT_EQ(Matched("#o"), "");
  ASSERT_EQ(p->SetAttributeByNameFromScript(context, u"id", 0, u"m"), STATUS_OK);
  EXPECT_EQ(Matched("#n"), "");
  EXPECT_EQ(Matched("#m"), "m");
  ASSERT_EQ(ById("a")->RemoveAttributeFromScript(context, u"id", 0), STATUS_OK);
  EXPECT_EQ(Matched("#a"), "");
}

TEST_F(SelectorMatchTest, NamespacedTypeTests) {
  Load("<div id=d></div>");
  MarkupNode* d = ById("d");
  // An element of the SVG namespace, as the XML parser would make it.
  MarkupNode* svg = MarkupNode::Create();
  ASSERT_NE(svg, nullptr);
  svg->SetType(LookupSvgTagCode(u"svg"));
  svg->SetNamespaceIndex(XML_NS_INDEX_SVG);
  // Placed under d, so that the sixth selector, div > s|*, finds a div as its parent.
  static_cast<TreeNode*>(svg)->AppendTo(d);
  // The list gives six selectors, numbered 0 to 5 in rows. |div asks for no namespace and misses
  // d, an HTML element; *|div and plain div take any, as no default namespace is declared; s|div
  // has the right name in the wrong namespace.
  const SelectorParseTarget& target = Parse(
      "@namespace s url(http://www.w3.org/2000/svg); s|svg, |div, *|div, div, s|div, div > s|*");
  ASSERT_EQ(target.SelectorCount(), 6);
  const struct {
    int selector;
    MarkupNode* element;
    bool matches;
  } rows[] = {
      {0, svg, true}, {0, d, false}, {1, d, false},  {2, d, true},
      {3, d, true},   {4, d, false}, {5, svg, true},
  };
  for (const auto& row : rows) {
    uint32_t dependencies = 0;
    EXPECT_EQ(StyleSelector::Match(target.SelectorAt(row.selector), &context_, row.element,
                                   &dependencies),
              row.matches)
        << row.selector;
  }
}

}  // namespace

namespace {

class DocumentMatchHostTest : public selector_test::MatchFixture {};

// The document's own host: loading from the parse state, links from href.
TEST_F(DocumentMatchHostTest, AnswersFromTheDocument) {
  Load("<a id=l href=x>x</a><a id=n>y</a><div id=d></div>");
  StyleDocumentMatchHost host(document_->State());
  EXPECT_TRUE(host.IsRootReady());
  EXPECT_TRUE(host.IsClickable(ById("l")));
  EXPECT_FALSE(host.IsClickable(ById("n")));
  EXPECT_EQ(host.GetAnchorUrl(ById("d")), nullptr);
  EXPECT_EQ(host.GetAnchorUrl(ById("n")), nullptr);
  EXPECT_FALSE(document_->State()->IncrementalLayout());
  host.StartIncrementalLayout();
  EXPECT_TRUE(document_->State()->IncrementalLayout());
  host.SetTargetElement(ById("d"));
  // Set after Load, which would put the double back; host is local, so no match may follow its
  // end.
  context_.host = &host;
  EXPECT_EQ(Matched(":target"), "d");
  EXPECT_EQ(Matched("a:link"), "");
}

}  // namespace
