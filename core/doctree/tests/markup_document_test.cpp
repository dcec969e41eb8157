// The markup document fed as the page document feeds it: chunks, tails
// offered again, scripts run between the calls.
#include "core/doctree/markup_document.h"
#include "core/doctree/markup_document_xml.h"

#include <gtest/gtest.h>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tag_soup_rows.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/content_codes.h"

namespace document_test {
namespace {

using tree_builder_test::Dump;
using tree_builder_test::TAG_SOUP_ROWS;
using tree_builder_test::TagSoupRow;
using tree_builder_test::Wide;

class MarkupDocumentTest : public doctree_test::DoctreeFixture {};

// The dump of the markup loaded in chunks ending at the cuts.
std::string LoadedDump(const TagSoupRow& row, const std::vector<size_t>& cuts) {
  MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
  document.State()->SetStandardsMode(row.standards);
  document.State()->SetRunScripts(!row.no_scripts);
  PageHost page;
  PageLoad load(&document, &page);
  load.Run(Wide(row.markup), cuts);
  std::string dump = document.Root() ? Dump(document.Root()) : "<no root>";
  if (!document.IsComplete()) dump += "[incomplete]\n";
  return dump;
}

// What the end of the load adds to a builder's tree is left out: the closed
// marks of html, head, body and frameset, and a head the builder did not
// make.
std::string WithoutFinish(std::string_view dump) {
  std::string out;
  size_t at = 0;
  while (at < dump.size()) {
    size_t end = dump.find('\n', at);
    if (end == std::string_view::npos) end = dump.size();
    std::string line(dump.substr(at, end - at));
    at = end + 1;
    const bool top = line.rfind("<", 0) == 0 || line.rfind("  <", 0) == 0;
    for (const char* name : {"<html>", "<head>", "<body>", "<frameset>"}) {
      if (top && line.find(name) != std::string::npos && line.size() >= 2 && line.compare(line.size() - 2, 2, " c") == 0)
        line.resize(line.size() - 2);
    }
    if (line == "  <head> o1") continue;
    out += line + "\n";
  }
  return out;
}

TEST_F(MarkupDocumentTest, EveryTagSoupRowLoadsToItsTreeWholeAndInEveryTwoChunks) {
  for (const TagSoupRow& row : TAG_SOUP_ROWS) {
    const std::string whole = LoadedDump(row, {});
    EXPECT_EQ(WithoutFinish(whole), WithoutFinish(row.HookedDump())) << row.markup;
    std::vector<size_t> units;
    for (size_t cut = 1; cut < row.markup.size(); ++cut) {
      ASSERT_EQ(LoadedDump(row, {cut}), whole) << row.markup << " cut at " << cut;
      units.push_back(cut);
    }
    EXPECT_EQ(LoadedDump(row, units), whole) << row.markup << " a unit at a time";
  }
  ExpectAllReturned();
}

// The body's content as markup: elements by name, text as it stands,
// scripts as [s] without their text.
std::string Outline(const MarkupNode* node) {
  std::string out;
  for (const MarkupNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode()) {
    if (child->IsText() || child->Type() == NODE_TYPE_TEXT_GROUP) {
      out += tree_builder_test::NodeText(child);
    } else if (child->IsType(HTML_ELEMENT_SCRIPT, XML_NS_TYPE_HTML)) {
      out += child->Origin() == NODE_ORIGIN_DEFERRED_EVENTS ? "?[s]" : "[s]";
    } else if (child->IsElement()) {
      const std::string name = tree_builder_test::NodeName(child);
      out += (child->Origin() == NODE_ORIGIN_DEFERRED_EVENTS ? "?" : "") + name + Outline(child) + "</" +
             name.substr(1);
    }
  }
  return out;
}

// A document with the fake script runner.
struct ScriptedPage {
  ScriptedPage() {
    sink.document = &document;
    page.env = &env;
  }
  DocumentSink sink;
  FakeDomEnv env{&sink};
  PageHost page;
  MarkupDocument document{&page, nullptr, nullptr, nullptr};
  std::string Body() {
    MarkupNode* body = document.State()->BodyElement();
    return body ? Outline(body) : "<no body>";
  }
};

struct ScriptRow {
  const char* markup;
  const char* body;
  // External sources of "e.js", and whether they wait in the script queue.
  const char16_t* source = u"";
  bool delayed = false;
};

// Written text lands where its script stands, split anywhere.
TEST_F(MarkupDocumentTest, ScriptsWriteMarkupInTheirPlace) {
  const ScriptRow rows[] = {
      {"a<script>w(<b>B</b>)</script>c", "a[s]<b>B</b>c"},
      {"<p>1<script>w(<i>2);w(3</i>)</script>4", "<p>1[s]<i>23</i>4</p>"},
      {"a<script>l(x);w(<p>y)</script>z", R"(a[s]x\n<p>yz</p>)"},
      // A script that writes a script.
      {"a<script>w(<script>w(X)</scr);w(ipt>)</script>b", "a[s][s]Xb"},
      // Failing and uncompilable scripts write nothing more.
      {"a<script>w(1);f;w(2)</script>b", "a[s]1b"},
      {"a<script>)(</script>b", "a[s]b"},
      // Text written inside a tag the page has not finished.
      {"a<script>w(<b)</script>>c", "a[s]<b>c</b>"},
      // An external script in page text waits in the script queue: the
      // page goes on provisionally and is parsed again after what the
      // script wrote, or committed when it wrote nothing.
      {"a<script src=e.js></script>b<i>c</i>", "a[s]Eb<i>c</i>", u"w(E)"},
      {"a<script src=e.js></script>b", "a[s]b", u""},
      // Text runs the lexer cut while a script waits join as they would
      // without it.
      {"a<script src=e.js></script>b<i>c</i>d</sc", "a[s]b<i>c</i>d</sc", u""},
      // A script in the head that writes once the page went on into the
      // body: the body comes from what it wrote.
      {"<script src=e.js></script><p>b", "<b>E</b><p>b</p>", u"w(<b>E</b>)"},
      // A queued script writes a script that writes: the inner text waits
      // for the parse it was written in and comes next.
      {"a<script src=e.js></script>b", "a[s][s]Xb", u"w(<script>w(X)</scr);w(ipt>)"},
      // A script parsed while another waited writes after itself.
      {"a<script src=gone.js></script>b<script src=e.js></script>c", "a[s]b[s]<b>E</b>c", u"w(<b>E</b>)"},
      // The parse ahead of the script ended the p at the span; what the
      // script wrote lands in the p, and the span after it, as when the
      // page text came only after the script ran.
      {"<p>a<script src=e.js></script>c<span><p>b</span>d", "<p>a[s]<b>E</b>c<span><p>bd</p></span></p>",
       u"w(<b>E</b>)"},
      // Nor does the parse ahead complete the b around the script: the b
      // end tag comes inside what the script wrote.
      {"<b>a<script src=e.js></script>b</b>c", R"(<b>a[s]<b>E</b><i>\nbc</i></b>)", u"w(<b>E</b>);l(<i>)"},
      // Nor the caption that held the script, ended by the row after it.
      {"<table>x<script src=e.js></script><tr>",
       R"(<table><caption>x[s]</caption><caption><b>E</b><i>\n</i></caption><tbody><tr></tr></tbody></table>)",
       u"w(<b>E</b>);l(<i>)"},
      // Nor the a it stands in: the p after it still ends the a.
      {"<a>x<script src=e.js></script><p>y", R"(<a>x[s]<b>E</b><i>\n</i></a><p>y</p>)", u"w(<b>E</b>);l(<i>)"},
      // A source that cannot be had counts as a script that ran.
      {"a<script src=gone.js></script>b<script>w(c)</script>", "a[s]b[s]c"},
      {"a<script src=e.js></script>b<i>c</i>", "a[s]Eb<i>c</i>", u"w(E)", true},
      // One in written text holds the parse until it has run.
      {"a<script>w(<script src=e.js></scr);w(ipt>)</script>b", "a[s][s]Eb", u"w(E)"},
      // A queued script's second script writes twice while the text after
      // it waits behind the first one's output: its second write comes
      // before that text.
      {"<script src=e.js></script><script src=e.js></script><t>", "<b>x</b>y[s]<b>x</b>y<t></t>", u"w(<b>x</b>);w(y)"},
      // Written text in a table lands where the caption made for the page
      // text after the script stood; that caption, left empty, goes.
      {"<table><script src=e.js></script>a", "<table>[s]<caption>Ea</caption></table>", u"w(E)"},
      // The window's stop ends the load where its script stands, what the
      // script wrote before it included, however the rest was cut.
      {"a<script>s</script>b<script></script>c", "a[s]"},
      {"a<script>w(<i>b</i>);s</script>c<script></script>d", "a[s]<i>b</i>"},
      // So does a stop from a script the script queue ran: what was parsed
      // ahead of it goes, and the scripts queued after it never run.
      {"a<script src=gone.js></script>b<script>s</script><script></script>c", "a[s]b[s]"},
  };
  for (const ScriptRow& row : rows) {
    const std::u16string text = Wide(row.markup);
    std::string whole;
    for (size_t cut = 0; cut < text.size(); ++cut) {
      ScriptedPage scripted;
      scripted.document.State()->SetDelayScripts(row.delayed);
      PageLoad load(&scripted.document, &scripted.page, &scripted.env);
      load.SetSource(u"e.js", row.source);
      load.Run(text, cut ? std::vector<size_t>{cut} : std::vector<size_t>{});
      if (row.delayed) {
        EXPECT_FALSE(scripted.document.IsComplete());
        EXPECT_EQ(scripted.document.State()->RunDelayedScripts(), STATUS_OK);
        load.Pump();
      }
      ASSERT_EQ(scripted.Body(), row.body) << row.markup << " cut at " << cut;
      ASSERT_TRUE(scripted.document.IsComplete()) << row.markup << " cut at " << cut;
      // Node for node the tree of the whole load.
      if (cut == 0) whole = Dump(scripted.document.Root());
      ASSERT_EQ(Dump(scripted.document.Root()), whole) << row.markup << " cut at " << cut;
      EXPECT_EQ(scripted.env.Tasks()->LiveCount(), 0);
    }
  }
  ExpectAllReturned();
}

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

TEST_F(MarkupDocumentTest, PlainTextGoesIntoAPreUnderHtmlAndBody) {
  for (const int32_t kind : {CONTENT_TEXT, CONTENT_SCRIPT, CONTENT_CSS}) {
    for (const std::vector<size_t>& cuts : {std::vector<size_t>{}, std::vector<size_t>{2, 5}}) {
      KindPage text(kind);
      text.Load(u"a<b>\n&amp;", cuts);
      EXPECT_TRUE(text.document.IsTextDocument());
      MarkupNode* pre = text.document.State()->BodyElement()->FirstChildNode();
      ASSERT_TRUE(pre && pre->IsType(HTML_ELEMENT_PRE, XML_NS_TYPE_HTML));
      // Every character is taken, as it stands.
      EXPECT_EQ(Outline(text.document.Root()), R"(<html><head></head><body><pre>a<b>\n&amp;</pre></body></html>)");
    }
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, ALoadErrorEndsTheBodyWithARuleAndTheMessage) {
  struct Row {
    const char* markup;
    std::vector<size_t> cuts;
    std::u16string message;
    const char* body;
  } rows[] = {
      {"<p>x", {}, u"Load failed", "<p>x</p><hr></hr><h2>Load failed</h2>"},
      // The error comes with an empty last chunk.
      {"<p>x", {4}, u"Load failed", "<p>x</p><hr></hr><h2>Load failed</h2>"},
      // Inside a table the message still lands in the body.
      {"<table><tr><td>x", {9}, u"Load failed", "<table><tbody><tr><td>x</td></tr></tbody></table><hr></hr><h2>Load failed</h2>"},
      // The message is text whatever it holds.
      {"y", {}, u"<b>&", "y<hr></hr><h2><b>&</h2>"},
      // The language file has none: the built-in text.
      {"y", {}, u"", "y<hr></hr><h2>The page could not be loaded.</h2>"},
  };
  for (const Row& row : rows) {
    PageHost page;
    page.message = row.message;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    PageLoad load(&document, &page);
    load.Run(Wide(row.markup), row.cuts, -100);
    EXPECT_EQ(document.LoadError(), -100);
    EXPECT_TRUE(document.IsComplete());
    MarkupNode* body = document.State()->BodyElement();
    ASSERT_TRUE(body) << row.markup;
    EXPECT_EQ(Outline(body), row.body) << row.markup;
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, XmlDataGoesToTheXmlParserAndAFatalErrorShowsItsPage) {
  {
    // White space alone gives the parser nothing until other text comes.
    XmlMakerDouble maker;
    KindPage xml(CONTENT_XML, &maker);
    xml.Load(u"  \n <r>a</r>", {2, 4});
    EXPECT_EQ(maker.made, 1);
    EXPECT_TRUE(xml.document.IsXmlDocument());
    EXPECT_EQ(maker.seen, u"<r>a</r>");
    EXPECT_TRUE(xml.document.IsComplete());
    // Neither head nor body is made for an XML document.
    EXPECT_EQ(xml.document.Root()->FirstChild(), nullptr);
    EXPECT_EQ(xml.document.GetLoadState(), 1);
  }
  {
    XmlMakerDouble maker;
    KindPage xml(CONTENT_XML, &maker);
    xml.Load(u"<r><!bad></r>more", {9});
    EXPECT_EQ(maker.seen, u"<r><!bad>");
    EXPECT_EQ(xml.page.aborts, 1);
    EXPECT_TRUE(xml.document.IsComplete());
    EXPECT_EQ(Outline(xml.document.State()->BodyElement()), "<p>XML error</p>");
  }
  {
    // Forced HTML never makes a parser.
    XmlMakerDouble maker;
    KindPage html(CONTENT_XML, &maker, true);
    html.Load(u"<r>a</r>", {});
    EXPECT_EQ(maker.made, 0);
    EXPECT_EQ(Outline(html.document.State()->BodyElement()), "<r>a</r>");
  }
  ExpectAllReturned();
}

// What the XML tree builder will take from the reader: start tags by name.
class TagRecorder : public XmlTokenSink {
 public:
  Result HandleToken(XmlToken* token) override {
    if (token->Kind() == XML_TOKEN_START_TAG || token->Kind() == XML_TOKEN_EMPTY_TAG) {
      const XmlQName& name = token->Name();
      tags += "<" + tree_builder_test::Narrow(name.local, name.local_length) + ">";
    }
    return RESULT_CONTINUE;
  }
  std::string tags;
};

TEST_F(MarkupDocumentTest, TheXmlReaderParsesAnXmlDocumentAndItsErrorReplacesTheContent) {
  {
    for (const std::vector<size_t>& cuts : {std::vector<size_t>{}, std::vector<size_t>{1, 5, 9}}) {
      TagRecorder recorder;
      XmlReaderParserMaker maker(&recorder);
      KindPage xml(CONTENT_XML, &maker);
      xml.Load(u" <r><a x='1'/>t<b></b></r>", cuts);
      EXPECT_EQ(recorder.tags, "<r><a><b>");
      EXPECT_TRUE(xml.document.IsComplete());
      EXPECT_EQ(xml.page.aborts, 0);
    }
    TagRecorder recorder;
    XmlReaderParserMaker maker(&recorder);
    KindPage xml(CONTENT_XML, &maker);
    xml.Load(u"<r><a></r><c/>", {});
    EXPECT_EQ(xml.page.aborts, 1);
    EXPECT_TRUE(xml.document.IsComplete());
    const std::string body = Outline(xml.document.State()->BodyElement());
    EXPECT_EQ(body.rfind("<h1>XML parsing failed</h1><p>", 0), 0u) << body;
    EXPECT_GT(body.size(), 40u) << body;
    EXPECT_EQ(recorder.tags.find("<c>"), std::string::npos);
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, ReplacedContentIsParsedWholeAndMeasuredWhenAsked) {
  {
  PageHost page;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  PageLoad load(&document, &page);
  load.Run(u"<p>old<script src=x.js></script>", {3});
  const std::u16string text = u"<title>t</title><p>new<b>b";
  ASSERT_EQ(document.ReplaceContent(text.c_str(), -1), STATUS_OK);
  EXPECT_EQ(Outline(document.Root()), "<html><head><title>t</title></head><body><p>new<b>b</b></p></body></html>");
  EXPECT_TRUE(document.IsRootReady());
  // A length takes only what it names.
  ASSERT_EQ(document.ReplaceContent(text.c_str(), 19), STATUS_OK);
  EXPECT_EQ(Outline(document.State()->BodyElement()), "<p></p>");
  // Nothing at all still gives html, head and body, closed.
  ASSERT_EQ(document.ReplaceContent(u"", 0), STATUS_OK);
  EXPECT_EQ(Dump(document.Root()), "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n");
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, LinkHeaderValuesBecomeLinkElementsUnderTheRoot) {
  {
  PageHost page;
  page.links.push_back({u"a.css", u"stylesheet", u"", u"", u"text/css", u"", u""});
  page.links.push_back({u"b", u"next", u"prev", u"utf-8", u"", u"print", u"B"});
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  PageLoad load(&document, &page);
  load.Run(u"<p>x", {});
  const std::string links =
      "<link> href=\"a.css\" rel=\"stylesheet\" type=\"text/css\" o5\n"
      "<link> href=\"b\" rel=\"next\" rev=\"prev\" charset=\"utf-8\" media=\"print\" title=\"B\" o5\n";
  EXPECT_EQ(Dump(document.Root()).substr(0, links.size()), links);
  EXPECT_EQ(Outline(document.State()->BodyElement()), "<p>x</p>");
  // Each has its link record.
  int records = 0;
  for (const ListItem* item = document.State()->LinkRecords()->First(); item; item = item->Next()) ++records;
  EXPECT_EQ(records, 2);
  }
  ExpectAllReturned();
}

// A source that gives its text in reads of a fixed size.
class ReadsOf : public Utf16Source {
 public:
  ReadsOf(std::u16string text, size_t size) : text_(std::move(text)), size_(size) {}
  bool HasMoreData() override { return at_ < text_.size(); }
  bool HasDataReady() override { return true; }
  int32_t Read(uni_char* out, int32_t max) override {
    const size_t n = std::min({size_, static_cast<size_t>(max), text_.size() - at_});
    std::copy(text_.begin() + static_cast<std::ptrdiff_t>(at_), text_.begin() + static_cast<std::ptrdiff_t>(at_ + n),
              out);
    at_ += n;
    ++reads;
    return static_cast<int32_t>(n);
  }
  int reads = 0;

 private:
  std::u16string text_;
  size_t size_;
  size_t at_ = 0;
};

TEST_F(MarkupDocumentTest, AReaderFeedsTheDocumentAndAConstructLongerThanTheBufferCompletes) {
  // A 100000-character attribute and a 40000-character text run in reads
  // of 6000.
  const std::u16string value = Repeat(u'v', 100000);
  const std::u16string run = Repeat(u'r', 40000);
  const std::u16string text = u"<p title=\"" + value + u"\">" + run + u"<b>e</b>";
  {
  ReadsOf source(text, 6000);
  PageHost page;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  ASSERT_EQ(document.LoadFromReader(&source, CONTENT_HTML), STATUS_OK);
  EXPECT_TRUE(document.IsComplete());
  MarkupNode* p = document.State()->BodyElement()->FirstChildNode();
  ASSERT_TRUE(p);
  TextBuffer buffer;
  const uni_char* title = p->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, 0, false, false, &buffer);
  ASSERT_TRUE(title);
  EXPECT_EQ(std::u16string_view(title).size(), value.size());
  EXPECT_EQ(Outline(p), tree_builder_test::Narrow(run.data(), static_cast<int32_t>(run.size())) + "<b>e</b>");
  // Each character is read once.
  EXPECT_LE(source.reads, static_cast<int>(text.size() / 6000 + 2));
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, AChunkCutInsideATagIsCountedAsNotConsumed) {
  {
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    const std::u16string first = u"<p>a<b cl";
    bool needs_more = false;
    EXPECT_EQ(document.LoadData(UrlHandle(), first.data(), static_cast<int32_t>(first.size()), &needs_more, true, 0),
              5);
    EXPECT_TRUE(needs_more);
    const std::u16string second = u"<b class=x>c";
    EXPECT_EQ(document.LoadData(UrlHandle(), second.data(), static_cast<int32_t>(second.size()), &needs_more, false, 0),
              0);
    EXPECT_FALSE(needs_more);
    EXPECT_EQ(Outline(document.State()->BodyElement()), "<p>a<b>c</b></p>");
    // Once complete, later data is taken and not parsed.
    EXPECT_EQ(document.LoadData(UrlHandle(), second.data(), static_cast<int32_t>(second.size()), &needs_more, false, 0),
              0);
    EXPECT_EQ(Outline(document.State()->BodyElement()), "<p>a<b>c</b></p>");
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, CountsAndLoadStates) {
  {
  PageHost page;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  EXPECT_EQ(document.GetLoadState(), 0);
  for (const int32_t kind : {10, 11, 11, 12, 12, 12, 5}) document.CountElement(kind);
  document.UncountElement(12);
  document.UncountElement(5);
  int32_t count = -1;
  const std::pair<int32_t, int32_t> expected[] = {{10, 1}, {11, 2}, {12, 2}};
  for (const auto& [kind, n] : expected) {
    EXPECT_TRUE(document.GetElementCount(kind, &count));
    EXPECT_EQ(count, n) << kind;
  }
  EXPECT_FALSE(document.GetElementCount(5, &count));
  EXPECT_EQ(count, 0);
  PageLoad load(&document, &page);
  load.Run(u"<p>x", {});
  EXPECT_TRUE(document.IsRootReady());
  EXPECT_EQ(document.GetLoadState(), 1);
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, OutOfMemoryIsReportedOnceAndLeavesAConsistentTree) {
  const std::u16string text =
      u"<html><head><title>t</title><link rel=stylesheet href=s.css></head><body><form><input value=\"a b\">"
      u"<p>x<b>y</table></form>z";
  // The test's own lists have room made first; chunks are read in place,
  // the tail a call left being the start of the next chunk.
  const size_t cuts[] = {30, 61, text.size()};
  PageHost page;
  page.loads.reserve(64);
  page.events.reserve(64);
  page.links.push_back({u"h.css", u"stylesheet", u"", u"", u"", u"", u""});
  const uint64_t runs = SweepAllocationFailures([&] {
    page.loads.clear();
    page.events.clear();
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    UrlHandle url;
    size_t from = 0;
    int32_t calls = 0;
    for (const size_t cut : cuts) {
      const bool last = cut == text.size();
      const int32_t left = document.LoadData(url, text.data() + from, static_cast<int32_t>(cut - from), nullptr,
                                             !last, last ? -5 : 0);
      ++calls;
      ASSERT_GE(left, 0);
      ASSERT_LE(static_cast<size_t>(left), cut - from);
      from = cut - static_cast<size_t>(left);
    }
    // A shortage is reported, once a call at most, and none is left
    // recorded.
    EXPECT_LE(document.OutOfMemoryReports(), calls);
    EXPECT_FALSE(document.State()->OutOfMemory());
    if (CoreAllocator::InjectedFailureHit()) {
      EXPECT_GT(document.OutOfMemoryReports(), 0);
    }
    if (MarkupNode* root = document.Root()) doctree_test::ExpectLinksAgree(root);
  });
  EXPECT_GT(runs, 50u);
  ExpectAllReturned();
}

}  // namespace
}  // namespace document_test
