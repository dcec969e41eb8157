/*
 * Brings the built-in sheets up and down: Start ends any earlier run, loads a fresh set and then
 * publishes it.
 */
#include "core/display/sheets/builtin_sheets_module.h"

#include "core/base/status/raise.h"

BuiltinSheetsModule* BuiltinSheetsModule::current_ = nullptr;

BuiltinSheetsModule::~BuiltinSheetsModule() { Stop(); }

Status BuiltinSheetsModule::Start(FolderPrefGroup* folders, StyleSheetWindows* windows) {
  Stop();
  if (!folders) return STATUS_ERROR;
  Own<BuiltinStyleSheets> made = MakeOwn<BuiltinStyleSheets>();
  if (!made) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(RecoveryFrame::Run([&] {
    made->Init(folders, windows);
    made->LoadAll();
  }));
  // Published only after the load succeeded, so a failed Start leaves Sheets() null.
  sheets_ = std::move(made);
  current_ = this;
  return STATUS_OK;
}

void BuiltinSheetsModule::Stop() noexcept {
  if (current_ == this) current_ = nullptr;
  sheets_.reset();
}
