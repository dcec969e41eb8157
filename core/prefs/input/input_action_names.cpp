#include "core/prefs/input/input_action_names.h"

#include "core/base/module/core.h"
#include "core/base/containers/string_key_table.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"

namespace {

// Indexed by action id.
const uni_char* const INPUT_ACTION_NAMES[INPUT_ACTION_NAME_COUNT] = {
    nullptr,
    u"Pan document",  // 1
    u"Pan document",  // 2
    u"Activate element",  // 3
    u"Focus next widget",  // 4
    u"Focus previous widget",  // 5
    u"Highlight next URL",  // 6
    u"Highlight previous URL",  // 7
    u"Highlight next heading",  // 8
    u"Highlight previous heading",  // 9
    u"Highlight next element",  // 10
    u"Highlight previous element",  // 11
    u"Highlight next block",  // 12
    u"Highlight previous block",  // 13
    u"Highlight current block",  // 14
    u"Focus next frame",  // 15
    u"Focus previous frame",  // 16
    u"Search",  // 17
    u"Show link popup menu",  // 18
    u"Select all",  // 19
    u"Deselect all",  // 20
    u"Copy",  // 21
    u"Copy to note",  // 22
    u"Kiva",  // 23
    u"next character spatial",  // 24
    u"previous character spatial",  // 25
    u"next line spatial",  // 26
    u"previous line spatial",  // 27
    u"Go",  // 28
    u"Close cycler",  // 29
    u"Click default button",  // 30
    u"Click button",  // 31
    u"Undo",  // 32
    u"Redo",  // 33
    u"Clear",  // 34
    u"Insert",  // 35
    u"Toggle overstrike",  // 36
    u"Convert hex to unicode",  // 37
    u"Delete",  // 38
    u"Delete word",  // 39
    u"Delete to end of line",  // 40
    u"Backspace",  // 41
    u"Backspace word",  // 42
    u"Back",  // 43
    u"Forward",  // 44
    u"Open link",  // 45
    u"Open link in new page",  // 46
    u"Open link in new window",  // 47
    u"Open link in background page",  // 48
    u"Open link in background window",  // 49
    u"Zoom to",  // 50
    u"Zoom in",  // 51
    u"Zoom out",  // 52
    u"Zoom point",  // 53
    u"Scroll",  // 54
    u"Scroll left",  // 55
    u"Scroll right",  // 56
    u"Scroll up",  // 57
    u"Scroll down",  // 58
    u"Go to start",  // 59
    u"Go to end",  // 60
    u"Go to Tessara",  // 61
    u"Go to Top Tessara Bottom",  // 62
    u"Go to line start",  // 63
    u"Go to line end",  // 64
    u"Page up",  // 65
    u"Page down",  // 66
    u"Page left",  // 67
    u"Page right",  // 68
    u"Next item",  // 69
    u"Previous item",  // 70
    u"Next character",  // 71
    u"Previous character",  // 72
    u"Next word",  // 73
    u"Previous word",  // 74
    u"Next line",  // 75
    u"Previous line",  // 76
    u"Range go to start",  // 77
    u"Range go to end",  // 78
    u"Range go to line start",  // 79
    u"Range go to line end",  // 80
    u"Range page up",  // 81
    u"Range page down",  // 82
    u"Range page left",  // 83
    u"Range page right",  // 84
    u"Range next item",  // 85
    u"Range previous item",  // 86
    u"Range next character",  // 87
    u"Range previous character",  // 88
    u"Range next word",  // 89
    u"Range previous word",  // 90
    u"Range next line",  // 91
    u"Range previous line",  // 92
    u"Check item",  // 93
    u"Uncheck item",  // 94
    u"Show dropdown",  // 95
    u"Close dropdown",  // 96
    u"Left adjust text",  // 97
    u"Right adjust text",  // 98
    u"Download URL",  // 99
    u"Reload",  // 100
    u"Stop",  // 101
    u"Focus next radio widget",  // 102
    u"Focus previous radio widget",  // 103
    u"Show popup menu",  // 104
    u"Show hidden popup menu",  // 105
    u"External action",  // 106
    u"Paste mouse selection",  // 107
    u"Cut",  // 108
    u"Copy label text",  // 109
    u"Paste",  // 110
    u"Paste to note",  // 111
    u"Paste and go",  // 112
    u"Change direction to LTR",  // 113
    u"Change direction to RTL",  // 114
    u"Enable handheld mode",  // 115
    u"Disable handheld mode",  // 116
    u"Enable mediumscreen mode",  // 117
    u"Disable mediumscreen mode",  // 118
    u"Enable tv rendering mode",  // 119
    u"Disable tv rendering mode",  // 120
    u"Input method status changed",  // 121
    u"Delay",  // 122
    u"Navigate right",  // 123
    u"Navigate left",  // 124
    u"Navigate up",  // 125
    u"Navigate down",  // 126
    u"Focus form",  // 127
    u"Unfocus form",  // 128
    u"Navigate page up",  // 129
    u"Navigate page down",  // 130
    u"Navigate leave right",  // 131
    u"Navigate leave left",  // 132
    u"Navigate leave up",  // 133
    u"Navigate leave down",  // 134
    u"Reload stylesheets",  // 135
    u"SVG zoom in",  // 136
    u"SVG zoom out",  // 137
    u"SVG zoom",  // 138
    u"SVG start animation",  // 139
    u"SVG stop animation",  // 140
    u"SVG pause animation",  // 141
    u"SVG set quality",  // 142
    u"SVG reset pan",  // 143
    u"Adaptive Zoom In",  // 144
    u"Adaptive Zoom Out",  // 145
    u"Enable scroll bars",  // 146
    u"Disable scroll bars",  // 147
    u"Go to homepage",  // 148
};

// Case-blind, holding the table's own texts as keys and the ids as data.
StringKeyTable& NameTable() {
  static StringKeyTable table(false, nullptr);
  return table;
}

Status FillNameTable(StringKeyTable* table) noexcept {
  for (int32_t id = 1; id < INPUT_ACTION_NAME_COUNT; ++id) {
    const uni_char* name = INPUT_ACTION_NAMES[id];
    if (table->Contains(name)) continue;  // the lower id keeps the name
    Status status = table->Add(name, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    if (status.IsError()) {
      table->DeleteBackend();
      return status;
    }
  }
  return STATUS_OK;
}

}  // namespace

const uni_char* ActionNameById(int32_t id) noexcept {
  if (id <= 0 || id >= INPUT_ACTION_NAME_COUNT) return nullptr;
  return INPUT_ACTION_NAMES[id];
}

void GetActionName(int32_t id, UniString* out) {
  const uni_char* name = ActionNameById(id);
  if (out->Set(name ? name : u"").IsError()) (void)RecordErrorCondition(STATUS_NO_MEMORY);
}

Status GetActionIdByName(const uni_char* name, int32_t* id) noexcept {
  *id = INPUT_ACTION_NONE;
  if (!name) return STATUS_OK;
  while (*name && UniIsWhiteSpace(*name)) ++name;
  StringKeyTable& table = NameTable();
  if (table.GetCount() == 0) {
    Status status = FillNameTable(&table);
    if (status.IsError()) return STATUS_NO_MEMORY;
  }
  void* found = nullptr;
  if (table.GetData(name, &found).IsOk()) *id = static_cast<int32_t>(reinterpret_cast<intptr_t>(found));
  return STATUS_OK;
}
