/*
 * Checks where UrlResource puts each attribute: in itself, in the URL's record, or in an HTTP
 * record that a replaceable factory makes on demand. The fixture makes one URL on a real service
 * and attaches a resource by hand, so a test can write through the handle and read from the
 * resource or record behind it, or the other way round. A map-backed HTTP record counts its
 * creations, which shows when and how often the resource asks for one.
 */
#include "core/url/resource/url_resource.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/service/url_service.h"

namespace {

// Stands for the network layer's HTTP record: keeps what it is given.
class HttpInfoDouble final : public UrlAttributeRecord {
 public:
  // Static, because the factory is a plain function that has no fixture to write to. SetUp resets
  // the count for each test.
  static int made;
  static UrlRecord* made_for;
  std::map<int, int32_t> ints;
  std::map<int, uintptr_t> words;
  UrlHandle url;

  // An id that was never set reads as 0, so a test that must tell "unset" from "set to 0" looks
  // into the map.
  int32_t GetIntAttribute(int id) const override { return ints.count(id) ? ints.at(id) : 0; }
  Status SetIntAttribute(int id, int32_t value) override {
    ints[id] = value;
    return STATUS_OK;
  }
  void GetOtherAttribute(int id, uintptr_t* word) const override {
    // An unknown id leaves the word as it was; the caller has to give it a starting value.
    if (words.count(id)) *word = words.at(id);
  }
  Status SetOtherAttribute(int id, uintptr_t word) override {
    words[id] = word;
    return STATUS_OK;
  }
  // Only the referrer is kept. Setting another URL attribute answers OK and drops it.
  UrlHandle GetUrlAttribute(int id) const override { return id == URL_URL_REFERRER ? url : UrlHandle(); }
  Status SetUrlAttribute(int id, const UrlHandle& to) override {
    if (id == URL_URL_REFERRER) url = to;
    return STATUS_OK;
  }
};
int HttpInfoDouble::made = 0;
UrlRecord* HttpInfoDouble::made_for = nullptr;

Own<UrlAttributeRecord> MakeHttpInfo(UrlRecord* record) {
  ++HttpInfoDouble::made;
  HttpInfoDouble::made_for = record;
  return MakeOwn<HttpInfoDouble>();
}

// Plays a factory that runs out of memory, which is a different case from having no factory at
// all.
Own<UrlAttributeRecord> MakeNoHttpInfo(UrlRecord* /*record*/) { return nullptr; }

class UrlResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HttpInfoDouble::made = 0;
    ASSERT_EQ(service_.Init(), STATUS_OK);
    ASSERT_EQ(service_.MakeUrlNarrow(&url_, nullptr, "http://h/a", false), STATUS_OK);
    Own<UrlResource> resource = MakeOwn<UrlResource>(url_.Record());
    ASSERT_NE(resource, nullptr);
    // The plain pointer is taken before the move; from then on the record owns the resource.
    resource_ = resource.get();
    url_.Record()->SetResource(std::move(resource));
  }
  // The factory is global and would otherwise reach into the next test.
  void TearDown() override { SetUrlHttpInfoFactory(nullptr); }

  // A text that nobody holds still copies with STATUS_OK and comes out empty.
  std::string Narrow(int id) {
    ByteString text;
    EXPECT_EQ(url_.CopyStringAttribute(id, &text), STATUS_OK);
    return text.CStr();
  }

  UrlService service_;
  UrlHandle url_;
  UrlResource* resource_ = nullptr;
};

TEST_F(UrlResourceTest, TheResourceKeepsItsOwnValues) {
  // These two values are not zero on a new resource, so they are read before anything is set.
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_RANGES), 1);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_ADDRESS_KIND), 3);
  const int flags[] = {URL_INT_RECHECK,        URL_INT_PROTECTED,       URL_INT_MIME_PART,    URL_INT_HEADERS_REPORTED,
                       URL_INT_RESUME,         URL_INT_VALIDATING,      URL_INT_EXPANSION_PROBE,
                       URL_INT_KEEP_HEADERS,   URL_INT_DRM_MESSAGE,     URL_INT_UNATTENDED};
  for (int id : flags) {
    // Any value but 0 counts as set: 5 goes in and 1 comes out. The inner loop sees to it that no
    // other flag changes with it.
    ASSERT_EQ(url_.SetIntAttribute(id, 5), STATUS_OK);
    for (int other : flags) EXPECT_EQ(url_.GetIntAttribute(other), other == id ? 1 : 0) << id << " / " << other;
    ASSERT_EQ(url_.SetIntAttribute(id, 0), STATUS_OK);
  }
  // Set and read differ where a value does not fit: 0x13 is 16 + 3, and the security level keeps
  // only the 3.
  const struct {
    int id, set, read;
  } values[] = {{URL_INT_CACHE_KIND, 6, 6},      {URL_INT_RANGES, 0, 0},    {URL_INT_SECURITY_LEVEL, 0x13, 3},
                {URL_INT_DRM_WAIT, 30, 30},       {URL_INT_ADDRESS_KIND, 1, 1}};
  for (const auto& v : values) {
    ASSERT_EQ(url_.SetIntAttribute(v.id, v.set), STATUS_OK);
    EXPECT_EQ(url_.GetIntAttribute(v.id), v.read) << v.id;
  }

  const int texts[] = {URL_STR_CHARSET_MODE, URL_STR_AGE,          URL_STR_META_CACHE_CONTROL, URL_STR_CACHE_CONTROL,
                       URL_STR_EXPIRES,      URL_STR_PRAGMA,       URL_STR_CHARSET,            URL_STR_CONTENT_TYPE,
                       URL_STR_MIME_TYPE,    URL_STR_LOAD_CHARSET, URL_STR_DRM_BOUNDARY};
  for (int id : texts) ASSERT_EQ(url_.SetStringAttribute(id, "v" + std::to_string(id)), STATUS_OK);
  // Read back only after all have been written, so that two ids sharing one place would show.
  for (int id : texts) EXPECT_EQ(Narrow(id), "v" + std::to_string(id));
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_STORED_TIME, "Jan 3"), STATUS_OK);
  EXPECT_EQ(Narrow(URL_STR_STORED_TIME), "Jan 3");
  ASSERT_NE(resource_->GetStringAttribute(URL_STR_CHARSET), nullptr);
  // The texts were built from the id, so "v35" says that URL_STR_CHARSET is 35.
  EXPECT_STREQ(resource_->GetStringAttribute(URL_STR_CHARSET)->CStr(), "v35");
  // Not a text anyone keeps.
  ASSERT_EQ(url_.SetStringAttribute(38, "x"), STATUS_OK);
  EXPECT_EQ(Narrow(38), "");
}

// Written on the resource, read on the record. The content code arrives there as URL_INT_OWN_CODE.
TEST_F(UrlResourceTest, CodeLoadStateAndResendSetOnTheResourceGoToTheRecord) {
  ASSERT_EQ(resource_->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_TEXT), STATUS_OK);
  ASSERT_EQ(resource_->SetIntAttribute(URL_INT_LOAD_STATE, 2), STATUS_OK);
  ASSERT_EQ(resource_->SetIntAttribute(URL_INT_RESEND_BODY, 1), STATUS_OK);
  EXPECT_EQ(url_.Record()->GetIntAttribute(URL_INT_OWN_CODE), CONTENT_TEXT);
  EXPECT_EQ(url_.Record()->GetIntAttribute(URL_INT_LOAD_STATE), 2);
  EXPECT_EQ(url_.Record()->GetIntAttribute(URL_INT_RESEND_BODY), 1);
  // The resource answers for the load state as well, with the value that went to the record.
  EXPECT_EQ(resource_->GetIntAttribute(URL_INT_LOAD_STATE), 2);
}

TEST_F(UrlResourceTest, HttpValuesWaitForTheNetworkLayersRecord) {
  UrlHandle referrer;
  ASSERT_EQ(service_.MakeUrlNarrow(&referrer, nullptr, "http://r/", false), STATUS_OK);
  // No factory yet: nothing holds them, and nothing fails.
  EXPECT_EQ(resource_->EnsureHttpInfo(), nullptr);
  // Without a factory the set answers OK and the value is lost, as the reads below show.
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_HTTP_STATUS, 404), STATUS_OK);
  ASSERT_EQ(url_.Record()->SetUrlAttribute(URL_URL_REFERRER, referrer), STATUS_OK);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_HTTP_STATUS), 0);
  EXPECT_TRUE(url_.GetUrlAttribute(URL_URL_REFERRER).IsEmpty());

  SetUrlHttpInfoFactory(MakeNoHttpInfo);
  // With a factory that gives nothing, the same call fails. The failure is not remembered: the
  // next factory is asked again.
  EXPECT_EQ(url_.SetIntAttribute(URL_INT_HTTP_STATUS, 404), STATUS_NO_MEMORY);

  SetUrlHttpInfoFactory(MakeHttpInfo);
  for (int id = URL_INT_MUST_REVALIDATE; id <= URL_INT_CURRENT_GENERATION; ++id) {
    // Ten times the id gives each attribute its own value, so a mix-up between two ids would be
    // noticed.
    ASSERT_EQ(url_.SetIntAttribute(id, id * 10), STATUS_OK);
  }
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_GENERATION, 3), STATUS_OK);
  ASSERT_EQ(url_.Record()->SetUrlAttribute(URL_URL_REFERRER, referrer), STATUS_OK);
  ASSERT_EQ(url_.SetOtherAttribute(URL_PTR_EXPIRY, 1234), STATUS_OK);
  // All the sets above shared one record, made on the first of them.
  EXPECT_EQ(HttpInfoDouble::made, 1);
  EXPECT_EQ(HttpInfoDouble::made_for, url_.Record());
  EXPECT_EQ(resource_->EnsureHttpInfo(), resource_->HttpInfo());
  for (int id = URL_INT_MUST_REVALIDATE; id <= URL_INT_CURRENT_GENERATION; ++id) {
    EXPECT_EQ(url_.GetIntAttribute(id), id * 10) << id;
  }
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_GENERATION), 3);
  EXPECT_EQ(url_.GetUrlAttribute(URL_URL_REFERRER).Record(), referrer.Record());
  EXPECT_EQ(url_.GetOtherAttribute(URL_PTR_EXPIRY), 1234u);
  // The resource's own values stay with it.
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_RANGES, 2), STATUS_OK);
  // The map is asked for its count, since the getter would answer 0 for a missing id too.
  EXPECT_EQ(static_cast<HttpInfoDouble*>(resource_->HttpInfo())->ints.count(URL_INT_RANGES), 0u);
}

TEST_F(UrlResourceTest, SettersThatRunOutOfMemoryKeepTheOldValue) {
  ASSERT_EQ(url_.SetStringAttribute(URL_STR_CHARSET, "old"), STATUS_OK);
  const uint64_t runs = SweepAllocationFailures([this] {
    // A new resource for each run, so that the parts made on first use are allocated again and can
    // fail again. It works on url_'s record without being attached to it.
    UrlResource resource(url_.Record());
    // Without a first value there is nothing to keep, so the run ends here.
    if (resource.SetStringAttribute(URL_STR_MIME_TYPE, "text/old") != STATUS_OK) return;
    const Status text = resource.SetStringAttribute(URL_STR_MIME_TYPE, "text/new");
    EXPECT_STREQ(resource.GetStringAttribute(URL_STR_MIME_TYPE)->CStr(), text == STATUS_OK ? "text/new" : "text/old");
    // The extras and the stored-time record are made on first use.
    const Status word = resource.SetOtherAttribute(URL_PTR_SPARE_WORD, 9);
    // Starts at 0 because the getter need not write when there is no word to give.
    uintptr_t read = 0;
    resource.GetOtherAttribute(URL_PTR_SPARE_WORD, &read);
    EXPECT_EQ(read, word == STATUS_OK ? 9u : 0u);
    const Status stored = resource.SetStringAttribute(URL_STR_STORED_TIME, "Jan 3");
    const ByteString* time = resource.GetStringAttribute(URL_STR_STORED_TIME);
    if (stored == STATUS_OK) {
      EXPECT_STREQ(time->CStr(), "Jan 3");
    } else {
      EXPECT_EQ(stored, STATUS_NO_MEMORY);
      // The failure can come before the stored-time record exists or while its text is set, so
      // both no text and an empty one are right.
      EXPECT_TRUE(time == nullptr || time->Length() == 0);
    }
  });
  EXPECT_GT(runs, 3u);
  // The sweep's resources kept their texts to themselves; the attached one still has its value.
  EXPECT_EQ(Narrow(URL_STR_CHARSET), "old");
}

}  // namespace
