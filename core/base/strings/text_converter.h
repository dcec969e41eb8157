// The converter interface between byte charsets and the core's UTF-16 text.
// The string classes convert through it; the charset subsystem supplies the
// converters and installs a factory that makes them by charset name.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class CharsetConverter {
 public:
  virtual ~CharsetConverter();
  // Acquires tables and other resources.
  virtual Status Init() { return STATUS_OK; }
  // Converts as much of the source as fits; lengths are bytes on both sides.
  // Answers the bytes written (-1 for a failure callers treat as out of
  // memory) and sets consumed. Split input is kept as state and counted as
  // consumed; 0 written and 0 consumed means the destination is too small.
  virtual int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) = 0;
  virtual const char* SourceCharset() const = 0;
  virtual const char* TargetCharset() const = 0;
  // Forgets all state and the error count.
  virtual void Reset() { error_count_ = 0; }

  // Input positions that could not be converted since construction or Reset.
  int32_t ErrorCount() const noexcept { return error_count_; }

 protected:
  int32_t error_count_ = 0;
};

// Bytes to UTF-16 units; never writes half a unit.
class CharsetDecoder : public CharsetConverter {
 public:
  // Made by the installed factory. Create takes a canonical name,
  // CreateFromName any spelling (STATUS_OUT_OF_RANGE when it has no
  // canonical name), CreateFromMib an IANA MIBenum number. STATUS_MISSING for
  // a null out, STATUS_NOT_SUPPORTED for no converter (and for UTF-7 unless
  // allowed); *out is null on every failure.
  static Status Create(const char* canonical_name, Own<CharsetDecoder>* out, bool allow_utf7 = false);
  static Status CreateFromName(const char* name, Own<CharsetDecoder>* out, bool allow_utf7 = false);
  static Status CreateFromMib(int mib, Own<CharsetDecoder>* out, bool allow_utf7 = false);

  // Called once the data has ended and Convert gives nothing more: a
  // sequence cut short, held by the decoder or left unconsumed by the caller
  // (unconsumed_bytes), becomes one U+FFFD and counts as one error, and is
  // forgotten. Answers the bytes written, 0 or 2; a destination of fewer
  // than 2 bytes takes nothing and changes nothing.
  int EndOfData(int unconsumed_bytes, void* destination, int capacity);

 protected:
  // Forgets a sequence begun but not complete; true when there was one.
  virtual bool DropCutSequence() { return false; }
};

// UTF-16 units to bytes.
class CharsetEncoder : public CharsetConverter {
 public:
  // The first units that could not be represented; one slot more than that,
  // so that a pair starting in the last counted slot fits.
  static constexpr int UNCONVERTIBLE_KEPT = 16;
  static constexpr int UNCONVERTIBLE_SLOTS = UNCONVERTIBLE_KEPT + 1;
  // "&#1114111;"
  static constexpr int LONGEST_REFERENCE = 10;

  // As CharsetDecoder's; unless the name is canonical it is canonicalised
  // first. A leading byte-order mark is asked for with with_bom; UTF-16 and
  // UTF-32 output is only made with it (else the output is UTF-8).
  static Status Create(const char* name, Own<CharsetEncoder>* out, bool name_is_canonical = false,
                       bool with_bom = false);
  // The name is narrowed (at most 64 characters) and made as above.
  static Status CreateFromWideName(std::u16string_view name, Own<CharsetEncoder>* out);

  // With a null destination, the bytes needed to end the output in the
  // initial state; with one, writes them, answers their number and resets
  // the shift state.
  virtual int Finish(char* destination) = 0;
  // The most bytes the next single character can take in the current state.
  virtual int LongestCharBytes() const = 0;
  void Reset() override;

  // Unrepresentable characters become decimal character references instead
  // of the replacement text. Reset keeps the setting.
  void SetEntityFallback(bool on) noexcept { entity_fallback_ = on; }
  bool EntityFallback() const noexcept { return entity_fallback_; }
  // Conversion stops before a unit it cannot represent, which is recorded;
  // the caller then writes it its own way. Reset keeps the setting and
  // clears StoppedAtUnconvertible.
  void SetStopAtUnconvertible(bool on) noexcept { stop_at_unconvertible_ = on; }
  bool StoppedAtUnconvertible() const noexcept { return stopped_at_unconvertible_; }

  int UnconvertibleCount() const noexcept { return unconvertible_count_; }
  // Slot index < UnconvertibleCount().
  uni_char UnconvertibleAt(int index) const noexcept { return unconvertible_[index]; }

 protected:
  // Writes the fallback for a unit the encoder cannot represent at *cursor
  // (written bytes of capacity used so far), advancing the cursor: 1 when
  // done (a high surrogate only waits for its low half), 0 when the text
  // does not fit or the encoder stops here. Replacement null means "?".
  int WriteFallback(uni_char unit, char** cursor, int written, int capacity, const char* replacement = nullptr);
  // The most the fallback with its "?" may write for the next unit.
  int LongestFallbackBytes() const noexcept {
    return (pending_surrogate_ ? 1 : 0) + (entity_fallback_ ? LONGEST_REFERENCE : 1);
  }
  // A high surrogate left waiting by WriteFallback whose low half did not
  // come gets the replacement text on its own; encoders call this before
  // writing a unit they can represent. 1 when done, 0 when it does not fit.
  int ClosePendingFallback(char** cursor, int written, int capacity, const char* replacement = nullptr);
  // Counts the unit and keeps it in the list; a high surrogate waits for
  // its low half, and the pair counts two.
  void RecordUnconvertible(uni_char unit);

 private:
  void KeepUnconvertible(uni_char unit) noexcept;

  bool entity_fallback_ = false;
  bool stop_at_unconvertible_ = false;
  bool stopped_at_unconvertible_ = false;
  uni_char pending_surrogate_ = 0;
  int unconvertible_count_ = 0;
  uni_char unconvertible_[UNCONVERTIBLE_SLOTS] = {};
};

// How a converter is asked for.
enum : unsigned {
  CHARSET_ALLOW_UTF7 = 1,
  CHARSET_NAME_CANONICAL = 2,
  CHARSET_WITH_BOM = 4,
};

// Makes converters by charset name in any spelling: STATUS_OUT_OF_RANGE for
// an unknown name, STATUS_NO_MEMORY when out of memory, else STATUS_OK with
// the new converter (owned by the caller).
class CharsetConverterFactory {
 public:
  virtual ~CharsetConverterFactory();
  virtual Status CreateDecoder(const char* charset, CharsetDecoder** out) = 0;
  virtual Status CreateEncoder(const char* charset, CharsetEncoder** out) = 0;
  // The same given CHARSET_* flags, answering as CharsetDecoder::Create and
  // CharsetEncoder::Create. A factory that knows only names keeps these.
  virtual Status CreateDecoderWithFlags(const char* name, unsigned flags, CharsetDecoder** out);
  virtual Status CreateEncoderWithFlags(const char* name, unsigned flags, CharsetEncoder** out);
  // By IANA MIBenum number; STATUS_OUT_OF_RANGE for a number it lacks.
  virtual Status CreateDecoderFromMib(int mib, unsigned flags, CharsetDecoder** out);
};

// Null uninstalls; without a factory every charset name is unknown.
void SetCharsetConverterFactory(CharsetConverterFactory* factory) noexcept;
CharsetConverterFactory* GetCharsetConverterFactory() noexcept;
