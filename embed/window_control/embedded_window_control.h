// EmbeddedWindowControl: the command interface between an embedded window
// and its browser window. The core reports through it (its WindowControl
// side) and the embedded window commands through it (its DruvWindowControl
// side); every report reaches one of ten listener positions, each of which
// holds its default object when nothing is installed.
//
// Threads: the core thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/window_control.h"
#include "core/port/port_window.h"
#include "embed/druv_window_control.h"
#include "embed/window_control/find_state.h"
#include "embed/window_control/window_listeners.h"

class BrowserWindow;
class DruvPendingRequests;
class UrlHandle;

class EmbeddedWindowControl final : public WindowControl,
                                    public DruvWindowControl,
                                    public PortWindowListener {
 public:
  static constexpr int32_t LISTENER_POSITIONS = 10;
  static constexpr int32_t MIN_SCALE = 20;
  static constexpr int32_t MAX_SCALE = 1000;
  // The window type whose scripts the host cannot switch off.
  static constexpr int32_t SCRIPTS_ALWAYS_TYPE = 16;

  EmbeddedWindowControl() noexcept;
  ~EmbeddedWindowControl() override;

  // Listeners 1 to 9 at their defaults; 0.
  int32_t Init();
  // Creates the browser window in the platform window; -1 (no window,
  // default listeners) when it cannot be made.
  int32_t Attach(PortWindow* port_window);
  // Answers what still waits with button 2, resets listeners 1 to 9 and
  // deletes the browser window.
  void Detach();
  BrowserWindow* GetWindow() const { return window_; }
  PortWindow* GetPlatformWindow() const { return port_window_; }

  // The listener positions; null installs the default. Never owned.
  void SetListener1(WindowLoadingListener* listener);
  void SetListener2(WindowUiListener* listener);
  void SetListener3(DruvListener* listener);
  void SetListener4(WindowContextMenuListener* listener);
  void SetListener5(DruvListener* listener);
  void SetListener6(DruvListener* listener);
  void SetListener7(WindowStateListener* listener);
  void SetListener8(WindowSecurityDialogListener* listener);
  void SetListener9(WindowFileChooserListener* listener);
  void SetListener10(WindowHostTextListener* listener);
  WindowLoadingListener* LoadingListener() const { return loading_; }
  WindowUiListener* UiListener() const { return ui_; }
  WindowContextMenuListener* ContextMenuListener() const { return context_menu_; }
  WindowStateListener* StateListener() const { return state_; }
  WindowSecurityDialogListener* SecurityDialogListener() const { return security_dialog_; }
  WindowFileChooserListener* FileChooserListener() const { return file_chooser_; }
  WindowHostTextListener* HostTextListener() const { return host_text_; }

  // History and loading (methods 4 to 8, 22 to 24, 27).
  void Reload();
  // 1 when the window moved, 0 at the end of its history.
  int32_t GoForward();
  int32_t GoBack();
  int32_t Stop();
  int32_t CanStop() const { return 1; }
  bool CanGoForward() const;
  bool CanGoBack() const;
  bool IsLoading() const override;
  const uni_char* GetTitle() const;
  // 0 no images, 1 shown but not loaded anew, 2 all images.
  void SetImageMode(int32_t mode);
  int32_t GetImageMode() const;
  // The user's own style (document mode 0) or the page's (1).
  void SetUserMode(bool user);
  bool IsUserMode() const;
  // Index into the encoding table: 0 forces nothing; an index out of the
  // table forces nothing either.
  Status SetEncoding(int32_t index);
  // The forced charset's index, 0 when none is forced or it is not listed.
  int32_t GetEncodingIndex() const;
  static constexpr int32_t ENCODING_COUNT = 45;
  static const char* EncodingName(int32_t index);
  void SetAccessKeyMode(int32_t value) { access_key_mode_ = value; }
  int32_t GetAccessKeyMode() const { return access_key_mode_; }
  int32_t GetWindowState() const { return window_state_; }
  void SetWindowState(int32_t state) { window_state_ = state; }
  void SetWindowOption(int32_t value) { window_option_ = value; }
  void SetLayoutOption(int32_t value) { layout_option_ = value; }
  int32_t GetWindowOption() const { return window_option_; }
  int32_t GetLayoutOption() const { return layout_option_; }

  // The name of the window's current URL; empty without a window.
  Status GetUrlName(UniString* name) const;
  // Security level 0 to 4 unchanged, any other as 5.
  int32_t GetSecurityLevel() const;
  int32_t GetScale() const;
  int32_t GetScaleOption() const { return scale_option_; }
  bool ShowsScrollbars() const { return show_scrollbars_; }
  // 5 small-screen rendering, else layout mode 1 to 4, else 0.
  int32_t GetRenderingMode() const override;
  void SetRenderingMode(int32_t mode) override;
  // The window-value word: while set, the window's scripts do not run
  // (windows of type 16 run them all the same).
  int32_t GetWindowValue() const { return window_value_; }
  void SetWindowValue(int32_t value) { window_value_ = value; }
  // The host's element value (DRUV_ScrollToElement); 0 at start.
  intptr_t GetElementValue() const { return element_value_; }
  void SetElementValue(intptr_t value) { element_value_ = value; }
  bool ScriptsDisabled() const;
  bool ScriptsSuppressed() const override { return ScriptsDisabled(); }

  // The platform window was resized: the page is laid out at its size.
  void OnResized(int32_t width, int32_t height) override;

  // DruvWindowControl.
  int32_t OpenUrl(const uni_char* url, int32_t first, int32_t second) override;
  void PrepareTypedOpen() override;
  void SetPortWindow(PortWindow* window) override { static_cast<void>(Attach(window)); }
  // The window's view takes the keyboard, so the host's keys and actions
  // reach its page.
  void FocusDocumentView() override;
  // The window's view shows its bars when it needs them, or never; the
  // page lays out again when that moves a bar.
  void SetShowScrollbars(bool show) override;
  void SetScaleOption(int32_t option) override;
  void SetScale(int32_t percent) override;
  // The window's "Scroll Is Pan"; nothing without a browser window.
  void ToggleSetting() override {
    if (window_) window_->ToggleScrollPan();
  }
  bool GetSettingValue() override { return window_ && window_->IsScrollPan(); }
  void DropListenersAndClose() override { Detach(); }
  int32_t FocusRequests() const { return focus_requests_; }
  int32_t GetWindowIcon(Own<PortBitmap>* out) override;
  int32_t GetWindowIconUrl(UniString* out) override;
  bool SuggestFileName(UniString* out) override;
  void SetEventListener(DruvEdgePointHelper* listener) override { event_listener_ = listener; }
  DruvEdgePointHelper* EventListener() const { return event_listener_; }
  void GetDocumentPosition(int32_t* scroll_x, int32_t* scroll_y, int32_t* zoom) const override;

  // The window's search with its state (find_state.h): 1 found, 0 not,
  // STATUS_NO_MEMORY's value; 0 without a browser window.
  int32_t SearchWithState(std::u16string_view text,
                          const intptr_t (&values)[FindState::VALUE_COUNT],
                          const intptr_t (&further)[FindState::FURTHER_COUNT]);
  const FindState* GetFindState() const { return find_state_.get(); }

  // The focus leaves the page at an angle (0, 90, 180 or 270): from the
  // middle of the window's edge, or with a focused element from the middle
  // of that element's edge (window coordinates) moved onto the window's.
  // Nothing without an event listener.
  void PassFocusOut(int32_t angle, const PixelRect* focused) override;

  // WindowControl.
  void OnLoadingStarted() override { loading_->OnLoadingStarted(); }
  void OnLoadingEnded(int32_t kind) override { loading_->OnLoadingEnded(kind); }
  void OnUrlChanged(std::u16string_view name) override { loading_->OnUrlChanged(name, true); }
  void OnClose() override { ui_->OnClose(); }
  Status AskQuestion(std::u16string_view text, WindowQuestionReply* reply) override {
    return ui_->AskOffline(text, reply);
  }
  void AskInsecureForm(std::u16string_view text, WindowQuestionReply* reply) override {
    ui_->AskInsecureForm(text, reply);
  }
  // A yes/no box; a host that answers later, or not at all, sends nothing.
  void AskResendForm(std::u16string_view text, WindowQuestionReply* reply) override;
  int32_t OnRefresh(std::u16string_view target) override { return ui_->OnRefresh(target); }
  bool OfferUrl(std::u16string_view name) override { return ui_->OfferForeignUrl(name); }
  bool ShowLoadError(int32_t message_id, const UrlHandle& target) override;
  void DestroyEmbeddedWindow() override;
  // The callers give the highlight no texts.
  void OnHighlightMoved() override { ui_->OnHighlightMoved(u"", u"", 0); }
  void OnHighlightGone() override { ui_->OnHighlightGone(); }
  // What the window shows around the page.
  void OnProgress(const LoadProgressInfo&) override { loading_->OnProgress(); }
  void OnProgressStatus(std::u16string_view text) override { loading_->OnProgressText(text); }
  void OnTransferStarted() override { loading_->OnDocumentLoadingBegan(); }
  void OnTransferEnded() override { loading_->OnDocumentLoadingEnded(); }
  // The UI listener hears every change of the window's zoom, whoever made
  // it (the host's scale, a middle press, the wheel's zoom steps).
  void OnZoomChanged(int32_t percent) override { ui_->OnScaleChanged(percent); }
  // A view's update lock ended: the host hears that it was repainted.
  void OnUpdatesResumed() override { ui_->OnViewRepainted(); }
  void OnLinkText(std::u16string_view text, std::u16string_view title) override {
    ui_->OnStatusText(text, title, 0);
  }
  void OnLinkTextCleared() override { ui_->OnStatusTextCleared(); }
  void OnStatusLine(std::u16string_view text) override { ui_->OnOwnStatusText(text); }
  void OnTitleChanged(std::u16string_view title) override { ui_->OnTitleChanged(title); }
  void OnFaviconChanged() override;
  void OnSecurityState(int32_t level, int32_t detail) override {
    ui_->OnSecurityStateChanged(level, detail);
  }
  // The host's context-menu listener hears the request; the second flag
  // word's SVG part joins the first.
  void OnContextMenu(int32_t x, int32_t y, uint32_t flags, uint32_t second_flags,
                     std::u16string_view link, std::u16string_view image,
                     std::u16string_view text) override;
  // The host decides what becomes of content to download.
  void AskDownload(const DownloadQuestion& question) override;
  // The resize grip was dragged: the host hears it as a script's resize.
  void OnResizeRequested(int32_t width, int32_t height) override {
    ui_->OnResizeRequest(width, height);
  }

  // Who removes the embedded window of this control when the core closes
  // it from inside the window's own messages; not owned.
  using DestroyHook = void (*)(void* data, EmbeddedWindowControl* control);
  void SetDestroyHook(DestroyHook hook, void* data) {
    destroy_hook_ = hook;
    destroy_data_ = data;
  }

 private:
  void ResetListeners();

  BrowserWindow* window_ = nullptr;
  PortWindow* port_window_ = nullptr;
  WindowLoadingListener* loading_;
  WindowUiListener* ui_;
  DruvListener* third_;
  WindowContextMenuListener* context_menu_;
  DruvListener* fifth_;
  DruvListener* sixth_;
  WindowStateListener* state_;
  WindowSecurityDialogListener* security_dialog_;
  WindowFileChooserListener* file_chooser_;
  WindowHostTextListener* host_text_;
  WindowLoadingListener default_loading_;
  WindowUiListener default_ui_;
  DruvListener default_third_;
  WindowContextMenuListener default_context_menu_;
  DruvListener default_fifth_;
  DruvListener default_sixth_;
  WindowStateListener default_state_;
  WindowSecurityDialogListener default_security_dialog_;
  WindowFileChooserListener default_file_chooser_;
  WindowHostTextListener default_host_text_;

  int32_t scale_option_ = 0;
  int32_t access_key_mode_ = 0;
  int32_t window_state_ = 0;
  int32_t window_option_ = 1;
  int32_t layout_option_ = 1;
  int32_t window_value_ = 0;
  intptr_t element_value_ = 0;
  bool small_screen_ = false;
  bool show_scrollbars_ = true;
  int32_t focus_requests_ = 0;
  DestroyHook destroy_hook_ = nullptr;
  void* destroy_data_ = nullptr;
  DruvEdgePointHelper* event_listener_ = nullptr;
  Own<FindState> find_state_;
};
