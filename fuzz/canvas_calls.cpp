// Byte-coded canvas 2D call sequences: paths, fills, strokes, clears, clips,
// every composite id, transforms, unbalanced save and restore, images with
// odd rectangles, gradients and patterns, pixels, resizes mid-way; numbers
// include NaN, infinities and 1e30. Afterwards the bitmap keeps the size
// last set, the state depth counts the saves left, and nothing leaks.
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
};

class NoHost : public CanvasElementHost {
 public:
  int32_t GetSizeAttribute(MarkupNode*, bool) override { return 0; }
  void RepaintElement(MarkupNode*) override {}
};

bool Acceptable(Status s) { return s == STATUS_OK || s == STATUS_ERROR || s == STATUS_NO_MEMORY; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryBitmap::Install();
  Reader in{data, size};
  NoHost host;
  Canvas canvas(nullptr, &host);
  int32_t width = 1 + in.Byte() % 48, height = 1 + in.Byte() % 48;
  if (canvas.SetSize(width, height).IsError()) return 0;
  Canvas2DState* c = canvas.GetContext2D();
  if (!c) return 0;
  Own<MemoryBitmap> image = MemoryBitmap::Make(1 + in.Byte() % 6, 1 + in.Byte() % 6, true, false, 0, false);
  if (!image) return 0;
  for (int32_t y = 0; y < image->GetHeight(); ++y) {
    uint32_t row[6];
    for (uint32_t& p : row) p = 0x80000000u | uint32_t(in.Byte()) << 8 | uint32_t(y * 40);
    image->SetLine(row, y);
  }
  CanvasGradientData gradient;
  CanvasPatternData pattern;
  int32_t depth = 1;
  for (int op = 0; op < 200 && in.More(); ++op) {
    const uint8_t code = in.Byte() % 30;
    Status s = STATUS_OK;
    switch (code) {
      case 0: s = c->BeginPath(); break;
      case 1: s = c->MoveTo(in.Number(), in.Number()); break;
      case 2: s = c->LineTo(in.Number(), in.Number()); break;
      case 3: s = c->QuadraticCurveTo(in.Number(), in.Number(), in.Number(), in.Number()); break;
      case 4: s = c->BezierCurveTo(in.Number(), in.Number(), in.Number(), in.Number(), in.Number(), in.Number()); break;
      case 5: s = c->ArcTo(in.Number(), in.Number(), in.Number(), in.Number(), in.Number()); break;
      case 6: s = c->Rect(in.Number(), in.Number(), in.Number(), in.Number()); break;
      case 7: s = c->Arc(in.Number(), in.Number(), in.Number(), in.Number(), in.Number(), in.Byte() & 1); break;
      case 8: s = c->ClosePath(); break;
      case 9: s = c->Fill(); break;
      case 10: s = c->Stroke(); break;
      case 11: s = c->FillRect(in.Number(), in.Number(), in.Number(), in.Number()); break;
      case 12: s = c->StrokeRect(in.Number(), in.Number(), in.Number(), in.Number()); break;
      case 13: s = c->ClearRect(in.Number(), in.Number(), in.Number(), in.Number()); break;
      case 14: s = c->Clip(); break;
      case 15: c->IsPointInPath(in.Number(), in.Number()); break;
      case 16:
        s = c->DrawImage(image.get(), in.Byte() & 1, in.Number(), in.Number(), in.Number(), in.Number(), in.Number(),
                         in.Number(), in.Number(), in.Number());
        break;
      case 17: c->SetCompositeMode(in.Byte() % 14); break;
      case 18:
        s = c->Save();
        if (s.IsOk()) ++depth;
        break;
      case 19:
        c->Restore();
        if (depth > 1) --depth;
        break;
      case 20: c->Translate(in.Number(), in.Number()); break;
      case 21: c->Rotate(in.Number()); break;
      case 22: c->Scale(in.Number(), in.Number()); break;
      case 23: c->SetTransform(in.Number(), in.Number(), in.Number(), in.Number(), in.Number(), in.Number()); break;
      case 24:
        c->SetLineWidth(in.Number());
        c->SetLineCap(in.Byte() % 4);
        c->SetLineJoin(in.Byte() % 4);
        c->SetMiterLimit(in.Number());
        c->SetGlobalAlpha(in.Number());
        break;
      case 25: {
        if (in.Byte() & 1) {
          gradient.SetRadial(in.Number(), in.Number(), in.Number(), in.Number(), in.Number(), in.Number());
        } else {
          gradient.SetLinear(float(in.Number()), float(in.Number()), float(in.Number()), float(in.Number()));
        }
        s = gradient.AddColorStop(in.Number(), 0xFF000000u | in.Byte());
        c->SetFillGradient(&gradient);
        c->SetStrokeGradient(&gradient);
        break;
      }
      case 26:
        s = pattern.SetImage(image.get(), 1 + in.Byte() % 2, 1 + in.Byte() % 2);
        c->SetFillPattern(&pattern);
        break;
      case 27: {
        const int32_t x = int32_t(in.Byte()) - 8, y = int32_t(in.Byte()) - 8;
        c->SetPixel(x, y, 0xFF00FF00);
        uint32_t colour;
        s = c->GetPixel(x, y, &colour);
        if (s == STATUS_NOT_ALLOWED) s = STATUS_OK;
        break;
      }
      case 28: {
        const int32_t w = 1 + in.Byte() % 48, h = 1 + in.Byte() % 48;
        s = canvas.SetSize(w, h);
        if (s.IsOk()) width = w, height = h;
        break;
      }
      default: c->SetFillColor(0x80000000u | uint32_t(in.Byte()) << 16 | in.Byte()); break;
    }
    fuzz::Check(Acceptable(s));
    fuzz::Check(canvas.GetWidth() == width && canvas.GetHeight() == height);
    fuzz::Check(c->GetStateDepth() == depth);
  }
  // Patterns and gradients outlive no state that refers to them here.
  c->SetFillColor(0xFF000000);
  c->SetStrokeColor(0xFF000000);
  while (c->GetStateDepth() > 1) c->Restore();
  return 0;
}
