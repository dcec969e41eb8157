/*
 * Lays out and paints a button whose face is drawn by a widget obtained from a factory. Layout
 * picks shrink-to-fit or block layout from the style's width, and LayoutChildren creates the
 * widget when first needed, then leaves the children to the shrink-to-fit base. PaintFace
 * positions the widget and records the button's origin, which HandleFacePointer later uses to
 * convert pointer positions. Painting therefore has to come before pointer handling for the
 * coordinates to match.
 */
#include "core/base/memory/doc_memory_budget.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

ContentButtonFace::~ContentButtonFace() = default;
ContentScrollbar::~ContentScrollbar() = default;
ScrollbarListener::~ScrollbarListener() = default;
ContentWidgetFactory::~ContentWidgetFactory() = default;

namespace {
// Null until Install is called. Install only stores the pointer: it neither takes ownership nor
// deletes the factory it replaces.
ContentWidgetFactory* g_widget_factory = nullptr;
}  // namespace

ContentWidgetFactory* ContentWidgetFactory::Current() noexcept { return g_widget_factory; }

void ContentWidgetFactory::Install(ContentWidgetFactory* factory) noexcept {
  g_widget_factory = factory;
}

// The widget goes back to the factory that made it, so that factory must outlive the button. The
// budget drops by the size saved at creation, which keeps both sides equal even if the widget
// would now report another size.
ButtonContent::~ButtonContent() {
  if (widget_) {
    factory_->Delete(widget_);
    DocMemoryBudget::DecreaseUsed(static_cast<int32_t>(widget_size_));
    widget_ = nullptr;
  }
}

int32_t ButtonContent::Layout(CascadeNode* node, LayoutContext* context) noexcept {
  const ComputedStyle* style = Style();
  if (!style) return CONTENT_STOP;
  const bool automatic = style->width == ComputedStyle::AUTO_16;
  // The flag is rewritten on every layout, so a width changed from automatic to fixed clears it
  // and IsShrinkToFit follows the latest style.
  button_word_ = automatic ? button_word_ | BUTTON_AUTO_WIDTH : button_word_ & ~BUTTON_AUTO_WIDTH;
  return automatic ? ShrinkToFitLayout(node, context) : BlockLayout(node, context);
}

bool ButtonContent::IsShrinkToFit(bool only_when_auto) const noexcept {
  return (button_word_ & BUTTON_AUTO_WIDTH) && ShrinkToFitContent::IsShrinkToFit(only_when_auto);
}

int32_t ButtonContent::LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                                      int32_t position) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  if (!side || !style) return LAYOUT_ABORT;
  if (!widget_ && !widget_tried_) {
    // Marked before the factory is asked, so a box side that has none is not asked again and the
    // button goes on without a widget.
    widget_tried_ = true;
    if (ContentWidgetFactory* factory = side->GetWidgetFactory()) {
      widget_ = factory->MakeButton();
      factory_ = factory;
      // Without memory for the face the layout stops; the next try makes
      // it again.
      if (!widget_) {
        widget_tried_ = false;
        return CONTENT_STOP;
      }
      widget_size_ = widget_->GetBudgetSize();
      DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(widget_size_), false);
    }
  }
  // Passed on each layout, not just at creation, so that changed padding reaches an existing
  // widget.
  if (widget_) {
    widget_->SetInnerPadding(style->paddingLeft, style->paddingTop, style->paddingRight,
                             style->paddingBottom);
  }
  return ShrinkToFitContent::LayoutChildren(node, context, start, position);
}

void ButtonContent::Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept {
  // The pressed state is read once, so the shift by 1, 1 that moves the content with the face is
  // undone exactly, even if the widget's state changes during the traversal.
  const bool pressed = widget_ && widget_->IsPressed() && !widget_->IsDisabled();
  if (pressed) traversal->Translate(1, 1);
  ShrinkToFitContent::Traverse(traversal, node);
  if (pressed) traversal->Translate(-1, -1);
}

void ButtonContent::PaintFace(const ComputedStyle* walk_style) noexcept {
  ContentBoxSide* side = Side();
  // The walk's style serves only when the box has none of its own.
  const ComputedStyle* style = Style() ? Style() : walk_style;
  if (!widget_ || !side || !style) return;
  ButtonFaceLook look;
  look.background = style->backgroundColor;
  MarkupNode* element = side->GetElement();
  look.enabled =
      !element || !element->HasAttribute(HTML_ATTRIBUTE_DISABLED, XML_NS_INDEX_HTML, false);
  side->GetViewPosition(&look.x, &look.y);
  // Saved before the border is taken off, so pointer positions count from the outer corner of the
  // box, not from the widget's inset one.
  document_x_ = look.x;
  document_y_ = look.y;
  look.width = GetWidth();
  look.height = GetHeight();
  const int32_t left = content_extras::Border(style->borderLeftWidth, style->borderLeftStyle);
  const int32_t top = content_extras::Border(style->borderTopWidth, style->borderTopStyle);
  const int32_t right = content_extras::Border(style->borderRightWidth, style->borderRightStyle);
  const int32_t bottom = content_extras::Border(style->borderBottomWidth, style->borderBottomStyle);
  // The element's own border stands in for the widget's; the control's
  // automatic border is the widget's to draw.
  look.page_border =
      style->borderLeftStyle != CSS_KW_AUTO || style->borderTopStyle != CSS_KW_AUTO ||
      style->borderRightStyle != CSS_KW_AUTO || style->borderBottomStyle != CSS_KW_AUTO;
  // One side with a style other than auto is enough. With borders of 2 all round, a 100 by 30
  // button at 10, 10 gives the widget 96 by 26 at 12, 12.
  if (look.page_border && left + top + right + bottom > 0) {
    look.x += left;
    look.y += top;
    look.width -= left + right;
    look.height -= top + bottom;
  }
  // While the pointer is captured elsewhere the widget still follows the box's position and size,
  // but it is not painted.
  if (side->IsPointerCapturedElsewhere()) {
    widget_->Place(look.x, look.y, look.width, look.height);
    return;
  }
  side->GetButtonFaceLook(&look);
  widget_->Place(look.x, look.y, look.width, look.height);
  widget_->Paint(look);
}

// With the origin last recorded at 40, 100, an event at 45, 108 reaches the widget as 5, 8.
// Without a widget the event counts as not handled.
bool ButtonContent::HandleFacePointer(int32_t event, int32_t x, int32_t y) noexcept {
  return widget_ && widget_->HandlePointer(event, x - document_x_, y - document_y_);
}
