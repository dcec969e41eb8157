// HTML's defaults by element type and table over pages built by the tree
// builder: layout-made links, cell alignment and its inheritance, rules,
// relative font sizes, the quirks table colour and the marquee delay.
#include "core/layout/cascade/html_defaults.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/doctree/names/markup_codes.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/style/testing/fixed_font_manager.h"
#include "core/xml/xml_ns_registry.h"
#include "style_step_fixture.h"

namespace {

using cascade_test::CascadeDocumentDouble;
using cascade_test::StyleStepFixture;
using CS = ComputedStyle;

// Stands in for the layout side that the defaults ask about boxes and colours. The answers are
// public fields, so a test changes one between two Apply calls and sees what depends on it.
class DefaultsHostDouble : public HtmlDefaultsHost {
 public:
  Status ApplySvgPresentation(ComputedStyle*, MarkupNode*) override {
    // Counted before the status is returned, so a call that is made to fail still shows in the
    // count.
    ++svg_calls;
    return svg_status;
  }
  bool HasTableContent(const MarkupNode*) override { return table_content; }
  bool IsTableCellBox(const MarkupNode*) override { return cell_box; }
  // The cell's place among its row's cells.
  int32_t GetCellColumn(const MarkupNode* cell) override {
    int32_t index = 0;
    // Text between the cells is skipped and spans are not considered: a cell with three elements
    // before it is in column 3.
    for (const MarkupNode* n = cell->PrevSiblingNode(); n; n = n->PrevSiblingNode())
      if (n->IsElement()) ++index;
    return index;
  }
  // The table's col elements in document order.
  const MarkupNode* GetColumnElement(const MarkupNode* table, int32_t column) override {
    int32_t index = 0;
    // The walk goes down into colgroup elements, so a col inside one takes the next number after
    // the cols before it. The table's next sibling marks the end of its subtree.
    for (const TreeNode* n = table->FirstChild(); n && n != table->NextSibling(); n = n->Next()) {
      const auto* e = static_cast<const MarkupNode*>(n);
      // The type test comes first, so index moves on for col elements and not for the nodes
      // between them.
      if (e->IsType(HTML_ELEMENT_COL, XML_NS_TYPE_HTML) && index++ == column) return e;
    }
    // A cell beyond the last col gets null, which leaves it without a column to align by.
    return nullptr;
  }
  // A value of -1 means that no body colour was recorded; the quirks table then falls back to
  // GetNormalTextColor.
  int32_t GetRecordedBodyColor() override { return body_color; }
  uint32_t GetNormalTextColor() override { return 0x0a0a0a; }

  Status svg_status = STATUS_OK;
  int32_t svg_calls = 0;
  bool table_content = true, cell_box = true;
  int32_t body_color = -1;
};

// Runs ApplyHtmlDefaults on one element at a time against a hand-set parent style. The fixture is
// built anew for each test, so changes to parent_, doc_ and host_ last until the end of a test but
// never reach the next one.
class HtmlDefaultsTest : public StyleStepFixture {
 protected:
  void SetUp() override {
    StyleStepFixture::SetUp();
    ResetRoot(&parent_);
    FixedFontManager::Install();
    // Created while the fixed font manager is installed. A null registry is a fatal failure here,
    // which keeps the test body from running.
    fonts_ = FontFaceRegistry::Create();
    ASSERT_NE(fonts_.get(), nullptr);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the registry goes while the fixed manager is still installed, and
    // the shared face database pointer is cleared so that it does not outlast this test.
    fonts_ = nullptr;
    FontSetting::SetFaceDatabase(nullptr);
    FixedFontManager::Uninstall();
    StyleStepFixture::TearDown();
  }
  Status Apply(MarkupNode* element, const std::function<void(HtmlDefaultsInput*)>& setup = {}) {
    // Starting again from parent_ keeps the results of an earlier call out of this one. The parent
    // is the fixture's style, not one computed from the element's real parent, so tests set
    // inherited values there.
    style_.Reset(&parent_, nullptr, false);
    HtmlDefaultsInput in;
    in.style = &style_;
    in.element = element;
    in.parent = &parent_;
    in.document = &doc_;
    in.host = &host_;
    in.fonts = fonts_.get();
    // Runs last, so a test can override any of the inputs filled in above; an empty function is
    // skipped.
    if (setup) setup(&in);
    return ApplyHtmlDefaults(in);
  }
  Status Apply(const char* id, const std::function<void(HtmlDefaultsInput*)>& setup = {}) {
    return Apply(ById(id), setup);
  }
  // The element as if layout had made it.
  MarkupNode* Generated(const char* id) {
    MarkupNode* e = ById(id);
    // Marks the element itself, not a copy. The mark stays for later Apply calls until the origin
    // is set again.
    e->SetOrigin(4);
    return e;
  }

  CS parent_, style_;
  CascadeDocumentDouble doc_;
  DefaultsHostDouble host_;
  Own<FontFaceRegistry> fonts_;
};

TEST_F(HtmlDefaultsTest, HeaderCellsAreCentredUnlessTheRowAligns) {
  Load("<table><tr><th id=h>a</th></tr></table>");
  ASSERT_EQ(Apply("h"), STATUS_OK);
  EXPECT_EQ(style_.textAlign, CSS_KW_CENTER);
  // Both of the two low flag bits must be set, not just one of them.
  EXPECT_EQ(style_.layoutFlags & 3u, 3u);
  // The same th now finds an alignment set on its row, with parent_ playing the row, and the
  // inherited right wins over the default centre.
  parent_.layoutFlags |= CS::LAYOUT_ROW_TEXT_ALIGN_SET;
  parent_.textAlign = CSS_KW_RIGHT;
  ASSERT_EQ(Apply("h"), STATUS_OK);
  EXPECT_EQ(style_.textAlign, CSS_KW_RIGHT);
}

TEST_F(HtmlDefaultsTest, TableBordersAndRulesGiveCellsTheirEdges) {
  Load(
      "<table id=t0 border=0><tr><td id=c0>a</td></tr></table>"
      "<table border=1><tr id=r><td id=c1>b</td></tr></table>");
  ASSERT_EQ(Apply("c0"), STATUS_OK);
  EXPECT_EQ(style_.borderTopStyle, CSS_KW_NONE);
  ASSERT_EQ(Apply("c1"), STATUS_OK);
  EXPECT_EQ(style_.borderTopWidth, 1);
  EXPECT_EQ(style_.borderBottomStyle, CSS_KW_INSET);
  // No table content, no inset borders.
  host_.table_content = false;
  // The table still has border=1, so the host's answer alone takes the inset edges away.
  ASSERT_EQ(Apply("c1"), STATUS_OK);
  EXPECT_EQ(style_.borderTopStyle, CSS_KW_NONE);
  // Rules: rows, columns, all and groups.
  struct Row {
    int16_t rules;
    const char* id;
    bool top, left;
  };
  // This table has no border attribute, so the edges below can come only from the rules value. The
  // host's table_content is still false here, and the rules draw their edges all the same.
  Load(
      "<table><colgroup id=cg><col></colgroup><tbody id=g><tr id=r><td id=c>a</td></tr></tbody>"
      "</table>");
  // Each value is tried on parts that must get an edge and on parts that must not: 17 gives the
  // row a top edge and the cell a left one but leaves the group bare.
  const Row rows[] = {
      {161, "r", true, false}, {17, "r", true, false},   {162, "r", false, false},
      {162, "c", false, true}, {17, "c", false, true},   {161, "c", false, false},
      {163, "g", true, false}, {163, "cg", false, true}, {17, "g", false, false},
  };
  for (const Row& row : rows) {
    parent_.tableRules = row.rules;
    ASSERT_EQ(Apply(row.id), STATUS_OK);
    // Comparing two booleans checks presence and absence in one line, and the message names the
    // row that failed.
    EXPECT_EQ(style_.borderTopStyle == CSS_KW_SOLID, row.top) << row.id << " rules " << row.rules;
    EXPECT_EQ(style_.borderLeftStyle == CSS_KW_SOLID, row.left) << row.id << " rules " << row.rules;
    if (row.top) {
      EXPECT_EQ(style_.borderTopWidth, 1);
    }
  }
}

TEST_F(HtmlDefaultsTest, CellsAlignByTheirColumnsOrAWmlTablesLetters) {
  Load(
      "<table id=t align=LCR><col><col align=right><colgroup align=center><col></colgroup>"
      "<tr><td id=a>1</td><td id=b>2</td><td id=c>3</td><td id=d>4</td>"
      "<td id=e align=left>5</td></tr></table>");
  const auto wml = [](HtmlDefaultsInput* in) { in->wml_document = true; };
  // Rows: cell, WML document, text-align.
  struct Row {
    const char* id;
    bool wml;
    int16_t align;
  };
  // Without WML the cols decide: a's col has no align and inherits left, b's says right, c's takes
  // centre from its colgroup, and d has no col. With WML the letters LCR decide instead, so b
  // turns to centre and c to right, while d is past the last letter and inherits.
  const Row rows[] = {
      {"a", false, CSS_KW_LEFT},  {"b", false, CSS_KW_RIGHT}, {"c", false, CSS_KW_CENTER},
      {"d", false, CSS_KW_LEFT},  {"e", false, CSS_KW_LEFT},  {"a", true, CSS_KW_LEFT},
      {"b", true, CSS_KW_CENTER}, {"c", true, CSS_KW_RIGHT},  {"d", true, CSS_KW_LEFT},
  };
  parent_.textAlign = CSS_KW_LEFT;
  for (const Row& r : rows) {
    // Both arms need a common type, so the lambda converts to std::function; the empty one makes
    // Apply skip its setup step.
    ASSERT_EQ(Apply(r.id, r.wml ? wml : std::function<void(HtmlDefaultsInput*)>()), STATUS_OK);
    EXPECT_EQ(style_.textAlign, r.align) << r.id << (r.wml ? " in WML" : "");
  }
  const MarkupNode* table = ById("t");
  EXPECT_EQ(GetCellCharAlign(table, 0), CSS_KW_LEFT);
  EXPECT_EQ(GetCellCharAlign(table, 1), CSS_KW_CENTER);
  EXPECT_EQ(GetCellCharAlign(table, 2), CSS_KW_RIGHT);
  // 0 means no alignment. It is the answer for index 3, one past the three letters, for indexes
  // far outside on either side, and for an element that has no align letters.
  EXPECT_EQ(GetCellCharAlign(table, 3), 0);
  EXPECT_EQ(GetCellCharAlign(table, 300), 0);
  EXPECT_EQ(GetCellCharAlign(table, -1), 0);
  EXPECT_EQ(GetCellCharAlign(ById("a"), 0), 0);
  // Only a cell's box that is a table cell aligns by its column.
  host_.cell_box = false;
  // Cell b took right from its col above; now it falls back to the parent's left.
  ASSERT_EQ(Apply("b"), STATUS_OK);
  EXPECT_EQ(style_.textAlign, CSS_KW_LEFT);
}

TEST_F(HtmlDefaultsTest, VerticalAlignmentComesFromRowGroupColumnOrTable) {
  // The values are laid out to show precedence: the row's top beats its group's middle, the
  // group's middle beats the first col's top, and a col or colgroup beats the table's bottom. With
  // none of these a cell gets middle.
  Load(
      "<table id=t valign=bottom><col id=col0 valign=top><colgroup valign=baseline><col></colgroup>"
      "<tbody valign=middle><tr valign=top><td id=row>a</td></tr><tr><td id=group>b</td></tr>"
      "</tbody><tr><td id=col>c</td><td id=colgroup>d</td><td id=table>e</td>"
      "<td id=own valign=bottom>f</td></tr></table>"
      "<table><tr><td id=none>g</td><td id=gen>h</td></tr></table>");
  // Rows: cell, vertical-align.
  const std::pair<const char*, int16_t> rows[] = {
      {"row", CSS_KW_TOP},           {"group", CSS_KW_MIDDLE}, {"col", CSS_KW_TOP},
      {"colgroup", CSS_KW_BASELINE}, {"table", CSS_KW_BOTTOM}, {"none", CSS_KW_MIDDLE},
  };
  for (const auto& [id, valign] : rows) {
    ASSERT_EQ(Apply(id), STATUS_OK);
    EXPECT_EQ(style_.verticalAlign, valign) << id;
  }
  // Its own valign is the items' to apply.
  ASSERT_EQ(Apply("own"), STATUS_OK);
  // The table's bottom would have applied to this cell, so baseline shows that a cell with its own
  // valign is left untouched here.
  EXPECT_EQ(style_.verticalAlign, CSS_KW_BASELINE);
  ASSERT_EQ(Apply(Generated("gen")), STATUS_OK);
  // Unlike its neighbour "none", which gets middle, a cell made by layout keeps baseline.
  EXPECT_EQ(style_.verticalAlign, CSS_KW_BASELINE);
  EXPECT_EQ(style_.display, CSS_KW_TABLE_CELL);
}

TEST_F(HtmlDefaultsTest, RelativeFontSizeElements) {
  Load("<sub id=sub>a</sub><sup id=sup>b</sup><big id=big>c</big><small id=small>d</small>");
  ASSERT_EQ(Apply("sub"), STATUS_OK);
  // The fixed size counts sixteenths of a pixel: 212 is 13.25 pixels, and the whole-pixel size
  // below drops the quarter.
  EXPECT_EQ(style_.fontSizeFixed, 212);
  EXPECT_EQ(style_.fontSize, 13);
  EXPECT_NE(style_.layoutFlags & CS::LAYOUT_FONT_SIZE_SET, 0u);
  ASSERT_EQ(Apply("big"), STATUS_OK);
  EXPECT_EQ(style_.fontSizeFixed, 18 * 16);
  EXPECT_EQ(style_.fontSize, 18);
  ASSERT_EQ(Apply("small"), STATUS_OK);
  EXPECT_EQ(style_.fontSizeFixed, 13 * 16);
  // The size limits hold.
  SetUserPref("Minimum Font Size", 14);
  ASSERT_EQ(Apply("sup"), STATUS_OK);
  // The computed size is below the minimum and is raised to it, in both the fixed and the
  // whole-pixel field.
  EXPECT_EQ(style_.fontSizeFixed, 14 * 16);
  EXPECT_EQ(style_.fontSize, 14);
  SetUserPref("Maximum Font Size", 15);
  ASSERT_EQ(Apply("big"), STATUS_OK);
  // Without the limit big gives 18 pixels, as above; the maximum cuts it to 15.
  EXPECT_EQ(style_.fontSizeFixed, 15 * 16);
  // An element that changes no size keeps the whole-pixel size it had.
  Load("<p id=p>a</p>");
  ASSERT_EQ(Apply("p"), STATUS_OK);
  EXPECT_EQ(style_.fontSize, 16);
  EXPECT_EQ(style_.layoutFlags & CS::LAYOUT_FONT_SIZE_SET, 0u);
}

TEST_F(HtmlDefaultsTest, QuirksTablesTakeTheBodyColourNotTheFontsAroundThem) {
  Load("<font color=red><table id=t><tr><td>a</td></tr></table></font>");
  // The expected values come from this blue parent, not from the red font element in the markup.
  // The decoration flag and underline colour are set so that their removal can be seen.
  parent_.color = 0x0000ff;
  parent_.layoutFlags |= CS::LAYOUT_DECORATION_INHERITED;
  parent_.underlineColor = 0x0000ff;
  const auto quirks = [](HtmlDefaultsInput* in) { in->quirks = true; };
  host_.body_color = 0x123456;
  ASSERT_EQ(Apply("t", quirks), STATUS_OK);
  EXPECT_EQ(style_.color, 0x123456u);
  EXPECT_EQ(style_.lineHeight, -1200);
  EXPECT_EQ(style_.underlineColor, CS::NO_COLOR);
  EXPECT_EQ(style_.layoutFlags & CS::LAYOUT_DECORATION_INHERITED, 0u);
  host_.body_color = -1;
  ASSERT_EQ(Apply("t", quirks), STATUS_OK);
  EXPECT_EQ(style_.color, 0x0a0a0au);
  // Standards mode inherits.
  ASSERT_EQ(Apply("t"), STATUS_OK);
  // The parent has not changed since the quirks calls, so the mode alone makes the difference.
  EXPECT_EQ(style_.color, 0x0000ffu);
}

TEST_F(HtmlDefaultsTest, PartsThatLayoutMadeGetTheirTableDisplay) {
  Load("<div id=d>a</div><table id=t><tbody id=g><tr id=r><td>b</td></tr></tbody></table>");
  ASSERT_EQ(Apply(Generated("d")), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  ASSERT_EQ(Apply(Generated("g")), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_TABLE_ROW_GROUP);
  ASSERT_EQ(Apply(Generated("r")), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_TABLE_ROW);
  parent_.display = CSS_KW_INLINE;
  ASSERT_EQ(Apply(Generated("t")), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_INLINE_TABLE);
  parent_.display = CSS_KW_BLOCK;
  // The table still carries the origin that Generated gave it, so the change from inline-table to
  // table comes from the parent's display.
  ASSERT_EQ(Apply("t"), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_TABLE);
}

TEST_F(HtmlDefaultsTest, ControlsMarqueesAndOtherNamespaces) {
  Load(
      "<input id=i><button id=b>x</button><marquee id=m10 scrolldelay=10>a</marquee>"
      "<marquee id=m0 scrolldelay=0>b</marquee><marquee id=big scrolldelay=99999>c</marquee>");
  for (const char* id : {"i", "b"}) {
    ASSERT_EQ(Apply(id), STATUS_OK);
    EXPECT_EQ(style_.borderLeftStyle, CSS_KW_AUTO) << id;
  }
  ASSERT_EQ(Apply("m10"), STATUS_OK);
  // A delay below 40 is raised to 40, but 0 is not treated as a small delay and gives 85. At the
  // upper end 99999 is held at 32767, the largest 16-bit signed value.
  EXPECT_EQ(style_.marqueeScrollDelay, 40);
  ASSERT_EQ(Apply("m0"), STATUS_OK);
  EXPECT_EQ(style_.marqueeScrollDelay, 85);
  ASSERT_EQ(Apply("big"), STATUS_OK);
  EXPECT_EQ(style_.marqueeScrollDelay, 32767);

  // SVG elements get their presentation attributes, and its failure.
  MarkupNode* e = ById("i");
  // The element is still an input by type; with the namespace changed it no longer gets the
  // control's auto border.
  e->SetNamespaceIndex(XML_NS_INDEX_SVG);
  host_.svg_status = STATUS_NO_MEMORY;
  EXPECT_EQ(Apply(e), STATUS_NO_MEMORY);
  EXPECT_EQ(host_.svg_calls, 1);
  EXPECT_EQ(style_.borderLeftStyle, CSS_KW_NONE);
  // Other namespaces get nothing.
  e->SetNamespaceIndex(XML_NS_INDEX_WML);
  // The host would still answer STATUS_NO_MEMORY, so the OK status, like the unchanged count,
  // shows that it was not asked.
  EXPECT_EQ(Apply(e), STATUS_OK);
  EXPECT_EQ(style_.borderLeftStyle, CSS_KW_NONE);
  EXPECT_EQ(host_.svg_calls, 1);
}

TEST_F(HtmlDefaultsTest, LinksThatLayoutMadeTakeTheLinkLook) {
  Load("<map><area id=x href=a.html></map><a id=l href=b.html>b</a><a id=n>c</a>");
  // The area's link as the image map expansion makes it.
  MarkupNode* link = Generated("l");
  doc_.prefs[CascadePref::USER_LINK_SETTINGS] = true;
  doc_.prefs[CascadePref::LINK_COLOR] = true;
  doc_.prefs[CascadePref::LINK_UNDERLINE] = true;
  doc_.prefs[CascadePref::LINK_FRAME] = true;
  ASSERT_EQ(Apply(link), STATUS_OK);
  EXPECT_EQ(style_.color, 0x0000ffu);
  EXPECT_EQ(style_.textDecoration, CS::DECORATION_UNDERLINE);
  EXPECT_EQ(style_.borderTopStyle, CSS_KW_OUTSET);
  EXPECT_EQ(style_.borderRightWidth, 2);
  // Underline off: not underlined here.
  doc_.prefs[CascadePref::LINK_UNDERLINE] = false;
  doc_.prefs[CascadePref::LINK_STRIKE_THROUGH] = true;
  ASSERT_EQ(Apply(link), STATUS_OK);
  // An exact comparison, so a leftover underline bit beside the strike-through would fail.
  EXPECT_EQ(style_.textDecoration, CS::DECORATION_LINE_THROUGH);
  // The page's own links are styled by their presentational declarations.
  ASSERT_EQ(Apply("n"), STATUS_OK);
  EXPECT_EQ(style_.textDecoration, 0);
  // The same link with the same preferences loses its decoration once the origin is cleared, so
  // the origin decides, not the href.
  link->SetOrigin(0);
  ASSERT_EQ(Apply(link), STATUS_OK);
  EXPECT_EQ(style_.textDecoration, 0);
}

}  // namespace
