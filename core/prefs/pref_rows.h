// Row builders for the preference tables, so each table reads as one line
// per preference: kind, section, key, default and range.
#pragma once

#include <climits>

#include "core/prefs/pref_group.h"

namespace pref_rows {

constexpr PrefIntDef Bool(const char* section, const char* key, int32_t value) {
  return {section, key, value, 0, 1, PREF_OUT_OF_RANGE_DEFAULT};
}
constexpr PrefIntDef Int(const char* section, const char* key, int32_t value) {
  return {section, key, value, INT32_MIN, INT32_MAX, PREF_OUT_OF_RANGE_DEFAULT};
}
// Counts, sizes and times: never negative.
constexpr PrefIntDef Count(const char* section, const char* key, int32_t value) {
  return {section, key, value, 0, INT32_MAX, PREF_OUT_OF_RANGE_DEFAULT};
}
// A file value outside the range reads as the default.
constexpr PrefIntDef Range(const char* section, const char* key, int32_t value, int32_t low, int32_t high) {
  return {section, key, value, low, high, PREF_OUT_OF_RANGE_DEFAULT};
}
// A file value outside the range reads as the nearer limit.
constexpr PrefIntDef Clamped(const char* section, const char* key, int32_t value, int32_t low, int32_t high) {
  return {section, key, value, low, high, PREF_OUT_OF_RANGE_CLAMP};
}
// An index kept free: no key of its own yet.
constexpr PrefIntDef FreeInt(int32_t value = 0) { return {nullptr, nullptr, value, value, value, PREF_OUT_OF_RANGE_DEFAULT}; }

constexpr PrefStringDef Text(const char* section, const char* key, const char* value = "") {
  return {section, key, value, -1};
}
constexpr PrefStringDef FileIn(const char* section, const char* key, const char* value, int8_t folder) {
  return {section, key, value, folder};
}
constexpr PrefStringDef FreeText(const char* value = "") { return {nullptr, nullptr, value, -1}; }

}  // namespace pref_rows
