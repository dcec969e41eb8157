// CreateFolderLister: a lister over the entries of a folder that match a
// pattern ("*.js"), the folder named as CoreFile names its files. The lister
// is the platform's; its Next answers false at the end.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_char.h"
#include "core/port/port_file.h"

// The folder is the path inside the folder of the id (ids 0 and 1: the path
// as given). The pattern names entries of that one folder: a pattern with a
// separator is refused, as is a path that would leave its folder. Null when
// the lister cannot be made.
Own<PortFolderLister> CreateFolderLister(int32_t folder_id, const uni_char* pattern, const uni_char* path);
