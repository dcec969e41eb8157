// One link-header parameter value read from the white space before "=".
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/services/link_header_value.h"

namespace {

TEST(LinkHeaderValueTest, ValuesQuotedAndUnquotedAndWhereTheReadingStops) {
  struct Row {
    std::u16string_view text;
    const char16_t* value;  // null for none
    size_t position;
    bool ends_link;
  } rows[] = {
      {u" = x;y", u"x", 5, false},
      {u"=\"a,b\" , next", u"a,b", 8, true},
      {u"= 'it''s';z", u"it", 10, false},  // on to the ";" past what follows the quote
      {u"=v", u"v", 2, false},
      {u"=", u"", 1, false},
      {u"  x", nullptr, 2, false},  // no "=": after the white space
      {u"='open", nullptr, 6, false},
      {u"=a,b", u"a", 3, true},
  };
  for (const Row& row : rows) {
    size_t position = 0;
    int32_t length = -1;
    bool ends_link = true;
    const uni_char* value = ParseLinkHeaderValue(row.text, &position, &length, &ends_link);
    const std::string shown(row.text.begin(), row.text.end());
    ASSERT_EQ(value != nullptr, row.value != nullptr) << shown;
    if (value) {
      EXPECT_EQ(std::u16string_view(value, static_cast<size_t>(length)), row.value) << shown;
    } else {
      EXPECT_EQ(length, 0) << shown;
    }
    EXPECT_EQ(position, row.position) << shown;
    EXPECT_EQ(ends_link, row.ends_link) << shown;
  }
}

}  // namespace
