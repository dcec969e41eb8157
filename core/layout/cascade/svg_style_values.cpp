/*
 * Makes and shares the paints and dash arrays of SVG styles, and parses references to other
 * elements. A created value starts at one reference, which its creator owes a Release; Retain adds
 * one, and the last Release deletes. The built-in values carry the static bit, so both calls leave
 * them untouched and callers need not tell them apart. Counts are plain integers, which suits a
 * single thread.
 */
#include "core/layout/cascade/svg_style_values.h"

#include <cstring>
#include <new>

namespace {

SvgPaint g_black(SvgPaint::COLOR, 0, SVG_VALUE_STATIC);
SvgPaint g_no_paint(SvgPaint::NONE, 0, SVG_VALUE_STATIC);
SvgDashArray g_no_dashes(SVG_VALUE_STATIC);

bool IsSpace(uni_char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void Trim(const uni_char*& text, int32_t& length) {
  while (length > 0 && IsSpace(text[0])) ++text, --length;
  while (length > 0 && IsSpace(text[length - 1])) --length;
}

// Folds only A to Z in the text, so word itself must be lowercase ASCII.
bool StartsWith(const uni_char* text, int32_t length, const char* word) {
  const int32_t n = static_cast<int32_t>(std::strlen(word));
  if (length < n) return false;
  for (int32_t i = 0; i < n; ++i) {
    uni_char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uni_char>(c + 32);
    if (c != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

}  // namespace

SvgPaint* SvgPaint::Create(Kind kind, uint32_t color) noexcept {
  return new (std::nothrow) SvgPaint(kind, color, 1);
}

SvgPaint* SvgPaint::CreateUrl(const uni_char* text, int32_t length) noexcept {
  if (length < 0) return nullptr;
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(static_cast<size_t>(length) + 1);
  if (!copy) return nullptr;
  // With length 0 the text may be null, which memcpy must not be given.
  if (length > 0) std::memcpy(copy.get(), text, static_cast<size_t>(length) * sizeof(uni_char));
  SvgPaint* paint = Create(URL, 0);
  if (!paint) return nullptr;
  paint->url_ = std::move(copy);
  paint->url_length_ = length;
  return paint;
}

SvgPaint* SvgPaint::Black() noexcept { return &g_black; }
SvgPaint* SvgPaint::None() noexcept { return &g_no_paint; }

// The copy is counted from one even when this value is static, so it needs its own Release.
SvgPaint* SvgPaint::Clone() const noexcept {
  if (kind_ == URL) return CreateUrl(url_.get(), url_length_);
  return Create(kind_, color_);
}

SvgPaint* SvgPaint::Retain() noexcept {
  if (!IsStatic()) ++refs_;
  return this;
}

void SvgPaint::Release() noexcept {
  if (IsStatic()) return;
  // Counted values come from Create, which made them with new.
  if (--refs_ == 0) delete this;
}

SvgDashArray* SvgDashArray::Create(int32_t count) noexcept {
  if (count < 0) return nullptr;
  // A count of 0 leaves items null but still gives a counted array, not the static one.
  Own<SvgLength[]> items;
  if (count > 0) {
    items = MakeOwnArray<SvgLength>(static_cast<size_t>(count));
    if (!items) return nullptr;
  }
  SvgDashArray* array = new (std::nothrow) SvgDashArray(1);
  if (!array) return nullptr;
  array->count_ = count;
  array->items_ = std::move(items);
  return array;
}

SvgDashArray* SvgDashArray::None() noexcept { return &g_no_dashes; }

SvgDashArray* SvgDashArray::Retain() noexcept {
  if (!IsStatic()) ++refs_;
  return this;
}

void SvgDashArray::Release() noexcept {
  if (IsStatic()) return;
  // Counted arrays come from Create, which made them with new.
  if (--refs_ == 0) delete this;
}

bool SvgParseUrlRef(const uni_char* text, int32_t length, SvgUrlRef* out) noexcept {
  if (!text || length < 0) return false;
  Trim(text, length);
  // The length test turns the prefix match into a whole-word match, so "nonesuch" is not taken for
  // none.
  if (length == 4 && StartsWith(text, length, "none")) {
    *out = SvgUrlRef{};
    return true;
  }
  // The prefix ends in '(' and the last character must be ')', so at least five characters are
  // present and the subtraction below cannot go negative.
  if (!StartsWith(text, length, "url(") || text[length - 1] != ')') return false;
  text += 4;
  length -= 5;
  Trim(text, length);
  // Two characters are needed so that a lone quote does not pair with itself.
  if (length >= 2 && (text[0] == '"' || text[0] == '\'') && text[length - 1] == text[0]) {
    ++text;
    length -= 2;
  }
  if (length <= 0) return false;
  out->text = text;
  out->word = static_cast<uint32_t>(length) & SvgUrlRef::LENGTH_MASK;
  return true;
}
