// The shell of the stand-in: type names from a table the tests fill, and a
// record of every shell execution in place of starting a program.
#include "wince/shell.h"

#include <map>

#include "platforms/wince/src/internal.h"

namespace wince {

using namespace internal;

namespace {

struct ShellState {
  std::mutex lock;
  std::map<std::u16string, std::u16string> type_names;  // by lowered extension
  std::vector<ShellRecord> log;
  bool succeeds = true;
};

ShellState& Shell() {
  static ShellState state;
  return state;
}

}  // namespace

namespace internal {
void ResetShell() {
  std::lock_guard<std::mutex> guard(Shell().lock);
  Shell().type_names.clear();
  Shell().log.clear();
  Shell().succeeds = true;
}
}  // namespace internal

uintptr_t SHGetFileInfo(LPCWSTR path, DWORD, SHFILEINFOW* info, UINT size, UINT flags) noexcept {
  if (!path || !info || size < sizeof(SHFILEINFOW)) return 0;
  return Guarded<uintptr_t>(0, [&]() -> uintptr_t {
    *info = SHFILEINFOW{};
    if (!(flags & SHGFI_TYPENAME)) return 1;
    std::u16string text(path);
    size_t dot = text.find_last_of(u'.');
    size_t slash = text.find_last_of(u"\\/");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return 1;
    std::lock_guard<std::mutex> guard(Shell().lock);
    auto found = Shell().type_names.find(Lowered(text.substr(dot)));
    if (found == Shell().type_names.end()) return 1;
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
    Shell().log.push_back(ShellRecord{info->lpVerb ? info->lpVerb : u"", info->lpFile,
                                      info->lpParameters ? info->lpParameters : u"", info->nShow});
    if (!Shell().succeeds) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    return TRUE;
  });
}

void StandIn::SetFileTypeName(const std::u16string& extension, const std::u16string& name) {
  std::lock_guard<std::mutex> guard(Shell().lock);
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
  ResetPower();
  ResetWinsock();
  ResetConnectionPlanner();
  ResetGdi();
}

}  // namespace wince
