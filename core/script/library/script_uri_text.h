// The percent coding of encodeURI, decodeURI and their component forms
// over UTF-16 text, with the caller's set of characters kept as they are.
#pragma once

#include <string>
#include <string_view>

// False, with *out partly written, when the text holds an unpaired
// surrogate. Letters, digits and members of `keep` stay; every other code
// point becomes its UTF-8 bytes as "%HH".
bool EncodeUriText(std::u16string_view text, std::u16string_view keep, std::u16string* out);

// False on a malformed escape: "%" without two hexadecimal digits, a byte
// that cannot begin or continue a UTF-8 sequence, a missing continuation,
// an overlong form, an encoded surrogate or a code point past U+10FFFF.
// An escape that decodes to a member of `reserved` stays as written.
bool DecodeUriText(std::u16string_view text, std::u16string_view reserved, std::u16string* out);
