// The computed style a script reads of a shown page's elements: the page
// laid out first, lengths in pixels from the boxes where they are auto,
// keywords, colours and numbers in their declaration shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/layout/tests/cascade/chromium_style_rows.h"
#include "core/layout/tests/cascade/chromium_styles.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/styled_pages_fixture.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/values/css_serialize.h"
#include "core/style/values/css_value_tables.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"

namespace {

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// A declaration as "kind:value[unit]": k keyword, n number with unit, l
// long, p pair; "-" for none.
std::string Shape(const StyleDecl* decl) {
  if (!decl) return "-";
  char text[96];
  switch (decl->GetKind()) {
    case STYLE_DECL_KEYWORD:
      return "k" + std::to_string(decl->GetCode());
    case STYLE_DECL_NUMBER:
      std::snprintf(text, sizeof text, "n%.3g/%d", decl->GetNumber(0), decl->GetUnit(0));
      return text;
    case STYLE_DECL_LONG:
      std::snprintf(text, sizeof text, "l%x", decl->GetValue());
      return text;
    case STYLE_DECL_NUMBER_PAIR:
      std::snprintf(text, sizeof text, "p%.3g,%.3g", decl->GetNumber(0), decl->GetNumber(1));
      return text;
    default:
      return "kind" + std::to_string(decl->GetKind());
  }
}

class PageComputedStyleTest : public StyledPagesFixture {
 protected:
  // The page parsed with the browser's sheet and laid out 400 px wide; a
  // whole document takes the sheet into its head.
  PageDocument* Show(const std::string& body, int32_t width = 400) {
    UrlHandle url = Url("http://pages.test/style.html");
    EXPECT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
    const std::string sheet = BrowserSheet();
    EXPECT_FALSE(sheet.empty());
    std::string markup = "<style>" + sheet + "</style>" + body;
    if (const size_t head = body.find("<head>"); head != std::string::npos)
      markup = std::string(body).insert(head + 6, "<style>" + sheet + "</style>");
    const std::u16string text(markup.begin(), markup.end());
    EXPECT_EQ(AppendGeneratedText(url, GENERATED_RAW, text), STATUS_OK);
    EXPECT_EQ(FinishGeneratedData(url), STATUS_OK);
    if (!MakePage(url, width)) return nullptr;
    EXPECT_EQ(page_->StartLoading(), Status(3));
    EXPECT_EQ(page_->FeedData(false), STATUS_OK);
    if (AdoptHosts().IsError()) return nullptr;
    return page_.get();
  }
  MarkupNode* ById(PageDocument* page, const char* id) {
    for (TreeNode* at = page->GetMarkupDocument()->Root(); at; at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      if (node->IsElement() && Narrow(node->GetIdValue()) == id) return node;
    }
    return nullptr;
  }
  std::string Ask(PageDocument* page, const char* id, int32_t property, int32_t part = 0,
                  bool current = false) {
    MarkupNode* element = ById(page, id);
    EXPECT_NE(element, nullptr) << id;
    if (!element) return "?";
    StyleDecl* decl = nullptr;
    EXPECT_EQ(element->GetComputedStyleValue(property, part, page->GetMarkupDocument()->State(),
                                             current, &decl),
              STATUS_OK);
    std::string shape = Shape(decl);
    delete decl;
    return shape;
  }

  // The value as CSS text; "(none)" without one.
  std::string Written(PageDocument* page, const char* id, int32_t property, bool current) {
    MarkupNode* element = ById(page, id);
    EXPECT_NE(element, nullptr) << id;
    if (!element) return "?";
    StyleDecl* decl = nullptr;
    EXPECT_EQ(element->GetComputedStyleValue(property, 0, page->GetMarkupDocument()->State(),
                                             current, &decl),
              STATUS_OK);
    if (!decl) return "(none)";
    TextBuffer text;
    SerializeDeclarationValue(&text, decl, false);
    delete decl;
    return Narrow(text.CStr());
  }
};

TEST_F(PageComputedStyleTest, PropertiesReadInTheirShapes) {
  PageDocument* page = Show(
      "<div id=outer style='cursor:move;color:red;padding-left:10px'>"
      "<div id=box style='width:120px;padding:5px;border:2px solid;position:absolute;"
      "top:30px;opacity:0.5;line-height:1.5;font-size:20px;cursor:inherit;"
      "border-spacing:3px 4px'>x</div>"
      "<p id=plain>y</p><div id=centred style='width:100px;margin:0 auto'>z</div></div>");
  ASSERT_NE(page, nullptr);
  struct Row {
    const char* id;
    int32_t property;
    const char* shape;
  } rows[] = {
      {"box", CSS_PROPERTY_POSITION, "k10"},
      {"box", CSS_PROPERTY_TOP, "n30/261"},
      // An auto offset reads as the box's side (the body's 8 px margin and
      // the outer padding); the width is the content's.
      {"box", CSS_PROPERTY_LEFT, "n18/261"},
      {"box", CSS_PROPERTY_WIDTH, "n120/261"},
      {"box", CSS_PROPERTY_LINE_HEIGHT, "n30/261"},
      // 0.5 is kept as 127 of 255.
      {"box", CSS_PROPERTY_OPACITY, "n0.498/256"},
      {"box", CSS_PROPERTY_CURSOR, "k115"},
      // In hundreds, as a declaration holds it.
      {"box", CSS_PROPERTY_FONT_WEIGHT, "n4/256"},
      {"box", CSS_PROPERTY_Z_INDEX, "k12"},
      {"box", CSS_PROPERTY_BORDER_SPACING, "p3,4"},
      {"box", CSS_PROPERTY_BORDER_TOP_STYLE, "k151"},
      // Colour words hold red in the low byte.
      {"outer", CSS_PROPERTY_COLOR, "lff"},
      {"plain", CSS_PROPERTY_BACKGROUND_COLOR, "k15"},
      {"plain", CSS_PROPERTY_MARGIN_TOP, "n16/261"},
      {"centred", CSS_PROPERTY_MARGIN_LEFT, "k12"},
      {"centred", CSS_PROPERTY_WIDTH, "n100/261"},
      {"plain", CSS_PROPERTY_MAX_WIDTH, "k1"},
      // Shorthands have no value here.
      {"plain", CSS_PROPERTY_MARGIN, "-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.id) + " " + std::to_string(row.property));
    EXPECT_EQ(Ask(page, row.id, row.property), row.shape);
  }
  // Without a ::before rule there is no part to read.
  EXPECT_EQ(Ask(page, "box", CSS_PROPERTY_COLOR, MarkupNode::STYLE_PART_BEFORE), "-");
}

// The current style answers in the units the sheets used: auto sizes and
// offsets as the keyword, lengths in em and percent, a multiple line
// height as the number stored (thousandths), a weight and a size declared
// as a step (bolder, larger) as the keyword, a named colour by its name.
TEST_F(PageComputedStyleTest, TheCurrentStyleReadsInTheUnitsTheSheetsUsed) {
  PageDocument* page = Show(
      "<div id=outer style='font-size:20px;color:red'>"
      "<div id=box style='width:5em;padding-left:2em;position:absolute;top:1in;"
      "line-height:1.5;font-weight:bolder;margin-bottom:auto;word-spacing:normal;"
      "font-size:larger'>x</div>"
      "<div id=half style='width:50%;height:3em;line-height:12px;font-weight:600;"
      "border-spacing:2em 4px'>y</div><p id=plain>z</p></div>");
  ASSERT_NE(page, nullptr);
  struct Row {
    const char* id;
    int32_t property;
    const char* current;
    const char* computed;
  } rows[] = {
      // In em of the larger size, 24 px.
      {"box", CSS_PROPERTY_WIDTH, "5em", "120px"},
      {"box", CSS_PROPERTY_PADDING_LEFT, "2em", "48px"},
      {"box", CSS_PROPERTY_TOP, "1in", "96px"},
      {"box", CSS_PROPERTY_LEFT, "auto", "8px"},
      {"box", CSS_PROPERTY_LINE_HEIGHT, "1500", "36px"},
      {"box", CSS_PROPERTY_FONT_WEIGHT, "bold", "700"},
      {"box", CSS_PROPERTY_MARGIN_BOTTOM, "auto", "0px"},
      {"box", CSS_PROPERTY_WORD_SPACING, "normal", "0px"},
      {"box", CSS_PROPERTY_FONT_SIZE, "larger", "24px"},
      {"half", CSS_PROPERTY_WIDTH, "50%", "192px"},
      {"half", CSS_PROPERTY_HEIGHT, "3em", "60px"},
      {"half", CSS_PROPERTY_LINE_HEIGHT, "12px", "12px"},
      {"half", CSS_PROPERTY_FONT_WEIGHT, "600", "600"},
      {"half", CSS_PROPERTY_BORDER_SPACING, "2em 4px", "40px 4px"},
      {"plain", CSS_PROPERTY_HEIGHT, "auto", nullptr},
      {"outer", CSS_PROPERTY_COLOR, "\"red\"", "#ff0000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.id) + " " + std::to_string(row.property));
    EXPECT_EQ(Written(page, row.id, row.property, true), row.current);
    if (row.computed) {
      EXPECT_EQ(Written(page, row.id, row.property, false), row.computed);
    }
  }
}

// The rows of the cascade's chromium comparison, read as a script reads
// them and written as CSS text: each value equals chromium's
// getComputedStyle, lengths within 1 px, but for the rows listed with why.
TEST_F(PageComputedStyleTest, ValuesAsWrittenEqualChromiumsComputedStyle) {
  struct Deviation {
    const char* id;
    const char* property;
    const char* why;
  };
  const Deviation deviations[] = {
      {"ex", "width", "an ex is half the font size, not the face's x-height"},
      {"inherit_list_ul", "list-style-position",
       "ul and ol put their markers outside as a built-in look"},
      {"inherit_list", "list-style-position",
       "ul and ol put their markers outside as a built-in look"},
      {"align_center", "text-align", "align is plain text alignment, not -webkit-center"},
      {"p_align", "text-align", "align is plain text alignment, not -webkit-right"},
      {"center", "text-align", "center is plain text alignment, not -webkit-center"},
      {"hr_noshade", "border-top-style", "a rule without shade is a grey box without borders"},
      {"strong_in_h1", "font-weight", "b and strong are bold, not bolder than their parent"},
  };
  auto deviates = [&](const std::string& id, const std::string& property) {
    for (const Deviation& d : deviations)
      if (id == d.id && property == d.property) return true;
    return false;
  };
  // Colours are written as "#" and six hex digits, chromium's as rgb():
  // the same colour either way.
  auto same = [](const std::string& ours, std::string theirs) {
    unsigned r = 0, g = 0, b = 0;
    if (std::sscanf(theirs.c_str(), "rgb(%u, %u, %u)", &r, &g, &b) == 3) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "#%02x%02x%02x", r & 255, g & 255, b & 255);
      theirs = hex;
    }
    return layout_test::SameCssValue(ours, theirs);
  };
  auto compare = [&](const auto& rows) {
    const std::string markup = layout_test::MakePage(rows);
    std::string error;
    const auto chromium = layout_test::ChromiumComputedValues(markup, &error);
    ASSERT_FALSE(chromium.empty()) << "chromium: " << error;
    PageDocument* page = Show(markup, 800);
    ASSERT_NE(page, nullptr);
    for (const layout_test::StyleRow& row : rows) {
      SCOPED_TRACE(row.id);
      const auto found = chromium.find(row.id);
      ASSERT_NE(found, chromium.end());
      MarkupNode* element = ById(page, row.id);
      ASSERT_NE(element, nullptr);
      const std::vector<std::string> properties = layout_test::Words(row.properties);
      ASSERT_EQ(found->second.size(), properties.size());
      for (size_t i = 0; i < properties.size(); ++i) {
        const std::u16string name(properties[i].begin(), properties[i].end());
        const int32_t property = CssLookupPropertyName(name);
        ASSERT_GE(property, 0) << properties[i];
        const std::string ours = Written(page, row.id, property, false);
        const bool equal = same(ours, found->second[i]);
        if (deviates(row.id, properties[i])) {
          EXPECT_FALSE(equal) << properties[i] << " now matches chromium";
          continue;
        }
        EXPECT_TRUE(equal) << properties[i] << ": ours " << ours << ", chromium "
                           << found->second[i];
      }
    }
    page_.reset();
    RunDue();
  };
  compare(layout_test::kCssRows);
  compare(layout_test::kHtmlRows);
  compare(layout_test::kNestedRows);
}

}  // namespace
