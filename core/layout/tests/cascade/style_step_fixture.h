// Pages built by the tree builder over a core that also holds the
// preferences, for the style steps that read display preferences, and
// style records reset as a computation starts them.
#pragma once

#include <gtest/gtest.h>

#include "cascade_test_support.h"
#include "core/layout/cascade/render_mode.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/computed_style.h"

namespace cascade_test {

class StyleStepFixture : public CascadePageFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    InstallModules();
    ASSERT_EQ(InitCore(), STATUS_OK);
    display_ = CurrentPrefGroup(PREF_GROUP_DISPLAY);
    ASSERT_NE(display_, nullptr);
  }

  // Further modules a fixture needs, installed before the core starts.
  virtual void InstallModules() {}

  // A render-mode key of mode 1 to 4.
  void SetRenderKey(int32_t mode, RenderModeKey key, int32_t value) {
    ASSERT_EQ(display_->SetRuntimeInt(DisplayPrefGroup::RenderModePrefIndex(mode - 1, key), value),
              STATUS_OK);
  }
  void SetUserPref(const char* key, int32_t value) {
    const int32_t index = display_->FindInt("User Prefs", key);
    ASSERT_GE(index, 0) << key;
    ASSERT_EQ(display_->SetRuntimeInt(index, value), STATUS_OK);
  }

  // A record as a root's reset leaves it, with a 16 px font.
  static void ResetRoot(ComputedStyle* style) {
    style->Reset(nullptr, nullptr, false);
    style->fontSize = 16;
    style->fontSizeFixed = 256;
    style->renderModeFontSize = 16;
    style->color = 0;
    style->containingBlockWidth = 240;
  }

  PrefModule prefs_;
  PrefGroup* display_ = nullptr;
};

// What a page document tells of its render mode, for tests.
class RenderModeDocumentDouble : public RenderModeDocument {
 public:
  RenderModeState GetRenderModeState() override { return state; }
  void GetImageSize(const MarkupNode*, int32_t* width, int32_t* height) override {
    *width = image_width;
    *height = image_height;
  }
  RenderModeState state;
  int32_t image_width = 0;
  int32_t image_height = 0;
};

}  // namespace cascade_test
