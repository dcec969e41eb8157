// The converter interface between byte charsets and the core's UTF-16 text.
// The string classes convert through it; the charset subsystem supplies the
// converters and installs a factory that makes them by charset name.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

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
class CharsetDecoder : public CharsetConverter {};

// UTF-16 units to bytes.
class CharsetEncoder : public CharsetConverter {
 public:
  // With a null destination, the bytes needed to end the output in the
  // initial state; with one, writes them, answers their number and resets
  // the shift state.
  virtual int Finish(char* destination) = 0;
  // The most bytes the next single character can take in the current state.
  virtual int LongestCharBytes() const = 0;
};

// Makes converters by charset name in any spelling: STATUS_OUT_OF_RANGE for
// an unknown name, STATUS_NO_MEMORY when out of memory, else STATUS_OK with
// the new converter (owned by the caller).
class CharsetConverterFactory {
 public:
  virtual ~CharsetConverterFactory();
  virtual Status CreateDecoder(const char* charset, CharsetDecoder** out) = 0;
  virtual Status CreateEncoder(const char* charset, CharsetEncoder** out) = 0;
};

// Null uninstalls; without a factory every charset name is unknown.
void SetCharsetConverterFactory(CharsetConverterFactory* factory) noexcept;
CharsetConverterFactory* GetCharsetConverterFactory() noexcept;
