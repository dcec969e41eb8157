// Local files stored as DRM content, and the process's list of what the DRM
// client stored for URLs, which decides whether a stored file is opened.
//
// Threads: the core thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DrmStoreEntry {
  int32_t url_id;
  std::u16string stored_path;
  // What the DRM client wrote back; 0 lets a later local store open the file.
  uint32_t client_flag;
};

class DrmStoreList {
 public:
  static DrmStoreList* Get();
  // At most one entry per URL id: a second store for an id adds nothing.
  // Entries are never removed.
  void Add(int32_t url_id, std::u16string_view stored_path, uint32_t client_flag);
  const DrmStoreEntry* FindByStoredPath(std::u16string_view stored_path) const;
  const std::vector<DrmStoreEntry>& Entries() const { return entries_; }
  // A store is running (the DRM client may call back into the browser).
  bool IsStoring() const { return storing_; }
  void SetStoring(bool on) { storing_ = on; }

 private:
  std::vector<DrmStoreEntry> entries_;
  bool storing_ = false;
};

// Stores the file with a "Content-Type" header as DRM content: 0 or -1. The
// header goes on a copy, so the user's file stays as it was whatever happens.
// The stored file is opened when force is set, or when the list holds it with
// a client flag of 0, and then only once the user agrees.
int StoreLocalDrmFile(std::u16string_view path, std::u16string* stored_path, std::string_view mime,
                      bool force);
