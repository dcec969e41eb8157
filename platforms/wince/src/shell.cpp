// The shell of the stand-in: type names from a table the tests fill, a
// record of every shell execution and message box in place of starting a
// program or asking the user, and a DRM store that keeps plain copies.
#include "wince/shell.h"

#include <map>

#include "wince/file.h"
#include "wince/stand_in.h"

#include "platforms/wince/src/internal.h"

namespace wince {

using namespace internal;

namespace {

// One lock guards all these fields, and each function below takes it before touching them. A new
// field also needs its default restored in ResetShell, or one test's setting leaks into the next.
struct ShellState {
  std::mutex lock;
  std::map<std::u16string, std::u16string> type_names;  // by lowered extension
  std::vector<ShellRecord> log;
  bool succeeds = true;
  std::vector<MessageBoxRecord> boxes;
  int box_answer = IDOK;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
ShellState& Shell() {
  static ShellState state;
  return state;
}

}  // namespace

namespace internal {
void ResetShell() {
  std::lock_guard<std::mutex> guard(Shell().lock);
  // What a test recorded goes with its memory: the next test starts empty.
  Shell().type_names.clear();
  std::vector<ShellRecord>().swap(Shell().log);
  Shell().succeeds = true;
  std::vector<MessageBoxRecord>().swap(Shell().boxes);
  Shell().box_answer = IDOK;
}
}  // namespace internal

// Works from the path's text alone and never opens the file. A path without an extension, or with
// an unknown one, still answers 1 with an empty type name.
uintptr_t SHGetFileInfo(LPCWSTR path, DWORD, SHFILEINFOW* info, UINT size, UINT flags) noexcept {
  if (!path || !info || size < sizeof(SHFILEINFOW)) return 0;
  return Guarded<uintptr_t>(0, [&]() -> uintptr_t {
    *info = SHFILEINFOW{};
    if (!(flags & SHGFI_TYPENAME)) return 1;
    std::u16string text(path);
    size_t dot = text.find_last_of(u'.');
    size_t slash = text.find_last_of(u"\\/");
    // A dot before the last separator belongs to a folder: in "\a.b\file" the dot is at 2 and the
    // slash at 4, so there is no extension.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return 1;
    std::lock_guard<std::mutex> guard(Shell().lock);
    // The dot stays in the key: "Photo.JPG" looks up ".jpg", so SetFileTypeName must be given the
    // extension with its dot.
    auto found = Shell().type_names.find(Lowered(text.substr(dot)));
    if (found == Shell().type_names.end()) return 1;
    // Cut to 79 units so that the closing zero lands at index 79 at the latest.
    std::u16string name = found->second.substr(0, 79);
    std::copy(name.begin(), name.end(), info->szTypeName);
    info->szTypeName[name.size()] = 0;
    return 1;
  });
}

BOOL ShellExecuteEx(SHELLEXECUTEINFOW* info) noexcept {
  if (!info || !info->lpFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard<std::mutex> guard(Shell().lock);
    // Recorded before the outcome is decided, so a call told to fail still appears in the log.
    // Null verb and parameters are logged as empty strings.
    Shell().log.push_back(ShellRecord{info->lpVerb ? info->lpVerb : u"", info->lpFile,
                                      info->lpParameters ? info->lpParameters : u"", info->nShow});
    if (!Shell().succeeds) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    return TRUE;
  });
}

// Returns at once with the preset answer, whichever buttons the type asks for.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) noexcept {
  return Guarded<int>(0, [&]() -> int {
    std::lock_guard<std::mutex> guard(Shell().lock);
    Shell().boxes.push_back(MessageBoxRecord{owner, text ? text : u"", caption ? caption : u"", type});
    return Shell().box_answer;
  });
}

HRESULT FileDrmStoreContent(LPCWSTR path, LPWSTR stored_path, DWORD chars) noexcept {
  if (!path || !stored_path || chars == 0) return E_INVALIDARG;
  return Guarded<HRESULT>(E_FAIL, [&]() -> HRESULT {
    if (FaultFires(Fault::DRM_STORE)) return E_FAIL;
    std::u16string source(path);
    size_t slash = source.find_last_of(u"\\/");
    // Only the last path component is kept, so "\Music\a.wma" is stored as "a.wma". Sources from
    // different folders with the same name share one target.
    std::u16string stored = std::u16string(DRM_STORE_FOLDER) + u"\\" +
                            (slash == std::u16string::npos ? source : source.substr(slash + 1));
    // chars counts the closing zero: 20 units need chars of at least 21. Testing this before the
    // copy means a short buffer leaves no file behind.
    if (stored.size() >= chars) return E_FAIL;
    // The result is ignored because the folder may already exist; if it is really missing, the
    // copy fails.
    CreateDirectoryW(DRM_STORE_FOLDER, nullptr);
    if (!CopyFileW(path, stored.c_str(), FALSE)) return E_FAIL;
    std::copy(stored.begin(), stored.end(), stored_path);
    stored_path[stored.size()] = 0;
    return S_OK;
  });
}

std::vector<MessageBoxRecord> StandIn::MessageBoxLog() {
  std::lock_guard<std::mutex> guard(Shell().lock);
  return Shell().boxes;
}

void StandIn::SetMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> guard(Shell().lock);
  Shell().box_answer = answer;
}

void StandIn::SetFileTypeName(const std::u16string& extension, const std::u16string& name) {
  std::lock_guard<std::mutex> guard(Shell().lock);
  // Lowered here just as in the lookup, so case never matters; a second call for the same
  // extension replaces the name.
  Shell().type_names[Lowered(extension)] = name;
}

std::vector<ShellRecord> StandIn::ShellLog() {
  std::lock_guard<std::mutex> guard(Shell().lock);
  return Shell().log;
}

void StandIn::SetShellExecuteResult(bool succeeds) {
  std::lock_guard<std::mutex> guard(Shell().lock);
  Shell().succeeds = succeeds;
}

void StandIn::Reset() {
  UseRealClock();
  SetTickOffset(0);
  UseHostTimeZone();
  SetLocale(LocaleSettings{});
  ClearFaults();
  ResetShell();
  SetFreeDiskBytes(-1);
  ResetPower();
  ResetCom();
  ResetWinsock();
  ResetConnectionPlanner();
  ResetGdi();
}

}  // namespace wince
