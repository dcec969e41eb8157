// ReportBadFile: tells the core's console that a file read from disk is
// damaged (truncated, corrupt or too large), so that the user can learn why
// texts, tables or records went missing. The reader's status already tells
// its caller; this is the user's side of the same failure.
#pragma once

#include "core/base/strings/uni_char.h"

// An internal error message with the file's path as its URL (either may be
// null). Without a console nothing happens; a message that cannot be made
// for lack of memory is dropped and the memory failure recorded.
void ReportBadFile(const uni_char* path, const char* problem) noexcept;
