/*
 * Tests a canvas from the outside: its size, pixels, data URLs, repaints, painting and copying,
 * with bitmaps held in memory and a host double in place of a document. A test either builds a
 * Canvas by hand, to control when it gets a size, or uses Sized, which sets the size and fetches
 * the context. Data URLs are decoded by libpng, independently of the canvas. The allocation sweeps
 * run a lambda under failing allocations and accept success or STATUS_NO_MEMORY from the call
 * under test.
 */
#include <png.h>
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/canvas/tests/canvas_test_support.h"

namespace {

using canvas_test::FakeElement;
using canvas_test::HostDouble;
using canvas_test::Sized;

// Each character adds six bits, and a byte leaves as soon as eight are held: for "TWFu", T and W
// make 19 * 64 + 22 = 1238 in 12 bits, and 1238 >> 4 gives 77, 'M', with 4 bits left. Used high
// bits are not masked off; the narrowing to uint8_t drops them. Bits left over at '=' or at the
// end are discarded.
std::vector<uint8_t> FromBase64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char ch : text) {
    if (ch == '=') break;
    const size_t v = alphabet.find(ch);
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_NE(v, std::string::npos) << ch;
    bits = (bits << 6) | uint32_t(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(uint8_t(bits >> count));
    }
  }
  return out;
}

// libpng's reading of a data URL's image as 0xAARRGGBB words.
bool Decode(const ByteString& url, int* w, int* h, std::vector<uint32_t>* pixels) {
  const std::string text = url.CStr();
  const std::string head = "data:image/png;base64,";
  if (text.compare(0, head.size(), head) != 0) return false;
  const std::vector<uint8_t> bytes = FromBase64(text.substr(head.size()));
  png_image image{};
  // libpng refuses an image whose version is not set; the other fields must start as zero.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
  *w = int(image.width);
  *h = int(image.height);
  pixels->assign(size_t(*w) * size_t(*h), 0);
  // A stride of 0 means rows without padding, which matches the size given to pixels. The encoded
  // bytes must still be alive, as libpng reads from them here.
  const bool ok = png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Each side falls back on its own: without a bitmap, 40 is taken from the attribute, while 0 and
// -3 give the default. Once SetSize has made a bitmap, its width of 7 wins over the attribute's
// 40.
TEST(CanvasTest, SizeComesFromTheBitmapTheAttributesOrTheDefaults) {
  MemoryBitmap::Install();
  HostDouble host;
  Canvas canvas(FakeElement(), &host);
  EXPECT_EQ(canvas.GetWidth(), 300);
  EXPECT_EQ(canvas.GetHeight(), 150);
  host.widthAttribute = 40;
  host.heightAttribute = -3;
  EXPECT_EQ(canvas.GetWidth(), 40);
  EXPECT_EQ(canvas.GetHeight(), 150);
  EXPECT_EQ(canvas.GetBitmap(), nullptr);
  ASSERT_EQ(canvas.SetSize(7, 5), STATUS_OK);
  EXPECT_EQ(canvas.GetWidth(), 7);
  EXPECT_EQ(canvas.GetHeight(), 5);
}

// The equal bitmap pointers show that the storage was reused; the other checks show that pixels,
// line width and path were reset all the same.
TEST(CanvasTest, TheSameSizeClearsAndResetsWithoutReallocating) {
  Sized s(6, 4);
  s.ctx->SetLineWidth(3);
  ASSERT_EQ(s.ctx->FillRect(0, 0, 6, 4), STATUS_OK);
  ASSERT_EQ(s.ctx->MoveTo(1, 1), STATUS_OK);
  ASSERT_EQ(s.ctx->LineTo(2, 2), STATUS_OK);
  PortBitmap* before = s.canvas.GetBitmap();
  ASSERT_EQ(s.canvas.SetSize(6, 4), STATUS_OK);
  EXPECT_EQ(s.canvas.GetBitmap(), before);
  EXPECT_EQ(s.At(2, 2), 0u);
  EXPECT_EQ(s.ctx->GetLineWidth(), 1.0);
  EXPECT_EQ(s.ctx->GetPath().GetPointCount(), 0u);
}

TEST(CanvasTest, RefusedAndFailedSizesKeepTheOldPixels) {
  Sized s(8, 8);
  s.ctx->SetFillColor(0xFF0000FF);
  ASSERT_EQ(s.ctx->FillRect(0, 0, 8, 8), STATUS_OK);
  for (auto size : {std::pair{0, 5}, std::pair{5, -1}, std::pair{100000, 100000}, std::pair{INT32_MAX, 2}}) {
    EXPECT_EQ(s.canvas.SetSize(size.first, size.second), STATUS_ERROR) << size.first << "x" << size.second;
    EXPECT_EQ(s.canvas.GetWidth(), 8);
  }
  // Refused sizes give STATUS_ERROR, a failed allocation STATUS_NO_MEMORY. The early returns cover
  // failures during set-up, before there is an old picture to keep.
  const uint64_t failures = SweepAllocationFailures([&] {
    HostDouble host;
    Canvas canvas(FakeElement(), &host);
    if (canvas.SetSize(8, 8).IsError()) return;
    Canvas2DState* ctx = canvas.GetContext2D();
    if (!ctx) return;
    ctx->SetPixel(7, 7, 0xFF0000FF);
    const Status status = canvas.SetSize(16, 12);
    if (status.IsOk()) return;
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    EXPECT_EQ(canvas.GetWidth(), 8);
    uint32_t pixel = 0;
    ASSERT_EQ(ctx->GetPixel(7, 7, &pixel), STATUS_OK);
    EXPECT_EQ(pixel, 0xFF0000FFu);
  });
  EXPECT_GT(failures, 2u);
}

TEST(CanvasTest, DataUrlsDecodeToThePixels) {
  MemoryBitmap::Install();
  HostDouble host;
  Canvas blank(FakeElement(), &host);
  ByteString url;
  ASSERT_EQ(blank.ToDataUrl(&url), STATUS_OK);
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(Decode(url, &w, &h, &pixels));
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 150);
  for (uint32_t p : pixels) ASSERT_EQ(p >> 24, 0u);

  Sized s(5, 3);
  const uint32_t colours[] = {0xFF0000FF, 0x80FF8040, 0x00000000, 0xFF123456, 0x01FFFFFF};
  for (int32_t i = 0; i < 15; ++i) s.ctx->SetPixel(i % 5, i / 5, colours[i % 5]);
  ASSERT_EQ(s.canvas.ToDataUrl(&url), STATUS_OK);
  ASSERT_TRUE(Decode(url, &w, &h, &pixels));
  ASSERT_EQ(w, 5);
  ASSERT_EQ(h, 3);
  for (int32_t i = 0; i < 15; ++i) {
    uint32_t expected = 0;
    // The expected value is read back from the canvas, not taken from colours, so the comparison
    // covers only the encoding and not how the canvas stores a colour.
    ASSERT_EQ(s.ctx->GetPixel(i % 5, i / 5, &expected), STATUS_OK);
    // Fully transparent pixels carry no colour.
    const uint32_t argb = (expected & 0xFF00FF00u) | ((expected >> 16) & 0xFF) | ((expected & 0xFF) << 16);
    // GetPixel has red in the low byte where Decode has blue, so 0x80FF8040 must arrive as
    // 0x804080FF.
    EXPECT_EQ(pixels[size_t(i)], argb >> 24 ? argb : 0u) << i;
  }

  const std::string kept = url.CStr();
  SweepAllocationFailures([&] {
    ByteString out;
    if (out.Set("old").IsError()) return;
    const Status status = s.canvas.ToDataUrl(&out);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // A failed call must leave the caller's string as it was, not empty or half written.
      EXPECT_STREQ(out.CStr(), "old");
    } else {
      EXPECT_EQ(out.CStr(), kept);
    }
  });
}

TEST(CanvasTest, InvalidateRefreshesTheBitmapAndRepaintsUnlessLocked) {
  Sized s(4, 4);
  s.ctx->SetPixel(1, 1, 0xFF00FF00);
  s.canvas.Invalidate();
  ASSERT_EQ(s.host.repainted.size(), 1u);
  EXPECT_EQ(s.host.repainted[0], FakeElement());
  s.canvas.SetUpdatesLocked(1);
  s.ctx->SetPixel(2, 1, 0xFF0000FF);
  s.canvas.Invalidate();
  // The lock holds back only the repaint; the row read below shows that the bitmap was still
  // refreshed. Red and blue trade places between SetPixel and GetLine, so 0xFF0000FF comes back as
  // 0xFFFF0000, while green looks the same.
  EXPECT_EQ(s.host.repainted.size(), 1u);
  uint32_t row[4];
  s.canvas.GetBitmap()->GetLine(row, 1);
  EXPECT_EQ(row[1], 0xFF00FF00u);
  EXPECT_EQ(row[2], 0xFFFF0000u);
}

struct ViewDouble : CanvasView {
  void DrawBitmapScaled(PortBitmap* bitmap, int32_t x, int32_t y, int32_t w, int32_t h) override {
    drawn = bitmap;
    box[0] = x, box[1] = y, box[2] = w, box[3] = h;
  }
  PortBitmap* drawn = nullptr;
  int32_t box[4] = {};
};

TEST(CanvasTest, PaintDrawsTheBitmapIntoTheBoxAndClonesAreBlank) {
  MemoryBitmap::Install();
  HostDouble host;
  Canvas unsized(FakeElement(), &host);
  ViewDouble view;
  EXPECT_EQ(unsized.Paint(&view, 0, 0, 10, 10), STATUS_ERROR);
  Sized s(6, 3);
  // Opaque white in the source, so an alpha of 0 at the same place in the clone shows that Copy
  // takes the size but not the pixels.
  s.ctx->SetPixel(0, 0, 0xFFFFFFFF);
  ASSERT_EQ(s.canvas.Paint(&view, 5, 6, 60, 30), STATUS_OK);
  EXPECT_EQ(view.drawn, s.canvas.GetBitmap());
  EXPECT_EQ(view.box[2], 60);
  Own<AttrValueObject> copy;
  ASSERT_EQ(s.canvas.Copy(&copy), STATUS_OK);
  Canvas* clone = static_cast<Canvas*>(copy.get());
  EXPECT_EQ(clone->GetWidth(), 6);
  EXPECT_EQ(clone->GetHeight(), 3);
  uint32_t row[6];
  clone->GetBitmap()->GetLine(row, 0);
  EXPECT_EQ(row[0] >> 24, 0u);
}

TEST(CanvasTest, ContextsFailCleanlyWhenMemoryRunsOut) {
  MemoryBitmap::Install();
  SweepAllocationFailures([&] {
    HostDouble host;
    Canvas canvas(FakeElement(), &host);
    if (canvas.SetSize(4, 4).IsError()) return;
    Canvas2DState* state = canvas.GetContext2D();
    if (!state) return;
    const Status drawn = state->FillRect(0, 0, 2, 2);
    EXPECT_TRUE(drawn.IsOk() || drawn == STATUS_NO_MEMORY);
  });
}

}  // namespace

namespace {

// A clip saved before a resize would mask the new pixels at the old size.
TEST(CanvasTest, ResizingDropsSavedClipsOfTheOldSize) {
  Sized s(8, 8);
  ASSERT_EQ(s.ctx->Rect(0, 0, 2, 2), STATUS_OK);
  ASSERT_EQ(s.ctx->Clip(), STATUS_OK);
  ASSERT_EQ(s.ctx->Save(), STATUS_OK);
  ASSERT_EQ(s.canvas.SetSize(20, 16), STATUS_OK);
  // The resize keeps the saved state on the stack, so the Restore below really pops it and its
  // clip mask can be checked.
  EXPECT_EQ(s.ctx->GetStateDepth(), 2);
  s.ctx->Restore();
  EXPECT_EQ(s.ctx->GetClipMask(), nullptr);
  ASSERT_EQ(s.ctx->FillRect(0, 0, 20, 16), STATUS_OK);
  // This is the last pixel, outside both the 2x2 clip and the old 8x8 area, so an old mask still
  // in force would leave it unpainted.
  EXPECT_EQ(s.At(19, 15), 0xFF000000u);
}

}  // namespace
