// The Chinese and Korean double-byte charsets: Big5, Big5-HKSCS, GBK,
// GB18030, EUC-TW and EUC-KR (in the unified Hangul layout), over the
// tables of the table store. A bad sequence is one U+FFFD; its bytes below
// 0x80 after the lead are read again, so a stray lead byte cannot hide a
// quote or a "<".
#pragma once

#include <cstdint>
#include <iterator>

#include "core/base/records/packed_table_index.h"
#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/charset_table.h"

// Encoders writing each character as at most four bytes found in their
// tables; a surrogate pair is one character, through MapPair.
class MappedEncoder : public CharsetEncoder {
 public:
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-16"; }
  void Reset() override;
  // A high surrogate still waiting at the end is dropped.
  int Finish(char*) override { return 0; }
  int LongestCharBytes() const override;

 protected:
  explicit MappedEncoder(int longest_code) noexcept : longest_code_(longest_code) {}
  // The bytes of a unit that is no surrogate, written to out (room for 4);
  // their number, 0 when it has none.
  virtual int MapUnit(uni_char unit, char* out) const = 0;
  virtual int MapPair(uint32_t /*code_point*/, char* /*out*/) const { return 0; }
  // A high surrogate waits for its low half.
  bool HasPendingHigh() const noexcept { return pending_high_ != 0; }

 private:
  int longest_code_;
  uni_char pending_high_ = 0;
};

// One lead range, two trail ranges and an index into one forward table.
class DoubleByteTableDecoder : public CharsetDecoder {
 public:
  struct Layout {
    const char* charset;
    const char* table;
    unsigned char lead_first, lead_last;
    unsigned char trail_first[2], trail_last[2];
    bool unified_hangul;  // else 191 cells a row from trail 0x40
  };
  static const Layout EUC_KR;
  static const Layout BIG5;

  DoubleByteTableDecoder(PackedTableIndex* tables, const Layout& layout) noexcept
      : tables_(tables), layout_(layout) {}
  Status Init() override;
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return layout_.charset; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;
  // The table index of a lead and a trail in the trail ranges, or -1.
  virtual int32_t Index(unsigned lead, unsigned trail) const;
  // The same by the layout's kind, for a loop that keeps it in a local.
  static int32_t IndexIn(bool unified_hangul, unsigned lead, unsigned trail) noexcept;

 protected:
  bool DropCutSequence() override {
    const bool cut = lead_ != 0;
    lead_ = 0;
    return cut;
  }

 private:
  PackedTableIndex* tables_;
  const Layout& layout_;
  CharsetTable table_;
  unsigned char lead_ = 0;
};

// Variant 0 "big5", 1 "gbk", 2 "euc-kr": a direct reverse table for the
// dense range and a sparse one for the rest.
class DoubleByteTableEncoder : public MappedEncoder {
 public:
  static constexpr int BIG5 = 0;
  static constexpr int GBK = 1;
  static constexpr int EUC_KR = 2;

  DoubleByteTableEncoder(PackedTableIndex* tables, int variant) noexcept
      : MappedEncoder(2), tables_(tables), variant_(variant) {}
  Status Init() override;
  // Runs of ASCII and of characters in the direct range or the hot pages
  // are written here; the rest goes one unit at a time through the shared
  // loop.
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* TargetCharset() const override;

 protected:
  int MapUnit(uni_char unit, char* out) const override;

 private:
  // The code of a unit from the reverse tables, 0 for none.
  uint16_t Search(uni_char unit) const noexcept;
  // The code of a unit of a hot page or the direct range, 0 otherwise.
  uint16_t QuickCode(uni_char unit) const noexcept;

  // Symbols and full-width forms: sparse in the tables, common in text.
  static constexpr uni_char HOT_PAGES[] = {0x2000, 0x3000, 0xFF00};

  PackedTableIndex* tables_;
  int variant_;
  CharsetTable direct_;
  CharsetTable sparse_;
  uint16_t hot_[std::size(HOT_PAGES)][256] = {};
};

// Variant 0 "gbk" (byte 0x80 is the euro sign), 1 "gb18030" with its
// four-byte forms.
class GbkDecoder : public CharsetDecoder {
 public:
  GbkDecoder(PackedTableIndex* tables, int variant) noexcept : tables_(tables), variant_(variant) {}
  Status Init() override;
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return variant_ == 1 ? "gb18030" : "gbk"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  bool DropCutSequence() override {
    const bool cut = pending_count_ > 0;
    pending_count_ = 0;
    return cut;
  }

 private:
  // The code point of a four-byte form's linear index, or 0xFFFD.
  uint32_t FourByteCodePoint(uint32_t linear) const;
  // The character of a two-byte code, or 0xFFFD.
  uni_char TwoByte(unsigned char lead, unsigned char trail) const noexcept;

  PackedTableIndex* tables_;
  int variant_;
  CharsetTable gbk_;
  CharsetTable ranges_;
  // GB18030's two-byte cells GBK lacks, {code, character} by code.
  CharsetTable extra_;
  unsigned char pending_[3] = {};
  int pending_count_ = 0;
  uni_char pending_low_ = 0;
};

class Gb18030Encoder : public MappedEncoder {
 public:
  explicit Gb18030Encoder(PackedTableIndex* tables) noexcept : MappedEncoder(4), tables_(tables) {}
  Status Init() override;
  const char* TargetCharset() const override { return "gb18030"; }

 protected:
  int MapUnit(uni_char unit, char* out) const override;
  int MapPair(uint32_t code_point, char* out) const override;

 private:
  PackedTableIndex* tables_;
  CharsetTable direct_;
  CharsetTable sparse_;
  CharsetTable ranges_;
  // GB18030's two-byte codes of characters GBK has none for, by character.
  CharsetTable extra_;
};

class Big5HkscsDecoder : public CharsetDecoder {
 public:
  explicit Big5HkscsDecoder(PackedTableIndex* tables) noexcept : tables_(tables) {}
  ~Big5HkscsDecoder() override;
  // Also sorts the two plane tables by code.
  Status Init() override;
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "big5-hkscs"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  bool DropCutSequence() override {
    const bool cut = lead_ != 0;
    lead_ = 0;
    return cut;
  }

 private:
  struct ByCode {
    uint16_t code;
    uint32_t code_point;
  };
  // The code point of a code, 0xFFFD for none.
  uint32_t Decode(unsigned lead, unsigned trail, bool replaced) const;

  PackedTableIndex* tables_;
  CharsetTable big5_;
  CharsetTable compat_;
  CharsetTable plane0_;
  CharsetTable plane2_;
  ByCode* by_code_ = nullptr;
  uint32_t by_code_count_ = 0;
  unsigned char lead_ = 0;
  uni_char pending_low_ = 0;
};

class Big5HkscsEncoder : public MappedEncoder {
 public:
  explicit Big5HkscsEncoder(PackedTableIndex* tables) noexcept : MappedEncoder(2), tables_(tables) {}
  Status Init() override;
  const char* TargetCharset() const override { return "big5-hkscs"; }

 protected:
  int MapUnit(uni_char unit, char* out) const override;
  int MapPair(uint32_t code_point, char* out) const override;

 private:
  PackedTableIndex* tables_;
  CharsetTable direct_;
  CharsetTable sparse_;
  CharsetTable plane0_;
  CharsetTable plane2_;
};

class EucTwDecoder : public CharsetDecoder {
 public:
  explicit EucTwDecoder(PackedTableIndex* tables) noexcept : tables_(tables) {}
  Status Init() override;
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "euc-tw"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  bool DropCutSequence() override {
    const bool cut = stage_ != IDLE;
    stage_ = IDLE;
    return cut;
  }

 private:
  enum Stage { IDLE, PLANE, LEAD, TRAIL };
  static constexpr int BAD_PLANE = -1;

  PackedTableIndex* tables_;
  CharsetTable cns_;
  Stage stage_ = IDLE;
  int plane_ = 0;
  unsigned char lead_ = 0;
};

class EucTwEncoder : public MappedEncoder {
 public:
  explicit EucTwEncoder(PackedTableIndex* tables) noexcept : MappedEncoder(4), tables_(tables) {}
  Status Init() override;
  const char* TargetCharset() const override { return "euc-tw"; }

 protected:
  int MapUnit(uni_char unit, char* out) const override;

 private:
  PackedTableIndex* tables_;
  CharsetTable direct_;
  CharsetTable sparse_;
};
