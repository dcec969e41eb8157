/*
 * Shows a select as a widget, either a list box or a drop-down, behind one set of item, selection,
 * size and scroll calls. Create makes the widget, adopts it, sets it up and applies the
 * attributes, in that order; SelectWidgetBindingMaker wraps this for outside callers. Most methods
 * ask GetList and GetDropdown, of which at most one answers, and act on that widget or on the
 * ListModel behind it. Two numberings run side by side: option indexes count options alone, while
 * positions also count the group start and end rows. Changes to items mostly end in
 * ShowItemChange, which repaints a widget that has been placed.
 */
#include "core/forms/select_widget_binding.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/base/format/uni_integer.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/presentation_colors.h"
#include "core/style/computed/computed_style.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/list/list_model.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/list/list_widget_item.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The content width a select asks for before its widget measures itself.
constexpr int32_t SELECT_CONTENT_WIDTH = 25;
// The button or scrollbar beside the items when no metrics say.
constexpr int32_t FALLBACK_SIDE_WIDTH = 16;

bool HasHtmlAttribute(const MarkupNode* element, int32_t code) {
  return element != nullptr && element->HasAttribute(code, XML_NS_INDEX_HTML, false);
}

// The presence test comes first because a missing attribute would otherwise read as 0, the same as
// one set to 0.
int32_t HtmlNumberAttribute(const MarkupNode* element, int32_t code, int32_t fallback) {
  if (!HasHtmlAttribute(element, code)) return fallback;
  return static_cast<int32_t>(
      static_cast<intptr_t>(element->GetAttribute(code, ATTR_NUMBER, 0, XML_NS_INDEX_HTML, false)));
}

const uni_char* HtmlStringAttribute(const MarkupNode* element, int32_t code) {
  return reinterpret_cast<const uni_char*>(
      element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

bool IsHtmlElement(const MarkupNode* node, int32_t type) {
  return node != nullptr && node->IsElement() && node->Type() == type &&
         node->NamespaceIndex() == XML_NS_INDEX_HTML;
}

// The rows a select shows: its size, 4 for a multiple one without.
int32_t SizeAttribute(const MarkupNode* element) {
  const int32_t size = HtmlNumberAttribute(element, HTML_ATTRIBUTE_SIZE, 0);
  // A size of 0 or below counts as no size, so it gives 4 rows for a multiple select and 1 for
  // another.
  if (size > 0) return size;
  return HasHtmlAttribute(element, HTML_ATTRIBUTE_MULTIPLE) ? 4 : 1;
}

Status AppendDecimal(UniString* text, int32_t value) {
  // The longest int, -2147483648, takes 11 characters and a terminator, which fits in 16.
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  return text->Append8(digits, length);
}

// The decimal number at the start of text (0 when none), as UniAtoi reads
// it, from a view that need not end in a 0.
int32_t NumberAt(std::u16string_view text, size_t* at) {
  int32_t value = 0;
  // Reading moves *at past the digits, so SetText can look for the next comma from there. For
  // "12,7" it answers 12 and leaves *at at 2. Without a digit the answer is 0 and *at stays put,
  // so the caller has to tell empty text from a real 0.
  while (*at < text.size() && text[*at] >= u'0' && text[*at] <= u'9') {
    // Held at 10^9 before it can overflow: past every item there is.
    value = value >= 100000000 ? 1000000000 : value * 10 + (text[*at] - u'0');
    ++*at;
  }
  return value;
}

}  // namespace

SelectWidgetBinding::SelectWidgetBinding(MarkupNode* element, bool multiple, int32_t size,
                                         int32_t min_width, int32_t max_width)
    : FormWidgetBinding(element, static_cast<int32_t>(sizeof(SelectWidgetBinding))),
      size_(size),
      multiple_(multiple),
      min_width_(min_width),
      max_width_(max_width) {}

Status SelectWidgetBinding::Create(const ComputedStyle& style, FormControlView* view, bool multiple,
                                   int32_t size, int32_t min_width, int32_t max_width,
                                   MarkupNode* element, Own<SelectWidgetBinding>* out) {
  // Cleared first and filled at the very end, so after a failure the caller holds no half-built
  // binding.
  out->reset();
  Own<SelectWidgetBinding> binding(
      new (std::nothrow) SelectWidgetBinding(element, multiple, size, min_width, max_width));
  if (binding == nullptr) return STATUS_NO_MEMORY;
  // The kind of widget is settled here once; GetList and GetDropdown later cast widget_ on the
  // strength of it.
  if (binding->IsList()) {
    Own<ListWidget> list;
    if (ListWidget::Create(&list, multiple).IsError() || list == nullptr) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(binding->AdoptNewWidget(std::move(list), 0, false));
  } else {
    Own<DropdownWidget> dropdown;
    if (DropdownWidget::Create(&dropdown).IsError() || dropdown == nullptr) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(binding->AdoptNewWidget(std::move(dropdown), 0, false));
  }
  binding->SetUpWidget(style, view);
  // The pop-up list follows the drop-down as the document scrolls.
  if (!binding->IsList()) binding->widget_->SetTracksDocumentPosition(true);
  if (binding->ApplyAttributes(true).IsError()) return STATUS_NO_MEMORY;
  *out = std::move(binding);
  return STATUS_OK;
}

// The cast is not checked at run time, so ShowsList() must agree with the kind of widget that was
// adopted. Null means a drop-down or no widget, and callers test for it.
ListWidget* SelectWidgetBinding::GetList() const {
  return ShowsList() ? static_cast<ListWidget*>(widget_) : nullptr;
}

DropdownWidget* SelectWidgetBinding::GetDropdown() const {
  return ShowsList() ? nullptr : static_cast<DropdownWidget*>(widget_);
}

// Null when there is no widget, which the item methods treat as a select without items.
ListModel* SelectWidgetBinding::Model() const {
  if (ListWidget* list = GetList()) return list->GetModel();
  if (DropdownWidget* dropdown = GetDropdown()) return dropdown->GetModel();
  return nullptr;
}

// Before the widget is placed there is nothing on screen to refresh, so filling a new select costs
// no repaint per item. The rectangle is brought up to date first, so that the repaint covers the
// right area.
void SelectWidgetBinding::ShowItemChange() {
  if (!IsPlaced() || widget_ == nullptr) return;
  UpdateWidgetRect();
  widget_->InvalidateAll();
}

Status SelectWidgetBinding::ApplyAttributes(bool first_time) {
  // The selection mode is taken from the attribute at creation only; later calls leave the list as
  // it is.
  if (first_time) {
    if (ListWidget* list = GetList())
      list->SetMultiple(HasHtmlAttribute(element_, HTML_ATTRIBUTE_MULTIPLE));
  }
  return FormWidgetBinding::ApplyAttributes(first_time);
}

// The text is made of option indexes, not labels. A drop-down gives its selected index, such as
// "3"; a list gives its selected ones in rising order, such as "0,2,5". SetText reads the same
// form.
int32_t SelectWidgetBinding::GetText(uni_char* buffer, bool) {
  ListModel* model = Model();
  if (model == nullptr) return 0;
  UniString text;
  if (GetList() == nullptr) {
    if (AppendDecimal(&text, model->GetSelectedIndex()).IsError()) return 0;
    // Ten always holds an index an int can give; never less than it needs.
    if (buffer != nullptr) (void)CopyOut(text, buffer);
    // The answer is a buffer size: "3" needs 2 characters with its terminator, yet 10 is answered.
    return text.Length() + 1 > 10 ? text.Length() + 1 : 10;
  }
  // Measured exactly: a count x 5 + 1 estimate falls short once indexes
  // have five digits, and the text would run past the caller's buffer.
  const int32_t count = model->OptionCount();
  for (int32_t i = 0; i < count; ++i) {
    ListWidgetItem* item = model->GetOption(i);
    if (item == nullptr || !item->IsSelected()) continue;
    if (text.Length() > 0 && text.AppendChar(u',').IsError()) return 0;
    if (AppendDecimal(&text, i).IsError()) return 0;
  }
  return CopyOut(text, buffer);
}

Status SelectWidgetBinding::SetText(std::u16string_view text) {
  UpdateWidgetRect();
  // A view without data changes nothing, while an empty view that has data clears a multiple list.
  if (text.data() == nullptr || widget_ == nullptr) return STATUS_OK;
  size_t at = 0;
  int32_t n = NumberAt(text, &at);
  if (ListWidget* list = GetList()) {
    ListModel* model = list->GetModel();
    if (multiple_) {
      const int32_t count = model->OptionCount();
      // One pass over the options, with n as the next index to select. For "1,3" and four options,
      // 0 is cleared, 1 is selected and n becomes 3, 2 is cleared, 3 is selected. The indexes must
      // rise without repeats, as GetText writes them: after a match the walk does not go back.
      for (int32_t i = 0; i < count; ++i) {
        const bool match = !text.empty() && i == n;
        list->Select(i, match);
        if (!match) continue;
        const size_t comma = text.find(u',', at);
        if (comma == std::u16string_view::npos) {
          // No option has index -1, so the options that remain are cleared.
          n = -1;
        } else {
          at = comma + 1;
          n = NumberAt(text, &at);
        }
      }
    } else if (!text.empty() && n < model->OptionCount()) {
      // A single list gets just the new selection and is left to deal with the old one itself. An
      // index past the end is ignored.
      list->Select(n, true);
    }
  } else if (DropdownWidget* dropdown = GetDropdown();
             dropdown != nullptr && n < dropdown->GetModel()->OptionCount()) {
    dropdown->SetSelection(n, true);
  }
  widget_->InvalidateAll();
  return STATUS_OK;
}

// With the fallback side width of 16, a widest option of 40 gives a width of 56, while one of 5
// gives 21 and is raised to 25. The height is one line's ascent and descent times the rows, with
// at least one row.
void SelectWidgetBinding::ComputeContentSize(const ComputedStyle& style, FormControlView* view,
                                             int32_t size, int32_t* width, int32_t* height) {
  UpdateItemWidths();
  // Widgets that cannot measure themselves are as wide as the widest
  // option beside the drop-down's button or the list's scrollbar, so the
  // chosen text shows whole. The options are read from the element, as
  // the items may not have arrived yet.
  int32_t widest = 0;
  // Without a view nothing can be measured, so the loop is skipped and widest stays 0. If a text
  // cannot be built, the loop ends with the widest found so far.
  for (int32_t i = 0; view != nullptr; ++i) {
    MarkupNode* option = FindOptionByIndex(element_, i);
    if (option == nullptr) break;
    TextBuffer text;
    // The label attribute wins over the option's own text.
    if (const uni_char* label = HtmlStringAttribute(option, HTML_ATTRIBUTE_LABEL)) {
      if (text.Append(label).IsError()) break;
    } else if (option->GetNormalizedText(&text).IsError()) {
      break;
    }
    if (text.Length() > 0)
      widest = std::max(widest, view->GetStringWidth(style, text.CStr(), text.Length()));
  }
  *width = std::max(SELECT_CONTENT_WIDTH, widest + SideWidth());
  *height = (style.fontAscent + style.fontDescent) * std::max(size, 1);
}

int32_t SelectWidgetBinding::SideWidth() const {
  // The painter set may be of a kind that has no metrics; the cast then gives null and the fixed
  // width is used.
  auto* painters =
      widget_ != nullptr ? dynamic_cast<WidgetPainterSet*>(widget_->GetPainterSet()) : nullptr;
  WidgetMetrics* metrics = painters != nullptr ? painters->GetMetrics(widget_) : nullptr;
  if (metrics == nullptr) return FALLBACK_SIDE_WIDTH;
  return ShowsList() ? metrics->GetScrollbarWidth() : metrics->GetDropdownButtonWidth();
}

int32_t SelectWidgetBinding::UpdateSize() {
  if (widget_ == nullptr) return 0;
  int32_t preferred_width = 0, preferred_height = 0;
  // Columns and rows are held at 1 or more, so a 0 or negative attribute cannot ask for an empty
  // widget.
  widget_->GetPreferredSize(&preferred_width, &preferred_height,
                            std::max(HtmlNumberAttribute(element_, HTML_ATTRIBUTE_COLS, 1), 1),
                            std::max(SizeAttribute(element_), 1));
  int32_t width = GetWidth();
  int32_t height = GetHeight();
  // A widget that answers no size keeps the one the layout gave it.
  if (auto_width_ && preferred_width > 0) {
    width = preferred_width;
    // A minimum of 0 and a negative maximum mean no limit. With a preferred width of 80, a minimum
    // of 100 and a maximum of 90, the width goes to 100 and then to 90: the maximum wins.
    if (min_width_ != 0) width = std::max(width, min_width_);
    // The maximum is applied after the minimum.
    if (max_width_ >= 0 && max_width_ < width) width = max_width_;
  }
  if (auto_height_ && preferred_height > 0) height = preferred_height;
  SetSize(width, height);
  // This is the widget's own wish before the limits, so it can differ from the width just set.
  return preferred_width;
}

// The flags are kept, so later UpdateSize calls follow the same choice until it is changed here.
int32_t SelectWidgetBinding::SetAutoSize(bool width, bool height) {
  auto_width_ = width;
  auto_height_ = height;
  return UpdateSize();
}

void SelectWidgetBinding::RefreshSize() {
  UpdateItemWidths();
  // The old size is noted before the update, so the element is laid out again only if the size
  // really changed. Both directions stay automatic afterwards.
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  (void)SetAutoSize(true, true);
  if ((width != GetWidth() || height != GetHeight()) && element_ != nullptr) {
    element_->MarkBoxDirty(nullptr, true, false);
  }
}

void SelectWidgetBinding::PrepareToPaint() {
  // Rows that came while the list had no view to measure with have no
  // height: they are measured now, or they would never paint.
  ListWidget* list = GetList();
  if (list == nullptr || list->GetModel()->ItemCount() == 0 ||
      list->GetModel()->GetItemHeight() > 0)
    return;
  // Measuring comes first: the scrollbar is then updated with row heights that are known.
  list->MeasureAll();
  list->UpdateScrollbar();
}

void SelectWidgetBinding::UpdateItemWidths() {
  // A drop-down measures its items as they come and as it is attached.
  if (ListWidget* list = GetList()) list->MeasureAll();
}

// Counts options only. A select with one optgroup of two options has 2 here and 4 in
// GetTotalItemCount, which adds the group's start and end rows.
int32_t SelectWidgetBinding::GetItemCount() {
  ListModel* model = Model();
  return model != nullptr ? model->OptionCount() : 0;
}

int32_t SelectWidgetBinding::GetTotalItemCount() {
  ListModel* model = Model();
  return model != nullptr ? model->ItemCount() : 0;
}

// A negative index clears the selection, touching just the options that are selected, so the
// others cause no repaint.
void SelectWidgetBinding::SelectItem(int32_t index) {
  if (index >= 0) {
    SelectOnly(index);
    return;
  }
  const int32_t count = GetItemCount();
  for (int32_t i = 0; i < count; ++i) {
    if (IsItemSelected(i)) SetItemSelected(i, false);
  }
}

Status SelectWidgetBinding::AddItem(std::u16string_view text, bool selected, bool disabled,
                                    int32_t index) {
  if (widget_ == nullptr) return STATUS_OK;
  // The widgets take a string that ends in a 0, which a view need not have, so the text is copied
  // first.
  UniString copy;
  RETURN_IF_ERROR(
      copy.Set(text.data() != nullptr ? text.data() : u"", static_cast<int32_t>(text.size())));
  // Receives the index the item landed on. The selection and enabled calls must use it, because
  // index may be -1 for an append.
  int32_t at = -1;
  if (ListWidget* list = GetList()) {
    RETURN_IF_ERROR(list->AddItem(copy.CStr(), index, &at));
    if (selected) list->Select(at, true);
    if (disabled) list->SetEnabled(at, false);
  } else if (DropdownWidget* dropdown = GetDropdown()) {
    RETURN_IF_ERROR(dropdown->AddItem(copy.CStr(), index, &at));
    if (selected) dropdown->SetSelection(at, true);
    if (disabled) dropdown->SetItemEnabled(at, false);
  }
  ShowItemChange();
  return STATUS_OK;
}

// An index outside the present options appends a new item instead of failing. For an existing
// item, selected can only switch the selection on; false leaves it as it was.
Status SelectWidgetBinding::SetOptionItem(std::u16string_view text, bool selected, bool disabled,
                                          int32_t index) {
  if (index < 0 || index >= GetItemCount()) return AddItem(text, selected, disabled, -1);
  UniString copy;
  RETURN_IF_ERROR(
      copy.Set(text.data() != nullptr ? text.data() : u"", static_cast<int32_t>(text.size())));
  if (ListWidget* list = GetList()) {
    RETURN_IF_ERROR(list->SetItemText(copy.CStr(), index));
    if (selected) list->Select(index, true);
    // Set both ways, unlike in AddItem, because an existing row may still be disabled from before.
    list->SetEnabled(index, !disabled);
  } else if (DropdownWidget* dropdown = GetDropdown()) {
    RETURN_IF_ERROR(dropdown->SetItemText(copy.CStr(), index));
    if (selected) dropdown->SetSelection(index, true);
    dropdown->SetItemEnabled(index, !disabled);
  }
  ShowItemChange();
  return STATUS_OK;
}

Status SelectWidgetBinding::AddGroup(MarkupNode* optgroup) {
  const uni_char* label =
      optgroup != nullptr ? HtmlStringAttribute(optgroup, HTML_ATTRIBUTE_LABEL) : nullptr;
  // A card's group without a label is named by its title.
  TextBuffer title;
  // The title buffer is declared outside this branch so that it is still alive when label, which
  // may point into it, is used below.
  if (label == nullptr && optgroup != nullptr && optgroup->GetNamespaceType() == XML_NS_TYPE_WML)
    label = optgroup->GetTitle(&title);
  RETURN_IF_ERROR(
      BeginGroup(label != nullptr ? std::u16string_view(label) : std::u16string_view()));
  ListModel* model = Model();
  // The row BeginGroup has just added is taken to be the last one in the model; it gets the
  // optgroup's colours.
  if (model != nullptr && model->ItemCount() > 0) {
    ColourFromTree(model->GetItem(model->ItemCount() - 1), optgroup, nullptr);
  }
  return STATUS_OK;
}

// Each colour falls back by itself: an option with a text colour of its own but no background
// keeps the first and takes the background of its optgroup. Where neither gives one, NO_COLOUR is
// written, which also wipes a colour set earlier.
void SelectWidgetBinding::ColourFromTree(ListWidgetItem* item, const MarkupNode* element,
                                         const MarkupNode* fallback) {
  if (item == nullptr || element == nullptr || widget_ == nullptr || !widget_->StyleMayApply())
    return;
  int32_t text = GetPresentationColor(element);
  int32_t background = GetPresentationBackgroundColor(element);
  if (text == -1) text = GetPresentationColor(fallback);
  if (background == -1) background = GetPresentationBackgroundColor(fallback);
  item->SetTextColour(text == -1 ? ListWidgetItem::NO_COLOUR : text);
  item->SetBackgroundColour(background == -1 ? ListWidgetItem::NO_COLOUR : background);
  ShowItemChange();
}

Status SelectWidgetBinding::BeginGroup(std::u16string_view label) {
  UniString copy;
  RETURN_IF_ERROR(
      copy.Set(label.data() != nullptr ? label.data() : u"", static_cast<int32_t>(label.size())));
  if (ListWidget* list = GetList()) return list->BeginGroup(copy.CStr());
  if (DropdownWidget* dropdown = GetDropdown()) return dropdown->BeginGroup(copy.CStr());
  return STATUS_OK;
}

void SelectWidgetBinding::EndGroup() {
  // A group end without a start has nothing to close.
  if (ListWidget* list = GetList()) (void)list->EndGroup();
  if (DropdownWidget* dropdown = GetDropdown()) (void)dropdown->EndGroup();
}

void SelectWidgetBinding::RemoveGroup(int32_t n) {
  if (ListWidget* list = GetList()) list->RemoveGroup(n);
  if (DropdownWidget* dropdown = GetDropdown()) dropdown->RemoveGroup(n);
}

// The index counts options, so group rows cannot be removed this way; RemoveGroup is for those.
void SelectWidgetBinding::RemoveItem(int32_t index) {
  if (index < 0 || index >= GetItemCount()) return;
  if (ListWidget* list = GetList()) list->RemoveItem(index);
  if (DropdownWidget* dropdown = GetDropdown()) dropdown->RemoveItem(index);
  ShowItemChange();
}

void SelectWidgetBinding::DeleteAllItems() {
  if (ListWidget* list = GetList()) list->ClearAll();
  if (DropdownWidget* dropdown = GetDropdown()) dropdown->ClearAll();
}

// Puts in an empty, enabled row to be filled by SetItem. An index at or past the end becomes -1,
// which appends.
Status SelectWidgetBinding::InsertItem(int32_t index, bool selected) {
  return AddItem(std::u16string_view(), selected, false, index >= GetItemCount() ? -1 : index);
}

Status SelectWidgetBinding::SetItem(int32_t index, std::u16string_view text, bool selected,
                                    bool pass_selected, bool disabled, const MarkupNode* option) {
  // Without pass_selected the row's selection is left alone, whatever selected says.
  RETURN_IF_ERROR(SetOptionItem(text, pass_selected && selected, disabled, index));
  if (option == nullptr) return STATUS_OK;
  const MarkupNode* parent = option->ParentNode();
  // Only an HTML optgroup as direct parent lends its colours to the option.
  const bool grouped = parent != nullptr && parent->Type() == HTML_ELEMENT_OPTGROUP &&
                       parent->NamespaceIndex() == XML_NS_INDEX_HTML;
  ListModel* model = Model();
  if (model == nullptr) return STATUS_OK;
  // SetOptionItem appends when the index is out of range, so the row to colour is then the last.
  // With three options and index 7, the new row is option 3.
  if (index < 0 || index >= model->OptionCount()) index = model->OptionCount() - 1;
  ColourFromTree(model->GetOption(index), option, grouped ? parent : nullptr);
  return STATUS_OK;
}

void SelectWidgetBinding::SetItemColours(int32_t index, int32_t text, int32_t background) {
  if (widget_ == nullptr || index < 0 || index >= GetItemCount() || !widget_->StyleMayApply())
    return;
  // A style word as 0x00BBGGRR, or none.
  auto colour = [](int32_t word) {
    if (word == -1 || word == ComputedStyle::COLOR_TRANSPARENT ||
        word == ComputedStyle::COLOR_INVERT)
      return ListWidgetItem::NO_COLOUR;
    // The mask keeps the low 24 bits: a resolved 0xFF112233 is passed on as 0x112233.
    return static_cast<int32_t>(ResolveColorValue(static_cast<uint32_t>(word)) & 0xFFFFFF);
  };
  ListModel* model = Model();
  ListWidgetItem* item = model != nullptr ? model->GetOption(index) : nullptr;
  if (item == nullptr) return;
  item->SetTextColour(colour(text));
  item->SetBackgroundColour(colour(background));
  ShowItemChange();
}

void SelectWidgetBinding::SetContentSized(bool width, bool height) {
  (void)SetAutoSize(width, height);
}

// An option the model does not have counts as not selected.
bool SelectWidgetBinding::IsItemSelected(int32_t index) {
  ListModel* model = Model();
  ListWidgetItem* item = model != nullptr ? model->GetOption(index) : nullptr;
  return item != nullptr && item->IsSelected();
}

void SelectWidgetBinding::SetItemSelected(int32_t index, bool selected) {
  if (index < 0 || index >= GetItemCount()) return;
  if (ListWidget* list = GetList()) list->Select(index, selected);
  if (DropdownWidget* dropdown = GetDropdown()) dropdown->SetSelection(index, selected);
  ShowItemChange();
}

// In a list each row is set one way or the other, so an index past the end clears them all. A
// drop-down ignores such an index and keeps its selection.
void SelectWidgetBinding::SelectOnly(int32_t index) {
  if (widget_ == nullptr) return;
  if (ListWidget* list = GetList()) {
    const int32_t count = GetItemCount();
    for (int32_t i = 0; i < count; ++i) list->Select(i, i == index);
  } else if (DropdownWidget* dropdown = GetDropdown();
             dropdown != nullptr && index < GetItemCount()) {
    dropdown->SetSelection(index, true);
  }
  widget_->InvalidateAll();
}

// For a list with several selected options this is the first of them; -1 means none.
int32_t SelectWidgetBinding::GetSelectedIndex() {
  if (DropdownWidget* dropdown = GetDropdown()) return dropdown->GetSelectedIndex();
  const int32_t count = GetItemCount();
  for (int32_t i = 0; i < count; ++i) {
    if (IsItemSelected(i)) return i;
  }
  return -1;
}

bool SelectWidgetBinding::IsItemEnabled(int32_t index) {
  ListModel* model = Model();
  ListWidgetItem* item = model != nullptr ? model->GetOption(index) : nullptr;
  return item != nullptr && item->IsEnabled();
}

// Takes a position, not an option index. For one optgroup of two options, position 0 is the start,
// 1 and 2 are the options and 3 is the end; positions outside the model answer false.
bool SelectWidgetBinding::IsGroupStart(int32_t position) {
  ListModel* model = Model();
  ListWidgetItem* item = model != nullptr && position >= 0 && position < model->ItemCount()
                             ? model->GetItem(position)
                             : nullptr;
  return item != nullptr && item->IsGroupHeader();
}

bool SelectWidgetBinding::IsGroupEnd(int32_t position) {
  ListModel* model = Model();
  ListWidgetItem* item = model != nullptr && position >= 0 && position < model->ItemCount()
                             ? model->GetItem(position)
                             : nullptr;
  return item != nullptr && item->IsGroupEnd();
}

// Called after a batch of changes, so a list scrolls to its current item once rather than per
// item. A drop-down needs nothing here.
void SelectWidgetBinding::EndItemChanges() {
  if (ListWidget* list = GetList()) list->ScrollToCurrent();
}

int32_t SelectWidgetBinding::GetScrollPosition() {
  ListWidget* list = GetList();
  return list != nullptr ? list->GetScrollValue() : 0;
}

void SelectWidgetBinding::SetScrollPosition(int32_t value) {
  ListWidget* list = GetList();
  // A list can be without a scrollbar, and then the value is dropped.
  if (list == nullptr || list->GetScrollbar() == nullptr) return;
  list->GetScrollbar()->SetIntValue(value);
}

void SelectWidgetBinding::GetScrollPositions(int32_t* x, int32_t* y) {
  *x = 0;
  *y = GetScrollPosition();
}

void SelectWidgetBinding::SetScrollPositions(int32_t, int32_t y) { SetScrollPosition(y); }

// Maps a height in the document to the option drawn there; whatever is not on an option answers
// the select itself. The x value plays no part, as rows are told apart by height alone.
MarkupNode* SelectWidgetBinding::GetOptionAt(int32_t, int32_t y) {
  ListWidget* list = GetList();
  if (list == nullptr) return element_;
  int32_t left = 0, top = 0;
  GetWidgetDocumentPosition(&left, &top);
  PixelRect content;
  list->GetContentRect(&content);
  // With y at 150, the widget at 100, its content 2 below that and the list scrolled by 32, the
  // point is 80 down from the top of the first row.
  const int32_t row_y = y - top - content.y + list->GetScrollValue();
  if (row_y < 0) return element_;
  const int32_t option = list->GetModel()->OptionAt(row_y);
  // The last test catches the blank space under the final row, which belongs to no option.
  if (option < 0 || option >= GetItemCount() || row_y >= list->GetModel()->TotalHeight())
    return element_;
  MarkupNode* found = FindOptionByIndex(element_, option);
  return found != nullptr ? found : element_;
}

// Counts options in document order through optgroups. For A, a group of B and C, then D, index 2
// gives C and index 3 gives D. GetOptionAt relies on the widget's options being in this same
// order.
MarkupNode* SelectWidgetBinding::FindOptionByIndex(MarkupNode* select, int32_t n) {
  if (select == nullptr || n < 0) return nullptr;
  int32_t count = 0;
  // A walk over the links, into optgroups and back, never a recursion.
  for (MarkupNode* node = select->FirstChildNonGenerated(); node != nullptr;) {
    if (IsHtmlElement(node, HTML_ELEMENT_OPTION)) {
      // The count goes up for each option passed, whether or not it is the one wanted.
      if (count++ == n) return node;
    } else if (IsHtmlElement(node, HTML_ELEMENT_OPTGROUP)) {
      // An optgroup without children is stepped over like any other node; one with children is
      // entered and does not count itself.
      if (MarkupNode* child = node->FirstChildNonGenerated()) {
        node = child;
        continue;
      }
    }
    MarkupNode* next = node->NextSiblingNonGenerated();
    // At the end of a group the walk climbs until a parent has a next sibling. After C in the
    // example it goes up to the group and on to D. Reaching the select means there are fewer than
    // n + 1 options.
    while (next == nullptr) {
      node = node->ParentNonGenerated();
      if (node == nullptr || node == select) return nullptr;
      next = node->NextSiblingNonGenerated();
    }
    node = next;
  }
  return nullptr;
}

// The maker.

Status SelectWidgetBindingMaker::Make(const Request& request, Own<FormWidgetBinding>* out,
                                      SelectItemList** items) {
  *items = nullptr;
  out->reset();
  // A missing style or element is not an error: the answer is STATUS_OK with both results null, so
  // callers must test them as well as the status.
  if (request.style == nullptr || request.element == nullptr) return STATUS_OK;
  // The item list is the binding itself seen through another base. Its pointer is taken before the
  // move empties this Own, and it is valid for as long as the binding lives.
  Own<SelectWidgetBinding> binding;
  RETURN_IF_ERROR(SelectWidgetBinding::Create(*request.style, request.view, request.multiple,
                                              request.rows, request.min_width, request.max_width,
                                              request.element, &binding));
  *items = binding.get();
  *out = std::move(binding);
  return STATUS_OK;
}

// Gives null for a binding of another kind, such as one this maker did not make.
SelectItemList* SelectWidgetBindingMaker::GetItems(FormWidgetBinding* binding) {
  return dynamic_cast<SelectWidgetBinding*>(binding);
}

SelectWidgetBindingMaker* SelectWidgetBindingMaker::Shared() {
  // Built on the first call and shared by later ones; the pointer must not be deleted.
  static SelectWidgetBindingMaker maker;
  return &maker;
}
