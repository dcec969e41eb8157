#include "platforms/winmob/port/platform_folders.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"

namespace {

uni_char* g_folders[2] = {nullptr, nullptr};

// Null stays null; false only when a real copy could not be made.
bool Copy(const uni_char* path, uni_char** copy) {
  *copy = path ? UniStrDup(path) : nullptr;
  return !path || *copy;
}

}  // namespace

bool SetPlatformFolders(const uni_char* first, const uni_char* second) {
  uni_char* copies[2];
  if (!Copy(first, &copies[0])) return false;
  if (!Copy(second, &copies[1])) {
    CoreFree(copies[0]);
    return false;
  }
  FreePlatformFolders();
  g_folders[0] = copies[0];
  g_folders[1] = copies[1];
  return true;
}

const uni_char* GetPlatformFolder(int index) { return index == 0 || index == 1 ? g_folders[index] : nullptr; }

void FreePlatformFolders() {
  for (uni_char*& folder : g_folders) {
    CoreFree(folder);
    folder = nullptr;
  }
}
