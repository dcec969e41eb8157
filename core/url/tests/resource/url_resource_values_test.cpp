/*
 * Checks values that a URL answers from more than one place: its record, the stored content, the
 * table of visited links, and the HTTP and mail records. Each test plugs in the doubles it needs
 * through global setters, and the fixture unplugs them. The body doubles count how many of them
 * are alive, which shows who owns a body after a set has succeeded or failed.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/time/current_time.h"
#include "core/url/resource/url_request_body.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/visited/visited_links.h"

namespace {

// Counts itself in and out through a counter of the test, which therefore has to outlive every
// element.
class BodyDouble : public UrlBodyElement {
 public:
  explicit BodyDouble(int* alive) : alive_(alive) { ++*alive_; }
  ~BodyDouble() override { --*alive_; }

 private:
  int* alive_;
};

// The HTTP record keeping the bodies it is given.
class BodyInfoDouble final : public UrlAttributeRecord, public UrlRequestBodyHolder {
 public:
  Status SetRequestBody(std::string_view text, bool new_data, bool includes_headers) override {
    body = text;
    // Bit 0 is new_data and bit 1 is includes_headers, so a call with false and true leaves 2.
    flags = (new_data ? 1 : 0) | (includes_headers ? 2 : 0);
    return STATUS_OK;
  }
  Status SetRequestBodyElement(Own<UrlBodyElement> part, bool new_data) override {
    // The record owns the element from here on, and one it held before is destroyed.
    element = std::move(part);
    flags = new_data ? 1 : 0;
    return STATUS_OK;
  }
  static Own<UrlAttributeRecord> Make(UrlRecord*) { return MakeOwn<BodyInfoDouble>(); }

  std::string body;
  // -1 means that no body was set, as 0 is a valid combination.
  int flags = -1;
  Own<UrlBodyElement> element;
};

// The mail record: three texts and the body element as pointer 23.
class MailtoDouble final : public UrlAttributeRecord, public UrlMailBodyHolder {
 public:
  const ByteString* GetStringAttribute(int id) const override { return Text(id); }
  Status CopyStringAttribute(int id, ByteString* out) const override {
    const ByteString* text = Text(id);
    // For an id outside the mail texts, the caller's string is cleared rather than left with old
    // text.
    return text ? out->Set(text->CStr(), text->Length()) : out->Set(nullptr);
  }
  Status SetStringAttribute(int id, std::string_view text) override {
    const ByteString* held = Text(id);
    // The setter shares the const lookup with the getters; casting the const away is allowed
    // because the texts are members of this non-const object. Other ids are accepted and dropped.
    return held ? const_cast<ByteString*>(held)->Set(text.data(), static_cast<int>(text.size())) : STATUS_OK;
  }
  void GetOtherAttribute(int id, uintptr_t* word) const override {
    if (id == URL_PTR_MAIL_BODY) *word = reinterpret_cast<uintptr_t>(body.get());
  }
  Status SetMailBodyElement(Own<UrlBodyElement> element) override {
    body = std::move(element);
    return STATUS_OK;
  }
  static Own<UrlAttributeRecord> Make(UrlRecord*) { return MakeOwn<MailtoDouble>(); }

 private:
  const ByteString* Text(int id) const {
    // The id less that of the subject is the index, so the subject is 0. This holds only while the
    // ids from subject to body span no more than the three texts.
    return id >= URL_STR_MAIL_SUBJECT && id <= URL_STR_MAIL_BODY ? &texts_[id - URL_STR_MAIL_SUBJECT] : nullptr;
  }
  ByteString texts_[3];
  Own<UrlBodyElement> body;
};

class UrlResourceValuesTest : public UrlLoadFixture {
 protected:
  void TearDown() override {
    SetUrlHttpInfoFactory(nullptr);
    SetUrlMailtoInfoFactory(nullptr);
    // The table is a local of the test and is already gone, so the pointer must be dropped before
    // the base fixture lets go of its URLs.
    SetUrlVisitedLinks(nullptr);
    UrlLoadFixture::TearDown();
  }
  std::string Narrow(const UrlHandle& url, int id) {
    ByteString text;
    EXPECT_EQ(url.CopyStringAttribute(id, &text), STATUS_OK);
    return text.CStr();
  }
  std::u16string Wide(const UrlHandle& url, int id) {
    UniString text;
    EXPECT_EQ(url.CopyUniStringAttribute(id, &text), STATUS_OK);
    return text.CStr();
  }
};

TEST_F(UrlResourceValuesTest, TheIdAndTheIdentityBelongToTheRecord) {
  SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  url_ = Url("http://h/a");
  const uintptr_t record = url_.GetOtherAttribute(URL_PTR_ID);
  // The id is the record's address. The int attribute keeps only its lower 32 bits, so the full
  // word is cut the same way before comparing.
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_ID), static_cast<int32_t>(record));
  ASSERT_EQ(url_.EnsureResource()->FollowRedirect(&service_, "/b"), STATUS_OK);
  const UrlHandle target = url_.GetUrlAttribute(URL_URL_REDIRECT);
  // The second argument follows the redirect, and the answer is the id of the target's record.
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_ID, true), static_cast<int32_t>(reinterpret_cast<uintptr_t>(target.Record())));
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_UA_IDENTITY), 0);
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_UA_IDENTITY, 3), STATUS_OK);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_UA_IDENTITY), 3);
  // The same address leads to the same record, so a new handle sees the identity set through the
  // old one.
  EXPECT_EQ(Url("http://h/a").GetIntAttribute(URL_INT_UA_IDENTITY), 3);
}

// The stored content's code is asked first, and the record's own answers when there is no content
// or its code is undetermined.
TEST_F(UrlResourceValuesTest, TheStoredDatasCodeWinsOverTheRecordsOwn) {
  url_ = Url("data:text/html,x");
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_TEXT), STATUS_OK);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_TEXT);
  // No RunDue is needed before the next check: starting a data: URL already sets the code from its
  // header, replacing CONTENT_TEXT.
  ASSERT_EQ(Start(url_), 1);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_HTML);
  CacheContent* content = url_.EnsureResource()->Content();
  // Changed on the content alone, so the two places now disagree and the content's code is the one
  // answered.
  content->SetContentCode(CONTENT_CSS);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_CSS);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_OWN_CODE), CONTENT_HTML);
  // A set through the handle writes both places, which agree again.
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_XML), STATUS_OK);
  EXPECT_EQ(content->ContentCode(), CONTENT_XML);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_OWN_CODE), CONTENT_XML);
  // Undetermined data leaves the answer to the record.
  content->SetContentCode(CONTENT_UNDETERMINED);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_XML);
}

// The anchors share the page's record. Without follow, "other" counts as visited because the page
// was; with follow, its own anchor is looked up, was never visited, and gives 0.
TEST_F(UrlResourceValuesTest, FollowAsksThatTheAnchorWasVisitedToo) {
  VisitedLinks visited;
  // Two different times, so that the answer tells which visit it came from.
  const int64_t page_time = 1000, anchor_time = 2000;
  UrlHandle page = Url("http://u:p@h/page");
  UrlHandle seen;
  ASSERT_EQ(seen.CopyWithAnchor(page, "seen"), STATUS_OK);
  UrlHandle other;
  ASSERT_EQ(other.CopyWithAnchor(page, "other"), STATUS_OK);
  ASSERT_EQ(page.MarkVisited(&visited, page_time), STATUS_OK);
  ASSERT_EQ(visited.MarkUrl(seen, anchor_time), STATUS_OK);
  const struct {
    const UrlHandle* url;
    bool store;
    bool follow;
    int32_t visited;
    int64_t time;
  } cases[] = {
      // The visit to the anchor was a visit to the page too.
      {&page, true, false, 1, anchor_time}, {&page, true, true, 1, anchor_time},
      {&seen, true, true, 1, anchor_time},  {&other, true, false, 1, 0},
      {&other, true, true, 0, 0},
      // Without a store the record still holds the page's last visit.
      {&other, false, true, 1, anchor_time}, {&seen, false, true, 1, anchor_time},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.url->GetAnchor() ? c.url->GetAnchor() : "page") << " store " << c.store
                                    << " follow " << c.follow);
    SetUrlVisitedLinks(c.store ? &visited : nullptr);
    EXPECT_EQ(c.url->GetIntAttribute(URL_INT_VISITED, c.follow), c.visited);
    // The time is asked without a follow argument, which is why the two "other" rows with a store
    // both expect 0.
    EXPECT_EQ(c.url->GetOtherAttribute(URL_PTR_VISITED_TIME), static_cast<uintptr_t>(c.time));
  }
  SetUrlVisitedLinks(&visited);
  EXPECT_EQ(Url("http://h/never").GetIntAttribute(URL_INT_VISITED, true), 0);
}

TEST_F(UrlResourceValuesTest, TheDataSizesAndTheLoadTime) {
  url_ = Url("http://h/sizes");
  EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_LOADED_BYTES), 0u);
  ASSERT_EQ(Start(url_), 1);
  // Time passes between start and finish, so a load time equal to the present one was not taken at
  // the start.
  clock_.Advance(5000);
  LoaderDouble* loader = LoaderDouble::made.back();
  loader->bytes = "abcdef";
  loader->OnDataReady();
  loader->Post(MSG_NODE_FINISHED);
  RunDue();
  EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_LOAD_TIME), static_cast<uintptr_t>(GetCurrentTimeSeconds()));
  EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_LOADED_BYTES), 6u);
  EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_RECEIVED_BYTES), 6u);
  url_.EnsureResource()->Content()->Empty();
  // Emptying the content takes the loaded bytes to 0, while the 6 received bytes stay counted.
  EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_LOADED_BYTES), 0u);
  EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_RECEIVED_BYTES), 6u);
  // 5 << 32 has no bits in the lower half, so a size cut to 32 bits would read as 0. Where words
  // have 32 bits, a value with the top bit set is used instead.
  const uintptr_t large = sizeof(uintptr_t) == 8 ? uintptr_t{5} << 32 : 0xfffffff0u;
  ASSERT_EQ(url_.SetOtherAttribute(URL_PTR_CONTENT_SIZE, large), STATUS_OK);
  EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_CONTENT_SIZE), large);
}

TEST_F(UrlResourceValuesTest, FileNamesAndTexts) {
  SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  UrlHandle page = Url("http://h/dir/report.pdf?x=1");
  // The last part of the path without the query. A path that ends in a slash has no such part and
  // gives an empty name.
  EXPECT_EQ(Narrow(page, URL_STR_FILE_NAME), "report.pdf");
  EXPECT_EQ(Narrow(Url("http://h/dir/"), URL_STR_FILE_NAME), "");
  ASSERT_NE(page.EnsureResource(), nullptr);
  EXPECT_EQ(Narrow(page, URL_STR_FILE_NAME), "report.pdf");
  ASSERT_EQ(page.SetUniStringAttribute(URL_USTR_FILE_NAME, u"R\u00e9sum\u00e9.pdf"), STATUS_OK);
  // A name that was set wins over the one in the address, and the narrow read gives it as UTF-8:
  // U+00E9 becomes C3 A9.
  EXPECT_EQ(Narrow(page, URL_STR_FILE_NAME), "R\xc3\xa9sum\xc3\xa9.pdf");

  EXPECT_EQ(Wide(page, URL_USTR_DATA_FILE), u"");
  ASSERT_EQ(page.SetUniStringAttribute(URL_USTR_CACHE_FILE, u"\\cache\\opr0001.tmp"), STATUS_OK);
  ASSERT_EQ(page.SetUniStringAttribute(URL_USTR_SECURITY_TEXT, u"TLS 1.0"), STATUS_OK);
  EXPECT_EQ(Wide(page, URL_USTR_CACHE_FILE), u"\\cache\\opr0001.tmp");
  // An http URL has no data file of its own, so the answer was empty until the cache file was set.
  EXPECT_EQ(Wide(page, URL_USTR_DATA_FILE), u"\\cache\\opr0001.tmp");
  EXPECT_EQ(Wide(page, URL_USTR_SECURITY_TEXT), u"TLS 1.0");
  UrlHandle file = Url("file:///My%20Documents/a.txt");
  // Taken from the address, with %20 decoded to a space and the slashes turned into backslashes.
  EXPECT_EQ(Wide(file, URL_USTR_DATA_FILE), u"\\My Documents\\a.txt");
  ASSERT_EQ(file.EnsureResource()->SetUniStringAttribute(URL_USTR_CACHE_FILE, u"\\cache\\x"), STATUS_OK);
  // For a file: URL the file itself stays the answer, even when a cache file has been set.
  EXPECT_EQ(Wide(file, URL_USTR_DATA_FILE), u"\\My Documents\\a.txt");
}

TEST_F(UrlResourceValuesTest, MailFieldsLiveInTheMailRecord) {
  url_ = Url("mailto:a@example.com");
  ASSERT_NE(url_.EnsureResource(), nullptr);
  int alive = 0;
  // Without the mail layer the fields are dropped and the body goes.
  EXPECT_EQ(url_.SetStringAttribute(URL_STR_MAIL_SUBJECT, "Hello"), STATUS_OK);
  EXPECT_EQ(Narrow(url_, URL_STR_MAIL_SUBJECT), "");
  // Unlike the texts, a body that nobody can hold is reported. The element was handed over with
  // the call, so it is destroyed all the same.
  EXPECT_EQ(url_.SetMailBodyElement(MakeOwn<BodyDouble>(&alive)), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(alive, 0);

  // The resource exists already, so the mail record is made when the first field is set and not
  // together with the resource.
  SetUrlMailtoInfoFactory(&MailtoDouble::Make);
  for (int id : {URL_STR_MAIL_SUBJECT, URL_STR_MAIL_67, URL_STR_MAIL_BODY}) {
    SCOPED_TRACE(id);
    const std::string text = "text " + std::to_string(id);
    ASSERT_EQ(url_.SetStringAttribute(id, text), STATUS_OK);
    EXPECT_EQ(Narrow(url_, id), text);
  }
  Own<BodyDouble> body = MakeOwn<BodyDouble>(&alive);
  // Noted before the move, which leaves body empty.
  const uintptr_t address = reinterpret_cast<uintptr_t>(body.get());
  ASSERT_EQ(url_.SetMailBodyElement(std::move(body)), STATUS_OK);
  EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_MAIL_BODY), address);
  EXPECT_EQ(alive, 1);
  // This was the last handle, so the record goes, and with it the mail record and the body it
  // owns.
  url_ = UrlHandle();
  EXPECT_EQ(alive, 0);
}

TEST_F(UrlResourceValuesTest, RequestBodiesGoToTheHttpRecord) {
  int alive = 0;
  url_ = Url("http://h/post");
  // An int attribute set without a factory is dropped with STATUS_OK, but a request body is
  // refused, and so is one for an empty handle.
  EXPECT_EQ(url_.SetRequestBody("a=1", true, false), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(UrlHandle().SetRequestBody("a=1", true, false), STATUS_NOT_SUPPORTED);
  SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  // Here an HTTP record can be made, but it is not one that takes bodies.
  EXPECT_EQ(url_.SetRequestBodyElement(MakeOwn<BodyDouble>(&alive), false), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(alive, 0);

  SetUrlHttpInfoFactory(&BodyInfoDouble::Make);
  // A new address, because url_ may already have a record from the former factory.
  UrlHandle post = Url("http://h/form");
  ASSERT_EQ(post.SetRequestBody("Content-Type: text/plain\r\n\r\nq=x", false, true), STATUS_OK);
  auto* info = static_cast<BodyInfoDouble*>(post.EnsureResource()->HttpInfo());
  EXPECT_EQ(info->body, "Content-Type: text/plain\r\n\r\nq=x");
  EXPECT_EQ(info->flags, 2);
  ASSERT_EQ(post.SetRequestBodyElement(MakeOwn<BodyDouble>(&alive), true), STATUS_OK);
  // Each set replaces the flags: 2 from the text with headers becomes 1 for a new element.
  EXPECT_EQ(info->flags, 1);
  EXPECT_EQ(alive, 1);
  // Frees the record with its element, so info must not be used after this.
  post = UrlHandle();
  EXPECT_EQ(alive, 0);

  int n = 0;
  SweepAllocationFailures([&]() -> Status {
    UrlHandle url;
    RETURN_IF_ERROR(service_.MakeUrlNarrow(&url, nullptr, "http://h/sweep" + std::to_string(n++), false));
    RETURN_IF_ERROR(url.SetRequestBodyElement(MakeOwn<BodyDouble>(&alive), true));
    return url.SetRequestBody("x", true, false);
  });
  // Wherever a run failed, the element was destroyed by whoever held it at that moment.
  EXPECT_EQ(alive, 0);
  // A body that could not be made is a failure of memory, not a body.
  EXPECT_EQ(Url("http://h/null").SetRequestBodyElement(Own<UrlBodyElement>(), true), STATUS_NO_MEMORY);
  // The empty element is noticed before the missing mail record is, so the answer is not
  // STATUS_NOT_SUPPORTED.
  EXPECT_EQ(url_.SetMailBodyElement(Own<UrlBodyElement>()), STATUS_NO_MEMORY);
}

}  // namespace
