/*
 * Expands one shared row list twice, once into a table of integer settings and once into a table
 * of string settings. Lookups by id and walks over all rows both answer from these constant
 * arrays, so the pointers handed out stay valid for the whole run.
 */
#include "embed/settings/druv_setting_table.h"

#include <cstddef>

#include "core/prefs/pref_group.h"

namespace {

// The string macro is empty here, so only integer rows remain; the next table turns the two round.
constexpr DruvIntSetting INT_SETTINGS[] = {
#define DRUV_INT_SETTING(id, group, section, key, conversion, extra, writable) \
  {id, group, section, key, conversion, extra, writable},
#define DRUV_STRING_SETTING(id, group, section, key, kind, writable)
#include "embed/settings/druv_setting_table.inc"
#undef DRUV_INT_SETTING
#undef DRUV_STRING_SETTING
};

constexpr DruvStringSetting STRING_SETTINGS[] = {
#define DRUV_INT_SETTING(id, group, section, key, conversion, extra, writable)
#define DRUV_STRING_SETTING(id, group, section, key, kind, writable) \
  {id, group, section, key, kind, writable},
#include "embed/settings/druv_setting_table.inc"
#undef DRUV_INT_SETTING
#undef DRUV_STRING_SETTING
};

template <typename Row, size_t N>
const Row* FindRow(const Row (&rows)[N], uint32_t id) {
  // The first match wins, so an id must appear once per table.
  for (const Row& row : rows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace

const DruvIntSetting* FindIntSetting(uint32_t id) noexcept { return FindRow(INT_SETTINGS, id); }
const DruvStringSetting* FindStringSetting(uint32_t id) noexcept {
  return FindRow(STRING_SETTINGS, id);
}

const DruvIntSetting* IntSettingRows(int32_t* count) noexcept {
  *count = static_cast<int32_t>(sizeof(INT_SETTINGS) / sizeof(INT_SETTINGS[0]));
  return INT_SETTINGS;
}

const DruvStringSetting* StringSettingRows(int32_t* count) noexcept {
  *count = static_cast<int32_t>(sizeof(STRING_SETTINGS) / sizeof(STRING_SETTINGS[0]));
  return STRING_SETTINGS;
}
