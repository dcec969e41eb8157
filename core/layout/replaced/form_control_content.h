// The form-control contents: input, textarea, select and keygen boxes
// drawn by a widget bound to the element's form value. The content owns
// the binding, takes the widget's preferred size as its intrinsic size,
// keeps the widget sized and placed with the box, gives it the element's
// style, mirrors a select's options, and parks the widget on the element's
// value across a rebuild of the box so typed text survives a restyle.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/select_layout_content.h"
#include "core/layout/replaced/replaced_content.h"

class ComputedStyle;
class LayoutView;
class SelectItemList;
class WidgetView;
struct FontInfo;

// What the contents ask of the page they are shown in: the faces behind
// font numbers and the widget view of the paint in progress. The page
// installs it; without one controls are measured without faces and not
// painted.
class FormControlHost {
 public:
  virtual ~FormControlHost();
  virtual const FontInfo* GetFontInfo(int32_t font_number) noexcept = 0;
  // The widget view whose translation maps document coordinates onto the
  // painter; null outside a paint.
  virtual WidgetView* GetPaintingWidgetView() noexcept = 0;
  // A control painted for the page reports to the page from then on.
  virtual void AttachBinding(FormWidgetBinding* /*binding*/) noexcept {}

  static FormControlHost* Current() noexcept;
  static void Install(FormControlHost* host) noexcept;
};

// The width a button's label last measured, with the text, font and view
// it was measured in: a label is measured once, not at every layout,
// until one of them changes.
struct MeasuredLabel {
  bool Matches(const ComputedStyle& style, LayoutView* view, const uni_char* text,
               int32_t length) const noexcept;
  void Remember(const ComputedStyle& style, LayoutView* view, const uni_char* text,
                int32_t length, int32_t measured) noexcept;

  UniString label;
  LayoutView* measured_in = nullptr;
  int32_t font[7] = {};
  int32_t width = -1;  // -1: nothing measured
};

class FormControlContent : public ReplacedContent {
 public:
  ~FormControlContent() override;

  bool HasFormWidget() const noexcept override { return true; }
  bool IsFormControl() const noexcept override { return true; }
  bool ShrinksPaddingInNarrowMode() const noexcept override { return false; }
  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  int32_t Paint(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  int32_t GetBaseline() noexcept override { return baseline_; }
  bool HasEditableText() const noexcept override;
  int32_t Activate(LayoutPageDocument* document) noexcept override;
  void RequestWidgetRecreate() noexcept override { recreate_ = 1; }
  void Deactivate(LayoutPageDocument* document) noexcept override;
  void PrepareRebuild(LayoutPageDocument* document) noexcept override;
  void ParkWidget() noexcept override;
  void AdoptWidget() noexcept override;
  void* GetFormWidget(LayoutContext* context, int32_t position) noexcept override;
  [[nodiscard]] Status GetIntrinsicSize(CascadeNode* node, LayoutContext* context, int16_t* width,
                                        int32_t* height, int32_t* ratio) noexcept override;
  int32_t SetBorderBoxSize(CascadeNode* node, LayoutContext* context, int32_t width,
                           int32_t height) noexcept override;

  // Makes the widget (adopting a parked one that fits); -2 when out of
  // memory, leaving the content without one.
  [[nodiscard]] Status CreateWidget(LayoutContext* context, int32_t width, int32_t height) noexcept;
  virtual void SetWidthLimits(int32_t /*min_width*/, int32_t /*max_width*/) noexcept {}
  FormWidgetBinding* GetBinding() const noexcept { return widget_.get(); }
  // The element whose value the content shows.
  MarkupNode* FormElement() const noexcept;

 protected:
  [[nodiscard]] virtual Status MakeBinding(const ComputedStyle& style, FormControlView* view, int32_t width,
                                           int32_t height, Own<FormWidgetBinding>* out) noexcept = 0;
  // Whether a parked binding fits the element as it is now.
  virtual bool Fits(FormWidgetBinding* binding) noexcept;
  // The binding was adopted, or newly made.
  virtual void OnBindingAttached(bool /*adopted*/) noexcept {}
  // The binding takes the value: it now lives in the widget.
  void AttachToValue() noexcept;
  void DetachFromValue() noexcept;
  void DeleteWidget() noexcept;
  const ComputedStyle* OwnStyle() const noexcept;

  Own<FormWidgetBinding> widget_;

 private:
  void ComputeBaseline(const ComputedStyle& style, int32_t height) noexcept;
  [[nodiscard]] Status CreateWidgetWithStyle(LayoutContext* context, int32_t width, int32_t height,
                                             const ComputedStyle* style) noexcept;

  uint32_t recreate_ = 0;
  int16_t baseline_ = 0;
  bool attach_pending_ = false;
  MeasuredLabel measured_label_;
};

// An input of any type but hidden and image.
class InputContent : public FormControlContent {
 public:
  void Deactivate(LayoutPageDocument* document) noexcept override;

 protected:
  Status MakeBinding(const ComputedStyle& style, FormControlView* view, int32_t width, int32_t height,
                     Own<FormWidgetBinding>* out) noexcept override;
  bool Fits(FormWidgetBinding* binding) noexcept override;
};

class TextAreaContent : public FormControlContent {
 public:
  bool AllowsZeroSize() const noexcept override { return true; }

 protected:
  Status MakeBinding(const ComputedStyle& style, FormControlView* view, int32_t width, int32_t height,
                     Own<FormWidgetBinding>* out) noexcept override;
  bool Fits(FormWidgetBinding* binding) noexcept override;
};

// A select or keygen control. It owns its option array, which grows by
// ten slots and counts four bytes a slot in the document memory budget.
// The select's value keeps the widget's items in step through it.
class SelectContent : public FormControlContent, public SelectLayoutContent {
 public:
  static constexpr int32_t OPTION_CHARGE = 4;
  static constexpr int32_t OPTION_GROWTH = 10;
  static constexpr int32_t MAX_OPTIONS = 0x7FFF;

  ~SelectContent() override;
  SelectContent* GetSelectContent() noexcept override { return this; }
  int32_t GetOptionCount() const noexcept { return option_count_; }
  int32_t GetOptionCapacity() const noexcept { return option_capacity_; }
  MarkupNode* GetOption(int32_t index) const noexcept {
    return index >= 0 && index < option_count_ ? options_[index] : nullptr;
  }
  // The option's index, -1 when the array cannot grow.
  int32_t AddOption(MarkupNode* option) noexcept override;
  // The option's style words (-1 for none); the row takes those that
  // differ from the select's.
  void ColourItem(int32_t index, int32_t text, int32_t background) noexcept;
  void RemoveOption(MarkupNode* option) noexcept override;
  void BeginOptionGroup(MarkupNode* group) noexcept override;
  void EndOptionGroup(MarkupNode* group) noexcept override;
  int32_t UpdateOption(CascadeNode* node, LayoutPageDocument* document, int32_t index) noexcept override;
  void SetWidthLimits(int32_t min_width, int32_t max_width) noexcept override;
  // Rows shown: the size attribute, or 4 for a multiple select and 1 for
  // the rest when it is 1 or less.
  static int32_t RowsFor(MarkupNode* select) noexcept;
  static bool IsMultiple(MarkupNode* select) noexcept;
  bool IsAdopted() const noexcept { return adopted_; }

  // SelectLayoutContent.
  SelectWidgetItems* GetWidgetItems() override;
  Status AddOptionItem(MarkupNode* option) override;
  Status AddGroupStart(MarkupNode* group) override;
  Status AddGroupEnd(MarkupNode* group) override;
  void ForgetItems() override { adopted_ = false; }
  void MarkStructureDirty() override { MarkLayoutDirty(); }
  void MarkLayoutDirty() override;
  void DiscardLayout() override { MarkLayoutDirty(); }

 protected:
  Status MakeBinding(const ComputedStyle& style, FormControlView* view, int32_t width, int32_t height,
                     Own<FormWidgetBinding>* out) noexcept override;
  bool Fits(FormWidgetBinding* binding) noexcept override;
  void OnBindingAttached(bool adopted) noexcept override;

 private:
  SelectItemList* Items() const noexcept;
  int32_t IndexOf(const MarkupNode* option) const noexcept;
  [[nodiscard]] Status FillItem(int32_t index) noexcept;
  // Item position in the widget from the option's text and states.
  [[nodiscard]] Status FillItemFrom(MarkupNode* option, int32_t position) noexcept;
  void ReportContentSizing() noexcept;

  MarkupNode** options_ = nullptr;
  int32_t option_count_ = 0;
  int32_t option_capacity_ = 0;
  bool adopted_ = false;
  int32_t min_width_ = 0;
  int32_t max_width_ = -1;
};
