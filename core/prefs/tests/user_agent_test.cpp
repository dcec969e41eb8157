#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/prefs/pref_rows.h"
#include "core/prefs/ua/accept_language.h"
#include "core/prefs/ua/user_agent_builder.h"
#include "host_prefs_fixture.h"

namespace {

std::string Narrow(const UniString& text) {
  std::string out;
  for (const uni_char* p = text.CStr(); *p; ++p) out += static_cast<char>(*p);
  return out;
}

TEST(AcceptLanguageTest, ComposesFromTheSystemList) {
  struct Case {
    const uni_char* languages;
    const char* expected;
  } cases[] = {
      {u"en_US,en", "en-US,en;q=0.9"},
      {u"de_DE,de", "de-DE,de;q=0.9,en;q=0.8"},
      {u"nb_NO,nb,no_NO,no", "nb-NO,nb;q=0.9,no-NO;q=0.8,no;q=0.7,en;q=0.6"},
      {u"zh_HK,zh_TW,zh", "zh-HK,zh-TW;q=0.9,zh;q=0.8,en;q=0.7"},
      {u"EN_gb", "EN-gb"},
      {u" fr_FR , ,bad tag,x\r\ny, fr ", "fr-FR,fr;q=0.9,en;q=0.8"},
      {u"", "en"},
      {nullptr, "en"},
      // Never below 0.1, however long the list.
      {u"a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12",
       "a1,a2;q=0.9,a3;q=0.8,a4;q=0.7,a5;q=0.6,a6;q=0.5,a7;q=0.4,a8;q=0.3,a9;q=0.2,a10;q=0.1,a11;q=0.1,a12;q=0.1,"
       "en;q=0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    UniString out;
    ASSERT_EQ(STATUS_OK, ComposeAcceptLanguage(c.languages, &out));
    EXPECT_EQ(c.expected, Narrow(out));
  }
}

class UserAgentTest : public ::testing::Test {
 protected:
  std::string bytes_;
  bool exists_ = false;
};

TEST_F(UserAgentTest, ComposeNeverOverrunsAndAlwaysTerminates) {
  HostPrefsStart start(&bytes_, &exists_);
  std::u16string long_token(300, u'p');
  ASSERT_EQ(STATUS_OK, start.network.WriteString(NET_POST_PLATFORM, long_token.c_str()));
  ASSERT_EQ(STATUS_OK, start.network.WriteString(NET_PHONE_SOFTWARE, u"Phone/1.0"));
  UserAgentBuilder builder(&start.network, nullptr);

  char full[8191];
  int32_t full_length = builder.ComposeForHost(full, sizeof(full), nullptr, 0);
  ASSERT_EQ(static_cast<int32_t>(std::strlen(full)), full_length);
  EXPECT_GT(full_length, 300);
  EXPECT_NE(nullptr, std::strstr(full, " Phone/1.0"));

  for (int32_t size : {1, 2, 10, 100, 256, 4096}) {
    SCOPED_TRACE(size);
    char buffer[4096 + 16];
    std::memset(buffer, '#', sizeof(buffer));
    int32_t length = builder.ComposeForHost(buffer, size, nullptr, 0);
    EXPECT_LT(length, size);
    EXPECT_EQ('\0', buffer[length]);
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(buffer));
    EXPECT_EQ(0, std::strncmp(buffer, full, static_cast<size_t>(length)));
    for (size_t i = static_cast<size_t>(size); i < sizeof(buffer); ++i) ASSERT_EQ('#', buffer[i]);
  }
  char untouched = '#';
  EXPECT_EQ(0, builder.ComposeForHost(&untouched, 0, nullptr, 0));
  EXPECT_EQ('#', untouched);
  EXPECT_EQ(0, builder.ComposeForHost(nullptr, 100, nullptr, 0));
}

// A scripting group whose other-browser names are set, so the identities
// can be told apart.
constexpr PrefStringDef NAMED_STRINGS[] = {
    pref_rows::FreeText("Code"), pref_rows::FreeText("Alpha"), pref_rows::FreeText("Beta"),
    pref_rows::FreeText("Nimbo")};
constexpr PrefTable NAMED_TABLE = {nullptr, 0, NAMED_STRINGS, 4};

TEST_F(UserAgentTest, IdentityIsChosenPerHostAndOutsideTextStaysPrintable) {
  HostPrefsStart start(&bytes_, &exists_);
  PrefGroup names(PREF_GROUP_SCRIPT, NAMED_TABLE);
  ASSERT_EQ(STATUS_OK, names.Load(nullptr));
  ASSERT_EQ(STATUS_OK, start.network.WriteString(NET_PHONE_SOFTWARE, u"Ph\u00e9one"));
  ASSERT_EQ(STATUS_OK, start.network.OverrideInt(u"masked.example", NET_SPOOF_ID, UA_IDENTITY_MASK_FIRST));
  ASSERT_EQ(STATUS_OK, start.network.OverrideInt(u"same.example", NET_SPOOF_ID, 1));
  UserAgentBuilder builder(&start.network, &names);
  ASSERT_EQ(STATUS_OK, builder.SetLanguage("de"));
  EXPECT_EQ(STATUS_BAD_FORMAT, builder.SetLanguage("de\r\nX: y"));

  EXPECT_EQ(UA_IDENTITY_MASK_FIRST, builder.IdentityForHost(u"masked.example"));
  // An override equal to the global value, or no override, leaves the choice open.
  EXPECT_EQ(UA_IDENTITY_BY_HOST, builder.IdentityForHost(u"same.example"));
  EXPECT_EQ(UA_IDENTITY_BY_HOST, builder.IdentityForHost(u"plain.example"));
  EXPECT_EQ(UA_IDENTITY_BY_HOST, builder.IdentityForHost(nullptr));

  char text[256];
  builder.ComposeForHost(text, sizeof(text), u"plain.example", 0);
  EXPECT_EQ("Nimbo/9.70 (Windows Mobile; U; de) Phone", std::string(text));
  builder.ComposeForHost(text, sizeof(text), u"masked.example", 0);
  EXPECT_EQ("Alpha/5.0 (compatible; Windows Mobile; U; de) Phone", std::string(text));
  builder.ComposeForHost(text, sizeof(text), nullptr, UA_IDENTITY_AS_SECOND);
  EXPECT_EQ("Beta/5.0 (compatible; Windows Mobile; U; de) Nimbo 9.70 Phone", std::string(text));
  // A caller's identity wins over the host's.
  builder.ComposeForHost(text, sizeof(text), u"masked.example", 7);
  EXPECT_EQ("Nimbo/9.70 (Windows Mobile; U; de) Phone", std::string(text));
}

}  // namespace
