// PageEventServices: what a page asks of the parts around it when the user
// or a script acts on it: the script environment's event dispatch and its
// javascript: runs, the elements' default actions, the SVG side, the
// navigation manager's jumps and opens, the window list's new windows and
// the host's confirmations. The navigation manager gives every page it
// makes the window's (WindowPageEvents), which the page owns; a page given
// other services does not own them, and a page without any has no handler
// and opens nothing. Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/url/resource/url_handle.h"

class MarkupNode;
class OpenConfirmation;
class PageDocument;
class ScriptTask;

// Event types the page treats specially.
inline constexpr int32_t PAGE_EVENT_CLICK = 7;
inline constexpr int32_t PAGE_EVENT_MOUSEDOWN = 8;
inline constexpr int32_t PAGE_EVENT_MOUSEUP = 9;
inline constexpr int32_t PAGE_EVENT_MOUSEOVER = 10;
inline constexpr int32_t PAGE_EVENT_MOUSEMOVE = 11;
inline constexpr int32_t PAGE_EVENT_MOUSEOUT = 12;
inline constexpr int32_t PAGE_EVENT_POINTER_FIRST = 14;
inline constexpr int32_t PAGE_EVENT_POINTER_SECOND = 15;
inline constexpr int32_t PAGE_EVENT_UNLOAD = 20;
inline constexpr int32_t PAGE_EVENT_SUBMIT = 25;
inline constexpr int32_t PAGE_EVENT_DBLCLICK = 29;

// Answers of a dispatch: the event went on, or a handler cancelled it.
inline constexpr int32_t EVENT_WENT_ON = 2;
inline constexpr int32_t EVENT_CANCELLED = 3;

// The frame id of a new window.
inline constexpr int32_t NEW_WINDOW_FRAME_ID = -2;

// One event as the script environment receives it.
struct DomEventData {
  int32_t type = 0;
  int32_t detail = 0;
  uint32_t modifiers = 0;
  int32_t screen_x = 0;
  int32_t screen_y = 0;
  int32_t client_x = 0;
  int32_t client_y = 0;
  int32_t extra_x = 0;
  int32_t extra_y = 0;
  int32_t button = 0;
  MarkupNode* target = nullptr;
  MarkupNode* element = nullptr;
  // What the elements' own actions read besides: the other element of an
  // over or out, the point in the document, and the key code or the button
  // with the click count above it.
  MarkupNode* related = nullptr;
  int32_t document_x = 0;
  int32_t document_y = 0;
  uint32_t key_or_button = 0;
};

// A pointer event handed to the page, in document coordinates.
struct PointerEventInput {
  int32_t type = 0;
  MarkupNode* element = nullptr;
  MarkupNode* target = nullptr;
  MarkupNode* related = nullptr;
  int32_t extra_x = 0;
  int32_t extra_y = 0;
  int32_t document_x = 0;
  int32_t document_y = 0;
  uint32_t modifiers = 0;
  // Low 16 bits the button, high 16 bits the click count.
  uint32_t button_and_clicks = 0;
  ScriptTask* task = nullptr;
};

// A URL the page is asked to open.
struct OpenUrlRequest {
  UrlHandle url;
  UrlHandle referrer;
  int32_t open_flag = 0;
  bool force = false;
  int32_t first_word = 0;
  int32_t second_word = 0;
  int32_t mode_word = 0;
  int32_t user_word = 0;
  ScriptTask* task = nullptr;
  bool run_as_script = false;
  bool new_window = false;
  bool new_window_background = false;
  int32_t last_word = 0;
};

// The options of a direct open by the navigation manager.
struct DirectOpenOptions {
  int32_t expiry_rules = 0;
  bool reload = false;
  int32_t user_requested = 0;
  bool open_blank_if_empty = false;
  int32_t from_user_action = 0;
  int32_t history_expiry = 0;
  bool direct = true;
  bool trusted = false;
};

// Flags a script task carries for the opens it makes.
inline constexpr uint32_t TASK_OPENS_RUN_AS_SCRIPT = 0x10000;
inline constexpr uint32_t TASK_OPENS_NEW_WINDOW = 0x20000;
inline constexpr uint32_t TASK_OPENS_IN_BACKGROUND = 0x40000;

class PageEventServices {
 public:
  virtual ~PageEventServices();

  // Scripts.
  virtual bool HasEnvironment() = 0;
  // Answers 2, 3 or a negative status.
  virtual int32_t DispatchEvent(const DomEventData& event, ScriptTask* task) = 0;
  virtual uint32_t TaskFlags(ScriptTask* task) = 0;
  // The referrer's document may run scripts in this page.
  virtual bool ReferrerMayRunScripts(const UrlHandle& referrer) = 0;
  virtual Status RunScriptUrl(const UrlHandle& url, ScriptTask* task, bool user,
                              bool run_as_script) = 0;
  virtual bool SchedulerHasRunningTask() = 0;
  // The task is the page's load-wait task, or one of its frames', or
  // interrupted one.
  virtual bool IsLoadWaitRelated(ScriptTask* task) = 0;
  // Blocks the task for the confirmation (reason 4) or releases it.
  virtual Status BlockTask(ScriptTask* task) = 0;
  virtual void ReleaseTask(ScriptTask* task) = 0;

  // The view's origin on the screen.
  virtual void ScreenOrigin(int32_t* x, int32_t* y) = 0;
  // The interactive document keeps the last pointer position.
  virtual void StorePointerPosition(int32_t x, int32_t y) = 0;

  // Form values: a changed control's value keeps the page's change serial.
  virtual bool HasFormValue(MarkupNode* element) = 0;
  virtual void SetChangeSerial(MarkupNode* element, int32_t serial) = 0;

  // Elements: the default action answers whether it acted.
  virtual bool DefaultAction(const DomEventData& event, ScriptTask* task) = 0;
  // Answers 0 or a negative status.
  virtual int32_t SvgHandleEvent(const DomEventData& event) = 0;
  // The SVG side's own default action for one of its elements.
  virtual void SvgDefaultAction(int32_t type, MarkupNode* element) = 0;

  // The embedded object an embed or object element shows hears of a jump
  // inside the page; elements without one answer 0.
  virtual Status NotifyEmbeddedJump(MarkupNode* element) = 0;

  // The navigation manager: 3 when the jump was done.
  virtual Status JumpToFragment(const UrlHandle& url) = 0;
  virtual Status OpenDirect(const UrlHandle& url, const UrlHandle& referrer,
                            const DirectOpenOptions& options, ScriptTask* origin) = 0;
  // The open waits behind the page's scripts; passed_task goes with it.
  virtual Status QueueDeferredOpen(const OpenUrlRequest& request, ScriptTask* passed_task) = 0;

  // The window list.
  virtual Status OpenInNewWindow(const UrlHandle& url, int32_t second_word, bool background,
                                 ScriptTask* task) = 0;
  virtual Status OpenInWindow(const UrlHandle& url, int32_t frame_id, std::u16string_view target,
                              int32_t first_word, int32_t second_word, ScriptTask* task) = 0;
  // The window's top page.
  virtual PageDocument* WindowTopPage() = 0;
  // The id of the frame of that name among the page's frames.
  virtual bool FindFrameByName(PageDocument* page, std::u16string_view name,
                               int32_t* frame_id) = 0;
  // The requester may reach the document of a frame of another page of
  // its window: the requester lies in that document, or is of the origin
  // of that document or of one the frame lies in.
  virtual bool MayTargetFrame(PageDocument* requester, PageDocument* owner, int32_t frame_id) = 0;

  // The host listener of the window is given a confirmation to answer.
  virtual void AskHost(OpenConfirmation* confirmation) = 0;

  // Input actions on the page's interactive document and its window; each
  // answers whether it acted.
  virtual bool ActivateCurrent(int32_t flags) = 0;
  virtual bool MoveFocus(bool forward) = 0;
  virtual bool WindowJump(int32_t kind, bool next) = 0;
  virtual bool FocusNextFrame(bool backwards) = 0;
  // 3 when it selected, 2 when there is nothing to select.
  virtual int32_t SelectAll() = 0;
  virtual bool DeselectAllInWindow() = 0;
  virtual Status CopySelection() = 0;
  virtual Status FillPasswords() = 0;
  virtual Status ShowLinkMenu() = 0;
  // A key event sent into the document: -2, a non-negative answer when a
  // handler or the default action took it, else a negative one.
  virtual int32_t SendKey(int32_t event, int32_t key_code, uint32_t modifiers) = 0;

  // Links: the document is parsed again as HTML, an element is activated,
  // the window's status line shows a link, the host hears of a followed
  // link.
  virtual Status ReparseAsHtml() = 0;
  virtual Status ActivateElement(MarkupNode* element) = 0;
  virtual Status ShowUrlStatus(const UrlHandle& url, MarkupNode* element) = 0;
  virtual void LinkFollowed() = 0;
};

// Ids of input actions.
inline constexpr int32_t ACTION_ACTIVATE_ELEMENT = 3;
inline constexpr int32_t ACTION_FOCUS_NEXT_WIDGET = 4;
inline constexpr int32_t ACTION_FOCUS_PREVIOUS_WIDGET = 5;
inline constexpr int32_t ACTION_NEXT_URL = 6;
inline constexpr int32_t ACTION_PREVIOUS_URL = 7;
inline constexpr int32_t ACTION_NEXT_HEADING = 8;
inline constexpr int32_t ACTION_PREVIOUS_HEADING = 9;
inline constexpr int32_t ACTION_NEXT_ELEMENT = 10;
inline constexpr int32_t ACTION_PREVIOUS_ELEMENT = 11;
inline constexpr int32_t ACTION_FOCUS_NEXT_FRAME = 15;
inline constexpr int32_t ACTION_FOCUS_PREVIOUS_FRAME = 16;
inline constexpr int32_t ACTION_LINK_POPUP_MENU = 18;
inline constexpr int32_t ACTION_SELECT_ALL = 19;
inline constexpr int32_t ACTION_DESELECT_ALL = 20;
inline constexpr int32_t ACTION_COPY = 21;
inline constexpr int32_t ACTION_FILL_PASSWORDS = 23;
inline constexpr int32_t ACTION_KEY_EVENT = 157;

// Key events wrapped in an action.
inline constexpr int32_t KEY_DOWN = 152;
inline constexpr int32_t KEY_UP = 153;
inline constexpr int32_t KEY_PRESS = 154;

struct PageInputAction {
  int32_t id = 0;
  int32_t flags = 0;
  int32_t key_kind = 0;
  int32_t key_source = 0;
  int32_t key_code = 0;
  uint32_t modifiers = 0;
};
