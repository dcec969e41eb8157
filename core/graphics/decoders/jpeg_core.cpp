/*
 * Decodes baseline, extended and progressive JPEG data into rows of grey or B, G, R pixels for a
 * sink, and can stop and resume between blocks. Process runs a state machine: ParseMarker
 * dispatches segments, the frame and scan headers set up the geometry, and DecodeScan reads
 * blocks. A sequential image whose scans hold all components is transformed and output one MCU row
 * at a time. Progressive or split scans gather coefficients instead, and RenderPending turns them
 * into rows, tracking them in row_states_. Both routes meet in OutputMcuRow, which upsamples
 * chroma and converts colour.
 */
#include "core/graphics/decoders/jpeg_core.h"

#include <array>
#include <bit>
#include <cstring>

#include "core/graphics/decoders/jpeg_inverse_dct.h"

namespace {

// Colour differences for each chroma value, scaled by 2048. The green offset makes neutral chroma
// come out at zero: 705 x 128 + 1463 x 128 - 276480 = 1024, which is the rounding half and shifts
// down to 0.
struct ColourTables {
  int16_t cb_blue[256];
  int16_t cr_red[256];
  // Green's two terms, the offset in Cb's: their sum shifted is the green
  // difference.
  int32_t cb_green[256];
  int32_t cr_green[256];
  uint8_t clamp[1024];  // clamp[384 + v] is v limited to 0..255
};

constexpr ColourTables MakeColourTables() {
  ColourTables t{};
  for (int32_t i = 0; i < 256; ++i) {
    t.cb_blue[i] = int16_t((i - 128) * 3629 / 2048);
    t.cr_red[i] = int16_t((i - 128) * 2872 / 2048);
    t.cb_green[i] = 705 * i - 276480;
    t.cr_green[i] = 1463 * i;
  }
  for (int32_t i = 0; i < 1024; ++i) t.clamp[i] = uint8_t(i < 384 ? 0 : i > 639 ? 255 : i - 384);
  return t;
}
constexpr ColourTables kColour = MakeColourTables();

// v must lie in -384 to 639. The blue term is the widest, from -226 to 225, so sums with a sample
// stay between -226 and 480.
inline uint8_t Clamp(int32_t v) { return kColour.clamp[384 + v]; }

// B, G, R at out. On a little-endian machine one word store writes them and
// the byte after, which the next pixel or the row's spare byte takes.
inline void StorePixel(uint8_t* out, uint32_t blue, uint32_t green, uint32_t red) {
  // The word store spills into the next pixel's first byte, so pixels must be written from left to
  // right.
  if constexpr (std::endian::native == std::endian::little) {
    const uint32_t word = blue | green << 8 | red << 16;
    std::memcpy(out, &word, 4);
  } else {
    out[0] = uint8_t(blue);
    out[1] = uint8_t(green);
    out[2] = uint8_t(red);
  }
}

int32_t Big16(const uint8_t* p) { return p[0] << 8 | p[1]; }

// The caller makes sure that n does not exceed what is left.
void Advance(JpegCursor* cursor, int32_t n) {
  cursor->data += n;
  cursor->left -= n;
}

// Triangle filter over one chroma row pair (near, far), far == near for
// horizontal interpolation only.
void Upsample420(const uint8_t* near, const uint8_t* far, int32_t width, uint8_t* out) {
  // Column sums 3 near + far, weighted 3 : 1 between neighbours; each pair
  // of outputs depends on two sums alone, so the loop runs as wide as the
  // machine can.
  out[0] = uint8_t((3 * near[0] + far[0] + 2) >> 2);
  // Width 5 gives two pairs after the first pixel; width 6 gives two pairs and the closing pixel
  // below. The last input column read is (width - 1) / 2.
  const int32_t pairs = (width - 1) / 2;
  for (int32_t k = 0; k < pairs; ++k) {
    const int32_t here = 3 * near[k] + far[k];
    const int32_t next = 3 * near[k + 1] + far[k + 1];
    // The two 3 : 1 weightings multiply to 9 : 3 : 3 : 1 over 16, so a flat area of 100 gives here
    // = next = 400 and (1200 + 400 + 8) >> 4 = 100.
    out[2 * k + 1] = uint8_t((3 * here + next + 8) >> 4);
    out[2 * k + 2] = uint8_t((here + 3 * next + 8) >> 4);
  }
  // An even width ends on the last column's own value.
  if (width % 2 == 0) out[width - 1] = uint8_t((3 * near[pairs] + far[pairs] + 2) >> 2);
}

void Upsample422(const uint8_t* in, int32_t width, uint8_t* out) {
  out[0] = in[0];
  const int32_t pairs = (width - 1) / 2;
  for (int32_t k = 0; k < pairs; ++k) {
    const int32_t a = in[k], b = in[k + 1];
    // The two terms are rounded apart: a = 100 and b = 50 give 75 + 13 = 88. Two samples of 255
    // give 191 + 64 = 255, so the sum still fits a byte.
    out[2 * k + 1] = uint8_t(((3 * a + 2) >> 2) + ((b + 2) >> 2));
    out[2 * k + 2] = uint8_t(((a + 2) >> 2) + ((3 * b + 2) >> 2));
  }
  if (width % 2 == 0) out[width - 1] = in[pairs];
}

}  // namespace

// Runs until a handler answers something other than CONTINUE: 1 asks for more input or time, and
// negative values are failures. The position lives in the cursor and members, so the next call
// goes on from there.
int32_t JpegCore::Process(JpegCursor* cursor) {
  for (;;) {
    // A segment to be skipped may be longer than the input, so the remainder is carried over to
    // the next call.
    if (skip_bytes_ > 0) {
      const int32_t n = skip_bytes_ < cursor->left ? skip_bytes_ : cursor->left;
      Advance(cursor, n);
      skip_bytes_ -= n;
      if (skip_bytes_ > 0) return 0;
    }
    int32_t answer = CONTINUE;
    switch (state_) {
      case 0:
        if (cursor->left < 2) return 1;
        if (cursor->data[0] != 0xFF || cursor->data[1] != 0xD8) return -1;
        Advance(cursor, 2);
        jfif_seen_ = 0;
        adobe_seen_ = 0;
        state_ = 1;
        break;
      case 1:
      case 2:
        answer = ParseMarker(cursor);
        break;
      case 3:
        answer = ParseFrameComponents(cursor);
        break;
      case 4:
        answer = DecodeScan(cursor);
        break;
      case 5:
        answer = FindRestart(cursor);
        break;
      default:
        // After the end marker the remaining input is swallowed.
        Advance(cursor, cursor->left);
        return 0;
    }
    if (answer != CONTINUE) return answer;
  }
}

// Slides one byte at a time to the next marker, passing stuffed zeros and fill bytes. A single
// remaining byte is kept, as it may be the FF of a marker whose second byte has yet to arrive.
int32_t JpegCore::ParseMarker(JpegCursor* cursor) {
  while (cursor->left >= 2) {
    const uint8_t* p = cursor->data;
    if (p[0] != 0xFF || p[1] == 0x00 || p[1] == 0xFF) {
      Advance(cursor, 1);
      continue;
    }
    const uint8_t marker = p[1];
    if (marker >= 0xC0 && marker <= 0xC2) return ParseFrameHeader(cursor, marker);
    // The remaining frame types are refused. C4 holds Huffman tables and is handled below, and CC
    // is skipped by its length.
    if (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) return -1;
    // Restart markers carry no length field.
    if (marker >= 0xD0 && marker <= 0xD7) {
      Advance(cursor, 2);
      continue;
    }
    int32_t answer;
    switch (marker) {
      case 0xC4:
        answer = entropy_.ParseHuffmanSegment(cursor);
        return answer == 0 ? CONTINUE : answer;
      case 0xDB:
        answer = quant_.ParseSegment(cursor);
        if (answer != 0) return answer;
        // Rows already shown were made with the tables replaced.
        for (int32_t r = 0; row_states_ && r < mcu_rows_; ++r)
          if (row_states_[r] == ROW_RENDERED) row_states_[r] = ROW_CHANGED;
        return CONTINUE;
      case 0xD9:
        Advance(cursor, 2);
        // A sequential image in several scans has its coefficients stored but nothing rendered so
        // far. RenderPending returns at once unless multi_pass_ is set.
        if (!single_pass_) multi_pass_ = 1;
        // Set before RenderPending, because IsRowDue accepts untouched rows only in this state.
        state_ = 6;
        RenderPending();
        return CONTINUE;
      case 0xDA:
        if (state_ != 2) return -1;
        return ParseScanHeader(cursor);
      case 0xDD:
        if (cursor->left < 4) return 1;
        if (Big16(p + 2) < 4) return -1;
        if (cursor->left < 6) return 1;
        restart_interval_ = Big16(p + 4);
        mcu_counter_ = 0;
        // The cursor still stands on the marker, so the skip is its two bytes plus the length,
        // which counts its own two.
        skip_bytes_ = 2 + Big16(p + 2);
        return CONTINUE;
      case 0xE0:
      case 0xEE:
        return ParseApplicationSegment(cursor, marker);
      default:
        if (cursor->left < 4) return 1;
        if (Big16(p + 2) < 2) return -1;
        skip_bytes_ = 2 + Big16(p + 2);
        return CONTINUE;
    }
  }
  return 1;
}

int32_t JpegCore::ParseApplicationSegment(JpegCursor* cursor, uint8_t marker) {
  if (cursor->left < 4) return 1;
  const uint8_t* p = cursor->data;
  const int32_t length = Big16(p + 2);
  if (length < 2) return -1;
  if (length > 13) {
    // Sixteen bytes reach exactly to the Adobe transform byte, at offset 4 + 11 = 15.
    if (cursor->left < 16) return 1;
    if (marker == 0xE0 && std::memcmp(p + 4, "JFIF", 5) == 0) jfif_seen_ = 1;
    if (marker == 0xEE && std::memcmp(p + 4, "Adobe", 6) == 0) {
      adobe_seen_ = 1;
      adobe_transform_ = p[4 + 11];
    }
  }
  skip_bytes_ = 2 + length;
  return CONTINUE;
}

// Clearing the components also releases their samples and coefficients. saved_from_ goes to -1 so
// that no row of an earlier frame counts as held.
void JpegCore::FreeFrame() {
  for (Component& c : components_) c = Component();
  out_row_.reset();
  planes_.reset();
  saved_chroma_.reset();
  held_luma_.reset();
  row_states_.reset();
  saved_from_ = -1;
}

int32_t JpegCore::ParseFrameHeader(JpegCursor* cursor, uint8_t marker) {
  // State 1 ends with the first frame header, so a second one is refused.
  if (state_ != 1) return -1;
  if (cursor->left < 4) return 1;
  const uint8_t* p = cursor->data;
  progressive_ = marker == 0xC2;
  // Assumed until ParseScanHeader meets a scan that lacks some component.
  single_pass_ = 1;
  multi_pass_ = progressive_;
  FreeFrame();
  const int32_t length = Big16(p + 2);
  if (length < 8) return -1;
  if (cursor->left < 10) return 1;
  if (p[4] != 8) return -1;
  height_ = Big16(p + 5);
  width_ = Big16(p + 7);
  component_count_ = p[9];
  if (component_count_ != 1 && component_count_ != 3 && component_count_ != 4) return -1;
  if (width_ < 1 || height_ < 1) return -1;
  // Images of four components are announced with three channels, since ConvertAndDeliver folds the
  // fourth into B, G, R.
  const Status begun = sink_->Begin(width_, height_, component_count_ == 1 ? 1 : 3, progressive_);
  if (!begun.IsOk()) return begun.Value();
  entropy_.Reset();
  for (int32_t i = 0; i < 4; ++i) entropy_.SetTables(i, 0, 0);
  entropy_.SetMode(progressive_);
  Advance(cursor, 10);
  // The length counts its own two bytes and six more already read; the component entries come out
  // of the remainder.
  segment_left_ = length - 8;
  state_ = 3;
  return CONTINUE;
}

int32_t JpegCore::ParseFrameComponents(JpegCursor* cursor) {
  if (segment_left_ < 3 * component_count_) return -1;
  if (cursor->left < 3 * component_count_) return 1;
  const uint8_t* p = cursor->data;
  hmax_ = 1;
  vmax_ = 1;
  for (int32_t i = 0; i < component_count_; ++i) {
    Component& c = components_[i];
    c.id = p[3 * i];
    c.h = p[3 * i + 1] >> 4;
    c.v = p[3 * i + 1] & 15;
    if (c.h == 0 || c.v == 0) return -1;
    // A lone component is stored as plain rows of blocks whatever its factors say, so they are
    // reduced to 1 after the zero check.
    if (component_count_ == 1) c.h = c.v = 1;
    if (p[3 * i + 2] > 3) return -1;
    quant_.SetComponentTable(i, p[3 * i + 2]);
    if (c.h > hmax_) hmax_ = c.h;
    if (c.v > vmax_) vmax_ = c.v;
  }
  // Rounds up to whole MCUs: width 17 with hmax_ 2 becomes 32.
  aligned_width_ = (width_ + 8 * hmax_ - 1) / (8 * hmax_) * (8 * hmax_);
  aligned_height_ = (height_ + 8 * vmax_ - 1) / (8 * vmax_) * (8 * vmax_);
  mcu_rows_ = aligned_height_ / (8 * vmax_);
  for (int32_t i = 0; i < component_count_; ++i) {
    Component& c = components_[i];
    // Blocks that hold image samples. At width 17 with hmax_ 2, a luma component with h 2 has
    // blocks_across 3 but blocks_per_row 4, the extra one being padding that the scan still codes.
    const int32_t samples_across = (width_ * c.h + hmax_ - 1) / hmax_;
    c.blocks_across = (samples_across + 7) / 8;
    c.stride = c.blocks_across * 8;
    // Holds one MCU row, which the next one overwrites.
    c.samples = MakeOwnArray<uint8_t>(size_t(c.v) * 8 * size_t(c.stride));
    if (!c.samples) return -2;
    c.block_rows = c.v * aligned_height_ / 8 / vmax_;
    c.blocks_per_row = c.h * aligned_width_ / 8 / hmax_;
  }
  if (component_count_ > 1) {
    const size_t w = size_t(width_);
    // The spare byte takes the overrun of StorePixel's last word store.
    out_row_ = MakeOwnArray<uint8_t>(3 * w + 1);
    planes_ = MakeOwnArray<uint8_t>(4 * w);
    saved_chroma_ = MakeOwnArray<uint8_t>(2 * ((w + 1) / 2));
    held_luma_ = MakeOwnArray<uint8_t>(w);
    if (!out_row_ || !planes_ || !saved_chroma_ || !held_luma_) return -2;
  }
  if (progressive_) {
    const int32_t answer = AllocateCoefficients();
    if (answer < 0) return answer;
  }
  const Component* c = components_;
  if (component_count_ == 1) {
    colour_transform_ = TRANSFORM_GREY;
  } else if (component_count_ == 3) {
    const bool rgb_ids = c[0].id == 82 && c[1].id == 71 && c[2].id == 66;
    // A JFIF segment settles on YCbCr. Otherwise the Adobe transform decides, and failing that the
    // component ids, where 82, 71, 66 spell R, G, B.
    const bool rgb = !jfif_seen_ && (adobe_seen_ ? adobe_transform_ == 0 : rgb_ids);
    colour_transform_ = rgb ? TRANSFORM_RGB : TRANSFORM_YCBCR;
  } else {
    colour_transform_ = adobe_seen_ && adobe_transform_ != 0 ? TRANSFORM_YCCK : TRANSFORM_CMYK;
  }
  Advance(cursor, 3 * component_count_);
  skip_bytes_ = segment_left_ - 3 * component_count_;
  state_ = 2;
  return CONTINUE;
}

// Does nothing for buffers that exist already, so frame and scan headers may both call it.
int32_t JpegCore::AllocateCoefficients() {
  if (!row_states_) {
    row_states_ = MakeOwnArray<uint8_t>(size_t(mcu_rows_));
    if (!row_states_) return -2;
    std::memset(row_states_.get(), ROW_UNTOUCHED, size_t(mcu_rows_));
  }
  for (int32_t i = 0; i < component_count_; ++i) {
    Component& c = components_[i];
    if (c.coefficients) continue;
    // At most 8192 x 8192 blocks of a 16-bit frame: no overflow in 64 bits.
    const size_t count = size_t(c.block_rows) * size_t(c.blocks_per_row) * 64;
    c.coefficients = MakeOwnArray<int16_t>(count);
    if (!c.coefficients) return -2;
  }
  return 0;
}

int32_t JpegCore::ParseScanHeader(JpegCursor* cursor) {
  if (cursor->left < 4) return 1;
  const uint8_t* p = cursor->data;
  const int32_t length = Big16(p + 2);
  // The whole segment must be present, because its fields are read in one go and cannot be resumed
  // halfway.
  if (cursor->left < 2 + length) return 1;
  if (length < 3) return -1;
  const int32_t count = p[4];
  if (count < 1 || count > component_count_ || length < 6 + 2 * count) return -1;
  // A sequential scan without all components cannot be output as it is read, so the image changes
  // over to stored coefficients.
  if (!progressive_ && count < component_count_ && single_pass_) {
    const int32_t answer = AllocateCoefficients();
    if (answer < 0) return answer;
    single_pass_ = 0;
  }
  if (progressive_ && count != 1 && count != component_count_) return -1;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = p[5 + 2 * i], tables = p[6 + 2 * i];
    // An id that matches no component falls back to the position in the scan.
    int32_t index = i;
    for (int32_t j = 0; j < component_count_; ++j) {
      if (components_[j].id == id) {
        index = j;
        break;
      }
    }
    // The high nibble picks the DC table and the low one the AC table. Above 63 the DC number
    // would exceed 3.
    if (tables > 63 || (tables & 15) > 3) return -1;
    scan_index_[i] = index;
    entropy_.SetTables(i, tables >> 4, tables & 15);
  }
  const uint8_t* tail = p + 5 + 2 * count;
  const int32_t ss = tail[0], se = tail[1];
  ah_ = tail[2] >> 4;
  al_ = tail[2] & 15;
  scan_count_ = count;
  const bool sequential_single = !progressive_ && single_pass_;
  if (!sequential_single) {
    // The band must lie inside the block, and a shift past 13 bits has no
    // meaning for 8-bit samples.
    if (ss > se || se > 63 || ah_ > 13 || al_ > 13) return -1;
    // Progressive scans carry either DC alone or AC of a single component.
    if (progressive_ && ss == 0 && se != 0) return -1;
    if (progressive_ && ss > 0 && count != 1) return -1;
    ss_ = ss;
    // A scan of coefficients 1 to 5 has a band of 5.
    band_ = se - ss + 1;
  } else {
    ss_ = 0;
    band_ = 64;
  }
  if (!progressive_) ah_ = al_ = 0;
  non_interleaved_ = count == 1 && component_count_ > 1;
  // For 4:2:0 with all components this comes to 4 + 1 + 1 = 6.
  blocks_per_mcu_ = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Component& c = components_[scan_index_[i]];
    blocks_per_mcu_ += non_interleaved_ ? 1 : c.h * c.v;
  }
  entropy_.Reset();
  component_in_scan_ = 0;
  block_in_mcu_ = 0;
  mcu_counter_ = 0;
  mcu_row_ = 0;
  // No row matches -1, so SetUpRow clears limit_row_touched_ for the first row. mcu_row_ has to be
  // 0 by then.
  render_limit_ = -1;
  SetUpRow();
  Advance(cursor, 2 + length);
  // Without pixel decoding the state stays 2, and ParseMarker steps over the entropy-coded bytes
  // as it looks for the next marker.
  if (decode_pixels_) {
    state_ = 4;
    scan_active_ = 1;
  }
  return CONTINUE;
}

// Sets the block count of the row at mcu_row_, which in a non-interleaved scan counts the
// component's own block rows: with c.v = 2, rows 0 and 1 both belong to MCU row 0. Such scans
// leave out padding: a height of 17 gives 3 luma block rows where 4 are stored.
void JpegCore::SetUpRow() {
  int32_t image_row;
  if (non_interleaved_) {
    const Component& c = components_[scan_index_[0]];
    row_blocks_ = c.blocks_across;
    image_row = mcu_row_ / c.v;
    const int32_t rows = (height_ * c.v + vmax_ - 1) / vmax_;
    scan_rows_ = (rows + 7) / 8;
  } else {
    row_blocks_ = blocks_per_mcu_ * (aligned_width_ / (8 * hmax_));
    image_row = mcu_row_;
    scan_rows_ = mcu_rows_;
  }
  blocks_left_ = row_blocks_;
  // The flag survives from one block row to the next inside the same MCU row.
  if (image_row != render_limit_) limit_row_touched_ = 0;
  render_limit_ = image_row;
}

void JpegCore::EndScan() {
  render_limit_ = 0;
  scan_active_ = 0;
  state_ = 2;
}

// Decodes block by block with its place held in members. They advance after a block succeeds, so
// an interrupted block is decoded again from its start on the next call.
int32_t JpegCore::DecodeScan(JpegCursor* cursor) {
  const bool direct = single_pass_ && !multi_pass_;
  for (;;) {
    if (!sink_->MayContinue()) return 1;
    Component& c = components_[scan_index_[component_in_scan_]];
    const int32_t done = row_blocks_ - blocks_left_;
    int32_t block_row, block_column;
    if (non_interleaved_) {
      block_row = mcu_row_;
      block_column = done;
    } else {
      const int32_t mcu = done / blocks_per_mcu_;
      // Blocks of a component run left to right, then down, within the MCU: with h = 2 and v = 2,
      // block 3 is at row 1, column 1.
      block_row = mcu_row_ * c.v + block_in_mcu_ / c.h;
      block_column = mcu * c.h + block_in_mcu_ % c.h;
    }
    if (direct) {
      int16_t block[64] = {};
      entropy_.SetBand(0, -1);
      // The direct route has its own inverse transform, which takes coefficients in natural order.
      // Stored coefficients use the other order and JpegInverseDct, so the flag and the transform
      // must change together.
      entropy_.SetNaturalOrder(1);
      const int32_t answer = entropy_.DecodeBlock(cursor, component_in_scan_, 64, block);
      if (answer != 0) return answer;
      // Blocks that pad the last MCU are decoded but not kept.
      if (block_column < c.blocks_across) {
        uint8_t* out = c.samples.get() +
                       size_t((block_row - mcu_row_ * c.v) * 8) * size_t(c.stride) +
                       size_t(block_column) * 8;
        JpegInverseDctNatural(quant_.ForComponent(scan_index_[component_in_scan_]), c.stride, block,
                              out);
      }
    } else {
      int16_t* band = c.coefficients.get() +
                      (size_t(block_row) * size_t(c.blocks_per_row) + size_t(block_column)) * 64 +
                      size_t(ss_);
      entropy_.SetBand(ss_ != 0, ah_ ? al_ : -1);
      entropy_.SetNaturalOrder(0);
      if (ah_) {
        // Refinement changes coefficients of earlier scans in place. If the block cannot be
        // completed they must be put back, or the retry would refine them twice.
        int16_t saved[64];
        std::memcpy(saved, band, size_t(band_) * 2);
        const int32_t answer = entropy_.DecodeBlock(cursor, component_in_scan_, band_, band);
        if (answer != 0) {
          std::memcpy(band, saved, size_t(band_) * 2);
          return answer;
        }
      } else {
        // A first pass owns its band, so clearing it also removes what an interrupted attempt
        // left.
        std::memset(band, 0, size_t(band_) * 2);
        const int32_t answer = entropy_.DecodeBlock(cursor, component_in_scan_, band_, band);
        if (answer != 0) return answer;
        // Scales to the bit position of the scan: 3 with al_ = 2 becomes 12. Later refinement
        // scans fill in the lower bits.
        if (al_ > 0)
          for (int32_t k = 0; k < band_; ++k) band[k] = int16_t(band[k] * (1 << al_));
      }
      // render_limit_ is the MCU row being scanned; marking it makes RenderPending show it again.
      row_states_[render_limit_] = ROW_CHANGED;
      limit_row_touched_ = 1;
    }
    --blocks_left_;
    bool mcu_done = false;
    if (++block_in_mcu_ == (non_interleaved_ ? 1 : c.h * c.v)) {
      block_in_mcu_ = 0;
      if (++component_in_scan_ == scan_count_) {
        component_in_scan_ = 0;
        mcu_done = true;
      }
    }
    if (blocks_left_ == 0) {
      if (direct) OutputMcuRow(mcu_row_);
      // Ending the scan comes before the restart check, so no restart marker is sought after the
      // last row.
      if (++mcu_row_ >= scan_rows_) {
        EndScan();
        return CONTINUE;
      }
      SetUpRow();
    }
    if (mcu_done && restart_interval_ != 0 && ++mcu_counter_ == restart_interval_) {
      entropy_.Reset();
      mcu_counter_ = 0;
      state_ = 5;
      return CONTINUE;
    }
  }
}

// Resumes the scan at the next restart marker, whichever of the eight it is. Another marker ends
// the scan and stays unread, so ParseMarker handles it in state 2.
int32_t JpegCore::FindRestart(JpegCursor* cursor) {
  while (cursor->left >= 2) {
    const uint8_t* p = cursor->data;
    // A byte FF before a marker is fill.
    if (p[0] != 0xFF || p[1] == 0x00 || p[1] == 0xFF) {
      Advance(cursor, 1);
      continue;
    }
    if (p[1] >= 0xD0 && p[1] <= 0xD7) {
      Advance(cursor, 2);
      state_ = 4;
      return CONTINUE;
    }
    EndScan();
    return CONTINUE;
  }
  return 1;
}

bool JpegCore::IsRowDue(int32_t mcu_row) const {
  // Before the end marker changed rows qualify; afterwards untouched ones do too. The test
  // compares state values, so the order of the ROW_ constants matters.
  const uint8_t due = state_ == 6 ? ROW_UNTOUCHED : ROW_CHANGED;
  if (row_states_[mcu_row] == ROW_RENDERED || row_states_[mcu_row] > due) return false;
  // Half of a row the scan is in would show blocks of two scans.
  return !(scan_active_ && mcu_row == render_limit_ && limit_row_touched_);
}

void JpegCore::RenderPending() {
  if (!multi_pass_ || !row_states_) return;
  // Rows whose coefficients changed; at the end of the image also rows no
  // scan reached.
  for (int32_t r = 0; r < mcu_rows_; ++r) {
    if (!IsRowDue(r)) continue;
    // Rows not reached stay due for a later call.
    if (!sink_->MayContinue()) return;
    RenderRow(r);
    row_states_[r] = ROW_RENDERED;
    // The last pixel row of a 4:2:0 MCU row needs the chroma below it.
    if (IsFancy420() && r + 1 < mcu_rows_ && !IsRowDue(r + 1) &&
        row_states_[r + 1] != ROW_UNTOUCHED)
      FinishHeldRow(r);
  }
}

// Completes the pixel row that OutputFancy420 held back when the MCU row below will not be
// rendered now. Needs the rows saved by SaveLastRows for mcu_row: for MCU row 2 it delivers pixel
// row 47 and, if needed, row 48 again. The transforms overwrite the sample buffers, while the
// saved copies stay intact.
void JpegCore::FinishHeldRow(int32_t mcu_row) {
  TransformBlockRow(1, mcu_row + 1, 0);
  TransformBlockRow(2, mcu_row + 1, 0);
  const int32_t half = (width_ + 1) / 2;
  Deliver420Row(mcu_row * 16 + 15, held_luma_.get(), saved_chroma_.get(),
                components_[1].samples.get(), saved_chroma_.get() + half,
                components_[2].samples.get());
  // The row below was shown with this row's chroma as it was then: its
  // first pixel row blends in the chroma just rendered. A row the scan is
  // still in is shown again once it is rendered.
  const int32_t below = mcu_row * 16 + 16;
  if (below >= height_ || row_states_[mcu_row + 1] != ROW_RENDERED) return;
  TransformBlockRow(0, (mcu_row + 1) * components_[0].v, 0);
  Deliver420Row(below, components_[0].samples.get(), components_[1].samples.get(),
                saved_chroma_.get(), components_[2].samples.get(), saved_chroma_.get() + half);
}

void JpegCore::RenderRow(int32_t mcu_row) {
  // Rows rendered out of order find the rows above from their coefficients.
  if (IsFancy420() && mcu_row > 0 && saved_from_ != mcu_row - 1) {
    // The saved luma and chroma rows must come from the MCU row directly above, otherwise the seam
    // would blend with unrelated rows.
    TransformRow(mcu_row - 1);
    SaveLastRows(mcu_row - 1);
  }
  TransformRow(mcu_row);
  OutputMcuRow(mcu_row);
}

void JpegCore::TransformRow(int32_t mcu_row) {
  for (int32_t i = 0; i < component_count_; ++i)
    for (int32_t by = 0; by < components_[i].v; ++by)
      TransformBlockRow(i, mcu_row * components_[i].v + by, by);
}

// Transforms one stored block row into block row into of the sample buffer. Padding blocks are
// left out because the buffer has no room for them.
void JpegCore::TransformBlockRow(int32_t component, int32_t block_row, int32_t into) {
  Component& c = components_[component];
  const uint32_t* quant = quant_.ForComponent(component);
  const int16_t* block = c.coefficients.get() + size_t(block_row) * size_t(c.blocks_per_row) * 64;
  uint8_t* out = c.samples.get() + size_t(into) * 8 * size_t(c.stride);
  for (int32_t bx = 0; bx < c.blocks_across; ++bx)
    JpegInverseDct(quant, c.stride, block + size_t(bx) * 64, out + size_t(bx) * 8);
}

// True for YCbCr whose chroma has half the luma's width. The luma's v then tells 4:2:0 from 4:2:2.
bool JpegCore::IsChromaHalved() const {
  const Component* c = components_;
  return colour_transform_ == TRANSFORM_YCBCR && component_count_ == 3 && c[0].h == 2 &&
         hmax_ == 2 && c[1].h == 1 && c[1].v == 1 && c[2].h == 1 && c[2].v == 1;
}

bool JpegCore::IsFancy420() const { return IsChromaHalved() && components_[0].v == 2; }

void JpegCore::OutputMcuRow(int32_t mcu_row) {
  const int32_t first_row = mcu_row * 8 * vmax_;
  int32_t rows = 8 * vmax_;
  // The last MCU row may reach below the image: at height 20 and vmax_ 2, the second starts at 16
  // and has 4 rows left.
  if (rows > height_ - first_row) rows = height_ - first_row;
  if (rows <= 0) return;
  if (component_count_ == 1) {
    const Component& c = components_[0];
    for (int32_t y = 0; y < rows; ++y)
      sink_->Row(first_row + y, c.samples.get() + size_t(y) * size_t(c.stride));
    return;
  }
  const Component* c = components_;
  const bool chroma_halved = IsChromaHalved();
  if (chroma_halved && c[0].v == 2) {
    OutputFancy420(mcu_row, first_row, rows);
    return;
  }
  if (chroma_halved && c[0].v == 1) {
    // Planes 1 and 2 of planes_ take the widened chroma; luma is read straight from its samples.
    uint8_t* cb = planes_.get() + width_;
    uint8_t* cr = cb + width_;
    for (int32_t y = 0; y < rows; ++y) {
      Upsample422(c[1].samples.get() + size_t(y) * size_t(c[1].stride), width_, cb);
      Upsample422(c[2].samples.get() + size_t(y) * size_t(c[2].stride), width_, cr);
      const uint8_t* planes[4] = {c[0].samples.get() + size_t(y) * size_t(c[0].stride), cb, cr,
                                  nullptr};
      ConvertAndDeliver(first_row + y, planes);
    }
    return;
  }
  OutputNearest(first_row, rows);
}

// Each pixel row blends its own chroma row with the nearer neighbour: above for even rows, below
// for odd ones. Pixel row 15 needs chroma from the next MCU row, so it is saved and delivered when
// that row arrives.
void JpegCore::OutputFancy420(int32_t mcu_row, int32_t first_row, int32_t rows) {
  const Component* c = components_;
  const int32_t half = (width_ + 1) / 2;
  uint8_t* saved_cb = saved_chroma_.get();
  uint8_t* saved_cr = saved_cb + half;
  auto chroma = [&](int32_t i, int32_t r) {
    return c[i].samples.get() + size_t(r) * size_t(c[i].stride);
  };
  // The MCU row above left its last pixel row to be finished here.
  const bool above = mcu_row > 0 && saved_from_ == mcu_row - 1;
  // Must run before SaveLastRows at the end, which overwrites the held rows.
  if (above)
    Deliver420Row(first_row - 1, held_luma_.get(), saved_cb, chroma(1, 0), saved_cr, chroma(2, 0));
  const bool last_mcu_row = mcu_row == mcu_rows_ - 1;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* luma = c[0].samples.get() + size_t(y) * size_t(c[0].stride);
    const int32_t near = y / 2;
    const uint8_t* near_cb = chroma(1, near);
    const uint8_t* near_cr = chroma(2, near);
    if (y % 2 == 0) {
      // With nothing above to blend with, the near row serves as both and the vertical filter has
      // no effect.
      const bool top = y == 0 && !above;
      const uint8_t* far_cb = top ? near_cb : near == 0 ? saved_cb : chroma(1, near - 1);
      const uint8_t* far_cr = top ? near_cr : near == 0 ? saved_cr : chroma(2, near - 1);
      Deliver420Row(first_row + y, luma, near_cb, far_cb, near_cr, far_cr);
    } else if (y < 15) {
      Deliver420Row(first_row + y, luma, near_cb, chroma(1, near + 1), near_cr,
                    chroma(2, near + 1));
    } else if (last_mcu_row) {
      Deliver420Row(first_row + y, luma, near_cb, near_cb, near_cr, near_cr);
    }
  }
  // A row cut short by the image's end has none below it and needs no saving.
  if (rows == 16) SaveLastRows(mcu_row);
}

// Keeps the last luma row and chroma rows of an MCU row in the sample
// buffers for the MCU row below.
void JpegCore::SaveLastRows(int32_t mcu_row) {
  const Component* c = components_;
  const int32_t half = (width_ + 1) / 2;
  std::memcpy(held_luma_.get(), c[0].samples.get() + size_t(15) * size_t(c[0].stride),
              size_t(width_));
  std::memcpy(saved_chroma_.get(), c[1].samples.get() + size_t(7) * size_t(c[1].stride),
              size_t(half));
  std::memcpy(saved_chroma_.get() + half, c[2].samples.get() + size_t(7) * size_t(c[2].stride),
              size_t(half));
  saved_from_ = mcu_row;
}

// Takes the near and far chroma rows as arguments, so they may come from the sample buffers or the
// saved copies.
void JpegCore::Deliver420Row(int32_t row, const uint8_t* luma, const uint8_t* near_cb,
                             const uint8_t* far_cb, const uint8_t* near_cr, const uint8_t* far_cr) {
  uint8_t* cb = planes_.get() + width_;
  uint8_t* cr = cb + width_;
  Upsample420(near_cb, far_cb, width_, cb);
  Upsample420(near_cr, far_cr, width_, cr);
  const uint8_t* planes[4] = {luma, cb, cr, nullptr};
  ConvertAndDeliver(row, planes);
}

void JpegCore::OutputNearest(int32_t first_row, int32_t rows) {
  const uint8_t* planes[4] = {};
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t i = 0; i < component_count_; ++i) {
      const Component& c = components_[i];
      // Fixed point with 11 fraction bits: for v 1 of vmax_ 2 the factor is 1024, so y = 5 reads
      // sample row 5120 >> 11 = 2.
      const int32_t row = (y * (c.v * 2048 / vmax_)) >> 11;
      const uint8_t* source = c.samples.get() + size_t(row) * size_t(c.stride);
      // A component at full width is read in place, without a copy.
      if (c.h == hmax_) {
        planes[i] = source;
        continue;
      }
      uint8_t* plane = planes_.get() + size_t(i) * size_t(width_);
      // Rounded down, so the position cannot run past the row's last sample.
      const int32_t step = c.h * 2048 / hmax_;
      int32_t position = 0;
      for (int32_t x = 0; x < width_; ++x, position += step) plane[x] = source[position >> 11];
      planes[i] = plane;
    }
    ConvertAndDeliver(first_row + y, planes);
  }
}

// Joins the planes of one row into B, G, R in out_row_, which is allocated only for images of
// several components and reused for each row.
void JpegCore::ConvertAndDeliver(int32_t row, const uint8_t* const* planes) {
  uint8_t* out = out_row_.get();
  const uint8_t* a = planes[0];
  const uint8_t* b = planes[1];
  const uint8_t* c = planes[2];
  const uint8_t* k = planes[3];
  switch (colour_transform_) {
    case TRANSFORM_YCBCR: {
      // The stores are bytes, which may alias the width: read it once.
      const int32_t width = width_;
      for (int32_t x = 0; x < width; ++x) {
        const int32_t y = a[x], cb = b[x], cr = c[x];
        StorePixel(out + 3 * x, Clamp(y + kColour.cb_blue[cb]),
                   Clamp(y - ((kColour.cr_green[cr] + kColour.cb_green[cb]) >> 11)),
                   Clamp(y + kColour.cr_red[cr]));
      }
      break;
    }
    case TRANSFORM_YCCK:
      for (int32_t x = 0; x < width_; ++x) {
        const int32_t y = a[x], cb = b[x], cr = c[x], key = k[x];
        // The converted colour is inverted and scaled by the fourth plane. The shift divides by
        // 256, so 255 x 255 gives 254.
        out[3 * x] = uint8_t(((255 - Clamp(y + kColour.cb_blue[cb])) * key) >> 8);
        out[3 * x + 1] = uint8_t(
            ((255 - Clamp(y - ((kColour.cr_green[cr] + kColour.cb_green[cb]) >> 11))) * key) >> 8);
        out[3 * x + 2] = uint8_t(((255 - Clamp(y + kColour.cr_red[cr])) * key) >> 8);
      }
      break;
    case TRANSFORM_RGB:
      for (int32_t x = 0; x < width_; ++x) {
        // The planes arrive as R, G, B and leave in reverse order.
        out[3 * x] = c[x];
        out[3 * x + 1] = b[x];
        out[3 * x + 2] = a[x];
      }
      break;
    default:  // CMYK
      for (int32_t x = 0; x < width_; ++x) {
        const int32_t key = k[x];
        // Ordered so that the third plane yields blue and the first red. With an Adobe segment the
        // samples are used as they are, otherwise they are inverted first.
        const int32_t v[3] = {c[x], b[x], a[x]};
        for (int32_t i = 0; i < 3; ++i)
          out[3 * x + i] = uint8_t(adobe_seen_ ? v[i] * key / 256 : ((255 - v[i]) * key) >> 8);
      }
      break;
  }
  sink_->Row(row, out);
}
