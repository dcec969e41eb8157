#include "core/url/model/url_authority.h"

#include <gtest/gtest.h>

#include <string>

#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"

namespace {

class UrlAuthorityTest : public ::testing::Test {
 protected:
  void Parse(const char* name, UrlParts* parts) { ASSERT_EQ(ParseUrlName(schemes_, name, nullptr, parts), STATUS_OK); }
  UrlSchemeTable schemes_;
};

TEST_F(UrlAuthorityTest, PrefixInEveryNameForm) {
  UrlParts parts;
  Parse("http://J%C3%BCrg:s3cret@Host.example/p?q#f", &parts);
  UrlParts no_port;
  const struct {
    int form;
    const char* prefix;
  } cases[] = {
      {0, "http://J%C3%BCrg:s3cret@host.example"},
      {6, "http://J%C3%BCrg:s3cret@host.example"},
      {10, "http://J%C3%BCrg:s3cret@host.example"},
      {4, "http://J%C3%BCrg:s3cret@host.example:80"},
      {5, "http://J%C3%BCrg:s3cret@host.example:80"},
      {1, "http://J%C3%BCrg:*****@host.example"},
      {7, "http://J%C3%BCrg:*****@host.example"},
      {11, "http://J%C3%BCrg:*****@host.example"},
      {2, "http://J%C3%BCrg@host.example"},
      {9, "http://J%C3%BCrg@host.example"},
      {12, "http://J%C3%BCrg@host.example"},
      {3, "http://host.example"},
      {8, "http://host.example"},
      {13, "http://host.example"},
      {-1, "http://host.example"},
  };
  for (const auto& c : cases) {
    ByteString prefix;
    ASSERT_EQ(AppendUrlPrefix(parts, c.form, &prefix), STATUS_OK);
    EXPECT_STREQ(prefix.CStr(), c.prefix) << c.form;
    char buffer[80] = "";
    AppendUrlPrefix(parts, c.form, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.prefix) << c.form;
  }
}

TEST_F(UrlAuthorityTest, PrefixEdges) {
  UrlParts mail;
  Parse("mailto:someone@example.com", &mail);
  UrlParts user_only;
  Parse("ftp://anon@h:2121/", &user_only);
  UrlParts empty_password;
  Parse("http://u:@h/", &empty_password);
  const struct {
    const UrlParts* parts;
    int form;
    const char* prefix;
  } cases[] = {
      {&mail, 0, "mailto:"},
      {&mail, 4, "mailto:"},
      {&mail, 1, "mailto:"},
      {&user_only, 1, "ftp://anon@h:2121"},
      {&user_only, 3, "ftp://h:2121"},
      {&empty_password, 1, "http://u@h"},
      {&empty_password, 0, "http://u@h"},
  };
  for (const auto& c : cases) {
    ByteString prefix;
    ASSERT_EQ(AppendUrlPrefix(*c.parts, c.form, &prefix), STATUS_OK);
    EXPECT_STREQ(prefix.CStr(), c.prefix) << c.form;
  }
  UrlParts none;
  ByteString prefix;
  ASSERT_EQ(AppendUrlPrefix(none, 0, &prefix), STATUS_OK);
  EXPECT_TRUE(prefix.IsEmpty());
}

TEST_F(UrlAuthorityTest, BoundedBuffersAppendAndCut) {
  UrlParts parts;
  Parse("http://u:p@h:8080/", &parts);
  char buffer[12] = "see ";
  AppendUrlPrefix(parts, 0, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "see http://");
  char full[4] = "abc";
  AppendUrlPrefix(parts, 0, full, sizeof full);
  EXPECT_STREQ(full, "abc");

  UrlParts wide_user;
  Parse("http://J\xC3\xBCrg:pw@h/", &wide_user);
  uni_char wide[40] = u">";
  AppendUrlPrefixWide(wide_user, 1, wide, 40);
  EXPECT_EQ(std::u16string(wide), u">http://J\u00FCrg:*****@h");
  uni_char tight[10] = u"";
  AppendUrlPrefixWide(wide_user, 2, tight, 10);
  EXPECT_EQ(std::u16string(tight), u"http://J\u00FC");
}

TEST_F(UrlAuthorityTest, RecordsAreSharedByMatchingNames) {
  ListHead list;
  UrlParts a, b, c, d, e;
  Parse("http://us%4Ar:pw@h/x", &a);
  Parse("http://us%4ar:pw@h:80/y", &b);  // same after unescaping, default port
  Parse("http://usJr:pw@h/z", &c);
  Parse("http://USJR:pw@h/", &d);  // another user: case counts
  Parse("http://usJr:PW@h/", &e);  // another password
  UrlAuthority* first = UrlAuthority::FindOrAdd(&list, &a, true);
  ASSERT_NE(first, nullptr);
  UrlAuthority* other = UrlAuthority::FindOrAdd(&list, &d, true);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(list.First(), other);
  EXPECT_EQ(UrlAuthority::FindOrAdd(&list, &b, false), first);
  EXPECT_EQ(list.First(), first);  // moved to the front
  EXPECT_EQ(UrlAuthority::FindOrAdd(&list, &c, false), first);
  EXPECT_EQ(first->References(), 3);
  EXPECT_EQ(UrlAuthority::FindOrAdd(&list, &e, false), nullptr);
  EXPECT_EQ(e.Authority(), nullptr);
  EXPECT_EQ(list.Count(), 2);

  UrlParts port;
  Parse("http://usJr:pw@h:81/", &port);
  EXPECT_FALSE(first->Matches(port));
  UrlParts https;
  Parse("https://usJr:pw@h/", &https);
  EXPECT_FALSE(first->Matches(https));

  // The record lives exactly as long as a name holds it.
  d.SetAuthority(nullptr);
  EXPECT_EQ(list.Count(), 1);
  UrlParts none;
  EXPECT_EQ(UrlAuthority::FindOrAdd(&list, &none, true), nullptr);
  EXPECT_EQ(first->SetFrom(nullptr), STATUS_MISSING);
}

}  // namespace
