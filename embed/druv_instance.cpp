/*
 * Runs an embedding instance from the host's Create to its Destroy. Create registers the instance,
 * starts the core modules from the prepared folders, language and preferences, builds the
 * listeners and then hooks the message loop; a failure on the way goes through Teardown, which
 * copes with a start that stopped halfway. Windows are built off the list, join it once complete,
 * and are looked up there by handle or control. Windows the core asks to close wait in an array
 * that RunCoreSlice empties before the core runs. The core side holds bare pointers to listeners
 * owned here, so the order of teardown matters.
 */
#include "embed/druv_instance.h"

#include <cstring>
#include <utility>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/pages/script/engine_page_scripts.h"
#include "core/pages/script/page_script_environment.h"
#include "core/prefs/host/site_patch_updater.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/profile_preferences.h"
#include "core/url/service/url_module.h"
#include "embed/calls/druv_call_services.h"
#include "embed/dialogs/dialog_page_manager.h"
#include "embed/druv_embedding_module.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance_setup.h"
#include "embed/druv_message_boxes.h"
#include "embed/druv_message_loop_hook.h"
#include "embed/druv_window.h"
#include "embed/druv_window_control.h"
#include "embed/listeners/druv_edge_point_helper.h"
#include "embed/listeners/druv_host_text_listener.h"
#include "embed/listeners/druv_instance_listeners.h"
#include "embed/listeners/druv_loading_listener.h"
#include "embed/listeners/druv_state_listener.h"
#include "embed/listeners/druv_ui_listener.h"
#include "embed/listeners/druv_window_dialogs.h"
#include "embed/listeners/druv_window_list_listener.h"
#include "embed/lists/certificate_listing.h"
#include "embed/lists/cookie_listing.h"
#include "embed/lists/druv_feed_listener.h"
#include "embed/lists/druv_kiva_listener.h"
#include "embed/save/save_job.h"
#include "embed/window_control/embedded_window_control.h"
#include "embed/window_control/window_control_manager.h"

namespace {

// Copies through CoreAlloc because Teardown gives the strings back with CoreFree. The size
// includes the terminator, so "dummy" takes 6 bytes. Text must not be null, since strlen reads it;
// InitCore skips null strings. Null comes back when memory runs out.
char* CopyText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(CoreAlloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

// Before InitModules, and after it when the preference module never began
// its Init, the preference file is ours to delete.
bool PreferenceModuleTookFile() {
  // Rests on modules starting in slot order. If an earlier module fails, InitIndex stays below
  // SLOT and the file is still the caller's; if the preference module itself fails, the index
  // equals SLOT and the file counts as taken.
  return PrefModule::Current() && g_core.InitIndex() >= PrefModule::SLOT;
}

}  // namespace

DruvInstance::DruvInstance(DruvHostCallback callback, DruvInstanceSetup* setup) noexcept
    : setup_(setup), host_callback_(callback) {}

// Leaves the core modules and the startup strings alone; Teardown releases those, so Create and
// Destroy call it before the object goes.
DruvInstance::~DruvInstance() {
  // Teardown has run; the lists are empty unless it was never asked to.
  if (DialogPageManager* pages = DialogPageManager::Current()) pages->CloseAll(nullptr);
  windows_.DeleteAll();
  second_list_.DeleteAll();
  CoreFree(result_string_);
}

// Null once Teardown has cleared the pointer. During Create it already answers the instance, whose
// listeners may not be made yet.
DruvInstance* DruvInstance::Get() { return DruvEmbeddingModule::Get().instance; }

int32_t DruvInstance::Create(DruvInstance** out, DruvHostCallback callback,
                             const DruvStartupInfo* startup_info, DruvInstanceSetup* setup) {
  *out = nullptr;
  Own<DruvInstance> instance = MakeOwn<DruvInstance>(callback, setup);
  if (!instance) return -1;
  DruvEmbeddingModule& module = DruvEmbeddingModule::Get();
  module.instance = instance.get();
  *out = instance.get();
  DruvStartupInfo dummy;
  dummy.strings[DruvStartupInfo::STRING_COUNT - 1] = DUMMY_STARTUP_STRING;
  const Status status = instance->Init(startup_info ? startup_info : &dummy);
  Own<DruvMessageLoopHook> hook;
  bool listening = false;
  if (status.IsOk()) {
    Own<DruvUpdateListener> update_listener = MakeOwn<DruvUpdateListener>(instance.get());
    listening = update_listener != nullptr;
    if (listening) static_cast<void>(instance->SetUpdateListener(std::move(update_listener)));
  }
  if (listening) hook = MakeOwn<DruvMessageLoopHook>(instance.get(), callback);
  // The hook is missing when Init failed, when the update listener could not be made, or when the
  // hook itself could not.
  if (status.IsError() || !hook) {
    instance->Teardown();
    instance.reset();
    *out = nullptr;
    // A good status here means an allocation after Init failed. So STATUS_OK without a hook gives
    // -1, STATUS_NO_MEMORY gives -1, and another error, say from PrepareFolders, gives 1.
    return status.IsOk() || status == STATUS_NO_MEMORY ? -1 : 1;
  }
  module.message_loop_hook = hook.release();
  g_core.SetSchedulerHook(module.message_loop_hook);
  static_cast<void>(instance.release());  // the host holds it until Destroy
  return 0;
}

int32_t DruvInstance::Destroy(DruvInstance* instance) {
  if (!instance) return -2;
  DruvEmbeddingModule& module = DruvEmbeddingModule::Get();
  // The core must let go of the hook before it is deleted below, or its scheduler would be left
  // with a dangling pointer.
  if (Core::Exists()) g_core.SetSchedulerHook(nullptr);
  Own<DruvMessageLoopHook> hook(module.message_loop_hook);
  module.message_loop_hook = nullptr;
  hook.reset();
  instance->Teardown();
  Own<DruvInstance> owned(instance);
  return 0;
}

Status DruvInstance::Init(const DruvStartupInfo* startup_info) {
  // InitCore comes first because CreateListeners needs live modules, such as the UrlModule that
  // has the authentication queue. CreateListeners fails by raising, which the frame turns into a
  // Status. What either step leaves behind is Teardown's to undo.
  RETURN_IF_ERROR(InitCore(startup_info));
  return RecoveryFrame::Run([this] { CreateListeners(); });
}

Status DruvInstance::BuildProfileFolders(const uni_char* root, FolderTable* folders) {
  return folders->SetDefaults(root);
}

Status DruvInstance::InitCore(const DruvStartupInfo* startup_info) {
  if (!startup_info) return Status(-3);
  // The array doubles as the mark of an initialised instance, and a failed start leaves it set. A
  // second try needs a Teardown first.
  if (startup_strings_) return Status(-1);
  startup_strings_ = static_cast<char**>(CoreAlloc(sizeof(char*) * DruvStartupInfo::STRING_COUNT));
  if (!startup_strings_) return STATUS_NO_MEMORY;
  // Nulled before the copying starts: if the copy at index 3 fails, 3 to 5 are null and Teardown
  // frees no uninitialised pointer.
  for (int i = 0; i < DruvStartupInfo::STRING_COUNT; ++i) startup_strings_[i] = nullptr;
  for (int i = 0; i < DruvStartupInfo::STRING_COUNT; ++i) {
    if (!startup_info->strings[i]) continue;
    startup_strings_[i] = CopyText(startup_info->strings[i]);
    if (!startup_strings_[i]) return STATUS_NO_MEMORY;
  }
  CoreStartupInfo info;
  RETURN_IF_ERROR(BuildProfileFolders(FolderTable::PROFILE_ROOT, &folders_));
  for (int32_t id = 0; id < CoreStartupInfo::FOLDER_COUNT; ++id)
    info.folders[id] = folders_.GetPath(id);
  RETURN_IF_ERROR(setup_->PrepareFolders(folders_));
  RETURN_IF_ERROR(ChooseLanguage(&info));
  RETURN_IF_ERROR(OpenPreferencesAndInitModules(&info));
  // Pages of every host run their scripts in the script engine; the
  // windows' kinds and the script preferences still decide per page.
  SetPageScriptsMaker(&EnginePageScripts::Make);
  return setup_->ModulesReady();
}

Status DruvInstance::ChooseLanguage(CoreStartupInfo* info) {
  info->language_folder = CoreStartupInfo::LANGUAGE_FOLDER;
  RETURN_IF_ERROR(setup_->ChooseLanguageFile(&language_file_));
  UniString path;
  RETURN_IF_ERROR(folders_.MakePath(FOLDER_LOCALE, language_file_.CStr(), &path));
  // A language without its file in the locale folder falls back.
  if (language_file_.IsEmpty() || !setup_->FileExists(path.CStr())) {
    // The fallback itself is not looked up in the locale folder.
    RETURN_IF_ERROR(language_file_.Set(DEFAULT_LANGUAGE_FILE));
  }
  info->language_file_name = language_file_.CStr();
  return STATUS_OK;
}

Status DruvInstance::OpenPreferencesAndInitModules(CoreStartupInfo* info) {
  Own<IniFile> ini = MakeOwn<IniFile>();
  if (!ini) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(LoadProfilePreferences(folders_, ini.get()));
  RETURN_IF_ERROR(setup_->InstallModules());
  info->preference_file = ini.get();
  // Set before InitModules runs, so that a start failing halfway still has its modules destroyed
  // in Teardown.
  modules_built_ = true;
  const Status status = RecoveryFrame::Run([info] { g_core.InitModules(*info); });
  // Asked whatever the status: a later module may fail after the preference module took the file,
  // and deleting it here would pull it from under that module. Otherwise ini deletes it on return.
  if (PreferenceModuleTookFile()) static_cast<void>(ini.release());
  return status;
}

namespace {

template <class T, class... Args>
Own<T> MakeOrRaise(Args&&... args) {
  // For use inside a RecoveryFrame: running out of memory raises instead of giving null, so
  // callers use the result unchecked.
  Own<T> object = MakeOwn<T>(std::forward<Args>(args)...);
  if (!object) RaiseFailure(STATUS_NO_MEMORY);
  return object;
}

WindowControlManager* ManagerOf(DruvInstanceSetup* setup) {
  // Null when the setup has no window controls or its manager is of another class; callers check
  // for that.
  return dynamic_cast<WindowControlManager*>(setup->WindowControls());
}

}  // namespace

void DruvInstance::CreateListeners() {
  // The listeners of the authentication, notices, the security dialog, the
  // forwarder, the edit bridge, the password store, feeds and cookies fill
  // their slots as they are built; the update checker of the site patches
  // is the core's own.
  Own<DruvWindowListListener> window_list = MakeOrRaise<DruvWindowListListener>(this);
  // The manager gets a bare pointer while the slot owns the listener, which is why Teardown passes
  // nullptr before it empties the slots.
  if (WindowControlManager* manager = ManagerOf(setup_))
    manager->SetWindowListEvents(window_list.get());
  listeners_[WINDOW_LIST] = std::move(window_list);
  url_questions_ = MakeOrRaise<DruvUrlQuestions>(this);
  url_questions_->Install();
  tls_questions_ = MakeOrRaise<DruvTlsQuestions>(this);
  tls_questions_->Install();
  message_boxes_ = MakeOrRaise<DruvMessageBoxes>(this);
  message_boxes_->Install();
  save_jobs_ = MakeOrRaise<SaveJobListener>();
  Own<DruvAuthenticationListener> authentication = MakeOrRaise<DruvAuthenticationListener>(this);
  if (UrlModule* urls = UrlModule::Current()) authentication->Install(urls->AuthQueue());
  listeners_[AUTHENTICATION] = std::move(authentication);
  Own<DruvNoticeListener> notices = MakeOrRaise<DruvNoticeListener>(this);
  notices->Install();
  listeners_[NOTICE] = std::move(notices);
  listeners_[HOST_FORWARDER] = MakeOrRaise<DruvHostForwarder>(this);
  listeners_[NATIVE_EDIT_BRIDGE] = MakeOrRaise<NativeEditBridge>(this);
  listeners_[KIVA] = MakeOrRaise<DruvKivaListener>(this);
  listeners_[FEED] = MakeOrRaise<DruvFeedListener>(this);
  site_patch_updater_ = MakeOwn<SitePatchUpdater>(SITE_PATCH_FIRST_VALUE, SITE_PATCH_SECOND_VALUE);
  if (!site_patch_updater_) RaiseFailure(STATUS_NO_MEMORY);
}

int32_t DruvInstance::SetUpdateListener(Own<SitePatchUpdateListener> listener) {
  // A listener kept here goes first in either case. With an updater, the new one passes to it
  // through release() and update_listener_ stays empty, so the listener has a single owner.
  update_listener_.reset();
  if (!site_patch_updater_) {
    update_listener_ = std::move(listener);
    return -1;
  }
  site_patch_updater_->SetListener(listener.release());
  return 0;
}

Status DruvInstance::SetUpdateCheck(bool check) {
  // There is no updater before CreateListeners has made it or after Teardown has dropped it.
  if (!site_patch_updater_) return Status(-1);
  return site_patch_updater_->SetCheckFlag(check);
}

Status DruvInstance::CheckForUpdate() {
  if (!site_patch_updater_) return Status(-1);
  return site_patch_updater_->CheckNow();
}

DruvKivaListener* DruvInstance::GetKivaListener() {
  // The cast is unchecked and relies on what CreateListeners put in the slot. A caller of
  // SetListener must keep to the same type for a slot that has a getter like this one.
  return static_cast<DruvKivaListener*>(listeners_[KIVA].get());
}

NativeEditBridge* DruvInstance::GetNativeEditBridge() {
  return static_cast<NativeEditBridge*>(listeners_[NATIVE_EDIT_BRIDGE].get());
}

DruvFeedListener* DruvInstance::GetFeedListener() {
  return static_cast<DruvFeedListener*>(listeners_[FEED].get());
}

CookieListing* DruvInstance::GetCookieListing() {
  if (!listeners_[COOKIE_LISTING]) listeners_[COOKIE_LISTING] = MakeOwn<CookieListing>();
  return static_cast<CookieListing*>(listeners_[COOKIE_LISTING].get());
}

CertificateListing* DruvInstance::GetCertificateListing(int32_t kind) {
  if (kind != 0 && kind != 1) return nullptr;
  if (!certificate_listings_[kind]) certificate_listings_[kind] = CertificateListing::Open(kind);
  return static_cast<CertificateListing*>(certificate_listings_[kind].get());
}

CertificateListing* DruvInstance::FindCertificateListing(const void* listing) const {
  for (const Own<DruvListener>& held : certificate_listings_) {
    if (listing && held.get() == listing) return static_cast<CertificateListing*>(held.get());
  }
  return nullptr;
}

bool DruvInstance::ReleaseCertificateListing(const void* listing, bool keep) {
  for (Own<DruvListener>& held : certificate_listings_) {
    // A null word must be skipped: it would equal the null of a kind not opened, and Close would
    // then be called on no object.
    if (!listing || held.get() != listing) continue;
    static_cast<CertificateListing*>(held.get())->Close(keep);
    held.reset();
    return true;
  }
  return false;
}

void DruvInstance::SetListener(ListenerSlot slot, Own<DruvListener> listener) {
  listeners_[slot] = std::move(listener);
}

// Lets go in a fixed order: pages, windows and requests, then the ties to the core, then the saves
// that need modules, then the modules, and after them the slot listeners. Steps test for what was
// made, so a partial start can be undone too.
void DruvInstance::Teardown() {
  if (DialogPageManager* pages = DialogPageManager::Current()) pages->CloseAll(nullptr);
  windows_.DeleteAll();
  closing_count_ = 0;
  pending_requests_.CancelAll();
  if (WindowControlManager* manager = ManagerOf(setup_)) manager->SetWindowListEvents(nullptr);
  // The queue goes with the modules.
  if (auto* authentication =
          dynamic_cast<DruvAuthenticationListener*>(listeners_[AUTHENTICATION].get())) {
    authentication->Uninstall();
  }
  url_questions_.reset();
  tls_questions_.reset();
  message_boxes_.reset();
  save_jobs_.reset();
  if (DruvGlobalHistorySource* history = DruvGlobalHistory()) history->Save(false);
  // Has to run while the preference module and its store still exist, so before DestroyModules.
  if (PrefModule* preferences = PrefModule::Current(); preferences && preferences->Store()) {
    // The last commit; its failure does not stop the teardown.
    static_cast<void>(RecoveryFrame::Run([preferences] { preferences->CommitFiles(); }));
  }
  // No page made from here on gets an environment.
  SetPageScriptsMaker(nullptr);
  if (modules_built_) {
    g_core.DestroyModules();
    modules_built_ = false;
  }
  // Called even when the start never reached PrepareFolders, so a setup has to accept it without
  // the matching call.
  setup_->FoldersGone();
  if (startup_strings_) {
    for (int i = 0; i < DruvStartupInfo::STRING_COUNT; ++i) CoreFree(startup_strings_[i]);
    CoreFree(startup_strings_);
    startup_strings_ = nullptr;
  }
  // These outlive the modules, so a module that still refers to one while it is being destroyed
  // finds a live object.
  for (Own<DruvListener>& listener : listeners_) listener.reset();
  site_patch_updater_.reset();
  update_listener_.reset();
  for (Own<DruvListener>& listing : certificate_listings_) listing.reset();
  DruvEmbeddingModule& module = DruvEmbeddingModule::Get();
  module.DeleteInputFiles();
  CoreFree(result_string_);
  result_string_ = nullptr;
  if (module.instance == this) module.instance = nullptr;
  second_list_.DeleteAll();
}

const char* DruvInstance::StartupString(int index) const {
  // Null covers a call before InitCore or after Teardown, an index outside 0 to 5, and a string
  // the host left out.
  if (!startup_strings_ || index < 0 || index >= DruvStartupInfo::STRING_COUNT) return nullptr;
  return startup_strings_[index];
}

DruvWindow* DruvInstance::FindWindow(const PortWindow* window) const {
  for (ListItem* item = windows_.First(); item; item = item->Next()) {
    auto* candidate = static_cast<DruvWindow*>(item);
    if (candidate->GetPortWindow() == window) return candidate;
  }
  return nullptr;
}

bool DruvInstance::HasWindow(const void* window) const {
  // Compares addresses and never reads through the word, so a handle that points to no window can
  // be asked about. DestroyWindow relies on this before it casts.
  for (ListItem* item = windows_.First(); item; item = item->Next()) {
    if (static_cast<DruvWindow*>(item) == window) return true;
  }
  return false;
}

// Fills a window that is not on the list yet. It undoes nothing itself: on an error CreateWindow
// drops the window, which has by then recorded what was made for it.
Status DruvInstance::AttachWindow(DruvWindow* window, DruvWindowControl* control, void* view) {
  DruvWindowControlManager* manager = setup_->WindowControls();
  if (!control) RETURN_IF_ERROR(manager->NewWindowControl(view, 1, &control));
  window->control_ = control;
  window->registered_ = true;
  window->view_ = view;
  RETURN_IF_ERROR(manager->CreatePortWindow(view, &window->port_window_));
  if (manager->IsScreenView(view)) {
    RETURN_IF_ERROR(manager->CreateHostViewport(window->port_window_, &window->host_viewport_));
  }
  control->SetPortWindow(window->port_window_);
  // A control of ours tells whether its browser window could be made.
  if (auto* embedded = dynamic_cast<EmbeddedWindowControl*>(control);
      embedded && !embedded->GetWindow()) {
    return Status(-1);
  }
  control->FocusDocumentView();
  if (window->host_viewport_) {
    control->SetShowScrollbars(false);
    control->SetScaleOption(1);
    control->ToggleSetting();
    // Leaves the setting on whatever it was, given that a toggle flips it: from off, one toggle
    // gives on; from on, the first gives off and this one gives on again.
    if (!control->GetSettingValue()) control->ToggleSetting();
  }
  return RecoveryFrame::Run([this, window] { window->CreateListeners(this); });
}

DruvWindow* DruvInstance::CreateWindow(DruvWindowControl* control, void* view, int32_t flag) {
  DruvWindowControlManager* manager = setup_->WindowControls();
  if (!view || flag != 0 || !manager) return nullptr;
  Own<DruvWindow> window = MakeOwn<DruvWindow>(manager);
  if (!window) {
    // A control handed over belongs to the window that could not be made.
    if (control) manager->ReleaseWindowControl(control);
    return nullptr;
  }
  if (AttachWindow(window.get(), control, view).IsError()) return nullptr;
  // CreateListeners does not fill this slot, so it applies once SetListener has put a listener
  // there. Windows made earlier do not get it here.
  if (listeners_[PORT_WINDOW]) {
    manager->SetPortWindowListener(window->port_window_, listeners_[PORT_WINDOW].get());
  }
  window->control_->SetScale(manager->DefaultScale());
  // Joins the list only when complete, so the Find functions do not meet a half-built window. From
  // here the list owns it, hence the release.
  window->AppendTo(&windows_);
  return window.release();
}

bool DruvInstance::DestroyWindow(const void* handle) {
  if (!HasWindow(handle)) return false;
  auto* window = static_cast<DruvWindow*>(const_cast<void*>(handle));
  // Its pages refuse their requests; a page shown in it goes unanswered
  // here, as the window does.
  if (DialogPageManager* pages = DialogPageManager::Current()) {
    pages->CloseAll(window);
    pages->CloseForWindow(window);
  }
  DruvGlobals* globals = DruvGlobals::Get();
  if (globals && globals->PrimaryWindow() == window) globals->SetPrimaryWindow(nullptr);
  // Off the list before the delete, so a look-up made while the destructor runs does not find it.
  window->Unlink();
  delete window;  // the window list owned it
  return true;
}

DruvWindow* DruvInstance::FindWindowByControl(const DruvWindowControl* control) const {
  if (!control) return nullptr;
  for (ListItem* item = windows_.First(); item; item = item->Next()) {
    auto* window = static_cast<DruvWindow*>(item);
    if (window->Control() == control) return window;
  }
  return nullptr;
}

DruvWindow* DruvInstance::FindWindowByCoreControl(const WindowControl* control) const {
  if (!control) return nullptr;
  for (ListItem* item = windows_.First(); item; item = item->Next()) {
    auto* window = static_cast<DruvWindow*>(item);
    // Casts sideways between the two faces of a control. A control without the core face gives
    // null, which would match a null argument had that not been turned away above.
    if (dynamic_cast<const WindowControl*>(window->Control()) == control) return window;
  }
  return nullptr;
}

bool DruvInstance::DestroyWindowForControl(const DruvWindowControl* control) {
  DruvWindow* window = FindWindowByControl(control);
  return window && DestroyWindow(window);
}

void DruvInstance::InstallWindowListeners(DruvWindow* window) {
  auto* control = dynamic_cast<EmbeddedWindowControl*>(window->control_);
  // Everything is made in locals first, and a failure raises: if the seventh cannot be made,
  // neither control nor window has been given the first six. The caller needs a RecoveryFrame.
  auto loading = MakeOrRaise<DruvLoadingListener>(this, window, control);
  auto ui = MakeOrRaise<DruvUiListener>(this, window, control);
  auto context_menu = MakeOrRaise<DruvContextMenuListener>(this, window);
  auto state = MakeOrRaise<DruvStateListener>(this, window);
  auto security_dialog = MakeOrRaise<DruvSecurityDialogListener>(this, window, control);
  auto file_chooser = MakeOrRaise<DruvFileChooserListener>(this, window, control);
  auto link_elements = MakeOrRaise<DruvLinkElementListener>(window);
  auto host_text = MakeOrRaise<DruvHostTextListener>(this, window);
  auto edge_points = MakeOrRaise<DruvEdgePointHelper>(this, window, window->port_window_);
  // The control gets bare pointers while the window owns the objects. With a control of another
  // class nothing is handed over, yet the window still keeps its listeners.
  if (control) {
    control->SetListener1(loading.get());
    control->SetListener2(ui.get());
    control->SetListener4(context_menu.get());
    control->SetListener7(state.get());
    control->SetListener8(security_dialog.get());
    control->SetListener9(file_chooser.get());
    control->SetListener10(host_text.get());
  }
  window->listeners_[DruvWindow::LOADING] = std::move(loading);
  window->listeners_[DruvWindow::UI] = std::move(ui);
  window->listeners_[DruvWindow::STATE] = std::move(state);
  window->listeners_[DruvWindow::CONTEXT_MENU] = std::move(context_menu);
  window->listeners_[DruvWindow::SECURITY_DIALOG] = std::move(security_dialog);
  window->listeners_[DruvWindow::FILE_CHOOSER] = std::move(file_chooser);
  window->listeners_[DruvWindow::HOST_TEXT] = std::move(host_text);
  window->link_element_listener_ = std::move(link_elements);
  window->edge_point_helper_ = std::move(edge_points);
  window->control_->FocusDocumentView();
}

bool DruvInstance::CloseWindowLater(const DruvWindowControl* control) {
  for (int32_t i = 0; i < closing_count_; ++i) {
    if (closing_[i] == control) return true;
  }
  if (closing_count_ == closing_capacity_) {
    // Capacity goes 0, 4, 8, 16: the fifth request copies four pointers into an array of eight. If
    // that allocation fails, the old array and its requests stay.
    const int32_t capacity = closing_capacity_ ? closing_capacity_ * 2 : 4;
    Own<const DruvWindowControl*[]> grown =
        MakeOwnArray<const DruvWindowControl*>(static_cast<size_t>(capacity));
    if (!grown) return false;
    for (int32_t i = 0; i < closing_count_; ++i) grown[i] = closing_[i];
    closing_ = std::move(grown);
    closing_capacity_ = capacity;
  }
  closing_[closing_count_++] = control;
  return true;
}

int32_t DruvInstance::CloseRequestedWindows() {
  int32_t closed = 0;
  while (closing_count_ > 0) {
    // Taken off before the host is called, so a request made during the callback is served by this
    // same loop. The last asked goes first: A, B, C close as C, B, A. The control is only
    // compared, never read, as it may be gone.
    const DruvWindowControl* control = closing_[--closing_count_];
    DruvWindow* window = FindWindowByControl(control);
    if (!window) continue;  // gone meanwhile
    if (host_callback_) host_callback_(this, window, DruvWindowListListener::CODE_CLOSE, nullptr);
    // The callback may have destroyed the window already. DestroyWindow checks the list again, so
    // its answer is ignored and the window still counts as closed.
    static_cast<void>(DestroyWindow(window));
    ++closed;
  }
  return closed;
}

int32_t DruvInstance::RunCoreSlice(bool* handled) {
  static_cast<void>(CloseRequestedWindows());
  return g_core.RunSlice(handled);
}

void DruvInstance::ReportLowMemory() {
  if (Core::Exists()) static_cast<void>(RecordErrorCondition(STATUS_NO_MEMORY));
}
