/*
 * Checks the star patterns of UrlPatternMatches by themselves, then a UrlFilter filled from
 * preference text. In the fixture, LoadText passes the text through an IniFile into the shared
 * filter, Blocked parses a URL and asks that filter, and Messages collects what was written to the
 * console after a given mark. The console module is installed because rejected lines are reported
 * there. Each load replaces the lists of the one before, so the answers of Blocked depend on the
 * latest LoadText.
 */
#include "core/url/filter/url_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/testing/core_fixture.h"
#include "core/prefs/ini_file.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"

namespace {

TEST(UrlPattern, StarsAndLiterals) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"*", "", true},
      {"*", "http://a/", true},
      {"http://a/", "http://a/", true},
      {"http://a/", "http://a/x", false},
      {"http://a/*", "http://a/", true},
      {"*.gif", "http://a/b.gif", true},
      {"*.gif", "http://a/b.gif?x", false},
      {"*ad*", "http://bad.example/", true},
      {"a*b*c", "abcbc", true},
      {"a*b*c", "acb", false},
      {"**x", "yyx", true},
      {"HTTP://Ads.Example.COM/*", "http://ads.example.com/p", true},
      {"http://a/?", "http://a/b", false},
      {"*://*.tracker.example/*", "https://x.y.tracker.example/p?q=1", true},
      {"*://*.tracker.example/*", "https://tracker.example/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UrlPatternMatches(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
  // Many stars over a long text that fails at its end stays quick enough
  // to run here at all.
  EXPECT_FALSE(UrlPatternMatches("*a*a*a*a*a*a*a*b", std::string(4000, 'a')));
}

class UrlFilterTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_module_), STATUS_OK);
    ASSERT_TRUE(InitCore().IsOk());
  }
  // Uses a new IniFile for each call, so sections of an earlier text cannot mix with this one. An
  // ASSERT in this helper leaves the helper alone; the calling test carries on.
  void LoadText(const char* text) {
    IniFile file;
    ASSERT_EQ(file.LoadLayer(IniFile::LAYER_USER, text, static_cast<int32_t>(std::char_traits<char>::length(text))),
              STATUS_OK);
    ASSERT_EQ(filter_.Load(file), STATUS_OK);
  }
  // Uses EXPECT for the parse, as ASSERT cannot be used in a function that returns a value.
  bool Blocked(const char* name) {
    UrlParts parts;
    EXPECT_EQ(ParseUrlName(schemes_, name, nullptr, &parts), STATUS_OK) << name;
    return filter_.IsBlocked(parts);
  }
  // Joins the messages numbered after + 1 up to the newest, each followed by "|". Passing the
  // number of the newest entry therefore selects exactly what comes later.
  std::string Messages(uint32_t after) {
    std::string all;
    MessageConsole* console = GetCoreConsole();
    for (uint32_t i = after + 1; i <= console->Newest(); ++i) {
      const ConsoleEntry* entry = console->GetEntry(i);
      if (!entry) continue;
      // Keeps one byte per character, which is enough for the plain ASCII messages expected here.
      for (int k = 0; k < entry->message.Length(); ++k) all += static_cast<char>(entry->message.CStr()[k]);
      all += "|";
    }
    return all;
  }
  ConsoleModule console_module_;
  UrlSchemeTable schemes_;
  UrlFilter filter_;
};

TEST_F(UrlFilterTest, ExcludeBlocksAndIncludeWins) {
  LoadText(
      "Nimbo Preferences version 2.1\n"
      "[exclude]\n"
      "1=http://ads.example.com/*\n"
      "2=*://*.tracker.example/*\n"
      "3=*/banner.gif\n"
      "4=http://www.example.com/search?q=*\n"
      "; a comment=not a pattern\n"
      "[include]\n"
      "1=http://ads.example.com/help/*\n"
      "[other]\n"
      "1=*\n");
  // The four lines of [exclude] count; the heading line, the comment and the [other] section add
  // nothing. Were "1=*" in [other] taken up, every URL below would be blocked.
  EXPECT_EQ(filter_.ExcludeCount(), 4);
  EXPECT_EQ(filter_.IncludeCount(), 1);
  struct Case {
    const char* url;
    bool blocked;
  };
  const Case cases[] = {
      {"http://ads.example.com/", true},
      {"HTTP://ADS.example.com/x", true},
      {"http://ads.example.com/help/page", false},
      {"http://ads.example.com:8080/", false},
      {"https://a.tracker.example/t.js", true},
      {"http://www.example.com/img/banner.gif", true},
      {"http://www.example.com/img/banner.gif?v=2", false},
      {"http://www.example.com/search?q=cats", true},
      {"http://www.example.com/other", false},
      // Neither the fragment nor the credentials take part.
      {"http://www.example.com/page#/banner.gif", false},
      {"http://user:pw@ads.example.com/", true},
      {"http://ads.example.com@www.example.com/", false},
      {"http://www.example.com/x.gif#x/banner.gif", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Blocked(c.url), c.blocked) << c.url;
}

TEST_F(UrlFilterTest, BadLinesAreSkippedAndNamed) {
  const uint32_t mark = GetCoreConsole()->Newest();
  const std::string long_pattern = "2=http://" + std::string(UrlFilter::MAX_PATTERN_BYTES, 'a') + "\n";
  const std::string text = "[exclude]\n1=http://bad.example/*\n" + long_pattern +
                           "3=\n4=http://a b/\n5=http://ok.example/*\n[include]\n1=\t\n";
  LoadText(text.c_str());
  EXPECT_EQ(filter_.ExcludeCount(), 2);
  // The single include line holds just a tab, which counts as an empty pattern and not as one with
  // a control character.
  EXPECT_EQ(filter_.IncludeCount(), 0);
  EXPECT_TRUE(Blocked("http://bad.example/x"));
  EXPECT_TRUE(Blocked("http://ok.example/x"));
  // The reports follow the order of the lines, with [exclude] ahead of [include], and name each
  // line by its key and section.
  EXPECT_EQ(Messages(mark),
            "Skipped the line \"2\" of [exclude]: the pattern is too long|"
            "Skipped the line \"3\" of [exclude]: the pattern is empty|"
            "Skipped the line \"4\" of [exclude]: the pattern holds a blank or a control character|"
            "Skipped the line \"1\" of [include]: the pattern is empty|");
}

TEST_F(UrlFilterTest, NoFileOrAnEmptyOneBlocksNothing) {
  LoadText("");
  EXPECT_FALSE(Blocked("http://ads.example.com/"));
  LoadText("[include]\n1=*\n");
  // An include pattern makes exceptions to exclusions, so without any exclude line it has no
  // effect.
  EXPECT_FALSE(Blocked("http://ads.example.com/"));
  // A new load replaces the lists.
  LoadText("[exclude]\n1=*\n");
  EXPECT_TRUE(Blocked("http://ads.example.com/"));
  LoadText("[exclude]\n1=http://x/\n");
  // Would still be true if the "*" of the previous load had been kept.
  EXPECT_FALSE(Blocked("http://ads.example.com/"));
}

}  // namespace
