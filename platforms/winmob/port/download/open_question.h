// The question put to the user before anything handed to the device is
// opened, installed or run: the host's yes-or-no box (message 35), naming
// the file and the host it came from.
#pragma once

#include <string_view>

// True only when the user agreed; a host that does not answer refuses.
// An empty host names none (a file of the device's own).
bool AskUserToOpen(std::u16string_view file, std::u16string_view host);
