// IniFile: the program's one ini-file class. It keeps sections of key=value
// entries in memory, in file order, over up to three layers: the user file
// (the one that is written), the global default file below it and the fixed
// file above it, whose keys cannot be changed. Reads look in the fixed, the
// user and then the global layer. Commit rewrites the user file only when a
// section of it changed, keeping every section and key it does not know.
// Text is UTF-8 in the file (a file saved as UTF-16 after a byte-order mark
// is read too, and written back as UTF-8); names and values can be read and
// written as 8-bit (UTF-8) or 16-bit text.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/byte_string.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

class CoreFile;
class StringVector;
class IniParser;

// The bytes behind one layer. Reading a file that does not exist answers
// STATUS_FILE_NOT_FOUND, which is no failure for the ini file. WriteAll
// replaces the whole file in one step, so the previous file survives a
// failed write.
class IniFileSource {
 public:
  virtual ~IniFileSource();
  // The file's bytes, NUL bytes among them, are the first *length bytes of
  // out's buffer (a terminator follows them).
  virtual Status ReadAll(ByteString* out, int32_t* length) = 0;
  virtual Status WriteAll(const char* bytes, int32_t length) = 0;
  // Keeps a copy of the file as it is now beside it, before a file that was
  // not read whole is written anew; kept_as gets the copy's name. A source
  // that cannot keep one answers STATUS_NOT_SUPPORTED, and its damaged file
  // is then never written.
  virtual Status KeepAside(UniString* kept_as);
  // The file's path for the console, or null.
  virtual const uni_char* Path() const noexcept;
};

// A source over bytes in memory (a file already read, or a test fixture).
class MemoryIniSource : public IniFileSource {
 public:
  MemoryIniSource() noexcept = default;
  // absent: reads answer STATUS_FILE_NOT_FOUND until something is written.
  // A length of -1 takes the text up to its terminator; otherwise NUL
  // bytes are kept.
  Status Init(const char* bytes, int32_t length = -1);
  void SetAbsent() noexcept;
  // Makes the next writes fail with the status (0 lets them through).
  void FailWrites(Status status) noexcept { fail_writes_ = status; }
  void FailReads(Status status) noexcept { fail_reads_ = status; }
  void FailKeepAside(Status status) noexcept { fail_keep_aside_ = status; }
  const ByteString& Bytes() const noexcept { return bytes_; }
  int32_t WriteCount() const noexcept { return write_count_; }
  // The copy the last KeepAside made, and how many were made.
  std::string_view KeptAside() const noexcept { return {kept_.CStr(), static_cast<size_t>(kept_length_)}; }
  int32_t KeepAsideCount() const noexcept { return keep_aside_count_; }

  Status ReadAll(ByteString* out, int32_t* length) override;
  Status WriteAll(const char* bytes, int32_t length) override;
  Status KeepAside(UniString* kept_as) override;

 private:
  ByteString bytes_;
  int32_t length_ = 0;
  bool absent_ = true;
  Status fail_writes_ = STATUS_OK;
  Status fail_reads_ = STATUS_OK;
  Status fail_keep_aside_ = STATUS_OK;
  int32_t write_count_ = 0;
  ByteString kept_;
  int32_t kept_length_ = 0;
  int32_t keep_aside_count_ = 0;
};

// One line of a section: a key with its value, or a comment kept as it was.
struct IniEntry {
  ByteString key;  // empty for a comment line
  ByteString value;
  bool IsComment() const noexcept { return key.IsEmpty(); }
};

// Items found by name without case of ASCII letters, so that a file of many
// keys loads and reads in linear time. Open addressing with linear probing,
// at most half full; a removal shifts its probe run back instead of leaving
// a tombstone, so it always leaves room for one insert without memory.
// Comments and a second item of the same name are not indexed.
template <class T>
class IniNameIndex {
 public:
  IniNameIndex() noexcept = default;
  T* Find(const char* name) const noexcept;
  // Room for count items; STATUS_NO_MEMORY leaves the index as it was.
  Status Reserve(int32_t count);
  // Needs the room Reserve made.
  void Insert(T* item) noexcept;
  void Remove(const T* item) noexcept;
  void Clear() noexcept;

 private:
  uint32_t SlotOf(const char* name) const noexcept;

  Own<T*[]> slots_;
  uint32_t mask_ = 0;  // slot count - 1
  int32_t count_ = 0;
};

class IniSection {
 public:
  IniSection() noexcept = default;
  const char* Name() const noexcept { return name_.CStr(); }
  int32_t EntryCount() const noexcept { return entries_.GetCount(); }
  // Comment lines included; their key is empty.
  const IniEntry* Entry(int32_t index) const noexcept { return entries_.Get(index); }
  // The value of a key (case of letters ignored), or null.
  const char* Find(const char* key) const noexcept;
  bool Changed() const noexcept { return changed_; }

 private:
  friend class IniFile;
  friend class IniParser;
  IniEntry* FindEntry(const char* key) const noexcept;
  Status Add(Own<IniEntry>&& entry);
  void Clear() noexcept;

  ByteString name_;
  OwningPtrVector<IniEntry> entries_;
  IniNameIndex<IniEntry> index_;
  bool changed_ = false;
};

// The sections of one layer in file order.
struct IniSectionList {
  OwningPtrVector<IniSection> sections;
  IniNameIndex<IniSection> index;
  IniSection* Find(const char* name) const noexcept { return name ? index.Find(name) : nullptr; }
  Status Add(Own<IniSection>&& section);
};

class IniFile {
 public:
  static constexpr int32_t FORMAT_PLAIN = 0;
  // The first line of every file written.
  static constexpr const char* HEADER_LINE = "Nimbo Preferences version 2.1";

  enum Layer { LAYER_USER = 0, LAYER_GLOBAL = 1, LAYER_FIXED = 2, LAYER_COUNT = 3 };

  explicit IniFile(int32_t format = FORMAT_PLAIN) noexcept;
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // The setters raise on failure. The ini file takes over the sources (a
  // source handed over by pointer too, even when the setter raises); a
  // layer that is never given one does not exist.
  void CreateParts();
  void SetFile(IniFileSource* source);
  void SetGlobalFile(IniFileSource* source);
  void SetFixedFile(IniFileSource* source);
  // The same over a closed copy of a device file's name.
  void SetFile(const CoreFile& file);
  void SetGlobalFile(const CoreFile& file);
  void SetFixedFile(const CoreFile& file);
  bool HasLayer(Layer layer) const noexcept { return layers_[layer].source != nullptr; }

  // Reads every layer, as UTF-8, or as UTF-16 of either byte order after
  // its byte-order mark. A missing file is an empty layer; bad lines are
  // skipped. A damaged line (one holding a NUL) and the entries under a
  // section head that was refused are dropped and named on the console.
  // -2 leaves every layer as it was before. A user file that is there but
  // cannot be read is an empty layer too.
  Status Load();
  // Parses bytes into one layer (replacing what it held).
  Status LoadLayer(Layer layer, const char* bytes, int32_t length);

  // Reads. A value is found in the fixed, then the user, then the global
  // layer. Names compare without case of ASCII letters.
  const char* GetValue(const char* section, const char* key) const noexcept;
  bool HasSection(const char* section) const noexcept;
  bool HasKey(const char* section, const char* key) const noexcept;
  bool IsFixed(const char* section, const char* key) const noexcept;
  // The default when the key is absent; a value is read as a decimal
  // integer (a leading sign allowed), and the default when it is not one.
  int32_t ReadInt(const char* section, const char* key, int32_t default_value) const noexcept;
  Status ReadString(const char* section, const char* key, UniString* out, const char* default_value = nullptr) const;
  int32_t ReadInt(const uni_char* section, const uni_char* key, int32_t default_value) const noexcept;
  Status ReadString(const uni_char* section, const uni_char* key, UniString* out,
                    const uni_char* default_value = nullptr) const;
  // Every section name of every layer, once each, in file order (global
  // first, then new ones of the user and the fixed file).
  Status GetSectionNames(StringVector* out) const;
  // The section as the three layers make it: the global entries in file
  // order, changed or added to by the user and then the fixed file.
  // Comments are left out. STATUS_MISSING when no layer has it.
  Status ReadSection(const char* section, IniSection* out) const;
  // The section of one layer as it is held, or null.
  const IniSection* GetLayerSection(Layer layer, const char* section) const noexcept;

  // Writes go to the user layer. Names with CR, LF, NUL, "[", "]" or "=",
  // empty names, names with white space at either end and keys starting
  // with ";" are refused with STATUS_BAD_FORMAT, and so are values holding
  // CR, LF or NUL; a key held by the fixed file with STATUS_NOT_ALLOWED.
  // Blanks at the ends of a value are dropped, as a read of the file would.
  Status WriteString(const char* section, const char* key, const char* value);
  Status WriteString(const uni_char* section, const uni_char* key, const uni_char* value);
  Status WriteInt(const char* section, const char* key, int32_t value);
  // Removes the user layer's value, so the global one shows again.
  Status DeleteKey(const char* section, const char* key);
  // Empties the section of the user layer.
  Status ClearSection(const char* section);

  bool HasChanges() const noexcept;
  // Writes the user file when a section of it changed; a failure keeps
  // every change pending, and the file as it was. A user file that was not
  // read whole is first kept aside by its source (and the console told
  // where); when that fails, its status is answered and nothing written.
  Status Commit();
  // The text Commit writes.
  Status Serialise(ByteString* out) const;

  static bool IsAcceptableName(const char* name) noexcept;
  static bool IsAcceptableValue(const char* value) noexcept;

 private:
  using SectionList = IniSectionList;
  struct LayerData {
    Own<IniFileSource> source;
    Own<SectionList> sections;  // null while empty
    Status read_status = STATUS_OK;
    // Something of the file was lost in reading it, and it has not yet been
    // kept aside.
    bool damaged = false;
  };
  // damaged: set when a part of the bytes could not be taken in.
  static Status Parse(std::string_view bytes, const uni_char* path, Own<SectionList>* out, bool* damaged);
  Status KeepDamagedUserFile();

 public:
  // Appends an entry the caller made to a section the user layer already
  // holds, taking it on success; STATUS_MISSING when there is no such
  // section. Needs no memory when the section has room (after a removal).
  Status AppendToUserSection(const char* section, Own<IniEntry>&& entry);
  // Appends an entry the caller made; the section takes it on success.
  static Status AddEntry(IniSection* section, Own<IniEntry>&& entry);

 private:

  void SetSource(Layer layer, Own<IniFileSource> source);
  IniSection* FindSection(Layer layer, const char* name) const noexcept;
  Status UserSectionForWrite(const char* section, IniSection** out);

  int32_t format_;
  bool parts_created_ = false;
  LayerData layers_[LAYER_COUNT];
};

// Readers of comma-separated ini values, advancing a cursor through the text.
class ListValue {
 public:
  // Skips white space, takes the text up to the next comma outside double
  // quotes, drops white space at its end and moves past the comma.
  static Status ReadText(const uni_char** cursor, UniString* out);
  // "#RRGGBB" gives red + green * 256 + blue * 65536 (0 when shorter than
  // seven characters or not hexadecimal); other text a decimal integer; an
  // empty field leaves the value. Moves past the next comma.
  static void ReadNumber(const uni_char** cursor, int32_t* value) noexcept;
};
