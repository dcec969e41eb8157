// The handlers by MIME type in the preference file: any file reads entry by
// entry to its end, and an entry the store agrees to write reads back with
// every field where it was written.
//
// Input: the action byte, then pieces split at 0x01: the file's text, the
// MIME type, application, handler file, handler name, extensions and
// description (8-bit units each).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/file_types_store.h"
#include "core/prefs/ini_file.h"
#include "fuzz/fuzz_support.h"

namespace {

std::u16string Widened(std::string_view bytes) {
  std::u16string text;
  for (char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  return text;
}

std::u16string WithoutEndBlanks(std::u16string text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
  return text;
}

void ReadAll(FileTypesStore* store) {
  UniString key;
  UniString value;
  for (bool more = store->ReadFileType(true, &key, &value); more; more = store->ReadFileType(false, &key, &value)) {
    UniString extension;
    store->ReadFileTypeExtension(key.CStr(), &extension);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 20) return 0;
  const int32_t action = data[0];
  std::vector<std::string_view> pieces;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (;;) {
    size_t split = rest.find('\x01');
    pieces.push_back(rest.substr(0, split));
    if (split == std::string_view::npos) break;
    rest.remove_prefix(split + 1);
  }
  pieces.resize(7);
  std::u16string field[6];
  // The store reads each field to its first NUL.
  for (int i = 0; i < 6; ++i) field[i] = Widened(pieces[i + 1].substr(0, pieces[i + 1].find('\0')));

  IniFile ini;
  if (ini.LoadLayer(IniFile::LAYER_USER, pieces[0].data(), static_cast<int32_t>(pieces[0].size())).IsError()) return 0;
  FileTypesStore store(&ini);
  Status status = RecoveryFrame::Run([&] {
    ReadAll(&store);
    return STATUS_OK;
  });
  if (status.IsError()) return 0;

  if (store.WriteFileType(field[0].c_str(), action, field[1].c_str(), field[2].c_str(), field[3].c_str(),
                          field[4].c_str(), field[5].c_str()).IsError())
    return 0;
  ByteString key;
  if (key.SetUtf8(field[0].c_str()).IsError()) return 0;
  const char* value8 = ini.GetValue(FileTypesStore::FILE_TYPES, key.CStr());
  fuzz::Check(value8 != nullptr);
  UniString value;
  if (value.SetFromUtf8(value8).IsError()) return 0;
  const std::u16string read(value.CStr());
  std::u16string expected = Widened(std::to_string(action)) + u"," + field[1] + u"," + field[2] + u"," +
                            field[3] + u"," + field[4] + u",|";
  fuzz::Check(read.compare(0, expected.size(), expected) == 0);
  fuzz::Check(read.substr(read.rfind(u'|') + 1) == WithoutEndBlanks(field[5]));
  return 0;
}
