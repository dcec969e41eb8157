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
#include "core/layout/tests/cascade/chromium_style_rows.h"
#include "core/layout/tests/cascade/chromium_styles.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/style/testing/computed_value_writer.h"

namespace {

using layout_test::kCssRows;
using layout_test::kHtmlRows;
using layout_test::kNestedRows;
using layout_test::MakePage;
using layout_test::StyleRow;
using layout_test::Words;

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
