// Ports a URL may not name: services that a request to them could be made
// to speak to (mail, news, name and file services, remote shells).
#pragma once

#include <cstdint>
#include <string_view>

class UrlSchemeTable;

// False for port 0 and the type's default port; true for a blocked port not
// named in allowed (decimal numbers separated by commas, semicolons or white
// space); false otherwise.
bool IsBlockedPort(const UrlSchemeTable& schemes, uint32_t port, int type, std::string_view allowed) noexcept;
