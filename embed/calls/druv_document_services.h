// What the document calls reach of page areas that are built apart from the
// embedding layer: the page's search, its selection, keypad navigation
// between elements, the edit field that holds keyboard focus and the page's
// scripts. app/ installs the implementations over the core; tests install
// doubles. With none installed each call answers as for a page without that
// area.
//
// Threads: called only where implementations run.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/port/pixel_rect.h"

class BaseDocument;
class BrowserWindow;
class DruvWindowControl;
class FindState;

// The search in a window's current document (the active frame's when it has
// frames).
class DruvPageSearch {
 public:
  static constexpr int32_t FOUND = 3;
  static constexpr int32_t NOT_FOUND = 2;

  virtual ~DruvPageSearch() = default;
  struct Options {
    bool forward = true;
    bool match_case = false;
    bool whole_word = false;
    // A repeated search goes on after the previous match.
    bool repeat = false;
    bool wrap = false;
  };
  // FOUND with the match in document coordinates, NOT_FOUND, or
  // STATUS_NO_MEMORY's value.
  virtual int32_t Find(BrowserWindow* window, std::u16string_view text, const Options& options,
                       PixelRect* match) = 0;
  // The document searched once for the state's text with its values,
  // going on after its last match (from the start without one); the new
  // match is stored in the state, or its last match cleared. FOUND,
  // NOT_FOUND, or STATUS_NO_MEMORY's value.
  virtual int32_t SearchFrom(BrowserWindow* window, FindState* state) = 0;
};

// The selection of the innermost active frame document.
class DruvPageSelection {
 public:
  virtual ~DruvPageSelection() = default;
  // Clears the selection and selects the whole document; false without a
  // document.
  [[nodiscard]] virtual Status SelectAll(BrowserWindow* window) = 0;
};

// Keypad navigation between a window's elements (its spatial navigator).
class DruvSpatialNavigation {
 public:
  virtual ~DruvSpatialNavigation() = default;
  // true when the highlight moved. angle 0, 90, 180 or 270.
  virtual bool Navigate(BrowserWindow* window, int32_t angle, bool has_start, int32_t x, int32_t y,
                        int32_t flags) = 0;
  // The current element takes focus.
  virtual void FocusCurrent(BrowserWindow* window) = 0;
  // The current element is highlighted again without telling the window.
  virtual void RefreshHighlight(BrowserWindow* window) = 0;
  // The description of the current element; 0 without one.
  virtual uint32_t CurrentElementFlags(BrowserWindow* window) = 0;
  // 1 when the current element is an image not fully decoded or marked
  // protected; 0 otherwise.
  virtual int32_t CurrentImageInfo(BrowserWindow* window) = 0;
};

// The widget that holds keyboard focus, when it is one. Its type is the
// widget's own kind: single-line edit 19, multi-line edit 20, scroll bar
// 42, number field 61 (a single-line edit with a spinner).
class DruvFocusedEdit {
 public:
  static constexpr int32_t SINGLE_LINE = 19;
  static constexpr int32_t MULTI_LINE = 20;
  static constexpr int32_t NUMBER_FIELD = 61;
  static constexpr int32_t SCROLLBAR = 42;

  virtual ~DruvFocusedEdit() = default;
  // The widget type of the keyboard context; 0 when no widget holds focus.
  virtual int32_t FocusedWidgetType() = 0;
  virtual void GetSelection(int32_t* start, int32_t* end, int32_t* caret) = 0;
  virtual void SetSelection(int32_t start, int32_t end) = 0;
  virtual void SelectNothing() = 0;
  virtual void SelectAll() = 0;
  virtual void SetCaret(int32_t position) = 0;
  // replace_selection: only the selection (the caret when there is none)
  // becomes the text.
  [[nodiscard]] virtual Status SetText(std::u16string_view text, bool replace_selection) = 0;
  // The field's input context gives up focus.
  virtual void Leave() = 0;
};

// The scripts of a window's documents.
class DruvPageScripts {
 public:
  virtual ~DruvPageScripts() = default;
  // Runs the text in the current document's script environment: 0, 1 when
  // refused, or STATUS_NO_MEMORY's value.
  virtual int32_t RunScript(BrowserWindow* window, std::u16string_view text) = 0;
  // The host's event to the active frame document of the window; 1 when
  // the document has no script environment.
  virtual int32_t DispatchHostEvent(DruvWindowControl* control, std::u16string_view name,
                                    std::u16string_view data) = 0;
};

// The pending-form mark of a document: set while it holds a form whose
// data was not sent.
class DruvPendingForms {
 public:
  virtual ~DruvPendingForms() = default;
  virtual bool HasPendingForm(BaseDocument* document) = 0;
};

// Not owned; null removes.
void DruvSetPageSearch(DruvPageSearch* search);
DruvPageSearch* DruvCurrentPageSearch();
void DruvSetPageSelection(DruvPageSelection* selection);
void DruvSetSpatialNavigation(DruvSpatialNavigation* navigation);
void DruvSetFocusedEdit(DruvFocusedEdit* edit);
void DruvSetPageScripts(DruvPageScripts* scripts);
void DruvSetPendingForms(DruvPendingForms* forms);
// Whether the current document of the window's top navigation manager
// carries the mark; false without a document or without the forms' side.
bool DruvHasPendingForm(BrowserWindow* window);
