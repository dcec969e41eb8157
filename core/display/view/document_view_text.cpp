// The document view's fonts and text: the font request made into a font
// through the font cache, metrics and widths in document units, the display
// conversion of runs, small capitals and text drawn with font fallback.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/unicode/text_shaping.h"
#include "core/base/unicode/text_shaping_buffer.h"
#include "core/base/unicode/uni_bidi.h"
#include "core/base/unicode/uni_case.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"
#include "core/graphics/raster/port_painter.h"
#include "core/layout/text/font_run_cursor.h"
#include "core/port/core_font.h"
#include "core/style/fonts/font_cache.h"

namespace {

// The display's scratch buffer of the budget; the first serves attribute
// keywords.
constexpr int SCRATCH_INDEX = 1;
constexpr double SMALL_CAPS_FACTOR = 0.8;

bool IsWhiteSpace(uni_char c) {
  const int k = UniCharClass(c);
  // Relies on the separator classes standing next to each other in the enumeration, from ZL to ZS.
  return k >= UNI_CLASS_ZL && k <= UNI_CLASS_ZS;
}

bool IsUpperLetter(uni_char c) { return UniCharClass(c) == UNI_CLASS_LU; }

// Dropped from display: explicit embeddings and overrides, the direction
// marks and the byte-order mark.
bool IsDroppedControl(uni_char c) {
  // These characters steer direction or mark byte order and have no shape of their own, so
  // measuring and drawing both leave them out.
  return (c >= 0x202A && c <= 0x202E) || c == 0x200E || c == 0x200F || c == 0xFEFF;
}

int32_t SmallSize(int32_t size) {
  // The product is cut to a whole number, so 16 gives 12. The sign is dropped in 64 bits, where
  // even the lowest 32-bit size has a positive value.
  return static_cast<int32_t>(SMALL_CAPS_FACTOR * std::abs(static_cast<int64_t>(size)));
}

void UpperCase(uni_char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) text[i] = UniToUpper(text[i]);
}

int32_t FontTextWidth(CoreFont* font, const uni_char* text, int32_t length, PortPainter* painter,
                      int32_t spacing) {
  return painter ? font->GetStringWidth(painter, text, length, spacing)
                 : font->GetStringWidth(text, length, spacing);
}

}  // namespace

DisplayTextBuffer::~DisplayTextBuffer() { CoreFree(owned_); }

// Short texts share one scratch buffer of the budget, so the result lasts only until another
// DisplayTextBuffer reserves. Longer ones, or those without a budget, get memory of this object,
// which its next allocation or its destructor frees. Text from an earlier call is not carried
// over.
uni_char* DisplayTextBuffer::Reserve(int32_t length) {
  if (length < 0) return nullptr;
  if (length <= VIEW_SCRATCH_TEXT_LENGTH) {
    if (DocMemoryBudget* budget = DocMemoryBudget::Current()) {
      if (uni_char* scratch = budget->ScratchBuffer(SCRATCH_INDEX)) return scratch;
    }
  }
  CoreFree(owned_);
  owned_ = static_cast<uni_char*>(CoreAlloc(sizeof(uni_char) * (size_t(length) + 1)));
  return owned_;
}

// Length goes in as the input's and comes out as the result's. Null is returned only when no
// buffer could be had, with length 0; text that is empty after conversion gives a buffer and 0.
// The result lives in out and is not terminated.
const uni_char* ConvertTextForDisplay(const uni_char* text, DisplayTextBuffer* out, int32_t* length,
                                      int32_t flags) {
  int32_t n = *length > 0 ? *length : 0;
  TextShapingBuffer own_shaping;
  if (n > 0 && NeedsTextShaping(text, size_t(n))) {
    const uni_char* shaped = nullptr;
    size_t shaped_length = 0;
    Status status = ShapeTextRun(text, size_t(n), &shaped, &shaped_length);
    // Without the text module's shared buffer, a buffer of this call's.
    if (status == STATUS_ERROR)
      status = ShapeTextRun(own_shaping, text, size_t(n), &shaped, &shaped_length);
    // If shaping fails, the text goes on unshaped rather than not being shown.
    if (status == STATUS_OK && shaped && shaped_length <= size_t(INT32_MAX)) {
      text = shaped;
      n = static_cast<int32_t>(shaped_length);
    }
  }
  // Sized from the shaped length: shaping decides how long the input is.
  uni_char* result = out->Reserve(n);
  if (!result) {
    *length = 0;
    return nullptr;
  }
  int32_t count = 0;
  // Each character yields at most one, so the buffer sized from the input cannot run over.
  for (int32_t i = 0; i < n; ++i) {
    uni_char c = text[i];
    if (IsDroppedControl(c)) continue;
    if (c == 0x00A0) {
      result[count++] = 0x0020;
      continue;
    }
    if (flags & TEXT_MEASURE_CAPITALIZE) {
      // A word starts after white space in the result, so dropped marks do not hide the space
      // before them. The first character has nothing before it here, and the flag tells whether it
      // starts a word: without it "foo bar" becomes "foo Bar".
      const bool starts_word =
          count == 0 ? (flags & TEXT_MEASURE_ALTERNATE) != 0 : IsWhiteSpace(result[count - 1]);
      if (starts_word) c = UniToUpper(c);
    }
    if (flags & TEXT_MEASURE_UPPERCASE) {
      c = UniToUpper(c);
    } else if (flags & TEXT_MEASURE_LOWERCASE) {
      c = UniToLower(c);
    }
    result[count++] = c;
  }
  // Text in logical order is reversed for drawing from the left, while visual order is already so.
  // Paired signs are mirrored in both cases: "(ab" is turned to "ba(" and then becomes "ba)".
  if (flags & TEXT_MEASURE_RIGHT_TO_LEFT) {
    if (!(flags & TEXT_MEASURE_VISUAL_ORDER)) {
      for (int32_t i = 0, j = count - 1; i < j; ++i, --j) {
        const uni_char t = result[i];
        result[i] = result[j];
        result[j] = t;
      }
    }
    for (int32_t i = 0; i < count; ++i) {
      const uni_char mirrored = GetMirroredChar(result[i]);
      if (mirrored != 0) result[i] = mirrored;
    }
  }
  *length = count;
  return result;
}

// Everything that is not an upper-case letter counts as the other case, digits and spaces too:
// "A1b" splits into "A" and "1b". A positive count gives at least 1, so the loops that step by the
// result always advance.
int32_t CountSameCaseRun(const uni_char* text, int32_t count) {
  if (count <= 0) return 0;
  const bool upper = IsUpperLetter(text[0]);
  int32_t i = 1;
  while (i < count && IsUpperLetter(text[i]) == upper) ++i;
  return i;
}

bool DocumentView::IsUnscaledText() const {
  ViewWindow* window = GetWindow();
  return window && window->IsZoomWithoutReflow();
}

// With unscaled text the font is made at 100 percent and its measures are document units already;
// scaling them again would shrink them.
int32_t DocumentView::FontToDoc(int32_t v) const { return IsUnscaledText() ? v : ScaleToDoc(v); }

void DocumentView::SetFontCache(FontCache* cache) {
  // The current font has to go back to the cache it came from, so it is released before the member
  // is replaced.
  ReleaseCurrentFont();
  fontCache = cache;
  fontSpec.changed = 1;
  // The host's view holds fonts of the same cache.
  if (DocumentView* host_view = GetHostDocumentView()) host_view->SetFontCache(cache);
}

void DocumentView::SetFontNumber(int32_t number) {
  requestedFontNumber = number;
  // The high flag marks how the number was chosen, not another face.
  const int32_t face = number & ~0x8000;
  if (fontSpec.face == face) return;
  fontSpec.face = face;
  fontSpec.changed = 1;
}

// The setters only note the change; the font itself is fetched by EnsureFont at the next use, so
// several settings in a row cost one lookup.
void DocumentView::SetFontSize(int32_t px) {
  if (fontSpec.size == px) return;
  fontSpec.size = px;
  fontSpec.changed = 1;
}

void DocumentView::SetFontWeight(int32_t weight) {
  if (fontSpec.weight == weight) return;
  fontSpec.weight = weight;
  fontSpec.changed = 1;
}

void DocumentView::SetItalic(bool italic) {
  if (fontSpec.italic == int32_t{italic}) return;
  fontSpec.italic = italic;
  fontSpec.changed = 1;
}

void DocumentView::SetSmallCaps(bool small_caps) {
  if (fontSpec.smallCaps == int32_t{small_caps}) return;
  fontSpec.smallCaps = small_caps;
  fontSpec.changed = 1;
}

void DocumentView::SetFontSpec(const FontSpec& spec) { fontSpec.AssignIfChanged(spec); }

void DocumentView::SavePaintState(ViewPaintState* out) const {
  *out = ViewPaintState{};
  out->translationX = translationX;
  out->translationY = translationY;
  out->color = currentColor;
  out->letterSpacing = letterSpacing;
  // Only the font's description is saved, not the font, so nothing is held in the cache for the
  // saved state.
  out->font.AssignIfChanged(fontSpec);
}

void DocumentView::RestorePaintState(const ViewPaintState& state) {
  SetTranslation(state.translationX, state.translationY);
  SetColor(state.color);
  letterSpacing = state.letterSpacing;
  fontSpec.AssignIfChanged(state.font);
  // Marked as changed even when the description is the same, so that EnsureFont sets the font on
  // the painter again after others have used it.
  fontSpec.changed = 1;
  requestedFontNumber = fontSpec.face;
}

void DocumentView::ReleaseCurrentFont() {
  if (currentFont && fontCache) fontCache->ReleaseFont(currentFont);
  currentFont = nullptr;
}

// Brings currentFont in line with fontSpec and selects it on the painter, if there is one. Code
// that measures or draws must come through here after a setter. at_view_scale asks for the zoomed
// font even where text is otherwise made at 100 percent.
Status DocumentView::EnsureFont(bool at_view_scale) {
  if (!fontSpec.changed && currentFont) return STATUS_OK;
  fontSpec.changed = 0;
  const int32_t percent = IsUnscaledText() && !at_view_scale ? 100 : GetScalePercent();
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  CoreFont* font = fontCache ? fontCache->GetFont(fontSpec, percent, document) : nullptr;
  if (!font) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return STATUS_NO_MEMORY;
  }
  if (painter) painter->SetFont(font->GetEngineFont());
  // The old font is released only once the new one is in hand, so a failed request leaves
  // currentFont valid.
  ReleaseCurrentFont();
  currentFont = font;
  return STATUS_OK;
}

CoreFont* DocumentView::GetFont() { return EnsureFont(false) == STATUS_OK ? currentFont : nullptr; }

CoreFont* DocumentView::MakeFontForRequest() {
  if (!fontCache) return nullptr;
  const int32_t percent = IsUnscaledText() ? 100 : GetScalePercent();
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  // This font is not kept in currentFont, so ReleaseCurrentFont will not give it back.
  return fontCache->GetFont(fontSpec, percent, document);
}

int32_t DocumentView::GetFontAscent() {
  CoreFont* font = GetFont();
  return font ? FontToDoc(font->GetAscent()) : 0;
}

int32_t DocumentView::GetFontDescent() {
  CoreFont* font = GetFont();
  return font ? FontToDoc(font->GetDescent()) : 0;
}

int32_t DocumentView::GetFontInternalLeading() {
  CoreFont* font = GetFont();
  return font ? FontToDoc(font->GetInternalLeading()) : 0;
}

int32_t DocumentView::GetFontHeight() {
  CoreFont* font = GetFont();
  return font ? FontToDoc(font->GetHeight()) : 0;
}

int32_t DocumentView::GetFontAverageCharWidth() {
  CoreFont* font = GetFont();
  return font ? FontToDoc(font->GetAverageWidth()) : 0;
}

int32_t DocumentView::GetFontExtraMetric() {
  CoreFont* font = GetFont();
  return font ? FontToDoc(font->GetExtraMetric()) : 0;
}

int32_t DocumentView::GetHorizontalResolution() const {
  int32_t x = 0, y = 0;
  const_cast<DocumentView*>(this)->GetDisplayProperty(&x, &y);
  return x;
}

int32_t DocumentView::GetVerticalResolution() const {
  int32_t x = 0, y = 0;
  const_cast<DocumentView*>(this)->GetDisplayProperty(&x, &y);
  return y;
}

int32_t DocumentView::GetStringWidth(const uni_char* text, int32_t length) {
  CoreFont* font = GetFont();
  if (!font || length <= 0) return 0;
  return FontToDoc(FontTextWidth(font, text, length, painter, ScaleToScreen(letterSpacing)));
}

int32_t DocumentView::GetTextWidth(const uni_char* text, int32_t length, bool at_view_scale) {
  CoreFont* font = nullptr;
  if (at_view_scale) {
    // Forces a new font both before and after, because the percentage is no part of fontSpec and
    // the change would go unnoticed. Without the second mark, later text would use the font at
    // view scale.
    fontSpec.changed = 1;
    if (EnsureFont(true) == STATUS_OK) font = currentFont;
    // The next ordinary use makes the font at its own percentage again.
    fontSpec.changed = 1;
  } else {
    font = GetFont();
  }
  if (!font || fontSpec.size == 0 || length <= 0) return 0;
  const bool scaled = at_view_scale || !IsUnscaledText();
  // The spacing must be in the same units as the font's widths: screen pixels for a scaled font,
  // document units for one made at 100 percent.
  const int32_t spacing = scaled ? ScaleToScreen(letterSpacing) : letterSpacing;
  const int32_t width = FontTextWidth(font, text, length, painter, spacing);
  return scaled ? ScaleToDoc(width) : width;
}

int32_t DocumentView::SmallCapsWidth(uni_char* text, int32_t length) {
  // Overwrites the text: lower-case runs are turned to capitals in place and measured at the small
  // size. At size 20, "AbcD" is "A" at 20, "BC" at 16 and "D" at 20. The case is tested before the
  // run is changed.
  const int32_t full = ClampToInt32(std::abs(int64_t{fontSpec.size}));
  const int32_t small = SmallSize(fontSpec.size);
  int64_t total = 0;
  for (int32_t at = 0; at < length;) {
    const int32_t run = CountSameCaseRun(text + at, length - at);
    if (IsUpperLetter(text[at])) {
      total += GetTextWidth(text + at, run, false);
    } else {
      UpperCase(text + at, run);
      SetFontSize(small);
      total += GetTextWidth(text + at, run, false);
      SetFontSize(full);
    }
    at += run;
  }
  return ClampToInt32(total);
}

int32_t DocumentView::GetTextRunWidth(const uni_char* text, int32_t length, int32_t flags) {
  DisplayTextBuffer buffer;
  int32_t n = length;
  const uni_char* converted = ConvertTextForDisplay(text, &buffer, &n, flags);
  if (!converted) {
    if (length > 0) (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return 0;
  }
  if (n == 0) return 0;
  if (!(flags & TEXT_MEASURE_SMALL_CAPS)) return GetTextWidth(converted, n, false);
  // The conversion's output is the buffer's own, so it may be upper-cased in
  // place.
  return SmallCapsWidth(const_cast<uni_char*>(converted), n);
}

// An overload of the method with a bool: a literal true or false measures one font's text, a
// number of flags comes here and splits the text by face first.
int32_t DocumentView::GetTextWidth(const uni_char* text, int32_t length, int32_t flags) {
  const int32_t requested = requestedFontNumber;
  int64_t total = 0;
  for (int32_t at = 0; at < length;) {
    // Each run is looked up from the font that was asked for, not from the fallback of the run
    // before, since FindFontRun compares with the face now set.
    SetFontNumber(requested);
    int32_t face = -1;
    const int32_t run = FindFontRun(text + at, length - at, nullptr, &face);
    if (face >= 0) SetFontNumber(face);
    total += GetTextRunWidth(text + at, run, flags);
    at += run;
  }
  SetFontNumber(requested);
  return ClampToInt32(total);
}

void DocumentView::DrawAtScreenPoint(ViewPoint at, const uni_char* text, int32_t length,
                                     int32_t spacing) {
  painter->DrawText(PainterPoint{at.x, at.y}, text, length, spacing);
}

void DocumentView::DrawString(int32_t x, int32_t y, const uni_char* text, int32_t length) {
  if (!painter || length <= 0) return;
  const bool unscaled = IsUnscaledText();
  const int32_t size = fontSpec.size;
  // With unscaled text the cache makes fonts at 100 percent, so the size carries the zoom for
  // drawing: 16 at 200 percent is drawn with a font of 32. The old size comes back below for
  // measuring.
  if (unscaled) SetFontSize(ScaleToScreen(size));
  if (EnsureFont(false) == STATUS_OK && fontSpec.size != 0) {
    // A background still waiting must be painted before the text, or it would later cover it.
    if (backgroundDeferral && backgroundDeferral->HasPending()) {
      PrepareToDrawOver(Translated(
          PixelRect{x, y, GetStringWidth(text, length), std::max(GetFontHeight(), int32_t{1})}));
    }
    DrawAtScreenPoint(MapPoint(ViewPoint{x, y}), text, length, ScaleToScreen(letterSpacing));
  }
  if (unscaled) {
    SetFontSize(size);
    (void)EnsureFont(false);
  }
}

void DocumentView::DrawSmallCaps(int32_t x, int32_t y, uni_char* text, int32_t length) {
  const int32_t spacing = ScaleToScreen(letterSpacing);
  const int32_t full = ClampToInt32(std::abs(int64_t{fontSpec.size}));
  int64_t pen = x;
  for (int32_t at = 0; at < length;) {
    const int32_t run = CountSameCaseRun(text + at, length - at);
    if (IsUpperLetter(text[at])) {
      DrawString(ClampToInt32(pen), y, text + at, run);
      if (CoreFont* font = GetFont())
        pen += FontToDoc(font->GetStringWidth(text + at, run, spacing));
    } else {
      // y is the top of the line, so the smaller font is moved down by the difference of the
      // ascents to share the baseline: 15 against 12 puts it 3 lower.
      const int32_t big_ascent = GetFontAscent();
      SetFontSize(SmallSize(fontSpec.size));
      CoreFont* font = GetFont();
      if (font) {
        const int32_t small_ascent = ScaleToDoc(font->GetAscent());
        UpperCase(text + at, run);
        DrawString(ClampToInt32(pen), ClampToInt32(int64_t{y} + big_ascent - small_ascent), text + at, run);
        pen += FontToDoc(font->GetStringWidth(text + at, run, spacing));
      }
      SetFontSize(full);
      (void)EnsureFont(false);
    }
    at += run;
  }
}

void DocumentView::DrawSmallCapsScreen(int32_t x, int32_t y, uni_char* text, int32_t length) {
  const int32_t full = ClampToInt32(std::abs(int64_t{fontSpec.size}));
  // Works in screen pixels throughout, with the zoom in the font size: full size 20 at 200 percent
  // gives 40 for capitals and 32 for the rest. The start is mapped once and the pen then adds
  // widths unconverted.
  const int32_t big = ScaleToScreen(full);
  const int32_t small = SmallSize(big);
  SetFontSize(big);
  CoreFont* font = GetFont();
  const int32_t big_ascent = font ? font->GetAscent() : 0;
  SetFontSize(small);
  font = GetFont();
  const int32_t drop = font ? big_ascent - font->GetAscent() : 0;
  ViewPoint at = MapPoint(ViewPoint{x, y});
  int64_t pen = at.x;
  for (int32_t i = 0; i < length;) {
    const int32_t run = CountSameCaseRun(text + i, length - i);
    const bool upper = IsUpperLetter(text[i]);
    if (!upper) UpperCase(text + i, run);
    SetFontSize(upper ? big : small);
    if (CoreFont* now = GetFont()) {
      const int32_t top = upper ? at.y : ClampToInt32(int64_t{at.y} + drop);
      DrawAtScreenPoint(ViewPoint{ClampToInt32(pen), top}, text + i, run, letterSpacing);
      pen += now->GetStringWidth(text + i, run, letterSpacing);
    }
    i += run;
  }
  SetFontSize(full);
  (void)EnsureFont(false);
}

void DocumentView::DrawTextRun(int32_t x, int32_t y, const uni_char* text, int32_t length,
                               int32_t flags) {
  if (!painter) return;
  (void)EnsureFont(false);
  // Measured before the run is converted: measuring converts through the
  // same scratch buffer.
  if (backgroundDeferral && backgroundDeferral->HasPending() && length > 0) {
    PrepareToDrawOver(Translated(PixelRect{x, y, GetTextRunWidth(text, length, flags),
                                           std::max(GetFontHeight(), int32_t{1})}));
  }
  DisplayTextBuffer buffer;
  int32_t n = length;
  const uni_char* converted = ConvertTextForDisplay(text, &buffer, &n, flags);
  if (!converted) {
    if (length > 0) (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return;
  }
  // Small capitals have two ways of drawing: in screen pixels when the fonts are made at 100
  // percent, otherwise in document units.
  if (!(flags & TEXT_MEASURE_SMALL_CAPS) || n == 0) {
    DrawString(x, y, converted, n);
  } else if (IsUnscaledText()) {
    DrawSmallCapsScreen(x, y, const_cast<uni_char*>(converted), n);
  } else {
    DrawSmallCaps(x, y, const_cast<uni_char*>(converted), n);
  }
}

void DocumentView::DrawStringCentered(int32_t x, int32_t y, int32_t text_width, int32_t box_width,
                                      const uni_char* text, int32_t length) {
  if (!painter) return;
  int32_t n = length;
  while (n > 0 && IsWhiteSpace(text[n - 1])) --n;
  // Trailing white space is left out and its width taken off, so that the visible part is what
  // gets centred.
  if (n < length)
    text_width = ClampToInt32(int64_t{text_width} - GetTextWidth(text + n, length - n, false));
  // Text wider than its box starts at the left edge instead of sticking out on both sides. A width
  // of 60 in a box of 100 starts 20 further in.
  const int64_t left =
      box_width < text_width ? int64_t{x} : int64_t{x} + (int64_t{box_width} - text_width) / 2;
  if (n <= 0 || EnsureFont(false) != STATUS_OK || fontSpec.size == 0) return;
  ViewPoint s;
  ScalePointToScreen(&s, ClampToInt32(left), y);
  const ViewPoint at{ClampToInt32(int64_t{s.x} + viewOriginX - scaledViewX),
                     ClampToInt32(int64_t{s.y} + viewOriginY - scaledViewY)};
  DrawAtScreenPoint(at, text, n, 0);
}

void DocumentView::DrawTextWithFallback(int32_t x, int32_t y, const uni_char* text,
                                        int32_t length) {
  const int32_t requested = requestedFontNumber;
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  int64_t before = 0;
  for (int32_t at = 0; at < length;) {
    SetFontNumber(requested);
    int32_t face = -1;
    const int32_t run = FindFontRun(text + at, length - at, document, &face);
    if (face >= 0) SetFontNumber(face);
    const int32_t width = GetTextWidth(text + at, run, false);
    // A box of no width: the run starts at its own place.
    DrawStringCentered(ClampToInt32(int64_t{x} + before), y, width, 0, text + at, run);
    // The full width counts, including trailing spaces that DrawStringCentered leaves undrawn, so
    // the next run keeps its distance.
    before += width;
    at += run;
  }
  SetFontNumber(requested);
}

int32_t DocumentView::FindFontRun(const uni_char* text, int32_t length, ViewPageDocument*,
                                  int32_t* font_number) {
  *font_number = -1;
  if (length <= 0) return 0;
  const int32_t current = fontSpec.face;
  FontRunCursor cursor(current, faceRegistry);
  (void)cursor.Advance(text[0], 0);
  // The face is read after the first character and before the loop, as later steps may move the
  // cursor to another face. A font number of -1 tells the user of the run to stay with the current
  // font.
  const int32_t face = cursor.GetCurrentFaceNumber();
  int32_t run = 1;
  while (run < length && !cursor.Advance(text[run], 0)) ++run;
  if (face >= 0 && face != current) *font_number = face;
  return run;
}
