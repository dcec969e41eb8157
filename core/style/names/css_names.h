// The numbers the style system works with in place of CSS names: property
// ids, keyword ids, pseudo-class codes, page pseudo-class bits, media types
// and features, and the token codes of the named functions. Look-ups
// allocate nothing and cannot fail; a text longer than a table's longest
// name fails at once, without a comparison.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

inline constexpr int32_t CSS_PROPERTY_COUNT = 208;
inline constexpr int32_t CSS_PROPERTY_NAME_LONGEST = 28;
inline constexpr int32_t CSS_KEYWORD_COUNT = 302;
inline constexpr int32_t CSS_KEYWORD_NAME_LONGEST = 23;
inline constexpr int32_t CSS_PSEUDO_CLASS_COUNT = 34;
inline constexpr int32_t CSS_PSEUDO_CLASS_NAME_LONGEST = 13;
inline constexpr int32_t CSS_PAGE_NAME_LONGEST = 5;
inline constexpr int32_t CSS_MEDIA_TYPE_NAME_LONGEST = 10;
inline constexpr int32_t CSS_MEDIA_FEATURE_NAME_LONGEST = 23;

// Keyword ids of the colours: the 16 named ones, then the system colours
// that PortUiDefaults::GetCssSystemColor takes.
inline constexpr int32_t CSS_KEYWORD_FIRST_NAMED_COLOR = 4096;
inline constexpr int32_t CSS_KEYWORD_LAST_NAMED_COLOR = 4111;
inline constexpr int32_t CSS_KEYWORD_FIRST_SYSTEM_COLOR = 4112;
inline constexpr int32_t CSS_KEYWORD_LAST_SYSTEM_COLOR = 4151;

// Page pseudo-classes, bits that a page selector combines.
inline constexpr int32_t CSS_PAGE_FIRST = 1;
inline constexpr int32_t CSS_PAGE_LEFT = 2;
inline constexpr int32_t CSS_PAGE_RIGHT = 4;

// Media types as bits of a set; 64 stands for every name that does not parse.
inline constexpr int32_t CSS_MEDIA_PRINT = 1;
inline constexpr int32_t CSS_MEDIA_SCREEN = 2;
inline constexpr int32_t CSS_MEDIA_PROJECTION = 4;
inline constexpr int32_t CSS_MEDIA_HANDHELD = 8;
inline constexpr int32_t CSS_MEDIA_SPEECH = 16;
inline constexpr int32_t CSS_MEDIA_TV = 32;
inline constexpr int32_t CSS_MEDIA_UNKNOWN = 64;
inline constexpr int32_t CSS_MEDIA_ALL = 128;
inline constexpr int32_t CSS_MEDIA_FEATURE_UNKNOWN = 5;

// The property id (0 to 207), without regard to ASCII case, or -1.
int32_t CssLookupPropertyName(std::u16string_view name) noexcept;
// The upper-case name of a valid id; callers pass valid ids.
const char* CssGetPropertyName(int32_t id) noexcept;

// The keyword id, without regard to case, or -1.
int32_t CssLookupKeyword(std::u16string_view name) noexcept;
// The name of the first row with the id ("pre-wrap" for 158), or null.
const uni_char* CssGetKeywordName(int32_t id) noexcept;

// The pseudo-class or pseudo-element code (1 to 34), or 0.
int32_t CssLookupPseudoClass(std::u16string_view name) noexcept;
// The upper-case name of a code, or null.
const char* CssGetPseudoClassName(int32_t code) noexcept;
// The codes that name pseudo-elements, which must end a selector.
bool CssIsPseudoElement(int32_t code) noexcept;

// CSS_PAGE_FIRST, CSS_PAGE_LEFT, CSS_PAGE_RIGHT, or 0.
int32_t CssLookupPageName(std::u16string_view name) noexcept;
// "FIRST", "LEFT" or "RIGHT" for one bit, else null.
const char* CssGetPageName(int32_t bits) noexcept;

// The type bit of one of the six names that parse, else CSS_MEDIA_UNKNOWN;
// case_sensitive compares with the lower-case names.
int32_t MediaTypeFromName(std::u16string_view name, bool case_sensitive) noexcept;
// The feature code (its table position), else CSS_MEDIA_FEATURE_UNKNOWN.
int32_t MediaFeatureFromName(std::u16string_view name) noexcept;

// The token code of a function name that has one, without regard to ASCII
// case, else CSS_TOKEN_FUNCTION.
int32_t CssFunctionTokenFromName(std::u16string_view name) noexcept;
