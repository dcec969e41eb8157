// The layout context a pass is built with: the neutral context without a
// document, the render-mode settings by layout mode, the selection, the
// paged media and the narrow width.
#include "core/doctree/hooks/layout_context.h"

#include <gtest/gtest.h>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"

namespace layout_test {
namespace {

// Builds a LayoutContext over a scripted document and checks the fields it derives. The set-up
// starts a core with the console and preference modules and fetches the display group, which holds
// the settings that SetSection writes. The tests change document_ or those settings first and then
// construct a new context over state_, which hands the document on, so a change has to come before
// the context that should show it.
class LayoutContextTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    display_ = CurrentPrefGroup(PREF_GROUP_DISPLAY);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use display_
    // without a null check.
    ASSERT_NE(display_, nullptr);
  }
  // Every key the context reads, in the section of a render mode (0-3).
  void SetSection(int32_t mode, int32_t tcs, int32_t ttt, int32_t tfc, int32_t ifs, int32_t tcn,
                  int32_t tsh) {
    // keys and values are read in parallel, so both lists must keep the same order; a new key
    // needs an entry in each and a higher loop limit.
    const int32_t keys[] = {RENDER_KEY_TCS, RENDER_KEY_TTT, RENDER_KEY_TFC,
                            RENDER_KEY_IFS, RENDER_KEY_TCN, RENDER_KEY_TSH};
    const int32_t values[] = {tcs, ttt, tfc, ifs, tcn, tsh};
    for (int i = 0; i < 6; ++i) {
      // The ASSERT returns from SetSection alone, not from the test that called it, so a failed
      // write is reported here and the test still goes on.
      ASSERT_EQ(
          display_->SetRuntimeInt(DisplayPrefGroup::RenderModePrefIndex(mode, keys[i]), values[i]),
          STATUS_OK);
    }
  }

  // The core is given the addresses of both modules. As members they outlast TearDown, which gtest
  // runs before it destroys the fixture.
  ConsoleModule console_;
  PrefModule prefs_;
  PrefGroup* display_ = nullptr;
  PageDocumentDouble document_;
  // Holds the address of document_, so a field changed there is seen by the next context built,
  // with no need to renew the state.
  PageLayoutStateDouble state_{&document_};
};

TEST_F(LayoutContextTest, WithoutADocumentTheContextIsNeutral) {
  PageLayoutStateDouble state(nullptr);
  LayoutContext context(&state);
  EXPECT_EQ(context.layout_state, &state);
  EXPECT_EQ(context.document, nullptr);
  EXPECT_EQ(context.view, nullptr);
  EXPECT_EQ(context.parse_state, nullptr);
  EXPECT_EQ(context.selection, nullptr);
  EXPECT_EQ(context.medium, MEDIUM_SCREEN);
  EXPECT_EQ(context.paged_medium, PAGED_NONE);
  // The neutral ttt is 2 while its neighbours are 0 or false. A document with layout mode 0 gives
  // the same values in the first row of the next test.
  EXPECT_EQ(context.table_setting_ttt, 2);
  EXPECT_EQ(context.table_setting_tcs, 0);
  EXPECT_FALSE(context.table_setting_tfc);
  EXPECT_FALSE(context.setting_tsh);
  EXPECT_EQ(context.narrow_width, -1);
  EXPECT_EQ(context.resume_offset, 0);
  EXPECT_EQ(context.stop_element, nullptr);
  EXPECT_EQ(context.measuring, 0);
}

TEST_F(LayoutContextTest, TheLayoutModeChoosesTheSectionRead) {
  // The first, second and fourth settings differ in all four sections, so a read from the wrong
  // section shows in them even where the on/off settings agree.
  SetSection(0, 1, 3, 1, 4, 1, 0);
  SetSection(1, 2, 4, 0, 5, 0, 1);
  SetSection(2, 3, 5, 2, 6, 1, 2);
  SetSection(3, 4, 6, 1, 7, 0, 0);
  struct Case {
    int32_t layout_mode;
    int16_t tcs, ttt;
    bool tfc;
    int16_t ifs;
    bool tcn, tsh;
  };
  // Layout modes 1 to 4 read sections 0 to 3: mode 2 reads section 1 and gets tcs 2, ttt 4 and ifs
  // 5. Mode 9 is past the last section and gets section 3, as mode 4 does.
  const Case cases[] = {
      {0, 0, 2, false, 0, false, false},  // no render mode: nothing read
      {1, 1, 3, true, 4, true, false},
      {2, 2, 4, false, 5, false, true},
      // "tfc" 2 is not 1; "tsh" 2 is one or more.
      {3, 3, 5, false, 6, true, true},
      {4, 4, 6, true, 7, false, false},
      {9, 4, 6, true, 7, false, false},
  };
  for (const Case& c : cases) {
    document_.layout_mode = c.layout_mode;
    LayoutContext context(&state_);
    EXPECT_EQ(context.table_setting_tcs, c.tcs) << c.layout_mode;
    EXPECT_EQ(context.table_setting_ttt, c.ttt) << c.layout_mode;
    EXPECT_EQ(context.table_setting_tfc, c.tfc) << c.layout_mode;
    EXPECT_EQ(context.setting_ifs, c.ifs) << c.layout_mode;
    EXPECT_EQ(context.setting_tcn, c.tcn) << c.layout_mode;
    EXPECT_EQ(context.setting_tsh, c.tsh) << c.layout_mode;
  }
}

TEST_F(LayoutContextTest, TheDocumentFlagSetsTshWhateverTheSectionSays) {
  SetSection(0, 0, 0, 0, 0, 0, 0);
  document_.flags = DOCUMENT_FLAG_TEXT_SHRINK;
  // Mode 0 reads no section and mode 1 reads section 0, where tsh was just set to 0, so in both
  // runs the true can come only from the flag.
  for (int32_t mode : {0, 1}) {
    document_.layout_mode = mode;
    LayoutContext context(&state_);
    EXPECT_TRUE(context.setting_tsh) << mode;
  }
}

TEST_F(LayoutContextTest, OnlyASelectionThatIsNotEmptyIsCarried) {
  // The address is only compared and must not be read as a selection; the double answers whether
  // it is empty from a flag without looking at it.
  auto* selection = reinterpret_cast<SelectionRange*>(&document_);
  document_.selection = selection;
  document_.selection_empty = true;
  EXPECT_EQ(LayoutContext(&state_).selection, nullptr);
  document_.selection_empty = false;
  EXPECT_EQ(LayoutContext(&state_).selection, selection);
  MarkupDocState parse;
  document_.parse_state = &parse;
  EXPECT_EQ(LayoutContext(&state_).parse_state, &parse);
}

TEST_F(LayoutContextTest, PrintProjectionAndTvArePaged) {
  const int32_t paged[] = {MEDIUM_PRINT, MEDIUM_PROJECTION, MEDIUM_TV};
  // MEDIUM_ALL belongs to the flat list: it does not count as including print.
  const int32_t flat[] = {MEDIUM_SCREEN, MEDIUM_HANDHELD, MEDIUM_SPEECH, MEDIUM_ALL};
  for (int32_t medium : paged) {
    document_.media = medium;
    LayoutContext context(&state_);
    EXPECT_EQ(context.medium, medium);
    EXPECT_EQ(context.paged_medium, PAGED_PAGINATE) << medium;
  }
  for (int32_t medium : flat) {
    document_.media = medium;
    EXPECT_EQ(LayoutContext(&state_).paged_medium, PAGED_NONE) << medium;
  }
}

TEST_F(LayoutContextTest, TheNarrowWidthLimitsLines) {
  struct Case {
    bool asks;
    int32_t window_mode;
    bool declines;
    int32_t reported;
    int32_t view_width;
    int16_t expected;
  };
  // The first three rows each break one condition and get -1: the window does not ask, its mode is
  // not 0, or the top declines. A reported 200 is taken as it is. Otherwise the results fit 95
  // percent of the view width, cut to whole pixels and at least 80: 400 gives 380, 101 gives 95
  // from 95.95, and 50 gives 80 instead of 47.
  const Case cases[] = {
      {false, 0, false, -1, 400, -1},  {true, 1, false, -1, 400, -1},  {true, 0, true, -1, 400, -1},
      {true, 0, false, 200, 400, 200}, {true, 0, false, -1, 400, 380}, {true, 0, false, -1, 50, 80},
      {true, 0, false, -1, 85, 80},    {true, 0, false, -1, 101, 95},
  };
  for (const Case& c : cases) {
    document_.asks_narrowing = c.asks;
    document_.window_layout_mode = c.window_mode;
    document_.top_declines = c.declines;
    document_.platform_narrow_width = c.reported;
    document_.top_view_width = c.view_width;
    const LayoutContext context(&state_);
    EXPECT_EQ(context.narrow_width, c.expected) << c.view_width;
    // Lines are narrowed to it; without one they keep their band.
    EXPECT_EQ(context.maximum_width, c.expected > 0 ? c.expected : 0) << c.view_width;
  }
}

TEST_F(LayoutContextTest, TheBidiModeStartsFromTheLayoutState) {
  // 1 is what the state double starts with; the second check, with 2, shows that the mode is read
  // from the state and is not a constant.
  EXPECT_EQ(LayoutContext(&state_).bidi_mode, 1);
  state_.bidi_level = 2;
  EXPECT_EQ(LayoutContext(&state_).bidi_mode, 2);
}

}  // namespace
}  // namespace layout_test
