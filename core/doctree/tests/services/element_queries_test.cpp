// The read-only questions an element answers: namespaces in scope from its
// declarations, identity and advisory texts, links, positions in a subtree
// and the frameset lists.
#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/element_attribute_iterator.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/services/multi_length_entry.h"
#include "core/doctree/testing/document_service_doubles.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace {

using doctree_testing::CallLog;
using doctree_testing::SvgElementServicesDouble;
using doctree_testing::WmlWindowDouble;
using tree_builder_test::Narrow;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// Codes of the xml namespace and XLink the queries read.
constexpr int32_t XML_LANG_CODE = 9;
constexpr int32_t XML_ID_CODE = 8;
constexpr int32_t XLINK_TITLE_CODE = 10;

// A value that is not there reads as "(null)", which the expectations below use to tell it from an
// empty one.
std::string Text(const uni_char* text) {
  if (!text) return "(null)";
  return Narrow(text, static_cast<int32_t>(UniStrLen(text)));
}

class ElementQueriesTest : public doctree_test::DoctreeFixture {
 protected:
  // The kept trees are deleted before the check for returned memory, which would otherwise count
  // them as lost.
  void TearDown() override {
    for (MarkupNode* root : roots_) MarkupNode::DeleteSubtree(root);
    roots_.clear();
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
  // Takes charge of a root until TearDown and returns it, so that it can wrap a creation. It is
  // meant for roots only: a child goes with its parent's subtree and must not be deleted a second
  // time.
  MarkupNode* Keep(MarkupNode* root) {
    roots_.push_back(root);
    return root;
  }
  // The parent's tree owns the new element, so it is not passed to Keep.
  MarkupNode* Child(MarkupNode* parent, int32_t type, int32_t namespace_index) {
    MarkupNode* node = Element(type, namespace_index);
    node->TreeNode::AppendTo(parent);
    return node;
  }
  // An owned string attribute holding the text as given (it may hold 0s).
  void Set(MarkupNode* element, int32_t code, int32_t namespace_index, std::u16string text, bool id = false) {
    // The element takes the copy over, so it is allocated on its own with room for the terminator.
    // Copying by length keeps a 0 inside the text, which namespace declarations need.
    auto* copy = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
    ASSERT_NE(copy, nullptr);
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = 0;
    ASSERT_GE(element->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(copy), true, namespace_index,
                                    false, true, id, true, false),
              0);
  }
  // xmlns:prefix (or xmlns without a prefix) declaring the URI.
  void Declare(MarkupNode* element, std::u16string prefix, std::u16string uri) {
    // A declaration without a prefix sets the default namespace and gets a different namespace
    // index from one with a prefix.
    const int32_t kind = prefix.empty() ? XML_NS_INDEX_XMLNS : XML_NS_INDEX_XMLNS_PREFIX;
    // Prefix and URI share one value, with a 0 between them: "p" and "u:p" are stored as p, 0, u:p
    // and the closing 0. For the default namespace the value begins with the 0.
    Set(element, declaration_code_++, kind, prefix + u'\0' + uri);
  }
  // Walks from the root in document order, the root included, and asks elements only. Generated
  // elements are found too, so a test can still reach one after marking it.
  static MarkupNode* ById(MarkupNode* root, const char* id) {
    const std::u16string wanted = Wide(id);
    for (TreeNode* walk = root; walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      const uni_char* value = node->IsElement() ? node->GetIdValue() : nullptr;
      if (value && wanted == value) return node;
    }
    return nullptr;
  }

  std::vector<MarkupNode*> roots_;
  // Each declaration its own code, as each has its own name; a
  // declaration is told by its namespace index.
  int32_t declaration_code_ = 2;
};

// Three levels play together: a binds p and the default namespace, b takes p back with an empty
// URI and binds q, and a generated wrapper under b holds a q that must not be seen from c.
TEST_F(ElementQueriesTest, NamespaceLookupsAnswerTheNearestDeclarationInScope) {
  // <a xmlns="u:d" xmlns:p="u:p"> <b xmlns:p="" xmlns:q="u:p"> <c/> ...
  MarkupNode* a = Keep(Element(NODE_TYPE_UNKNOWN_ELEMENT, XML_NS_INDEX_NONE));
  Declare(a, u"", u"u:d");
  Declare(a, u"p", u"u:p");
  MarkupNode* b = Child(a, NODE_TYPE_UNKNOWN_ELEMENT, XML_NS_INDEX_NONE);
  Declare(b, u"p", u"");
  Declare(b, u"q", u"u:p");
  MarkupNode* generated = Child(b, NODE_TYPE_UNKNOWN_ELEMENT, XML_NS_INDEX_NONE);
  generated->SetOrigin(NODE_ORIGIN_LAYOUT);
  Declare(generated, u"q", u"u:hidden");
  MarkupNode* c = Child(generated, NODE_TYPE_UNKNOWN_ELEMENT, XML_NS_INDEX_NONE);

  EXPECT_EQ(Text(c->LookupNamespaceUri(u"p")), "(null)");  // undeclared nearer, though a binds it
  EXPECT_EQ(Text(a->LookupNamespaceUri(u"p")), "u:p");
  EXPECT_EQ(Text(c->LookupNamespaceUri(u"q")), "u:p");  // the generated wrapper's is passed over
  // A null prefix asks for the default namespace, which only a declares.
  EXPECT_EQ(Text(c->LookupNamespaceUri(nullptr)), "u:d");
  EXPECT_EQ(Text(c->LookupNamespaceUri(u"r")), "(null)");
  // Both a's p and b's q are bound to u:p. From c, p has been undeclared on the way, so q is the
  // answer, while a itself answers p.
  EXPECT_EQ(Text(c->LookupPrefix(u"u:p")), "q");
  EXPECT_EQ(Text(a->LookupPrefix(u"u:p")), "p");
  EXPECT_EQ(Text(c->LookupPrefix(u"u:x")), "(null)");

  // -1 stands for two cases: a prefix that is not bound at all, and one that is bound to a URI the
  // registry does not yet hold together with that prefix.
  EXPECT_EQ(c->FindPrefixNamespaceIndex(u"r"), -1);
  EXPECT_EQ(c->FindPrefixNamespaceIndex(u"q"), -1);  // the pair is not registered
  const int32_t index = registry_->Add(0, u"u:p", 3, u"q", 1);
  ASSERT_GT(index, 0);
  // The same question gets an answer once the pair is registered, without any change to the tree.
  EXPECT_EQ(c->FindPrefixNamespaceIndex(u"q"), index);
}

TEST_F(ElementQueriesTest, TheElementsOwnNamespaceAnswersItsPrefix) {
  const int32_t index = registry_->Add(0, u"u:own", 5, u"o", 1);
  ASSERT_GT(index, 0);
  MarkupNode* element = Keep(Element(NODE_TYPE_UNKNOWN_ELEMENT, index));
  Declare(element, u"o", u"u:declared");
  // The element carries a namespace registered with the prefix o and also declares o differently.
  // Its own namespace is answered before its declarations.
  EXPECT_EQ(Text(element->LookupNamespaceUri(u"o")), "u:own");
}

// The id and the class are set between the declarations, so the iterator has to pass over slots at
// the start and in the middle.
TEST_F(ElementQueriesTest, TheIteratorsNextVisitsNamespaceDeclarationsOnly) {
  MarkupNode* element = Keep(Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML));
  Set(element, HTML_ATTRIBUTE_ID, XML_NS_INDEX_HTML, u"x", true);
  Declare(element, u"", u"u:d");
  Set(element, HTML_ATTRIBUTE_CLASS, XML_NS_INDEX_HTML, u"c");
  Declare(element, u"p", u"");
  ElementAttributeIterator iterator;
  iterator.Init(element);
  std::string seen;
  const uni_char* prefix = nullptr;
  const uni_char* uri = nullptr;
  int32_t namespace_index = 0;
  while (iterator.Next(&prefix, &uri, &namespace_index))
    seen += "[" + Text(prefix) + "|" + Text(uri) + "|" + std::to_string(namespace_index) + "]";
  // An absent prefix and an empty URI come back as empty strings, not as null, which would read
  // "(null)". The number is the namespace index, which differs between the default declaration and
  // the one with a prefix.
  EXPECT_EQ(seen, "[|u:d|11][p||10]");
  // Once it has run out, a further call still answers false.
  EXPECT_FALSE(iterator.Next(&prefix, &uri, nullptr));
}

TEST_F(ElementQueriesTest, IdentityAndAdvisoryTexts) {
  MarkupNode* svg = Keep(Element(SVG_ELEMENT_SVG, XML_NS_INDEX_SVG));
  MarkupNode* rect = Child(svg, SVG_ELEMENT_A, XML_NS_INDEX_SVG);
  Set(rect, SVG_ATTRIBUTE_ID, XML_NS_INDEX_SVG, u"plain", true);
  Set(rect, XML_ID_CODE, XML_NS_INDEX_XML, u"xml", true);
  // The xml:id wins although the element's SVG id was set first.
  EXPECT_EQ(Text(rect->GetIdValue()), "xml");
  Set(svg, SVG_ATTRIBUTE_ID, XML_NS_INDEX_SVG, u"one", true);
  EXPECT_EQ(Text(svg->GetIdValue()), "one");

  MarkupNode* div = Keep(Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML));
  Set(div, HTML_ATTRIBUTE_ID, XML_NS_INDEX_HTML, u"first", true);
  Set(div, HTML_ATTRIBUTE_NAME, XML_NS_INDEX_HTML, u"second", true);
  // Both attributes were stored with the id mark; the id attribute, which was set first, is the
  // one answered.
  EXPECT_EQ(Text(div->GetIdValue()), "first");
  // Slots follow the order of setting, so slot 1 is the name. One past the last slot and a
  // negative slot both give null.
  EXPECT_EQ(Text(div->GetAttributeValueAt(1)), "second");
  EXPECT_EQ(Text(div->GetAttributeValueAt(div->SlotCount())), "(null)");
  EXPECT_EQ(Text(div->GetAttributeValueAt(-1)), "(null)");

  TextBuffer buffer;
  Set(svg, SVG_ATTRIBUTE_CLASS, XML_NS_INDEX_SVG, u"stored");
  // The stored class is not used as a fallback: without the service an SVG element has no class
  // text, and with it the service's text is answered instead of the stored one.
  EXPECT_EQ(Text(svg->GetClassValue(&buffer)), "(null)");  // no SVG service
  SvgElementServicesDouble services;
  services.class_text = u"animated";
  module_.SetSvgServices(&services);
  EXPECT_EQ(Text(svg->GetClassValue(&buffer)), "animated");
  // The module only points to the local double, so it is taken out again before the test ends.
  module_.SetSvgServices(nullptr);

  Set(rect, XLINK_TITLE_CODE, XML_NS_INDEX_XLINK, u"linked");
  Set(rect, HTML_ATTRIBUTE_TITLE, XML_NS_INDEX_HTML, u"html");
  // The XLink title comes before an HTML title on the same element.
  EXPECT_EQ(Text(rect->GetTitle(&buffer)), "linked");

  MarkupNode* card = Keep(Element(WML_ELEMENT_CARD, XML_NS_INDEX_WML));
  Set(card, WML_ATTRIBUTE_TITLE, XML_NS_INDEX_WML, u"card");
  // A card's title is not given as an advisory text, while on go the WML title is answered and
  // even wins over the HTML one.
  EXPECT_EQ(Text(card->GetTitle(&buffer)), "(null)");
  MarkupNode* go = Keep(Element(WML_ELEMENT_GO, XML_NS_INDEX_WML));
  Set(go, HTML_ATTRIBUTE_TITLE, XML_NS_INDEX_HTML, u"html");
  EXPECT_EQ(Text(go->GetTitle(&buffer)), "html");
  Set(go, WML_ATTRIBUTE_TITLE, XML_NS_INDEX_WML, u"wml");
  EXPECT_EQ(Text(go->GetTitle(&buffer)), "wml");
}

TEST_F(ElementQueriesTest, LanguageAndUnselectableAndSvgParentAttributes) {
  MarkupNode* p = Keep(Element(HTML_ELEMENT_P, XML_NS_INDEX_HTML));
  Set(p, HTML_ATTRIBUTE_LANG, XML_NS_INDEX_HTML, u"fr");
  MarkupNode* wrapper = Child(p, HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  wrapper->SetOrigin(NODE_ORIGIN_LAYOUT);
  Set(wrapper, HTML_ATTRIBUTE_LANG, XML_NS_INDEX_HTML, u"generated");
  MarkupNode* span = Child(wrapper, HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  TextBuffer buffer;
  // Plain parent links: the generated wrapper answers too.
  EXPECT_EQ(Text(span->GetLanguage(&buffer)), "generated");
  EXPECT_EQ(Text(p->GetLanguage(&buffer)), "fr");
  Set(span, XML_LANG_CODE, XML_NS_INDEX_XML, u"de");
  // The element's own xml:lang ends the search before any parent is asked.
  EXPECT_EQ(Text(span->GetLanguage(&buffer)), "de");
  EXPECT_EQ(Text(Keep(Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML))->GetLanguage(&buffer)), "(null)");

  // Only the word "on" counts, in either case; "true" and the empty text do not. The first entry
  // spells out the pair type and the others follow it.
  for (const auto& [value, expected] : {std::pair{u"ON", true}, {u"on", true}, {u"true", false}, {u"", false}}) {
    MarkupNode* element = Keep(Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML));
    Set(element, HTML_ATTRIBUTE_UNSELECTABLE, XML_NS_INDEX_HTML, value);
    EXPECT_EQ(element->IsUnselectable(), expected) << Text(value);
  }

  MarkupNode* svg = Keep(Element(SVG_ELEMENT_SVG, XML_NS_INDEX_SVG));
  Set(svg, SVG_ATTRIBUTE_CONTENT_SCRIPT_TYPE, XML_NS_INDEX_SVG, u"text/ecmascript");
  MarkupNode* script = Child(svg, SVG_ELEMENT_SCRIPT, XML_NS_INDEX_SVG);
  MarkupNode* a = Child(svg, SVG_ELEMENT_A, XML_NS_INDEX_SVG);
  // Its parent a has no such attribute, and the search does not go on to the svg above it.
  MarkupNode* inner = Child(a, SVG_ELEMENT_SCRIPT, XML_NS_INDEX_SVG);
  EXPECT_EQ(Text(script->GetSvgParentAttribute(SVG_ATTRIBUTE_CONTENT_SCRIPT_TYPE, &buffer)), "text/ecmascript");
  // Only SVG-range parents are passed through, and an SVG a is an element.
  EXPECT_EQ(Text(inner->GetSvgParentAttribute(SVG_ATTRIBUTE_CONTENT_SCRIPT_TYPE, &buffer)), "(null)");
}

TEST_F(ElementQueriesTest, LinksAskTheWmlContextAndTheSvgServiceWhenThereIsOne) {
  MarkupNode* a = Keep(Element(HTML_ELEMENT_A, XML_NS_INDEX_HTML));
  Set(a, HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, u"page.html");
  MarkupNode* div = Keep(Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML));
  Set(div, HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, u"not-a-link");
  TextBuffer buffer;
  EXPECT_EQ(Text(a->GetAnchorHref(nullptr, false, &buffer)), "page.html");
  // An href on an element that is no link is ignored by both queries.
  EXPECT_EQ(Text(div->GetAnchorHref(nullptr, false, &buffer)), "(null)");
  EXPECT_EQ(Text(a->GetLinkTargetText(nullptr, &buffer)), "page.html");
  EXPECT_EQ(Text(div->GetLinkTargetText(nullptr, &buffer)), "(null)");

  CallLog log;
  // A window double made with false leaves the anchor's own href in force, and the log stays
  // empty.
  WmlWindowDouble without(&log, false);
  EXPECT_EQ(Text(a->GetAnchorHref(&without, true, &buffer)), "page.html");
  WmlWindowDouble window(&log, true);
  window.task_url = u"http://h/task";
  window.task_url_escaped = u"http://h/task%20";
  // With a WML context the task's URL replaces the href. GetAnchorHref was called with true and
  // gets the escaped form, while GetLinkTargetText gets the plain one.
  EXPECT_EQ(Text(a->GetAnchorHref(&window, true, &buffer)), "http://h/task%20");
  EXPECT_EQ(Text(a->GetLinkTargetText(&window, &buffer)), "http://h/task");
  // The context is asked for a div as well, so even an element that is no link gets the task's
  // URL.
  EXPECT_EQ(Text(div->GetLinkTargetText(&window, &buffer)), "http://h/task");
  // Exactly three calls were logged, so neither the calls without a window nor the one with the
  // first double asked for a task.
  EXPECT_EQ(log.text, "task-escaped:<a> task:<a> task:<div>");

  MarkupNode* svg_a = Keep(Element(SVG_ELEMENT_A, XML_NS_INDEX_SVG));
  // An SVG link has no target text of its own; it comes entirely from the service.
  EXPECT_EQ(Text(svg_a->GetLinkTargetText(nullptr, &buffer)), "(null)");
  SvgElementServicesDouble services;
  services.link_url = u"http://h/svg";
  module_.SetSvgServices(&services);
  EXPECT_EQ(Text(svg_a->GetLinkTargetText(nullptr, &buffer)), "http://h/svg");
  module_.SetSvgServices(nullptr);

  const uni_char* const* names = nullptr;
  const uni_char* const* values = nullptr;
  EXPECT_EQ(div->GetParamList(&names, &values), 0);
  EXPECT_EQ(names, nullptr);
  // Starting at -1 shows that the call writes both values, which are 0 when no position was saved.
  int32_t x = -1;
  int32_t y = -1;
  div->GetSavedScrollPosition(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// Entries are counted from 0. A star alone means 1 relative, a fraction is cut off (2.5 gives 2),
// and text after the number is ignored ("12 px" is 12 pixels). A comma at the end opens no further
// entry. An unreadable entry between others counts as 0 pixels, but a list made of nothing else
// has no entry at all.
TEST_F(ElementQueriesTest, MultiLengthEntries) {
  struct Row {
    const char* text;
    int32_t n;
    bool exists;
    int32_t value;
    int32_t unit;
  } rows[] = {
      {"*,*", 0, true, 1, MULTI_LENGTH_RELATIVE},
      {"*,*", 1, true, 1, MULTI_LENGTH_RELATIVE},
      {"*,*", 2, false, 0, 0},
      {"", 0, false, 0, 0},
      {"50%,*", 0, true, 50, MULTI_LENGTH_PERCENT},
      {"50%,*", 1, true, 1, MULTI_LENGTH_RELATIVE},
      {"1*, 2*, 100", 2, true, 100, MULTI_LENGTH_PIXELS},
      {"1*,", 1, false, 0, 0},
      {"1*,x,3", 1, true, 0, MULTI_LENGTH_PIXELS},
      {"1*,x,3", 2, true, 3, MULTI_LENGTH_PIXELS},
      {"x", 0, false, 0, 0},
      {" 2.5 *", 0, true, 2, MULTI_LENGTH_RELATIVE},
      {"12 px", 0, true, 12, MULTI_LENGTH_PIXELS},
  };
  for (const Row& row : rows) {
    const std::u16string text = Wide(row.text);
    int32_t value = 0;
    int32_t unit = 0;
    ASSERT_EQ(ParseMultiLengthEntry(text.c_str(), row.n, &value, &unit), row.exists) << row.text << " " << row.n;
    // The value and the unit are looked at only when the entry exists.
    if (!row.exists) continue;
    EXPECT_EQ(value, row.value) << row.text << " " << row.n;
    EXPECT_EQ(unit, row.unit) << row.text << " " << row.n;
  }
}

TEST_F(ElementQueriesTest, FramesetListsAreReadOfFramesetsOnly) {
  struct Row {
    const char* markup;
    int32_t rows;
    int32_t cols;
  } rows[] = {
      {"<frameset rows=\"*,*\" cols=\"10,20%,*\">", 2, 3},
      {"<frameset rows=\"\">", 0, 0},
      {"<frameset rows=\"1*,\">", 1, 0},
  };
  for (const Row& row : rows) {
    TreeFeeder feeder;
    feeder.Feed(Wide(row.markup), false);
    MarkupNode* frameset = feeder.Root()->FindFirstOfType(HTML_ELEMENT_FRAMESET, XML_NS_TYPE_HTML);
    ASSERT_NE(frameset, nullptr) << row.markup;
    // The counts follow the same rules as single entries: "1*," is one row, and a missing or empty
    // list is 0.
    EXPECT_EQ(frameset->CountFramesetRows(), row.rows) << row.markup;
    EXPECT_EQ(frameset->CountFramesetCols(), row.cols) << row.markup;
  }
  TreeFeeder feeder;
  feeder.Feed(u"<frameset cols=\"10,20%,*\"></frameset>", false);
  MarkupNode* frameset = feeder.Root()->FindFirstOfType(HTML_ELEMENT_FRAMESET, XML_NS_TYPE_HTML);
  int32_t value = 0;
  int32_t unit = 0;
  // Entry 1 is the second column, 20%. Asking for a row fails because this frameset has no rows
  // attribute.
  ASSERT_TRUE(frameset->GetFramesetColEntry(1, &value, &unit));
  EXPECT_EQ(value, 20);
  EXPECT_EQ(unit, MULTI_LENGTH_PERCENT);
  EXPECT_FALSE(frameset->GetFramesetRowEntry(0, &value, &unit));
  MarkupNode* div = Keep(Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML));
  Set(div, HTML_ATTRIBUTE_ROWS, XML_NS_INDEX_HTML, u"*,*");
  // The div holds a list that would count as 2, but it is no frameset.
  EXPECT_EQ(div->CountFramesetRows(), 0);
}

TEST_F(ElementQueriesTest, PositionsInTheNonGeneratedSubtreeGoBothWays) {
  TreeFeeder feeder;
  feeder.Feed(u"<div id=r><p id=a>x<b id=b></b></p><span id=g><i id=c></i></span><a id=d href=1></a>"
              u"<map><area id=e></map><a id=f></a></div>", false);
  MarkupNode* root = ById(feeder.Root(), "r");
  ASSERT_NE(root, nullptr);
  // A generated wrapper is not counted; its child stands in its place.
  ById(root, "g")->SetOrigin(NODE_ORIGIN_LAYOUT);
  // Positions start at 1 with the root itself. The nulls hold the places of nodes without an id:
  // the text "x" at 3 and the map at 7. The last anchor, f, is the ninth and is not listed.
  const char* order[] = {"r", "a", nullptr, "b", "c", "d", nullptr, "e"};
  int32_t position = 0;
  for (const char* id : order) {
    ++position;
    if (!id) continue;
    bool found = false;
    // The count includes the element looked for, so the same number given to FindNthNode leads
    // back to it.
    EXPECT_EQ(root->CountNodesUpTo(ById(root, id), &found), position) << id;
    EXPECT_TRUE(found) << id;
    int32_t counter = 0;
    EXPECT_EQ(root->FindNthNode(position, &counter), ById(root, id)) << id;
  }
  bool found = false;
  // The generated wrapper is never met, so the count runs through the whole subtree: 9 nodes and
  // not found.
  EXPECT_EQ(root->CountNodesUpTo(ById(root, "g"), &found), 9);
  EXPECT_FALSE(found);
  int32_t counter = 0;
  EXPECT_EQ(root->FindNthNode(10, &counter), nullptr);
  // The counter keeps the number of nodes passed. It has to start at 0, and here it shows that the
  // search for the tenth ended after 9.
  EXPECT_EQ(counter, 9);

  EXPECT_TRUE(ById(root, "c")->HasAncestorOfType(HTML_ELEMENT_DIV));
  EXPECT_FALSE(ById(root, "c")->HasAncestorOfType(HTML_ELEMENT_SPAN));  // generated
  // Type and namespace must both match. The element is found inside the generated wrapper all the
  // same.
  EXPECT_EQ(root->FindFirstOfType(HTML_ELEMENT_I, XML_NS_TYPE_HTML), ById(root, "c"));
  EXPECT_EQ(root->FindFirstOfType(HTML_ELEMENT_I, XML_NS_TYPE_SVG), nullptr);

  // Going forward the order is d, e, f: areas count like anchors, and f counts although it has no
  // href. After the last one comes null, with no return to the start.
  EXPECT_EQ(root->FindNextAnchorOrArea(true, root), ById(root, "d"));
  EXPECT_EQ(ById(root, "d")->FindNextAnchorOrArea(true, root), ById(root, "e"));
  EXPECT_EQ(ById(root, "e")->FindNextAnchorOrArea(true, root), ById(root, "f"));
  EXPECT_EQ(ById(root, "f")->FindNextAnchorOrArea(true, root), nullptr);
  // Backwards from the root the search begins at the end of its subtree, so the first answer is f.
  EXPECT_EQ(root->FindNextAnchorOrArea(false, root), ById(root, "f"));
  EXPECT_EQ(ById(root, "f")->FindNextAnchorOrArea(false, root), ById(root, "e"));
  EXPECT_EQ(ById(root, "e")->FindNextAnchorOrArea(false, root), ById(root, "d"));
  EXPECT_EQ(ById(root, "d")->FindNextAnchorOrArea(false, root), nullptr);

  // The generated wrapper is looked into from behind, which gives c; from c the walk leaves the
  // wrapper again and reaches a. Being first, a has none, and the parent is not offered instead.
  EXPECT_EQ(ById(root, "d")->PrevSiblingNonGenerated(), ById(root, "c"));
  EXPECT_EQ(ById(root, "c")->PrevSiblingNonGenerated(), ById(root, "a"));
  EXPECT_EQ(ById(root, "a")->PrevSiblingNonGenerated(), nullptr);
  // Text nodes count as siblings: before b stands "x".
  EXPECT_EQ(ById(root, "b")->PrevSiblingNonGenerated()->IsText(), true);
}

TEST_F(ElementQueriesTest, PreviousSiblingsEnterGeneratedNodesAndNeverLeaveTheParent) {
  // r( a g4( ) h4( b ) c ): c's previous is b (inside h), b's is a (g is
  // empty and stepped over), a's is none.
  MarkupNode* r = Keep(Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML));
  MarkupNode* a = Child(r, HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  MarkupNode* g = Child(r, HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  g->SetOrigin(NODE_ORIGIN_LAYOUT);
  MarkupNode* h = Child(r, HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  h->SetOrigin(NODE_ORIGIN_LAYOUT);
  MarkupNode* b = Child(h, HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  MarkupNode* c = Child(r, HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  EXPECT_EQ(c->PrevSiblingNonGenerated(), b);
  EXPECT_EQ(b->PrevSiblingNonGenerated(), a);
  EXPECT_EQ(a->PrevSiblingNonGenerated(), nullptr);
  // An element without a parent has no previous sibling either.
  EXPECT_EQ(r->PrevSiblingNonGenerated(), nullptr);
}

TEST_F(ElementQueriesTest, TitleElements) {
  TreeFeeder feeder;
  feeder.Feed(u"<head><title>t</title></head><body>x", false);
  // From the root of an HTML tree the title is found inside the head, below other elements.
  MarkupNode* title = feeder.Root()->FindTitleElement();
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->IsType(HTML_ELEMENT_TITLE, XML_NS_TYPE_HTML));
  EXPECT_EQ(title->GetMarkupDocument(), nullptr);  // a root that holds no document

  MarkupNode* svg = Keep(Element(SVG_ELEMENT_SVG, XML_NS_INDEX_SVG));
  // The nested title belongs to this element, which is itself a child of the svg.
  MarkupNode* g = Child(svg, SVG_ELEMENT_A, XML_NS_INDEX_SVG);
  Child(g, SVG_ELEMENT_TITLE, XML_NS_INDEX_SVG);
  // Subtrees are stepped over: a title inside g is not the svg's.
  EXPECT_EQ(svg->FindTitleElement(), nullptr);
  MarkupNode* own = Child(svg, SVG_ELEMENT_TITLE, XML_NS_INDEX_SVG);
  // Only a title that is a direct child answers, here the one added after the element with the
  // nested title.
  EXPECT_EQ(svg->FindTitleElement(), own);
}

}  // namespace
