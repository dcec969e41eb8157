// The host's calls on the edit field that holds keyboard focus, on the
// scripts of a window's pages and on a page's unsent form data, over the
// core's widgets and pages.
//
// Threads: the core thread.
#pragma once

#include "embed/calls/druv_document_services.h"

class EditWidget;
class MultilineEditWidget;
class UiControl;

// The keyboard context's widget as the router holds it. Text set by the
// host counts as the user's typing: the page hears of the change as it
// does of keys, so the form value follows and the page's form data is
// marked unsent. A read-only or disabled field keeps its text.
class DruvFocusedFieldEdit final : public DruvFocusedEdit {
 public:
  // The focused widget's own kind (a number field's edit part answers as
  // the single-line field it is).
  int32_t FocusedWidgetType() override;
  void GetSelection(int32_t* start, int32_t* end, int32_t* caret) override;
  void SetSelection(int32_t start, int32_t end) override;
  void SelectNothing() override;
  void SelectAll() override;
  void SetCaret(int32_t position) override;
  Status SetText(std::u16string_view text, bool replace_selection) override;
  void Leave() override;

 private:
  // The focused widget when it edits text; the number field's edit part
  // stands for the number field.
  static UiControl* FocusedField(EditWidget** single, MultilineEditWidget** multi);
};

class DruvWindowPageScripts final : public DruvPageScripts {
 public:
  // Refused (1) without a page or when the page may run no scripts (the
  // host's switch, the "Scripting" preference). A text that does not
  // compile is run all the same: its error reaches the console.
  int32_t RunScript(BrowserWindow* window, std::u16string_view text) override;
  // Not sent (1): no page environment takes host events yet.
  int32_t DispatchHostEvent(DruvWindowControl* control, std::u16string_view name,
                            std::u16string_view data) override;
};

class DruvPagePendingForms final : public DruvPendingForms {
 public:
  bool HasPendingForm(BaseDocument* document) override;
};
