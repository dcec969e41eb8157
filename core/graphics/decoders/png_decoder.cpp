/*
 * Decodes a PNG stream step by step as its bytes arrive. PngDecodeStep queues the input, Parse
 * walks the chunks and moves image data into a second queue, and one inflate call per step turns
 * part of that into filtered rows, which DeliverRows defilters, converts and hands out in a batch.
 * What has to outlast a step lives in PngDecoderState, so a caller can stop after any answer that
 * asks for more. Among the helpers -1 means carry on, and an answer of zero or above is a status
 * that ends the step.
 */
#include "core/graphics/decoders/png_decoder.h"

#include <cstring>
#include <new>

#include "core/base/memory/core_alloc.h"

namespace {

// The states of Parse. After the header, a chunk goes from STATE_CHUNK (length and type) through
// one payload state to STATE_CHECKSUM and back; a palette or transparency chunk longer than what
// is kept passes through STATE_SKIP for its remainder.
constexpr uint8_t STATE_HEADER = 0;
constexpr uint8_t STATE_CHUNK = 1;
constexpr uint8_t STATE_PALETTE = 3;
constexpr uint8_t STATE_IMAGE = 4;
constexpr uint8_t STATE_TRANSPARENCY = 5;
constexpr uint8_t STATE_SKIP = 6;
constexpr uint8_t STATE_CHECKSUM = 7;

// Whole palettes and transparency chunks are held; what a chunk declares
// beyond them is skipped as it arrives.
constexpr uint32_t PALETTE_BYTES = 768;
constexpr uint32_t ALPHA_BYTES = 256;

// Where the pixels of an interlace pass lie, and the block each one is painted over until later
// passes refine it. The steps give the distance between pixels of the pass, the block sizes the
// area that one pixel fills.
struct Adam7Pass {
  uint32_t firstRow, rowStep, blockHeight, firstColumn, columnStep, blockWidth;
};
// Pass 0 paints 8 x 8 blocks from column 0; pass 1 starts at column 4 and repaints the right half
// of each, 4 wide and 8 high. By pass 6 a block is a single pixel.
constexpr Adam7Pass kPasses[7] = {{0, 8, 8, 0, 8, 8}, {0, 8, 8, 4, 8, 4}, {4, 8, 4, 0, 4, 4},
                                  {0, 4, 4, 2, 4, 2}, {2, 4, 2, 0, 2, 2}, {0, 2, 2, 1, 2, 1},
                                  {1, 2, 1, 0, 1, 1}};

uint32_t Big32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint32_t Big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// The division keeps items * size from wrapping where size_t has 32 bits. A null answer makes zlib
// report Z_MEM_ERROR.
voidpf ZAlloc(voidpf, uInt items, uInt size) {
  if (size && items > SIZE_MAX / size) return Z_NULL;
  return CoreAlloc(size_t(items) * size);
}
void ZFree(voidpf, voidpf block) { CoreFree(block); }

int32_t Channels(uint8_t colour_type) {
  switch (colour_type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

// Pixels per row of a pass, rounded up. For width 10, pass 1 (first column 4, step 8) has (10 - 4
// + 7) / 8 = 1; at width 4 it has none, and the test keeps the unsigned subtraction from wrapping.
// Without interlacing the pass is ignored.
uint32_t PassColumns(const PngDecoderState& s, int32_t pass) {
  if (!s.interlace) return s.width;
  const Adam7Pass& p = kPasses[pass];
  return s.width > p.firstColumn ? (s.width - p.firstColumn + p.columnStep - 1) / p.columnStep : 0;
}

uint32_t PassRows(const PngDecoderState& s, int32_t pass) {
  if (!s.interlace) return s.height;
  const Adam7Pass& p = kPasses[pass];
  return s.height > p.firstRow ? (s.height - p.firstRow + p.rowStep - 1) / p.rowStep : 0;
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c; ties go to a,
// then b, an order the format fixes. For 10, 20 and 15 the estimate is 15, so c is taken.
uint8_t Paeth(int32_t a, int32_t b, int32_t c) {
  const int32_t p = a + b - c;
  const int32_t pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// Undoes one row's filter in place; its filter byte becomes 0.
void Defilter(uint8_t* row, const uint8_t* previous, uint64_t bytes, uint32_t distance) {
  const uint8_t type = row[0];
  row[0] = 0;
  uint8_t* x = row + 1;
  const uint8_t* up = previous ? previous + 1 : nullptr;
  switch (type) {
    case 1:
      // The first pixel has no left neighbour and stays as stored. Going left to right matters:
      // x[i - distance] has to be the restored byte, not the filtered one.
      for (uint64_t i = distance; i < bytes; ++i) x[i] = uint8_t(x[i] + x[i - distance]);
      break;
    case 2:
      // Without a row above, its bytes count as zero, so the filter changes nothing.
      if (up)
        for (uint64_t i = 0; i < bytes; ++i) x[i] = uint8_t(x[i] + up[i]);
      break;
    case 3:
      for (uint64_t i = 0; i < bytes; ++i) {
        const uint32_t left = i >= distance ? x[i - distance] : 0;
        // The sum is formed in 32 bits so that its carry survives the halving: 200 and 100 give
        // 150.
        x[i] = uint8_t(x[i] + ((left + (up ? up[i] : 0)) >> 1));
      }
      break;
    case 4:
      for (uint64_t i = 0; i < bytes; ++i) {
        const int32_t a = i >= distance ? x[i - distance] : 0;
        const int32_t b = up ? up[i] : 0;
        const int32_t c = up && i >= distance ? up[i - distance] : 0;
        x[i] = uint8_t(x[i] + Paeth(a, b, c));
      }
      break;
    default:
      break;  // none, or a type we do not know: the row stays as it is
  }
}

// Reads sample number index, counted in samples and not in pixels. Below 8 bits the leftmost
// sample sits in the high bits: at depth 2, index 1 gives shift 8 - 2 * 2 = 4, so bits 5 and 4 of
// the first byte.
uint32_t Sample(const uint8_t* x, uint32_t index, uint8_t depth) {
  switch (depth) {
    case 16:
      return Big16(x + 2 * index);
    case 8:
      return x[index];
    default: {
      const uint32_t per_byte = 8u / depth;
      const uint32_t shift = 8 - depth * (index % per_byte + 1);
      return (x[index / per_byte] >> shift) & ((1u << depth) - 1);
    }
  }
}

void Put(uint8_t* out, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  out[0] = uint8_t(b);
  out[1] = uint8_t(g);
  out[2] = uint8_t(r);
  out[3] = uint8_t(a);
}

// One defiltered row (filter byte skipped) of `columns` pixels into
// indices or B, G, R, A pixels.
bool ConvertRow(const PngDecoderState& s, const uint8_t* x, uint32_t columns, uint8_t* out) {
  const uint8_t depth = s.bitDepth;
  // Indexed output is one byte per pixel, whatever the source depth; the colours travel
  // separately, as the batch's palette.
  if (s.indexed) {
    if (depth == 8) {
      std::memcpy(out, x, columns);
    } else {
      for (uint32_t i = 0; i < columns; ++i) out[i] = uint8_t(Sample(x, i, depth));
    }
    return true;
  }
  const PngAlphaTable* alpha = s.alphaTable.get();
  const uint32_t alpha_length = alpha ? alpha->length : 0;
  switch (s.colourType) {
    case 0: {
      // 0x10000 is above any 16-bit sample, so without a usable key no pixel matches.
      const uint32_t key = alpha_length >= 2 ? Big16(alpha->alpha) : 0x10000;
      const uint32_t top = (1u << depth) - 1;
      for (uint32_t i = 0; i < columns; ++i) {
        const uint32_t v = Sample(x, i, depth);
        // Low depths are stretched to the full range: at depth 2 the value 2 becomes 2 * 255 / 3 =
        // 170. The key is compared with the unscaled sample.
        const uint32_t grey = depth == 16 ? v >> 8 : v * 255 / top;
        Put(out + 4 * i, grey, grey, grey, v == key ? 0 : 255);
      }
      return true;
    }
    case 2: {
      const bool keyed = alpha_length >= 6;
      // Without a key and at 8 bits the bytes need only reordering, so the per-sample reads are
      // avoided.
      if (depth == 8 && !keyed) {
        for (uint32_t i = 0; i < columns; ++i, x += 3, out += 4) Put(out, x[0], x[1], x[2], 255);
        return true;
      }
      const uint32_t kr = keyed ? Big16(alpha->alpha) : 0, kg = keyed ? Big16(alpha->alpha + 2) : 0,
                     kb = keyed ? Big16(alpha->alpha + 4) : 0;
      for (uint32_t i = 0; i < columns; ++i) {
        const uint32_t r = Sample(x, 3 * i, depth), g = Sample(x, 3 * i + 1, depth),
                       b = Sample(x, 3 * i + 2, depth);
        const int shift = depth == 16 ? 8 : 0;
        // The key is compared at full depth, before the shift: two 16-bit colours that differ only
        // in their low bytes look alike in the output, yet only the exact one becomes transparent.
        Put(out + 4 * i, r >> shift, g >> shift, b >> shift,
            keyed && r == kr && g == kg && b == kb ? 0 : 255);
      }
      return true;
    }
    case 3: {
      const PngPaletteTable* table = s.paletteTable.get();
      for (uint32_t i = 0; i < columns; ++i) {
        const uint32_t index = Sample(x, i, depth);
        // An index past the end of the palette becomes opaque black instead of reading beyond the
        // entries.
        if (table && int32_t(index) < table->count) {
          std::memcpy(out + 4 * i, table->entries[index], 4);
        } else {
          Put(out + 4 * i, 0, 0, 0, 255);
        }
      }
      return true;
    }
    case 4:
      for (uint32_t i = 0; i < columns; ++i) {
        const int shift = depth == 16 ? 8 : 0;
        const uint32_t grey = Sample(x, 2 * i, depth) >> shift;
        Put(out + 4 * i, grey, grey, grey, Sample(x, 2 * i + 1, depth) >> shift);
      }
      return true;
    case 6:
      if (depth == 8) {
        for (uint32_t i = 0; i < columns; ++i, x += 4, out += 4) Put(out, x[0], x[1], x[2], x[3]);
        return true;
      }
      for (uint32_t i = 0; i < columns; ++i) {
        const int shift = depth == 16 ? 8 : 0;
        Put(out + 4 * i, Sample(x, 4 * i, depth) >> shift, Sample(x, 4 * i + 1, depth) >> shift,
            Sample(x, 4 * i + 2, depth) >> shift, Sample(x, 4 * i + 3, depth) >> shift);
      }
      return true;
    default:
      return false;
  }
}

// Besides refusing combinations the format does not have, this keeps depth 0 away from Sample,
// which divides by the depth.
bool DepthAccepted(uint8_t colour_type, uint8_t depth) {
  switch (colour_type) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

int32_t ReadHeader(PngDecoderState* s) {
  // The signature and the whole IHDR chunk take 33 bytes; the other 8 are the length and type of
  // the next chunk. Nothing is consumed until they are here, so a short read is simply tried
  // again.
  if (s->rawInput.Held() < 41) return PNG_NEED_DATA;
  const uint8_t* p = s->rawInput.Data();
  static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(p, kSignature, 8) != 0 || Big32(p + 8) != 13 ||
      std::memcmp(p + 12, "IHDR", 4) != 0)
    return PNG_CORRUPT;
  s->width = Big32(p + 16);
  s->height = Big32(p + 20);
  s->bitDepth = p[24];
  s->colourType = p[25];
  s->interlace = p[28];
  // Computed in float, where the product of two 32-bit sizes cannot wrap. A 30000 x 20000 image
  // needs 2.4 billion bytes at four per pixel and is refused.
  s->pixelBytes = float(s->width) * float(s->height) * 4.0f;
  if (s->pixelBytes > 2000000000.0f || s->width > 0x2000000u || s->height > 0x2000000u)
    return PNG_NO_MEMORY;
  if (!DepthAccepted(s->colourType, s->bitDepth) || p[26] != 0 || p[27] != 0) return PNG_CORRUPT;
  if (s->width == 0 || s->height == 0) return PNG_CORRUPT;  // no rows to wait for
  // Grey up to 8 bits is handled as an indexed image too, with a grey ramp that Prepare makes as
  // its palette.
  s->indexed = s->colourType == 3 || (s->colourType == 0 && s->bitDepth <= 8);
  s->rawInput.Consume(33);
  s->chunkState = STATE_CHUNK;
  return -1;
}

// Merges the raw palette and the alpha values into ready 32-bit entries, for palette images that
// are delivered as pixels. Both the palette and the alpha table must exist. The raw palette is
// dropped afterwards, which is why tests for a palette elsewhere look at both forms.
int32_t BuildPaletteTable(PngDecoderState* s) {
  s->paletteTable = MakeOwn<PngPaletteTable>();
  if (!s->paletteTable) return PNG_NO_MEMORY;
  s->paletteTable->count = s->paletteCount;
  for (int32_t i = 0; i < s->paletteCount; ++i) {
    const uint8_t* rgb = s->palette.get() + 3 * i;
    Put(s->paletteTable->entries[i], rgb[0], rgb[1], rgb[2], s->alphaTable->alpha[i]);
  }
  s->palette.reset();
  return -1;
}

// Runs once, at the first IDAT chunk, when the palette has to be known. A palette image that has
// none by then is corrupt.
int32_t Prepare(PngDecoderState* s) {
  if (s->colourType == 3 && !s->palette && !s->paletteTable) return PNG_CORRUPT;
  if (s->indexed && s->colourType == 0) {
    const int32_t count = 1 << s->bitDepth;
    s->palette = MakeOwnArray<uint8_t>(size_t(count) * 3);
    if (!s->palette) return PNG_NO_MEMORY;
    for (int32_t j = 0; j < count; ++j) {
      // Spreads the grey levels evenly over 0 to 255: depth 2 gives 0, 85, 170 and 255. The
      // smallest count is 2, so the divisor is at least 1.
      std::memset(s->palette.get() + 3 * j, j * 255 / (count - 1), 3);
    }
    s->paletteCount = count;
  }
  // A palette image is no longer indexed here only if a transparency chunk came first, so the
  // alpha table that BuildPaletteTable needs is present.
  if (!s->indexed && s->colourType == 3 && BuildPaletteTable(s) >= 0) return PNG_NO_MEMORY;
  s->prepared = 1;
  s->frameSerial = 0;
  return -1;
}

int32_t ReadTransparency(PngDecoderState* s, const uint8_t* p, uint32_t kept) {
  // A single fully transparent entry 0 can be told as a transparent index, so the image stays at
  // one byte per pixel.
  if (s->colourType == 3 && s->chunkRemaining == 1 && p[0] == 0) {
    s->transparent = 1;
    s->transparentIndex = 0;
    return -1;
  }
  // The grey palette exists only after Prepare. A key that comes before the image data therefore
  // takes the path below and turns the output into 32-bit pixels.
  if (s->colourType == 0 && s->indexed && s->palette && s->chunkRemaining == 2) {
    s->transparent = 1;
    s->transparentIndex = p[1];
    return -1;
  }
  if (!s->alphaTable) s->alphaTable = MakeOwn<PngAlphaTable>();
  if (!s->alphaTable) return PNG_NO_MEMORY;
  s->alphaTable->length = s->chunkRemaining;
  // Palette entries that the chunk does not reach stay opaque.
  std::memset(s->alphaTable->alpha, 255, sizeof s->alphaTable->alpha);
  std::memcpy(s->alphaTable->alpha, p, kept);
  // From here on rows are converted to 32-bit pixels, which changes the pixel size DeliverRows and
  // SpreadRow work with.
  s->indexed = 0;
  // Before the image data, Prepare builds the palette table later, with this alpha.
  if (s->colourType != 3 || !s->prepared) return -1;
  // The image data has begun: its palette takes this alpha from now on.
  if (s->paletteTable) {
    for (int32_t i = 0; i < s->paletteTable->count; ++i)
      s->paletteTable->entries[i][3] = s->alphaTable->alpha[i];
    return -1;
  }
  return BuildPaletteTable(s);
}

// Walks the held raw input as far as it goes: -1 when it needs more bytes.
int32_t Parse(PngDecoderState* s) {
  // A state either returns to wait for bytes or sets the next state and loops. The position is
  // kept in chunkState and chunkRemaining, so a chunk may be split over any number of calls.
  for (;;) {
    PngByteQueue& in = s->rawInput;
    switch (s->chunkState) {
      case STATE_HEADER: {
        const int32_t answer = ReadHeader(s);
        // Has to be tested before the general status check: a short header means waiting, not the
        // end of parsing.
        if (answer == PNG_NEED_DATA) return -1;
        if (answer >= 0) return answer;
        break;
      }
      case STATE_CHUNK: {
        if (in.Held() < 8) return -1;
        const uint8_t* p = in.Data();
        s->chunkRemaining = Big32(p);
        // A second palette, or one in an image of another colour type, is skipped.
        const bool palette_wanted = s->colourType == 3 && !s->palette && !s->paletteTable;
        if (std::memcmp(p + 4, "IDAT", 4) == 0) {
          if (!s->prepared) {
            const int32_t answer = Prepare(s);
            if (answer >= 0) return answer;
          }
          s->chunkState = STATE_IMAGE;
        } else if (std::memcmp(p + 4, "PLTE", 4) == 0) {
          s->chunkState = palette_wanted ? STATE_PALETTE : STATE_SKIP;
        } else if (std::memcmp(p + 4, "tRNS", 4) == 0) {
          s->chunkState = STATE_TRANSPARENCY;
        } else {
          // IEND has no state of its own and is skipped as well: the end of the image is judged by
          // its delivered rows.
          s->chunkState = STATE_SKIP;
        }
        in.Consume(8);
        break;
      }
      case STATE_PALETTE: {
        const uint32_t kept = s->chunkRemaining < PALETTE_BYTES ? s->chunkRemaining : PALETTE_BYTES;
        if (in.Held() < kept) return -1;
        // A trailing partial entry is dropped: 10 bytes make 3 entries.
        const int32_t count = int32_t(kept / 3);
        // The spare entry keeps the size above zero, so even an empty palette leaves a pointer
        // that marks it as seen.
        s->palette = MakeOwnArray<uint8_t>(size_t(count) * 3 + 3);
        if (!s->palette) return PNG_NO_MEMORY;
        std::memcpy(s->palette.get(), in.Data(), size_t(count) * 3);
        s->paletteCount = count;
        in.Consume(kept);
        s->chunkRemaining -= kept;
        s->chunkState = s->chunkRemaining ? STATE_SKIP : STATE_CHECKSUM;
        break;
      }
      case STATE_IMAGE: {
        const uint32_t take = in.Held() < s->chunkRemaining ? in.Held() : s->chunkRemaining;
        // Once the compressed stream has ended, further image data is consumed but no longer
        // queued.
        if (!s->compressed.ended && !s->compressed.queue.Append(in.Data(), take))
          return PNG_NO_MEMORY;
        in.Consume(take);
        s->chunkRemaining -= take;
        if (s->chunkRemaining) return -1;
        s->chunkState = STATE_CHECKSUM;
        break;
      }
      case STATE_TRANSPARENCY: {
        const uint32_t kept = s->chunkRemaining < ALPHA_BYTES ? s->chunkRemaining : ALPHA_BYTES;
        if (in.Held() < kept) return -1;
        const int32_t answer = ReadTransparency(s, in.Data(), kept);
        if (answer >= 0) return answer;
        in.Consume(kept);
        s->chunkRemaining -= kept;
        s->chunkState = s->chunkRemaining ? STATE_SKIP : STATE_CHECKSUM;
        break;
      }
      case STATE_SKIP: {
        const uint32_t take = in.Held() < s->chunkRemaining ? in.Held() : s->chunkRemaining;
        in.Consume(take);
        s->chunkRemaining -= take;
        if (s->chunkRemaining) return -1;
        s->chunkState = STATE_CHECKSUM;
        break;
      }
      case STATE_CHECKSUM:
        if (in.Held() < 4) return -1;
        in.Consume(4);
        s->chunkState = STATE_CHUNK;
        break;
      default:
        return PNG_CORRUPT;
    }
  }
}

// Size of one filtered row: the packed samples rounded up to whole bytes, plus the filter byte.
// Ten 1-bit grey pixels take 2 + 1 = 3 bytes.
uint64_t RowBytes(const PngDecoderState& s, uint32_t columns) {
  const uint64_t bits = uint64_t(columns) * uint64_t(s.bitDepth) * uint64_t(Channels(s.colourType));
  return (bits + 7) / 8 + 1;
}

// The few bytes of one block's row; the sizes whole blocks have compile to
// plain moves.
inline void CopyBlock(uint8_t* to, const uint8_t* from, uint64_t bytes) {
  switch (bytes) {
    case 4:
      std::memcpy(to, from, 4);
      return;
    case 8:
      std::memcpy(to, from, 8);
      return;
    case 16:
      std::memcpy(to, from, 16);
      return;
    default:
      std::memcpy(to, from, bytes);
  }
}

// Spreads one converted pass row over its blocks in the image.
void SpreadRow(PngDecoderState* s, const uint8_t* line, uint32_t columns, uint32_t pass_row) {
  const Adam7Pass& p = kPasses[s->pass];
  const uint32_t pixel = s->indexed ? 1 : 4;
  const uint64_t stride = uint64_t(s->width) * pixel;
  const uint32_t y0 = p.firstRow + pass_row * p.rowStep;
  // Blocks are cut off at the image edge. Pass 2, row 1 starts at 4 + 8 = 12 and would reach to
  // 16; in an image 14 high it ends at 14.
  const uint32_t y1 = y0 + p.blockHeight < s->height ? y0 + p.blockHeight : s->height;
  uint8_t* first = s->imageBuffer + uint64_t(y0) * stride;
  for (uint32_t c = 0; c < columns; ++c) {
    const uint32_t x0 = p.firstColumn + c * p.columnStep;
    const uint32_t x1 = x0 + p.blockWidth < s->width ? x0 + p.blockWidth : s->width;
    if (pixel == 1) {
      std::memset(first + x0, line[c], x1 - x0);
      continue;
    }
    for (uint32_t x = x0; x < x1; ++x)
      std::memcpy(first + uint64_t(x) * 4, line + uint64_t(c) * 4, 4);
  }
  // Passes whose blocks touch each other from the first column fill the
  // whole row: the rows below take it in one copy.
  const bool whole_rows = p.firstColumn == 0 && p.blockWidth == p.columnStep;
  for (uint32_t y = y0 + 1; y < y1; ++y) {
    uint8_t* row = s->imageBuffer + uint64_t(y) * stride;
    if (whole_rows) {
      std::memcpy(row, first, stride);
      continue;
    }
    // The other passes may touch only their own blocks: between them lie pixels of earlier passes,
    // such as columns 0 to 3 in pass 1, which a copy of the whole row would replace.
    for (uint32_t c = 0; c < columns; ++c) {
      const uint32_t x0 = p.firstColumn + c * p.columnStep;
      const uint32_t x1 = x0 + p.blockWidth < s->width ? x0 + p.blockWidth : s->width;
      CopyBlock(row + uint64_t(x0) * pixel, first + uint64_t(x0) * pixel,
                uint64_t(x1 - x0) * pixel);
    }
  }
}

// Defilters and delivers the rows that became complete; moves through
// finished passes. Answers -1 to go on, else a status.
int32_t DeliverRows(PngDecoderState* s, PngRowBatch* batch) {
  const uint32_t pixel = s->indexed ? 1 : 4;
  uint32_t band_start = UINT32_MAX, band_end = 0;
  for (;;) {
    if (s->interlace) {
      // A pass without pixels has no bytes in the stream, not even filter bytes, so it must be
      // passed over before row sizes are worked out.
      while (s->pass < 7 && (PassColumns(*s, s->pass) == 0 || PassRows(*s, s->pass) == 0))
        ++s->pass;
      if (s->pass >= 7) break;
    }
    const uint32_t columns = PassColumns(*s, s->pass);
    const uint32_t wanted = PassRows(*s, s->pass) - s->rowsDone;
    const uint64_t row_bytes = RowBytes(*s, columns);
    const uint64_t complete = s->filteredRows.Held() / row_bytes;
    const uint32_t held = complete < wanted ? uint32_t(complete) : wanted;
    // The last complete row is held back as the reference for the next row's filter, so two rows
    // are needed to deliver one. When a single row is left, that one is enough.
    if (held < (wanted < 2 ? wanted : 2)) break;
    uint8_t* base = s->filteredRows.Data();
    // Filters look back one whole pixel, but at least one byte: 1 for 1-bit grey, 6 for 16-bit
    // RGB.
    const uint32_t distance = (uint32_t(s->bitDepth) * uint32_t(Channels(s->colourType)) + 7) / 8;
    // A row kept back was defiltered in an earlier round and must not be done twice; it serves as
    // the row above the next one. Row 0 is defiltered here only at the start of a pass, where
    // nothing lies above it.
    for (uint32_t i = s->rowKeptBack ? 1 : 0; i < held; ++i) {
      Defilter(base + i * row_bytes, i ? base + (i - 1) * row_bytes : nullptr, row_bytes - 1,
               distance);
    }
    // With 3 rows wanted and 2 complete, both are defiltered and one delivered. Once the third
    // arrives, held equals wanted and the remaining two go out together.
    const uint32_t deliver = held == wanted ? held : held - 1;
    if (!s->interlace) {
      const uint64_t size = uint64_t(s->width) * deliver * pixel + (s->indexed ? 8 : 0);
      uint8_t* rows = static_cast<uint8_t*>(CoreAlloc(size ? size : 1));
      if (!rows) return PNG_NO_MEMORY;
      for (uint32_t i = 0; i < deliver; ++i) {
        if (!ConvertRow(*s, base + i * row_bytes + 1, columns,
                        rows + uint64_t(i) * columns * pixel)) {
          CoreFree(rows);
          return PNG_CORRUPT;
        }
      }
      batch->rows = rows;
      // The batch owns this buffer, and its Release frees it.
      batch->rowsBorrowed = 0;
      batch->firstRow = int32_t(s->rowsDone);
      batch->rowCount = int32_t(deliver);
    } else {
      // Sized in bytes: a late transparency chunk can turn indices into
      // 32-bit pixels halfway through.
      const uint64_t pixels = uint64_t(s->width) * s->height;
      const uint64_t bytes = pixels * pixel + (s->indexed ? 8 : 0);
      if (!s->imageBuffer || s->imageBufferBytes < bytes) {
        CoreFree(s->imageBuffer);
        s->imageBuffer = static_cast<uint8_t*>(CoreAlloc(bytes));
        s->imageBufferPixels = s->imageBuffer ? pixels : 0;
        s->imageBufferBytes = s->imageBuffer ? bytes : 0;
        if (!s->imageBuffer) return PNG_NO_MEMORY;
        std::memset(s->imageBuffer, 0, bytes);
      }
      uint8_t* line = static_cast<uint8_t*>(CoreAlloc(uint64_t(columns) * pixel));
      if (!line) return PNG_NO_MEMORY;
      const Adam7Pass& p = kPasses[s->pass];
      for (uint32_t i = 0; i < deliver; ++i) {
        if (!ConvertRow(*s, base + i * row_bytes + 1, columns, line)) {
          CoreFree(line);
          return PNG_CORRUPT;
        }
        const uint32_t r = s->rowsDone + i;
        SpreadRow(s, line, columns, r);
        const uint32_t top = p.firstRow + r * p.rowStep;
        // The reported band runs down to the next row of the pass, so the bands of successive rows
        // join without gaps.
        const uint32_t bottom = top + p.rowStep < s->height ? top + p.rowStep : s->height;
        if (top < band_start) band_start = top;
        if (bottom > band_end) band_end = bottom;
      }
      CoreFree(line);
    }
    // The row kept back stays at the front of the queue.
    s->filteredRows.Consume(uint32_t(deliver * row_bytes));
    s->rowsDone += deliver;
    s->rowKeptBack = deliver < held;
    if (!s->interlace) break;
    if (s->rowsDone < PassRows(*s, s->pass)) break;
    // Each pass is filtered as an image of its own, so the next one starts without a row above.
    s->rowsDone = 0;
    s->rowKeptBack = false;
    ++s->pass;
  }
  if (s->interlace && band_start < band_end) {
    batch->rows = s->imageBuffer + uint64_t(band_start) * s->width * pixel;
    // These rows point into the state's image buffer: the batch must not free them, and later
    // passes paint over them.
    batch->rowsBorrowed = 1;
    batch->firstRow = int32_t(band_start);
    batch->rowCount = int32_t(band_end - band_start);
  }
  const bool complete = s->interlace ? s->pass >= 7 : s->rowsDone >= s->height;
  return complete ? PNG_COMPLETE : -1;
}

// Describes the image as known after parsing, before rows are added, so a batch without rows
// carries these fields too. The palette pointer is borrowed from the state.
void FillBatch(const PngDecoderState& s, PngRowBatch* batch) {
  batch->valid = 1;
  batch->palette = s.indexed ? s.palette.get() : nullptr;
  batch->paletteCount = s.indexed ? s.paletteCount : 0;
  batch->transparent = s.transparent;
  batch->transparentIndex = s.transparentIndex;
  batch->interlaced = s.interlace;
  batch->bitsPerPixel = uint8_t(s.bitDepth * Channels(s.colourType));
  const uint32_t alpha = s.alphaTable ? s.alphaTable->length : 0;
  // The lengths 2 and 6 match the ones ConvertRow needs before it applies a grey or colour key.
  batch->hasAlpha =
      !s.indexed &&
      (s.colourType == 4 || s.colourType == 6 || (s.colourType == 3 && s.alphaTable) ||
       (s.colourType == 0 && alpha >= 2) || (s.colourType == 2 && alpha >= 6));
  batch->width = int32_t(s.width);
  batch->height = int32_t(s.height);
  batch->rect[0] = batch->rect[1] = 0;
  batch->rect[2] = int32_t(s.width);
  batch->rect[3] = int32_t(s.height);
  batch->frameSerial = s.frameSerial;
}

}  // namespace

PngByteQueue::~PngByteQueue() { CoreFree(storage_); }

// Adds bytes at the end, first sliding the held ones to the front or growing when they do not fit.
// Either may move the contents, so pointers from Data() do not outlast a call. On failure the
// queue is unchanged.
bool PngByteQueue::Append(const uint8_t* bytes, uint32_t count) {
  if (count == 0) return true;
  const uint64_t end = uint64_t(read_) + held_;
  if (end + count > capacity_) {
    // With capacity 100, 60 read and 30 held, 20 more would end at 110, but 50 in total fit after
    // sliding.
    if (uint64_t(held_) + count <= capacity_) {
      std::memmove(storage_, storage_ + read_, held_);
      read_ = 0;
    } else {
      uint64_t grown = uint64_t(capacity_) * 2;
      if (grown < uint64_t(held_) + count + 15) grown = uint64_t(held_) + count + 15;
      if (grown > UINT32_MAX) return false;
      auto* storage = static_cast<uint8_t*>(CoreAlloc(grown));
      if (!storage) return false;
      if (held_) std::memcpy(storage, storage_ + read_, held_);
      CoreFree(storage_);
      storage_ = storage;
      capacity_ = uint32_t(grown);
      read_ = 0;
    }
  }
  std::memcpy(storage_ + read_ + held_, bytes, count);
  held_ += count;
  return true;
}

void PngByteQueue::Consume(uint32_t count) {
  if (count > held_) count = held_;
  read_ += count;
  held_ -= count;
  // Rewinding an empty queue costs nothing and spares the next Append a move.
  if (held_ == 0) read_ = 0;
}

void PngRowBatch::Release() {
  if (!rowsBorrowed) CoreFree(rows);
  *this = PngRowBatch();
}

PngDecoderState::~PngDecoderState() {
  // inflateEnd runs only for a stream that inflateInit accepted.
  if (compressed.initialised) inflateEnd(&compressed.stream);
  CoreFree(imageBuffer);
}

void PngDecoderState::Free(PngDecoderState* state) {
  delete state;  // made by the first step, freed only here
}

int32_t PngDecodeStep(PngInput* input, PngRowBatch* batch) {
  *batch = PngRowBatch();
  // The batch was just overwritten without freeing its rows, so the caller has to release the
  // previous one before this call.
  batch->valid = 1;
  if (!input->state) {
    PngDecoderState* s = new (std::nothrow) PngDecoderState;
    if (!s) return PNG_NO_MEMORY;
    s->compressed.stream.zalloc = ZAlloc;
    s->compressed.stream.zfree = ZFree;
    if (inflateInit(&s->compressed.stream) != Z_OK) {
      PngDecoderState::Free(s);
      return PNG_NO_MEMORY;
    }
    s->compressed.initialised = true;
    input->state = s;
  }
  PngDecoderState* s = input->state;
  if (input->length > 0 && input->data) {
    const uint8_t* data = input->data;
    uint32_t length = uint32_t(input->length);
    // Inside image data with no raw bytes waiting, input goes straight to the compressed queue and
    // skips a copy. If raw bytes were held, this would put newer data ahead of them. What lies
    // beyond the chunk goes the normal way.
    if (s->chunkState == STATE_IMAGE && s->rawInput.Held() == 0) {
      const uint32_t take = length < s->chunkRemaining ? length : s->chunkRemaining;
      if (!s->compressed.ended && !s->compressed.queue.Append(data, take)) return PNG_NO_MEMORY;
      s->chunkRemaining -= take;
      if (s->chunkRemaining == 0) s->chunkState = STATE_CHECKSUM;
      data += take;
      length -= take;
    }
    if (!s->rawInput.Append(data, length)) return PNG_NO_MEMORY;
    // Marks the input as taken, so a repeated call after PNG_CALL_AGAIN does not add it twice.
    input->length = 0;
  }
  const int32_t parsed = Parse(s);
  if (parsed >= 0) return parsed;
  FillBatch(*s, batch);
  PngInflater& z = s->compressed;
  // A full output buffer means zlib may still hold output, even with no compressed bytes left to
  // feed it.
  const bool pending = z.queue.Held() > 0 || (z.outputFull && !z.ended);
  // With nothing left to inflate, a stream that has ended without completing the rows is corrupt;
  // otherwise more input can still help.
  if (!s->prepared || !pending) return z.ended && s->prepared ? PNG_CORRUPT : PNG_NEED_DATA;
  if (z.ended) return PNG_CORRUPT;
  z.stream.next_in = z.queue.Data();
  z.stream.avail_in = z.queue.Held();
  z.stream.next_out = s->inflateOutput;
  z.stream.avail_out = sizeof s->inflateOutput;
  const int result = inflate(&z.stream, Z_SYNC_FLUSH);
  // next_in points into the queue, so the bytes inflate used are dropped only after the call.
  z.queue.Consume(z.queue.Held() - z.stream.avail_in);
  const uint32_t produced = uint32_t(sizeof s->inflateOutput - z.stream.avail_out);
  z.outputFull = z.stream.avail_out == 0;
  if (result == Z_MEM_ERROR) return PNG_NO_MEMORY;
  if (result == Z_STREAM_END) {
    z.ended = true;
  } else if (result != Z_OK && result != Z_BUF_ERROR) {
    return PNG_CORRUPT;
  }
  if (!s->filteredRows.Append(s->inflateOutput, produced)) return PNG_NO_MEMORY;
  const int32_t delivered = DeliverRows(s, batch);
  if (delivered >= 0) {
    // A failed step hands out no rows, while a completed one keeps its last batch.
    if (delivered != PNG_COMPLETE) batch->Release();
    return delivered;
  }
  if (z.ended) return PNG_CALL_AGAIN;  // the next step finds the stream short
  return z.queue.Held() > 0 || z.outputFull ? PNG_CALL_AGAIN : PNG_NEED_DATA;
}
