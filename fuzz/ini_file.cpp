// Preference files from the device: any bytes load without a fault as a
// user layer over a global one, every key reads back, and what the ini file
// writes parses to the same file again.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/strings/byte_string.h"
#include "core/base/containers/string_vector.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/ini_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Runs the comma-list readers over a value to its end.
void ReadList(const char* value) {
  UniString text;
  if (text.SetFromUtf8(value).IsError()) return;
  const uni_char* cursor = text.CStr();
  for (int guard = 0; *cursor && guard <= text.Length(); ++guard) {
    const uni_char* before = cursor;
    UniString field;
    if (ListValue::ReadText(&cursor, &field).IsError()) return;
    int32_t number = 0;
    ListValue::ReadNumber(&before, &number);
  }
}

void ReadEverything(const IniFile& file) {
  StringVector names;
  if (file.GetSectionNames(&names).IsError()) return;
  for (int i = 0; i < names.Count(); ++i) {
    ByteString name;
    if (name.SetUtf8(names.Get(i)->CStr()).IsError()) return;
    // A name that is no UTF-8 does not come back the same through 16 bits.
    if (!file.HasSection(name.CStr())) continue;
    IniSection section;
    if (file.ReadSection(name.CStr(), &section).IsError()) continue;
    for (int32_t j = 0; j < section.EntryCount(); ++j) {
      const IniEntry* entry = section.Entry(j);
      const char* value = file.GetValue(name.CStr(), entry->key.CStr());
      Check(value && std::strcmp(value, entry->value.CStr()) == 0);
      (void)file.ReadInt(name.CStr(), entry->key.CStr(), 0);
      UniString key;
      UniString wide;
      if (key.SetFromUtf8(entry->key.CStr()).IsOk()) {
        (void)file.ReadString(names.Get(i)->CStr(), key.CStr(), &wide);
        (void)file.ReadInt(names.Get(i)->CStr(), key.CStr(), 0);
      }
      ReadList(value);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 20) return 0;
  // The first byte splits the rest between the user and the global layer.
  size_t split = 1 + (size - 1) * data[0] / 255;
  const char* bytes = reinterpret_cast<const char*>(data);
  IniFile file;
  if (file.LoadLayer(IniFile::LAYER_USER, bytes + 1, static_cast<int32_t>(split - 1)).IsError()) return 0;
  if (file.LoadLayer(IniFile::LAYER_GLOBAL, bytes + split, static_cast<int32_t>(size - split)).IsError()) return 0;
  ReadEverything(file);

  // A write of the input's own text is refused or reads back, without the
  // blanks at its ends, which the file does not keep.
  ByteString value;
  if (value.Set(bytes + split, static_cast<int>(size - split < 64 ? size - split : 64)).IsOk() &&
      file.WriteString("Fuzz", "Key", value.CStr()).IsOk()) {
    const char* start = value.CStr();
    size_t length = std::strlen(start);
    while (length && (*start == ' ' || *start == '\t')) ++start, --length;
    while (length && (start[length - 1] == ' ' || start[length - 1] == '\t')) --length;
    const char* read = file.GetValue("Fuzz", "Key");
    Check(std::strlen(read) == length && std::memcmp(read, start, length) == 0);
  }

  ByteString first;
  if (file.Serialise(&first).IsError()) return 0;
  IniFile again;
  if (again.LoadLayer(IniFile::LAYER_USER, first.CStr(), first.Length()).IsError()) return 0;
  ReadEverything(again);
  ByteString second;
  if (again.Serialise(&second).IsError()) return 0;
  Check(first.Length() == second.Length() && std::memcmp(first.CStr(), second.CStr(), first.Length()) == 0);
  return 0;
}
