// BMP, ICO, JPEG and WBMP pictures through the image manager as a page shows
// them: the bytes arrive in two parts while a listener shows the image, and
// the decoded bitmap holds the pixels the format's peer reads from the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/core_fixture.h"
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

struct QuietListener : ImageListener {
  void OnImageChanged() override {}
  void OnImageFailed(Status status) override { failed = status; }
  Status failed = STATUS_OK;
};

class ImageLayerFormatsTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
    MemoryBitmap::Install();
    Own<ImageDecodeScheduler> scheduler = ImageDecodeScheduler::Create(g_core.MainRouter());
    manager_.reset(ImageManagerImpl::Create(scheduler));
    ASSERT_NE(manager_, nullptr);
    Own<ImageDecoderFactory> jpeg = MakeOwn<JpegDecoderFactory>();
    Own<ImageDecoderFactory> ico = MakeOwn<IcoDecoderFactory>();
    Own<ImageDecoderFactory> bmp = MakeOwn<BmpDecoderFactory>();
    Own<ImageDecoderFactory> wbmp = MakeOwn<WbmpDecoderFactory>();
    ASSERT_EQ(manager_->RegisterFactory(jpeg, JpegDecoderFactory::CONTENT_TYPE, true), STATUS_OK);
    ASSERT_EQ(manager_->RegisterFactory(ico, IcoDecoderFactory::CONTENT_TYPE, true), STATUS_OK);
    ASSERT_EQ(manager_->RegisterFactory(bmp, BmpDecoderFactory::CONTENT_TYPE, true), STATUS_OK);
    ASSERT_EQ(manager_->RegisterFactory(wbmp, WbmpDecoderFactory::CONTENT_TYPE, true), STATUS_OK);
    manager_->SetCacheLimit(1 << 20, 0);
  }
  void TearDown() override {
    if (manager_) {
      manager_->SetCacheLimit(0, 0);
      EXPECT_EQ(manager_->BytesInUse(), 0);
    }
    manager_.reset();
    CoreFixture::TearDown();
  }
  Own<ImageManagerImpl> manager_;
};

TEST_F(ImageLayerFormatsTest, ShownPicturesEndDecodedWithThePeersPixels) {
  const std::map<std::string, int32_t> content_types = {
      {"bmp", BmpDecoderFactory::CONTENT_TYPE},
      {"ico", IcoDecoderFactory::CONTENT_TYPE},
      {"jpeg", JpegDecoderFactory::CONTENT_TYPE},
      {"wbmp", WbmpDecoderFactory::CONTENT_TYPE},
  };
  nimbo_testing::OneShotOracle peers;
  ASSERT_TRUE(peers.RunPython(ReadFile(std::string(NIMBO_TEST_DATA) + "/layer_pictures.py"), {}))
      << peers.Error();
  std::istringstream lines(peers.Output());
  std::string format, file_hex, rgba_hex;
  int tolerance = 0;
  std::map<std::string, int> shown;
  while (lines >> format >> file_hex >> rgba_hex >> tolerance) {
    SCOPED_TRACE(format + " " + std::to_string(shown[format]));
    ++shown[format];
    ASSERT_EQ(content_types.count(format), 1u);
    const std::vector<uint8_t> file = FromHex(file_hex), rgba = FromHex(rgba_hex);
    ASSERT_LE(file.size(), size_t(TestImageProvider::CAPACITY));
    TestImageProvider provider;
    provider.content_type = content_types.at(format);
    const int32_t half = int32_t(file.size() / 2);
    provider.Arrive(file.data(), half);
    QuietListener listener;
    ImageHandle image = manager_->GetImageForProvider(&provider);
    ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
    RunDue();
    EXPECT_FALSE(image.IsFullyDecoded());
    provider.Arrive(file.data() + half, int32_t(file.size()) - half);
    provider.SetLoaded();
    (void)image.OnLoadAll(&provider);
    RunDue();
    ASSERT_TRUE(image.IsFullyDecoded());
    ASSERT_FALSE(image.IsFailed());
    EXPECT_EQ(listener.failed, STATUS_OK);
    const int32_t width = image.Width(), height = image.Height();
    ASSERT_EQ(rgba.size(), size_t(width) * size_t(height) * 4);
    PortBitmap* bitmap = image.GetBitmap(&listener);
    ASSERT_NE(bitmap, nullptr);
    // Opaque pictures are stored in 5-6-5, which keeps each channel's top bits.
    const bool sixteen_bits = bitmap->GetBitsPerPixel() == 16;
    const uint8_t kept[3] = {uint8_t(sixteen_bits ? 0xF8 : 0xFF),
                             uint8_t(sixteen_bits ? 0xFC : 0xFF),
                             uint8_t(sixteen_bits ? 0xF8 : 0xFF)};
    const int allowed = tolerance == 0 || !sixteen_bits ? tolerance : tolerance + 7;
    std::vector<uint32_t> row(static_cast<size_t>(width));
    int worst = 0;
    for (int32_t y = 0; y < height; ++y) {
      ASSERT_EQ(bitmap->GetLine(row.data(), y), 1);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* want = &rgba[size_t(4 * (width * y + x))];
        const uint32_t got = row[size_t(x)];
        ASSERT_EQ(got >> 24, want[3]) << x << "," << y;
        // Clear pixels have no colour to compare.
        if (want[3] == 0) continue;
        for (int c = 0; c < 3; ++c)
          worst =
              std::max(worst, std::abs(int((got >> (16 - 8 * c)) & 0xFF) - int(want[c] & kept[c])));
      }
    }
    EXPECT_LE(worst, allowed);
    image.ReleaseBitmap();
    image.DecVisible(&listener);
  }
  EXPECT_EQ(shown, (std::map<std::string, int>{{"bmp", 2}, {"ico", 1}, {"jpeg", 2}, {"wbmp", 1}}));
}

}  // namespace
