// The rows of computed styles compared with headless chromium's
// getComputedStyle, and the page they make: each row is one element inside
// a fixed-width container (400 px, 20 px DejaVu Sans) with the properties
// it is compared on.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace layout_test {

// Turns tables of constant rows into one HTML page for comparing computed styles. MakePage frames
// the markup that RowMarkup makes of a row, and RowMarkup puts the element, with wrappers where
// its tag needs them, into a 400 px box. The property list travels twice: in the page as data-p,
// where the browser script reads it, and through Words, where the test reads it, so the two value
// lists pair up by index. The strings are joined without escaping, so a stray single quote in a
// row would end an attribute early.
struct StyleRow {
  // Also the key under which chromium's values are stored, so it has to be unique within a table:
  // two rows with one id would append to the same list, and the count check against the row's
  // properties would fail.
  const char* id;
  // Markup of the element, its id and data-p attributes added by the page.
  const char* tag;
  const char* attributes;
  // Style of the container between the 400 px box and the element; when it
  // starts with '<', the open tags put between the box and the element.
  const char* parent;
  // Names are parted by exactly one space. The page script splits on single spaces but Words skips
  // runs of them, so two spaces in a row would give chromium one value more than the test has
  // names.
  const char* properties;
};

// Relative lengths in these rows count from the page's 20 px font and 400 px box: width:5em is 100
// px, font-size:1.5em is 30 px, and width:50% has a used width of 200 px. The array size is
// deduced where the table is used, so a new row needs no count changed.
inline const StyleRow kCssRows[] = {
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
inline const StyleRow kHtmlRows[] = {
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
inline const StyleRow kNestedRows[] = {
    {"p_in_font", "p", "", "<font color='#ff0000'>", "color display"},
    {"div_in_span", "div", "", "<span style='color:#ff0000;font-weight:bold'>",
     "color font-weight"},
    {"div_in_span_in_div", "div", "", "<div style='color:#0000ff'><span style='color:#ff0000'>",
     "color"},
    {"div_in_two_spans", "div", "", "<span style='color:#ff0000'><span style='font-style:italic'>",
     "color font-style"},
    {"p_in_em_in_font", "p", "", "<font color='#008000'><em>", "color font-style"},
};

// Splits on white space and keeps the order, so index i here is the same property as value i in
// chromium's list; empty text gives an empty vector.
inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Elements that only live inside a table or a list get their parents.
inline std::string RowMarkup(const StyleRow& row) {
  const std::string tag = row.tag;
  // An HTML parser keeps the first of two attributes with the same name, so id and data-p stand
  // before the row's own attributes and cannot be replaced by them.
  std::string element =
      "<" + tag + " id='" + row.id + "' data-p='" + row.properties + "' " + row.attributes + ">";
  // In HTML img and hr are void elements, with neither content nor an end tag; other tags get one
  // letter of text. A row with another void tag, such as br, would have to be named here.
  if (tag != "img" && tag != "hr") element += "x</" + tag + ">";
  // The HTML parser drops a td start tag met outside a table, and the row's id would vanish from
  // the page with it.
  if (tag == "td") element = "<table><tr>" + element + "</tr></table>";
  // The list stands between the box and the li, so an li inherits from the ul and gets the box's
  // list-style only through it.
  if (tag == "li") element = "<ul>" + element + "</ul>";
  std::string parent = row.parent;
  // A parent that is not markup is more style for the 400 px box. It follows width:400px, so a
  // width in it would win over the fixed one.
  if (parent.empty() || parent[0] != '<')
    return "<div style='width:400px;" + parent + "'>" + element + "</div>\n";
  // The wrappers close in the reverse order they open.
  std::string closing;
  // Each closing tag goes in front of those gathered so far, so a div followed by a span closes
  // the span first. A '<' inside an attribute value would be counted as a tag too.
  for (size_t at = parent.find('<'); at != std::string::npos; at = parent.find('<', at + 1)) {
    // The name ends at a space when attributes follow and at '>' when none do. For an em tag at
    // position 0 the end is 3, and the length 3 - 0 - 1 = 2 takes just the name.
    const size_t end = parent.find_first_of(" >", at);
    closing = "</" + parent.substr(at + 1, end - at - 1) + ">" + closing;
  }
  return "<div style='width:400px'>" + parent + element + closing + "</div>\n";
}

// Takes the array by reference so that N is deduced. The test loads the resulting string in its
// own harness and also gives it to chromium, so both sides see the same markup apart from the
// script added for chromium.
template <size_t N>
std::string MakePage(const StyleRow (&rows)[N]) {
  // The doctype selects standards mode, and the body rule sets the font size that em, percent,
  // larger and smaller start from.
  std::string page =
      "<!DOCTYPE html><html><head><style>body{font-family:'DejaVu Sans';font-size:20px}</style>"
      "</head><body>\n";
  for (const StyleRow& row : rows) page += RowMarkup(row);
  // The closing body tag must be there: ChromiumComputedValues inserts its script in front of the
  // last one, and std::string::insert throws when rfind finds none.
  return page + "</body></html>";
}

}  // namespace layout_test
