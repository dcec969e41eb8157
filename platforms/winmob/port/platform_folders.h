// The two platform folder paths the embedding layer hands over before the
// core starts: process-wide copies, none until then, freed when the core's
// modules are destroyed.
#pragma once

#include "core/base/strings/uni_char.h"

// Replaces both paths by copies of the given ones (a null path stores
// none). False when memory ran out; nothing is changed then.
[[nodiscard]] bool SetPlatformFolders(const uni_char* first, const uni_char* second);
// The stored path of folder 0 or 1; null when none was set.
const uni_char* GetPlatformFolder(int index);
void FreePlatformFolders();
