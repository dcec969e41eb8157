// Undoing percent-escapes of URL texts. Escapes of control characters other
// than ESC can be kept: URL parts are pasted into protocol commands, and a
// decoded CR or LF would end a command early and start another.
#pragma once

#include <cstddef>

#include "core/base/strings/integer_text.h"
#include "core/base/strings/uni_char.h"

// The "UTF8 Escape URLs" preference as the core sees it: whether escaped
// bytes of a UTF-16 URL text are read as UTF-8 (on) or one byte per
// character (off). The preference module writes it; it starts on, the
// preference's default.
void SetUtf8EscapeUrls(bool on) noexcept;
bool Utf8EscapeUrls() noexcept;


// Decodes %XX escapes of an 8-bit buffer in place and updates *length;
// escapes of control characters (0 to 31 and 127) other than ESC stay. The
// second form works on terminated text.
void UnescapeUrlInPlace(char* buffer, size_t* length) noexcept;
void UnescapeUrlInPlace(char* text) noexcept;

inline constexpr int UNESCAPE_ALL = 0;
// Escapes of control characters other than ESC stay, as in UnescapeUrlInPlace.
inline constexpr int UNESCAPE_KEEP_CONTROLS = 1;

// Decodes the percent-escapes of a UTF-16 URL text in place (the result is
// never longer). length is in/out; null means the text is terminated, and the
// result is then terminated too. With use_preference set, runs of escaped
// bytes that form UTF-8 are read as UTF-8 when Utf8EscapeUrls() is on; every
// other escaped byte becomes the character of that value.
void UniUnescapeUrl(uni_char* text, size_t* length, int mode, bool use_preference) noexcept;
// All escapes, following the preference.
void UniUnescapeUrlInPlace(uni_char* text, size_t* length) noexcept;
void UniUnescapeUrlInPlace(uni_char* text) noexcept;

// 0 when both terminated texts are equal after unescaping and without regard
// to ASCII case; else negative or positive, like strcmp.
int CompareUrlUnescapedNoCase(const char* first, const char* second) noexcept;
