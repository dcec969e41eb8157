/*
 * Puts a widget behind a form element and carries text, focus, pointer input and painting between
 * the two. A subclass factory makes the widget, hands it to AdoptNewWidget, styles it with
 * SetUpWidget and reads the element through ApplyAttributes, which Paint runs again so that later
 * attribute changes arrive. The base class keeps placement, focus and the default button; the
 * input, text area and file bindings add their own sizes and text. Widget and binding point at
 * each other, so the destructor cuts that link before it deletes the widget.
 */
#include "core/forms/form_widget_binding.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/check_field_value.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_page_document.h"
#include "core/forms/select_binding_maker.h"
#include "core/port/font_manager.h"
#include "core/prefs/input/input_command.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/bubble/control_message_bubble.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/dates/date_field_widget.h"
#include "core/widgets/dates/date_time_field_widget.h"
#include "core/widgets/dates/time_field_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/number_widget.h"
#include "core/widgets/fields/slider_widget.h"
#include "core/widgets/file/file_upload_widget.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/input/widget_kinds.h"
#include "core/widgets/multiline/multiline_edit_widget.h"
#include "core/widgets/values/form_number.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t DEFAULT_MAX_LENGTH = 32767;
// The frame a widget draws of its own when the page's border is not used.
constexpr int32_t OWN_FRAME = 4;
// Check boxes and radio buttons: the mark inside their frame.
constexpr int32_t CHECK_MARK_SIZE = 9;
// Focus moves with a reason up to this one send the page a focus or blur event; a higher reason
// moves focus without telling it.
constexpr int32_t FOCUS_REASON_ANNOUNCED_LAST = 2;
constexpr int32_t FOCUS_REASON_PARENT = 4;
constexpr int32_t FILE_DEFAULT_SIZE = 20;
constexpr int32_t FILE_BUTTON_GAP = 6;
constexpr int32_t SCROLLBARS_HIDDEN = 2;
constexpr int32_t SCROLLBARS_AUTO = 0;

// Held without ownership: whoever installs it must keep it alive or install null before it goes.
// The file binding answers null for its listener and handlers while none is installed.
FormFileSelection* g_file_selection = nullptr;

bool HasHtmlAttribute(const MarkupNode* element, int32_t code) {
  return element != nullptr && element->HasAttribute(code, XML_NS_INDEX_HTML, false);
}

const uni_char* HtmlStringAttribute(const MarkupNode* element, int32_t code) {
  return reinterpret_cast<const uni_char*>(element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

// The number comes back in the pointer value itself, so it is narrowed and never dereferenced. The
// presence test comes first so that an absent attribute gives the caller's fallback instead of a
// number read from nothing.
int32_t HtmlNumberAttribute(const MarkupNode* element, int32_t code, int32_t fallback) {
  if (!HasHtmlAttribute(element, code)) return fallback;
  return static_cast<int32_t>(
      static_cast<intptr_t>(element->GetAttribute(code, ATTR_NUMBER, 0, XML_NS_INDEX_HTML, false)));
}

bool IsEditType(int32_t type) {
  return type == FORM_INPUT_TEXT || type == FORM_INPUT_PASSWORD || type == FORM_INPUT_URL ||
         type == FORM_INPUT_EMAIL;
}

// Text-like types measured by their size attribute.
bool IsSizedTextType(int32_t type) {
  // The range covers codes 13 to 15: date, week and time. Month and the two datetime types have
  // codes outside it and are named one by one. The slider of a range input shows no text to
  // measure and is left out.
  return IsEditType(type) || type == FORM_INPUT_NUMBER || (type >= FORM_INPUT_DATE && type <= FORM_INPUT_TIME) ||
         type == FORM_INPUT_MONTH || type == FORM_INPUT_DATETIME || type == FORM_INPUT_DATETIME_LOCAL;
}

bool IsCheckType(int32_t type) { return type == FORM_INPUT_CHECKBOX || type == FORM_INPUT_RADIO; }

bool IsDateType(int32_t type) {
  return type == FORM_INPUT_DATE || type == FORM_INPUT_WEEK || type == FORM_INPUT_MONTH;
}

// The types whose value is a date or a time, empty while none is set.
bool IsDateTimeType(int32_t type) {
  return IsDateType(type) || type == FORM_INPUT_TIME || type == FORM_INPUT_DATETIME ||
         type == FORM_INPUT_DATETIME_LOCAL;
}

bool IsNumberType(int32_t type) { return type == FORM_INPUT_NUMBER || type == FORM_INPUT_RANGE; }

template <class T>
Status MakeWidget(Own<UiControl>* widget, int32_t* size) {
  // The size is taken here because T is still known; afterwards the widget is held as a plain
  // UiControl and its real size could not be asked for. On failure neither output is touched.
  Own<T> made;
  RETURN_IF_ERROR(T::Create(&made));
  *widget = std::move(made);
  *size = static_cast<int32_t>(sizeof(T));
  return STATUS_OK;
}

int32_t AlignmentOf(const ComputedStyle& style) {
  if (style.textAlign == CSS_KW_RIGHT) return 2;
  if (style.textAlign == CSS_KW_CENTER) return 1;
  return 0;
}

// A colour word of the style as 0x00BBGGRR (named and system colours
// looked up), or -1 for none.
int32_t StyleColour(int32_t word) {
  // The mask keeps a real colour between 0 and 0xFFFFFF, so it can't collide with -1. Callers must
  // test for >= 0 and not for > 0, or a colour that resolves to 0 would be lost.
  if (word == -1 || word == ComputedStyle::COLOR_TRANSPARENT || word == ComputedStyle::COLOR_INVERT) return -1;
  return static_cast<int32_t>(ResolveColorValue(static_cast<uint32_t>(word)) & 0xFFFFFF);
}

// A prefix test: "False" and "falsehood" both count, while "fals" is too short. The length check
// also keeps the loop inside a view that has no terminator.
bool StartsWithFalse(std::u16string_view text) {
  static constexpr char16_t FALSE_TEXT[] = u"false";
  if (text.size() < 5) return false;
  for (size_t i = 0; i < 5; ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != FALSE_TEXT[i]) return false;
  }
  return true;
}

// Only text is folded to upper case, so ascii must be given in capitals: "off" matches "OFF", but
// a lower-case pattern would match nothing. A shorter text stops at its terminator, which differs
// from the pattern's character, and the last test turns down longer ones such as "offset".
bool EqualsIgnoringCase(const uni_char* text, const char* ascii) {
  if (text == nullptr) return false;
  for (; *ascii != 0; ++text, ++ascii) {
    uni_char c = *text;
    if (c >= u'a' && c <= u'z') c = static_cast<uni_char>(c - u'a' + u'A');
    if (c != static_cast<uni_char>(*ascii)) return false;
  }
  return *text == 0;
}

}  // namespace

void FormFileSelection::Install(FormFileSelection* selection) { g_file_selection = selection; }
FormFileSelection* FormFileSelection::Current() { return g_file_selection; }

// The subclass passes its own sizeof, as the base can't know it. The same amount goes back to the
// budget in the destructor, so own_size_ must not change in between.
FormWidgetBinding::FormWidgetBinding(MarkupNode* element, int32_t own_size) : element_(element), own_size_(own_size) {
  DocMemoryBudget::IncreaseUsed(own_size_, false);
}

// The downcast is unchecked, so the list handed in must hold DocumentLink entries and nothing
// else.
FormWidgetBinding* FormWidgetBinding::FromDocumentLink(ListItem* link) {
  return link != nullptr ? static_cast<DocumentLink*>(link)->binding : nullptr;
}

FormWidgetBinding::~FormWidgetBinding() {
  // The bubble hides at once and is freed later from the message loop.
  if (bubble_ != nullptr) bubble_->Close();
  // The page keeps no default button that has lost its widget.
  FormPageDocument* page = document_ != nullptr ? document_->GetFormPage() : nullptr;
  if (page != nullptr && element_ != nullptr && page->GetDefaultButton() == element_) {
    page->SetDefaultButton(nullptr);
  }
  if (widget_ != nullptr) {
    // The back link goes first, so that the widget can't reach a half-destroyed binding through it
    // while it is being deleted. Subclass members are already gone at this point, so whatever the
    // widget borrowed from a subclass has to be withdrawn in that subclass's own destructor.
    widget_->SetBinding(nullptr);
    widget_->Delete();
    widget_ = nullptr;
  }
  // A widget that held keyboard focus hands it up to this binding as it
  // goes, which makes the binding the focused control again.
  if (document_ != nullptr && document_->GetFocusedControl() == this)
    document_->SetFocusedControl(nullptr);
  DocMemoryBudget::DecreaseUsed(accounted_bytes_ + own_size_);
}

// Takes the widget over whatever the outcome: without a listener it is deleted here, and otherwise
// widget_ holds it as a raw pointer until the destructor deletes it. The listener is made first,
// so a failure leaves widget_ unset. With counted false the widget's size is not charged here, and
// accounted_bytes_ stays as it was, so the destructor doesn't give back what was never added.
Status FormWidgetBinding::AdoptNewWidget(Own<UiControl> widget, int32_t widget_size, bool counted) {
  listener_ = FormWidgetListener::Create(this, element_, ListenerVariant());
  if (listener_ == nullptr) {
    widget.release()->Delete();
    return STATUS_NO_MEMORY;
  }
  widget_ = widget.release();
  widget_->SetListener(listener_.get(), true);
  widget_->SetFlag(UiControl::FLAG_FORM_CONTROL, true);
  widget_->SetBinding(this);
  if (counted) {
    accounted_bytes_ = widget_size;
    DocMemoryBudget::IncreaseUsed(widget_size, false);
  }
  return STATUS_OK;
}

// Counts the terminator: "abc" gives 4 and an empty text gives 1, which leaves 0 free for "no
// value" in the GetText methods. The buffer must have room for the number returned, so callers
// measure with a null buffer first.
int32_t FormWidgetBinding::CopyOut(const UniString& text, uni_char* buffer) {
  const int32_t length = text.Length();
  if (buffer != nullptr) {
    const uni_char* data = text.CStr();
    for (int32_t i = 0; i < length; ++i) buffer[i] = data[i];
    buffer[length] = 0;
  }
  return length + 1;
}

// The text is copied because a view need not end in a terminator, which the widget's SetText takes
// for granted. Of the widget's failures only a lack of memory is passed on; a text it turns down
// for another reason still counts as success for the caller.
Status FormWidgetBinding::SetWidgetText(std::u16string_view text) {
  if (widget_ == nullptr) return STATUS_OK;
  UniString copy;
  RETURN_IF_ERROR(copy.Set(text.data(), static_cast<int32_t>(text.size())));
  UpdateWidgetRect();
  const Status status = widget_->SetText(copy.CStr());
  widget_->InvalidateAll();
  return status == STATUS_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_OK;
}

void FormWidgetBinding::SetSize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  if (widget_ == nullptr) return;
  PixelRect rect;
  widget_->GetRect(&rect);
  widget_->SetRect(PixelRect{rect.x, rect.y, width, height});
}

// Auto on all four sides counts as no border from the page. Check boxes and radio buttons take the
// page's border when some side is not auto and no side is none. Other controls take it as soon as
// one side is not auto, even if that side is none. With four auto sides the widths decide: 1, 1,
// 1, 1 keeps the widget's own frame, while 1, 1, 1, 0 gives it up.
bool FormWidgetBinding::UsesPageBorder(const ComputedStyle& style, int32_t input_type) {
  const int16_t styles[4] = {style.borderTopStyle, style.borderLeftStyle, style.borderRightStyle,
                             style.borderBottomStyle};
  bool bordered = false;
  bool any_none = false;
  for (int16_t s : styles) {
    if (s != CSS_KW_AUTO) bordered = true;
    if (s == CSS_KW_NONE) any_none = true;
  }
  if (IsCheckType(input_type)) return bordered && !any_none;
  if (bordered) return true;
  return !(style.borderTopWidth != 0 && style.borderLeftWidth != 0 && style.borderRightWidth != 0 &&
           style.borderBottomWidth != 0);
}

// The margins are the page border's widths lying outside the widget, and GetFrameRect grows by
// them. They are zeroed when the widget draws its own frame, so that a former border doesn't
// linger. The result is handed back so that Paint can give the widget the same decision.
bool FormWidgetBinding::SetMarginsFromStyle(const ComputedStyle& style) {
  const bool uses = UsesPageBorder(style, GetInputType());
  margin_left_ = uses ? style.borderLeftWidth : 0;
  margin_top_ = uses ? style.borderTopWidth : 0;
  margin_right_ = uses ? style.borderRightWidth : 0;
  margin_bottom_ = uses ? style.borderBottomWidth : 0;
  return uses;
}

void FormWidgetBinding::ComputeContentSize(const ComputedStyle&, FormControlView*, int32_t, int32_t* width,
                                           int32_t* height) {
  *width = 0;
  *height = 0;
}

void FormWidgetBinding::ComputePreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows,
                                             int32_t size, const ComputedStyle& style, FormControlView* view) {
  *width = 0;
  *height = 0;
  if (widget_ == nullptr) return;
  widget_->BeginChanges();
  // Page colours and border come off before measuring, so that a widget that may not be styled is
  // not sized by them.
  if (!widget_->StyleMayApply()) RemovePageStyling();
  widget_->SetInsets(style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom);
  const bool page_border = UsesPageBorder(style, GetInputType());
  widget_->SetStyledBorder(page_border);
  int32_t content_width = 0;
  int32_t content_height = 0;
  ComputeContentSize(style, view, size, &content_width, &content_height);
  widget_->EndChanges();
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  widget_->GetInsets(&left, &top, &right, &bottom);
  const int32_t frame = page_border ? 0 : OWN_FRAME;
  // The binding's own estimate, used where the widget has no answer. A content width of 100 with
  // insets of 2 on each side gives 108 while the widget draws its frame (100 + 4 + 2 + 2), and 104
  // when the page's border replaces it.
  const int32_t fallback_width = content_width + frame + left + right;
  const int32_t fallback_height = content_height + frame + top + bottom;
  int32_t wanted_width = 0, wanted_height = 0;
  if (IsTextArea()) {
    widget_->GetPreferredSize(&wanted_width, &wanted_height, columns, rows);
  } else if (GetInputType() == SELECT_TYPE) {
    widget_->GetPreferredSize(&wanted_width, &wanted_height, size, size);
  } else {
    widget_->GetPreferredSize(&wanted_width, &wanted_height, size, rows);
  }
  // A page's button measures its label here: the widget can measure only
  // once it has painted, and its size would change with the next layout.
  if (IsButtonInputType(GetInputType())) wanted_width = wanted_height = 0;
  *width = wanted_width != 0 ? wanted_width : fallback_width;
  *height = wanted_height != 0 ? wanted_height : fallback_height;
  // Laid out before any paint, a date or time widget measures its text
  // without a view, as nothing: it then answers only its button, and the
  // text it shows later would not fit. A date field is as wide as its
  // widest text needs.
  if (IsDateType(GetInputType())) {
    // The view measures the sample in the element's font. Without a view the estimate is
    // characters times the average width, so a 10-character sample at 7 pixels counts as 70 before
    // the extra width and insets are added.
    const uni_char* sample = DateFieldWidget::SampleText(static_cast<DateFieldWidget*>(widget_)->GetFieldKind());
    const int32_t text_width = view != nullptr ? view->GetStringWidth(style, sample, UniStrLen(sample))
                                               : UniStrLen(sample) * style.fontAverageCharWidth;
    *width = std::max(wanted_width, text_width + DateFieldWidget::EXTRA_WIDTH + left + right);
  } else if (IsDateTimeType(GetInputType())) {
    *width = std::max(*width, fallback_width);
  }
}

Status FormWidgetBinding::ApplyAttributes(bool) {
  if (widget_ == nullptr) return STATUS_OK;
  // This runs again on each paint, so the state is compared first and the widget is only told
  // about a real change.
  const bool enabled = !HasHtmlAttribute(element_, HTML_ATTRIBUTE_DISABLED);
  if (widget_->IsEnabled() != enabled) widget_->SetEnabled(enabled);
  return STATUS_OK;
}

void FormWidgetBinding::ApplyFont(const ComputedStyle& style, FormControlView* view) {
  if (widget_ == nullptr) return;
  const FontInfo* face = view != nullptr ? view->GetFontInfo(style.fontNumber) : nullptr;
  widget_->SetFont(face, style.fontSize, style.fontStyle == 2, style.fontWeight, AlignmentOf(style), 0);
}

void FormWidgetBinding::SetUpWidget(const ComputedStyle& style, FormControlView* view) {
  if (widget_ == nullptr) return;
  ApplyFont(style, view);
  widget_->SetBinding(this);
  widget_->SetListener(listener_.get(), true);
  widget_->SetStyledBorder(UsesPageBorder(style, GetInputType()));
  widget_->SetRightToLeft(style.direction == CSS_KW_RTL);
  // Kept, with -1 for none, so that Paint can bring this background back after a bubble's flash
  // has covered it.
  set_up_background_ = StyleColour(style.backgroundColor);
  if (set_up_background_ >= 0)
    widget_->SetBackgroundColour(static_cast<uint32_t>(set_up_background_));
  if (const int32_t text = StyleColour(static_cast<int32_t>(style.color)); text >= 0) {
    widget_->SetTextColour(static_cast<uint32_t>(text));
  }
  widget_->ApplyTextStyle(style);
  SetMarginsFromStyle(style);
  set_up_ = true;
}

void FormWidgetBinding::RemovePageStyling() {
  if (widget_ == nullptr) return;
  (void)widget_->SetStyledBorder(false);
  widget_->ResetTextColour();
  widget_->ResetBackgroundColour();
}

void FormWidgetBinding::GetWidgetDocumentPosition(int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  if (widget_ == nullptr) return;
  WidgetPoint at;
  widget_->GetDocumentPosition(&at);
  // Until a paint has placed the widget, its position may still be the UNPLACED marker. That is
  // answered as 0, 0, so the marker never enters coordinate arithmetic as if it were a place on
  // the page.
  if (placed_ || at.x != UiControl::UNPLACED) {
    *x = at.x;
    *y = at.y;
  }
}

// Turns the document position back into view coordinates, the reverse of what Paint does when it
// adds the translation. A widget at 50, 900 in a view translated by 0, 800 gets its rectangle at
// 50, 100. It runs before text and focus changes, since the view may have scrolled since the last
// paint.
void FormWidgetBinding::UpdateWidgetRect() {
  if (widget_ == nullptr) return;
  int32_t x = 0, y = 0;
  GetWidgetDocumentPosition(&x, &y);
  int32_t tx = 0, ty = 0;
  if (WidgetView* view = widget_->GetView()) view->GetTranslation(&tx, &ty);
  widget_->SetRect(PixelRect{x - tx, y - ty, width_, height_});
}

int32_t FormWidgetBinding::GetElementVisibleRect(PixelRect* rect) {
  int32_t x = 0, y = 0;
  GetWidgetDocumentPosition(&x, &y);
  *rect = PixelRect{x, y, width_, height_};
  return 0;
}

// Relative to the widget's top left corner, hence the negative origin. A 100 by 20 widget with
// margins of 2 gives -2, -2, 104, 24.
void FormWidgetBinding::GetFrameRect(PixelRect* rect) const {
  *rect = PixelRect{-margin_left_, -margin_top_, width_ + margin_left_ + margin_right_,
                    height_ + margin_top_ + margin_bottom_};
}

Status FormWidgetBinding::Paint(const ComputedStyle& style, WidgetView* view, int32_t x, int32_t y) {
  if (widget_ == nullptr || view == nullptr) return STATUS_OK;
  widget_->BeginChanges();
  // Remembered because a paint may go to another view than the one the widget lives in; the widget
  // returns to its former view at the end.
  WidgetView* previous = widget_->GetView();
  view_ = view;
  widget_->SetDocumentView(view);
  int32_t tx = 0, ty = 0;
  view->GetTranslation(&tx, &ty);
  // The rectangle is in view coordinates and the document position adds the translation. Both have
  // to be set: pointer input and UpdateWidgetRect start from the document position, while drawing
  // uses the rectangle.
  widget_->SetRect(PixelRect{x, y, width_, height_}, false);
  widget_->SetDocumentPosition(x + tx, y + ty);
  if (const int32_t text = StyleColour(static_cast<int32_t>(style.color)); text >= 0) {
    widget_->SetTextColour(static_cast<uint32_t>(text));
  }
  // The bubble moves with the control.
  if (bubble_ != nullptr && painted_ && (x + tx != painted_x_ || y + ty != painted_y_))
    bubble_->Reposition();
  painted_x_ = x + tx;
  painted_y_ = y + ty;
  painted_ = true;
  // The paint walk's style may lack the page's background (a record made
  // for the walk); only a declared transparency takes the set-up's back.
  uint32_t flash = 0;
  // The order sets the priority: a flashing bubble wins over the page's colour, and that over a
  // declared transparency. When none applies and no flash has just ended, the widget keeps the
  // background it has.
  if (bubble_ != nullptr && bubble_->GetHighlightColour(&flash)) {
    widget_->SetBackgroundColour(flash);
    flashing_ = true;
  } else if (const int32_t background = StyleColour(style.backgroundColor); background >= 0) {
    widget_->SetBackgroundColour(static_cast<uint32_t>(background));
    flashing_ = false;
  } else if ((style.backgroundFlags & ComputedStyle::BACKGROUND_TRANSPARENT_SET) != 0) {
    widget_->ResetBackgroundColour();
    flashing_ = false;
  } else if (flashing_) {
    // The flash is over: the set-up's background, or none, comes back.
    if (set_up_background_ >= 0) {
      widget_->SetBackgroundColour(static_cast<uint32_t>(set_up_background_));
    } else {
      widget_->ResetBackgroundColour();
    }
    flashing_ = false;
  }
  widget_->SetStyledBorder(SetMarginsFromStyle(style));
  widget_->ApplyTextStyle(style);
  // Parts a widget placed before it could measure their labels are placed
  // again now that it paints through a view.
  if (first_paint_) widget_->OnResized(width_, height_);
  PrepareToPaint();
  RETURN_IF_ERROR(ApplyAttributes(false));
  widget_->EndChanges();
  first_paint_ = false;
  // A widget without a parent paints at the view's origin.
  view->Translate(x, y);
  // The view has just been translated by x, y, so the widget and its frames draw from 0, 0. The
  // opposite translation has to follow the frames, or later drawing in this view would be shifted.
  widget_->Paint(PixelRect{0, 0, width_, height_}, 0);
  PaintFrames(view);
  view->Translate(-x, -y);
  if (previous != nullptr && previous != view) widget_->SetDocumentView(previous);
  placed_ = true;
  return STATUS_OK;
}

namespace {

// A one-pixel frame just inside the rectangle.
void DrawFrame(WidgetView* view, const PixelRect& rect, uint32_t colour) {
  // An empty rectangle would put the far edges before the near ones, so it is left undrawn. For a
  // 10 by 5 rectangle at 0, 0 the bottom edge lies at y 4 and the right edge at x 9, both still
  // inside.
  if (rect.width <= 0 || rect.height <= 0) return;
  view->SetColor(colour);
  view->FillRect(PixelRect{rect.x, rect.y, rect.width, 1});
  view->FillRect(PixelRect{rect.x, rect.y + rect.height - 1, rect.width, 1});
  view->FillRect(PixelRect{rect.x, rect.y, 1, rect.height});
  view->FillRect(PixelRect{rect.x + rect.width - 1, rect.y, 1, rect.height});
}

// Red 255, green 205, blue 0.
constexpr uint32_t PASSWORD_MANAGER_FRAME = 0x0000CDFF;

}  // namespace

bool FormWidgetBinding::IsDefaultButton() {
  FormPageDocument* page = document_ != nullptr ? document_->GetFormPage() : nullptr;
  return page != nullptr && element_ != nullptr && page->GetDefaultButton() == element_ &&
         IsButtonControl();
}

// Wider than IsButtonInputType in one way and narrower in another: button elements, button inputs
// and image inputs count, while the repetition buttons (22 to 25) don't. Only controls that pass
// here can become the default button through their own focus.
bool FormWidgetBinding::IsButtonControl() {
  if (element_ == nullptr) return false;
  if (element_->Type() == HTML_ELEMENT_BUTTON) return true;
  switch (GetInputType()) {
    case FORM_INPUT_SUBMIT:
    case FORM_INPUT_RESET:
    case FORM_INPUT_BUTTON:
    case FORM_INPUT_PUSHBUTTON:
    case FORM_INPUT_IMAGE:
      return true;
    default:
      return false;
  }
}

void FormWidgetBinding::PaintFrames(WidgetView* view) {
  FieldValue* value = element_ != nullptr ? FieldValue::Of(element_) : nullptr;
  if (value != nullptr && (value->GetFlags() & FieldValue::FLAG_PASSWORD_MANAGER) != 0) {
    DrawFrame(view, PixelRect{0, 0, width_, height_}, PASSWORD_MANAGER_FRAME);
  }
  const bool has_margin =
      margin_left_ > 0 || margin_top_ > 0 || margin_right_ > 0 || margin_bottom_ > 0;
  // The default button's frame is drawn in the margin outside the widget, so without a margin
  // there is no room for it and it is left out. The password manager's frame lies inside and needs
  // none.
  if (has_margin && IsDefaultButton()) {
    PixelRect frame;
    GetFrameRect(&frame);
    DrawFrame(view, frame, 0);
  }
}

// Positions arrive in document coordinates and the widget expects them from its own corner. A
// pointer at 130, 220 over a widget placed at 100, 200 becomes 30, 20. The other pointer methods
// convert in the same way.
void FormWidgetBinding::RefreshHover(int32_t x, int32_t y) {
  if (widget_ == nullptr) return;
  int32_t dx = 0, dy = 0;
  GetWidgetDocumentPosition(&dx, &dy);
  widget_->RefreshHover(WidgetPoint{x - dx, y - dy});
}

void FormWidgetBinding::OnPointerMove(int32_t x, int32_t y) {
  if (widget_ == nullptr) return;
  int32_t dx = 0, dy = 0;
  GetWidgetDocumentPosition(&dx, &dy);
  widget_->DispatchPointerMove(WidgetPoint{x - dx, y - dy});
}

bool FormWidgetBinding::OnPointerDown(int32_t x, int32_t y, int32_t button, int32_t click_count) {
  if (widget_ == nullptr || !widget_->IsEnabled()) return true;
  int32_t dx = 0, dy = 0;
  GetWidgetDocumentPosition(&dx, &dy);
  const WidgetPoint at{x - dx, y - dy};
  UiControl* part = widget_->WidgetAt(at.x, at.y, true);
  // A press on a scroll bar scrolls without moving keyboard focus, and the false result tells the
  // caller so. When no inner part lies under the point, the widget itself is tested. Focus is
  // taken before the press is dispatched, so the widget handles it already focused.
  const bool scrollbar = (part != nullptr ? part : widget_)->GetKind() == WIDGET_KIND_SCROLLBAR;
  if (!scrollbar) widget_->GetInputTarget()->TakeFocus(0);
  widget_->DispatchPointerDown(at, button, click_count);
  return !scrollbar;
}

void FormWidgetBinding::OnPointerUp(int32_t x, int32_t y, int32_t button, int32_t click_count) {
  if (widget_ == nullptr || !widget_->IsEnabled()) return;
  int32_t dx = 0, dy = 0;
  GetWidgetDocumentPosition(&dx, &dy);
  (void)widget_->DispatchPointerUp(WidgetPoint{x - dx, y - dy}, button, click_count);
}

bool FormWidgetBinding::SendKeyEvent(uint32_t key, int32_t modifiers, int32_t event_code) {
  if (document_ == nullptr || !document_->HasScriptEnvironment()) return false;
  return document_->DispatchKeyEvent(element_, static_cast<int32_t>(key), modifiers, event_code);
}

void FormWidgetBinding::OnFocusGained(InputTarget* new_target, InputTarget* old_target, int reason) {
  InputTarget::OnFocusGained(new_target, old_target, reason);
  GiveFocus(reason);
}

void FormWidgetBinding::OnFocusLost(InputTarget* new_target, InputTarget* old_target, int reason) {
  InputTarget::OnFocusLost(new_target, old_target, reason);
  DropFocus(reason);
}

void FormWidgetBinding::OnFocusChanged(bool gained, int reason) {
  if (!gained) return;
  // With this reason focus is on its way up from the widget. Handing it to the widget again, as
  // the other reasons do, would send it straight back down.
  if (reason == FOCUS_REASON_PARENT) {
    if (InputTarget* parent = GetParentTarget()) parent->TakeFocus(reason);
    return;
  }
  if (widget_ != nullptr) widget_->GetInputTarget()->TakeFocus(reason);
}

namespace {

// Null when the element has no binding, when the binding is not a FormWidgetBinding, or when its
// widget is not a button; the casts let a null pass through, so callers need only the one test.
ButtonWidget* ButtonOf(MarkupNode* element) {
  auto* binding = dynamic_cast<FormWidgetBinding*>(FieldValueBindingLookup::Find(element));
  return binding != nullptr ? dynamic_cast<ButtonWidget*>(binding->GetWidget()) : nullptr;
}

// The first submit or image input of the form, at or after it in document
// order; the form attribute may give it controls anywhere after it.
MarkupNode* FindDefaultButton(FormPageDocument* page, MarkupNode* element) {
  MarkupNode* form = page->FindOwnerForm(element);
  if (form == nullptr) return nullptr;
  // The walk goes on past the form's last descendant to the end of the tree. The owner test is
  // therefore what keeps another form's submit button from being picked.
  for (TreeNode* walk = form; walk != nullptr; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (!node->IsType(HTML_ELEMENT_INPUT, XML_NS_TYPE_HTML)) continue;
    const int32_t type = node->GetInputType();
    if ((type == FORM_INPUT_SUBMIT || type == FORM_INPUT_IMAGE) &&
        page->FindOwnerForm(node) == form)
      return node;
  }
  return nullptr;
}

void ClearDefaultButton(FormPageDocument* page) {
  MarkupNode* button = page->GetDefaultButton();
  if (button == nullptr) return;
  if (ButtonWidget* widget = ButtonOf(button)) {
    widget->SetDefault(false);
    widget->InvalidateAll();
  }
  // The page forgets the button before its pseudo-classes are computed again, so whatever in them
  // depends on the default button is worked out from the new state.
  page->SetDefaultButton(nullptr);
  (void)page->ApplyPseudoClassChanges(button);
}

}  // namespace

void FormWidgetBinding::UpdateDefaultButton() {
  FormPageDocument* page = document_ != nullptr ? document_->GetFormPage() : nullptr;
  if (page == nullptr || element_ == nullptr) return;
  // A focused button is its own candidate; any other control looks to its form. If the candidate
  // is the current default, including none in both cases, nothing is touched.
  MarkupNode* candidate = IsButtonControl() ? element_ : FindDefaultButton(page, element_);
  if (candidate == page->GetDefaultButton()) return;
  ClearDefaultButton(page);
  if (candidate == nullptr) return;
  ButtonWidget* widget = ButtonOf(candidate);
  // The old default has been cleared by now, so a candidate without a button widget leaves the
  // page with no default button at all.
  if (widget == nullptr) return;
  widget->SetDefault(true);
  widget->InvalidateAll();
  page->SetDefaultButton(candidate);
  (void)page->ApplyPseudoClassChanges(candidate);
}

void FormWidgetBinding::GiveFocus(int reason) {
  // The focused control is recorded before any event goes out. A handler that focuses this control
  // again therefore ends here and causes no second focus event.
  if (document_ == nullptr || document_->GetFocusedControl() == this) return;
  document_->SetFocusedControl(this);
  UpdateWidgetRect();
  UpdateDefaultButton();
  if (reason <= FOCUS_REASON_ANNOUNCED_LAST) {
    const Status status = document_->DispatchFocusEvent(element_, EVENT_FOCUS);
    if (status == STATUS_NO_MEMORY) document_->RaiseErrorStatus(status);
  }
  // The page's selection follows the text of a focused text control.
  const int32_t type = GetInputType();
  // Text, password and text area only; the other edit types, such as url and email, leave the
  // page's focused form element as it was.
  if (type == FORM_INPUT_TEXT || type == FORM_INPUT_PASSWORD || type == TEXT_AREA_TYPE) {
    if (FormPageDocument* page = document_->GetFormPage()) page->SetFocusedFormElement(element_);
  }
}

void FormWidgetBinding::DropFocus(int reason) {
  // Only the control that still holds focus may drop it, so a late call can't clear focus that has
  // moved on to another. The record is cleared before the blur event, and a nested call made from
  // its handler returns here.
  if (document_ == nullptr || document_->GetFocusedControl() != this) return;
  UpdateWidgetRect();
  document_->SetFocusedControl(nullptr);
  if (reason > FOCUS_REASON_ANNOUNCED_LAST) return;
  const Status status = document_->DispatchFocusEvent(element_, EVENT_BLUR);
  if (status == STATUS_NO_MEMORY) document_->RaiseErrorStatus(status);
}

void FormWidgetBinding::GetSelection(int32_t* start, int32_t* end) {
  *start = *end = 0;
  if (widget_ != nullptr) widget_->GetSelection(start, end);
}

void FormWidgetBinding::SetSelection(int32_t start, int32_t end) {
  if (widget_ != nullptr) widget_->SetSelection(start, end);
}

int32_t FormWidgetBinding::GetCaretPosition() { return widget_ != nullptr ? widget_->GetCaretPosition() : 0; }

void FormWidgetBinding::SetCaretPosition(int32_t position) {
  if (widget_ != nullptr) widget_->SetCaretPosition(position);
}

void FormWidgetBinding::GetScrollPositions(int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  // Only a single-line edit field reports a horizontal scroll; for other widgets both answers stay
  // 0.
  if (auto* edit = dynamic_cast<EditWidget*>(widget_)) *x = edit->GetHorizontalScroll();
}

void FormWidgetBinding::SetScrollPositions(int32_t, int32_t) {}

// Input bindings.

InputWidgetBinding::InputWidgetBinding(MarkupNode* element, int32_t input_type)
    : FormWidgetBinding(element, static_cast<int32_t>(sizeof(InputWidgetBinding))),
      input_type_(input_type),
      completion_element_(element) {}

// The widget may outlive this binding until its deletion is run.
InputWidgetBinding::~InputWidgetBinding() {
  // The edit field's completion points at completion_element_, a member that goes with this
  // object, so the pointer has to be withdrawn now. The base destructor would be too late, as the
  // member is gone by then.
  if (auto* edit = dynamic_cast<EditWidget*>(widget_)) edit->GetAutocompletion()->SetElement(nullptr);
}

bool InputWidgetBinding::HasWidgetForType(int32_t input_type) {
  // Hidden, image, button and file inputs answer false. They match no branch in Make either, so
  // the two must be kept in step when a type gains a widget.
  return IsEditType(input_type) || IsCheckType(input_type) || IsButtonInputType(input_type) ||
         IsDateTimeType(input_type) || IsNumberType(input_type);
}

// Null stands for both a type without a widget and a failure on the way, so a caller can't tell
// lack of memory from an unsupported type. The widget is styled before its button label is set and
// before the attributes are applied; dropping the binding on failure deletes an adopted widget
// with it.
Own<InputWidgetBinding> InputWidgetBinding::Make(const ComputedStyle& style, FormControlView* view,
                                                 int32_t input_type, MarkupNode* element) {
  Own<InputWidgetBinding> binding(new (std::nothrow) InputWidgetBinding(element, input_type));
  if (binding == nullptr) return nullptr;
  Own<UiControl> widget;
  int32_t widget_size = 0;
  Status status = STATUS_OK;
  if (input_type == FORM_INPUT_CHECKBOX) {
    status = MakeWidget<CheckboxWidget>(&widget, &widget_size);
  } else if (input_type == FORM_INPUT_RADIO) {
    status = MakeWidget<RadiobuttonWidget>(&widget, &widget_size);
  } else if (IsButtonInputType(input_type)) {
    Own<ButtonWidget> made;
    status = ButtonWidget::Create(&made, BUTTON_STYLE_PUSH, 3);
    widget = std::move(made);
    widget_size = static_cast<int32_t>(sizeof(ButtonWidget));
  } else if (IsEditType(input_type)) {
    status = MakeWidget<EditWidget>(&widget, &widget_size);
  } else if (IsDateType(input_type)) {
    status = MakeWidget<DateFieldWidget>(&widget, &widget_size);
    if (status.IsOk()) {
      // Date, week and month inputs share one widget class, and the kind tells them apart. It is
      // set before ApplyAttributes gives the field its limits, which are read in the form of that
      // kind.
      static_cast<DateFieldWidget*>(widget.get())
          ->SetKind(input_type == FORM_INPUT_WEEK    ? DateFieldWidget::KIND_WEEK
                    : input_type == FORM_INPUT_MONTH ? DateFieldWidget::KIND_MONTH
                                                     : DateFieldWidget::KIND_DATE);
    }
  } else if (input_type == FORM_INPUT_TIME) {
    status = MakeWidget<TimeFieldWidget>(&widget, &widget_size);
  } else if (input_type == FORM_INPUT_NUMBER) {
    status = MakeWidget<NumberWidget>(&widget, &widget_size);
  } else if (input_type == FORM_INPUT_RANGE) {
    status = MakeWidget<SliderWidget>(&widget, &widget_size);
  } else if (input_type == FORM_INPUT_DATETIME || input_type == FORM_INPUT_DATETIME_LOCAL) {
    status = MakeWidget<DateTimeFieldWidget>(&widget, &widget_size);
    // A datetime is written in UTC with its zone; a local one without.
    if (status.IsOk()) {
      status = static_cast<DateTimeFieldWidget*>(widget.get())->SetShowZone(input_type == FORM_INPUT_DATETIME);
    }
  } else {
    return nullptr;
  }
  if (status.IsError() || widget == nullptr) return nullptr;
  if (binding->AdoptNewWidget(std::move(widget), widget_size, true).IsError()) return nullptr;
  binding->SetUpWidget(style, view);
  // A button is measured by its label, before any value reaches it.
  if (IsButtonInputType(input_type)) {
    const uni_char* label = element->GetValueText();
    // ComputeContentSize reads this label back from the widget to get the button's width. An
    // element without value text gets an empty label.
    if (binding->widget_->SetText(label != nullptr ? label : u"") == STATUS_NO_MEMORY) return nullptr;
  }
  if (binding->ApplyAttributes(true).IsError()) return nullptr;
  return binding;
}

Own<InputWidgetBinding> InputWidgetBinding::CreateCheck(const ComputedStyle& style, FormControlView* view,
                                                        int32_t input_type, MarkupNode* element) {
  if (!IsCheckType(input_type)) return nullptr;
  return Make(style, view, input_type, element);
}

Own<InputWidgetBinding> InputWidgetBinding::Create(const ComputedStyle& style, FormControlView* view,
                                                   int32_t input_type, MarkupNode* element) {
  // Check boxes and radio buttons are made by CreateCheck and file inputs by FileWidgetBinding, so
  // asking for them here gives null.
  if (IsCheckType(input_type) || input_type == FORM_INPUT_FILE) return nullptr;
  return Make(style, view, input_type, element);
}

namespace {

// An attribute's text as a view, or null when the element lacks it.
const std::u16string_view* AttributeView(const MarkupNode* element, int32_t code, std::u16string_view* slot) {
  // The result is either null or the caller's slot, which keeps an absent attribute apart from an
  // empty one. The slot must outlive the result, and the characters still belong to the element.
  const uni_char* text = HtmlStringAttribute(element, code);
  if (text == nullptr) return nullptr;
  *slot = std::u16string_view(text);
  return slot;
}

// The step attribute as a positive form number, else 0.
double PositiveStep(const MarkupNode* element) {
  std::u16string_view slot;
  const std::u16string_view* text = AttributeView(element, HTML_ATTRIBUTE_STEP, &slot);
  double step = 0;
  // Written as a negated comparison so that a NaN is turned down along with zero and negative
  // steps. Callers read the 0 as "no step given".
  if (text == nullptr || !ParseFormNumber(*text, &step) || !(step > 0)) return 0;
  return step;
}

template <class T>
bool ParseAttribute(const MarkupNode* element, int32_t code, T* out) {
  std::u16string_view slot;
  const std::u16string_view* text = AttributeView(element, code, &slot);
  return text != nullptr && T::Parse(*text, out);
}

// Limits and steps are kept in the calendar's units: days, weeks or months.
// A limit the element no longer gives (or gives in another form) goes.
void ApplyDateLimits(DateFieldWidget* field, int32_t type, const MarkupNode* element) {
  double base = 0;
  bool has_minimum = false;
  bool has_maximum = false;
  if (type == FORM_INPUT_WEEK) {
    IsoWeek week;
    // The single = is meant: the parse result is stored and tested at once. The base is taken from
    // the minimum before the same variable is parsed again for the maximum.
    if ((has_minimum = ParseAttribute(element, HTML_ATTRIBUTE_MIN, &week))) {
      (void)field->SetMinWeek(week);
      base = week.ToNumber();
    }
    if ((has_maximum = ParseAttribute(element, HTML_ATTRIBUTE_MAX, &week))) (void)field->SetMaxWeek(week);
  } else if (type == FORM_INPUT_MONTH) {
    MonthValue month;
    if ((has_minimum = ParseAttribute(element, HTML_ATTRIBUTE_MIN, &month))) {
      (void)field->SetMinMonth(month);
      base = month.ToNumber();
    }
    if ((has_maximum = ParseAttribute(element, HTML_ATTRIBUTE_MAX, &month))) (void)field->SetMaxMonth(month);
  } else {
    DateValue date;
    if ((has_minimum = ParseAttribute(element, HTML_ATTRIBUTE_MIN, &date))) {
      (void)field->SetMinDate(date);
      base = date.DaysSinceEpoch();
    }
    if ((has_maximum = ParseAttribute(element, HTML_ATTRIBUTE_MAX, &date))) (void)field->SetMaxDate(date);
  }
  if (!has_minimum) field->ClearMinDate();
  if (!has_maximum) field->ClearMaxDate();
  const double step = PositiveStep(element);
  // Steps are counted from the minimum, or from 0 without one. A minimum on day 10 with a step of
  // 7 passes 10 and 7; a step of 1.5 days has no place in whole units and is passed as 0.
  field->SetStep(base, IsIntegralDouble(step) ? step : 0);
}

// Precision 2 shows milliseconds, 1 seconds, 0 neither.
int32_t TimePrecisionForStep(double step) {
  if (!(step > 0)) return 0;
  // Fractions under a thousandth are treated as rounding noise. A step of 0.5 gives 2, 90 gives 1
  // because it is not a whole number of minutes, and 60 gives 0, as does 60.0005 after rounding.
  if (step - std::floor(step) >= 0.001) return 2;
  const double seconds = std::round(step);
  return std::fmod(seconds, 60) == 0 ? 0 : 1;
}

Status ApplyTimeLimits(TimeFieldWidget* field, const MarkupNode* element) {
  TimeValue minimum;
  const bool has_minimum = ParseAttribute(element, HTML_ATTRIBUTE_MIN, &minimum);
  field->SetMinimum(has_minimum, minimum);
  TimeValue maximum;
  const bool has_maximum = ParseAttribute(element, HTML_ATTRIBUTE_MAX, &maximum);
  field->SetMaximum(has_maximum, maximum);
  const double step = PositiveStep(element);
  // The attribute is in seconds and the field takes milliseconds, so a step of 30 goes in as
  // 30000. The steps start from the minimum when there is one, else from a default TimeValue.
  field->SetStep(step > 0, has_minimum ? minimum : TimeValue{}, step * 1000);
  return field->SetPrecision(TimePrecisionForStep(step));
}

void ApplyDateTimeLimits(DateTimeFieldWidget* field, int32_t type, const MarkupNode* element) {
  // The limits are parsed in the same form as the input's value, with a zone for datetime and
  // without for the local type. A limit written in the other form fails to parse and is cleared.
  const bool zone = type == FORM_INPUT_DATETIME;
  std::u16string_view slot;
  DateTimeValue limit;
  double base = 0;
  if (const std::u16string_view* text = AttributeView(element, HTML_ATTRIBUTE_MIN, &slot);
      text != nullptr && DateTimeValue::Parse(*text, zone, &limit)) {
    field->SetMinimum(limit);
    // Kept in milliseconds to match the step, which is multiplied by 1000 below. It is a plain
    // number, so parsing the maximum into the same variable doesn't disturb it.
    base = limit.ToMilliseconds();
  } else {
    field->ClearMinimum();
  }
  if (const std::u16string_view* text = AttributeView(element, HTML_ATTRIBUTE_MAX, &slot);
      text != nullptr && DateTimeValue::Parse(*text, zone, &limit)) {
    field->SetMaximum(limit);
  } else {
    field->ClearMaximum();
  }
  // Step 0 leaves the time part without a grid.
  const double step = PositiveStep(element);
  field->SetStep(base, step > 0 ? step * 1000 : 0);
}

template <class T>
void ApplyNumberLimits(T* field, bool is_range, const MarkupNode* element) {
  // Each attribute needs its own slot because the three pointers are used together in one call;
  // with a shared slot they would all show the text written last.
  std::u16string_view min_slot, max_slot, step_slot;
  const NumberLimits limits = ReadNumberLimits(is_range, AttributeView(element, HTML_ATTRIBUTE_MIN, &min_slot),
                                               AttributeView(element, HTML_ATTRIBUTE_MAX, &max_slot),
                                               AttributeView(element, HTML_ATTRIBUTE_STEP, &step_slot));
  field->SetMinimum(limits.minimum);
  field->SetMaximum(limits.maximum);
  field->SetStepBase(limits.base);
  field->SetStep(limits.step);
}

}  // namespace

Status InputWidgetBinding::ApplyAttributes(bool first_time) {
  RETURN_IF_ERROR(FormWidgetBinding::ApplyAttributes(first_time));
  if (widget_ == nullptr) return STATUS_OK;
  const bool read_only = HasHtmlAttribute(element_, HTML_ATTRIBUTE_READONLY);
  if (IsDateType(input_type_)) {
    ApplyDateLimits(static_cast<DateFieldWidget*>(widget_), input_type_, element_);
  } else if (input_type_ == FORM_INPUT_TIME) {
    RETURN_IF_ERROR(ApplyTimeLimits(static_cast<TimeFieldWidget*>(widget_), element_));
  } else if (input_type_ == FORM_INPUT_DATETIME || input_type_ == FORM_INPUT_DATETIME_LOCAL) {
    ApplyDateTimeLimits(static_cast<DateTimeFieldWidget*>(widget_), input_type_, element_);
  } else if (input_type_ == FORM_INPUT_NUMBER) {
    ApplyNumberLimits(static_cast<NumberWidget*>(widget_), false, element_);
  } else if (input_type_ == FORM_INPUT_RANGE) {
    ApplyNumberLimits(static_cast<SliderWidget*>(widget_), true, element_);
  }
  // These widgets have their own read-only switch and no maximum length, completion or password
  // mode, so they finish before the edit field's part.
  if (IsDateTimeType(input_type_) || IsNumberType(input_type_)) {
    if (widget_->IsReadOnly() != read_only) widget_->SetReadOnly(read_only);
    return STATUS_OK;
  }
  auto* edit = dynamic_cast<EditWidget*>(widget_);
  if (edit == nullptr) return STATUS_OK;
  if (input_type_ == FORM_INPUT_PASSWORD) edit->SetPasswordMode(true);
  // Password fields are left out, so they are given no element from which suggestions could be
  // drawn. The completion gets a pointer to a member of this binding, which the destructor takes
  // back.
  if (input_type_ == FORM_INPUT_TEXT || input_type_ == FORM_INPUT_URL || input_type_ == FORM_INPUT_EMAIL) {
    edit->GetAutocompletion()->SetMode(COMPLETION_FORM_FIELD);
    edit->GetAutocompletion()->SetElement(&completion_element_);
  }
  const int32_t max_length = HtmlNumberAttribute(element_, HTML_ATTRIBUTE_MAXLENGTH, DEFAULT_MAX_LENGTH);
  // An absent, zero or negative maxlength all end at the default of 32767; only a positive number
  // narrows the field.
  edit->SetMaxLength(max_length > 0 ? max_length : DEFAULT_MAX_LENGTH);
  edit->SetReadOnly(HasHtmlAttribute(element_, HTML_ATTRIBUTE_READONLY));
  return STATUS_OK;
}

void InputWidgetBinding::ComputeContentSize(const ComputedStyle& style, FormControlView* view, int32_t size,
                                            int32_t* width, int32_t* height) {
  const int32_t font_height = style.fontAscent + style.fontDescent;
  *width = 0;
  *height = 0;
  if (IsCheckType(input_type_) || input_type_ == FORM_INPUT_RANGE) {
    // The widgets leave their mark's size to the binding.
    if (IsCheckType(input_type_)) *width = *height = CHECK_MARK_SIZE;
    // A range input leaves with 0 by 0, so the size comes from the slider's own preferred size, or
    // from frame and insets if it reports none.
    return;
  }
  if (IsButtonInputType(input_type_)) {
    UniString label;
    if (widget_->GetText(&label).IsOk() && view != nullptr && label.Length() > 0) {
      *width = view->GetStringWidth(style, label.CStr(), label.Length());
    }
    *height = font_height;
    return;
  }
  if (!IsSizedTextType(input_type_)) return;
  static constexpr uni_char W[] = u"W";
  // Two characters are counted at the width of a W and the rest at the average, which leaves room
  // for wide letters. With a W of 12 and an average of 7, size 20 gives 18 * 7 + 24 = 150 and size
  // 2 gives 24; without a positive size the width is 100.
  const int32_t w_width = view != nullptr ? view->GetStringWidth(style, W, 1) : style.fontAverageCharWidth;
  if (size <= 0) {
    *width = 100;
  } else if (size <= 2) {
    *width = size * w_width;
  } else {
    *width = (size - 2) * style.fontAverageCharWidth + 2 * w_width;
  }
  *height = font_height;
}

int32_t InputWidgetBinding::GetText(uni_char* buffer, bool) {
  if (widget_ == nullptr) return 0;
  if (IsCheckType(input_type_)) {
    // An unticked box or radio button has no value and answers 0. A ticked one answers the
    // element's value text, or "on" when that is null, which counts as 3 with its terminator.
    if (widget_->GetIntValue() == 0) return 0;
    const uni_char* value = element_->GetValueText();
    UniString text;
    if (text.Set(value != nullptr ? value : u"on").IsError()) return 0;
    return CopyOut(text, buffer);
  }
  if (!IsEditType(input_type_) && !IsButtonInputType(input_type_) && !IsDateTimeType(input_type_) &&
      !IsNumberType(input_type_)) {
    return 0;
  }
  UniString text;
  if (widget_->GetText(&text).IsError()) return 0;
  // A date or time field without a value has no text at all.
  if (IsDateTimeType(input_type_) && text.Length() == 0) return 0;
  return CopyOut(text, buffer);
}

Status InputWidgetBinding::SetText(std::u16string_view text) {
  if (widget_ == nullptr) return STATUS_OK;
  if (IsCheckType(input_type_)) {
    UpdateWidgetRect();
    // A view without data means no text and unticks the control, as does text that starts with
    // "false". An empty view that does have data ticks it, so callers must not swap one for the
    // other.
    widget_->SetIntValue(text.data() != nullptr && !StartsWithFalse(text) ? 1 : 0);
    widget_->InvalidateAll();
    return STATUS_OK;
  }
  if (!IsEditType(input_type_) && !IsButtonInputType(input_type_) && !IsDateTimeType(input_type_) &&
      !IsNumberType(input_type_)) {
    return STATUS_OK;
  }
  return SetWidgetText(text);
}

namespace {

bool SameNameIgnoringCase(const uni_char* a, const uni_char* b) {
  // An empty name is treated like a missing one. After that the pointer comparison is true only
  // when both are missing, and the last test below only when both names ended together, so "size"
  // and "sizes" differ.
  if (a != nullptr && *a == 0) a = nullptr;
  if (b != nullptr && *b == 0) b = nullptr;
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != 0 && *b != 0; ++a, ++b) {
    uni_char x = *a, y = *b;
    if (x >= u'A' && x <= u'Z') x = static_cast<uni_char>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<uni_char>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

bool InputWidgetBinding::HandleInputAction(InputCommand* action) {
  if (action == nullptr) return false;
  if (action->ActionId() == ACTION_FOCUS_NEXT_RADIO) return FocusNextRadio(true);
  if (action->ActionId() == ACTION_FOCUS_PREVIOUS_RADIO) return FocusNextRadio(false);
  return false;
}

// Looks through the tree in one direction and stops at its end without wrapping round, answering
// false when no other radio button of the group can take focus. Disabled radio buttons and those
// without a widget are stepped over.
bool InputWidgetBinding::FocusNextRadio(bool forward) {
  UpdateWidgetRect();
  if (input_type_ != FORM_INPUT_RADIO) return false;
  FormControlDocument* document = GetDocument();
  FormPageDocument* page = document != nullptr ? document->GetFormPage() : nullptr;
  MarkupNode* form = page != nullptr ? page->FindOwnerForm(element_) : nullptr;
  const uni_char* name = element_->GetNameText();
  // A walk over the tree's links, never a recursion.
  for (TreeNode* at = forward ? element_->Next() : element_->Prev(); at != nullptr;
       at = forward ? at->Next() : at->Prev()) {
    auto* candidate = static_cast<MarkupNode*>(at);
    if (!candidate->IsElement() || candidate->Type() != HTML_ELEMENT_INPUT ||
        candidate->NamespaceIndex() != XML_NS_INDEX_HTML || candidate->GetInputType() != FORM_INPUT_RADIO) {
      continue;
    }
    // Two radio buttons that both belong to no form compare as null to null and so may share a
    // group; one inside a form and one outside never do.
    if ((page != nullptr ? page->FindOwnerForm(candidate) : nullptr) != form) continue;
    if (!SameNameIgnoringCase(candidate->GetNameText(), name)) continue;
    auto* binding = dynamic_cast<FormWidgetBinding*>(FieldValueBindingLookup::Find(candidate));
    if (binding == nullptr || binding->GetWidget() == nullptr || !binding->GetWidget()->IsEnabled()) continue;
    binding->TakeFocus(1);
    if (auto* value = dynamic_cast<CheckFieldValue*>(FieldValue::Of(candidate))) {
      (void)value->StoreCheckedState(candidate);
      const Status checked = value->SetChecked(candidate, true, page, true);
      if (checked == STATUS_NO_MEMORY && document != nullptr) document->RaiseErrorStatus(checked);
    }
    if (page != nullptr) {
      const Status clicked = page->HandleMouseEvent(EVENT_CLICK, candidate, 0, 0, 0, 0);
      if (clicked == STATUS_NO_MEMORY && document != nullptr) document->RaiseErrorStatus(clicked);
    }
    return true;
  }
  return false;
}

void InputWidgetBinding::Activate() {
  if (widget_ == nullptr || HasHtmlAttribute(element_, HTML_ATTRIBUTE_DISABLED)) return;
  auto* button = dynamic_cast<ButtonWidget*>(widget_);
  // The check box is switched before the listener hears of the key, so the listener meets the new
  // state. A radio button is not switched here; its listener gets a click first and then the key
  // like the others.
  if (input_type_ == FORM_INPUT_CHECKBOX && button != nullptr) button->Toggle();
  UiControlListener* listener = widget_->GetListener();
  if (listener == nullptr) return;
  if (input_type_ == FORM_INPUT_RADIO) listener->OnClick(widget_, 0);
  listener->OnKeyActivate(widget_, 0);
}

// Text areas.

TextAreaWidgetBinding::TextAreaWidgetBinding(MarkupNode* element)
    : FormWidgetBinding(element, static_cast<int32_t>(sizeof(TextAreaWidgetBinding))) {}

void TextAreaWidgetBinding::ApplyAreaStyle(const ComputedStyle& style) {
  auto* area = static_cast<MultilineEditWidget*>(widget_);
  // Either the attribute, in upper or lower case, or the style is enough to stop wrapping. A
  // missing wrap attribute compares as unequal, so the area wraps by default.
  const bool no_wrap = EqualsIgnoringCase(HtmlStringAttribute(element_, HTML_ATTRIBUTE_WRAP), "OFF") ||
                       style.whiteSpace == CSS_KW_NOWRAP;
  area->SetWrap(!no_wrap);
  area->SetScrollbarMode(style.overflowY == CSS_KW_HIDDEN ? SCROLLBARS_HIDDEN : SCROLLBARS_AUTO);
}

Status TextAreaWidgetBinding::Create(const ComputedStyle& style, FormControlView* view, int32_t columns,
                                     int32_t rows, int32_t width, int32_t height, MarkupNode* element,
                                     Own<TextAreaWidgetBinding>* out) {
  out->reset();
  Own<TextAreaWidgetBinding> binding(new (std::nothrow) TextAreaWidgetBinding(element));
  if (binding == nullptr) return STATUS_NO_MEMORY;
  Own<MultilineEditWidget> widget = MakeOwn<MultilineEditWidget>();
  // A constructor can't return a status, so the widget keeps what went wrong while it was built
  // and has to be asked before it is used.
  if (widget == nullptr || widget->GetConstructionStatus() == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
  binding->columns_ = columns;
  binding->rows_ = rows;
  // The widget's size is passed as 0 and uncounted, so this binding charges only its own size to
  // the memory budget.
  RETURN_IF_ERROR(binding->AdoptNewWidget(std::move(widget), 0, false));
  binding->widget_->SetReadOnly(HasHtmlAttribute(element, HTML_ATTRIBUTE_READONLY));
  binding->ApplyAreaStyle(style);
  binding->SetUpWidget(style, view);
  binding->SetSize(width, height);
  RETURN_IF_ERROR(binding->ApplyAttributes(true));
  *out = std::move(binding);
  return STATUS_OK;
}

Status TextAreaWidgetBinding::ApplyAttributes(bool first_time) {
  RETURN_IF_ERROR(FormWidgetBinding::ApplyAttributes(first_time));
  const bool read_only = HasHtmlAttribute(element_, HTML_ATTRIBUTE_READONLY);
  if (widget_ != nullptr && widget_->IsReadOnly() != read_only) widget_->SetReadOnly(read_only);
  return STATUS_OK;
}

void TextAreaWidgetBinding::ComputeContentSize(const ComputedStyle& style, FormControlView* view, int32_t,
                                               int32_t* width, int32_t* height) {
  // The widget measures itself from the line height; the fallback is
  // the characters and rows asked for.
  static_cast<MultilineEditWidget*>(widget_)->SetLineHeight(style.GetLineHeight(nullptr));
  // Used when the element gives no positive numbers: 20 columns at an average width of 8 make 160
  // pixels, and 2 rows make two line heights. The line height is set above because
  // ComputePreferredSize asks the widget for its own size after this call.
  const int32_t columns = columns_ > 0 ? columns_ : 20;
  const int32_t rows = rows_ > 0 ? rows_ : 2;
  (void)view;
  *width = columns * style.fontAverageCharWidth;
  *height = rows * style.GetLineHeight(nullptr);
}

int32_t TextAreaWidgetBinding::GetText(uni_char* buffer, bool for_submission) {
  if (widget_ == nullptr) return 0;
  // Both conditions are needed: a script that reads the text gets it without the breaks that
  // wrapping adds, and only a submission of an area with hard wrap includes them.
  const bool hard = for_submission && EqualsIgnoringCase(HtmlStringAttribute(element_, HTML_ATTRIBUTE_WRAP), "HARD");
  UniString text;
  if (static_cast<MultilineEditWidget*>(widget_)->GetWrappedText(&text, hard).IsError()) return 0;
  return CopyOut(text, buffer);
}

Status TextAreaWidgetBinding::SetText(std::u16string_view text) {
  // Cleared before and again after, so that a mark set while the widget takes the text doesn't
  // make a value set by code look like an edit.
  changed_ = false;
  const Status status = SetWidgetText(text);
  changed_ = false;
  return status;
}

// File inputs.

FileWidgetBinding::FileWidgetBinding(MarkupNode* element)
    : FormWidgetBinding(element, static_cast<int32_t>(sizeof(FileWidgetBinding))) {}

Status FileWidgetBinding::Create(const ComputedStyle& style, FormControlView* view, std::u16string_view initial_text,
                                 MarkupNode* element, Own<FileWidgetBinding>* out) {
  out->reset();
  Own<FileWidgetBinding> binding(new (std::nothrow) FileWidgetBinding(element));
  if (binding == nullptr) return STATUS_NO_MEMORY;
  Own<FileUploadWidget> widget;
  RETURN_IF_ERROR(FileUploadWidget::Create(&widget));
  FileUploadWidget* upload = widget.get();
  // The widget keeps a plain pointer to the binding as its host; handing the binding on through
  // Own doesn't change its address. The widget variable is declared after the binding, so on an
  // early return it is destroyed first, while its host still exists.
  upload->SetUploadHost(binding.get());
  if (const uni_char* max = HtmlStringAttribute(element, HTML_ATTRIBUTE_MAX)) {
    double count = 0;
    if (ParseFormNumber(std::u16string_view(max), &count) && count >= 1) {
      // Converting a double beyond the range of uint32_t is undefined in C++, so large numbers are
      // capped first: 5000000000 becomes 0xFFFFFFFF, while 2.7 is cut to 2. Below 1, or when the
      // text doesn't parse, the widget's own limit stays.
      upload->SetMaxFiles(count >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(count));
    }
  }
  RETURN_IF_ERROR(binding->AdoptNewWidget(std::move(widget), 0, false));
  binding->widget_->SetReadOnly(HasHtmlAttribute(element, HTML_ATTRIBUTE_READONLY));
  binding->SetUpWidget(style, view);
  RETURN_IF_ERROR(binding->SetWidgetText(u""));
  RETURN_IF_ERROR(binding->SetText(initial_text));
  RETURN_IF_ERROR(binding->ApplyAttributes(true));
  *out = std::move(binding);
  return STATUS_OK;
}

void FileWidgetBinding::ComputeContentSize(const ComputedStyle& style, FormControlView*, int32_t size,
                                           int32_t* width, int32_t* height) {
  // Without a positive size 20 characters are assumed. With an average width of 7 and a button of
  // 80 that makes 140 + 80 + 6 = 226.
  const int32_t characters = size > 0 ? size : FILE_DEFAULT_SIZE;
  const int32_t button = static_cast<FileUploadWidget*>(widget_)->GetButtonWidth();
  *width = characters * style.fontAverageCharWidth + button + FILE_BUTTON_GAP;
  *height = style.fontAscent + style.fontDescent;
}

int32_t FileWidgetBinding::GetText(uni_char* buffer, bool) {
  auto* upload = static_cast<FileUploadWidget*>(widget_);
  // Only names the user chose or typed name files; page text names none.
  if (upload == nullptr || !upload->HoldsUserChoice()) return CopyOut(UniString(), buffer);
  UniString text;
  if (upload->GetText(&text).IsError()) return 0;
  return CopyOut(text, buffer);
}

// A view without data is replaced by an empty literal, so clearing the field takes the same path
// as setting a text.
Status FileWidgetBinding::SetText(std::u16string_view text) { return SetWidgetText(text.data() ? text : u""); }

FileSelectionListener* FileWidgetBinding::GetFileSelectionListener() {
  FormFileSelection* selection = FormFileSelection::Current();
  return selection != nullptr ? selection->GetFileSelectionListener() : nullptr;
}

MimeHandlerTable* FileWidgetBinding::GetMimeHandlers() {
  FormFileSelection* selection = FormFileSelection::Current();
  return selection != nullptr ? selection->GetMimeHandlers() : nullptr;
}

bool FileWidgetBinding::GetAcceptText(UniString* out) {
  const uni_char* accept = element_ != nullptr ? HtmlStringAttribute(element_, HTML_ATTRIBUTE_ACCEPT) : nullptr;
  // False covers a missing accept attribute as well as a failed copy, so the output may be used
  // only after true.
  return accept != nullptr && out->Set(accept).IsOk();
}

namespace {
// Held without ownership, like the file selection above, and null until a maker is installed.
SelectBindingMaker* g_select_binding_maker = nullptr;
}  // namespace

void SelectBindingMaker::Install(SelectBindingMaker* maker) { g_select_binding_maker = maker; }

Status SelectItemList::AddGroup(MarkupNode* group) {
  const uni_char* label = group != nullptr
                              ? reinterpret_cast<const uni_char*>(group->GetAttribute(
                                    HTML_ATTRIBUTE_LABEL, ATTR_STRING, 0, XML_NS_INDEX_HTML, false))
                              : nullptr;
  // A group without a label, or a null group, is still begun, with an empty label, so the calls
  // that open and close groups stay in balance.
  return BeginGroup(label != nullptr ? std::u16string_view(label) : std::u16string_view());
}
SelectBindingMaker* SelectBindingMaker::Current() { return g_select_binding_maker; }
