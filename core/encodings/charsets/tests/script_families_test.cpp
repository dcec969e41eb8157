/*
 * Checks the mappings that sort languages, top-level domains and charset names into script
 * families, and those that pick a font script from a charset name or a family. The tests mostly
 * walk tables of inputs and expected answers, so a new case is usually one more row. Inputs that
 * match nothing, null among them, are expected to give the OTHER value rather than an error. The
 * tests share no state and can run in any order.
 */
#include "core/encodings/charsets/script_families.h"

#include <gtest/gtest.h>

namespace {

// Case does not matter and both '-' and '_' separate the parts. For Chinese the part after the
// separator decides: a region such as "TW" or a script such as "Hant". A part that is cut short or
// unknown ("zh-c", "zh-Ha", "zh-Hanx") falls back to plain SCRIPT_FAMILY_CHINESE, not to OTHER.
TEST(ScriptFamilies, Languages) {
  struct Case {
    const char* language;
    ScriptFamily family;
  };
  const Case cases[] = {
      {"ja", SCRIPT_FAMILY_JAPANESE},
      {"KO-kr", SCRIPT_FAMILY_KOREAN},
      {"tr", SCRIPT_FAMILY_TURKISH},
      {"ru", SCRIPT_FAMILY_CYRILLIC},
      // Only the first two letters count.
      {"sr-Latn", SCRIPT_FAMILY_CYRILLIC},
      {"uz", SCRIPT_FAMILY_CYRILLIC},
      {"pl", SCRIPT_FAMILY_CENTRAL_EUROPEAN},
      {"sl-SI", SCRIPT_FAMILY_CENTRAL_EUROPEAN},
      {"zh", SCRIPT_FAMILY_CHINESE},
      {"zh-", SCRIPT_FAMILY_CHINESE},
      {"zh-c", SCRIPT_FAMILY_CHINESE},
      {"zh-CN", SCRIPT_FAMILY_CHINESE_SIMPLIFIED},
      {"zh-sg", SCRIPT_FAMILY_CHINESE_SIMPLIFIED},
      {"zh_MO", SCRIPT_FAMILY_CHINESE_SIMPLIFIED},
      {"ZH_TW", SCRIPT_FAMILY_CHINESE_TRADITIONAL},
      {"zh-hk", SCRIPT_FAMILY_CHINESE_TRADITIONAL},
      {"zh-Hant-TW", SCRIPT_FAMILY_CHINESE_TRADITIONAL},
      {"zh-hans", SCRIPT_FAMILY_CHINESE_SIMPLIFIED},
      {"zh-Ha", SCRIPT_FAMILY_CHINESE},
      {"zh-Hanx", SCRIPT_FAMILY_CHINESE},
      {"zh-XX", SCRIPT_FAMILY_CHINESE},
      {"en", SCRIPT_FAMILY_OTHER},
      {"j", SCRIPT_FAMILY_OTHER},
      {"", SCRIPT_FAMILY_OTHER},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageToScriptFamily(c.language), c.family) << c.language;
  // Null gives the same answer as the empty string in the table.
  EXPECT_EQ(LanguageToScriptFamily(nullptr), SCRIPT_FAMILY_OTHER);
}

// Domains have their own mapping, though some codes look like languages: "jp" is Japanese here and
// "ja" is nothing, the reverse of what a language code would suggest.
TEST(ScriptFamilies, Domains) {
  struct Case {
    const char* domain;
    ScriptFamily family;
  };
  const Case cases[] = {
      {"ru", SCRIPT_FAMILY_CYRILLIC},
      {"Ua", SCRIPT_FAMILY_CYRILLIC},
      {"tw", SCRIPT_FAMILY_CHINESE_TRADITIONAL},
      {"HK", SCRIPT_FAMILY_CHINESE_TRADITIONAL},
      {"sg", SCRIPT_FAMILY_CHINESE_SIMPLIFIED},
      {"cn", SCRIPT_FAMILY_CHINESE_SIMPLIFIED},
      {"jp", SCRIPT_FAMILY_JAPANESE},
      {"kp", SCRIPT_FAMILY_KOREAN},
      {"cz", SCRIPT_FAMILY_CENTRAL_EUROPEAN},
      {"si", SCRIPT_FAMILY_CENTRAL_EUROPEAN},
      {"tr", SCRIPT_FAMILY_TURKISH},
      // Language codes that are not these domains.
      {"ja", SCRIPT_FAMILY_OTHER},
      {"uk", SCRIPT_FAMILY_OTHER},
      {"zh", SCRIPT_FAMILY_OTHER},
      {"r", SCRIPT_FAMILY_OTHER},
      {"", SCRIPT_FAMILY_OTHER},
  };
  for (const Case& c : cases) EXPECT_EQ(DomainToScriptFamily(c.domain), c.family) << c.domain;
  EXPECT_EQ(DomainToScriptFamily(nullptr), SCRIPT_FAMILY_OTHER);
}

// Runs both charset lookups on the same name, because their answers may differ: "x-sjis" has a
// Japanese family but no font script, while "AUTODETECT-JP" has a font script but no family.
TEST(ScriptFamilies, Charsets) {
  struct Case {
    const char* charset;
    ScriptFamily family;
    FontScript font_script;
  };
  const Case cases[] = {
      // The family canonicalises; the font script takes the name as given.
      {"x-sjis", SCRIPT_FAMILY_JAPANESE, FONT_SCRIPT_OTHER},
      {"Shift_JIS", SCRIPT_FAMILY_JAPANESE, FONT_SCRIPT_JAPANESE},
      {"AUTODETECT-JP", SCRIPT_FAMILY_OTHER, FONT_SCRIPT_JAPANESE},
      {"gb2312", SCRIPT_FAMILY_CHINESE_SIMPLIFIED, FONT_SCRIPT_CHINESE_SIMPLIFIED},
      {"x-gbk", SCRIPT_FAMILY_CHINESE_SIMPLIFIED, FONT_SCRIPT_CHINESE_SIMPLIFIED},
      {"HZ-GB-2312", SCRIPT_FAMILY_CHINESE_SIMPLIFIED, FONT_SCRIPT_OTHER},
      {"iso-2022-cn", SCRIPT_FAMILY_CHINESE, FONT_SCRIPT_OTHER},
      {"big5-hkscs", SCRIPT_FAMILY_CHINESE_TRADITIONAL, FONT_SCRIPT_CHINESE_TRADITIONAL},
      {"korean", SCRIPT_FAMILY_KOREAN, FONT_SCRIPT_OTHER},
      {"ISO-2022-KR", SCRIPT_FAMILY_KOREAN, FONT_SCRIPT_KOREAN},
      // Cyrillic charsets have a font script, not a family.
      {"koi8-r", SCRIPT_FAMILY_OTHER, FONT_SCRIPT_CYRILLIC},
      {"cp866", SCRIPT_FAMILY_OTHER, FONT_SCRIPT_OTHER},
      {"windows-1251", SCRIPT_FAMILY_OTHER, FONT_SCRIPT_CYRILLIC},
      {"x-unknown", SCRIPT_FAMILY_OTHER, FONT_SCRIPT_OTHER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(CharsetToScriptFamily(c.charset), c.family);
    EXPECT_EQ(CharsetToFontScript(c.charset), c.font_script);
  }
  EXPECT_EQ(CharsetToScriptFamily(nullptr), SCRIPT_FAMILY_OTHER);
  EXPECT_EQ(CharsetToFontScript(nullptr), FONT_SCRIPT_OTHER);
}

// The array is indexed by the numeric value of the family, so its order must follow the
// enumerators. Two families, 1 and 3, share the simplified Chinese font script.
TEST(ScriptFamilies, FamilyToFontScript) {
  const FontScript expected[] = {FONT_SCRIPT_CYRILLIC,          FONT_SCRIPT_CHINESE_SIMPLIFIED,
                                 FONT_SCRIPT_CHINESE_TRADITIONAL, FONT_SCRIPT_CHINESE_SIMPLIFIED,
                                 FONT_SCRIPT_JAPANESE,          FONT_SCRIPT_KOREAN,
                                 FONT_SCRIPT_OTHER,             FONT_SCRIPT_OTHER,
                                 FONT_SCRIPT_OTHER};
  // The bound is the enumerator itself, and the array has nine entries, so SCRIPT_FAMILY_OTHER may
  // be 8 at most. A family added before it needs an entry here too, or the loop reads past the
  // end.
  for (int family = 0; family <= SCRIPT_FAMILY_OTHER; ++family) {
    EXPECT_EQ(ScriptFamilyToFontScript(family), expected[family]) << family;
  }
  // The parameter takes plain integers, so values on both sides of the array's indexes 0 to 8 must
  // give OTHER as well.
  EXPECT_EQ(ScriptFamilyToFontScript(-1), FONT_SCRIPT_OTHER);
  EXPECT_EQ(ScriptFamilyToFontScript(9), FONT_SCRIPT_OTHER);
}

}  // namespace
