// The URL service calls through their DRUV_ functions in direct mode over a
// real core (core_window_fixture.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/resource/url_attribute_record.h"
#include "embed/calls/druv_call_services.h"
#include "embed/druv_calls_api.h"
#include "embed/window_control/embedded_window_control.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

// The suggested file name lives in a URL's HTTP record; this one also
// copies its texts out.
class CopyingHttpInfo final : public UrlAttributeRecord {
 public:
  const UniString* GetUniStringAttribute(int id) const override { return id == URL_USTR_FILE_NAME ? &name_ : nullptr; }
  // Other attributes are accepted and dropped with STATUS_OK, so code that sets them on this
  // record carries on.
  Status SetUniStringAttribute(int id, std::u16string_view text) override {
    if (id != URL_USTR_FILE_NAME) return STATUS_OK;
    return name_.Set(text.data(), static_cast<int>(text.size()));
  }
  Status CopyUniStringAttribute(int id, UniString* out) const override {
    // An attribute this record does not hold is copied out as no text, and that counts as success.
    if (id != URL_USTR_FILE_NAME) return out->Set(nullptr);
    return out->Set(name_.CStr(), name_.Length());
  }
  static Own<UrlAttributeRecord> Make(UrlRecord*) { return MakeOwn<CopyingHttpInfo>(); }

 private:
  UniString name_;
};

class ServiceCallsTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    // The factory is set once the base fixture is up and cleared before it goes down, so no later
    // test gets records of this class.
    SetUrlHttpInfoFactory(&CopyingHttpInfo::Make);
  }
  void TearDown() override {
    SetUrlHttpInfoFactory(nullptr);
    CoreWindowFixture::TearDown();
  }
};

TEST_F(ServiceCallsTest, AUrlsFileNameIsCutToTheBufferAndTerminated) {
  uni_char buffer[64];
  // A URL that never loaded has no name to suggest.
  EXPECT_EQ(DRUV_GetUrlAttribute(u"http://pages.test/dir/report.pdf", buffer, 64), 1);
  // Even with answer 1 the buffer is terminated, so a caller that ignores the answer reads an
  // empty text.
  EXPECT_EQ(buffer[0], 0);
  UrlHandle named = Url("http://pages.test/dir/report.pdf");
  // The name is kept in the URL's record, so the resource must exist before the attribute is set.
  // The call below gets the URL as text and has to arrive at this same record.
  ASSERT_NE(named.EnsureResource(), nullptr);
  ASSERT_EQ(named.SetUniStringAttribute(URL_USTR_FILE_NAME, u"r\u00e9port.pdf"), STATUS_OK);
  ASSERT_EQ(DRUV_GetUrlAttribute(u"http://pages.test/dir/report.pdf", buffer, 64), 0);
  const std::u16string whole(buffer);
  EXPECT_EQ(whole, u"r\u00e9port.pdf");
  uni_char short_buffer[4] = {u'x', u'x', u'x', u'x'};
  ASSERT_EQ(DRUV_GetUrlAttribute(u"http://pages.test/dir/report.pdf", short_buffer, 4), 0);
  EXPECT_EQ(std::u16string(short_buffer), whole.substr(0, 3));

  // A missing or empty URL, a null buffer and a size of 0 or less are all refused with -3.
  const struct {
    const uni_char* url;
    uni_char* buffer;
    intptr_t size;
    int32_t answer;
  } refusals[] = {{u"", buffer, 64, -3}, {nullptr, buffer, 64, -3}, {u"http://a/", nullptr, 64, -3},
                  {u"http://a/", buffer, 0, -3}, {u"http://a/", buffer, -1, -3}};
  for (const auto& row : refusals) EXPECT_EQ(DRUV_GetUrlAttribute(row.url, row.buffer, row.size), row.answer);
}

TEST_F(ServiceCallsTest, OutOfMemoryWhileResolvingTheUrlAnswersMinusOne) {
  // This handle is held through the whole sweep, so the URL and its name are still there for each
  // pass to find.
  UrlHandle named = Url("http://pages.test/other/name.txt");
  ASSERT_NE(named.EnsureResource(), nullptr);
  ASSERT_EQ(named.SetUniStringAttribute(URL_USTR_FILE_NAME, u"name.txt"), STATUS_OK);
  const size_t before = CoreAllocator::BytesInUse();
  SweepAllocationFailures([&] {
    uni_char buffer[32];
    const int32_t answer = DRUV_GetUrlAttribute(u"http://pages.test/other/name.txt", buffer, 32);
    // Both directions are checked: a failed allocation must give -1, not an empty name or answer
    // 1, and a pass without one must succeed.
    EXPECT_EQ(answer, CoreAllocator::InjectedFailureHit() ? -1 : 0);
  });
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  // The handle is let go first, so that the purge runs without this test holding the URL.
  named = UrlHandle();
  EXPECT_EQ(DRUV_PurgeUrlCache(), 0);
}

// Keeps each answer in order, so a question answered twice shows as a second entry and not as an
// overwritten value.
class CountingReply : public WindowQuestionReply {
 public:
  void OnQuestionAnswered(int32_t answer) override { answers.push_back(answer); }
  std::vector<int32_t> answers;
};

TEST_F(ServiceCallsTest, AConfirmationIsAnsweredOnceByItsRequestAndStaleOnesAreIgnored) {
  EmbeddedWindowControl* control = Control(window_);
  ASSERT_NE(control, nullptr);
  CountingReply reply;
  // Flag 0 becomes answer 2, and a flag other than 0 becomes 1, as the 7 shows.
  const struct {
    intptr_t flag;
    int32_t answer;
  } rows[] = {{1, 1}, {0, 2}, {7, 1}};
  for (const auto& row : rows) {
    host_calls_.clear();
    reply.answers.clear();
    control->UiListener()->AskInsecureForm(u"Send it anyway?", &reply);
    ASSERT_EQ(host_calls_.size(), 1u);
    ASSERT_EQ(host_calls_[0].code, 26);
    // Word 0 of the code 26 message is the request, which the host must hand back with its answer.
    void* request = reinterpret_cast<void*>(host_calls_[0].first_words[0]);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(DRUV_AnswerMessageBox(request, row.flag), 0);
    // The repeated answer also returns 0, so the host cannot tell it was ignored; the single entry
    // in reply.answers shows it.
    EXPECT_EQ(DRUV_AnswerMessageBox(request, row.flag), 0);  // already answered
    EXPECT_EQ(reply.answers, std::vector<int32_t>{row.answer}) << row.flag;
  }
  // Neither a pointer that is no request nor a null one reaches the reply, which still holds the
  // one answer of the last row.
  int made_up = 0;
  EXPECT_EQ(DRUV_AnswerMessageBox(&made_up, 1), 0);
  EXPECT_EQ(DRUV_AnswerMessageBox(nullptr, 1), 0);
  EXPECT_EQ(reply.answers.size(), 1u);
}

}  // namespace

namespace {

class RecordingDrmStore final : public DruvLocalDrmStore {
 public:
  // The file and type arrive as views, so they are copied into strings to be compared after the
  // call.
  bool Store(std::u16string_view file, std::string_view mime_type, bool force) override {
    files.emplace_back(file);
    types.emplace_back(mime_type);
    forced.push_back(force);
    return true;
  }
  std::vector<std::u16string> files;
  std::vector<std::string> types;
  std::vector<bool> forced;
};

TEST_F(ServiceCallsTest, HandingOffAFileStoresItAsDrmContentWithItsTypeAndFlag) {
  // With no store registered the content cannot be handed on, and the call answers 1.
  EXPECT_EQ(DRUV_HandOffContent("\\My Documents\\a.dcf", "http://a/", "application/vnd.oma.drm.content", 0), 1);
  RecordingDrmStore store;
  DruvSetLocalDrmStore(&store);
  // The path comes in as UTF-8 and reaches the store as UTF-16: the bytes c3 a9 turn into the one
  // unit 00e9. The last argument becomes the force flag.
  EXPECT_EQ(DRUV_HandOffContent("\\My Documents\\r\xc3\xa9sum\xc3\xa9.dm", "http://a/", "application/vnd.oma.drm.message", 1), 0);
  // The second and third arguments may be null; a missing type reaches the store as an empty one.
  EXPECT_EQ(DRUV_HandOffContent("\\x.dcf", nullptr, nullptr, 0), 0);
  // The store is a local object, so it is unregistered before the test can return.
  DruvSetLocalDrmStore(nullptr);
  ASSERT_EQ(store.files.size(), 2u);
  EXPECT_EQ(store.files[0], u"\\My Documents\\r\u00e9sum\u00e9.dm");
  EXPECT_EQ(store.types[0], "application/vnd.oma.drm.message");
  EXPECT_TRUE(store.forced[0]);
  EXPECT_EQ(store.files[1], u"\\x.dcf");
  EXPECT_EQ(store.types[1], "");
  EXPECT_FALSE(store.forced[1]);
}

}  // namespace
