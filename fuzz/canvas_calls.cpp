// Byte-coded canvas 2D call sequences: paths, fills, strokes, clears, clips,
// every composite id, transforms, unbalanced save and restore, images with
// odd rectangles, gradients and patterns, pixels, resizes mid-way; numbers
// include NaN, infinities and 1e30. Afterwards the bitmap keeps the size
// last set, the state depth counts the saves left, and nothing leaks.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/canvas/canvas.h"
#include "core/canvas/canvas_2d_state.h"
#include "core/canvas/canvas_element_host.h"
#include "core/canvas/canvas_gradient_data.h"
#include "core/canvas/canvas_pattern_data.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Bytes 0 to 5 give the extreme values and the others small ones from -45.14 to 46.99: 128 gives
  // 0 and 228 gives 37. An exhausted input reads as byte 0 and so gives NaN.
  double Number() {
    switch (const uint8_t b = Byte()) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return std::numeric_limits<double>::infinity();
      case 2: return -std::numeric_limits<double>::infinity();
      case 3: return 1e30;
      case 4: return -1e30;
      case 5: return 1e300;
      default: return (b - 128) * 0.37;
    }
  }
  // N numbers read last first, the order every committed input was found in.
  template <size_t N>
  std::array<double, N> NumbersLastFirst() {
    std::array<double, N> n;
    // The index is tested and then lowered, so it runs from N - 1 to 0 without the unsigned value
    // wrapping inside the loop. With N = 2 the bytes 228 and 128 give n[1] = 37 and n[0] = 0.
    for (size_t i = N; i-- > 0;) n[i] = Number();
    return n;
  }
};

class NoHost : public CanvasElementHost {
 public:
  int32_t GetSizeAttribute(MarkupNode*, bool) override { return 0; }
  void RepaintElement(MarkupNode*) override {}
};

// Calls may refuse odd arguments with a plain error or run out of memory; any other status stops
// the run.
bool Acceptable(Status s) { return s == STATUS_OK || s == STATUS_ERROR || s == STATUS_NO_MEMORY; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Comes before the canvas and the image, which both need bitmaps.
  MemoryBitmap::Install();
  Reader in{data, size};
  NoHost host;
  Canvas canvas(nullptr, &host);
  int32_t width = 1 + in.Byte() % 48, height = 1 + in.Byte() % 48;
  if (canvas.SetSize(width, height).IsError()) return 0;
  // Fetched once and used to the end, so it has to stay valid through the resizes below.
  Canvas2DState* c = canvas.GetContext2D();
  if (!c) return 0;
  // Height is read before width, and both stay within 1 to 6. The row array below relies on that
  // limit.
  const int32_t image_height = 1 + in.Byte() % 6;
  const int32_t image_width = 1 + in.Byte() % 6;
  Own<MemoryBitmap> image = MemoryBitmap::Make(image_width, image_height, true, false, 0, false);
  if (!image) return 0;
  for (int32_t y = 0; y < image->GetHeight(); ++y) {
    uint32_t row[6];
    // Six bytes are read for each row even when the image is narrower. The top byte is 0x80, the
    // input byte fills the second lowest, and the lowest is at most 5 * 40 = 200, so the parts
    // never overlap.
    for (uint32_t& p : row) p = 0x80000000u | uint32_t(in.Byte()) << 8 | uint32_t(y * 40);
    image->SetLine(row, y);
  }
  CanvasGradientData gradient;
  CanvasPatternData pattern;
  // A model of the state stack: the canvas starts at depth 1 with nothing saved.
  int32_t depth = 1;
  for (int op = 0; op < 200 && in.More(); ++op) {
    // Codes 0 to 28 have their own case and 29 falls to the default. Changing the divisor gives
    // existing inputs another meaning.
    const uint8_t code = in.Byte() % 30;
    Status s = STATUS_OK;
    switch (code) {
      case 0: s = c->BeginPath(); break;
      case 1: {
        const auto n = in.NumbersLastFirst<2>();
        s = c->MoveTo(n[0], n[1]);
        break;
      }
      case 2: {
        const auto n = in.NumbersLastFirst<2>();
        s = c->LineTo(n[0], n[1]);
        break;
      }
      case 3: {
        const auto n = in.NumbersLastFirst<4>();
        s = c->QuadraticCurveTo(n[0], n[1], n[2], n[3]);
        break;
      }
      case 4: {
        const auto n = in.NumbersLastFirst<6>();
        s = c->BezierCurveTo(n[0], n[1], n[2], n[3], n[4], n[5]);
        break;
      }
      case 5: {
        const auto n = in.NumbersLastFirst<5>();
        s = c->ArcTo(n[0], n[1], n[2], n[3], n[4]);
        break;
      }
      case 6: {
        const auto n = in.NumbersLastFirst<4>();
        s = c->Rect(n[0], n[1], n[2], n[3]);
        break;
      }
      case 7: {
        // The direction is read before the numbers here, whereas DrawImage below reads its flag
        // after them. Both orders are part of the input format.
        const bool anticlockwise = in.Byte() & 1;
        const auto n = in.NumbersLastFirst<5>();
        s = c->Arc(n[0], n[1], n[2], n[3], n[4], anticlockwise);
        break;
      }
      case 8: s = c->ClosePath(); break;
      case 9: s = c->Fill(); break;
      case 10: s = c->Stroke(); break;
      case 11: {
        const auto n = in.NumbersLastFirst<4>();
        s = c->FillRect(n[0], n[1], n[2], n[3]);
        break;
      }
      case 12: {
        const auto n = in.NumbersLastFirst<4>();
        s = c->StrokeRect(n[0], n[1], n[2], n[3]);
        break;
      }
      case 13: {
        const auto n = in.NumbersLastFirst<4>();
        s = c->ClearRect(n[0], n[1], n[2], n[3]);
        break;
      }
      case 14: s = c->Clip(); break;
      case 15: {
        const auto n = in.NumbersLastFirst<2>();
        // Only the call itself is exercised: either answer is fine and s stays OK.
        c->IsPointInPath(n[0], n[1]);
        break;
      }
      case 16: {
        const auto n = in.NumbersLastFirst<8>();
        const bool other_origin = in.Byte() & 1;
        s = c->DrawImage(image.get(), other_origin, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
        break;
      }
      case 17: c->SetCompositeMode(in.Byte() % 14); break;
      case 18:
        s = c->Save();
        // A save that fails must leave the depth as it was, so it is counted only on success.
        if (s.IsOk()) ++depth;
        break;
      case 19:
        c->Restore();
        // Restoring with nothing saved must be harmless, so the model stops at 1.
        if (depth > 1) --depth;
        break;
      case 20: {
        const auto n = in.NumbersLastFirst<2>();
        c->Translate(n[0], n[1]);
        break;
      }
      case 21: c->Rotate(in.Number()); break;
      case 22: {
        const auto n = in.NumbersLastFirst<2>();
        c->Scale(n[0], n[1]);
        break;
      }
      case 23: {
        const auto n = in.NumbersLastFirst<6>();
        c->SetTransform(n[0], n[1], n[2], n[3], n[4], n[5]);
        break;
      }
      case 24:
        c->SetLineWidth(in.Number());
        c->SetLineCap(in.Byte() % 4);
        c->SetLineJoin(in.Byte() % 4);
        c->SetMiterLimit(in.Number());
        c->SetGlobalAlpha(in.Number());
        break;
      case 25: {
        if (in.Byte() & 1) {
          const auto n = in.NumbersLastFirst<6>();
          gradient.SetRadial(n[0], n[1], n[2], n[3], n[4], n[5]);
        } else {
          const auto n = in.NumbersLastFirst<4>();
          gradient.SetLinear(float(n[0]), float(n[1]), float(n[2]), float(n[3]));
        }
        const uint8_t blue = in.Byte();
        const double offset = in.Number();
        // A stop at an odd offset, such as NaN, may be refused; the gradient is still set for both
        // fill and stroke.
        s = gradient.AddColorStop(offset, 0xFF000000u | blue);
        c->SetFillGradient(&gradient);
        c->SetStrokeGradient(&gradient);
        break;
      }
      case 26: {
        const int32_t repeat_y = 1 + in.Byte() % 2;
        const int32_t repeat_x = 1 + in.Byte() % 2;
        s = pattern.SetImage(image.get(), repeat_x, repeat_y);
        c->SetFillPattern(&pattern);
        break;
      }
      case 27: {
        // Runs from -8 to 247 on a canvas of at most 48 by 48, so many points fall outside it.
        const int32_t x = int32_t(in.Byte()) - 8, y = int32_t(in.Byte()) - 8;
        c->SetPixel(x, y, 0xFF00FF00);
        uint32_t colour;
        s = c->GetPixel(x, y, &colour);
        // Reading a pixel may be disallowed, which is a proper answer here although Acceptable
        // does not list it.
        if (s == STATUS_NOT_ALLOWED) s = STATUS_OK;
        break;
      }
      case 28: {
        const int32_t w = 1 + in.Byte() % 48, h = 1 + in.Byte() % 48;
        s = canvas.SetSize(w, h);
        // The expected size changes only on success, so a failed resize must leave the canvas at
        // its old size.
        if (s.IsOk()) width = w, height = h;
        break;
      }
      default: {
        // Two statements keep red before blue, since the operands of one expression have no fixed
        // order of evaluation.
        const uint8_t red = in.Byte();
        const uint8_t blue = in.Byte();
        c->SetFillColor(0x80000000u | uint32_t(red) << 16 | blue);
        break;
      }
    }
    fuzz::Check(Acceptable(s));
    fuzz::Check(canvas.GetWidth() == width && canvas.GetHeight() == height);
    // Tested after each operation, so a resize or a failed call may not change the number of saved
    // states either.
    fuzz::Check(c->GetStateDepth() == depth);
  }
  // Patterns and gradients outlive no state that refers to them here.
  c->SetFillColor(0xFF000000);
  c->SetStrokeColor(0xFF000000);
  while (c->GetStateDepth() > 1) c->Restore();
  return 0;
}
