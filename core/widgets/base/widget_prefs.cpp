/*
 * Looks up one display preference by row; a row at or past the group's count yields the caller's
 * default.
 */
#include "core/widgets/base/widget_prefs.h"

#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"

int32_t ReadDisplayPref(int32_t index, int32_t default_value, const uni_char* host) {
  PrefGroup* group = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  if (group == nullptr || index >= group->IntCount()) return default_value;
  return group->GetInt(index, host);
}
