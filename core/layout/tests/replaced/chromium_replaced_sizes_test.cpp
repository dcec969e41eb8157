// Used sizes of img elements against headless chromium: bitmaps of known
// sizes under CSS widths and heights (lengths and percentages of a 600 px
// block), min and max limits, padding and borders with either box-sizing.
// Each img's border box is compared within a pixel with what the replaced
// layer lays out for the same image and style.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/own.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/testing/bmp_file.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/layout/tests/replaced/replaced_fixture.h"
#include "core/style/computed/css_keyword_values.h"
#include "testing/one_shot_oracle.h"

namespace layout_test {
namespace {

// Sizes the same images twice, once in headless chromium and once in the replaced layer, and
// compares the border boxes. Page() turns the rows of kCases into one page whose script writes a
// line of sizes for each img, and ChromiumSizes() reads those lines back from the dumped DOM.
// OurSize() puts the same row into a computed style and lays out a test image. Rows, imgs and
// result lines are matched by position alone, so their order must stay the same throughout. NONE
// marks a property that is not set and lies outside the lengths and percentages used.
constexpr int32_t NONE = INT32_MIN;

// The rows below fill these fields by position, so a new field belongs at the end, or every row
// that reaches past it changes meaning.
struct ImageCase {
  const char* name;
  int32_t image_width;
  int32_t image_height;
  // NONE for auto; negative values are percentages.
  int32_t width = NONE;
  int32_t height = NONE;
  int32_t min_width = NONE;
  int32_t max_width = NONE;
  int32_t min_height = NONE;
  int32_t max_height = NONE;
  int32_t padding = 0;
  int32_t border = 0;
  bool border_box = false;
};

// In "padding and border" the width of 200 is the content's, the height follows as 50, and 2 * (5
// + 3) on each axis gives 216 by 66. In "border-box width" the 100 includes the padding, so the
// content is 80 by 20 and the border box 100 by 40.
const ImageCase kCases[] = {
    {"its own size", 400, 100},
    {"a width", 400, 100, 200},
    {"a height", 400, 100, NONE, 50},
    {"both sizes", 400, 100, 120, 90},
    {"a percentage width", 400, 100, -50},
    {"max-width", 400, 100, NONE, NONE, NONE, 150},
    {"min-width", 400, 100, NONE, NONE, 500},
    {"min-width over max-width", 400, 100, NONE, NONE, 300, 100},
    {"max-width and max-height", 400, 100, NONE, NONE, NONE, 200, NONE, 20},
    {"min-height", 400, 100, NONE, NONE, NONE, NONE, 200},
    {"a width and max-height", 400, 100, 200, NONE, NONE, NONE, NONE, 20},
    {"a tall image under max-width", 50, 80, NONE, NONE, NONE, 40},
    {"a tall image, a width and max-height", 50, 80, 100, NONE, NONE, NONE, NONE, 100},
    {"padding and border", 400, 100, 200, NONE, NONE, NONE, NONE, NONE, 5, 3},
    {"border-box width", 400, 100, 100, NONE, NONE, NONE, NONE, NONE, 10, 0, true},
    {"border-box max-width", 400, 100, NONE, NONE, NONE, 220, NONE, NONE, 6, 4, true},
    {"an odd ratio", 333, 77, 100},
};

// Serves both as the img's src and as the key of the file written beside the page, so the two
// cannot differ. Rows with images of one size share a file.
std::string ImageName(const ImageCase& c) {
  return "i" + std::to_string(c.image_width) + "x" + std::to_string(c.image_height) + ".bmp";
}

// An unset value writes nothing and leaves the CSS initial value in force. A width of -50 becomes
// "width:50%;" and 200 becomes "width:200px;".
void Property(std::ostringstream& css, const char* name, int32_t value) {
  if (value == NONE) return;
  css << name << ":";
  if (value < 0) {
    css << -value << "%;";
  } else {
    css << value << "px;";
  }
}

std::string Page() {
  std::ostringstream html;
  html << "<!DOCTYPE html><html><head><style>"
          "body{margin:0}div{width:600px}img{vertical-align:top}"
          "</style></head><body>";
  for (const ImageCase& c : kCases) {
    std::ostringstream css;
    Property(css, "width", c.width);
    Property(css, "height", c.height);
    Property(css, "min-width", c.min_width);
    Property(css, "max-width", c.max_width);
    Property(css, "min-height", c.min_height);
    Property(css, "max-height", c.max_height);
    css << "padding:" << c.padding << "px;border:" << c.border << "px solid black;";
    css << "box-sizing:" << (c.border_box ? "border-box" : "content-box");
    html << "<div><img src=\"" << ImageName(c) << "\" style=\"" << css.str() << "\"></div>";
  }
  // The script waits for the load event, when the images have arrived and have their sizes.
  // Multiplying by 64 before rounding keeps fractions of a pixel in whole numbers.
  html << "<pre id=\"out\"></pre><script>"
          "window.onload=function(){var out=[];"
          "document.querySelectorAll('img').forEach(function(i){"
          "var r=i.getBoundingClientRect();"
          "out.push(Math.round(r.width*64)+' '+Math.round(r.height*64));});"
          "document.getElementById('out').textContent=out.join('\\n');};"
          "</script></body></html>";
  return html.str();
}

// Each img's border-box width and height in 1/64 px.
std::vector<std::pair<int64_t, int64_t>> ChromiumSizes(std::string* error) {
  std::map<std::string, std::string> files{{"page.html", Page()}};
  for (const ImageCase& c : kCases)
    files[ImageName(c)] = geometry_testing::GreyBmpFile(c.image_width, c.image_height);
  nimbo_testing::OneShotOracle chromium;
  // --dump-dom prints the document as it stands after the script has run, which is how the sizes
  // get out of the browser.
  if (!chromium.Run({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                     "--window-size=800,600", "--user-data-dir={dir}/profile",
                     "--virtual-time-budget=5000", "--dump-dom", "file://{dir}/page.html"},
                    files, 120000)) {
    *error = chromium.Error();
    return {};
  }
  const std::string& dom = chromium.Output();
  const size_t start = dom.find("<pre id=\"out\">");
  const size_t end = dom.find("</pre>", start);
  // If the opening tag is missing, the second search starts at npos and finds nothing either, so
  // both cases end here with an error and no sizes.
  if (start == std::string::npos || end == std::string::npos) {
    *error = "no results in the page";
    return {};
  }
  std::vector<std::pair<int64_t, int64_t>> sizes;
  // 14 is the length of the opening pre tag, so the text starts right behind it.
  std::istringstream numbers(dom.substr(start + 14, end - start - 14));
  int64_t w;
  int64_t h;
  while (numbers >> w >> h) sizes.emplace_back(w, h);
  return sizes;
}

int16_t Length16(int32_t value, int16_t none) {
  return value == NONE ? none : static_cast<int16_t>(value);
}

class ChromiumReplacedSizesTest : public LayoutFixture {
 protected:
  // The same image and style through the replaced layer.
  std::pair<int32_t, int32_t> OurSize(const ImageCase& c) {
    ReplacedSide side;
    side.element = Element(HTML_ELEMENT_IMG);
    // Matches the 600 px div in the page, so that percentages have the same base on both sides:
    // -50 means 300 px.
    side.viewport_width = 600;
    ComputedStyle& s = side.style;
    s.width = Length16(c.width, ComputedStyle::AUTO_16);
    s.height = c.height == NONE ? ComputedStyle::AUTO_32 : c.height;
    s.minWidth = Length16(c.min_width, 0);
    s.maxWidth = Length16(c.max_width, -1);
    s.minHeight = Length16(c.min_height, 0);
    s.maxHeight = Length16(c.max_height, -1);
    s.paddingLeft = s.paddingRight = s.paddingTop = s.paddingBottom =
        static_cast<int16_t>(c.padding);
    s.borderLeftWidth = s.borderRightWidth = s.borderTopWidth = s.borderBottomWidth =
        static_cast<int16_t>(c.border);
    s.borderLeftStyle = s.borderRightStyle = s.borderTopStyle = s.borderBottomStyle = CSS_KW_SOLID;
    s.boxSizing = c.border_box ? CSS_KW_BORDER_BOX : CSS_KW_CONTENT_BOX;
    Own<IntrinsicDouble> image = MakeOwn<IntrinsicDouble>();
    EXPECT_NE(image, nullptr);
    // The failure is already recorded; returning zeros lets the loop go on to the remaining rows.
    if (!image) return {0, 0};
    image->SetBoxSide(&side);
    image->width = static_cast<int16_t>(c.image_width);
    image->height = c.image_height;
    PageDocumentDouble document;
    LayoutContext context(nullptr);
    context.document = &document;
    EXPECT_GT(image->Layout(nullptr, &context), 0);
    return {image->GetWidth(), image->GetHeight()};
  }
};

TEST_F(ChromiumReplacedSizesTest, ImageBorderBoxesMatchChromiumWithinAPixel) {
  std::string error;
  const auto chromium = ChromiumSizes(&error);
  // Stops before the loop when a line is missing or extra, since the sizes are indexed by row.
  ASSERT_EQ(chromium.size(), std::size(kCases)) << "chromium: " << error;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    const auto ours = OurSize(kCases[i]);
    // Our whole pixels are scaled to 64ths, and 64 of those are one pixel. For "an odd ratio" the
    // height is 100 * 77 / 333, about 23.12 px or 1480 units; a height of 23 gives 1472, a
    // difference of 8.
    EXPECT_LE(std::abs(int64_t{ours.first} * 64 - chromium[i].first), 64)
        << "width: ours " << ours.first << ", chromium " << chromium[i].first / 64.0;
    EXPECT_LE(std::abs(int64_t{ours.second} * 64 - chromium[i].second), 64)
        << "height: ours " << ours.second << ", chromium " << chromium[i].second / 64.0;
  }
}

}  // namespace
}  // namespace layout_test
