// The 7-bit shifted charsets ISO-2022-CN, ISO-2022-KR and HZ-GB-2312, over
// the GBK, CNS 11643 and unified Hangul tables.
#pragma once

#include <cstdint>

#include "core/base/records/packed_table_index.h"
#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/charset_table.h"

// Variant 0 "iso-2022-cn", 1 "iso-2022-kr".
class Iso2022CnKrDecoder : public CharsetDecoder {
 public:
  static constexpr int CHINESE = 0;
  static constexpr int KOREAN = 1;

  Iso2022CnKrDecoder(PackedTableIndex* tables, int variant) noexcept : tables_(tables), variant_(variant) {}
  Status Init() override;
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return variant_ == KOREAN ? "iso-2022-kr" : "iso-2022-cn"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  bool DropCutSequence() override;

 private:
  // ASCII and LEAD are the states between characters, shifted in and shifted out. In the others a
  // sequence is half read and the next byte belongs to it.
  enum State { ASCII, ESCAPE, ESCAPE_DOLLAR, INTERMEDIATE, LEAD, TRAIL, SHIFT2_LEAD, SHIFT2_TRAIL };
  // CNS_PLANE_2 is held only by G2 and the other sets only by G1; while a register is NONE,
  // characters read through it come out as bad.
  enum Set { NONE = 0, GB2312 = 1, CNS_PLANE_1 = 2, CNS_PLANE_2 = 3, KSC5601 = 4 };

  PackedTableIndex* tables_;
  int variant_;
  CharsetTable gbk_;
  CharsetTable cns_;
  CharsetTable ksc_;
  State state_ = ASCII;
  // Where a designation or single shift returns to: ASCII or LEAD, changed together with the
  // shift.
  State resume_ = ASCII;
  // Kept through SI and line ends, until another designation or Reset.
  Set g1_ = NONE;
  Set g2_ = NONE;
  // What a half-read sequence must remember: the intermediate after ESC $, or a lead.
  unsigned char stored_ = 0;
};

// Reads GB text between ~{ and ~} through the GBK table, with its state in members, so input may
// be split at any byte.
class HzDecoder : public CharsetDecoder {
 public:
  explicit HzDecoder(PackedTableIndex* tables) noexcept : tables_(tables) {}
  Status Init() override;
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "hz-gb-2312"; }
  const char* TargetCharset() const override { return "utf-16"; }
  void Reset() override;

 protected:
  // Only the unfinished tilde or lead is dropped; GB mode stays on.
  bool DropCutSequence() override {
    const bool cut = tilde_ || lead_ != 0;
    tilde_ = false;
    lead_ = 0;
    return cut;
  }

 private:
  PackedTableIndex* tables_;
  CharsetTable gbk_;
  bool gb_mode_ = false;
  bool tilde_ = false;
  bool line_end_ = false;  // a continuation swallows the line end
  // 0 for none, which no lead can be: leads run from 0x21 to 0x7D, as 0x7E opens an escape.
  unsigned char lead_ = 0;
};

// Writes GB 2312 and CNS plane 1 through G1 and CNS plane 2 by single shifts, remembering what is
// announced so that designations are not repeated.
class Iso2022CnEncoder : public CharsetEncoder {
 public:
  explicit Iso2022CnEncoder(PackedTableIndex* tables) noexcept : tables_(tables) {}
  Status Init() override;
  // Every call that uses up its input ends shifted in, its designations
  // cancelled, when a byte of room is left.
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override { return "iso-2022-cn"; }
  void Reset() override;
  int Finish(char* destination) override;
  int LongestCharBytes() const override;

 private:
  enum Shift { SHIFTED_IN = 0, SHIFTED_GB = 1, SHIFTED_CNS = 2 };

  PackedTableIndex* tables_;
  CharsetTable gbk_direct_;
  CharsetTable gbk_sparse_;
  CharsetTable cns_direct_;
  CharsetTable cns_sparse_;
  // The shift the bytes written so far leave in force; it changes only with output that fitted.
  Shift shift_ = SHIFTED_IN;
  Shift g1_ = SHIFTED_IN;  // the set G1 holds, SHIFTED_IN for none
  // Cleared at a line end, a NUL, Finish and Reset; the next plane 2 character then writes ESC $ *
  // H again.
  bool plane2_announced_ = false;
};

// Variant 0 "hz-gb-2312", 1 "iso-2022-kr".
class Iso2022KrHzEncoder : public CharsetEncoder {
 public:
  static constexpr int HZ = 0;
  static constexpr int KOREAN = 1;

  Iso2022KrHzEncoder(PackedTableIndex* tables, int variant) noexcept
      : tables_(tables), variant_(variant), header_written_(variant == HZ) {}
  Status Init() override;
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return "utf-16"; }
  const char* TargetCharset() const override { return variant_ == KOREAN ? "iso-2022-kr" : "hz-gb-2312"; }
  void Reset() override;
  // Shifts in; ISO-2022-KR then writes its header again before more text.
  int Finish(char* destination) override;
  int LongestCharBytes() const override;

 private:
  // SO and SI take one byte, ~{ and ~} two.
  int ShiftLength() const noexcept { return variant_ == KOREAN ? 1 : 2; }

  PackedTableIndex* tables_;
  int variant_;
  CharsetTable direct_;
  CharsetTable sparse_;
  bool shifted_ = false;
  // False while ESC $ ) C is due before the next unit; true throughout for HZ.
  bool header_written_;
};
