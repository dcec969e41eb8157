// Column widths of fixed tables, tables with explicit column widths and
// auto tables whose columns all get their maxima, against headless
// chromium. Cells hold inline blocks of set widths (at font-size 0, so the
// spaces between them are empty), which gives each cell a known minimum
// (the widest block) and maximum (their sum), and text never enters.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/layout/table/table_content.h"
#include "core/layout/tests/layout_fixture.h"
#include "testing/one_shot_oracle.h"

namespace {

// Lays out the same list of tables twice, once as an HTML page in headless chromium and once by
// direct calls on TableContent, and compares the widths. Page() and OurWidths() both read kCases,
// so a new case needs no second description. Each side yields the table's width followed by its
// cells in row order, and the comparison pairs them purely by position. Chromium's numbers are in
// 1/64 px and ours in whole pixels.
struct CellCase {
  int32_t colspan;
  // 0 auto, else a length in px.
  int32_t css_width;
  // Must hold at least one width, because OurWidths() dereferences the largest element. {40, 60}
  // gives a minimum of 60 and a maximum of 100.
  std::vector<int32_t> blocks;
  // Last and defaulted, so that a case can leave it out of its braces.
  int32_t rowspan = 1;
};

struct TableCase {
  const char* name;
  bool fixed;
  // 0 auto, positive px, negative per cent of the 600 px container.
  int32_t width;
  // Horizontal spacing between columns and at both table edges; the page sets the vertical spacing
  // to 0.
  int32_t spacing;
  std::vector<std::vector<CellCase>> rows;
  // The table's own border and padding on every side.
  int32_t border = 0;
  int32_t padding = 0;
};

// Sums can be checked by hand. The first table is 50 + 100 + 150 plus four gaps of 2, or 308. In
// the 450 px fixed table, five gaps of 6 and the 120 px column leave 300, so the three auto
// columns get 100 each.
const TableCase kCases[] = {
    {"auto, every column at its maximum",
     false,
     0,
     2,
     {{{1, 0, {50}}, {1, 0, {40, 60}}, {1, 0, {150}}}}},
    {"auto, wider spacing",
     false,
     0,
     10,
     {{{1, 0, {40}}, {1, 0, {60}}}, {{1, 0, {30}}, {1, 0, {80}}}}},
    {"auto, explicit cell widths",
     false,
     0,
     4,
     {{{1, 100, {20}}, {1, 0, {70}}, {1, 60, {10, 10}}},
      {{1, 0, {30}}, {1, 0, {20}}, {1, 0, {5}}}}},
    {"auto, a spanning cell within the columns",
     false,
     0,
     3,
     {{{1, 0, {50}}, {1, 0, {120}}}, {{2, 0, {90}}}}},
    {"a length wider than the maxima", false, 400, 0, {{{1, 0, {50}}, {1, 0, {150}}}}},
    {"a percentage wider than the maxima", false, -50, 5, {{{1, 0, {40}}, {1, 0, {40}}}}},
    {"fixed, widths from the first row",
     true,
     500,
     0,
     {{{1, 100, {10}}, {1, 0, {10}}, {1, 150, {10}}},
      {{1, 300, {10}}, {1, 0, {10}}, {1, 0, {10}}}}},
    {"fixed, every column set and the table wider",
     true,
     400,
     4,
     {{{1, 100, {10}}, {1, 100, {10}}}}},
    {"fixed, auto columns share what is left",
     true,
     450,
     6,
     {{{1, 120, {10}}, {1, 0, {10}}, {1, 0, {10}}, {1, 0, {10}}}}},
    {"fixed, content wider than its column", true, 300, 0, {{{1, 100, {250}}, {1, 0, {10}}}}},
    {"fixed, a spanning first-row cell shares its width",
     true,
     500,
     2,
     {{{2, 300, {10}}, {1, 0, {10}}}, {{1, 0, {10}}, {1, 0, {10}}, {1, 0, {10}}}}},
    {"auto, a cell spanning rows", false, 0, 3, {{{1, 0, {90}, 2}, {1, 0, {40}}}, {{1, 0, {60}}}}},
    {"auto, the table's border and padding", false, 0, 5, {{{1, 0, {50}}, {1, 0, {70}}}}, 3, 4},
    {"fixed, the table's border-box border and padding",
     true,
     400,
     2,
     {{{1, 100, {10}}, {1, 0, {10}}}},
     5,
     6},
};

std::string CellHtml(const CellCase& cell) {
  std::ostringstream html;
  html << "<td colspan=\"" << cell.colspan << "\" rowspan=\"" << cell.rowspan << "\"";
  // A width of 0 means auto and must leave the property out, since width:0px would be a real
  // length.
  if (cell.css_width > 0) html << " style=\"width:" << cell.css_width << "px\"";
  html << ">";
  for (size_t i = 0; i < cell.blocks.size(); ++i) {
    // The space permits a line break between two blocks, so the cell's minimum is its widest block
    // and not their sum.
    if (i > 0) html << " ";
    html << "<div style=\"display:inline-block;height:4px;width:" << cell.blocks[i]
         << "px\"></div>";
  }
  html << "</td>";
  return html.str();
}

std::string Page() {
  std::ostringstream html;
  html << "<!DOCTYPE html><html><head><style>"
          "body{margin:0}div.c{width:600px}"
          "table{font-size:0;border:0;padding:0;margin:0;border-collapse:separate}"
          "td{padding:0;border:0;margin:0}"
          "</style></head><body>";
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const TableCase& c = kCases[i];
    // The inline style overrides the sheet's zero border and padding for this one table.
    html << "<div class=\"c\"><table id=\"t" << i << "\" style=\"border-spacing:" << c.spacing
         << "px 0;table-layout:" << (c.fixed ? "fixed" : "auto") << ";border:" << c.border
         << "px solid black;padding:" << c.padding << "px";
    // The width of a table is its border box to chromium whatever the
    // sizing; the tables that have borders or padding say so.
    if (c.border || c.padding) html << ";box-sizing:border-box";
    if (c.width > 0) html << ";width:" << c.width << "px";
    // The sign is turned round for CSS; the percentage resolves against the 600 px div around the
    // table.
    if (c.width < 0) html << ";width:" << -c.width << "%";
    html << "\">";
    for (const auto& row : c.rows) {
      html << "<tr>";
      for (const CellCase& cell : row) html << CellHtml(cell);
      html << "</tr>";
    }
    html << "</table></div>";
  }
  // The script writes one line per table, with the table's width first and then its cells in
  // document order. Multiplying by 64 before rounding keeps fractions of a pixel in whole numbers.
  // The doubled backslash reaches the script as a newline escape.
  html << "<pre id=\"out\"></pre><script>"
          "var out=[];"
          "document.querySelectorAll('table').forEach(function(t){"
          "var line=[Math.round(t.getBoundingClientRect().width*64)];"
          "t.querySelectorAll('td').forEach(function(d){"
          "line.push(Math.round(d.getBoundingClientRect().width*64));});"
          "out.push(line.join(' '));});"
          "document.getElementById('out').textContent=out.join('\\n');"
          "</script></body></html>";
  return html.str();
}

// Each table's width, then each cell's, in 1/64 px.
std::vector<std::vector<int64_t>> ChromiumWidths(std::string* error) {
  nimbo_testing::OneShotOracle chromium;
  // Dumping the DOM prints the document after its script has run, so the results are read from the
  // filled pre element.
  if (!chromium.Run({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                     "--window-size=800,600", "--user-data-dir={dir}/profile", "--dump-dom",
                     "file://{dir}/page.html"},
                    {{"page.html", Page()}}, 120000)) {
    *error = chromium.Error();
    return {};
  }
  const std::string& dom = chromium.Output();
  const size_t start = dom.find("<pre id=\"out\">");
  // If the opening tag was not found, start is npos and this search fails as well, so checking
  // both afterwards is enough.
  const size_t end = dom.find("</pre>", start);
  if (start == std::string::npos || end == std::string::npos) {
    *error = "no results in the page";
    return {};
  }
  std::vector<std::vector<int64_t>> tables;
  // 14 is the length of the opening tag just searched for, and is subtracted again from the
  // length; changing the tag means changing both.
  std::istringstream lines(dom.substr(start + 14, end - start - 14));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream numbers(line);
    std::vector<int64_t> widths;
    int64_t value;
    while (numbers >> value) widths.push_back(value);
    tables.push_back(widths);
  }
  return tables;
}

// The same table through our engine: the table's width, then each cell's.
std::vector<int32_t> OurWidths(const TableCase& c) {
  Own<TableContent> table = MakeOwn<TableContent>();
  TableWidthStyle style;
  style.fixed_layout = c.fixed;
  style.css_width = c.width;
  style.horizontal_spacing = static_cast<int16_t>(c.spacing);
  style.border_left = style.border_right = static_cast<int16_t>(c.border);
  style.padding_left = style.padding_right = static_cast<int16_t>(c.padding);
  // Has to agree with Page(), which adds box-sizing:border-box under the same condition. Without
  // border and padding the two sizings give the same width.
  style.content_box = c.border == 0 && c.padding == 0;
  // EXPECT is used here because a fatal ASSERT cannot appear in a function that returns a value.
  EXPECT_EQ(table->BeginWidthPass(style, {}), CONTENT_DONE);
  // Remembers the column where each cell landed, because the final widths are read only after all
  // columns are settled.
  std::vector<std::vector<int32_t>> firsts;
  for (const auto& row : c.rows) {
    int32_t column = 0;
    firsts.emplace_back();
    for (const CellCase& cell : row) {
      // Skips columns still held by a cell from a row above. In the row-spanning case the second
      // row's single cell starts at column 1, not 0.
      column = table->FindFreeColumn(column, nullptr);
      firsts.back().push_back(column);
      // The columns must exist before the cell's widths are added to them.
      EXPECT_TRUE(table->EnsureColumns(column, cell.colspan, cell.rowspan, true));
      const int32_t minimum = *std::max_element(cell.blocks.begin(), cell.blocks.end());
      int32_t maximum = 0;
      for (int32_t block : cell.blocks) maximum += block;
      EXPECT_TRUE(
          table->AddCellWidths(column, cell.colspan, cell.css_width, minimum, minimum, maximum));
      column += cell.colspan;
    }
    table->EndRow();
  }
  // Widths can be settled only after all rows are in: the preferred width feeds ResolveWidth(),
  // and FitColumns() then distributes the used width that is read below.
  table->SettleColumns();
  const int32_t preferred = table->ComputeWidths();
  TableWidthReference reference;
  // The same 600 px as the page's container, so percentage widths have the same base on both
  // sides.
  reference.available = 600;
  (void)table->ResolveWidth(reference, preferred);
  (void)table->FitColumns();
  std::vector<int32_t> widths{table->GetUsedWidth()};
  for (size_t r = 0; r < c.rows.size(); ++r) {
    for (size_t k = 0; k < c.rows[r].size(); ++k) {
      widths.push_back(table->GetSpanWidth(firsts[r][k], c.rows[r][k].colspan, true));
    }
  }
  return widths;
}

class ChromiumTableWidthsTest : public layout_test::LayoutFixture {};

TEST_F(ChromiumTableWidthsTest, ColumnWidthsMatchChromiumWithinAPixel) {
  std::string error;
  const auto chromium = ChromiumWidths(&error);
  // A failed browser run returns an empty list, so it stops here with the error text before
  // anything is indexed.
  ASSERT_EQ(chromium.size(), std::size(kCases)) << "chromium: " << error;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    const std::vector<int32_t> ours = OurWidths(kCases[i]);
    ASSERT_EQ(ours.size(), chromium[i].size());
    for (size_t k = 0; k < ours.size(); ++k) {
      SCOPED_TRACE(k == 0 ? std::string("table") : "cell " + std::to_string(k));
      // Our pixels are scaled to 1/64 px, which makes 64 one pixel. Ours at 100 against 6390
      // differs by 10 and passes.
      EXPECT_LE(std::abs(int64_t{ours[k]} * 64 - chromium[i][k]), 64)
          << "ours " << ours[k] << ", chromium " << chromium[i][k] / 64.0;
    }
  }
}

}  // namespace
