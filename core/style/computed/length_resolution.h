// Turning CSS lengths into whole pixels (document units) for the computed
// style, and for the other code that measures CSS lengths (SVG, form
// controls, the tree's attribute lengths). The only place that knows the
// device resolution and the em and ex rules.
#pragma once

#include <cstdint>

class StyleDecl;
class StyleDocumentView;

// What ResolveLength answers for a unit code it does not know.
inline constexpr int32_t LENGTH_UNKNOWN_UNIT = 2147483647;
// The resolution asked when there is no view.
inline constexpr int32_t LENGTH_DEFAULT_RESOLUTION = 96;

// px for a number in a declaration unit (256 to 266). Results saturate
// short of LENGTH_UNKNOWN_UNIT, so a huge length is never taken for an
// unknown unit.
int32_t ResolveLength(const StyleDocumentView* view, float value, int32_t unit, bool horizontal,
                      int32_t percentage_base, int32_t font_size) noexcept;

// The value of a style item in item unit item_unit (0 to 15), clamped to
// [minimum, maximum]. With out_unit, the specified number instead, its unit
// code written there.
int32_t ResolveStyleLength(int32_t item_unit, int32_t value, bool percentage, bool hundredths,
                           int32_t font_size, int32_t percentage_base, bool horizontal,
                           int32_t minimum, int32_t maximum, const StyleDocumentView* view,
                           uint16_t* out_unit) noexcept;

// Entry index of a declaration's value array; auto, percentages and unknown
// units give default_value.
int32_t ResolveListLength(const StyleDecl* list, int32_t index, const StyleDocumentView* view,
                          int32_t default_value, int32_t minimum, int32_t maximum, bool horizontal,
                          int32_t font_size, uint16_t* out_unit) noexcept;

// ResolveLength for other subsystems.
int32_t ResolveLengthForView(const StyleDocumentView* view, float value, int32_t unit,
                             bool horizontal, int32_t percentage_base, int32_t font_size) noexcept;

// The tree's converter (core/doctree/hooks/css_length_converter.h): its flag
// says vertical.
int32_t CssLengthToPixelsForTree(const StyleDocumentView* view, float number, int32_t unit,
                                 bool vertical, int32_t reference_length,
                                 int32_t font_size) noexcept;

// The declaration unit an item unit stands for (2048 for item unit 10 when
// units are kept).
int32_t DeclarationUnitOfItemUnit(int32_t item_unit, bool keep_units) noexcept;
