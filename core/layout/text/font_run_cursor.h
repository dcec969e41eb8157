// FontRunCursor: follows the Unicode blocks of the characters of a text as
// it is cut or measured, and says when a character needs another face than
// the run has so far: the requested face while it covers the block, else a
// face the registry finds for the block and language. Built on the stack
// for one text; it also carries the Arabic shaping state of that text.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/base/unicode/text_shaping.h"

class FontFaceRegistry;
struct FontInfo;

class FontRunCursor {
 public:
  static constexpr int32_t NO_BLOCK = 128;

  // The requested face of the registry (the fonts module's when null). A
  // cursor without a registry or without that face never asks for another.
  explicit FontRunCursor(int32_t face_number, FontFaceRegistry* registry = nullptr) noexcept;

  // Whether the character may need another face than the current one.
  bool NeedsOtherFace(uni_char c) const noexcept;
  // Follows c's block; true when the current face changed.
  bool Advance(uni_char c, int32_t language) noexcept;
  // The same for the character at text (remaining at least 1), shaped with
  // the characters after it first when it joins; *consumed is how many
  // source characters the shaped form stands for.
  bool AdvanceShaped(const uni_char* text, int32_t remaining, int32_t* consumed,
                     int32_t language) noexcept;
  void ResetShaping() noexcept { shaping_.Reset(); }

  // The face the first character that is not white space shows in,
  // starting from face: the registry's font switching at the start of a
  // text (FontFaceRegistry::SetFaceSwitcher takes it).
  static int32_t PickFaceForText(const uni_char* text, int32_t length, int32_t face,
                                 int32_t variant);
  // The same in the given registry (the fonts module's when null).
  static int32_t PickFaceForText(const uni_char* text, int32_t length, int32_t face,
                                 int32_t variant, FontFaceRegistry* registry);

  const FontInfo* GetDefaultFace() const noexcept { return default_face_; }
  const FontInfo* GetCurrentFace() const noexcept { return current_face_; }
  // -1 without a face.
  int32_t GetCurrentFaceNumber() const noexcept;
  int32_t GetBlock() const noexcept { return block_; }

 private:
  FontFaceRegistry* registry_;
  const FontInfo* default_face_ = nullptr;
  const FontInfo* current_face_ = nullptr;
  int32_t block_ = NO_BLOCK;
  uni_char block_start_ = 0xFFFF;
  uni_char block_end_ = 0;
  ArabicShapingContext shaping_;
};
