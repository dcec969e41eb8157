// UTF-8 in both directions; they need no tables.
#pragma once

#include <cstdint>

#include "core/base/strings/text_converter.h"

class Utf8Decoder : public CharsetDecoder {
 public:
  // With a null destination, measures: answers the bytes the input would
  // produce, changing the state as converting it would.
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-8"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  bool DropCutSequence() override {
    const bool cut = remaining_ >= 0;
    remaining_ = -1;
    return cut;
  }

 private:
  int remaining_ = -1;  // continuation bytes still expected; -1 when idle
  int length_ = 0;      // bytes of the sequence being read
  uint32_t value_ = 0;
  uni_char pending_low_ = 0;
};

class Utf8Encoder : public CharsetEncoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override { return "utf-8"; }
  void Reset() override;
  // A high surrogate still waiting at the end is dropped.
  int Finish(char* destination) override;
  int LongestCharBytes() const override { return pending_high_ ? 4 : 3; }

  // The bytes the text would take, counted as Convert writes them; a
  // trailing high surrogate counts nothing.
  static int BytesNeeded(const uni_char* text, int source_bytes);

 private:
  uni_char pending_high_ = 0;
};
