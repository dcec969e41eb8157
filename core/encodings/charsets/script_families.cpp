/*
 * Sorts language codes, top-level domains and charset names into script families or font scripts,
 * using small fixed tables and a fallback of "other". Language and domain lookups compare just two
 * leading characters through Pair, while charset lookups compare whole names. The results chain:
 * FallbackCharsetOfLanguage starts from LanguageToScriptFamily, and ScriptFamilyToFontScript turns
 * a family into a font script. No state is kept between calls, so they may come in any order.
 */
#include "core/encodings/charsets/script_families.h"

#include <strings.h>

#include <cstring>

#include "core/encodings/charsets/charset_registry.h"

namespace {

// One row type serves both enums: value holds a ScriptFamily or a FontScript, and the function
// owning the table casts it back. Both enums are int32_t underneath, so nothing is lost.
struct Named {
  const char* name;
  int32_t value;
};

// Folds ASCII letters only, so the result does not depend on the C locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The second argument must be upper case, as only the first is folded. at[1] is read only after
// at[0] has matched, so a string that ends early gives false.
bool Pair(const char* at, const char* two) { return Upper(at[0]) == two[0] && Upper(at[1]) == two[1]; }

// Expects a string already known to begin with "zh" in either case. The character at index 2 is
// not checked, so "zh_TW" works like "zh-TW".
ScriptFamily ChineseFamily(const char* language) {
  const size_t length = strlen(language);
  // Five characters are the least that hold a region, as in "zh-TW"; a bare "zh" stays plain
  // Chinese.
  if (length < 5) return SCRIPT_FAMILY_CHINESE;
  const char* region = language + 3;
  if (Pair(region, "CN") || Pair(region, "MO") || Pair(region, "SG")) return SCRIPT_FAMILY_CHINESE_SIMPLIFIED;
  if (Pair(region, "HK") || Pair(region, "TW")) return SCRIPT_FAMILY_CHINESE_TRADITIONAL;
  // "zh-Hans" and "zh-Hant".
  if (Pair(region, "HA") && length >= 7) {
    // In "zh-Hant" index 3 gives "Ha" and index 5 gives "nt", hence traditional. Text after the
    // script is ignored: "zh-Hans-HK" is simplified.
    if (Pair(language + 5, "NS")) return SCRIPT_FAMILY_CHINESE_SIMPLIFIED;
    if (Pair(language + 5, "NT")) return SCRIPT_FAMILY_CHINESE_TRADITIONAL;
  }
  return SCRIPT_FAMILY_CHINESE;
}

}  // namespace

ScriptFamily LanguageToScriptFamily(const char* language) {
  static constexpr const char* CYRILLIC[] = {"AB", "AZ", "BA", "BE", "BG", "CV", "KK", "KV", "KY",
                                             "MK", "RU", "SR", "TG", "TK", "TT", "UK", "UZ"};
  static constexpr const char* CENTRAL_EUROPEAN[] = {"BS", "CS", "HR", "HU", "PL", "RO", "SK", "SL"};
  // Pair needs no more than these two characters, so "ru" and "ru-RU" give the same family.
  if (!language || !language[0] || !language[1]) return SCRIPT_FAMILY_OTHER;
  for (const char* code : CYRILLIC) {
    if (Pair(language, code)) return SCRIPT_FAMILY_CYRILLIC;
  }
  for (const char* code : CENTRAL_EUROPEAN) {
    if (Pair(language, code)) return SCRIPT_FAMILY_CENTRAL_EUROPEAN;
  }
  if (Pair(language, "JA")) return SCRIPT_FAMILY_JAPANESE;
  if (Pair(language, "KO")) return SCRIPT_FAMILY_KOREAN;
  if (Pair(language, "TR")) return SCRIPT_FAMILY_TURKISH;
  if (Pair(language, "ZH")) return ChineseFamily(language);
  return SCRIPT_FAMILY_OTHER;
}

ScriptFamily DomainToScriptFamily(const char* domain) {
  // These are countries, not languages: "BA" is Central European here but Cyrillic in the language
  // list. The name must come without its dot, since ".ru" would be compared as ".R".
  static constexpr Named DOMAINS[] = {
      {"BA", SCRIPT_FAMILY_CENTRAL_EUROPEAN},   {"CZ", SCRIPT_FAMILY_CENTRAL_EUROPEAN},
      {"HR", SCRIPT_FAMILY_CENTRAL_EUROPEAN},   {"HU", SCRIPT_FAMILY_CENTRAL_EUROPEAN},
      {"PL", SCRIPT_FAMILY_CENTRAL_EUROPEAN},   {"RO", SCRIPT_FAMILY_CENTRAL_EUROPEAN},
      {"SI", SCRIPT_FAMILY_CENTRAL_EUROPEAN},   {"SK", SCRIPT_FAMILY_CENTRAL_EUROPEAN},
      {"BY", SCRIPT_FAMILY_CYRILLIC},           {"KG", SCRIPT_FAMILY_CYRILLIC},
      {"KZ", SCRIPT_FAMILY_CYRILLIC},           {"RU", SCRIPT_FAMILY_CYRILLIC},
      {"TJ", SCRIPT_FAMILY_CYRILLIC},           {"UA", SCRIPT_FAMILY_CYRILLIC},
      {"CN", SCRIPT_FAMILY_CHINESE_SIMPLIFIED}, {"MO", SCRIPT_FAMILY_CHINESE_SIMPLIFIED},
      {"SG", SCRIPT_FAMILY_CHINESE_SIMPLIFIED}, {"HK", SCRIPT_FAMILY_CHINESE_TRADITIONAL},
      {"TW", SCRIPT_FAMILY_CHINESE_TRADITIONAL}, {"JP", SCRIPT_FAMILY_JAPANESE},
      {"KP", SCRIPT_FAMILY_KOREAN},             {"KR", SCRIPT_FAMILY_KOREAN},
      {"TR", SCRIPT_FAMILY_TURKISH},
  };
  if (!domain || !domain[0] || !domain[1]) return SCRIPT_FAMILY_OTHER;
  for (const Named& entry : DOMAINS) {
    if (Pair(domain, entry.name)) return static_cast<ScriptFamily>(entry.value);
  }
  return SCRIPT_FAMILY_OTHER;
}

ScriptFamily CharsetToScriptFamily(const char* charset) {
  // Names must be spelled exactly as the registry's canonical ones, because strcmp respects case.
  // Cyrillic charsets have no row, so "windows-1251" gives other here though CharsetToFontScript
  // knows it.
  static constexpr Named FAMILIES[] = {
      {"iso-2022-jp", SCRIPT_FAMILY_JAPANESE},          {"euc-jp", SCRIPT_FAMILY_JAPANESE},
      {"shift_jis", SCRIPT_FAMILY_JAPANESE},            {"big5", SCRIPT_FAMILY_CHINESE_TRADITIONAL},
      {"big5-hkscs", SCRIPT_FAMILY_CHINESE_TRADITIONAL}, {"euc-tw", SCRIPT_FAMILY_CHINESE_TRADITIONAL},
      {"gbk", SCRIPT_FAMILY_CHINESE_SIMPLIFIED},        {"gb18030", SCRIPT_FAMILY_CHINESE_SIMPLIFIED},
      {"hz-gb-2312", SCRIPT_FAMILY_CHINESE_SIMPLIFIED}, {"iso-2022-cn", SCRIPT_FAMILY_CHINESE},
      {"euc-kr", SCRIPT_FAMILY_KOREAN},                 {"iso-2022-kr", SCRIPT_FAMILY_KOREAN},
  };
  const char* canonical = CharsetRegistry::CanonicalNameOf(charset);
  if (!canonical) return SCRIPT_FAMILY_OTHER;
  for (const Named& family : FAMILIES) {
    if (strcmp(canonical, family.name) == 0) return static_cast<ScriptFamily>(family.value);
  }
  return SCRIPT_FAMILY_OTHER;
}

FontScript CharsetToFontScript(const char* charset) {
  // The name is not canonicalised, so other spellings such as "x-gbk" and "gb2312" need rows of
  // their own.
  static constexpr Named SCRIPTS[] = {
      {"iso-2022-jp", FONT_SCRIPT_JAPANESE},
      {"euc-jp", FONT_SCRIPT_JAPANESE},
      {"AUTODETECT-JP", FONT_SCRIPT_JAPANESE},
      {"shift_jis", FONT_SCRIPT_JAPANESE},
      {"big5", FONT_SCRIPT_CHINESE_TRADITIONAL},
      {"big5-hkscs", FONT_SCRIPT_CHINESE_TRADITIONAL},
      {"euc-tw", FONT_SCRIPT_CHINESE_TRADITIONAL},
      {"x-gbk", FONT_SCRIPT_CHINESE_SIMPLIFIED},
      {"gbk", FONT_SCRIPT_CHINESE_SIMPLIFIED},
      {"gb18030", FONT_SCRIPT_CHINESE_SIMPLIFIED},
      {"gb2312", FONT_SCRIPT_CHINESE_SIMPLIFIED},
      {"euc-kr", FONT_SCRIPT_KOREAN},
      {"iso-2022-kr", FONT_SCRIPT_KOREAN},
      {"iso-8859-5", FONT_SCRIPT_CYRILLIC},
      {"koi8-r", FONT_SCRIPT_CYRILLIC},
      {"koi8-u", FONT_SCRIPT_CYRILLIC},
      {"windows-1251", FONT_SCRIPT_CYRILLIC},
      {"ibm866", FONT_SCRIPT_CYRILLIC},
  };
  if (!charset) return FONT_SCRIPT_OTHER;
  for (const Named& script : SCRIPTS) {
    if (strcasecmp(charset, script.name) == 0) return static_cast<FontScript>(script.value);
  }
  return FONT_SCRIPT_OTHER;
}

// Takes a plain integer, so a value outside the enum also ends in other, as do Central European
// and Turkish.
FontScript ScriptFamilyToFontScript(int32_t family) {
  switch (family) {
    case SCRIPT_FAMILY_CYRILLIC:
      return FONT_SCRIPT_CYRILLIC;
    case SCRIPT_FAMILY_CHINESE_SIMPLIFIED:
    // Chinese of unknown kind gets the simplified script, in line with the "gbk" fallback below.
    case SCRIPT_FAMILY_CHINESE:
      return FONT_SCRIPT_CHINESE_SIMPLIFIED;
    case SCRIPT_FAMILY_CHINESE_TRADITIONAL:
      return FONT_SCRIPT_CHINESE_TRADITIONAL;
    case SCRIPT_FAMILY_JAPANESE:
      return FONT_SCRIPT_JAPANESE;
    case SCRIPT_FAMILY_KOREAN:
      return FONT_SCRIPT_KOREAN;
    default:
      return FONT_SCRIPT_OTHER;
  }
}

const char* FallbackCharsetOfLanguage(const char* language) {
  switch (LanguageToScriptFamily(language)) {
    case SCRIPT_FAMILY_CYRILLIC: return "windows-1251";
    case SCRIPT_FAMILY_CHINESE_TRADITIONAL: return "big5";
    case SCRIPT_FAMILY_JAPANESE: return "shift_jis";
    case SCRIPT_FAMILY_KOREAN: return "euc-kr";
    case SCRIPT_FAMILY_CENTRAL_EUROPEAN:
      // A null language cannot get here, as it was classed as other. "pl" gives iso-8859-2, while
      // "cs" gives windows-1250.
      return Pair(language, "HU") || Pair(language, "PL") ? "iso-8859-2" : "windows-1250";
    case SCRIPT_FAMILY_TURKISH: return "iso-8859-9";
    case SCRIPT_FAMILY_CHINESE_SIMPLIFIED:
    case SCRIPT_FAMILY_CHINESE: return "gbk";
    default: return "iso-8859-1";
  }
}
