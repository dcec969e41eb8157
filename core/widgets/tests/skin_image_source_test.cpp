// Skin images through the image manager: the source hands over a whole
// file at once, the pixels equal those of the skin's own PNG decoder, bad
// bytes decode to nothing, and no image is left behind in the manager.
#include "core/widgets/skin/skin_image_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/decoders/png_image_decoder.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_factories.h"
#include "core/graphics/images/image_manager.h"
#include "core/port/port_bitmap.h"
#include "core/widgets/skin/skin_file.h"
#include "core/widgets/tests/skin_fixture.h"

namespace widgets_test {
namespace {

using skin_test::MakePng;

// Adds an image manager with one PNG factory to the base fixture, whose decoder and ui members the
// tests use as well. Each test gets a manager of its own, so no image carries over from one test
// to the next.
class SkinImageSourceTest : public skin_test::SkinFixture {
 protected:
  void SetUp() override {
    SkinFixture::SetUp();
    // The maker is static state shared by the whole program, so it is set before the factory is
    // put to use and set back to null in TearDown.
    PngDecoderFactory::SetDecoderMaker(&PngImageDecoder::Make);
    // Create is handed an empty Own, so this manager works with no decode scheduler.
    Own<ImageDecodeScheduler> none;
    manager.reset(ImageManagerImpl::Create(none));
    ASSERT_NE(manager, nullptr);
    Own<ImageDecoderFactory> png = MakeOwn<PngDecoderFactory>();
    ASSERT_EQ(manager->RegisterFactory(png, PngDecoderFactory::CONTENT_TYPE, true), STATUS_OK);
    manager->SetCacheLimit(1 << 20, 0);
  }
  void TearDown() override {
    // The manager goes first because its PNG factory relies on the maker that the next line
    // clears; the base fixture comes down last, in the reverse of SetUp.
    manager.reset();
    PngDecoderFactory::SetDecoderMaker(nullptr);
    SkinFixture::TearDown();
  }
  // Adds up the manager's lists 0 to 4, so an image stranded in one of them shows as a count above
  // 0. If the manager gained a list, this bound would have to grow with it.
  int32_t ImagesInManager() const {
    int32_t count = 0;
    for (int32_t list = 0; list < 5; ++list) count += manager->ListCount(list);
    return count;
  }
  // Copies the bitmap row by row into one vector, with row y starting at y * width: a 3 x 2 bitmap
  // gives six values, the second row from index 3. GetLine has to answer 1 for each row.
  static std::vector<uint32_t> Pixels(PortBitmap* bitmap) {
    std::vector<uint32_t> out(static_cast<size_t>(bitmap->GetWidth() * bitmap->GetHeight()));
    for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
      EXPECT_EQ(bitmap->GetLine(out.data() + y * bitmap->GetWidth(), y), 1);
    }
    return out;
  }

  // The tests pass get() to their decoders, which are locals of the test body and so are gone
  // before TearDown resets this.
  Own<ImageManagerImpl> manager;
};

// Walks one source through its whole life: fill, read, consume in part, consume too much, rewind
// and release. GetData answers STATUS_OK at each step, so an empty source shows by length 0 and
// not by an error.
TEST_F(SkinImageSourceTest, TheSourceGivesEveryByteAtOnceAndNamesNoType) {
  SkinImageSource source;
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(source.SetData(bytes, 5), STATUS_OK);
  EXPECT_EQ(source.DetectType(bytes, 5), -1);
  EXPECT_TRUE(source.IsLoaded());
  const uint8_t* data = nullptr;
  int32_t length = 0;
  // Starts as true so that the false expected below must have been written by GetData.
  bool more = true;
  ASSERT_EQ(source.GetData(&data, &length, &more), STATUS_OK);
  EXPECT_EQ(length, 5);
  EXPECT_FALSE(more);
  // Consuming 3 of the 5 bytes leaves 2, and the next read starts at bytes[3], which is 4.
  source.Consume(3);
  ASSERT_EQ(source.GetData(&data, &length, &more), STATUS_OK);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(data[0], 4);
  source.Consume(10);  // never past the end
  ASSERT_EQ(source.GetData(&data, &length, &more), STATUS_OK);
  EXPECT_EQ(length, 0);
  // Rewind brings back all 5 bytes without another SetData, so consuming moves a position and
  // discards nothing.
  source.Rewind();
  ASSERT_EQ(source.GetData(&data, &length, &more), STATUS_OK);
  EXPECT_EQ(length, 5);
  source.Release();
  ASSERT_EQ(source.GetData(&data, &length, &more), STATUS_OK);
  EXPECT_EQ(length, 0);
}

// Decodes the same PNG bytes by both routes and compares size and pixels. The samples cover a
// single pixel, a mix of full, partial and zero alpha, and a one-row image of a single colour.
TEST_F(SkinImageSourceTest, ManagerDecodesEqualTheSkinsOwnPngDecoder) {
  const std::string cases[] = {
      MakePng(1, 1, {0xFF102030}),
      MakePng(3, 2, {0xFF000000, 0x80FF0000, 0x00000000, 0xFFFFFFFF, 0x4000FF00, 0xC00000FF}),
      MakePng(16, 1, std::vector<uint32_t>(16, 0xFF808080)),
  };
  ImageManagerSkinDecoder through_manager(manager.get());
  for (const std::string& png : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(png.data());
    const int32_t length = static_cast<int32_t>(png.size());
    PortBitmap* direct = nullptr;
    PortBitmap* managed = nullptr;
    ASSERT_EQ(decoder.Decode(bytes, length, &direct), STATUS_OK);
    ASSERT_EQ(through_manager.Decode(bytes, length, &managed), STATUS_OK);
    // Decode leaves its bitmap to the caller, so both are owned from here on and freed at the end
    // of each round.
    Own<PortBitmap> a(direct), b(managed);
    EXPECT_EQ(b->GetWidth(), a->GetWidth());
    EXPECT_EQ(b->GetHeight(), a->GetHeight());
    std::vector<uint32_t> want = Pixels(a.get()), got = Pixels(b.get());
    // A clear pixel has no colour to compare.
    for (uint32_t* p : {want.data(), got.data()}) {
      // The top byte is alpha. 0x00FFFFFF and 0x00000000 would both become 0 here, while
      // 0x4000FF00 has alpha 0x40 and stays as it is.
      for (size_t i = 0; i < want.size(); ++i) p[i] = p[i] >> 24 == 0 ? 0 : p[i];
    }
    EXPECT_EQ(got, want);
    // Counted while the decoded bitmap is still alive, so the bitmap has to be independent of the
    // manager's own image.
    EXPECT_EQ(ImagesInManager(), 0);
  }
}

// Three ways to fail, each with the same answer: STATUS_ERROR, a null bitmap and an empty manager.
// The last case passes a valid PNG, so there the null manager alone causes the error.
TEST_F(SkinImageSourceTest, BadBytesAndNoManagerDecodeToNothing) {
  const std::string png = MakePng(2, 2, std::vector<uint32_t>(4, 0xFF00FF00));
  struct Case {
    std::string bytes;
    bool with_manager;
  } cases[] = {
      {"not an image at all", true},
      {png.substr(0, png.size() / 2), true},  // cut short
      {png, false},
  };
  for (const Case& c : cases) {
    ImageManagerSkinDecoder through_manager(c.with_manager ? manager.get() : nullptr);
    // A non-null start value, never dereferenced, so that the null check below proves Decode
    // clears the pointer on failure.
    PortBitmap* out = reinterpret_cast<PortBitmap*>(&through_manager);
    EXPECT_EQ(through_manager.Decode(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                     static_cast<int32_t>(c.bytes.size()), &out),
              STATUS_ERROR)
        << c.bytes.size();
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ImagesInManager(), 0);
  }
}

// Runs the decoder from inside a SkinFile, from the storage entry to the finished bitmap. The
// result stays with the file, so the test does not delete it.
TEST_F(SkinImageSourceTest, ASkinFileLoadsItsImagesThroughTheManager) {
  ImageManagerSkinDecoder through_manager(manager.get());
  SkinFile file(&through_manager, &ui);
  ASSERT_EQ(
      file.Open(skin_test::PlainStorage({{"skin.ini", "[Box]\nTile Center = box.png\n"},
                                         {"box.png", skin_test::SolidPng(4, 3, 0xFF123456)}})),
      STATUS_OK);
  PortBitmap* image = file.LoadImage("box.png", false, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 4);
  EXPECT_EQ(image->GetHeight(), 3);
  EXPECT_EQ(Pixels(image), std::vector<uint32_t>(12, 0xFF123456));
  // The same pointer comes back, not an equal copy, so callers of LoadImage share one bitmap.
  EXPECT_EQ(file.LoadImage("box.png", false, 0), image);  // cached
  EXPECT_EQ(ImagesInManager(), 0);
}

// A failed allocation has to come out as STATUS_NO_MEMORY with a null bitmap, and not as the plain
// STATUS_ERROR that bad bytes give.
TEST_F(SkinImageSourceTest, OutOfMemoryAnswersMinusTwoAndLeavesNothing) {
  const std::string png = MakePng(3, 3, std::vector<uint32_t>(9, 0xFF336699));
  ImageManagerSkinDecoder through_manager(manager.get());
  {
    // The manager's tables grow on first use and stay.
    PortBitmap* warm = nullptr;
    ASSERT_EQ(through_manager.Decode(reinterpret_cast<const uint8_t*>(png.data()),
                                     static_cast<int32_t>(png.size()), &warm),
              STATUS_OK);
    Own<PortBitmap> owned(warm);
  }
  // Taken after the warm-up decode and after its bitmap is freed; otherwise the lasting growth of
  // the tables would look like a leak at the end.
  const size_t before = CoreAllocator::BytesInUse();
  const uint64_t failures = SweepAllocationFailures([&] {
    PortBitmap* out = nullptr;
    const Status status = through_manager.Decode(reinterpret_cast<const uint8_t*>(png.data()),
                                                 static_cast<int32_t>(png.size()), &out);
    // Frees the bitmap of a run that succeeds, so that the byte count can return to its starting
    // value; after a failed run it holds null.
    Own<PortBitmap> owned(out);
    if (status.IsOk()) {
      EXPECT_NE(out, nullptr);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(ImagesInManager(), 0);
  });
  // With no failure at all the sweep would have tested nothing.
  EXPECT_GT(failures, 0u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
}  // namespace widgets_test
