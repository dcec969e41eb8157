// What restyling asks of the layers above the tree: the interactive
// document's hovered, pressed, focused and highlighted elements, the form
// states of controls, the style sheets' dynamic reach, the cascade of one
// element and the canvas properties, box styles and repaints. The page
// document implements it; a test double answers what it is set to.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;

// Change flags of an attribute change or a style recomputation.
inline constexpr uint32_t CHANGE_REPAINT = 0x1;
inline constexpr uint32_t CHANGE_LAYOUT = 0x2;
inline constexpr uint32_t CHANGE_STRUCTURE = 0x4;
inline constexpr uint32_t CHANGE_LAYOUT_REPAINT = 0x8;
inline constexpr uint32_t CHANGE_LAYOUT_FORM_CONTROLS = 0x40;

// The display, float and position keywords restyling tests boxes against.
enum class BoxDisplay {
  NONE,
  BLOCK,
  INLINE,
  LIST_ITEM,
  TABLE,
  INLINE_TABLE,
  TABLE_CELL,
  TABLE_ROW,
  TABLE_ROW_GROUP,
  TABLE_HEADER_GROUP,
  TABLE_FOOTER_GROUP,
  TABLE_COLUMN,
  TABLE_COLUMN_GROUP,
  TABLE_CAPTION,
  OTHER
};

struct BoxStyle {
  BoxDisplay display = BoxDisplay::INLINE;
  bool floats = false;
  bool position_static = true;
};

class RestyleHost {
 public:
  virtual ~RestyleHost();
  virtual MarkupNode* HoveredElement() = 0;
  virtual MarkupNode* PressedElement() = 0;
  virtual MarkupNode* FocusedElement() = 0;
  virtual MarkupNode* HighlightedElement() = 0;
  // The element carries a pre-focus mark (the navigation element's).
  virtual bool HasPrefocusMark(MarkupNode* element) = 0;
  // The largest dynamic-selector sibling reach of the enabled sheets.
  virtual int32_t MaxDynamicReach() = 0;
  // A form control's states by its form value; false for other elements.
  virtual bool ComputeFormStates(MarkupNode* element, uint32_t* states) = 0;
  virtual uint32_t StoredFormStates(MarkupNode* element) = 0;
  virtual void StoreFormStates(MarkupNode* element, uint32_t states) = 0;
  virtual bool BodyHasActiveLinkColor() = 0;
  // The element's matched declarations applied to its computed style: the
  // change flags, or STATUS_NO_MEMORY's value.
  virtual int32_t ApplyElementStyle(MarkupNode* element) = 0;
  // The element type maps the attribute (width, height, background) to
  // style.
  virtual bool MapsAttributeToStyle(const MarkupNode* element, int32_t attribute) = 0;
  virtual bool IsOutOfMemory() = 0;
  // The element's plug-in or layout object is to be updated.
  virtual void MarkObjectForUpdate(MarkupNode* element) = 0;
  // The box's border rectangle (inclusive edges); false without a box.
  virtual bool GetBorderRect(MarkupNode* element, int32_t* left, int32_t* top, int32_t* right,
                             int32_t* bottom) = 0;
  virtual void Invalidate(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual BoxStyle GetBoxStyle(MarkupNode* element) = 0;
  // The canvas properties kept by the parse state, reset and copied from
  // the element's cascade chain outermost first; STATUS_NO_MEMORY.
  [[nodiscard]] virtual Status UpdateCanvas(MarkupNode* element) = 0;
  virtual MarkupNode* BodyElement() = 0;
  virtual bool IsXmlDocument() = 0;
  virtual void SvgStyleRecomputed(MarkupNode* element) = 0;
};
