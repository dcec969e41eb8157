/*
 * Fills, copies and frees the style record of one element, and answers layout questions that take
 * several of its fields. Reset writes initial values first, then lays the parent's inherited
 * values or a root's defaults over them. ApplyFontToView hands the record's font to the view, and
 * CaptureFontMetrics stores the view's metrics, from which GetLineHeight works. The text-shadow
 * readers walk one flat value list in which commas part the shadows. The record owns its units and
 * SVG sub-objects, so copying duplicates them and destruction gives them back.
 */
#include "core/style/computed/computed_style.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/memory/own.h"
#include "core/doctree/names/markup_codes.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/computed/length_resolution.h"
#include "core/style/computed/style_document_view.h"
#include "core/style/computed/style_root_defaults.h"
#include "core/style/computed/style_value_list.h"
#include "core/style/computed/svg_presentation.h"

namespace {

// Takes 64 bits so that callers can add and multiply before the result is cut to a 16-bit field:
// 40000 becomes 32767 instead of wrapping to a negative number.
int16_t Saturate16(int64_t value) noexcept {
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}

bool IsShadowColor(uint16_t type) noexcept {
  return type == STYLE_VALUE_COLOR || type == STYLE_VALUE_NAMED_COLOR;
}

}  // namespace

// The three tables together name each slot exactly once. A new slot has to join one of them, or a
// kept record would carry its old unit from one element to the next.
void SpecifiedUnits::Reset(const SpecifiedUnits* parent) noexcept {
  static constexpr Slot PX_SLOTS[] = {MARGIN_TOP,
                                      MARGIN_LEFT,
                                      MARGIN_RIGHT,
                                      MARGIN_BOTTOM,
                                      PADDING_TOP,
                                      PADDING_LEFT,
                                      PADDING_RIGHT,
                                      PADDING_BOTTOM,
                                      MIN_WIDTH,
                                      MIN_HEIGHT,
                                      WIDTH,
                                      HEIGHT,
                                      BACKGROUND_POSITION_X,
                                      BACKGROUND_POSITION_Y};
  static constexpr Slot KEYWORD_SLOTS[] = {TOP,
                                           LEFT,
                                           RIGHT,
                                           BOTTOM,
                                           MAX_WIDTH,
                                           MAX_HEIGHT,
                                           BORDER_TOP_WIDTH,
                                           BORDER_LEFT_WIDTH,
                                           BORDER_RIGHT_WIDTH,
                                           BORDER_BOTTOM_WIDTH,
                                           OUTLINE_WIDTH,
                                           OUTLINE_OFFSET,
                                           VERTICAL_ALIGN_LENGTH,
                                           BACKGROUND_SIZE_X,
                                           BACKGROUND_SIZE_Y,
                                           CLIP_TOP,
                                           CLIP_RIGHT,
                                           CLIP_BOTTOM,
                                           CLIP_LEFT};
  static constexpr Slot INHERITED_SLOTS[] = {LINE_HEIGHT,      FONT_WEIGHT,      FONT_SIZE,
                                             BORDER_SPACING_H, BORDER_SPACING_V, TEXT_INDENT,
                                             WORD_SPACING,     LETTER_SPACING};
  for (Slot slot : PX_SLOTS) units[slot] = SPECIFIED_UNIT_PX;
  for (Slot slot : KEYWORD_SLOTS) units[slot] = SPECIFIED_UNIT_KEYWORD;
  // Parent here is the parent's units record, which is null for a root and also for a parent that
  // keeps no units; both cases take the defaults below.
  for (Slot slot : INHERITED_SLOTS) {
    if (parent) {
      units[slot] = parent->units[slot];
    } else {
      units[slot] =
          slot == LINE_HEIGHT || slot == FONT_WEIGHT ? SPECIFIED_UNIT_KEYWORD : SPECIFIED_UNIT_PX;
    }
  }
}

ComputedStyle::~ComputedStyle() { FreeSubObjects(); }

// The units record is deleted, while the SVG object is released through its own method. Both
// pointers are cleared so that a second run, such as the destructor's after a failed CopyFrom,
// finds nothing to free.
void ComputedStyle::FreeSubObjects() noexcept {
  Own<SpecifiedUnits>(specifiedUnits).reset();
  specifiedUnits = nullptr;
  if (svgProperties) svgProperties->Release();
  svgProperties = nullptr;
}

void ComputedStyle::Reset(const ComputedStyle* parent, const MarkupDocState* state,
                          bool keep_units) noexcept {
  // With keep_units an existing record is reused, but none is created here: a style without one
  // stays without until CreateSpecifiedUnits is called.
  if (!keep_units) {
    Own<SpecifiedUnits>(specifiedUnits).reset();
    specifiedUnits = nullptr;
  } else if (specifiedUnits) {
    specifiedUnits->Reset(parent ? parent->specifiedUnits : nullptr);
  }
  // Initial values go in before the inherited and root values, which replace some of them further
  // down.
  SetInitialValues();

  StyleRootDefaults defaults;
  const bool has_state = ReadStyleRootDefaults(state, &defaults);
  width = AUTO_16;
  height = AUTO_32;
  containingBlockWidth = has_state ? defaults.viewport_width : 0;
  containingBlockHeight = has_state ? defaults.viewport_height : 0;
  // Only a root with a state gets the viewport as its size; other records stay auto. The width
  // field has 16 bits and saturates, while the height is stored whole.
  if (!parent && has_state) {
    width = Saturate16(defaults.viewport_width);
    height = defaults.viewport_height;
  }
  // The SVG object is kept and reset rather than released, so the parent's values can be copied
  // into it below. A style without one does not gain one from its parent.
  if (svgProperties) svgProperties->ResetToDefaults();

  if (parent) {
    CopyInheritedFrom(*parent);
    if (svgProperties && parent->svgProperties) {
      svgProperties->CopyValuesFrom(*parent->svgProperties);
    }
    // Adds just this bit of the parent's styleFlags; the others describe the parent's own margins,
    // borders and outline.
    styleFlags |= parent->styleFlags & STYLE_FLAG_QUIRKS_EMPTY_CELLS;
    return;
  }
  SetRootInheritedValues();
  // Relies on containingBlockWidth having been set above, which is 0 without a state.
  textWidthLimit = Saturate16(containingBlockWidth);
  // Without a state there is no default font or colour. The -1 values mark them as not set, and
  // ApplyFontToView skips a negative font number or size, leaving the view's own in place.
  if (!has_state) {
    color = static_cast<uint32_t>(NO_COLOR);
    fontNumber = -1;
    fontSize = -1;
    fontSizeFixed = -1;
    renderModeFontSize = -1;
    return;
  }
  // Keeps the low 24 bits, so marker bits in the top byte cannot enter the text colour.
  color = defaults.default_text_color & 0xFFFFFF;
  fontNumber = Saturate16(defaults.default_face);
  // A negative default size counts by its magnitude, so -16 gives 16. It is widened first because
  // the magnitude of INT32_MIN does not fit 32 bits.
  int64_t size = defaults.handheld ? defaults.handheld_font_size
                                   : std::llabs(int64_t(defaults.default_font_size));
  // The maximum is applied last and so wins if the two limits cross.
  if (size < defaults.minimum_font_size) size = defaults.minimum_font_size;
  if (size > defaults.maximum_font_size) size = defaults.maximum_font_size;
  fontSize = Saturate16(size < 0 ? 0 : size);
  renderModeFontSize = fontSize;
  // Holds the size in sixteenths of a pixel: 16 px is stored as 256. Sizes from 2048 px up
  // saturate at 32767.
  fontSizeFixed = Saturate16(int64_t(fontSize) * 16);
  // The default size is the medium keyword's.
  keywordFontSize = fontSizeFixed;
  fontSizeStep = 4;
  if (svgProperties) svgProperties->SetFontSize(fontSize);
  if (!defaults.standards_mode) styleFlags |= STYLE_FLAG_QUIRKS_EMPTY_CELLS;
}

bool ComputedStyle::CopyFrom(const ComputedStyle& source) noexcept {
  // Without this test a self-copy would free the very sub-objects it is about to duplicate.
  if (&source == this) return true;
  FreeSubObjects();
  // The plain field copy also brings over the source's two owning pointers. They are cleared at
  // once, before anything can fail, since otherwise both records would free the same objects. At
  // either early return below, a pointer not yet filled is null.
  static_cast<ComputedStyleFields&>(*this) = source;
  specifiedUnits = nullptr;
  svgProperties = nullptr;
  if (source.svgProperties) {
    svgProperties = source.svgProperties->Clone();
    if (!svgProperties) return false;
  }
  if (source.specifiedUnits) {
    Own<SpecifiedUnits> units = MakeOwn<SpecifiedUnits>(*source.specifiedUnits);
    if (!units) return false;
    specifiedUnits = units.release();
  }
  return true;
}

// The old record goes first, so pointers to it that a caller still holds become invalid even when
// the allocation fails. The new slots are all 0 until Reset or the caller fills them.
SpecifiedUnits* ComputedStyle::CreateSpecifiedUnits() noexcept {
  Own<SpecifiedUnits>(specifiedUnits).reset();
  specifiedUnits = MakeOwn<SpecifiedUnits>().release();
  return specifiedUnits;
}

// Decodes lineHeight, which holds three forms: the normal marker, a negative count of thousandths
// of the em, or a positive count of thousandths of a pixel. With ascent 12, descent 4 and internal
// leading 2 the em is 14, so -1500 gives 21.
int16_t ComputedStyle::GetLineHeight(const StyleDocumentView* view) const noexcept {
  const int64_t l = lineHeight;
  if (l == LINE_HEIGHT_NORMAL) return Saturate16(int64_t(fontAscent) + fontDescent);
  if (l < 0) {
    const int64_t em = int64_t(fontAscent) + fontDescent - fontInternalLeading;
    return Saturate16(em * -l / 1000);
  }
  // Only a pixel length is scaled here: 18000 gives 18 at 100 percent and 27 at 150. The other
  // forms use metrics of the view's font, whose size ApplyFontToView has scaled already.
  const int32_t scale = view ? view->GetTextScale() : 100;
  if (scale != 100) return Saturate16(l * scale / 100000);
  return Saturate16(l / 1000);
}

// Reads whatever font the view holds at the moment, so this element's font must have been applied
// first.
void ComputedStyle::CaptureFontMetrics(StyleDocumentView* view) noexcept {
  fontAscent = Saturate16(view->GetFontAscent());
  fontDescent = Saturate16(view->GetFontDescent());
  fontInternalLeading = Saturate16(view->GetFontInternalLeading());
  fontAverageCharWidth = Saturate16(view->GetFontAverageCharWidth());
}

// Negative numbers, and a weight of 0, mean not set and leave the view's value alone. Letter
// spacing has no such marker and is set each time. A size of 16 at a text scale of 150 is passed
// on as 24.
void ComputedStyle::ApplyFontToView(StyleDocumentView* view) const noexcept {
  if (fontNumber >= 0) view->SetFontNumber(fontNumber);
  if (fontSize >= 0) {
    const int32_t scale = view->GetTextScale();
    view->SetFontSize(scale != 100 ? int32_t(int64_t(fontSize) * scale / 100) : fontSize);
  }
  if (fontWeight != 0) view->SetFontWeight(fontWeight);
  if (fontStyle >= 0) view->SetItalic(fontStyle == 2);
  if (fontVariant >= 0) view->SetSmallCaps(fontVariant == CSS_KW_SMALL_CAPS);
  view->SetLetterSpacing(letterSpacing);
}

bool ComputedStyle::IsShrinkToFit(int32_t html_element_type) const noexcept {
  if (width == AUTO_16) {
    if (display == CSS_KW_INLINE_BLOCK) return true;
    if (cssFloat == CSS_KW_LEFT || cssFloat == CSS_KW_RIGHT) return true;
    // An absolutely placed box with both left and right given is stretched between them, so it
    // shrinks only if one is auto.
    if ((position == CSS_KW_ABSOLUTE || position == CSS_KW_FIXED) &&
        (left == AUTO_16 || right == AUTO_16)) {
      return true;
    }
    if (html_element_type == HTML_ELEMENT_LEGEND) return true;
  }
  // Form controls with a before or after mark shrink even when their width is given.
  const bool control = html_element_type == HTML_ELEMENT_INPUT ||
                       html_element_type == HTML_ELEMENT_SELECT ||
                       html_element_type == HTML_ELEMENT_TEXTAREA;
  return control && (pseudoFlags & (PSEUDO_AFTER | PSEUDO_BEFORE)) != 0;
}

// Percentage paddings are left out because their fields do not count as pixels here: borders of 1
// and 1 with paddings of 5 px and 10% give 7. The sum is made in 32 bits and then saturated.
int16_t ComputedStyle::GetHorizontalBorderPadding() const noexcept {
  int32_t sum = int32_t(borderRightWidth) + borderLeftWidth;
  if (!(layoutFlags & LAYOUT_PADDING_LEFT_PERCENTAGE)) sum += paddingLeft;
  if (!(layoutFlags & LAYOUT_PADDING_RIGHT_PERCENTAGE)) sum += paddingRight;
  return Saturate16(sum);
}

int32_t ComputedStyle::GetTextShadowCount() const noexcept {
  if (!textShadow) return 0;
  int32_t count = 1;
  const int32_t entries = StyleValueCount(textShadow);
  for (int32_t i = 0; i < entries; ++i) {
    if (StyleValueAt(textShadow, i).type == STYLE_VALUE_COMMA) ++count;
  }
  return count;
}

void ComputedStyle::GetTextShadow(const StyleDocumentView* view, int32_t index,
                                  TextShadow* out) const noexcept {
  *out = TextShadow();
  out->color = color;
  const int32_t entries = StyleValueCount(textShadow);
  int32_t i = 0;
  // Stops just past the comma that ends the previous shadow. For "2px 2px, 3px 3px" and index 1,
  // the comma is entry 2 and reading starts at entry 3. An index past the last shadow runs to the
  // end and keeps the defaults.
  for (int32_t commas = 0; commas < index && i < entries; ++i) {
    if (StyleValueAt(textShadow, i).type == STYLE_VALUE_COMMA) ++commas;
  }
  int32_t* lengths[] = {&out->x, &out->y, &out->blur};
  int32_t k = 0;
  for (; i < entries; ++i) {
    const StyleValueEntry entry = StyleValueAt(textShadow, i);
    if (entry.type == STYLE_VALUE_COMMA) break;
    // A colour may stand before, between or after the lengths, so it does not advance k. The
    // lengths fill x, y and blur in order; y alone uses the vertical resolution, and a fourth
    // length is ignored.
    if (IsShadowColor(entry.type)) {
      out->color = entry.color;
    } else if (k < 3) {
      *lengths[k] = ResolveLength(view, entry.number, entry.type, k != 1, 0, fontSize);
      ++k;
    }
  }
}

int32_t ComputedStyle::GetTextShadowExtent(const StyleDocumentView* view) const noexcept {
  int64_t extent = 0;
  const int32_t count = GetTextShadowCount();
  for (int32_t n = 0; n < count; ++n) {
    TextShadow shadow;
    GetTextShadow(view, n, &shadow);
    // Offsets are widened because a saturated one can be INT32_MIN, whose magnitude overflows 32
    // bits. Blur does not count.
    extent =
        std::max<int64_t>({extent, std::llabs(int64_t(shadow.x)), std::llabs(int64_t(shadow.y))});
  }
  return extent > INT32_MAX ? INT32_MAX : int32_t(extent);
}

ComputedStyle* AllocateComputedStyle() noexcept {
  CascadePoolsModule* module = CascadePoolsModule::Active();
  if (module) return module->StylePool().NewObject<ComputedStyle>();
  return MakeOwn<ComputedStyle>().release();
}

// Asks for the active module again instead of noting in the record where it was allocated.
void FreeComputedStyle(ComputedStyle* style) noexcept {
  if (!style) return;
  CascadePoolsModule* module = CascadePoolsModule::Active();
  if (module) {
    module->StylePool().DeleteObject(style);
    return;
  }
  Own<ComputedStyle>(style).reset();
}
