/*
 * Converts Shift_JIS, EUC-JP and ISO-2022-JP to UTF-16 and, through one encoder with four
 * variants, UTF-16 back to them. The decoders index the JIS tables as rows of 94 cells; a quick
 * loop takes plain text, and a slower one goes byte by byte and keeps a cut sequence in members
 * for the next call. The encoder finds a row and cell and lays them out as its variant needs, with
 * a designation when ISO-2022 output changes sets. Init acquires the tables and fills the
 * encoder's lookup pages, so it must come before Convert.
 */
#include "core/encodings/charsets/japanese_converters.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "core/base/strings/utf_convert.h"
#include "core/encodings/charsets/unit_sink.h"

namespace {

using charsets::InRange;
using charsets::REPLACEMENT;
using charsets::UnitSink;

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char LF = 0x0A;
constexpr uint32_t CELLS = 94;
// The first unit of the direct reverse tables. Find hands it to FindCode, while PlainRun subtracts
// it itself.
constexpr uni_char DIRECT_START = 0x4E00;

// The full-width forms of the half-width katakana U+FF61-U+FF9F (their
// compatibility decompositions, the two sound marks as spacing marks).
constexpr uni_char FULL_WIDTH_KATAKANA[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

}  // namespace

// ---- Shift_JIS

Status ShiftJisDecoder::Init() {
  if (!jis0201_.Acquire(tables_, "jis-0201") || !jis0208_.Acquire(tables_, "jis-0208")) return STATUS_ERROR;
  return STATUS_OK;
}

void ShiftJisDecoder::Reset() {
  CharsetDecoder::Reset();
  lead_ = 0;
}

int ShiftJisDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                             int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  UnitSink sink(destination, capacity);
  int i = 0;
  while (i < source_bytes && !sink.Full()) {
    // The quick loop may start only with no lead waiting. It needs two bytes in hand and stops,
    // without consuming, at anything unusual, so errors, half-width katakana and a lead at the end
    // of input are left to the code after it.
    if (!lead_) {
      // ASCII and whole two-byte characters; the rest byte by byte.
      while (i + 1 < source_bytes && !sink.Full()) {
        const unsigned lead = in[i];
        if (lead < 0x7F) {
          sink.Put(static_cast<uni_char>(lead));
          ++i;
          continue;
        }
        const unsigned trail = in[i + 1];
        if (!(InRange(lead, 0x81, 0x9F) || InRange(lead, 0xE0, 0xFC)) ||
            !(InRange(trail, 0x40, 0x7E) || InRange(trail, 0x80, 0xFC))) {
          break;
        }
        // Each lead covers two rows, and a trail from 0x9F up picks the second: 0x88 0x9F gives
        // row 128 + 272 - 385 = 15, cell 0, index 1410. Leads from 0xE0 go without the 128, which
        // closes the gap after lead 0x9F.
        const int row = (lead < 0xA0 ? 128 : 0) + 2 * static_cast<int>(lead) - (trail < 0x9F ? 1 : 0) - 385;
        // 0x7F is no trail, so from 0x80 on one more is subtracted: 0x7E is cell 62 and 0x80 is
        // cell 63.
        const int cell = static_cast<int>(trail) - (trail > 0x9E ? 0x9F : trail >= 0x80 ? 0x41 : 0x40);
        const uni_char value = jis0208_.Lookup(static_cast<uint32_t>(row * static_cast<int>(CELLS) + cell));
        // Left unconsumed, so that the slower path reads the pair again and counts the error.
        if (value == REPLACEMENT) break;
        sink.Put(value);
        i += 2;
      }
      if (i >= source_bytes || sink.Full()) break;
    }
    const unsigned char byte = in[i];
    if (lead_) {
      const unsigned lead = lead_;
      // Cleared first, so that a byte read again after a bad sequence starts afresh.
      lead_ = 0;
      uni_char value = REPLACEMENT;
      if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFC)) {
        // Must agree with the quick loop, or a pair split between two calls would decode
        // differently from a whole one.
        int row = (lead < 0xA0 ? 128 : 0) + 2 * static_cast<int>(lead) - (byte < 0x9F ? 1 : 0) - 385;
        int cell = byte - (byte > 0x9E ? 0x9F : byte >= 0x80 ? 0x41 : 0x40);
        value = jis0208_.Lookup(static_cast<uint32_t>(row * static_cast<int>(CELLS) + cell));
      }
      // When PutSequence returns false, i stays where it is and the same byte is taken again, now
      // with no lead waiting.
      if (charsets::PutSequence(sink, value, byte, &error_count_)) ++i;
      continue;
    }
    if (byte < 0x7F) {
      sink.Put(byte);
    } else if (InRange(byte, 0x81, 0x9F) || InRange(byte, 0xE0, 0xFC)) {
      lead_ = byte;
    } else if (InRange(byte, 0xA1, 0xDF)) {
      // Half-width katakana, one byte each; if the table is too short for the byte, the byte
      // itself is the unit.
      sink.Put(byte < jis0201_.Units() ? jis0201_.At(byte) : byte);
    } else {
      // What is left for this branch: 0x7F, 0x80, 0xA0 and 0xFD to 0xFF.
      charsets::PutBad(sink, &error_count_);
    }
    ++i;
  }
  *consumed = i;
  return sink.Bytes();
}

// ---- EUC-JP

Status EucJpDecoder::Init() {
  if (!jis0201_.Acquire(tables_, "jis-0201") || !jis0208_.Acquire(tables_, "jis-0208") ||
      !jis0212_.Acquire(tables_, "jis-0212")) {
    return STATUS_ERROR;
  }
  return STATUS_OK;
}

void EucJpDecoder::Reset() {
  CharsetDecoder::Reset();
  first_ = 0;
  second_ = 0;
}

int EucJpDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  UnitSink sink(destination, capacity);
  int i = 0;
  auto bad = [&] { charsets::PutBad(sink, &error_count_); };
  while (i < source_bytes && !sink.Full()) {
    if (first_ == 0) {
      // ASCII and whole JIS X 0208 pairs; the rest byte by byte.
      while (i + 1 < source_bytes && !sink.Full()) {
        const unsigned lead = in[i];
        if (lead < 0x80) {
          sink.Put(static_cast<uni_char>(lead));
          ++i;
          continue;
        }
        const unsigned trail = in[i + 1];
        if (!InRange(lead, 0xA1, 0xFE) || !InRange(trail, 0xA1, 0xFE)) break;
        // 0xB0 0xA1 is row 15, cell 0, so index 15 * 94 = 1410, the same cell as Shift_JIS 0x88
        // 0x9F.
        const uni_char value = jis0208_.Lookup((lead - 0xA1) * CELLS + (trail - 0xA1));
        if (value == REPLACEMENT) break;
        sink.Put(value);
        i += 2;
      }
      if (i >= source_bytes || sink.Full()) break;
    }
    const unsigned char byte = in[i];
    if (first_ == 0) {
      // 0x7F is ASCII's DEL, as in every ASCII-based charset.
      if (byte < 0x80) {
        sink.Put(byte);
      } else if (InRange(byte, 0xA1, 0xFE) || byte == 0x8E || byte == 0x8F) {
        // 0x8E opens a half-width katakana pair and 0x8F a three-byte JIS X 0212 code; a lead from
        // 0xA1 up is itself the row.
        first_ = byte;
      } else {
        bad();
      }
      ++i;
      continue;
    }
    // second_ also tells how far a three-byte code has come: 0 means its row byte is still due,
    // since a stored one is at least 0xA1.
    if (first_ == 0x8F && second_ == 0) {
      if (InRange(byte, 0xA1, 0xFE)) {
        second_ = byte;
        ++i;
      } else {
        // Read again as the start of what follows.
        first_ = 0;
        bad();
      }
      continue;
    }
    // Copied and cleared before decoding: the sequence ends here whatever comes of it, and a byte
    // read again must find first_ empty.
    const unsigned char first = first_;
    const unsigned char second = second_;
    first_ = 0;
    second_ = 0;
    uni_char value = REPLACEMENT;
    if (first == 0x8E) {
      if (InRange(byte, 0xA1, 0xDF)) value = jis0201_.Lookup(byte);
    } else if (InRange(byte, 0xA1, 0xFE)) {
      const CharsetTable& table = first == 0x8F ? jis0212_ : jis0208_;
      // The row is the second byte of a three-byte code but the first byte of a pair.
      const unsigned row = first == 0x8F ? second : first;
      value = table.Lookup((row - 0xA1) * CELLS + (byte - 0xA1));
    }
    if (charsets::PutSequence(sink, value, byte, &error_count_)) ++i;
  }
  *consumed = i;
  return sink.Bytes();
}

// ---- ISO-2022-JP

Status Iso2022JpDecoder::Init() {
  if (!jis0201_.Acquire(tables_, "jis-0201") || !jis0208_.Acquire(tables_, "jis-0208") ||
      !jis0212_.Acquire(tables_, "jis-0212")) {
    return STATUS_ERROR;
  }
  return STATUS_OK;
}

void Iso2022JpDecoder::Reset() {
  CharsetDecoder::Reset();
  state_ = ASCII;
  escaped_from_ = ASCII;
  set_ = SET_ASCII;
  stored_ = 0;
  replay_count_ = 0;
}

// An unfinished escape returns to the state it interrupted and an unfinished pair to LEAD. set_
// stays as it is, since only a completed escape or a line feed changes it.
bool Iso2022JpDecoder::DropCutSequence() {
  switch (state_) {
    case ESCAPE:
    case INTERMEDIATE:
    case MULTI_INTERMEDIATE:
      state_ = escaped_from_;
      return true;
    case TRAIL:
      state_ = LEAD;
      return true;
    default:
      return false;
  }
}

int Iso2022JpDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                              int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  UnitSink sink(destination, capacity);
  int i = 0;
  // An escape that names no set is one replacement; the bytes after the ESC
  // are read again in the state before it, so no text is lost.
  auto bad_escape = [&](std::initializer_list<unsigned char> again) {
    charsets::PutBad(sink, &error_count_);
    // Bytes already waiting move up and the new ones go in front, which keeps the order of the
    // text. ESC ( Z met in ASCII becomes U+FFFD, and then ( and Z are read as text.
    state_ = escaped_from_;
    const int count = static_cast<int>(again.size());
    std::memmove(replay_ + count, replay_, static_cast<size_t>(replay_count_));
    std::memcpy(replay_, again.begin(), again.size());
    replay_count_ += count;
  };
  auto escape = [&] {
    // An escape in a trail's place comes back to LEAD, as the lead before it has been given up.
    escaped_from_ = state_ == TRAIL ? LEAD : state_;
    state_ = ESCAPE;
  };
  // Waiting bytes alone keep the loop going, even in a call without input. They were counted as
  // consumed when first read, so the caller does not offer them again.
  while ((replay_count_ > 0 || i < source_bytes) && !sink.Full()) {
    // Runs of ASCII and of whole pairs; escapes and the rest byte by byte.
    if (replay_count_ == 0 && state_ == ASCII) {
      while (i < source_bytes && !sink.Full() && in[i] != ESC) sink.Put(in[i++]);
      if (i >= source_bytes || sink.Full()) break;
    } else if (replay_count_ == 0 && state_ == LEAD) {
      // Like the ASCII run above, this waits until replay_ is empty, or it would overtake the
      // bytes in it. ESC and LF lie below 0x21, so they end the run.
      const CharsetTable& table = set_ == SET_0212 ? jis0212_ : jis0208_;
      while (i + 1 < source_bytes && !sink.Full()) {
        const unsigned lead = in[i];
        const unsigned trail = in[i + 1];
        if (!InRange(lead, 0x21, 0x7C) || !InRange(trail, 0x21, 0x7E)) break;
        const uint32_t index = (lead - 0x21u) * CELLS + (trail - 0x21u);
        // Cells past the end of the table are left to the TRAIL state, which counts the error.
        if (index >= table.Units()) break;
        const uni_char value = table.At(index);
        if (value == REPLACEMENT) break;
        sink.Put(value);
        i += 2;
      }
      if (i >= source_bytes || sink.Full()) break;
    }
    unsigned char byte;
    if (replay_count_ > 0) {
      byte = replay_[0];
      std::memmove(replay_, replay_ + 1, static_cast<size_t>(--replay_count_));
    } else {
      byte = in[i++];
    }
    switch (state_) {
      case ASCII:
        if (byte == ESC) {
          escape();
        } else {
          sink.Put(byte);
        }
        break;
      case ESCAPE:
        if (byte == '(' || byte == '$') {
          stored_ = byte;
          state_ = INTERMEDIATE;
        } else {
          // Only the byte after the ESC goes back; the ESC itself is spent on the replacement.
          bad_escape({byte});
        }
        break;
      case INTERMEDIATE:
        if (stored_ == '(' && byte == 'B') {
          state_ = ASCII;
          set_ = SET_ASCII;
        } else if (stored_ == '(' && (byte == 'J' || byte == 'I')) {
          // The Roman and katakana sets share this state, and set_ tells them apart.
          state_ = SINGLE_BYTE;
          set_ = byte == 'J' ? SET_ROMAN : SET_KATAKANA;
        } else if (stored_ == '$' && (byte == 'B' || byte == '@')) {
          state_ = LEAD;
          // The two designations are kept apart in set_ but read through the same table.
          set_ = byte == 'B' ? SET_0208 : SET_0208_1978;
        } else if (stored_ == '$' && byte == '(') {
          state_ = MULTI_INTERMEDIATE;
        } else {
          bad_escape({stored_, byte});
        }
        break;
      case MULTI_INTERMEDIATE:
        if (byte == 'D') {
          state_ = LEAD;
          set_ = SET_0212;
        } else {
          // stored_ holds only the $, so the ( has to be given here as a constant.
          bad_escape({'$', '(', byte});
        }
        break;
      case SINGLE_BYTE:
        if (byte == ESC) {
          escape();
        } else if (set_ == SET_ROMAN) {
          sink.Put(jis0201_.Lookup(byte));
        } else {
          // The 7-bit katakana lie in one run: 0x31 gives 0xFF61 + 0x10 = U+FF71.
          sink.Put(InRange(byte, 0x21, 0x5F) ? static_cast<uni_char>(0xFF61 + (byte - 0x21)) : REPLACEMENT);
        }
        break;
      case LEAD:
        if (byte == LF) {
          // A line may not end inside a two-byte set.
          ++error_count_;
          sink.Put(LF);
          state_ = ASCII;
          set_ = SET_ASCII;
        } else if (byte == ESC) {
          escape();
        } else {
          stored_ = byte;
          state_ = TRAIL;
        }
        break;
      case TRAIL: {
        const CharsetTable& table = set_ == SET_0212 ? jis0212_ : jis0208_;
        // The subtractions can wrap for bytes below 0x21, so index may be used only after both
        // range tests.
        const uint32_t index = (stored_ - 0x21u) * CELLS + (byte - 0x21u);
        if (InRange(stored_, 0x21, 0x7C) && InRange(byte, 0x21, 0x7E) && index < table.Units()) {
          uni_char value = table.At(index);
          // A cell inside the table but without a character uses up the pair, puts the replacement
          // and counts one error.
          if (value == REPLACEMENT) ++error_count_;
          sink.Put(value);
          state_ = LEAD;
        } else if (byte == LF) {
          ++error_count_;
          sink.Put(LF);
          state_ = ASCII;
          set_ = SET_ASCII;
        } else if (byte == ESC) {
          // The lead had no trail; the escape still counts.
          charsets::PutBad(sink, &error_count_);
          escape();
        } else {
          charsets::PutBad(sink, &error_count_);
          state_ = LEAD;
        }
        break;
      }
    }
  }
  *consumed = i;
  return sink.Bytes();
}

// ---- The encoder

Status JisFamilyEncoder::Init() {
  Status status = STATUS_OK;
  if (!direct0208_.Acquire(tables_, "jis-0208-rev-1") || !sparse0208_.Acquire(tables_, "jis-0208-rev-2")) {
    status = STATUS_ERROR;
  } else if (variant_ == ISO_2022_JP_1 || variant_ == EUC_JP) {
    // Just these two variants can write JIS X 0212. For the others direct0212_ is never acquired,
    // and Search then gives no code with the IN_0212 flag.
    if (!direct0212_.Acquire(tables_, "jis-0212-rev-1") || !sparse0212_.Acquire(tables_, "jis-0212-rev-2")) {
      status = STATUS_ERROR;
    }
  }
  // Must follow the acquiring of the tables, as Search reads them. It also runs after a failure,
  // and Find answers 0 where the direct table is not there.
  for (size_t page = 0; page < std::size(HOT_PAGES); ++page) {
    for (unsigned low = 0; low < 256; ++low) hot_[page][low] = Search(static_cast<uni_char>(HOT_PAGES[page] | low));
  }
  return status;
}

const char* JisFamilyEncoder::TargetCharset() const {
  switch (variant_) {
    case ISO_2022_JP:
      return "iso-2022-jp";
    case ISO_2022_JP_1:
      return "iso-2022-jp-1";
    case EUC_JP:
      return "euc-jp";
    default:
      return "shift_jis";
  }
}

void JisFamilyEncoder::Reset() {
  CharsetEncoder::Reset();
  state_ = ASCII;
}

// A null destination asks only for the length and leaves the state alone; with a real one the text
// is back in ASCII afterwards.
int JisFamilyEncoder::Finish(char* destination) {
  if (!Escapes() || state_ == ASCII) return 0;
  if (destination) {
    memcpy(destination, "\x1B(B", 3);
    state_ = ASCII;
  }
  return 3;
}

int JisFamilyEncoder::LongestCharBytes() const {
  int longest = 0;
  switch (variant_) {
    case ISO_2022_JP:
      // The way back to ASCII is counted in: designation 3, code 2 and return 3 make 8, or 2 + 3 =
      // 5 when already in a two-byte set. ISO-2022-JP-1 reaches 9 through the four-byte ESC $ ( D.
      longest = state_ == JIS0208 || state_ == JIS0212 ? 5 : 8;
      break;
    case ISO_2022_JP_1:
      longest = state_ == JIS0212 ? 8 : 9;
      break;
    case EUC_JP:
      longest = 3;
      break;
    default:
      longest = 2;
  }
  // The fallback, after the return to ASCII it may need.
  int fallback = LongestFallbackBytes() + (Escapes() && state_ != ASCII ? 3 : 0) + 2;
  return fallback > longest ? fallback : longest;
}

uint16_t JisFamilyEncoder::Find(const CharsetTable& direct, const CharsetTable& sparse, uni_char unit) const noexcept {
  return direct.Has() ? FindCode(direct, DIRECT_START, sparse, unit) : 0;
}

uint16_t JisFamilyEncoder::Search(uni_char unit) const noexcept {
  // Half-width katakana take the code of their full-width form: U+FF71 is entry 16, U+30A2.
  // Convert writes these units itself for EUC-JP and Shift_JIS and does not ask here.
  if (unit >= 0xFF61 && unit <= 0xFF9F) return Find(direct0208_, sparse0208_, FULL_WIDTH_KATAKANA[unit - 0xFF61]);
  if (unit == REPLACEMENT) return 0;
  // JIS X 0208 comes first, so a character in both sets never gets a JIS X 0212 code. The IN_0212
  // flag names the set and must be cleared before the code is split into bytes.
  if (uint16_t code = Find(direct0208_, sparse0208_, unit)) return code;
  if (!direct0212_.Has()) return 0;
  const uint16_t code = Find(direct0212_, sparse0212_, unit);
  return code ? static_cast<uint16_t>(code | IN_0212) : 0;
}

// Units of a hot page are answered from the array Init filled, where 0 is a final answer, so the
// tables are not searched again.
uint16_t JisFamilyEncoder::Code(uni_char unit) const noexcept {
  for (size_t page = 0; page < std::size(HOT_PAGES); ++page) {
    if ((unit & 0xFF00) == HOT_PAGES[page]) return hot_[page][unit & 0xFF];
  }
  return Search(unit);
}

// Writes ASCII and those JIS X 0208 characters whose code takes one array read. The result is the
// index of the first unit not written; Convert then handles that one, whether the cause is an
// unusual character or lack of room.
int JisFamilyEncoder::PlainRun(const unsigned char* in, int i, int units, char** cursor, int* written,
                               int capacity) {
  bool closed = false;
  for (; i < units; ++i) {
    const uni_char unit = charsets::ReadUnit(in, i);
    char bytes[2];
    int count = 1;
    if (unit < 0x80) {
      bytes[0] = static_cast<char>(unit);
    } else {
      // hot_ is filled by Search, which would turn half-width katakana into full-width ones;
      // Convert writes them in their own half-width bytes.
      if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || (unit >= 0xFF61 && unit <= 0xFF9F)) return i;
      uint16_t code = 0;
      const uni_char page = unit & 0xFF00;
      if (page == HOT_PAGES[0] || page == HOT_PAGES[1] || page == HOT_PAGES[2]) {
        code = hot_[page == HOT_PAGES[0] ? 0 : page == HOT_PAGES[1] ? 1 : 2][unit & 0xFF];
      } else if (unit >= DIRECT_START && static_cast<uint32_t>(unit - DIRECT_START) < direct0208_.Units()) {
        code = direct0208_.At(unit - DIRECT_START);
      }
      // A zero does not yet mean unmappable: the unit may be in a sparse table outside the hot
      // pages, which Convert finds through Code.
      if (!code || (code & IN_0212)) return i;
      const unsigned row = code >> 8;
      const unsigned cell = code & 0xFF;
      if (variant_ == EUC_JP) {
        bytes[0] = static_cast<char>(row | 0x80);
        bytes[1] = static_cast<char>(cell | 0x80);
      } else {
        // Two rows share a lead: row 0x30, cell 0x21 gives 0x70 + 0x18 = 0x88 and, the row being
        // even, 0x21 + 0x7E = 0x9F. In odd rows the one added from cell 0x60 on skips 0x7F.
        bytes[0] = static_cast<char>((row < 0x5F ? 0x70 : 0xB0) + (row + 1) / 2);
        bytes[1] = static_cast<char>(cell + ((row & 1) == 0 ? 0x7E : cell >= 0x60 ? 0x20 : 0x1F));
      }
      count = 2;
    }
    // Once for the whole run is enough, as the run stops at surrogates and so leaves none waiting.
    if (!closed) {
      // A replacement left waiting goes before the run, as in the full path.
      char* before = *cursor;
      const bool done = ClosePendingFallback(cursor, *written, capacity, "?");
      *written += static_cast<int>(*cursor - before);
      if (!done) return i;
      closed = true;
    }
    if (*written + count > capacity) return i;
    (*cursor)[0] = bytes[0];
    if (count == 2) (*cursor)[1] = bytes[1];
    *cursor += count;
    *written += count;
  }
  return i;
}

int JisFamilyEncoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                              int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  char* cursor = static_cast<char*>(destination);
  if (!destination) capacity = 0;
  const int units = source_bytes / 2;
  int written = 0;
  int i = 0;
  auto emit = [&](const char* bytes, int count) {
    // Without a library call for each character's few bytes.
    for (int k = 0; k < count; ++k) cursor[k] = bytes[k];
    cursor += count;
    written += count;
  };
  for (; i < units; ++i) {
    // Without escapes a character's bytes do not depend on what came before, so whole runs can go
    // past the state handling below.
    if (!Escapes() && destination) {
      i = PlainRun(in, i, units, &cursor, &written, capacity);
      if (i >= units) break;
    }
    const uni_char unit = charsets::ReadUnit(in, i);
    // The replacement of a high surrogate still waiting belongs to the
    // state it was left in.
    const char* state_replacement = Escapes() && state_ == JIS0208 ? "!)" : "?";
    if (!IsLowSurrogate(unit)) {
      char* before = cursor;
      if (!ClosePendingFallback(&cursor, written, capacity, state_replacement)) break;
      written += static_cast<int>(cursor - before);
    }
    char bytes[8];
    int count = 0;
    State wanted = state_;
    if (unit < 0x80) {
      wanted = ASCII;
      bytes[count++] = static_cast<char>(unit);
    } else {
      uint16_t code = 0;
      bool is_0212 = false;
      if (unit >= 0xFF61 && unit <= 0xFF9F && variant_ >= EUC_JP) {
        if (variant_ == EUC_JP) bytes[count++] = '\x8E';
        // U+FF71 becomes 0xB1, with 0x8E before it in EUC-JP.
        bytes[count++] = static_cast<char>(unit - 0xFF61 + 0xA1);
      } else {
        code = Code(unit);
        is_0212 = (code & IN_0212) != 0;
        code &= static_cast<uint16_t>(~IN_0212);
      }
      // Yen sign and overline, when the tables gave no code. EUC-JP takes two-byte codes for them;
      // the other variants use the single bytes 0x5C and 0x7E, which ISO-2022 output must first
      // designate as Roman.
      if (!count && !code && (unit == 0xA5 || unit == 0x203E)) {
        if (variant_ == EUC_JP) {
          code = unit == 0xA5 ? 0x216F : 0x2131;
        } else {
          wanted = ROMAN;
          bytes[count++] = unit == 0xA5 ? '\x5C' : '\x7E';
        }
      }
      if (code) {
        const unsigned row = code >> 8;
        const unsigned cell = code & 0xFF;
        wanted = is_0212 ? JIS0212 : JIS0208;
        if (variant_ == EUC_JP) {
          if (is_0212) bytes[count++] = '\x8F';
          bytes[count++] = static_cast<char>(row | 0x80);
          bytes[count++] = static_cast<char>(cell | 0x80);
        } else if (variant_ == SHIFT_JIS) {
          // The same arithmetic as in PlainRun; a change to one must be made in both, or a
          // character's bytes would depend on the path it took.
          unsigned second = cell + ((row & 1) == 0 ? 0x7E : cell >= 0x60 ? 0x20 : 0x1F);
          bytes[count++] = static_cast<char>((row < 0x5F ? 0x70 : 0xB0) + (row + 1) / 2);
          bytes[count++] = static_cast<char>(second);
        } else {
          bytes[count++] = static_cast<char>(row);
          bytes[count++] = static_cast<char>(cell);
        }
      }
    }
    if (count) {
      // Both arrays are indexed by State, so their order must match that of the enum.
      static constexpr const char* DESIGNATIONS[] = {"\x1B(B", "\x1B(J", "\x1B$B", "\x1B$(D"};
      static constexpr int DESIGNATION_LENGTHS[] = {3, 3, 3, 4};
      const bool designate = Escapes() && wanted != state_;
      const char* designation = designate ? DESIGNATIONS[wanted] : "";
      const int designation_length = designate ? DESIGNATION_LENGTHS[wanted] : 0;
      // Tested as a whole, so no designation is written without its character and state_ keeps
      // matching the output.
      if (written + designation_length + count > capacity) break;
      emit(designation, designation_length);
      emit(bytes, count);
      // wanted is set for EUC-JP and Shift_JIS as well, but means nothing there and must not reach
      // state_.
      if (Escapes()) state_ = wanted;
      continue;
    }
    // The fallback is written in ASCII, or as the full-width question mark
    // while JIS X 0208 is designated and references are not asked for.
    char* before = cursor;
    int at = written;
    // References are ASCII text. Without them only JIS X 0208 has a replacement of its own, so
    // from the Roman and JIS X 0212 sets the text returns to ASCII too.
    const bool back_to_ascii = Escapes() && state_ != ASCII && (EntityFallback() || state_ != JIS0208);
    if (back_to_ascii) {
      if (at + 3 > capacity) break;
      memcpy(cursor, "\x1B(B", 3);
      cursor += 3;
      at += 3;
    }
    const char* replacement = Escapes() && state_ == JIS0208 && !back_to_ascii ? "!)" : "?";
    if (!WriteFallback(unit, &cursor, at, capacity, replacement)) {
      // written and state_ have not moved yet, so putting the cursor back also undoes the escape,
      // and the unit is offered again.
      cursor = before;
      break;
    }
    written += static_cast<int>(cursor - before);
    if (back_to_ascii) state_ = ASCII;
  }
  // With three bytes free, a call that used up its input ends in ASCII. With less room the set
  // stays open, to be closed later by Finish or carried on by the next call.
  if (i == units && capacity - written >= 3) written += Finish(cursor);
  *consumed = 2 * i;
  return written;
}
