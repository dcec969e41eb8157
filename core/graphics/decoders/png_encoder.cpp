/*
 * Encodes an image into a PNG stream step by step, driven by a phase number kept in the state.
 * Phase 0 emits the signature and header, 1 empties the chunk buffer, 2 filters and deflates rows
 * into it, 3 emits the end chunk and 4 has nothing left. Compressed bytes gather across rows until
 * the buffer fills or the stream ends. The caller must take a piece before stepping again, because
 * later steps reuse that buffer.
 */
#include "core/graphics/decoders/png_encoder.h"

#include <cstring>
#include <new>

#include "core/base/memory/core_alloc.h"

namespace {

void PutBig32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

voidpf ZAlloc(voidpf, uInt items, uInt size) {
  // Keeps the product from wrapping where size_t is 32 bits; zlib reports the null as Z_MEM_ERROR.
  if (size && items > SIZE_MAX / size) return Z_NULL;
  return CoreAlloc(size_t(items) * size);
}
void ZFree(voidpf, voidpf block) { CoreFree(block); }

// Closes a chunk whose data is already in place after its length and type.
uint32_t FinishChunk(uint8_t* chunk, const char* type, uint32_t length) {
  PutBig32(chunk, length);
  std::memcpy(chunk + 4, type, 4);
  // The CRC covers type and data but not the length field, so the type must be in place first.
  PutBig32(chunk + 8 + length, uint32_t(crc32(0, chunk + 4, length + 4)));
  return length + 12;
}

int32_t Start(PngEncodeJob* job, PngOutputPiece* piece) {
  // Sizes come from the caller's image; none is trusted to fit a row.
  if (job->width <= 0 || job->height <= 0) return PNG_ENCODE_ERROR;
  PngEncoderState* s = job->encoder;
  if (job->compressionLevel < 0) job->compressionLevel = 0;
  if (job->compressionLevel > 9) job->compressionLevel = 9;
  s->stream.zalloc = ZAlloc;
  s->stream.zfree = ZFree;
  const int init = deflateInit(&s->stream, job->compressionLevel);
  if (init == Z_MEM_ERROR) return PNG_ENCODE_NO_MEMORY;
  if (init != Z_OK) return PNG_ENCODE_ERROR;
  s->streamOpen = true;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::memcpy(s->chunk, kSignature, 8);
  uint8_t* header = s->chunk + 8;
  PutBig32(header + 8, uint32_t(job->width));
  PutBig32(header + 12, uint32_t(job->height));
  const uint8_t fields[5] = {8, uint8_t(job->hasAlpha ? 6 : 2), 0, 0, 0};
  std::memcpy(header + 16, fields, 5);
  const uint32_t length = 8 + FinishChunk(header, "IHDR", 13);
  CoreFree(s->rowBuffer);
  s->rowBytes = uint64_t(job->width) * (job->hasAlpha ? 4 : 3) + 1;
  // The bound lets CompressRow pass the size to zlib as a uInt. Width 100 with alpha needs 401
  // bytes, one of them the filter type.
  s->rowBuffer = s->rowBytes > UINT32_MAX ? nullptr : static_cast<uint8_t*>(CoreAlloc(s->rowBytes));
  if (!s->rowBuffer) return PNG_ENCODE_NO_MEMORY;
  piece->bytes = s->chunk;
  piece->length = int32_t(length);
  s->phase = 1;
  return PNG_ENCODE_AGAIN;
}

// Width and hasAlpha must stay as they were in Start, which sized the buffer. With alpha,
// 0x80112233 becomes 0x11, 0x22, 0x33, 0x80.
void FilterRow(const PngEncodeJob& job, uint8_t* out) {
  *out++ = 0;
  for (int32_t x = 0; x < job.width; ++x) {
    const uint32_t p = job.row[x];
    *out++ = uint8_t(p >> 16);
    *out++ = uint8_t(p >> 8);
    *out++ = uint8_t(p);
    if (job.hasAlpha) *out++ = uint8_t(p >> 24);
  }
}

int32_t CompressRow(PngEncodeJob* job, PngOutputPiece* piece) {
  PngEncoderState* s = job->encoder;
  if (job->rowIndex != s->rowsDone) return PNG_ENCODE_ERROR;
  // A pending row keeps its place through next_in; filtering it again would compress its start
  // twice.
  if (!s->rowPending) {
    if (!job->row) return PNG_ENCODE_ERROR;
    FilterRow(*job, s->rowBuffer);
    s->stream.next_in = s->rowBuffer;
    s->stream.avail_in = uInt(s->rowBytes);
  }
  const bool last = job->rowIndex == job->height - 1;
  const int result = deflate(&s->stream, last ? Z_FINISH : Z_NO_FLUSH);
  if (result == Z_MEM_ERROR) return PNG_ENCODE_NO_MEMORY;
  if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return PNG_ENCODE_ERROR;
  const bool ended = result == Z_STREAM_END;
  const bool consumed = s->stream.avail_in == 0;
  if (s->stream.avail_out == 0 || ended) {
    const uint32_t produced = PngEncoderState::CHUNK_DATA - s->stream.avail_out;
    piece->bytes = s->chunk;
    piece->length = int32_t(FinishChunk(s->chunk, "IDAT", produced));
    s->phase = 1;
    if (last) {
      if (ended && consumed) {
        s->phase = 3;
      } else {
        // Even with all input consumed, deflate may still hold output, so the last row repeats
        // with Z_FINISH until the stream ends.
        s->rowPending = 1;
      }
      return PNG_ENCODE_AGAIN;
    }
  }
  // This answer can also carry a full chunk, when the row runs out just as the buffer fills.
  if (consumed && !last) {
    s->rowPending = 0;
    ++s->rowsDone;
    return PNG_ENCODE_NEXT_ROW;
  }
  s->rowPending = 1;
  return PNG_ENCODE_AGAIN;
}

}  // namespace

PngEncoderState::~PngEncoderState() {
  if (streamOpen) deflateEnd(&stream);
  CoreFree(rowBuffer);
}

void PngEncoderState::Free(PngEncoderState** state) {
  delete *state;  // made by the first step, freed only here
  *state = nullptr;
}

int32_t PngEncodeStep(PngEncodeJob* job, PngOutputPiece* piece) {
  *piece = PngOutputPiece();
  if (!job->encoder) {
    job->encoder = new (std::nothrow) PngEncoderState;
    if (!job->encoder) return PNG_ENCODE_NO_MEMORY;
  }
  PngEncoderState* s = job->encoder;
  switch (s->phase) {
    case 0:
      return Start(job, piece);
    case 1:
      // Runs only after a piece was handed out; phase 2 enters below, so a part-filled chunk keeps
      // growing.
      s->stream.next_out = s->chunk + 8;
      s->stream.avail_out = PngEncoderState::CHUNK_DATA;
      s->phase = 2;
      [[fallthrough]];
    case 2:
      return CompressRow(job, piece);
    case 3: {
      // The final 12 bytes arrive together with the finished answer; further calls repeat it with
      // an empty piece.
      piece->bytes = s->chunk;
      piece->length = int32_t(FinishChunk(s->chunk, "IEND", 0));
      s->phase = 4;
      return PNG_ENCODE_FINISHED;
    }
    default:
      return PNG_ENCODE_FINISHED;
  }
}
