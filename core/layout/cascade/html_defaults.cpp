/*
 * Adjusts a computed style with what HTML itself prescribes for an element, such as table rules,
 * cell alignment, relative font sizes and link looks. CascadeNode::ApplyHtmlDefaults gathers the
 * input from the document state and passes it to the free function, which hands SVG elements to
 * the host and runs Defaults for HTML ones and the root. Defaults switches on the element type and
 * writes straight into the style. Font sizes are worked out in sixteenths of a pixel, and the
 * whole-pixel size is brought in line at the end.
 */
#include "core/layout/cascade/html_defaults.h"

#include <algorithm>
#include <climits>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/presentational_decl_pool.h"
#include "core/layout/cascade/presentational_declarations.h"
#include "core/layout/cascade/render_mode.h"
#include "core/layout/cascade/style_fixups.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/fonts/fonts_module.h"
#include "core/xml/xml_ns_registry.h"

HtmlDefaultsHost::~HtmlDefaultsHost() = default;

namespace {

using CS = ComputedStyle;

// Table rules codes a table hands its parts.
constexpr int16_t RULES_ALL = 17;
constexpr int16_t RULES_ROWS = 161;
constexpr int16_t RULES_COLS = 162;
constexpr int16_t RULES_GROUPS = 163;
// Origin of elements that layout made.
constexpr int32_t ORIGIN_LAYOUT = 4;
constexpr int16_t NATIVE_BORDER = CSS_KW_AUTO;

bool IsHtml(const MarkupNode* e, int32_t type) { return e && e->IsType(type, XML_NS_TYPE_HTML); }

bool IsRowGroup(const MarkupNode* e) {
  return IsHtml(e, HTML_ELEMENT_TBODY) || IsHtml(e, HTML_ELEMENT_TFOOT) ||
         IsHtml(e, HTML_ELEMENT_THEAD);
}

// A null element and a missing attribute both give 0, so callers can pass a row, column or table
// that may not exist, and cannot tell an explicit 0 from an absent one.
int32_t NumberAttr(const MarkupNode* e, int32_t code) {
  if (!e || !e->HasAttribute(code, XML_NS_INDEX_HTML, false)) return 0;
  const auto value =
      static_cast<intptr_t>(e->GetAttribute(code, ATTR_NUMBER, 0, XML_NS_INDEX_HTML, false));
  return static_cast<int32_t>(std::clamp<intptr_t>(value, INT_MIN, INT_MAX));
}

// Relies on the alignment keywords having neighbouring codes from justify to center; a 0 from
// NumberAttr must stay outside that range.
bool IsAlignment(int32_t code) { return code >= CSS_KW_JUSTIFY && code <= CSS_KW_CENTER; }

int16_t Clamp16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Rounds a size to the nearest pixel, halves upward, by looking at the bit worth eight sixteenths:
// 200 is 12 and 8/16 and gives 13, while 199 gives 12.
int32_t RoundSixteenths(int32_t sixteenths) { return sixteenths / 16 + ((sixteenths & 8) ? 1 : 0); }

void SolidEdge(int16_t* width, int16_t* style) {
  *width = 1;
  *style = CSS_KW_SOLID;
}

// Lives for a single Run and keeps a reference to the input, which must outlast it. Elements that
// layout made get their display value here as well.
class Defaults {
 public:
  explicit Defaults(const HtmlDefaultsInput& in)
      : in_(in),
        s_(in.style),
        e_(in.element),
        type_(in.element->Type()),
        generated_(in.element->Origin() == ORIGIN_LAYOUT) {}

  void Run() {
    switch (type_) {
      case HTML_ELEMENT_A:
        if (generated_) Link();
        break;
      case HTML_ELEMENT_TH:
        // A header cell is centred unless its parent's style says that the row set an alignment.
        // Cell runs afterwards, so an align attribute on the cell or its column can still replace
        // the centring.
        if (!(in_.parent && (in_.parent->layoutFlags & CS::LAYOUT_ROW_TEXT_ALIGN_SET))) {
          s_->textAlign = CSS_KW_CENTER;
          s_->layoutFlags |= CS::LAYOUT_TEXT_ALIGN_SET | CS::LAYOUT_ROW_TEXT_ALIGN_SET;
        }
        Cell();
        break;
      case HTML_ELEMENT_TD:
        Cell();
        break;
      case HTML_ELEMENT_TR:
        if (generated_) s_->display = CSS_KW_TABLE_ROW;
        if (s_->tableRules == RULES_ROWS || s_->tableRules == RULES_ALL)
          SolidEdge(&s_->borderTopWidth, &s_->borderTopStyle);
        break;
      case HTML_ELEMENT_DIV:
        if (generated_) s_->display = CSS_KW_BLOCK;
        break;
      case HTML_ELEMENT_BIG:
      case HTML_ELEMENT_SMALL:
        StepSize(type_ == HTML_ELEMENT_SMALL);
        break;
      case HTML_ELEMENT_SUB:
      case HTML_ELEMENT_SUP:
        // A 16 pixel font is 256 sixteenths; times 0.83 that is cut to 212, which later rounds to
        // 13 pixels.
        SetRelativeSize(static_cast<int64_t>(s_->fontSizeFixed * 0.83));
        break;
      case HTML_ELEMENT_TABLE:
        Table();
        break;
      case HTML_ELEMENT_INPUT:
      case HTML_ELEMENT_SELECT:
      case HTML_ELEMENT_KEYGEN:
      case HTML_ELEMENT_BUTTON:
      case HTML_ELEMENT_TEXTAREA:
        s_->borderTopStyle = s_->borderLeftStyle = s_->borderRightStyle = s_->borderBottomStyle =
            NATIVE_BORDER;
        break;
      case HTML_ELEMENT_TBODY:
      case HTML_ELEMENT_TFOOT:
      case HTML_ELEMENT_THEAD:
        if (generated_ && type_ == HTML_ELEMENT_TBODY) s_->display = CSS_KW_TABLE_ROW_GROUP;
        if (s_->tableRules == RULES_GROUPS) SolidEdge(&s_->borderTopWidth, &s_->borderTopStyle);
        break;
      case HTML_ELEMENT_COLGROUP:
        if (s_->tableRules == RULES_GROUPS) SolidEdge(&s_->borderLeftWidth, &s_->borderLeftStyle);
        break;
      case HTML_ELEMENT_MARQUEE: {
        const int32_t delay = NumberAttr(e_, HTML_ATTRIBUTE_SCROLLDELAY);
        // A missing or zero delay leaves the style as it is. Others are held between 40 and the
        // largest 16-bit value, so 10 becomes 40.
        if (delay != 0) s_->marqueeScrollDelay = static_cast<int16_t>(std::clamp(delay, 40, 32767));
        break;
      }
    }
  }

 private:
  void Link() {
    if (!in_.document) return;
    const LinkLook look = ComputeLinkStyle(in_.document, e_, true);
    // The look's border style serves only to tell whether there is a border, with -1 for none; the
    // edges are drawn outset in either case.
    if (look.border_style != -1) {
      s_->borderTopStyle = s_->borderLeftStyle = s_->borderRightStyle = s_->borderBottomStyle =
          CSS_KW_OUTSET;
      s_->borderTopWidth = s_->borderLeftWidth = s_->borderRightWidth = s_->borderBottomWidth =
          Clamp16(look.border_width);
    }
    if (look.color != -1) s_->color = static_cast<uint32_t>(look.color);
    // Decorations are added to those the style already has, never taken away.
    if (look.decoration & DECORATION_UNDERLINE) s_->textDecoration |= CS::DECORATION_UNDERLINE;
    if (look.decoration & DECORATION_LINE_THROUGH)
      s_->textDecoration |= CS::DECORATION_LINE_THROUGH;
  }

  const MarkupNode* EnclosingTable() const {
    for (const MarkupNode* up = e_->ParentNode(); up; up = up->ParentNode())
      if (IsHtml(up, HTML_ELEMENT_TABLE) && up->Origin() != ORIGIN_LAYOUT) return up;
    return nullptr;
  }

  void Cell() {
    if (generated_) s_->display = CSS_KW_TABLE_CELL;
    if (s_->tableRules == RULES_COLS || s_->tableRules == RULES_ALL)
      SolidEdge(&s_->borderLeftWidth, &s_->borderLeftStyle);
    const MarkupNode* table = EnclosingTable();
    const MarkupNode* column = nullptr;
    // Without a table that has laid-out content there is no column to ask for, and only the
    // vertical alignment is settled, from the rows and table above.
    if (table && in_.host && in_.host->HasTableContent(table)) {
      // A nonzero border attribute gives the cell thin inset edges whatever its number, and
      // replaces the left edge that the table rules may have set just before.
      if (NumberAttr(table, HTML_ATTRIBUTE_BORDER) != 0) {
        s_->borderTopWidth = s_->borderLeftWidth = s_->borderRightWidth = s_->borderBottomWidth = 1;
        s_->borderTopStyle = s_->borderLeftStyle = s_->borderRightStyle = s_->borderBottomStyle =
            CSS_KW_INSET;
      }
      const int32_t index = in_.host->GetCellColumn(e_);
      column = index >= 0 ? in_.host->GetColumnElement(table, index) : nullptr;
      if (in_.host->IsTableCellBox(e_)) CellAlign(table, column, index);
    }
    CellVerticalAlign(column);
  }

  void CellAlign(const MarkupNode* table, const MarkupNode* column, int32_t index) {
    // The cell's own align attribute ends the search even when its value is not a known alignment;
    // the column is not asked then.
    if (e_->HasAttribute(HTML_ATTRIBUTE_ALIGN, XML_NS_INDEX_HTML, false)) {
      const int32_t align = NumberAttr(e_, HTML_ATTRIBUTE_ALIGN);
      if (IsAlignment(align)) s_->textAlign = static_cast<int16_t>(align);
      return;
    }
    // In a WML document the table's align attribute is a string with one letter per column. A
    // column without a usable letter falls through to the column elements.
    if (in_.wml_document && table->HasAttribute(HTML_ATTRIBUTE_ALIGN, XML_NS_INDEX_HTML, false)) {
      const int32_t align = GetCellCharAlign(table, index);
      if (align != 0) {
        s_->textAlign = static_cast<int16_t>(align);
        return;
      }
    }
    int32_t align = NumberAttr(column, HTML_ATTRIBUTE_ALIGN);
    // The column group is asked only when the column itself names no valid alignment.
    if (!IsAlignment(align) && column && IsHtml(column->ParentNode(), HTML_ELEMENT_COLGROUP))
      align = NumberAttr(column->ParentNode(), HTML_ATTRIBUTE_ALIGN);
    if (IsAlignment(align)) s_->textAlign = static_cast<int16_t>(align);
  }

  void CellVerticalAlign(const MarkupNode* column) {
    // The cell's own valign is not applied here; it only keeps the inherited sources from being
    // consulted.
    if (e_->HasAttribute(HTML_ATTRIBUTE_VALIGN, XML_NS_INDEX_HTML, false)) return;
    const MarkupNode* row = IsHtml(e_->ParentNode(), HTML_ELEMENT_TR) ? e_->ParentNode() : nullptr;
    const MarkupNode* group = row && IsRowGroup(row->ParentNode()) ? row->ParentNode() : nullptr;
    const MarkupNode* colgroup = column && IsHtml(column->ParentNode(), HTML_ELEMENT_COLGROUP)
                                     ? column->ParentNode()
                                     : nullptr;
    // The table counts only as the direct parent of the row group, or of the row when there is no
    // group.
    const MarkupNode* above = group ? group->ParentNode() : row ? row->ParentNode() : nullptr;
    const MarkupNode* table = IsHtml(above, HTML_ELEMENT_TABLE) ? above : nullptr;
    // The nearest source wins, in the order row, row group, column, column group, table. Null
    // entries read as 0 and are passed over.
    for (const MarkupNode* source : {row, group, column, colgroup, table}) {
      const int32_t valign = NumberAttr(source, HTML_ATTRIBUTE_VALIGN);
      if (valign > 0 && valign <= INT16_MAX) {
        s_->verticalAlign = static_cast<int16_t>(valign);
        return;
      }
    }
    // A cell that layout made keeps the vertical alignment it came with when no source names one.
    if (!generated_) s_->verticalAlign = CSS_KW_MIDDLE;
  }

  void StepSize(bool smaller) {
    const FontFaceRegistry* fonts = in_.fonts;
    if (!fonts && FontsModule::Active()) fonts = FontsModule::Active()->Registry();
    // With no font registry to step through, the size stays as it is.
    if (!fonts) return;
    const int32_t px = RoundSixteenths(s_->fontSizeFixed);
    // The step works in whole pixels, so the size is rounded first and the result turned back into
    // sixteenths.
    SetRelativeSize(int64_t{fonts->StepFontSize(px, smaller)} * 16);
  }

  void SetRelativeSize(int64_t sixteenths) {
    int32_t minimum, maximum;
    ReadFontSizeLimits(&minimum, &maximum);
    // The upper limit is never below the lower one, as std::clamp requires: a minimum of 10 and a
    // maximum of 8 give 160 for both. The 64-bit arithmetic keeps large limits from overflowing
    // before Clamp16 narrows the result.
    const int64_t low = int64_t{minimum} * 16, high = std::max(int64_t{maximum} * 16, low);
    s_->fontSizeFixed = Clamp16(std::clamp(sixteenths, low, high));
    s_->keywordFontSize = 0;
    s_->fontSizeStep = 0;
    s_->layoutFlags |= CS::LAYOUT_FONT_SIZE_SET;
  }

  void Table() {
    if (generated_)
      s_->display =
          in_.parent && in_.parent->display == CSS_KW_INLINE ? CSS_KW_INLINE_TABLE : CSS_KW_TABLE;
    // In quirks mode a table does not take over text colour, line height and decoration from its
    // surroundings, so they are reset here.
    if (!in_.quirks) return;
    s_->layoutFlags &= ~CS::LAYOUT_DECORATION_INHERITED;
    s_->lineHeight = -1200;
    s_->overlineColor = s_->lineThroughColor = s_->underlineColor = CS::NO_COLOR;
    if (!in_.host) return;
    // The body's recorded colour is preferred, with -1 meaning that none was recorded.
    const int32_t body = in_.host->GetRecordedBodyColor();
    s_->color = body != -1 ? static_cast<uint32_t>(body) : in_.host->GetNormalTextColor();
  }

  const HtmlDefaultsInput& in_;
  CS* s_;
  MarkupNode* e_;
  int32_t type_;
  bool generated_;
};

}  // namespace

Status ApplyHtmlDefaults(const HtmlDefaultsInput& input) noexcept {
  ComputedStyle* style = input.style;
  MarkupNode* element = input.element;
  if (!style || !element) return STATUS_OK;
  const uint32_t ns = element->GetNamespaceType();
  if (ns == XML_NS_TYPE_SVG) {
    if (!input.host) return STATUS_OK;
    const Status status = input.host->ApplySvgPresentation(style, element);
    return status.IsError() ? status : STATUS_OK;
  }
  if (ns != XML_NS_TYPE_HTML && element->Type() != NODE_TYPE_ROOT) return STATUS_OK;
  // The size on entry is kept so that fontSize is recomputed only when a default changed the fine
  // size.
  const int16_t entry_size = style->fontSizeFixed;
  Defaults(input).Run();
  if (style->fontSizeFixed != entry_size)
    style->fontSize = static_cast<int16_t>(RoundSixteenths(style->fontSizeFixed));
  return STATUS_OK;
}

int32_t GetCellCharAlign(const MarkupNode* table, int32_t column) noexcept {
  if (!table || column < 0) return 0;
  TextBuffer buffer;
  const uni_char* text =
      table->GetAttributeAsString(HTML_ATTRIBUTE_ALIGN, XML_NS_INDEX_HTML, false, false, &buffer);
  if (!text) return 0;
  // Each earlier character is checked so that a short string is not read past its end. With the
  // text LCR, column 2 gives right, and column 3 meets the terminator and gives 0, as does any
  // letter other than a capital C, L or R.
  for (int32_t i = 0; i < column; ++i)
    if (!text[i]) return 0;
  switch (text[column]) {
    case u'C':
      return CSS_KW_CENTER;
    case u'L':
      return CSS_KW_LEFT;
    case u'R':
      return CSS_KW_RIGHT;
  }
  return 0;
}

Status CascadeNode::ApplyHtmlDefaults(ComputedStyle* style, MarkupNode* element,
                                      const ComputedStyle* parent_style, bool replaced,
                                      bool form_control, MarkupDocState* state) noexcept {
  StyleStepHost* host = GetStyleStepHost(state);
  HtmlDefaultsInput in;
  in.style = style;
  in.element = element;
  in.parent = parent_style;
  in.replaced = replaced;
  in.form_control = form_control;
  // Without a document state neither quirks nor WML behaviour is assumed.
  in.quirks = state && !state->StandardsMode();
  in.wml_document = state && state->IsWmlDocument();
  in.host = host;
  in.document = host ? host->GetCascadeDocument() : nullptr;
  // The leading colons reach the free function; the bare name would find this member instead.
  return ::ApplyHtmlDefaults(in);
}

int32_t CascadeNode::GetCellCharAlign(MarkupNode* table, int32_t column) noexcept {
  return ::GetCellCharAlign(table, column);
}
