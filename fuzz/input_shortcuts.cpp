// The key side of "input.ini": any bytes load as a table without a fault,
// every line whose key and action parse is bound and found again under the
// key as the table stores it, and a key text on its own never reads past
// its end.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/base/containers/string_vector.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_shortcut_table.h"
#include "fuzz/fuzz_support.h"

namespace {

bool Parses(const char* key_text, const char* action_text, uint32_t* key, uint32_t* modifiers) {
  UniString key16;
  UniString action16;
  if (key16.SetFromUtf8(key_text).IsError() || action16.SetFromUtf8(action_text).IsError()) return false;
  if (ParseShortcutKey(key16.CStr(), key, modifiers).IsError()) return false;
  InputCommand* chain = nullptr;
  if (InputCommand::Parse(action16.CStr(), &chain).IsError()) return false;
  DeleteInputAction(chain);
  return true;
}

void CheckBound(const IniFile& ini, const InputShortcutTable& table) {
  StringVector names;
  if (ini.GetSectionNames(&names).IsError()) return;
  for (int i = 0; i < names.Count(); ++i) {
    ByteString name;
    IniSection section;
    if (name.SetUtf8(names.Get(i)->CStr()).IsError() || ini.ReadSection(name.CStr(), &section).IsError()) continue;
    for (int32_t e = 0; e < section.EntryCount(); ++e) {
      const IniEntry* entry = section.Entry(e);
      uint32_t key = 0;
      uint32_t modifiers = 0;
      if (entry->IsComment() || !Parses(entry->key.CStr(), entry->value.CStr(), &key, &modifiers)) continue;
      fuzz::Check(table.Find(name.CStr(), NormalizeShortcutKey(key), modifiers) != nullptr);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  IniFile ini;
  if (ini.LoadLayer(IniFile::LAYER_USER, reinterpret_cast<const char*>(data), static_cast<int32_t>(size)).IsError())
    return 0;
  InputShortcutTable table;
  int32_t skipped = -1;
  if (table.Load(ini, &skipped).IsOk()) {
    fuzz::Check(skipped >= 0);
    CheckBound(ini, table);
  }

  // The bytes as one key text, in a buffer of exactly the text and its end.
  const size_t units = size / 2;
  auto text = std::make_unique<uni_char[]>(units + 1);
  std::memcpy(text.get(), data, units * sizeof(uni_char));
  text[units] = 0;
  uint32_t key = 0;
  uint32_t modifiers = 0;
  ParseShortcutKey(text.get(), &key, &modifiers).Ignore();
  return 0;
}
