/*
 * Converts UTF-16 to UTF-7 and back with two resumable state machines. Both keep a state, a bit
 * accumulator and a count of the bits still held, so text can be split between calls at any point
 * where input or room runs out. The encoder queues 16 bits per unit and drains them six at a time;
 * the decoder queues six and drains 16. A caller must pass again whatever consumed leaves out, as
 * a unit may already be partly written.
 */
#include "core/encodings/charsets/unicode_converters.h"

namespace {

constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uni_char REPLACEMENT = 0xFFFD;

// Direct-character classes of the bytes below 128: 2 the narrow set, 4 the
// optional punctuation with TAB, LF and CR, 8 the other controls, 0 never.
constexpr unsigned char CLASS_NARROW = 2;
constexpr unsigned char CLASS_OPTIONAL = 4;
constexpr unsigned char CLASS_CONTROL = 8;

constexpr unsigned char DirectClass(unsigned c) {
  if (c == 0 || c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    return CLASS_NARROW;
  }
  for (char narrow : {'\'', '(', ')', ',', '-', '.', '/', ':', '?'}) {
    if (c == static_cast<unsigned char>(narrow)) return CLASS_NARROW;
  }
  if (c == '\t' || c == '\n' || c == '\r') return CLASS_OPTIONAL;
  for (char optional : {'!', '"', '#', '$', '%', '&', '*', ';', '<', '=', '>', '@', '[', ']', '^', '_', '`', '{', '|', '}'}) {
    if (c == static_cast<unsigned char>(optional)) return CLASS_OPTIONAL;
  }
  // These are never direct in any variant. Inside a Base64 run a plus sign is therefore encoded
  // like other text, while outside one the encoder writes it as "+-".
  if (c == '+' || c == '\\' || c == '~') return 0;
  return CLASS_CONTROL;
}

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

uni_char ReadUnit(const unsigned char* at) {
  uni_char unit;
  __builtin_memcpy(&unit, at, 2);
  return unit;
}

}  // namespace

bool Utf7Encoder::IsDirect(uni_char unit) const {
  if (unit >= 0x80) return false;
  // Variant 0 allows all three classes, 1 the narrow set alone, and other values nothing, which
  // leaves only U+0000 and the plus sign outside Base64.
  const unsigned char mask = variant_ == 0 ? (CLASS_NARROW | CLASS_OPTIONAL | CLASS_CONTROL)
                             : variant_ == 1 ? CLASS_NARROW
                                             : 0;
  return (DirectClass(unit) & mask) != 0;
}

void Utf7Encoder::Reset() {
  CharsetEncoder::Reset();
  state_ = DIRECT;
  bits_ = 0;
  bit_count_ = 0;
}

int Utf7Encoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<char*>(destination);
  const int units = source_bytes / 2;
  if (!out) capacity = 0;
  int i = 0;
  int written = 0;
  while (written < capacity) {
    if (bit_count_ >= 6) {
      bit_count_ -= 6;
      // Takes the highest six bits first. U+00E9 queues 16 bits, which give "A" and "O" and leave
      // 1001; padding makes that 100100, or "k", so the whole reads "+AOk-".
      out[written++] = BASE64_ALPHABET[(bits_ >> bit_count_) & 0x3F];
      bits_ &= (1u << bit_count_) - 1;
      // A unit is taken once its bits are out, so that a unit whose output
      // was cut short is passed again and its bits are not added twice.
      if (bit_count_ < 6 && state_ != CLOSING) ++i;
      continue;
    }
    const bool at_end = i >= units;
    const uni_char unit = at_end ? 0 : ReadUnit(in + 2 * i);
    if (state_ == DIRECT) {
      if (at_end) break;
      if (unit == '+') {
        out[written++] = '+';
        // The plus sign stays unconsumed until its "-" is out, so a call that stops between the
        // two resumes here when the unit is passed again.
        state_ = AFTER_PLUS;
      } else if (unit == 0 || IsDirect(unit)) {
        out[written++] = static_cast<char>(unit);
        ++i;
      } else {
        out[written++] = '+';
        bits_ = 0;
        bit_count_ = 0;
        state_ = BASE64;
      }
    } else if (state_ == AFTER_PLUS) {
      if (at_end) break;
      out[written++] = '-';
      ++i;
      state_ = DIRECT;
    } else if (state_ == BASE64) {
      if (at_end || unit == 0 || IsDirect(unit)) {
        if (bit_count_ > 0) {
          // Zero bits fill up the last sextet; at most five of the queued bits are left here.
          bits_ <<= 6;
          bit_count_ += 6;
        }
        // The unit that ended the run is not taken yet. CLOSING keeps the padding sextet from
        // advancing past it, and DIRECT then reads it.
        state_ = CLOSING;
      } else {
        bits_ = bits_ << 16 | unit;
        bit_count_ += 16;
      }
    } else {
      // The padding bits left over are dropped.
      bits_ = 0;
      bit_count_ = 0;
      out[written++] = '-';
      state_ = DIRECT;
    }
  }
  *consumed = 2 * (i < units ? i : units);
  return written;
}

int Utf7Encoder::Finish(char* destination) {
  int needed = 0;
  switch (state_) {
    case DIRECT:
      return 0;
    case AFTER_PLUS:
      needed = 1;
      break;
    case BASE64:
      needed = (bit_count_ > 0 ? (bit_count_ + 6) / 6 : 0) + 1;
      break;
    case CLOSING:
      needed = bit_count_ / 6 + 1;
      break;
  }
  if (!destination) return needed;
  int consumed = 0;
  return Convert(nullptr, 0, destination, needed, &consumed);
}

int Utf7Encoder::LongestCharBytes() const {
  // A new unit adds 16 bits: with 2 held, 18 bits make three sextets and a "-", so 4 bytes; with 4
  // held, 20 bits need four sextets, so 5.
  if (state_ == BASE64 || state_ == CLOSING) return bit_count_ < 3 ? 4 : bit_count_ / 6 + 5;
  return state_ == AFTER_PLUS ? 6 : 5;
}

void Utf7Decoder::Reset() {
  CharsetDecoder::Reset();
  state_ = DIRECT;
  bits_ = 0;
  bit_count_ = 0;
}

// Base64 that ends with a whole sextet or set bits unused is a unit cut short.
bool Utf7Decoder::DropCutSequence() {
  // "+AOk" leaves two zero bits and is whole; "+AO" holds 12 bits and is cut.
  if (state_ != BASE64 || (bit_count_ < 6 && (bits_ & ((1u << bit_count_) - 1)) == 0)) return false;
  state_ = DIRECT;
  bits_ = 0;
  bit_count_ = 0;
  return true;
}

int Utf7Decoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(destination);
  const int room = destination ? capacity / 2 : 0;
  int units = 0;
  int i = 0;
  auto put = [&](uni_char unit) {
    __builtin_memcpy(out + 2 * units, &unit, 2);
    ++units;
  };
  // Each byte writes at most one unit.
  while (i < source_bytes && units < room) {
    const unsigned char b = in[i++];
    if (b >= 0x80) {
      // The state and the held bits stay, so a Base64 run goes on after the bad byte.
      put(REPLACEMENT);
      ++error_count_;
      continue;
    }
    if (state_ == DIRECT) {
      if (b == '+') {
        state_ = AFTER_PLUS;
        bits_ = 0;
        bit_count_ = 0;
      } else {
        put(b);
      }
      continue;
    }
    const bool leftover = (bits_ & ((1u << bit_count_) - 1)) != 0;
    if (b == '-') {
      if (state_ == AFTER_PLUS) {
        // Only a "-" right after the plus sign stands for a character; after Base64 it just closes
        // the run.
        put('+');
      } else if (leftover) {
        put(REPLACEMENT);
      }
      if (leftover) ++error_count_;
      state_ = DIRECT;
      continue;
    }
    const int value = Base64Value(b);
    if (value >= 0) {
      bits_ = bits_ << 6 | value;
      bit_count_ += 6;
      state_ = BASE64;
      if (bit_count_ >= 16) {
        bit_count_ -= 16;
        // "AOk" gathers 18 bits: the upper 16 are U+00E9, and two zero bits remain.
        put(static_cast<uni_char>(bits_ >> bit_count_));
        bits_ &= (1u << bit_count_) - 1;
      }
      continue;
    }
    state_ = DIRECT;
    // A byte outside the alphabet ends the run and is itself text. Bits cut short before it only
    // count as an error, since a replacement as well would break the limit of one unit per byte.
    put(b);
    if (leftover) ++error_count_;
  }
  *consumed = i;
  return 2 * units;
}
