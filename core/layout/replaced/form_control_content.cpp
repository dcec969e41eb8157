/*
 * Ties a layout box to a form widget and moves the field's value between the element and that
 * widget. Layout adopts or makes the binding, GetIntrinsicSize asks it for a size,
 * SetBorderBoxSize hands the final size back, and Paint supplies the widget view the value may
 * still be waiting for. Subclasses take part through MakeBinding, Fits and OnBindingAttached. The
 * element's FieldValue carries a parked binding from one box to the next, so the old box must park
 * before the new one adopts. A select also keeps an option array whose order its widget rows
 * follow.
 */
#include "core/layout/replaced/form_control_content.h"

#include <algorithm>
#include <new>

#include "core/base/language/language_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/string_ids.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/select_binding_maker.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/text/layout_view.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/host/widget_view.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Borrowed, and null until a host is installed, so readers have to test it.
FormControlHost* g_form_control_host = nullptr;

bool IsHtml(const MarkupNode* node, int32_t type) {
  return node != nullptr && node->Type() == type && node->NamespaceIndex() == XML_NS_INDEX_HTML;
}

bool HasHtmlAttribute(const MarkupNode* element, int32_t code) {
  return element != nullptr && element->HasAttribute(code, XML_NS_INDEX_HTML, false);
}

// The fallback stands in only for an absent attribute. GetAttribute returns the number inside a
// pointer-sized value, hence the two casts.
int32_t HtmlNumber(const MarkupNode* element, int32_t code, int32_t fallback) {
  if (!HasHtmlAttribute(element, code)) return fallback;
  return static_cast<int32_t>(
      static_cast<intptr_t>(element->GetAttribute(code, ATTR_NUMBER, 0, XML_NS_INDEX_HTML, false)));
}

const uni_char* HtmlString(const MarkupNode* element, int32_t code) {
  return reinterpret_cast<const uni_char*>(element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

// The layout's measuring view and the page's faces, as a binding asks;
// with a label record, a string measured before in the same font and view
// is answered from it.
class ContextControlView final : public FormControlView {
 public:
  explicit ContextControlView(LayoutView* view, MeasuredLabel* label = nullptr)
      : view_(view), label_(label) {}
  int32_t GetStringWidth(const ComputedStyle& style, const uni_char* text, int32_t length) override {
    // Without a view the width is an estimate: 5 characters at an average width of 7 give 35. It
    // returns before Remember, so an estimate never ends up in the label record.
    if (view_ == nullptr) return length * style.fontAverageCharWidth;
    if (label_ && label_->Matches(style, view_, text, length)) return label_->width;
    // The view measures in the font it currently holds, so the style's font has to be applied
    // before the text is measured.
    style.ApplyFontToView(view_);
    const int32_t width = view_->GetTextWidth(text, length, 0);
    if (label_) label_->Remember(style, view_, text, length, width);
    return width;
  }
  const FontInfo* GetFontInfo(int32_t font_number) override {
    FormControlHost* host = FormControlHost::Current();
    return host != nullptr ? host->GetFontInfo(font_number) : nullptr;
  }

 private:
  LayoutView* view_;
  MeasuredLabel* label_;
};

// Answers 0 for a type without a default label, which makes InputContent::MakeBinding skip the
// language lookup.
int32_t ButtonLabelId(int32_t input_type) {
  switch (input_type) {
    case FORM_INPUT_SUBMIT: return STR_FORM_SUBMIT_LABEL;
    case FORM_INPUT_RESET: return STR_FORM_RESET_LABEL;
    case FORM_INPUT_ADD: return STR_FORM_ADD_LABEL;
    case FORM_INPUT_REMOVE: return STR_FORM_REMOVE_LABEL;
    case FORM_INPUT_MOVE_UP: return STR_FORM_MOVE_UP_LABEL;
    case FORM_INPUT_MOVE_DOWN: return STR_FORM_MOVE_DOWN_LABEL;
    default: return 0;
  }
}

int32_t CssBorderX(const ComputedStyle& s) {
  return content_extras::Border(s.borderLeftWidth, s.borderLeftStyle) +
         content_extras::Border(s.borderRightWidth, s.borderRightStyle);
}

int32_t CssBorderY(const ComputedStyle& s) {
  return content_extras::Border(s.borderTopWidth, s.borderTopStyle) +
         content_extras::Border(s.borderBottomWidth, s.borderBottomStyle);
}

}  // namespace

namespace {

// What the view's measuring depends on besides the text.
void FontKey(const ComputedStyle& style, LayoutView* view, int32_t key[7]) {
  // Two keys are only compared with each other, so the order is free, but Matches and Remember
  // must both build them here. A further property that changes text widths belongs in this list,
  // with the 7 raised here, in Matches and in MeasuredLabel::font. The text scale is included
  // because it can change while the view stays the same.
  const int32_t fields[7] = {style.fontNumber, style.fontSize,    style.fontWeight,
                             style.fontStyle,  style.fontVariant, style.letterSpacing,
                             view->GetTextScale()};
  std::copy(fields, fields + 7, key);
}

}  // namespace

bool MeasuredLabel::Matches(const ComputedStyle& style, LayoutView* view, const uni_char* text,
                            int32_t length) const noexcept {
  // The length is compared before the characters, since std::equal reads `length` units from the
  // stored label and would run past a shorter one.
  if (width < 0 || view != measured_in || label.Length() != length ||
      !std::equal(text, text + length, label.CStr())) {
    return false;
  }
  int32_t key[7];
  FontKey(style, view, key);
  return std::equal(key, key + 7, font);
}

void MeasuredLabel::Remember(const ComputedStyle& style, LayoutView* view, const uni_char* text,
                             int32_t length, int32_t measured) noexcept {
  // The record is invalid while it is rewritten. The width is set last, so a failed Set cannot
  // leave an old width beside a new label.
  width = -1;
  // Out of memory only costs measuring again next time.
  if (label.Set(text, length).IsError()) return;
  measured_in = view;
  FontKey(style, view, font);
  width = measured;
}

FormControlHost::~FormControlHost() = default;
FormControlHost* FormControlHost::Current() noexcept { return g_form_control_host; }
void FormControlHost::Install(FormControlHost* host) noexcept { g_form_control_host = host; }

FormControlContent::~FormControlContent() { DeleteWidget(); }

// Goes up one level at most: an element whose Origin() is 4 is represented by its parent, and
// attributes, input type and value are then read from that parent.
MarkupNode* FormControlContent::FormElement() const noexcept {
  MarkupNode* element = Element();
  if (element != nullptr && element->Origin() == 4) element = element->ParentNode();
  return element;
}

const ComputedStyle* FormControlContent::OwnStyle() const noexcept {
  ContentBoxSide* side = GetBoxSide();
  return side ? side->GetStyle() : nullptr;
}

// Everything but an HTML checkbox or radio input counts as editable, selects and buttons included;
// no element at all does not. ComputeBaseline uses the answer to choose between a text baseline
// and the bottom edge.
bool FormControlContent::HasEditableText() const noexcept {
  MarkupNode* element = FormElement();
  if (!IsHtml(element, HTML_ELEMENT_INPUT)) return element != nullptr;
  const int32_t type = element->GetInputType();
  return type != FORM_INPUT_CHECKBOX && type != FORM_INPUT_RADIO;
}

void FormControlContent::AttachToValue() noexcept {
  // Widgets measure their text through their view: without one the value
  // stays in the element until the first paint gives it.
  FormControlHost* host = FormControlHost::Current();
  WidgetView* view = host != nullptr ? host->GetPaintingWidgetView() : nullptr;
  UiControl* widget = widget_ ? widget_->GetWidget() : nullptr;
  if (widget == nullptr) return;
  // A widget that already has a view keeps it. One without takes the view of the paint in
  // progress; outside a paint the push is put off and attach_pending_ makes Paint call this again.
  if (widget->GetView() == nullptr) {
    if (view == nullptr) {
      attach_pending_ = true;
      return;
    }
    widget->SetDocumentView(view);
  }
  attach_pending_ = false;
  if (FieldValue* value = FieldValue::Of(FormElement())) (void)value->PushToWidget(widget_.get());
}

// The IsInWidget test matters because Layout runs Deactivate and then DeleteWidget, which both
// come through here: a value that is already back in the element must not be pulled again.
void FormControlContent::DetachFromValue() noexcept {
  FieldValue* value = FieldValue::Of(FormElement());
  if (value != nullptr && value->IsInWidget() && widget_) value->PullFromWidget(widget_.get());
}

void FormControlContent::DeleteWidget() noexcept {
  if (!widget_) return;
  // Pulling the value reads the live binding, so it has to happen before the reset frees it.
  DetachFromValue();
  widget_.reset();
}

bool FormControlContent::Fits(FormWidgetBinding*) noexcept { return true; }

void FormControlContent::AdoptWidget() noexcept {
  if (widget_) return;
  FieldValue* value = FieldValue::Of(FormElement());
  if (value == nullptr || value->GetParkedBinding() == nullptr) return;
  Own<FieldValueBinding> parked = value->TakeParkedBinding();
  // The downcast relies on what ParkWidget stores: it parks a FormWidgetBinding under its base
  // type. `parked` still owns the binding here, so the early return for a misfit also frees it.
  auto* binding = static_cast<FormWidgetBinding*>(parked.get());
  if (!Fits(binding)) {
    // The value goes back to the element before the widget goes.
    if (value->IsInWidget()) value->PullFromWidget(binding);
    return;
  }
  // Ownership leaves `parked` before widget_ takes it, so the binding has one owner and is not
  // freed at the end of the scope.
  parked.release();
  widget_.reset(binding);
  widget_->SetDetached(false);
  OnBindingAttached(true);
}

// The value is deliberately not pulled here: it stays in the widget and travels with it to the
// next box. Without a FieldValue there is nowhere to park, and the widget stays with this content.
void FormControlContent::ParkWidget() noexcept {
  FieldValue* value = FieldValue::Of(FormElement());
  if (!widget_ || value == nullptr) return;
  widget_->SetDetached(true);
  value->ParkBinding(Own<FieldValueBinding>(widget_.release()));
}

void FormControlContent::PrepareRebuild(LayoutPageDocument*) noexcept { ParkWidget(); }

int32_t FormControlContent::Activate(LayoutPageDocument*) noexcept {
  if (widget_) AttachToValue();
  return 0;
}

// Returns the value but keeps the widget, which a later Activate can attach again. A pending
// recreate request is dropped as well.
void FormControlContent::Deactivate(LayoutPageDocument*) noexcept {
  DetachFromValue();
  recreate_ = 0;
}

void* FormControlContent::GetFormWidget(LayoutContext*, int32_t) noexcept { return widget_.get(); }

Status FormControlContent::CreateWidget(LayoutContext* context, int32_t width, int32_t height) noexcept {
  return CreateWidgetWithStyle(context, width, height, OwnStyle());
}

Status FormControlContent::CreateWidgetWithStyle(LayoutContext* context, int32_t width, int32_t height,
                                                 const ComputedStyle* style) noexcept {
  // Repeated calls are harmless: an existing widget is kept, whatever size or style is passed.
  if (widget_) return STATUS_OK;
  AdoptWidget();
  if (widget_) {
    // An adopted widget was set up for the previous box, so it is given the present style before
    // the value is attached.
    if (style != nullptr) {
      ContextControlView view(context ? context->view : nullptr);
      widget_->SetUpWidget(*style, &view);
    }
    AttachToValue();
    return STATUS_OK;
  }
  if (style == nullptr || FormElement() == nullptr) return STATUS_OK;
  ContextControlView view(context ? context->view : nullptr);
  Own<FormWidgetBinding> made;
  const Status status = MakeBinding(*style, &view, width, height, &made);
  // Only lack of memory is reported. After any other outcome without a binding the content goes on
  // with no widget and answers OK, so callers must test widget_ and not just the status.
  if (status == STATUS_NO_MEMORY) return status;
  if (!made) return STATUS_OK;
  widget_ = std::move(made);
  // This comes before AttachToValue so that a select has its rows by the time the value is pushed
  // into the widget.
  OnBindingAttached(false);
  AttachToValue();
  return STATUS_OK;
}

Status FormControlContent::GetIntrinsicSize(CascadeNode*, LayoutContext* context, int16_t* width,
                                            int32_t* height, int32_t* ratio) noexcept {
  *width = 0;
  *height = 0;
  *ratio = 0;
  const ComputedStyle* style = OwnStyle();
  MarkupNode* element = FormElement();
  // The results were zeroed above, so a missing widget, style or element yields a size of 0 by 0
  // with an OK status.
  if (!widget_ || style == nullptr || element == nullptr) return STATUS_OK;
  const bool button =
      IsHtml(element, HTML_ELEMENT_INPUT) && IsButtonInputType(element->GetInputType());
  // Only button inputs use the label record, as it remembers a single string. Other controls
  // measure afresh each time.
  ContextControlView view(context ? context->view : nullptr, button ? &measured_label_ : nullptr);
  int32_t w = 0, h = 0;
  widget_->ComputePreferredSize(&w, &h, HtmlNumber(element, HTML_ATTRIBUTE_COLS, 0),
                                HtmlNumber(element, HTML_ATTRIBUTE_ROWS, 0),
                                IsHtml(element, HTML_ELEMENT_SELECT) ? SelectContent::RowsFor(element)
                                                                     : HtmlNumber(element, HTML_ATTRIBUTE_SIZE, 0),
                                *style, &view);
  // The widget's size holds its frame; the layout adds paddings and the
  // CSS borders the widget frame stands for.
  const int32_t pad_x = std::max<int32_t>(style->paddingLeft, 0) + std::max<int32_t>(style->paddingRight, 0);
  const int32_t pad_y = std::max<int32_t>(style->paddingTop, 0) + std::max<int32_t>(style->paddingBottom, 0);
  // Each amount is taken off only if something remains: a width of 100 with 4 of padding on both
  // sides becomes 92, while a width of 6 stays 6 instead of turning negative. The borders below
  // follow the same rule.
  if (pad_x < w) w -= pad_x;
  if (pad_y < h) h -= pad_y;
  // With a page border the widget sits inside the CSS border, so its preferred size contains no
  // border to take off.
  if (!FormWidgetBinding::UsesPageBorder(*style, widget_->GetInputType())) {
    if (CssBorderX(*style) < w) w -= CssBorderX(*style);
    if (CssBorderY(*style) < h) h -= CssBorderY(*style);
  }
  *width = static_cast<int16_t>(std::clamp(w, 0, 32767));
  *height = std::clamp(h, 0, 32767);
  return STATUS_OK;
}

int32_t FormControlContent::SetBorderBoxSize(CascadeNode* node, LayoutContext* context, int32_t width,
                                             int32_t height) noexcept {
  const int32_t answer = ReplacedContent::SetBorderBoxSize(node, context, width, height);
  if (answer < 0) return answer;
  const ComputedStyle* style = OwnStyle();
  if (widget_ && style != nullptr) {
    // When the page draws the border, the widget gets only the space inside it: a box 100 wide
    // with borders of 2 on each side gives a widget of 96, which Paint then shifts right by 2.
    const bool page_border = FormWidgetBinding::UsesPageBorder(*style, widget_->GetInputType());
    widget_->SetSize(GetWidth() - (page_border ? CssBorderX(*style) : 0),
                     GetHeight() - (page_border ? CssBorderY(*style) : 0));
  }
  // A baseline_ of 0 doubles as "not computed yet", so it is worked out here even when the base
  // class does not answer CONTENT_STOP.
  if (answer == CONTENT_STOP || baseline_ == 0) {
    if (style != nullptr) ComputeBaseline(*style, GetHeight());
  }
  return answer;
}

void FormControlContent::ComputeBaseline(const ComputedStyle& style, int32_t height) noexcept {
  if (!HasEditableText()) {
    // Checkboxes and radios stand on the line with their bottom edge. The clamp keeps the value
    // within the int16_t field.
    baseline_ = static_cast<int16_t>(std::clamp(height, 0, 32767));
    return;
  }
  const int32_t descent = style.fontDescent;
  int32_t baseline = 0;
  const MarkupNode* element = FormElement();
  const int32_t margin_bottom = 0;
  if (IsHtml(element, HTML_ELEMENT_SELECT) || IsHtml(element, HTML_ELEMENT_TEXTAREA) ||
      IsHtml(element, HTML_ELEMENT_KEYGEN)) {
    // The text baseline is counted up from the bottom edge: a height of 60 with descent 4, bottom
    // border 1 and bottom padding 2 gives 53.
    baseline = height + margin_bottom - descent - content_extras::Border(style.borderBottomWidth, style.borderBottomStyle) -
               std::max<int32_t>(style.paddingBottom, 0);
  } else {
    // One line of text centred in the box: height 24 with ascent 12 and descent 4 gives (12 + 24 +
    // 4) / 2 - 4 = 16, which is 4 of free space above the text plus the ascent.
    baseline = margin_bottom + (style.fontAscent + height + descent) / 2 - descent;
  }
  baseline_ = static_cast<int16_t>(std::clamp(baseline, 0, 32767));
}

int32_t FormControlContent::Layout(CascadeNode* node, LayoutContext* context) noexcept {
  // Deactivate is virtual and clears recreate_, so the request is served once. It also returns the
  // value to the element, from where the new widget made below receives it. An input has already
  // dropped its widget there, and DeleteWidget then does nothing.
  if (recreate_) {
    Deactivate(context ? context->document : nullptr);
    DeleteWidget();
  }
  // The size is passed as 0 by 0 because the box has none yet; SetBorderBoxSize sizes the widget
  // later. Only lack of memory stops the layout, and a content without a widget is still laid out.
  if (!widget_ && CreateWidget(context, 0, 0) == STATUS_NO_MEMORY) return -2;
  if (const ComputedStyle* style = OwnStyle()) {
    // A maximum of -1 stands for no limit.
    SetWidthLimits(style->minWidth, style->HasMaxWidth() ? style->maxWidth : -1);
  }
  return ReplacedContent::Layout(node, context);
}

int32_t FormControlContent::Paint(BoxTraversal* traversal, CascadeNode* node) noexcept {
  const ComputedStyle* style = OwnStyle();
  // Outside a pass the box keeps no record: the walk's node has the style.
  if (style == nullptr) {
    LayoutCascade* cascade = LayoutCascade::Current();
    style = cascade && node ? cascade->GetStyle(node) : nullptr;
  }
  if (style == nullptr) return 0;
  // A box can reach painting without a widget, for example an input after Deactivate. One is made
  // here with a null context, so any text measured through its view gets the average-width
  // estimate.
  if (!widget_) {
    const bool page_border = FormWidgetBinding::UsesPageBorder(*style, 0);
    const Status status = CreateWidgetWithStyle(nullptr, GetWidth() - (page_border ? CssBorderX(*style) : 0),
                                                GetHeight() - (page_border ? CssBorderY(*style) : 0), style);
    if (status == STATUS_NO_MEMORY) return -2;
    if (!widget_) return 0;
    widget_->SetSize(GetWidth(), GetHeight());
  }
  FormControlHost* host = FormControlHost::Current();
  WidgetView* view = host != nullptr ? host->GetPaintingWidgetView() : nullptr;
  // Without a view to paint into, nothing is drawn and the answer is 0, not an error. Past this
  // point host is known to be non-null, because the view came from it.
  if (view == nullptr) return 0;
  host->AttachBinding(widget_.get());
  ContextControlView faces(nullptr);
  widget_->ApplyFont(*style, &faces);
  // A view is now available, so a value held back by AttachToValue goes into the widget before it
  // is drawn.
  if (attach_pending_) AttachToValue();
  const bool page_border = FormWidgetBinding::UsesPageBorder(*style, widget_->GetInputType());
  // The traversal's translation is the corner of the border box; a border drawn by the page moves
  // the widget inward by its left and top widths.
  const int32_t x = traversal->GetTranslationX() +
                    (page_border ? content_extras::Border(style->borderLeftWidth, style->borderLeftStyle) : 0);
  const int32_t y = traversal->GetTranslationY() +
                    (page_border ? content_extras::Border(style->borderTopWidth, style->borderTopStyle) : 0);
  const Status status = widget_->Paint(*style, view, x, y);
  return status.IsError() ? status.Value() : 0;
}

// Inputs.

bool InputContent::Fits(FormWidgetBinding* binding) noexcept {
  MarkupNode* element = FormElement();
  // If the element's type changed while the binding was parked, the binding is refused and
  // CreateWidgetWithStyle makes a new one.
  return element != nullptr && binding->GetInputType() == element->GetInputType();
}

Status InputContent::MakeBinding(const ComputedStyle& style, FormControlView* view, int32_t, int32_t,
                                 Own<FormWidgetBinding>* out) noexcept {
  MarkupNode* element = FormElement();
  const int32_t type = element->GetInputType();
  if (type == FORM_INPUT_FILE) {
    Own<FileWidgetBinding> file;
    const Status status = FileWidgetBinding::Create(style, view, u"", element, &file);
    if (status == STATUS_NO_MEMORY) return status;
    *out = std::move(file);
    return STATUS_OK;
  }
  // A type without a widget is no failure: `out` stays empty and the content remains without a
  // binding.
  if (!InputWidgetBinding::HasWidgetForType(type)) return STATUS_OK;
  // A button without a value text is labelled from the language file, and
  // the label becomes its value.
  FieldValue* value = FieldValue::Of(element);
  // The test is for a null value text, not for its length. The label is stored in the value before
  // the binding is created, so the later push in AttachToValue carries it to the widget.
  if (const int32_t label_id = ButtonLabelId(type); label_id != 0 && element->GetValueText() == nullptr) {
    UniString label;
    if (GetLanguageString(label_id, &label) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
    if (value != nullptr && label.Length() > 0) RETURN_IF_ERROR(value->SetText(element, label.CStr()));
  }
  Own<InputWidgetBinding> input = type == FORM_INPUT_CHECKBOX || type == FORM_INPUT_RADIO
                                      ? InputWidgetBinding::CreateCheck(style, view, type, element)
                                      : InputWidgetBinding::Create(style, view, type, element);
  if (!input) return STATUS_NO_MEMORY;
  *out = std::move(input);
  return STATUS_OK;
}

void InputContent::Deactivate(LayoutPageDocument* document) noexcept {
  FormControlContent::Deactivate(document);
  // A box that goes while the document stays takes its widget along; the
  // value is back in the element.
  widget_.reset();
}

// Text areas.

Status TextAreaContent::MakeBinding(const ComputedStyle& style, FormControlView* view, int32_t width, int32_t height,
                                    Own<FormWidgetBinding>* out) noexcept {
  MarkupNode* element = FormElement();
  Own<TextAreaWidgetBinding> area;
  // An absent attribute is passed as 0. Fits compares with the same fallback, so a text area
  // without rows or cols matches its own parked widget.
  RETURN_IF_ERROR(TextAreaWidgetBinding::Create(style, view, HtmlNumber(element, HTML_ATTRIBUTE_COLS, 0),
                                                HtmlNumber(element, HTML_ATTRIBUTE_ROWS, 0), width, height, element,
                                                &area));
  *out = std::move(area);
  return STATUS_OK;
}

// The widget measures itself from the rows and columns it was made for.
bool TextAreaContent::Fits(FormWidgetBinding* binding) noexcept {
  MarkupNode* element = FormElement();
  // The type tag is checked before the static_cast; a binding of another kind becomes null and
  // does not fit.
  auto* area = binding && binding->GetInputType() == FormWidgetBinding::TEXT_AREA_TYPE
                   ? static_cast<TextAreaWidgetBinding*>(binding)
                   : nullptr;
  return element != nullptr && area != nullptr &&
         area->GetColumns() == HtmlNumber(element, HTML_ATTRIBUTE_COLS, 0) &&
         area->GetRows() == HtmlNumber(element, HTML_ATTRIBUTE_ROWS, 0);
}

// Selects.

SelectContent::~SelectContent() {
  // Frees the array only, not the option elements it points to. The budget gets back what
  // AddOption charged, counted by capacity and not by options: 20 slots return 80.
  CoreFree(options_);
  DocMemoryBudget::DecreaseUsed(option_capacity_ * OPTION_CHARGE);
}

bool SelectContent::IsMultiple(MarkupNode* select) noexcept { return HasHtmlAttribute(select, HTML_ATTRIBUTE_MULTIPLE); }

int32_t SelectContent::RowsFor(MarkupNode* select) noexcept {
  const int32_t size = HtmlNumber(select, HTML_ATTRIBUTE_SIZE, 0);
  if (size > 1) return size;
  return IsMultiple(select) ? 4 : 1;
}

bool SelectContent::Fits(FormWidgetBinding* binding) noexcept {
  SelectBindingMaker* maker = SelectBindingMaker::Current();
  SelectItemList* items = maker != nullptr ? maker->GetItems(binding) : nullptr;
  MarkupNode* element = FormElement();
  if (items == nullptr || element == nullptr) return false;
  // Only the kind of widget is compared, not the number of rows: going from size 3 to size 5 keeps
  // the parked widget, while going from 3 to 1 on a select that is not multiple needs a new one.
  return items->IsList() == (IsMultiple(element) || HtmlNumber(element, HTML_ATTRIBUTE_SIZE, 0) > 1);
}

// Null when no maker is installed, there is no widget, or the maker has no items for it. Callers
// test for all of these at once.
SelectItemList* SelectContent::Items() const noexcept {
  SelectBindingMaker* maker = SelectBindingMaker::Current();
  return maker != nullptr && widget_ ? maker->GetItems(widget_.get()) : nullptr;
}

void SelectContent::SetWidthLimits(int32_t min_width, int32_t max_width) noexcept {
  min_width_ = min_width;
  max_width_ = max_width;
}

Status SelectContent::MakeBinding(const ComputedStyle& style, FormControlView* view, int32_t width, int32_t height,
                                  Own<FormWidgetBinding>* out) noexcept {
  SelectBindingMaker* maker = SelectBindingMaker::Current();
  // Without a maker the select has no widget, but its options can still be recorded.
  if (maker == nullptr) return STATUS_OK;
  SelectBindingMaker::Request request;
  request.element = FormElement();
  request.style = &style;
  request.view = view;
  request.multiple = IsMultiple(request.element);
  request.rows = RowsFor(request.element);
  request.width = width;
  request.height = height;
  request.min_width = style.minWidth;
  request.max_width = style.HasMaxWidth() ? style.maxWidth : -1;
  SelectItemList* items = nullptr;
  return maker->Make(request, out, &items);
}

void SelectContent::OnBindingAttached(bool adopted) noexcept {
  SelectItemList* items = Items();
  // An adopted widget brings its rows along while this content's option array may still be empty.
  // The flag keeps AddOption from inserting those rows a second time as the options are reported
  // again. An adopted widget without rows is filled in the normal way.
  adopted_ = adopted && items != nullptr && items->GetItemCount() > 0;
  if (adopted || items == nullptr) return;
  for (int32_t i = 0; i < option_count_; ++i) {
    // A new widget gets one row for each option recorded so far, in array order. A failed insert
    // ends the loop, since later rows would no longer stand at their option's index.
    if (items->InsertItem(i, false).IsError()) return;
    (void)FillItem(i);
  }
  ReportContentSizing();
}

void SelectContent::ReportContentSizing() noexcept {
  SelectItemList* items = Items();
  const ComputedStyle* style = OwnStyle();
  if (items == nullptr || style == nullptr) return;
  items->SetContentSized(style->width == ComputedStyle::AUTO_16 || style->width < 0,
                         style->height == ComputedStyle::AUTO_32);
}

// A linear search. AddOption runs it for the new option and again for each preceding node it
// visits, so the cost grows quickly in long selects.
int32_t SelectContent::IndexOf(const MarkupNode* option) const noexcept {
  for (int32_t i = 0; i < option_count_; ++i) {
    if (options_[i] == option) return i;
  }
  return -1;
}

Status SelectContent::FillItem(int32_t index) noexcept { return FillItemFrom(GetOption(index), index); }

Status SelectContent::FillItemFrom(MarkupNode* option, int32_t index) noexcept {
  SelectItemList* items = Items();
  // Having no widget yet is normal here, because options may be recorded before it exists;
  // OnBindingAttached fills their rows later.
  if (items == nullptr || option == nullptr) return STATUS_OK;
  TextBuffer text;
  // A label attribute takes precedence over the option's own text.
  if (const uni_char* label = HtmlString(option, HTML_ATTRIBUTE_LABEL)) {
    RETURN_IF_ERROR(text.Append(label));
  } else {
    RETURN_IF_ERROR(option->GetNormalizedText(&text));
  }
  MarkupNode* parent = option->ParentNode();
  // A disabled optgroup disables its options too, but only as their direct parent.
  const bool disabled = HasHtmlAttribute(option, HTML_ATTRIBUTE_DISABLED) ||
                        (IsHtml(parent, HTML_ELEMENT_OPTGROUP) && HasHtmlAttribute(parent, HTML_ATTRIBUTE_DISABLED));
  const bool selected = HasHtmlAttribute(option, HTML_ATTRIBUTE_SELECTED);
  RETURN_IF_ERROR(
      items->SetItem(index, std::u16string_view(text.CStr(), static_cast<size_t>(text.Length())),
                     selected, !adopted_, disabled, option));
  const LayoutNode* box = option->GetLayoutBox();
  if (box && box->IsOption()) {
    const auto* styled = static_cast<const OptionBox*>(box);
    ColourItem(index, styled->GetTextColour(), styled->GetBackgroundColour());
  }
  return STATUS_OK;
}

// -1 tells the row to use the select's colour: with a select of text 5 and background 7, an option
// of text 5 and background 9 passes -1 and 9.
void SelectContent::ColourItem(int32_t index, int32_t text, int32_t background) noexcept {
  SelectItemList* items = Items();
  const ComputedStyle* own = OwnStyle();
  if (items == nullptr || own == nullptr) return;
  // An option styled apart from its select shows in its own colours.
  items->SetItemColours(index, text == static_cast<int32_t>(own->color) ? -1 : text,
                        background == own->backgroundColor ? -1 : background);
}

int32_t SelectContent::AddOption(MarkupNode* option) noexcept {
  if (option == nullptr) return -1;
  // Adding an option twice returns its present index and leaves both the array and the rows alone.
  if (const int32_t found = IndexOf(option); found >= 0) return found;
  if (option_count_ >= MAX_OPTIONS) return -1;
  if (option_count_ == option_capacity_) {
    // Capacity goes 10, 20, 30 and so on, and the last step is cut short: from 32760 it goes to
    // 32767, not 32770. The old array stays in place until the new one is allocated, so a failure
    // loses nothing.
    const int32_t capacity = std::min(option_capacity_ + OPTION_GROWTH, MAX_OPTIONS);
    auto* grown = static_cast<MarkupNode**>(CoreAlloc(sizeof(MarkupNode*) * static_cast<size_t>(capacity)));
    if (grown == nullptr) return -1;
    std::copy(options_, options_ + option_count_, grown);
    CoreFree(options_);
    options_ = grown;
    // Only the added slots are charged, 40 for a full step of ten, which keeps the total at
    // capacity times OPTION_CHARGE as the destructor expects.
    DocMemoryBudget::IncreaseUsed((capacity - option_capacity_) * OPTION_CHARGE, false);
    option_capacity_ = capacity;
  }
  // After the nearest option before it in document order.
  int32_t index = option_count_;
  if (option_count_ > 0) {
    // Index 0 stands if the walk back reaches the select without meeting a recorded option. For an
    // array of A and C, a B placed between them meets A at index 0, so B gets index 1 and C moves
    // to 2.
    index = 0;
    MarkupNode* select = FormElement();
    for (MarkupNode* node = option; node != nullptr && node != select;) {
      auto* previous = static_cast<MarkupNode*>(node->Prev());
      if (previous == nullptr || previous == select) break;
      if (const int32_t at = IndexOf(previous); at >= 0) {
        index = at + 1;
        break;
      }
      node = previous;
    }
  }
  // The ranges overlap and move right, so the copy has to run from the end. The growth step above
  // guarantees the extra slot.
  std::copy_backward(options_ + index, options_ + option_count_, options_ + option_count_ + 1);
  options_[index] = option;
  ++option_count_;
  // The row goes in at the array index, so index i means the same option in both. While adopted_
  // is set, the row is taken to exist already.
  if (SelectItemList* items = Items(); items != nullptr && !adopted_) {
    if (items->InsertItem(index, HasHtmlAttribute(option, HTML_ATTRIBUTE_SELECTED)).IsOk()) (void)FillItem(index);
  }
  // Once as many options are recorded as the widget has rows, adoption is over: with 3 adopted
  // rows the third option clears the flag, and a fourth gets a row of its own.
  if (adopted_) {
    if (SelectItemList* items = Items(); items != nullptr && items->GetItemCount() == option_count_) adopted_ = false;
  }
  return index;
}

void SelectContent::RemoveOption(MarkupNode* option) noexcept {
  const int32_t index = IndexOf(option);
  if (index < 0) return;
  if (SelectItemList* items = Items()) items->RemoveItem(index);
  // Closes the gap, moving left, which a forward copy does correctly. The capacity and its budget
  // charge stay as they are.
  std::copy(options_ + index + 1, options_ + option_count_, options_ + index);
  --option_count_;
}

void SelectContent::BeginOptionGroup(MarkupNode* group) noexcept {
  SelectItemList* items = Items();
  // An adopted widget brought its groups with it, so beginning them again would double them.
  if (items == nullptr || adopted_) return;
  const uni_char* label = group != nullptr ? HtmlString(group, HTML_ATTRIBUTE_LABEL) : nullptr;
  (void)items->BeginGroup(label != nullptr ? std::u16string_view(label) : std::u16string_view());
}

void SelectContent::EndOptionGroup(MarkupNode*) noexcept {
  SelectItemList* items = Items();
  if (items != nullptr && !adopted_) items->EndGroup();
}

// An index out of range yields a null option, so FillItem changes nothing and the answer is 0.
// Failures other than lack of memory also answer 0.
int32_t SelectContent::UpdateOption(CascadeNode*, LayoutPageDocument*, int32_t index) noexcept {
  const Status status = FillItem(index);
  ReportContentSizing();
  return status == STATUS_NO_MEMORY ? -2 : 0;
}

// Null without a widget, or when the binding does not implement SelectWidgetItems.
SelectWidgetItems* SelectContent::GetWidgetItems() { return dynamic_cast<SelectWidgetItems*>(widget_.get()); }

Status SelectContent::AddOptionItem(MarkupNode* option) {
  SelectItemList* items = Items();
  if (items == nullptr) return STATUS_ERROR;
  // AddOption both records the option and inserts its row. Its -1 is reported as lack of memory,
  // even when the cause is the MAX_OPTIONS limit.
  if (IndexOf(option) < 0) return AddOption(option) < 0 ? STATUS_NO_MEMORY : STATUS_OK;
  // Known here while the widget lost its items: a new one at the end.
  const int32_t position = items->GetItemCount();
  RETURN_IF_ERROR(items->InsertItem(position, false));
  return FillItemFrom(option, position);
}

Status SelectContent::AddGroupStart(MarkupNode* group) {
  SelectItemList* items = Items();
  // Unlike BeginOptionGroup, this reports a missing widget as an error and does not look at
  // adopted_.
  if (items == nullptr) return STATUS_ERROR;
  return items->AddGroup(group);
}

Status SelectContent::AddGroupEnd(MarkupNode*) {
  SelectItemList* items = Items();
  if (items == nullptr) return STATUS_ERROR;
  items->EndGroup();
  return STATUS_OK;
}

void SelectContent::MarkLayoutDirty() {
  // Without a box side there is nothing to mark, and the call does nothing.
  if (ContentBoxSide* side = GetBoxSide()) side->MarkDirty();
}
