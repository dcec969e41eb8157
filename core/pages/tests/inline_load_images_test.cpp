// Where a page's images are drawn and which of them are visible: a placed
// image is decoded, one scrolled wholly out of sight is let go, and the
// page counts as decoded once every placed image is.
#include <gtest/gtest.h>

#include <vector>

#include "core/doctree/testing/inline_load_doubles.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"

namespace {

using doctree_test::TestImageFeeds;
using doctree_test::WideScriptedFactory;

const ImageFrameInfo FRAME_10X100 = [] {
  ImageFrameInfo frame;
  frame.width = 10;
  frame.height = 100;
  frame.bitsPerPixel = 24;
  return frame;
}();
const ScriptStep TALL_IMAGE[] = {
    {8, ScriptKind::SIZE, 10, 100},
    {8, ScriptKind::FRAME, 0, 0, 0, &FRAME_10X100},
    {9, ScriptKind::ROW, 0, 40, 0x7F},
    {10, ScriptKind::ROW, 40, 60, 0x7F},
    {10, ScriptKind::DONE},
};

std::vector<uint8_t> Image10x100() {
  std::vector<uint8_t> bytes = {'S', 'C', 'R', '2', 10, 0, 100, 0};
  bytes.resize(10, 0);
  return bytes;
}

class InlineLoadImagesTest : public PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    MemoryBitmap::Install();
    Own<ImageDecodeScheduler> scheduler = ImageDecodeScheduler::Create(g_core.MainRouter());
    ASSERT_NE(scheduler, nullptr);
    manager_.reset(ImageManagerImpl::Create(scheduler));
    ASSERT_NE(manager_, nullptr);
    Own<ImageDecoderFactory> factory = MakeOwn<WideScriptedFactory>();
    static_cast<WideScriptedFactory*>(factory.get())->SetScript(TALL_IMAGE, 5);
    ASSERT_EQ(manager_->RegisterFactory(factory, WideScriptedFactory::CONTENT_TYPE, true),
              STATUS_OK);
    manager_->SetCacheLimit(1 << 24, 0);
    feeds_ = MakeOwn<TestImageFeeds>(manager_.get());
    SetInlineImageFeeds(feeds_.get());
    UrlHandle document = Url("http://pages.test/p.html");
    ASSERT_EQ(document.SetIntAttribute(URL_INT_STORAGE_KIND, 0), STATUS_OK);
    page_ = MakeOwn<PageDocument>(&setting_.manager, document, 240, 320, TOP_FRAME_ID, false);
    page_->SetShown(true);
  }
  void TearDown() override {
    page_.reset();
    RunDue();
    EXPECT_TRUE(feeds_->feeds.empty()) << "a feeder reference was kept";
    SetInlineImageFeeds(nullptr);
    feeds_.reset();
    manager_.reset();
    PagesFixture::TearDown();
  }
  // An image URL whose data is all there; its first element record.
  InlineLoadRecord* LoadImage(const char* name, int32_t kind) {
    UrlHandle url = Url(name);
    std::vector<uint8_t> bytes = Image10x100();
    feeds_->pending_bytes[url.GetOtherAttribute(URL_PTR_ID)] = bytes;
    EXPECT_EQ(AppendGeneratedTextNarrow(url, GENERATED_RAW, "image"), STATUS_OK);
    EXPECT_EQ(FinishGeneratedData(url), STATUS_OK);
    EXPECT_EQ(
        page_->InlineWork().LoadInline(url, kind, nullptr, nullptr, false, false, false, false),
        INLINE_LOAD_PRESENT);
    InlineUrlRecord* inline_url = page_->InlineWork().FindInlineUrlRecord(url.Record(), true);
    if (!inline_url || !inline_url->FirstLoad()) return nullptr;
    feeds_->FeedOf(url)->provider.SetLoaded();
    return inline_url->FirstLoad();
  }

  PageSetting setting_;
  Own<ImageManagerImpl> manager_;
  Own<TestImageFeeds> feeds_;
  Own<PageDocument> page_;
};

TEST_F(InlineLoadImagesTest, PlacedImagesAreDecodedAndThoseScrolledAwayLetGo) {
  PageInlineLoads& loads = page_->InlineWork();
  InlineLoadRecord* top = LoadImage("http://pages.test/top.png", INLINE_KIND_IMAGE);
  InlineLoadRecord* low = LoadImage("http://pages.test/low.png", INLINE_KIND_BACKGROUND);
  ASSERT_TRUE(top);
  ASSERT_TRUE(low);
  EXPECT_TRUE(top->IsHidden());
  // Nothing placed: nothing waits to be decoded.
  EXPECT_TRUE(loads.AreImagesDecoded());

  loads.SetInlineLoadPosition(nullptr, InlinePaintRect{0, 10, 10, 100}, false, top);
  loads.SetInlineLoadPosition(nullptr, InlinePaintRect{0, 2000, 10, 100}, true, low);
  EXPECT_FALSE(top->IsHidden());
  EXPECT_EQ(top->Y(), 10);
  EXPECT_EQ(low->Y(), 2000);
  EXPECT_FALSE(loads.AreImagesDecoded());
  top->DecodeArrivedData();
  low->DecodeArrivedData();
  RunDue();
  EXPECT_TRUE(top->GetImage().IsFullyDecoded());
  EXPECT_TRUE(loads.AreImagesDecoded());

  // The view shows the top of the page: the low image is let go, the top
  // one stays where it was drawn.
  loads.UpdateImageVisibility(InlinePaintRect{0, 0, 240, 320});
  EXPECT_FALSE(top->IsHidden());
  EXPECT_EQ(top->Y(), 10);
  EXPECT_TRUE(low->IsHidden());
  // A rectangle partly in view counts as seen; one right below it does not.
  loads.SetInlineLoadPosition(nullptr, InlinePaintRect{0, 310, 10, 100}, true, low);
  loads.UpdateImageVisibility(InlinePaintRect{0, 0, 240, 320});
  EXPECT_FALSE(low->IsHidden());
  loads.SetInlineLoadPosition(nullptr, InlinePaintRect{0, 320, 10, 100}, true, low);
  loads.UpdateImageVisibility(InlinePaintRect{0, 0, 240, 320});
  EXPECT_TRUE(low->IsHidden());
  loads.UpdateImageVisibility(InlinePaintRect{0, 500, 240, 320});
  EXPECT_TRUE(top->IsHidden());
  EXPECT_TRUE(low->IsHidden());
}

// The window hears the level of each inline URL; an image's is the one its
// feeder gives, which knows the redirects and the load its pixels came from.
TEST_F(InlineLoadImagesTest, AnImagesSecurityLevelIsTheOneItsFeederGives) {
  struct LevelHost : PageInlineHost {
    void SetSecurityState(int32_t level, const UniString*) override { levels.push_back(level); }
    std::vector<int32_t> levels;
  } host;
  page_->InlineWork().SetHost(&host);
  InlineLoadRecord* image = LoadImage("http://pages.test/top.png", INLINE_KIND_IMAGE);
  ASSERT_TRUE(image);
  for (int32_t level : {3, 0, 10}) {
    SCOPED_TRACE(level);
    feeds_->FeedOf(Url("http://pages.test/top.png"))->security_level = level;
    host.levels.clear();
    page_->InlineWork().UpdateSecurityState();
    EXPECT_EQ(host.levels, std::vector<int32_t>{level});
  }
  page_->InlineWork().SetHost(nullptr);
}

}  // namespace
