// WindowPageEvents: what a page of a browser window asks of the parts
// around it when the user or a script acts on it. Events go to the page's
// script environment and then to the elements' own default actions; opens
// go to the page's navigation manager or, for other frames and windows,
// through the window list, with link target names resolved against the
// frames the page may reach; input actions go to the interactive document
// of the page or of its active frame; confirmations go to the host through
// the window control. The navigation manager gives one to every page it
// makes; the page owns it.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/pages/events/page_event_services.h"

class BrowserWindow;
class PageDocument;

class WindowPageEvents final : public PageEventServices {
 public:
  explicit WindowPageEvents(PageDocument* page) noexcept : page_(page) {}
  WindowPageEvents(const WindowPageEvents&) = delete;
  WindowPageEvents& operator=(const WindowPageEvents&) = delete;

  // The page whose interactive document takes the window's input: the
  // page, or for a frameset the page of its active frame, followed down.
  static PageDocument* ActivePageOf(PageDocument* page) noexcept;

  // Scripts.
  bool HasEnvironment() override;
  int32_t DispatchEvent(const DomEventData& event, ScriptTask* task) override;
  uint32_t TaskFlags(ScriptTask* task) override;
  bool ReferrerMayRunScripts(const UrlHandle& referrer) override;
  Status RunScriptUrl(const UrlHandle& url, ScriptTask* task, bool user,
                      bool run_as_script) override;
  bool SchedulerHasRunningTask() override;
  bool IsLoadWaitRelated(ScriptTask* task) override;
  Status BlockTask(ScriptTask* task) override;
  void ReleaseTask(ScriptTask* task) override;

  // The view has no place on a screen of its own here: its origin is 0, 0.
  void ScreenOrigin(int32_t* x, int32_t* y) override;
  void StorePointerPosition(int32_t x, int32_t y) override;

  bool HasFormValue(MarkupNode* element) override;
  void SetChangeSerial(MarkupNode* element, int32_t serial) override;

  // The element's own action runs; the elements report no acting of their
  // own, so the answer is false.
  bool DefaultAction(const DomEventData& event, ScriptTask* task) override;
  // No SVG module: nothing takes SVG events or their default actions.
  int32_t SvgHandleEvent(const DomEventData& event) override;
  void SvgDefaultAction(int32_t type, MarkupNode* element) override;
  // No plug-ins: no embedded object hears of jumps.
  Status NotifyEmbeddedJump(MarkupNode* element) override;

  Status JumpToFragment(const UrlHandle& url) override;
  Status OpenDirect(const UrlHandle& url, const UrlHandle& referrer,
                    const DirectOpenOptions& options, ScriptTask* origin) override;
  // The open is posted to the navigation manager, so it happens once the
  // running script has given the core back.
  Status QueueDeferredOpen(const OpenUrlRequest& request, ScriptTask* passed_task) override;

  Status OpenInNewWindow(const UrlHandle& url, int32_t second_word, bool background,
                         ScriptTask* task) override;
  // A target name goes through the page's link target rules first: a
  // frame it names, and may reach, takes the URL; a name no reachable frame
  // has names a window.
  Status OpenInWindow(const UrlHandle& url, int32_t frame_id, std::u16string_view target,
                      int32_t first_word, int32_t second_word, ScriptTask* task) override;
  PageDocument* WindowTopPage() override;
  bool FindFrameByName(PageDocument* page, std::u16string_view name, int32_t* frame_id) override;
  bool MayTargetFrame(PageDocument* requester, PageDocument* owner, int32_t frame_id) override;

  // Only a form going from a secure page to plain http needs the user's
  // word; every other confirmation is answered yes at once.
  void AskHost(OpenConfirmation* confirmation) override;

  bool ActivateCurrent(int32_t flags) override;
  bool MoveFocus(bool forward) override;
  bool WindowJump(int32_t kind, bool next) override;
  bool FocusNextFrame(bool backwards) override;
  int32_t SelectAll() override;
  bool DeselectAllInWindow() override;
  Status CopySelection() override;
  // No password manager: nothing is filled.
  Status FillPasswords() override;
  Status ShowLinkMenu() override;
  int32_t SendKey(int32_t event, int32_t key_code, uint32_t modifiers) override;

  Status ReparseAsHtml() override;
  Status ActivateElement(MarkupNode* element) override;
  Status ShowUrlStatus(const UrlHandle& url, MarkupNode* element) override;
  // The host hears of no followed link apart from the load it starts.
  void LinkFollowed() override {}

 private:
  BrowserWindow* Window() const noexcept;
  // The highlighted link's name becomes the window list's status text.
  // STATUS_NO_MEMORY.
  static Status ShowLinkName(PageDocument* page);

  PageDocument* page_;
};
