// What a browser window tells its host and asks of it. The embedding layer
// fills these with its window control and listeners; the window reaches the
// front end through nothing else. Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class UrlHandle;
struct PixelRect;

// How a load ended, as the progress listener is told.
inline constexpr int32_t LOAD_END_LOADED = 0;
inline constexpr int32_t LOAD_END_FAILED = 2;
inline constexpr int32_t LOAD_END_OTHER = 3;

// The progress record the progress listener is given: the load's counters
// and the status line, by pointer (the window keeps the text).
struct LoadProgressInfo {
  virtual ~LoadProgressInfo();
  void Clear();

  int32_t resources_done = 0;
  int32_t resources_total = 0;
  int32_t bytes_received = 0;
  int32_t bytes_expected = 0;
  const uni_char* status = nullptr;
  // Set while a transfer (kinds 11 and 12) is reported.
  int32_t transfer = 0;
};

// What the host is asked about content the browser does not show.
struct DownloadQuestion {
  std::u16string_view name;       // the address, without credentials
  std::u16string_view file_name;  // a cleaned local name
  std::string_view mime_type;
  int32_t size = -1;  // 2147483647 when larger; negative when unknown
  int32_t kind = 0;   // 0 no handler, 1 saved into the handler's folder, 2 a handler without one
  std::u16string_view folder;
};

// The answer to a question the window put to the user.
class WindowQuestionReply {
 public:
  virtual ~WindowQuestionReply();
  virtual void OnQuestionAnswered(int32_t answer) = 0;
};

class WindowControl {
 public:
  virtual ~WindowControl();

  // Progress listener.
  virtual void OnLoadingStarted() = 0;
  virtual void OnLoadingEnded(int32_t kind) = 0;
  // The address the window shows, with its fragment.
  virtual void OnUrlChanged(std::u16string_view name) = 0;

  // The load's status line, and transfers starting and ending; the
  // defaults ignore them.
  virtual void OnProgressStatus(std::u16string_view) {}
  virtual void OnTransferStarted() {}
  virtual void OnTransferEnded() {}
  // The load's counters changed; the record lives on in the window.
  virtual void OnProgress(const LoadProgressInfo&) {}

  // User-interface listener.
  virtual void OnClose() = 0;
  // A link's text (and title, may be empty) is shown, and goes; the
  // defaults ignore them.
  virtual void OnLinkText(std::u16string_view, std::u16string_view) {}
  virtual void OnLinkTextCleared() {}
  // The status line a page's script set (or its default), empty when it
  // went; the window's title; its icon; the security level (0 to 3, 5 for
  // the rest) with the detail word. The defaults ignore them.
  virtual void OnStatusLine(std::u16string_view) {}
  virtual void OnTitleChanged(std::u16string_view) {}
  virtual void OnFaviconChanged() {}
  virtual void OnSecurityState(int32_t, int32_t) {}
  // A context menu is asked for at a document point with the parts it
  // offers (the two flag words), the link and image URLs and the selected
  // text, each possibly empty; the default ignores it.
  virtual void OnContextMenu(int32_t /*x*/, int32_t /*y*/, uint32_t, uint32_t, std::u16string_view,
                             std::u16string_view, std::u16string_view) {}
  // The reply is told the answer later (1: yes); STATUS_NO_MEMORY.
  virtual Status AskQuestion(std::u16string_view text, WindowQuestionReply* reply) = 0;
  // A form is about to go out without encryption; the reply is told the
  // answer (1: send it), at the latest when the control goes. A host
  // without the question never sends it.
  virtual void AskInsecureForm(std::u16string_view /*text*/, WindowQuestionReply* reply) {
    reply->OnQuestionAnswered(2);
  }
  // The shown page's form is asked for again; the reply is told the answer
  // (1: send it), at the latest when the control goes. A host without the
  // question never sends it.
  virtual void AskResendForm(std::u16string_view /*text*/, WindowQuestionReply* reply) {
    reply->OnQuestionAnswered(2);
  }
  // A page asks to be refreshed to the target; non-zero lets it.
  virtual int32_t OnRefresh(std::u16string_view target) = 0;
  // A URL of a scheme the core does not load; true when the host took it.
  virtual bool OfferUrl(std::u16string_view name) = 0;
  // Content to download; a host without a download question is offered
  // the address as URLs of other schemes are.
  virtual void AskDownload(const DownloadQuestion& question) { (void)OfferUrl(question.name); }
  // The host starts a transfer of the URL into the saved file (kind 1 or
  // 2, as the save asked). The default starts none.
  virtual Status StartTransfer(const UrlHandle&, std::u16string_view /*path*/, int32_t /*kind*/) {
    return STATUS_NOT_SUPPORTED;
  }
  // A failed load the host may show in its own way; true when it did.
  virtual bool ShowLoadError(int32_t message_id, const UrlHandle& target) = 0;

  // Host: the embedded window of this control goes.
  virtual void DestroyEmbeddedWindow() = 0;

  // Document listener: the device stored the URL's content as protected
  // content (its address, the stored file, type, size, the device's flag
  // and the URL's file name); the default ignores it.
  virtual void OnUrlStored(std::u16string_view, std::u16string_view, std::string_view, uint64_t,
                           int32_t, std::u16string_view) {}

  // Page features at the end of a load; the default ignores both.
  virtual void OnSavedLoginForm() {}
  virtual void OnFocusedFrameElement() {}
  // The window's view shows updates again; the default ignores it.
  virtual void OnUpdatesResumed() {}
  // The window's zoom changed; the default ignores it.
  virtual void OnZoomChanged(int32_t /*percent*/) {}
  // The window's image mode changed: 0 no images, 1 only those already
  // loaded, 2 all; the default ignores it.
  virtual void OnImageModeChanged(int32_t /*mode*/) {}
  // The keypad highlight moved to another element, or went; the defaults
  // ignore them.
  virtual void OnHighlightMoved() {}
  virtual void OnHighlightGone() {}
  // Keypad navigation found nothing more in the direction (0, 90, 180 or
  // 270): the focus leaves the page, from the focused element's rectangle
  // (window coordinates) when there is one. The default ignores it.
  virtual void PassFocusOut(int32_t, const PixelRect*) {}
  // The user dragged the window's resize grip: the host may give the
  // window this size. The default leaves the size as it is.
  virtual void OnResizeRequested(int32_t /*width*/, int32_t /*height*/) {}
  // The host switched the window's scripts off; by default it never does.
  virtual bool ScriptsSuppressed() const { return false; }
};

// The embedding layer's side of new windows: it makes controls, attaches
// a window to a control (through the window list) and closes them.
class WindowHost {
 public:
  virtual ~WindowHost();
  // A control ready for a window, or null when memory runs out.
  virtual Own<WindowControl> MakeWindowControl() = 0;
  struct NewWindowRequest {
    WindowControl* opener = nullptr;
    std::u16string_view pending_url;
    int32_t width = 0;
    int32_t height = 0;
    int32_t scroll_bars = -1;
    int32_t second_option = -1;
    bool flag = false;
    bool background = false;
  };
  // 0 or more when the host took the control (it owns it from then on and
  // has attached a window to it); a negative status leaves it with the caller.
  virtual int32_t OpenNewWindow(Own<WindowControl>* control, const NewWindowRequest& request) = 0;
  // Closes the window of the control (its window reaches Close).
  virtual void CloseWindow(WindowControl* control) = 0;
};
