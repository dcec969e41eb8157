// The page written for a URL whose authentication was given up.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class GeneratedPage;

// Language file texts of the page.
inline constexpr int32_t AUTH_FAILURE_TITLE = static_cast<int32_t>(0x91FB8B45);
inline constexpr int32_t AUTH_FAILURE_RETRY = 0x5574874A;  // its "%s" take the URL (text, href, text)
inline constexpr int32_t AUTH_FAILURE_CHECK = 0x5577A805;

// Head and heading, a paragraph that links to the page's URL (its name
// without credentials, escaped as markup) to try again, for a URL reached
// without a redirect a hint to check the name and password, then the
// address line with the server's host name and the end: the page is
// loaded. Texts missing from the
// language file are the English ones; a translation whose format does not
// fit is written as plain text with the link after it.
Status WriteAuthFailurePage(GeneratedPage* page);
