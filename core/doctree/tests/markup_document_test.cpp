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

}  // namespace
}  // namespace document_test
