// DiskCache: URL data kept in body files of the cache folder (folder 12)
// across runs, with an index "dcache4.url" of what each file holds. Only
// files the cache named itself are ever deleted there. Sizes follow the
// "Disk Cache" settings; times are seconds since 1970 given by the caller.
// The index's format is in data/dcache4-url-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/folder_table.h"

class PrefGroup;
class RecordFileIo;
class UrlHandle;

inline constexpr int32_t FOLDER_ID_CACHE = FOLDER_CACHE;

// Body file names: "nbr", five counting characters, one fixed character.
inline constexpr int CACHE_NAME_FIRST_COUNTED = 3;
inline constexpr int CACHE_NAME_LAST_COUNTED = 7;
inline constexpr int CACHE_NAME_LENGTH = 9;
// Names tried before a cache folder counts as unusable.
inline constexpr int CACHE_MAX_NAME_TRIES = 1000;

// Answers of UrlHandle::MoveToDiskCache besides 0.
inline constexpr int CACHE_ERR_NO_MEMORY = 89;
inline constexpr int CACHE_ERR_NO_FILE_NAME = 90;  // no free body name in CACHE_MAX_NAME_TRIES
inline constexpr int CACHE_ERR_WRITE = 91;         // the body file could not be written
inline constexpr int CACHE_ERR_NO_DATA = 92;       // nothing loaded, or the load has not finished
inline constexpr int CACHE_ERR_NOT_CACHED = 93;    // the settings keep this URL out of the cache

// Counts the name up by one: the characters from position down to first
// (never past last, the name's final index) are digits 0-9 then A-Z. "-"
// and "_" count as before "0"; "9" becomes "A"; "Z" or "z" becomes "0" and
// carries to the character before; any other character goes up by one.
// True when the count carried out of first (the names wrapped).
bool UrlCacheIncrementName(uni_char* name, int last, int first, int position) noexcept;
// Counts *counter up and takes its first CACHE_NAME_LENGTH characters as
// *name when no file of that name is in the folder; each failed check
// counts on. STATUS_ERROR after CACHE_MAX_NAME_TRIES failed checks or at
// once for a folder no file can be made in, STATUS_NO_MEMORY.
Status UrlCacheNextFileName(UniString* counter, int32_t folder_id, UniString* name);

class NameValueList;

// The "Link" records of a URL's HTTP information belong to the network
// layer, which fills these in so that the cache keeps them with the data.
struct DiskCacheLinkHooks {
  using Visit = Status (*)(void* context, std::string_view value, std::string_view target);
  // Each link of the URL in order: its value as received and its target.
  Status (*each_link)(const UrlHandle& url, Visit visit, void* context) = nullptr;
  // Gives the URL a link again from the parts kept.
  Status (*add_stored)(const UrlHandle& url, std::string_view value, std::string_view target,
                       const NameValueList& parameters) = nullptr;
};
void SetDiskCacheLinkHooks(const DiskCacheLinkHooks& hooks) noexcept;

// One kept "Link" header: the value, its target and the parameter text
// after the target.
struct DiskCacheLink {
  ByteString value;
  ByteString target;
  ByteString parameters;
};

// One of an entry's texts, kept in the entry's shared buffer; ends in a NUL.
class DiskCacheText {
 public:
  const char* CStr() const noexcept { return data_; }
  int Length() const noexcept { return length_; }
  bool IsEmpty() const noexcept { return length_ == 0; }
  std::string_view View() const noexcept { return {data_, static_cast<size_t>(length_)}; }

 private:
  friend struct DiskCacheEntry;
  const char* data_ = "";
  int length_ = 0;
};

struct DiskCacheEntry {
  static constexpr uint32_t RECHECK = 1u << 0;          // integer 34
  static constexpr uint32_t MUST_REVALIDATE = 1u << 1;  // integer 65
  static constexpr uint32_t EXPIRY_CHECK = 1u << 2;     // integer 66
  static constexpr uint32_t STORED_FLAGS = (1u << 3) - 1;
  // Kept for this run only: the request carried a password, so neither the
  // name nor the body outlives the run.
  static constexpr uint32_t THIS_RUN_ONLY = 1u << 3;

  DiskCacheEntry() noexcept = default;
  DiskCacheEntry(const DiskCacheEntry&) = delete;
  DiskCacheEntry& operator=(const DiskCacheEntry&) = delete;

  struct Texts {
    std::string_view url, mime_type, charset, last_modified, etag, date;
  };
  // Copies the texts into one buffer, which the views below then name.
  Status SetTexts(const Texts& texts);
  // The body name, when it has the cache's length; else false.
  bool SetFile(std::string_view name) noexcept;
  bool SetFile(const uni_char* name, int length) noexcept;

  DiskCacheText url;  // the name without credentials or fragment
  DiskCacheText mime_type;
  DiskCacheText charset;
  DiskCacheText last_modified;
  DiskCacheText etag;
  DiskCacheText date;
  // The body's name in the cache folder.
  struct FileName {
    uni_char name[CACHE_NAME_LENGTH + 1] = {};
    const uni_char* CStr() const noexcept { return name; }
  } file;
  int64_t size = 0;
  int64_t load_time = 0;
  int64_t expires = 0;  // 0: none given
  int32_t content_code = 38;
  int32_t corrected_age = 0;
  int32_t http_status = 0;
  uint32_t flags = 0;
  uint64_t last_used = 0;  // the least recent go first past the size
  OwningPtrVector<DiskCacheLink> links;

 private:
  Own<char[]> texts_;
};

class DiskCache {
 public:
  static constexpr const uni_char* INDEX_FILE = u"dcache4.url";
  static constexpr uint32_t FILE_APP_VERSION = 0x00010001;

  // The "Disk Cache" section.
  struct Settings {
    int64_t size_kilobytes = 1000;  // 0: nothing is kept
    bool docs = true;
    bool figures = true;
    bool other = true;
    bool https = false;
    bool empty_on_exit = false;
  };
  // Network group indexes of the section's keys.
  static constexpr int32_t PREF_CACHE_DOCS = 14;
  static constexpr int32_t PREF_CACHE_FIGS = 15;
  static constexpr int32_t PREF_CACHE_HTTPS = 16;
  static constexpr int32_t PREF_CACHE_OTHER = 17;
  static constexpr int32_t PREF_EMPTY_ON_EXIT = 18;
  static constexpr int32_t PREF_SIZE = 19;

  explicit DiskCache(int32_t folder_id = FOLDER_ID_CACHE) noexcept : folder_id_(folder_id) {}
  DiskCache(const DiskCache&) = delete;
  DiskCache& operator=(const DiskCache&) = delete;

  void SetSettings(const Settings& settings) noexcept { settings_ = settings; }
  // From the network group; the defaults without one.
  void ReadSettings(const PrefGroup* network) noexcept;
  const Settings& GetSettings() const noexcept { return settings_; }
  // Whether the settings let data of that URL type and content code be kept.
  bool MayStore(int url_type, int content_code) const noexcept;

  // Writes the URL's loaded data into a new body file, keeps its entry
  // (replacing an older one) and has the URL read its data from the file
  // from then on. 0, or a CACHE_ERR_ code. keep_anyway: for callers that
  // need the data in a file, past the settings and the size. A request
  // that carried a password is not kept (CACHE_ERR_NOT_CACHED), or with
  // keep_anyway is kept for this run only.
  int Store(const UrlHandle& url, int64_t now, bool keep_anyway = false);
  // Gives the URL its stored data and description when the index has it:
  // loaded, read from the body file. *restored false when there is none.
  // A body that is gone drops the entry.
  Status Restore(const UrlHandle& url, int64_t now, bool* restored);
  const DiskCacheEntry* Find(std::string_view url) const noexcept;
  // Drops the entry and deletes its body.
  void Remove(std::string_view url) noexcept;

  // The size check: the least recently used entries go until the bodies
  // and reserve bytes fit the size. Not run again while it runs. Bodies
  // still open when their entry went are deleted here, or when the index
  // is next loaded.
  void CheckSize(int64_t reserve = 0) noexcept;
  int64_t TotalBytes() const noexcept { return total_; }
  // What the size still leaves to the bodies.
  int64_t FreeBytes() const noexcept {
    const int64_t limit = settings_.size_kilobytes > 0 ? settings_.size_kilobytes * 1024 : 0;
    return limit > total_ ? limit - total_ : 0;
  }
  int32_t GetCount() const noexcept { return entries_.GetCount(); }
  // In name order.
  const DiskCacheEntry* EntryAt(int32_t index) const noexcept { return entries_.Get(index); }
  int32_t DoomedCount() const noexcept { return doomed_.GetCount(); }
  // Deletes every body and the index files.
  Status Clear() noexcept;

  // The index over an open file. Load adds what the file holds up to any
  // damage, which the console is told about. STATUS_BAD_FORMAT for damage.
  // Save lists a this-run-only entry's body as one to delete, never its name.
  Status Save(RecordFileIo* io) const;
  Status Load(RecordFileIo* io);
  // The index in the cache folder, through its ".old" copy; an entry whose
  // body is gone or of another size is left out. SaveIndex with "Empty On
  // Exit" set clears the cache instead.
  Status SaveIndex();
  Status LoadIndex();
  // The index written when entries came or went since it was last written
  // (a stop without SaveIndex keeps them); nothing under "Empty On Exit".
  Status SaveIndexIfChanged();
  // The this-run-only entries go with their bodies (the run's end).
  void DropThisRunEntries() noexcept;

 private:
  int32_t LowerBound(std::string_view url) const noexcept;
  // One record of the index; STATUS_BAD_FORMAT when it breaks the rules.
  Status Take(uint32_t tag, const class StoreFields& record);
  Status BodyPath(const uni_char* file, UniString* path) const;
  // False when the body is still there (held open by a reader).
  bool DeleteBody(const uni_char* file) const noexcept;
  // Bodies that could not be deleted yet are tried again.
  void RetryDoomed() noexcept;
  void Drop(int32_t index) noexcept;
  Status Insert(Own<DiskCacheEntry> entry);
  Status TakeLink(const class StoreFields& record);
  // Body files of the folder that no entry names (left by a run that
  // ended without writing its index) are deleted; folders are passed over.
  Status RemoveUnnamedBodies();

  // In name order.
  OwningPtrVector<DiskCacheEntry> entries_;
  Settings settings_;
  int32_t folder_id_;
  int64_t total_ = 0;
  uint64_t sequence_ = 0;
  UniString counter_;
  // Evicted bodies still held open; deleted at a later check or run.
  OwningPtrVector<UniString> doomed_;
  bool checking_ = false;
  // Entries came or went since the index was written or read.
  bool changed_ = false;
  // While loading: the entry the link records that follow belong to.
  DiskCacheEntry* last_taken_ = nullptr;
};
