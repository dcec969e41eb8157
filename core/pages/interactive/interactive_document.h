// InteractiveDocument: the interactive side of one shown page: the elements
// the user deals with (under the pointer and its hover root, pressed,
// focused, highlighted, the keyboard's form control), their hover, active
// and focus restyling, and pointer actions turned into DOM mouse events
// through a queue that keeps their order while scripts still handle
// earlier ones. The page's tree, hit test, dispatch and restyling answer
// through InteractivePageHost; selection, activation and spatial navigation
// are told when an element leaves the tree.
//
// Core thread only. Handlers of dispatched events may finish later; the
// page reports each one through OnPointerEventDone.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/pages/events/page_event_services.h"

class ElementActivation;
class MarkupNode;
class PageSelection;
class SpatialNavigator;

// Pointer action codes beyond the page's mouse events.
inline constexpr int32_t POINTER_ACTION_HANDLED = 1;
inline constexpr int32_t POINTER_ACTION_CLICKED = 2;

// Pending pointer actions while events are in flight: presses and releases
// are always kept up to this many; moves coalesce into the last one.
inline constexpr int32_t POINTER_QUEUE_CAP = 64;

// Restyle masks: hover, active and focus together; active alone; focus.
inline constexpr uint32_t POINTER_RESTYLE_DYNAMIC = 0x10C;
inline constexpr uint32_t POINTER_RESTYLE_ACTIVE = 0x4;
inline constexpr uint32_t POINTER_RESTYLE_FOCUS = 0x100;
inline constexpr uint32_t FORM_STATE_RESTYLE = 0xFFF000;

// The events of a changed form control.
inline constexpr int32_t FIELD_EVENT_CHANGE = 24;
inline constexpr int32_t FIELD_EVENT_INPUT = 31;
inline constexpr int32_t FIELD_EVENT_CONTROL_VALUE_CHANGED = 52;
inline constexpr int32_t FOCUS_EVENT_BLUR = 28;

// Why a focus object gives up the focus: a blur was asked, or not.
inline constexpr int32_t FOCUS_RELEASE_BLUR = 2;
inline constexpr int32_t FOCUS_RELEASE_QUIET = 4;

// What a hit test at a document point found: the element (null for none)
// and the point inside its box.
struct PointerHit {
  MarkupNode* element = nullptr;
  int32_t x = 0;
  int32_t y = 0;
};

class InteractivePageHost {
 public:
  virtual ~InteractivePageHost();
  virtual MarkupNode* GetRootElement() = 0;
  // STATUS_NO_MEMORY when the walk ran out of memory.
  virtual Status HitTest(int32_t x, int32_t y, PointerHit* hit) = 0;
  // The image-map area under the document point over the image, or null.
  virtual MarkupNode* AreaAt(MarkupNode* image, int32_t x, int32_t y) = 0;
  // The body the markup recorded (the pending one while a tree is rebuilt).
  virtual MarkupNode* GetBodyElement() = 0;
  // The page's handlers and default actions for one pointer event.
  virtual Status HandleMouseEvent(const PointerEventInput& input) = 0;
  virtual Status Restyle(MarkupNode* element, uint32_t mask) = 0;
  // A plain DOM event (input, DOMControlValueChanged, change) from the
  // source with the view's modifier state.
  virtual Status DispatchEvent(int32_t code, MarkupNode* target, int32_t source) = 0;
  // The control's form value records a change, by the user or not.
  virtual void MarkFieldChanged(MarkupNode* element, bool by_user) = 0;
  // The width of the laid-out document.
  virtual int32_t GetDocumentWidth() = 0;
  virtual void MarkRootForLayout() = 0;
  // The element's layout or plug-in object (a form control's or an
  // embedded object's) holds the input focus.
  virtual bool HasFocusedObject(MarkupNode* element) = 0;
  // That object gives up the focus for the reason (2 or 4).
  virtual void ReleaseObjectFocus(MarkupNode* element, int32_t reason) = 0;
  // The highlighted-element mark that :focus matches on.
  virtual void SetHighlightedMark(MarkupNode* element, bool on) = 0;
  // The navigation highlight drawn round the element is painted over.
  virtual void InvalidateHighlight(MarkupNode* /*element*/) {}
  virtual void ClearLinkStatus() = 0;
  virtual void ClearStatusText() = 0;
  // With the window, else globally.
  virtual void RecordError(Status status) = 0;
  virtual bool IsBeingTornDown() = 0;
};

struct QueuedPointerAction : public ListItem {
  int32_t code = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t buttonWord = 0;
  uint32_t modifiers = 0;
  bool outsideView = false;
};

class InteractiveDocument {
 public:
  explicit InteractiveDocument(InteractivePageHost* host) noexcept : host_(host) {}
  ~InteractiveDocument();
  InteractiveDocument(const InteractiveDocument&) = delete;
  InteractiveDocument& operator=(const InteractiveDocument&) = delete;

  // Parts told when an element leaves the tree; not owned, may be null.
  void SetSelection(PageSelection* selection) noexcept { selection_ = selection; }
  void SetActivation(ElementActivation* activation) noexcept { activation_ = activation; }
  void SetNavigator(SpatialNavigator* navigator) noexcept { navigator_ = navigator; }

  // 1, or 2 after a click or a wheel event. modifiers holds bits 0 to 2.
  int32_t PointerAction(int32_t code, int32_t x, int32_t y, uint32_t button_word,
                        uint32_t modifiers, bool outside_view) noexcept;
  // One dispatched pointer event has finished; the queue replays when
  // none is left in flight.
  void OnPointerEventDone() noexcept;
  // The pointer position of the view, in document coordinates, is
  // compared with the last one; a move follows when it differs.
  void RefreshHover(int32_t x, int32_t y, bool outside_view) noexcept;
  // The window's link status goes first.
  void ClearLinkStatusAndRefreshHover(int32_t x, int32_t y, bool outside_view) noexcept;

  void SetPointerElement(MarkupNode* element, bool restyle) noexcept;
  // An element holding the pointer element leaves the tree: its parent
  // takes over without restyling.
  void MovePointerElementUp(MarkupNode* element) noexcept;
  void SetActiveElement(MarkupNode* element) noexcept;
  void SetFocusedElement(MarkupNode* element) noexcept;
  // The navigation highlight moves to the element: the old one is blurred
  // and loses its mark, the new one gets it and the focus. A button never
  // clears the selection.
  void SetNavigationElement(MarkupNode* element, bool clear_selection) noexcept;
  // Only the mark moves: the highlight and the focus stay as they are.
  void TakeNavigationElement(MarkupNode* element) noexcept;
  // The focus object of the navigation element gives up the focus, else
  // "blur" goes to it (or, forgetting focus, to the focused element); a
  // focused form control or SVG element without a navigation element is
  // not blurred.
  void ClearHighlight(bool send_blur, bool clear_selection, bool forget_focus) noexcept;
  // Forgets the navigation element without events.
  void ClearNavigationElement() noexcept { navigationElement = nullptr; }
  void SetFocusedFormElement(MarkupNode* element) noexcept { keyboardFormElement = element; }
  void SetCapturedFormElement(MarkupNode* element) noexcept { capturedFormElement = element; }
  MarkupNode* GetKeyboardTarget() const noexcept {
    return keyboardFormElement ? keyboardFormElement : navigationElement;
  }

  // The element under the document point, the document element where the
  // box hit has none; null without a tree or on lack of memory.
  MarkupNode* ElementAtPoint(int32_t x, int32_t y) noexcept;

  // Every member, queued action and part that holds the element forgets
  // it; called before the element leaves the tree.
  void ForgetElement(MarkupNode* element) noexcept;

  // A form control's value changed: its form states are restyled, then
  // "input" (a user change), "DOMControlValueChanged" (to an option's
  // select; none for a datalist's option) and "change" (when asked) go to
  // the page; the first failed dispatch ends it and is answered.
  Status OnFieldValueChanged(MarkupNode* element, bool notify_change, bool user_change,
                             int32_t source) noexcept;

  // A wider view scrolled to the far right keeps its right edge at the
  // document's.
  void SetVisibleSize(int32_t width, int32_t height, bool relayout) noexcept;
  int32_t GetVisibleWidth() const noexcept { return visibleWidth; }
  int32_t GetVisibleHeight() const noexcept { return visibleHeight; }
  int32_t scrollX = 0;

  // The nearest select or datalist around an option.
  static MarkupNode* FindSelectOwner(MarkupNode* option) noexcept;

  int32_t GetEventsInFlight() const noexcept { return eventsInFlight; }
  int32_t GetQueueLength() const noexcept { return pointerQueue.Count(); }
  bool IsDraining() const noexcept { return drainingQueue; }
  // The next hit test replays queued actions without waiting.
  void ForceDrain() noexcept { forceDrain = true; }

  MarkupNode* pointerElement = nullptr;
  MarkupNode* hoverRoot = nullptr;
  MarkupNode* pointerArea = nullptr;
  MarkupNode* pressedElement = nullptr;
  MarkupNode* pressedRoot = nullptr;
  MarkupNode* navigationElement = nullptr;
  MarkupNode* focusedElement = nullptr;
  MarkupNode* keyboardFormElement = nullptr;
  MarkupNode* capturedFormElement = nullptr;
  MarkupNode* highlightArea = nullptr;
  MarkupNode* highlightElement = nullptr;
  bool highlightSet = false;
  bool highlightIsArea = false;
  // The last paint showed boxes of position fixed, or a fixed background:
  // a scroll then paints the view again instead of moving its pixels.
  int32_t fixedContent = 0;
  int32_t fixedBackground = 0;
  int32_t lastPointerX = 0;
  int32_t lastPointerY = 0;

 private:
  Status Queue(int32_t code, int32_t x, int32_t y, uint32_t button_word, uint32_t modifiers,
               bool outside_view) noexcept;
  int32_t Dispatch(int32_t code, int32_t x, int32_t y, uint32_t button_word, uint32_t modifiers,
                   bool outside_view) noexcept;
  int32_t DispatchMove(const PointerHit& hit, bool moved, int32_t x, int32_t y,
                       uint32_t button_word, uint32_t modifiers) noexcept;
  // False when the dispatch ran out of memory (recorded).
  bool Send(int32_t code, MarkupNode* target, MarkupNode* related, MarkupNode* area,
            const PointerHit& hit, int32_t x, int32_t y, uint32_t button_word,
            uint32_t modifiers) noexcept;
  void Restyle(MarkupNode* element, uint32_t mask) noexcept;
  void Mark(MarkupNode* element) noexcept;

  InteractivePageHost* host_;
  PageSelection* selection_ = nullptr;
  ElementActivation* activation_ = nullptr;
  SpatialNavigator* navigator_ = nullptr;
  int32_t eventsInFlight = 0;
  bool drainingQueue = false;
  ListHead pointerQueue;
  bool forceDrain = false;
  int32_t visibleWidth = 0;
  int32_t visibleHeight = 0;
};
