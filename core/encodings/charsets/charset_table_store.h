// CharsetTableStore: the charset tables of "encoding.bin", loaded on first
// use, with the reverse (Unicode to charset) tables built from the forward
// ones when first asked for, guided by the "zz-revbuild" records.
#pragma once

#include <cstdint>

#include "core/base/records/packed_table_index.h"
#include "core/base/strings/uni_string.h"
#include "core/file/core_file.h"

class CharsetTableStore : public PackedTableIndex {
 public:
  static constexpr char FILE_NAME[] = "encoding.bin";

  // Build kinds of the reverse tables.
  enum Kind { KIND_NONE = 0, KIND_SINGLE_BYTE, KIND_BIG5, KIND_CNS11643, KIND_GBK, KIND_KSC5601, KIND_JIS };

  // The file by its name in a folder (FOLDER_PROFILE_ROOT when running).
  CharsetTableStore(const char* file_name, int32_t folder_id) noexcept;

  // Names the file; STATUS_NO_MEMORY when the name cannot be made.
  Status Open() override;
  // Reads the directory. The file's own error when it cannot be opened,
  // STATUS_FILE_NOT_FOUND without Open; a file of another kind has no tables.
  Status ReadDirectory() override;
  bool IsOpen() const override { return open_; }
  // STATUS_BAD_FORMAT (and a console message) for a table that lies
  // outside the file or claims more than it stores.
  Status LoadTableByIndex(int index) override;

  // The build kind of a reverse-table name, judged by its beginning.
  static Kind KindOfReverseName(const char* name);

 protected:
  bool RegisterOnDemand(const char* name) override;
  Status BuildOnDemand(int index) override;
  const uni_char* FilePath() const override;

 private:
  Status Refuse(const char* problem);

  const char* file_name_;
  int32_t folder_id_;
  CoreFile file_;
  bool constructed_ = false;
  bool open_ = false;
  int64_t file_length_ = 0;
  uint32_t header_length_ = 0;
  UniString path_;
};
