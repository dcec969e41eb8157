// FontFaceList: the face records of a font database in face-number order,
// with the face number of the first record; the font face registry's list
// of the platform's faces (first number 0) and of the faces SVG fonts add.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/font_manager.h"

class FontFaceList {
 public:
  FontFaceList() noexcept = default;
  FontFaceList(const FontFaceList&) = delete;
  FontFaceList& operator=(const FontFaceList&) = delete;

  // Lists the database's faces anew and has it fill every record in order.
  // On any failure (-2 when the records cannot be allocated) the list is
  // empty.
  [[nodiscard]] Status Fill(FontManager* database);
  // One record more at the end; -2 leaves the list as it was.
  [[nodiscard]] Status Append(const FontInfo& record);
  void Clear() noexcept;

  int32_t Count() const noexcept { return count_; }
  int32_t FirstNumber() const noexcept { return first_number_; }
  // Null past the count.
  const FontInfo* GetAt(int32_t index) const noexcept;
  // Null outside the list.
  const FontInfo* GetByNumber(int32_t number) const noexcept;

  // Whether the record has weight 1 to 9 (false for others).
  static bool HasWeight(const FontInfo& record, int32_t weight) noexcept;
  // Whether Unicode block 0 to 127 is among the record's ranges.
  static bool HasBlock(const FontInfo& record, int32_t block) noexcept;

 private:
  Own<FontInfo[]> records_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t first_number_ = 0;
};
