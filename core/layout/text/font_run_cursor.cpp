/*
 * Keeps a current face for a text and changes it when a character's Unicode block needs another.
 * Advance looks up the block, then tries the current face, the requested one and the registry's
 * search, in that order. AdvanceShaped puts Arabic shaping before it, and PickFaceForText runs a
 * cursor for just one character. Block and shaping state carry over between calls, so characters
 * must come in text order.
 */
#include "core/layout/text/font_run_cursor.h"

#include <cstddef>

#include "core/base/unicode/arabic_forms.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/port/font_manager.h"
#include "core/style/fonts/font_face_list.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/style/fonts/fonts_module.h"

namespace {

bool Covers(const FontInfo* face, int32_t block) {
  return face && FontFaceList::HasBlock(*face, block);
}

// A block whose faces go by language needs a face made for that language.
bool ServesLanguage(const FontInfo* face, int32_t block, int32_t language) {
  if (!FontFaceRegistry::IsVariantBlock(block)) return true;
  // An unknown language counts as 0: both -1 and SCRIPT_VARIANT_COUNT read the first entry, which
  // keeps the index inside the array.
  if (language < 0 || language >= FontInfo::SCRIPT_VARIANT_COUNT) language = 0;
  return face->script_support[language];
}

}  // namespace

FontRunCursor::FontRunCursor(int32_t face_number, FontFaceRegistry* registry) noexcept
    : registry_(registry) {
  if (!registry_ && FontsModule::Active()) registry_ = FontsModule::Active()->Registry();
  default_face_ = registry_ ? registry_->GetFontInfo(face_number) : nullptr;
  current_face_ = default_face_;
}

int32_t FontRunCursor::GetCurrentFaceNumber() const noexcept {
  return current_face_ ? current_face_->font_number : -1;
}

bool FontRunCursor::NeedsOtherFace(uni_char c) const noexcept {
  // The bidi embedding and override controls, U+202A to U+202E, never ask for a face, so they
  // don't cut a run.
  if (!current_face_ || (c >= 0x202A && c <= 0x202E)) return false;
  // The range starts out empty, 0xFFFF to 0, so before the first Advance other characters land
  // here; true means only that the block must be looked up.
  if (c < block_start_ || c > block_end_) return true;
  return block_ != NO_BLOCK && !Covers(current_face_, block_);
}

bool FontRunCursor::Advance(uni_char c, int32_t language) noexcept {
  if (!registry_ || !current_face_) return false;
  const int32_t remembered = block_;
  registry_->GetUnicodeBlock(c, &block_, &block_start_, &block_end_);
  // With c inside the range just fetched, a current face that covers the block stays, whatever the
  // language.
  if (!NeedsOtherFace(c) || block_ == NO_BLOCK) return false;

  if (default_face_ != current_face_ && Covers(default_face_, block_) &&
      ServesLanguage(default_face_, block_, language)) {
    current_face_ = default_face_;
    return true;
  }
  if ((block_ == remembered || Covers(current_face_, block_)) && Covers(current_face_, block_) &&
      ServesLanguage(current_face_, block_, language)) {
    return false;
  }
  // The search starts from the requested face, not the current one, so one fallback doesn't steer
  // the next.
  const FontInfo* found = registry_->FindFaceForBlock(default_face_, block_, language, true);
  const FontInfo* chosen = found ? found : default_face_;
  // Only a real change ends a word: a block no face covers stays in one run.
  if (chosen == current_face_) return false;
  current_face_ = chosen;
  return true;
}

bool FontRunCursor::AdvanceShaped(const uni_char* text, int32_t remaining, int32_t* consumed,
                                  int32_t language) noexcept {
  const uni_char c = text[0];
  // A character that joins with nothing clears the shaping state, so the next Arabic letter starts
  // afresh.
  if (ArabicJoiningType(c) == JOINING_U) {
    shaping_.Reset();
    *consumed = 1;
    return Advance(c, language);
  }
  size_t taken = 1;
  const uni_char shaped =
      ShapeArabicText(shaping_, text, remaining > 0 ? static_cast<size_t>(remaining) : 1, &taken);
  *consumed = static_cast<int32_t>(taken);
  // The block followed is that of the shaped form, which can differ from the source letter's; a
  // zero form falls back to the letter.
  return Advance(shaped ? shaped : c, language);
}

int32_t FontRunCursor::PickFaceForText(const uni_char* text, int32_t length, int32_t face,
                                       int32_t variant) {
  return PickFaceForText(text, length, face, variant, nullptr);
}

int32_t FontRunCursor::PickFaceForText(const uni_char* text, int32_t length, int32_t face,
                                       int32_t variant, FontFaceRegistry* registry) {
  FontRunCursor fonts(face, registry);
  for (int32_t i = 0; text && i < length; ++i) {
    const int char_class = UniCharClass(text[i]);
    if (char_class >= UNI_CLASS_ZL && char_class <= UNI_CLASS_ZS) continue;
    int32_t consumed = 1;
    fonts.AdvanceShaped(text + i, length - i, &consumed, variant);
    // The first character that isn't white space decides: in "  a" the loop skips two and stops at
    // the a.
    break;
  }
  const int32_t picked = fonts.GetCurrentFaceNumber();
  return picked >= 0 ? picked : face;
}
