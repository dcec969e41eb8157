// The converter factory of the charset subsystem: chooses the converter
// class for a charset name, makes it and runs its Init.
#pragma once

#include "core/base/strings/text_converter.h"

class PackedTableIndex;

class CharsetFactory : public CharsetConverterFactory {
 public:
  // Table converters take their tables from the store (not owned; null for
  // none).
  explicit CharsetFactory(PackedTableIndex* tables = nullptr) noexcept : tables_(tables) {}

  // Names in any spelling.
  Status CreateDecoder(const char* name, CharsetDecoder** out) override;
  Status CreateEncoder(const char* name, CharsetEncoder** out) override;
  Status CreateDecoderWithFlags(const char* name, unsigned flags, CharsetDecoder** out) override;
  Status CreateEncoderWithFlags(const char* name, unsigned flags, CharsetEncoder** out) override;
  Status CreateDecoderFromMib(int mib, unsigned flags, CharsetDecoder** out) override;

  // The charset name of an IANA MIBenum number, or null.
  static const char* NameOfMib(int mib);

 private:
  PackedTableIndex* tables_;
};
