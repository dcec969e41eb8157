// The program's start-up on the device: the folders, the shipped files, the
// language, the preferences, the network window, the core's modules and the
// main thread's message window, in that order.
#pragma once

#include "app/core_startup.h"
#include "core/base/status/status.h"

// The core must exist; the caller shuts the start-up down whatever this answers.
Status StartCore(CoreStartup* startup);

// What the device needs between the folders and the language: the profile
// folders made and the shipped files installed.
Status PrepareDevice(const FolderTable& folders);
