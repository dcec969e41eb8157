// What the image benchmarks share: a decoder listener that keeps nothing and
// the PNG encoder run over a whole picture at level 6.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/graphics/decoders/png_decoder.h"
#include "core/graphics/decoders/png_encoder.h"
#include "core/graphics/images/image_decoder_listener.h"

namespace image_bench {

using Bytes = std::vector<uint8_t>;

class NullListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void* pixels, int32_t, int32_t) override {
    benchmark::DoNotOptimize(pixels);
  }
  int32_t OnSize(int32_t, int32_t) override { return 1; }
  Status OnFrameStart(const ImageFrameInfo*) override { return STATUS_OK; }
  void SetLoopCount(int32_t) override {}
  void OnImageDone() override { ++done; }
  int done = 0;
};

// One pass of the PNG engine over the file fed in pieces of the given size;
// answers the rows it delivered, so a run that failed early shows.
inline int64_t DecodePngInPieces(const Bytes& file, size_t piece) {
  int64_t rows = 0;
  PngInput input;
  size_t at = 0;
  int32_t status = PNG_NEED_DATA;
  while (status == PNG_NEED_DATA || status == PNG_CALL_AGAIN) {
    if (status == PNG_NEED_DATA) {
      if (at >= file.size()) break;
      const size_t n = std::min(piece, file.size() - at);
      input.data = file.data() + at;
      input.length = int32_t(n);
      at += n;
    }
    PngRowBatch batch;
    status = PngDecodeStep(&input, &batch);
    benchmark::DoNotOptimize(batch.rows);
    if (batch.valid) rows += batch.rowCount;
    batch.Release();
  }
  PngDecoderState::Free(input.state);
  return rows;
}

// The picture's rows (w x h, 0xAARRGGBB) as a PNG file.
inline Bytes EncodePng(const std::vector<uint32_t>& pixels, int w, int h, bool alpha) {
  PngEncodeJob job;
  job.width = w;
  job.height = h;
  job.hasAlpha = alpha ? 1 : 0;
  job.compressionLevel = 6;
  job.row = pixels.data();
  Bytes out;
  int32_t status;
  do {
    PngOutputPiece piece;
    status = PngEncodeStep(&job, &piece);
    out.insert(out.end(), piece.bytes, piece.bytes + piece.length);
    if (status == PNG_ENCODE_NEXT_ROW) job.row = pixels.data() + size_t(++job.rowIndex) * size_t(w);
  } while (status == PNG_ENCODE_AGAIN || status == PNG_ENCODE_NEXT_ROW);
  PngEncoderState::Free(&job.encoder);
  return out;
}

}  // namespace image_bench
