// Drives the PNG encoder with sizes, a level, alpha and rows the input
// picks, then reads the stream back with the decoder core: the rows come
// back as given, and no chunk holds more than its buffer.
#include "core/graphics/decoders/png_encoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/graphics/decoders/png_decoder.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t width = 1 + data[0] % 64, height = 1 + data[1] % 64;
  const int32_t alpha = data[2] & 1;
  const int32_t level = int32_t(data[2] >> 1) - 30;  // out of range too
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t* p = data + 3 + (i * 4) % (size - 3);
    pixels[i] = uint32_t(p[0]) * 0x01000193u ^ uint32_t(i) * 2654435761u;
    if (!alpha) pixels[i] |= 0xFF000000u;
  }
  PngEncodeJob job;
  job.width = width;
  job.height = height;
  job.hasAlpha = alpha;
  job.compressionLevel = level;
  job.row = pixels.data();
  std::vector<uint8_t> stream;
  int32_t status;
  do {
    PngOutputPiece piece;
    status = PngEncodeStep(&job, &piece);
    fuzz::Check(piece.length >= 0 && piece.length <= 65536);
    stream.insert(stream.end(), piece.bytes, piece.bytes + piece.length);
    if (status == PNG_ENCODE_NEXT_ROW) {
      fuzz::Check(job.rowIndex + 1 < height);
      ++job.rowIndex;
      job.row = pixels.data() + size_t(job.rowIndex) * size_t(width);
    }
  } while (status == PNG_ENCODE_AGAIN || status == PNG_ENCODE_NEXT_ROW);
  PngEncoderState::Free(&job.encoder);
  fuzz::Check(status == PNG_ENCODE_FINISHED);

  PngInput input;
  input.data = stream.data();
  input.length = int32_t(stream.size());
  std::vector<uint32_t> back(pixels.size());
  int32_t decoded;
  do {
    PngRowBatch batch;
    decoded = PngDecodeStep(&input, &batch);
    if (batch.rowCount > 0 && !batch.palette) {
      std::memcpy(&back[size_t(batch.firstRow) * size_t(width)], batch.rows,
                  size_t(batch.rowCount) * size_t(width) * 4);
    }
    batch.Release();
  } while (decoded == PNG_CALL_AGAIN);
  PngDecoderState::Free(input.state);
  fuzz::Check(decoded == PNG_COMPLETE);
  fuzz::Check(back == pixels);
  return 0;
}
