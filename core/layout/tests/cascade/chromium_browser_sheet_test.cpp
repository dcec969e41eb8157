// The shipped browser sheet against chromium's own defaults. Each row is
// an element of a standards-mode page without author styles, nested as
// the row's markup nests it; chromium computes it with its built-in sheet
// and we with data/browser.css over the element defaults. The values must
// be equal, lengths within 1 px. The rows where the program differs on
// purpose are listed in kDeviations with why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/core_fixture.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/cascade/chromium_styles.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/style/testing/computed_value_writer.h"

namespace {

// Compares computed styles with those of chromium, row by row, for small pieces of markup. The
// rows of a table are joined into one page body, which goes to chromium as it is and to the
// harness together with the shipped sheet. The results meet again through the row's id, and values
// are paired by their position in the row's property list. Pairs listed as deviations are expected
// to differ and fail when they no longer do. An id must therefore be unique within its table, and
// its properties must be separated by spaces.
struct SheetRow {
  const char* id;
  // The row's markup; "id=X" marks the element compared.
  const char* markup;
  const char* properties;
};

// Shared by the rows that compare outer spacing alone. The order of the names is also the order in
// which the values come back.
constexpr const char* kBox = "margin-top margin-right margin-bottom margin-left";
// The lists' left margin and left padding are both compared, since the same indent can come from
// either and would look alike on the page.
constexpr const char* kList =
    "margin-top margin-bottom margin-left padding-left padding-right list-style-type";

// Block spacing of the common elements, and of lists and quotations inside
// one another.
const SheetRow kSpacingRows[] = {
    {"p", "<p id=X>a</p>", kBox},
    {"blockquote", "<blockquote id=X>a</blockquote>", kBox},
    {"address", "<address id=X>a</address>", "margin-top margin-bottom font-style"},
    {"center", "<center id=X>a</center>", "margin-top margin-bottom display"},
    {"form", "<form id=X>a</form>", kBox},
    {"pre", "<pre id=X>a</pre>", "margin-top margin-bottom white-space font-size"},
    {"xmp", "<xmp id=X>a</xmp>", "margin-top margin-bottom white-space font-size"},
    {"listing", "<listing id=X>a</listing>", "margin-top margin-bottom white-space font-size"},
    {"ul", "<ul id=X><li>a</ul>", kList},
    {"ol", "<ol id=X><li>a</ol>", kList},
    {"menu", "<menu id=X><li>a</menu>", kList},
    {"dir", "<dir id=X><li>a</dir>", kList},
    {"li", "<ul><li id=X>a</ul>", "display margin-top margin-left padding-left"},
    {"dl", "<dl id=X><dt>t<dd>d</dl>", kBox},
    {"dt", "<dl><dt id=X>t<dd>d</dl>", kBox},
    {"dd", "<dl><dt>t<dd id=X>d</dl>", kBox},
    {"dl_in_dd", "<dl><dt>t<dd><dl id=X><dt>t<dd>d</dl></dl>", kBox},
    {"dl_in_dl", "<dl><dl id=X><dt>t</dl></dl>", kBox},
    {"dd_in_dd", "<dl><dd><dl><dd id=X>d</dl></dl>", kBox},
    {"dl_in_ul", "<ul><li><dl id=X><dt>t</dl></ul>", kBox},
    {"dl_in_ol", "<ol><li><dl id=X><dt>t</dl></ol>", kBox},
    {"ul_in_dd", "<dl><dd><ul id=X><li>a</ul></dl>", kList},
    {"ol_in_dl", "<dl><ol id=X><li>a</ol></dl>", kList},
    {"ul_in_ul", "<ul><li><ul id=X><li>a</ul></ul>", kList},
    {"ol_in_ol", "<ol><li><ol id=X><li>a</ol></ol>", kList},
    {"menu_in_ul", "<ul><li><menu id=X><li>a</menu></ul>", kList},
    {"ul_in_menu", "<menu><li><ul id=X><li>a</ul></menu>", kList},
    {"dir_in_ol", "<ol><li><dir id=X><li>a</dir></ol>", kList},
    {"ul_in_blockquote", "<blockquote><ul id=X><li>a</ul></blockquote>", kList},
    {"blockquote_in_dd", "<dl><dd><blockquote id=X>q</blockquote></dl>", kBox},
    {"blockquote_in_blockquote", "<blockquote><blockquote id=X>q</blockquote></blockquote>", kBox},
    {"blockquote_in_li", "<ul><li><blockquote id=X>q</blockquote></ul>", kBox},
    {"p_in_li", "<ul><li><p id=X>a</p></ul>", kBox},
    {"p_in_dd", "<dl><dd><p id=X>a</p></dl>", kBox},
    {"fieldset", "<fieldset id=X><legend>l</legend>a</fieldset>",
     "margin-top margin-right margin-bottom margin-left padding-top padding-right padding-bottom "
     "padding-left border-top-width border-top-style"},
    {"legend", "<fieldset><legend id=X>l</legend>a</fieldset>",
     "padding-top padding-right padding-bottom padding-left"},
};

// Headings, tables and the inline elements' type.
const SheetRow kTypeRows[] = {
    {"h1", "<h1 id=X>a</h1>", "font-size font-weight margin-top margin-bottom"},
    {"h2", "<h2 id=X>a</h2>", "font-size font-weight margin-top margin-bottom"},
    {"h3", "<h3 id=X>a</h3>", "font-size font-weight margin-top margin-bottom"},
    {"h4", "<h4 id=X>a</h4>", "font-size font-weight margin-top margin-bottom"},
    {"h5", "<h5 id=X>a</h5>", "font-size font-weight margin-top margin-bottom"},
    {"h6", "<h6 id=X>a</h6>", "font-size font-weight margin-top margin-bottom"},
    {"table", "<table id=X><tr><td>a</table>", "display margin-top margin-left"},
    {"th", "<table><tr><th id=X>a</table>",
     "display font-weight text-align vertical-align padding-top padding-left"},
    {"td", "<table><tr><td id=X>a</table>",
     "display font-weight vertical-align padding-top padding-left"},
    {"caption", "<table><caption id=X>c</caption><tr><td>a</table>", "display margin-top"},
    {"b", "<b id=X>a</b>", "font-weight"},
    {"strong", "<strong id=X>a</strong>", "font-weight"},
    {"i", "<i id=X>a</i>", "font-style"},
    {"em", "<em id=X>a</em>", "font-style"},
    {"cite", "<cite id=X>a</cite>", "font-style"},
    {"var", "<var id=X>a</var>", "font-style"},
    {"dfn", "<dfn id=X>a</dfn>", "font-style"},
    {"big", "<big id=X>a</big>", "font-size"},
    {"sub", "<sub id=X>a</sub>", "vertical-align"},
    {"sup", "<sup id=X>a</sup>", "vertical-align"},
    {"code", "<code id=X>a</code>", "font-size display"},
    {"kbd", "<kbd id=X>a</kbd>", "font-size"},
    {"samp", "<samp id=X>a</samp>", "font-size"},
    {"tt", "<tt id=X>a</tt>", "font-size"},
    {"nobr", "<nobr id=X>a</nobr>", "white-space"},
};

// The font element's size against its legacy steps, and the generic
// monospace family's smaller default size.
const SheetRow kFontRows[] = {
    {"font_plus4_in_h1", "<h1><font id=X size=+4>a</font></h1>", "font-size"},
    {"font_7_in_h1", "<h1><font id=X size=7>a</font></h1>", "font-size"},
    {"font_minus1_in_h1", "<h1><font id=X size=-1>a</font></h1>", "font-size"},
    {"font_2_in_h1", "<h1><font id=X size=2>a</font></h1>", "font-size"},
    {"font_plus1_in_small", "<small><font id=X size=+1>a</font></small>", "font-size"},
    {"font_3_in_20px", "<div style='font-size:20px'><font id=X size=3>a</font></div>", "font-size"},
    {"font_plus0", "<font id=X size=+0>a</font>", "font-size"},
    {"font_minus9", "<font id=X size=-9>a</font>", "font-size"},
    {"font_plus9", "<font id=X size=+9>a</font>", "font-size"},
    {"font_0", "<font id=X size=0>a</font>", "font-size"},
    {"font_8", "<font id=X size=8>a</font>", "font-size"},
    {"font_junk", "<h2><font id=X size=abc>a</font></h2>", "font-size"},
    {"font_sign_only", "<h2><font id=X size=+>a</font></h2>", "font-size"},
    {"mono_alone", "<span id=X style='font-family:monospace'>a</span>", "font-size"},
    {"mono_then_serif", "<span id=X style='font-family:monospace, serif'>a</span>", "font-size"},
    {"named_then_mono", "<span id=X style='font-family:\"Courier New\", monospace'>a</span>",
     "font-size"},
    {"mono_twice", "<span id=X style='font-family:monospace, monospace'>a</span>", "font-size"},
    {"pre_serif", "<pre id=X style='font-family:serif'>a</pre>", "font-size"},
    {"pre_mono_list", "<pre id=X style='font-family:monospace, serif'>a</pre>", "font-size"},
    {"code_named_list", "<code id=X style='font-family:Courier, monospace'>a</code>", "font-size"},
    {"pre_in_20px", "<div style='font-size:20px'><pre id=X>a</pre></div>", "font-size"},
    {"code_in_20px", "<div style='font-size:20px'><code id=X>a</code></div>", "font-size"},
    {"mono_medium_in_20px",
     "<div style='font-size:20px'><span id=X style='font-family:monospace;font-size:medium'>a"
     "</span></div>",
     "font-size"},
    {"code_in_h1", "<h1><code id=X>a</code></h1>", "font-size"},
    {"serif_in_pre", "<pre><span id=X style='font-family:serif'>a</span></pre>", "font-size"},
    {"code_in_pre", "<pre><code id=X>a</code></pre>", "font-size"},
    {"mono_percent", "<span id=X style='font-family:monospace;font-size:100%'>a</span>",
     "font-size"},
    {"mono_em", "<span id=X style='font-family:monospace;font-size:2em'>a</span>", "font-size"},
    {"pre_quoted_mono_percent",
     "<pre id=X style='font-family:\"monospace\", monospace;font-size:96.5%'>a</pre>", "font-size"},
    {"code_quoted_mono_in_p",
     "<p><code id=X style='font-family:\"monospace\", monospace;font-size:96.5%'>a</code></p>",
     "font-size"},
    {"mono_xx_small", "<span id=X style='font-family:monospace;font-size:xx-small'>a</span>",
     "font-size"},
    {"mono_x_small", "<span id=X style='font-family:monospace;font-size:x-small'>a</span>",
     "font-size"},
    {"mono_small", "<span id=X style='font-family:monospace;font-size:small'>a</span>",
     "font-size"},
    {"mono_large", "<span id=X style='font-family:monospace;font-size:large'>a</span>",
     "font-size"},
    {"mono_x_large", "<span id=X style='font-family:monospace;font-size:x-large'>a</span>",
     "font-size"},
    {"mono_xx_large", "<span id=X style='font-family:monospace;font-size:xx-large'>a</span>",
     "font-size"},
    {"code_in_small", "<div style='font-size:small'><code id=X>a</code></div>", "font-size"},
    {"code_in_x_large", "<div style='font-size:x-large'><code id=X>a</code></div>", "font-size"},
    {"code_2em_in_small",
     "<div style='font-size:small'><code id=X style='font-size:2em'>a</code>"
     "</div>",
     "font-size"},
    {"code_larger", "<code id=X style='font-size:larger'>a</code>", "font-size"},
    {"code_smaller_in_large",
     "<div style='font-size:large'><code id=X style='font-size:smaller'>a"
     "</code></div>",
     "font-size"},
    {"mono_percent_in_small",
     "<div style='font-size:small'><span id=X style='font-family:monospace;font-size:100%'>a"
     "</span></div>",
     "font-size"},
    {"tt_in_font_plus4_in_h1", "<h1><font size=+4><tt id=X>a</tt></font></h1>", "font-size"},
    {"font_1_in_pre", "<pre><font id=X size=1>a</font></pre>", "font-size"},
    {"font_5_in_pre", "<pre><font id=X size=5>a</font></pre>", "font-size"},
    {"font_7_in_tt", "<tt><font id=X size=7>a</font></tt>", "font-size"},
    {"font_plus1_in_code", "<code><font id=X size=+1>a</font></code>", "font-size"},
    {"code_in_font_6", "<font size=6><code id=X>a</code></font>", "font-size"},
    {"code_in_font_2", "<font size=2><code id=X>a</code></font>", "font-size"},
    {"font_face_mono_5", "<font id=X size=5 face=monospace>a</font>", "font-size"},
    {"font_plus4_in_h1_mono", "<h1><font id=X size=+4 face=monospace>a</font></h1>", "font-size"},
    {"span_em_in_font_5_pre",
     "<pre><font size=5><span id=X style='font-size:50%'>a</span></font>"
     "</pre>",
     "font-size"},
};

// What the program computes on purpose otherwise, by row and property.
struct Deviation {
  // Must equal the id of a row exactly, as the lookup compares whole strings.
  const char* id;
  // One property name. A row that differs in two properties needs two entries, as h6 has.
  const char* property;
  // For the reader only; the comparison does not use it.
  const char* why;
};

// An entry excuses one property of one row. The font size and weight of h6 are still compared, and
// so are the other three margins of the form.
const Deviation kDeviations[] = {
    {"form", "margin-bottom", "one sheet for both modes: a form keeps the old mode's 1em below"},
    {"h6", "margin-top", "font sizes are whole pixels, and 2.33em of 11px is past a pixel"},
    {"h6", "margin-bottom", "font sizes are whole pixels, and 2.33em of 11px is past a pixel"},
};

// Both parts have to match. With the id alone, one known difference would hide new ones in the
// same row.
bool IsDeviation(const std::string& id, const std::string& property) {
  for (const Deviation& d : kDeviations) {
    if (id == d.id && property == d.property) return true;
  }
  return false;
}

// Splits at any run of white space, so double spaces give no empty words and an empty text gives
// no words at all.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The array's length is deduced from the argument, so a row added to a table is picked up without
// a count to keep in step.
template <size_t N>
std::string MakeBody(const SheetRow (&rows)[N]) {
  std::string body;
  for (const SheetRow& row : rows) {
    std::string markup = row.markup;
    // Only the first marker is replaced, so a row can compare one element. A row without a marker
    // is left out of the body and is then reported by the comparison as missing from chromium's
    // answer.
    const size_t at = markup.find("id=X");
    if (at == std::string::npos) continue;
    // The 4 is the length of the marker. For the row p it becomes the id p followed by a data-p
    // attribute that holds the four margin names. Both values stand in single quotes, so neither
    // ids nor property lists may contain one.
    markup.replace(at, 4, "id='" + std::string(row.id) + "' data-p='" + row.properties + "'");
    // Every row gets a div of its own. The closing tag also ends elements that the row's markup
    // leaves open, so one row does not run into the next.
    body += "<div>" + markup + "</div>\n";
  }
  return body;
}

// The harness has no font preferences; the default font is chromium's.
constexpr const char* kDefaultFont = "\nhtml { font-size: medium; font-family: 'DejaVu Sans' }";

std::string ShippedSheet() {
  // The directory is a string literal joined to the path when compiling, so the sheet is read from
  // the source tree and not from an installed copy.
  std::ifstream in(NIMBO_SOURCE_DIR "/data/browser.css", std::ios::binary);
  // A file that cannot be opened yields an empty string rather than an error, so callers have to
  // test for that.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ChromiumBrowserSheetTest : public layout_test::HarnessFixture {
 protected:
  // Asks chromium first, then loads the same rows into the harness and compares property by
  // property. A failed precondition ends the comparison, while a differing value is only noted, so
  // one run lists the differences of the whole table.
  template <size_t N>
  void ExpectChromiumValues(const SheetRow (&rows)[N]) {
    // Built once and used for both pages, so the two sides cannot drift apart in structure or ids.
    const std::string body = MakeBody(rows);
    std::string error;
    // The answer maps a row's id to its values. Chromium's page has an empty head, so nothing but
    // its built-in sheet applies. The doctype puts both pages into standards mode.
    const auto oracle = layout_test::ChromiumComputedValues(
        "<!DOCTYPE html><html><head></head><body>\n" + body + "</body></html>", &error);
    // An empty answer means chromium gave no values, and the text in error says why. Without this
    // check the rows below would be blamed instead.
    ASSERT_FALSE(oracle.empty()) << "chromium: " << error;
    const std::string sheet = ShippedSheet();
    // With an empty sheet the harness would compute bare element defaults, and the differences
    // would point at the wrong cause.
    ASSERT_FALSE(sheet.empty());
    // The default font comes after the shipped sheet, so it wins over an html rule there of the
    // same weight. It is given to our page alone, since chromium has that font by its own
    // settings.
    const std::string page = "<!DOCTYPE html><html><head><style>" + sheet + kDefaultFont +
                             "</style></head><body>\n" + body + "</body></html>";
    // The body is laid out at a width of 800, which matters only to values that depend on the
    // space available.
    ASSERT_TRUE(harness_->Load(page, 800)) << harness_->Error();
    for (const SheetRow& row : rows) {
      // Puts the row's id into the message of any failure below, including those that name just a
      // property.
      SCOPED_TRACE(row.id);
      const auto found = oracle.find(row.id);
      ASSERT_NE(found, oracle.end()) << "chromium has no row";
      const MarkupNode* element = harness_->ElementById(row.id);
      ASSERT_NE(element, nullptr);
      const ComputedStyle* style = harness_->StyleOf(element);
      ASSERT_NE(style, nullptr);
      // Splitting the row's own list again gives the same order as the names sent to chromium,
      // which is what allows pairing by index.
      const std::vector<std::string> properties = Words(row.properties);
      // Guards the indexing below: with a value missing, later ones would be compared under the
      // wrong name or read past the end.
      ASSERT_EQ(found->second.size(), properties.size());
      for (size_t i = 0; i < properties.size(); ++i) {
        std::string ours;
        // False when the writer has no text for the property. That counts as a difference, and the
        // message then shows (none) in place of our value.
        const bool written = WriteComputedValue(*style, properties[i], &ours);
        const bool same = written && layout_test::SameCssValue(ours, found->second[i]);
        if (IsDeviation(row.id, properties[i])) {
          // A listed deviation that no longer differs is taken off the list.
          EXPECT_FALSE(same) << properties[i] << " now matches chromium";
          // Skips the check for equality, which a listed pair is expected to fail.
          continue;
        }
        EXPECT_TRUE(same) << properties[i] << ": ours " << (written ? ours : "(none)")
                          << ", chromium " << found->second[i];
      }
    }
    // Done after the last row, as the elements and styles read above belong to the loaded page.
    harness_->Unload();
  }
};

// A whole table takes one question to chromium and one page load, however many rows it has.
TEST_F(ChromiumBrowserSheetTest, BlockSpacingMatchesChromium) {
  ExpectChromiumValues(kSpacingRows);
}

// Separate from the spacing test so that a failure names the group of rules to look at.
TEST_F(ChromiumBrowserSheetTest, HeadingTableAndPhraseTypeMatchesChromium) {
  ExpectChromiumValues(kTypeRows);
}

// Many of these rows nest one size rule inside another, where the order in which the sizes are
// applied shows. A row such as code inside a 20px div tells a size scaled from the parent from one
// taken afresh from the default.
TEST_F(ChromiumBrowserSheetTest, FontSizesOfTheFontElementAndMonospaceMatchChromium) {
  ExpectChromiumValues(kFontRows);
}

}  // namespace
