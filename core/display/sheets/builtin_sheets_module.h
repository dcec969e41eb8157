// BuiltinSheetsModule: holds the core's one BuiltinStyleSheets from the
// start of the windows to their end. The composition makes it and gives it
// to the window list module, whose Init starts it once the preferences,
// URLs and markup stand, so every page's cascade finds the browser's, the
// WML and the user's sheets here.
//
// Core thread only.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/display/sheets/builtin_style_sheets.h"

class BuiltinSheetsModule {
 public:
  BuiltinSheetsModule() noexcept = default;
  ~BuiltinSheetsModule();
  BuiltinSheetsModule(const BuiltinSheetsModule&) = delete;
  BuiltinSheetsModule& operator=(const BuiltinSheetsModule&) = delete;

  // Makes the sheets and loads every file the folder preferences name;
  // windows may be null. -2 when memory runs out, nothing kept then.
  [[nodiscard]] Status Start(FolderPrefGroup* folders, StyleSheetWindows* windows);
  void Stop() noexcept;

  // Null before Start and after Stop.
  BuiltinStyleSheets* Sheets() const noexcept { return sheets_.get(); }
  // The started module, or null.
  static BuiltinSheetsModule* Current() noexcept { return current_; }

 private:
  static BuiltinSheetsModule* current_;
  Own<BuiltinStyleSheets> sheets_;
};
