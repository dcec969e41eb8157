/*
 * Converts between UTF-16 units and the byte forms of Big5, Big5-HKSCS, GBK, GB18030, EUC-KR and
 * EUC-TW, using tables acquired by name. Init must succeed before Convert, since the lookups read
 * those tables. Decoders keep an unfinished sequence in members, so a character may be split
 * between calls, and Reset drops it. Encoders go through MappedEncoder::Convert, which joins
 * surrogates, asks MapUnit or MapPair for the bytes and sends what has no code to the fallback.
 * Convert returns the bytes written and reports the input taken in *consumed; the caller must
 * offer the rest again.
 */
#include "core/encodings/charsets/chinese_korean_converters.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "core/encodings/charsets/unit_sink.h"

namespace {

using charsets::InRange;
using charsets::REPLACEMENT;
using charsets::UnitSink;

constexpr uni_char HAN_START = 0x4E00;
constexpr uni_char HANGUL_START = 0xAC00;
// Trail bytes 0x40 to 0xFE make 191 cells a row, the gap between Big5's two trail ranges included.
// GBK rows have the same width, so GbkDecoder::TwoByte uses this as well.
constexpr uint32_t BIG5_ROW = 191;
constexpr uint32_t CNS_CELLS = 94;
// Leads 0xA1 to 0xFD. The planes follow each other without a gap, so a 94th row would read the
// first row of the next plane.
constexpr uint32_t CNS_ROWS = 93;
// The linear index of the bytes 84 31 A4 39: ((3 * 10 + 1) * 126 + 35) * 10 + 9.
constexpr uint32_t LAST_BMP_FOUR_BYTE = 39419;
// The linear index of the bytes 90 30 81 30, which stand for U+10000: 15 lead steps of 12600.
constexpr uint32_t SUPPLEMENTARY_LINEAR = 189000;

// Writes a code point, as a pair when it needs one; the low half waits in
// *pending_low when only one unit of room is left.
void PutCodePoint(UnitSink& sink, uint32_t code_point, uni_char* pending_low) {
  if (code_point < 0x10000) {
    sink.Put(static_cast<uni_char>(code_point));
    return;
  }
  // U+20021 leaves 0x10021 here, which splits into 0xD840 and 0xDC21. The decoders call this only
  // while the sink has room, so the high half always fits.
  code_point -= 0x10000;
  sink.Put(static_cast<uni_char>(0xD800 + (code_point >> 10)));
  const uni_char low = static_cast<uni_char>(0xDC00 + (code_point & 0x3FF));
  if (sink.Full()) {
    *pending_low = low;
  } else {
    sink.Put(low);
  }
}

// A character's few bytes, without a library call for each.
void CopyCode(char* to, const char* from, int count) {
  for (int k = 0; k < count; ++k) to[k] = from[k];
}

// Writes a two-byte code, high byte first. A code with a zero byte counts as no code: the result
// is 0 and out is untouched, so callers can go on to another table or to the fallback.
int PutCode(uint16_t code, char* out) {
  if ((code >> 8) == 0 || (code & 0xFF) == 0) return 0;
  out[0] = static_cast<char>(code >> 8);
  out[1] = static_cast<char>(code & 0xFF);
  return 2;
}

}  // namespace

// ---- The shared encoder loop

void MappedEncoder::Reset() {
  CharsetEncoder::Reset();
  pending_high_ = 0;
}

int MappedEncoder::LongestCharBytes() const {
  // A high surrogate left waiting becomes a replacement of its own.
  int fallback = LongestFallbackBytes() + (pending_high_ ? 1 : 0);
  return fallback > longest_code_ ? fallback : longest_code_;
}

// Each unit is either held (a high surrogate), mapped, or passed to the fallback. The index i
// moves on only when a unit is fully dealt with, so after a break for lack of room the same unit
// comes first in the next call.
int MappedEncoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  char* cursor = static_cast<char*>(destination);
  // With no room, the first character that yields bytes ends the loop before anything is copied
  // through the null pointer.
  if (!destination) capacity = 0;
  const int units = source_bytes / 2;
  int written = 0;
  int i = 0;
  for (; i < units; ++i) {
    const uni_char unit = charsets::ReadUnit(source, i);
    char bytes[4];
    int count = 0;
    if (pending_high_) {
      if (IsLowSurrogate(unit)) {
        // 0xD840 followed by 0xDC21 gives 0x10000 + (0x40 << 10 | 0x21) = U+20021.
        const uint32_t code_point = 0x10000 + ((uint32_t(pending_high_ & 0x3FF) << 10) | (unit & 0x3FF));
        count = MapPair(code_point, bytes);
      }
      if (count) {
        // pending_high_ is still set and the low half is not counted as consumed, so the next call
        // can join the two again.
        if (written + count > capacity) break;
        CopyCode(cursor, bytes, count);
        cursor += count;
        written += count;
        pending_high_ = 0;
        continue;
      }
      // Handed to the fallback, which pairs it with a low half or
      // replaces it alone before the next character.
      const uni_char high = pending_high_;
      pending_high_ = 0;
      char* before = cursor;
      if (!WriteFallback(high, &cursor, written, capacity)) break;
      written += static_cast<int>(cursor - before);
    }
    // The high half counts as consumed although nothing is written for it; from here on only
    // pending_high_ remembers it, even into the next call.
    if (IsHighSurrogate(unit)) {
      pending_high_ = unit;
      continue;
    }
    char* before = cursor;
    // A low half arriving here has no waiting high half to join, so it goes to the fallback
    // without a table lookup.
    count = IsLowSurrogate(unit) ? 0 : MapUnit(unit, bytes);
    if (count) {
      // A fallback still open belongs to earlier characters, so its output has to be finished
      // before this character's bytes.
      if (!ClosePendingFallback(&cursor, written, capacity)) break;
      written += static_cast<int>(cursor - before);
      if (written + count > capacity) break;
      CopyCode(cursor, bytes, count);
      cursor += count;
      written += count;
      continue;
    }
    if (!WriteFallback(unit, &cursor, written, capacity)) {
      written += static_cast<int>(cursor - before);
      break;
    }
    written += static_cast<int>(cursor - before);
  }
  *consumed = 2 * i;
  return written;
}

// ---- Big5 and EUC-KR

const DoubleByteTableDecoder::Layout DoubleByteTableDecoder::EUC_KR = {
    "euc-kr", "ksc5601-table", 0x81, 0xFE, {0x41, 0x81}, {0x7A, 0xFE}, true};
// The trail ranges are read column by column: first[0] to last[0] is 0x40 to 0x7E, and first[1] to
// last[1] is 0xA1 to 0xFE.
const DoubleByteTableDecoder::Layout DoubleByteTableDecoder::BIG5 = {
    "big5", "big5-table", 0xA1, 0xFE, {0x40, 0xA1}, {0x7E, 0xFE}, false};

Status DoubleByteTableDecoder::Init() { return table_.Acquire(tables_, layout_.table) ? STATUS_OK : STATUS_ERROR; }

void DoubleByteTableDecoder::Reset() {
  CharsetDecoder::Reset();
  lead_ = 0;
}

int32_t DoubleByteTableDecoder::Index(unsigned lead, unsigned trail) const {
  return IndexIn(layout_.unified_hangul, lead, trail);
}

// Turns a byte pair into a table cell, or -1 where the unified Hangul layout has none. Leads and
// trails must already lie in the layout's ranges: the Big5 branch checks nothing, and a smaller
// lead would wrap the unsigned subtraction.
int32_t DoubleByteTableDecoder::IndexIn(bool unified_hangul, unsigned lead,
                                        unsigned trail) noexcept {
  // Bytes A4 40 give 3 * 191 + 0 = 573.
  if (!unified_hangul) return static_cast<int32_t>((lead - 0xA1) * BIG5_ROW + (trail - 0x40));
  // The unified Hangul layout: 178 cells a row up to lead 0xC6, then the
  // 94 of the KS C 5601 rows.
  if (lead <= 0xC6) {
    // The column of each trail byte in a 178-cell row, -1 for none.
    static constexpr auto COLUMNS = [] {
      std::array<int16_t, 256> columns{};
      for (int trail = 0; trail < 256; ++trail) {
        // The three trail ranges are packed without gaps: 0x41 to 0x5A become columns 0 to 25,
        // 0x61 to 0x7A become 26 to 51, and 0x81 to 0xFE become 52 to 177.
        columns[trail] = static_cast<int16_t>(InRange(trail, 0x41, 0x5A)   ? trail - 0x41
                                              : InRange(trail, 0x61, 0x7A) ? trail - 0x47
                                              : InRange(trail, 0x81, 0xFE) ? trail - 0x4D
                                                                           : -1);
      }
      return columns;
    }();
    const int32_t column = COLUMNS[trail & 0xFF];
    // Bytes B0 A1 give 47 * 178 + 84 = 8450.
    return column < 0 ? -1 : static_cast<int32_t>((lead - 0x81) * 178) + column;
  }
  if (!InRange(trail, 0xA1, 0xFE)) return -1;
  // 12460 is 70 * 178, the cells of the rows 0x81 to 0xC6 before this part, so C7 A1 is the first
  // cell after C6 FE at 12459.
  return static_cast<int32_t>(12460 + (lead - 0xC7) * 94 + (trail - 0xA1));
}

// Has a fast loop for input that decodes cleanly and a bytewise path for the rest. Both give the
// same characters; only the bytewise path touches lead_ and error_count_, so it alone handles
// split pairs and errors.
int DoubleByteTableDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                                    int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  UnitSink sink(destination, capacity);
  int i = 0;
  // Kept in locals: the sink's byte writes could alias the members.
  const unsigned lead_first = layout_.lead_first;
  const unsigned lead_last = layout_.lead_last;
  const unsigned trail_first0 = layout_.trail_first[0];
  const unsigned trail_last0 = layout_.trail_last[0];
  const unsigned trail_first1 = layout_.trail_first[1];
  const unsigned trail_last1 = layout_.trail_last[1];
  const bool unified_hangul = layout_.unified_hangul;
  while (i < source_bytes && !sink.Full()) {
    if (!lead_) {
      // ASCII and whole pairs; the rest byte by byte.
      while (i + 1 < source_bytes && !sink.Full()) {
        const unsigned lead = in[i];
        if (lead < 0x80) {
          sink.Put(static_cast<uni_char>(lead));
          ++i;
          continue;
        }
        const unsigned trail = in[i + 1];
        // The pair is left untouched on a break: i still points at the lead, and the bytewise path
        // reads it again, stores the lead and judges the trail in its next round.
        if (!InRange(lead, lead_first, lead_last) ||
            !(InRange(trail, trail_first0, trail_last0) || InRange(trail, trail_first1, trail_last1))) {
          break;
        }
        const int32_t index = IndexIn(unified_hangul, lead, trail);
        if (index < 0) break;
        const uni_char value = table_.Lookup(static_cast<uint32_t>(index));
        if (value == REPLACEMENT) break;
        sink.Put(value);
        i += 2;
      }
      // The fast loop may have used up the input or the room, and in[i] below must not be read
      // past the end.
      if (i >= source_bytes || sink.Full()) break;
    }
    const unsigned char byte = in[i];
    if (lead_) {
      const unsigned lead = lead_;
      lead_ = 0;
      uni_char value = REPLACEMENT;
      bool trail = InRange(byte, layout_.trail_first[0], layout_.trail_last[0]) ||
                   InRange(byte, layout_.trail_first[1], layout_.trail_last[1]);
      if (trail) {
        int32_t index = Index(lead, byte);
        if (index >= 0) value = table_.Lookup(static_cast<uint32_t>(index));
      }
      // The result tells whether the second byte belongs to the sequence. If it does not, i stays
      // and the byte is read again as the start of a character.
      if (charsets::PutSequence(sink, value, byte, &error_count_)) ++i;
      continue;
    }
    if (byte < 0x80) {
      sink.Put(byte);
    } else if (InRange(byte, layout_.lead_first, layout_.lead_last)) {
      // The lead is consumed now and kept in lead_, so a pair cut by the end of the input is
      // completed by the next call.
      lead_ = byte;
    } else {
      charsets::PutBad(sink, &error_count_);
    }
    ++i;
  }
  *consumed = i;
  return sink.Bytes();
}

Status DoubleByteTableEncoder::Init() {
  static constexpr const char* NAMES[][2] = {{"big5-rev-table-1", "big5-rev-table-2"},
                                             {"gbk-rev-table-1", "gbk-rev-table-2"},
                                             {"ksc5601-rev-table-1", "ksc5601-rev-table-2"}};
  // The variant picks the row of NAMES, so the rows must stay in the order of the enum values. A
  // value outside the range uses the Big5 tables, as TargetCharset does with its name.
  const int at = variant_ >= BIG5 && variant_ <= EUC_KR ? variant_ : BIG5;
  const bool acquired = direct_.Acquire(tables_, NAMES[at][0]) && sparse_.Acquire(tables_, NAMES[at][1]);
  // Has to follow the Acquire calls, because Search reads those tables. QuickCode and MapUnit then
  // take these pages from hot_ alone and never search for them.
  for (size_t page = 0; page < std::size(HOT_PAGES); ++page) {
    for (unsigned low = 0; low < 256; ++low) hot_[page][low] = Search(static_cast<uni_char>(HOT_PAGES[page] | low));
  }
  return acquired ? STATUS_OK : STATUS_ERROR;
}

uint16_t DoubleByteTableEncoder::Search(uni_char unit) const noexcept {
  return FindCode(direct_, variant_ == EUC_KR ? HANGUL_START : HAN_START, sparse_, unit);
}

// Looks only where one array access answers. A result of 0 means no quick answer, not that the
// character has no code: Convert then passes the unit to the shared loop, where MapUnit also
// searches the sparse table.
uint16_t DoubleByteTableEncoder::QuickCode(uni_char unit) const noexcept {
  for (size_t page = 0; page < std::size(HOT_PAGES); ++page) {
    if ((unit & 0xFF00) == HOT_PAGES[page]) return hot_[page][unit & 0xFF];
  }
  const uni_char start = variant_ == EUC_KR ? HANGUL_START : HAN_START;
  // The direct table is indexed from its first character, so the bound is on the distance from
  // start. Surrogates are left out even if the table reaches them, because they need the pairing
  // done in the shared loop.
  if (unit >= start && static_cast<uint32_t>(unit - start) < direct_.Units() && !IsHighSurrogate(unit) &&
      !IsLowSurrogate(unit)) {
    return direct_.At(unit - start);
  }
  return 0;
}

// Writes runs of easily mapped units itself and passes the first unit it cannot map to
// MappedEncoder::Convert, one unit at a time, then tries a new run. The pending surrogate and
// fallback state are shared by both paths, so the output keeps its order.
int DoubleByteTableEncoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                                    int* consumed) {
  if (!destination) return MappedEncoder::Convert(source, source_bytes, destination, capacity, consumed);
  char* cursor = static_cast<char*>(destination);
  const int units = source_bytes / 2;
  int written = 0;
  int i = 0;
  bool stopped = false;
  while (i < units && !stopped) {
    // A run starts only where no high surrogate waits; a replacement left
    // waiting is written before its first character, as the shared loop
    // does.
    const bool waiting = HasPendingHigh();
    bool closed = false;
    for (; i < units && !waiting; ++i) {
      const uni_char unit = charsets::ReadUnit(source, i);
      const uint16_t code = unit < 0x80 ? unit : QuickCode(unit);
      // The same rule as PutCode: a code counts only when both bytes are nonzero. U+0000 is still
      // written, since units below 0x80 take the one-byte case.
      const int count = unit < 0x80 ? 1 : (code >> 8) != 0 && (code & 0xFF) != 0 ? 2 : 0;
      if (!count) break;
      // Once per run is enough, because nothing inside a run starts a new fallback.
      if (!closed) {
        char* before = cursor;
        stopped = !ClosePendingFallback(&cursor, written, capacity);
        written += static_cast<int>(cursor - before);
        if (stopped) break;
        closed = true;
      }
      if (written + count > capacity) {
        stopped = true;
        break;
      }
      if (count == 1) {
        *cursor++ = static_cast<char>(unit);
      } else {
        cursor[0] = static_cast<char>(code >> 8);
        cursor[1] = static_cast<char>(code & 0xFF);
        cursor += 2;
      }
      written += count;
    }
    if (stopped || i >= units) break;
    int used = 0;
    const int n =
        MappedEncoder::Convert(static_cast<const char*>(source) + 2 * i, 2, cursor, capacity - written, &used);
    cursor += n;
    written += n;
    // Tests the input taken, not the bytes written: a high surrogate is consumed with n == 0 and
    // the loop must go on. Nothing taken means there was no room, and trying again would loop
    // forever.
    if (used == 0) break;
    ++i;
  }
  *consumed = 2 * i;
  return written;
}

const char* DoubleByteTableEncoder::TargetCharset() const {
  return variant_ == GBK ? "gbk" : variant_ == EUC_KR ? "euc-kr" : "big5";
}

int DoubleByteTableEncoder::MapUnit(uni_char unit, char* out) const {
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
    return 1;
  }
  // A zero in hot_ is a final answer here, as Init filled it by the full Search.
  for (size_t page = 0; page < std::size(HOT_PAGES); ++page) {
    if ((unit & 0xFF00) == HOT_PAGES[page]) return PutCode(hot_[page][unit & 0xFF], out);
  }
  return PutCode(Search(unit), out);
}

// ---- GBK and GB18030

Status GbkDecoder::Init() {
  if (!gbk_.Acquire(tables_, "gbk-table")) return STATUS_ERROR;
  // Only variant 1 reads the four-byte ranges and the additional two-byte codes.
  if (variant_ == 1 && (!ranges_.Acquire(tables_, "gb18030-table") || !extra_.Acquire(tables_, "gb18030-2byte"))) {
    return STATUS_ERROR;
  }
  return STATUS_OK;
}

// Expects a lead of 0x81 to 0xFE and a trail of 0x40 to 0xFE, which both callers check. The
// additional codes are asked only where the main table has no character, so they never override
// it.
uni_char GbkDecoder::TwoByte(unsigned char lead, unsigned char trail) const noexcept {
  const uni_char value = gbk_.Lookup((lead - 0x81u) * BIG5_ROW + (trail - 0x40u));
  if (value != REPLACEMENT || !extra_.Has()) return value;
  const uni_char extra = extra_.FindPair(static_cast<uint16_t>(lead << 8 | trail));
  return extra ? extra : REPLACEMENT;
}

void GbkDecoder::Reset() {
  CharsetDecoder::Reset();
  pending_count_ = 0;
  pending_low_ = 0;
}

// Maps a four-byte index to a code point, REPLACEMENT for none. ranges_ holds pairs of a run's
// first code point and its first index, both ascending. Indexes from 189000 up map straight to
// U+10000 through U+10FFFF without the table.
uint32_t GbkDecoder::FourByteCodePoint(uint32_t linear) const {
  if (linear >= SUPPLEMENTARY_LINEAR && linear - SUPPLEMENTARY_LINEAR <= 0xFFFFF) {
    return 0x10000 + (linear - SUPPLEMENTARY_LINEAR);
  }
  if (linear > LAST_BMP_FOUR_BYTE) return REPLACEMENT;
  // The last run starting at or before the index.
  uint32_t low = 0;
  // Four bytes make one pair of 16-bit values, so this is the number of runs.
  uint32_t high = ranges_.Length() / 4;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    if (ranges_.At(2 * middle + 1) <= linear) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0) return REPLACEMENT;
  // The distance into the run is added to its first code point: with a run of {0x80, 0}, index 5
  // is U+0085.
  const uint32_t code_point = ranges_.At(2 * (low - 1)) + (linear - ranges_.At(2 * (low - 1) + 1));
  return code_point <= 0xFFFF && !IsHighSurrogate(code_point) && !IsLowSurrogate(code_point) ? code_point
                                                                                              : REPLACEMENT;
}

int GbkDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  UnitSink sink(destination, capacity);
  int i = 0;
  // Gives one U+FFFD for the whole pending sequence. A byte below 0x80 is not consumed, so it is
  // read again as a character of its own: 81 20 gives U+FFFD and a space.
  auto bad = [&](unsigned char byte) {
    charsets::PutBad(sink, &error_count_);
    pending_count_ = 0;
    if (byte >= 0x80) ++i;
  };
  // The low half left by the last call goes out before any new input, or the pair would be torn
  // apart.
  if (pending_low_ && !sink.Full()) {
    sink.Put(pending_low_);
    pending_low_ = 0;
  }
  while (i < source_bytes && !sink.Full() && !pending_low_) {
    if (pending_count_ == 0) {
      // ASCII and whole two-byte characters; the rest byte by byte.
      while (i + 1 < source_bytes && !sink.Full()) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
          sink.Put(lead);
          ++i;
          continue;
        }
        const unsigned char trail = in[i + 1];
        // A digit as second byte fails this check, which sends four-byte forms to the bytewise
        // path.
        if (!InRange(lead, 0x81, 0xFE) || !InRange(trail, 0x40, 0xFE)) break;
        const uni_char value = TwoByte(lead, trail);
        if (value == REPLACEMENT) break;
        sink.Put(value);
        i += 2;
      }
      if (i >= source_bytes || sink.Full()) break;
    }
    const unsigned char byte = in[i];
    switch (pending_count_) {
      case 0:
        // 0x7F is ASCII's DEL, as in every ASCII-based charset.
        if (byte < 0x80) {
          sink.Put(byte);
        } else if (InRange(byte, 0x81, 0xFE)) {
          pending_[pending_count_++] = byte;
        } else if (byte == 0x80 && variant_ == 0) {
          sink.Put(0x20AC);
        } else {
          charsets::PutBad(sink, &error_count_);
        }
        ++i;
        break;
      case 1:
        // The second byte decides the length: a digit starts a four-byte form in variant 1. In the
        // other variant it is an error and is read again, so 81 35 gives U+FFFD and "5".
        if (variant_ == 1 && InRange(byte, 0x30, 0x39)) {
          pending_[pending_count_++] = byte;
          ++i;
        } else if (InRange(byte, 0x40, 0xFE)) {
          uni_char value = TwoByte(pending_[0], byte);
          if (value == REPLACEMENT) {
            bad(byte);
          } else {
            sink.Put(value);
            pending_count_ = 0;
            ++i;
          }
        } else {
          bad(byte);
        }
        break;
      case 2:
        if (InRange(byte, 0x81, 0xFE)) {
          pending_[pending_count_++] = byte;
          ++i;
        } else {
          bad(byte);
        }
        break;
      default:
        if (InRange(byte, 0x30, 0x39)) {
          // The bytes are digits of a mixed-radix number with 10, 126 and 10 values after the
          // lead. Bytes 81 30 81 30 give 0, and 81 30 82 30 give 10.
          const uint32_t linear =
              (((pending_[0] - 0x81u) * 10 + (pending_[1] - 0x30u)) * 126 + (pending_[2] - 0x81u)) * 10 +
              (byte - 0x30u);
          // A whole form without a character is one U+FFFD, all four
          // bytes taken.
          const uint32_t code_point = FourByteCodePoint(linear);
          if (code_point == REPLACEMENT) {
            charsets::PutBad(sink, &error_count_);
          } else {
            PutCodePoint(sink, code_point, &pending_low_);
          }
          pending_count_ = 0;
          ++i;
        } else {
          bad(byte);
        }
        break;
    }
  }
  *consumed = i;
  return sink.Bytes();
}

Status Gb18030Encoder::Init() {
  if (!direct_.Acquire(tables_, "gbk-rev-table-1") || !sparse_.Acquire(tables_, "gbk-rev-table-2") ||
      !ranges_.Acquire(tables_, "gb18030-table") || !extra_.Acquire(tables_, "gb18030-2byte-chars")) {
    return STATUS_ERROR;
  }
  return STATUS_OK;
}

namespace {

// The inverse of the index computed in GbkDecoder::Convert; 12600 is 10 * 126 * 10 and 1260 is 126
// * 10. Index 1237575, for U+10FFFF, gives E3 32 9A 35.
int PutFourByteForm(uint32_t linear, char* out) {
  out[0] = static_cast<char>(0x81 + linear / 12600);
  out[1] = static_cast<char>(0x30 + (linear % 12600) / 1260);
  out[2] = static_cast<char>(0x81 + (linear % 1260) / 10);
  out[3] = static_cast<char>(0x30 + linear % 10);
  return 4;
}

}  // namespace

// Tries the shorter codes first, so a four-byte form is written only for a character that neither
// two-byte table holds. The shared loop passes no surrogates here.
int Gb18030Encoder::MapUnit(uni_char unit, char* out) const {
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
    return 1;
  }
  if (int count = PutCode(FindCode(direct_, HAN_START, sparse_, unit), out)) return count;
  if (int count = PutCode(extra_.FindPair(unit), out)) return count;
  // Private use has no four-byte form.
  if (unit >= 0xE000 && unit <= 0xF8FF) return 0;
  uint32_t low = 0;
  uint32_t high = ranges_.Length() / 4;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    // Searches the same runs as the decoder, but by the code point of each pair instead of the
    // index.
    if (ranges_.At(2 * middle) <= unit) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0) return 0;
  const uint32_t linear = unit + ranges_.At(2 * (low - 1) + 1) - ranges_.At(2 * (low - 1));
  // A character between two runs (one the two-byte codes hold) has no
  // four-byte form: its index would be the next run's.
  const uint32_t end = low < ranges_.Length() / 4 ? ranges_.At(2 * low + 1) : LAST_BMP_FOUR_BYTE + 1;
  // With runs {0x80, 0} and {0xA5, 36}, U+00A4 would get index 36, which belongs to U+00A5, so it
  // is refused.
  return linear < end ? PutFourByteForm(linear, out) : 0;
}

// Needs no table and never fails, since every code point above the BMP has a four-byte form.
int Gb18030Encoder::MapPair(uint32_t code_point, char* out) const {
  return PutFourByteForm(SUPPLEMENTARY_LINEAR + (code_point - 0x10000), out);
}

// ---- Big5-HKSCS

Big5HkscsDecoder::~Big5HkscsDecoder() { CoreFree(by_code_); }

Status Big5HkscsDecoder::Init() {
  if (!big5_.Acquire(tables_, "big5-table") || !compat_.Acquire(tables_, "hkscs-compat") ||
      !plane0_.Acquire(tables_, "hkscs-plane-0") || !plane2_.Acquire(tables_, "hkscs-plane-2")) {
    return STATUS_ERROR;
  }
  // by_code_ is owned by this object, so a repeated Init releases the earlier array first.
  CoreFree(by_code_);
  const uint32_t plane0 = plane0_.Length() / 4;
  const uint32_t plane2 = plane2_.Length() / 4;
  // The additional entry keeps the size above zero when both tables are empty.
  by_code_ = static_cast<ByCode*>(CoreAlloc(sizeof(ByCode) * (plane0 + plane2 + 1)));
  if (!by_code_) return STATUS_NO_MEMORY;
  by_code_count_ = 0;
  // The plane tables are pairs of character and code, ordered for the encoder. Swapping them here
  // and sorting by code gives Decode something to search.
  for (uint32_t e = 0; e < plane0; ++e) by_code_[by_code_count_++] = {plane0_.At(2 * e + 1), plane0_.At(2 * e)};
  for (uint32_t e = 0; e < plane2; ++e) {
    by_code_[by_code_count_++] = {plane2_.At(2 * e + 1), 0x20000u + plane2_.At(2 * e)};
  }
  // A code in both planes reads the first plane's character.
  std::sort(by_code_, by_code_ + by_code_count_, [](const ByCode& a, const ByCode& b) {
    // Equal codes are ordered by code point because lower_bound in Decode stops at the first of
    // them, and plane 0 values are below 0x20000.
    return a.code != b.code ? a.code < b.code : a.code_point < b.code_point;
  });
  return STATUS_OK;
}

void Big5HkscsDecoder::Reset() {
  CharsetDecoder::Reset();
  lead_ = 0;
  pending_low_ = 0;
}

// Big5's own area is answered by its table alone, without trying the other tables. Other codes are
// looked up in by_code_, then once more through their compat_ replacement; the replaced flag
// limits the recursion to one step, so a cycle in the table cannot hang it.
uint32_t Big5HkscsDecoder::Decode(unsigned lead, unsigned trail, bool replaced) const {
  const bool standard = InRange(lead, 0xA1, 0xF9) && !(lead == 0xC6 && trail > 0xA0) && lead != 0xC7 &&
                        lead != 0xC8 && !(lead == 0xF9 && trail > 0xD5);
  if (standard) return big5_.Lookup((lead - 0xA1) * BIG5_ROW + (trail - 0x40));
  const uint16_t code = static_cast<uint16_t>((lead << 8) | trail);
  const ByCode* begin = by_code_;
  const ByCode* end = begin + by_code_count_;
  const ByCode* found =
      std::lower_bound(begin, end, code, [](const ByCode& entry, uint16_t wanted) { return entry.code < wanted; });
  if (found != end && found->code == code) return found->code_point;
  // An old code stands for a newer one; a replacement is not replaced again.
  uint16_t replacement = replaced ? 0 : compat_.FindPair(code);
  if ((replacement >> 8) == 0 || (replacement & 0xFF) == 0) return REPLACEMENT;
  const unsigned new_trail = replacement & 0xFF;
  // The replacement comes from a table and has not passed Convert's range check; a trail below
  // 0x40 would wrap the Big5 index.
  if (!InRange(new_trail, 0x40, 0x7E) && !InRange(new_trail, 0xA1, 0xFE)) return REPLACEMENT;
  return Decode(replacement >> 8, new_trail, true);
}

int Big5HkscsDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                              int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  UnitSink sink(destination, capacity);
  int i = 0;
  if (pending_low_ && !sink.Full()) {
    sink.Put(pending_low_);
    pending_low_ = 0;
  }
  while (i < source_bytes && !sink.Full() && !pending_low_) {
    const unsigned char byte = in[i];
    if (lead_) {
      const unsigned lead = lead_;
      lead_ = 0;
      uint32_t code_point = REPLACEMENT;
      if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0xA1, 0xFE)) code_point = Decode(lead, byte, false);
      if (code_point == REPLACEMENT) {
        charsets::PutBad(sink, &error_count_);
        // The lead is already dropped, so this byte is read again as a character of its own; a
        // higher byte is consumed with the bad pair.
        if (byte < 0x80) continue;
      } else {
        PutCodePoint(sink, code_point, &pending_low_);
      }
      ++i;
      continue;
    }
    if (byte < 0x7F) {
      sink.Put(byte);
    } else if (InRange(byte, 0x87, 0xFE)) {
      lead_ = byte;
    } else {
      charsets::PutBad(sink, &error_count_);
    }
    ++i;
  }
  *consumed = i;
  return sink.Bytes();
}

Status Big5HkscsEncoder::Init() {
  if (!direct_.Acquire(tables_, "big5-rev-table-1") || !sparse_.Acquire(tables_, "big5-rev-table-2") ||
      !plane0_.Acquire(tables_, "hkscs-plane-0") || !plane2_.Acquire(tables_, "hkscs-plane-2")) {
    return STATUS_ERROR;
  }
  return STATUS_OK;
}

int Big5HkscsEncoder::MapUnit(uni_char unit, char* out) const {
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
    return 1;
  }
  // The HKSCS table comes first, so its code wins where Big5 also has one.
  if (int count = PutCode(plane0_.FindPair(unit), out)) return count;
  return PutCode(FindCode(direct_, HAN_START, sparse_, unit), out);
}

int Big5HkscsEncoder::MapPair(uint32_t code_point, char* out) const {
  // The table is keyed by the low 16 bits only. Without this check U+30021 would find the code of
  // U+20021.
  if (code_point < 0x20000 || code_point > 0x2FFFF) return 0;
  return PutCode(plane2_.FindPair(static_cast<uint16_t>(code_point & 0xFFFF)), out);
}

// ---- EUC-TW

Status EucTwDecoder::Init() { return cns_.Acquire(tables_, "cns11643-table") ? STATUS_OK : STATUS_ERROR; }

void EucTwDecoder::Reset() {
  CharsetDecoder::Reset();
  stage_ = IDLE;
  plane_ = 0;
  lead_ = 0;
}

// A state machine over stage_: a plain pair goes from IDLE to TRAIL, and a form led by 0x8E passes
// through PLANE and LEAD first. stage_, plane_ and lead_ persist between calls, so input may be
// cut after any byte.
int EucTwDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  UnitSink sink(destination, capacity);
  int i = 0;
  auto bad = [&](unsigned char byte) {
    charsets::PutBad(sink, &error_count_);
    stage_ = IDLE;
    if (byte >= 0x80) ++i;
  };
  while (i < source_bytes && !sink.Full()) {
    const unsigned char byte = in[i];
    switch (stage_) {
      case IDLE:
        if (byte < 0x7F) {
          sink.Put(byte);
        } else if (byte == 0x8E) {
          stage_ = PLANE;
        } else if (InRange(byte, 0xA1, 0xFE)) {
          // A pair without the 0x8E prefix is in plane 1.
          plane_ = 1;
          lead_ = byte;
          stage_ = TRAIL;
        } else {
          charsets::PutBad(sink, &error_count_);
        }
        ++i;
        break;
      case PLANE:
        if (byte < 0x80) {
          bad(byte);
          break;
        }
        // 0xA0 leaves the plane to the next byte.
        if (byte != 0xA0) {
          // An unknown plane is not refused at once. The lead and trail are still read, so 8E A3
          // A1 A1 gives one U+FFFD and not several.
          plane_ = byte == 0xA1 ? 1 : byte == 0xA2 ? 2 : byte == 0xAE ? 3 : BAD_PLANE;
          stage_ = LEAD;
        }
        ++i;
        break;
      case LEAD:
        if (InRange(byte, 0xA1, 0xFE)) {
          lead_ = byte;
          stage_ = TRAIL;
          ++i;
        } else {
          bad(byte);
        }
        break;
      case TRAIL: {
        uni_char value = REPLACEMENT;
        // Lead 0xFE is accepted as a lead but has no row in the table. It is stopped here, as row
        // 93 would be the first row of the next plane.
        if (InRange(byte, 0xA1, 0xFE) && lead_ <= 0xFD && plane_ != BAD_PLANE) {
          // Plane 2 with bytes A1 A1 gives (1 * 93 + 0) * 94 + 0 = 8742.
          value = cns_.Lookup(((plane_ - 1) * CNS_ROWS + (lead_ - 0xA1u)) * CNS_CELLS + (byte - 0xA1u));
        }
        if (value == REPLACEMENT) {
          bad(byte);
        } else {
          sink.Put(value);
          stage_ = IDLE;
          ++i;
        }
        break;
      }
    }
  }
  *consumed = i;
  return sink.Bytes();
}

Status EucTwEncoder::Init() {
  if (!direct_.Acquire(tables_, "cns11643-rev-table-1") || !sparse_.Acquire(tables_, "cns11643-rev-table-2")) {
    return STATUS_ERROR;
  }
  return STATUS_OK;
}

int EucTwEncoder::MapUnit(uni_char unit, char* out) const {
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
    return 1;
  }
  const uint16_t code = FindCode(direct_, HAN_START, sparse_, unit);
  // A code packs the plane in the top 2 bits, then 7 bits of row and 7 of cell. 0x50A1 is plane 1,
  // row 0x21, cell 0x21, written as A1 A1; 0x90A1 is the same cell in plane 2, written as 8E A2 A1
  // A1.
  const unsigned plane = code >> 14;
  const char row = static_cast<char>(((code >> 7) & 0x7F) | 0x80);
  const char cell = static_cast<char>((code & 0x7F) | 0x80);
  if (plane == 1) {
    out[0] = row;
    out[1] = cell;
    return 2;
  }
  // This also catches a code of 0, whose plane is 0, so an unmapped character goes to the
  // fallback.
  if (plane != 2 && plane != 3) return 0;
  out[0] = '\x8E';
  out[1] = plane == 2 ? '\xA2' : '\xAE';
  out[2] = row;
  out[3] = cell;
  return 4;
}
