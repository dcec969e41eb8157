// Animated images: the frame flags and base search, composition of every
// disposal with transparency, replace and partial alpha against pictures
// worked out by hand, cursors, looping, update rectangles, and the frame
// builder turning a second frame into an animation whose bytes all return.
#include "core/graphics/images/animated_image_source.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_handle.h"
#include "core/graphics/images/image_listener.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/scripted_image_decoder.h"
#include "core/graphics/testing/test_bitmap_helpers.h"

namespace {

// Pixels are written as 0xAARRGGBB with alpha in the top byte, so the three opaque colours start
// with FF. The short names keep the picture tables below readable as rows of canvas.
constexpr uint32_t R = 0xFFFF0000u;
constexpr uint32_t G = 0xFF00FF00u;
constexpr uint32_t B = 0xFF0000FFu;
constexpr uint32_t T = 0x00000000u;  // transparent
// Alpha 0x80 with the blue byte still at FF: the colour is not premultiplied, so a blend has to
// weight it by alpha itself.
constexpr uint32_t HALF_BLUE = 0x800000FFu;

// Serves purely as an identity: cursors are looked up by the listener's address, and these tests
// read state directly instead of counting notifications.
struct NoopListener : ImageListener {
  void OnImageChanged() override {}
  void OnImageFailed(Status) override {}
};

// A frame bitmap of one row.
Own<PortBitmap> Row(std::initializer_list<uint32_t> pixels, bool alpha, bool transparent) {
  Own<MemoryBitmap> bitmap =
      MemoryBitmap::Make(int32_t(pixels.size()), 1, alpha, transparent, 0, false);
  // An initializer_list exposes const elements, so the pixels are copied into a vector that gives
  // SetLine a plain writable row.
  std::vector<uint32_t> row(pixels);
  // SetLine is expected to answer 0, while GetLine in Pixels is expected to answer 1; the two
  // checks must not be made alike.
  EXPECT_EQ(bitmap->SetLine(row.data(), 0), 0);
  // release() hands the bitmap to the base-typed owner, so exactly one owner remains.
  return Own<PortBitmap>(bitmap.release());
}

// Reads row 0, which is the whole picture since the images here are one pixel high. A null bitmap
// gives an empty row, so a caller's comparison with an expected picture fails cleanly instead of
// dereferencing null.
std::vector<uint32_t> Pixels(PortBitmap* bitmap) {
  std::vector<uint32_t> row(size_t(bitmap ? bitmap->GetWidth() : 0));
  if (bitmap) { EXPECT_EQ(bitmap->GetLine(row.data(), 0), 1); }
  return row;
}

// One frame as a table row. Its rectangle is x, y 0, as wide as the pixel list and 1 high.
// Disposal 1 keeps the frame, 2 clears its rectangle and 3 goes back to what was there before, as
// the case names further down show. The pixel list does not own its storage, so a FrameRow must
// not outlive the braces that built it.
struct FrameRow {
  std::initializer_list<uint32_t> pixels;
  int32_t x;
  int32_t disposal;
  bool replace;
  bool alpha;
  bool transparent;
};

// Drives AnimatedImageSource directly, without a manager or decoder. Make builds the frames, the
// listeners act as cursor keys, and the bitmap count taken in SetUp must be reached again in
// TearDown, so a leaked composed picture fails the test that leaked it.
class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryBitmap::Install();
    bitmaps_ = MemoryBitmap::Live();
  }
  void TearDown() override {
    // The source has to go before the count is compared, because it holds the frame bitmaps and
    // any composed pictures.
    animation_.reset();
    EXPECT_EQ(MemoryBitmap::Live(), bitmaps_);
  }
  // Replaces the current animation, and with it every cursor, so a listener must be added again
  // after each call. A loop count of 0 means endless.
  void Make(int32_t width, int32_t loops, std::initializer_list<FrameRow> frames,
            int32_t delay = 10) {
    animation_ = MakeOwn<AnimatedImageSource>(nullptr, width, 1, loops);
    for (const FrameRow& row : frames) {
      Own<PortBitmap> bitmap = Row(row.pixels, row.alpha, row.transparent);
      const PixelRect rect{row.x, 0, int32_t(row.pixels.size()), 1};
      // A failed ASSERT returns from Make alone; the calling test runs on with the frames added so
      // far.
      ASSERT_EQ(animation_->AddFrame(bitmap, rect, delay, row.disposal, row.replace), STATUS_OK);
    }
  }
  // Walks the frame list from the front, counting from 0. An index past the end gives null.
  AnimationFrame* FrameAt(int32_t index) {
    AnimationFrame* frame = animation_->FirstFrame();
    while (frame && index-- > 0) frame = frame->NextFrame();
    return frame;
  }

  // Reset in TearDown, while the listeners are still alive; members declared after it would
  // otherwise be destroyed first.
  Own<AnimatedImageSource> animation_;
  NoopListener one_, two_;
  int64_t bitmaps_ = 0;
};

TEST_F(AnimationTest, FrameFlagsDisposalAndBase) {
  // Full opaque frames stand alone and are shown from their own bitmaps.
  Make(4, 1,
       {{{R, R, R, R}, 0, 1, false, false, false}, {{G, G, G, G}, 0, 1, false, false, false}});
  ASSERT_EQ(animation_->AddListener(&one_), STATUS_OK);
  animation_->SetComplete();
  for (int32_t i = 0; i < 2; ++i) {
    AnimationFrame* frame = FrameAt(i);
    EXPECT_EQ(frame->flags, ANIMATION_FRAME_STANDS_ALONE) << i;
    // Compares pointers, not pixels: a frame that stands alone must be handed out as its own
    // bitmap, without a composed copy.
    EXPECT_EQ(animation_->GetBitmap(&one_), frame->bitmap.get()) << i;
    // With nothing composed, no extra bytes may be charged to the frame.
    EXPECT_EQ(frame->accounted_bytes, 0);
    (void)animation_->Advance(&one_);
  }
  EXPECT_EQ(FrameAt(1)->composed, nullptr);

  // Frame 0's disposal 3 is 2; so is a 3 after a frame that clears the canvas.
  Make(4, 1,
       {{{R, R, R, R}, 0, 3, false, false, false},
        {{G}, 1, 3, false, false, true},
        {{B}, 2, 1, false, false, true},
        {{G}, 3, 3, false, false, true},
        {{B}, 0, 1, false, false, true}});
  // Nothing comes before frame 0, so "back to the previous picture" means an empty canvas, which
  // is what disposal 2 leaves.
  EXPECT_EQ(FrameAt(0)->disposal, 2);
  EXPECT_EQ(FrameAt(0)->flags, ANIMATION_FRAME_STANDS_ALONE | ANIMATION_FRAME_CLEARS);
  EXPECT_EQ(FrameAt(1)->disposal, 2);
  EXPECT_EQ(FrameAt(1)->flags, ANIMATION_FRAME_TRANSPARENT | ANIMATION_FRAME_CLEARS);
  // Frame 0 covers the full canvas and is cleared after showing, so frame 1 starts from nothing
  // and needs no base. Its own 3 becomes 2 for the same reason.
  EXPECT_EQ(FrameAt(1)->base, nullptr);
  EXPECT_EQ(FrameAt(2)->base, nullptr);  // frame 1 cleared the canvas
  // Frame 2 is kept and leaves a blue pixel at x = 2, so here there is a picture to return to and
  // the 3 must survive.
  EXPECT_EQ(FrameAt(3)->disposal, 3);
  EXPECT_EQ(FrameAt(3)->base, FrameAt(2));
  EXPECT_EQ(FrameAt(4)->base, FrameAt(2));  // frame 3 is undone before it
}

// Entry i of pictures is the whole canvas while frame i is on show, before that frame's own
// disposal is applied.
struct CompositionCase {
  const char* name;
  std::initializer_list<FrameRow> frames;
  std::vector<std::vector<uint32_t>> pictures;
};

TEST_F(AnimationTest, ComposedPicturesStepByStepAndByJumping) {
  // Two cases traced. Background: frame 1 paints x = 1 and 2 green, and both turn transparent, not
  // back to red, before frame 2 puts blue at 0, giving B T T R. Replace: frame 1 blends, so its T
  // leaves x = 1 red, while frame 2 copies, so its T erases the red at x = 3 and HALF_BLUE lands
  // unblended at x = 2.
  const CompositionCase cases[] = {
      {"keep with transparent colour",
       {{{R, R, R, R}, 0, 1, false, false, true},
        {{G, T}, 1, 1, false, false, true},
        {{T, B}, 2, 1, false, false, true}},
       {{R, R, R, R}, {R, G, R, R}, {R, G, R, B}}},
      {"restore to background",
       {{{R, R, R, R}, 0, 1, false, false, true},
        {{G, G}, 1, 2, false, false, true},
        {{B}, 0, 1, false, false, true},
        {{G}, 3, 1, false, false, true}},
       {{R, R, R, R}, {R, G, G, R}, {B, T, T, R}, {B, T, T, G}}},
      {"restore to previous",
       {{{R, R, R, R}, 0, 1, false, false, true},
        {{G}, 1, 3, false, false, true},
        {{B}, 2, 3, false, false, true},
        {{G}, 3, 1, false, false, true}},
       {{R, R, R, R}, {R, G, R, R}, {R, R, B, R}, {R, R, R, G}}},
      {"partial alpha blends, replace copies",
       {{{R, R, R, R}, 0, 1, false, false, true},
        {{HALF_BLUE, T}, 0, 1, false, true, false},
        {{HALF_BLUE, T}, 2, 1, true, true, false}},
       {{R, R, R, R}, {0xFF7F007Fu, R, R, R}, {0xFF7F007Fu, R, HALF_BLUE, T}}},
      {"frame 0 smaller than the image",
       {{{G}, 1, 1, false, false, true}, {{B}, 2, 1, false, false, true}},
       {{T, G, T, T}, {T, G, B, T}}},
  };
  for (const CompositionCase& c : cases) {
    // Step by step: each picture is made from the one the cursor holds.
    Make(4, 1, c.frames);
    animation_->SetComplete();
    ASSERT_EQ(animation_->AddListener(&one_), STATUS_OK);
    for (size_t i = 0; i < c.pictures.size(); ++i) {
      EXPECT_EQ(Pixels(animation_->GetBitmap(&one_)), c.pictures[i]) << c.name << " frame " << i;
      (void)animation_->Advance(&one_);
    }
    // Jumping straight to each frame replays its chain.
    for (size_t i = 1; i < c.pictures.size(); ++i) {
      // A new source for each jump, so no picture composed in an earlier round can be reused.
      Make(4, 1, c.frames);
      ASSERT_EQ(animation_->AddListener(&two_), STATUS_OK);
      // Advancing without asking for a bitmap composes nothing on the way. The one GetBitmap that
      // follows has to work back through the bases and must match the step-by-step result.
      // SetComplete is not needed, since the next frame is already there.
      for (size_t k = 0; k < i; ++k) (void)animation_->Advance(&two_);
      EXPECT_EQ(Pixels(animation_->GetBitmap(&two_)), c.pictures[i]) << c.name << " jump to " << i;
    }
  }
}

// Worked for the first row: 255 * 128 / 256 is 127.5, cut to 7F, for both the blue coming in and
// the red staying. In the third row alpha becomes 128 + 128 - 64 = 192, or C0. In the last, alpha
// 1 adds 255 / 256, which is cut to 0, so black stays black.
TEST_F(AnimationTest, BlendFollowsTheIntegerRule) {
  struct Case {
    uint32_t source, destination, expected;
  } const cases[] = {
      {HALF_BLUE, R, 0xFF7F007Fu},
      {0x40FFFFFFu, 0x00123456u, 0x40FFFFFFu},  // an empty destination takes the source
      {0x80FF0000u, 0x800000FFu, 0xC07F007Fu},
      {0x01FFFFFFu, 0xFF000000u, 0xFF000000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnimatedImageSource::BlendPixel(c.source, c.destination), c.expected)
        << std::hex << c.source;
  }
}

TEST_F(AnimationTest, LoopCountsAndLoading) {
  // A loop count of 3 shows both frames three times.
  Make(2, 3, {{{R, R}, 0, 1, false, false, false}, {{G, G}, 0, 1, false, false, false}});
  ASSERT_EQ(animation_->AddListener(&one_), STATUS_OK);
  EXPECT_EQ(animation_->GetDelay(&one_), 10);
  EXPECT_EQ(animation_->Advance(&one_), 1);
  EXPECT_EQ(animation_->GetDelay(&one_), -1);  // still loading: the last decoded frame waits
  // Advance answers 1 when the cursor moved and 0 when it stayed. The cursor waits on the last
  // frame because more frames may still arrive.
  EXPECT_EQ(animation_->Advance(&one_), 0);
  animation_->SetComplete();
  // Starts with 1 because the cursor already stands on frame 1 when loading ends.
  std::vector<int32_t> shown{1};
  while (animation_->Advance(&one_) == 1) shown.push_back(animation_->FindCursor(&one_)->index);
  // Three rounds of 0, 1 make six showings. The first 0 went by before recording began, which
  // leaves five entries.
  EXPECT_EQ(shown, (std::vector<int32_t>{1, 0, 1, 0, 1}));
  // On the last frame of the last round there is nothing left to wait for, so the delay is -1
  // again.
  EXPECT_EQ(animation_->GetDelay(&one_), -1);

  // Endless once complete.
  Make(2, 0, {{{R, R}, 0, 1, false, false, false}, {{G, G}, 0, 1, false, false, false}});
  ASSERT_EQ(animation_->AddListener(&one_), STATUS_OK);
  animation_->SetComplete();
  // 200 steps over two frames are 100 rounds, far past any small count, and leave the cursor on
  // frame 0.
  for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(animation_->Advance(&one_), 1);
  EXPECT_EQ(animation_->GetDelay(&one_), 10);
}

TEST_F(AnimationTest, CursorsUpdateRectanglesAndSync) {
  Make(4, 0,
       {{{R, R, R, R}, 0, 1, false, false, true},
        {{G}, 1, 2, false, false, true},
        {{B}, 2, 3, false, false, true},
        {{G}, 3, 1, false, false, true}});
  animation_->SetComplete();
  // Without a cursor nothing is read or moved.
  EXPECT_EQ(animation_->GetBitmap(&one_), nullptr);
  EXPECT_EQ(animation_->Advance(&one_), 0);
  EXPECT_EQ(animation_->GetDelay(&one_), -1);
  EXPECT_TRUE(animation_->GetUpdateRect(&one_).IsEmpty());
  // Nothing to compare here: with neither listener known, the call just has to return without
  // harm.
  animation_->SyncAnimation(&one_, &two_);

  ASSERT_EQ(animation_->AddListener(&one_), STATUS_OK);
  ASSERT_EQ(animation_->AddListener(&two_), STATUS_OK);
  // Adding a listener twice raises a count on its cursor instead of making a second one, so it
  // also takes two removals further down.
  ASSERT_EQ(animation_->AddListener(&two_), STATUS_OK);  // counts up
  EXPECT_EQ(animation_->CursorCount(), 2);
  // Turns the rectangle into a vector, which gtest can compare and print in one piece.
  auto rect = [](const PixelRect& r) { return std::vector<int32_t>{r.x, r.y, r.width, r.height}; };
  // Nothing has been shown yet, so the whole canvas must be painted.
  EXPECT_EQ(rect(animation_->GetUpdateRect(&one_)), (std::vector<int32_t>{0, 0, 4, 1}));
  (void)animation_->GetBitmap(&one_);
  (void)animation_->Advance(&one_);  // to 1
  (void)animation_->GetBitmap(&one_);
  (void)animation_->Advance(&one_);  // to 2: frame 1's disposal 2 repaints its rectangle
  // Frame 1's cleared pixel at x = 1 joined with frame 2's new pixel at x = 2 gives x = 1, width
  // 2.
  EXPECT_EQ(rect(animation_->GetUpdateRect(&one_)), (std::vector<int32_t>{1, 0, 2, 1}));
  (void)animation_->GetBitmap(&one_);
  (void)animation_->Advance(&one_);  // to 3: frame 2 (disposal 3) is stepped back over to frame 1
  // Three single pixels join: x = 1 cleared for frame 1, x = 2 undone for frame 2 and x = 3
  // painted by frame 3, so x = 1, width 3.
  EXPECT_EQ(rect(animation_->GetUpdateRect(&one_)), (std::vector<int32_t>{1, 0, 3, 1}));
  (void)animation_->GetBitmap(&one_);
  (void)animation_->Advance(&one_);  // wraps
  EXPECT_EQ(rect(animation_->GetUpdateRect(&one_)), (std::vector<int32_t>{0, 0, 4, 1}));
  (void)animation_->Advance(&one_);

  // The second listener ran on its own; syncing puts it on the first's frame.
  EXPECT_EQ(animation_->FindCursor(&two_)->index, 0);
  EXPECT_EQ(Pixels(animation_->GetBitmap(&two_)), (std::vector<uint32_t>{R, R, R, R}));
  // The first argument is the listener that moves and the second the one it follows; swapping them
  // would put one_ back on frame 0.
  animation_->SyncAnimation(&two_, &one_);
  // The picture of frame 0 that two_ held no longer matches its new position, so it must be let go
  // and composed anew on the next GetBitmap.
  EXPECT_EQ(animation_->FindCursor(&two_)->held, nullptr);
  // The round count is taken over as well: one_ has wrapped once, and both must run out of rounds
  // together.
  EXPECT_EQ(animation_->FindCursor(&two_)->loops, 1);
  EXPECT_EQ(Pixels(animation_->GetBitmap(&two_)), (std::vector<uint32_t>{R, G, R, R}));

  // The last cursor's removal frees every composed picture.
  animation_->RemoveListener(&one_);
  // The first of two removals for a listener added twice, so its cursor remains until the second.
  animation_->RemoveListener(&two_);
  EXPECT_EQ(animation_->CursorCount(), 1);
  animation_->RemoveListener(&two_);
  EXPECT_EQ(animation_->CursorCount(), 0);
  // The frames themselves stay; what has to be gone is each composed picture and its user count.
  for (AnimationFrame* frame = animation_->FirstFrame(); frame; frame = frame->NextFrame()) {
    EXPECT_EQ(frame->composed, nullptr);
    EXPECT_EQ(frame->users, 0);
  }
}

TEST_F(AnimationTest, OutOfMemoryWhileAddingOrComposingKeepsItPlayable) {
  Make(4, 0, {{{R, R, R, R}, 0, 1, false, false, true}, {{G}, 1, 1, false, false, true}});
  animation_->SetComplete();
  ASSERT_EQ(animation_->AddListener(&one_), STATUS_OK);
  (void)animation_->Advance(&one_);
  // Makes the next bitmap creation fail, which is the canvas that frame 1 needs; 0 switches the
  // failure off again.
  MemoryBitmap::FailNthCreate(1);
  EXPECT_EQ(animation_->GetBitmap(&one_), nullptr);
  MemoryBitmap::FailNthCreate(0);
  // A failed composition must leave no partial picture behind, or the retry below would show it.
  EXPECT_EQ(FrameAt(1)->composed, nullptr);
  EXPECT_EQ(Pixels(animation_->GetBitmap(&one_)),
            (std::vector<uint32_t>{R, G, R, R}));  // tried again
}

// Through the frame builder: three frames over the scripted format.
constexpr uint8_t HEADER_4X1[] = {'S', 'C', 'R', '1', 4, 1};

// A one-row, 32-bit frame with transparency; fields not set here keep the defaults of
// ImageFrameInfo.
ImageFrameInfo Info(int32_t left, int32_t width, int32_t disposal, int32_t delay) {
  ImageFrameInfo info;
  info.left = left;
  info.width = width;
  info.height = 1;
  info.transparent = 1;
  info.disposal = disposal;
  info.delay = delay;
  info.bitsPerPixel = 32;
  return info;
}

// The delays all differ, so a test can tell from the delay alone which frame a cursor is on. The
// second frame covers x = 1 and 2 and is cleared before the third is shown.
const ImageFrameInfo FIRST = Info(0, 4, 1, 20);
const ImageFrameInfo SECOND = Info(1, 2, 2, 30);
const ImageFrameInfo THIRD = Info(0, 1, 1, 40);
// The first number of a step is how many bytes must have arrived before it runs: 6 for the header,
// then one more for each row. With 8 bytes the second frame has its row but is not closed, because
// the third one opens at 9. The script keeps pointers to the frame infos, which therefore live at
// namespace scope.
const ScriptStep THREE_FRAMES[] = {
    {6, ScriptKind::SIZE, 4, 1},
    {6, ScriptKind::LOOP, 2},
    {6, ScriptKind::FRAME, 0, 0, 0, &FIRST},
    {7, ScriptKind::ROW, 0, 1, int32_t(R)},
    {8, ScriptKind::FRAME, 0, 0, 0, &SECOND},
    {8, ScriptKind::ROW, 0, 1, int32_t(G)},
    {9, ScriptKind::FRAME, 0, 0, 0, &THIRD},
    {9, ScriptKind::ROW, 0, 1, int32_t(B)},
    {10, ScriptKind::DONE},
};

// Runs the whole path: provider bytes, manager, scheduler, scripted decoder and frame builder,
// ending in an animation. TearDown expects every byte and bitmap back, so each test must let go of
// its images and purge the cache before it ends.
class AnimatedImageTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
    MemoryBitmap::Install();
    Own<ImageDecodeScheduler> scheduler = ImageDecodeScheduler::Create(g_core.MainRouter());
    manager_.reset(ImageManagerImpl::Create(scheduler));
    ASSERT_NE(manager_, nullptr);
    Own<ImageDecoderFactory> factory = MakeOwn<ScriptedDecoderFactory>();
    // The script is set before the factory is registered; 9 is the number of steps in
    // THREE_FRAMES.
    static_cast<ScriptedDecoderFactory*>(factory.get())->SetScript(THREE_FRAMES, 9);
    ASSERT_EQ(manager_->RegisterFactory(factory, ScriptedDecoderFactory::CONTENT_TYPE, true),
              STATUS_OK);
    // A 1 MiB cache keeps hidden images decoded, so purging happens when a test lowers the limit.
    manager_->SetCacheLimit(1 << 20, 0);
    bitmaps_ = MemoryBitmap::Live();
  }
  void TearDown() override {
    EXPECT_EQ(manager_->BytesInUse(), 0);
    EXPECT_EQ(MemoryBitmap::Live(), bitmaps_);
    // The manager goes before the core it runs on is shut down by the base fixture.
    manager_.reset();
    CoreFixture::TearDown();
  }
  Own<ImageManagerImpl> manager_;
  int64_t bitmaps_ = 0;
};

TEST_F(AnimatedImageTest, SecondFrameMakesAnAnimationEveryFrameCountedAndReturned) {
  TestImageProvider provider;
  provider.Arrive(HEADER_4X1, 6);
  NoopListener first, second;
  ImageHandle image = manager_->GetImageForProvider(&provider);
  ASSERT_EQ(image.IncVisible(&first), STATUS_OK);
  const uint8_t rest[] = {1, 2, 3, 4};
  provider.Arrive(rest, 2);
  RunDue();
  // Two frames decoded, the second still open: already an animation.
  ASSERT_TRUE(image.IsAnimated());
  // The open second frame is not counted until it is finished, which also explains the delay of
  // -1: there is no next frame to go to yet.
  EXPECT_EQ(image.Rep()->Source()->FrameCount(), 1);
  EXPECT_EQ(image.GetAnimationDelay(&first), -1);
  ASSERT_EQ(image.IncVisible(&second), STATUS_OK);
  provider.Arrive(rest + 2, 2);
  provider.SetLoaded();
  (void)image.OnLoadAll(&provider);
  RunDue();
  ASSERT_TRUE(image.IsFullyDecoded());
  EXPECT_EQ(image.Rep()->Source()->FrameCount(), 3);
  // Each frame is charged for its own rectangle, 4, 2 and 1 pixels wide, not for three full
  // canvases.
  const int64_t frames = PortBitmap::GetByteCount(4, 1, true, false, false) +
                         PortBitmap::GetByteCount(2, 1, true, false, false) +
                         PortBitmap::GetByteCount(1, 1, true, false, false);
  EXPECT_EQ(image.Rep()->AccountedBytes(), frames);

  const std::vector<std::vector<uint32_t>> pictures{{R, R, R, R}, {R, G, G, R}, {B, T, T, R}};
  const int32_t delays[] = {20, 30, 40};
  // The script's loop count of 2 allows two passes. On frame 2 of the second pass the delay is -1
  // and Advance answers 0.
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Pixels(image.GetBitmap(&first)), pictures[size_t(i)]) << pass << " " << i;
      // Pairs with the GetBitmap just above; an image whose bitmap is still taken cannot be purged
      // at the end.
      image.ReleaseBitmap();
      EXPECT_EQ(image.GetAnimationDelay(&first), pass == 1 && i == 2 ? -1 : delays[i]);
      EXPECT_EQ(image.AdvanceAnimation(&first), pass == 1 && i == 2 ? 0 : 1);
    }
  }
  EXPECT_GT(manager_->BytesInUse(), frames);  // composed pictures count too
  // The second listener was never advanced and still stands on frame 0, so its update covers the
  // full width.
  EXPECT_EQ(image.GetAnimationUpdateRect(&second).width, 4);
  image.SyncAnimation(&second, &first);
  EXPECT_EQ(Pixels(image.GetBitmap(&second)), pictures[2]);
  image.ReleaseBitmap();
  image.DecVisible(&first);
  image.DecVisible(&second);
  // Hidden images may stay cached; a limit of 0 drops this one so that TearDown finds no bytes in
  // use.
  manager_->SetCacheLimit(0, 0);
}

// Out of memory at any allocation of the decode, the animation's creation,
// its frames, cursors and composition: an answer of -2 or null, a playable
// image, and nothing left once it is released.
TEST_F(AnimatedImageTest, OutOfMemoryAnywhereLeavesNothingBehind) {
  const uint8_t rest[] = {1, 2, 3, 4};
  // Provider, listeners and handle are all built inside the body, so each run starts from nothing
  // and its failure can strike at any stage.
  const uint64_t runs = SweepAllocationFailures([&] {
    TestImageProvider provider;
    provider.Arrive(HEADER_4X1, 6);
    provider.Arrive(rest, 4);
    provider.SetLoaded();
    NoopListener first, second;
    {
      ImageHandle image = manager_->GetImageForProvider(&provider);
      // Without memory for the image itself there is nothing further to try in this run.
      if (image.IsEmpty()) return;
      const Status shown = image.IncVisible(&first);
      EXPECT_TRUE(shown == STATUS_OK || shown == STATUS_NO_MEMORY);
      if (shown == STATUS_OK) {
        RunDue();
        (void)image.OnLoadAll(&provider);
        EXPECT_TRUE(image.IsFullyDecoded() || image.IsFailed());
        const bool both = image.IncVisible(&second) == STATUS_OK;
        // Four steps over three frames, so the animation also wraps back to frame 0.
        for (int32_t step = 0; step < 4; ++step) {
          // A null bitmap is a valid answer when composing failed, and a release may follow only a
          // bitmap that was really given.
          if (image.GetBitmap(&first)) image.ReleaseBitmap();
          (void)image.AdvanceAnimation(&first);
        }
        // DecVisible must match a successful IncVisible, so the second listener is taken away only
        // if it got in.
        if (both) {
          image.SyncAnimation(&second, &first);
          if (image.GetBitmap(&second)) image.ReleaseBitmap();
          image.DecVisible(&second);
        }
        image.DecVisible(&first);
      }
      // Purges what this run decoded, then restores the limit for the next one.
      manager_->SetCacheLimit(0, 0);
      manager_->SetCacheLimit(1 << 20, 0);
    }
    EXPECT_EQ(manager_->BytesInUse(), 0);
    EXPECT_EQ(MemoryBitmap::Live(), bitmaps_);
  });
  // Guards the sweep itself: a count this low would mean the decode path was hardly exercised.
  EXPECT_GT(runs, 10u);
}

// Later frames come from the display's offscreen bitmaps; when the third
// cannot be had the image is out of memory, and the frames it has play.
TEST_F(AnimatedImageTest, LaterFrameWithoutABitmapLeavesTheFramesBeforeIt) {
  TestBitmapHelpers helpers;
  // Counted from 1: the second frame takes offscreen bitmap 1 and the third asks for number 2,
  // which fails. The helpers object acts just by existing, so it is declared before the image that
  // relies on it.
  helpers.fail_offscreen_at = 2;
  TestImageProvider provider;
  provider.Arrive(HEADER_4X1, 6);
  const uint8_t rest[] = {1, 2, 3, 4};
  provider.Arrive(rest, 4);
  provider.SetLoaded();
  NoopListener listener;
  ImageHandle image = manager_->GetImageForProvider(&provider);
  ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
  RunDue();
  (void)image.OnLoadAll(&provider);
  EXPECT_TRUE(image.IsNoMemory());
  ASSERT_TRUE(image.IsAnimated());
  EXPECT_EQ(image.Rep()->Source()->FrameCount(), 2);
  // The refused request is counted too.
  EXPECT_EQ(helpers.offscreens, 2);
  EXPECT_EQ(Pixels(image.GetBitmap(&listener)), (std::vector<uint32_t>{R, R, R, R}));
  image.ReleaseBitmap();
  EXPECT_EQ(image.AdvanceAnimation(&listener), 1);
  EXPECT_EQ(Pixels(image.GetBitmap(&listener)), (std::vector<uint32_t>{R, G, G, R}));
  image.ReleaseBitmap();
  image.DecVisible(&listener);
  manager_->SetCacheLimit(0, 0);
}

}  // namespace
