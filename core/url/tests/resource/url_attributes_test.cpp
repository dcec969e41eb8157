/*
 * Reads and sets URL attributes through UrlHandle and checks who answers an id: the parsed name,
 * the record's own flags and fields, or the resource attached to the record. Handles made from
 * equal names share one record, so a value set through one is seen through the other, and a test
 * needs a new name to get a clean record. A set that belongs to the resource makes one when there
 * is none. With follow on, a read goes to the end of the redirect chain. The sweeps at the end of
 * several cases check what is left when memory runs out.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/base/memory/own.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attribute_record.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"

namespace {

// A resource that redirects to a set target and keeps integers by id.
class RedirectingResource final : public UrlAttributeRecord {
 public:
  // An empty target ends the chain. Since this is a handle, the resource keeps the record it
  // points to alive.
  UrlHandle target;
  std::map<int, int32_t> ints;

  UrlHandle GetUrlAttribute(int id) const override { return id == URL_URL_REDIRECT ? target : UrlHandle(); }
  int32_t GetIntAttribute(int id) const override {
    // Looked up with find because the method is const and operator[] would insert. An id that was
    // not set reads as 0, like the base's answer.
    const auto it = ints.find(id);
    return it == ints.end() ? 0 : it->second;
  }
  Status SetIntAttribute(int id, int32_t value) override {
    ints[id] = value;
    return STATUS_OK;
  }
};

class UrlAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(service_.Init(), STATUS_OK); }

  // There is no base URL, so the name must be absolute. A failure is recorded with EXPECT because
  // ASSERT cannot be used in a function that returns a value; the test then goes on with whatever
  // handle it got.
  UrlHandle Url(std::string_view name) {
    UrlHandle url;
    EXPECT_EQ(service_.MakeUrlNarrow(&url, nullptr, name, false), STATUS_OK);
    return url;
  }

  // The copy must answer STATUS_OK even for an empty handle or an unset text; both come back as an
  // empty string.
  static std::string Narrow(const UrlHandle& url, int id, bool follow = false) {
    ByteString text;
    EXPECT_EQ(url.CopyStringAttribute(id, &text, follow), STATUS_OK);
    return text.CStr();
  }

  static std::u16string Wide(const UrlHandle& url, int id) {
    UniString text;
    EXPECT_EQ(url.CopyUniStringAttribute(id, &text), STATUS_OK);
    return text.CStr();
  }

  // Replaces whatever resource the first record had. The raw pointer is taken before the move, as
  // the Own is empty afterwards, and it is good only until the record gets another resource.
  static RedirectingResource* Redirect(const UrlHandle& from, const UrlHandle& to) {
    Own<RedirectingResource> resource = MakeOwn<RedirectingResource>();
    RedirectingResource* raw = resource.get();
    raw->target = to;
    from.Record()->SetResource(std::move(resource));
    return raw;
  }

  // One service serves all URLs of a test, which is what lets equal names meet in one record.
  UrlService service_;
};

TEST_F(UrlAttributesTest, TheNameAnswersItsOwnParts) {
  // The parts are chosen to tell the forms apart: the host is lowered from H to h, the escapes in
  // user and password stay as written, and port 8080 is not the scheme's default, so it shows in
  // the name.
  const UrlHandle url = Url("http://us%65r:pa%73s@H:8080/a%20b/%C3%A4?q=1#frag");
  // URL_STR_NAME leaves out the user, the password and the fragment. URL_STR_DISPLAY puts the
  // fragment back but still shows no credentials.
  const struct {
    int id;
    const char* text;
  } narrow[] = {
      {URL_STR_FRAGMENT, "frag"},         {URL_STR_HOST, "h"},          {URL_STR_HOST_PORT, "h:8080"},
      {URL_STR_PASSWORD, "pa%73s"},       {URL_STR_PATH_QUERY, "/a%20b/%C3%A4?q=1"},
      {URL_STR_SCHEME, "http"},           {URL_STR_USER, "us%65r"},     {URL_STR_NAME, "http://h:8080/a%20b/%C3%A4?q=1"},
      {URL_STR_DISPLAY, "http://h:8080/a%20b/%C3%A4?q=1#frag"},        {URL_STR_CHARSET, ""},
  };
  for (const auto& row : narrow) EXPECT_EQ(Narrow(url, row.id), row.text) << "narrow " << row.id;
  EXPECT_EQ(Wide(url, URL_USTR_FRAGMENT), u"frag");
  EXPECT_EQ(Wide(url, URL_USTR_HOST), u"h");
  // The path stops before the query and is decoded: %20 becomes a space and the two UTF-8 bytes C3
  // A4 become the one character U+00E4. The escaped form on the next line keeps them as written.
  EXPECT_EQ(Wide(url, URL_USTR_PATH), u"/a b/\u00e4");
  EXPECT_EQ(Wide(url, URL_USTR_PATH_ESCAPED), u"/a%20b/%C3%A4");
  // The extension is what follows the last dot of the last path segment. For "c.tar.gz?x.y" that
  // is "gz", as the query does not count; "a.b/c" has none, as its dot is in a folder name;
  // ".profile" gives "profile" although nothing precedes the dot.
  const struct {
    const char* name;
    std::u16string_view extension;
  } extensions[] = {{"http://h/a.b/c.tar.gz?x.y", u"gz"}, {"http://h/a.b/c", u""}, {"http://h/", u""},
                    {"http://h/c.", u""}, {"file:///d/.profile", u"profile"}};
  for (const auto& row : extensions) EXPECT_EQ(Wide(Url(row.name), URL_USTR_EXTENSION), row.extension) << row.name;
  EXPECT_EQ(Wide(url, URL_USTR_FULL), u"http://h:8080/a%20b/%C3%A4?q=1#frag");

  const struct {
    const char* name;
    int has_server, port, explicit_port, type;
    const char* host_port;
  } ints[] = {
      {"http://u:p@H:8080/a?q#frag", 1, 8080, 8080, URL_TYPE_HTTP, "h:8080"},
      {"https://h:443/", 1, 443, 0, URL_TYPE_HTTPS, "h"},
      {"ftp://h/", 1, 21, 0, URL_TYPE_FTP, "h"},
      {"mailto:a@b", 0, 0, 0, URL_TYPE_MAILTO, ""},
      {"file:///x", 0, 0, 0, URL_TYPE_FILE, ""},
  };
  for (const auto& row : ints) {
    const UrlHandle u = Url(row.name);
    EXPECT_EQ(u.GetIntAttribute(URL_INT_HAS_SERVER), row.has_server) << row.name;
    EXPECT_EQ(u.GetIntAttribute(URL_INT_PORT), row.port) << row.name;
    EXPECT_EQ(u.GetIntAttribute(URL_INT_EXPLICIT_PORT), row.explicit_port) << row.name;
    EXPECT_EQ(u.GetIntAttribute(URL_INT_REAL_TYPE), row.type) << row.name;
    EXPECT_EQ(Narrow(u, URL_STR_HOST_PORT), row.host_port) << row.name;
    // Computed from the name: setting them changes nothing.
    for (int id : {URL_INT_HAS_SERVER, URL_INT_PORT, URL_INT_EXPLICIT_PORT, URL_INT_REAL_TYPE}) {
      const int32_t before = u.GetIntAttribute(id);
      EXPECT_EQ(const_cast<UrlHandle&>(u).SetIntAttribute(id, 99), STATUS_OK);
      EXPECT_EQ(u.GetIntAttribute(id), before) << row.name << " id " << id;
    }
  }
  // The id is the record's address, so two handles have the same id exactly when they share a
  // record.
  EXPECT_EQ(url.GetOtherAttribute(URL_PTR_ID), reinterpret_cast<uintptr_t>(url.Record()));
}

TEST_F(UrlAttributesTest, TheRecordsFlagsAndFieldsAreEachTheirOwn) {
  UrlHandle url = Url("http://h/");
  // Read before anything is set: the storage kind starts at 1, so an untouched field does not have
  // to read as 0.
  EXPECT_EQ(url.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_UNDETERMINED);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_STORAGE_KIND), 1);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), 0);

  const int flags[] = {URL_INT_VISITED, URL_INT_SENT_CREDENTIALS, URL_INT_SENT_PASSWORD, URL_INT_NEVER_SHARE,
                       URL_INT_KEEP_WINDOW_TYPE, URL_INT_TRUSTED, URL_INT_IS_IMAGE, URL_INT_FOLLOW_REDIRECTS,
                       URL_INT_RESEND_BODY, URL_INT_RAW, URL_INT_NO_SHARE, URL_INT_SNIFFED};
  // One flag is on at a time and is cleared before the next. Two flags sharing a bit would show as
  // a second 1 in the inner loop. The value 2 also checks that anything non-zero is stored as 1.
  for (int id : flags) {
    ASSERT_EQ(url.SetIntAttribute(id, 2), STATUS_OK);
    for (int other : flags) EXPECT_EQ(url.GetIntAttribute(other), other == id ? 1 : 0) << id << " / " << other;
    ASSERT_EQ(url.SetIntAttribute(id, 0), STATUS_OK);
  }
  // Fields keep their width and leave their neighbours alone.
  ASSERT_EQ(url.SetIntAttribute(URL_INT_VISITED, 1), STATUS_OK);
  // Bits beyond a field's width are dropped: 64 + 5 reads back as 5, and 8 + 3 as 3. The visited
  // flag, set just before, must survive, which shows that the excess does not run into a
  // neighbour.
  ASSERT_EQ(url.SetIntAttribute(URL_INT_CONTENT_CODE, 64 + 5), STATUS_OK);
  ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, 8 + 3), STATUS_OK);
  ASSERT_EQ(url.SetIntAttribute(URL_INT_STORAGE_KIND, 4), STATUS_OK);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_CONTENT_CODE), 5);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_OWN_CODE), 5);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), 3);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_STORAGE_KIND), 4);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_VISITED), 1);
  // Equal names share the record, so they share its attributes.
  EXPECT_EQ(Url("HTTP://H:80/").GetIntAttribute(URL_INT_LOAD_STATE), 3);
}

// The image flag follows the content code through the installed check, the
// stored data's code included; set by hand it holds on its own.
TEST_F(UrlAttributesTest, TheImageFlagFollowsTheContentCode) {
  // The check is installed through a free function and not on the fixture, so it has to be taken
  // out again below or it would outlast this test. Here codes 9 and 32 count as images.
  SetImageTypeCheck([](int32_t code) { return code == 9 || code == 32; });
  UrlHandle url = Url("http://h/i");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_IS_IMAGE), 0);  // undetermined
  ASSERT_EQ(url.SetIntAttribute(URL_INT_CONTENT_CODE, 9), STATUS_OK);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_IS_IMAGE), 1);
  CacheContent* content = nullptr;
  ASSERT_EQ(url.EnsureResource()->EnsureContent(&content), STATUS_OK);
  // The stored data's code goes before the record's: the record still has 9, an image code, yet 34
  // turns the flag off.
  content->SetContentCode(34);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_IS_IMAGE), 0);
  content->SetContentCode(32);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_IS_IMAGE), 1);
  content->SetContentCode(34);
  // Code 34 is no image, so the 1 read next can come only from the flag set by hand.
  ASSERT_EQ(url.SetIntAttribute(URL_INT_IS_IMAGE, 1), STATUS_OK);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_IS_IMAGE), 1);
  SetImageTypeCheck(nullptr);
  // The flag set by hand has to be cleared first, or it would hide the result. With no check
  // installed, code 32 no longer makes an image.
  ASSERT_EQ(url.SetIntAttribute(URL_INT_IS_IMAGE, 0), STATUS_OK);
  content->SetContentCode(32);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_IS_IMAGE), 0);
}

TEST_F(UrlAttributesTest, TheResourceAnswersTheRestAndWithoutOneASetMakesIt) {
  UrlHandle url = Url("http://h/a");
  ASSERT_EQ(url.SetIntAttribute(URL_INT_NO_COOKIES, 1), STATUS_OK);
  ASSERT_EQ(url.SetUniStringAttribute(URL_USTR_PENDING_TEXT, u"x"), STATUS_OK);
  EXPECT_NE(url.Record()->Resource(), nullptr);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_NO_COOKIES), 1);
  EXPECT_EQ(Wide(url, URL_USTR_PENDING_TEXT), u"x\r\n");

  // Swaps the resource made by the sets above for bare extras. What the old one kept goes with it,
  // so the cookie flag and the text are set anew.
  Own<UrlResourceExtras> extras = MakeOwn<UrlResourceExtras>();
  ASSERT_NE(extras, nullptr);
  url.Record()->SetResource(std::move(extras));
  const UrlHandle base = Url("http://h/dir/");
  ASSERT_EQ(url.SetIntAttribute(URL_INT_NO_COOKIES, 1), STATUS_OK);
  ASSERT_EQ(url.SetUniStringAttribute(URL_USTR_PENDING_TEXT, u"x"), STATUS_OK);
  ASSERT_EQ(url.Record()->SetUrlAttribute(URL_URL_BASE, base), STATUS_OK);
  ASSERT_EQ(url.SetOtherAttribute(URL_PTR_SPARE_WORD, 77), STATUS_OK);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_NO_COOKIES), 1);
  EXPECT_EQ(Wide(url, URL_USTR_PENDING_TEXT), u"x\r\n");
  EXPECT_EQ(url.GetUrlAttribute(URL_URL_BASE).Record(), base.Record());
  EXPECT_EQ(url.GetOtherAttribute(URL_PTR_SPARE_WORD), 77u);
  // The name's own texts are not the resource's to set.
  ASSERT_EQ(url.SetStringAttribute(URL_STR_HOST, "elsewhere"), STATUS_OK);
  EXPECT_EQ(Narrow(url, URL_STR_HOST), "h");

  // A handle without a record gives the neutral value of each kind: 0, an empty text or an empty
  // URL.
  const UrlHandle empty;
  EXPECT_EQ(empty.GetIntAttribute(URL_INT_PORT), 0);
  EXPECT_EQ(Narrow(empty, URL_STR_NAME), "");
  EXPECT_TRUE(empty.GetUrlAttribute(URL_URL_BASE).IsEmpty());
  EXPECT_EQ(empty.GetOtherAttribute(URL_PTR_ID), 0u);
}

TEST_F(UrlAttributesTest, ATextNamedBeforeAnyLoadIsKeptForIt) {
  // The charset a referring element names reaches a URL nothing loaded yet.
  const UrlHandle url = Url("http://h/style.css");
  ASSERT_EQ(url.Record()->Resource(), nullptr);
  // A second handle on the same record, needed because the first is const. Reading through the
  // first one, and through a handle newly made from the name, shows that the text is kept by the
  // record and not by the handle.
  UrlHandle copy = url;
  ASSERT_EQ(copy.SetStringAttribute(URL_STR_LOAD_CHARSET, "koi8-r"), STATUS_OK);
  EXPECT_EQ(Narrow(url, URL_STR_LOAD_CHARSET), "koi8-r");
  EXPECT_EQ(Narrow(Url("http://h/style.css"), URL_STR_LOAD_CHARSET), "koi8-r");
  // The set gave the record a resource, but that must not make it look as if a load had begun.
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_NEVER);
  ASSERT_EQ(copy.SetStringAttribute(URL_STR_LOAD_CHARSET, ""), STATUS_OK);
  EXPECT_EQ(Narrow(url, URL_STR_LOAD_CHARSET), "");

  // Clearing what was never set makes nothing.
  UrlHandle other = Url("http://h/other.css");
  ASSERT_EQ(other.SetStringAttribute(URL_STR_LOAD_CHARSET, ""), STATUS_OK);
  EXPECT_EQ(other.Record()->Resource(), nullptr);

  UrlHandle fresh = Url("http://h/fresh.css");
  const uint64_t runs = SweepAllocationFailures([&fresh] {
    const Status set = fresh.SetStringAttribute(URL_STR_LOAD_CHARSET, "big5");
    EXPECT_TRUE(set == STATUS_OK || set == STATUS_NO_MEMORY);
    // Read without allocating: a failed set leaves no resource behind.
    const UrlAttributeRecord* resource = fresh.Record()->Resource();
    if (set == STATUS_NO_MEMORY) {
      // After a failure three states pass: no resource, a resource without the text, or one whose
      // text is empty. A partly stored charset does not.
      EXPECT_TRUE(!resource || !resource->GetStringAttribute(URL_STR_LOAD_CHARSET) ||
                  resource->GetStringAttribute(URL_STR_LOAD_CHARSET)->Length() == 0);
    } else {
      ASSERT_NE(resource, nullptr);
      EXPECT_STREQ(resource->GetStringAttribute(URL_STR_LOAD_CHARSET)->CStr(), "big5");
    }
    // Takes the resource away so that the next run starts without one and has to allocate it
    // again.
    fresh.Record()->SetResource(nullptr);
  });
  EXPECT_GT(runs, 1u);
}

// What a caller sets before any load (a form's method, a required address
// kind, an expected length) is kept by the resource it makes; were it
// dropped, the load that follows would go out as another request.
TEST_F(UrlAttributesTest, ValuesOfTheResourceSetBeforeAnyLoadAreKept) {
  const struct {
    int id;
    int32_t value;
  } ints[] = {{URL_INT_RANGES, 2}, {URL_INT_ADDRESS_KIND, 1}, {URL_INT_SECURITY_LEVEL, 3}, {URL_INT_DRM_WAIT, 30}};
  for (const auto& c : ints) {
    SCOPED_TRACE(c.id);
    // The id is part of the name, so each row gets a record of its own. With a shared name the
    // second row would find the first row's resource, and the check for none would fail.
    UrlHandle url = Url("http://h/int" + std::to_string(c.id));
    ASSERT_EQ(url.Record()->Resource(), nullptr);
    ASSERT_EQ(url.SetIntAttribute(c.id, c.value), STATUS_OK);
    EXPECT_EQ(url.GetIntAttribute(c.id), c.value);
    // Asks through a new handle made from the equal name, as a later load of the same URL would.
    EXPECT_EQ(Url("http://h/int" + std::to_string(c.id)).GetIntAttribute(c.id), c.value);
  }
  UrlHandle sized = Url("http://h/sized");
  ASSERT_EQ(sized.SetOtherAttribute(URL_PTR_CONTENT_SIZE, 5000), STATUS_OK);
  EXPECT_EQ(sized.GetOtherAttribute(URL_PTR_CONTENT_SIZE), 5000u);
  // A zero word on none changes nothing.
  UrlHandle zero = Url("http://h/zero");
  ASSERT_EQ(zero.SetOtherAttribute(URL_PTR_CONTENT_SIZE, 0), STATUS_OK);
  EXPECT_EQ(zero.Record()->Resource(), nullptr);

  // Without memory for the resource the set fails; it never answers OK for
  // a value it did not keep.
  UrlHandle fresh = Url("http://h/fresh");
  const uint64_t runs = SweepAllocationFailures([&fresh] {
    const Status set = fresh.SetIntAttribute(URL_INT_ADDRESS_KIND, 1);
    EXPECT_TRUE(set == STATUS_OK || set == STATUS_NO_MEMORY);
    // A failed set must read as 0. The getter hands back a plain integer, so the comparison needs
    // no text.
    EXPECT_EQ(fresh.GetIntAttribute(URL_INT_ADDRESS_KIND), set == STATUS_OK ? 1 : 0);
    fresh.Record()->SetResource(nullptr);
  });
  EXPECT_GE(runs, 1u);
}

TEST_F(UrlAttributesTest, FollowReadsTheEndOfTheRedirectChain) {
  const UrlHandle a = Url("http://h/a"), b = Url("http://h/b"), c = Url("https://h/c");
  // Without a redirect the two ways of asking differ: the final target is the URL itself, while
  // the followed redirect attribute is empty. The latter tells a caller that there was no redirect
  // at all.
  EXPECT_EQ(a.GetFinalTarget().Record(), a.Record());
  EXPECT_TRUE(a.GetUrlAttribute(URL_URL_REDIRECT, true).IsEmpty());
  Redirect(a, b);
  // The chain is a to b to c. The statuses differ, 301 on b and 200 on c, so the value read shows
  // which record answered. The last resource has an empty target, which ends the chain there.
  Redirect(b, c)->ints[URL_INT_HTTP_STATUS] = 301;
  Redirect(c, UrlHandle())->ints[URL_INT_HTTP_STATUS] = 200;
  EXPECT_EQ(a.GetFinalTarget().Record(), c.Record());
  // Without follow the attribute is the next step, b; with follow it is the end, c.
  EXPECT_EQ(a.GetUrlAttribute(URL_URL_REDIRECT).Record(), b.Record());
  EXPECT_EQ(a.GetUrlAttribute(URL_URL_REDIRECT, true).Record(), c.Record());
  EXPECT_EQ(a.GetIntAttribute(URL_INT_REAL_TYPE, true), URL_TYPE_HTTPS);
  EXPECT_EQ(a.GetIntAttribute(URL_INT_REAL_TYPE), URL_TYPE_HTTP);
  EXPECT_EQ(a.GetIntAttribute(URL_INT_HTTP_STATUS, true), 200);
  EXPECT_EQ(b.GetIntAttribute(URL_INT_HTTP_STATUS), 301);
  EXPECT_EQ(Narrow(a, URL_STR_NAME, true), "https://h/c");
  EXPECT_EQ(a.GetOtherAttribute(URL_PTR_ID, true), reinterpret_cast<uintptr_t>(c.Record()));
  // Set on the start of a chain, the code reaches its next step and its end.
  ASSERT_EQ(const_cast<UrlHandle&>(a).SetIntAttribute(URL_INT_SET_CONTENT_CODE, CONTENT_TEXT), STATUS_OK);
  // The URL the code was set on keeps its own code undetermined; the change shows on b and c
  // alone.
  EXPECT_EQ(a.GetIntAttribute(URL_INT_OWN_CODE), CONTENT_UNDETERMINED);
  EXPECT_EQ(b.GetIntAttribute(URL_INT_OWN_CODE), CONTENT_TEXT);
  EXPECT_EQ(c.GetIntAttribute(URL_INT_OWN_CODE), CONTENT_TEXT);
  EXPECT_EQ(c.GetIntAttribute(URL_INT_SET_CONTENT_CODE), 0);  // set only

  // A loop ends after the step limit instead of running for ever.
  const UrlHandle x = Url("http://h/x"), y = Url("http://h/y");
  Redirect(x, y);
  Redirect(y, x);
  const UrlRecord* end = x.GetFinalTarget().Record();
  // Which of the two the walk stops on depends on whether the step limit is odd or even, so either
  // is accepted.
  EXPECT_TRUE(end == x.Record() || end == y.Record());
  // The loop holds both records; break it so they can go.
  y.Record()->SetResource(nullptr);
}

TEST_F(UrlAttributesTest, OutOfMemoryInAnAttributeLeavesTheRecordAsItWas) {
  const UrlHandle url = Url("http://us:pw@h:81/a?q#f");
  // The resource is attached before the sweep, so the failures inside it fall on the texts and not
  // on making the resource.
  Own<UrlResourceExtras> extras = MakeOwn<UrlResourceExtras>();
  ASSERT_NE(extras, nullptr);
  url.Record()->SetResource(std::move(extras));
  const uint64_t runs = SweepAllocationFailures([&url] {
    UrlHandle copy = url;
    // Runs share one record, so the text of the previous run is still there. This replaces it and
    // does not append, which gives the run a known start; if it fails, there is nothing to
    // compare.
    if (copy.SetUniStringAttribute(URL_USTR_PENDING_TEXT, u"kept") != STATUS_OK) return;
    const Status set = copy.SetUniStringAttribute(URL_USTR_APPEND_TEXT, u"more");
    EXPECT_TRUE(set == STATUS_OK || set == STATUS_NO_MEMORY);
    // Read straight from the resource as a view: the copying getter would allocate and could fail
    // itself.
    const std::u16string_view pending(copy.Record()->Resource()->GetUniStringAttribute(URL_USTR_PENDING_TEXT)->CStr());
    EXPECT_TRUE(pending == (set == STATUS_OK ? u"kept\r\nmore\r\n" : u"kept\r\n"));
    ByteString name;
    // Building the display name allocates too. It either fails with STATUS_NO_MEMORY or gives the
    // whole name, without "us:pw" but with the port and the fragment.
    const Status built = copy.CopyStringAttribute(URL_STR_DISPLAY, &name);
    EXPECT_TRUE(built == STATUS_OK || built == STATUS_NO_MEMORY);
    if (built == STATUS_OK) {
      EXPECT_STREQ(name.CStr(), "http://h:81/a?q#f");
    }
  });
  EXPECT_GT(runs, 2u);
}

}  // namespace
