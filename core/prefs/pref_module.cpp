#include "core/prefs/pref_module.h"

#include <climits>
#include <new>

#include "core/base/module/core.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/encoding/url_unescape.h"
#include "core/base/status/raise.h"
#include "core/prefs/core_file_ini_source.h"
#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/ini_file.h"

namespace {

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
  store_ = new (std::nothrow) PrefStore();
  if (!store_) {
    delete info.preference_file;
    RaiseNoMemory();
  }
  store_->SetFile(info.preference_file);
  folders_ = new (std::nothrow) FolderTable();
  if (!folders_) RaiseNoMemory();
  RaiseIfError(folders_->SetFrom(info.folders, CoreStartupInfo::FOLDER_COUNT));
  resolver_ = new (std::nothrow) FolderTableResolver(folders_);
  if (!resolver_) RaiseNoMemory();
  SetCoreFolderResolver(resolver_);
  RaiseIfError(store_->CreateGroups(folders_));
  RaiseIfError(store_->LoadGroups());
  OpenOverrides();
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
  overrides_ = new (std::nothrow) HostOverrideStore();
  if (!overrides_) RaiseNoMemory();
  // Without a profile folder the overrides live in memory only.
  if (*folders_->GetPath(FOLDER_HOME)) {
    LocalGuard<CoreFileIniSource> user(new CoreFileIniSource());
    RaiseIfError(user->Construct(OVERRIDE_FILE, FOLDER_HOME));
    overrides_->SetFile(user.Release());
    LocalGuard<CoreFileIniSource> downloaded(new CoreFileIniSource());
    RaiseIfError(downloaded->Construct(DOWNLOADED_OVERRIDE_FILE, FOLDER_HOME));
    overrides_->SetDownloadedFile(downloaded.Release());
  }
  RaiseIfError(overrides_->Load());
  for (int32_t id = 0; id < PREF_GROUP_SLOTS; ++id) {
    if (auto* group = dynamic_cast<HostPrefGroup*>(store_->Group(id))) {
      RaiseIfError(group->SetOverrideStore(overrides_));
    }
  }
}

void PrefModule::CommitFiles() {
  Status status = store_ ? RecoveryFrame::Run([this] { store_->CommitFiles(); }) : Status(STATUS_OK);
  Status overrides = overrides_ ? overrides_->Commit() : Status(STATUS_OK);
  RaiseIfError(status.IsError() ? status : overrides);
}

void PrefModule::Destroy() {
  if (resolver_ && GetCoreFolderResolver() == resolver_) SetCoreFolderResolver(nullptr);
  delete resolver_;
  resolver_ = nullptr;
  if (PrefGroup* network = store_ ? store_->Group(PREF_GROUP_NETWORK) : nullptr) {
    network->RemoveListener(&escape_watcher_);
    // The core goes on with the preference's default.
    SetUtf8EscapeUrls(true);
  }
  // Detaches the groups, which go next.
  delete overrides_;
  overrides_ = nullptr;
  delete store_;
  store_ = nullptr;
  delete folders_;
  folders_ = nullptr;
}

PrefModule* PrefModule::Current() noexcept {
  return Core::Exists() ? dynamic_cast<PrefModule*>(g_core.Module(SLOT)) : nullptr;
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
