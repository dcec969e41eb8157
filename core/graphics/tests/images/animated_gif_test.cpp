// An animated GIF written with every disposal and transparent frames,
// decoded through the image manager and played frame by frame: each
// composed picture equals the one Pillow composes from the same file, and
// the peers' own animations equal ImageMagick's coalesced frames.
#include <gtest/gtest.h>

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

// The tests ask the ImageHandle for its state after RunDue, so notifications need no action; the
// listener serves as the identity that the handle's calls are made with.
struct QuietListener : ImageListener {
  void OnImageChanged() override {}
  void OnImageFailed(Status) override {}
};

class AnimatedGifTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
    MemoryBitmap::Install();
    Own<ImageDecodeScheduler> scheduler = ImageDecodeScheduler::Create(g_core.MainRouter());
    manager_.reset(ImageManagerImpl::Create(scheduler));
    ASSERT_NE(manager_, nullptr);
    // Registered under the same content type that the providers below report, which is how their
    // data reaches the GIF decoder.
    Own<ImageDecoderFactory> gif = MakeOwn<GifDecoderFactory>();
    ASSERT_EQ(manager_->RegisterFactory(gif, GifDecoderFactory::CONTENT_TYPE, true), STATUS_OK);
    manager_->SetCacheLimit(1 << 20, 0);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a fatal failure in SetUp, when manager_ may still be
    // null.
    if (manager_) {
      // With both limits at 0 nothing may stay in use, so a picture still held after a test is
      // reported here.
      manager_->SetCacheLimit(0, 0);
      EXPECT_EQ(manager_->BytesInUse(), 0);
    }
    // The manager was built on the core's router, so it goes before the fixture takes the core
    // down.
    manager_.reset();
    CoreFixture::TearDown();
  }
  Own<ImageManagerImpl> manager_;
};

TEST_F(AnimatedGifTest, ComposedFramesEqualPillows) {
  nimbo_testing::OneShotOracle pillow;
  ASSERT_TRUE(pillow.RunPython(ReadFile(std::string(NIMBO_TEST_DATA) + "/gif_animation.py"), {}))
      << pillow.Error();
  // The script prints hex words parted by white space: first the GIF file, then one RGBA picture
  // per frame.
  std::istringstream lines(pillow.Output());
  std::string hex;
  ASSERT_TRUE(lines >> hex);
  const std::vector<uint8_t> file = FromHex(hex);
  std::vector<std::vector<uint8_t>> expected;
  while (lines >> hex) expected.push_back(FromHex(hex));
  // Stops a short output from quietly shrinking the loops below.
  ASSERT_EQ(expected.size(), 8u);

  // In two parts, so the animation starts while the file is still arriving.
  TestImageProvider provider;
  provider.content_type = GifDecoderFactory::CONTENT_TYPE;
  const int32_t half = int32_t(file.size() / 2);
  provider.Arrive(file.data(), half);
  QuietListener listener;
  ImageHandle image = manager_->GetImageForProvider(&provider);
  // Made visible and run with half the file present, so decoding begins on incomplete data.
  ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
  RunDue();
  // The rest starts at half and is the size less half, so an odd last byte is not lost.
  provider.Arrive(file.data() + half, int32_t(file.size()) - half);
  // The provider is marked as loaded before OnLoadAll tells the image, and RunDue then lets the
  // remaining work finish.
  provider.SetLoaded();
  (void)image.OnLoadAll(&provider);
  RunDue();
  ASSERT_TRUE(image.IsFullyDecoded());
  ASSERT_FALSE(image.IsFailed());
  ASSERT_TRUE(image.IsAnimated());
  ASSERT_EQ(image.Width(), 6);
  ASSERT_EQ(image.Height(), 4);

  // Twice round: the second pass composes each picture again after looping.
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (size_t frame = 0; frame < expected.size(); ++frame) {
      // The delay and the picture belong to the current frame, so both are read before
      // AdvanceAnimation moves on.
      EXPECT_EQ(image.GetAnimationDelay(&listener), 5);
      PortBitmap* picture = image.GetBitmap(&listener);
      ASSERT_NE(picture, nullptr) << frame;
      ASSERT_EQ(picture->GetWidth(), 6);
      for (int32_t y = 0; y < 4; ++y) {
        uint32_t row[6];
        ASSERT_EQ(picture->GetLine(row, y), 1);
        for (int32_t x = 0; x < 6; ++x) {
          // Pillow's pictures are packed RGBA bytes, four to a pixel and six pixels to a row: x =
          // 2, y = 1 begins at byte 4 × (6 + 2) = 32.
          const uint8_t* want = &expected[frame][size_t(4 * (6 * y + x))];
          const uint32_t alpha = row[x] >> 24;
          // Transparent pixels have no colour to compare.
          const uint32_t got = alpha == 0 ? 0 : row[x];
          // Repacks the bytes into the bitmap's 0xAARRGGBB order: 10 20 30 FF becomes 0xFF102030.
          const uint32_t wanted = want[3] == 0 ? 0
                                               : uint32_t(want[3]) << 24 | uint32_t(want[0]) << 16 |
                                                     uint32_t(want[1]) << 8 | want[2];
          EXPECT_EQ(got, wanted) << "pass " << pass << " frame " << frame << " at " << x << ","
                                 << y;
        }
      }
      // Gives back the picture from GetBitmap before the animation moves to another frame.
      image.ReleaseBitmap();
      // Also expected to return 1 on the last frame, where it goes back to the first for the
      // second pass.
      EXPECT_EQ(image.AdvanceAnimation(&listener), 1);
    }
  }
  // Balances IncVisible while the listener is still alive.
  image.DecVisible(&listener);
}

// Animations as the peers write them compose, frame by frame, to
// ImageMagick's -coalesce pictures.
TEST_F(AnimatedGifTest, PeersAnimationsComposeToCoalescedFrames) {
  nimbo_testing::OneShotOracle peers;
  ASSERT_TRUE(peers.RunPython(ReadFile(std::string(NIMBO_TEST_DATA) + "/gif_coalesce.py"), {}))
      << peers.Error();
  std::istringstream lines(peers.Output());
  std::string hex;
  int32_t width = 0, height = 0, count = 0, files = 0;
  // Each file comes as its hex, width, height and frame count, followed by that many pictures,
  // which must all be read before the next header. The loop ends with the output.
  while (lines >> hex >> width >> height >> count) {
    SCOPED_TRACE(files);
    ++files;
    const std::vector<uint8_t> file = FromHex(hex);
    std::vector<std::vector<uint8_t>> expected(static_cast<size_t>(count));
    for (auto& frame : expected) {
      ASSERT_TRUE(lines >> hex);
      frame = FromHex(hex);
    }
    TestImageProvider provider;
    provider.content_type = GifDecoderFactory::CONTENT_TYPE;
    // The whole file arrives in a single piece here, so it has to fit the provider's buffer.
    ASSERT_LE(file.size(), size_t(TestImageProvider::CAPACITY));
    provider.Arrive(file.data(), int32_t(file.size()));
    provider.SetLoaded();
    QuietListener listener;
    ImageHandle image = manager_->GetImageForProvider(&provider);
    ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
    (void)image.OnLoadAll(&provider);
    RunDue();
    ASSERT_TRUE(image.IsFullyDecoded());
    ASSERT_TRUE(image.IsAnimated());
    ASSERT_EQ(image.Width(), width);
    ASSERT_EQ(image.Height(), height);
    // One row buffer, sized from the script's width; the width was checked against the image just
    // above, so GetLine has room for a full line.
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (size_t frame = 0; frame < expected.size(); ++frame) {
      PortBitmap* picture = image.GetBitmap(&listener);
      ASSERT_NE(picture, nullptr) << frame;
      for (int32_t y = 0; y < height; ++y) {
        ASSERT_EQ(picture->GetLine(row.data(), y), 1);
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t* want = &expected[frame][size_t(4 * (width * y + x))];
          // Transparent pixels have no colour to compare.
          const uint32_t got = row[size_t(x)] >> 24 == 0 ? 0 : row[size_t(x)];
          const uint32_t wanted = want[3] == 0 ? 0
                                               : uint32_t(want[3]) << 24 | uint32_t(want[0]) << 16 |
                                                     uint32_t(want[1]) << 8 | want[2];
          EXPECT_EQ(got, wanted) << "frame " << frame << " at " << x << "," << y;
        }
      }
      image.ReleaseBitmap();
      (void)image.AdvanceAnimation(&listener);
    }
    image.DecVisible(&listener);
  }
  // Without this count, a script that printed nothing would pass with no picture compared.
  EXPECT_EQ(files, 2);
}

}  // namespace
