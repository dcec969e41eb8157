/*
 * Turns a GIF byte stream into rows of palette indices for a listener, picking up wherever the
 * previous call ran out of bytes. Decode drives Step, which advances state_ one structure at a
 * time and leaves position and state alone while a structure is incomplete. ReadImageDescriptor,
 * StartFrame and StartPixelData prepare a frame, in that order, before its sub-blocks go through
 * GifLzwDecoder. The decoded strings come back through OnPixels, which cuts them into rows. The
 * size peek at the end runs the same machine with pixel decoding switched off.
 */
#include "core/graphics/decoders/gif_decoder.h"

#include <cstring>

#include "core/graphics/decoders/size_probe_listener.h"

namespace {

int32_t Little16(const uint8_t* p) { return int32_t(p[0]) | int32_t(p[1]) << 8; }

// Counts the bits needed to write value: 6, binary 110, gives 3.
int32_t BitLength(int32_t value) {
  int32_t bits = 0;
  while (value >> bits) ++bits;
  return bits;
}

// Non-negative answers of Step: wait for bytes, go round again, or hand control back to the
// caller. Negative answers are failures.
constexpr int32_t STEP_MORE = 0;
constexpr int32_t STEP_ON = 1;
constexpr int32_t STEP_STOP = 2;

// First row, step and repeat of the four interlace passes.
struct InterlacePass {
  int32_t first;
  int32_t step;
  int32_t repeat;
};
// Pass 0 visits rows 0, 8, 16 and so on with a repeat of 8; the last visits the odd rows with a
// repeat of 1. Together the four reach each row once.
constexpr InterlacePass kPasses[4] = {{0, 8, 8}, {4, 8, 4}, {2, 4, 2}, {1, 2, 1}};

}  // namespace

// palette_bits is the raw three-bit field of the stream, so 7 means 1 << 8 = 256 colours.
// StartPixelData admits minimum code sizes 2 to 8, which keeps the clear code within 4 to 256 and
// the roots within a byte.
void GifLzwDecoder::Reset(int32_t palette_bits, int32_t minimum_code_size,
                          int32_t transparent_index) {
  colour_count_ = int16_t(1 << (palette_bits + 1));
  clear_code_ = int16_t(1 << minimum_code_size);
  transparent_index_ = transparent_index;
  bits_ = 0;
  bit_count_ = 0;
  finished_ = false;
  has_previous_ = false;
  ResetTable();
}

// Roots take the codes below the clear code, then come clear and end, then the strings. A minimum
// code size of 2 gives clear 4, end 5, next_code_ 6 and codes 3 bits wide.
void GifLzwDecoder::ResetTable() {
  next_code_ = int16_t(clear_code_ + 2);
  code_size_ = int16_t(BitLength(next_code_));
  for (int32_t i = 0; i < clear_code_; ++i) table_[i] = {ROOT, uint8_t(i)};
  for (int32_t i = next_code_; i < TABLE_SIZE; ++i) table_[i] = {UNDEFINED, 0};
  table_[clear_code_] = {CLEAR, 0};
  table_[clear_code_ + 1] = {END, 0};
}

int32_t GifLzwDecoder::Decode(const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // Codes are packed from the low bit up and may straddle bytes and sub-blocks, so leftover bits
    // wait in bits_ between calls. At 3 bits, byte 0x8C yields code 4, then code 1, and leaves two
    // bits.
    bits_ |= uint32_t(bytes[i]) << bit_count_;
    bit_count_ += 8;
    while (bit_count_ >= code_size_) {
      const int32_t code = int32_t(bits_ & ((1u << code_size_) - 1));
      bits_ >>= code_size_;
      bit_count_ -= code_size_;
      if (finished_) continue;
      if (HandleCode(code) < 0) return -1;
    }
  }
  return 0;
}

int32_t GifLzwDecoder::HandleCode(int32_t code) {
  const int16_t kind = code >= TABLE_SIZE ? int16_t(-1) : table_[code].prefix;
  if (kind == CLEAR) {
    ResetTable();
    has_previous_ = false;
    return 0;
  }
  if (kind == END) {
    finished_ = true;
    return 0;
  }
  if (kind < 0) return -1;
  // The first string after a clear has no predecessor, so it adds no entry and must name a defined
  // code.
  if (!has_previous_) {
    if (kind == UNDEFINED) return -1;
    previous_first_ = Output(code);
  } else if (kind == UNDEFINED) {
    // An undefined code is valid only if it is the entry about to be made: the previous string
    // followed by that string's own first byte. The entry must exist before Output can walk it.
    if (code != next_code_) return -1;
    AddEntry(previous_code_, previous_first_);
    previous_first_ = Output(code);
  } else {
    // Here Output goes first, because the new entry's suffix is the first byte of the current
    // string.
    const uint8_t first = Output(code);
    AddEntry(previous_code_, first);
    previous_first_ = first;
  }
  has_previous_ = true;
  previous_code_ = code;
  return 0;
}

void GifLzwDecoder::AddEntry(int32_t prefix, uint8_t suffix) {
  if (next_code_ >= TABLE_SIZE) return;  // full: codes stay 12 bits until a clear code
  const int32_t filled = next_code_++;
  table_[filled] = {int16_t(prefix), suffix};
  // The width grows once the last code of the current width is filled: storing entry 7 at 3 bits
  // makes the next code 4 bits wide.
  if (filled == (1 << code_size_) - 1 && code_size_ < 12) ++code_size_;
}

uint8_t GifLzwDecoder::Output(int32_t code) {
  int32_t top = TABLE_SIZE;
  // Prefixes always name lower codes, so a chain ends at a root within the
  // stack; the bound keeps it there whatever the table holds.
  while (top > 0) {
    // A chain runs from the last byte to the first, so filling the stack downwards leaves the
    // string in reading order.
    stack_[--top] = table_[code].suffix;
    const int16_t prefix = table_[code].prefix;
    // Roots and the marks lie past the table, as negative values do unsigned.
    if (uint16_t(prefix) >= TABLE_SIZE) break;
    code = prefix;
  }
  // Taken before the substitution below, since it becomes the suffix of a table entry and must
  // stay as decoded.
  const uint8_t first = stack_[top];
  // Only roots name colours; when none lies past the palette no byte can.
  if (clear_code_ > colour_count_) {
    for (int32_t i = top; i < TABLE_SIZE; ++i) {
      if (stack_[i] >= colour_count_) stack_[i] = uint8_t(transparent_index_);
    }
  }
  sink_->OnPixels(stack_ + top, TABLE_SIZE - top);
  return first;
}

// Answers how many bytes at the end of data were not consumed, to be presented again, or a
// negative failure.
int32_t GifDecoder::Decode(const uint8_t* data, int32_t length, int32_t more_data) {
  if (!data) length = 0;
  int32_t position = 0;
  descriptors_this_call_ = 0;
  int32_t answer = 0;
  while (state_ != 16) {
    const int32_t step = Step(data, length, &position);
    if (step < 0) return step;
    if (step == STEP_ON) continue;
    if (step == STEP_STOP && more_data && state_ != 16) return length - position;
    if (step == STEP_MORE) {
      answer = length - position;
      break;
    }
  }
  if (state_ == 16) answer = 0;
  if (more_data || state_ == 16) return answer;
  // Data that ends early still finishes normally once a size has been announced.
  if (!size_announced_) return -1;  // no image in the data
  if (listener_) listener_->OnImageDone();
  state_ = 16;
  return 0;
}

// States: 0 signature, 1 screen descriptor, 2 global palette, 3 block introducer, 4 extension
// label, 5 to 10 extension bodies, 11 image descriptor, 12 local palette, 13 minimum code size, 14
// pixel sub-blocks, 15 trailer, 16 done.
int32_t GifDecoder::Step(const uint8_t* data, int32_t length, int32_t* position) {
  const uint8_t* p = data + *position;
  const int32_t left = length - *position;
  switch (state_) {
    case 0:
      if (left < 6) return STEP_MORE;
      if (std::memcmp(p, "GIF8", 4) != 0 || (p[4] != '7' && p[4] != '9') || p[5] != 'a') return -1;
      is_gif89a_ = p[4] == '9';
      *position += 6;
      state_ = 1;
      return STEP_ON;
    case 1:
      if (left < 7) return STEP_MORE;
      screen_width_ = Little16(p);
      screen_height_ = Little16(p + 2);
      has_global_palette_ = p[4] & 0x80;
      global_palette_bits_ = p[4] & 7;
      *position += 7;
      state_ = has_global_palette_ ? 2 : 3;
      return STEP_ON;
    case 2: {
      // Three bytes a colour: a field of 1 gives 3 << 2 = 12 bytes, 7 gives 768.
      const int32_t size = 3 << (global_palette_bits_ + 1);
      if (left < size) return STEP_MORE;
      global_palette_ = MakeOwnArray<uint8_t>(size_t(size));
      if (!global_palette_) return -2;
      std::memcpy(global_palette_.get(), p, size_t(size));
      *position += size;
      state_ = 3;
      return STEP_ON;
    }
    case 3:
      if (left < 1) return STEP_MORE;
      *position += 1;
      switch (p[0]) {
        case 0x00:
          return STEP_ON;
        case 0x21:
          state_ = 4;
          return STEP_ON;
        case 0x2C:
          state_ = 11;
          return STEP_ON;
        case 0x3B:
          state_ = 15;
          return STEP_ON;
        default:
          return -1;
      }
    case 4:
      if (left < 1) return STEP_MORE;
      *position += 1;
      state_ = p[0] == 0xF9 ? 6 : p[0] == 0xFE ? 5 : p[0] == 0xFF ? 7 : 9;
      return STEP_ON;
    case 5:
      state_ = 10;
      return STEP_ON;
    case 6: {
      if (left < 6) return STEP_MORE;
      if (p[0] != 4 || p[5] != 0) return -1;
      // Disposal 0 and 1 both become 1, while 2 and 3 pass through.
      const int32_t disposal = (p[1] >> 2) & 3;
      frame_.disposal = disposal >= 2 ? disposal : 1;
      frame_.transparent = p[1] & 1;
      const int32_t delay = Little16(p + 2);
      frame_.delay = delay <= 1 ? 10 : delay;
      frame_.transparentIndex = p[4];
      has_control_extension_ = 1;
      FreeFrameBuffers();
      *position += 6;
      state_ = 3;
      return STEP_ON;
    }
    case 7:
      if (left < 13) return STEP_MORE;
      if (p[0] == 11 && std::memcmp(p + 1, "NETSCAPE2.0", 11) == 0 && p[12] == 3) {
        *position += 13;
        state_ = 8;
      } else {
        // The position has not moved, so state 9 skips this same block by its length byte.
        state_ = 9;
      }
      return STEP_ON;
    case 8:
      if (left < 3) return STEP_MORE;
      if (p[0] == 1 && listener_) listener_->SetLoopCount(Little16(p + 1));
      *position += 3;
      state_ = 10;
      return STEP_ON;
    case 9:
      if (left < 1 || left < 1 + p[0]) return STEP_MORE;
      *position += 1 + p[0];
      state_ = 10;
      return STEP_ON;
    case 10:
      if (left < 1 || left < 1 + p[0]) return STEP_MORE;
      *position += 1 + p[0];
      if (p[0] == 0) state_ = 3;
      return STEP_ON;
    case 11: {
      if (left < 9) return STEP_MORE;
      *position += 9;
      const int32_t result = ReadImageDescriptor(p);
      if (result != STEP_ON) return result;
      // The second image begun in one call stops that call while more data is expected.
      return ++descriptors_this_call_ >= 2 ? STEP_STOP : STEP_ON;
    }
    case 12: {
      const int32_t size = 3 << (local_palette_bits_ + 1);
      if (left < size) return STEP_MORE;
      local_palette_ = MakeOwnArray<uint8_t>(size_t(size));
      if (!local_palette_) return -2;
      std::memcpy(local_palette_.get(), p, size_t(size));
      *position += size;
      // Must follow the copy: StartFrame points frame_.palette at local_palette_.
      const int32_t started = StartFrame();
      if (started < 0) return started;
      state_ = 13;
      return STEP_ON;
    }
    case 13:
      if (left < 1) return STEP_MORE;
      *position += 1;
      return StartPixelData(p[0]);
    case 14: {
      if (left < 1 || left < 1 + p[0]) return STEP_MORE;
      *position += 1 + p[0];
      if (p[0] == 0) {
        state_ = 3;
        return STEP_ON;
      }
      return lzw_->Decode(p + 1, p[0]) < 0 ? -1 : STEP_ON;
    }
    case 15:
      if (listener_) {
        if (!size_announced_) {
          CorrectScreenSize();
          if (screen_width_ == 0 || screen_height_ == 0) return -1;
          listener_->OnSize(screen_width_, screen_height_);
          size_announced_ = 1;
        }
        listener_->OnImageDone();
      }
      state_ = 16;
      return STEP_ON;
    default:
      return STEP_ON;
  }
}

int32_t GifDecoder::ReadImageDescriptor(const uint8_t* p) {
  // Transparency would otherwise carry over from the previous frame; StartFrame has already reset
  // delay and disposal.
  if (!has_control_extension_) {
    frame_.transparent = 0;
    frame_.transparentIndex = 0;
  }
  frame_.left = Little16(p);
  frame_.top = Little16(p + 2);
  frame_.width = Little16(p + 4);
  frame_.height = Little16(p + 6);
  frame_has_local_table_ = p[8] & 0x80;
  frame_.globalPalette = !frame_has_local_table_;
  frame_.interlaced = (p[8] & 0x40) != 0;
  local_palette_bits_ = p[8] & 7;
  if (!size_announced_ && listener_) {
    CorrectScreenSize();
    if (screen_width_ == 0 || screen_height_ == 0) return -1;
    size_announced_ = 1;
    // A listener answering 0 wants no more than the size: state 16 makes Decode answer 0.
    if (listener_->OnSize(screen_width_, screen_height_) == 0) {
      state_ = 16;
      return STEP_STOP;
    }
  }
  FreeFrameBuffers();
  if (frame_has_local_table_) {
    state_ = 12;
    return STEP_ON;
  }
  const int32_t started = StartFrame();
  if (started < 0) return started;
  state_ = 13;
  return STEP_ON;
}

int32_t GifDecoder::StartFrame() {
  if (frame_has_local_table_) {
    frame_.bitsPerPixel = local_palette_bits_ + 1;
    frame_.paletteCount = 1 << frame_.bitsPerPixel;
    frame_.palette = local_palette_.get();
  } else {
    frame_.bitsPerPixel = global_palette_bits_ + 1;
    // With a count of 0, OnPixels walks the rows without delivering them.
    frame_.paletteCount = global_palette_ ? 1 << frame_.bitsPerPixel : 0;
    frame_.palette = global_palette_.get();
  }
  row_buffer_ = MakeOwnArray<uint8_t>(size_t(frame_.width) + 1);
  if (!row_buffer_) return -2;
  if (listener_) (void)listener_->OnFrameStart(&frame_);
  // Defaults for the next frame, set after OnFrameStart has been given this one's values.
  // transparentIndex is left alone because StartPixelData still needs it.
  frame_.delay = 10;
  frame_.disposal = 1;
  has_control_extension_ = 0;
  interlace_pass_ = 0;
  column_ = 0;
  row_ = 0;
  frame_buffers_freed_ = 0;
  return 0;
}

int32_t GifDecoder::StartPixelData(uint8_t minimum_code_size) {
  if (decode_pixels_ && minimum_code_size >= 2 && minimum_code_size <= 8) {
    if (!lzw_) {
      lzw_ = MakeOwn<GifLzwDecoder>(static_cast<GifPixelSink*>(this));
      if (!lzw_) return -2;
    }
    const int32_t bits = frame_has_local_table_ ? local_palette_bits_ : global_palette_bits_;
    lzw_->Reset(bits, minimum_code_size, frame_.transparentIndex);
    state_ = 14;
    return STEP_ON;
  }
  // A single pixel with this code size is produced without LZW; state 10 then skips its data, as
  // it does for a size probe.
  if (decode_pixels_ && minimum_code_size == 1 && frame_.width == 1 && frame_.height == 1) {
    const uint8_t pixel = frame_.transparent ? uint8_t(frame_.transparentIndex) : 0;
    OnPixels(&pixel, 1);
  }
  state_ = 10;
  return STEP_ON;
}

void GifDecoder::CorrectScreenSize() {
  if (frame_.width == 0 || frame_.height == 0) return;
  if (frame_.width == screen_width_ && frame_.height == screen_height_) {
    frame_.left = 0;
    frame_.top = 0;
  } else if (frame_.left == 0 && frame_.top == 0) {
    // A GIF87a screen takes the size of a first frame at the origin; a GIF89a screen does so only
    // when the frame is larger in some direction.
    if (!is_gif89a_ || frame_.width > screen_width_ || frame_.height > screen_height_) {
      screen_width_ = frame_.width;
      screen_height_ = frame_.height;
    }
  } else if (frame_.left + frame_.width == screen_width_ &&
             frame_.top + frame_.height == screen_height_) {
    // The frame ends exactly in the bottom right corner. For GIF87a, a 60 x 50 frame at 40, 30 on
    // a 100 x 80 screen becomes a 60 x 50 image at 0, 0.
    if (!is_gif89a_) {
      frame_.left = 0;
      frame_.top = 0;
      screen_width_ = frame_.width;
      screen_height_ = frame_.height;
    }
  } else if (frame_.left + frame_.width > screen_width_ ||
             frame_.top + frame_.height > screen_height_) {
    screen_width_ = frame_.width;
    screen_height_ = frame_.height;
  }
}

void GifDecoder::FreeFrameBuffers() {
  local_palette_.reset();
  row_buffer_.reset();
  // It may point into the local palette just released. A null row buffer also makes OnPixels drop
  // what it is given.
  frame_.palette = nullptr;
  frame_buffers_freed_ = 1;
}

void GifDecoder::OnPixels(const uint8_t* bytes, int32_t count) {
  if (!row_buffer_) return;
  while (count > 0 && row_ < frame_.height) {
    // A string may span rows: at width 10 and column 8, five bytes give two to this row and three
    // to the next.
    const int32_t take = count < frame_.width - column_ ? count : frame_.width - column_;
    uint8_t* to = row_buffer_.get() + column_;
    // Most strings are a few bytes: a call to copy them costs more than they do.
    if (take <= 16) {
      for (int32_t i = 0; i < take; ++i) to[i] = bytes[i];
    } else {
      std::memcpy(to, bytes, size_t(take));
    }
    column_ += take;
    bytes += take;
    count -= take;
    if (column_ < frame_.width) return;
    column_ = 0;
    const int32_t repeat = frame_.interlaced ? kPasses[interlace_pass_].repeat : 1;
    if (listener_ && frame_.paletteCount > 0)
      listener_->OnLineReady(row_buffer_.get(), row_, repeat);
    AdvanceRow();
  }
}

void GifDecoder::AdvanceRow() {
  if (!frame_.interlaced) {
    ++row_;
    return;
  }
  row_ += kPasses[interlace_pass_].step;
  // Loops because short images have empty passes: at height 3, row 0 is followed by 8, then 4,
  // then 2, which fits. After the last pass row_ stays at or past the height and OnPixels stops.
  while (row_ >= frame_.height && interlace_pass_ < 3) {
    ++interlace_pass_;
    row_ = kPasses[interlace_pass_].first;
  }
}

// Answers 1 even when decoding fails, leaving the logical screen size in width and height.
int32_t GifPeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) {
  if (length < 10) return -1;
  *width = Little16(data + 6);
  *height = Little16(data + 8);
  SizeProbeListener probe;
  Own<GifDecoder> decoder = MakeOwn<GifDecoder>(&probe, 0);
  if (!decoder) return 1;
  if (decoder->Decode(data, length, 0) < 0) return 1;
  if (probe.width < 1 || probe.height < 1) return -1;
  *width = probe.width;
  *height = probe.height;
  return 1;
}
