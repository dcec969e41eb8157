/*
 * Checks the per-URL HTTP record and its helpers: headers, redirects, links, body text, mail
 * fields and login challenges. Most tests go through a URL handle, whose numbered attributes are
 * forwarded to the record made for its resource, and compare what was set with what is read back.
 * Others build a record on the stack, to control its lifetime or to start each allocation-failure
 * run afresh. The fixture installs the record factory and the shared scratch buffers before the
 * first record is asked for, and drops its URL before removing them.
 */
#include "core/net/http_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/records/byte_array.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/net/mime_header_set.h"
#include "core/net/post_part.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// The buffer is sized by GetLength alone, so comparing the end pointer with that size checks that
// the measuring and the writing pass agree to the byte.
std::string Written(const MimeHeaderSet& set) {
  std::string text(set.GetLength(), '\0');
  char* end = set.Write(text.data());
  EXPECT_EQ(static_cast<size_t>(end - text.data()), text.size());
  return text;
}

// A missing text reads as "(null)", so a failed comparison tells it apart from an empty one.
std::string Text(const ByteString* text) { return text ? std::string(text->CStr()) : "(null)"; }

// The block needs its closing blank line, as the callers give it. A parse error is reported but
// the list is still returned, and the caller owns it.
Own<NameValueList> Headers(const char* block) {
  Own<NameValueList> list = MakeOwn<NameValueList>(NV_TABLE_HEADER_NAMES);
  EXPECT_EQ(list->Parse(block, NV_PARSE_HEADER_BLOCK), STATUS_OK);
  return list;
}

// The record as the URL layer reaches it: through a resource of a real URL.
class HttpInfoTest : public UrlModuleFixture {
 protected:
  // The base fixture comes first, because Url needs its facade. The factory has to be installed
  // before Info asks the resource for its record, since the cast there must find a UrlHttpInfo. A
  // failed assertion here keeps the test body from running.
  void SetUp() override {
    UrlModuleFixture::SetUp();
    CoreScratchBuffers::SetShared(scratch_.get());
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
    url_ = Url("http://h.example/dir/page");
    info_ = Info(url_);
    ASSERT_NE(info_, nullptr);
  }
  // Teardown runs in reverse: the handle goes while the module still stands, and the base fixture
  // comes last. The shared scratch pointer is cleared before the member that owns the buffers is
  // destroyed.
  void TearDown() override {
    url_ = UrlHandle();
    SetUrlHttpInfoFactory(nullptr);
    CoreScratchBuffers::SetShared(nullptr);
    UrlModuleFixture::TearDown();
  }

  UrlHandle Url(const char* name) {
    UrlHandle url;
    EXPECT_EQ(facade_->GetUrlNarrow(&url, name), STATUS_OK);
    return url;
  }
  // Gives null both when no resource can be made and when its record is of another type.
  static UrlHttpInfo* Info(const UrlHandle& url) {
    UrlResource* resource = url.EnsureResource();
    return resource ? dynamic_cast<UrlHttpInfo*>(resource->EnsureHttpInfo()) : nullptr;
  }
  // The string passed in starts empty, so this does not suit URL_STR_HEADER, which expects a
  // header name in it.
  std::string Narrow(int id) {
    ByteString out;
    EXPECT_EQ(url_.CopyStringAttribute(id, &out), STATUS_OK);
    return out.CStr();
  }
  // Adds through pointer attribute 18, as the URL layer forwards it.
  void AddHeader(const char* name, const char* value) {
    // The attribute word is the address of this local, so it is good only during the call. The
    // status is OK for refused headers too; whether one was taken shows only in RequestHeaders.
    UrlRequestHeader header{name, value};
    EXPECT_EQ(url_.SetOtherAttribute(URL_PTR_ADD_HEADER, reinterpret_cast<uintptr_t>(&header)), STATUS_OK);
  }
  // No header set and an empty set both read as "".
  std::string RequestHeaders() { return info_->RequestHeaders() ? Written(*info_->RequestHeaders()) : ""; }

  std::unique_ptr<CoreScratchBuffers> scratch_ = std::make_unique<CoreScratchBuffers>();
  UrlHandle url_;
  // Borrowed from the resource behind url_, not owned here.
  UrlHttpInfo* info_ = nullptr;
};

TEST_F(HttpInfoTest, IntegerAttributesKeepTheirWidthsAndFlags) {
  // A new record: flags 66 and 75 set, no refresh, status 0.
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_EXPIRY_CHECK), 1);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_ACCEPT_ENCODING), 1);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_REFRESH_DELAY), -1);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_HTTP_STATUS), 0);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_RAW), 0);

  // The rows run in order on one record, so earlier values stay in place for later rows. Stored
  // values are cut to their field: 70000 - 65536 = 4464, 65940 - 65536 = 404, and 0x19 keeps only
  // 9.
  const struct {
    int id;
    int32_t value;
    int32_t read;
  } cases[] = {
      {URL_INT_RAW, 5, 1},
      {URL_INT_MUST_REVALIDATE, 1, 1},
      {URL_INT_EXPIRY_CHECK, 0, 0},
      {URL_INT_UNCOUNTED, 2, 0},  // only the lowest bit counts
      {URL_INT_UNCOUNTED, 3, 1},
      {URL_INT_METHOD, 0x19, 9},  // low 4 bits
      {URL_INT_CORRECTED_AGE, 86400, 86400},
      {URL_INT_RANGE_START, 1 << 20, 1 << 20},
      {URL_INT_REFRESH_DELAY, 70000, 4464},  // signed 16 bits
      {URL_INT_REFRESH_DELAY, -1, -1},
      {URL_INT_HTTP_STATUS, 65536 + 404, 404},  // unsigned 16 bits
      {URL_INT_REDIRECT_COUNT, 3, 3},
      {URL_INT_GENERATION, 5, 0},  // not settable
      {59, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Setting reports OK even when the value is cut or ignored, as for the generation and for 59,
    // so the read after it is the real check.
    ASSERT_EQ(url_.SetIntAttribute(c.id, c.value), STATUS_OK);
    EXPECT_EQ(url_.GetIntAttribute(c.id), c.read);
  }
  // The method field is the low four bits of the flag word only.
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_RAW), 1);
  EXPECT_EQ(info_->Flags() & HTTP_INFO_METHOD_MASK, 9u);
}

// A new record has attribute 75 set although no redirect was counted. Once a count is stored the
// flag follows it: 0 clears it, 2 sets it again.
TEST_F(HttpInfoTest, TheRedirectCountDrivesAttribute75AndTheStatusMarksRedirects) {
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_REDIRECT_COUNT, 0), STATUS_OK);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_ACCEPT_ENCODING), 0);
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_REDIRECT_COUNT, 2), STATUS_OK);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_ACCEPT_ENCODING), 1);

  const struct {
    int status;
    int redirect;
  } statuses[] = {{300, 1}, {301, 1}, {302, 1}, {303, 1}, {307, 1}, {200, 0}, {304, 0}, {305, 0}, {308, 0}};
  // One record takes all the statuses in turn. 200 straight after 307 must read 0, so each new
  // status has to clear the mark as well as set it.
  for (const auto& c : statuses) {
    ASSERT_EQ(url_.SetIntAttribute(URL_INT_HTTP_STATUS, c.status), STATUS_OK);
    EXPECT_EQ(url_.GetIntAttribute(URL_INT_IS_REDIRECT), c.redirect) << c.status;
  }
}

TEST_F(HttpInfoTest, TheGenerationIsItsLowThreeBitsAndOnlyTheSameNumberIsCurrent) {
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CURRENT_GENERATION), 1);  // made in generation 0
  g_core.AdvanceGeneration();
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CURRENT_GENERATION), 0);

  while (g_core.Generation() < 10) g_core.AdvanceGeneration();
  // A second record for the same URL, built here so that it takes its generation at 10, whereas
  // the fixture's record was made at 0.
  UrlHttpInfo late(url_.Record());
  EXPECT_EQ(late.GetIntAttribute(URL_INT_GENERATION), 2);  // 10 & 7
  EXPECT_EQ(late.GetIntAttribute(URL_INT_CURRENT_GENERATION), 0);  // 10 is above 7
}

TEST_F(HttpInfoTest, ScriptHeadersAreRefusedByNameAndByLineBreaks) {
  // The rows cover reserved names in mixed case, names with a space or control character, empty
  // names or values, and values with line breaks. Written out, "1\r\nHost: x" would end its own
  // line and start a second header.
  const struct {
    const char* name;
    const char* value;
  } refused[] = {
      {"Host", "evil.example"}, {"referer", "http://x/"},  {"Cookie", "a=1"},
      {"Proxy-Authorization", "Basic eA=="}, {"Range", "bytes=0-9"}, {"X A", "1"},
      {"X-B", "1\r\nHost: x"},  {"X-C", "1\n"},             {"", "1"},
      {"X-D", ""},              {"X-\x01", "1"},             {"Content-Length", "3"},
  };
  // All rows go in before the one check, so a single accepted header would make the text
  // non-empty.
  for (const auto& c : refused) AddHeader(c.name, c.value);
  EXPECT_EQ(RequestHeaders(), "");

  AddHeader("X-A", "1");
  EXPECT_EQ(RequestHeaders(), "X-A: 1\r\n");
  // A search request may ask for a range.
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_METHOD, HTTP_METHOD_SEARCH), STATUS_OK);
  // Range was refused above; only the method has changed since. The name is written with the
  // caller's spelling.
  AddHeader("range", "bytes=0-9");
  EXPECT_EQ(RequestHeaders(), "X-A: 1\r\nrange: bytes=0-9\r\n");
}

// Only the content type leaves the body element; its disposition stays. If both types were kept,
// the element and the request headers could name different ones.
TEST_F(HttpInfoTest, AScriptsContentTypeReplacesTheBodyElementsOwn) {
  Own<PostPartBase> body = MakeOwn<PostPartBase>();
  ASSERT_EQ(body->SetContentType("text/plain"), STATUS_OK);
  ASSERT_EQ(body->SetContentDisposition("form-data"), STATUS_OK);
  // Ownership moves to the record, so the element is reached through BodyElement from here on.
  info_->SetBodyElement(std::move(body));
  AddHeader("content-type", "application/json");
  EXPECT_EQ(Written(info_->BodyElement()->Headers()), "Content-Disposition: form-data\r\n");
  EXPECT_EQ(RequestHeaders(), "content-type: application/json\r\n");
}

TEST_F(HttpInfoTest, TheHeaderBlockJoinsNamesakesExceptSetCookieAndRegroupsTheList) {
  EXPECT_EQ(Narrow(URL_STR_HEADER_BLOCK), "");  // no response list
  info_->SetResponseHeaders(Headers("X-A: 1\r\nSet-Cookie: a=1\r\nServer: s\r\nx-a: 2\r\nSet-Cookie: b=2\r\n"
                                    "Set-Cookie: c=3\r\nVary:\r\n\r\n"));
  // Namesakes match without regard to case and are joined at the place and in the spelling of the
  // first, so "1" and "2" become "X-A: 1, 2". Set-Cookie stays on separate lines because a
  // cookie's text may itself contain commas. An empty value still gets its line.
  EXPECT_EQ(Narrow(URL_STR_HEADER_BLOCK),
            "X-A: 1, 2\r\nSet-Cookie: a=1\r\nServer: s\r\nSet-Cookie: b=2\r\nSet-Cookie: c=3\r\nVary: \r\n\r\n");
  std::vector<std::string> order;
  const NameValueList* list = info_->ResponseHeaders();
  // Building the block reorders the list itself: the second x-a moves up behind the first, while
  // both keep their own items and values. Code that relies on list positions must allow for this
  // after a read of the block.
  for (const NameValueItem* item = list->First(); item; item = list->Next(item)) order.emplace_back(item->Value());
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "a=1", "s", "b=2", "c=3", ""}));
  // Read again from the regrouped list: the same text.
  EXPECT_EQ(Text(url_.Record()->Resource()->GetStringAttribute(URL_STR_HEADER_BLOCK)),
            "X-A: 1, 2\r\nSet-Cookie: a=1\r\nServer: s\r\nSet-Cookie: b=2\r\nSet-Cookie: c=3\r\nVary: \r\n\r\n");

  const struct {
    const char* name;
    const char* value;
  } lookups[] = {{"server", "s"}, {"X-A", "1"}, {"set-cookie", "a=1"}, {"Missing", ""}, {"", ""}};
  for (const auto& c : lookups) {
    // One string serves both ways: the name goes in and the value replaces it. The lookup takes
    // the first match and does not join, so X-A gives "1" rather than "1, 2". An unknown or empty
    // name leaves an empty string.
    ByteString name_and_value;
    ASSERT_EQ(name_and_value.Set(c.name), STATUS_OK);
    ASSERT_EQ(url_.CopyStringAttribute(URL_STR_HEADER, &name_and_value), STATUS_OK);
    EXPECT_STREQ(name_and_value.CStr(), c.value) << c.name;
  }
}

TEST_F(HttpInfoTest, NarrowTextsStoreWhatTheirRulesKeep) {
  // The limit is inclusive: HTTP_MAX_LOCATION characters are kept, one more is not. The long row
  // follows the longest allowed one, so reading "" also shows that the earlier location was
  // dropped and the text was not shortened.
  const std::string long_location(HTTP_MAX_LOCATION + 1, 'a');
  const std::string longest(HTTP_MAX_LOCATION, 'b');
  const struct {
    int id;
    std::string value;
    std::string read;
  } cases[] = {
      {URL_STR_LOCATION, longest, longest},
      {URL_STR_LOCATION, long_location, ""},
      {URL_STR_FIRST_TOKEN, "  Blue; media=screen", "Blue"},
      {URL_STR_FIRST_TOKEN, "a,b", "a"},
      {URL_STR_ETAG, "\"x\"", "\"x\""},
      {URL_STR_REASON, "Not Found", "Not Found"},
      {URL_STR_BODY_TYPE, "text/plain", "text/plain"},
      {URL_STR_DATE, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(url_.SetStringAttribute(c.id, c.value), STATUS_OK);
    EXPECT_EQ(Narrow(c.id), c.read);
  }
}

TEST_F(HttpInfoTest, LastModifiedIsReadAsADate) {
  // The time is in seconds since 1970. The date comes first, so the zeros after it show that
  // unreadable and empty texts replace the stored time.
  const struct {
    const char* text;
    uintptr_t seconds;
  } cases[] = {{"Sun, 06 Nov 1994 08:49:37 GMT", 784111777}, {"no date", 0}, {"", 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(url_.SetStringAttribute(URL_STR_LAST_MODIFIED, c.text), STATUS_OK);
    EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_LAST_MODIFIED), c.seconds) << c.text;
  }
}

TEST_F(HttpInfoTest, ALocationIsResolvedOnceWithItsFragmentAndTheRangeCarriedOver) {
  // An empty fragment, as in "next#", counts as none. Each new text must also displace the target
  // made from the row before.
  const struct {
    const char* location;
    const char* anchor;  // null: none
  } cases[] = {{"next#", nullptr}, {"next#top", "top"}, {"/other", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    ASSERT_EQ(url_.SetStringAttribute(URL_STR_REDIRECT_CHOSEN, c.location), STATUS_OK);
    const UrlHandle target = url_.GetUrlAttribute(URL_URL_REDIRECT);
    ASSERT_FALSE(target.IsEmpty());
    EXPECT_EQ(target.GetAnchor() ? std::string(target.GetAnchor()) : "(none)", c.anchor ? c.anchor : "(none)");
  }
  // Resolved against the URL; 51 now names the target.
  EXPECT_EQ(Narrow(URL_STR_REDIRECT_CHOSEN), "http://h.example/other");

  // The range start is set before the target is read, because it is handed on when the location
  // text is turned into a URL. "part" resolves against /dir/page to /dir/part.
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_RANGE_START, 5000), STATUS_OK);
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_REDIRECT_CHOSEN, "part"), STATUS_OK);
  const UrlHandle target = url_.GetUrlAttribute(URL_URL_REDIRECT);
  EXPECT_EQ(target.GetIntAttribute(URL_INT_RANGE_START), 5000);
  EXPECT_EQ(Narrow(URL_STR_REDIRECT_CHOSEN), "http://h.example/dir/part");

  // Suppressed: no target, though one is kept.
  info_->SetFlags(HTTP_INFO_REDIRECT_SUPPRESSED, true);
  EXPECT_TRUE(url_.GetUrlAttribute(URL_URL_REDIRECT).IsEmpty());
  info_->SetFlags(HTTP_INFO_REDIRECT_SUPPRESSED, false);
  // Suppression only hides the target: the same record is back once the flag is cleared.
  EXPECT_EQ(url_.GetUrlAttribute(URL_URL_REDIRECT).Record(), target.Record());
  // Setting the target directly, and clearing it.
  const UrlHandle other = Url("http://o.example/");
  ASSERT_EQ(url_.EnsureResource()->SetUrlAttribute(URL_URL_REDIRECT, other), STATUS_OK);
  EXPECT_EQ(url_.GetUrlAttribute(URL_URL_REDIRECT).Record(), other.Record());
  // An empty handle clears the target, and the earlier location text does not bring one back.
  ASSERT_EQ(url_.EnsureResource()->SetUrlAttribute(URL_URL_REDIRECT, UrlHandle()), STATUS_OK);
  EXPECT_TRUE(url_.GetUrlAttribute(URL_URL_REDIRECT).IsEmpty());
}

TEST_F(HttpInfoTest, AContentLocationOnAnotherServerIsForgotten) {
  // The same server means the same scheme, host and port, so port 81 and https are both turned
  // away. The text of a refused location reads empty too, while a kept one reads as it was given,
  // not resolved.
  const struct {
    const char* text;
    const char* resolved;  // empty: none
  } cases[] = {
      {"copy.html", "http://h.example/dir/copy.html"},
      {"http://h.example/x", "http://h.example/x"},
      {"http://h.example:81/x", ""},
      {"https://h.example/x", ""},
      {"http://other.example/x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(url_.SetStringAttribute(URL_STR_CONTENT_LOCATION, c.text), STATUS_OK);
    ByteString name;
    ASSERT_EQ(url_.GetUrlAttribute(URL_URL_CONTENT_LOCATION).BuildName(URL_STR_NAME, false, &name), STATUS_OK);
    EXPECT_STREQ(name.CStr(), c.resolved);
    EXPECT_EQ(Narrow(URL_STR_CONTENT_LOCATION), *c.resolved ? c.text : "");
  }
  // A trusted document may name any server.
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_TRUSTED, 1), STATUS_OK);
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_CONTENT_LOCATION, "http://other.example/x"), STATUS_OK);
  EXPECT_FALSE(url_.GetUrlAttribute(URL_URL_CONTENT_LOCATION).IsEmpty());
}

TEST(HttpLinkRecordTest, TheTargetInAngleBracketsAndTheParametersAfterIt) {
  // Without a closing bracket the rest of the text is the target; without an opening one there is
  // no target and parameters start at once. Quotes around a parameter value are removed.
  const struct {
    const char* value;
    const char* target;
    std::vector<std::pair<std::string, std::string>> parameters;
  } cases[] = {
      {"<http://a/s.css>; rel=stylesheet", "http://a/s.css", {{"rel", "stylesheet"}}},
      {"<s.css>;rel=\"alternate stylesheet\"; title=x", "s.css", {{"rel", "alternate stylesheet"}, {"title", "x"}}},
      {"<no-end", "no-end", {}},
      {"<a>", "a", {}},
      {"rel=next", "", {{"rel", "next"}}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    HttpLinkRecord link;
    ASSERT_EQ(link.SetFromText(c.value), STATUS_OK);
    EXPECT_STREQ(link.Value().CStr(), c.value);
    EXPECT_STREQ(link.Target().CStr(), c.target);
    std::vector<std::pair<std::string, std::string>> parameters;
    for (const NameValueItem* item = link.Parameters().First(); item; item = link.Parameters().Next(item)) {
      parameters.emplace_back(item->Name(), item->Value());
    }
    EXPECT_EQ(parameters, c.parameters);

    // A link can also be rebuilt from its stored parts; target and parameter count must match
    // those of the parsed one.
    HttpLinkRecord restored;
    ASSERT_EQ(restored.SetFromStored(c.value, c.target, link.Parameters()), STATUS_OK);
    EXPECT_STREQ(restored.Target().CStr(), c.target);
    EXPECT_EQ(restored.Parameters().GetCount(), link.Parameters().GetCount());
  }
}

TEST_F(HttpInfoTest, LinksAreKeptInOrderAndTheFirstIsPointer19) {
  // With no links the attribute word is 0, which reads as a null pointer. Otherwise it is the
  // address of the first record, and NextLink leads on in the order of adding.
  EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_LINKS), 0u);
  ASSERT_EQ(info_->AddLink("<a.css>; rel=stylesheet"), STATUS_OK);
  ASSERT_EQ(info_->AddLink("<b>; rel=next"), STATUS_OK);
  const auto* first = reinterpret_cast<const HttpLinkRecord*>(url_.GetOtherAttribute(URL_PTR_LINKS));
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->Target().CStr(), "a.css");
  ASSERT_NE(first->NextLink(), nullptr);
  EXPECT_STREQ(first->NextLink()->Target().CStr(), "b");
}

// The wipe observer is a plain function and cannot carry state, so it finds its log here. Null
// turns logging off.
std::vector<std::string>* g_wiped = nullptr;

// Looks at the bytes as they are when the observer is called: "zeros:" and the size if all are 0,
// otherwise "dirty".
void NoteWipe(const uint8_t* data, size_t size) {
  if (!g_wiped) return;
  bool zero = true;
  for (size_t i = 0; i < size; ++i) zero = zero && data[i] == 0;
  g_wiped->push_back(zero ? "zeros:" + std::to_string(size) : "dirty");
}

// Three wipes are expected: the first text when the second replaces it, the second when a body
// element takes its place, and "k=v" when the record is destroyed. Text and element exclude each
// other, so setting "k=v" also drops the element.
TEST(HttpInfoBodyTest, BodyTextIsWipedWhenReplacedAndWhenTheRecordGoes) {
  std::vector<std::string> wiped;
  g_wiped = &wiped;
  SetByteWipeObserver(&NoteWipe);
  {
    UrlHttpInfo info(nullptr);
    ASSERT_EQ(info.SetBodyText("user=a&password=secret"), STATUS_OK);
    ASSERT_EQ(info.SetBodyText("password=2"), STATUS_OK);
    EXPECT_EQ(wiped.size(), 1u);
    EXPECT_STREQ(info.BodyText().CStr(), "password=2");
    // A body element in its place frees the text, wiped.
    info.SetBodyElement(MakeOwn<PostPartBase>());
    EXPECT_EQ(wiped.size(), 2u);
    ASSERT_EQ(info.SetBodyText("k=v"), STATUS_OK);
    EXPECT_EQ(info.BodyElement(), nullptr);
  }
  // The observer is removed only after the inner scope has destroyed the record, or the third wipe
  // would go unseen. The global is cleared because the log is a local of this test.
  SetByteWipeObserver(nullptr);
  g_wiped = nullptr;
  ASSERT_EQ(wiped.size(), 3u);
  // rfind with position 0 tests for the prefix only; the wiped sizes are not compared.
  for (const std::string& entry : wiped) EXPECT_EQ(entry.rfind("zeros:", 0), 0u) << entry;
}

TEST_F(HttpInfoTest, ReferrerAndPinnedUrlsAreKept) {
  const UrlHandle referrer = Url("http://r.example/from");
  ASSERT_EQ(url_.EnsureResource()->SetUrlAttribute(URL_URL_REFERRER, referrer), STATUS_OK);
  EXPECT_EQ(url_.GetUrlAttribute(URL_URL_REFERRER).Record(), referrer.Record());
  UrlRecord* pinned = nullptr;
  {
    // The handle lives only in this block, so afterwards the record depends on the pin. The raw
    // pointer read below is valid only if that pin holds.
    const UrlHandle held = Url("http://p.example/held");
    pinned = held.Record();
    ASSERT_EQ(url_.EnsureResource()->SetUrlAttribute(URL_URL_PINNED, held), STATUS_OK);
  }
  // No handle names it any more; the pin keeps it.
  EXPECT_EQ(url_.GetUrlAttribute(URL_URL_PINNED).Record(), pinned);
  EXPECT_GT(pinned->Uses(), 0);
}

// A form posted to its own address names itself as its referrer.
TEST_F(HttpInfoTest, AUrlThatIsItsOwnReferrerGoesWithItsLastHandle) {
  UrlTable& table = UrlModule::Current()->Service()->Table();
  const int32_t before = table.Count();
  {
    // If the record held a counted reference to itself, its use count could not fall to zero and
    // its table entry would stay. The count after this block must therefore be back at its
    // starting value.
    UrlHandle self = Url("http://s.example/form#part");
    ASSERT_EQ(table.Count(), before + 1);
    ASSERT_EQ(self.EnsureResource()->SetUrlAttribute(URL_URL_REFERRER, self), STATUS_OK);
    EXPECT_EQ(self.GetUrlAttribute(URL_URL_REFERRER).Record(), self.Record());
    ByteString name;
    // The fragment belongs to the handle, not to the record's name, so "#part" is missing from the
    // text.
    ASSERT_EQ(self.GetUrlAttribute(URL_URL_REFERRER).CopyStringAttribute(URL_STR_NAME, &name),
              STATUS_OK);
    EXPECT_EQ(Text(&name), "http://s.example/form");
  }
  EXPECT_EQ(table.Count(), before);
}

TEST(UrlMailtoInfoTest, ItsThreeTextsAndTheBodyElementItOwns) {
  UrlMailtoInfo info;
  const struct {
    int id;
    const char* text;
  } cases[] = {{URL_STR_MAIL_SUBJECT, "Hello"}, {URL_STR_MAIL_BODY, "Line"}, {URL_STR_MAIL_67, "cc"}};
  // All three texts are set before any is read, so two ids sharing one slot would show up.
  for (const auto& c : cases) ASSERT_EQ(info.SetStringAttribute(c.id, c.text), STATUS_OK);
  for (const auto& c : cases) EXPECT_EQ(Text(info.GetStringAttribute(c.id)), c.text);
  // An id this type does not hold gives null rather than an empty text.
  EXPECT_EQ(info.GetStringAttribute(URL_STR_DATE), nullptr);
  Own<PostPartBase> element = MakeOwn<PostPartBase>();
  PostPartBase* raw = element.get();
  // The element is passed as a bare word and the record becomes its owner, hence release(). Its
  // address was saved in raw beforehand for the comparison below.
  ASSERT_EQ(info.SetOtherAttribute(URL_PTR_MAIL_BODY, reinterpret_cast<uintptr_t>(element.release())), STATUS_OK);
  uintptr_t word = 0;
  info.GetOtherAttribute(URL_PTR_MAIL_BODY, &word);
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(raw));
  // Replacing it deletes the first (the sanitizer sees a leak otherwise).
  ASSERT_EQ(info.SetOtherAttribute(URL_PTR_MAIL_BODY, 0), STATUS_OK);
}

// Release only counts and does not delete, so the port can live on the stack. The count stops at
// 0.
class CountedPort final : public HttpAuthPortRecord {
 public:
  void AddRef() noexcept override { ++count; }
  void Release() noexcept override {
    if (count > 0) --count;
  }
  int count = 0;
};

TEST(HttpAuthChallengeTest, HoldsItsPortRecordUntilReleased) {
  // Declared before info and therefore destroyed after it, so the port is still there when the
  // record lets go of its challenge.
  CountedPort port;
  UrlHttpInfo info(nullptr);
  ASSERT_TRUE(info.EnsureAuthChallenge());
  HttpAuthChallenge* challenge = info.AuthChallenge();
  challenge->SetServer(nullptr, &port, 7, 9);
  EXPECT_EQ(port.count, 1);
  ASSERT_NE(challenge->EnsureParameters(), nullptr);
  EXPECT_TRUE(challenge->Parameters()->IsVariant());
  challenge->Release();
  // A second release finds nothing left to give back; the parameters are gone as well.
  challenge->Release();
  EXPECT_EQ(port.count, 0);
  EXPECT_EQ(challenge->Parameters(), nullptr);
  // A released challenge can be filled again, and EnsureAuthChallenge keeps the existing object
  // instead of making a new one.
  challenge->SetServer(nullptr, &port, 1, 2);
  EXPECT_EQ(challenge->FirstWord(), 1);
  EXPECT_TRUE(info.EnsureAuthChallenge());
  EXPECT_EQ(info.AuthChallenge(), challenge);
}

TEST_F(HttpInfoTest, NoAllocationFailureLeavesAHalfAddedHeaderOrABrokenBlock) {
  // The body runs once per sweep step and must cope with a failure at any allocation, so each step
  // accepts success or STATUS_NO_MEMORY. A new record each time keeps one run from affecting the
  // next.
  const uint64_t runs = SweepAllocationFailures([&] {
    UrlHttpInfo info(url_.Record());
    const Status added = info.AddRequestHeader("X-A", "1");
    EXPECT_TRUE(added.IsOk() || added == STATUS_NO_MEMORY);
    if (added.IsOk()) {
      EXPECT_EQ(Written(*info.RequestHeaders()), "X-A: 1\r\n");
    } else if (info.RequestHeaders()) {
      // After a failed add a header set may exist, but its measured length must still match what
      // it writes.
      EXPECT_EQ(info.RequestHeaders()->GetLength(), Written(*info.RequestHeaders()).size());
    }
    Own<NameValueList> list = MakeOwn<NameValueList>(NV_TABLE_HEADER_NAMES);
    // Failures while preparing the list are not the subject here, so the run just ends.
    if (!list || !list->Parse("A: 1\r\nB: 2\r\na: 3\r\n\r\n", NV_PARSE_HEADER_BLOCK).IsOk()) return;
    info.SetResponseHeaders(std::move(list));
    ByteString block;
    const Status built = info.CopyStringAttribute(URL_STR_HEADER_BLOCK, &block);
    EXPECT_TRUE(built.IsOk() || built == STATUS_NO_MEMORY);
    if (built.IsOk()) {
      EXPECT_STREQ(block.CStr(), "A: 1, 3\r\nB: 2\r\n\r\n");
    }
    // Checked whether or not the block was built: a failure halfway through regrouping must not
    // lose any of the three items.
    EXPECT_EQ(info.ResponseHeaders()->GetCount(), 3);
  });
  EXPECT_GT(runs, 3u);
}

TEST_F(HttpInfoTest, ARedirectTargetThatCannotBeMadeIsMadeOnALaterRead) {
  const uint64_t runs = SweepAllocationFailures([&] {
    UrlHandle url;
    if (!facade_->GetUrlNarrow(&url, "http://h.example/sweep").IsOk() || url.IsEmpty()) return;
    UrlHttpInfo info(url.Record());
    if (!info.SetStringAttribute(URL_STR_REDIRECT_CHOSEN, "/next#part").IsOk()) {
      // When the text could not be stored, no target may appear.
      EXPECT_TRUE(info.GetUrlAttribute(URL_URL_REDIRECT).IsEmpty());
      return;
    }
    const UrlHandle target = info.GetUrlAttribute(URL_URL_REDIRECT);
    if (target.IsEmpty()) {
      // The text stays for the next read.
      EXPECT_FALSE(info.GetStringAttribute(URL_STR_REDIRECT_CHOSEN)->IsEmpty());
      return;
    }
    EXPECT_STREQ(target.GetAnchor(), "part");
  });
  // Guards against a sweep that ends at once and so proves nothing.
  EXPECT_GT(runs, 2u);
  // Reads succeed once memory is there again.
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_REDIRECT_CHOSEN, "/next#part"), STATUS_OK);
  EXPECT_STREQ(url_.GetUrlAttribute(URL_URL_REDIRECT).GetAnchor(), "part");
}

}  // namespace
