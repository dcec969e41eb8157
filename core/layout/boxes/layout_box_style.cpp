// What boxes read of the computed style: the record's style during layout,
// border widths, width reports to a measuring container, and the base
// layout every box runs before its own.
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_store.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The four bits here are tested in layoutFlags, the two after them in styleFlags, so they must not
// be mixed. The width reports leave flagged margins out as well.
constexpr uint32_t DROP_MARGIN_LEFT = 1u << 16;
constexpr uint32_t DROP_PADDING_LEFT = 1u << 17;
constexpr uint32_t DROP_MARGIN_RIGHT = 1u << 18;
constexpr uint32_t DROP_PADDING_RIGHT = 1u << 19;
constexpr uint32_t DROP_MIN_WIDTH = 1u << 6;
constexpr uint32_t DROP_MAX_WIDTH = 1u << 7;
// The display group's "IFrames".
constexpr int32_t DISPLAY_PREF_IFRAMES = 14;
// Float flag bit 17: the float stands on the left.
constexpr uint32_t FLOAT_LEFT = 1u << 17;

ComputedStyle* StyleOf(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

ComputedStyle* RecordStyle(const LayoutRecord* record) noexcept {
  return record ? StyleOf(record->GetCascadeNode()) : nullptr;
}

// Percentages are stored negated: -50 is 50 per cent. Values from zero up and the three lowest,
// -32768 to -32766, are no percentages.
bool IsPercentageWidth(int16_t width) noexcept { return width >= -32765 && width <= -1; }

// Rounds up when x is not negative: 7 over 2 gives (7 + 1) / 2 = 4. The divisor must be above
// zero.
int32_t DivideUp(int64_t x, int64_t d) noexcept { return static_cast<int32_t>((x + d - 1) / d); }

// The box width that gives a content width w under a width of p per cent.
int32_t PercentageBoxWidth(int32_t w, const ComputedStyle& style) noexcept {
  const int32_t p = -style.width;
  int64_t e = 0;
  int64_t d = 0;
  const int64_t margins = int64_t(style.marginLeft) + style.marginRight;
  if (style.boxSizing == CSS_KW_CONTENT_BOX) {
    // With content-box sizing the percentage covers the content alone, so borders and paddings
    // leave w and join the margins in the remaining 100 - p per cent. With w 120, s 20, margins 10
    // and p 50, e is 100 * 100 / 50 = 200 and d is 30 * 100 / 50 = 60.
    const uint16_t s = static_cast<uint16_t>(style.borderLeftWidth + style.borderRightWidth +
                                             style.paddingLeft + style.paddingRight);
    e = DivideUp((int64_t(w) - s) * 100, p);
    if (p < 100) d = DivideUp((margins + s) * 100, 100 - p);
  } else {
    e = DivideUp(int64_t(w) * 100, p);
    // From 100 per cent up nothing remains for the margins and the divisor would not be positive,
    // so d stays 0.
    if (p < 100) d = DivideUp(margins * 100, 100 - p);
  }
  // Both parts must fit, so the larger wins: in a border box with w 10, margins 30 and p 50, e is
  // 20 and d is 60, which gives 60. The result is held between 0 and 32767.
  const int64_t result = d > e ? d : e;
  return result < 0 ? 0 : result > 32767 ? 32767 : static_cast<int32_t>(result);
}

bool ShowsInlineFrames() noexcept {
  PrefModule* prefs = PrefModule::Current();
  PrefGroup* display =
      prefs && prefs->Store() ? prefs->Store()->Group(PREF_GROUP_DISPLAY) : nullptr;
  return display && display->GetInt(DISPLAY_PREF_IFRAMES) != 0;
}

// Laid out as a replaced or form element by its type.
bool IsReplacedType(const MarkupNode* element) noexcept {
  switch (element->Type()) {
    case HTML_ELEMENT_IMG:
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_CANVAS:
    case HTML_ELEMENT_APPLET:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_TEXTAREA:
      return true;
    case HTML_ELEMENT_IFRAME:
      // With inline frames off, or no preferences to ask, an iframe is an ordinary element here.
      return ShowsInlineFrames();
    default:
      return false;
  }
}

void SetAutoSize(ComputedStyle* style) noexcept {
  style->width = ComputedStyle::AUTO_16;
  style->height = ComputedStyle::AUTO_32;
}

}  // namespace

// A missing cascade, style or element changes nothing and lets layout go on; LAYOUT_ABORT comes
// only from a failed EnsureOwnStyle. That call precedes every style write, since GetStyle may
// return a style that is not the node's own copy.
int32_t BaseLayout(LayoutNode* box, CascadeNode* node, LayoutContext* context) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  ComputedStyle* style = StyleOf(node);
  MarkupNode* element = box->GetElement();
  if (!cascade || !style || !element) return LAYOUT_CONTINUE;

  if (box->HasContent() && cascade->DependsOnMeasuringContainer(node)) {
    style = cascade->EnsureOwnStyle(node);
    if (!style) return LAYOUT_ABORT;
    if (style->layoutFlags & DROP_MARGIN_LEFT) style->marginLeft = 0;
    if (style->layoutFlags & DROP_MARGIN_RIGHT) style->marginRight = 0;
    if (style->layoutFlags & DROP_PADDING_LEFT) style->paddingLeft = 0;
    if (style->layoutFlags & DROP_PADDING_RIGHT) style->paddingRight = 0;
    if (style->styleFlags & DROP_MIN_WIDTH) style->minWidth = 0;
    if (style->styleFlags & DROP_MAX_WIDTH) style->maxWidth = -1;
    if (BoxContent* content = box->GetContent()) content->ResetMinMaxWidths();
  }

  if ((style->textDecoration & ComputedStyle::DECORATION_BLINK) && context) {
    // The mark climbs from the context's document through every enclosing one.
    for (LayoutPageDocument* document = context->document; document;
         document = document->GetParentDocument()) {
      document->SetBlinking();
    }
  }

  if (element->GeneratedKind() == MarkupNode::GENERATED_FIRST_LINE) {
    style = cascade->EnsureOwnStyle(node);
    if (!style) return LAYOUT_ABORT;
    // A marquee's first line gets automatic sizes and keeps its own limits. Any other takes size
    // and limits from the node before it in the cascade, or keeps its own values when that node
    // has no style.
    if (element->IsType(HTML_ELEMENT_MARQUEE, XML_NS_TYPE_HTML)) {
      SetAutoSize(style);
    } else if (const ComputedStyle* parent = StyleOf(node->Previous())) {
      style->width = parent->width;
      style->height = parent->height;
      style->minWidth = parent->minWidth;
      style->maxWidth = parent->maxWidth;
      style->minHeight = parent->minHeight;
      style->maxHeight = parent->maxHeight;
    }
    return LAYOUT_CONTINUE;
  }

  const bool generated_part =
      element->HasState(MarkupNode::STATE_AFTER_RULE | MarkupNode::STATE_BEFORE_RULE);
  // An HTML element of a replaced type that carries a before or after state, is not itself a
  // generated node and has no content in its style loses its sizes and limits: a width of 200 on
  // such an img becomes automatic.
  if (element->GeneratedKind() == MarkupNode::GENERATED_NONE && generated_part &&
      element->GetNamespaceType() == XML_NS_TYPE_HTML && !style->content &&
      IsReplacedType(element)) {
    style = cascade->EnsureOwnStyle(node);
    if (!style) return LAYOUT_ABORT;
    style->minWidth = 0;
    style->maxWidth = -1;
    style->minHeight = 0;
    style->maxHeight = -1;
    SetAutoSize(style);
  }
  return LAYOUT_CONTINUE;
}

int32_t LayoutBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* /*resume*/,
                          int32_t /*resume_value*/) noexcept {
  return BaseLayout(this, node, context);
}

ComputedStyle* LayoutBox::GetLayoutStyle() const noexcept { return RecordStyle(GetLayoutRecord()); }

int32_t LayoutBox::GetRecordBorderLeft() const noexcept {
  const ComputedStyle* style = GetLayoutStyle();
  return style ? style->borderLeftWidth : 0;
}

int32_t LayoutBox::GetRecordBorderRight() const noexcept {
  const ComputedStyle* style = GetLayoutStyle();
  // Right and bottom give -1 without a style, while left and top give 0, so only the first two
  // tell a missing style from a border of no width.
  return style ? style->borderRightWidth : -1;
}

int32_t LayoutBox::GetRecordBorderTop() const noexcept {
  const ComputedStyle* style = GetLayoutStyle();
  return style ? style->borderTopWidth : 0;
}

int32_t LayoutBox::GetRecordBorderBottom() const noexcept {
  const ComputedStyle* style = GetLayoutStyle();
  return style ? style->borderBottomWidth : -1;
}

// Reads the style passed in, not the record's, and does not test it: style and the four outputs
// must be non-null. The outputs run top, left, right, bottom.
void LayoutBox::GetBorderWidths(const ComputedStyle* style, int32_t* top, int32_t* left,
                                int32_t* right, int32_t* bottom) const noexcept {
  *top = style->borderTopWidth;
  *left = style->borderLeftWidth;
  *right = style->borderRightWidth;
  *bottom = style->borderBottomWidth;
}

// In which, the value 1 selects minimum and maximum, 2 selects extra, and 3 sends both. Without a
// record, style or container nothing is sent.
void LayoutBox::ReportContentWidths(LayoutContext* context, int32_t which, int32_t minimum,
                                    int32_t maximum, int32_t /*offset*/, int32_t extra) noexcept {
  const LayoutRecord* record = GetLayoutRecord();
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = RecordStyle(record);
  ContainerContent* container =
      cascade && record ? cascade->GetContainer(record->GetCascadeNode()) : nullptr;
  if (!style || !container) return;

  int32_t g = 0;
  if (!(style->layoutFlags & DROP_MARGIN_LEFT)) g += style->marginLeft;
  if (!(style->layoutFlags & DROP_MARGIN_RIGHT)) g += style->marginRight;

  // A percentage has no settled base while the container measures, so the sum is turned round to
  // find the container width that would fit the content. PercentageBoxWidth counts the margins
  // itself, so g is not added here.
  if (container->IsMeasuring() && IsPercentageWidth(style->width) && GetContainerContent()) {
    if (which & 1) {
      minimum = PercentageBoxWidth(minimum, *style);
      maximum = PercentageBoxWidth(maximum, *style);
    }
    if (which & 2) extra = PercentageBoxWidth(extra, *style);
  } else {
    // Negative margins cannot take a width below zero: with g at -30, 20 gives 0 and 50 gives 20.
    auto with_margins = [g](int32_t value) { return value > -g ? value + g : 0; };
    minimum = with_margins(minimum);
    maximum = with_margins(maximum);
    extra = with_margins(extra);
  }

  if (which & 1) {
    if (IsFloat()) {
      const auto* block = dynamic_cast<const FloatBox*>(this);
      // A float that is not a FloatBox leaves block null and counts as standing on the right.
      const bool left = block && (block->GetFloatFlags() & FLOAT_LEFT);
      container->AddLineWidths(context, which, minimum, minimum, maximum, true, left);
    } else {
      container->AddChildWidths(minimum, minimum, maximum);
    }
  }
  if (which & 2) container->AddExtraWidth(extra);
}

void LayoutBox::ReportMeasuredWidth(LayoutContext* context, int32_t width) noexcept {
  const LayoutRecord* record = GetLayoutRecord();
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = RecordStyle(record);
  ContainerContent* container =
      cascade && record ? cascade->GetContainer(record->GetCascadeNode()) : nullptr;
  // A percentage of the width being found says nothing of it.
  if (!style || !container || IsPercentageWidth(style->width)) return;
  // An inline block is counted by the line it ends on, beside that line's
  // floats: reported now, it took the floats beside a line it may not fit.
  if (IsInlineBlock()) return;
  int32_t g = 0;
  if (!(style->layoutFlags & DROP_MARGIN_LEFT)) g += style->marginLeft;
  if (!(style->layoutFlags & DROP_MARGIN_RIGHT)) g += style->marginRight;
  // With margins of 10 and -30, g is -20: a width of 100 is reported as 80, and one of 20 as 0.
  container->ApplyMeasuredWidth(context, width > -g ? width + g : 0);
}
