#include "core/prefs/pref_module.h"

#include <climits>
#include <typeinfo>
#include <utility>

#include "core/base/module/core.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/encoding/url_unescape.h"
#include "core/base/status/raise.h"
#include "core/prefs/core_file_ini_source.h"
#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"

namespace {

// One of the override files in the profile folder.
Own<CoreFileIniSource> OpenProfileFile(const uni_char* name) {
  Own<CoreFileIniSource> source = MakeOwn<CoreFileIniSource>();
  if (!source) RaiseNoMemory();
  RaiseIfError(source->Construct(name, FOLDER_HOME));
  return source;
}

constexpr int32_t CORE_CACHE_DOCUMENT_KB = 2;
constexpr int32_t CORE_CACHE_FIGURE_KB = 3;
constexpr int32_t NETWORK_UTF8_ESCAPE_URLS = 38;

int32_t KilobytesToBytes(int32_t kilobytes) noexcept {
  int64_t bytes = static_cast<int64_t>(kilobytes) * 1024;
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

}  // namespace

PrefModule::~PrefModule() { Destroy(); }

void PrefModule::Init(const CoreStartupInfo& info) {
  Destroy();
  // The file is ours from here on, whatever happens next.
  Own<IniFile> file(info.preference_file);
  store_ = MakeOwn<PrefStore>();
  if (!store_) RaiseNoMemory();
  store_->SetFile(file.release());
  folders_ = MakeOwn<FolderTable>();
  if (!folders_) RaiseNoMemory();
  RaiseIfError(folders_->SetFrom(info.folders, CoreStartupInfo::FOLDER_COUNT));
  resolver_ = MakeOwn<FolderTableResolver>(folders_.get());
  if (!resolver_) RaiseNoMemory();
  SetCoreFolderResolver(resolver_.get());
  RaiseIfError(store_->CreateGroups(folders_.get()));
  RaiseIfError(store_->LoadGroups());
  OpenOverrides();
  auto* core_group = static_cast<CorePrefGroup*>(store_->Group(PREF_GROUP_CORE));
  HomeUrlCheckListener::CreateOrRaise(g_core.MainRouter(), core_group, &home_url_check_);
  PrefGroup* network = store_->Group(PREF_GROUP_NETWORK);
  RaiseIfError(network->AddListener(&escape_watcher_));
  SetUtf8EscapeUrls(network->IntValue(NETWORK_UTF8_ESCAPE_URLS) != 0);
  if (DocMemoryBudget* budget = DocMemoryBudget::Current()) {
    PrefGroup* core = store_->Group(PREF_GROUP_CORE);
    budget->SetImageCacheLimit(KilobytesToBytes(core->IntValue(CORE_CACHE_FIGURE_KB)));
    budget->SetLimit(static_cast<uint32_t>(KilobytesToBytes(core->IntValue(CORE_CACHE_DOCUMENT_KB))));
  }
}

void PrefModule::EscapeWatcher::PrefIntChanged(int32_t group_id, int32_t index, int32_t value) {
  if (group_id == PREF_GROUP_NETWORK && index == NETWORK_UTF8_ESCAPE_URLS) SetUtf8EscapeUrls(value != 0);
}

void PrefModule::OpenOverrides() {
  overrides_ = MakeOwn<HostOverrideStore>();
  if (!overrides_) RaiseNoMemory();
  // Without a profile folder the overrides live in memory only.
  if (*folders_->GetPath(FOLDER_HOME)) {
    overrides_->SetFile(OpenProfileFile(OVERRIDE_FILE).release());
    overrides_->SetDownloadedFile(OpenProfileFile(DOWNLOADED_OVERRIDE_FILE).release());
  }
  RaiseIfError(overrides_->Load());
  for (int32_t id = 0; id < PREF_GROUP_SLOTS; ++id) {
    if (auto* group = dynamic_cast<HostPrefGroup*>(store_->Group(id))) {
      RaiseIfError(group->SetOverrideStore(overrides_.get()));
    }
  }
}

void PrefModule::CommitFiles() {
  Status status = store_ ? RecoveryFrame::Run([this] { store_->CommitFiles(); }) : Status(STATUS_OK);
  Status overrides = overrides_ ? overrides_->Commit() : Status(STATUS_OK);
  RaiseIfError(status.IsError() ? status : overrides);
}

void PrefModule::Destroy() {
  // A check that has not run yet would ask the core group, which goes below.
  delete home_url_check_;
  home_url_check_ = nullptr;
  if (resolver_ && GetCoreFolderResolver() == resolver_.get()) SetCoreFolderResolver(nullptr);
  resolver_.reset();
  if (PrefGroup* network = store_ ? store_->Group(PREF_GROUP_NETWORK) : nullptr) {
    network->RemoveListener(&escape_watcher_);
    // The core goes on with the preference's default.
    SetUtf8EscapeUrls(true);
  }
  // Detaches the groups, which go next.
  overrides_.reset();
  store_.reset();
  folders_.reset();
}

PrefModule* PrefModule::Current() noexcept {
  if (!Core::Exists()) return nullptr;
  CoreModule* module = g_core.Module(SLOT);
  // Styling asks for every element: the plain module needs no search of
  // the class tree, a device's own kind still gets one.
  if (module && typeid(*module) == typeid(PrefModule)) return static_cast<PrefModule*>(module);
  return dynamic_cast<PrefModule*>(module);
}

PrefStore* CurrentPrefStore() noexcept {
  PrefModule* module = PrefModule::Current();
  return module ? module->Store() : nullptr;
}

PrefGroup* CurrentPrefGroup(int32_t id) noexcept {
  PrefStore* store = CurrentPrefStore();
  return store ? store->Group(id) : nullptr;
}

FolderTable* CurrentFolderTable() noexcept {
  PrefModule* module = PrefModule::Current();
  return module ? module->Folders() : nullptr;
}
