// The input manager's reader of integer preferences: the user-interface
// group's value for a section and key of its table.
#pragma once

// The preference module's UI group value; default_value without the
// module or when the group's table has no such key.
int ReadUiIntPref(const char* section, const char* key, int default_value);
