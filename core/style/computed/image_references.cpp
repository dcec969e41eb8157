/*
 * Keeps one copy of each distinct image text and hands out small numbers for them, packed with an
 * origin bit into a 32-bit word. A vector finds the text by number and a table finds the number by
 * text; both share the same copies, so they must change together.
 */
#include "core/style/computed/image_references.h"

#include "core/base/containers/ptr_vector.h"
#include "core/base/containers/string_key_table.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"

namespace {

// The texts by place, and each text's place + 1 by its text (the table's
// keys are the kept copies).
class ReferenceTexts {
 public:
  ~ReferenceTexts() { Clear(); }

  uint32_t Find(const uni_char* text) const noexcept {
    void* place = nullptr;
    if (places_.GetData(text, &place) != STATUS_OK) return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(place));
  }

  // The text's place + 1; 0 when out of memory or full.
  uint32_t Add(const uni_char* text) noexcept {
    // Caps the number so that the doubled word with its low bit set still fits a positive 32-bit
    // integer.
    if (texts_.GetCount() >= INT32_MAX / 2 - 1) return 0;
    uni_char* copy = UniStrDup(text);
    if (!copy) return 0;
    if (texts_.Add(copy) != STATUS_OK) {
      CoreFree(copy);
      return 0;
    }
    const uint32_t number = static_cast<uint32_t>(texts_.GetCount());
    // If the table refuses the text, the vector entry is taken back too, so no number exists that
    // Find cannot reach.
    if (places_.Add(copy, reinterpret_cast<void*>(uintptr_t{number})) != STATUS_OK) {
      texts_.Remove(texts_.GetCount() - 1);
      CoreFree(copy);
      return 0;
    }
    return number;
  }

  void Clear() noexcept {
    // The table goes first because its keys are the copies freed next.
    places_.DeleteBackend();
    for (uni_char* text : texts_) CoreFree(text);
    texts_.Clear();
  }

  const uni_char* Text(uint32_t number) const noexcept {
    if (number == 0 || number > static_cast<uint32_t>(texts_.GetCount())) return nullptr;
    return texts_.Get(static_cast<int32_t>(number - 1));
  }

 private:
  PtrVector<uni_char> texts_;
  StringKeyTable places_{true, nullptr};
};

ReferenceTexts& Texts() {
  static ReferenceTexts texts;
  return texts;
}

}  // namespace

uint32_t ImageReferenceWord(const uni_char* text, bool from_style_sheet) noexcept {
  if (!text || !*text) return 0;
  ReferenceTexts& texts = Texts();
  uint32_t number = texts.Find(text);
  if (number == 0) number = texts.Add(text);
  if (number == 0) return 0;
  // The third text gives 7 from a style sheet and 6 otherwise; shifting either right by one gives
  // 3 again.
  return number * 2 | (from_style_sheet ? IMAGE_REFERENCE_FROM_STYLE_SHEET : 0);
}

// The view points into the kept copy and ends with ForgetImageReferences. Numbering then restarts
// at 1, so an old word could name a different text.
std::u16string_view ImageReferenceText(uint32_t word) noexcept {
  const uni_char* text = Texts().Text(word >> 1);
  return text ? std::u16string_view(text) : std::u16string_view();
}

void ForgetImageReferences() noexcept { Texts().Clear(); }
