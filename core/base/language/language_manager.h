// LanguageManager: the texts of the loaded language (translation) file, by
// 32-bit string id, and the file's language code. The format of ".lng" files
// is described in data/language-file-format.md. Loading never fails on bad
// content: a line that does not parse is skipped and counted, the rest of the
// file still loads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/language/file_bytes_reader.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class UniString;

class LanguageManager {
 public:
  // Far beyond any real language file; keeps a hostile one from eating the
  // heap.
  static constexpr size_t MAX_FILE_BYTES = 4 * 1024 * 1024;

  LanguageManager() noexcept = default;
  ~LanguageManager() { Clear(); }
  LanguageManager(const LanguageManager&) = delete;
  LanguageManager& operator=(const LanguageManager&) = delete;

  // Replaces the loaded texts with those of the file. On failure
  // (STATUS_NO_MEMORY, or STATUS_BAD_FORMAT for more than MAX_FILE_BYTES) the
  // texts loaded before stay.
  Status LoadFromBytes(const char* bytes, size_t length);
  // The reader's statuses pass through (STATUS_FILE_NOT_FOUND for a missing
  // file).
  Status LoadFromFile(FileBytesReader* reader, const uni_char* path);
  void Clear() noexcept;

  // The text of the id, owned by the caller; empty when the file has none.
  // Raises STATUS_NO_MEMORY when the copy cannot be made.
  void GetString(int32_t id, UniString* out) const;
  // The "Language" entry of the "[Info]" section, or null when the file names
  // none. Owned by the manager until the next load.
  const uni_char* GetLanguageCode() const noexcept { return language_code_; }

  // The stored text (terminated, owned by the manager) and its length, or
  // false when the id is missing.
  bool Find(int32_t id, const uni_char** text, size_t* length) const noexcept;

  size_t StringCount() const noexcept { return count_; }
  // Lines of the last load that did not parse, and the number (from 1) of
  // the first of them (0 when none), for the message that reports them.
  size_t BadLineCount() const noexcept { return bad_lines_; }
  size_t FirstBadLine() const noexcept { return first_bad_line_; }

  struct Entry {
    int32_t id;
    size_t offset;  // into the text block
    size_t length;
  };

 private:
  void Adopt(Entry* entries, size_t count, uni_char* texts, uni_char* language_code) noexcept;

  Entry* entries_ = nullptr;
  size_t count_ = 0;
  uni_char* texts_ = nullptr;
  uni_char* language_code_ = nullptr;
  size_t bad_lines_ = 0;
  size_t first_bad_line_ = 0;
};

// The language manager's text of the id: STATUS_OK found, STATUS_ERROR
// missing (or no manager), STATUS_NO_MEMORY out of memory; the output is
// empty unless STATUS_OK is answered.
Status GetLanguageString(const LanguageManager* manager, int32_t id, UniString* out);
// The same, except that id 0 gives the empty text and 0.
Status GetUiString(const LanguageManager* manager, int32_t id, UniString* out);
