// The "uniblocks" table in the numbering of font signatures.
#include "core/port/port_data_table.h"

#include "gtest/gtest.h"

namespace {

using Entry = uint16_t[3];

// The scan ends at the first entry whose last character is 0, so that field serves as the
// terminator and no real range may end at 0. Ranges may share a first character, and then the
// earlier row wins. A character that no range covers gives -1, which no table bit equals.
int BitOf(const Entry* table, uint16_t character) {
  for (const Entry* e = table; (*e)[2] != 0; ++e) {
    if ((*e)[1] <= character && character <= (*e)[2]) return (*e)[0];
  }
  return -1;
}

TEST(PortDataTableTest, UniblocksListTheSignatureBitsInOrderOfFirstCharacter) {
  const auto* table = static_cast<const Entry*>(PortDataTable::Lookup("uniblocks"));
  ASSERT_NE(table, nullptr);
  struct Case {
    uint16_t character;
    int bit;
  };
  // The bits the font engine adds for code pages and empty signatures.
  const Case cases[] = {{u'A', 0},     {0xE9, 1},     {0x2014, 31}, {0x20AC, 33}, {0x2200, 38},
                        {0x25A0, 45},  {0x3001, 48},  {0xFF21, 68}, {0x4E00, 59}, {0xAC00, 56}};
  for (const Case& c : cases) EXPECT_EQ(BitOf(table, c.character), c.bit) << std::hex << c.character;
  size_t count = 0;
  for (const Entry* e = table; (*e)[2] != 0; ++e, ++count) {
    EXPECT_LE((*e)[1], (*e)[2]);
    EXPECT_LT((*e)[0], 128);
    // The first entry has no predecessor, so e[-1] is read only from the second one on.
    if (count > 0) {
      EXPECT_LE(e[-1][1], (*e)[1]);
    }
  }
  EXPECT_GT(count, 100u);
  EXPECT_EQ(PortDataTable::Lookup("unknown"), nullptr);
  EXPECT_EQ(PortDataTable::Lookup(nullptr), nullptr);
}

}  // namespace
