// The values HTML gives some elements by their type or by their table's
// attributes before the element's own items apply (which may override
// any of them): the look of links that layout made, cell alignment
// inherited from columns, rows and the table, rules between cells, the
// quirks table colour, relative font-size elements and the marquee
// delay; and the structural display of the table parts layout made.
// HtmlDefaultsHost is what they ask of the document and the boxes: the
// style computation answers for the page; tests give doubles. Core
// thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class CascadeDocument;
class ComputedStyle;
class FontFaceRegistry;
class MarkupNode;

class HtmlDefaultsHost {
 public:
  virtual ~HtmlDefaultsHost();
  // The SVG presentation attributes of an SVG element into the style's
  // SVG properties; a negative status ends the computation.
  virtual Status ApplySvgPresentation(ComputedStyle* style, MarkupNode* element) = 0;
  // The table element has a box with a table content.
  virtual bool HasTableContent(const MarkupNode* table) = 0;
  // The cell's box is a table cell; its column index, -1 unknown.
  virtual bool IsTableCellBox(const MarkupNode* cell) = 0;
  virtual int32_t GetCellColumn(const MarkupNode* cell) = 0;
  // The col element of the table's column, or null.
  virtual const MarkupNode* GetColumnElement(const MarkupNode* table, int32_t column) = 0;
  // The body colour the document state recorded, -1 when none was.
  virtual int32_t GetRecordedBodyColor() = 0;
  // The colour preference "Color.Normal".
  virtual uint32_t GetNormalTextColor() = 0;
};

struct HtmlDefaultsInput {
  ComputedStyle* style = nullptr;
  MarkupNode* element = nullptr;
  const ComputedStyle* parent = nullptr;
  bool replaced = false;
  bool form_control = false;
  bool quirks = false;
  bool wml_document = false;
  // For the look of layout-made links.
  CascadeDocument* document = nullptr;
  HtmlDefaultsHost* host = nullptr;
  // Null uses the fonts module's registry; without one big and small keep
  // the size.
  const FontFaceRegistry* fonts = nullptr;
};

// STATUS_OK, or the SVG presentation step's negative status.
Status ApplyHtmlDefaults(const HtmlDefaultsInput& input) noexcept;

// The text-align code (67, 65, 66) that a WML table's align text gives
// the column ("C", "L", "R"); 0 without align text, past its end or for
// any other character.
int32_t GetCellCharAlign(const MarkupNode* table, int32_t column) noexcept;
