// Plain text turned into markup for generated pages and mail: the characters
// markup gives meaning to are escaped and, unless told not to, every URL of
// the http, https, ftp, mailto, news and nntp schemes becomes a link; for
// mail, URLs wrapped across quoted lines are followed. Only those schemes
// make links, so a text can never turn into a javascript: or file: link.
//
// Any thread: no state is kept between calls.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class UniString;

// A new zero-terminated text (CoreFree it), or null for a null text or when
// memory runs out. With `prefixed` the links are html:a elements;
// `flowed` follows URLs broken by a space and a line break.
uni_char* ConvertTextToHtml(const uni_char* text, int32_t length, bool no_links, bool prefixed,
                            bool flowed) noexcept;
// Zero-terminated text, links as plain a elements.
uni_char* TextToHtml(const uni_char* text) noexcept;
uni_char* TextToHtmlWithLength(const uni_char* text, int32_t length, bool no_links) noexcept;
uni_char* TextToHtmlNamespaced(const uni_char* text, int32_t length, bool no_links,
                               bool flowed) noexcept;
// The conversion appended to the string; false (the string as it was) when
// memory runs out.
bool AppendTextAsHtml(UniString* string, const uni_char* text, int32_t length,
                      bool no_links) noexcept;

// The same rules over bytes; a vertical tab stays as itself.
char* ConvertTextToHtml8(const char* text, int32_t length, bool no_links, bool prefixed,
                         bool flowed) noexcept;
char* TextToHtml8(const char* text, int32_t length, bool no_links) noexcept;
char* TextToHtml8Namespaced(const char* text, int32_t length, bool no_links, bool flowed) noexcept;
