/*
 * Loads the texts of one language file when the module starts and drops them when it is destroyed.
 * The lookups that take no manager fetch it from g_core on each call, so they follow whatever
 * module the slot holds then.
 */
#include "core/base/language/language_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"

LanguageModule::~LanguageModule() = default;

void LanguageModule::Init(const CoreStartupInfo& info) {
  // Set before the checks, so an early return never leaves the status of an earlier Init standing.
  load_status_ = STATUS_ERROR;
  if (!reader_ || info.language_folder < 0 || info.language_folder >= CoreStartupInfo::FOLDER_COUNT ||
      !info.language_file_name) {
    return;
  }
  UniString path;
  path.SetConcatOrRaise(info.folders[info.language_folder], info.language_file_name);
  load_status_ = manager_.LoadFromFile(reader_, path.CStr());
  if (load_status_ == STATUS_NO_MEMORY) RaiseNoMemory();
}

void LanguageModule::Destroy() { manager_.Clear(); }

LanguageManager* CoreLanguageManager() noexcept {
  if (!Core::Exists()) return nullptr;
  // dynamic_cast turns a null pointer into null, so the one test below covers both an absent
  // module and one of another type.
  auto* module = dynamic_cast<LanguageModule*>(g_core.Module(LanguageModule::SLOT));
  return module ? module->Manager() : nullptr;
}

Status GetLanguageString(int32_t id, UniString* out) { return GetLanguageString(CoreLanguageManager(), id, out); }

Status GetUiString(int32_t id, UniString* out) { return GetUiString(CoreLanguageManager(), id, out); }
