#include "platforms/winmob/port/win_pref_registry.h"

#include <wince/registry.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/cstring8.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/pref_tables.h"

namespace {

const PrefTable* const TABLES[] = {
    &CORE_PREF_TABLE,       &NETWORK_PREF_TABLE, &DISPLAY_PREF_TABLE, &UI_PREF_TABLE,       &FONT_COLOR_PREF_TABLE,
    &INSTALL_PREF_TABLE,    &FOLDER_PREF_TABLE,  &SCRIPT_PREF_TABLE,  &DEBUGGER_PREF_TABLE,
};

struct RowRef {
  const char* section;
  const char* key;
};

// Room for a value's name: longer names are no preference key and are
// passed over.
constexpr wince::DWORD NAME_ROOM = 256;

// Visits the rows of every table, integers before texts, until the visit
// answers false.
template <typename Visit>
void ForEachRow(Visit visit) {
  for (const PrefTable* table : TABLES) {
    for (int32_t i = 0; i < table->int_count; ++i) {
      const PrefIntDef& row = table->ints[i];
      if (!visit(RowRef{row.section, row.key})) return;
    }
    for (int32_t i = 0; i < table->string_count; ++i) {
      const PrefStringDef& row = table->strings[i];
      if (!visit(RowRef{row.section, row.key})) return;
    }
  }
}

const char* SectionOf(const uni_char* key) noexcept {
  for (int32_t k = 0; k < RegistryPrefImport::KEY_COUNT; ++k) {
    if (UniStrCompareNoCase(RegistryPrefImport::KEYS[k].key, key) == 0) return RegistryPrefImport::KEYS[k].section;
  }
  return nullptr;
}

bool InSection(const RowRef& row, const char* section) noexcept {
  return row.key && row.section && StrCompareNoCase(row.section, section) == 0;
}

// The tables' spelling of the name when it is a preference key of the
// section; null otherwise.
const char* PreferenceKey(const uni_char* name, const char* section) {
  const char* key = nullptr;
  ForEachRow([&](const RowRef& row) {
    if (InSection(row, section) && UniStrCompareNoCase8(name, row.key) == 0) key = row.key;
    return !key;
  });
  return key;
}

// The visitor may raise (a group's write runs out of memory): the text and
// the key are let go of either way.
struct TextBlock {
  explicit TextBlock(uni_char* block) noexcept : units(block) {}
  ~TextBlock() { CoreFree(units); }
  uni_char* units;
};

struct OpenKey {
  ~OpenKey() {
    if (key) wince::RegCloseKey(key);
  }
  wince::HKEY key = nullptr;
};

// A value the registry could not look at for lack of memory is no absent
// one: the import must not go on without it.
Status QueryStatus(wince::LONG result) noexcept {
  if (result == static_cast<wince::LONG>(wince::ERROR_NOT_ENOUGH_MEMORY)) return STATUS_NO_MEMORY;
  return result == wince::ERROR_SUCCESS ? STATUS_OK : STATUS_MISSING;
}

// Hands the value stored under name to the visitor as shown, when the key
// holds it in a type the visitor takes.
Status VisitValue(wince::HKEY key, const uni_char* name, const uni_char* shown, PrefRegistryVisitor* visitor) {
  wince::DWORD type = 0;
  wince::DWORD size = 0;
  Status status = QueryStatus(wince::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size));
  if (status.IsError()) return status == STATUS_NO_MEMORY ? status : STATUS_OK;
  if (type == wince::REG_DWORD) {
    wince::DWORD number = 0;
    size = sizeof(number);
    status = QueryStatus(
        wince::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<wince::BYTE*>(&number), &size));
    if (status.IsError() || size != sizeof(number)) return status == STATUS_NO_MEMORY ? status : STATUS_OK;
    return visitor->Visit(shown, PREF_REGISTRY_NUMBER, nullptr, number);
  }
  if (type != wince::REG_SZ && type != wince::REG_EXPAND_SZ) return STATUS_OK;
  // Room for a terminator the stored text may lack.
  wince::DWORD units = size / sizeof(uni_char) + 1;
  TextBlock text(static_cast<uni_char*>(CoreAlloc(units * sizeof(uni_char))));
  if (!text.units) return STATUS_NO_MEMORY;
  size = (units - 1) * sizeof(uni_char);
  status = QueryStatus(
      wince::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<wince::BYTE*>(text.units), &size));
  if (status.IsError()) return status == STATUS_NO_MEMORY ? status : STATUS_OK;
  text.units[size / sizeof(uni_char) < units ? size / sizeof(uni_char) : units - 1] = 0;
  return visitor->Visit(shown, type == wince::REG_SZ ? PREF_REGISTRY_STRING : PREF_REGISTRY_EXPAND_STRING,
                        text.units, 0);
}

}  // namespace

Status WinPrefRegistry::ForEachValue(const uni_char* key, PrefRegistryVisitor* visitor) {
  OpenKey opened;
  if (!key) return STATUS_MISSING;
  Status status = QueryStatus(wince::RegOpenKeyExW(wince::HKEY_CURRENT_USER, key, 0, wince::KEY_READ, &opened.key));
  if (status.IsError()) return status;
  const char* section = SectionOf(key);
  if (!section) return STATUS_OK;
  for (wince::DWORD index = 0;; ++index) {
    uni_char name[NAME_ROOM];
    wince::DWORD name_size = NAME_ROOM;
    const wince::LONG result =
        wince::RegEnumValueW(opened.key, index, name, &name_size, nullptr, nullptr, nullptr, nullptr);
    if (result == static_cast<wince::LONG>(wince::ERROR_MORE_DATA)) continue;
    if (result == static_cast<wince::LONG>(wince::ERROR_NOT_ENOUGH_MEMORY)) return STATUS_NO_MEMORY;
    if (result != wince::ERROR_SUCCESS) return STATUS_OK;  // the end, or the key deleted meanwhile
    const char* preference = PreferenceKey(name, section);
    if (!preference) continue;
    UniString shown;
    status = shown.SetFrom8(preference);
    if (!status.IsError()) status = VisitValue(opened.key, name, shown.CStr(), visitor);
    if (status.IsError()) return status;
  }
}

namespace {

Status SetValue(const uni_char* key, const uni_char* name, wince::DWORD type, const void* data, wince::DWORD size) {
  wince::HKEY created = nullptr;
  if (wince::RegCreateKeyExW(wince::HKEY_CURRENT_USER, key, 0, nullptr, 0, wince::KEY_WRITE, nullptr, &created,
                             nullptr) != wince::ERROR_SUCCESS) {
    return STATUS_ERROR;
  }
  wince::LONG result = wince::RegSetValueExW(created, name, 0, type, static_cast<const wince::BYTE*>(data), size);
  wince::RegCloseKey(created);
  return result == wince::ERROR_SUCCESS ? STATUS_OK : STATUS_ERROR;
}

}  // namespace

Status WinPrefRegistry::WriteString(const uni_char* key, const uni_char* name, const uni_char* text) {
  if (!key || !name) return STATUS_ERROR;
  if (!text) text = u"";
  auto size = static_cast<wince::DWORD>((UniStrLen(text) + 1) * sizeof(uni_char));
  return SetValue(key, name, wince::REG_SZ, text, size);
}

Status WinPrefRegistry::WriteNumber(const uni_char* key, const uni_char* name, uint32_t number) {
  if (!key || !name) return STATUS_ERROR;
  wince::DWORD value = number;
  return SetValue(key, name, wince::REG_DWORD, &value, sizeof(value));
}
