// URL-valued attribute cleaning over arbitrary values, capacities, charsets
// and document settings: nothing is written past the capacity (the buffer
// is exactly that long), the result is shorter than the capacity and
// terminated, a value that fits begins what a roomy buffer gives, and one
// with no percent sign (nor a full-width one, which Latin-1 folds) never
// ends up with a half escape unless the charset writes '%' bytes itself.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/base/strings/integer_text.h"
#include "core/doctree/text/attribute_url.h"
#include "core/file/core_file.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "fuzz/fuzz_support.h"

namespace {

// Room for any growth of a value of the longest fuzz input.
constexpr int32_t ROOMY = 16384;
constexpr const char* CHARSETS[] = {"UTF-8",       "iso-8859-1", "shift_jis",    "gbk",
                                    "euc-kr",      "windows-1251", "iso-2022-jp", "no-such-charset"};

constexpr int32_t TABLE_FOLDER = 3;

class Folders : public CoreFolderResolver {
 public:
  Status GetFolderPath(int32_t folder_id, UniString* path) override {
    return folder_id == TABLE_FOLDER ? path->Set(u"\\Program") : STATUS_FILE_NOT_FOUND;
  }
};

// The shipped charset tables on the fuzz device, read once, and the factory
// over them.
CharsetFactory* ShippedFactory() {
  static Folders folders;
  static CharsetTableStore store("encoding.bin", TABLE_FOLDER);
  static const bool loaded = [] {
    std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/encoding.bin", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    fuzz::Check(!bytes.str().empty());
    fuzz::PutDeviceFile(u"\\Program\\encoding.bin", bytes.str());
    SetCoreFolderResolver(&folders);
    fuzz::Check(store.Open().IsOk() && store.ReadDirectory().IsOk());
    return true;
  }();
  static CharsetFactory factory(&store);
  fuzz::Check(loaded);
  return &factory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  SetCharsetConverterFactory(ShippedFactory());
  const std::u16string value = fuzz::SeamTestText(data, size);
  AttributeUrlDocument document;
  document.charset = CHARSETS[(data[1] >> 3) & 7];
  document.utf8_escape_urls = data[1] & 1;
  document.url_is_file = data[1] & 2;
  const bool with_document = !(data[1] & 4);
  const int32_t capacity = 1 + (data[2] | (data[3] & 1) << 8);

  std::unique_ptr<uni_char[]> buffer(new uni_char[capacity]);
  const int32_t copied = std::min<int32_t>(static_cast<int32_t>(value.size()), capacity);
  std::memcpy(buffer.get(), value.data(), static_cast<size_t>(copied) * sizeof(uni_char));
  int32_t length = copied;
  CleanAttributeUrl(buffer.get(), &length, capacity, with_document ? &document : nullptr);
  fuzz::Check(length >= 0 && length < capacity && buffer[length] == 0);
  // When the whole value fits, the result begins what a roomy buffer gives.
  int32_t kept = 0;
  for (int32_t i = 0; i < copied; ++i) kept += value[i] != u'\r' && value[i] != u'\n' && value[i] != u'\t';
  if (kept < capacity) {
    std::unique_ptr<uni_char[]> roomy(new uni_char[ROOMY]);
    std::memcpy(roomy.get(), value.data(), static_cast<size_t>(copied) * sizeof(uni_char));
    int32_t roomy_length = copied;
    CleanAttributeUrl(roomy.get(), &roomy_length, ROOMY, with_document ? &document : nullptr);
    fuzz::Check(roomy_length >= length && std::memcmp(roomy.get(), buffer.get(), length * sizeof(uni_char)) == 0);
  }

  // ISO-2022-JP writes its two-byte codes as 7-bit bytes, '%' among them.
  const bool seven_bit = std::strcmp(document.charset, "iso-2022-jp") == 0 && with_document;
  if (!seven_bit && value.find(u'%') == std::u16string::npos && value.find(u'\uFF05') == std::u16string::npos) {
    for (int32_t i = 0; i < length; ++i) {
      if (buffer[i] != u'%') continue;
      fuzz::Check(i + 2 < length && HexDigitValue(buffer[i + 1]) >= 0 && HexDigitValue(buffer[i + 2]) >= 0);
    }
  }
  SetCharsetConverterFactory(nullptr);
  return 0;
}
