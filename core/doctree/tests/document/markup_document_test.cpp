// The markup document fed as the page document feeds it: chunks, tails
// offered again, scripts run between the calls.
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_document_xml.h"

#include "core/doctree/testing/layout_node_double.h"
#include "core/encodings/charsets/script_families.h"

#include <gtest/gtest.h>

#include "core/base/console/console_module.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/layout/css_counters.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tag_soup_rows.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"

namespace document_test {
namespace {

using tree_builder_test::Dump;
using tree_builder_test::TAG_SOUP_ROWS;
using tree_builder_test::TagSoupRow;
using tree_builder_test::Wide;

class MarkupDocumentTest : public doctree_test::DoctreeFixture {};

// With the URL module too, for the pages the document generates.
class MarkupDocumentUrlTest : public doctree_test::DoctreeUrlFixture {};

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
      // Nor the caption that held the script, ended by the row after it:
      // what the script wrote goes on in it.
      {"<table>x<script src=e.js></script><tr>",
       R"(<table><caption>x[s]<b>E</b><i>\n</i></caption><tbody><tr></tr></tbody></table>)", u"w(<b>E</b>);l(<i>)"},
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
      // Nor does page text the parse moved in behind what an external
      // script wrote.
      {"c<script src=e.js><</script>s<script>s</script><", R"(c[s]<b>E</b><i>\ns[s]</i>)", u"w(<b>E</b>);l(<i>)"},
      // Nor a body or a caption that text parsed ahead of a stopping script
      // implied: an element the body took in goes back.
      {"<script src=gone.js></script><r><script>s</script>p", ""},
      {"<script src=gone.js></script><r><script>w(<!--c-->);s</script>p", ""},
      {"<script src=gone.js></script><table><script>s</script><", "<table>[s]</table>"},
      {"<script src=gone.js></script><r><script>w(x)</script>p", "<r>[s]xp</r>"},
      // Nor page text after written text the lexer cut: the tail is parsed
      // alone.
      {"a<script>w(y);s</script><r>p", "a[s]y"},
      {"a<script>w(<!--c-->);s</script><r>p", "a[s]"},
      // A comment the parse ahead began is read again from its start, not
      // continued by what the script wrote.
      {"c<script src=e.js></script>z<!----", R"(c[s]<b>E</b><i>\nz<!----</i>)", u"w(<b>E</b>);l(<i>)"},
      // What an inline script queued in a caption made for table text
      // writes goes on in that caption, as when it ran during the parse.
      {"<script src=gone.js></script><table>t<script>w(p)</script>", "<table><caption>t[s]p</caption></table>"},
      // Nor what an html tag parsed ahead gave the html element.
      {"<script src=gone.js></script><script>s</script><html p>", ""},
      {"<script src=e.js></script><html p><script>s</script>", R"(<b>E</b><i>\n[s]</i>)", u"w(<b>E</b>);l(<i>)"},
      {"<script src=gone.js></script><script>w(<s)</script><html p>", ""},
      {"<script src=e.js></script><script>w(</)</script><html\n_>", R"(<b>E</b><i>\n[s]</i>)", u"w(<b>E</b>);l(<i>)"},
      // Nor when a script parsed after the stopping one failed to load
      // before the stop, nor the body the text after it implied.
      {"<script src=gone.js></script><script></script><script>s</script>"
       "<script src=gone.js></script><html p>",
       ""},
      {"<script src=gone.js></script><r><script></script><script>s</script>"
       "<script src=gone.js></script>p",
       ""},
      // Nor a p end tag the parse ahead turned into a p.
      {"a<script src=e.js></script></i></p>", R"(a[s]<b>E</b><i>\n</i><p></p>)", u"w(<b>E</b>);l(<i>)"},
      // The form a script had is current again for what it writes and the
      // page after it, whatever form the parse ahead began or ended.
      {"<form><<table><script src=e.js></script>b<form><tr>><form>",
       R"(<form><<table>[s]<caption><b>E</b><i>\nb<form></form></i></caption><tbody><tr><caption>><form></form></caption></tr></tbody></table></form>)",
       u"w(<b>E</b>);l(<i>)"},
      // The ends the page gave before a script stand after it has written;
      // those the parse ahead gave go, and their marks with them.
      {"<script src=e.js></script><form><u></form>0<script src=e.js></script>",
       R"(<b>E</b><i>\n<form><u>0[s]<b>E</b><i>\n</i></u></form></i>)", u"w(<b>E</b>);l(<i>)"},
      {"a<script src=e.js></script>b<k><script src=e.js></script></i>",
       R"(a[s]<b>E</b><i>\nb<k>[s]<b>E</b><i>\n</i></k></i>)", u"w(<b>E</b>);l(<i>)"},
      // An end a queued script's text gives an element around it stands.
      {"<p><script src=gone.js></script><script>w(<s><p>)</script>", "<p>[s][s]<s><p></p></s></p>"},
      // A form started while another is open never became the current one:
      // the open one is current again after a queued script.
      {"<form><<table><script src=e.js></script>r<form><trme><script src=e.js></script><tr>",
       R"(<form><<table>[s]<caption><b>E</b><i>\nr<form><trme>[s]<b>E</b><i>\n</i></trme></form></i></caption><tbody><tr></tr></tbody></table></form>)",
       u"w(<b>E</b>);l(<i>)"},
      // Nor is the open form, once its inner form's end ended it before a
      // second script.
      {"<form><<table><script src=e.js></script>b<fo><form><<table><script src=e.js></script>",
       R"(<form><<table>[s]<caption><b>E</b><i>\nb<fo><form><</form></fo></i></caption></table><table>[s]<caption><b>E</b><i>\n</i></caption></table></form>)",
       u"w(<b>E</b>);l(<i>)"},
      // Nor does the move of an element into the body implied for it lose
      // the record of a script in it: what a tag gave after that script
      // stands once it ran.
      {"<script src=gone.js></script><r><script></script><html p>><script src=e.js></script>",
       R"(<r>[s]>[s]<b>E</b><i>\n</i></r>)", u"w(<b>E</b>);l(<i>)"},
      // Nor the end the parse ahead of a stopping script gave the caption
      // around it.
      {"<script src=gone.js></script><table><<script>s</script><tr>", "<table><caption><[s]</caption></table>"},
      // The p conversion before a second script holds for the page after
      // it, as when that script runs at once.
      {"a<script src=e.js></script></p><script src=e.js></script></i></p>",
       R"(a[s]<b>E</b><i>\n<p></p>[s]<b>E</b><i>\n</i></i>)", u"w(<b>E</b>);l(<i>)"},
      // An element a queued script's text ended stays ended after it.
      {"<table><td><script src=gone.js></script><script>w(</td>)</script>", "<table><tbody><tr><td>[s][s]</td></tr></tbody></table>"},
      // The form the parse ahead made current stays so once a queued script
      // that wrote nothing has run.
      {"a<script src=gone.js></script><t><script></script><table><x><form><u><table>",
       "a[s]<t>[s]<table><caption><x><form><u></u></form></x></caption></table><table></table></t>"},
      // Noscript content parsed ahead of a script that then ran shows, as
      // when the script ran before it was parsed.
      {"<script src=gone.js></script><script></script><noscript><", "<noscript><</noscript>"},
      // Nor the open form the inner one's end ended before a second script,
      // when a form after it is current at that script.
      {"<form><table><script src=e.js></script><x><form><u><table>c<form><script src=e.js></script>",
       R"(<form><table>[s]<caption><b>E</b><i>\n<x><form><u></u></form></x></i></caption></table><table><caption>c<form>[s]<b>E</b><i>\n</i></form></caption></table></form>)",
       u"w(<b>E</b>);l(<i>)"},
      // A form around a script that wrote in it is open again for the page
      // after it: a form start there is ignored, as when nothing waited.
      {"<script src=gone.js></script><form><script>w(A)</script><form></form>", "<form>[s]A</form>"},
      // So is it for what the script writes, though the parse ahead had
      // ended it: a written form start is ignored there too.
      {"<script src=gone.js></script><form><script>w(<form>B)</script></form>", "<form>[s]B</form>"},
      // The form a queued script wrote stays current for the page after it,
      // though nothing was parsed ahead of the script: a form start in the
      // table is ignored, and the table's end ends the written form.
      {"<script src=gone.js></script><script>w(<form>)</script><table><form></table>",
       "<form><table><caption><form></form></caption></table></form>"},
      // The end a queued script's form gives the p around it stands after
      // the restart, as when the script ran in the parse.
      {"<p><script src=gone.js></script><c><script>w(<form>)</script>", "<p>[s]<c>[s]<form></form></c></p>"},
      // A written p ends the a around its script, though the parse ahead
      // had ended that a at the page's p.
      {"<script src=gone.js></script><a><script>w(<p>x)</script><p>", "<a>[s]</a><p>x</p><p></p>"},
      // A self-closed script a queued script wrote is complete from its tag,
      // as when the writer ran in the parse, and takes the page text after
      // it as its own.
      {"<script src=/><script>w(<script/>)</script>", ""},
      {"<script src=/><script>w(<script/>)</script>a", ""},
      // So it does when an a start parsed ahead had ended that a: the end
      // goes with the parse ahead.
      {"<script src=/><a><script>w(<p>)</script><r><a>", "<a>[s]</a><p><r><a></a></r></p>"},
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
      // A stop is recorded as the window's.
      EXPECT_EQ(scripted.document.StopReason() == MarkupDocument::ParseStop::WINDOW_STOP, scripted.page.stop);
      // Node for node the tree of the whole load.
      if (cut == 0) whole = Dump(scripted.document.Root());
      ASSERT_EQ(Dump(scripted.document.Root()), whole) << row.markup << " cut at " << cut;
      EXPECT_EQ(scripted.env.Tasks()->LiveCount(), 0);
    }
  }
  ExpectAllReturned();
}

// A source the page finds in the cache is read and run at once: nothing is
// left loading, and the scripts still run in document order.
TEST_F(MarkupDocumentTest, AScriptWhoseSourceIsInTheCacheRunsWithoutHoldingTheParse) {
  const struct {
    const char* markup;
    const char* body;
    int32_t read_answer;
  } rows[] = {
      {"a<script src=e.js></script><script src=c.js></script>x", "a[s]E[s]Cx", 0},
      {"a<script src=c.js></script><script src=e.js></script>x", "a[s]C[s]Ex", 0},
      // From written text, too.
      {"a<script>w(<script src=c.js></scr);w(ipt>)</script>b", "a[s][s]Cb", 0},
      // A cached source that cannot be read counts as a script that ran.
      {"a<script src=c.js></script>b<script>w(d)</script>", "a[s]b[s]d", -1},
  };
  for (const auto& row : rows) {
    const std::u16string text = Wide(row.markup);
    for (size_t cut = 0; cut < text.size(); cut += 7) {
      ScriptedPage scripted;
      scripted.page.cached.push_back({u"c.js", u"w(C)"});
      scripted.page.cache_read_answer = row.read_answer;
      PageLoad load(&scripted.document, &scripted.page, &scripted.env);
      load.SetSource(u"e.js", u"w(E)");
      load.Run(text, cut ? std::vector<size_t>{cut} : std::vector<size_t>{});
      ASSERT_EQ(scripted.Body(), row.body) << row.markup << " cut at " << cut;
      ASSERT_TRUE(scripted.document.IsComplete()) << row.markup << " cut at " << cut;
      EXPECT_EQ(scripted.env.Tasks()->LiveCount(), 0);
      // The cached source was read, never loaded.
      EXPECT_GE(scripted.page.cache_reads, 1);
      for (const PageHost::Load& each : scripted.page.loads)
        EXPECT_EQ(scripted.page.CachedSource(each.element), nullptr) << row.markup;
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

TEST_F(MarkupDocumentUrlTest, XmlDataGoesToTheXmlParserAndAFatalErrorShowsItsPage) {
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

// A base element met during the parse changes every URL already resolved.
TEST_F(MarkupDocumentUrlTest, ABaseElementMakesEarlierResolvedUrlsResolveAgain) {
  {
    UrlHandle page_url;
    ASSERT_EQ(urls_.Facade()->GetUrl(&page_url, u"http://example.com/dir/page.html"), STATUS_OK);
    PageHost page;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    auto full = [](const UrlHandle* url) {
      UniString name;
      if (!url || url->CopyUniStringAttribute(URL_USTR_FULL, &name) != STATUS_OK) return std::u16string(u"<none>");
      return std::u16string(name.CStr());
    };
    auto link = [&]() -> MarkupNode* {
      for (TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
        MarkupNode* node = static_cast<MarkupNode*>(walk);
        if (node->IsElement() && node->Type() == HTML_ELEMENT_LINK) return node;
      }
      return nullptr;
    };
    const std::u16string first = u"<head><link rel=next href=n.html><title>t</title>";
    document.LoadData(page_url, first.data(), static_cast<int32_t>(first.size()), nullptr, true, 0);
    ASSERT_NE(link(), nullptr);
    EXPECT_EQ(full(link()->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, document.State())),
              u"http://example.com/dir/n.html");
    const std::u16string second = u"<base href=http://other.example/d/></head><p>x";
    document.LoadData(page_url, second.data(), static_cast<int32_t>(second.size()), nullptr, false, 0);
    EXPECT_EQ(full(link()->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, document.State())),
              u"http://other.example/d/n.html");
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

// Start tags counted, with no allocation of its own.
class TagCounter : public XmlTokenSink {
 public:
  Result HandleToken(XmlToken* token) override {
    if (token->Kind() == XML_TOKEN_START_TAG) ++tags;
    return RESULT_CONTINUE;
  }
  int tags = 0;
};

TEST_F(MarkupDocumentUrlTest, TheXmlReaderParsesAnXmlDocumentAndItsErrorReplacesTheContent) {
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
    // The page generated for the error, with its head and title.
    const std::string body = Outline(xml.document.State()->BodyElement());
    EXPECT_EQ(body,
              R"(\n<h1>Error</h1>\n<p>Error: <dfn>XML parsing error</dfn> (line 1, column 6)</p>\n\n)"
              R"(<p><a>Show the document as HTML</a></p>\n<dl>\n <dt>Message:</dt><dd>mismatched end-tag</dd>\n)"
              R"( <dt>Reference:</dt><dd><a>http://www.w3.org/TR/xml/</a></dd>\n</dl>\n)");
    TextBuffer buffer;
    const uni_char* title = nullptr;
    ASSERT_EQ(xml.document.GetTitle(&buffer, &title), STATUS_OK);
    EXPECT_EQ(std::u16string_view(title ? title : u""), u"XML parsing failed");
    EXPECT_EQ(recorder.tags.find("<c>"), std::string::npos);
  }
  {
    // Out of memory on the way to the error page is reported, the load
    // ends and nothing of the page or its URL is left over.
    TagCounter counter;
    XmlReaderParserMaker maker(&counter);
    static constexpr std::u16string_view text = u"<r><a></r><c/>";
    const uint64_t runs = SweepAllocationFailures([&] {
      MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
      DocumentLoadInfo info;
      info.content_kind = CONTENT_XML;
      document.SetLoadInfo(info);
      document.SetXmlParserMaker(&maker);
      document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), nullptr, false, 0);
      if (CoreAllocator::InjectedFailureHit()) {
        EXPECT_GT(document.OutOfMemoryReports(), 0);
      }
      if (document.Root()) doctree_test::ExpectLinksAgree(document.Root());
    });
    EXPECT_GT(runs, 20u);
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

// The unfinished tail of a construct far longer than the reader's buffer
// is lexed again only each time the text after it has doubled, so the
// parse stays linear in the length.
TEST_F(MarkupDocumentTest, ATwoMegabyteAttributeInPagePiecesIsParsedALogarithmicNumberOfTimes) {
  for (const size_t length : {size_t{1} << 19, size_t{1} << 21}) {
    SCOPED_TRACE(length);
    const std::u16string text = u"<p title=\"" + std::u16string(length, u'v') + u"\">x<i>y</i>";
    {
      ReadsOf source(text, 6144);
      PageHost page;
      LayoutStateDouble layout;
      MarkupDocument document(&page, nullptr, nullptr, nullptr);
      document.SetLayoutState(&layout);
      ASSERT_EQ(document.LoadFromReader(&source, CONTENT_HTML), STATUS_OK);
      EXPECT_TRUE(document.IsComplete());
      MarkupNode* p = document.State()->BodyElement()->FirstChildNode();
      ASSERT_NE(p, nullptr);
      TextBuffer buffer;
      const uni_char* title = p->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, 0, false, false, &buffer);
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(std::u16string_view(title).size(), length);
      // Each parse ends a layout step. Offered at each piece, the tail
      // would be lexed length / 6144 times (341 for 2 MB); offered at each
      // doubling, about twice log2(length / 4096) times.
      const size_t parses = static_cast<size_t>(std::count(layout.log.begin(), layout.log.end(), 'E'));
      EXPECT_LE(parses, 2 * 10 + 6u) << layout.log;
    }
    ExpectAllReturned();
  }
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

// A tree listener's script replaces the content while the page's parse
// holds a token pushed back into the page text: each parse keeps to its
// own text, the replacement and the rest of the page alike.
TEST_F(MarkupDocumentTest, ContentReplacedWhileAPageTokenWaitsKeepsEachParseToItsText) {
  const struct {
    const char* page;
    // The node inserted, counted from 1, whose listener runs the script.
    int32_t at;
    const char* markup;
    // The html the script removed, as the page's parse left it.
    const char* kept;
  } rows[] = {
      // Blank text goes in while the tag after it waits.
      {"<div>a</div> <p>b</p>c", 6, "<i>x</i>", "<head></head><body><div>a</div> <p>b</p>c</body>"},
      // So do the implied html and body; a parse at the root ends with the
      // html it made.
      {"<p>b</p>c", 1, "<i>x</i>", ""},
      {"<p>b</p>c", 3, "<i>x</i> <u>y</u>", "<head></head><body><p>b</p>c</body>"},
  };
  for (const auto& row : rows) {
    const std::u16string markup = Wide(row.markup);
    const std::u16string page_text = Wide(row.page);
    std::string replaced_alone;
    {
      MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
      ASSERT_EQ(document.ReplaceContent(markup.c_str(), -1), STATUS_OK);
      replaced_alone = Dump(document.Root());
    }
    DocumentSink sink;
    ListenerView view(&sink, row.at, u"r(" + markup + u")");
    PageHost page;
    MarkupDocument document(&page, nullptr, &view, nullptr);
    sink.document = &document;
    PageLoad(&document, &page).Run(page_text, {});
    EXPECT_TRUE(view.TokenWaited()) << row.page;
    EXPECT_TRUE(view.Ran()) << row.page;
    EXPECT_EQ(Dump(document.Root()), replaced_alone) << row.page;
    // The page's parse went on in the tree the script kept, with its token.
    ASSERT_EQ(view.Kept().size(), 1u) << row.page;
    EXPECT_EQ(Outline(view.Kept()[0]), row.kept) << row.page;
    view.Release();
  }
  ExpectAllReturned();
}

// The root's private 40 slots: each must be the document's value, kind 13,
// not owned.
void ExpectRootHoldsOnly(const MarkupNode* root, const MarkupDocument* document) {
  int32_t held = 0;
  for (int32_t i = 0; i < root->SlotCount(); ++i) {
    const AttrEntry& entry = root->Slots()[i];
    if (!entry.IsSpecial() || entry.Code() != ATTR_PRIVATE_DOCUMENT) continue;
    ++held;
    EXPECT_EQ(entry.Kind(), ATTR_VALUE_OBJECT);
    EXPECT_FALSE(entry.OwnsValue());
    EXPECT_EQ(entry.value, reinterpret_cast<uintptr_t>(static_cast<const AttrValueObject*>(document)));
  }
  EXPECT_EQ(held, 1);
}

TEST_F(MarkupDocumentTest, TheRootHoldsItsDocumentWithoutOwningIt) {
  {
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(MarkupDocument::OfRoot(document.Root()), nullptr);
    const std::u16string text = u"<p>x";
    document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), nullptr, false, 0);
    EXPECT_EQ(MarkupDocument::OfRoot(document.Root()), &document);
    ExpectRootHoldsOnly(document.Root(), &document);
    // Of the document's type and the base's only.
    for (const auto& [type, is] : {std::pair{ATTR_VALUE_TYPE_BASE, true}, std::pair{ATTR_VALUE_TYPE_DOCUMENT, true},
                                   std::pair{ATTR_VALUE_TYPE_QUALIFIED_NAME, false}, std::pair{2, false}})
      EXPECT_EQ(document.IsType(type), is) << type;
    Own<AttrValueObject> copy = MakeOwn<AttrValueObject>();
    EXPECT_EQ(document.Copy(&copy), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(copy, nullptr);
    // Nor is an element or another document's root taken for one.
    EXPECT_EQ(MarkupDocument::OfRoot(document.State()->BodyElement()), nullptr);
    MarkupDocument replaced(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(replaced.ReplaceContent(u"<b>y", -1), STATUS_OK);
    EXPECT_EQ(MarkupDocument::OfRoot(replaced.Root()), &replaced);
    ExpectRootHoldsOnly(replaced.Root(), &replaced);
    // Each document deletes its root here: were the root to own its
    // document, that would free a document on the stack.
  }
  ExpectAllReturned();
}

// A box double.
class RootBox : public LayoutNodeDouble {};

TEST_F(MarkupDocumentTest, UpdatesAndLayoutGoThroughTheLayoutState) {
  {
    // An update is asked for unless deferred, with scripts queued, or (not
    // forced) while the root needs layout or the parse is pending.
    struct Row {
      const char* markup;
      bool more;
      uint32_t root_bits;
      bool force, defer, requested;
    } rows[] = {
        {"<p>x", false, 0, false, false, true},
        {"<p>x", false, 0, false, true, false},
        {"<p>x", true, 0, false, false, false},
        {"<p>x", true, 0, true, false, true},
        {"<p>x", false, MarkupNode::STATE_BOX_DIRTY, false, false, false},
        {"<p>x", false, MarkupNode::STATE_STRUCTURE_DIRTY, false, false, false},
        {"<p>x", false, MarkupNode::STATE_BOX_TOLD, false, false, false},
        {"<p>x", false, MarkupNode::STATE_BOX_TOLD, true, false, true},
        {"<p>x", false, MarkupNode::STATE_STYLE_STALE, false, false, true},
        {"<script src=a.js></script><p>x", true, 0, true, false, false},
    };
    for (const Row& row : rows) {
      PageHost page;
      MarkupDocument document(&page, nullptr, nullptr, nullptr);
      const std::u16string text = Wide(row.markup);
      document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), nullptr, row.more, 0);
      const uint32_t all = MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY |
                           MarkupNode::STATE_BOX_TOLD | MarkupNode::STATE_STYLE_STALE;
      document.Root()->SetState(all, false);
      document.Root()->SetState(row.root_bits, true);
      document.RequestUpdate(row.force, row.defer);
      EXPECT_EQ(document.IsUpdateRequested(), row.requested) << row.markup << " " << row.root_bits;
    }
  }
  {
    LayoutStateDouble layout;
    ReleasingView view;
    PageHost page;
    MarkupDocument document(&page, nullptr, &view, nullptr);
    // Without a root nothing is asked.
    ASSERT_EQ(document.RecomputeCascade(), STATUS_OK);
    document.SetLayoutState(&layout);
    EXPECT_EQ(document.GetRootWidthHint(), 0);
    document.ResetRootForRestyle();
    ASSERT_EQ(document.RecomputeCascade(), STATUS_OK);
    EXPECT_TRUE(layout.recomputed.empty());
    const std::u16string text = u"<p>x";
    document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), nullptr, true, 0);
    // While parsed the chain is recomputed from the root's node.
    ASSERT_EQ(document.RecomputeCascade(), STATUS_OK);
    ASSERT_EQ(layout.recomputed.size(), 1u);
    EXPECT_EQ(layout.recomputed[0]->Element(), document.Root());
    document.Reflow();
    EXPECT_EQ(layout.reflows, 1);
    // No box, no hint.
    EXPECT_EQ(document.GetRootWidthHint(), 0);
    EXPECT_EQ(layout.hinted, nullptr);
    RootBox root_box;
    RootBox body_box;
    document.Root()->SetLayoutBox(&root_box);
    MarkupNode* body = document.State()->BodyElement();
    body->SetLayoutBox(&body_box);
    EXPECT_EQ(document.GetRootWidthHint(), 321);
    EXPECT_EQ(layout.hinted, &root_box);
    EXPECT_TRUE(layout.initial_clean);
    // A restyle lets go of every box and record, keeps the tree and marks
    // the root.
    const int32_t nodes = [&] {
      int32_t n = 0;
      for (TreeNode* walk = document.Root(); walk; walk = walk->Next()) ++n;
      return n;
    }();
    const std::string tree = Dump(document.Root());
    document.Root()->SetState(MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_STYLE_STALE, false);
    document.ResetRootForRestyle();
    EXPECT_EQ(view.released, nodes);
    EXPECT_EQ(document.Root()->GetLayoutBox(), nullptr);
    EXPECT_EQ(body->GetLayoutBox(), nullptr);
    EXPECT_EQ(document.State()->BodyElement(), body);
    EXPECT_TRUE(document.Root()->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
    EXPECT_TRUE(document.Root()->HasState(MarkupNode::STATE_STYLE_STALE));
    EXPECT_EQ(Dump(document.Root()), tree);
  }
  ExpectAllReturned();
}

// The cascade chain from the root's node up to the first node without an
// element: element names, the current node marked with '*'.
std::string Chain(MarkupDocument* document) {
  CascadeNode* current = document->State()->CurrentCascadeNode();
  CascadeNode* node = current;
  while (node && node->Previous() && node->Previous()->Previous()) node = node->Previous();
  std::string out;
  for (; node; node = node->Next()) {
    if (!node->Element()) break;
    out += (node == current ? "*" : "") + tree_builder_test::NodeName(node->Element());
  }
  return out;
}

TEST_F(MarkupDocumentTest, AnElementLeavingTheTreeLeavesTheCascadeChain) {
  {
    struct Row {
      int32_t element;
      bool delete_node, keep_following;
      const char* chain;
      // What the rest of the page gives once the element is gone.
      const char* body;
    } rows[] = {
        // The parse inside the element goes on in it.
        {HTML_ELEMENT_P, false, false, "<><html><body><div>*<p>", "<div><p><b></b>z</p></div>"},
        {HTML_ELEMENT_B, false, false, "<><html><body><div><p>*<b>", "<div><p><b></b>z</p></div>"},
        // A deleted element's node goes; the parse steps out of it when it
        // stood there, or anywhere inside with the nodes after kept.
        {HTML_ELEMENT_P, true, true, "<><html><body>*<div>", "<div>z</div>"},
        {HTML_ELEMENT_B, true, false, "<><html><body><div>*<p>", "<div><p>z</p></div>"},
        {HTML_ELEMENT_B, true, true, "<><html><body><div>*<p>", "<div><p>z</p></div>"},
        // Not in the chain: nothing changes.
        {HTML_ELEMENT_HEAD, true, false, "<><html><body><div><p>*<b>", "<div><p><b></b>z</p></div>"},
    };
    for (const Row& row : rows) {
      MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
      const std::u16string first = u"<div><p><b>";
      document.LoadData(UrlHandle(), first.data(), static_cast<int32_t>(first.size()), nullptr, true, 0);
      ASSERT_EQ(Chain(&document), "<><html><body><div><p>*<b>");
      MarkupNode* element = document.FindHtmlElement(row.element);
      ASSERT_TRUE(element) << row.element;
      const bool deleted = row.delete_node && row.element != HTML_ELEMENT_HEAD;
      if (deleted) {
        ASSERT_TRUE(element->DetachFromParent(DocumentContext{&document, document.State()}, nullptr));
      }
      document.RepairAfterRemoval(element, row.delete_node, row.keep_following);
      if (deleted) MarkupNode::DeleteSubtree(element);
      EXPECT_EQ(Chain(&document), row.chain) << row.element << " " << row.delete_node << row.keep_following;
      if (!deleted) {
        // A kept element stays in the tree; what follows goes where the
        // chain now stands.
        const std::u16string rest = u"</b>z";
        document.LoadData(UrlHandle(), rest.data(), static_cast<int32_t>(rest.size()), nullptr, false, 0);
      } else {
        const std::u16string rest = u"z";
        document.LoadData(UrlHandle(), rest.data(), static_cast<int32_t>(rest.size()), nullptr, false, 0);
      }
      EXPECT_EQ(Outline(document.State()->BodyElement()), row.body) << row.element;
      doctree_test::ExpectLinksAgree(document.Root());
    }
  }
  {
    // Without a parse pending only the script queue is asked.
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    const std::u16string text = u"<p>x";
    document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), nullptr, false, 0);
    document.RepairAfterRemoval(document.State()->BodyElement(), true, false);
    EXPECT_EQ(document.State()->CurrentCascadeNode(), nullptr);
  }
  ExpectAllReturned();
}

// A removed subtree takes its counter entries along, so no counter keeps
// a freed element.
TEST_F(MarkupDocumentTest, ARemovedSubtreeLeavesNoCounterEntries) {
  {
    LayoutStateDouble layout;
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    const std::u16string text = u"<div><p>a</p><p>b</p></div><p>c</p>";
    document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), nullptr, false,
                      0);
    document.SetLayoutState(&layout);
    MarkupNode* div = document.FindHtmlElement(HTML_ELEMENT_DIV);
    ASSERT_TRUE(div);
    CounterSet* counters = layout.Counters();
    const CounterDeclItem name[] = {{COUNTER_ITEM_STRING, u"c", 0}};
    ASSERT_EQ(counters->ApplyDeclaration(div, COUNTER_DECL_ARRAY, name, 1, true), STATUS_OK);
    for (MarkupNode* p = div->FirstChildNode(); p; p = p->NextSiblingNode())
      ASSERT_EQ(counters->ApplyDeclaration(p, COUNTER_DECL_ARRAY, name, 1, false), STATUS_OK);
    MarkupNode* after = div->NextSiblingNode();
    ASSERT_EQ(counters->ApplyDeclaration(after, COUNTER_DECL_ARRAY, name, 1, false), STATUS_OK);
    counters->RecomputeAll(nullptr);

    ASSERT_TRUE(div->DetachFromParent(DocumentContext{&document, document.State()}, nullptr));
    MarkupNode::DeleteSubtree(div);
    CssCounter* counter = counters->Find(u"c");
    ASSERT_TRUE(counter);
    ASSERT_EQ(counter->Entries().Count(), 1);
    EXPECT_EQ(counter->FirstEntry()->element, after);
    EXPECT_TRUE(counters->IsDirty());
    counters->DeleteAll();
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, EachParseAndTheEndOfEachCallTellTheLayoutState) {
  {
    const struct {
      int32_t kind;
      const char* markup;
      std::vector<size_t> cuts;
      // Per call: each parse ends a step first; a call that leaves the
      // document incomplete finishes the pass, a queued script at the end
      // of the data lays out what stands; the last call refreshes the
      // offset and finishes.
      const char* log;
    } rows[] = {
        {CONTENT_HTML, "<p>a<b>c", {}, "ERF"},
        {CONTENT_HTML, "<p>a<b>c", {4}, "EF|ERF"},
        {CONTENT_HTML, "<script src=a.js></script>x", {}, "EIF"},
        // A text document refreshes the offset when its pre is made.
        {CONTENT_TEXT, "a<b>", {2}, "RF|RF"},
    };
    for (const auto& row : rows) {
      LayoutStateDouble layout;
      PageHost page;
      MarkupDocument document(&page, nullptr, nullptr, nullptr);
      DocumentLoadInfo info;
      info.content_kind = row.kind;
      document.SetLoadInfo(info);
      document.SetLayoutState(&layout);
      const std::u16string text = Wide(row.markup);
      std::string log;
      size_t from = 0;
      std::vector<size_t> ends = row.cuts;
      ends.push_back(text.size());
      for (const size_t end : ends) {
        if (!log.empty()) log += "|";
        layout.log.clear();
        const bool last = end == text.size();
        from = end - static_cast<size_t>(document.LoadData(UrlHandle(), text.data() + from,
                                                           static_cast<int32_t>(end - from), nullptr, !last, 0));
        log += layout.log;
      }
      EXPECT_EQ(log, row.log) << row.markup;
    }
  }
  {
    // A step's failure is the parse's: out of memory is reported.
    LayoutStateDouble layout;
    layout.end_step = STATUS_NO_MEMORY;
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    document.SetLayoutState(&layout);
    const std::u16string text = u"<p>a";
    document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), nullptr, false, 0);
    EXPECT_EQ(document.OutOfMemoryReports(), 1);
    EXPECT_TRUE(document.IsComplete());
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, TheLayoutStateTakesThePagesCharacterSets) {
  {
    const struct {
      const char* default_charset;
      const char* window;
      const char* reader;
      int32_t family;
      const char* charset;
    } rows[] = {
        {"", "", "", SCRIPT_FAMILY_OTHER, nullptr},
        {"shift_jis", "", "", SCRIPT_FAMILY_JAPANESE, nullptr},
        // The window's charset comes after the default's; one without a
        // family keeps the one before.
        {"shift_jis", "big5", "", SCRIPT_FAMILY_CHINESE_TRADITIONAL, nullptr},
        {"shift_jis", "utf-8", "", SCRIPT_FAMILY_JAPANESE, nullptr},
        // The reader's charset becomes the document's, with its family.
        {"", "", "euc-kr", SCRIPT_FAMILY_KOREAN, "euc-kr"},
    };
    for (const auto& row : rows) {
      PageHost page;
      page.default_charset = row.default_charset;
      page.forced_encoding = row.window;
      page.decoder = row.reader;
      MarkupDocument document(&page, nullptr, nullptr, nullptr);
      ASSERT_EQ(document.CreateLayoutState(), STATUS_OK);
      EXPECT_EQ(document.State()->ScriptFamily(), row.family) << row.default_charset << row.window << row.reader;
      const char* charset = document.State()->CharacterSet();
      EXPECT_EQ(std::string(charset ? charset : "-"), std::string(row.charset ? row.charset : "-"));
    }
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, APageInAFrameHasTheOwnersFramesFollowItsSize) {
  {
    const struct {
      const char* markup;
      bool in_frame;
      int32_t mode;
      int32_t grow_width, grow_height;
      bool frameset;
      // Per call of a load in two chunks and an empty last one: R the
      // owner's frames laid out again, S with its frameset root first.
      // The empty call parses nothing and refreshes in mode 1 whatever
      // the size.
      const char* refreshes;
    } rows[] = {
        {"<p>a</p><p>b", true, 1, 0, 10, false, "R|R|R"},
        // Mode 1 follows the height only, mode 2 the width too.
        {"<p>a</p><p>b", true, 1, 10, 0, false, "||R"},
        {"<p>a</p><p>b", true, 2, 10, 0, false, "S|S|"},
        {"<p>a</p><p>b", true, 0, 10, 10, false, "||"},
        // Not in a frame, or a frameset of its own: nothing.
        {"<p>a</p><p>b", false, 2, 10, 10, false, "||"},
        {"<p>a</p><p>b", true, 1, 0, 10, true, "||"},
    };
    for (const auto& row : rows) {
      PageHost page;
      page.in_frame = row.in_frame;
      page.frames_mode = row.mode;
      page.grow_width = row.grow_width;
      page.grow_height = row.grow_height;
      MarkupDocument document(&page, nullptr, nullptr, nullptr);
      document.State()->SetFramesetDocument(row.frameset);
      const std::u16string text = Wide(row.markup);
      const size_t cut = 8;
      std::string refreshes;
      document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(cut), nullptr, true, 0);
      refreshes += page.frame_refreshes + "|";
      page.frame_refreshes.clear();
      document.LoadData(UrlHandle(), text.data() + cut, static_cast<int32_t>(text.size() - cut), nullptr, true, 0);
      refreshes += page.frame_refreshes + "|";
      page.frame_refreshes.clear();
      document.LoadData(UrlHandle(), text.data(), 0, nullptr, false, 0);
      refreshes += page.frame_refreshes;
      EXPECT_EQ(refreshes, row.refreshes) << row.markup << " " << row.mode;
    }
  }
  {
    // A call with nothing to parse has the frames follow the page in mode
    // 1, in a frame or not.
    PageHost page;
    page.frames_mode = 1;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    const std::u16string text = u"<p>a";
    document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), nullptr, true, 0);
    EXPECT_EQ(page.frame_refreshes, "");
    document.LoadData(UrlHandle(), text.data(), 0, nullptr, true, 0);
    EXPECT_EQ(page.frame_refreshes, "R");
  }
  {
    // Text scripts write between the calls has the frames follow the page
    // whatever its size (the calls themselves see no size change).
    ScriptedPage scripted;
    scripted.page.in_frame = true;
    scripted.page.frames_mode = 2;
    PageLoad load(&scripted.document, &scripted.page, &scripted.env);
    load.SetSource(u"e.js", u"w(E)");
    load.Run(u"a<script>w(<script src=e.js></scr);w(ipt>)</script>b", {});
    EXPECT_EQ(scripted.Body(), "a[s][s]Eb");
    EXPECT_FALSE(scripted.page.frame_refreshes.empty());
    EXPECT_EQ(scripted.page.frame_refreshes, std::string(scripted.page.frame_refreshes.size(), 'S'));
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, ContentReplacedFromAListenerDuringTheParseLeavesNothingBehind) {
  // The script keeps none of the nodes it removes: the tree the page's parse
  // stands in goes once that parse returns, with what it added there.
  const struct {
    const char* page;
    int32_t at;
    const char* markup;
  } rows[] = {
      {"<div>a</div> <p>b</p>c", 6, "<i id=x>x</i>"},
      {"<p>b</p>c", 1, "<i id=x>x</i>"},
      {"<p>b</p>c", 3, "<i id=x>x</i> <u>y</u>"},
      // Named elements, an access key and a script that writes, all after
      // the replacement in the old tree.
      {"<p id=a>b</p><script>w(<b id=c>B</b>)</script><a accesskey=k id=d href=u>c</a>", 3, "<i id=x>x</i>"},
      {"<table><tr><td id=a>1<td>2</table><p>3", 5, "<i id=x>x</i>"},
      // The html, head and body the end of the load makes.
      {"<!--c-->", 2, "<i id=x>x</i>"},
      {"<!--c-->", 3, "<i id=x>x</i>"},
  };
  for (const auto& row : rows) {
    const std::u16string markup = Wide(row.markup);
    std::string replaced_alone;
    {
      MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
      ASSERT_EQ(document.ReplaceContent(markup.c_str(), -1), STATUS_OK);
      replaced_alone = Dump(document.Root());
    }
    for (const std::vector<size_t>& cuts : {std::vector<size_t>{}, std::vector<size_t>{4}}) {
      DocumentSink sink;
      ListenerView view(&sink, row.at, u"r(" + markup + u")", false);
      PageHost page;
      MarkupDocument document(&page, nullptr, &view, nullptr);
      sink.document = &document;
      PageLoad(&document, &page).Run(Wide(row.page), cuts);
      EXPECT_TRUE(view.Ran()) << row.page;
      EXPECT_TRUE(view.Kept().empty()) << row.page;
      EXPECT_EQ(Dump(document.Root()), replaced_alone) << row.page;
      EXPECT_EQ(document.StopReason(), MarkupDocument::ParseStop::CONTENT_REPLACED) << row.page;
      EXPECT_NE(document.FindById(u"x"), nullptr) << row.page;
      for (const char16_t* id : {u"a", u"c", u"d"}) EXPECT_EQ(document.FindById(id), nullptr) << row.page;
      EXPECT_EQ(document.State()->FindAccessKey('k'), nullptr) << row.page;
    }
  }
  // Out of memory anywhere, the holder of the old tree too, leaves a tree
  // whose links agree and nothing behind (the doubles are made first).
  const std::u16string page_text = Wide(rows[3].page);
  uint64_t runs = 0;
  for (bool hit = true; hit; ++runs) {
    DocumentSink sink;
    ListenerView view(&sink, 3, u"r(<i id=x>x</i>)", false);
    PageHost page;
    page.loads.reserve(64);
    page.events.reserve(64);
    MarkupDocument document(&page, nullptr, &view, nullptr);
    sink.document = &document;
    CoreAllocator::FailNthAllocation(runs + 1);
    document.LoadData(UrlHandle(), page_text.data(), static_cast<int32_t>(page_text.size()), nullptr, false, 0);
    hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    EXPECT_FALSE(document.State()->OutOfMemory());
    if (MarkupNode* root = document.Root()) doctree_test::ExpectLinksAgree(root);
  }
  EXPECT_GT(runs, 20u);
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, ContentReplacedDuringAFragmentParseWaitsForItToReturn) {
  // A listener replaces the content while markup is parsed into an element
  // of the old tree: that tree, the element with it, goes once the fragment
  // parse has returned, with what it built there.
  const std::u16string markup = u"<i id=x>x</i>";
  std::string replaced_alone;
  {
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(document.ReplaceContent(markup.c_str(), -1), STATUS_OK);
    replaced_alone = Dump(document.Root());
  }
  for (int32_t at : {1, 2, 3, 5}) {
    DocumentSink sink;
    ListenerView view(&sink, -1, u"r(" + markup + u")", false);
    PageHost page;
    MarkupDocument document(&page, nullptr, &view, nullptr);
    sink.document = &document;
    PageLoad(&document, &page).Run(u"<div id=d>a</div>", {});
    MarkupNode* div = document.FindById(u"d");
    ASSERT_NE(div, nullptr);
    view.ArmAfter(at);
    const std::u16string fragment = u"<p id=e>b<b>c</b></p><p>d</p>";
    EXPECT_EQ(ParseMarkupInto(div, document.State(), fragment.data(), -1, div, nullptr), 0) << at;
    EXPECT_EQ(Dump(document.Root()), replaced_alone) << at;
    EXPECT_NE(document.FindById(u"x"), nullptr) << at;
    for (const char16_t* id : {u"d", u"e"}) EXPECT_EQ(document.FindById(id), nullptr) << at;
  }
  ExpectAllReturned();
}

TEST_F(MarkupDocumentTest, AReplacementTreeAnswersForTheDocumentsElementsWhileBuilt) {
  MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(document.ReplaceContent(u"<head></head><body>page</body>", -1), STATUS_OK);
  MarkupDocState* state = document.State();
  MarkupNode* const html = state->DocumentElement();
  MarkupNode* const head = state->GetHeadElement();
  MarkupNode* const body = document.GetBodyElement();
  ASSERT_TRUE(html && head && body);
  ASSERT_EQ(head->ParentNode(), html);
  // Pending elements of another tree.
  MarkupDocument other(nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(other.ReplaceContent(u"<head></head><body><p>x</body>", -1), STATUS_OK);
  MarkupNode* const root = other.Root();
  MarkupNode* const p_html = other.State()->DocumentElement();
  MarkupNode* const p_head = other.State()->GetHeadElement();
  MarkupNode* const p_body = other.GetBodyElement();
  MarkupNode* const p = p_body->FirstChildNode();
  ASSERT_TRUE(p_html && p_head && p_body && p);
  const struct Row {
    const char* name;
    MarkupNode *root, *html, *head, *body, *first;
    bool needs_html, needs_head_or_body, has_body;
  } rows[] = {
      {"none", nullptr, nullptr, nullptr, nullptr, nullptr, false, false, false},
      {"a root alone", root, nullptr, nullptr, nullptr, nullptr, true, false, false},
      {"a root at root level", root, nullptr, nullptr, nullptr, root, true, false, false},
      {"a root inside an element", root, nullptr, nullptr, nullptr, p, false, false, false},
      {"html only", root, p_html, nullptr, nullptr, root, false, true, false},
      {"html and head", root, p_html, p_head, nullptr, root, false, false, false},
      {"html and body", root, p_html, nullptr, p_body, root, false, false, true},
      {"all", root, p_html, p_head, p_body, p, false, false, true},
      // No root is no replacement tree, whatever else is given.
      {"no root", nullptr, p_html, p_head, p_body, p, false, false, false},
  };
  for (const Row& row : rows) {
    state->SetReplacementTree(row.root, row.html, row.head, row.body, row.first);
    EXPECT_EQ(state->IsBuildingReplacement(), row.root != nullptr) << row.name;
    EXPECT_EQ(state->NeedsReplacementHtml(), row.needs_html) << row.name;
    EXPECT_EQ(state->NeedsReplacementHeadOrBody(), row.needs_head_or_body) << row.name;
    EXPECT_EQ(state->HasReplacementBody(), row.has_body) << row.name;
    const bool pending = row.root != nullptr;
    EXPECT_EQ(state->GetRootElement(), pending ? row.root : document.Root()) << row.name;
    EXPECT_EQ(state->GetDocumentElement(), pending ? row.html : html) << row.name;
    EXPECT_EQ(state->GetHeadElement(), pending ? row.head : head) << row.name;
    EXPECT_EQ(document.GetBodyElement(), pending ? row.body : body) << row.name;
    // The parse's own record stands apart.
    EXPECT_EQ(state->BodyElement(), body) << row.name;
  }
  // A layout mode changed makes the root (the pending one) restyle.
  state->SetReplacementTree(root, p_html, p_head, p_body, p);
  for (const auto& [mode, stale] : {std::pair{1, false}, std::pair{2, true}, std::pair{2, false}}) {
    root->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
    document.Root()->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
    state->SetLayoutMode(mode);
    EXPECT_EQ(state->LayoutMode(), mode);
    EXPECT_EQ(!root->HasState(MarkupNode::STATE_STYLE_COMPUTED), stale) << mode;
    EXPECT_TRUE(document.Root()->HasState(MarkupNode::STATE_STYLE_COMPUTED)) << mode;
  }
  // Pending elements that leave their tree are forgotten; the root takes
  // the whole tree with it.
  p_body->Detach();
  state->ForgetReplacementElementsIn(p_body);
  EXPECT_FALSE(state->HasReplacementBody());
  EXPECT_EQ(state->ReplacementFirst(), nullptr);
  EXPECT_EQ(state->ReplacementHtml(), p_html);
  MarkupNode::DeleteSubtree(p_body);
  state->ForgetReplacementElementsIn(root);
  EXPECT_FALSE(state->IsBuildingReplacement());
  EXPECT_EQ(state->GetRootElement(), document.Root());
}

TEST_F(MarkupDocumentTest, AFragmentBuiltAsAReplacementTreeTakesOnlyWhatItsTreeLacks) {
  // Markup parsed outside the document builds into the tree its context
  // stands in: the nearest root, html, head and body above the context,
  // the context first; pending html and body are recorded as they are built.
  enum Context { NONE, FRAGMENT, PAGE_P };
  const struct Row {
    const char* markup;
    Context context;
    const char* dump;
  } rows[] = {
      // Without a context, text goes in as it stands.
      {"x<b>y</b>", NONE, "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    \"x\"\n    <b> c\n      \"y\"\n"},
      // At root level text before a body has nowhere to go.
      {"x<b>y</b>", FRAGMENT, "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    <b> c\n      \"y\"\n"},
      // An html without head and body takes the body tag, after the head
      // implied for it, with its attributes.
      {"<html>x<body>y</body></html>", FRAGMENT, "<html> c\n  <head> o1 c\n  <body> c\n    \"y\"\n"},
      {"<html><body class=k>y</html>", FRAGMENT, "<html> c\n  <head> o1 c\n  <body> class=\"k\"\n    \"y\"\n"},
      // A second body tag gives the pending body its attributes.
      {"<html><body>y</body><body class=k>z</html>", FRAGMENT,
       "<html> c\n  <head> o1 c\n  <body> class=\"k\" c\n    \"y\"\n    \"z\"\n"},
      // A context in the page: its html, head and body are the tree's, so
      // none is made, and the body tag, the page body's, is ignored.
      {"x<body class=k><b>y</b>", PAGE_P, "\"x\"\n<b> c\n  \"y\"\n"},
  };
  MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(document.ReplaceContent(u"<p>page</p>", -1), STATUS_OK);
  MarkupDocState* state = document.State();
  MarkupNode* const body = state->BodyElement();
  MarkupNode* const p = body->FirstChildNode();
  // A tree the caller was building is its own again afterwards.
  MarkupNode* const outer = MarkupNode::Create();
  ASSERT_TRUE(outer);
  for (const Row& row : rows) {
    for (const bool nested : {false, true}) {
      MarkupNode* fragment = MarkupNode::Create();
      ASSERT_TRUE(fragment);
      if (nested) state->SetReplacementTree(outer, nullptr, nullptr, nullptr, outer);
      MarkupNode* context = row.context == FRAGMENT ? fragment : row.context == PAGE_P ? p : nullptr;
      const std::u16string text = Wide(row.markup);
      EXPECT_EQ(ParseMarkupInto(fragment, state, text.data(), -1, context, nullptr), 0) << row.markup;
      EXPECT_EQ(Dump(fragment), row.dump) << row.markup;
      EXPECT_EQ(state->IsBuildingReplacement(), nested) << row.markup;
      EXPECT_EQ(state->ReplacementRoot(), nested ? outer : nullptr) << row.markup;
      EXPECT_EQ(state->ReplacementFirst(), nested ? outer : nullptr) << row.markup;
      state->SetReplacementTree(nullptr, nullptr, nullptr, nullptr, nullptr);
      EXPECT_EQ(document.GetBodyElement(), body) << row.markup;
      EXPECT_EQ(state->DocumentElement(), body->ParentNode()) << row.markup;
      MarkupNode::DeleteSubtree(fragment);
    }
  }
  MarkupNode::DeleteSubtree(outer);
  EXPECT_FALSE(body->HasAttribute(HTML_ATTRIBUTE_CLASS, 0, false));
}

}  // namespace
}  // namespace document_test
