// PNG pictures through the image manager as a page shows them: the bytes
// arrive in two parts while a listener shows the image, and the decoded
// bitmap holds the pixels Pillow reads from the same files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/core_fixture.h"
#include "core/graphics/decoders/png_image_decoder.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_factories.h"
#include "core/graphics/images/image_handle.h"
#include "core/graphics/images/image_listener.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/scripted_image_decoder.h"
#include "core/graphics/tests/images/peer_files.h"
#include "testing/one_shot_oracle.h"

namespace {

// Keeps the last failure status instead of checking it inside the callback, so the test can
// compare it after the queued work has run.
struct QuietListener : ImageListener {
  void OnImageChanged() override {}
  void OnImageFailed(Status status) override { failed = status; }
  Status failed = STATUS_OK;
};

class PngImageLayerTest : public CoreFixture {
 protected:
  // The manager is built on the scheduler, and the scheduler on the core's main router, so the
  // order here is core, scheduler, manager, factory. The decoder maker is set through a static
  // call and outlives the fixture unless TearDown clears it.
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
    MemoryBitmap::Install();
    PngDecoderFactory::SetDecoderMaker(&PngImageDecoder::Make);
    Own<ImageDecodeScheduler> scheduler = ImageDecodeScheduler::Create(g_core.MainRouter());
    manager_.reset(ImageManagerImpl::Create(scheduler));
    ASSERT_NE(manager_, nullptr);
    Own<ImageDecoderFactory> png = MakeOwn<PngDecoderFactory>();
    ASSERT_EQ(manager_->RegisterFactory(png, PngDecoderFactory::CONTENT_TYPE, true), STATUS_OK);
    manager_->SetCacheLimit(1 << 20, 0);
  }
  void TearDown() override {
    // A failed ASSERT in SetUp skips the test body but not TearDown, so manager_ may still be null
    // here.
    if (manager_) {
      // With the limits at zero the cache may keep nothing, so a byte still in use means that the
      // test left a picture held.
      manager_->SetCacheLimit(0, 0);
      EXPECT_EQ(manager_->BytesInUse(), 0);
    }
    manager_.reset();
    PngDecoderFactory::SetDecoderMaker(nullptr);
    CoreFixture::TearDown();
  }
  Own<ImageManagerImpl> manager_;
};

TEST_F(PngImageLayerTest, ShownPicturesEndDecodedWithPillowsPixels) {
  nimbo_testing::OneShotOracle pillow;
  ASSERT_TRUE(pillow.RunPython(ReadFile(std::string(NIMBO_TEST_DATA) + "/png_pictures.py"), {}))
      << pillow.Error();
  std::istringstream lines(pillow.Output());
  std::string file_hex, rgba_hex;
  int files = 0;
  // The script prints two hex words per picture, the file and then its RGBA pixels, and the loop
  // ends when no full pair is left.
  while (lines >> file_hex >> rgba_hex) {
    SCOPED_TRACE(files);
    ++files;
    const std::vector<uint8_t> file = FromHex(file_hex), rgba = FromHex(rgba_hex);
    ASSERT_LE(file.size(), size_t(TestImageProvider::CAPACITY));
    TestImageProvider provider;
    provider.content_type = PngDecoderFactory::CONTENT_TYPE;
    // Rounds down, so a file of 101 bytes arrives as 50 and then 51; the second Arrive takes the
    // remainder and no byte is lost.
    const int32_t half = int32_t(file.size() / 2);
    provider.Arrive(file.data(), half);
    QuietListener listener;
    ImageHandle image = manager_->GetImageForProvider(&provider);
    ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
    RunDue();
    // Half the bytes must not pass for a whole picture, even after the due work has run.
    EXPECT_FALSE(image.IsFullyDecoded());
    provider.Arrive(file.data() + half, int32_t(file.size()) - half);
    provider.SetLoaded();
    (void)image.OnLoadAll(&provider);
    RunDue();
    ASSERT_TRUE(image.IsFullyDecoded());
    ASSERT_FALSE(image.IsFailed());
    EXPECT_EQ(listener.failed, STATUS_OK);
    const int32_t width = image.Width(), height = image.Height();
    // Checked before the pixel loop, which indexes rgba by width and height and would otherwise
    // read past its end.
    ASSERT_EQ(rgba.size(), size_t(width) * size_t(height) * 4);
    PortBitmap* bitmap = image.GetBitmap(&listener);
    ASSERT_NE(bitmap, nullptr);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
      ASSERT_EQ(bitmap->GetLine(row.data(), y), 1);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* want = &rgba[size_t(4 * (width * y + x))];
        // Clear pixels have no colour to compare.
        const uint32_t got = row[size_t(x)] >> 24 == 0 ? 0 : row[size_t(x)];
        // Pillow's bytes come as R, G, B, A and are packed here as ARGB: 10 20 30 FF becomes
        // 0xFF102030.
        const uint32_t wanted = want[3] == 0 ? 0
                                             : uint32_t(want[3]) << 24 | uint32_t(want[0]) << 16 |
                                                   uint32_t(want[1]) << 8 | want[2];
        ASSERT_EQ(got, wanted) << x << "," << y;
      }
    }
    image.ReleaseBitmap();
    image.DecVisible(&listener);
  }
  // Without this count, a script that printed nothing would skip the loop and pass.
  EXPECT_EQ(files, 2);
}

}  // namespace
