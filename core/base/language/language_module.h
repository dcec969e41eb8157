// LanguageModule: module 10 of g_core. Its Init loads the language file that
// the start-up information names (the language folder's path followed by the
// file name) through the installed file reader; it owns the LanguageManager
// through which GetLanguageString and GetUiString read every text.
#pragma once

#include "core/base/module/core_module.h"
#include "core/base/language/language_manager.h"

class LanguageModule : public CoreModule {
 public:
  static constexpr int SLOT = 10;

  explicit LanguageModule(FileBytesReader* reader = nullptr) noexcept : reader_(reader) {}
  ~LanguageModule() override;

  // Not owned; the composition installs the core's file reader before Init.
  void SetFileReader(FileBytesReader* reader) noexcept { reader_ = reader; }

  // A missing or unreadable file is no failure: every text is then missing
  // and LoadStatus says why. Only STATUS_NO_MEMORY raises.
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  LanguageManager* Manager() noexcept { return &manager_; }
  // STATUS_OK loaded; STATUS_FILE_NOT_FOUND no file; STATUS_ERROR no reader
  // or no file named; other read statuses.
  Status LoadStatus() const noexcept { return load_status_; }

 private:
  FileBytesReader* reader_;
  LanguageManager manager_;
  Status load_status_ = STATUS_ERROR;
};

// Module 10's manager; null without g_core or when slot 10 holds no
// LanguageModule.
LanguageManager* CoreLanguageManager() noexcept;

// The forms over module 10 (see the ones taking a manager).
Status GetLanguageString(int32_t id, UniString* out);
Status GetUiString(int32_t id, UniString* out);
