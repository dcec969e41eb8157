/*
 * Converts between UTF-16 and three 7-bit charsets that change sets by escapes and shifts:
 * ISO-2022-CN, ISO-2022-KR and HZ. The decoders are state machines fed one byte at a time; their
 * state lives in members, so a sequence may be split between two Convert calls. The encoders look
 * a unit up in reverse tables and write its code with the shift it needs only if both fit;
 * otherwise they stop before the unit, for the caller to offer it again. Init must have acquired
 * the tables before Convert runs, and Reset goes back to the starting state.
 */
#include "core/encodings/charsets/iso2022_converters.h"

#include <cstring>

#include "core/base/strings/utf_convert.h"
#include "core/encodings/charsets/unit_sink.h"

namespace {

using charsets::InRange;
using charsets::REPLACEMENT;
using charsets::UnitSink;

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char SO = 0x0E;
constexpr unsigned char SI = 0x0F;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;
// Where the direct reverse tables begin, as passed to FindCode; the sparse tables serve the units
// outside them.
constexpr uni_char HAN_START = 0x4E00;
constexpr uni_char HANGUL_START = 0xAC00;

// A GB 2312 or KS C 5601 code: both bytes 0xA1-0xFE, the lead at most 0xFD.
bool IsNinetyFourSquare(uint16_t code) {
  // Picks the codes that have a 7-bit form: clearing the top bits of 0xB0A1 gives the pair 0x30
  // 0x21, while 0x8140 is refused. The 0 that stands for no code fails too, so callers need no
  // separate test.
  return InRange(code >> 8, 0xA1, 0xFD) && InRange(code & 0xFF, 0xA1, 0xFE);
}

}  // namespace

// ---- ISO-2022-CN and ISO-2022-KR input

Status Iso2022CnKrDecoder::Init() {
  if (variant_ == KOREAN) return ksc_.Acquire(tables_, "ksc5601-table") ? STATUS_OK : STATUS_ERROR;
  if (!gbk_.Acquire(tables_, "gbk-table") || !cns_.Acquire(tables_, "cns11643-table")) return STATUS_ERROR;
  return STATUS_OK;
}

void Iso2022CnKrDecoder::Reset() {
  CharsetDecoder::Reset();
  state_ = ASCII;
  resume_ = ASCII;
  g1_ = NONE;
  g2_ = NONE;
  stored_ = 0;
}

// A sequence cut off at the end of input is given up and the state falls back to resume_. ASCII
// and LEAD hold nothing unfinished, so they report false.
bool Iso2022CnKrDecoder::DropCutSequence() {
  if (state_ == ASCII || state_ == LEAD) return false;
  state_ = resume_;
  return true;
}

int Iso2022CnKrDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                                int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  UnitSink sink(destination, capacity);
  int i = 0;
  auto bad = [&] { charsets::PutBad(sink, &error_count_); };
  // A line may not end shifted out.
  auto line_end = [&] {
    // Only the shift ends here: g1_ and g2_ stay, so a later SO selects the same set again.
    ++error_count_;
    sink.Put(LF);
    state_ = ASCII;
    resume_ = ASCII;
  };
  // Room is tested before a byte is taken, and no byte yields more than one unit, so a consumed
  // byte has had its full effect.
  while (i < source_bytes && !sink.Full()) {
    const unsigned char byte = in[i++];
    switch (state_) {
      case ASCII:
        // SO changes resume_ too, so that an escape met while shifted out comes back to LEAD and
        // not to ASCII.
        if (byte == SO) {
          state_ = LEAD;
          resume_ = LEAD;
        } else if (byte == ESC) {
          state_ = ESCAPE;
        } else if (byte != SI) {
          sink.Put(byte);
        }
        break;
      case ESCAPE:
        if (byte == '$') {
          state_ = ESCAPE_DOLLAR;
        } else if (byte == 'N' && variant_ == CHINESE) {
          state_ = SHIFT2_LEAD;
        } else {
          // An unknown escape also ends the shift, unlike a bad designation below, which returns
          // to resume_.
          bad();
          state_ = ASCII;
          resume_ = ASCII;
        }
        break;
      case ESCAPE_DOLLAR:
        stored_ = byte;
        state_ = INTERMEDIATE;
        break;
      case INTERMEDIATE:
        // The intermediate is judged only here, together with the final byte. ESC $ ) A puts GB
        // 2312 in G1, and ESC $ * H puts CNS plane 2 in G2.
        if (stored_ == ')' && (byte == 'A' || byte == 'G' || byte == 'C')) {
          g1_ = byte == 'A' ? GB2312 : byte == 'G' ? CNS_PLANE_1 : KSC5601;
        } else if (stored_ == '*' && byte == 'H') {
          g2_ = CNS_PLANE_2;
        } else {
          bad();
        }
        state_ = resume_;
        break;
      case LEAD:
        if (byte == LF) {
          line_end();
        } else if (byte == SI) {
          state_ = ASCII;
          resume_ = ASCII;
        } else if (byte == ESC) {
          state_ = ESCAPE;
        } else if (byte != SO) {
          stored_ = byte;
          state_ = TRAIL;
        }
        break;
      case TRAIL: {
        const unsigned lead = stored_;
        uni_char value = REPLACEMENT;
        bool found = false;
        if (InRange(lead, 0x21, 0x7E) && InRange(byte, 0x21, 0x7E)) {
          found = true;
          if (g1_ == GB2312) {
            // GBK rows have 191 cells and start at lead 0x81, trail 0x40. With 0x80 added to both
            // bytes the constants come to -127: 0x30 0x21 gives 48 * 191 + 33 - 127 = 9074, the
            // cell of 0xB0 0xA1.
            value = gbk_.Lookup(lead * 191 + byte - 127);
          } else if (g1_ == CNS_PLANE_1) {
            value = cns_.Lookup((lead - 0x21) * 94 + (byte - 0x21));
          } else if (g1_ == KSC5601) {
            // Unified Hangul rows are 178 cells wide up to lead 0x46 and 94 after it. The two
            // formulas meet without a gap: 0x46 0x7E gives 12459 and 0x47 0x21 gives 12460.
            value = ksc_.Lookup(lead > 0x46 ? lead * 94 + byte + 5753 : lead * 178 + byte - 127);
          } else {
            found = false;
          }
        }
        // A pair without a character costs one replacement and the text stays shifted out. A line
        // feed in the trail's place ends the line instead, and the stored lead is dropped.
        if (found && value != REPLACEMENT) {
          sink.Put(value);
          state_ = LEAD;
        } else if (byte == LF) {
          line_end();
        } else {
          bad();
          state_ = LEAD;
        }
        break;
      }
      case SHIFT2_LEAD:
        stored_ = byte;
        state_ = SHIFT2_TRAIL;
        break;
      case SHIFT2_TRAIL: {
        uni_char value = REPLACEMENT;
        if (g2_ == CNS_PLANE_2 && InRange(stored_, 0x21, 0x7E) && InRange(byte, 0x21, 0x7E)) {
          // Plane 2 cells start 93 rows of 94 into the table: 0x21 0x21 gives 33 * 94 + 33 + 5607
          // = 8742.
          value = cns_.Lookup(stored_ * 94u + byte + 5607);
        }
        if (value == REPLACEMENT) {
          bad();
        } else {
          sink.Put(value);
        }
        // A single shift covers one character, so the text goes on as it was, shifted or not.
        state_ = resume_;
        break;
      }
    }
  }
  *consumed = i;
  return sink.Bytes();
}

// ---- HZ input

Status HzDecoder::Init() { return gbk_.Acquire(tables_, "gbk-table") ? STATUS_OK : STATUS_ERROR; }

void HzDecoder::Reset() {
  CharsetDecoder::Reset();
  gb_mode_ = false;
  tilde_ = false;
  line_end_ = false;
  lead_ = 0;
}

int HzDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  UnitSink sink(destination, capacity);
  int i = 0;
  auto line_end = [&] {
    // A line feed inside GB text ends GB mode and counts as an error, but is itself kept.
    gb_mode_ = false;
    ++error_count_;
    sink.Put(LF);
  };
  while (i < source_bytes && !sink.Full()) {
    const unsigned char byte = in[i++];
    // The whole run of CR and LF bytes after a tilde is swallowed, so CR LF counts as one break;
    // line_end_ carries this into the next call.
    if (line_end_) {
      if (byte == CR || byte == LF) continue;
      line_end_ = false;
    }
    if (tilde_) {
      tilde_ = false;
      // A doubled tilde yields a character only outside GB mode. An unknown byte after a tilde is
      // dropped with it and not counted as an error.
      if (byte == '{') {
        gb_mode_ = true;
      } else if (byte == '}') {
        gb_mode_ = false;
      } else if (byte == '~') {
        if (!gb_mode_) sink.Put(u'~');
      } else if (byte == CR || byte == LF) {
        line_end_ = true;
      }
      continue;
    }
    // Tested before the tilde below, so 0x7E can be a trail although it cannot be a lead.
    if (lead_) {
      const unsigned lead = lead_;
      lead_ = 0;
      uni_char value = InRange(byte, 0x21, 0x7E) ? gbk_.Lookup(lead * 191 + byte - 127) : REPLACEMENT;
      if (value != REPLACEMENT) {
        sink.Put(value);
      } else if (byte == LF) {
        line_end();
      } else {
        charsets::PutBad(sink, &error_count_);
      }
      continue;
    }
    if (byte == '~') {
      tilde_ = true;
    } else if (!gb_mode_) {
      sink.Put(byte);
    } else if (InRange(byte, 0x21, 0x7E)) {
      lead_ = byte;
    } else if (byte == LF) {
      line_end();
    } else {
      charsets::PutBad(sink, &error_count_);
    }
  }
  *consumed = i;
  return sink.Bytes();
}

// ---- ISO-2022-CN output

Status Iso2022CnEncoder::Init() {
  if (!gbk_direct_.Acquire(tables_, "gbk-rev-table-1") || !gbk_sparse_.Acquire(tables_, "gbk-rev-table-2") ||
      !cns_direct_.Acquire(tables_, "cns11643-rev-table-1") ||
      !cns_sparse_.Acquire(tables_, "cns11643-rev-table-2")) {
    return STATUS_ERROR;
  }
  return STATUS_OK;
}

void Iso2022CnEncoder::Reset() {
  CharsetEncoder::Reset();
  shift_ = SHIFTED_IN;
  g1_ = SHIFTED_IN;
  plane2_announced_ = false;
}

// A null destination only asks for the size and changes nothing. Otherwise the announced sets are
// forgotten even when no SI was needed, so later text announces them again.
int Iso2022CnEncoder::Finish(char* destination) {
  const int needed = shift_ != SHIFTED_IN ? 1 : 0;
  if (!destination) return needed;
  if (needed) destination[0] = static_cast<char>(SI);
  shift_ = SHIFTED_IN;
  g1_ = SHIFTED_IN;
  plane2_announced_ = false;
  return needed;
}

int Iso2022CnEncoder::LongestCharBytes() const {
  // Shifted in, the longest is a first plane 2 character: 4 bytes announcing it, 2 of single
  // shift, 2 of code. Shifted out, a new G1 set takes 4 + 2 and an unannounced plane 2 character
  // 8; the values 7 and 9 add the byte a closing SI needs.
  int longest = shift_ != SHIFTED_IN ? (plane2_announced_ ? 7 : 9) : 8;
  // The fallback after the shift in it needs.
  int fallback = LongestFallbackBytes() + (shift_ != SHIFTED_IN ? 1 : 0);
  return fallback > longest ? fallback : longest;
}

int Iso2022CnEncoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                              int* consumed) {
  char* cursor = static_cast<char*>(destination);
  // No destination counts as no room, so the room tests below stop the loop before anything is
  // copied.
  if (!destination) capacity = 0;
  // An odd last byte is neither converted nor counted as consumed.
  const int units = source_bytes / 2;
  int written = 0;
  int i = 0;
  for (; i < units; ++i) {
    const uni_char unit = charsets::ReadUnit(source, i);
    // A low surrogate may complete a high one still waiting; before any other unit the waiting one
    // is closed. The fallback path has already shifted in, so its text lands in ASCII.
    if (!IsLowSurrogate(unit)) {
      char* before = cursor;
      if (!ClosePendingFallback(&cursor, written, capacity)) break;
      written += static_cast<int>(cursor - before);
    }
    char bytes[12];
    int count = 0;
    // ESC and SO would be read as controls, so they take the fallback like characters without a
    // code.
    if (unit < 0x80 && unit != ESC && unit != SO) {
      if (shift_ != SHIFTED_IN) bytes[count++] = static_cast<char>(SI);
      bytes[count++] = static_cast<char>(unit);
      // The bytes are built aside and the state changes only after this test, so a stop leaves
      // shift_ true to what was written.
      if (written + count > capacity) break;
      memcpy(cursor, bytes, count);
      cursor += count;
      written += count;
      shift_ = SHIFTED_IN;
      // Designations end at a line end.
      if (unit == 0 || unit == LF || unit == CR) {
        g1_ = SHIFTED_IN;
        plane2_announced_ = false;
      }
      continue;
    }
    uint16_t gb = 0;
    uint16_t cns = 0;
    if (unit >= 0x80 && !IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
      gb = FindCode(gbk_direct_, HAN_START, gbk_sparse_, unit);
      // GBK also has codes outside the square, which cannot be written here; for those the CNS
      // code is left to decide.
      if (!IsNinetyFourSquare(gb)) gb = 0;
      cns = FindCode(cns_direct_, HAN_START, cns_sparse_, unit);
      // The top two bits of a CNS code are its plane, then come seven bits of row and seven of
      // cell: 0x50A1 is plane 1, 0x21 0x21.
      if ((cns >> 14) != 1 && (cns >> 14) != 2) cns = 0;
    }
    // The set shifted to first (GB 2312 when shifted in), then the other;
    // CNS plane 2 by single shift.
    const bool cns_plane1 = (cns >> 14) == 1;
    const bool cns_plane2 = (cns >> 14) == 2;
    Shift chosen = SHIFTED_IN;
    // Staying in CNS while it has the character saves a designation.
    if (shift_ == SHIFTED_CNS && cns_plane1) {
      chosen = SHIFTED_CNS;
    } else if (gb) {
      chosen = SHIFTED_GB;
    } else if (cns_plane1) {
      chosen = SHIFTED_CNS;
    }
    if (chosen != SHIFTED_IN) {
      if (shift_ != chosen) {
        // G1 keeps its set after SI, so going back to it takes only SO. A change of set while
        // shifted out takes the designation but no SO.
        if (g1_ != chosen) {
          memcpy(bytes + count, chosen == SHIFTED_GB ? "\x1B$)A" : "\x1B$)G", 4);
          count += 4;
        }
        if (shift_ == SHIFTED_IN) bytes[count++] = static_cast<char>(SO);
      }
      if (chosen == SHIFTED_GB) {
        bytes[count++] = static_cast<char>((gb >> 8) & 0x7F);
        bytes[count++] = static_cast<char>(gb & 0x7F);
      } else {
        bytes[count++] = static_cast<char>((cns >> 7) & 0x7F);
        bytes[count++] = static_cast<char>(cns & 0x7F);
      }
      if (written + count > capacity) break;
      memcpy(cursor, bytes, count);
      cursor += count;
      written += count;
      shift_ = chosen;
      g1_ = chosen;
      continue;
    }
    if (cns_plane2) {
      // Announced once; the shift state is kept.
      if (!plane2_announced_) {
        memcpy(bytes, "\x1B$*H", 4);
        count = 4;
      }
      memcpy(bytes + count, "\x1BN", 2);
      count += 2;
      bytes[count++] = static_cast<char>((cns >> 7) & 0x7F);
      bytes[count++] = static_cast<char>(cns & 0x7F);
      if (written + count > capacity) break;
      memcpy(cursor, bytes, count);
      cursor += count;
      written += count;
      plane2_announced_ = true;
      continue;
    }
    char* before = cursor;
    int at = written;
    // The fallback is ASCII text, so SI goes first. If the text then does not fit, the cursor
    // moves back over the SI, and shift_ and written are still untouched.
    if (shift_ != SHIFTED_IN) {
      if (at + 1 > capacity) break;
      *cursor++ = static_cast<char>(SI);
      ++at;
    }
    if (!WriteFallback(unit, &cursor, at, capacity)) {
      cursor = before;
      break;
    }
    written += static_cast<int>(cursor - before);
    shift_ = SHIFTED_IN;
  }
  // Finish writes at most one byte here, so any room is enough; without it the shift stays open
  // for the next call.
  if (i == units && written < capacity) written += Finish(cursor);
  *consumed = 2 * i;
  return written;
}

// ---- ISO-2022-KR and HZ output

Status Iso2022KrHzEncoder::Init() {
  const bool korean = variant_ == KOREAN;
  if (!direct_.Acquire(tables_, korean ? "ksc5601-rev-table-1" : "gbk-rev-table-1") ||
      !sparse_.Acquire(tables_, korean ? "ksc5601-rev-table-2" : "gbk-rev-table-2")) {
    return STATUS_ERROR;
  }
  return STATUS_OK;
}

void Iso2022KrHzEncoder::Reset() {
  CharsetEncoder::Reset();
  shifted_ = false;
  // HZ has no header, so it counts as written from the start.
  header_written_ = variant_ == HZ;
}

int Iso2022KrHzEncoder::Finish(char* destination) {
  if (!shifted_) return 0;
  const int needed = ShiftLength();
  if (!destination) return needed;
  memcpy(destination, variant_ == KOREAN ? "\x0F" : "~}", needed);
  shifted_ = false;
  // Convert comes here too when ASCII follows Hangul, so the unit after that ASCII character gets
  // ESC $ ) C again.
  if (variant_ == KOREAN) header_written_ = false;
  return needed;
}

int Iso2022KrHzEncoder::LongestCharBytes() const {
  int longest = 0;
  if (variant_ == KOREAN) {
    // With the header due, 4 for it, SO, 2 code bytes and SI make 8; later it is 4 from ASCII and
    // 3 when shifted. HZ's two-byte shifts make 2 + 2 + 2 = 6, or 4 when shifted.
    longest = !header_written_ ? 8 : shifted_ ? 3 : 4;
  } else {
    longest = shifted_ ? 4 : 6;
  }
  int fallback = LongestFallbackBytes() + 1 + (shifted_ ? ShiftLength() : 0) + (header_written_ ? 0 : 4);
  return fallback > longest ? fallback : longest;
}

int Iso2022KrHzEncoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                                int* consumed) {
  char* cursor = static_cast<char*>(destination);
  if (!destination) capacity = 0;
  const int units = source_bytes / 2;
  const uni_char start = variant_ == KOREAN ? HANGUL_START : HAN_START;
  const char* shift_out = variant_ == KOREAN ? "\x0E" : "~{";
  int written = 0;
  int i = 0;
  for (; i < units; ++i) {
    const uni_char unit = charsets::ReadUnit(source, i);
    // Written and recorded apart from the unit, so if the unit does not fit, the next call goes on
    // without a second header.
    if (!header_written_) {
      if (written + 4 > capacity) break;
      memcpy(cursor, "\x1B$)C", 4);
      cursor += 4;
      written += 4;
      header_written_ = true;
    }
    // The full-width question mark of both sets while shifted.
    const char* replacement = shifted_ ? "#?" : "?";
    if (!IsLowSurrogate(unit)) {
      char* before = cursor;
      if (!ClosePendingFallback(&cursor, written, capacity, replacement)) break;
      written += static_cast<int>(cursor - before);
    }
    if (unit <= 0x7F) {
      // HZ doubles a tilde, as a single one opens an escape. Shift and character are tested
      // together, so Finish can then write without a test of its own.
      const int unshift = shifted_ ? ShiftLength() : 0;
      const int length = variant_ == HZ && unit == '~' ? 2 : 1;
      if (written + unshift + length > capacity) break;
      int finished = Finish(cursor);
      cursor += finished;
      written += finished;
      cursor[0] = static_cast<char>(unit);
      if (length == 2) cursor[1] = '~';
      cursor += length;
      written += length;
      continue;
    }
    // Surrogates, and characters whose code lies outside the 94 by 94 square, drop to the fallback
    // below.
    uint16_t code = IsHighSurrogate(unit) || IsLowSurrogate(unit) ? 0 : FindCode(direct_, start, sparse_, unit);
    if (IsNinetyFourSquare(code)) {
      const int shift = shifted_ ? 0 : ShiftLength();
      if (written + shift + 2 > capacity) break;
      if (shift) {
        memcpy(cursor, shift_out, shift);
        cursor += shift;
        written += shift;
        shifted_ = true;
      }
      *cursor++ = static_cast<char>((code >> 8) & 0x7F);
      *cursor++ = static_cast<char>(code & 0x7F);
      written += 2;
      continue;
    }
    char* before = cursor;
    int at = written;
    // References are ASCII text and need the shift closed; the plain replacement has a two-byte
    // form in the set, so there the shift can stay.
    const bool unshift = EntityFallback() && shifted_;
    if (unshift) {
      if (at + ShiftLength() > capacity) break;
      at += Finish(cursor);
      cursor = before + (at - written);
    }
    if (!WriteFallback(unit, &cursor, at, capacity, unshift ? "?" : replacement)) {
      // Undone: the shift stays as it was.
      if (unshift) {
        // Finish has cleared both fields, and its bytes are dropped with the cursor, so both are
        // put back.
        shifted_ = true;
        if (variant_ == KOREAN) header_written_ = true;
      }
      cursor = before;
      break;
    }
    written += static_cast<int>(cursor - before);
  }
  if (i == units && shifted_) {
    // SI is written without Finish, so header_written_ stays true and the next call adds no
    // header.
    if (variant_ == KOREAN && written < capacity) {
      *cursor = static_cast<char>(SI);
      ++written;
      shifted_ = false;
    } else if (variant_ == HZ && capacity - written >= 2) {
      written += Finish(cursor);
    }
  }
  *consumed = 2 * i;
  return written;
}
