// Shared images over the scripted format: decode-while-visible, the header
// peek and its failures, filing and purging under the cache limit, the
// frame builder's rows and size rule, and out-of-memory paths that leave no
// bytes or bitmaps behind.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_frame_builder.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/scripted_image_decoder.h"
#include "core/graphics/testing/test_bitmap_helpers.h"

namespace {

// Full red. Stored in a 16-bit RGB565 bitmap it reads back as F80000, because red keeps five bits;
// tests that expect RED itself use another format.
constexpr uint32_t RED = 0xFFFF0000u;
// The tag of the scripted format followed by width and height, one byte each.
constexpr uint8_t HEADER_4X3[] = {'S', 'C', 'R', '1', 4, 3};
// The scripts carry their own row colours, so these bytes matter for how many have arrived.
constexpr uint8_t ROWS[] = {1, 2, 3};

// An opaque 24-bit frame; position, interlacing and palette keep their defaults unless a test sets
// them.
ImageFrameInfo Frame(int32_t width, int32_t height) {
  ImageFrameInfo info;
  info.width = width;
  info.height = height;
  info.bitsPerPixel = 24;
  return info;
}

// Scripts hold this by address, so it lives at namespace scope.
const ImageFrameInfo FRAME_4X3 = Frame(4, 3);
// Size and frame with the header, one row per byte after it.
const ScriptStep STILL_4X3[] = {
    {6, ScriptKind::SIZE, 4, 3},       {6, ScriptKind::FRAME, 0, 0, 0, &FRAME_4X3},
    {7, ScriptKind::ROW, 0, 1, int32_t(RED)}, {8, ScriptKind::ROW, 1, 1, int32_t(RED)},
    {9, ScriptKind::ROW, 2, 1, int32_t(RED)}, {9, ScriptKind::DONE},
};

// Counts changes, keeps the last failure, and can take a listener away in the middle of a
// notification, which is how the tests reach the case of a listener list changing while it is
// walked.
struct CountingListener : ImageListener {
  void OnImageChanged() override {
    ++changed;
    // Needs image to be set as well. The field is cleared afterwards, so the removal happens once
    // even if more changes follow.
    if (remove_from && image) image->DecVisible(remove_from);
    remove_from = nullptr;
  }
  void OnImageFailed(Status status) override { failed = status; }
  int changed = 0;
  Status failed = STATUS_OK;
  ImageHandle* image = nullptr;
  ImageListener* remove_from = nullptr;  // removed on the next change
};

// Sets up a manager with the scripted decoder as its one registered format. The raw factory_
// pointer lets tests change the script or read counters after registration, and TearDown checks
// that lists, bytes and bitmaps are all back to nothing.
class ImageDataTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
    Own<ImageDecodeScheduler> scheduler = ImageDecodeScheduler::Create(g_core.MainRouter());
    ASSERT_NE(scheduler, nullptr);
    manager_.reset(ImageManagerImpl::Create(scheduler));
    ASSERT_NE(manager_, nullptr);
    Own<ImageDecoderFactory> factory = MakeOwn<ScriptedDecoderFactory>();
    factory_ = static_cast<ScriptedDecoderFactory*>(factory.get());
    // 6 is the number of steps in STILL_4X3.
    factory_->SetScript(STILL_4X3, 6);
    ASSERT_EQ(manager_->RegisterFactory(factory, ScriptedDecoderFactory::CONTENT_TYPE, true), STATUS_OK);
    manager_->SetCacheLimit(1 << 20, 0);
    bitmaps_ = MemoryBitmap::Live();
  }
  void TearDown() override {
    ExpectNothingLeft();
    manager_.reset();
    CoreFixture::TearDown();
  }
  // Once a test's images are released nothing of them stays.
  void ExpectNothingLeft() {
    // TearDown also runs when an ASSERT stopped SetUp early, and then there may be no manager to
    // ask.
    if (!manager_) return;
    EXPECT_EQ(manager_->BytesInUse(), 0);
    // As used in these tests, list 4 holds images queued for decoding, list 0 hidden but decoded
    // ones and list 2 those reduced to their size.
    for (int32_t list = 0; list < 5; ++list) EXPECT_EQ(manager_->ListCount(list), 0) << "list " << list;
    EXPECT_EQ(MemoryBitmap::Live(), bitmaps_);
  }
  // 6 header bytes and 3 row bytes make the 9 that the script's DONE step waits for, and the load
  // is marked finished.
  static void ArriveAll(TestImageProvider* provider) {
    provider->Arrive(HEADER_4X3, 6);
    provider->Arrive(ROWS, 3);
    provider->SetLoaded();
  }
  // The buffer holds 256 pixels and GetLine fills it with a row, so the bitmap must not be wider;
  // the widest one read here is 20.
  static uint32_t Pixel(PortBitmap* bitmap, int32_t x, int32_t y) {
    uint32_t row[256];
    EXPECT_EQ(bitmap->GetLine(row, y), 1);
    return row[x];
  }

  Own<ImageManagerImpl> manager_;
  ScriptedDecoderFactory* factory_ = nullptr;
  int64_t bitmaps_ = 0;
};

TEST_F(ImageDataTest, EmptyHandleAnswersAsAnImageThatKnowsNothing) {
  ImageHandle empty;
  CountingListener listener;
  // Start at 5, so the check for 0 proves that GetOffset really writes both values.
  int32_t x = 5, y = 5;
  empty.GetOffset(&x, &y);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(empty.IsTransparent());
  EXPECT_TRUE(empty.IsInterlaced());
  // The OR is 0 only if each value is 0. An empty handle has a delay of 0, not the -1 of an
  // animation that is waiting.
  EXPECT_EQ(x | y | empty.Width() | empty.Height() | empty.GetLastDecodedLine() | empty.GetFirstDecodedLine() |
                empty.BitsPerPixel() | empty.GetAnimationDelay(&listener) | empty.AdvanceAnimation(&listener),
            0);
  EXPECT_FALSE(empty.IsFullyDecoded() || empty.IsFailed() || empty.IsNoMemory() || empty.IsColorFill() ||
               empty.IsBottomUp() || empty.IsAnimated());
  EXPECT_EQ(empty.IncVisible(&listener), STATUS_OK);
  EXPECT_EQ(empty.GetBitmap(&listener), nullptr);
  EXPECT_EQ(empty.GetEffectBitmap(1, 1, &listener), nullptr);
  EXPECT_EQ(empty.GetTileBitmap(&listener, 10, 10), nullptr);
  EXPECT_EQ(empty.GetEffectTileBitmap(1, 1, 2, 2), nullptr);
  EXPECT_TRUE(empty.GetAnimationUpdateRect(&listener).IsEmpty());
  EXPECT_EQ(empty.OnMoreData(nullptr), 0);
  EXPECT_EQ(empty.OnLoadAll(nullptr), 0);
  EXPECT_TRUE(manager_->GetColorFillImage().IsColorFill());
  EXPECT_TRUE(manager_->GetColorFillImage().IsFullyDecoded());
}

TEST_F(ImageDataTest, UnshownImageLearnsOnlyItsSize) {
  TestImageProvider provider;
  ArriveAll(&provider);
  {
    ImageHandle image = manager_->GetImageForProvider(&provider);
    ImageHandle again = manager_->GetImageForProvider(&provider);
    // Both handles must share one image, since the provider is the key under which it is filed.
    EXPECT_EQ(image.Rep(), again.Rep());
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(image.GetBitmap(nullptr), nullptr);
    EXPECT_EQ(image.OnLoadAll(&provider), 0);  // still nobody shows it
    // Width and height came from the header peek, which needs no decoder.
    EXPECT_EQ(factory_->decoders_made, 0);
    EXPECT_EQ(manager_->BytesInUse(), 0);
    // The peek must not consume bytes, because a later decode starts from the first one.
    EXPECT_EQ(provider.Position(), 0);
  }
  // With both handles gone, an image that was never decoded is not kept for its provider.
  EXPECT_EQ(manager_->FindImage(&provider), nullptr);
}

TEST_F(ImageDataTest, ShownImageDecodesInTheBackgroundAndPurgesWhenHidden) {
  TestImageProvider provider;
  ArriveAll(&provider);
  CountingListener first, second;
  {
    ImageHandle image = manager_->GetImageForProvider(&provider);
    ASSERT_EQ(image.IncVisible(&first), STATUS_OK);
    EXPECT_EQ(manager_->ListCount(4), 1);
    ASSERT_EQ(image.IncVisible(&second), STATUS_OK);
    EXPECT_EQ(manager_->ListCount(4), 1);  // a second listener queues nothing
    // Runs the queued decode; up to here the listeners have been registered but nothing is
    // decoded.
    RunDue();
    EXPECT_TRUE(image.IsFullyDecoded());
    EXPECT_EQ(manager_->ListCount(4), 0);
    EXPECT_GT(first.changed, 0);
    // Both joined before the first step, so each must have heard of every one.
    EXPECT_EQ(first.changed, second.changed);
    EXPECT_EQ(manager_->BytesInUse(), PortBitmap::GetByteCount(4, 3, false, false, false));
    // This is one past the last row: 3 for rows 0 to 2.
    EXPECT_EQ(image.GetLastDecodedLine(), 3);
    PortBitmap* bitmap = image.GetBitmap(&first);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Pixel(bitmap, 3, 2), 0xFFF80000u);  // red through RGB565
    image.ReleaseBitmap();

    image.DecVisible(&first);
    image.DecVisible(&second);
    EXPECT_EQ(manager_->ListCount(0), 1);  // hidden, still decoded
    // Purging frees the pixels but keeps the image and its size, so the handle stays usable.
    manager_->SetCacheLimit(0, 0);
    EXPECT_EQ(manager_->BytesInUse(), 0);
    EXPECT_FALSE(image.IsFullyDecoded());
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.GetBitmap(nullptr), nullptr);
    EXPECT_EQ(manager_->ListCount(2), 1);
  }
}

TEST_F(ImageDataTest, LastListenerLeavingAHalfDecodedImageLeavesItsSize) {
  TestImageProvider provider;
  provider.Arrive(HEADER_4X3, 6);
  // 7 bytes in all: enough for the size, the frame and row 0.
  provider.Arrive(ROWS, 1);
  CountingListener listener;
  ImageHandle image = manager_->GetImageForProvider(&provider);
  ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
  RunDue();
  EXPECT_EQ(image.GetLastDecodedLine(), 1);
  EXPECT_FALSE(image.IsFullyDecoded());
  EXPECT_EQ(manager_->ListCount(4), 0);  // loading: the next data continues, not the queue
  image.DecVisible(&listener);
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(image.Height(), 3);
  // Half a bitmap is of no use once nobody watches, so it is dropped at once and not kept in the
  // cache as a complete one would be.
  EXPECT_EQ(image.GetBitmap(nullptr), nullptr);
  EXPECT_EQ(manager_->BytesInUse(), 0);
  // The provider is set back to the start, since the next decode begins again with the header.
  EXPECT_EQ(provider.Position(), 0);

  provider.Arrive(ROWS + 1, 2);
  provider.SetLoaded();
  ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
  // Decodes within the call, without waiting for the scheduler.
  EXPECT_EQ(image.OnLoadAll(&provider), 0);
  EXPECT_TRUE(image.IsFullyDecoded());
  EXPECT_EQ(factory_->decoders_made, 2);  // again from the first byte
  EXPECT_EQ(image.GetLastDecodedLine(), 3);
  image.DecVisible(&listener);
  manager_->SetCacheLimit(0, 0);
}

TEST_F(ImageDataTest, HeaderPeekFailures) {
  struct Case {
    const char* data;
    int32_t announced;
    bool loaded, refuse;
    uint32_t flags;
  } cases[] = {
      {"", 90, true, false, IMAGE_UNKNOWN_FORMAT},                     // the load ended without data
      {"", 90, false, false, 0},                                       // still waiting
      {"SCR1\x04\x03", 90, false, true, IMAGE_TYPE_KNOWN | IMAGE_BAD_SIZE},  // the peek refuses the header
      {"SCR1\x04", 90, false, false, IMAGE_TYPE_KNOWN},                // more bytes needed
      {"<html>text</html>", 90, true, false, IMAGE_UNKNOWN_FORMAT},
      {"SCR1\x04\x03", 32, false, false, IMAGE_TYPE_KNOWN},            // announced wrongly: sniffed
      {"SC", 32, false, false, 0},
  };
  for (const Case& c : cases) {
    TestImageProvider provider;
    provider.ArriveText(c.data);
    provider.content_type = c.announced;
    if (c.loaded) provider.SetLoaded();
    factory_->refuse_size = c.refuse;
    ImageHandle image = manager_->GetImageForProvider(&provider);
    ASSERT_FALSE(image.IsEmpty());
    // Compares the complete flag set, so a stray extra flag fails as well.
    EXPECT_EQ(image.Rep()->Flags(), c.flags) << c.data;
    if (c.flags & IMAGE_TYPE_KNOWN) {
      // Once the format is recognised, the provider carries the right type, even if it announced
      // another.
      EXPECT_EQ(provider.content_type, 90);
    }
  }
  // The factory is shared by the whole test, so the refusal must be off before the next image.
  factory_->refuse_size = false;

  // A zero size the peek accepts fails once the data is complete.
  TestImageProvider provider;
  // The data contains a zero byte, so it is passed with an explicit length; as text it would end
  // after SCR1.
  provider.Arrive(reinterpret_cast<const uint8_t*>("SCR1\0\3"), 6);
  ImageHandle image = manager_->GetImageForProvider(&provider);
  // While loading goes on, a zero size is not yet taken as a failure.
  EXPECT_FALSE(image.IsFailed());
  provider.SetLoaded();
  image.PeekImageDimension();
  EXPECT_EQ(image.Rep()->Flags() & IMAGE_BAD_SIZE, IMAGE_BAD_SIZE);
}

TEST_F(ImageDataTest, LockedImageIsNeverPurged) {
  TestImageProvider provider;
  ArriveAll(&provider);
  CountingListener listener;
  ImageHandle image = manager_->GetImageForProvider(&provider);
  ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
  RunDue();
  // Taking the bitmap locks the image until ReleaseBitmap.
  ASSERT_NE(image.GetBitmap(&listener), nullptr);
  // No listener is left now, so the lock alone stands between the image and the purge.
  image.DecVisible(&listener);
  manager_->SetCacheLimit(0, 1);
  EXPECT_TRUE(image.IsFullyDecoded());
  EXPECT_GT(manager_->BytesInUse(), 0);
  image.ReleaseBitmap();
  // The same limit again, this time without a lock, and the image goes.
  manager_->SetCacheLimit(0, 1);
  EXPECT_EQ(manager_->BytesInUse(), 0);
}

TEST_F(ImageDataTest, ListenersMayLeaveWhileTold) {
  TestImageProvider provider;
  ArriveAll(&provider);
  ImageHandle image = manager_->GetImageForProvider(&provider);
  CountingListener leaving, other, last;
  leaving.image = other.image = &image;
  ASSERT_EQ(image.IncVisible(&leaving), STATUS_OK);
  ASSERT_EQ(image.IncVisible(&other), STATUS_OK);
  ASSERT_EQ(image.IncVisible(&last), STATUS_OK);
  leaving.remove_from = &leaving;  // itself
  other.remove_from = &last;       // the one after it in the walk
  // Traced for one change: leaving is told and removes itself, other is told and removes last, and
  // last is never reached. So leaving counts 1 and last 0, although more steps follow.
  EXPECT_EQ(image.OnLoadAll(&provider), 0);
  EXPECT_EQ(leaving.changed, 1);
  EXPECT_EQ(last.changed, 0);
  EXPECT_TRUE(image.IsFullyDecoded());
  // The one listener still registered at this point.
  image.DecVisible(&other);

  // The only listener leaving inside a step ends the pass after the step.
  TestImageProvider half;
  half.Arrive(HEADER_4X3, 6);
  half.Arrive(ROWS, 1);
  ImageHandle second = manager_->GetImageForProvider(&half);
  CountingListener alone;
  alone.image = &second;
  alone.remove_from = &alone;
  ASSERT_EQ(second.IncVisible(&alone), STATUS_OK);
  EXPECT_EQ(second.OnMoreData(&half), 0);
  EXPECT_EQ(alone.changed, 1);
  // With nobody left to decode for, the builder is dropped, but only after the step that called
  // the listener has returned.
  EXPECT_EQ(second.Rep()->Builder(), nullptr);
  EXPECT_EQ(second.Width(), 4);
  EXPECT_EQ(second.GetBitmap(nullptr), nullptr);
  manager_->SetCacheLimit(0, 0);
}

TEST_F(ImageDataTest, ProviderGoingAwayLeavesTheSharedImageItsPixels) {
  CountingListener listener;
  // Declared outside the block so that the image outlives its provider.
  ImageHandle kept;
  {
    TestImageProvider provider;
    ArriveAll(&provider);
    ImageHandle image = manager_->GetImageForProvider(&provider);
    ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
    EXPECT_EQ(image.OnLoadAll(&provider), 0);
    kept = image;
    // Has to happen while the provider still exists; otherwise the image would keep a pointer to a
    // destroyed object.
    kept.Rep()->ForgetProvider();
    EXPECT_EQ(manager_->FindImage(&provider), nullptr);
  }
  EXPECT_TRUE(kept.IsFullyDecoded());
  EXPECT_EQ(kept.Rep()->Provider(), nullptr);
  EXPECT_NE(kept.GetBitmap(&listener), nullptr);
  kept.ReleaseBitmap();
  manager_->DecodePending();  // nothing pending reads the gone provider
  kept.DecVisible(&listener);
  // Without a provider there is nothing to peek at, so the call must leave the image as it is.
  kept.PeekImageDimension();
  manager_->SetCacheLimit(0, 0);
  EXPECT_EQ(kept.Width(), 4);
}

TEST_F(ImageDataTest, RowsAfterAReplacedBitmapGoToTheNewOne) {
  TestImageProvider provider;
  provider.Arrive(HEADER_4X3, 6);
  provider.Arrive(ROWS, 1);
  CountingListener listener;
  ImageHandle image = manager_->GetImageForProvider(&provider);
  ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
  EXPECT_EQ(image.OnMoreData(&provider), 0);
  ASSERT_EQ(image.GetLastDecodedLine(), 1);
  // A bitmap with alpha, so full red survives unchanged; this also tells it from the RGB565 bitmap
  // it replaces.
  Own<MemoryBitmap> replacement = MemoryBitmap::Make(4, 3, true, false, 0, false);
  // Remembered before release() gives up ownership, to prove later that the image still uses this
  // very bitmap.
  PortBitmap* fresh = replacement.get();
  EXPECT_TRUE(image.ReplaceBitmap(replacement.release()));
  provider.Arrive(ROWS + 1, 2);
  provider.SetLoaded();
  EXPECT_EQ(image.OnLoadAll(&provider), 0);
  EXPECT_TRUE(image.IsFullyDecoded());
  ASSERT_EQ(image.GetBitmap(&listener), fresh);
  // Row 2 arrived after the exchange, so finding it here shows that the builder did not go on
  // writing to the old bitmap.
  EXPECT_EQ(Pixel(fresh, 0, 2), RED);
  image.ReleaseBitmap();
  image.DecVisible(&listener);
  manager_->SetCacheLimit(0, 0);
}

TEST_F(ImageDataTest, StillImagesTileAndTakeEffectsOnTheirTiles) {
  TestBitmapHelpers helpers;
  TestImageProvider provider;
  ArriveAll(&provider);
  CountingListener listener;
  ImageHandle image = manager_->GetImageForProvider(&provider);
  ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
  EXPECT_EQ(image.OnLoadAll(&provider), 0);
  // Tiles consist of whole copies of the 4 x 3 image. A height of 5 is rounded up to 2 copies, or
  // 6, while the width stops at 16 copies, or 64, well short of the 200 asked for.
  PortBitmap* tile = image.GetTileBitmap(&listener, 200, 5);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->GetWidth(), 64);
  EXPECT_EQ(tile->GetHeight(), 6);
  PortBitmap* effect_tile = image.GetEffectTileBitmap(1, 50, 5, 5);  // 20 x 15: the kept tile is not tall enough
  ASSERT_NE(effect_tile, nullptr);
  EXPECT_EQ(effect_tile->GetWidth(), 20);
  EXPECT_EQ(effect_tile->GetHeight(), 15);
  // The test effect inverts the colour bits and leaves alpha alone. Pixel (17, 14) lies in the
  // last copy both across and down, so the whole tile must be filled.
  EXPECT_EQ(Pixel(effect_tile, 17, 14), 0xFFF80000u ^ 0x00FFFFFFu);
  // Asking again with the same values must return the kept tile, not build another.
  EXPECT_EQ(image.GetEffectTileBitmap(1, 50, 5, 5), effect_tile);
  PortBitmap* bitmap = image.GetBitmap(&listener);
  EXPECT_EQ(image.GetEffectBitmap(0, 0, &listener), bitmap);  // not the tile's copy
  // Two releases, because GetBitmap and GetEffectBitmap each handed out the same bitmap.
  image.ReleaseBitmap();
  image.ReleaseBitmap();
  image.ReleaseEffectTileBitmap();
  image.ReleaseTileBitmap();
  image.DecVisible(&listener);
  manager_->SetCacheLimit(0, 0);
}

// In pixels, 2^28 passes and 2^29 does not; 16383 x 16383 stays just below 2^28. The 16384 x 65536
// case is 2^30 pixels, which at four bytes each is 2^32 bytes and would wrap to 0 in 32 bits. Zero
// and negative sides are refused.
TEST_F(ImageDataTest, FrameSizeRule) {
  struct Case {
    int32_t width, height;
    bool allowed;
  } cases[] = {{16383, 16383, true}, {16384, 65536, false}, {20000, 20, true}, {0, 5, false},
               {5, -1, false},       {1 << 28, 1, true},    {1 << 28, 2, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(ImageFrameBuilder::PassesSizeRule(c.width, c.height), c.allowed) << c.width << "x" << c.height;
  }
  // The limits are global to the process, so they are saved here and put back at the end for the
  // tests that follow.
  const size_t heap = CoreAllocator::HeapLimit(), allocation = CoreAllocator::AllocationLimit();
  CoreAllocator::SetLimits(64 << 20, allocation);
  // 4096 x 4096 pixels at four bytes are exactly 64 MiB and still fit; one more column adds 16 KiB
  // and does not.
  EXPECT_TRUE(ImageFrameBuilder::IsFrameSizeAllowed(4096, 4096));
  EXPECT_FALSE(ImageFrameBuilder::IsFrameSizeAllowed(4097, 4096));
  CoreAllocator::SetLimits(heap, allocation);
}

TEST_F(ImageDataTest, FrameBuilderRowsAndFailures) {
  ImageFrameInfo interlaced = Frame(4, 16);
  interlaced.interlaced = 1;
  ImageFrameInfo bottom_up = Frame(4, 3);
  bottom_up.bottomUp = 1;
  // 2^30 pixels, refused by the size rule before any bitmap is made.
  ImageFrameInfo huge = Frame(16384, 65536);
  // Three bytes an entry, so 9 bytes for a paletteCount of 3. The frame info keeps a pointer, so
  // the table must outlive the decode.
  static const uint8_t palette[9] = {0, 0, 0, 255, 0, 0, 0, 255, 0};
  ImageFrameInfo indexed = Frame(4, 3);
  indexed.palette = palette;
  indexed.paletteCount = 3;
  // The first interlace pass sends row 0 to stand for 8 lines, hence a last line of 8 after a
  // single row. Without a DONE step the image never counts as fully decoded.
  const ScriptStep interlace_steps[] = {{6, ScriptKind::SIZE, 4, 16},
                                        {6, ScriptKind::FRAME, 0, 0, 0, &interlaced},
                                        {7, ScriptKind::ROW, 0, 8, int32_t(RED)}};
  const ScriptStep bottom_up_steps[] = {{6, ScriptKind::SIZE, 4, 3},
                                        {6, ScriptKind::FRAME, 0, 0, 0, &bottom_up},
                                        {7, ScriptKind::ROW, 2, 1, int32_t(RED)},
                                        {8, ScriptKind::ROW, 1, 1, int32_t(RED)}};
  // The failure comes when all 3 rows are in, so the image counts as fully decoded and keeps its
  // pixels, with the error flag beside it.
  const ScriptStep error_after_rows[] = {
      {6, ScriptKind::SIZE, 4, 3},       {6, ScriptKind::FRAME, 0, 0, 0, &FRAME_4X3},
      {7, ScriptKind::ROW, 0, 3, int32_t(RED)}, {7, ScriptKind::FAIL, -1}};
  const ScriptStep too_large[] = {{6, ScriptKind::FRAME, 0, 0, 0, &huge}};
  const ScriptStep palette_rows[] = {{6, ScriptKind::SIZE, 4, 3},
                                     {6, ScriptKind::FRAME, 0, 0, 0, &indexed},
                                     {7, ScriptKind::ROW, 0, 3, 1},
                                     {7, ScriptKind::DONE}};
  // One script and the state it must end in. A pixel of 0 means that no bitmap may exist, and the
  // loop then checks the failure report instead.
  struct Case {
    const char* name;
    const ScriptStep* steps;
    int32_t count;
    bool indexed_rows;
    uint32_t flags;
    int32_t first_line, last_line;
    uint32_t pixel;  // at (1, 1), when a bitmap is there
  } cases[] = {
      {"interlace pass", interlace_steps, 3, false, IMAGE_TYPE_KNOWN | IMAGE_DATA_CONSUMED, 0, 8, 0xFFF80000u},
      {"bottom-up", bottom_up_steps, 4, false, IMAGE_TYPE_KNOWN | IMAGE_DATA_CONSUMED, 2, 3, 0xFFF80000u},
      {"error after the rows", error_after_rows, 4, false,
       IMAGE_TYPE_KNOWN | IMAGE_FULLY_DECODED | IMAGE_DECODE_ERROR, 0, 3, 0xFFF80000u},
      {"too large a frame", too_large, 1, false, IMAGE_TYPE_KNOWN | IMAGE_DECODE_ERROR | IMAGE_DATA_CONSUMED, 0, 0,
       0},
      {"palette", palette_rows, 4, true, IMAGE_TYPE_KNOWN | IMAGE_FULLY_DECODED | IMAGE_DATA_CONSUMED, 0, 3,
       0xFFFF0000u},
  };
  for (const Case& c : cases) {
    factory_->SetScript(c.steps, c.count, c.indexed_rows);
    TestImageProvider provider;
    provider.Arrive(HEADER_4X3, 6);
    // 8 bytes in all, enough for every step of these scripts.
    provider.Arrive(ROWS, 2);
    provider.SetLoaded();
    // Baseline for the refused frame, which must not leave a bitmap behind.
    const int64_t creates_before = MemoryBitmap::Live();
    ImageHandle image = manager_->GetImageForProvider(&provider);
    CountingListener listener;
    ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
    EXPECT_EQ(image.OnLoadAll(&provider), 0);
    EXPECT_EQ(image.Rep()->Flags(), c.flags) << c.name;
    EXPECT_EQ(image.GetFirstDecodedLine(), c.first_line) << c.name;
    EXPECT_EQ(image.GetLastDecodedLine(), c.last_line) << c.name;
    PortBitmap* bitmap = image.GetBitmap(&listener);
    if (c.pixel) {
      ASSERT_NE(bitmap, nullptr) << c.name;
      EXPECT_EQ(Pixel(bitmap, 1, 1), c.pixel) << c.name;
      // Palette rows need a store that keeps indices, so their format differs from that of the
      // 24-bit frames. That is also why the palette case reads back full red.
      EXPECT_EQ(bitmap->GetPixelStore()->format, c.indexed_rows ? 9u : 3u) << c.name;
      image.ReleaseBitmap();
    } else {
      EXPECT_EQ(bitmap, nullptr) << c.name;
      EXPECT_EQ(MemoryBitmap::Live(), creates_before) << c.name;
      EXPECT_EQ(listener.failed, STATUS_ERROR) << c.name;  // a decode error, not the low-memory cycle
    }
    image.DecVisible(&listener);
    // Drops this case's bitmap, then restores the cache for the next one.
    manager_->SetCacheLimit(0, 0);
    manager_->SetCacheLimit(1 << 20, 0);
  }
  // The scripts above are locals that the factory still points to, so it gets the lasting one back
  // before they go out of scope.
  factory_->SetScript(STILL_4X3, 6);
}

TEST_F(ImageDataTest, NoBitmapMemoryIsReportedToTheListeners) {
  TestImageProvider provider;
  ArriveAll(&provider);
  ImageHandle image = manager_->GetImageForProvider(&provider);
  CountingListener listener;
  ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
  // Fails the first bitmap the decode asks for, and is switched off straight afterwards so that
  // nothing later is affected.
  MemoryBitmap::FailNthCreate(1);
  RunDue();
  MemoryBitmap::FailNthCreate(0);
  EXPECT_TRUE(image.IsNoMemory());
  // The listener hears of lack of memory as such, unlike the too-large frame above, which reports
  // a plain error.
  EXPECT_EQ(listener.failed, STATUS_NO_MEMORY);
  EXPECT_EQ(manager_->BytesInUse(), 0);
  image.DecVisible(&listener);
}

TEST_F(ImageDataTest, OutOfMemoryLeavesNothingBehind) {
  const uint64_t runs = SweepAllocationFailures([&] {
    TestImageProvider provider;
    ArriveAll(&provider);
    CountingListener listener;
    {
      ImageHandle image = manager_->GetImageForProvider(&provider);
      // Without memory for the image object there is nothing to show or decode in this run.
      if (image.IsEmpty()) return;
      const Status shown = image.IncVisible(&listener);
      EXPECT_TRUE(shown == STATUS_OK || shown == STATUS_NO_MEMORY);
      if (shown == STATUS_OK) {
        RunDue();
        (void)image.OnLoadAll(&provider);
        // A run may end in just two ways: all rows decoded, or a clear out-of-memory state.
        EXPECT_TRUE(image.IsFullyDecoded() || image.IsNoMemory());
        // Accounting and state must agree: bytes are charged exactly when there are decoded lines
        // or a finished image to show for them.
        EXPECT_EQ(manager_->BytesInUse() > 0, image.GetLastDecodedLine() > 0 || image.IsFullyDecoded());
        image.DecVisible(&listener);
      }
      // Purges while the handle is still held, then restores the limit for the next run; the
      // checks below wait until the handle is gone.
      manager_->SetCacheLimit(0, 0);
      manager_->SetCacheLimit(1 << 20, 0);
    }
    EXPECT_EQ(manager_->BytesInUse(), 0);
    for (int32_t list = 0; list < 5; ++list) EXPECT_EQ(manager_->ListCount(list), 0);
    EXPECT_EQ(MemoryBitmap::Live(), bitmaps_);
  });
  // Makes sure that the sweep really reached several allocations and did not end after the first
  // few.
  EXPECT_GT(runs, 3u);
}

}  // namespace
