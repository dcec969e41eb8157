/*
 * Keeps parsed style sheets in numbered slots, three fixed ones followed by the user's, and hands
 * them to the cascade by number. Init sizes the slots and registers for preference changes, so it
 * comes before any load. Full and single reloads both pass through LoadSlot, which empties a slot
 * before filling it, and a restyle of the windows follows. Sheets for a single host take a
 * separate path and never enter the slots.
 */
#include "core/display/sheets/builtin_style_sheets.h"

#include "core/base/status/raise.h"
#include "core/display/sheets/linked_style_sheet.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/file/core_file.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/sheets/css_rule.h"
#include "core/style/sheets/style_sheet.h"
#include "core/style/values/css_value_tables.h"

StyleSheetWindows::~StyleSheetWindows() = default;

namespace {

// Any slot but the first two maps to the local sheet, so callers pass fixed slots only.
int32_t PreferenceOf(int32_t slot) {
  return slot == BuiltinStyleSheets::BROWSER_SLOT ? FILE_PREF_BROWSER_CSS
         : slot == BuiltinStyleSheets::WML_SLOT   ? FILE_PREF_WML_CSS
                                                  : FILE_PREF_LOCAL_CSS;
}

void MarkDefaultMargins(const StyleDeclList* list) {
  if (!list) return;
  for (StyleDecl* decl = list->FirstDecl(); decl; decl = decl->NextDecl()) {
    const int32_t property = decl->PropertyId();
    if (property == CSS_PROPERTY_MARGIN_TOP || property == CSS_PROPERTY_MARGIN_BOTTOM) {
      decl->AddFlags(STYLE_DECL_DEFAULT_MARGIN);
    }
  }
}

// Descends into media rules, so a margin-top inside an @media block is flagged like one at the top
// level. Rules of other kinds are passed over.
void MarkDefaultMargins(CssRule* first) {
  for (CssRule* rule = first; rule; rule = rule->NextRule()) {
    if (rule->GetKind() == CSS_RULE_STYLE) {
      MarkDefaultMargins(static_cast<CssStyleRule*>(rule)->Declarations());
    } else if (rule->GetKind() == CSS_RULE_MEDIA) {
      MarkDefaultMargins(static_cast<CssMediaRule*>(rule)->FirstChild());
    }
  }
}

}  // namespace

void MarkBrowserSheetMargins(StyleSheet* sheet) {
  if (sheet) MarkDefaultMargins(sheet->FirstRule());
}

// folders is set only once Init has registered the listener, so an object whose Init failed has
// nothing to remove here.
BuiltinStyleSheets::~BuiltinStyleSheets() {
  for (int32_t i = 0; i < slotCount; ++i) ClearSlot(i);
  if (folders) folders->RemoveFileListener(this);
}

// The members change only after the allocation and the registration have succeeded. With two user
// sheets listed there are 3 + 2 = 5 slots; a negative count is taken as zero and leaves 3.
void BuiltinStyleSheets::Init(FolderPrefGroup* new_folders, StyleSheetWindows* new_windows) {
  const int32_t users = new_folders->UserStyleSheetCount();
  const int32_t count = FIXED_SLOTS + (users > 0 ? users : 0);
  Own<StyleSheetSlot[]> made = MakeOwnArray<StyleSheetSlot>(size_t(count));
  if (!made) RaiseFailure(STATUS_NO_MEMORY);
  RaiseIfError(new_folders->AddFileListener(this));
  folders = new_folders;
  windows = new_windows;
  slots = std::move(made);
  slotCount = count;
}

// The sheet belongs to the element, so both pointers are reset together; a sheet pointer kept past
// the deletion would dangle.
void BuiltinStyleSheets::ClearSlot(int32_t index) {
  StyleSheetSlot& slot = slots[index];
  if (slot.element) MarkupNode::DeleteSubtree(slot.element);
  slot = StyleSheetSlot{};
}

// The slot is cleared before the file is read, so a load that raises leaves it empty. A null
// element gives a null sheet.
void BuiltinStyleSheets::LoadSlot(int32_t index, const CoreFile& file, bool user_sheet) {
  ClearSlot(index);
  MarkupNode* element = LoadStyleSheetFromFile(file, user_sheet);
  slots[index].element = element;
  slots[index].sheet = GetLinkedStyleSheet(element);
  if (index == BROWSER_SLOT) MarkBrowserSheetMargins(slots[index].sheet);
}

void BuiltinStyleSheets::LoadFixedSlot(int32_t index) {
  CoreFile file;
  folders->GetFileCopy(PreferenceOf(index), &file);
  LoadSlot(index, file, index == LOCAL_SLOT);
}

void BuiltinStyleSheets::LoadAll() {
  if (!folders) return;
  for (int32_t index = 0; index < FIXED_SLOTS; ++index) LoadFixedSlot(index);
  // Sheets listed after Init have no slot until the object is made again.
  const int32_t users = folders->UserStyleSheetCount();
  // Bounded by both the current list and the slots made in Init: with 4 slots and a list grown to
  // 3 sheets, only i = 0 is loaded.
  for (int32_t i = 0; i < users && FIXED_SLOTS + i < slotCount; ++i) {
    const CoreFile* file = folders->GetUserStyleSheetFile(i);
    if (!file) {
      ClearSlot(FIXED_SLOTS + i);
      continue;
    }
    LoadSlot(FIXED_SLOTS + i, *file, true);
    // The reload made a new sheet object, so the on/off preference has to be applied to it again.
    if (StyleSheet* sheet = slots[FIXED_SLOTS + i].sheet) {
      sheet->SetEnabled(folders->GetUserStyleSheetFlag(i) != 0);
    }
  }
  Restyle();
}

// A preference outside the three fixed ones leaves index at -1 and returns without a restyle.
void BuiltinStyleSheets::OnFileChanged(int32_t preference, FolderPrefGroup*) {
  int32_t index = -1;
  if (preference == FILE_PREF_BROWSER_CSS) index = BROWSER_SLOT;
  if (preference == FILE_PREF_WML_CSS) index = WML_SLOT;
  if (preference == FILE_PREF_LOCAL_CSS) index = LOCAL_SLOT;
  if (index < 0 || !folders) return;
  LoadFixedSlot(index);
  Restyle();
}

void BuiltinStyleSheets::FilePrefChanged(int32_t index, FolderPrefGroup* group) {
  // A flag change touches no file, so the parsed sheets stay and are only switched on or off.
  if (index == FolderPrefGroup::USER_STYLE_SHEET_FLAGS) {
    RefreshUserFlags();
    Restyle();
    return;
  }
  // Listeners are told from the preferences' own code, which expects no
  // raise back.
  (void)RecoveryFrame::Run([&] { OnFileChanged(index, group); });
}

void BuiltinStyleSheets::RefreshUserFlags() {
  if (!folders) return;
  const int32_t users = folders->UserStyleSheetCount();
  for (int32_t i = 0; i < users && FIXED_SLOTS + i < slotCount; ++i) {
    if (StyleSheet* sheet = slots[FIXED_SLOTS + i].sheet) {
      sheet->SetEnabled(folders->GetUserStyleSheetFlag(i) != 0);
    }
  }
}

Status BuiltinStyleSheets::OnAction(int32_t action, bool* handled) {
  *handled = false;
  if (action != ACTION_RELOAD_STYLESHEETS) return STATUS_OK;
  const Status status = RecoveryFrame::Run([&] { LoadAll(); });
  if (status.IsError()) return status;
  *handled = true;
  return STATUS_OK;
}

void BuiltinStyleSheets::Restyle() {
  if (windows) windows->RestyleAllDocuments();
}

// Null means either a number outside the slots or a slot whose sheet did not load, so callers must
// check.
StyleSheet* BuiltinStyleSheets::GetSheet(int32_t pair) {
  return pair >= 0 && pair < slotCount ? slots[pair].sheet : nullptr;
}

int32_t BuiltinStyleSheets::HostOverrideState(const uni_char* host) {
  return folders && host ? folders->OverrideState(host) : OVERRIDE_STATE_NONE;
}

void BuiltinStyleSheets::LoadHostSheetOrRaise(const uni_char* host, int32_t pair,
                                              MarkupNode** owner, StyleSheet** sheet) {
  *owner = nullptr;
  *sheet = nullptr;
  // Only the browser and local sheets can differ by host; other slots return with both outputs
  // null. The loaded element is handed out through owner and not recorded here, so it is not freed
  // with the slots.
  if (!folders || (pair != BROWSER_SLOT && pair != LOCAL_SLOT)) return;
  CoreFile file;
  folders->GetFileCopy(PreferenceOf(pair), &file, host);
  *owner = LoadStyleSheetFromFile(file, pair == LOCAL_SLOT);
  *sheet = GetLinkedStyleSheet(*owner);
  if (pair == BROWSER_SLOT) MarkBrowserSheetMargins(*sheet);
}
