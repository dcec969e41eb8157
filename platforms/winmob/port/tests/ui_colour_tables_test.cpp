// The UI colour table and the CSS system-colour table, every entry, over a
// scheme whose entries all differ, so an entry read from the wrong place or
// with red and blue left unswapped shows.
#include <gtest/gtest.h>

#include <set>

#include "core/port/port_ui_defaults.h"
#include "platforms/winmob/port/port_environment.h"

namespace {

// These tests compare both colour lookups of PortUiDefaults with tables that list, for each id,
// where its colour comes from. SchemeOrder turns a row into the expected value, red in the lowest
// byte, and the CSS test swaps red and blue for the rows taken from the scheme. The fixture
// installs a SchemeEnvironment before it creates the defaults and removes it afterwards. Ids that
// are not listed must give the fallback: zero for UI colours, white for CSS ones.
enum Source { SHADE, ENTRY, SCROLLBAR, FIXED };

struct ColourRow {
  int32_t id;
  Source source;
  int32_t argument;  // the shade, the scheme entry or the fixed colour
};

// Several ids share a scheme entry, such as 6 and 8 with entry 61, so the order of the rows
// carries no meaning.
const ColourRow UI_COLOURS[] = {
    {0, SHADE, 0},
    {1, SHADE, 1},
    {2, SHADE, -1},
    {3, SHADE, -2},
    {4, ENTRY, 59},
    {5, ENTRY, 60},
    {6, ENTRY, 61},
    {8, ENTRY, 61},
    {7, ENTRY, 65},
    {9, ENTRY, 65},
    {10, ENTRY, 64},
    {11, ENTRY, 62},
    {12, ENTRY, 62},
    {13, ENTRY, 63},
    {15, ENTRY, 63},
    {14, ENTRY, 67},
    {16, ENTRY, 67},
    {17, ENTRY, 66},
    {20, SCROLLBAR, 0},
    {28, FIXED, 0xFFFFFF},
    {30, FIXED, 0xF00000},
    {31, FIXED, 0x700000},
    {33, FIXED, 0x808080},
    {34, FIXED, 0xC0C0C0},
    {35, FIXED, 0xAAAAAA},
    {36, FIXED, 0x800000},
    {40, FIXED, 0xA0A0A0},
};

const ColourRow CSS_COLOURS[] = {
    {4112, ENTRY, 52},  // ActiveBorder
    {4113, FIXED, 0x0},  // ActiveCaption
    {4134, FIXED, 0x0},  // InfoText
    {4136, FIXED, 0x0},  // MenuText
    {4151, FIXED, 0x0},  // WindowText
    {4114, FIXED, 0x777777},  // AppWorkspace
    {4115, ENTRY, 60},  // Background
    {4116, FIXED, 0xFFFFFF},  // ButtonFace
    {4149, FIXED, 0xFFFFFF},  // Window
    {4117, SHADE, 1},  // ButtonHighlight
    {4146, SHADE, 1},  // ThreeDHighlight
    {4118, SHADE, -1},  // ButtonShadow
    {4147, SHADE, -1},  // ThreeDLightShadow
    {4119, ENTRY, 59},  // ButtonText
    {4120, ENTRY, 59},  // CaptionText
    {4121, FIXED, 0xAAAAAA},  // GrayText
    {4128, ENTRY, 51},  // Highlight
    {4129, ENTRY, 53},  // HighlightText
    {4130, FIXED, 0xCCCCCC},  // InactiveBorder
    {4131, FIXED, 0x444444},  // InactiveCaption
    {4132, FIXED, 0x888888},  // InactiveCaptionText
    {4135, FIXED, 0x888888},  // Menu
    {4133, FIXED, 0xE1FFFF},  // InfoBackground
    {4137, SCROLLBAR, 0},  // Scrollbar
    {4144, SHADE, -3},  // ThreeDDarkShadow
    {4145, SHADE, 0},  // ThreeDFace
    {4148, SHADE, -2},  // ThreeDShadow
    {4150, FIXED, 0x555555},  // WindowFrame
};

class SchemeEnvironment : public PortEnvironment {
 public:
  SchemeEnvironment() {
    // Entry 59 becomes 0x3B9FD1 (59, 159, 209). The top and bottom bytes come from i and i + 150,
    // so a missing swap changes the value.
    for (int i = 0; i < UiColourScheme::ENTRY_COUNT; ++i) scheme.entries[i] = (i << 16) | ((i + 100) << 8) | (i + 150);
    // 250 goes past 255 at shade +1; 7 shows the arithmetic shift at -3.
    scheme.base_colour[0] = 250;
    scheme.base_colour[1] = 100;
    scheme.base_colour[2] = 7;
    scheme.scrollbar_colour[0] = 0x12;
    scheme.scrollbar_colour[1] = 0x34;
    scheme.scrollbar_colour[2] = 0x56;
  }
  const UiColourScheme* ColourScheme() override { return &scheme; }
  UiColourScheme scheme;
};

// The scheme's order 0x00BBGGRR, the first base byte lowest.
uint32_t Shade(int k) {
  // Each byte v becomes v + (v * k >> 3), at most 255. For shade 1, 250 + 31 = 281 is cut to 255.
  // For shade -3, 7 gives -21 >> 3 = -3 and so 4, where a division toward zero would give 5.
  switch (k) {
    case 1: return 0x0770FF;   // (255, 112, 7)
    case 0: return 0x0764FA;   // (250, 100, 7)
    case -1: return 0x0657DA;  // (218, 87, 6)
    case -2: return 0x054BBB;  // (187, 75, 5)
    case -3: return 0x043E9C;  // (156, 62, 4)
  }
  ADD_FAILURE() << "no shade " << k;
  return 0;
}

uint32_t SchemeOrder(const SchemeEnvironment& environment, const ColourRow& row) {
  switch (row.source) {
    case SHADE: return Shade(row.argument);
    case ENTRY: return static_cast<uint32_t>(environment.scheme.entries[row.argument]);
    // Here the first scheme byte, 0x12, is the highest, the reverse of the base colour's order.
    case SCROLLBAR: return 0x123456;
    case FIXED: return static_cast<uint32_t>(row.argument);
  }
  return 0;
}

// Green stays in the middle, so 0x3B9FD1 becomes 0xD19F3B, and a second swap restores the value.
uint32_t RedBlueSwapped(uint32_t colour) {
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

class UiColourTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment has to be in place before Create, which may read the scheme.
    SetPortEnvironment(&environment_);
    ASSERT_EQ(STATUS_OK, PortUiDefaults::Create(&ui_));
  }
  void TearDown() override { SetPortEnvironment(nullptr); }
  // Declared before ui_, so it is destroyed after it, and the scheme outlives the defaults that
  // were made from it.
  SchemeEnvironment environment_;
  Own<PortUiDefaults> ui_;
};

TEST_F(UiColourTablesTest, EveryUiColourAndZeroForTheRest) {
  std::set<int32_t> listed;
  for (const ColourRow& row : UI_COLOURS) {
    SCOPED_TRACE(row.id);
    listed.insert(row.id);
    EXPECT_EQ(SchemeOrder(environment_, row), ui_->GetUiColor(row.id));
  }
  // Covers negative ids and the gaps in the table, such as 18, 19 and 21 to 27.
  for (int32_t id = -2; id < 128; ++id) {
    if (!listed.count(id)) {
      EXPECT_EQ(0u, ui_->GetUiColor(id)) << id;
    }
  }
}

TEST_F(UiColourTablesTest, EveryCssSystemColourAndWhiteForTheRest) {
  std::set<int32_t> listed;
  for (const ColourRow& row : CSS_COLOURS) {
    SCOPED_TRACE(row.id);
    listed.insert(row.id);
    uint32_t colour = SchemeOrder(environment_, row);
    // Fixed CSS colours are listed in the order the lookup returns them. The rest come from the
    // scheme with red lowest and have to be swapped first.
    EXPECT_EQ(row.source == FIXED ? colour : RedBlueSwapped(colour), ui_->GetCssSystemColor(row.id));
  }
  for (int32_t id : {-1, 0, 16, 4095}) EXPECT_EQ(0xFFFFFFu, ui_->GetCssSystemColor(id)) << id;
  // The range starts before the first listed id, 4112, and ends after the last, 4151, so it takes
  // in the gaps at 4122 to 4127 and 4138 to 4143.
  for (int32_t id = 4096; id < 4176; ++id) {
    if (!listed.count(id)) {
      EXPECT_EQ(0xFFFFFFu, ui_->GetCssSystemColor(id)) << id;
    }
  }
}

}  // namespace
