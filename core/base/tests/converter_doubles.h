// Test converters: a Latin-1 decoder and an encoder that writes the low byte
// of each unit and closes its output with a shift byte, both able to fail on
// a chosen call, and a factory that knows their names.
#pragma once

#include <cstring>

#include "core/base/memory/own.h"
#include "core/base/strings/text_converter.h"

class Latin1TestDecoder : public CharsetDecoder {
 public:
  // Calls are numbered from 1, so the default fail_on_call of 0 makes none fail. A failing call is
  // still counted and still updates largest_capacity, but leaves *consumed unwritten.
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override {
    ++calls;
    if (capacity > largest_capacity) largest_capacity = capacity;
    if (calls == fail_on_call) return -1;
    // capacity is in bytes and every input byte becomes a two-byte unit. With 10 source bytes and
    // a capacity of 7, count is 3: 3 bytes are consumed and 6 written.
    int count = source_bytes < capacity / 2 ? source_bytes : capacity / 2;
    auto* in = static_cast<const unsigned char*>(source);
    auto* out = static_cast<char16_t*>(destination);
    for (int i = 0; i < count; ++i) out[i] = in[i];
    *consumed = count;
    return count * 2;
  }
  const char* SourceCharset() const override { return "iso-8859-1"; }
  const char* TargetCharset() const override { return "utf-16"; }

  int calls = 0;
  int largest_capacity = 0;
  int fail_on_call = 0;
};

class ShiftTestEncoder : public CharsetEncoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override {
    ++calls;
    if (calls == fail_on_call) return -1;
    // A trailing odd byte is left unconsumed: 5 source bytes make 2 units, and *consumed is at
    // most 4.
    int units = source_bytes / 2;
    int count = units < capacity ? units : capacity;
    const auto* in = static_cast<const char16_t*>(source);
    auto* out = static_cast<char*>(destination);
    for (int i = 0; i < count; ++i) out[i] = in[i] < 0x100 ? static_cast<char>(in[i]) : '?';
    *consumed = count * 2;
    // Stays set across later empty conversions, so the closing byte is owed once any unit has been
    // written.
    shifted = shifted || count > 0;
    return count;
  }
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override { return "x-shift"; }
  // A null destination only asks for the size and keeps the state, so asking and then writing both
  // return 1. After the write the state is cleared and a further call returns 0.
  int Finish(char* destination) override {
    if (!shifted) return 0;
    if (destination) {
      *destination = '~';
      shifted = false;
    }
    return 1;
  }
  int LongestCharBytes() const override { return 2; }

  int calls = 0;
  int fail_on_call = 0;
  bool shifted = false;
};

class TestConverterFactory : public CharsetConverterFactory {
 public:
  // The match is exact and case-sensitive, and the accepted name differs from the decoder's own
  // SourceCharset. *out is cleared first, so every failure return leaves it null.
  Status CreateDecoder(const char* charset, CharsetDecoder** out) override {
    *out = nullptr;
    if (strcmp(charset, "latin1") != 0) return STATUS_OUT_OF_RANGE;
    Own<Latin1TestDecoder> made = MakeOwn<Latin1TestDecoder>();
    if (!made) return STATUS_NO_MEMORY;
    *out = made.release();  // the caller owns it
    return STATUS_OK;
  }
  Status CreateEncoder(const char* charset, CharsetEncoder** out) override {
    *out = nullptr;
    if (strcmp(charset, "x-shift") != 0) return STATUS_OUT_OF_RANGE;
    Own<ShiftTestEncoder> made = MakeOwn<ShiftTestEncoder>();
    if (!made) return STATUS_NO_MEMORY;
    *out = made.release();  // the caller owns it
    return STATUS_OK;
  }
};
