#include "core/prefs/pref_module.h"

#include <climits>
#include <new>

#include "core/base/core.h"
#include "core/base/doc_memory_budget.h"
#include "core/base/raise.h"
#include "core/prefs/ini_file.h"

namespace {

constexpr int32_t CORE_CACHE_DOCUMENT_KB = 2;
constexpr int32_t CORE_CACHE_FIGURE_KB = 3;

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
  RaiseIfFailed(folders_->SetFrom(info.folders, CoreStartupInfo::FOLDER_COUNT)).Ignore();
  RaiseIfFailed(store_->CreateGroups(folders_)).Ignore();
  RaiseIfFailed(store_->LoadGroups()).Ignore();
  if (DocMemoryBudget* budget = DocMemoryBudget::Current()) {
    PrefGroup* core = store_->Group(PREF_GROUP_CORE);
    budget->StoreLimit(static_cast<uint32_t>(KilobytesToBytes(core->IntValue(CORE_CACHE_DOCUMENT_KB))));
    budget->StoreImageCacheLimit(KilobytesToBytes(core->IntValue(CORE_CACHE_FIGURE_KB)));
  }
}

void PrefModule::Destroy() {
  delete store_;
  store_ = nullptr;
  delete folders_;
  folders_ = nullptr;
}

PrefModule* PrefModule::Current() noexcept { return dynamic_cast<PrefModule*>(g_core.Module(SLOT)); }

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
