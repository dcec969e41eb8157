// Writing trees back as markup and reading their text: what the source had
// comes back (names, end tags, stored texts), text is escaped where it is
// not raw, and the searches by id and name.
#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace {

using tree_builder_test::Narrow;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// A null text becomes the literal "(null)", so an expectation can tell no text from an empty one.
std::string Text(const uni_char* text) {
  if (!text) return "(null)";
  return Narrow(text, static_cast<int32_t>(UniStrLen(text)));
}

// The characters are copied out by length before the local buffer goes, so the result stands on
// its own. The fourth argument of SerializeMarkup is null throughout these tests.
std::string Serialized(const MarkupNode* node, bool raw, bool include_self, bool xml) {
  TextBuffer buffer;
  node->SerializeMarkup(&buffer, raw, include_self, nullptr, xml);
  return Narrow(buffer.CStr(), buffer.Length());
}

class MarkupSerializationTest : public doctree_test::DoctreeFixture {
 protected:
  // The check that everything allocated came back runs after the test body has ended, when the
  // body's own feeders and buffers are already gone. A tree built by hand outside a feeder
  // therefore has to be deleted in the body itself.
  void TearDown() override {
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
};

// Gives null when the tree has no body element, which is why callers assert on the result before
// they use it.
MarkupNode* Body(const TreeFeeder& feeder) {
  return feeder.Root()->FindFirstOfType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML);
}

// Known names come back in upper case whatever the source had. The quote around an attribute value
// is kept too: a value in double quotes has its inner double quote written as &quot; and its
// apostrophe left alone, while a value in single quotes keeps plain double quotes inside. An
// attribute without a value is written with an empty one, and the end tags of hr and input leave
// no trace.
TEST_F(MarkupSerializationTest, HtmlIsWrittenAsTheSourceHadIt) {
  struct Row {
    const char* markup;
    const char* body;  // the body's children written, or the raw text with raw
    bool raw = false;
  } rows[] = {
      {"<div>a</div>", "<DIV>a</DIV>"},
      {"<p>x<p>y", "<P>x<P>y"},                  // implied ends stay implied
      {"<b><i>c</b>d</i>", "<B><I>c</B>d</I>"},  // an end tag carried by the node it came after
      {"<div>a&lt;b&amp;c&gt;</div>", "<DIV>a&lt;b&amp;c&gt;</DIV>"},
      {"<div><script>a<b&c</script></div>", "<DIV><SCRIPT>a<b&c</SCRIPT></DIV>"},
      {"<xmp><b>&</xmp>", "<XMP><b>&</XMP>"},
      {"<div><!--x--><br></div>", "<DIV><!--x--><BR></DIV>"},
      {"<p title=\"a'b&quot;c\">t</p>", "<P title=\"a'b&quot;c\">t</P>"},
      {"<img alt='say \"hi\"'>", "<IMG alt='say \"hi\"'>"},
      {"<img alt=\"1<2\" ismap>", "<IMG alt=\"1&lt;2\" ismap=\"\">"},
      {"<hr></hr><input></input>", "<HR><INPUT>"},
      {"<div>a<br>b &amp;<!--c--></div>", "a\\nb &<!--c-->", true},  // a line feed shown as \\n
  };
  for (const Row& row : rows) {
    // Each row gets a feeder of its own, so no open element of one row reaches into the next.
    TreeFeeder feeder;
    feeder.Feed(Wide(row.markup), false);
    MarkupNode* body = Body(feeder);
    ASSERT_NE(body, nullptr) << row.markup;
    // The body is not written itself, only its children, so the expected texts hold no BODY tag.
    // In the raw row &amp; comes back as a bare &, while the comment is still written.
    EXPECT_EQ(Serialized(body, row.raw, false, false), row.body) << row.markup;
  }
}

TEST_F(MarkupSerializationTest, TheSafeFormAnswersAShortageAndLeavesTheBufferAsItWas) {
  TreeFeeder feeder;
  feeder.Feed(u"<div title=t><p>some text &amp; more</p><!--c--><br></div>", false);
  MarkupNode* body = Body(feeder);
  ASSERT_NE(body, nullptr);
  // The reference text is made before the sweep, while no allocation is made to fail.
  const std::string whole = Serialized(body, false, false, false);
  // The buffer lives outside the lambda so that what the last run wrote can still be read after
  // the sweep.
  TextBuffer buffer;
  const uint64_t failures = SweepAllocationFailures([&] {
    // Drops what the run before left, so each run starts from an empty buffer.
    buffer.Free();
    // When the shortage already strikes the prefix there is nothing to learn about the
    // serialization, and the run ends here.
    if (buffer.AppendNarrow("kept:") != STATUS_OK) return;
    const Status status = body->SerializeMarkupSafe(&buffer, false, false, nullptr, false);
    // A failure that was hit past the prefix fell inside SerializeMarkupSafe. It must then report
    // the shortage and take back whatever part of the markup it had written: the length is 5
    // again, that of "kept:".
    if (CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(buffer.Length(), 5);
      return;
    }
    EXPECT_EQ(status, STATUS_OK);
  });
  // One failure could be spent on the prefix alone; asking for more than one makes the sweep reach
  // into the serialization.
  EXPECT_GT(failures, 1u);
  // The run without a failure comes last, so the buffer now holds the prefix followed by the same
  // text as the plain form gave.
  EXPECT_EQ(Narrow(buffer.CStr(), buffer.Length()), "kept:" + whole);
}

// The tree is put together by hand under the feeder's root: an instruction, then an svg holding a
// title, a style with text, a CDATA section and a plain text. The same tree serves the markup
// check and the checks of the text alone, so the two ways of escaping can be compared.
TEST_F(MarkupSerializationTest, ProcessingInstructionsCdataAndXmlMode) {
  TreeFeeder feeder;
  MarkupNode* root = feeder.Root();
  MarkupNode* pi = nullptr;
  ASSERT_EQ(
      MarkupNode::CreateProcessingInstruction(&pi, &feeder.State(), u"xml-stylesheet", u"href=a"),
      STATUS_OK);
  // The qualified call names TreeNode's own AppendTo, so neither an override nor a function of the
  // same name in MarkupNode takes its place.
  pi->TreeNode::AppendTo(root);
  MarkupNode* svg = Element(SVG_ELEMENT_SVG, XML_NS_INDEX_SVG);
  svg->TreeNode::AppendTo(root);
  // No parser has seen an end tag here, so the closed mark is set by hand.
  svg->SetClosed(true);
  MarkupNode* title = Element(SVG_ELEMENT_TITLE, XML_NS_INDEX_SVG);
  title->TreeNode::AppendTo(svg);
  title->SetClosed(true);
  MarkupNode* style = Element(SVG_ELEMENT_STYLE, XML_NS_INDEX_SVG);
  style->TreeNode::AppendTo(svg);
  style->SetClosed(true);
  // The length is passed beside the text, here 3 for a<b. All three flags are off, which makes an
  // ordinary text node.
  MarkupNode* text = MarkupNode::CreateTextNode(&feeder.State(), u"a<b", 3, false, false, false);
  text->TreeNode::AppendTo(style);
  // The second of the three flags makes the node a CDATA section, as IsCDataSection confirms
  // below.
  MarkupNode* cdata = MarkupNode::CreateTextNode(&feeder.State(), u"x]<", 3, false, true, false);
  cdata->TreeNode::AppendTo(svg);
  MarkupNode* plain =
      MarkupNode::CreateTextNode(&feeder.State(), u"1<2&\"", 5, false, false, false);
  plain->TreeNode::AppendTo(svg);

  EXPECT_TRUE(cdata->IsCDataSection());
  EXPECT_FALSE(plain->IsCDataSection());
  // The text in style is written as it stands even though raw is off, the CDATA text gets its
  // wrapper back, and the plain text is escaped, its double quote included. The title has no
  // children and so takes the short form.
  EXPECT_EQ(Serialized(root, false, false, true),
            "<?xml-stylesheet "
            "href=a?><svg><title/><style>a<b</style><![CDATA[x]<]]>1&lt;2&amp;&quot;</svg>");
  // The subtree's texts alone: CDATA as it is, other text escaped unless
  // raw, comments and instructions left out.
  struct Row {
    bool xml;
    bool raw;
    const char* text;
  };
  // Unlike in the markup above, the text inside style is escaped here when raw is off. The xml
  // flag matters only to the double quote: the plain text ends in &quot; with it and in a bare
  // quote without it. With raw on, both settings of xml give the same text.
  const Row rows[] = {
      {true, false, "a&lt;bx]<1&lt;2&amp;&quot;"},
      {false, false, "a&lt;bx]<1&lt;2&amp;\""},
      {true, true, "a<bx]<1<2&\""},
      {false, true, "a<bx]<1<2&\""},
  };
  for (const Row& row : rows) {
    TextBuffer buffer;
    MarkupNode::WriteTextContent(&buffer, root, row.xml, row.raw);
    EXPECT_EQ(Narrow(buffer.CStr(), buffer.Length()), row.text) << row.xml << row.raw;
  }
  // A text node writes itself.
  TextBuffer alone;
  MarkupNode::WriteTextContent(&alone, plain, false, false);
  EXPECT_EQ(Narrow(alone.CStr(), alone.Length()), "1&lt;2&amp;\"");
  // A prefixed namespace is written before the name.
  const int32_t prefixed =
      registry_->Add(XML_NS_TYPE_SVG, u"http://www.w3.org/2000/svg", 26, u"s", 1);
  ASSERT_GT(prefixed, 0);
  // Only the namespace index changes; the element type stays, so the same name is written with the
  // new prefix before it.
  title->SetNamespaceIndex(prefixed);
  EXPECT_EQ(Serialized(title, false, true, true), "<s:title/>");
  title->SetNamespaceIndex(XML_NS_INDEX_SVG);
}

// The size counts the terminator, so the six characters of "abcdef" need 7. With 6 the text is cut
// to "abcde", and with 1 only the terminator fits. The return value is the number of characters
// without it.
TEST_F(MarkupSerializationTest, TextContentIsCutToTheBufferAndLeavesOutScriptsAndGeneratedContent) {
  TreeFeeder feeder;
  feeder.Feed(u"<div id=d>ab<span>cd</span>ef</div><script>s</script>", false);
  MarkupNode* div = feeder.Root()->FindById(u"d");
  ASSERT_NE(div, nullptr);
  struct Row {
    int32_t size;
    const char* text;
  } rows[] = {{7, "abcdef"}, {6, "abcde"}, {1, ""}, {3, "ab"}};
  for (const Row& row : rows) {
    uni_char buffer[8];
    // Filling with a marker shows how far the call writes. The largest size is 7 and the buffer
    // holds 8, so reading the place at index row.size stays inside it.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const int32_t written = div->GetTextContentInto(buffer, row.size);
    EXPECT_EQ(written, static_cast<int32_t>(strlen(row.text))) << row.size;
    EXPECT_EQ(Text(buffer), row.text) << row.size;
    EXPECT_EQ(buffer[row.size], u'#') << row.size;  // nothing past the size
  }
  // With size 0 there is no room even for a terminator, so the buffer must stay untouched.
  uni_char untouched[2] = {u'#', u'#'};
  EXPECT_EQ(div->GetTextContentInto(untouched, 0), 0);
  EXPECT_EQ(untouched[0], u'#');
  uni_char buffer[8];
  MarkupNode* script = feeder.Root()->FindFirstOfType(HTML_ELEMENT_SCRIPT, XML_NS_TYPE_HTML);
  ASSERT_NE(script, nullptr);
  // Asking the script element directly gives nothing either.
  EXPECT_EQ(script->GetTextContentInto(buffer, 8), 0);
  // The div's first child is the text "ab", so the next one is the span. Marking the span as
  // generated removes its whole content, though the text "cd" carries no mark of its own: 4
  // characters remain.
  div->FirstChildNode()->NextSiblingNode()->SetOrigin(NODE_ORIGIN_LAYOUT);
  EXPECT_EQ(div->GetTextContentInto(buffer, 8), 4);
  EXPECT_EQ(Text(buffer), "abef");
}

TEST_F(MarkupSerializationTest, TagNamesForScriptsAreUpperCaseForKnownHtmlOnly) {
  TreeFeeder feeder;
  feeder.Feed(u"<div></div><foo></foo>", false);
  TextBuffer buffer;
  const uni_char* name = nullptr;
  int32_t namespace_index = -1;
  MarkupNode* div = feeder.Root()->FindFirstOfType(HTML_ELEMENT_DIV, XML_NS_TYPE_HTML);
  // The same buffer is passed to each call, so each name is read before the next call may reuse
  // it.
  ASSERT_EQ(div->GetTagNameForScript(&buffer, &name, &namespace_index), STATUS_OK);
  EXPECT_EQ(Text(name), "DIV");
  EXPECT_EQ(namespace_index, XML_NS_INDEX_HTML);
  MarkupNode* foo = feeder.Root()->FindFirstOfType(NODE_TYPE_UNKNOWN_ELEMENT, XML_NS_TYPE_HTML);
  ASSERT_NE(foo, nullptr);
  ASSERT_EQ(foo->GetTagNameForScript(&buffer, &name, &namespace_index), STATUS_OK);
  EXPECT_EQ(Text(name), "foo");
  MarkupNode* svg = Element(SVG_ELEMENT_SVG, XML_NS_INDEX_SVG);
  ASSERT_EQ(svg->GetTagNameForScript(&buffer, &name, &namespace_index), STATUS_OK);
  EXPECT_EQ(Text(name), "svg");
  // This element hangs in no tree of the feeder, so it has to be deleted here or the check in
  // TearDown would find it.
  MarkupNode::DeleteSubtree(svg);
}

TEST_F(MarkupSerializationTest, SearchesByIdAndNameGoInDocumentOrder) {
  TreeFeeder feeder;
  feeder.Feed(
      u"<div id=top><p><a name=x id=first></a></p><span id=x></span><map name=M id=m1></map>"
      u"<map id=Other></map></div><i id=after></i>",
      false);
  MarkupNode* root = feeder.Root();
  MarkupNode* top = root->FindById(u"top");
  ASSERT_NE(top, nullptr);
  // The anchor with name=x comes earlier, but FindById looks at ids alone and goes on to the span.
  EXPECT_EQ(root->FindById(u"x"), top->FindFirstOfType(HTML_ELEMENT_SPAN, XML_NS_TYPE_HTML));
  // Ids are compared with their case.
  EXPECT_EQ(root->FindById(u"X"), nullptr);
  // From the node on, past its own subtree.
  EXPECT_NE(top->FindById(u"after"), nullptr);
  // Here a name counts as much as an id, so the anchor named x wins over the later span whose id
  // is x.
  EXPECT_EQ(top->FindByNameOrId(u"x"), root->FindById(u"first"));
  EXPECT_EQ(top->FindByNameOrId(u"M"), root->FindById(u"m1"));
  EXPECT_EQ(top->FindByNameOrId(u"m"), nullptr);
  // Unlike FindById, this search ends with the node's own subtree, and the element "after" lies
  // behind it.
  EXPECT_EQ(top->FindByNameOrId(u"after"), nullptr);
  // Maps are matched without regard to case, by name or by id: "m" finds the name M and "other"
  // the id Other. An anchor and a span answering to x are no maps, so the last search gives null.
  EXPECT_EQ(top->FindMapByName(u"m"), root->FindById(u"m1"));
  EXPECT_EQ(top->FindMapByName(u"other"), root->FindById(u"Other"));
  EXPECT_EQ(top->FindMapByName(u"x"), nullptr);
}

// A walk that recursed once for each level would need 100000 nested calls here. The test has each
// operation, the deletion included, cross the full depth.
TEST_F(MarkupSerializationTest, AVeryDeepChainIsWrittenReadAndSearched) {
  constexpr int32_t DEPTH = 100000;
  MarkupNode* root = MarkupNode::Create();
  MarkupNode* parent = root;
  for (int32_t i = 0; i < DEPTH; ++i) {
    MarkupNode* span = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
    span->TreeNode::AppendTo(parent);
    span->SetClosed(true);
    parent = span;
  }
  // The feeder only lends its state to create the text node; the tree under test is the separate
  // one, deleted at the end.
  TreeFeeder feeder;
  MarkupNode* text = MarkupNode::CreateTextNode(&feeder.State(), u"deep", 4, false, false, false);
  text->TreeNode::AppendTo(parent);
  TextBuffer buffer;
  root->SerializeMarkup(&buffer, false, false, nullptr, false);
  // Each level writes 13 characters, <SPAN></SPAN>, and the text adds 4, which makes 1300004.
  EXPECT_EQ(buffer.Length(), DEPTH * static_cast<int32_t>(strlen("<SPAN></SPAN>")) + 4);
  uni_char content[8];
  EXPECT_EQ(root->GetTextContentInto(content, 8), 4);
  // Names that do not occur force both searches through the whole chain.
  EXPECT_EQ(root->FindByNameOrId(u"none"), nullptr);
  EXPECT_EQ(root->FindById(u"none"), nullptr);
  MarkupNode::DeleteSubtree(root);
}

}  // namespace
