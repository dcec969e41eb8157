// Computed styles of generated standards-mode pages against headless
// chromium's getComputedStyle. Each row is one element inside a
// fixed-width container (400 px, 20 px DejaVu Sans) with the properties
// it is compared on; our record is written by the test-side writer and
// each value must equal chromium's, lengths within 1 px. The rows where
// the program differs on purpose are listed in kDeviations with why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/core_fixture.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/cascade/chromium_styles.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/style/testing/computed_value_writer.h"

namespace {

struct StyleRow {
  const char* id;
  // Markup of the element, its id and data-p attributes added by the page.
  const char* tag;
  const char* attributes;
  // Style of the container between the 400 px box and the element; when it
  // starts with '<', the open tags put between the box and the element.
  const char* parent;
  const char* properties;
};

const StyleRow kCssRows[] = {
    // Every length unit, percentages, em and ex.
    {"px", "div", "style='width:120px;height:30px'", "", "width height"},
    {"in", "div", "style='width:1in;margin-left:0.5in'", "", "width margin-left"},
    {"pt", "div", "style='width:72pt;padding-left:9pt'", "", "width padding-left"},
    {"pc", "div", "style='width:6pc;text-indent:1pc'", "", "width text-indent"},
    {"cm", "div", "style='width:2.54cm;margin-top:1cm'", "", "width margin-top"},
    {"mm", "div", "style='width:25.4mm;padding-top:5mm'", "", "width padding-top"},
    {"em", "div", "style='width:5em;margin-left:1.5em;border-left:0.5em solid'", "",
     "width margin-left border-left-width"},
    {"em_font", "div", "style='font-size:1.5em'", "", "font-size"},
    {"ex", "div", "style='width:10ex'", "", "width"},
    {"percent_width", "div", "style='width:50%;height:40px'", "", "width"},
    {"percent_font", "div", "style='font-size:150%'", "", "font-size"},
    {"percent_line", "div", "style='line-height:150%'", "", "line-height"},
    // Inheritance.
    {"inherit_color", "span", "", "color:#800000;text-align:center;font-weight:bold",
     "color text-align font-weight"},
    {"list_shorthand", "div", "style='list-style:square inside'", "",
     "list-style-type list-style-position"},
    {"inherit_list_ul", "ul", "", "list-style:square inside",
     "list-style-type list-style-position"},
    {"inherit_list", "li", "", "list-style:square inside", "list-style-type list-style-position"},
    {"inherit_white", "span", "", "white-space:pre;visibility:hidden", "white-space visibility"},
    {"no_inherit_border", "span", "", "border:3px solid", "border-top-width"},
    {"inherit_keyword", "span", "style='background-color:inherit'", "background-color:#008000",
     "background-color"},
    // Font-size keywords, larger and smaller.
    {"xx_small", "div", "style='font-size:xx-small'", "", "font-size"},
    {"small", "div", "style='font-size:small'", "", "font-size"},
    {"medium", "div", "style='font-size:medium'", "", "font-size"},
    {"large", "div", "style='font-size:large'", "", "font-size"},
    {"xx_large", "div", "style='font-size:xx-large'", "", "font-size"},
    {"larger", "div", "style='font-size:larger'", "", "font-size"},
    {"smaller", "div", "style='font-size:smaller'", "", "font-size"},
    // Blockification by float and position.
    {"float_span", "span", "style='float:left'", "", "display float"},
    {"absolute_span", "span", "style='position:absolute'", "", "display position"},
    {"fixed_span", "span", "style='position:fixed'", "", "display position"},
    {"float_absolute", "span", "style='float:right;position:absolute'", "",
     "display position float"},
    {"inline_table_float", "div", "style='display:inline-table;float:left'", "", "display"},
    // Overflow pairing.
    {"overflow_pair", "div", "style='overflow-x:hidden'", "", "overflow-x overflow-y"},
    {"overflow_scroll", "div", "style='overflow-y:scroll;overflow-x:visible'", "",
     "overflow-x overflow-y"},
    // Borders: style none gives width 0, colour from color.
    {"border_none", "div", "style='border-width:5px;border-style:none'", "",
     "border-top-width border-left-width"},
    {"border_colour", "div", "style='color:#0000ff;border:2px solid'", "",
     "border-top-color border-bottom-color border-top-width"},
    {"border_mixed", "div", "style='border:4px dashed #00ff00;border-right-style:hidden'", "",
     "border-top-style border-right-width border-top-color"},
    {"outline_none", "div", "style='outline-width:3px'", "", "outline-width outline-style"},
    // Direction with text-align.
    {"rtl_align", "div", "style='direction:rtl;text-align:left'", "", "direction text-align"},
    {"rtl_inherit", "div", "", "direction:rtl", "direction"},
    // White space and visibility.
    {"nowrap", "div", "style='white-space:nowrap'", "", "white-space"},
    {"pre_wrap", "div", "style='white-space:pre-wrap'", "", "white-space"},
    {"pre_line", "div", "style='white-space:pre-line'", "", "white-space"},
    {"collapse", "div", "style='visibility:collapse'", "", "visibility"},
    // List style.
    {"list_roman", "li", "style='list-style-type:upper-roman'", "", "display list-style-type"},
    {"list_none", "li", "style='list-style:none'", "", "list-style-type"},
    // Box sizes and limits.
    {"limits", "div", "style='width:100px;min-width:150px;max-width:50px;height:20px'", "",
     "min-width max-width"},
    {"max_none", "div", "style='max-height:none;min-height:10px'", "", "max-height min-height"},
    {"negative_margin", "div", "style='margin:-10px 5px'", "", "margin-top margin-right"},
    {"padding_all", "div", "style='padding:1px 2px 3px 4px'", "",
     "padding-top padding-right padding-bottom padding-left"},
    // Line height.
    {"line_normal", "div", "style='line-height:normal'", "", "line-height"},
    {"line_number", "div", "style='line-height:1.5'", "", "line-height"},
    {"line_px", "div", "style='line-height:17px'", "", "line-height"},
    {"line_em", "div", "style='line-height:2em'", "", "line-height"},
    {"line_inherited_number", "span", "style='font-size:10px'", "line-height:2", "line-height"},
    // Vertical alignment.
    {"valign_middle", "span", "style='vertical-align:middle'", "", "vertical-align"},
    {"valign_length", "span", "style='vertical-align:-4px'", "", "vertical-align"},
    {"valign_sub", "span", "style='vertical-align:sub'", "", "vertical-align"},
    {"valign_top", "span", "style='vertical-align:text-top'", "", "vertical-align"},
    // Stacking.
    {"z_auto", "div", "style='position:relative'", "", "z-index"},
    {"z_number", "div", "style='position:relative;z-index:5'", "", "z-index position"},
    // Positions and text.
    {"offsets", "div", "style='position:relative;top:7px;left:3px'", "", "top left"},
    {"transform", "div", "style='text-transform:uppercase;font-variant:small-caps'", "",
     "text-transform font-variant"},
    {"italic", "div", "style='font-style:italic;font-weight:300'", "", "font-style font-weight"},
    {"bolder", "span", "style='font-weight:bolder'", "font-weight:normal", "font-weight"},
    {"clear_float", "div", "style='clear:both'", "", "clear"},
    {"table_props", "table", "style='border-collapse:collapse;table-layout:fixed;empty-cells:hide'",
     "", "display border-collapse table-layout empty-cells"},
};

// HTML's presentational attributes, compared the same way.
const StyleRow kHtmlRows[] = {
    {"align_center", "div", "align='center'", "", "text-align"},
    {"p_align", "p", "align='right'", "", "text-align"},
    {"bgcolor_body_table", "table", "bgcolor='#ff0000'", "", "background-color"},
    {"table_border", "table", "border='3'", "", "border-top-width border-top-style"},
    {"table_width", "table", "width='300'", "", "width"},
    {"table_spacing", "table", "cellspacing='7'", "", "display"},
    {"font_size", "font", "size='5'", "", "font-size"},
    {"font_size_relative", "font", "size='+2'", "", "font-size"},
    {"font_colour", "font", "color='#00ff00'", "", "color"},
    {"hr_noshade", "hr", "noshade", "", "border-top-style"},
    {"img_space", "img", "hspace='6' vspace='4' width='10' height='12'", "",
     "margin-left margin-top width height"},
    {"img_border", "img", "border='2' width='10' height='10'", "", "border-left-width"},
    {"nowrap_cell", "td", "nowrap", "", "white-space"},
    {"valign_cell", "td", "valign='bottom'", "", "vertical-align"},
    {"center", "center", "", "", "text-align display"},
    {"ul_type", "ul", "type='square'", "", "list-style-type"},
    {"ol_type", "ol", "type='i'", "", "list-style-type"},
    {"pre", "pre", "", "", "white-space"},
    {"bold", "b", "", "", "font-weight"},
    {"strong_in_h1", "strong", "", "font-size:2em;font-weight:bold", "font-weight"},
    {"h2", "h2", "", "", "font-size font-weight"},
    {"small_el", "small", "", "", "font-size"},
};

// A block inside an inline inherits from the inline, its parent element.
const StyleRow kNestedRows[] = {
    {"p_in_font", "p", "", "<font color='#ff0000'>", "color display"},
    {"div_in_span", "div", "", "<span style='color:#ff0000;font-weight:bold'>",
     "color font-weight"},
    {"div_in_span_in_div", "div", "", "<div style='color:#0000ff'><span style='color:#ff0000'>",
     "color"},
    {"div_in_two_spans", "div", "", "<span style='color:#ff0000'><span style='font-style:italic'>",
     "color font-style"},
    {"p_in_em_in_font", "p", "", "<font color='#008000'><em>", "color font-style"},
};

// What the program computes on purpose otherwise, by row and property.
struct Deviation {
  const char* id;
  const char* property;
  const char* why;
};

const Deviation kDeviations[] = {
    {"ex", "width", "an ex is half the font size, not the face's x-height"},
    {"percent_width", "width",
     "a percentage width stays one until layout; chromium answers the used width"},
    {"inherit_list_ul", "list-style-position",
     "ul and ol put their markers outside as a built-in look"},
    {"inherit_list", "list-style-position",
     "ul and ol put their markers outside as a built-in look"},
    {"align_center", "text-align", "align is plain text alignment, not chromium's -webkit-center"},
    {"p_align", "text-align", "align is plain text alignment, not chromium's -webkit-right"},
    {"center", "text-align", "center is plain text alignment, not chromium's -webkit-center"},
    {"hr_noshade", "border-top-style", "a rule without shade is a grey filled box without borders"},
    {"strong_in_h1", "font-weight", "b and strong are bold, not bolder than their parent"},
    {"small_el", "font-size",
     "small steps along the font registry's sizes, and this page has no registry"},
};

bool IsDeviation(const std::string& id, const std::string& property) {
  for (const Deviation& d : kDeviations) {
    if (id == d.id && property == d.property) return true;
  }
  return false;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Elements that only live inside a table or a list get their parents.
std::string RowMarkup(const StyleRow& row) {
  const std::string tag = row.tag;
  std::string element =
      "<" + tag + " id='" + row.id + "' data-p='" + row.properties + "' " + row.attributes + ">";
  if (tag != "img" && tag != "hr") element += "x</" + tag + ">";
  if (tag == "td") element = "<table><tr>" + element + "</tr></table>";
  if (tag == "li") element = "<ul>" + element + "</ul>";
  std::string parent = row.parent;
  if (parent.empty() || parent[0] != '<')
    return "<div style='width:400px;" + parent + "'>" + element + "</div>\n";
  // The wrappers close in the reverse order they open.
  std::string closing;
  for (size_t at = parent.find('<'); at != std::string::npos; at = parent.find('<', at + 1)) {
    const size_t end = parent.find_first_of(" >", at);
    closing = "</" + parent.substr(at + 1, end - at - 1) + ">" + closing;
  }
  return "<div style='width:400px'>" + parent + element + closing + "</div>\n";
}

template <size_t N>
std::string MakePage(const StyleRow (&rows)[N]) {
  std::string page =
      "<!DOCTYPE html><html><head><style>body{font-family:'DejaVu Sans';font-size:20px}</style>"
      "</head><body>\n";
  for (const StyleRow& row : rows) page += RowMarkup(row);
  return page + "</body></html>";
}

class ChromiumComputedStyleTest : public layout_test::HarnessFixture {
 protected:
  template <size_t N>
  void ExpectChromiumValues(const StyleRow (&rows)[N]) {
    const std::string page = MakePage(rows);
    std::string error;
    const auto oracle = layout_test::ChromiumComputedValues(page, &error);
    ASSERT_FALSE(oracle.empty()) << "chromium: " << error;
    ASSERT_TRUE(harness_->Load(page, 800)) << harness_->Error();
    for (const StyleRow& row : rows) {
      SCOPED_TRACE(row.id);
      const auto found = oracle.find(row.id);
      ASSERT_NE(found, oracle.end()) << "chromium has no row";
      const MarkupNode* element = harness_->ElementById(row.id);
      ASSERT_NE(element, nullptr);
      const ComputedStyle* style = harness_->StyleOf(element);
      ASSERT_NE(style, nullptr);
      const std::vector<std::string> properties = Words(row.properties);
      ASSERT_EQ(found->second.size(), properties.size());
      for (size_t i = 0; i < properties.size(); ++i) {
        std::string ours;
        const bool written = WriteComputedValue(*style, properties[i], &ours);
        const bool same = written && layout_test::SameCssValue(ours, found->second[i]);
        if (IsDeviation(row.id, properties[i])) {
          // A listed deviation that no longer differs is taken off the list.
          EXPECT_FALSE(same) << properties[i] << " now matches chromium";
          continue;
        }
        EXPECT_TRUE(same) << properties[i] << ": ours " << (written ? ours : "(none)")
                          << ", chromium " << found->second[i];
      }
    }
    harness_->Unload();
  }
};

TEST_F(ChromiumComputedStyleTest, PropertyRowsMatchChromium) { ExpectChromiumValues(kCssRows); }

TEST_F(ChromiumComputedStyleTest, PresentationalAttributesMatchChromium) {
  ExpectChromiumValues(kHtmlRows);
}

TEST_F(ChromiumComputedStyleTest, BlockInsideInlineInheritsFromTheInline) {
  ExpectChromiumValues(kNestedRows);
}

}  // namespace
