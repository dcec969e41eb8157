// CoreModule: the base of the 60 module objects of g_core, and
// CoreStartupInfo, what every module's Init is given. Modules are initialised
// first to last and destroyed last to first; Destroy must be safe on a module
// whose Init never ran or failed half way.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class IniFile;

struct CoreStartupInfo {
  static constexpr int FOLDER_COUNT = 26;
  static constexpr int32_t LANGUAGE_FOLDER = 13;

  // The folder paths by folder id (null for none); not owned.
  const uni_char* folders[FOLDER_COUNT] = {};
  // The preference file; the preference module takes it over.
  IniFile* preference_file = nullptr;
  int32_t language_folder = LANGUAGE_FOLDER;
  const uni_char* language_file_name = nullptr;
};

class CoreModule {
 public:
  virtual ~CoreModule();
  // A failure raises.
  virtual void Init(const CoreStartupInfo& info);
  virtual void Destroy();
  // Answers non-zero when something was freed.
  virtual int ReleaseCaches(bool aggressive);
};
