// What an element's default actions ask of the page document, its
// interactive document and its window: links followed, forms submitted and
// reset, the pressed element, text selection at a press, clicks made from a
// press and release, and failures recorded as window conditions. The
// element hands a click or press on to its parents through these; test
// doubles record the calls.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupDocState;
class MarkupNode;
class ScriptTask;
class UrlHandle;
class WmlWindow;

class ElementEventHost {
 public:
  virtual ~ElementEventHost();
  // The script task queue lets a navigation start now (true without a
  // script environment).
  virtual bool MayNavigate() = 0;
  // The target name is null or empty for the link's own frame.
  virtual Status FollowLink(const UrlHandle& url, const uni_char* target, int32_t type,
                            bool modifier1, bool modifier0, ScriptTask* thread,
                            MarkupNode* element) = 0;
  // A go task clicked in a deck may leave the page; false keeps it. A page
  // that asks nothing lets it go.
  virtual bool ConfirmWmlTask(MarkupNode* /*element*/) { return true; }
  virtual Status SubmitForm(MarkupNode* form, MarkupNode* submitter, int32_t map_x, int32_t map_y,
                            ScriptTask* thread, bool from_script, uint32_t modifiers) = 0;
  virtual Status ResetForm(MarkupNode* form) = 0;
  // The form a control belongs to; null when it has none.
  virtual MarkupNode* OwnerForm(MarkupNode* /*control*/) { return nullptr; }
  // A press was prevented: the interactive document forgets it.
  virtual void DropPendingPress() = 0;
  virtual MarkupNode* PressedElement() = 0;
  virtual void SetPressedElement(MarkupNode* element) = 0;
  // The widget toolkit holds an exclusive pointer widget.
  virtual bool HasPointerCapture() = 0;
  virtual bool AllowsSelection() = 0;
  virtual Status ExtendSelectionTo(int32_t x, int32_t y) = 0;
  // Also clears the document's drag flag.
  virtual Status SelectWordAtPress(int32_t x, int32_t y) = 0;
  virtual Status StartSelectionAt(int32_t x, int32_t y) = 0;
  // The last press left a text selection.
  virtual bool PressLeftSelection() = 0;
  virtual bool AllowsClickOverSelection() = 0;
  // An event made from a press and release, delivered as the page delivers
  // pointer events.
  virtual Status HandleMouseEvent(int32_t type, MarkupNode* target, int32_t x, int32_t y,
                                  uint32_t key_or_button, uint32_t modifiers) = 0;
  virtual void RunQueuedActions() = 0;
  // A wheel turn reaching the element: true when its form widget scrolled
  // by the amount (across or down) or could. The default has no widgets.
  virtual bool ScrollElementWidget(MarkupNode* /*element*/, bool /*horizontal*/,
                                   int32_t /*amount*/) {
    return false;
  }
  // Nothing took a wheel turn: the page's view runs the scroll action
  // (55 left, 56 right, 57 up, 58 down) by the amount; true when it did.
  virtual bool InvokeScrollAction(int32_t /*action*/, int32_t /*amount*/) { return false; }
  // An object or embed whose box shows plug-in content hands the content
  // the event (the point in document units): STATUS_OK, or the failure to
  // record. The default shows no plug-ins.
  virtual Status SendToPluginContent(MarkupNode* /*element*/, int32_t /*type*/, int32_t /*x*/,
                                     int32_t /*y*/, uint32_t /*key_or_button*/,
                                     uint32_t /*modifiers*/) {
    return STATUS_OK;
  }
  // BrowserWindow::RaiseErrorStatus.
  virtual void RaiseErrorStatus(Status status) = 0;
};

// One event on its way up the tree: what every element's default action
// reads. The image is the img or object whose map holds the target; it is
// used once, when the walk reaches the map.
struct ElementEvent {
  int32_t type = 0;
  ElementEventHost* host = nullptr;
  // Stands for the markup document; without one nothing acts.
  const MarkupDocState* state = nullptr;
  MarkupNode* related = nullptr;
  MarkupNode* target = nullptr;
  MarkupNode* image = nullptr;
  int32_t map_x = 0, map_y = 0;
  int32_t x = 0, y = 0;
  // Low 16 bits: key code, button or wheel amount; high 16: click count.
  uint32_t key_or_button = 0;
  // Bits 0 and 1 open links in other ways; bit 1 also extends a selection.
  uint32_t modifiers = 0;
  bool prevented = false;
  bool from_script = false;
  ScriptTask* thread = nullptr;
  // The window's WML side; null for none.
  WmlWindow* wml = nullptr;
};
