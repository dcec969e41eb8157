// DruvInstance: the one embedding instance a host creates. It builds the
// core (profile folders, language file, the three preference files, every
// module in slot order), holds the listener objects the host's messages
// come through and the list of embedded windows, and tears it all down
// again in order.
//
// Threads: the thread that runs implementations; no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/base/status/status.h"
#include "core/prefs/folder_table.h"
#include "embed/druv_host_message.h"
#include "embed/druv_listener.h"
#include "embed/druv_startup_info.h"
#include "embed/listeners/druv_pending_requests.h"

class BrowserWindow;
class DruvInstanceSetup;
class DruvMessageBoxes;
class CookieListing;
class DruvKivaListener;
class NativeEditBridge;
class DruvFeedListener;
class CertificateListing;
class SaveJobListener;
class DruvWindow;
class DruvUrlQuestions;
class DruvTlsQuestions;
class DruvWindowControl;
class WindowControl;
class PortWindow;
class SitePatchUpdateListener;
class SitePatchUpdater;

class DruvInstance {
 public:
  static constexpr const uni_char* DEFAULT_LANGUAGE_FILE = u"english.lng";
  static constexpr const char* DUMMY_STARTUP_STRING = "dummy";
  static constexpr int32_t SITE_PATCH_FIRST_VALUE = 1;
  static constexpr int32_t SITE_PATCH_SECOND_VALUE = 20;

  // The instance-wide listeners, in member order.
  enum ListenerSlot {
    WINDOW_LIST,
    AUTHENTICATION,
    PORT_WINDOW,
    NOTICE,
    SECURITY_DIALOG,
    HOST_FORWARDER,
    NATIVE_EDIT_BRIDGE,
    KIVA,
    FEED,
    COOKIE_LISTING,
    LISTENER_COUNT,
  };

  // Writes the instance to out before it is initialised and back to null
  // on failure: 0; -1 when memory ran out; 1 when initialisation failed
  // otherwise. Without startup information, five null strings and "dummy".
  static int32_t Create(DruvInstance** out, DruvHostCallback callback,
                        const DruvStartupInfo* startup_info, DruvInstanceSetup* setup);
  // 0; -2 for null.
  static int32_t Destroy(DruvInstance* instance);
  static DruvInstance* Get();

  // 0; -3 without startup information; -1 when already initialised; -2 out
  // of memory; any other negative status of the steps.
  Status InitCore(const DruvStartupInfo* startup_info);
  // The 26 folders from the profile root, into the record's paths.
  static Status BuildProfileFolders(const uni_char* root, FolderTable* folders);
  // Always completes.
  void Teardown();

  DruvHostCallback GetHostCallback() const { return host_callback_; }
  DruvWindow* FindWindow(const PortWindow* window) const;
  // For core code that meets a platform window: the live instance's
  // window shown in it, and whether that window has a host viewport. Null
  // and false without an instance or window.
  static DruvWindow* FindWindowFor(const PortWindow* window);
  static bool HasHostViewport(const PortWindow* window);
  // Whether a host's window handle is one of this instance's windows.
  bool HasWindow(const void* window) const;
  // Null for a null view, a set flag, or any failure (nothing left built).
  DruvWindow* CreateWindow(DruvWindowControl* control, void* view, int32_t flag);
  DruvWindow* CreateWindowForControl(DruvWindowControl* control, void* view) {
    return CreateWindow(control, view, 0);
  }
  DruvWindow* CreateWindowForView(void* view) { return CreateWindow(nullptr, view, 0); }
  // Unlinks and deletes one of the instance's windows, clearing the
  // primary window when it was this one. False for any other word.
  bool DestroyWindow(const void* window);
  // The window of a control, by either of its faces; null when none.
  DruvWindow* FindWindowByControl(const DruvWindowControl* control) const;
  DruvWindow* FindWindowByCoreControl(const WindowControl* control) const;
  bool DestroyWindowForControl(const DruvWindowControl* control);
  // The core closed the control's window from inside one of its own
  // messages: the embedded window goes (code 1, then removed) before the
  // next slice, once nothing of it runs any more. False when memory ran out.
  bool CloseWindowLater(const DruvWindowControl* control);
  // The windows waiting for that; answers how many went.
  int32_t CloseRequestedWindows();
  // The window's seven listeners and its edge-point helper, handed to its
  // control. Raises -2 when one cannot be made.
  void InstallWindowListeners(DruvWindow* window);
  // The requests that wait for the host's answer.
  DruvPendingRequests& PendingRequests() { return pending_requests_; }
  int32_t RunCoreSlice(bool* handled);
  // The host is short of memory: the core's low-memory cycle runs before
  // its next message.
  void ReportLowMemory();

  const char* StartupString(int index) const;
  const FolderTable& Folders() const { return folders_; }
  const UniString& LanguageFileName() const { return language_file_; }
  SitePatchUpdater* UpdateChecker() const { return site_patch_updater_.get(); }
  // Forwarded to the update checker of the site patches; -1 without one
  // (the listener is still kept, the previous one deleted).
  int32_t SetUpdateListener(Own<SitePatchUpdateListener> listener);
  Status SetUpdateCheck(bool check);
  Status CheckForUpdate();
  ListHead* Windows() { return &windows_; }

  // Numbered settings (druv_instance_settings.cpp). Reads answer 0 with the
  // value, 1 for an unknown id (out untouched). The raw writes answer 1
  // when written, 0 when refused or unknown, and may raise; the guarded
  // ones answer 0 written, 1 otherwise. A text read is the instance's
  // result string (null for an empty one), valid until the next text read.
  int32_t GetIntSetting(uint32_t id, int32_t* out);
  int32_t SetIntSetting(uint32_t id, int32_t value);
  int32_t SetIntSettingGuarded(uint32_t id, int32_t value);
  int32_t GetStringSetting(uint32_t id, const char** out);
  int32_t SetStringSetting(uint32_t id, const char* text);
  int32_t SetStringSettingGuarded(uint32_t id, const char* text);
  // Any group's preference by section and key: 0 found or written, 1
  // otherwise.
  int32_t GetPreference(const char* section, const char* key, const char** out);
  int32_t SetPreference(const char* section, const char* key, const char* value);
  // 0; 1 when writing a preference file failed.
  int32_t CommitPreferences();
  // Every window's page is laid out again.
  void ReformatAllWindows();
  // The password store's listener; null before the listeners are made.
  DruvKivaListener* GetKivaListener();
  NativeEditBridge* GetNativeEditBridge();
  // The feed manager's listener; null before the listeners are made.
  DruvFeedListener* GetFeedListener();
  // The cookie list of the host, made on first use; null when memory ran
  // out.
  CookieListing* GetCookieListing();
  // The certificate list of kind 0 or 1, opened on first request and kept;
  // null for another kind or when it cannot be opened (the next request
  // tries again).
  CertificateListing* GetCertificateListing(int32_t kind);
  // Whether the word is one of the instance's open certificate lists.
  CertificateListing* FindCertificateListing(const void* listing) const;
  // Closes the list (keep: its edits go to the store) and forgets it.
  bool ReleaseCertificateListing(const void* listing, bool keep);
  // Host message 35 (druv_message_boxes.cpp): the answer code of the kind
  // word's low four bits, 2 when a text cannot be built (nothing is sent
  // then). The extra texts follow the message's after a blank line each.
  int32_t ShowMessageBox(BrowserWindow* window, int32_t message_id, int32_t title_id,
                         int32_t kind_word, const uni_char* title, const uni_char* message,
                         const uni_char* const* extras = nullptr, size_t extra_count = 0);
  void SetListener(ListenerSlot slot, Own<DruvListener> listener);

  DruvInstance(DruvHostCallback callback, DruvInstanceSetup* setup) noexcept;
  ~DruvInstance();
  DruvInstance(const DruvInstance&) = delete;
  DruvInstance& operator=(const DruvInstance&) = delete;

 private:
  Status Init(const DruvStartupInfo* startup_info);
  // Raises -2 when an object cannot be made; what was made stays for the
  // teardown.
  void CreateListeners();
  Status ChooseLanguage(CoreStartupInfo* info);
  Status OpenPreferencesAndInitModules(CoreStartupInfo* info);
  Status AttachWindow(DruvWindow* window, DruvWindowControl* control, void* view);
  // The text in UTF-8 becomes the result string; the previous one goes
  // first. -2 leaves no result string.
  Status SetResultString(const UniString& text);

  DruvInstanceSetup* setup_;
  // Members in the record's order.
  Own<DruvListener> listeners_[LISTENER_COUNT];
  Own<SitePatchUpdater> site_patch_updater_;
  // Kept here only while there is no update checker to hold it.
  Own<SitePatchUpdateListener> update_listener_;
  Own<DruvListener> certificate_listings_[2];
  // Present once initialised: six copied strings.
  char** startup_strings_ = nullptr;
  ListHead windows_;
  uintptr_t reserved_word_ = 0;
  ListHead second_list_;
  char* result_string_ = nullptr;
  DruvHostCallback host_callback_;

  FolderTable folders_;
  UniString language_file_;
  DruvPendingRequests pending_requests_;
  Own<const DruvWindowControl*[]> closing_;
  int32_t closing_count_ = 0;
  int32_t closing_capacity_ = 0;
  Own<DruvUrlQuestions> url_questions_;
  Own<DruvTlsQuestions> tls_questions_;
  Own<DruvMessageBoxes> message_boxes_;
  Own<SaveJobListener> save_jobs_;
  bool modules_built_ = false;
};
