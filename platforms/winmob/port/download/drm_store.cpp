#include "platforms/winmob/port/download/drm_store.h"

#include <wince/file.h>
#include <wince/kernel.h>
#include <wince/shell.h>

#include "platforms/winmob/port/download/open_question.h"
#include "platforms/winmob/port/power/power_manager.h"

namespace {

using namespace wince;

constexpr DWORD kPiece = 2048;
constexpr DWORD kStoredPathChars = 260;

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (IsOpen()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// The header and then the file, in pieces, into target.
bool WriteHeaderedCopy(const std::u16string& source, const std::u16string& target,
                       std::string_view mime) {
  FileHandle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr));
  if (!in.IsOpen()) return false;
  FileHandle out(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!out.IsOpen()) return false;
  std::string header = "Content-Type: ";
  header.append(mime);
  header += "\r\n\r\n";
  if (!WriteAll(out.Get(), header.data(), static_cast<DWORD>(header.size()))) return false;
  char piece[kPiece];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(in.Get(), piece, kPiece, &read, nullptr)) return false;
    if (read == 0) return true;
    if (!WriteAll(out.Get(), piece, read)) return false;
  }
}

std::u16string LastComponent(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/");
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// A folder of its own under the temporary folder, so the copy keeps the
// file's name, which the store names the stored file after.
bool MakeScratchFolder(std::u16string* folder) {
  WCHAR temp[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, temp);
  if (length == 0 || length >= MAX_PATH) return false;
  WCHAR name[MAX_PATH];
  if (GetTempFileNameW(temp, u"drm", 0, name) == 0) return false;
  DeleteFileW(name);
  if (!CreateDirectoryW(name, nullptr)) return false;
  *folder = name;
  return true;
}

}  // namespace

DrmStoreList* DrmStoreList::Get() {
  static DrmStoreList list;
  return &list;
}

void DrmStoreList::Add(int32_t url_id, std::u16string_view stored_path, uint32_t client_flag) {
  for (const DrmStoreEntry& entry : entries_) {
    if (entry.url_id == url_id) return;
  }
  entries_.push_back(DrmStoreEntry{url_id, std::u16string(stored_path), client_flag});
}

const DrmStoreEntry* DrmStoreList::FindByStoredPath(std::u16string_view stored_path) const {
  for (const DrmStoreEntry& entry : entries_) {
    if (entry.stored_path == stored_path) return &entry;
  }
  return nullptr;
}

int StoreLocalDrmFile(std::u16string_view path, std::u16string* stored_path, std::string_view mime,
                      bool force) {
  DrmStoreList* list = DrmStoreList::Get();
  std::u16string source(path);
  std::u16string folder;
  bool stored = false;
  stored_path->clear();
  if (MakeScratchFolder(&folder)) {
    std::u16string copy = folder + u"\\" + LastComponent(source);
    if (WriteHeaderedCopy(source, copy, mime)) {
      list->SetStoring(true);
      WCHAR out[kStoredPathChars];
      stored = FileDrmStoreContent(copy.c_str(), out, kStoredPathChars) == S_OK;
      if (stored) *stored_path = out;
    }
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
  }
  if (stored) {
    const DrmStoreEntry* entry = list->FindByStoredPath(*stored_path);
    if ((force || (entry && entry->client_flag == 0)) && AskUserToOpen(*stored_path, u"")) {
      SHELLEXECUTEINFOW info{};
      info.cbSize = sizeof info;
      info.lpFile = stored_path->c_str();
      info.nShow = SW_SHOWNORMAL;
      ShellExecuteEx(&info);
    }
  }
  list->SetStoring(false);
  PowerManager::Get()->Release(false);
  return stored ? 0 : -1;
}
