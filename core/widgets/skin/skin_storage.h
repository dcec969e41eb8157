// SkinStorage: where a skin's "skin.ini" and its images come from: a folder
// (a plain skin, its images beside the ini), an archive, or memory. Names
// handed to it are plain file names; the skin refuses any other before it
// asks. SkinArchive is what a skin needs of a zip archive: the archive
// reader lives above the widgets and fills the interface.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"

inline constexpr const char* SKIN_INI_NAME = "skin.ini";

class SkinStorage {
 public:
  virtual ~SkinStorage() = default;
  // The whole file: its bytes are the first *length bytes of out.
  // STATUS_FILE_NOT_FOUND when there is none, -2 when memory runs out.
  [[nodiscard]] virtual Status ReadWhole(const char* name, ByteString* out, int32_t* length) = 0;
};

// Copies length bytes (NUL bytes among them) into out, terminated.
[[nodiscard]] Status CopySkinBytes(const char* bytes, int32_t length, ByteString* out);

// True for a name that stays in the skin's own folder or archive: not
// empty, no separator, drive colon or parent step.
[[nodiscard]] bool IsPlainSkinFileName(const char* name) noexcept;

// Files held in memory (tests, skins built into the program).
class MemorySkinStorage : public SkinStorage {
 public:
  [[nodiscard]] Status AddFile(const char* name, const char* bytes, int32_t length);
  [[nodiscard]] Status ReadWhole(const char* name, ByteString* out, int32_t* length) override;
  // Every name asked for, refused or not, in order (for tests of what a
  // skin reads).
  int32_t ReadCount() const noexcept { return read_count_; }

 private:
  struct File {
    ByteString name;
    ByteString bytes;
    int32_t length = 0;
  };
  OwningPtrVector<File> files_;
  int32_t read_count_ = 0;
};

// The entries of an opened zip archive.
class SkinArchive {
 public:
  virtual ~SkinArchive() = default;
  // The decompressed entry of that name.
  [[nodiscard]] virtual Status ReadEntry(const char* name, ByteString* out, int32_t* length) = 0;
};

// True when the first four bytes are a zip archive's local header or end
// record.
[[nodiscard]] bool IsZipArchiveStart(const uint8_t* bytes, int32_t length) noexcept;

// A skin inside an archive; owns the archive.
class ArchiveSkinStorage : public SkinStorage {
 public:
  explicit ArchiveSkinStorage(Own<SkinArchive> archive) noexcept : archive_(std::move(archive)) {}
  [[nodiscard]] Status ReadWhole(const char* name, ByteString* out, int32_t* length) override {
    if (archive_ == nullptr) return STATUS_FILE_NOT_FOUND;
    return archive_->ReadEntry(name, out, length);
  }

 private:
  Own<SkinArchive> archive_;
};
