/*
 * Feeds messages to MimeMessageProcess in pieces and checks how it splits them into a header block
 * and a body. The fixture installs MakePartDouble as the part maker; the process calls it once the
 * header is known, and the PartDouble it makes then receives the body. The maker is a plain
 * function pointer, so maker and part report through the global g_log, which points at the
 * fixture's log_ while a test runs. The other tests cover Finish without a body, errors that stay,
 * and the settings parts take from the message URL.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/core_fixture.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/mime_message_process.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_service.h"

namespace {

struct PartLog {
  std::string header;
  MimeMessageSettings settings;
  std::string body;
  int displays = 0;
  int finishes = 0;
  Status feed_result = STATUS_OK;
};
// Dereferenced without a check by the maker and by PartDouble, so parts may be made and fed only
// between the fixture's SetUp and TearDown.
PartLog* g_log = nullptr;

class PartDouble final : public MimeMessagePart {
 public:
  Status Feed(const uint8_t* data, size_t size) override {
    g_log->body.append(reinterpret_cast<const char*>(data), size);
    // The bytes are logged before the result is returned, so a feed that fails still shows in the
    // body.
    return g_log->feed_result;
  }
  Status Finish() override {
    ++g_log->finishes;
    return STATUS_OK;
  }
  Status Display() override {
    ++g_log->displays;
    return STATUS_OK;
  }
};

Status MakePartDouble(std::string_view header, const MimeMessageSettings& settings, const UrlHandle&,
                      Own<MimeMessagePart>* out) {
  g_log->header.assign(header);
  g_log->settings = settings;
  *out = MakeOwn<PartDouble>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

class UrlMimeMessageProcessTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(service_.Init(), STATUS_OK);
    g_log = &log_;
    SetMimeMessagePartMaker(&MakePartDouble);
  }
  void TearDown() override {
    // The maker goes before the log pointer, so there is no moment when a part could be made while
    // g_log is null.
    SetMimeMessagePartMaker(nullptr);
    g_log = nullptr;
    CoreFixture::TearDown();
  }
  UrlHandle Url(const char* name) {
    UrlHandle url;
    EXPECT_EQ(service_.MakeUrlNarrow(&url, nullptr, name, false), STATUS_OK);
    return url;
  }
  Status Feed(MimeMessageProcess& process, std::string_view text) {
    return process.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

  UrlService service_;
  PartLog log_;
};

TEST_F(UrlMimeMessageProcessTest, TheHeaderBlockEndsAtItsEmptyLineHoweverTheDataArrives) {
  // The header keeps the line ending of its last line, while the empty line itself belongs to
  // neither side. Either CRLF or a bare LF makes an empty line, even after a line that ended the
  // other way. A line holding a space or an extra CR is not empty and stays in the header.
  const struct {
    const char* message;
    const char* header;
    const char* body;
  } cases[] = {
      {"Subject: a\r\nContent-Type: text/plain\r\n\r\nbody\r\n\r\nmore", "Subject: a\r\nContent-Type: text/plain\r\n",
       "body\r\n\r\nmore"},
      {"Subject: b\n\nbody", "Subject: b\n", "body"},
      {"Subject: c\r\n\nbody", "Subject: c\r\n", "body"},
      {"\r\nno headers", "", "no headers"},
      {"X: 1\r\n \r\n\r\nfolded blank", "X: 1\r\n \r\n", "folded blank"},
      {"X: \r\r\n\r\nbody", "X: \r\r\n", "body"},
  };
  for (const auto& c : cases) {
    const std::string message = c.message;
    // Each piece size from one byte to the whole message is tried, so the empty line gets cut at
    // different places. "Subject: b\n\nbody" has 16 bytes; in pieces of 11 the first piece ends
    // between the two newlines.
    for (size_t chunk = 1; chunk <= message.size(); ++chunk) {
      SCOPED_TRACE(testing::Message() << c.message << " in pieces of " << chunk);
      // Assigning a fresh log keeps the address of log_, so g_log stays valid.
      log_ = PartLog();
      MimeMessageProcess process{UrlHandle(), MimeMessageSettings()};
      for (size_t at = 0; at < message.size(); at += chunk) {
        ASSERT_EQ(Feed(process, std::string_view(message).substr(at, chunk)), STATUS_OK);
      }
      EXPECT_TRUE(process.HasPart());
      EXPECT_EQ(log_.header, c.header);
      EXPECT_EQ(log_.body, c.body);
      // How often the part is displayed may vary with the piece size, so only a lower bound is
      // checked.
      EXPECT_GE(log_.displays, 1);
      ASSERT_EQ(process.Finish(), STATUS_OK);
      EXPECT_EQ(log_.finishes, 1);
    }
  }
}

TEST_F(UrlMimeMessageProcessTest, AMessageWithoutAnEmptyLineIsAllHeader) {
  MimeMessageProcess process{UrlHandle(), MimeMessageSettings()};
  // The last CR could be the first half of a line ending, so the header is still open and no part
  // exists until Finish, which then hands over the CR as it came.
  ASSERT_EQ(Feed(process, "Subject: only\r\nFrom: x\r"), STATUS_OK);
  EXPECT_FALSE(process.HasPart());
  const int displays = log_.displays;
  ASSERT_EQ(process.Finish(), STATUS_OK);
  EXPECT_EQ(log_.header, "Subject: only\r\nFrom: x\r");
  EXPECT_EQ(log_.body, "");
  EXPECT_EQ(log_.finishes, 1);
  EXPECT_EQ(log_.displays, displays + 1);
  EXPECT_EQ(Feed(process, "late"), STATUS_NOT_ALLOWED);
}

TEST_F(UrlMimeMessageProcessTest, AnOverlongHeaderBlockOrAMissingMakerStopsTheMessage) {
  {
    MimeMessageProcess process(Url("http://mail.example/m"), MimeMessageSettings());
    const std::string line = "X-Filler: " + std::string(1000, 'a') + "\r\n";
    Status status = STATUS_OK;
    // Each line has 10 + 1000 + 2 = 1012 bytes. The bound lets the total go past the limit, yet
    // ends the loop even if no feed ever fails.
    for (size_t sent = 0; status == STATUS_OK && sent <= NV_MAX_HEADER_BLOCK + line.size(); sent += line.size()) {
      status = Feed(process, line);
    }
    EXPECT_EQ(status, STATUS_OUT_OF_RANGE);
    // The error stays: even the empty line that would have closed the header returns it again, and
    // so does Finish.
    EXPECT_EQ(Feed(process, "\r\nbody"), STATUS_OUT_OF_RANGE);
    EXPECT_EQ(process.Finish(), STATUS_OUT_OF_RANGE);
    EXPECT_FALSE(process.HasPart());
  }
  {
    MimeMessageProcess process{UrlHandle(), MimeMessageSettings()};
    SetMimeMessagePartMaker(nullptr);
    // Header lines alone need no maker; its absence shows only when the empty line calls for a
    // part.
    EXPECT_EQ(Feed(process, "Subject: x\r\n"), STATUS_OK);
    EXPECT_EQ(Feed(process, "\r\nbody"), STATUS_NOT_SUPPORTED);
  }
  {
    // A part that fails takes no more.
    SetMimeMessagePartMaker(&MakePartDouble);
    MimeMessageProcess process{UrlHandle(), MimeMessageSettings()};
    log_.feed_result = STATUS_NO_MEMORY;
    EXPECT_EQ(Feed(process, "S: x\n\nbody"), STATUS_NO_MEMORY);
    EXPECT_EQ(Feed(process, "more"), STATUS_NO_MEMORY);
    EXPECT_EQ(log_.body, "body");
  }
}

TEST_F(UrlMimeMessageProcessTest, PartsInheritTheMessageTypeStorageKindAndSecurity) {
  const struct {
    const char* name;
    int storage_kind;
    int level;
    int part_type;
    bool secure;
  } cases[] = {
      {"news:group.example", 1, 0, URL_TYPE_NEWS_PART, false},
      {"snews:group.example", 3, 4, URL_TYPE_SNEWS_PART, true},
      {"http://mail.example/m", 2, 10, URL_TYPE_ATTACHMENT, false},
      {"https://mail.example/m", 4, 3, URL_TYPE_ATTACHMENT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UrlHandle message = Url(c.name);
    ASSERT_EQ(message.SetIntAttribute(URL_INT_STORAGE_KIND, c.storage_kind), STATUS_OK);
    ASSERT_NE(message.EnsureResource(), nullptr);
    ASSERT_EQ(message.SetIntAttribute(URL_INT_SECURITY_LEVEL, c.level), STATUS_OK);
    MimeMessageProcess process(message, MimeMessageSettings::ForMessage(message));
    // A lone newline is an empty header block, which is enough to have the maker called with the
    // settings.
    ASSERT_EQ(Feed(process, "\n"), STATUS_OK);
    EXPECT_EQ(log_.settings.part_url_type, c.part_type);
    EXPECT_EQ(log_.settings.storage_kind, c.storage_kind);
    // The level alone does not decide this: http with level 10 gives a part that is not secure,
    // https with level 3 a secure one.
    EXPECT_EQ(log_.settings.secure, c.secure);
    EXPECT_TRUE(log_.settings.prefer_plain_text);
  }
}

}  // namespace
