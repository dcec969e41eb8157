// SvgComputedProps: the SVG properties of a computed style, kept apart so
// that only SVG elements and their descendants pay for them. The cascade
// makes one on demand from its parent's, applies the element's SVG
// presentation attributes and then the style sheets' SVG declarations, and
// the object model reads computed values back as declarations. Records come
// from the SVG style pool and go back to it with their shared values
// released. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/object_pool.h"
#include "core/base/module/core_module.h"
#include "core/base/status/status.h"
#include "core/layout/cascade/svg_style_values.h"
#include "core/modules/module_slots.h"
#include "core/style/computed/svg_presentation.h"

class ComputedStyle;
class MarkupDocState;
class MarkupNode;
class StyleDecl;
struct SvgAttrValue;

// The values of a record in their order; the shared paints and dash array
// are counted references.
struct SvgComputedFields {
  SvgPaint* fill = SvgPaint::Black();
  uint32_t fillChanges = 0;
  SvgPaint* stroke = SvgPaint::None();
  uint32_t strokeChanges = 0;
  SvgDashArray* dashArray = SvgDashArray::None();
  uint32_t dashArrayChanges = 0;
  SvgLength strokeDashoffset;
  float strokeMiterlimit = 0;
  SvgLength strokeWidth;
  SvgLength baselineShift;
  uint32_t baselineShiftKind = 0;
  SvgColor floodColor, lightingColor, viewportFill, solidColor, stopColor;
  SvgUrlRef mask, marker, markerStart, markerMid, markerEnd, clipPath, filter;
  float glyphOrientationHorizontal = 0;
  SvgLength glyphOrientationVertical;
  float fontSize = 0;
  float lineIncrement = 0;
  uint32_t packedA = 0;
  uint32_t packedB = 0;
  uint32_t flags = 0;
  uint32_t overrides1 = 0;
  uint32_t overrides2 = 0;
  float audioLevel = 0;
  float audioLevelInEffect = 0;
  uint8_t stopOpacity = 0, fillOpacity = 0, strokeOpacity = 0, floodOpacity = 0,
          viewportFillOpacity = 0, solidOpacity = 0;
};

class SvgComputedProps final : public SvgPresentation, public SvgComputedFields {
 public:
  // flags.
  static constexpr uint32_t FILL_SET = 0x1;
  static constexpr uint32_t STROKE_SET = 0x2;
  static constexpr uint32_t DASHOFFSET_SET = 0x4;
  static constexpr uint32_t STROKE_WIDTH_SET = 0x8;
  static constexpr uint32_t DASHARRAY_SET = 0x10;
  static constexpr uint32_t DECORATION_FROM_ATTRIBUTE = 0x20;
  static constexpr uint32_t ERROR = 0x40;
  static constexpr uint32_t NO_MEMORY = 0x80;

  // Packed word A: where each field starts.
  static constexpr uint32_t A_POINTER_EVENTS = 0, A_FILL_RULE = 4, A_LINECAP = 8, A_LINEJOIN = 12,
                            A_CLIP_RULE = 16, A_VECTOR_EFFECT = 20, A_IMAGE_RENDERING = 24,
                            A_COLOR_INTERPOLATION_FILTERS = 26, A_SHAPE_RENDERING = 30;
  // Packed word B.
  static constexpr uint32_t B_TEXT_ANCHOR = 0, B_ALIGNMENT_BASELINE = 4, B_DOMINANT_BASELINE = 8,
                            B_WRITING_MODE = 12, B_TEXT_RENDERING = 16, B_DISPLAY_ALIGN = 20;
  static constexpr uint32_t B_LINE_INCREMENT_AUTO = 1u << 23;
  static constexpr uint32_t INITIAL_PACKED_A = 0x08010010;
  static constexpr uint32_t INITIAL_PACKED_B = 0x00801110;
  // The override bits a child takes from its parent.
  static constexpr uint32_t INHERITED_OVERRIDES_1 = 0xFC233DF3;
  static constexpr uint32_t INHERITED_OVERRIDES_2 = ~uint32_t(0xFC);

  // baseline-shift kinds.
  static constexpr uint32_t SHIFT_BASELINE = 0, SHIFT_SUB = 1, SHIFT_SUPER = 2, SHIFT_LENGTH = 3;

  // A record at its initial values from the pool (the allocator when no
  // pool module runs), or null when memory ran out.
  static SvgComputedProps* Alloc() noexcept;
  // Releases the values and gives the block back; null is ignored.
  static void Free(SvgComputedProps* record) noexcept;
  // The record of a computed style, or null.
  static SvgComputedProps* Of(const ComputedStyle* style) noexcept;
  // The holder (a computed style's field) has or gets a record; a new one
  // starts from the parent's values when a parent is given. False when no
  // record can be had.
  [[nodiscard]] static bool Ensure(SvgPresentation** holder,
                                   const SvgComputedProps* parent) noexcept;

  // Drops the shared paints and dash array, pointing at the static ones.
  void ReleaseValues() noexcept;
  // Number fields cleared, the static black fill, no stroke, no dashes.
  void Init() noexcept;
  // Every field at its initial value, then with a parent what a child takes
  // from it.
  void Reset(const SvgComputedProps* parent) noexcept;
  // Every value of other, the shared ones retained.
  void InitCopy(const SvgComputedProps& other) noexcept;
  // 0, -1 after a malformed value, -2 when memory ran out.
  int32_t GetStatus() const noexcept;

  // The element's presentation attributes into its computed style and its
  // record; the record is made here when the style has none.
  // STATUS_NO_MEMORY when no record can be had.
  [[nodiscard]] static Status ApplyPresentationAttributes(ComputedStyle* style,
                                                          const MarkupNode* element,
                                                          const ComputedStyle* parent,
                                                          const MarkupDocState* state) noexcept;
  // One winning style sheet declaration of an SVG property, unless an
  // attribute that outranks style sheets set it.
  [[nodiscard]] static Status ApplyDeclaration(SvgComputedProps* record, const StyleDecl* decl,
                                               const ComputedStyle* parent,
                                               const MarkupDocState* state) noexcept;
  // currentColor paints and colours take the style's colour; a style that
  // is not displayed is silent.
  void ResolveCurrentColor(const ComputedStyle* style) noexcept;
  // The computed value of a property as a new declaration, the caller's.
  // STATUS_NO_MEMORY, or STATUS_ERROR (out null) for a property or value
  // that has no declaration form.
  [[nodiscard]] static Status GetComputedDecl(const SvgComputedProps* record, StyleDecl** out,
                                              const MarkupNode* element, int32_t property,
                                              const MarkupDocState* state) noexcept;
  void GetFontSize(float* out, const MarkupNode* element) const noexcept;
  void GetLineIncrement(float* out) const noexcept;

  void ResetToDefaults() noexcept override { Reset(nullptr); }
  void CopyValuesFrom(const SvgPresentation& parent) noexcept override {
    Reset(static_cast<const SvgComputedProps*>(&parent));
  }
  void SetFontSize(int32_t px) noexcept override { fontSize = static_cast<float>(px); }
  SvgPresentation* Clone() const noexcept override;
  void Release() noexcept override { Free(this); }

  uint32_t GetPacked(uint32_t word_b, uint32_t shift, uint32_t bits) const noexcept;
  // Override bit of a property (its CSS id); false for one without.
  bool IsOverridden(int32_t property) const noexcept;

  // A record at its initial values that no pool holds (a stand-in
  // parent); the destructor releases its values.
  SvgComputedProps() noexcept { Reset(nullptr); }
  ~SvgComputedProps() { ReleaseValues(); }
  SvgComputedProps(const SvgComputedProps&) = delete;
  SvgComputedProps& operator=(const SvgComputedProps&) = delete;

 private:
  void SetPacked(uint32_t word_b, uint32_t shift, uint32_t bits, uint32_t value) noexcept;
  void SetOverride(int32_t property, bool on) noexcept;
  Status ApplyAttribute(ComputedStyle* style, const SvgAttrValue& value,
                        const SvgComputedProps& parent, const ComputedStyle* parent_style,
                        const MarkupNode* element, const MarkupDocState* state) noexcept;
  Status ApplyStyleAttribute(ComputedStyle* style, const SvgAttrValue& value,
                             const ComputedStyle* parent_style, const MarkupNode* element,
                             const MarkupDocState* state) noexcept;
  Status SetPaint(bool is_fill, const SvgPaint* value) noexcept;
  Status BuildDashArray(const SvgAttrValue& list) noexcept;
  Status ApplyFontSize(ComputedStyle* style, const SvgAttrValue& value,
                       const SvgComputedProps& parent, const ComputedStyle* parent_style) noexcept;
};

// The pool of records, in the SVG module's slot until the SVG code's own
// module keeps it.
class SvgStylePoolModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_SVG;
  static constexpr uint32_t POOL_CAPACITY = 30;

  SvgStylePoolModule() noexcept = default;
  ~SvgStylePoolModule() override;

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  ObjectPool& Pool() noexcept { return pool_; }
  static SvgStylePoolModule* Active() noexcept { return active_; }

 private:
  static SvgStylePoolModule* active_;
  ObjectPool pool_{POOL_CAPACITY};
};

// The font size of an SVG font-size value. parent_px is the parent's
// cascade size in whole px; cascade_sixteenths saturates into 16 bits.
struct SvgFontSizeResult {
  float svg_size;
  int32_t cascade_sixteenths;
};
bool SvgComputeFontSize(const SvgAttrValue& value, float parent_svg_size, int32_t parent_px,
                        SvgFontSizeResult* out) noexcept;
