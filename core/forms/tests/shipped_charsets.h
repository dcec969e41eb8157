// The charset tables the program ships, read from data/encoding.bin into
// memory, and a converter factory over them: what the page charsets of the
// submission tests (windows-1251, shift_jis ...) need.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "core/encodings/charsets/tests/table_file_builder.h"

namespace forms_test {

class ShippedCharsetTables : public charsets_test::InMemoryTables<CharsetTableStore> {
 public:
  ShippedCharsetTables() : InMemoryTables(ReadFile(), FILE_NAME, 0) { ready_ = TakeDirectory(); }
  bool Ready() const { return ready_; }

 private:
  static std::string ReadFile() {
    std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/encoding.bin", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool ready_ = false;
};

// Made after the core starts, dropped before it ends.
class ShippedCharsets {
 public:
  ShippedCharsets() : tables_(std::make_unique<ShippedCharsetTables>()), factory_(tables_.get()) {}
  bool Ready() const { return tables_->Ready(); }
  CharsetFactory* Factory() { return &factory_; }

 private:
  std::unique_ptr<ShippedCharsetTables> tables_;
  CharsetFactory factory_;
};

}  // namespace forms_test
