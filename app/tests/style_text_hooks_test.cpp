#include "core/doctree/hooks/style_text_hooks.h"

#include <gtest/gtest.h>
#include <wince/testing/device_fixture.h>

#include <string>

#include "app/core_composition.h"
#include "core/base/module/core.h"

namespace {

class StyleTextHooksTest : public wince::DeviceFixture {
 protected:
  void TearDown() override {
    if (Core::Exists()) Core::Delete();
    wince::DeviceFixture::TearDown();
  }
};

// The tree's viewport record and counter texts reach the style code once
// the modules are installed.
TEST_F(StyleTextHooksTest, TheTreeReachesViewportMetaAndListNumbering) {
  ASSERT_EQ(Core::Create(), STATUS_OK);
  ASSERT_EQ(InstallCoreModules(), STATUS_OK);

  uni_char text[100] = {};
  const int32_t written = ListMarkerText(1994, 354, text, 100);
  EXPECT_EQ(std::u16string(text, static_cast<size_t>(written)), u"MCMXCIV");

  ViewportMetaRecord record;
  const std::u16string_view content = u"width=480";
  ParseViewportMeta(&record, content, true);
  ComputeViewportMeta(&record, 240, 320);
  EXPECT_EQ(record.specified_width, 480);
  EXPECT_EQ(record.width, 480);
  EXPECT_EQ(record.height, 640);
  EXPECT_DOUBLE_EQ(record.initial_scale, 0.5);
}

}  // namespace
