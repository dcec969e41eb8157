// Shift_JIS, EUC-JP and ISO-2022-JP in both directions, over the JIS X 0201,
// JIS X 0208 and JIS X 0212 tables of the table store.
#pragma once

#include <cstdint>
#include <iterator>

#include "core/base/records/packed_table_index.h"
#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/charset_table.h"

// A bad two-byte sequence is one U+FFFD; a second byte below 0x80 is then
// read again, so a stray lead byte cannot hide a quote or a "<".
class ShiftJisDecoder : public CharsetDecoder {
 public:
  explicit ShiftJisDecoder(PackedTableIndex* tables) noexcept : tables_(tables) {}
  // STATUS_ERROR unless both tables are there.
  Status Init() override;
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "shift_jis"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  bool DropCutSequence() override {
    const bool cut = lead_ != 0;
    lead_ = 0;
    return cut;
  }

 private:
  PackedTableIndex* tables_;
  CharsetTable jis0201_;
  CharsetTable jis0208_;
  unsigned char lead_ = 0;
};

class EucJpDecoder : public CharsetDecoder {
 public:
  explicit EucJpDecoder(PackedTableIndex* tables) noexcept : tables_(tables) {}
  Status Init() override;
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "euc-jp"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  bool DropCutSequence() override {
    const bool cut = first_ != 0;
    first_ = 0;
    return cut;
  }

 private:
  PackedTableIndex* tables_;
  CharsetTable jis0201_;
  CharsetTable jis0208_;
  CharsetTable jis0212_;
  unsigned char first_ = 0;   // a lead, 0x8E or 0x8F
  unsigned char second_ = 0;  // the row after 0x8F
};

class Iso2022JpDecoder : public CharsetDecoder {
 public:
  // Variant 0 "iso-2022-jp", 1 "iso-2022-jp-1"; both read JIS X 0212.
  Iso2022JpDecoder(PackedTableIndex* tables, int variant) noexcept : tables_(tables), variant_(variant) {}
  Status Init() override;
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return variant_ == 1 ? "iso-2022-jp-1" : "iso-2022-jp"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  bool DropCutSequence() override;

 private:
  enum State { ASCII, SINGLE_BYTE, LEAD, TRAIL, ESCAPE, INTERMEDIATE, MULTI_INTERMEDIATE };
  enum Set { SET_ASCII, SET_ROMAN, SET_KATAKANA, SET_0208, SET_0208_1978, SET_0212 };

  PackedTableIndex* tables_;
  int variant_;
  CharsetTable jis0201_;
  CharsetTable jis0208_;
  CharsetTable jis0212_;
  State state_ = ASCII;
  // Where an escape began; a bad one goes back there.
  State escaped_from_ = ASCII;
  Set set_ = SET_ASCII;
  unsigned char stored_ = 0;
  // The bytes after a bad escape, read again before further input.
  unsigned char replay_[6] = {};
  int replay_count_ = 0;
};

// Variant 0 "iso-2022-jp", 1 "iso-2022-jp-1", 2 "euc-jp", 3 "shift_jis".
class JisFamilyEncoder : public CharsetEncoder {
 public:
  static constexpr int ISO_2022_JP = 0;
  static constexpr int ISO_2022_JP_1 = 1;
  static constexpr int EUC_JP = 2;
  static constexpr int SHIFT_JIS = 3;

  JisFamilyEncoder(PackedTableIndex* tables, int variant) noexcept : tables_(tables), variant_(variant) {}
  // STATUS_ERROR when a reverse table cannot be had.
  Status Init() override;
  // Every call that uses up its input ends in ASCII when 3 bytes are left.
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override;
  void Reset() override;
  int Finish(char* destination) override;
  int LongestCharBytes() const override;

 private:
  enum State { ASCII, ROMAN, JIS0208, JIS0212 };
  bool Escapes() const noexcept { return variant_ <= ISO_2022_JP_1; }
  // Row << 8 | cell, 0 for none.
  uint16_t Find(const CharsetTable& direct, const CharsetTable& sparse, uni_char unit) const noexcept;
  // Find over JIS X 0208 then JIS X 0212 (marked by IN_0212), with the
  // half-width katakana through their full-width forms.
  uint16_t Search(uni_char unit) const noexcept;
  // Search of a unit, from the pages kept whole for it when it is in one.
  uint16_t Code(uni_char unit) const noexcept;
  // Without escapes: writes from unit i on while each is ASCII or a JIS X
  // 0208 character of a hot page or the direct range; answers the first
  // unit left for the full path.
  int PlainRun(const unsigned char* in, int i, int units, char** cursor, int* written, int capacity);

  static constexpr uint16_t IN_0212 = 0x8000;
  // Symbols, kana and full-width forms: sparse in the tables, common in text.
  static constexpr uni_char HOT_PAGES[] = {0x2000, 0x3000, 0xFF00};

  PackedTableIndex* tables_;
  int variant_;
  CharsetTable direct0208_;
  CharsetTable sparse0208_;
  CharsetTable direct0212_;
  CharsetTable sparse0212_;
  uint16_t hot_[std::size(HOT_PAGES)][256] = {};
  State state_ = ASCII;
};
