// The numbered settings, and preferences by section and key, of the
// instance: each id's row names its preference, and its conversion turns
// the host's value into the stored one and back.
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/utf_convert.h"
#include "core/file/core_file.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/security/tls/tls_settings.h"
#include "embed/calls/druv_call_router.h"
#include "embed/druv_instance.h"
#include "embed/druv_numbers.h"
#include "embed/druv_window.h"
#include "embed/settings/druv_setting_table.h"

namespace {

// "Show Images": no images, the middle mode, all images.
constexpr int32_t IMAGES_NONE = 1;
constexpr int32_t IMAGES_MIDDLE = 2;
constexpr int32_t IMAGES_ALL = 3;
// Written for "on", while a read treats any non-zero value as on: a stored 1 reads as 1, and so
// does a stored 3.
constexpr int32_t COOKIES_ON = 3;
// Keeps the low 30 bits, so the top two bits of the host's value never reach the store.
// SETTING_NO_REFORMAT is tested on the unmasked value.
constexpr int32_t FONT_SIZE_BITS = 0x3FFFFFFF;

// The colour word stored with red in the low byte, and the host's
// 0xRRGGBB, are each other's byte swap.
constexpr int32_t SwapRedBlue(int32_t colour) {
  // Unsigned, so the shifts do not drag a sign along. The top byte is dropped and green stays in
  // place: 0x00FF8000 becomes 0x000080FF, and a second swap gives 0x00FF8000 back.
  const auto word = static_cast<uint32_t>(colour);
  return static_cast<int32_t>(((word & 0xFF) << 16) | (word & 0xFF00) | ((word >> 16) & 0xFF));
}

// The index the row addresses in its group, or -1.
int32_t IndexOf(const DruvIntSetting& row, PrefGroup* group) {
  // Most conversions find their preference by section and key. A mode switch first reads the
  // current document mode and lets it pick the index together with row.extra, so one id can
  // address another preference after the mode changes. A missing mode preference is passed on as
  // -1.
  if (row.conversion != SETTING_MODE_SWITCH) return group->FindInt(row.section, row.key);
  const int32_t mode_index = group->FindInt("User Prefs", "Document Mode");
  const int32_t mode = mode_index < 0 ? -1 : group->GetInt(mode_index);
  return DisplayPrefGroup::DisplayModePrefIndex(mode, row.extra);
}

int32_t StoredInt(const DruvIntSetting& row, PrefGroup* group, int32_t index) {
  // A colour is addressed by row.extra and ignores the index, for which GetIntSetting passes 0.
  // The unchecked cast needs colour rows to name the font and colour group.
  if (row.conversion == SETTING_COLOUR)
    return static_cast<FontColorPrefGroup*>(group)->GetColor(row.extra);
  // The install group has no host look-up; its stored value answers.
  if (row.group == PREF_GROUP_INSTALL) return group->IntValue(index);
  return group->GetInt(index);
}

// The security options follow the switch before the preference is written.
// Their module's own hold is not counted in the options' references, so
// they are used here without taking one: a reference taken and dropped
// would delete the module's object.
void SetSecuritySwitch(int32_t protocol, bool on) {
  TlsSettings* settings = TlsSettings::Global();
  if (!settings) return;  // made later, they read the preferences then
  // The switches are set together, so those not meant are read back and passed unchanged: SSL 3
  // off becomes false, the current TLS 1.0 and the current TLS 1.1.
  const bool ssl3 = protocol == SETTING_SSL3 ? on : settings->Ssl3();
  const bool tls10 = protocol == SETTING_TLS10 ? on : settings->Tls10();
  settings->SetProtocolSwitches(ssl3, tls10, settings->Tls11());
  settings->SaveTrapped();
}

// Positive status values count as written too: 0 and 1 give 1, while -2 gives 0.
int32_t WrittenAnswer(Status status) { return status.Value() >= 0 ? 1 : 0; }

}  // namespace

int32_t DruvInstance::GetIntSetting(uint32_t id, int32_t* out) {
  const DruvIntSetting* row = FindIntSetting(id);
  PrefGroup* group = row ? CurrentPrefGroup(row->group) : nullptr;
  if (!group || !out) return 1;
  // Zero merely passes the test below, since a colour has no section and key to look up.
  const int32_t index = row->conversion == SETTING_COLOUR ? 0 : IndexOf(*row, group);
  if (index < 0) return 1;
  const int32_t stored = StoredInt(*row, group, index);
  switch (row->conversion) {
    case SETTING_NONZERO_IS_3:
      *out = stored != 0 ? 1 : 0;
      break;
    // Both image settings read the same three modes: here 3 gives 1 while 1 and 2 give 0; for the
    // next one 2 and 3 give 1 and only 1 gives 0.
    case SETTING_IMAGES_ALL:
      *out = stored == IMAGES_ALL ? 1 : 0;
      break;
    case SETTING_IMAGES_SOME:
      *out = stored != IMAGES_NONE ? 1 : 0;
      break;
    case SETTING_COLOUR:
      *out = SwapRedBlue(stored);
      break;
    case SETTING_PROTOCOL:
      // The TLS client does not speak SSL 2, whatever a file says.
      *out = row->extra == SETTING_SSL2 ? 0 : stored;
      break;
    default:
      *out = stored;
      break;
  }
  return 0;
}

int32_t DruvInstance::SetIntSetting(uint32_t id, int32_t value) {
  const DruvIntSetting* row = FindIntSetting(id);
  PrefGroup* group = row && row->writable ? CurrentPrefGroup(row->group) : nullptr;
  if (!group) return 0;
  if (row->conversion == SETTING_COLOUR) {
    return WrittenAnswer(
        static_cast<FontColorPrefGroup*>(group)->SetColor(row->extra, SwapRedBlue(value)));
  }
  const int32_t index = IndexOf(*row, group);
  if (index < 0) return 0;
  int32_t stored = value;
  switch (row->conversion) {
    case SETTING_NONZERO_IS_3:
      stored = value != 0 ? COOKIES_ON : 0;
      break;
    case SETTING_NONZERO_IS_1:
      stored = value != 0 ? 1 : 0;
      break;
    // With images at 3, writing 0 here stores 2; at 1 it stays 1, so turning this off does not
    // switch images on.
    case SETTING_IMAGES_ALL:
      // Off keeps the other setting's choice: the middle mode while it is on.
      stored = value != 0 ? IMAGES_ALL
                          : (group->GetInt(index) != IMAGES_NONE ? IMAGES_MIDDLE : IMAGES_NONE);
      break;
    // Writing 1 keeps a stored 3 and turns 1 or 2 into 2. The full mode is not remembered across
    // an off: from 3, writing 0 and then 1 ends at 2.
    case SETTING_IMAGES_SOME:
      stored = value == 0 ? IMAGES_NONE
                          : (group->GetInt(index) == IMAGES_ALL ? IMAGES_ALL : IMAGES_MIDDLE);
      break;
    case SETTING_FONT_SIZE:
      stored = value & FONT_SIZE_BITS;
      break;
    case SETTING_PROTOCOL:
      // A zero for SSL 2 goes on to the write below; the other protocols also change the live
      // switches.
      if (row->extra == SETTING_SSL2) {
        // Never turned on: the client must not speak it.
        if (value != 0) return 0;
      } else {
        SetSecuritySwitch(row->extra, value != 0);
      }
      break;
    default:
      break;
  }
  const int32_t answer = WrittenAnswer(group->WriteInt(index, stored));
  // Pages are laid out again only after a successful write, and not when the host set the flag,
  // which lets it change several sizes and reflow once.
  if (row->conversion == SETTING_FONT_SIZE && answer == 1 &&
      (static_cast<uint32_t>(value) & SETTING_NO_REFORMAT) == 0) {
    ReformatAllWindows();
  }
  return answer;
}

int32_t DruvInstance::SetIntSettingGuarded(uint32_t id, int32_t value) {
  // Starts at 0, so a raise before the assignment reads as not written. The answers are turned
  // round: a raw 1 becomes 0, the rest 1.
  int32_t answer = 0;
  const Status status = RecoveryFrame::Run([&] { answer = SetIntSetting(id, value); });
  return status.IsOk() && answer == 1 ? 0 : 1;
}

Status DruvInstance::SetResultString(const UniString& text) {
  // Freed before the new text is made, so a pointer handed out by an earlier read is dead from
  // here on. An empty text succeeds with null.
  CoreFree(result_string_);
  result_string_ = nullptr;
  if (text.IsEmpty()) return STATUS_OK;
  result_string_ = Utf16ToUtf8Dup(text.CStr());
  return result_string_ ? STATUS_OK : STATUS_NO_MEMORY;
}

int32_t DruvInstance::GetStringSetting(uint32_t id, const char** out) {
  const DruvStringSetting* row = FindStringSetting(id);
  if (!row || row->kind == STRING_SETTING_NONE || !out) return 1;
  PrefGroup* group = CurrentPrefGroup(row->group);
  if (!group) return 1;
  UniString text;
  Status status = STATUS_OK;
  switch (row->kind) {
    case STRING_SETTING_LANGUAGE_FILE: {
      auto* folders = static_cast<FolderPrefGroup*>(group);
      const int32_t index = group->FindString(row->section, row->key);
      if (index < 0) return 1;
      // The raise from RaiseIfError has to stay inside this frame, which hands it back as status.
      // The host gets the bare file name without its folder.
      status = RecoveryFrame::Run([&] {
        CoreFile file;
        folders->GetFileCopy(index, &file);
        RaiseIfError(text.Set(file.GetName()));
      });
      break;
    }
    case STRING_SETTING_DOWNLOAD_FOLDER: {
      FolderTable* table = CurrentFolderTable();
      if (!table) return 1;
      status = text.Set(table->GetPath(FOLDER_DOWNLOAD));
      break;
    }
    default: {
      const int32_t index = group->FindString(row->section, row->key);
      if (index < 0) return 1;
      status = group->GetString(&text, index);
      break;
    }
  }
  // The old result string is replaced only when the look-up succeeded; a failed one returns first
  // and leaves the last pointer valid.
  if (status.IsError() || SetResultString(text).IsError()) return 1;
  *out = result_string_;
  return 0;
}

int32_t DruvInstance::SetStringSetting(uint32_t id, const char* text) {
  const DruvStringSetting* row = FindStringSetting(id);
  PrefGroup* group = row && row->writable ? CurrentPrefGroup(row->group) : nullptr;
  if (!group || !text) return 0;
  UniString wide;
  // Raises on failure, so a caller outside a RecoveryFrame should go through
  // SetStringSettingGuarded.
  RaiseIfError(wide.SetFromUtf8(text));
  switch (row->kind) {
    case STRING_SETTING_LANGUAGE_FILE: {
      const int32_t index = group->FindString(row->section, row->key);
      if (index < 0) return 0;
      CoreFile file;
      // Takes the text as given, unlike the read, which answers a name alone. Running out of
      // memory raises, while a text that makes no file is refused with 0.
      const Status made = file.Construct(wide.CStr(), 0);
      if (made == STATUS_NO_MEMORY) RaiseNoMemory();
      if (made.IsError()) return 0;
      return WrittenAnswer(static_cast<FolderPrefGroup*>(group)->WriteFile(index, file));
    }
    case STRING_SETTING_DOWNLOAD_FOLDER: {
      FolderTable* table = CurrentFolderTable();
      return table ? WrittenAnswer(table->SetPath(FOLDER_DOWNLOAD, wide.CStr())) : 0;
    }
    default: {
      const int32_t index = group->FindString(row->section, row->key);
      return index < 0 ? 0 : WrittenAnswer(group->WriteString(index, wide.CStr()));
    }
  }
}

int32_t DruvInstance::SetStringSettingGuarded(uint32_t id, const char* text) {
  int32_t answer = 0;
  const Status status = RecoveryFrame::Run([&] { answer = SetStringSetting(id, text); });
  return status.IsOk() && answer == 1 ? 0 : 1;
}

int32_t DruvInstance::GetPreference(const char* section, const char* key, const char** out) {
  PrefStore* store = CurrentPrefStore();
  if (!store || !section || !key || !out) return 1;
  UniString text;
  bool found = false;
  const Status status =
      RecoveryFrame::Run([&] { found = store->GetPrefByKey(section, key, &text); });
  if (status.IsError() || !found || SetResultString(text).IsError()) return 1;
  *out = result_string_;
  return 0;
}

int32_t DruvInstance::SetPreference(const char* section, const char* key, const char* value) {
  PrefStore* store = CurrentPrefStore();
  if (!store || !section || !key || !value) return 1;
  uni_char* wide = Utf8ToUtf16Dup(value);
  if (!wide) return 1;
  bool written = false;
  const Status status =
      RecoveryFrame::Run([&] { written = store->WritePrefByKey(section, key, wide); });
  // Reached on success and on a raise alike, because Run returns a Status. Without the frame, a
  // raising store would leak the copy.
  CoreFree(wide);
  return status.IsOk() && written ? 0 : 1;
}

int32_t DruvInstance::CommitPreferences() {
  PrefStore* store = CurrentPrefStore();
  if (!store) return 1;
  return RecoveryFrame::Run([store] { store->CommitFiles(); }).IsError() ? 1 : 0;
}

void DruvInstance::ReformatAllWindows() {
  for (ListItem* item = windows_.First(); item; item = item->Next()) {
    BrowserWindow* browser = DruvBrowserWindowOf(static_cast<DruvWindow*>(item));
    // A window with no browser window, navigation manager or current page is passed over, so one
    // still without a page does not stop the loop.
    NavigationManager* manager = browser ? browser->GetNavigationManager() : nullptr;
    if (PageDocument* page = manager ? manager->CurrentPage() : nullptr)
      page->PostReflowMessage(true, false);
  }
}
