/*
 * Makes charset converters through one installed factory and carries the encoders' shared handling
 * of characters the target charset lacks. The static makers empty the caller's holder, pass name
 * and flags to the factory and let Adopt judge the answer. WriteFallback writes a replacement text
 * or a character reference, parking a high surrogate in pending_surrogate_ until the following
 * unit shows whether the pair is complete. The factory pointer is a plain global that is not owned
 * here.
 */
#include "core/base/strings/text_converter.h"

#include <cstring>

#include "core/base/strings/integer_text.h"
#include "core/base/strings/utf_convert.h"

namespace {

CharsetConverterFactory* g_converter_factory = nullptr;

constexpr int WIDE_NAME_LIMIT = 64;

// Takes ownership before the status is looked at, so a converter handed over together with an
// error is deleted here. Success with no converter becomes STATUS_NOT_SUPPORTED.
template <class Converter>
Status Adopt(Status status, Converter* made, Own<Converter>* out) {
  Own<Converter> held(made);
  if (status.IsError()) return status;
  if (!held) return STATUS_NOT_SUPPORTED;
  *out = std::move(held);
  return STATUS_OK;
}

// without_factory also answers a null name, which lets Create and CreateFromName report the same
// gap differently.
Status MakeDecoder(const char* name, unsigned flags, Own<CharsetDecoder>* out, Status without_factory) {
  if (!out) return STATUS_MISSING;
  out->reset();
  CharsetConverterFactory* factory = g_converter_factory;
  if (!factory || !name) return without_factory;
  CharsetDecoder* made = nullptr;
  Status status = factory->CreateDecoderWithFlags(name, flags, &made);
  return Adopt(status, made, out);
}

}  // namespace

CharsetConverter::~CharsetConverter() = default;
CharsetConverterFactory::~CharsetConverterFactory() = default;

Status CharsetConverterFactory::CreateDecoderWithFlags(const char* name, unsigned, CharsetDecoder** out) {
  return CreateDecoder(name, out);
}

Status CharsetConverterFactory::CreateEncoderWithFlags(const char* name, unsigned, CharsetEncoder** out) {
  return CreateEncoder(name, out);
}

Status CharsetConverterFactory::CreateDecoderFromMib(int, unsigned, CharsetDecoder** out) {
  *out = nullptr;
  return STATUS_OUT_OF_RANGE;
}

int CharsetDecoder::EndOfData(int unconsumed_bytes, void* destination, int capacity) {
  if (!destination || capacity < 2) return 0;
  // Asked only after the capacity check, since it forgets the sequence: a destination too small
  // must leave it for a later call. A held sequence and unconsumed bytes together still give one
  // U+FFFD.
  const bool held = DropCutSequence();
  if (!held && unconsumed_bytes <= 0) return 0;
  const uni_char replacement = 0xFFFD;
  // Copied as bytes because the destination need not be aligned for a 16-bit unit.
  std::memcpy(destination, &replacement, sizeof replacement);
  ++error_count_;
  return 2;
}

Status CharsetDecoder::Create(const char* canonical_name, Own<CharsetDecoder>* out, bool allow_utf7) {
  return MakeDecoder(canonical_name, CHARSET_NAME_CANONICAL | (allow_utf7 ? CHARSET_ALLOW_UTF7 : 0u), out,
                     STATUS_NOT_SUPPORTED);
}

Status CharsetDecoder::CreateFromName(const char* name, Own<CharsetDecoder>* out, bool allow_utf7) {
  return MakeDecoder(name, allow_utf7 ? CHARSET_ALLOW_UTF7 : 0u, out, STATUS_OUT_OF_RANGE);
}

Status CharsetDecoder::CreateFromMib(int mib, Own<CharsetDecoder>* out, bool allow_utf7) {
  if (!out) return STATUS_MISSING;
  out->reset();
  CharsetConverterFactory* factory = g_converter_factory;
  if (!factory) return STATUS_OUT_OF_RANGE;
  CharsetDecoder* made = nullptr;
  Status status = factory->CreateDecoderFromMib(mib, allow_utf7 ? CHARSET_ALLOW_UTF7 : 0u, &made);
  return Adopt(status, made, out);
}

Status CharsetEncoder::Create(const char* name, Own<CharsetEncoder>* out, bool name_is_canonical, bool with_bom) {
  if (!out) return STATUS_MISSING;
  out->reset();
  CharsetConverterFactory* factory = g_converter_factory;
  if (!factory || !name) return name_is_canonical ? STATUS_NOT_SUPPORTED : STATUS_OUT_OF_RANGE;
  unsigned flags = (name_is_canonical ? CHARSET_NAME_CANONICAL : 0u) | (with_bom ? CHARSET_WITH_BOM : 0u);
  CharsetEncoder* made = nullptr;
  Status status = factory->CreateEncoderWithFlags(name, flags, &made);
  return Adopt(status, made, out);
}

Status CharsetEncoder::CreateFromWideName(std::u16string_view name, Own<CharsetEncoder>* out) {
  char narrow[WIDE_NAME_LIMIT + 1];
  size_t length = name.size() < WIDE_NAME_LIMIT ? name.size() : WIDE_NAME_LIMIT;
  for (size_t i = 0; i < length; ++i) narrow[i] = static_cast<char>(name[i]);
  narrow[length] = '\0';
  return Create(narrow, out, false, false);
}

void CharsetEncoder::Reset() {
  CharsetConverter::Reset();
  stopped_at_unconvertible_ = false;
  pending_surrogate_ = 0;
  unconvertible_count_ = 0;
}

// Once the list is full further units are dropped, though RecordUnconvertible still counts them as
// errors. With D83D as the sixteenth unit, a following DE00 goes into slot 16 and the count ends
// at 17.
void CharsetEncoder::KeepUnconvertible(uni_char unit) noexcept {
  // The spare slot only takes the low half of a pair begun in the last one.
  bool fits = unconvertible_count_ < UNCONVERTIBLE_KEPT ||
              (unconvertible_count_ == UNCONVERTIBLE_KEPT && IsLowSurrogate(unit) &&
               IsHighSurrogate(unconvertible_[UNCONVERTIBLE_KEPT - 1]));
  if (fits) unconvertible_[unconvertible_count_++] = unit;
}

void CharsetEncoder::RecordUnconvertible(uni_char unit) {
  KeepUnconvertible(unit);
  ++error_count_;
}

// When the text does not fit, the waiting half stays pending and unrecorded, so the call can be
// repeated with more room without counting it twice.
int CharsetEncoder::ClosePendingFallback(char** cursor, int written, int capacity, const char* replacement) {
  if (!pending_surrogate_) return 1;
  const char* text = replacement ? replacement : "?";
  const int text_length = static_cast<int>(strlen(text));
  if (written + text_length > capacity) return 0;
  memcpy(*cursor, text, text_length);
  *cursor += text_length;
  RecordUnconvertible(pending_surrogate_);
  pending_surrogate_ = 0;
  return 1;
}

int CharsetEncoder::WriteFallback(uni_char unit, char** cursor, int written, int capacity, const char* replacement) {
  const char* text = replacement ? replacement : "?";
  const int text_length = static_cast<int>(strlen(text));
  if (!IsLowSurrogate(unit)) {
    char* before = *cursor;
    if (!ClosePendingFallback(cursor, written, capacity, replacement)) return 0;
    // The closing text has used up room, so the fit tests below must include it. It stays written
    // even if this call then answers 0.
    written += static_cast<int>(*cursor - before);
  }
  if (stop_at_unconvertible_) {
    stopped_at_unconvertible_ = true;
    RecordUnconvertible(unit);
    return 0;
  }
  if (IsHighSurrogate(unit)) {
    pending_surrogate_ = unit;
    return 1;
  }
  const bool pair = pending_surrogate_ != 0;
  uint32_t code = unit;
  // D83D and DE00 give 0x10000 + (0xF400 | 0x200) = 0x1F600, 128512 in decimal, so the reference
  // takes 6 + 3 = 9 bytes.
  if (pair) code = 0x10000 + ((uint32_t(pending_surrogate_ & 0x3FF) << 10) | (unit & 0x3FF));
  // A lone low half is no character to refer to, so it falls through to the replacement text. A
  // reference is not recorded as unconvertible and adds no error.
  if (entity_fallback_ && !IsLowSurrogate(code)) {
    char digits[DECIMAL_TEXT_SIZE];
    int digit_count = FormatDecimal(static_cast<int32_t>(code), digits);
    int length = digit_count + 3;
    if (written + length > capacity) return 0;
    char* out = *cursor;
    *out++ = '&';
    *out++ = '#';
    memcpy(out, digits, digit_count);
    out[digit_count] = ';';
    *cursor += length;
    pending_surrogate_ = 0;
    return 1;
  }
  if (written + text_length > capacity) return 0;
  memcpy(*cursor, text, text_length);
  *cursor += text_length;
  // A pair gets one replacement text but two records, high half first, as the list's spare slot
  // expects.
  if (pair) RecordUnconvertible(pending_surrogate_);
  RecordUnconvertible(unit);
  pending_surrogate_ = 0;
  return 1;
}

void SetCharsetConverterFactory(CharsetConverterFactory* factory) noexcept { g_converter_factory = factory; }
CharsetConverterFactory* GetCharsetConverterFactory() noexcept { return g_converter_factory; }
