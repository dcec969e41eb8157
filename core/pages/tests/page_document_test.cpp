#include "core/pages/document/page_document.h"

#include <gtest/gtest.h>

#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/pages/reflow/blink_tick.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/url/resource/url_attributes.h"

namespace {

class PageDocumentTest : public PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    url_ = Url("http://pages.test/page.html");
  }
  Own<PageDocument> MakePage(PageSetting* setting, int32_t frame_id = TOP_FRAME_ID) {
    return MakeOwn<PageDocument>(&setting->manager, url_, 240, 320, frame_id, false);
  }
  void SetRenderMode(const char* section, const char* key, int32_t value) {
    SetPref(PREF_GROUP_DISPLAY, section, key, value);
  }

  UrlHandle url_;
};

struct ModeCase {
  int32_t width;
  int32_t zoom;
  int32_t mode;
};

TEST_F(PageDocumentTest, TheWidthChoosesTheRenderingMode) {
  const ModeCase cases[] = {
      {199, 100, 1}, {200, 100, 2}, {249, 100, 2}, {250, 100, 3},  {499, 100, 3},
      {500, 100, 4}, {799, 100, 4}, {800, 100, 0}, {2000, 100, 0}, {240, 200, 1},
  };
  for (const ModeCase& c : cases) {
    PageSetting setting;
    setting.window.SetAutomaticModes(true);
    setting.window.SetZoom(c.zoom);
    setting.view.SetViewSize(c.width, 320);
    Own<PageDocument> page = MakePage(&setting);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetLayoutMode(), c.mode) << c.width << " at " << c.zoom << " %";
    EXPECT_EQ(page->GetLayoutModeIndex(), PageDocument::LayoutModeToIndex(c.mode));
  }
}

TEST_F(PageDocumentTest, AViewportDeclarationAndAnUnchangedWidth) {
  PageSetting setting;
  setting.window.SetAutomaticModes(true);
  Own<PageDocument> page = MakePage(&setting);
  EXPECT_EQ(page->GetLayoutMode(), 2);
  page->SetViewportDeclared(true);
  page->UpdateLayoutMode(false);
  EXPECT_EQ(page->GetLayoutMode(), 2);  // same width: nothing computed
  page->UpdateLayoutMode(true);
  EXPECT_EQ(page->GetLayoutMode(), 0);
}

TEST_F(PageDocumentTest, AFrameTakesItsParentsModeUnlessItCarriesItsOwn) {
  PageSetting top_setting;
  top_setting.window.SetAutomaticModes(true);
  Own<PageDocument> top = MakePage(&top_setting);
  ASSERT_EQ(top->GetLayoutMode(), 2);

  // The frame outlives the manager that loads into it.
  FrameNode frame;
  PageSetting frame_setting;
  frame_setting.manager.SetFrame(&frame);
  frame_setting.manager.SetParentDocument(top.get());
  frame_setting.view.SetViewSize(100, 100);
  Own<PageDocument> framed = MakePage(&frame_setting, 3);
  EXPECT_EQ(framed->GetLayoutMode(), 2);

  frame.SetFlags(FrameNode::FLAG_OWN_LAYOUT_MODE | (4u << FrameNode::LAYOUT_MODE_SHIFT));
  framed->UpdateLayoutMode(true);
  EXPECT_EQ(framed->GetLayoutMode(), 4);

  // Frame ids come from the top document.
  EXPECT_EQ(framed->TakeNextSerial(), 1);
  EXPECT_EQ(top->TakeNextSerial(), 2);
  EXPECT_EQ(framed->GetViewOwnerDocument(), framed.get());
  frame.SetFlags(FrameNode::FLAG_LAID_OUT_IN_PARENT);
  EXPECT_EQ(framed->GetViewOwnerDocument(), top.get());
}

TEST_F(PageDocumentTest, WidthPercentageInsideTheBandAndAZeroWidthBand) {
  SetRenderMode("RM2", "fxf", 1);
  PageSetting setting;
  setting.window.SetAutomaticModes(true);
  setting.view.SetViewSize(225, 320);
  Own<PageDocument> page = MakePage(&setting);
  ASSERT_EQ(page->GetLayoutMode(), 2);
  EXPECT_EQ(page->GetWidthPercentage(), 50);

  // Equal limits give no band: the view counts as past it whole.
  SetRenderMode("RM2", "mcs", 200);
  PageSetting fixed;
  fixed.window.SetLayoutMode(2);
  fixed.view.SetViewSize(200, 320);
  Own<PageDocument> banded = MakePage(&fixed);
  ASSERT_EQ(banded->GetLayoutMode(), 2);
  EXPECT_EQ(banded->GetWidthPercentage(), 100);
}

TEST_F(PageDocumentTest, MediaTypeAndRenderingModeValues) {
  SetRenderMode("RM1", "mrm", 1);
  SetRenderMode("RM1", "msh", 2);
  PageSetting setting;
  setting.window.SetLayoutMode(1);
  Own<PageDocument> page = MakePage(&setting);
  EXPECT_EQ(page->GetMediaRenderMode(), 1);
  EXPECT_TRUE(page->HasModeOverride());
  EXPECT_EQ(page->GetMediaType(), MEDIA_SCREEN);
  EXPECT_EQ(page->GetModeMediaType(), MEDIA_HANDHELD);
  page->SetModeMediaActive(true);
  EXPECT_EQ(page->GetMediaType(), MEDIA_HANDHELD);
}

TEST_F(PageDocumentTest, AHandheldPageGetsNoRenderingModeUnlessTheModeOverridesIt) {
  SetRenderMode("RM1", "mrm", 1);
  for (int32_t msh : {0, 2}) {
    SetRenderMode("RM1", "msh", msh);
    PageSetting setting;
    setting.window.SetLayoutMode(1);
    UrlHandle image = Url("http://pages.test/handheld.gif");
    ASSERT_EQ(image.SetIntAttribute(URL_INT_IS_IMAGE, 1), STATUS_OK);
    auto page = MakeOwn<PageDocument>(&setting.manager, image, 240, 320, TOP_FRAME_ID, false);
    ASSERT_EQ(page->StartLoading(), Status(3));
    ASSERT_EQ(page->GetLayoutMode(), 1);
    page->GetMarkupDocument()->State()->AddModeFlags(MEDIA_HANDHELD);
    page->UpdateLayoutMode(true);
    EXPECT_EQ(page->GetLayoutMode(), msh == 2 ? 1 : 0) << msh;
    page.reset();
    RunDue();
  }
}

TEST_F(PageDocumentTest, AModeChangeRestylesTheTreeWithWhatChanged) {
  SetRenderMode("RM2", "mds", 1);
  SetRenderMode("RM2", "ttt", 2);
  SetRenderMode("RM2", "ifl", 0);
  SetRenderMode("RM2", "fxf", 1);
  PageSetting setting;
  setting.window.SetAutomaticModes(true);
  setting.view.SetViewSize(225, 320);
  UrlHandle image = Url("http://pages.test/modes.gif");
  ASSERT_EQ(image.SetIntAttribute(URL_INT_IS_IMAGE, 1), STATUS_OK);
  auto page = MakeOwn<PageDocument>(&setting.manager, image, 225, 320, TOP_FRAME_ID, false);
  LayoutHostDouble layout;
  page->SetLayoutHost(&layout);
  ASSERT_EQ(page->StartLoading(), Status(3));
  ASSERT_EQ(page->GetLayoutMode(), 2);

  setting.view.SetViewSize(900, 320);
  page->UpdateLayoutMode(false);
  EXPECT_EQ(page->GetLayoutMode(), 0);
  setting.view.SetViewSize(225, 320);
  page->UpdateLayoutMode(false);
  using R = LayoutHostDouble::Restyle;
  EXPECT_EQ(layout.restyles, (std::vector<R>{{true, true, false}, {true, false, false}}));
  // The same mode at another width only reflows for the new percentage.
  setting.view.SetViewSize(240, 320);
  page->UpdateLayoutMode(false);
  EXPECT_EQ(layout.restyles.size(), 2u);
  EXPECT_EQ(layout.marked, 1);
  EXPECT_EQ(page->GetWidthPercentage(), 80);

  page->SetTextScale(150);
  EXPECT_EQ(setting.view.GetTextScale(), 150);
  EXPECT_EQ(layout.marked, 2);
  page.reset();
  RunDue();
}

TEST_F(PageDocumentTest, ParagraphWidthLimit) {
  const struct {
    int32_t view_width;
    int32_t host_limit;
    int32_t limit;
  } cases[] = {{60, -1, 80}, {240, -1, 228}, {240, 150, 150}};
  for (const auto& c : cases) {
    PageSetting setting;
    setting.window.SetLimitsParagraphWidth(true);
    setting.window.SetParagraphLimit(c.host_limit);
    auto page =
        MakeOwn<PageDocument>(&setting.manager, url_, c.view_width, 320, TOP_FRAME_ID, false);
    EXPECT_EQ(page->GetParagraphWidthLimit(), c.limit) << c.view_width;
  }
  PageSetting unlimited;
  unlimited.window.SetLimitsParagraphWidth(false);
  EXPECT_EQ(MakePage(&unlimited)->GetParagraphWidthLimit(), -1);

  // A document written for handhelds is not narrowed, whatever the window
  // gives.
  for (int32_t host_limit : {-1, 150}) {
    PageSetting setting;
    setting.window.SetLimitsParagraphWidth(true);
    setting.window.SetParagraphLimit(host_limit);
    UrlHandle image = Url("http://pages.test/limit.gif");
    ASSERT_EQ(image.SetIntAttribute(URL_INT_IS_IMAGE, 1), STATUS_OK);
    auto page = MakeOwn<PageDocument>(&setting.manager, image, 240, 320, TOP_FRAME_ID, false);
    ASSERT_EQ(page->StartLoading(), Status(3));
    MarkupDocument* markup = page->GetMarkupDocument();
    ASSERT_NE(markup, nullptr);
    PageLayoutState layout;
    markup->SetLayoutState(&layout);
    EXPECT_EQ(page->GetParagraphWidthLimit(), host_limit == -1 ? 228 : 150);
    layout.SetHandheldDocument(true);
    EXPECT_EQ(page->GetParagraphWidthLimit(), -1) << host_limit;
    markup->SetLayoutState(nullptr);
    page.reset();
    RunDue();
  }
}

TEST_F(PageDocumentTest, HistoryNavigationMode) {
  const struct {
    int32_t pref;
    int32_t first;
    int32_t second;
    bool frame_load;
    int32_t mode;
  } cases[] = {
      {0, 1, 1, false, 0}, {2, 1, 1, false, 2}, {1, 1, 1, false, 3},
      {1, 1, 1, true, 2},  {1, 4, 1, true, 4},  {2, 1, 5, false, 5},
  };
  for (const auto& c : cases) {
    SetPref(PREF_GROUP_UI, "User Prefs", "History Navigation Mode", c.pref);
    PageSetting setting;
    Own<PageDocument> page = MakePage(&setting);
    page->SetHistoryModeOverrides(c.first, c.second);
    page->SetFrameLoadHandled(c.frame_load);
    EXPECT_EQ(page->GetHistoryNavigationMode(), c.mode)
        << c.pref << " " << c.first << " " << c.second;
  }
}

TEST_F(PageDocumentTest, ReplacingLinksAreForgottenWhenEitherGoes) {
  PageSetting setting;
  Own<PageDocument> old_page = MakePage(&setting);
  Own<PageDocument> new_page = MakePage(&setting);
  old_page->SetReplacedBy(new_page.get());
  EXPECT_EQ(new_page->GetReplaces(), old_page.get());
  new_page.reset();
  EXPECT_EQ(old_page->GetReplacedBy(), nullptr);
}

TEST_F(PageDocumentTest, BlinkingPagesShareOneSecondTick) {
  PageSetting setting;
  Own<PageDocument> a = MakePage(&setting);
  Own<PageDocument> b = MakePage(&setting);
  BlinkTick& tick = BlinkTick::Get();
  ASSERT_EQ(tick.Users(), 0);
  a->SetTicking(true);
  b->SetTicking(true);
  a->SetTicking(true);
  EXPECT_EQ(tick.Users(), 2);
  EXPECT_TRUE(tick.IsRunning());
  bool phase = tick.BlinkPhase();
  clock_.Advance(999);
  RunDue();
  EXPECT_EQ(tick.BlinkPhase(), phase);
  clock_.Advance(1);
  RunDue();
  EXPECT_NE(tick.BlinkPhase(), phase);
  a.reset();
  EXPECT_EQ(tick.Users(), 1);
  b->SetTicking(false);
  EXPECT_EQ(tick.Users(), 0);
  EXPECT_FALSE(tick.IsRunning());
}

}  // namespace
