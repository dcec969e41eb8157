// The markup document fed as the page document feeds it: chunks, tails
// offered again, scripts run between the calls.
#include "core/doctree/markup_document.h"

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
    EXPECT_EQ(WithoutFinish(whole), WithoutFinish(row.dump)) << row.markup;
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
      {"a<script src=e.js></script>b<i>c</i>", "a[s]Eb<i>c</i>", u"w(E)", true},
      // One in written text holds the parse until it has run.
      {"a<script>w(<script src=e.js></scr);w(ipt>)</script>b", "a[s][s]Eb", u"w(E)"},
  };
  for (const ScriptRow& row : rows) {
    const std::u16string text = Wide(row.markup);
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
      EXPECT_EQ(scripted.env.Tasks()->LiveCount(), 0);
    }
  }
  ExpectAllReturned();
}

}  // namespace
}  // namespace document_test
