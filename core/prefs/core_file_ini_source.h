// CoreFileIniSource: the bytes of an ini layer in a file of the device,
// read whole and written through a safe file (a temporary file that takes
// the old one's place only when it is complete). A damaged file is kept
// aside as a copy in its folder: "nimbo.ini" as "nimbo damaged.ini", or
// "nimbo damaged (1).ini" when that name is taken.
#pragma once

#include "core/file/core_file.h"
#include "core/prefs/ini_file.h"

class CoreFileIniSource : public IniFileSource {
 public:
  // A closed copy of the file's name; -1 for a file object without a path.
  Status Construct(const CoreFile& file);
  Status Construct(const uni_char* name, int32_t folder_id);
  const CoreFile& File() const noexcept { return file_; }

  Status ReadAll(ByteString* out, int32_t* length) override;
  Status WriteAll(const char* bytes, int32_t length) override;
  Status KeepAside(UniString* kept_as) override;
  const uni_char* Path() const noexcept override;

 private:
  CoreFile file_;
};
