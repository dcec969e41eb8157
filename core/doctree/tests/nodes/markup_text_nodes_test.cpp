/*
 * Exercises nodes that carry text and the walks that gather it: decoding and raw keeping in a text
 * record, style and script detection, script source pieces, joined text content, and escaping for
 * markup output. The tests build small trees with Element, TextNode and WithContent, hand nodes
 * over with AppendTo, then delete the topmost node, which takes its children along. Text reaches a
 * script either as pieces in a slot list or from its child nodes. The tests that build nodes end
 * by deleting them and calling ExpectAllReturned, in that order, because a node still alive would
 * still hold its charge. Some bodies are repeated under injected allocation failures.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/hooks/text_content_source.h"
#include "core/doctree/tests/doctree_fixture.h"

namespace {

using namespace doctree_test;


using TextNodesTest = DoctreeFixture;

// The caller owns the node until it is appended to a parent. A failed InitText is recorded but the
// node is still returned, since gtest's ASSERT macros cannot be used in a function that returns a
// value.
MarkupNode* TextNode(const std::u16string& text, bool decode) {
  MarkupNode* node = MarkupNode::Create();
  EXPECT_EQ(node->InitText(text.data(), static_cast<int32_t>(text.size()), decode, false),
            STATUS_OK);
  return node;
}

TEST_F(TextNodesTest, TextNodesDecodeAndKeepWhatTheyReceived) {
  MarkupNode* decoded = TextNode(u"fish &amp; chips", true);
  EXPECT_EQ(decoded->Type(), NODE_TYPE_TEXT);
  EXPECT_EQ(std::u16string(decoded->GetTextData()), u"fish & chips");
  // Lengths count decoded units: the 16 units received shrink to 12, because the five of "&amp;"
  // become one.
  EXPECT_EQ(decoded->GetOwnTextLength(), 12);
  EXPECT_EQ(decoded->GetTextRecord()->SourceText(), nullptr);
  // The charge has three parts: the node, its record, and the text as 12 units plus a terminator
  // at two bytes each, 26 bytes. Any change to the record layout has to keep this sum in step.
  EXPECT_EQ(Used(), MarkupNode::NODE_CHARGE + MarkupNode::TEXT_RECORD_CHARGE + 13 * 2);

  MarkupNode* kept = MarkupNode::Create();
  ASSERT_EQ(kept->InitTextKeepRaw(u"fish &amp; chips", 16), STATUS_OK);
  EXPECT_EQ(std::u16string(kept->GetTextData()), u"fish & chips");
  EXPECT_EQ(std::u16string(kept->GetTextRecord()->SourceText()), u"fish &amp; chips");
  // The decoded text takes 12 units and a terminator, so the raw text starts at unit 13 of the
  // same allocation. Neither string can be freed on its own.
  EXPECT_EQ(kept->GetTextData() + 13, kept->GetTextRecord()->SourceText());  // one block

  std::u16string long_text(40000, u'y');
  MarkupNode* cut = TextNode(long_text, false);
  // One record holds at most 32766 units. InitText still reports success for the 40000 given and
  // drops the rest, so a caller that needs all of a long text must split it.
  EXPECT_EQ(cut->GetOwnTextLength(), 32766);
  MarkupNode* cdata = MarkupNode::Create();
  // The last argument marks the text as CDATA, which the record keeps as its flag.
  ASSERT_EQ(cdata->InitText(u"<a>", 3, true, true), STATUS_OK);
  EXPECT_TRUE(cdata->GetTextRecord()->Flag());
  // A text node sits in no namespace whatever the node had.
  MarkupNode* moved = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_SVG);
  // Turning an element into text must also give up its hold on the SVG namespace entry, or the
  // reference count below would stay one too high.
  ASSERT_EQ(moved->InitText(u"t", 1, false, false), STATUS_OK);
  EXPECT_EQ(moved->NamespaceIndex(), 0);
  EXPECT_EQ(RefCount(XML_NS_INDEX_SVG), counts_before_[XML_NS_INDEX_SVG]);
  for (MarkupNode* node : {decoded, kept, cut, cdata, moved}) MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

TEST_F(TextNodesTest, TextNodeOutOfMemoryKeepsNoRecord) {
  // The body has to cope with a failure at any allocation, so it returns when no node could be
  // made and otherwise deletes what it has. Both early returns come at points where no node is
  // alive.
  uint64_t runs = SweepAllocationFailures([this] {
    MarkupNode* node = MarkupNode::Create();
    if (!node) return;
    if (node->InitTextKeepRaw(u"a&amp;b", 7).IsError()) {
      // A failed init leaves a node without a record, not with a half-filled one, and that node
      // must still be deletable.
      EXPECT_EQ(node->GetTextRecord(), nullptr);
    }
    MarkupNode::DeleteSubtree(node);
    node = MarkupNode::Create();
    if (!node) return;
    if (node->InitText(u"abc", 3, false, false).IsError()) {
      EXPECT_EQ(node->GetTextRecord(), nullptr);
    }
    MarkupNode::DeleteSubtree(node);
    ExpectAllReturned();
  });
  // Two nodes and two text records are made, so at least four failure points are expected. Fewer
  // would mean that part of the body was not reached.
  EXPECT_GT(runs, 3u);
}

TEST_F(TextNodesTest, StyleAndScriptHolders) {
  struct Row {
    // The type number means nothing without the namespace: HTML_ELEMENT_STYLE counts as a style
    // element under the HTML and XHTML indexes but not under the SVG one, which has its own
    // number.
    int32_t type, namespace_index;
    bool style, script, sheet_link;
  } rows[] = {
      {HTML_ELEMENT_STYLE, XML_NS_INDEX_HTML, true, false, false},
      {HTML_ELEMENT_STYLE, XML_NS_INDEX_XHTML, true, false, false},
      {SVG_ELEMENT_STYLE, XML_NS_INDEX_SVG, true, false, false},
      {HTML_ELEMENT_STYLE, XML_NS_INDEX_SVG, false, false, false},
      {HTML_ELEMENT_SCRIPT, XML_NS_INDEX_HTML, false, true, false},
      {SVG_ELEMENT_SCRIPT, XML_NS_INDEX_SVG, false, true, false},
      {HTML_ELEMENT_LINK, XML_NS_INDEX_HTML, false, false, true},
      {HTML_ELEMENT_DIV, XML_NS_INDEX_HTML, false, false, false},
  };
  for (const Row& row : rows) {
    // The trace shows the row's index. It is pointer arithmetic into the array, so the loop must
    // take rows by reference, not by copy.
    SCOPED_TRACE(&row - rows);
    MarkupNode* node = Element(row.type, row.namespace_index);
    EXPECT_EQ(node->IsStyleElement(), row.style);
    EXPECT_EQ(node->IsScriptElement(), row.script);
    EXPECT_EQ(node->IsStyleSheetLink(), row.sheet_link);
    MarkupNode::DeleteSubtree(node);
  }
  // The target must match exactly: a longer name with the right beginning fails, and so does the
  // same name in capitals.
  struct Target {
    const uni_char* target;
    bool sheet_link;
  } targets[] = {
      {u"xml-stylesheet", true}, {u"xml-stylesheets", false}, {u"XML-STYLESHEET", false}};
  for (const Target& target : targets) {
    MarkupNode* pi = Element(NODE_TYPE_PROCESSING_INSTRUCTION, XML_NS_INDEX_HTML);
    std::u16string text(target.target);
    // The size includes the terminator, 15 units for "xml-stylesheet". The test does not free the
    // block: it belongs to the node once SetAttribute has taken it.
    auto* block = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
    memcpy(block, text.c_str(), (text.size() + 1) * sizeof(uni_char));
    ASSERT_GE(pi->SetAttribute(HTML_ATTRIBUTE_TARGET, ATTR_STRING, reinterpret_cast<uintptr_t>(block),
                               true, 0, false, false, false, true, false),
              0);
    EXPECT_EQ(pi->IsStyleSheetLink(), target.sheet_link);
    MarkupNode::DeleteSubtree(pi);
  }
  MarkupNode* style = Element(HTML_ELEMENT_STYLE, XML_NS_INDEX_HTML);
  MarkupNode* text = TextNode(u"p {}", false);
  text->AppendTo(style);
  // Being inside a style element is not enough. The text also needs the system link origin, and
  // the parent's type is looked at on each call, so changing the parent to a div turns the answer
  // back to false.
  EXPECT_FALSE(text->IsStyleSheetText());
  text->SetOrigin(NODE_ORIGIN_SYSTEM_LINK);
  EXPECT_TRUE(text->IsStyleSheetText());
  style->SetType(HTML_ELEMENT_DIV);
  EXPECT_FALSE(text->IsStyleSheetText());
  MarkupNode::DeleteSubtree(style);
  ExpectAllReturned();
}

// Ends each piece with "|", so a test sees where pieces begin and end as well as their text. An
// empty piece would show up as a bare "|". The cast is valid only for lists whose items are
// TextPiece.
std::u16string Joined(const ListHead* list) {
  std::u16string out;
  for (const ListItem* item = list->First(); item; item = item->Next()) {
    const auto* chunk = static_cast<const TextPiece*>(item);
    out += std::u16string(chunk->Text(), static_cast<size_t>(chunk->Length())) + u"|";
  }
  return out;
}

TEST_F(TextNodesTest, SourceTexts) {
  MarkupNode* script = Element(HTML_ELEMENT_SCRIPT, XML_NS_INDEX_HTML);
  // Without a list the append reports STATUS_NO_MEMORY, though nothing ran short. Slots must be
  // allocated first, then the list created in one of them, then pieces added.
  EXPECT_EQ(script->AppendSourcePiece(u"x", 1), STATUS_NO_MEMORY);  // no list yet
  ASSERT_EQ(script->AllocateSlots(2), STATUS_OK);
  TextPieceList token_chunks;
  ASSERT_EQ(token_chunks.Append(u"var a", 5, false), STATUS_OK);
  // The empty piece leaves no trace in the script's list: the joined text below has two marks, not
  // three.
  ASSERT_EQ(token_chunks.Append(u"", 0, false), STATUS_OK);
  ASSERT_EQ(token_chunks.Append(u" = 1;", 5, false), STATUS_OK);
  ASSERT_EQ(script->CreateSourcePieceList(1, &token_chunks), STATUS_OK);
  // The token list is emptied before the script's list is read, so the script must not depend on
  // the pieces it was created from.
  token_chunks.DeleteAll();
  ASSERT_NE(script->GetSourceList(), nullptr);
  EXPECT_EQ(Joined(script->GetSourceList()), u"var a| = 1;|");
  EXPECT_EQ(script->AppendSourcePiece(u"b()", 3), STATUS_OK);
  EXPECT_EQ(Joined(script->GetSourceList()), u"var a| = 1;|b()|");

  // Text children and text groups count; an element child's text does not.
  TextNode(u"one", false)->AppendTo(script);
  MarkupNode* group = MarkupNode::Create();
  group->SetType(NODE_TYPE_TEXT_GROUP);
  group->AppendTo(script);
  TextNode(u"two", false)->AppendTo(group);
  TextNode(u"three", false)->AppendTo(group);
  MarkupNode* inner = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  inner->AppendTo(script);
  TextNode(u"hidden", false)->AppendTo(inner);
  TextNode(u"four", false)->AppendTo(script);
  // Collecting replaces what the list held: "var a", " = 1;" and "b()" are gone afterwards. The
  // group gives its two parts as separate pieces, in document order.
  ASSERT_EQ(script->CollectSourceFromChildren(), STATUS_OK);
  EXPECT_EQ(Joined(script->GetSourceList()), u"one|two|three|four|");
  // Clearing empties the list but keeps it, so GetSourceList can still be dereferenced.
  script->ClearSourcePieces();
  EXPECT_TRUE(script->GetSourceList()->IsEmpty());
  MarkupNode::DeleteSubtree(script);
  ExpectAllReturned();
}

// Says a script is external when the test listed it.
class ListedExternalScripts : public TextContentSource {
 public:
  bool HasExternalSource(const MarkupNode* script) override { return external.count(script) > 0; }
  std::set<const MarkupNode*> external;
};

// Returns the node it was given so that creation, content and AppendTo can be chained in one
// expression. The node takes over the allocated block.
MarkupNode* WithContent(MarkupNode* node, const std::u16string& text) {
  auto* block = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
  memcpy(block, text.c_str(), (text.size() + 1) * sizeof(uni_char));
  EXPECT_GE(node->SetAttribute(HTML_ATTRIBUTE_CONTENT, ATTR_STRING, reinterpret_cast<uintptr_t>(block), true, 0,
                               false, false, false, true, false),
            0);
  return node;
}

// Starts from an empty buffer each time, so the result is only what this node adds. The source may
// be null, in which case no script counts as external.
std::u16string TextContent(const MarkupNode* node, TextContentSource* source) {
  TextBuffer buffer;
  EXPECT_EQ(node->AppendTextContent(source, &buffer), STATUS_OK);
  return buffer.CStr();
}

TEST_F(TextNodesTest, TextContentTakesEachKindOfNodeInOrder) {
  MarkupNode* div = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  TextNode(u"a", false)->AppendTo(div);
  WithContent(Element(NODE_TYPE_COMMENT, XML_NS_INDEX_HTML), u"c")->AppendTo(div);
  MarkupNode* external = Element(HTML_ELEMENT_SCRIPT, XML_NS_INDEX_HTML);
  external->AppendTo(div);
  ASSERT_EQ(external->AllocateSlots(1), STATUS_OK);
  // A null piece list creates an empty list in slot 0, ready for the two appends.
  ASSERT_EQ(external->CreateSourcePieceList(0, nullptr), STATUS_OK);
  ASSERT_EQ(external->AppendSourcePiece(u"S1", 2), STATUS_OK);
  ASSERT_EQ(external->AppendSourcePiece(u"S2", 2), STATUS_OK);
  TextNode(u"inline", false)->AppendTo(external);
  MarkupNode* option = Element(HTML_ELEMENT_OPTION, XML_NS_INDEX_HTML);
  option->AppendTo(div);
  // The option's text is split over three nodes to show that white space is collapsed across node
  // borders. The space ending this text and the one starting " y" become one; leading and trailing
  // runs vanish, the line separator included. With the no-break space that gives "x", two spaces,
  // "y".
  TextNode(u"  x\u00a0 ", false)->AppendTo(option);
  MarkupNode* bold = Element(HTML_ELEMENT_B, XML_NS_INDEX_HTML);
  bold->AppendTo(option);
  TextNode(u" y\n\t", false)->AppendTo(bold);
  TextNode(u"\u2028 ", false)->AppendTo(option);
  MarkupNode* span = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  span->AppendTo(div);
  TextNode(u"b", false)->AppendTo(span);
  WithContent(Element(NODE_TYPE_PROCESSING_INSTRUCTION, XML_NS_INDEX_HTML), u"p")->AppendTo(div);
  MarkupNode* group = MarkupNode::Create();
  group->SetType(NODE_TYPE_TEXT_GROUP);
  group->AppendTo(div);
  TextNode(u"g1", false)->AppendTo(group);
  TextNode(u"g2", false)->AppendTo(group);
  MarkupNode* inline_script = Element(HTML_ELEMENT_SCRIPT, XML_NS_INDEX_HTML);
  inline_script->AppendTo(div);
  TextNode(u"i", false)->AppendTo(inline_script);

  ListedExternalScripts source;
  source.external.insert(external);
  // An external script is its loaded source, not its inline text; the
  // option's no-break space stays a space of its own.
  EXPECT_EQ(TextContent(div, &source), u"acS1S2x  ybpg1g2i");
  // With no source to ask, the same script gives its child text "inline" in place of S1S2.
  EXPECT_EQ(TextContent(div, nullptr), u"acinlinex  ybpg1g2i");
  EXPECT_EQ(TextContent(option, &source), u"x  y");
  EXPECT_EQ(TextContent(span, &source), u"b");
  EXPECT_EQ(TextContent(external, &source), u"S1S2");

  uint64_t failures = SweepAllocationFailures([&] {
    TextBuffer buffer;
    const Status status = div->AppendTextContent(&source, &buffer);
    // The status is checked only when a failure was really injected, since a run may also finish
    // without meeting one.
    if (CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
  EXPECT_GT(failures, 0u);
  MarkupNode::DeleteSubtree(div);
  ExpectAllReturned();
}

TEST_F(TextNodesTest, TextContentOfADeepChainNeedsNoRecursion) {
  MarkupNode* root = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* deepest = root;
  // One stack frame per level would mean 100000 nested calls, so walking and deleting this chain
  // both have to work by following links. The text "after" on the root checks that the walk climbs
  // all the way back up.
  for (int i = 0; i < 100000; ++i) {
    MarkupNode* child = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
    child->AppendTo(deepest);
    deepest = child;
  }
  TextNode(u"end", false)->AppendTo(deepest);
  TextNode(u"after", false)->AppendTo(root);
  EXPECT_EQ(TextContent(root, nullptr), u"endafter");
  MarkupNode::DeleteSubtree(root);
  ExpectAllReturned();
}

TEST_F(TextNodesTest, EscapingAndQuoting) {
  // Escaping changes only <, > and &. Quoting leaves those alone and picks the mark: double quotes
  // by default, single quotes when the text has double quotes but no single ones, and double
  // quotes with &quot; inside when it has both.
  struct Row {
    const uni_char* text;
    const uni_char* escaped;
    const uni_char* quoted;
  } rows[] = {
      {u"a<b>&c", u"a&lt;b&gt;&amp;c", u"\"a<b>&c\""},
      {u"say \"hi\"", u"say \"hi\"", u"'say \"hi\"'"},
      {u"it's \"x\"", u"it's \"x\"", u"\"it's &quot;x&quot;\""},
      {u"it's", u"it's", u"\"it's\""},
      {u"", u"", u"\"\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    uni_char* escaped = MarkupNode::EscapeMarkupText(row.text);
    ASSERT_NE(escaped, nullptr);
    EXPECT_EQ(std::u16string(escaped), row.escaped);
    // The escaped text is a new allocation that the caller must release with CoreFree, even for an
    // empty input.
    CoreFree(escaped);
    TextBuffer buffer;
    ASSERT_EQ(
        RecoveryFrame::Run([&] { MarkupNode::AppendQuotedAttributeValue(&buffer, row.text); }),
        STATUS_OK);
    EXPECT_EQ(std::u16string(buffer.CStr()), row.quoted);
  }
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(MarkupNode::EscapeMarkupText(u"&"), nullptr);
  // The failure setting is shared by the whole allocator, so it is reset before the test ends.
  CoreAllocator::FailNthAllocation(0);
}

}  // namespace
