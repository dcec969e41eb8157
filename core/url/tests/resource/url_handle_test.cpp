#include "core/url/resource/url_handle.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/model/url_authority.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"

namespace {

class UrlHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(table_.Create(), STATUS_OK); }

  UrlHandle Make(const char* name, bool unique = false) {
    UrlParts parts;
    EXPECT_EQ(ParseUrlName(schemes_, name, nullptr, &parts), STATUS_OK) << name;
    UrlHandle url;
    EXPECT_EQ(UrlHandle::Make(&table_, parts, unique, &url), STATUS_OK) << name;
    return url;
  }

  std::string Name(const UrlHandle& url, int form, bool anchor) {
    ByteString name;
    EXPECT_EQ(url.BuildName(form, anchor, &name), STATUS_OK);
    return name.CStr();
  }

  UrlSchemeTable schemes_;
  UrlTable table_;
};

TEST_F(UrlHandleTest, EqualNamesShareARecordAndUniqueOnesNever) {
  UrlHandle a = Make("http://h/page#one");
  UrlHandle b = Make("HTTP://H:80/page#two");
  UrlHandle c = Make("http://h/page");
  EXPECT_EQ(a.Record(), b.Record());
  EXPECT_EQ(a.Record(), c.Record());
  EXPECT_STREQ(a.GetAnchor(), "one");
  EXPECT_EQ(std::u16string(b.GetUniAnchor()), u"two");
  EXPECT_EQ(c.GetAnchor(), nullptr);
  EXPECT_EQ(a.Record()->References(), 3);
  EXPECT_EQ(table_.Count(), 1);

  UrlHandle u1 = Make("javascript:go()", true);
  UrlHandle u2 = Make("javascript:go()", true);
  UrlHandle shared = Make("javascript:go()");
  EXPECT_NE(u1.Record(), u2.Record());
  EXPECT_NE(u1.Record(), shared.Record());
  EXPECT_TRUE(u1.Record()->IsUnique());
  EXPECT_EQ(table_.Count(), 2);

  // A record taken out of the table is never found again.
  UrlRecord* old = a.Record();
  table_.RemoveRecord(old);
  EXPECT_TRUE(old->IsUnique());
  UrlHandle again = Make("http://h/page");
  EXPECT_NE(again.Record(), old);
  EXPECT_EQ(b.Record(), old);
}

TEST_F(UrlHandleTest, ARecordDiesExactlyWhenUnused) {
  UrlPin pin;
  {
    UrlHandle a = Make("http://h/x");
    UrlHandle copy(a);
    UrlHandle assigned;
    assigned = copy;
    assigned = assigned;
    EXPECT_EQ(a.Record()->References(), 3);
    pin.SetUrl(a);
    EXPECT_EQ(a.Record()->Uses(), 1);
  }
  // No handle, but the pin's use keeps it in the table.
  EXPECT_EQ(table_.Count(), 1);
  UrlHandle back = Make("http://h/x");
  EXPECT_EQ(back.Record(), pin.Record());
  back = UrlHandle();
  EXPECT_TRUE(back.IsEmpty());
  EXPECT_EQ(table_.Count(), 1);
  pin.UnsetUrl();
  EXPECT_EQ(table_.Count(), 0);
  // A unique record goes the same way (the leak check sees the rest).
  { UrlHandle unique = Make("http://h/x", true); }
  EXPECT_EQ(table_.Count(), 0);
}

TEST_F(UrlHandleTest, DecRefStopsAtZeroAndDeletesNothing) {
  UrlHandle a = Make("http://h/x");
  UrlRecord* record = a.Record();
  record->AddRef();
  EXPECT_EQ(record->DecRef(5), 0);
  EXPECT_EQ(table_.Count(), 1);
  record->AddRef();  // the handle's reference again
}

TEST_F(UrlHandleTest, NameFormsDropCredentialsOutsideRequests) {
  UrlHandle url = Make("http://J%C3%BCrg:s3cret@Host.Example:8080/a/b?q=1#frag");
  const struct {
    int form;
    bool anchor;
    const char* name;
  } cases[] = {
      {URL_FORM_REQUEST, false, "http://J%C3%BCrg:s3cret@host.example:8080/a/b?q=1"},
      {URL_FORM_REQUEST, true, "http://J%C3%BCrg:s3cret@host.example:8080/a/b?q=1#frag"},
      {URL_FORM_MASKED, true, "http://J%C3%BCrg:*****@host.example:8080/a/b?q=1#frag"},
      {URL_FORM_NO_PASSWORD, false, "http://J%C3%BCrg@host.example:8080/a/b?q=1"},
      {URL_FORM_NO_CREDENTIALS, true, "http://host.example:8080/a/b?q=1#frag"},
      {URL_FORM_REQUEST_PORT, false, "http://J%C3%BCrg:s3cret@host.example:8080/a/b?q=1"},
      {8, false, "http://host.example:8080/a/b?q=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Name(url, c.form, c.anchor), c.name) << c.form;

  UrlHandle plain = Make("http://h/");
  EXPECT_EQ(Name(plain, URL_FORM_REQUEST_PORT, false), "http://h:80/");
  UniString wide;
  ASSERT_EQ(url.BuildUniName(URL_FORM_NO_CREDENTIALS, true, &wide), STATUS_OK);
  EXPECT_EQ(std::u16string(wide.CStr()), u"http://host.example:8080/a/b?q=1#frag");
  UrlHandle empty;
  EXPECT_EQ(Name(empty, URL_FORM_REQUEST, true), "");
  EXPECT_EQ(empty.Type(), URL_TYPE_NONE);
}

// Console messages may be written to the error log: they never show the
// user part, nor the query of a request that carried a password.
TEST_F(UrlHandleTest, ConsoleNamesKeepCredentialsAndPasswordQueriesOut) {
  const struct {
    const char* url;
    bool password;
    bool anchor;
    const char16_t* name;
  } cases[] = {
      {"http://me:pw@host.example/find?u=me#top", false, true,
       u"http://host.example/find?u=me#top"},
      {"http://me:pw@host.example/find?u=me#top", false, false, u"http://host.example/find?u=me"},
      {"http://me:pw@host.example/login?u=me&p=secret#top", true, true,
       u"http://host.example/login"},
      {"http://host.example/path#top", true, true, u"http://host.example/path#top"},
      {"http://host.example/path#top", true, false, u"http://host.example/path"},
  };
  for (const auto& c : cases) {
    UrlHandle url = Make(c.url);
    ASSERT_EQ(url.SetIntAttribute(URL_INT_SENT_PASSWORD, c.password ? 1 : 0), STATUS_OK);
    UniString name;
    ASSERT_EQ(url.BuildConsoleName(c.anchor, &name), STATUS_OK);
    EXPECT_EQ(std::u16string(name.CStr()), c.name) << c.url << " " << c.anchor;
  }
  UrlHandle empty;
  UniString name;
  ASSERT_EQ(empty.BuildConsoleName(true, &name), STATUS_OK);
  EXPECT_EQ(std::u16string(name.CStr() ? name.CStr() : u""), u"");
}

TEST_F(UrlHandleTest, AnchorsAndServers) {
  UrlHandle page = Make("https://h/p#a");
  UrlHandle other;
  ASSERT_EQ(other.CopyWithAnchor(page, "b"), STATUS_OK);
  EXPECT_EQ(other.Record(), page.Record());
  EXPECT_STREQ(other.GetAnchor(), "b");
  ASSERT_EQ(other.CopyWithAnchor(page, nullptr), STATUS_OK);
  EXPECT_EQ(other.GetAnchor(), nullptr);

  const struct {
    const char* a;
    const char* b;
    bool host_only;
    bool with_port;
  } cases[] = {
      {"http://h/a", "http://H:80/b", true, true},
      {"http://h/a", "http://h:8080/b", true, false},
      {"http://h/a", "https://h/b", true, false},
      {"https://h:443/", "https://h/", true, true},
      {"http://h/a", "http://g/a", false, false},
      {"mailto:a@h", "mailto:a@h", false, false},
  };
  for (const auto& c : cases) {
    UrlHandle a = Make(c.a), b = Make(c.b);
    EXPECT_EQ(a.SameServer(b, 0), c.host_only) << c.a << " " << c.b;
    EXPECT_EQ(a.SameServer(b, 1), c.with_port) << c.a << " " << c.b;
  }
  EXPECT_FALSE(UrlHandle().SameServer(page, 0));
}

TEST(UrlTableLifetimeTest, HandlesOutliveTheirTable) {
  UrlSchemeTable schemes;
  UrlParts parts;
  ASSERT_EQ(ParseUrlName(schemes, "http://u:p@h/a", nullptr, &parts), STATUS_OK);
  UrlHandle kept, unique;
  {
    UrlTable table;
    ASSERT_EQ(table.Create(), STATUS_OK);
    ASSERT_EQ(UrlHandle::Make(&table, parts, false, &kept), STATUS_OK);
    ASSERT_EQ(UrlHandle::Make(&table, parts, true, &unique), STATUS_OK);
    UrlRecord* unheld = nullptr;
    ASSERT_EQ(table.FindOrAdd(parts, false, &unheld), STATUS_OK);
    EXPECT_EQ(unheld, kept.Record());
  }
  ByteString name;
  ASSERT_EQ(kept.BuildName(URL_FORM_MASKED, false, &name), STATUS_OK);
  EXPECT_STREQ(name.CStr(), "http://u:*****@h/a");
}

TEST(UrlTableLifetimeTest, OutOfMemoryLeavesTheTableAsItWas) {
  UrlSchemeTable schemes;
  const uint64_t runs = SweepAllocationFailures([&] {
    UrlTable table;
    if (table.Create() != STATUS_OK) return;
    UrlParts parts;
    if (ParseUrlName(schemes, "http://u:p@h/a?b#c", nullptr, &parts) != STATUS_OK) return;
    UrlHandle url;
    const Status status = UrlHandle::Make(&table, parts, false, &url);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(url.IsEmpty(), status != STATUS_OK);
    EXPECT_EQ(table.Count(), status == STATUS_OK ? 1 : 0);
  });
  EXPECT_GT(runs, 5u);
}

}  // namespace
