#include <gtest/gtest.h>

#include <string>

#include "core/encodings/charsets/charset_registry.h"

namespace {

TEST(CharsetRegistryCanonicalName, LabelsInAnySpelling) {
  struct Case {
    const char* label;
    const char* canonical;  // null: none
  };
  const Case cases[] = {
      {"ISO_8859-1:1987", "iso-8859-1"},
      {"Windows-1252", "windows-1252"},
      {"x-euc-jp", "euc-jp"},
      {"X-Mac-Cyrillic", "x-mac-cyrillic"},
      {"x-sjis", "shift_jis"},
      {"UTF8", "utf-8"},
      {"  utf-8 ", "utf-8"},
      {"Latin1", "iso-8859-1"},
      {"latin1charset", "iso-8859-1"},
      {"unicode-1-1-utf-8", "utf-8"},
      {"unicode-1-1-utf-7charset", "utf-7"},
      {"gb_2312-80", "gbk"},
      {"windows-sami-2", "windows-sami-2"},
      {"cp1258", "windows-1258"},
      {"866", "ibm866"},
      // Only the very first character may be the private-use "x".
      {"xx", nullptr},
      {"-x-sjis", nullptr},
      {"", nullptr},
      {"-_:.", nullptr},
      {"charset", nullptr},
      // The version prefix needs a name longer than itself after it.
      {"unicode11", nullptr},
      {"unicode1utf8", nullptr},
      {"x-unknown", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const char* found = CharsetRegistry::CanonicalNameOf(c.label);
    if (!c.canonical) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found, c.canonical);
    }
  }
  EXPECT_EQ(CharsetRegistry::CanonicalNameOf(nullptr), nullptr);
}

TEST(CharsetRegistryCanonicalName, LongLabelsStayInTheirBuffer) {
  // Only kept characters take room: dropped punctuation does not.
  std::string padded = std::string(200, '.') + "utf-8";
  EXPECT_STREQ(CharsetRegistry::CanonicalNameOf(padded.c_str()), "utf-8");
  std::string long_label(1000, 'a');
  EXPECT_EQ(CharsetRegistry::CanonicalNameOf(long_label.c_str()), nullptr);
  std::string long_suffixed = "unicode11" + std::string(200, 'a') + "charset";
  EXPECT_EQ(CharsetRegistry::CanonicalNameOf(long_suffixed.c_str()), nullptr);
}

TEST(CharsetRegistryCanonicalName, EveryCanonicalNameIsItsOwnLabel) {
  const char* names[] = {
      "big5",         "big5-hkscs",   "euc-jp",       "euc-kr",       "euc-tw",        "gb18030",
      "gbk",          "hz-gb-2312",   "ibm866",       "iso-2022-cn",  "iso-2022-jp",   "iso-2022-jp-1",
      "iso-2022-kr",  "iso-8859-1",   "iso-8859-2",   "iso-8859-3",   "iso-8859-4",    "iso-8859-5",
      "iso-8859-6",   "iso-8859-6-i", "iso-8859-7",   "iso-8859-8",   "iso-8859-8-i",  "iso-8859-9",
      "iso-8859-10",  "iso-8859-11",  "iso-8859-13",  "iso-8859-14",  "iso-8859-15",   "iso-8859-16",
      "koi8-r",       "koi8-u",       "macintosh",    "shift_jis",    "tcvn",          "us-ascii",
      "utf-7",        "utf-8",        "utf-16",       "utf-16be",     "utf-16le",      "utf-32",
      "utf-32be",     "utf-32le",     "viscii",       "windows-1250", "windows-1251",  "windows-1252",
      "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257",  "windows-1258",
      "windows-sami-2", "x-mac-ce",   "x-mac-cyrillic", "x-mac-greek", "x-mac-turkish", "x-vps",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const char* found = CharsetRegistry::CanonicalNameOf(name);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, name);
  }
}

}  // namespace
