// Layer transforms and bitmap layers rendering into an RGB565 screen over
// row routines that record the blend each row asks for.
#include "core/display/layers/bitmap_layer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/display/layers/layer_transform.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_handle.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"

namespace {

constexpr int32_t SCREEN_W = 16, SCREEN_H = 8;

struct RowCall {
  bool scaled;
  uint32_t mode;
  uint32_t alpha;
  uint32_t format;
  int32_t count;
  uint32_t first_source_word;
};
// Global because the routines are plain function pointers with no object to record into. Rows add
// up across renders until the vector is cleared.
std::vector<RowCall> g_rows;

// Marks every destination pixel written with 0xFFFF.
class RecordingRoutines : public PixelRoutineTable {
 public:
  // Saves the installed table for the destructor to put back, so recorders have to be destroyed in
  // the reverse of the order they were made.
  RecordingRoutines() : previous_(PixelFormat::Installed()) { PixelFormat::Install(this); }
  ~RecordingRoutines() override { PixelFormat::Install(previous_); }
  LineCopyFn GetCopyFn(uint32_t, uint32_t) override { return &Copy; }
  LineScaleFn GetScaleFn(uint32_t, uint32_t) override { return &Scale; }
  LineFillFn GetFillFn(uint32_t) override { return nullptr; }
  LineInvertFn GetInvertFn(uint32_t) override { return nullptr; }

 private:
  // Takes four bytes from formats of at least four bytes a pixel and two from the rest, which
  // leaves the upper half 0 on a little-endian machine. The copy avoids an unaligned read.
  static uint32_t Word(const uint8_t* source, const BlendInfo* info) {
    uint32_t word = 0;
    if (source != nullptr)
      std::memcpy(&word, source, PixelFormat::BytesPerPixel(info->format) >= 4 ? 4 : 2);
    return word;
  }
  static int32_t Copy(uint8_t* to, const uint8_t* from, int32_t count, const BlendInfo* info,
                      const BlendInfo*) {
    if (count == 0) return 1;
    g_rows.push_back(
        {false, info->blitMode, info->fillColor >> 24, info->format, count, Word(from, info)});
    // Two bytes a pixel because the screen is RGB565, whatever the source format.
    std::memset(to, 0xFF, size_t(count) * 2);
    return 1;
  }
  static void Scale(uint8_t* to, const uint8_t* from, int32_t count, int64_t, int64_t,
                    const BlendInfo* info, const BlendInfo*) {
    g_rows.push_back(
        {true, info->blitMode, info->fillColor >> 24, info->format, count, Word(from, info)});
    std::memset(to, 0xFF, size_t(count) * 2);
  }
  PixelRoutineTable* previous_;
};

class Screen : public LayerScreen {
 public:
  int32_t GetWidth() override { return SCREEN_W; }
  int32_t GetHeight() override { return SCREEN_H; }
};

// A 4 by 3 source of one format, or of one kind when it is not an image.
class Source : public LayerSource {
 public:
  Source(bool image, uint32_t format_or_kind) : image_(image), value_(format_or_kind) {}
  int32_t GetWidth() override { return 4; }
  int32_t GetHeight() override { return 3; }
  bool IsImage() override { return image_; }
  int32_t GetKind() override { return static_cast<int32_t>(value_); }
  bool LockPixels(PixelBuffer* out) override {
    ++locks;
    if (!has_pixels) return false;
    // The stride is 16 bytes, four pixels of four bytes, for narrower formats too. A source that
    // is not an image gives format 0 here, so the format the layer blends with has to come from
    // GetKind.
    PixelBuffer::Init(4, 3, 16, image_ ? value_ : 0, reinterpret_cast<uint8_t*>(pixels_), nullptr,
                      out);
    return true;
  }
  void ReleasePixels() override { ++releases; }
  bool has_pixels = true;
  int locks = 0, releases = 0;

 private:
  bool image_;
  uint32_t value_;
  uint32_t pixels_[12] = {0x80102030u, 0x80102030u, 0x80102030u, 0x80102030u,
                          0x80102030u, 0x80102030u, 0x80102030u, 0x80102030u,
                          0x80102030u, 0x80102030u, 0x80102030u, 0x80102030u};
};

class BitmapLayerTest : public testing::Test {
 protected:
  void SetUp() override {
    g_rows.clear();
    ASSERT_EQ(LayerTransform::Create(&transform_), STATUS_OK);
  }
  // The written pixels' bounding box.
  PixelRect Written() const {
    // Starts empty and grows by one pixel at a time. Marks stay from one render to the next, so a
    // test must zero the screen between renders to measure the second alone.
    PixelRect box;
    for (int32_t y = 0; y < SCREEN_H; ++y) {
      for (int32_t x = 0; x < SCREEN_W; ++x) {
        if (screen_pixels_[y * SCREEN_W + x] != 0) box.UnionWith(PixelRect{x, y, 1, 1});
      }
    }
    return box;
  }
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(screen_pixels_); }

  // Declared before the layer, so the recording table is installed before the layer is built and
  // stays until after it is destroyed.
  RecordingRoutines routines_;
  Screen screen_;
  BitmapLayer layer_{&screen_};
  Own<LayerTransform> transform_;
  uint16_t screen_pixels_[SCREEN_W * SCREEN_H] = {};
};

TEST_F(BitmapLayerTest, OpacityModeAndSourceFormatChooseTheBlend) {
  struct Case {
    bool image;
    uint32_t format_or_kind;
    int32_t opacity, mode;
    // What the first row must carry: the blend mode, the constant alpha and the source format. For
    // opacity 0x1FF in mode 1 the low byte is 255, and a fifth of that is 51.
    uint32_t blit, alpha, format;
  } cases[] = {
      {true, 0, 255, 0, BLIT_ALPHA, 0, 0},  // per-pixel alpha sources blend
      {true, 8, 255, 0, BLIT_ALPHA, 0, 8},
      {true, 3, 255, 0, BLIT_COPY, 0, 3},             // any other format copies
      {true, 0, 254, 0, BLIT_SCALED_ALPHA, 254, 0},   // below opaque: constant alpha
      {true, 3, 255, 1, BLIT_SCALED_ALPHA, 51, 3},    // faded: a fifth of 255
      {true, 0, 0x1FF, 1, BLIT_SCALED_ALPHA, 51, 0},  // only the low byte counts
      {false, 2, 255, 0, BLIT_COPY, 0, 3},            // kinds give formats
      {false, 3, 255, 0, BLIT_COPY, 0, 1},
      {false, 5, 255, 0, BLIT_ALPHA, 0, 8},
  };
  for (const Case& c : cases) {
    Source source(c.image, c.format_or_kind);
    layer_.SetSource(&source);
    // The source's own size, which keeps the rows on the copy routine; another size would go to
    // the scaling one.
    layer_.SetDestSize(4, 3);
    g_rows.clear();
    layer_.Render(Data(), *transform_, c.opacity, c.mode);
    // One row for each of the source's 3 lines; the veiled mode would add 3 more.
    ASSERT_EQ(g_rows.size(), 3u) << c.format_or_kind << " " << c.opacity;
    EXPECT_FALSE(g_rows[0].scaled);
    EXPECT_EQ(g_rows[0].mode, c.blit) << c.format_or_kind << " " << c.opacity;
    EXPECT_EQ(g_rows[0].alpha, c.alpha) << c.format_or_kind << " " << c.opacity;
    EXPECT_EQ(g_rows[0].format, c.format) << c.format_or_kind << " " << c.opacity;
    EXPECT_EQ(layer_.GetBlend().format, c.format);
    EXPECT_EQ(source.locks, source.releases);
  }
}

TEST_F(BitmapLayerTest, AScaledTransformDrawsTheDestinationSizeScaled) {
  Source source(true, 3);
  layer_.SetSource(&source);
  layer_.SetDestSize(4, 3);
  transform_->SetTranslationXY(2, 1);
  layer_.Render(Data(), *transform_, 255, 0);
  EXPECT_EQ(Written().x, 2);
  EXPECT_EQ(Written().width, 4);
  std::memset(screen_pixels_, 0, sizeof screen_pixels_);
  g_rows.clear();
  transform_->SetScale(2, 1);
  layer_.Render(Data(), *transform_, 255, 0);
  EXPECT_EQ(Written().width, 8);
  EXPECT_EQ(Written().height, 3);
  ASSERT_FALSE(g_rows.empty());
  EXPECT_TRUE(g_rows[0].scaled);
  // A destination size apart from the source's scales too.
  std::memset(screen_pixels_, 0, sizeof screen_pixels_);
  transform_->SetScale(1, 1);
  // Halves the width and doubles the height of the 4 by 3 source while the transform's scale is 1.
  layer_.SetDestSize(2, 6);
  layer_.Render(Data(), *transform_, 255, 0);
  EXPECT_EQ(Written().width, 2);
  EXPECT_EQ(Written().height, 6);
}

TEST_F(BitmapLayerTest, TheVeiledModeBlendsWhiteOverTheDestination) {
  Source source(true, 3);
  layer_.SetSource(&source);
  layer_.SetDestSize(4, 3);
  layer_.Render(Data(), *transform_, 255, BitmapLayer::RENDER_VEILED);
  ASSERT_EQ(g_rows.size(), 6u);
  // Rows 0 to 2 are the source itself; the veil follows as a second pass over the same 3 rows. It
  // goes through the scaling routine with per-pixel alpha, reading VEIL_COLOR as a source in
  // format 0.
  for (size_t row = 3; row < 6; ++row) {
    EXPECT_TRUE(g_rows[row].scaled);
    EXPECT_EQ(g_rows[row].mode, BLIT_ALPHA);
    EXPECT_EQ(g_rows[row].format, 0u);
    EXPECT_EQ(g_rows[row].count, 4);
    EXPECT_EQ(g_rows[row].first_source_word, BitmapLayer::VEIL_COLOR);
  }
}

TEST_F(BitmapLayerTest, NothingIsDrawnWithoutASourceOrItsPixels) {
  layer_.Render(Data(), *transform_, 255, 0);
  Source source(true, 0);
  source.has_pixels = false;
  layer_.SetSource(&source);
  layer_.SetDestSize(4, 3);
  // Veiled on purpose: without pixels from the source the veil must not be drawn alone either.
  layer_.Render(Data(), *transform_, 255, BitmapLayer::RENDER_VEILED);
  EXPECT_TRUE(g_rows.empty());
  EXPECT_TRUE(Written().IsEmpty());
  // A source rectangle past the source reads only what the source has.
  source.has_pixels = true;
  // From column 2 and row 1 the 4 by 3 source has only 2 columns and 2 rows left, so the marks
  // must stay within 2 by 2. The screen is still clear after the renders above.
  layer_.SetSourceRect(PixelRect{2, 1, 4, 3});
  layer_.Render(Data(), *transform_, 255, 0);
  EXPECT_TRUE((PixelRect{0, 0, 2, 2}.ContainsRect(Written())));
}

TEST_F(BitmapLayerTest, AnImageSourceDrawsItsBitmapsPixelStore) {
  Own<ImageDecodeScheduler> none;
  Own<ImageManagerImpl> manager(ImageManagerImpl::Create(none));
  ASSERT_NE(manager, nullptr);
  Own<PortBitmap> bitmap(MemoryBitmap::Make(5, 2, false, false, 0, false).release());
  // Red of 0xF8 keeps 5 bits, 0xF8 >> 3 = 31, and 31 << 11 is the 0xF800 expected from the store.
  const uint32_t red[5] = {0xFFF80000u, 0xFFF80000u, 0xFFF80000u, 0xFFF80000u, 0xFFF80000u};
  for (int32_t y = 0; y < 2; ++y) ASSERT_EQ(bitmap->SetLine(red, y), 0);
  {
    // The block makes the handle and the source go before the manager is reset below.
    ImageHandle image = manager->CreateImageFromBitmap(bitmap);
    ImageLayerSource source(&image, manager->NullListener());
    layer_.SetSource(&source);
    EXPECT_EQ(layer_.GetSourceRect().width, 5);
    layer_.SetDestSize(5, 2);
    layer_.Render(Data(), *transform_, 255, 0);
    ASSERT_EQ(g_rows.size(), 2u);
    EXPECT_EQ(g_rows[0].mode, BLIT_COPY);  // an RGB565 store copies
    EXPECT_EQ(g_rows[0].format, 3u);
    EXPECT_EQ(g_rows[0].first_source_word & 0xFFFF, 0xF800u);
    EXPECT_EQ(Written().width, 5);
  }
  manager.reset();
}

TEST(LayerTransformTest, ComposingAddsAndMultipliesButTheSceneComposesNothing) {
  Own<LayerTransform> a, b;
  ASSERT_EQ(LayerTransform::Create(&a), STATUS_OK);
  ASSERT_EQ(LayerTransform::Create(&b), STATUS_OK);
  a->SetTranslation(1, 2, 3);
  a->SetScale(2, 3);
  b->SetTranslation(10, 20, 30);
  b->SetScale(4, 5);
  // Leaves a as it was: 1 + 2 + 3 is still 6.
  ComposeSceneTransforms(a.get(), b.get());
  int32_t x, y, z;
  a->GetTranslation(&x, &y, &z);
  EXPECT_EQ(x + y + z, 6);
  // Translations add without being scaled: x is 1 + 10 = 11 and z is 3 + 30 = 33. Scales multiply,
  // 2 * 4 = 8 and 3 * 5 = 15, and the z scale stays 1.
  a->Compose(*b);
  a->GetTranslation(&x, &y, &z);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(z, 33);
  int32_t sx, sy, sz;
  a->GetScale(&sx, &sy, &sz);
  EXPECT_EQ(sx, 8);
  EXPECT_EQ(sy, 15);
  EXPECT_EQ(sz, 1);
  a->Scale(INT32_MAX, 2);  // saturates instead of wrapping
  a->GetScale(&sx, &sy, &sz);
  EXPECT_EQ(sx, INT32_MAX);
  EXPECT_FALSE(b->CopyFrom(nullptr));
  EXPECT_TRUE(b->CopyFrom(a.get()));
  EXPECT_EQ(b->GetTranslationXY().x, 11);
  b->Reset();
  EXPECT_EQ(b->GetValues().scaleX, 1);
  EXPECT_EQ(b->GetValues().x, 0);
}

}  // namespace
