// Local text files as UTF-16: TextFileReader decides a file's charset from
// its first block (or takes a fixed one, or the device's) and hands out
// decoded blocks; TextFileWriter converts UTF-16 text in blocks and writes
// the bytes.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/text_converter.h"
#include "core/base/strings/uni_char.h"
#include "core/file/core_file.h"

class PortSystemInfo;

class TextFileReader {
 public:
  // Content kinds that name how a charset is sniffed.
  static constexpr int32_t CONTENT_HTML = 0;
  static constexpr int32_t CONTENT_XML = 1;
  static constexpr int32_t CONTENT_STYLE_SHEET = 34;
  static constexpr int32_t CONTENT_PLAIN_TEXT = 38;
  // Text-file rules.
  static constexpr int32_t RULE_CHARSET_LINE = 0;
  static constexpr int32_t RULE_BOM = 1;
  static constexpr int32_t RULE_UTF8 = 2;

  static constexpr int BLOCK_BYTES = 2048;
  static constexpr int TEXT_UNITS = 2048;

  // system gives the device's charset for files that name none; without it
  // they are read as ISO-8859-1.
  explicit TextFileReader(PortSystemInfo* system = nullptr) noexcept : system_(system) {}
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  virtual ~TextFileReader();

  // The file (borrowed) is opened for reading unless it is open, and its
  // first block read. STATUS_MISSING without a file, STATUS_NO_MEMORY, or
  // the file's own failure. A charset without a converter falls back to
  // ISO-8859-1.
  Status AttachForContent(CoreFile* file, int32_t content_kind, bool skip_bom);
  Status AttachForText(CoreFile* file, int32_t rule, bool skip_bom);
  // Opens a file of its own by name (as a full path).
  Status OpenForContent(const uni_char* name, int32_t content_kind, int32_t rule, bool skip_bom);
  // status: STATUS_NO_MEMORY when no reader could be made, -7 when
  // attaching failed; null then.
  static Own<TextFileReader> Create(CoreFile* file, int32_t content_kind, Status* status, bool skip_bom,
                                    PortSystemInfo* system = nullptr);

  virtual bool HasMoreData() const;
  virtual bool IsUsable() const;
  // The next decoded block (terminated), bytes its length in bytes; null
  // when nothing more can be read.
  virtual const uni_char* ReadChunk(int* bytes);

 private:
  Status Prepare(CoreFile* file, bool skip_bom);
  Status StartDecoder(const char* charset);
  Status Attach(CoreFile* file, int32_t content_kind, int32_t rule, bool by_content, bool skip_bom);

  PortSystemInfo* system_;
  CoreFile* file_ = nullptr;
  Own<CoreFile> own_file_;
  uint8_t* bytes_ = nullptr;
  int64_t held_ = 0;
  int64_t position_ = 0;
  uni_char* text_ = nullptr;
  Own<CharsetDecoder> decoder_;
  bool error_ = false;
  bool skip_bom_ = false;
};

class TextFileWriter {
 public:
  static constexpr int STAGED_BYTES = 4096;
  static constexpr int BYTE_BUFFER = 6154;

  TextFileWriter() noexcept = default;
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  virtual ~TextFileWriter();

  // Creates the file (a full path) in the charset, any spelling; a UTF-16
  // or UTF-32 file starts with a byte-order mark. On failure the file is
  // closed and the encoder's status or STATUS_NO_MEMORY returned.
  Status Open(const uni_char* name, const char* charset);
  // length in units, -1 to the terminator. Raises STATUS_NO_MEMORY when the
  // encoder fails, and the file's write failure.
  virtual void Write(const uni_char* text, int length = -1);
  // Writes what is staged and closes the file.
  virtual Status Close();

 private:
  Status Flush();
  void Release() noexcept;

  Own<CoreFile> file_;
  char* bytes_ = nullptr;
  uni_char* staged_ = nullptr;
  int staged_bytes_ = 0;
  Own<CharsetEncoder> encoder_;
};
