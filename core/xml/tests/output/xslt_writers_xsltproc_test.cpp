// The xml, html and text writers against xsltproc running identity sheets:
// each fixture is parsed, its events (as a copying transformation makes
// them) are written by our writer, and the text equals xsltproc's output
// for the same document, but for the listed rows where the two differ by
// design.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/xml/output/xslt_html_writer.h"
#include "core/xml/output/xslt_output_buffer.h"
#include "core/xml/output/xslt_text_writer.h"
#include "core/xml/output/xslt_xml_writer.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xml_xmllint_support.h"
#include "core/xml/testing/xslt_output_testing.h"
#include "testing/one_shot_oracle.h"

namespace {

std::string IdentitySheet(const std::string& method) {
  return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
         "<xsl:output method='" +
         method +
         "' indent='no'/>"
         "<xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates select='@*|node()'/></xsl:copy>"
         "</xsl:template></xsl:stylesheet>";
}

std::string RunXsltproc(const std::string& method, const std::string& document) {
  nimbo_testing::OneShotOracle oracle;
  const bool ran = oracle.Run({"xsltproc", "--nonet", "{dir}/sheet.xsl", "{dir}/doc.xml"},
                              {{"sheet.xsl", IdentitySheet(method)}, {"doc.xml", document}});
  EXPECT_TRUE(ran) << oracle.Error();
  return oracle.Output();
}

// 0 xml, 1 html, 2 text.
std::u16string Write(int method, const std::vector<XsltTestEvent>& events) {
  XsltTestSheet sheet;
  XsltTestHtmlNames names;
  XsltStringTarget target;
  XsltOutputBuffer buffer(&target);
  XsltXmlWriter xml(&sheet, &buffer, false);
  XsltHtmlWriter html(&sheet, &names, &buffer);
  XsltTextWriter text(&buffer);
  XsltOutputSink* sinks[] = {&xml, &html, &text};
  EXPECT_EQ(XsltPlay(sinks[method], events), STATUS_OK);
  return target.Text();
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// The rows where the two differ by design, removed from both texts:
// line feeds outside the root element (xsltproc puts one after most nodes
// there, we none); ">" (xsltproc writes "&gt;" wherever it stands, we in
// text after "]]" only); decimal character references (we write
// hexadecimal ones).
std::string Normalized(std::string text) {
  std::string out;
  int depth = 0;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '\n' && depth == 0) {
      ++at;
      continue;
    }
    if (text[at] != '<') {
      out += text[at++];
      continue;
    }
    size_t end;
    if (text.compare(at, 4, "<!--") == 0) {
      end = text.find("-->", at) + 3;
    } else if (text.compare(at, 9, "<![CDATA[") == 0) {
      end = text.find("]]>", at) + 3;
    } else if (text.compare(at, 2, "<?") == 0) {
      end = text.find("?>", at) + 2;
    } else {
      end = text.find('>', at) + 1;
      if (text[at + 1] == '/') {
        --depth;
      } else if (text[end - 2] != '/') {
        ++depth;
      }
    }
    out += text.substr(at, end - at);
    at = end;
  }
  ReplaceAll(&out, "&gt;", ">");
  ReplaceAll(&out, "&#9;", "&#x9;");
  ReplaceAll(&out, "&#10;", "&#xA;");
  ReplaceAll(&out, "&#13;", "&#xD;");
  return out;
}

// Fixtures left out, each with the reason.
const std::map<std::string, std::string> ERRATA = {
    {"depth-300.xml", "xsltproc stops at its own depth limit"},
    {"encoding-label-utf16.xml", "the test hands the parser decoded text; xsltproc reads the label"},
    {"dtd-entity-tab-in-attribute.xml", "the parser keeps a referenced tab in an attribute value"},
    {"xml11-control-char-ref.xml", "xsltproc reads XML 1.1 as 1.0"},
    {"xml11-nel-line-end.xml", "xsltproc reads XML 1.1 as 1.0"},
    {"ns-attribute-order.xml", "xsltproc writes namespace declarations before attributes, we in the order they came"},
    {"ns-undeclare-unset.xml", "xsltproc copies an undeclaration of a default that was never declared"},
    {"text-unicode.xml", "xsltproc writes a non-ASCII attribute value after a non-ASCII name as references"},
};

TEST(XsltWritersXsltprocTest, IdentitySheetsOverTheParserCorpusWriteWhatXsltprocWrites) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(NIMBO_TEST_DATA "/xmllint"))
    if (entry.path().extension() == ".xml") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  int compared = 0;
  for (const std::filesystem::path& path : paths) {
    const std::string bytes = ReadFile(path);
    if (ERRATA.count(path.filename().string())) continue;
    std::vector<XsltTestEvent> events;
    if (!XsltTestEventsOf(Utf16(bytes), &events)) continue;
    ++compared;
    for (int method : {0, 2}) {
      SCOPED_TRACE(path.filename().string() + (method == 0 ? " xml" : " text"));
      std::string theirs = RunXsltproc(method == 0 ? "xml" : "text", bytes);
      std::string ours = Utf8(Write(method, events));
      if (method == 0) {
        theirs = Normalized(theirs);
        ours = Normalized(ours);
      }
      EXPECT_EQ(ours, theirs);
    }
  }
  EXPECT_GE(compared, 50);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Compared after case folding and with the rows of Normalized; xsltproc
// also escapes spaces of URI attributes, which we keep, minimizes boolean
// attributes on any element and quotes a value holding a double quote
// with single quotes and writes "<" in attribute values as "&lt;", which
// no fixture has.
TEST(XsltWritersXsltprocTest, TheHtmlMethodWritesWhatXsltprocWrites) {
  const std::vector<std::string> documents = {
      "<html><body><p>a &amp; b &lt; c &gt; d</p><br/><hr/><p>after</p></body></html>",
      "<html><body><form action='/f\xC3\xA4'><input type='checkbox' checked='checked' disabled='disabled' "
      "value='1'/><select multiple='multiple'><option selected='selected'>o</option></select>"
      "<textarea readonly='readonly'>t</textarea></form></body></html>",
      "<html><body><a href='/\xC3\xA4x' title='/\xC3\xA4x'>x</a><img src='i\xE4\xB8\xAD.png' alt='a&amp;b'/>"
      "</body></html>",
      "<html><body><script>if (a &lt; b &amp;&amp; c) x();</script><style>p &gt; q {}</style><p>1 &lt; 2</p>"
      "</body></html>",
      "<html><body><!-- c --><?php echo 1?><myTag a='1'>m</myTag><p/></body></html>",
      "<html><body><p>x<svg xmlns='http://www.w3.org/2000/svg' width='1'><g/><rect/></svg>y</p></body></html>",
  };
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    std::vector<XsltTestEvent> events;
    ASSERT_TRUE(XsltTestEventsOf(Utf16(document), &events));
    std::string theirs = Lower(RunXsltproc("html", document));
    ReplaceAll(&theirs, "%20", " ");
    ReplaceAll(&theirs, "&gt;", ">");
    EXPECT_EQ(Lower(Utf8(Write(1, events))), theirs);
  }
}

}  // namespace
