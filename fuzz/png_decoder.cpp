// Drives the PNG decoder core's steps with the input whole and cut at
// points the first byte picks: both end with the same answer, and, unless
// the stream is corrupt or a late transparency chunk changes the output
// form (midway, or before the whole input's rows), the same rows.
#include "core/graphics/decoders/png_decoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

constexpr uint64_t PIXEL_CAP = 1 << 22;

struct Outcome {
  int32_t status = PNG_NEED_DATA;
  uint64_t hash = 14695981039346656037u;
  bool formChanged = false;
  int32_t form = -1;  // 1 indices, 0 32-bit pixels
};

void Mix(Outcome* o, uint64_t v) { o->hash = (o->hash ^ v) * 1099511628211u; }

Outcome Run(const uint8_t* data, size_t size, size_t step) {
  Outcome out;
  PngInput input;
  int32_t indexed = -1;
  size_t at = 0;
  int32_t status = PNG_NEED_DATA;
  for (;;) {
    if (status == PNG_NEED_DATA) {
      if (at >= size) break;
      const size_t n = size - at < step ? size - at : step;
      input.data = data + at;
      input.length = int32_t(n);
      at += n;
    }
    PngRowBatch batch;
    status = PngDecodeStep(&input, &batch);
    fuzz::Check(batch.valid == 1);
    if (status <= PNG_NEED_DATA && batch.rowCount > 0) {
      const int32_t form = batch.palette != nullptr;
      if (indexed >= 0 && form != indexed) out.formChanged = true;
      indexed = form;
      out.form = form;
      fuzz::Check(batch.firstRow >= 0 && batch.firstRow + batch.rowCount <= batch.height);
      const size_t bytes = size_t(batch.width) * size_t(batch.rowCount) * (form ? 1 : 4);
      // Interlaced bands repaint rows: the final image is what must agree.
      if (!batch.rowsBorrowed) {
        const size_t stride = bytes / size_t(batch.rowCount);
        for (size_t i = 0; i < bytes; ++i) {
          if (i % stride == 0) Mix(&out, uint64_t(batch.firstRow) + i / stride);
          Mix(&out, batch.rows[i]);
        }
      } else if (status == PNG_COMPLETE) {
        const size_t image = size_t(batch.width) * size_t(batch.height) * (form ? 1 : 4);
        for (size_t i = 0; i < image; ++i) Mix(&out, input.state->imageBuffer[i]);
      }
    }
    batch.Release();
    if (status != PNG_NEED_DATA && status != PNG_CALL_AGAIN) break;
  }
  out.status = status;
  PngDecoderState::Free(input.state);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t step = size_t(data[0]) + 1;
  data += 1;
  size -= 1;
  if (size >= 24) {
    const uint64_t w =
        uint64_t(data[16]) << 24 | uint64_t(data[17]) << 16 | uint64_t(data[18]) << 8 | data[19];
    const uint64_t h =
        uint64_t(data[20]) << 24 | uint64_t(data[21]) << 16 | uint64_t(data[22]) << 8 | data[23];
    if (w * h > PIXEL_CAP || w > (1 << 16) || h > (1 << 16)) return 0;
  }
  // A transparency chunk after image data reaches only the rows after it.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t image = bytes.find("IDAT");
  const bool late_transparency = image != bytes.npos && bytes.find("tRNS", image) != bytes.npos;
  const Outcome whole = Run(data, size, size);
  const Outcome cut = Run(data, size, step);
  fuzz::Check(whole.status == cut.status || whole.status == PNG_CORRUPT ||
              cut.status == PNG_CORRUPT);
  if (!late_transparency && whole.status == PNG_COMPLETE && cut.status == PNG_COMPLETE &&
      !cut.formChanged && !whole.formChanged)
    fuzz::Check(whole.hash == cut.hash);
  return 0;
}
