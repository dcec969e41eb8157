// The shipped table file read into memory, and a factory over it, for the
// charset fuzz targets.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "core/encodings/charsets/tests/table_file_builder.h"

namespace {

// The shipped table file, from memory. A compiler cache may record this
// header's path relative to some build folder, so the tree is also looked
// for above the running program.
std::string ShippedFile() {
  std::string path = std::string(NIMBO_SOURCE_DIR) + "/data/encoding.bin";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (; !error && !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
      if (std::filesystem::exists(folder / "data/encoding.bin", error)) {
        in.open(folder / "data/encoding.bin", std::ios::binary);
        break;
      }
    }
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ShippedTables : public charsets_test::InMemoryTables<CharsetTableStore> {
 public:
  ShippedTables() : InMemoryTables(ShippedFile(), FILE_NAME, 0) {
    if (!TakeDirectory()) __builtin_trap();
  }
};

CharsetFactory& Factory() {
  static ShippedTables* tables = new ShippedTables;
  static CharsetFactory* factory = new CharsetFactory(tables);
  return *factory;
}

}  // namespace
