#include "core/prefs/input/ui_pref_reader.h"

#include "core/prefs/pref_module.h"

int ReadUiIntPref(const char* section, const char* key, int default_value) {
  PrefGroup* ui = CurrentPrefGroup(PREF_GROUP_UI);
  int32_t index = ui ? ui->FindInt(section, key) : -1;
  return index < 0 ? default_value : ui->GetInt(index);
}
