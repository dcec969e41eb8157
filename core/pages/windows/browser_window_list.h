// BrowserWindowList: the core's one list of browser windows, in the window
// list module. It makes and deletes windows for their host's controls,
// finds them by id and name, opens new windows through the host, decides
// where a URL a document asks for opens, and runs the few actions over all
// windows. Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/module/core_module.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/display/sheets/builtin_style_sheets.h"
#include "core/modules/module_slots.h"
#include "core/prefs/pref_group.h"
#include "core/url/resource/url_handle.h"

class BaseDocument;
class BrowserWindow;
class BuiltinSheetsModule;
class PortSystemInfo;
class CachedDocumentList;
class ScriptEngineService;
class WindowControl;
class WindowHost;

// What a document asks for when it opens a URL.
struct OpenRequest {
  int32_t frame_id = -1;
  std::u16string_view target;
  uint32_t load_flags = 0;
  bool new_window = false;
  bool background = false;
  bool deferred = false;
  int32_t further = 0;
  bool user_action = false;
  bool popup = false;
  // The document's own frames were searched for the target name already:
  // it names a window.
  bool names_window = false;
};

// Whether a document may open a window now: 0 decides later, a negative
// status fails, anything else goes on. Without one every open goes on.
class WindowOpenPermission {
 public:
  virtual ~WindowOpenPermission();
  virtual int32_t CheckOpen(const UrlHandle& url, const UrlHandle& referrer, std::u16string_view target,
                            BaseDocument* source, bool popup) = 0;
};

class BrowserWindowList : public PrefListener, public MessageListener, public StyleSheetWindows {
 public:
  static constexpr int32_t STATUS_TEXT_CAPACITY = 4096;

  BrowserWindowList();
  ~BrowserWindowList() override;
  BrowserWindowList(const BrowserWindowList&) = delete;
  BrowserWindowList& operator=(const BrowserWindowList&) = delete;

  // The list of the window list module, or null.
  static BrowserWindowList* Current() noexcept;

  // Listens to the preferences and to 90 and 151 on the main router.
  Status Register();
  void Unregister();
  // Host and permission are not owned; null: none.
  void SetHost(WindowHost* host) { host_ = host; }
  WindowHost* GetHost() const { return host_; }
  void SetOpenPermission(WindowOpenPermission* permission) { permission_ = permission; }
  // The device's shell the windows run programs through; not owned.
  void SetSystemInfo(PortSystemInfo* system) { system_ = system; }
  PortSystemInfo* GetSystemInfo() const { return system_; }

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  void PrefIntChanged(int32_t group_id, int32_t index, int32_t value) override;
  // A browser sheet changed: every window's page is styled again.
  void RestyleAllDocuments() override;

  BrowserWindow* CreateWindow(void* platform_window, WindowControl* control, int32_t width, int32_t height);
  void DeleteWindow(BrowserWindow* window);
  BrowserWindow* FindById(int32_t id) const;
  BrowserWindow* FindByControl(const WindowControl* control) const;
  void MoveWindow(BrowserWindow* window, BrowserWindow* before);
  BrowserWindow* First() const;
  int32_t Count() const;

  BrowserWindow* OpenNewWindow(BrowserWindow* opener, int32_t width, int32_t height, int32_t scroll_bars,
                               int32_t second_option, bool flag, int32_t open_mode);
  BrowserWindow* FindOrCreateWindowByName(BrowserWindow* source, std::u16string_view name, int32_t* frame_id,
                                          bool create);
  BrowserWindow* OpenUrlInNewWindow(std::u16string_view url);
  Status OpenUrlFromDocument(const UrlHandle& url, BrowserWindow* source, BaseDocument* document,
                             const OpenRequest& request);
  Status SetPendingUrl(const char* text);
  const char* GetPendingUrl() const { return pending_url_.IsEmpty() ? nullptr : pending_url_.CStr(); }

  // Null when the status text is empty.
  const uni_char* GetStatusText(int32_t* value) const;
  Status SetStatusText(const uni_char* text, int32_t kind, int32_t value);
  int32_t GetStatusKind() const { return status_kind_; }
  // Counts the calls that changed the text.
  int32_t StatusChanges() const { return status_changes_; }

  // Every window but skip (null: none) restyles its links to the URL.
  void NotifyUrlChanged(const UrlHandle& url, BrowserWindow* skip);

  void CloseAllWindows();
  void LimitHistory(int32_t count);
  void SetImageModeAll(int32_t mode);
  void BeginBlink();
  void EndBlink();
  int32_t BlinkUsers() const { return blink_users_; }

  void SetMenuLink(BrowserWindow* window, const UrlHandle& url) {
    menu_link_window_ = window;
    menu_link_url_ = url;
  }
  BrowserWindow* GetMenuLinkWindow() const { return menu_link_window_; }
  const UrlHandle& GetMenuLinkUrl() const { return menu_link_url_; }

 private:
  // A deferred open waiting for its window (message 90).
  struct OpenRecord {
    UrlHandle url;
    UrlHandle referrer;
    UniString name;
    bool background = false;
    uint32_t load_flags = 0;
    int32_t opener_id = 0;
    int32_t source_frame = -1;
    int32_t further = 0;
  };
  void OpenRecordedWindow(OpenRecord* record);
  int32_t CheckPopup(const UrlHandle& url, const UrlHandle& referrer, std::u16string_view target,
                     BaseDocument* source, bool popup);

  ListHead windows_;
  uni_char status_text_[STATUS_TEXT_CAPACITY + 1] = {};
  int32_t status_value_ = 0;
  int32_t status_kind_ = 0;
  int32_t status_changes_ = 0;
  BrowserWindow* menu_link_window_ = nullptr;
  UrlHandle menu_link_url_;
  int32_t last_id_ = 0;
  ByteString pending_url_;
  int32_t blink_users_ = 0;
  bool registered_ = false;
  WindowHost* host_ = nullptr;
  WindowOpenPermission* permission_ = nullptr;
  PortSystemInfo* system_ = nullptr;
};

// The window list module: destroyed before the embedding layer below it,
// so its Destroy closes the windows while that layer stands.
class WindowProgressHook;

class BrowserWindowListModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_WINDOW_LIST;

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;
  BrowserWindowList* List() const noexcept { return list_.get(); }
  // The built-in sheets started with the windows and stopped after them;
  // not owned, null: pages style with their own sheets only.
  void SetBuiltinSheets(BuiltinSheetsModule* sheets) noexcept { sheets_ = sheets; }
  // From Init to Destroy the pages no window shows are kept in the
  // budget's cached list; the script service (not owned, may be null) is
  // asked about script memory.
  void KeepCachedDocuments(ScriptEngineService* scripts) noexcept {
    keeps_cached_ = true;
    scripts_ = scripts;
  }
  CachedDocumentList* CachedDocuments() const noexcept { return cached_.get(); }

  BrowserWindowListModule() noexcept;
  ~BrowserWindowListModule() override;

 private:
  Own<BrowserWindowList> list_;
  BuiltinSheetsModule* sheets_ = nullptr;
  bool keeps_cached_ = false;
  ScriptEngineService* scripts_ = nullptr;
  Own<CachedDocumentList> cached_;
  Own<WindowProgressHook> progress_hook_;
};
