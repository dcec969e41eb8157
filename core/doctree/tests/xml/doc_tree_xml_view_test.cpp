// The tree view over the document tree: walks, the node test, attribute
// and namespace lists, string values and ids, over trees that the HTML
// parser and the XML reader built, compared with python3's minidom where it
// can answer.
#include "core/doctree/xml/doc_tree_xml_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/script_attr_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/doctree/tests/xml/xml_tree_sink.h"
#include "core/url/resource/content_codes.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_registry.h"
#include "testing/one_shot_oracle.h"

namespace {

using doctree_xml_test::XmlTreeSink;
using document_test::KindPage;
using tree_builder_test::Wide;

// UTF-16 as UTF-8, as python writes it.
std::string Text(const uni_char* text) {
  // A missing text prints as "(null)" and an empty one as "", so expected values can tell the two
  // apart.
  if (!text) return "(null)";
  std::string out;
  for (; *text; ++text) {
    const uint32_t c = *text;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // For U+00E9 the first byte is 0xC0 | 3 = 0xC3 and the second 0x80 | 0x29 = 0xA9, the
      // "\xc3\xa9" that a row further down expects.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The tests keep their pages and views in an inner block and call ExpectAllReturned() after it.
// That call has to come when they are gone, or what they still hold would count as left over.
class DocTreeXmlViewTest : public doctree_test::DoctreeFixture {};

// An XML page: the reader's tokens made into the tree.
struct XmlPage {
  // The text is loaded in the constructor's body, when the sink, the maker and the page have been
  // built.
  explicit XmlPage(const std::u16string& text) : kind(CONTENT_XML, &maker) { kind.Load(text, {}); }
  MarkupDocument& Document() { return kind.document; }
  XmlTreeSink sink{&kind.document};
  XmlReaderParserMaker maker{&sink};
  KindPage kind;
};

// A constructor cannot return a status, so Create's answer is kept in status. A test has to look
// at it before it uses the arrow, which has no view behind it when Create failed.
struct View {
  explicit View(MarkupDocument* document, MarkupNode* node = nullptr) {
    // Without a node the view covers the document. With a node it covers the tree that the node
    // stands in, and start is that node; the document may then be null, as in the test of
    // generated nodes.
    status = DocTreeXmlView::Create(document, &view, &start, node, nullptr, nullptr);
  }
  XmlTreeView* operator->() { return view.get(); }
  Own<XmlTreeView> view;
  // 0 is no node at all. The look-ups and walks use the same value for "nothing found" and "at the
  // end".
  XmlTreeNode start = 0;
  Status status = STATUS_OK;
};

// One line a node: element names as {uri}prefix:local, text as "text".
std::string Describe(XmlTreeView* view, XmlTreeNode node) {
  // Lets a test describe the result of a look-up without asking first whether there was one.
  if (!node) return "none";
  TextBuffer scratch;
  const uni_char* text = nullptr;
  switch (view->GetNodeType(node)) {
    case XML_TREE_ROOT:
      return "/";
    case XML_TREE_ELEMENT: {
      XmlPrefixedName name;
      view->GetName(&name, node);
      // An element in no namespace has a null URI and is written bare, as "y"; one in urn:a under
      // the prefix a is "{urn:a}a:x".
      std::string out = name.Uri() ? "{" + Text(name.Uri()) + "}" : "";
      if (name.Prefix()) out += Text(name.Prefix()) + ":";
      return out + Text(name.Local());
    }
    case XML_TREE_TEXT:
    case XML_TREE_CDATA:
      EXPECT_EQ(view->GetText(&text, node, &scratch), STATUS_OK);
      // Text and CDATA are read in the same way and differ in the label alone, so the expected
      // lists can tell which of the two a walk passed.
      return (view->GetNodeType(node) == XML_TREE_CDATA ? "cdata:" : "text:") + Text(text);
    case XML_TREE_COMMENT:
      EXPECT_EQ(view->GetText(&text, node, &scratch), STATUS_OK);
      return "comment:" + Text(text);
    case XML_TREE_PROCESSING_INSTRUCTION:
      EXPECT_EQ(view->GetText(&text, node, &scratch), STATUS_OK);
      // Target and data are joined by an equals sign: <?go now?> gives "pi:go=now".
      return "pi:" + Text(view->GetPiTarget(node)) + "=" + Text(text);
    default:
      return "doctype";
  }
}

// The nodes from the root in document order that pass the view's test.
// The first element of the tag name, in document order; null when none.
MarkupNode* ElementNamed(MarkupDocument& document, const char* name) {
  // Goes through the document's own nodes and not through a view, so no filter has a say. The name
  // is the local one: the DTD test below finds s:e by "e".
  for (TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsElement() && Text(node->GetTagName()) == name) return node;
  }
  return nullptr;
}

// The element the view finds by the ID, described; "none" when none.
std::string DescribeById(View& view, const char16_t* id) {
  // An ID without an element is not an error: the status is STATUS_OK, found is 0, and the answer
  // reads "none".
  XmlTreeNode found = 0;
  EXPECT_EQ(view->GetElementById(&found, id), STATUS_OK);
  return Describe(view.view.get(), found);
}

std::vector<std::string> Walk(XmlTreeView* view, XmlTreeNode from) {
  // Begins after the given node, which is therefore not in the list itself, and passes what the
  // filters set on the view at that moment let through. A test sets its filters, walks and then
  // clears them.
  std::vector<std::string> out;
  for (XmlTreeNode node = view->GetNextInDocument(from); node; node = view->GetNextInDocument(node))
    out.push_back(Describe(view, node));
  return out;
}

// The elements below top that the walk's names take, by the walk that sets
// no filter.
std::vector<std::string> NamedWalk(XmlTreeView* view, XmlTreeNameWalk* walk, XmlTreeNode top) {
  std::vector<std::string> out;
  XmlTreeNode node = top;
  for (;;) {
    // The current node goes in by value and the next one comes back through the pointer, so one
    // variable carries the walk. The top node bounds the walk and is not in the list.
    EXPECT_EQ(view->GetNextNamedDescendant(&node, walk, node, top), STATUS_OK);
    if (!node) return out;
    out.push_back(Describe(view, node));
  }
}

// Each element in document order with its attributes (specified, all
// forms) and in-scope namespaces, both sorted since their order is the
// view's own, then its string value.
std::string DumpElements(XmlTreeView* view) {
  std::string out;
  // Filters that the caller had set are dropped here and not brought back: the view is without
  // filters when the dump returns.
  view->ClearFilters();
  view->SetTypeFilter(XML_TREE_ELEMENT, false);
  TextBuffer scratch;
  // The walk starts after the root, which has no name or attributes to list.
  for (XmlTreeNode node = view->GetNextInDocument(view->GetRoot(0)); node;
       node = view->GetNextInDocument(node)) {
    out += Describe(view, node) + "\n";
    std::vector<std::string> attributes;
    // With both switches off the list also holds the namespace declarations, which minidom counts
    // among an element's attributes.
    XmlTreeAttributeList* list = view->GetAttributes(node, false, false);
    for (int32_t i = 0; i < list->Count(); ++i) {
      XmlPrefixedName name;
      const uni_char* value = nullptr;
      bool id = false;
      bool specified = false;
      EXPECT_EQ(list->Get(i, &name, &value, &id, &specified, &scratch), STATUS_OK);
      // The prefix is left out, here as in the script: the namespace and the local name say which
      // attribute it is.
      std::string uri = name.Uri() ? "{" + Text(name.Uri()) + "}" : "";
      attributes.push_back("  @" + uri + Text(name.Local()) + "=" + Text(value) + "\n");
    }
    std::sort(attributes.begin(), attributes.end());
    for (const std::string& line : attributes) out += line;
    std::vector<std::string> namespaces;
    XmlTreeNamespaceList* in_scope = nullptr;
    EXPECT_EQ(view->GetNamespaces(&in_scope, node), STATUS_OK);
    for (int32_t i = 0; i < in_scope->Count(); ++i) {
      const uni_char* uri = nullptr;
      const uni_char* prefix = nullptr;
      in_scope->Get(i, &uri, &prefix);
      // A null prefix is the default namespace; "#default" is the key the script uses for it.
      namespaces.push_back("  ns " + (prefix ? Text(prefix) : std::string("#default")) + "=" +
                           Text(uri) + "\n");
      // Looking up the pair just read has to give back its own index, which also shows that the
      // list holds no pair twice.
      EXPECT_EQ(view->IndexOfNamespace(node, uri, prefix), i);
    }
    std::sort(namespaces.begin(), namespaces.end());
    for (const std::string& line : namespaces) out += line;
    const uni_char* value = nullptr;
    // The text of the nodes below the element, CDATA included, joined in document order, which the
    // script builds from its own walk.
    EXPECT_EQ(view->GetStringValue(&value, node, &scratch), STATUS_OK);
    out += "  value=" + Text(value) + "\n";
  }
  view->ClearFilters();
  return out;
}

// The same dump from minidom's tree.
constexpr const char* MINIDOM_DUMP = R"PY(
import sys, xml.dom.minidom as m
XMLNS = 'http://www.w3.org/2000/xmlns/'
doc = m.parse(sys.argv[1] + '/page.xml')
def scope(e):
    found = {'xml': 'http://www.w3.org/XML/1998/namespace'}
    chain = []
    while e is not None and e.nodeType == e.ELEMENT_NODE:
        chain.append(e)
        e = e.parentNode
    for el in reversed(chain):
        for a in el.attributes.values():
            if a.namespaceURI == XMLNS:
                key = '#default' if a.prefix is None else a.localName
                if a.value: found[key] = a.value
                else: found.pop(key, None)
    return found
def text(e):
    return ''.join(n.data for n in walk(e) if n.nodeType in (n.TEXT_NODE, n.CDATA_SECTION_NODE))
def walk(n):
    for c in n.childNodes:
        yield c
        yield from walk(c)
out = []
for e in walk(doc):
    if e.nodeType != e.ELEMENT_NODE: continue
    name = ('{%s}' % e.namespaceURI if e.namespaceURI else '') + (e.prefix + ':' if e.prefix else '') + e.localName
    out.append(name + '\n')
    attributes = []
    for a in e.attributes.values():
        uri = '{%s}' % a.namespaceURI if a.namespaceURI else ''
        attributes.append('  @' + uri + (a.localName or a.name) + '=' + (a.value or '') + '\n')
    out += sorted(attributes)
    out += sorted('  ns %s=%s\n' % (k, v) for k, v in scope(e).items())
    out.append('  value=' + text(e) + '\n')
sys.stdout.write(''.join(out))
)PY";

// The document binds urn:a to two prefixes and the SVG namespace to a prefix and to the default,
// and takes the default namespace away again with xmlns="". The line breaks between the children
// of r are text nodes that the expected lists count. It is kept to ASCII, since one test turns it
// into bytes unit by unit.
constexpr const char16_t* NAMESPACED = uR"(<?xml version="1.0"?>
<r xmlns="urn:d" xmlns:a="urn:a" id="top">
<a:x a:k="1" k="2"><!--note--><?go now?>one<![CDATA[<two>]]></a:x>
<y xmlns="" xmlns:b="urn:a"><b:x xml:lang="en">three</b:x><z/></y>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:s="http://www.w3.org/2000/svg"><rect id="r1"/><s:rect/></svg>
</r>)";

// Dumps the same document twice, once through the view and once in python, and compares the two
// texts whole.
TEST_F(DocTreeXmlViewTest, ElementsAttributesAndNamespacesAgreeWithMinidom) {
  {
    XmlPage page(NAMESPACED);
    View view(&page.Document());
    ASSERT_EQ(view.status, STATUS_OK);
    EXPECT_TRUE(view->IsXml());
    const std::string ours = DumpElements(view.view.get());
    nimbo_testing::OneShotOracle oracle;
    std::string bytes;
    // One byte for one unit is right because the text is pure ASCII.
    for (char16_t c : std::u16string(NAMESPACED)) bytes.push_back(static_cast<char>(c));
    // The script opens page.xml in the directory it is given, so the file's name here and in the
    // script have to agree.
    ASSERT_TRUE(oracle.RunPython(MINIDOM_DUMP, {{"page.xml", bytes}})) << oracle.Error();
    // Attributes and namespaces were sorted on both sides, so a difference here is one of content
    // or of element order.
    EXPECT_EQ(ours, oracle.Output());
  }
  ExpectAllReturned();
}

TEST_F(DocTreeXmlViewTest, EveryNodeComesInDocumentOrderBackwardsAndForwards) {
  {
    XmlPage page(NAMESPACED);
    View view(&page.Document());
    ASSERT_EQ(view.status, STATUS_OK);
    // White space between elements is text the walk passes too.
    view->SetTypeFilter(XML_TREE_TEXT, true);
    const XmlTreeNode root = view->GetRoot(0);
    // The second argument of the type filter lets CDATA sections pass as text, so "<two>" is in
    // the list; the next test sets it to false and gets the text without it.
    const std::vector<std::string> texts = Walk(view.view.get(), root);
    // Four of the seven are the line breaks inside r: before a:x, after it, after y and after svg.
    EXPECT_EQ(texts, (std::vector<std::string>{"text:\n", "text:one", "cdata:<two>", "text:\n", "text:three",
                                               "text:\n", "text:\n"}));
    view->ClearFilters();
    std::vector<XmlTreeNode> forwards;
    // This walk starts with the root itself, so that it can be compared with the backward walk,
    // which ends with the root.
    for (XmlTreeNode node = root; node; node = view->GetNextInDocument(node)) forwards.push_back(node);
    std::vector<XmlTreeNode> backwards;
    for (XmlTreeNode node = forwards.back(); node; node = view->GetPreviousInDocument(node))
      backwards.push_back(node);
    // Reversed, the backward walk must give the same nodes: neither direction may skip a node or
    // visit one twice.
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(forwards, backwards);
    for (size_t i = 1; i < forwards.size(); ++i) {
      // Preceding is strict, so a node does not precede itself, while a node does count as its own
      // ancestor-or-self. The root is above every node.
      EXPECT_TRUE(view->Precedes(forwards[i - 1], forwards[i]));
      EXPECT_FALSE(view->Precedes(forwards[i], forwards[i - 1]));
      EXPECT_FALSE(view->Precedes(forwards[i], forwards[i]));
      EXPECT_TRUE(view->IsAncestorOrSelf(forwards[i], forwards[i]));
      EXPECT_TRUE(view->IsAncestorOrSelf(root, forwards[i]));
    }
    // The descendant axis of a:x, the following axis after it.
    XmlTreeNode x = view->GetFirstChild(view->GetDocumentElement(root));
    // The first child of r is the line break before a:x, so the element is that child's next
    // sibling.
    x = view->GetNextSibling(x);
    ASSERT_EQ(Describe(view.view.get(), x), "{urn:a}a:x");
    std::vector<std::string> inside;
    // The second argument is the node whose subtree bounds the walk. It stays x while the first
    // moves on, so the walk ends inside a:x and does not run on into y.
    for (XmlTreeNode node = view->GetNextDescendant(x, x); node; node = view->GetNextDescendant(node, x))
      inside.push_back(Describe(view.view.get(), node));
    EXPECT_EQ(inside, (std::vector<std::string>{"comment:note", "pi:go=now", "text:one", "cdata:<two>"}));
    // What follows x starts after its end tag: its own four children are passed over and the line
    // break after it comes first.
    EXPECT_EQ(Describe(view.view.get(), view->GetFollowing(x)), "text:\n");
    // The preceding axis of the z element passes over its ancestors.
    view->SetTypeFilter(XML_TREE_ELEMENT, false);
    XmlTreeNode z = 0;
    // The scan keeps the last match, and the document has one z.
    for (XmlTreeNode node = root; node; node = view->GetNextInDocument(node))
      if (Describe(view.view.get(), node) == "z") z = node;
    ASSERT_NE(z, 0u);
    std::vector<std::string> preceding;
    // The second argument stays z, the node the axis belongs to, so that its ancestors are still
    // known after a step. Both y and r start before z, but they contain it and are left out; b:x
    // and a:x come nearest first.
    for (XmlTreeNode node = view->GetPreceding(z, z); node; node = view->GetPreceding(node, z))
      preceding.push_back(Describe(view.view.get(), node));
    EXPECT_EQ(preceding, (std::vector<std::string>{"{urn:a}b:x", "{urn:a}a:x"}));
    std::vector<std::string> ancestors;
    for (XmlTreeNode node = view->GetAncestor(z); node; node = view->GetAncestor(node))
      ancestors.push_back(Describe(view.view.get(), node));
    // The element filter also holds for ancestors, so the list ends at r and leaves out the
    // document's root.
    EXPECT_EQ(ancestors, (std::vector<std::string>{"y", "{urn:d}r"}));
  }
  ExpectAllReturned();
}

TEST_F(DocTreeXmlViewTest, TheNodeTestPassesWhatEachRowAsks) {
  // A part of the test that is off holds its marker, -1 or null. An empty string is something
  // else: as a uri it means no namespace, as a local name it means whatever name. The expected
  // list of the "no test" row is not read, since that row is compared with the whole walk.
  struct Row {
    const char* what;
    int32_t type;  // -1: type part off
    bool cdata;
    const char16_t* uri;  // null: name part off
    const char16_t* local;
    const char16_t* attribute_uri;  // attribute-name part, when local given
    const char16_t* attribute_local;
    const char16_t* value;  // null: value part off
    std::vector<std::string> expected;
  };
  // The rows keep pointers into this string, so it is declared before them and outlives them.
  const std::u16string svg(XML_SVG_NAMESPACE);
  const Row rows[] = {
      {"no test", -1, false, nullptr, nullptr, nullptr, nullptr, nullptr, {}},
      {"elements", XML_TREE_ELEMENT, false, nullptr, nullptr, nullptr, nullptr, nullptr,
       {"{urn:d}r", "{urn:a}a:x", "y", "{urn:a}b:x", "z", "{http://www.w3.org/2000/svg}svg",
        "{http://www.w3.org/2000/svg}rect", "{http://www.w3.org/2000/svg}s:rect"}},
      {"text without cdata", XML_TREE_TEXT, false, nullptr, nullptr, nullptr, nullptr, nullptr,
       {"text:\n", "text:one", "text:\n", "text:three", "text:\n", "text:\n"}},
      {"cdata only", XML_TREE_CDATA, false, nullptr, nullptr, nullptr, nullptr, nullptr, {"cdata:<two>"}},
      {"comments", XML_TREE_COMMENT, false, nullptr, nullptr, nullptr, nullptr, nullptr, {"comment:note"}},
      {"instructions", XML_TREE_PROCESSING_INSTRUCTION, false, nullptr, nullptr, nullptr, nullptr, nullptr,
       {"pi:go=now"}},
      {"any name of urn:a, either prefix", XML_TREE_ELEMENT, false, u"urn:a", u"", nullptr, nullptr, nullptr,
       {"{urn:a}a:x", "{urn:a}b:x"}},
      {"a name in no namespace", -1, false, u"", u"z", nullptr, nullptr, nullptr, {"z"}},
      {"any name in no namespace", -1, false, u"", u"", nullptr, nullptr, nullptr, {"y", "z"}},
      {"rect under either prefix", -1, false, svg.c_str(), u"rect", nullptr, nullptr, nullptr,
       {"{http://www.w3.org/2000/svg}rect", "{http://www.w3.org/2000/svg}s:rect"}},
      {"a URI never seen", -1, false, u"urn:never", u"", nullptr, nullptr, nullptr, {}},
      {"a star is a name, not a wildcard", -1, false, u"urn:a", u"*", nullptr, nullptr, nullptr, {}},
      {"attribute in urn:a", -1, false, nullptr, nullptr, u"urn:a", u"k", nullptr, {"{urn:a}a:x"}},
      {"attribute without namespace", -1, false, nullptr, nullptr, u"", u"k", nullptr, {"{urn:a}a:x"}},
      {"attribute with its value", -1, false, nullptr, nullptr, u"", u"id", u"r1",
       {"{http://www.w3.org/2000/svg}rect"}},
      {"any attribute of a value", -1, false, nullptr, nullptr, nullptr, nullptr, u"2", {"{urn:a}a:x"}},
      {"a value no attribute has", -1, false, nullptr, nullptr, nullptr, nullptr, u"9", {}},
  };
  {
    XmlPage page(NAMESPACED);
    View view(&page.Document());
    ASSERT_EQ(view.status, STATUS_OK);
    const XmlTreeNode root = view->GetRoot(0);
    view->SetTypeFilter(XML_TREE_ELEMENT, false);
    const std::vector<std::string> elements = Walk(view.view.get(), root);
    view->ClearFilters();
    // The walk without a test, against which the "no test" row and the state after each clear are
    // measured.
    const std::vector<std::string> everything = Walk(view.view.get(), root);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      // Without a copy the view goes on reading the text of the names it was given. Both names are
      // therefore declared inside this loop, where they live until the clear at its end.
      for (bool copy : {false, true}) {
        XmlNsName name;
        XmlNsName attribute;
        if (row.type >= 0) view->SetTypeFilter(row.type, row.cdata);
        if (row.uri) {
          name.SetUriAndLocal(row.uri, row.local);
          // The first call fills in code and index, and the second is given them filled; the
          // answer must not depend on which of the two it was.
          int32_t code = -1;
          int32_t index = -1;
          ASSERT_EQ(view->SetNameFilter(name, copy, &code, &index), STATUS_OK);
          // The caches answer the second time.
          ASSERT_EQ(view->SetNameFilter(name, copy, &code, &index), STATUS_OK);
        }
        if (row.attribute_local) {
          attribute.SetUriAndLocal(row.attribute_uri, row.attribute_local);
          ASSERT_EQ(view->SetAttributeNameFilter(attribute, copy, nullptr, nullptr), STATUS_OK);
        }
        if (row.value) {
          ASSERT_EQ(view->SetAttributeValueFilter(row.value, copy), STATUS_OK);
        }
        const std::vector<std::string> found = Walk(view.view.get(), root);
        // Just the row with nothing switched on takes this branch.
        if (row.type < 0 && !row.uri && !row.attribute_local && !row.value) {
          EXPECT_EQ(found, everything);
        } else {
          EXPECT_EQ(found, row.expected);
        }
        // Matches agrees with the walk, the root passing only without a test.
        EXPECT_EQ(view->Matches(root), found == everything);
        // A row sets just the parts it needs, and parts that are on work together. Without this
        // clear the row before would go on narrowing the next one.
        view->ClearFilters();
        EXPECT_EQ(Walk(view.view.get(), root), everything);
      }
    }
    // The elements are r, a:x, y, b:x, z, svg, rect and s:rect.
    EXPECT_EQ(elements.size(), 8u);
    // The first element child of the root of namespace urn:a skips text,
    // comments and the elements of other namespaces.
    XmlNsName any_a;
    any_a.SetUriAndLocal(u"urn:a", u"");
    view->SetTypeFilter(XML_TREE_ELEMENT, false);
    ASSERT_EQ(view->SetNameFilter(any_a, false, nullptr, nullptr), STATUS_OK);
    const XmlTreeNode document_element = view->GetDocumentElement(root);
    // The look-up of the document element obeys the filters as well: r is in urn:d, so under a
    // filter for urn:a there is none. This is why r is fetched below with the filters cleared.
    EXPECT_EQ(document_element, 0u);
    view->ClearFilters();
    const XmlTreeNode r = view->GetDocumentElement(root);
    view->SetTypeFilter(XML_TREE_ELEMENT, false);
    ASSERT_EQ(view->SetNameFilter(any_a, false, nullptr, nullptr), STATUS_OK);
    EXPECT_EQ(Describe(view.view.get(), view->GetFirstChild(r)), "{urn:a}a:x");
    // The first and the last child are the same node, as a:x is the one child of r in urn:a. The
    // b:x is in that namespace too, but it is a child of y.
    EXPECT_EQ(Describe(view.view.get(), view->GetLastChild(r)), "{urn:a}a:x");
    view->ClearFilters();
    // After a stop node the walk ends just before it.
    XmlTreeNode y = 0;
    for (XmlTreeNode node = root; node; node = view->GetNextInDocument(node))
      if (Describe(view.view.get(), node) == "y") y = node;
    view->SetStopNode(y);
    // The step starts at the node just before y and gives 0 instead of y. The clear on the next
    // line takes the stop away along with the filters, and the same step then reaches y.
    EXPECT_EQ(view->GetNextInDocument(view->GetPreviousInDocument(y)), 0u);
    view->ClearFilters();
    EXPECT_EQ(view->GetNextInDocument(view->GetPreviousInDocument(y)), y);
  }
  ExpectAllReturned();
}

// The markup mixes upper and lower case on purpose, and the filters use yet other spellings; a
// null uri leaves the comparison to the local name.
TEST_F(DocTreeXmlViewTest, HtmlNamesCompareWithoutCase) {
  {
    KindPage page(CONTENT_HTML);
    page.Load(
        u"<!DOCTYPE html><title>t</title><DIV Class=a>one<div "
        u"id=i2>two</div></DIV><svg><rect/></svg>",
        {});
    View view(&page.document);
    ASSERT_EQ(view.status, STATUS_OK);
    EXPECT_FALSE(view->IsXml());
    XmlNsName div;
    div.SetUriAndLocal(nullptr, u"DiV");
    ASSERT_EQ(view->SetNameFilter(div, true, nullptr, nullptr), STATUS_OK);
    const XmlTreeNode root = view->GetRoot(0);
    // Both the DIV and the nested div are found by "DiV".
    EXPECT_EQ(Walk(view.view.get(), root).size(), 2u);
    XmlNsName klass;
    klass.SetUriAndLocal(nullptr, u"CLASS");
    ASSERT_EQ(view->SetAttributeNameFilter(klass, false, nullptr, nullptr), STATUS_OK);
    // The attribute's name is added to the element's name, which is still set: of the two div
    // elements one has a class.
    EXPECT_EQ(Walk(view.view.get(), root).size(), 1u);
    view->ClearFilters();
    // Names of elements the HTML tables do not know compare without case
    // too; a name in a namespace matches none of them.
    XmlNsName rect;
    rect.SetUriAndLocal(nullptr, u"RECT");
    ASSERT_EQ(view->SetNameFilter(rect, false, nullptr, nullptr), STATUS_OK);
    // In an HTML document the rect inside svg is shown without a namespace. A bare name finds it
    // in whatever case, and the same name in the SVG namespace finds nothing.
    EXPECT_EQ(Walk(view.view.get(), root), (std::vector<std::string>{"rect"}));
    view->ClearFilters();
    XmlNsName in_svg;
    in_svg.SetUriAndLocal(XML_SVG_NAMESPACE, u"rect");
    ASSERT_EQ(view->SetNameFilter(in_svg, false, nullptr, nullptr), STATUS_OK);
    EXPECT_EQ(Walk(view.view.get(), root), std::vector<std::string>{});
    view->ClearFilters();
    // The document's index answers for ids.
    XmlTreeNode found = 0;
    ASSERT_EQ(view->GetElementById(&found, u"i2"), STATUS_OK);
    EXPECT_EQ(Describe(view.view.get(), found), "div");
    ASSERT_EQ(view->GetElementById(&found, u"i3"), STATUS_OK);
    // A look-up that fails resets found to 0 and does not leave the i2 element of the call before
    // in it.
    EXPECT_EQ(found, 0u);
    view->ClearFilters();
    TextBuffer scratch;
    const uni_char* value = nullptr;
    ASSERT_EQ(view->GetStringValue(&value, root, &scratch), STATUS_OK);
    // The title's "t" comes first, then "one" and "two" from the nested div elements: the root's
    // value takes in the text of the whole document.
    EXPECT_EQ(Text(value), "tonetwo");
  }
  ExpectAllReturned();
}

// A walk with a second name passes each element that either name alone
// passes, in one pass, by the same name rules.
TEST_F(DocTreeXmlViewTest, TheAlternativeNameTakesTheElementsOfEitherName) {
  // The expected list is in document order, whichever of the two names is given first: z or y
  // gives y before z.
  struct Pair {
    const char16_t* uri;
    const char16_t* local;
    const char16_t* other_uri;
    const char16_t* other_local;
    std::vector<std::string> expected;
  };
  const std::u16string svg(XML_SVG_NAMESPACE);
  const Pair pairs[] = {
      {u"", u"z", u"", u"y", {"y", "z"}},
      {u"urn:a",
       u"x",
       svg.c_str(),
       u"rect",
       {"{urn:a}a:x", "{urn:a}b:x", "{http://www.w3.org/2000/svg}rect",
        "{http://www.w3.org/2000/svg}s:rect"}},
      {u"urn:a", u"", u"", u"z", {"{urn:a}a:x", "{urn:a}b:x", "z"}},
      {u"urn:never", u"", u"urn:d", u"r", {"{urn:d}r"}},
      {u"", u"z", u"", u"z", {"z"}},
      {u"", u"none", u"urn:d", u"none", {}},
  };
  {
    XmlPage page(NAMESPACED);
    View view(&page.Document());
    ASSERT_EQ(view.status, STATUS_OK);
    const XmlTreeNode root = view->GetRoot(0);
    XmlNsName first;
    first.SetUriAndLocal(u"", u"z");
    // A second name needs a first: without a name filter in force the call is refused with
    // STATUS_NOT_SUPPORTED.
    EXPECT_EQ(view->SetAlternativeNameFilter(first, nullptr, nullptr), STATUS_NOT_SUPPORTED);
    for (const Pair& pair : pairs) {
      XmlNsName name;
      name.SetUriAndLocal(pair.uri, pair.local);
      XmlNsName other;
      other.SetUriAndLocal(pair.other_uri, pair.other_local);
      SCOPED_TRACE(Text(pair.local) + " or " + Text(pair.other_local));
      // Declared outside the rounds, so the second round gets what the first filled in, and inside
      // the loop over pairs, so no pair gets the values of another name.
      int32_t code = -1;
      int32_t index = -1;
      for (int round = 0; round < 2; ++round) {
        view->SetTypeFilter(XML_TREE_ELEMENT, false);
        // The first name is held by pointer in round 0 and copied in round 1, and the walk has to
        // be the same.
        ASSERT_EQ(view->SetNameFilter(name, round == 1, nullptr, nullptr), STATUS_OK);
        // The caches answer the second round.
        ASSERT_EQ(view->SetAlternativeNameFilter(other, &code, &index), STATUS_OK);
        EXPECT_EQ(Walk(view.view.get(), root), pair.expected);
        view->ClearFilters();
      }
      // Either way round.
      ASSERT_EQ(view->SetNameFilter(other, false, nullptr, nullptr), STATUS_OK);
      // No type filter this time: a name filter by itself passes nothing but elements.
      ASSERT_EQ(view->SetAlternativeNameFilter(name, nullptr, nullptr), STATUS_OK);
      EXPECT_EQ(Walk(view.view.get(), root), pair.expected);
      {
        // The walk without filters takes the same elements, and the
        // filters in force stay as they were.
        XmlTreeNameWalk walk;
        // The walk holds pointers to the names, so they have to outlive it. It carries its own two
        // names and does not touch the filters on the view.
        walk.names[0] = &name;
        walk.names[1] = &other;
        // The second round starts again from the root with a walk object that has been used
        // before, and nothing left in it may change the list.
        for (int round = 0; round < 2; ++round) EXPECT_EQ(NamedWalk(view.view.get(), &walk, root), pair.expected);
        EXPECT_EQ(Walk(view.view.get(), root), pair.expected);
      }
      // A new name filter drops the second name, and so does a clear.
      ASSERT_EQ(view->SetNameFilter(other, false, nullptr, nullptr), STATUS_OK);
      // The other name's own elements, without those of the second name that was in force a moment
      // ago.
      const std::vector<std::string> alone = Walk(view.view.get(), root);
      {
        XmlTreeNameWalk walk;
        // Only the first place is filled, so this walk looks for one name.
        walk.names[0] = &other;
        EXPECT_EQ(NamedWalk(view.view.get(), &walk, root), alone);
      }
      view->ClearFilters();
      ASSERT_EQ(view->SetNameFilter(other, false, nullptr, nullptr), STATUS_OK);
      // Setting the name again after a clear must not bring the second name back.
      EXPECT_EQ(Walk(view.view.get(), root), alone);
      view->ClearFilters();
      EXPECT_EQ(view->SetAlternativeNameFilter(name, nullptr, nullptr), STATUS_NOT_SUPPORTED);
    }
  }
  {
    // HTML names compare without case under either name.
    KindPage page(CONTENT_HTML);
    // P and Span are written with capitals in the markup and come out as "p" and "span".
    page.Load(u"<!DOCTYPE html><P>a</P><div><Span>b</Span><p>c</p></div><svg><rect/></svg>", {});
    View view(&page.document);
    ASSERT_EQ(view.status, STATUS_OK);
    XmlNsName p;
    p.SetUriAndLocal(nullptr, u"p");
    XmlNsName span;
    span.SetUriAndLocal(nullptr, u"SPAN");
    ASSERT_EQ(view->SetNameFilter(p, false, nullptr, nullptr), STATUS_OK);
    ASSERT_EQ(view->SetAlternativeNameFilter(span, nullptr, nullptr), STATUS_OK);
    EXPECT_EQ(Walk(view.view.get(), view->GetRoot(0)),
              (std::vector<std::string>{"p", "span", "p"}));
    view->ClearFilters();
    XmlTreeNameWalk walk;
    walk.names[0] = &p;
    walk.names[1] = &span;
    EXPECT_EQ(NamedWalk(view.view.get(), &walk, view->GetRoot(0)), (std::vector<std::string>{"p", "span", "p"}));
  }
  ExpectAllReturned();
}

// Elements are told apart first by a number made from their name, and names of more than four
// characters can share one. The test picks names that do, to show that the text is then compared
// too.
TEST_F(DocTreeXmlViewTest, NamesOfOneKeyAreToldApartByTheirText) {
  // "aaabh" and "aaacv" have the key of "entry"; "other" has another. Names
  // of up to four ASCII characters are their own keys.
  ASSERT_EQ(AttrEntry::NameKeyOf(u"aaabh"), AttrEntry::NameKeyOf(u"entry"));
  // These are conditions of the test and not what it is about: if the keys were computed
  // differently, the names below might no longer collide and the rows would pass without showing
  // anything.
  ASSERT_EQ(AttrEntry::NameKeyOf(u"aaacv"), AttrEntry::NameKeyOf(u"entry"));
  ASSERT_NE(AttrEntry::NameKeyOf(u"other"), AttrEntry::NameKeyOf(u"entry"));
  ASSERT_TRUE(AttrEntry::IsExactKey(AttrEntry::NameKeyOf(u"abcd")));
  ASSERT_FALSE(AttrEntry::IsExactKey(AttrEntry::NameKeyOf(u"abcde")));
  // One character, but not ASCII, so its key is not exact and the text still has to be compared.
  ASSERT_FALSE(AttrEntry::IsExactKey(AttrEntry::NameKeyOf(u"\u00e9")));
  {
    XmlPage page(
        u"<r><entry/><aaabh/><other><aaacv/><entry x='1'/></other><entries/>"
        u"<a/><ab/><abcd/><abcde/><b><\u00e9/></b></r>");
    View view(&page.Document());
    ASSERT_EQ(view.status, STATUS_OK);
    const XmlTreeNode root = view->GetRoot(0);
    // The rows cover a shared key, two keys at once and exact keys. "entr" is a prefix of "entry"
    // and finds nothing, as does "abc" beside "ab" and "abcd".
    const struct {
      const char16_t* first;
      const char16_t* second;
      std::vector<std::string> expected;
    } rows[] = {
        {u"entry", nullptr, {"entry", "entry"}},
        {u"aaabh", nullptr, {"aaabh"}},
        {u"aaacv", u"other", {"other", "aaacv"}},
        {u"entr", u"entries", {"entries"}},
        // Elements of either name's key still have their text compared.
        {u"aaabh", u"other", {"aaabh", "other"}},
        {u"entry", u"aaacv", {"entry", "aaacv", "entry"}},
        // Short names pass by their keys alone: a prefix or a longer name
        // is another name.
        {u"a", u"abcd", {"a", "abcd"}},
        {u"ab", u"abcde", {"ab", "abcde"}},
        {u"abc", nullptr, {}},
        {u"b", u"\u00e9", {"b", "\xc3\xa9"}},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(Text(row.first));
      XmlNsName first;
      first.SetUriAndLocal(u"", row.first);
      XmlNsName second;
      // The name is set up even when the row has no second one; it is then neither put into the
      // walk nor made a filter.
      second.SetUriAndLocal(u"", row.second);
      XmlTreeNameWalk walk;
      walk.names[0] = &first;
      walk.names[1] = row.second ? &second : nullptr;
      // The same rows are asked of both mechanisms, the walk that carries its names and the
      // filters on the view, because they have to agree.
      EXPECT_EQ(NamedWalk(view.view.get(), &walk, root), row.expected);
      ASSERT_EQ(view->SetNameFilter(first, false, nullptr, nullptr), STATUS_OK);
      if (row.second) {
        ASSERT_EQ(view->SetAlternativeNameFilter(second, nullptr, nullptr), STATUS_OK);
      }
      EXPECT_EQ(Walk(view.view.get(), root), row.expected);
      view->ClearFilters();
    }
  }
  {
    // An XHTML element is not one of no namespace, whatever its key.
    XmlPage page(u"<r><P xmlns='http://www.w3.org/1999/xhtml'/><p/><q/></r>");
    View view(&page.Document());
    ASSERT_EQ(view.status, STATUS_OK);
    const XmlTreeNode root = view->GetRoot(0);
    XmlNsName first;
    first.SetUriAndLocal(u"", u"p");
    XmlNsName second;
    second.SetUriAndLocal(u"", u"q");
    // The first element is written with a capital P and is in the XHTML namespace, while both
    // names ask for no namespace.
    XmlTreeNameWalk walk;
    walk.names[0] = &first;
    walk.names[1] = &second;
    const std::vector<std::string> named = NamedWalk(view.view.get(), &walk, root);
    ASSERT_EQ(view->SetNameFilter(first, false, nullptr, nullptr), STATUS_OK);
    ASSERT_EQ(view->SetAlternativeNameFilter(second, nullptr, nullptr), STATUS_OK);
    // The two ways are compared with each other first, then with the expected list.
    EXPECT_EQ(named, Walk(view.view.get(), root));
    EXPECT_EQ(named, (std::vector<std::string>{"p", "q"}));
    view->ClearFilters();
  }
  ExpectAllReturned();
}

// Names and values given without a copy are left in place by a clear; once
// their text is gone, nothing the view does after the clear reads them.
TEST_F(DocTreeXmlViewTest, NamesGivenWithoutACopyAreNotReadOnceCleared) {
  {
    XmlPage page(NAMESPACED);
    View view(&page.Document());
    ASSERT_EQ(view.status, STATUS_OK);
    const XmlTreeNode root = view->GetRoot(0);
    // The full walk and the walk over elements are taken before any name is set, to be compared
    // with the walks after the clear.
    const std::vector<std::string> everything = Walk(view.view.get(), root);
    view->SetTypeFilter(XML_TREE_ELEMENT, false);
    const std::vector<std::string> elements = Walk(view.view.get(), root);
    view->ClearFilters();
    {
      // Each text in a heap block of its own, so a read after it is freed shows.
      auto uri = std::make_unique<std::u16string>(u"urn:a");
      auto local = std::make_unique<std::u16string>(u"x");
      auto other = std::make_unique<std::u16string>(u"a name no element of this document has");
      auto value = std::make_unique<std::u16string>(u"a value no attribute of this document has");
      // The names lead to the heap texts above, which die at the end of this block.
      XmlNsName name;
      name.SetUriAndLocal(uri->c_str(), local->c_str());
      XmlNsName second;
      second.SetUriAndLocal(nullptr, other->c_str());
      // All the parts are set with copying switched off, so the view holds nothing but pointers to
      // the four texts.
      ASSERT_EQ(view->SetNameFilter(name, false, nullptr, nullptr), STATUS_OK);
      ASSERT_EQ(view->SetAlternativeNameFilter(second, nullptr, nullptr), STATUS_OK);
      ASSERT_EQ(view->SetAttributeNameFilter(second, false, nullptr, nullptr), STATUS_OK);
      ASSERT_EQ(view->SetAttributeValueFilter(value->c_str(), false), STATUS_OK);
      // Neither the second name nor the value occurs in the document, so nothing can pass.
      EXPECT_TRUE(Walk(view.view.get(), root).empty());
      // The clear has to come inside the block: once the block ends the texts are freed, and a
      // filter still in force would read them.
      view->ClearFilters();
    }
    // The filters' texts are gone by now. The walks below still have to give the lists taken at
    // the start, with and without a type filter.
    EXPECT_EQ(Walk(view.view.get(), root), everything);
    view->SetTypeFilter(XML_TREE_ELEMENT, false);
    EXPECT_EQ(Walk(view.view.get(), root), elements);
    view->ClearFilters();
    // A copied name after them is freed by the clear as before.
    {
      auto local = std::make_unique<std::u16string>(u"z");
      XmlNsName name;
      name.SetUriAndLocal(nullptr, local->c_str());
      // This time the view copies the name. The text is freed at the end of the block while the
      // filter stays on, and the walk after it has to find z by the copy.
      ASSERT_EQ(view->SetNameFilter(name, true, nullptr, nullptr), STATUS_OK);
    }
    EXPECT_EQ(Walk(view.view.get(), root), (std::vector<std::string>{"z"}));
    view->ClearFilters();
    EXPECT_EQ(Walk(view.view.get(), root), everything);
  }
  ExpectAllReturned();
}

// In an XML document a name's case counts, for XHTML elements too.
TEST_F(DocTreeXmlViewTest, XhtmlNamesCompareExactly) {
  {
    XmlPage page(u"<html xmlns='http://www.w3.org/1999/xhtml'><body><div/><DIV/></body></html>");
    View view(&page.Document());
    ASSERT_EQ(view.status, STATUS_OK);
    EXPECT_TRUE(view->IsXml());
    const XmlTreeNode root = view->GetRoot(0);
    // The cast gives both entries of the list one type, as a bare nullptr would have another and
    // the loop could not deduce the list's type.
    for (const char16_t* uri : {static_cast<const char16_t*>(nullptr), XML_XHTML_NAMESPACE}) {
      XmlNsName div;
      div.SetUriAndLocal(uri, u"div");
      ASSERT_EQ(view->SetNameFilter(div, false, nullptr, nullptr), STATUS_OK);
      // Without a namespace the name matches nothing, since the elements are in XHTML's. With it
      // the div is found and the DIV is not, which makes one.
      EXPECT_EQ(Walk(view.view.get(), root).size(), uri ? 1u : 0u);
      view->ClearFilters();
    }
  }
  ExpectAllReturned();
}

TEST_F(DocTreeXmlViewTest, ListsLeaveOutDefaultsAndDeclarationsWhenAsked) {
  {
    // The DTD gives e a default for d that the markup does not write, and r carries nothing but a
    // namespace declaration, so the two switches can be seen one at a time.
    XmlPage page(uR"(<!DOCTYPE r [<!ATTLIST e d CDATA "dflt">]><r xmlns:p="urn:p"><e p:a="1" b="2"/></r>)");
    View view(&page.Document());
    ASSERT_EQ(view.status, STATUS_OK);
    view->SetTypeFilter(XML_TREE_ELEMENT, false);
    // The type filter is on while r and e are fetched, and is cleared again before the lists are
    // read.
    const XmlTreeNode r = view->GetDocumentElement(view->GetRoot(0));
    const XmlTreeNode e = view->GetFirstChild(r);
    ASSERT_NE(e, 0u);
    view->ClearFilters();
    struct Row {
      XmlTreeNode element;
      bool specified_only;
      bool without_declarations;
      int32_t count;
    };
    // The one attribute of r is its declaration, so leaving declarations out gives 0. On e there
    // are p:a, b and the defaulted d, 3 in all, or 2 when just the specified ones are asked for.
    // The root is no element and gives an empty list.
    const Row rows[] = {{r, false, false, 1}, {r, false, true, 0}, {e, false, false, 3}, {e, true, false, 2},
                        {view->GetRoot(0), false, false, 0}};
    for (const Row& row : rows) {
      // Reset to null for each row, so that no row can read the list of the one before.
      XmlTreeAttributeList* list = nullptr;
      EXPECT_EQ(view->GetAttributesInto(&list, row.element, row.specified_only, row.without_declarations)->Count(),
                row.count);
    }
    XmlNsName a;
    a.SetUriAndLocal(u"urn:p", u"a");
    XmlNsName b;
    b.SetUriAndLocal(nullptr, u"b");
    XmlNsName missing;
    // The same local name as p:a but in no namespace, so it must not match.
    missing.SetUriAndLocal(nullptr, u"a");
    TextBuffer scratch;
    const uni_char* value = nullptr;
    // The answer is the attribute's index, 0 for the first one written, and -1 when it is missing.
    // The two null arguments show that a caller may leave out the answers it does not need.
    EXPECT_EQ(view->FindAttribute(e, a, &value, nullptr, nullptr, &scratch), 0);
    EXPECT_EQ(Text(value), "1");
    EXPECT_EQ(view->FindAttribute(e, missing, &value, nullptr, nullptr, &scratch), -1);
    EXPECT_EQ(view->IndexOfAttribute(e, missing), -1);
    EXPECT_GE(view->IndexOfAttribute(e, b), 0);
    EXPECT_TRUE(view->HasAttribute(e, b, u"2"));
    EXPECT_FALSE(view->HasAttribute(e, b, u"3"));
    // A null value asks whether the attribute is there, whatever it holds.
    EXPECT_TRUE(view->HasAttribute(e, b, nullptr));
    // The namespace list of an element without declarations holds the xml
    // namespace alone; not found is -1.
    XmlTreeNamespaceList* namespaces = nullptr;
    ASSERT_EQ(view->GetNamespaces(&namespaces, e), STATUS_OK);
    EXPECT_EQ(namespaces->Count(), 2);
    // Prefix and URI have to match together: urn:p is in scope under p, and asking for it under q
    // finds nothing.
    EXPECT_EQ(view->IndexOfNamespace(e, u"urn:p", u"q"), -1);
    EXPECT_GE(view->IndexOfNamespace(e, u"urn:p", u"p"), 0);
  }
  {
    XmlPage page(u"<r/>");
    View view(&page.Document());
    ASSERT_EQ(view.status, STATUS_OK);
    const XmlTreeNode r = view->GetDocumentElement(view->GetRoot(0));
    XmlTreeNamespaceList* namespaces = nullptr;
    ASSERT_EQ(view->GetNamespaces(&namespaces, r), STATUS_OK);
    // With no declaration anywhere in the document, the xml prefix is what remains in scope.
    ASSERT_EQ(namespaces->Count(), 1);
    const uni_char* uri = nullptr;
    const uni_char* prefix = nullptr;
    namespaces->Get(0, &uri, &prefix);
    EXPECT_EQ(Text(uri), Text(XML_XML_NAMESPACE));
    EXPECT_EQ(Text(prefix), "xml");
    EXPECT_EQ(view->IndexOfNamespace(r, u"urn:none", nullptr), -1);
    // A node that is no element has none.
    ASSERT_EQ(view->GetNamespaces(&namespaces, view->GetRoot(0)), STATUS_OK);
    // The call succeeds and gives an empty list, in place of the one read above.
    EXPECT_EQ(namespaces->Count(), 0);
    TextBuffer scratch;
    const uni_char* value = nullptr;
    ASSERT_EQ(view->GetStringValue(&value, r, &scratch), STATUS_OK);
    // An element without text has an empty value and not a null one, which would print as
    // "(null)".
    EXPECT_EQ(Text(value), "");
  }
  ExpectAllReturned();
}

// XML IDs: attributes the DTD declares ID and xml:id count, a plain id on an
// element in no namespace does not; the first in document order answers,
// and a removed element no longer does.
TEST_F(DocTreeXmlViewTest, XmlIdsComeFromDeclarationsAndXmlIdInDocumentOrder) {
  {
    // The p elements get their IDs from the DTD's declaration of code, the others from xml:id. Two
    // IDs are given twice: 'twice' by one way each, 'gone' both times by xml:id.
    XmlPage page(
        u"<!DOCTYPE r [<!ATTLIST p code ID #IMPLIED>]>"
        u"<r><s id='plain'/><p code='c1'><q xml:id='x1'/></p><t xml:id='twice'/><p code='twice'/>"
        u"<u xml:id='gone'/><v xml:id='gone'/></r>");
    MarkupDocument& document = page.Document();
    View view(&document);
    ASSERT_EQ(view.status, STATUS_OK);
    struct Case {
      const char16_t* id;
      const char* element;
    };
    // 'twice' goes to t, which stands before the p. The id on s is an ordinary attribute here, and
    // an empty ID finds nothing.
    const Case cases[] = {
        {u"c1", "p"}, {u"x1", "q"}, {u"twice", "t"}, {u"gone", "u"}, {u"plain", "none"}, {u"c2", "none"}, {u"", "none"},
    };
    for (const Case& one : cases) {
      XmlTreeNode found = 0;
      ASSERT_EQ(view->GetElementById(&found, one.id), STATUS_OK);
      EXPECT_EQ(Describe(view.view.get(), found), one.element) << Text(one.id);
    }
    // After a first look-up the removed element's ID goes to the next one.
    XmlTreeNode u = 0;
    ASSERT_EQ(view->GetElementById(&u, u"gone"), STATUS_OK);
    ASSERT_NE(u, 0u);
    // For a node of the tree the view's number is the node's address, so it can be turned back
    // into the node.
    MarkupNode* first = reinterpret_cast<MarkupNode*>(u);
    first->Detach();
    XmlTreeNode found = 0;
    ASSERT_EQ(view->GetElementById(&found, u"gone"), STATUS_OK);
    // The first look-up was made while u was still in the tree, so an answer kept from then would
    // be the wrong element.
    EXPECT_EQ(Describe(view.view.get(), found), "v");
    MarkupNode* second = reinterpret_cast<MarkupNode*>(found);
    second->Detach();
    ASSERT_EQ(view->GetElementById(&found, u"gone"), STATUS_OK);
    EXPECT_EQ(found, 0u);
    // A detached element is no longer freed with the document, so the test has to delete both.
    MarkupNode::DeleteSubtree(first);
    MarkupNode::DeleteSubtree(second);
  }
  ExpectAllReturned();
}

// The document keeps its elements by ID value once asked: removals,
// insertions and attribute changes made through the document move them.
TEST_F(DocTreeXmlViewTest, TheDocumentsIdIndexFollowsItsChanges) {
  {
    XmlPage page(
        u"<!DOCTYPE r [<!ATTLIST p code ID #IMPLIED><!ATTLIST v code ID #IMPLIED>]>"
        u"<r><s xml:id='a'/><t xml:id='a'/><p code='c'/><q xml:id='b'/><v code='c'/></r>");
    MarkupDocument& document = page.Document();
    // The changes below are made with calls that take this context, which names the document whose
    // index has to follow them.
    const DocumentContext context{&document, document.State()};
    View view(&document);
    ASSERT_EQ(view.status, STATUS_OK);
    auto find = [&view](const char16_t* id) { return DescribeById(view, id); };
    auto element = [&view](const char16_t* id) {
      XmlTreeNode found = 0;
      EXPECT_EQ(view->GetElementById(&found, id), STATUS_OK);
      return reinterpret_cast<MarkupNode*>(found);
    };
    // Asking once before the first change makes the index exist. Without it the later look-ups
    // could simply build it from the tree as it then is.
    EXPECT_EQ(find(u"a"), "s");
    EXPECT_EQ(find(u"c"), "p");
    MarkupNode* s = element(u"a");
    MarkupNode* q = element(u"b");
    ASSERT_TRUE(s && q);
    // Out of the tree: the next of the same ID answers.
    ASSERT_TRUE(s->DetachFromParent(context, nullptr));
    EXPECT_EQ(find(u"a"), "t");
    // t is fetched while it answers for 'a', that is before s is put back in front of it.
    MarkupNode* t = element(u"a");
    // Back in after the other, then before it: document order decides.
    ASSERT_EQ(s->InsertBefore(context, q, false), STATUS_OK);
    // s now stands before q and so after t. The index must go by place in the tree and not by the
    // order in which elements were added.
    EXPECT_EQ(find(u"a"), "t");
    ASSERT_TRUE(s->DetachFromParent(context, nullptr));
    ASSERT_EQ(s->InsertBefore(context, t, false), STATUS_OK);
    EXPECT_EQ(find(u"a"), "s");
    // A declared ID goes with its attribute and changes its key with its
    // value.
    MarkupNode* p = element(u"c");
    ASSERT_EQ(p->RemoveAttributeFromScript(context, u"code", 0), STATUS_OK);
    // p has lost its ID, and the v further on has the same one, so v answers now.
    EXPECT_EQ(find(u"c"), "v");
    MarkupNode* v = element(u"c");
    ASSERT_EQ(v->SetAttributeByNameFromScript(context, u"code", 0, u"d"), STATUS_OK);
    // The old value has to go out of the index as well as the new one into it.
    EXPECT_EQ(find(u"c"), "none");
    EXPECT_EQ(find(u"d"), "v");
  }
  ExpectAllReturned();
}

// A document without any ID skips the hashing; an ID that comes into it
// later is found all the same, and goes again with its element.
TEST_F(DocTreeXmlViewTest, AnIdThatComesIntoADocumentWithoutIdsIsFound) {
  {
    XmlPage page(u"<r><s xml:id='d'/><v/></r>");
    MarkupDocument& document = page.Document();
    const DocumentContext context{&document, document.State()};
    auto element = [&document](const char* name) { return ElementNamed(document, name); };
    MarkupNode* s = element("s");
    MarkupNode* v = element("v");
    ASSERT_TRUE(s && v);
    // The one element with an ID is taken out before the first look-up, so the document has none
    // when the index is first asked for.
    ASSERT_TRUE(s->DetachFromParent(context, nullptr));
    View view(&document);
    ASSERT_EQ(view.status, STATUS_OK);
    auto find = [&view](const char16_t* id) { return DescribeById(view, id); };
    // The look-up that finds nothing also settles that the document has no IDs, which the
    // insertion below has to undo.
    EXPECT_EQ(find(u"d"), "none");
    ASSERT_EQ(s->InsertBefore(context, v, false), STATUS_OK);
    EXPECT_EQ(find(u"d"), "s");
    // One call with a repeated ID and one that does not exist: the answers stand at the places of
    // their questions, the repeated ID is answered both times and the missing one is 0.
    const uni_char* const ids[] = {u"d", u"e", u"d"};
    XmlTreeNode found[3] = {};
    ASSERT_EQ(view->GetElementsById(found, ids, 3), STATUS_OK);
    EXPECT_EQ(Describe(view.view.get(), found[0]), "s");
    EXPECT_EQ(found[1], 0u);
    EXPECT_EQ(found[2], found[0]);
    ASSERT_TRUE(s->DetachFromParent(context, nullptr));
    EXPECT_EQ(find(u"d"), "none");
    // Puts s back so that it is freed with the page; left outside it would still be there when
    // ExpectAllReturned() looks.
    ASSERT_EQ(s->InsertBefore(context, v, false), STATUS_OK);
  }
  ExpectAllReturned();
}

// An ID set by a script is one as the parse would have made it: xml:id,
// what the DTD declares of type ID and XHTML's id are found by XPath's
// id(), by the document's look-up and by the id a selector reads, both
// with the index built before the change and built after it; another
// name or another namespace is no ID, and a change or removal moves it.
TEST_F(DocTreeXmlViewTest, IdsSetByScriptsAreFoundAsParsedOnes) {
  // id says whether the attribute has to count as an ID. The h element gets two attributes with
  // the local name id, one in a foreign namespace and one in none, and just the second counts.
  struct Row {
    const char* element;
    const char16_t* name;
    bool xml;    // in the xml namespace
    bool other;  // in a namespace of no vocabulary
    const char16_t* value;
    bool id;
  };
  const Row rows[] = {
      {"s", u"id", true, false, u"a", true},     {"p", u"code", false, false, u"c", true},
      {"q", u"code", false, false, u"n", false}, {"h", u"id", false, true, u"o", false},
      {"h", u"id", false, false, u"h", true},
  };
  // The page is made anew for each round, so the second starts with neither an index nor the
  // attributes of the first.
  for (const bool built_first : {true, false}) {
    SCOPED_TRACE(built_first ? "index built first" : "index built after");
    KindPage page(CONTENT_XML);
    page.Load(
        u"<!DOCTYPE r [<!ATTLIST p code ID #IMPLIED>]>"
        u"<r><s/><p/><q/><h xmlns='http://www.w3.org/1999/xhtml'/></r>",
        {});
    MarkupDocument& document = page.document;
    ASSERT_NE(document.Root(), nullptr);
    const DocumentContext context{&document, document.State()};
    auto element = [&document](const char* name) { return ElementNamed(document, name); };
    View view(&document);
    ASSERT_EQ(view.status, STATUS_OK);
    // What id() answers, what the document's look-up answers, and the ID
    // of the element the first names.
    auto find = [&](const char16_t* id) {
      // Both ways are asked each time and have to name the same element, so neither can lag behind
      // the other after a change.
      XmlTreeNode found = 0;
      EXPECT_EQ(view->GetElementsById(&found, &id, 1), STATUS_OK);
      MarkupNode* by_document = nullptr;
      EXPECT_EQ(document.FindElementById(&by_document, id, true), STATUS_OK);
      EXPECT_EQ(reinterpret_cast<MarkupNode*>(found), by_document) << Text(id);
      return Describe(view.view.get(), found);
    };
    // A look-up for an ID that is not there builds the index while the document has no IDs yet;
    // the other round leaves out this step.
    if (built_first) {
      EXPECT_EQ(find(u"none"), "none");
    }
    for (const Row& row : rows) {
      MarkupNode* target = element(row.element);
      ASSERT_NE(target, nullptr);
      // 0 is no namespace. The index of urn:o is looked up or made when a row asks for it.
      const int32_t index = row.xml     ? XML_NS_INDEX_XML
                            : row.other ? MarkupNode::FindOrAddNamespace(u"urn:o", u"o")
                                        : 0;
      ASSERT_EQ(target->SetAttributeByNameFromScript(context, row.name, index, row.value),
                STATUS_OK);
    }
    // The checks come after all the attributes are set, so a later row must not have disturbed an
    // earlier one; h has both its id attributes by now.
    for (const Row& row : rows) {
      SCOPED_TRACE(Text(row.value));
      const XmlTreeNode own_node = reinterpret_cast<XmlTreeNode>(element(row.element));
      EXPECT_EQ(find(row.value), row.id ? Describe(view.view.get(), own_node) : "none");
      const uni_char* own = element(row.element)->GetIdValue();
      // The element's own ID value equals the row's exactly where the row says so. On q it is null
      // and prints "(null)", and on h it is "h" even while the row for "o" is checked.
      EXPECT_EQ(Text(own) == Text(row.value), row.id);
    }
    // A new value moves the key; removal takes it away.
    MarkupNode* s = element("s");
    ASSERT_EQ(s->SetAttributeByNameFromScript(context, u"id", XML_NS_INDEX_XML, u"a2"), STATUS_OK);
    // The old value is asked for too, since a key that was added without removing the other would
    // still lead to s.
    EXPECT_EQ(find(u"a"), "none");
    EXPECT_EQ(find(u"a2"), "s");
    EXPECT_EQ(Text(s->GetIdValue()), "a2");
    ASSERT_EQ(s->RemoveAttributeFromScript(context, u"id", XML_NS_INDEX_XML), STATUS_OK);
    EXPECT_EQ(find(u"a2"), "none");
    // No ID is null here, not an empty string.
    EXPECT_EQ(s->GetIdValue(), nullptr);
    MarkupNode* p = element("p");
    ASSERT_EQ(p->RemoveAttributeFromScript(context, u"code", 0), STATUS_OK);
    EXPECT_EQ(find(u"c"), "none");
    ASSERT_EQ(p->SetAttributeByNameFromScript(context, u"code", 0, u"c3"), STATUS_OK);
    // After the attribute was removed, setting it again makes it an ID once more, because the DTD
    // still declares it so.
    EXPECT_EQ(find(u"c3"), "p");
  }
  ExpectAllReturned();
}

// Every kind of ID tells the script side's named look-ups when a script
// sets, changes or removes it, so an element is no longer found by an ID
// it lost: a removal leaves no slot to say that the attribute was one.
TEST_F(DocTreeXmlViewTest, EveryKindOfIdChangeReachesTheNamedLookups) {
  struct Row {
    const char* what;
    const char* element;
    const char16_t* name;
    int32_t namespace_index;
  };
  // Each row is another reason for an attribute to be an ID: the element's vocabulary, the xml
  // namespace or the DTD. The DTD has two rows, one for title on an XHTML element and one for code
  // on an element in no namespace.
  const Row rows[] = {
      {"HTML id", "h", u"id", 0},   {"xml:id", "s", u"id", XML_NS_INDEX_XML},
      {"SVG id", "g", u"id", 0},    {"WML id", "card", u"id", 0},
      {"DTD ID", "b", u"title", 0}, {"DTD ID kept by name", "p", u"code", 0},
  };
  {
    KindPage page(CONTENT_XML);
    page.Load(
        u"<!DOCTYPE r [<!ATTLIST p code ID #IMPLIED><!ATTLIST b title ID #IMPLIED>]>"
        u"<r><h xmlns='http://www.w3.org/1999/xhtml'/><s/>"
        u"<b xmlns='http://www.w3.org/1999/xhtml'/>"
        u"<g xmlns='http://www.w3.org/2000/svg'/>"
        u"<card xmlns='http://www.wapforum.org/2001/wml'/><p/></r>",
        {});
    MarkupDocument& document = page.document;
    // The double notes in renamed the elements that it is told about. It is handed over in the
    // context, where the other tests leave the script side unset.
    doctree_test::ScriptEnvironmentDouble script;
    DocumentContext context{&document, document.State()};
    context.script = &script;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      MarkupNode* element = ElementNamed(document, row.element);
      ASSERT_NE(element, nullptr);
      const char* steps[] = {"set", "changed", "removed"};
      // The steps build on one another: the change needs the attribute that the first step set,
      // and the removal takes away the value "two".
      for (const char* step : steps) {
        SCOPED_TRACE(step);
        // Emptied for each step, so that a step cannot pass on the notice of the one before.
        script.renamed.clear();
        const std::string kind = step;
        const Status status =
            kind == "removed"
                ? element->RemoveAttributeFromScript(context, row.name, row.namespace_index)
                : element->SetAttributeByNameFromScript(context, row.name, row.namespace_index,
                                                        kind == "set" ? u"one" : u"two");
        ASSERT_EQ(status, STATUS_OK);
        // The list has to hold this element once: a missing notice fails, and so does a second
        // one.
        EXPECT_EQ(script.renamed, std::vector<MarkupNode*>{element});
      }
      EXPECT_EQ(element->GetIdValue(), nullptr);
      MarkupNode* found = nullptr;
      // "two" was the last value before the removal, so this is the ID that a stale entry would
      // still answer to.
      ASSERT_EQ(document.FindElementById(&found, u"two", true), STATUS_OK);
      EXPECT_EQ(found, nullptr);
    }
  }
  ExpectAllReturned();
}

// The document's DTD defaults hold for scripts as for the parse: a
// removed attribute the DTD gives a value (default or fixed) gets it back,
// one without is removed, and an element a script makes gets the values
// its name is given. The DTD names elements and attributes as written,
// prefix and all: a removed attribute gets back only the default of its
// own qualified name, on an element of its own qualified name, and a made
// element gets each default in the namespace its prefix names in the
// document; a prefix the document does not declare, a namespace
// declaration and an element of another name give it nothing.
TEST_F(DocTreeXmlViewTest, TheDtdsDefaultValuesHoldForScriptChanges) {
  {
    KindPage page(CONTENT_XML);
    page.Load(
        u"<!DOCTYPE r [<!ATTLIST p kind CDATA 'plain' o:kind CDATA 'other' xml:lang CDATA 'en'"
        u" fixed CDATA #FIXED 'f' note CDATA #IMPLIED>"
        u"<!ATTLIST s:e kind CDATA 'prefixed'>"
        u"<!ATTLIST w z:kind CDATA 'zed' xmlns:d CDATA #FIXED 'urn:d' kind CDATA 'w'>]>"
        u"<r xmlns:o='urn:o' xmlns:q='urn:q' xmlns:s='urn:s'>"
        u"<p kind='k' o:kind='ok' q:kind='qk' note='n'/><s:e kind='sk'/></r>",
        {});
    MarkupDocument& document = page.document;
    const DocumentContext context{&document, document.State()};
    // The attributes are told apart by namespace index, and the prefix given here is the one the
    // document's root declares.
    const int32_t o = MarkupNode::FindOrAddNamespace(u"urn:o", u"o");
    const int32_t q = MarkupNode::FindOrAddNamespace(u"urn:q", u"q");
    const int32_t s = MarkupNode::FindOrAddNamespace(u"urn:s", u"s");
    // An attribute that is not there reads as "(null)", which the tables use for one that was
    // removed for good.
    auto value = [](const MarkupNode* element, const char16_t* name, int32_t namespace_index) {
      return Text(element->GetAttributeByName(name, namespace_index, false, nullptr));
    };
    struct Removal {
      const char* element;
      const char16_t* name;
      int32_t namespace_index;
      const char* before;
      const char* after;
    };
    // The rows run in order on the same two elements, and p has three attributes called kind. Each
    // removal has to find the default of its own qualified name: o:kind goes back to 'other', and
    // q:kind, which the DTD does not name, disappears though the other two have defaults.
    const Removal removals[] = {
        {"p", u"kind", 0, "k", "plain"},   {"p", u"note", 0, "n", "(null)"},
        {"p", u"fixed", 0, "f", "f"},      {"p", u"kind", o, "ok", "other"},
        {"p", u"kind", q, "qk", "(null)"}, {"e", u"kind", 0, "sk", "prefixed"},
    };
    for (const Removal& row : removals) {
      SCOPED_TRACE(std::string(row.element) + " " + std::to_string(row.namespace_index));
      MarkupNode* element = ElementNamed(document, row.element);
      ASSERT_NE(element, nullptr);
      // Checked before the removal too, so that the rows already done are seen not to have touched
      // this attribute.
      EXPECT_EQ(value(element, row.name, row.namespace_index), row.before);
      ASSERT_EQ(element->RemoveAttributeFromScript(context, row.name, row.namespace_index),
                STATUS_OK);
      EXPECT_EQ(value(element, row.name, row.namespace_index), row.after);
    }

    MarkupNode* made = nullptr;
    ASSERT_EQ(MarkupNode::CreateElementForScript(&made, context, u"p", 0), STATUS_OK);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(value(made, u"kind", 0), "plain");
    EXPECT_EQ(value(made, u"kind", o), "other");
    EXPECT_EQ(value(made, u"lang", XML_NS_INDEX_XML), "en");
    EXPECT_EQ(value(made, u"fixed", 0), "f");
    EXPECT_EQ(value(made, u"note", 0), "(null)");
    // The four are kind, o:kind, xml:lang and fixed. The note is declared without a value and is
    // not made.
    EXPECT_EQ(made->CountAttributes(), 4);
    // A made element is in no tree, so nothing else would free it.
    MarkupNode::DeleteSubtree(made);
    ASSERT_EQ(MarkupNode::CreateElementForScript(&made, context, u"w", 0), STATUS_OK);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(value(made, u"kind", 0), "w");
    // Of the three defaults declared for w just kind arrives: the document does not declare the
    // prefix z, and xmlns:d is a namespace declaration.
    EXPECT_EQ(made->CountAttributes(), 1);
    MarkupNode::DeleteSubtree(made);
    // In the namespace of s the made element counts as s:e, the name the DTD uses; the same local
    // name without a namespace, made next, gets nothing.
    ASSERT_EQ(MarkupNode::CreateElementForScript(&made, context, u"e", s), STATUS_OK);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(value(made, u"kind", 0), "prefixed");
    EXPECT_EQ(made->CountAttributes(), 1);
    MarkupNode::DeleteSubtree(made);
    ASSERT_EQ(MarkupNode::CreateElementForScript(&made, context, u"e", 0), STATUS_OK);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->CountAttributes(), 0);
    MarkupNode::DeleteSubtree(made);
    // Out of memory an element is made with every default or not at all,
    // and a removal either restores the default or changes nothing.
    EXPECT_GT(SweepAllocationFailures([&] {
                // Starts as null and has to be null still when the call fails, so a caller has
                // nothing to free.
                MarkupNode* swept = nullptr;
                const Status status = MarkupNode::CreateElementForScript(&swept, context, u"p", 0);
                if (status != STATUS_OK) {
                  EXPECT_EQ(status, STATUS_NO_MEMORY);
                  EXPECT_EQ(swept, nullptr);
                  return;
                }
                // Success must mean the full set of defaults; an element with some of them missing
                // would be a failure that went unreported.
                EXPECT_EQ(swept->CountAttributes(), 4);
                EXPECT_EQ(value(swept, u"kind", o), "other");
                MarkupNode::DeleteSubtree(swept);
              }),
              0u);
    MarkupNode* kept = nullptr;
    ASSERT_EQ(MarkupNode::CreateElementForScript(&kept, context, u"p", 0), STATUS_OK);
    EXPECT_GT(SweepAllocationFailures([&] {
                // This step may fail as well, and the run then ends. The element is kept from one
                // run to the next, and each run starts by setting the value again, whichever of
                // the two outcomes the last one left.
                if (kept->SetAttributeByNameFromScript(context, u"kind", 0, u"set") != STATUS_OK) return;
                const Status status = kept->RemoveAttributeFromScript(context, u"kind", 0);
                EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
                // A removal that fails must leave "set" in place: the old value may not be lost
                // before its replacement is there.
                EXPECT_EQ(value(kept, u"kind", 0), status == STATUS_OK ? "plain" : "set");
              }),
              0u);
    MarkupNode::DeleteSubtree(kept);
  }
  ExpectAllReturned();
}

// An index left half built would answer wrongly: a failed build leaves
// none, and the next look-up builds it again.
TEST_F(DocTreeXmlViewTest, TheIdIndexIsWholeOrNoneOutOfMemory) {
  {
    std::u16string text = u"<!DOCTYPE r [<!ATTLIST p code ID #IMPLIED>]><r>";
    // Makes 80 IDs, half by xml:id and half by the DTD, so the index is large enough for its build
    // to be cut short part of the way.
    for (int i = 0; i < 40; ++i) {
      const std::u16string n = Wide(std::to_string(i));
      text += u"<q xml:id='q" + n + u"'/><p code='p" + n + u"'/>";
    }
    text += u"</r>";
    XmlPage page(text);
    // The document lives outside the sweep while the views are made inside it. An index that a
    // failed run left half built would therefore still be there for the next run to read.
    MarkupDocument& document = page.Document();
    // IDs from the start, the middle and the end of the document, and one that does not exist: a
    // partly filled index would miss some of them.
    const uni_char* const ids[] = {u"q0", u"p39", u"q20", u"none"};
    const char* const expected[] = {"q", "p", "q", "none"};
    const uint64_t runs = SweepAllocationFailures([&] {
      View view(&document);
      if (view.status != STATUS_OK) return;
      XmlTreeNode found[4] = {};
      const Status status = view->GetElementsById(found, ids, 4);
      // Running out of memory is the one failure allowed, and it must be reported; a missing
      // element with STATUS_OK would fail below.
      if (status == STATUS_NO_MEMORY) return;
      ASSERT_EQ(status, STATUS_OK);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(Describe(view.view.get(), found[i]), expected[i]) << i;
    });
    EXPECT_GT(runs, 3u);
  }
  ExpectAllReturned();
}

// Makes a view over a subtree that was taken out of its document. The view then supplies a root of
// its own above the detached element, and walks, values and IDs stay within that subtree.
TEST_F(DocTreeXmlViewTest, ADetachedElementStandsUnderTheFakeRoot) {
  {
    XmlPage page(u"<r><d xml:id='d1'>a<e xml:id='e1'>b</e></d><f xml:id='f1'/></r>");
    MarkupDocument& document = page.Document();
    MarkupNode* d = nullptr;
    for (TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement() && Text(node->GetIdValue()) == "d1") d = node;
    }
    ASSERT_NE(d, nullptr);
    // The children of d are the text "a" and then e, so e is the last. The view is made from this
    // inner node, to show that it finds the top by itself.
    MarkupNode* e = d->LastChildNode();
    {
      // In the document, ids come from the document's index.
      View view(&document, e);
      ASSERT_EQ(view.status, STATUS_OK);
      // The view begins at the node it was given and not at the top of the tree.
      EXPECT_EQ(view.start, DocTreeXmlView::NodeFor(e));
      XmlTreeNode found = 0;
      ASSERT_EQ(view->GetElementById(&found, u"f1"), STATUS_OK);
      EXPECT_NE(found, 0u);
    }
    d->Detach();
    {
      View view(&document, e);
      ASSERT_EQ(view.status, STATUS_OK);
      EXPECT_EQ(view.start, DocTreeXmlView::NodeFor(e));
      const XmlTreeNode root = view->GetRoot(view.start);
      // The root is not the document's node, though it has the root's type; the detached element
      // is its first and last child at once.
      EXPECT_NE(root, DocTreeXmlView::NodeFor(document.Root()));
      EXPECT_EQ(view->GetNodeType(root), XML_TREE_ROOT);
      EXPECT_EQ(view->GetFirstChild(root), DocTreeXmlView::NodeFor(d));
      EXPECT_EQ(view->GetLastChild(root), DocTreeXmlView::NodeFor(d));
      EXPECT_EQ(view->GetParent(DocTreeXmlView::NodeFor(d)), root);
      XmlTreeNode last = 0;
      for (XmlTreeNode node = view->GetAncestor(view.start); node; node = view->GetAncestor(node))
        last = node;
      // The way up from e ends at this root, which has neither a parent nor a sibling, so a walk
      // cannot leave through it into the document.
      EXPECT_EQ(last, root);
      EXPECT_EQ(view->GetParent(root), 0u);
      EXPECT_EQ(view->GetNextSibling(root), 0u);
      // The walks from the fake root enter the detached element.
      EXPECT_EQ(Walk(view.view.get(), root),
                (std::vector<std::string>{"d", "text:a", "e", "text:b"}));
      EXPECT_EQ(view->GetNextDescendant(root, root), DocTreeXmlView::NodeFor(d));
      XmlNsName e_name;
      e_name.SetUriAndLocal(nullptr, u"e");
      XmlNsName d_name;
      d_name.SetUriAndLocal(nullptr, u"d");
      // The names are given as e and then d, and the result is d and then e, by place in the tree.
      XmlTreeNameWalk walk;
      walk.names[0] = &e_name;
      walk.names[1] = &d_name;
      EXPECT_EQ(NamedWalk(view.view.get(), &walk, root), (std::vector<std::string>{"d", "e"}));
      // Below the detached element only, not itself.
      EXPECT_EQ(NamedWalk(view.view.get(), &walk, DocTreeXmlView::NodeFor(d)),
                (std::vector<std::string>{"e"}));
      EXPECT_EQ(view->GetPreviousInDocument(DocTreeXmlView::NodeFor(d)), root);
      EXPECT_TRUE(view->Precedes(root, DocTreeXmlView::NodeFor(e)));
      EXPECT_TRUE(view->IsAncestorOrSelf(root, DocTreeXmlView::NodeFor(e)));
      TextBuffer scratch;
      const uni_char* value = nullptr;
      ASSERT_EQ(view->GetStringValue(&value, root, &scratch), STATUS_OK);
      // "a" comes from d and "b" from the e inside it.
      EXPECT_EQ(Text(value), "ab");
      XmlTreeNode found = 0;
      ASSERT_EQ(view->GetElementById(&found, u"e1"), STATUS_OK);
      // Here the ID is looked for in the detached subtree: e1 is found although the document no
      // longer contains it, and f1 is not although the document does.
      EXPECT_EQ(found, DocTreeXmlView::NodeFor(e));
      ASSERT_EQ(view->GetElementById(&found, u"f1"), STATUS_OK);
      EXPECT_EQ(found, 0u);
    }
    // The document no longer frees d. It is deleted after the block that holds the view, which
    // points into it.
    MarkupNode::DeleteSubtree(d);
  }
  ExpectAllReturned();
}

// From every node, the descendant walk gives the nodes of its subtree in
// document order, seeing through generated nodes (origins 3 to 5) at every
// place: first, last, alone and nested.
TEST_F(DocTreeXmlViewTest, DescendantWalksSeeThroughGeneratedNodes) {
  {
    // Letters are elements, a digit their origin; brackets hold children.
    const char* const shapes[] = {
        "a(b4(c) d(e3(f g5) h) i4)",
        "a(b3(c4(d)) e(f4) g4(h i4(j)))",
        "a(b(c(d4)) e5)",
        "a(b4 c4)",
    };
    // Builds the tree that a shape describes, then compares the walk from each ordinary node with
    // a list made without the view.
    for (const char* shape : shapes) {
      std::vector<MarkupNode*> stack;
      std::vector<MarkupNode*> all;
      MarkupNode* last = nullptr;
      for (const char* p = shape; *p; ++p) {
        if (*p == '(') {
          // The element read last becomes the parent of what follows, until its closing bracket
          // takes it off the stack.
          stack.push_back(last);
        } else if (*p == ')') {
          stack.pop_back();
        } else if (*p >= '0' && *p <= '7') {
          // A digit comes after its letter, so it applies to the element just made and already
          // linked in.
          last->SetOrigin(*p - '0');
        } else if (*p != ' ') {
          last = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
          // The letters stand in document order, so this list is in document order too, and the
          // expected lists can be taken from it without sorting.
          all.push_back(last);
          if (!stack.empty()) last->AppendTo(stack.back());
        }
      }
      {
        // These elements belong to no document, so the view is made from the node alone.
        View view(nullptr, all[0]);
        ASSERT_EQ(view.status, STATUS_OK);
        for (MarkupNode* top : all) {
          // A generated node is not shown by the view, so no walk starts from one.
          if (top->Origin() >= NODE_ORIGIN_DEFERRED_EVENTS) continue;
          const XmlTreeNode from = DocTreeXmlView::NodeFor(top);
          std::vector<XmlTreeNode> expected;
          // A node counts if it is ordinary and has top above it, however many generated nodes lie
          // between. In the second shape the walk from a gives d, e, h and j; in the last one it
          // gives nothing.
          for (MarkupNode* node : all)
            if (node != top && node->Origin() < NODE_ORIGIN_DEFERRED_EVENTS &&
                top->IsAncestorOf(node))
              expected.push_back(DocTreeXmlView::NodeFor(node));
          std::vector<XmlTreeNode> walked;
          // The bound on the size ends a walk that goes round in circles, so that it fails in the
          // comparison below and does not hang the test.
          for (XmlTreeNode node = view->GetNextDescendant(from, from);
               node && walked.size() <= all.size(); node = view->GetNextDescendant(node, from))
            walked.push_back(node);
          EXPECT_EQ(walked, expected)
              << shape << " from node " << (std::find(all.begin(), all.end(), top) - all.begin());
        }
      }
      // The first letter is the top of the shape, so this frees the whole tree.
      MarkupNode::DeleteSubtree(all[0]);
    }
  }
  ExpectAllReturned();
}

// With one call per level, a tree this deep could use up the stack. The test therefore runs the
// walk forwards, the string value, the namespace look-up and the way up over it.
TEST_F(DocTreeXmlViewTest, AHundredThousandLevelsAreWalkedWithoutRecursion) {
  constexpr int32_t DEPTH = 100000;
  {
    XmlPage page(u"<r xmlns:p='urn:p'/>");
    MarkupDocument& document = page.Document();
    MarkupNode* top = document.Root()->LastChildNode();
    ASSERT_NE(top, nullptr);
    MarkupNode* deepest = top;
    for (int32_t i = 0; i < DEPTH; ++i) {
      // The elements have no declarations of their own, so what the deepest one has in scope must
      // come from r, 100000 levels above it.
      MarkupNode* child = Element(NODE_TYPE_UNKNOWN_ELEMENT, 0);
      ASSERT_NE(child, nullptr);
      child->TreeNode::AppendTo(deepest);
      deepest = child;
    }
    MarkupNode* text = MarkupNode::Create();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->InitText(u"deep", 4, false, false), STATUS_OK);
    text->TreeNode::AppendTo(deepest);
    View view(&document);
    ASSERT_EQ(view.status, STATUS_OK);
    int32_t count = 0;
    for (XmlTreeNode node = view->GetRoot(0); node; node = view->GetNextInDocument(node)) ++count;
    // The three beyond DEPTH are the root, r and the text at the bottom.
    EXPECT_EQ(count, DEPTH + 3);
    TextBuffer scratch;
    const uni_char* value = nullptr;
    ASSERT_EQ(view->GetStringValue(&value, DocTreeXmlView::NodeFor(top), &scratch), STATUS_OK);
    EXPECT_EQ(Text(value), "deep");
    XmlTreeNamespaceList* namespaces = nullptr;
    ASSERT_EQ(view->GetNamespaces(&namespaces, DocTreeXmlView::NodeFor(deepest)), STATUS_OK);
    // The xml prefix and the p that r declares.
    EXPECT_EQ(namespaces->Count(), 2);
    int32_t ancestors = 0;
    for (XmlTreeNode node = view->GetAncestor(DocTreeXmlView::NodeFor(text)); node; node = view->GetAncestor(node))
      ++ancestors;
    // The text is not its own ancestor, so just r and the root come on top of the DEPTH elements.
    EXPECT_EQ(ancestors, DEPTH + 2);
  }
  ExpectAllReturned();
}

// Goes through the calls that can fail one after another. Each has to report STATUS_NO_MEMORY and
// leave the view usable for the next.
TEST_F(DocTreeXmlViewTest, OutOfMemoryIsReportedAndLeavesNothing) {
  {
    XmlPage page(NAMESPACED);
    MarkupDocument& document = page.Document();
    const uint64_t runs = SweepAllocationFailures([&] {
      View view(&document);
      // A failed creation gives no view at all, so the run has to end here before anything uses
      // the arrow.
      if (view.status != STATUS_OK) {
        EXPECT_EQ(view.status, STATUS_NO_MEMORY);
        EXPECT_EQ(view.view.get(), nullptr);
        return;
      }
      XmlNsName name;
      name.SetUriAndLocal(u"urn:a", u"x");
      const Status set = view->SetNameFilter(name, true, nullptr, nullptr);
      EXPECT_TRUE(set == STATUS_OK || set == STATUS_NO_MEMORY);
      if (set == STATUS_NO_MEMORY) {
        // The part stays off.
        EXPECT_TRUE(view->Matches(view->GetRoot(0)));
      }
      // Clearing has to work after a failed set as well as after one that succeeded, and it gives
      // the next call a view without filters.
      view->ClearFilters();
      const Status value = view->SetAttributeValueFilter(u"1", true);
      EXPECT_TRUE(value == STATUS_OK || value == STATUS_NO_MEMORY);
      view->ClearFilters();
      TextBuffer scratch;
      const uni_char* text = nullptr;
      const Status string_value = view->GetStringValue(&text, view->GetRoot(0), &scratch);
      EXPECT_TRUE(string_value == STATUS_OK || string_value == STATUS_NO_MEMORY);
      XmlTreeNamespaceList* namespaces = nullptr;
      // Fetched without filters, as these would hide r from the look-up.
      const XmlTreeNode r = view->GetDocumentElement(view->GetRoot(0));
      const Status listed = view->GetNamespaces(&namespaces, r);
      EXPECT_TRUE(listed == STATUS_OK || listed == STATUS_NO_MEMORY);
      if (listed == STATUS_OK) {
        // The three are xml, the default namespace urn:d and a, all in scope on r. A list that was
        // reported as good may not be short of one.
        EXPECT_EQ(namespaces->Count(), 3);
      }
    });
    // The body allocates at several places; a count of 3 or less would mean that the sweep did not
    // get far into it.
    EXPECT_GT(runs, 3u);
  }
  ExpectAllReturned();
}

}  // namespace
