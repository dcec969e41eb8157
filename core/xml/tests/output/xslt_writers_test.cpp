// The xml, html and text output methods: the escaping, CDATA, declaration,
// doctype and HTML rules as tables of event streams; comments and
// processing instructions that cannot end early; namespaces of literal
// result elements; the buffer's blocks and failing targets; out of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/output/xslt_html_writer.h"
#include "core/xml/output/xslt_output_buffer.h"
#include "core/xml/output/xslt_text_writer.h"
#include "core/xml/output/xslt_xml_writer.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xslt_output_testing.h"
#include "core/xml/xml_ns_binding.h"

namespace {

using Events = std::vector<XsltTestEvent>;

// One row's xsl:output settings. The rows use designated initializers, which must follow
// declaration order, so a new field may go between others but existing ones cannot be swapped
// without touching the rows. The defaults describe a plain sheet: the declaration is written with
// version 1.0 and with neither encoding nor standalone, there is no doctype, and no element is a
// CDATA element.
struct SheetSetup {
  bool omit = false;
  // Null gives 1.0. "1.1" is kept, and also changes which characters are written as references;
  // "2.0" falls back to 1.0.
  const uni_char* version = nullptr;
  const uni_char* encoding = nullptr;
  // 0 leaves the pseudo-attribute out, 1 writes standalone="yes" and 2 writes standalone="no".
  int32_t standalone = 0;
  // The two methods treat a public id without a system id differently: xml writes no doctype for
  // it, html writes one with the public id alone.
  const uni_char* doctype_public = nullptr;
  const uni_char* doctype_system = nullptr;
  std::vector<std::u16string> cdata = {};
};

// Fills a freshly made sheet. The strings behind the pointers are literals in the rows, so they
// outlive any sheet made here.
void Apply(const SheetSetup& setup, XsltTestSheet* sheet) {
  sheet->settings.omit_xml_declaration = setup.omit;
  sheet->settings.version = setup.version;
  sheet->settings.encoding = setup.encoding;
  sheet->settings.standalone = setup.standalone;
  sheet->settings.doctype_public = setup.doctype_public;
  sheet->settings.doctype_system = setup.doctype_system;
  for (const std::u16string& name : setup.cdata) sheet->cdata.insert(name);
}

// Plays the events through a new sheet, target, buffer and writer, so no state passes from one row
// to the next. Without a sheet the writer gets null and the setup has no effect on the output.
std::u16string WriteXml(const Events& events, const SheetSetup& setup, bool with_sheet = true,
                        bool html_compatible = false) {
  XsltTestSheet sheet;
  Apply(setup, &sheet);
  // The declaration order matters: the buffer points at the target and the writer at the buffer,
  // and destruction runs in reverse, so neither is left pointing at a dead object.
  XsltStringTarget target;
  XsltOutputBuffer buffer(&target);
  XsltXmlWriter writer(with_sheet ? &sheet : nullptr, &buffer, html_compatible);
  // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function
  // returning void. After a failure the text is still returned and compared.
  EXPECT_EQ(XsltPlay(&writer, events), STATUS_OK);
  // Exactly one finish: none would mean the end of output never reached the target, two that it
  // was ended twice.
  EXPECT_EQ(target.finished, 1);
  return target.Text();
}

// The html counterpart of WriteXml. The writer also needs the table of HTML names, which must live
// as long as the writer does.
std::u16string WriteHtml(const Events& events, const SheetSetup& setup) {
  XsltTestSheet sheet;
  Apply(setup, &sheet);
  XsltTestHtmlNames names;
  XsltStringTarget target;
  XsltOutputBuffer buffer(&target);
  XsltHtmlWriter writer(&sheet, &names, &buffer);
  EXPECT_EQ(XsltPlay(&writer, events), STATUS_OK);
  return target.Text();
}

// A row of either method's table. The expected text is the whole output, including the declaration
// for xml and the closing line feed for html.
struct XmlRow {
  const char* name;
  SheetSetup setup;
  Events events;
  std::u16string expected;
};

// The line feed is part of the declaration, so whatever comes next, even text ahead of the root,
// starts on a new line. Rows that set a version, encoding or standalone spell out their own
// declaration instead.
const uni_char* const DECL = u"<?xml version=\"1.0\"?>\n";

TEST(XsltXmlWriterTest, WritesEventsAsTheRowsSay) {
  // A string object, since the rows join it to literals with + and two character pointers cannot
  // be added.
  const std::u16string decl = DECL;
  // Several rows depend on state kept between events. "]]" and ">" arriving as two texts must
  // still give "]]&gt;", so trailing brackets are remembered. In a CDATA element "a]]>b" closes
  // the section after "]]" and reopens it before ">", giving "a]]]]><![CDATA[>b". Attributes wait
  // until the start tag ends: a=1, b=2, a=3 gives a="3" b="2", the later value in the first place.
  // In comments a space follows each dash that precedes a dash or the end, so "b---" becomes "b- -
  // - ".
  const std::vector<XmlRow> rows = {
      {"text before the first element follows the declaration",
       {},
       {XsltText(u"x"), XsltStart(u"e"), XsltEnd(u"e")},
       decl + u"x<e/>"},
      {"markup characters of text", {}, {XsltStart(u"e"), XsltText(u"a < b & c > d"), XsltEnd(u"e")},
       decl + u"<e>a &lt; b &amp; c > d</e>"},
      {"> after ]] in one text", {}, {XsltStart(u"e"), XsltText(u"x]]>y"), XsltEnd(u"e")},
       decl + u"<e>x]]&gt;y</e>"},
      {"> after ]] of the text before",
       {},
       {XsltStart(u"e"), XsltText(u"x]]"), XsltText(u">"), XsltEnd(u"e")},
       decl + u"<e>x]]&gt;</e>"},
      {"quote and > of an attribute value",
       {},
       {XsltStart(u"e"), XsltAttr(u"a", u"q\"<>&\t\n"), XsltEnd(u"e")},
       decl + u"<e a=\"q&quot;&lt;>&amp;&#x9;&#xA;\"/>"},
      {"carriage returns as references, tab and line feed of text kept",
       {},
       {XsltStart(u"e"), XsltAttr(u"a", u"\r"), XsltText(u"a\r\n\tb"), XsltEnd(u"e")},
       decl + u"<e a=\"&#xD;\">a&#xD;\n\tb</e>"},
      {"controls left out",
       {},
       {XsltStart(u"e"), XsltAttr(u"a", u"1\u00012"), XsltText(u"x\u0001y\uFFFEz"), XsltEnd(u"e")},
       decl + u"<e a=\"12\">xyz</e>"},
      {"a lone surrogate left out, a pair kept",
       {},
       {XsltStart(u"e"), XsltText(u"a\xD800" u"b\U00010000"), XsltEnd(u"e")},
       decl + u"<e>ab\U00010000</e>"},
      {"disable-output-escaping", {}, {XsltStart(u"e"), XsltText(u"<b/>&amp;", true), XsltEnd(u"e")},
       decl + u"<e><b/>&amp;</e>"},
      {"cdata element splits ]]>",
       {.cdata = {u"c"}},
       {XsltStart(u"c"), XsltText(u"a]]>b"), XsltEnd(u"c")},
       decl + u"<c><![CDATA[a]]]]><![CDATA[>b]]></c>"},
      {"cdata element keeps a lone ]", {.cdata = {u"c"}}, {XsltStart(u"c"), XsltText(u"x]y"), XsltEnd(u"c")},
       decl + u"<c><![CDATA[x]y]]></c>"},
      {"two texts share one section",
       {.cdata = {u"c"}},
       {XsltStart(u"c"), XsltText(u"a<"), XsltText(u"&b"), XsltEnd(u"c")},
       decl + u"<c><![CDATA[a<&b]]></c>"},
      {"]] and > in two texts of a cdata element",
       {.cdata = {u"c"}},
       {XsltStart(u"c"), XsltText(u"a]]"), XsltText(u">b"), XsltEnd(u"c")},
       decl + u"<c><![CDATA[a]]]]><![CDATA[>b]]></c>"},
      {"the parent's text after a cdata element is escaped",
       {.cdata = {u"c"}},
       {XsltStart(u"p"), XsltStart(u"c"), XsltText(u"<"), XsltEnd(u"c"), XsltText(u"<"), XsltEnd(u"p")},
       decl + u"<p><c><![CDATA[<]]></c>&lt;</p>"},
      {"a comment closes a section",
       {.cdata = {u"c"}},
       {XsltStart(u"c"), XsltText(u"a"), XsltComment(u"k"), XsltText(u"b"), XsltEnd(u"c")},
       decl + u"<c><![CDATA[a]]><!--k--><![CDATA[b]]></c>"},
      {"XML 1.1 writes its restricted characters and line ends as references",
       {.version = u"1.1"},
       {XsltStart(u"e"), XsltAttr(u"a", u"\u0085"), XsltText(u"a\u0080\u2028b"), XsltComment(u"x\u0080y"),
        XsltEnd(u"e")},
       u"<?xml version=\"1.1\"?>\n<e a=\"&#x85;\">a&#x80;&#x2028;b<!--xy--></e>"},
      {"a carriage return of a cdata element as a reference between sections",
       {.cdata = {u"c"}},
       {XsltStart(u"c"), XsltText(u"a\rb"), XsltEnd(u"c")},
       decl + u"<c><![CDATA[a]]>&#xD;<![CDATA[b]]></c>"},
      {"comment dashes cannot end it", {}, {XsltComment(u"a--b---"), XsltStart(u"e"), XsltEnd(u"e")},
       decl + u"<!--a- -b- - - --><e/>"},
      {"pi data cannot end it", {}, {XsltPi(u"p", u"x?>y"), XsltPi(u"q", u""), XsltStart(u"e"), XsltEnd(u"e")},
       decl + u"<?p x? >y?><?q?><e/>"},
      {"omitted declaration", {.omit = true}, {XsltStart(u"e"), XsltEnd(u"e")}, u"<e/>"},
      {"version 1.1, encoding and standalone",
       {.version = u"1.1", .encoding = u"ISO-8859-1", .standalone = 1},
       {XsltStart(u"e"), XsltEnd(u"e")},
       u"<?xml version=\"1.1\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<e/>"},
      {"another version is 1.0, standalone no",
       {.version = u"2.0", .standalone = 2},
       {XsltStart(u"e"), XsltEnd(u"e")},
       u"<?xml version=\"1.0\" standalone=\"no\"?>\n<e/>"},
      {"doctype-public alone writes none", {.doctype_public = u"-//P"}, {XsltStart(u"e"), XsltEnd(u"e")},
       decl + u"<e/>"},
      {"doctype with both ids names the root",
       {.doctype_public = u"-//P", .doctype_system = u"s.dtd"},
       {XsltStart(u"p:e", u"urn:u"), XsltStart(u"f"), XsltEnd(u"f"), XsltEnd(u"p:e", u"urn:u")},
       decl + u"<!DOCTYPE p:e PUBLIC \"-//P\" \"s.dtd\">\n<p:e xmlns:p=\"urn:u\"><f/></p:e>"},
      {"doctype with the system id", {.doctype_system = u"s.dtd"}, {XsltStart(u"e"), XsltEnd(u"e")},
       decl + u"<!DOCTYPE e SYSTEM \"s.dtd\">\n<e/>"},
      {"an attribute twice keeps the second",
       {},
       {XsltStart(u"e"), XsltAttr(u"a", u"1"), XsltAttr(u"b", u"2"), XsltAttr(u"a", u"3"), XsltEnd(u"e")},
       decl + u"<e a=\"3\" b=\"2\"/>"},
      {"an attribute after content is dropped",
       {},
       {XsltStart(u"e"), XsltText(u"t"), XsltAttr(u"a", u"1"), XsltEnd(u"e")},
       decl + u"<e>t</e>"},
      {"namespaces of elements and attributes are declared",
       {},
       {XsltStart(u"e", u"urn:d"), XsltAttr(u"q:a", u"1", u"urn:q"), XsltStart(u"f"), XsltEnd(u"f"),
        XsltEnd(u"e", u"urn:d")},
       decl + u"<e q:a=\"1\" xmlns=\"urn:d\" xmlns:q=\"urn:q\"><f xmlns=\"\"/></e>"},
  };
  for (const XmlRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The streamed message is evaluated only when the comparison fails, so the second WriteXml
    // call normally does not run. It builds everything anew and repeats the same output.
    EXPECT_EQ(WriteXml(row.events, row.setup), row.expected) << XmlTestNarrow(WriteXml(row.events, row.setup));
  }
}

TEST(XsltXmlWriterTest, WithoutASheetOrInHtmlCompatibleModeNoDeclarationAndNoEmptyTags) {
  const Events events = {XsltStart(u"e"), XsltStart(u"f"), XsltEnd(u"f"), XsltEnd(u"e")};
  // With no sheet the declaration goes, but an empty element keeps its short form.
  EXPECT_EQ(WriteXml(events, {}, false), u"<e><f/></e>");
  // Here omit removes the declaration; what the html-compatible flag shows is the full end tag,
  // <f></f> instead of <f/>.
  EXPECT_EQ(WriteXml(events, {.omit = true}, true, true), u"<e><f></f></e>");
}

// The declarations of a literal result element: once for nested elements
// sharing them, none for the XSLT namespace, excluded or extension URIs,
// none for a prefix already in scope.
TEST(XsltXmlWriterTest, LiteralResultElementsDeclareTheirNamespacesOnce) {
  // Each push makes the new binding the head of the chain. The declarations come out from the head
  // back, which is why the last expected tag lists x, xsl and a although they were pushed in the
  // order a, xsl, x.
  XmlNsBinding* chain = nullptr;
  ASSERT_EQ(XmlNsBinding::Push(&chain, u"urn:a", -1, u"a", -1, 1), STATUS_OK);
  ASSERT_EQ(XmlNsBinding::Push(&chain, XML_XSLT_NAMESPACE, -1, u"xsl", -1, 1), STATUS_OK);
  ASSERT_EQ(XmlNsBinding::Push(&chain, u"urn:x", -1, u"x", -1, 1), STATUS_OK);
  ASSERT_EQ(XmlNsBinding::Push(&chain, u"urn:ext", -1, u"ext", -1, 1), STATUS_OK);
  // The null prefix binds the default namespace. The expected text never declares it: both
  // elements are in no namespace, and xmlns="urn:default" on them would move them into that one.
  ASSERT_EQ(XmlNsBinding::Push(&chain, u"urn:default", -1, nullptr, 0, 1), STATUS_OK);
  XsltTestSheet sheet;
  sheet.settings.omit_xml_declaration = true;
  sheet.excluded.insert(u"urn:x");
  sheet.extensions.insert(u"urn:ext");
  XsltStringTarget target;
  XsltOutputBuffer buffer(&target);
  XsltXmlWriter writer(&sheet, &buffer, false);
  // Neither name has a URI or prefix, so the only declarations in the output are those that
  // DeclareNamespaces adds.
  XmlPrefixedName outer, inner;
  outer.SetShallow(nullptr, nullptr, u"o");
  inner.SetShallow(nullptr, nullptr, u"i");
  // A raise inside the writer ends the lambda and comes back as the status of Run, so the calls
  // need no checks of their own.
  const Status status = RecoveryFrame::Run([&]() -> Status {
    writer.StartElement(outer);
    // Comes straight after StartElement, while the start tag is still open to take declarations.
    writer.DeclareNamespaces(nullptr, chain, true);
    writer.StartElement(inner);
    // The same chain again adds nothing, since the outer element already has prefix a in scope.
    // Once that element ends its scope is gone, so the second outer element declares a anew.
    writer.DeclareNamespaces(nullptr, chain, true);
    writer.EndElement(inner);
    writer.EndElement(outer);
    // Without exclusions the excluded URI is declared; the extension one
    // never is.
    writer.StartElement(outer);
    // With false the XSLT namespace is declared as well, not just the excluded urn:x.
    writer.DeclareNamespaces(nullptr, chain, false);
    writer.EndElement(outer);
    return writer.EndOfOutput();
  });
  // Released before the status is checked, because a failing ASSERT returns from the test at once
  // and would leak the chain.
  XmlNsBinding::Release(chain);
  ASSERT_EQ(status, STATUS_OK);
  EXPECT_EQ(target.Text(),
            u"<o xmlns:a=\"urn:a\"><i/></o><o xmlns:x=\"urn:x\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
            u"xmlns:a=\"urn:a\"/>")
      << XmlTestNarrow(target.Text());
}

TEST(XsltHtmlWriterTest, WritesEventsAsTheRowsSay) {
  const std::u16string svg = u"http://www.w3.org/2000/svg";
  // HTML rules hang on the element as well as the attribute: checked is minimized on input but
  // written in full on div and myTag, and disabled="x" is minimized whatever its value. In href,
  // U+00E4 is the UTF-8 bytes C3 A4 and becomes %C3%A4, while the space stays; title is no URI and
  // keeps the character. Raw script text also covers children, so "<" after the nested x is still
  // unescaped, and escaping resumes after the script's end tag.
  const std::vector<XmlRow> rows = {
      {"names upper-cased, void elements without end tag",
       {},
       {XsltStart(u"html"), XsltStart(u"body"), XsltStart(u"p"), XsltText(u"a & b"), XsltEnd(u"p"),
        XsltStart(u"br"), XsltEnd(u"br"), XsltEnd(u"body"), XsltEnd(u"html")},
       u"<HTML><BODY><P>a &amp; b</P><BR></BODY></HTML>\n"},
      {"a name that is not HTML keeps its case but ends upper-cased",
       {},
       {XsltStart(u"myTag"), XsltAttr(u"checked", u"checked"), XsltEnd(u"myTag")},
       u"<myTag checked=\"checked\"></MYTAG>\n"},
      {"boolean attributes minimized on their elements only",
       {},
       {XsltStart(u"div"), XsltStart(u"input"), XsltAttr(u"checked", u"checked"), XsltAttr(u"disabled", u"x"),
        XsltAttr(u"value", u"1"), XsltEnd(u"input"), XsltStart(u"div"), XsltAttr(u"checked", u"checked"),
        XsltEnd(u"div"), XsltEnd(u"div")},
       u"<DIV><INPUT checked disabled value=\"1\"><DIV checked=\"checked\"></DIV></DIV>\n"},
      {"URI attributes percent-escape non-ASCII as UTF-8",
       {},
       {XsltStart(u"a"), XsltAttr(u"href", u"/\u00e4 b\U0001F600"), XsltAttr(u"title", u"/\u00e4 b"),
        XsltEnd(u"a")},
       u"<A href=\"/%C3%A4 b%F0%9F%98%80\" title=\"/\u00e4 b\"></A>\n"},
      {"attribute values keep < and escape quotes and ampersands",
       {},
       {XsltStart(u"p"), XsltAttr(u"title", u"<\"&>"), XsltEnd(u"p")},
       u"<P title=\"<&quot;&amp;>\"></P>\n"},
      {"script content unescaped, text after it escaped",
       {},
       {XsltStart(u"p"), XsltText(u"1 < 2"), XsltStart(u"script"), XsltText(u"1 < 2"), XsltStart(u"x"),
        XsltEnd(u"x"), XsltText(u"<"), XsltEnd(u"script"), XsltText(u"1 < 2 ]]>"), XsltEnd(u"p")},
       u"<P>1 &lt; 2<SCRIPT>1 < 2<x></X><</SCRIPT>1 &lt; 2 ]]&gt;</P>\n"},
      {"doctype with the public id alone",
       {.doctype_public = u"-//W3C//DTD HTML 4.01//EN"},
       {XsltStart(u"html"), XsltEnd(u"html")},
       u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<HTML></HTML>\n"},
      {"doctype with both ids",
       {.doctype_public = u"-//P", .doctype_system = u"s"},
       {XsltStart(u"html"), XsltEnd(u"html")},
       u"<!DOCTYPE HTML PUBLIC \"-//P\" \"s\">\n<HTML></HTML>\n"},
      {"doctype with the system id", {.doctype_system = u"s"}, {XsltStart(u"html"), XsltEnd(u"html")},
       u"<!DOCTYPE HTML SYSTEM \"s\">\n<HTML></HTML>\n"},
      {"processing instructions end at > which their data cannot hold",
       {},
       {XsltPi(u"php", u"x"), XsltPi(u"p", u"a>b"), XsltComment(u"a--b-")},
       u"<?php x><?p a&gt;b><!--a- -b- -->\n"},
      {"namespaced elements through the delegate",
       {},
       {XsltStart(u"p"), XsltStart(u"svg", svg), XsltAttr(u"width", u"1"), XsltStart(u"g", svg), XsltEnd(u"g", svg),
        XsltEnd(u"svg", svg), XsltText(u"<"), XsltEnd(u"p")},
       u"<P><svg width=\"1\" xmlns=\"http://www.w3.org/2000/svg\"><g></g></svg>&lt;</P>\n"},
      {"a namespaced attribute on an HTML element is dropped",
       {},
       {XsltStart(u"p"), XsltAttr(u"x:a", u"1", u"urn:x"), XsltAttr(u"b", u"2"), XsltEnd(u"p")},
       u"<P b=\"2\"></P>\n"},
      {"disable-output-escaping", {}, {XsltStart(u"p"), XsltText(u"<b>", true), XsltEnd(u"p")},
       u"<P><b></P>\n"},
  };
  for (const XmlRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Kept in a variable so that the failure message shows the very text that was compared.
    const std::u16string written = WriteHtml(row.events, row.setup);
    EXPECT_EQ(written, row.expected) << XmlTestNarrow(written);
  }
}

TEST(XsltTextWriterTest, WritesTextOnlyAndUnchanged) {
  XsltStringTarget target;
  XsltOutputBuffer buffer(&target);
  XsltTextWriter writer(&buffer);
  // The first text has escaping on and the second has it disabled; both must come out the same.
  // The attribute value, comment and instruction data must not show up at all.
  const Events events = {XsltStart(u"e"), XsltAttr(u"a", u"v"), XsltText(u"a & <b>"), XsltComment(u"c"),
                         XsltPi(u"p", u"d"), XsltText(u"]]>", true), XsltEnd(u"e")};
  ASSERT_EQ(XsltPlay(&writer, events), STATUS_OK);
  EXPECT_EQ(target.Text(), u"a & <b>]]>");
  EXPECT_EQ(target.finished, 1);
}

// Checks that per-element state holds up at a depth where recursion per level could exhaust the
// stack.
TEST(XsltXmlWriterTest, AHundredThousandDeepResultIsWritten) {
  constexpr int32_t DEPTH = 100000;
  XsltStringTarget target;
  XsltOutputBuffer buffer(&target);
  // No sheet, so no declaration adds to the length checked below.
  XsltXmlWriter writer(nullptr, &buffer, false);
  XmlPrefixedName name;
  name.SetShallow(nullptr, nullptr, u"d");
  ASSERT_EQ(RecoveryFrame::Run([&] {
              for (int32_t i = 0; i < DEPTH; ++i) writer.StartElement(name);
              (void)writer.Characters(u"x", false);
              for (int32_t i = 0; i < DEPTH; ++i) writer.EndElement(name);
              return writer.EndOfOutput();
            }),
            STATUS_OK);
  // Each level takes 7 characters, 3 for <d> and 4 for </d>, and the x adds one: 700001. Without
  // the x the innermost element would shrink to <d/> and the sum would not hold.
  EXPECT_EQ(target.Text().size(), static_cast<size_t>(DEPTH) * 7 + 1);
}

// Text larger than the buffer goes out in blocks and arrives whole; a
// failing target raises its status and keeps what it took.
TEST(XsltOutputBufferTest, LongTextArrivesWholeAndAFailingTargetRaises) {
  XsltStringTarget target;
  XsltOutputBuffer buffer(&target);
  std::u16string text;
  // Cycling letters let a lost or swapped block show up in the comparison, which a run of one
  // letter could hide.
  for (int i = 0; i < 50000; ++i) text += static_cast<char16_t>(u'a' + i % 26);
  ASSERT_EQ(RecoveryFrame::Run([&] {
              for (int i = 0; i < 3; ++i) buffer.AppendZ(text.c_str());
              buffer.AppendNarrowZ("!");
              return buffer.Finish();
            }),
            STATUS_OK);
  EXPECT_EQ(target.Text(), text + text + text + u"!");
  // A lower bound only: one text is 50000 characters, while the whole output is 150001.
  EXPECT_GE(buffer.Capacity(), 50000);

  XsltStringTarget failing;
  XsltOutputBuffer small(&failing);
  XsltTextWriter writer(&small);
  const Events events = {XsltText(text), XsltText(text)};
  // Set before any event is played, so the first block to reach the target already fails. The
  // status must be the target's own error, not one for memory.
  failing.fail_writes = true;
  EXPECT_EQ(XsltPlay(&writer, events), STATUS_ERROR);
}

// Out of memory at every allocation of each writer: the raise reaches the
// frame, nothing leaks, and the text written before stays a prefix.
TEST(XsltWritersTest, OutOfMemoryRaisesAndLeaksNothing) {
  const std::u16string svg = u"http://www.w3.org/2000/svg";
  // Chosen to reach the allocating paths of all three methods: a namespaced attribute, a split
  // CDATA section, an svg subtree that the html writer hands to its delegate, and a minimized
  // attribute.
  const Events events = {XsltStart(u"html"), XsltAttr(u"a:x", u"1", u"urn:a"), XsltStart(u"c"), XsltText(u"a]]>b"),
                         XsltEnd(u"c"), XsltStart(u"svg", svg), XsltAttr(u"width", u"1"), XsltComment(u"k"),
                         XsltEnd(u"svg", svg), XsltStart(u"input"), XsltAttr(u"checked", u"c"), XsltEnd(u"input"),
                         XsltPi(u"p", u"d"), XsltEnd(u"html")};
  // The sheet and names are built outside the sweep and shared by all runs, so only the buffer,
  // the writer and the playing are exposed to failing allocations.
  XsltTestSheet sheet;
  sheet.cdata.insert(u"c");
  sheet.settings.doctype_system = u"s";
  XsltTestHtmlNames names;
  // 0 is xml, 1 is html and 2 is text.
  for (int method = 0; method < 3; ++method) {
    SCOPED_TRACE(method);
    XsltStringTarget target;
    // One complete run. The target lives outside so its text can be inspected after a failure, and
    // is cleared first so that text from the previous run does not count.
    auto play = [&]() {
      target.Clear();
      // Declared before the sink, so the writer is destroyed while its buffer still exists.
      XsltOutputBuffer buffer(&target);
      Own<XsltOutputSink> sink;
      if (method == 0) sink = MakeOwn<XsltXmlWriter>(&sheet, &buffer, false);
      if (method == 1) sink = MakeOwn<XsltHtmlWriter>(&sheet, &names, &buffer);
      if (method == 2) sink = MakeOwn<XsltTextWriter>(&buffer);
      // A null sink means that allocating the writer itself failed, which is reported like a raise
      // while playing.
      return sink ? XsltPlay(sink.get(), events) : STATUS_NO_MEMORY;
    };
    // A run without failures comes first, because its text is the reference for the prefix check.
    ASSERT_EQ(play(), STATUS_OK);
    const std::u16string whole = target.Text();
    const uint64_t runs = SweepAllocationFailures([&] {
      const Status status = play();
      // A run that succeeds has nothing more to prove; one that fails must report lack of memory
      // and no other error.
      if (status == STATUS_OK) return;
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // What reached the target is where the whole output begins.
      EXPECT_EQ(whole.compare(0, target.Text().size(), target.Text()), 0);
    });
    // Guards against a sweep that made no runs, which would pass without having checked anything.
    EXPECT_GT(runs, 0u);
  }
}

}  // namespace
