// A MIME archive shown through its display: the stored message goes aside
// into the decoding object and the MIME layer's writing becomes the data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/mime_message_process.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/url_loader_double.h"

namespace {

// The MIME layer's part: shows each run of body bytes fed as "[bytes]" and the
// end as "<end>", written into the message URL.
std::string g_header;
// Feed and Finish just collect text; Display writes it into the message URL. Because it empties
// the buffer afterwards, each run is shown once and later text is added behind it.
class ShowingPart final : public MimeMessagePart {
 public:
  explicit ShowingPart(const UrlHandle& message) : message_(message) {}
  // The brackets make the borders between feeds visible: "one" and "two" fed separately give
  // "[one][two]", not "[onetwo]".
  Status Feed(const uint8_t* data, size_t size) override {
    return unshown_.append("[").append(reinterpret_cast<const char*>(data), size).append("]"), STATUS_OK;
  }
  Status Finish() override { return unshown_.append("<end>"), STATUS_OK; }
  Status Display() override {
    const Status written = AppendGeneratedTextNarrow(message_, GENERATED_RAW, unshown_);
    // Cleared even if the write failed, so text that could not be written is not tried again.
    unshown_.clear();
    return written;
  }

 private:
  UrlHandle message_;
  std::string unshown_;
};

Status MakeShowingPart(std::string_view header, const MimeMessageSettings&, const UrlHandle& message,
                       Own<MimeMessagePart>* out) {
  // Kept in a global because the part itself is handed over to the decoding object, out of the
  // tests' reach.
  g_header.assign(header);
  *out = MakeOwn<ShowingPart>(message);
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

// The generated data: UTF-16 little-endian after its mark.
std::string Shown(std::string_view text) {
  std::string bytes = "\xFF\xFE";
  // Each character becomes its own byte followed by a zero, so "[b" gives 5B 00 62 00. That holds
  // for ASCII text, which is all these tests use.
  for (char c : text) bytes.append({c, '\0'});
  return bytes;
}

// The part maker is global, so it is set for each test and removed before the base fixture is torn
// down.
class UrlMimeDecodingTest : public UrlLoadFixture {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    SetMimeMessagePartMaker(&MakeShowingPart);
  }
  void TearDown() override {
    SetMimeMessagePartMaker(nullptr);
    UrlLoadFixture::TearDown();
  }
  // A message stored and finished, as a local archive's loader leaves it.
  UrlHandle Stored(const char* name, const std::string& message, int code = CONTENT_MIME_ARCHIVE) {
    // Writes straight into the URL's content without any loader. The content code is what later
    // lets DecodeMimeArchive accept the data.
    UrlHandle url = Url(name);
    UrlResource* resource = url.EnsureResource();
    CacheContent* content = nullptr;
    EXPECT_EQ(resource->EnsureContent(&content), STATUS_OK);
    EXPECT_EQ(content->Write(reinterpret_cast<const uint8_t*>(message.data()), message.size()), STATUS_OK);
    content->Finish();
    EXPECT_EQ(url.SetIntAttribute(URL_INT_CONTENT_CODE, code), STATUS_OK);
    return url;
  }
};

// Decoding swaps the URL's data: readers now get the display, while the message as stored moves
// into the decoding object.
TEST_F(UrlMimeDecodingTest, AStoredArchiveIsReadAsItsDisplay) {
  const std::string message = "Subject: s\r\nMIME-Version: 1.0\r\n\r\nbody text";
  url_ = Stored("http://h/a.mht", message);
  UrlResource* resource = url_.EnsureResource();
  ASSERT_EQ(resource->DecodeMimeArchive(), STATUS_OK);
  // The blank line that ends the header goes neither to the header nor to the body; the last
  // header line keeps its line end.
  EXPECT_EQ(g_header, "Subject: s\r\nMIME-Version: 1.0\r\n");
  EXPECT_EQ(Data(url_), Shown("[body text]<end>"));
  EXPECT_TRUE(resource->Content()->IsFinished());
  ASSERT_NE(resource->MimeDecoding(), nullptr);
  EXPECT_EQ(resource->MimeDecoding()->Raw()->Size(), message.size()) << "the message stays aside";
  // A second call succeeds without decoding again, otherwise the text would be shown twice.
  EXPECT_EQ(resource->DecodeMimeArchive(), STATUS_OK) << "once";
  EXPECT_EQ(Data(url_), Shown("[body text]<end>"));
}

// Decoding starts in the middle of a load. What has already arrived is shown at once, and each
// later pull is fed to the part and displayed before the up-call returns.
TEST_F(UrlMimeDecodingTest, AnArchiveArrivingOverALoadIsShownAsItComes) {
  url_ = Url("http://h/news.mht");
  ASSERT_EQ(Start(url_), 1);
  ASSERT_EQ(url_.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_MIME_ARCHIVE), STATUS_OK);
  LoaderDouble* loader = LoaderDouble::made.back();
  loader->bytes = "From: a\r\n\r\none";
  loader->OnDataReady();
  UrlResource* resource = url_.EnsureResource();
  ASSERT_EQ(resource->DecodeMimeArchive(), STATUS_OK);
  // No "<end>" yet: the part is finished when the load is.
  EXPECT_EQ(Data(url_), Shown("[one]"));
  loader->bytes = "two";
  loader->OnDataReady();
  EXPECT_EQ(Data(url_), Shown("[one][two]"));
  loader->Post(MSG_NODE_FINISHED);
  RunDue();
  EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(Data(url_), Shown("[one][two]<end>"));
  // The header with its blank line takes 11 bytes, "one" and "two" 3 each, 17 in all. Pulls made
  // after decoding began are thus kept in the raw message too.
  EXPECT_EQ(resource->MimeDecoding()->Raw()->Size(), 17u);
  // Freed data takes the message with it.
  EXPECT_TRUE(resource->FreeLoadedData());
  EXPECT_EQ(resource->MimeDecoding(), nullptr);
}

// A different content type, a URL marked as not shared, a missing part maker and an overlong
// header each refuse with their own status. In every case no decoding object remains and the data
// reads as stored.
TEST_F(UrlMimeDecodingTest, WhatCannotBeDecodedStaysTheStoredData) {
  const std::string message = "Subject: s\r\n\r\nbody";
  // The 70 * 1024 = 71680 letters stand in one header line, so the end of the header lies beyond
  // what the decoder accepts.
  const std::string long_header = "X: " + std::string(70 * 1024, 'a') + "\r\n\r\nbody";
  const struct {
    const char* name;
    const std::string* data;
    int code;
    int no_share;
    bool maker;
    Status result;
  } cases[] = {
      {"http://h/html", &message, CONTENT_HTML, 0, true, STATUS_NOT_ALLOWED},
      {"http://h/config", &message, CONTENT_MIME_ARCHIVE, 1, true, STATUS_NOT_ALLOWED},
      {"http://h/nomaker", &message, CONTENT_MIME_ARCHIVE, 0, false, STATUS_NOT_SUPPORTED},
      {"http://h/long", &long_header, CONTENT_MIME_ARCHIVE, 0, true, STATUS_OUT_OF_RANGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UrlHandle url = Stored(c.name, *c.data, c.code);
    ASSERT_EQ(url.SetIntAttribute(URL_INT_NO_SHARE, c.no_share), STATUS_OK);
    SetMimeMessagePartMaker(c.maker ? &MakeShowingPart : nullptr);
    EXPECT_EQ(url.EnsureResource()->DecodeMimeArchive(), c.result);
    EXPECT_EQ(url.EnsureResource()->MimeDecoding(), nullptr);
    EXPECT_EQ(Data(url), *c.data);
  }
}

TEST_F(UrlMimeDecodingTest, RunningOutOfMemoryKeepsTheMessageOrShowsItWhole) {
  const std::string message = "Subject: s\r\n\r\nbody";
  // Nothing the test itself keeps may allocate inside the sweep.
  std::vector<std::pair<UrlHandle, Status>> runs;
  runs.reserve(1000);
  SweepAllocationFailures([&] {
    UrlHandle url;
    char name[64];
    std::snprintf(name, sizeof name, "http://h/sweep%zu.mht", runs.size());
    if (service_.MakeUrlNarrow(&url, nullptr, name, false) != STATUS_OK) return;
    UrlResource* resource = url.EnsureResource();
    CacheContent* content = nullptr;
    if (!resource || resource->EnsureContent(&content) != STATUS_OK ||
        content->Write(reinterpret_cast<const uint8_t*>(message.data()), message.size()) != STATUS_OK ||
        url.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_MIME_ARCHIVE) != STATUS_OK) {
      return;
    }
    content->Finish();
    // Only runs that got as far as decoding are recorded. They are checked after the sweep,
    // because reading the data back allocates as well.
    runs.emplace_back(url, resource->DecodeMimeArchive());
  });
  // Makes sure that several runs failed inside the decoding itself and not just while the message
  // was being stored.
  ASSERT_GT(runs.size(), 2u);
  for (const auto& [url, status] : runs) {
    const std::string data = Data(url);
    if (status == STATUS_OK) {
      EXPECT_EQ(data, Shown("[body]<end>"));
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // Nothing shown: the message stands; else what was shown.
      EXPECT_TRUE(data == message || Shown("[body]<end>").rfind(data, 0) == 0) << data;
    }
  }
}

}  // namespace
