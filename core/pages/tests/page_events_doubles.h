// Doubles for the page's event services: a script environment that answers
// dispatches from a setting and records what it was given, default actions
// that record their events, and a navigation side and window list that
// record every open.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/doctree/hooks/script_load_queue_host.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/open_confirmation.h"
#include "core/pages/events/page_event_services.h"
#include "core/pages/events/page_pointer_side.h"

class TaskDouble : public ScriptTask {
 public:
  ScriptTaskQueue* Scheduler() const noexcept override { return scheduler; }
  bool InterruptsThread(const ScriptTask*) const noexcept override { return false; }
  bool IsBlocked() const noexcept override { return blocked; }
  int32_t BlockReason() const noexcept override { return blocked ? 4 : 0; }
  void SetTaskFlags(uint32_t value) noexcept override { flags = value; }

  ScriptTaskQueue* scheduler = nullptr;
  bool blocked = false;
  uint32_t flags = 0;
};

class EventServicesDouble : public PageEventServices {
 public:
  explicit EventServicesDouble(std::vector<std::string>* log) : log_(log) {}

  bool HasEnvironment() override { return environment; }
  int32_t DispatchEvent(const DomEventData& event, ScriptTask*) override {
    dispatched.push_back(event);
    return dispatch_answer;
  }
  uint32_t TaskFlags(ScriptTask* task) override {
    return task ? static_cast<TaskDouble*>(task)->flags : 0;
  }
  bool ReferrerMayRunScripts(const UrlHandle&) override { return referrer_may_run; }
  Status RunScriptUrl(const UrlHandle&, ScriptTask*, bool user, bool) override {
    log_->push_back(std::string("run script") + (user ? " by user" : ""));
    return STATUS_OK;
  }
  bool SchedulerHasRunningTask() override { return scheduler_running; }
  bool IsLoadWaitRelated(ScriptTask* task) override { return task && task == load_wait; }
  Status BlockTask(ScriptTask* task) override {
    static_cast<TaskDouble*>(task)->blocked = true;
    return STATUS_OK;
  }
  void ReleaseTask(ScriptTask* task) override {
    static_cast<TaskDouble*>(task)->blocked = false;
    log_->push_back("task released");
  }
  void ScreenOrigin(int32_t* x, int32_t* y) override {
    *x = origin_x;
    *y = origin_y;
  }
  void StorePointerPosition(int32_t x, int32_t y) override {
    log_->push_back("pointer at " + std::to_string(x) + "," + std::to_string(y));
  }
  bool HasFormValue(MarkupNode* element) override { return element == form_control; }
  void SetChangeSerial(MarkupNode*, int32_t serial) override { serials.push_back(serial); }
  bool DefaultAction(const DomEventData& event, ScriptTask*) override {
    log_->push_back("default " + std::to_string(event.type));
    return default_acts;
  }
  int32_t SvgHandleEvent(const DomEventData& event) override {
    log_->push_back("svg " + std::to_string(event.type) + " detail " +
                    std::to_string(event.detail));
    return svg_answer;
  }
  void SvgDefaultAction(int32_t type, MarkupNode*) override {
    log_->push_back("svg default " + std::to_string(type));
  }
  Status NotifyEmbeddedJump(MarkupNode* element) override {
    log_->push_back("notify " + std::to_string(element->Type()));
    return notify_answer;
  }
  Status JumpToFragment(const UrlHandle&) override {
    log_->push_back("jump");
    return jump_answer;
  }
  Status OpenDirect(const UrlHandle&, const UrlHandle&, const DirectOpenOptions& options,
                    ScriptTask*) override {
    log_->push_back("direct");
    direct_options = options;
    return STATUS_OK;
  }
  Status QueueDeferredOpen(const OpenUrlRequest&, ScriptTask* passed) override {
    log_->push_back(std::string("deferred") + (passed ? " with task" : ""));
    return STATUS_OK;
  }
  Status OpenInNewWindow(const UrlHandle&, int32_t, bool background, ScriptTask*) override {
    log_->push_back(std::string("new window") + (background ? " behind" : ""));
    return STATUS_OK;
  }
  Status OpenInWindow(const UrlHandle& url, int32_t frame_id, std::u16string_view target, int32_t,
                      int32_t, ScriptTask*) override {
    opened = url;
    log_->push_back("open in frame " + std::to_string(frame_id) + (target.empty() ? "" : " named"));
    return STATUS_OK;
  }
  PageDocument* WindowTopPage() override { return top_page; }
  bool FindFrameByName(PageDocument* page, std::u16string_view name, int32_t* id) override {
    auto found = frame_names.find({page, std::u16string(name)});
    if (found == frame_names.end()) return false;
    *id = found->second;
    return true;
  }
  bool MayTargetFrame(PageDocument*, PageDocument*, int32_t) override { return may_target; }
  void AskHost(OpenConfirmation* confirmation) override {
    log_->push_back("asked");
    if (on_ask) on_ask(confirmation);
  }

  bool ActivateCurrent(int32_t flags) override { return Did("activate " + std::to_string(flags)); }
  bool MoveFocus(bool forward) override { return Did(forward ? "focus next" : "focus previous"); }
  bool WindowJump(int32_t kind, bool next) override {
    return Did("jump " + std::to_string(kind) + (next ? " next" : " previous"));
  }
  bool FocusNextFrame(bool backwards) override {
    return Did(backwards ? "frame previous" : "frame next");
  }
  int32_t SelectAll() override { return Did("select all") ? 3 : 2; }
  bool DeselectAllInWindow() override { return Did("deselect all"); }
  Status CopySelection() override { return Did("copy") ? STATUS_OK : action_status; }
  Status FillPasswords() override { return Did("fill") ? STATUS_OK : action_status; }
  Status ShowLinkMenu() override { return Did("menu") ? STATUS_OK : action_status; }
  int32_t SendKey(int32_t event, int32_t key_code, uint32_t) override {
    log_->push_back("key " + std::to_string(event) + " " + std::to_string(key_code));
    return key_answer;
  }
  Status ReparseAsHtml() override {
    log_->push_back("reparse");
    return STATUS_OK;
  }
  Status ActivateElement(MarkupNode*) override {
    log_->push_back("activate element");
    return STATUS_OK;
  }
  Status ShowUrlStatus(const UrlHandle&, MarkupNode*) override {
    log_->push_back("status");
    return STATUS_OK;
  }
  void LinkFollowed() override { log_->push_back("followed"); }
  bool Did(const std::string& what) {
    log_->push_back(what);
    return acts;
  }

  Status notify_answer = STATUS_OK;
  MarkupNode* form_control = nullptr;
  std::vector<int32_t> serials;
  bool acts = true;
  Status action_status = STATUS_ERROR;
  int32_t key_answer = 0;
  bool environment = false;
  int32_t dispatch_answer = EVENT_WENT_ON;
  bool referrer_may_run = true;
  bool scheduler_running = false;
  bool default_acts = false;
  int32_t svg_answer = 0;
  Status jump_answer{3};
  bool may_target = true;
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  ScriptTask* load_wait = nullptr;
  PageDocument* top_page = nullptr;
  std::map<std::pair<PageDocument*, std::u16string>, int32_t> frame_names;
  std::function<void(OpenConfirmation*)> on_ask;
  // The URL last opened in a window.
  UrlHandle opened;
  std::vector<DomEventData> dispatched;
  DirectOpenOptions direct_options;

 private:
  std::vector<std::string>* log_;
};

class PointerSideDouble : public PagePointerSide {
 public:
  explicit PointerSideDouble(std::vector<std::string>* log) : log_(log) {}
  int32_t FrameBorderAt(int32_t, int32_t) override { return border; }
  void SetCursor(int32_t cursor) override { log_->push_back("cursor " + std::to_string(cursor)); }
  void BeginFrameResize(int32_t, int32_t) override { log_->push_back("resize"); }
  void DragBorder(int32_t x, int32_t) override { log_->push_back("drag " + std::to_string(x)); }
  void EndFrameResize() override { log_->push_back("resized"); }
  void ForgetFrame(const FrameNode*) override {}
  int32_t PointerEvent(int32_t event, int32_t x, int32_t y, int32_t) override {
    log_->push_back("event " + std::to_string(event) + " at " + std::to_string(x) + "," +
                    std::to_string(y));
    return 0;
  }
  bool InKeypadMode() override { return keypad; }
  bool SvgClaimsPress(int32_t, int32_t) override { return svg_claims; }
  bool HasSelection() override { return has_selection; }
  Status StartSelectionAt(int32_t x, int32_t y) override {
    log_->push_back("start " + std::to_string(x) + "," + std::to_string(y));
    has_selection = true;
    return STATUS_OK;
  }
  Status ExtendSelectionTo(int32_t x, int32_t y) override {
    log_->push_back("extend " + std::to_string(x) + "," + std::to_string(y));
    return STATUS_OK;
  }
  void ClearTopSelection() override {
    log_->push_back("clear");
    has_selection = false;
  }
  Status ExpandSelection(int32_t unit) override {
    log_->push_back("expand " + std::to_string(unit));
    return STATUS_OK;
  }
  int32_t GetSelectedText(uni_char* buffer, int32_t size) override {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  void RequestAutoScroll() override { log_->push_back("autoscroll"); }
  void DropAutoScroll() override { log_->push_back("drop autoscroll"); }
  bool LinkAt(int32_t x, int32_t y, UrlHandle* url, UniString* target) override {
    log_->push_back("link at " + std::to_string(x) + "," + std::to_string(y));
    if (link.IsEmpty()) return false;
    *url = link;
    return target->Set(link_target).IsError() == false;
  }
  bool HighlightedLink(UrlHandle*, UniString*) override { return false; }
  bool HasLinkUrl(MarkupNode* element) override { return links.count(element) != 0; }
  bool IsFormControl(MarkupNode* element) override { return controls.count(element) != 0; }
  uint32_t FormStateBits(MarkupNode*) override { return form_bits; }

  UrlHandle link;
  const char16_t* link_target = u"";
  int32_t border = FRAME_BORDER_NONE;
  bool keypad = false;
  bool svg_claims = false;
  bool has_selection = false;
  uint32_t form_bits = 0;
  std::set<MarkupNode*> links;
  std::set<MarkupNode*> controls;

 private:
  std::vector<std::string>* log_;
};
