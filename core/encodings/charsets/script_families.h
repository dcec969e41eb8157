// Which writing system a language or a charset points to: script families
// for the charset guesser and the encoding defaults, font scripts for the
// fonts a document's text is laid out with.
#pragma once

#include <cstdint>

enum ScriptFamily : int32_t {
  SCRIPT_FAMILY_CYRILLIC = 0,
  SCRIPT_FAMILY_CHINESE_SIMPLIFIED = 1,
  SCRIPT_FAMILY_CHINESE_TRADITIONAL = 2,
  SCRIPT_FAMILY_CHINESE = 3,
  SCRIPT_FAMILY_JAPANESE = 4,
  SCRIPT_FAMILY_KOREAN = 5,
  SCRIPT_FAMILY_CENTRAL_EUROPEAN = 6,
  SCRIPT_FAMILY_TURKISH = 7,
  SCRIPT_FAMILY_OTHER = 8,
};

enum FontScript : int32_t {
  FONT_SCRIPT_OTHER = 0,
  FONT_SCRIPT_CHINESE_SIMPLIFIED = 1,
  FONT_SCRIPT_CHINESE_TRADITIONAL = 2,
  FONT_SCRIPT_JAPANESE = 3,
  FONT_SCRIPT_KOREAN = 4,
  FONT_SCRIPT_CYRILLIC = 5,
};

// By the first two letters of a language code ("ja", "zh-TW", "zh-Hant");
// null is other.
ScriptFamily LanguageToScriptFamily(const char* language);
// By a top-level domain's two characters (without ASCII case); null is
// other.
ScriptFamily DomainToScriptFamily(const char* domain);
// The label is canonicalised first; one without a canonical name is other.
ScriptFamily CharsetToScriptFamily(const char* charset);
// By the name as given (without ASCII case); null and unknown names are
// other.
FontScript CharsetToFontScript(const char* charset);
FontScript ScriptFamilyToFontScript(int32_t family);
// The charset documents naming none are read in, for a user interface in
// the language (null is other).
const char* FallbackCharsetOfLanguage(const char* language);
