// The table-free converters besides UTF-8: ISO-8859-1 and US-ASCII, UTF-16
// and UTF-32 with byte-order marks and byte-order detection, and UTF-7.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/text_converter.h"

class Latin1Decoder : public CharsetDecoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "iso-8859-1"; }
  const char* TargetCharset() const override { return "utf-16"; }
};

// Units below the limit are their own byte; full-width ASCII forms fold to
// ASCII. The single-byte table encoders share the loop through MapChar.
class Latin1Encoder : public CharsetEncoder {
 public:
  static constexpr int ISO_8859_1_LIMIT = 256;
  static constexpr int US_ASCII_LIMIT = 128;

  explicit Latin1Encoder(int limit) : limit_(limit) {}
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override { return limit_ > US_ASCII_LIMIT ? "iso-8859-1" : "us-ascii"; }
  int Finish(char*) override { return 0; }
  // One byte, or what the fallback may write.
  int LongestCharBytes() const override;
  // The byte of a unit beyond the limit; 0 when it has none.
  virtual unsigned char MapChar(uni_char) const { return 0; }

 private:
  int limit_;
};

// UTF-16 of one byte order. A lone surrogate becomes U+FFFD; a high
// surrogate that ends the bytes is held until its partner comes.
class Utf16OrderDecoder : public CharsetDecoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  void Reset() override;
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override { return "utf-16"; }
  // Public so that the decoder choosing the order can forward its end.
  bool DropCutSequence() override;

 protected:
  explicit Utf16OrderDecoder(bool big_endian) noexcept : big_endian_(big_endian) {}

 private:
  bool big_endian_;
  // A high surrogate held back, or one written whose low must follow.
  uni_char held_ = 0;
  bool expect_low_ = false;
};

class Utf16BeDecoder : public Utf16OrderDecoder {
 public:
  Utf16BeDecoder() noexcept : Utf16OrderDecoder(true) {}
};

class Utf16LeDecoder : public Utf16OrderDecoder {
 public:
  Utf16LeDecoder() noexcept : Utf16OrderDecoder(false) {}
};

// Chooses the byte order from a mark or the first bytes of each text.
class Utf16Decoder : public CharsetDecoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  bool DropCutSequence() override;

 private:
  Own<Utf16OrderDecoder> chosen_;
};

// UTF-32 of one byte order.
class Utf32OrderDecoder : public CharsetDecoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-32"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  virtual uint32_t ReadValue(const unsigned char* bytes) const = 0;

 private:
  uni_char pending_low_ = 0;
};

class Utf32BeDecoder : public Utf32OrderDecoder {
 protected:
  uint32_t ReadValue(const unsigned char* bytes) const override;
};

class Utf32LeDecoder : public Utf32OrderDecoder {
 protected:
  uint32_t ReadValue(const unsigned char* bytes) const override;
};

class Utf32Decoder : public CharsetDecoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-32"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 private:
  Own<CharsetDecoder> chosen_;
};

// Little-endian UTF-16 after a byte-order mark; each text after Finish or
// Reset starts with a mark again.
class Utf16Encoder : public CharsetEncoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;
  int Finish(char* destination) override;
  int LongestCharBytes() const override { return 2; }

 private:
  bool bom_pending_ = true;
};

// Little-endian UTF-32 after a byte-order mark.
class Utf32Encoder : public CharsetEncoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override { return "utf-32"; }
  void Reset() override;
  int Finish(char*) override { return 0; }
  int LongestCharBytes() const override { return 4; }

 private:
  bool bom_pending_ = true;
  uni_char pending_high_ = 0;
};

class Utf7Encoder : public CharsetEncoder {
 public:
  // Variant 0 writes every optional direct character directly, 1 only the
  // narrow set, any other value none.
  explicit Utf7Encoder(int variant = 0) : variant_(variant) {}
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override { return "utf-7"; }
  void Reset() override;
  int Finish(char* destination) override;
  int LongestCharBytes() const override;

 private:
  enum State { DIRECT, BASE64, CLOSING, AFTER_PLUS };
  bool IsDirect(uni_char unit) const;

  int variant_;
  State state_ = DIRECT;
  uint32_t bits_ = 0;
  int bit_count_ = 0;
};

class Utf7Decoder : public CharsetDecoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-7"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  bool DropCutSequence() override;

 private:
  enum State { DIRECT, AFTER_PLUS, BASE64 };
  State state_ = DIRECT;
  uint32_t bits_ = 0;
  int bit_count_ = 0;
};
