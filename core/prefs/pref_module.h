// PrefModule: the preference module of g_core. Its Init takes over the
// preference IniFile of the start-up record, fills the FolderTable from the
// record's folder paths, makes and reads every group, and hands the cache
// sizes of the core group to the document memory budget. It keeps the
// core-wide "UTF8 Escape URLs" flag in step with the network group. Its host groups
// read their overrides from "override.ini" and "override_downloaded.ini" in
// the profile folder. While it lives, the core file object finds folders
// through its table. Its start posts the core group's check of "Home URL".
#pragma once

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/folder_table_resolver.h"
#include "core/prefs/host/home_url_check_listener.h"
#include "core/prefs/host/host_override_store.h"
#include "core/prefs/pref_store.h"

class PrefModule : public CoreModule {
 public:
  PrefModule() noexcept = default;
  ~PrefModule() override;

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  // Null before Init and after Destroy.
  PrefStore* Store() const noexcept { return store_.get(); }
  FolderTable* Folders() const noexcept { return folders_.get(); }
  HostOverrideStore* OverrideStore() const noexcept { return overrides_.get(); }
  // The check of "Home URL" until it has run; null after.
  HomeUrlCheckListener* HomeUrlCheck() const noexcept { return home_url_check_; }
  // Writes the changed preference files, then the override files; raises
  // the first failure once all were tried.
  void CommitFiles();
  // The module in g_core's preference slot, or null.
  static PrefModule* Current() noexcept;

  static constexpr int SLOT = 5;
  static constexpr const uni_char* OVERRIDE_FILE = u"override.ini";
  static constexpr const uni_char* DOWNLOADED_OVERRIDE_FILE = u"override_downloaded.ini";

 private:
  void OpenOverrides();

  class EscapeWatcher : public PrefListener {
   public:
    void PrefIntChanged(int32_t group_id, int32_t index, int32_t value) override;
  };

  EscapeWatcher escape_watcher_;
  Own<PrefStore> store_;
  Own<FolderTable> folders_;
  Own<HostOverrideStore> overrides_;
  Own<FolderTableResolver> resolver_;
  // Deletes itself once it has run, clearing this pointer.
  HomeUrlCheckListener* home_url_check_ = nullptr;
};

// Shorthands over PrefModule::Current(); null without the module.
PrefStore* CurrentPrefStore() noexcept;
PrefGroup* CurrentPrefGroup(int32_t id) noexcept;
FolderTable* CurrentFolderTable() noexcept;
