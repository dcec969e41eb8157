// Reads arbitrary bytes as the charset table file: every table it lists and
// every reverse table named after it is acquired, built and released; the
// registry loads its names; the converters made over it decode the input
// and encode its units without reading or writing out of bounds. The input
// is also a charset label.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_registry.h"
#include "core/encodings/charsets/charset_table_store.h"

namespace {

// A table store whose directory and tables are copied out of the fuzz input. It keeps only a
// pointer to the input, which must outlive it.
class InputTables : public CharsetTableStore {
 public:
  InputTables(const uint8_t* data, size_t size) : CharsetTableStore(FILE_NAME, 0), data_(data), size_(size) {
    // Bytes 2 and 3 hold the header length, low byte first: 0x34 0x12 gives 4660. It is cut down
    // to the input's size, and an input under four bytes is all header.
    size_t header_length = size >= 4 ? size_t(data[2]) | size_t(data[3]) << 8 : size;
    if (header_length > size) header_length = size;
    auto* header = static_cast<uint8_t*>(CoreAlloc(header_length ? header_length : 1));
    if (!header) return;
    if (header_length) memcpy(header, data, header_length);
    // The status is dropped on purpose, since a malformed directory is an ordinary input here and
    // the run goes on with whatever the store then lists.
    SetDirectory(header, header_length, true).Ignore();
  }
  bool IsOpen() const override { return true; }
  Status LoadTableByIndex(int index) override {
    const Entry& entry = EntryAt(index);
    // The sum is made in 64 bits so that a large offset cannot wrap past the check. With 140 bytes
    // of input, offset 100 and stored length 50 are refused. The logical length must not exceed
    // the stored one, because only the stored bytes are copied.
    if (entry.file_offset < 0 || uint64_t(entry.file_offset) + entry.stored_length > size_ ||
        entry.logical_length > entry.stored_length) {
      return STATUS_BAD_FORMAT;
    }
    // The extra byte keeps the request above zero for an empty table. The check above has already
    // bounded stored_length by the input size, so the addition cannot wrap.
    auto* table = static_cast<uint8_t*>(CoreAlloc(entry.stored_length + 1));
    if (!table) return STATUS_NO_MEMORY;
    memcpy(table, data_ + entry.file_offset, entry.stored_length);
    SetEntryData(index, table, entry.logical_length, true);
    return STATUS_OK;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

constexpr const char* CHARSETS[] = {"windows-1252", "iso-8859-1", "koi8-r", "shift_jis", "euc-jp", "iso-2022-jp",
                                    "big5",         "big5-hkscs", "gbk",    "gb18030",   "euc-tw", "euc-kr",
                                    "iso-2022-cn",  "iso-2022-kr", "hz-gb-2312"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The cap also keeps the int casts of the sizes below in range: the largest byte buffer is 4 *
  // 8192 + 64 = 32832.
  if (size > 8192) return 0;
  std::string label(reinterpret_cast<const char*>(data), size < 80 ? size : 80);
  const char* canonical = CharsetRegistry::CanonicalNameOf(label.c_str());
  if (canonical && strcmp(CharsetRegistry::CanonicalNameOf(canonical), canonical) != 0) __builtin_trap();

  InputTables tables(data, size);
  // The names are copied before any table is acquired, so the loop below holds no pointers into
  // the store's entries.
  std::vector<std::string> names;
  for (int i = 0; i < tables.Count(); ++i) names.push_back(tables.EntryAt(i).name);
  for (const std::string& name : names) {
    for (const std::string& asked : {name, name + "-rev", name + "-rev-table-1", name + "-rev-2"}) {
      uint32_t length = 0;
      const uint8_t* table = tables.AcquireTable(asked.c_str(), &length);
      if (table && length > 0) {
        // The volatile read forces a real access to the last byte, so a reported length that runs
        // past the table shows up under a memory checker.
        volatile uint8_t last = table[length - 1];
        (void)last;
      }
      tables.ReleaseTable(table);
    }
  }
  CharsetRegistry registry;
  registry.Load(&tables);
  for (int id = 1; id <= registry.Count(); ++id) {
    // Names come from the table file, so one longer than the whole input cannot have been read
    // from it.
    if (strlen(registry.NameOf(static_cast<uint16_t>(id))) > size) __builtin_trap();
  }

  CharsetFactory factory(&tables);
  std::vector<uni_char> out(2 * size + 8);
  for (const char* charset : CHARSETS) {
    CharsetDecoder* decoder = nullptr;
    if (factory.CreateDecoderWithFlags(charset, CHARSET_NAME_CANONICAL, &decoder).IsOk()) {
      int consumed = 0;
      // The output capacity is given in bytes, twice the number of units: an input of 10 bytes
      // gets 28 units and passes 56. The result is checked against the same byte count.
      int written = decoder->Convert(data, static_cast<int>(size), out.data(), static_cast<int>(2 * out.size()),
                                     &consumed);
      if (written < 0 || written > static_cast<int>(2 * out.size()) || consumed > static_cast<int>(size)) {
        __builtin_trap();
      }
      delete decoder;
    }
    CharsetEncoder* encoder = nullptr;
    if (factory.CreateEncoderWithFlags(charset, CHARSET_NAME_CANONICAL, &encoder).IsOk()) {
      std::vector<char> bytes(4 * size + 64);
      int consumed = 0;
      // The encoder takes UTF-16 units, so an odd last byte is left off: 7 bytes are passed as 6,
      // which is three units.
      int written = encoder->Convert(data, static_cast<int>(size & ~size_t(1)), bytes.data(),
                                     static_cast<int>(bytes.size()), &consumed);
      if (written < 0 || written > static_cast<int>(bytes.size())) __builtin_trap();
      delete encoder;
    }
  }
  return 0;
}
