// PrefModule: the preference module of g_core. Its Init takes over the
// preference IniFile of the start-up record, fills the FolderTable from the
// record's folder paths, makes and reads every group, and hands the cache
// sizes of the core group to the document memory budget.
#pragma once

#include "core/base/core_module.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_store.h"

class PrefModule : public CoreModule {
 public:
  PrefModule() noexcept = default;
  ~PrefModule() override;

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  // Null before Init and after Destroy.
  PrefStore* Store() const noexcept { return store_; }
  FolderTable* Folders() const noexcept { return folders_; }
  // The module in g_core's preference slot, or null.
  static PrefModule* Current() noexcept;

  static constexpr int SLOT = 5;

 private:
  PrefStore* store_ = nullptr;
  FolderTable* folders_ = nullptr;
};

// Shorthands over PrefModule::Current(); null without the module.
PrefStore* CurrentPrefStore() noexcept;
PrefGroup* CurrentPrefGroup(int32_t id) noexcept;
FolderTable* CurrentFolderTable() noexcept;
