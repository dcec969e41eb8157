// What UrlFacade::ClearPrivateData clears, by bit.
#pragma once

#include <cstdint>

inline constexpr uint32_t CLEAR_PRIVATE_CACHE = 1u << 0;    // the disk cache and unused loaded data
inline constexpr uint32_t CLEAR_PRIVATE_VISITED = 1u << 1;  // visited links
inline constexpr uint32_t CLEAR_PRIVATE_COOKIES = 1u << 2;
// Stored credentials and the security layer's private data.
inline constexpr uint32_t CLEAR_PRIVATE_AUTH_SECURITY = 1u << 3;

// The security layer's part, which it fills in (none: nothing to clear there).
using SecurityDataClearer = void (*)();
void SetSecurityDataClearer(SecurityDataClearer clear) noexcept;
