// BuiltinStyleSheets: the sheets every document's cascade uses beside its
// own: the browser's default sheet, the WML default sheet, the user's local
// sheet and the user style sheets the folder preferences list. Each is read
// from its file into a detached link element that holds the parsed sheet.
// A changed file preference reloads its sheet, the "Reload stylesheets"
// action reloads them all, and every window restyles after each reload.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/prefs/folder_pref_group.h"

class MarkupNode;
class StyleSheet;

// The folder preferences of the three fixed slots.
inline constexpr int32_t FILE_PREF_BROWSER_CSS = 3;
inline constexpr int32_t FILE_PREF_LOCAL_CSS = 18;
inline constexpr int32_t FILE_PREF_WML_CSS = 26;
// The input action "Reload stylesheets".
inline constexpr int32_t ACTION_RELOAD_STYLESHEETS = 135;

// The browser windows, which restyle their documents after a sheet changed.
// The documents fill it.
class StyleSheetWindows {
 public:
  virtual ~StyleSheetWindows();
  virtual void RestyleAllDocuments() = 0;
};

// Marks the vertical margins of a browser sheet, which a quirks-mode
// document then treats as element defaults.
void MarkBrowserSheetMargins(StyleSheet* sheet);

struct StyleSheetSlot {
  // Owned: deleted with its subtree on reload.
  MarkupNode* element = nullptr;
  // The element's (null when the file did not parse).
  StyleSheet* sheet = nullptr;
};

class BuiltinStyleSheets : public FilePrefListener, public GlobalStyleSheets {
 public:
  static constexpr int32_t BROWSER_SLOT = 0;
  static constexpr int32_t WML_SLOT = 1;
  static constexpr int32_t LOCAL_SLOT = 2;
  static constexpr int32_t FIXED_SLOTS = 3;

  BuiltinStyleSheets() = default;
  ~BuiltinStyleSheets() override;
  BuiltinStyleSheets(const BuiltinStyleSheets&) = delete;
  BuiltinStyleSheets& operator=(const BuiltinStyleSheets&) = delete;

  // One slot per user style sheet listed now; raises -2 when memory runs
  // out. Both stay their owners'; windows may be null.
  void Init(FolderPrefGroup* folders, StyleSheetWindows* windows);
  // Every slot from its file; a file that is missing or does not parse
  // leaves its slot empty. Raises -2 when memory runs out.
  void LoadAll();
  // Reloads the slot of a fixed file preference; others are ignored.
  void OnFileChanged(int32_t preference, FolderPrefGroup* folders);
  void FilePrefChanged(int32_t index, FolderPrefGroup* group) override;
  // The user sheets' on/off states from the preferences again.
  void RefreshUserFlags();
  // Action 135 reloads every sheet: a failure is answered, else handled is
  // set; other actions are not handled.
  [[nodiscard]] Status OnAction(int32_t action, bool* handled);

  int32_t SlotCount() const { return slotCount; }
  const StyleSheetSlot& Slot(int32_t index) const { return slots[index]; }

  // The cascade's view of the slots.
  StyleSheet* GetSheet(int32_t pair) override;
  int32_t PairCount() override { return slotCount; }
  int32_t HostOverrideState(const uni_char* host) override;
  void LoadHostSheetOrRaise(const uni_char* host, int32_t pair, MarkupNode** owner,
                            StyleSheet** sheet) override;

 private:
  // Loads a file into the slot, the old element deleted first.
  void LoadSlot(int32_t index, const CoreFile& file, bool user_sheet);
  void ClearSlot(int32_t index);
  void LoadFixedSlot(int32_t index);
  void Restyle();

  FolderPrefGroup* folders = nullptr;
  StyleSheetWindows* windows = nullptr;
  Own<StyleSheetSlot[]> slots;
  int32_t slotCount = 0;
};
