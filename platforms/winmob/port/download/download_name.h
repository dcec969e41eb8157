// The file name a download is saved under when the server suggests one: only
// its last path component, without the characters a device path or the
// download agent's quoted parameter give a meaning to, so a hostile name can
// neither leave the download folder nor break out of the quotes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t DOWNLOAD_NAME_MAX = 100;

// False when nothing usable is left ("", "." and "..").
bool MakeSafeDownloadName(std::u16string_view suggested, std::u16string* name);
