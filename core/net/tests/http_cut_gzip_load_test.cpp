// Compressed bodies cut short, loaded through the URL service from a
// scripted peer: the framing of the answer may be whole while the gzip or
// deflate data in it is not, and such a body is never a loaded page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/encodings/mime/deflate_decoder.h"
#include "core/net/http_server_link.h"
#include "core/net/http_transaction.h"
#include "core/net/tests/gzip_text.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/url_data.h"
#include "testing/scripted_server.h"

namespace {

using namespace http_loader_testing;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

std::string PageText() {
  std::string text;
  for (int i = 0; text.size() < 30000; ++i) text += "line " + std::to_string(i * 7919 % 100003) + " of the page\n";
  return text;
}

// Readers undo a Content-Encoding with the encodings' own decoders, as
// the program's composition sets them up.
class ContentCodings final : public UrlReaderHook {
 public:
  Status MakeDecoder(DecoderKind, UrlReader*, Window*, Own<Data_Decoder>*) override { return STATUS_NOT_SUPPORTED; }
  Status AddContentEncodingDecoders(UrlReader* reader, std::string_view value) override {
    ListHead chain;
    const Status status = ::AddContentEncodingDecoders(&chain, value);
    reader->AppendDecoders(&chain);
    return status;
  }
};

class HttpCutGzipLoadTest : public HttpLoaderFixture {
 protected:
  void SetUp() override {
    HttpLoaderFixture::SetUp();
    if (HasFatalFailure()) return;
    cache_ = KeptDiskCache();
    ASSERT_NE(cache_, nullptr);
    SetUrlReaderHook(&codings_);
  }
  void TearDown() override {
    SetUrlReaderHook(nullptr);
    HttpLoaderFixture::TearDown();
  }
  // Every connection the peer takes plays the same script.
  bool ServeAlways(const std::string& answer) {
    server_.Stop();
    if (!server_.Start(std::vector<ServerScript>(10, ServerScript().ReadRequest().Send(answer).Close()))) {
      ADD_FAILURE() << server_.Error();
      return false;
    }
    port_ = server_.Port();
    return true;
  }
  bool Kept(const UrlHandle& url) { return cache_->Find(Text(url, URL_STR_NAME)) != nullptr; }
  int Errors() const { return static_cast<int>(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_LOAD_ERROR)); }
  // What a reader that undoes the Content-Encoding hands out; *failed when
  // it found the coded data broken.
  static std::string Decoded(const UrlHandle& url, bool* failed) {
    Own<UrlReader> reader;
    EXPECT_EQ(url.GetReader(nullptr, false, false, true, nullptr, CONTENT_UNDETERMINED, 0, &reader), STATUS_OK);
    if (!reader) return "<no reader>";
    std::string got;
    for (int pulls = 0; pulls < 100000; ++pulls) {
      bool more = false;
      const size_t n = reader->FetchMore(&more);
      got.append(reinterpret_cast<const char*>(reader->Data()), n);
      reader->Discard(n);
      if (n == 0 && !more) break;
    }
    *failed = url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_FAILED;
    return got;
  }

  ContentCodings codings_;
  DiskCache* cache_ = nullptr;
  ScriptedServer server_;
};

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";

// The transfer coding is the body's own framing when nothing else ends
// it: gzip or deflate data cut at the close is a broken connection, and so
// it is inside whole chunks. The whole body loads as the control.
TEST_F(HttpCutGzipLoadTest, ATransferCodedBodyCutShortFails) {
  const std::string text = PageText();
  const std::string gzip = GzipText(text);
  const std::string zlib = GzipText(text, 15);
  std::string bad_crc = gzip;
  bad_crc[bad_crc.size() - 6] = static_cast<char>(bad_crc[bad_crc.size() - 6] ^ 0x40);
  const int cut = HTTP_ERROR_BROKEN;
  const int damaged = HTTP_ERROR_UNDECODABLE;
  const struct {
    const char* what;
    std::string answer;
    int error;  // 0: the whole page loads
  } cases[] = {
      {"gzip to the close, whole", kHead + "Transfer-Encoding: gzip\r\n\r\n" + gzip, 0},
      {"gzip to the close, cut in the data", kHead + "Transfer-Encoding: gzip\r\n\r\n" + gzip.substr(0, gzip.size() / 2),
       cut},
      {"gzip to the close, cut in the trailer", kHead + "Transfer-Encoding: gzip\r\n\r\n" + gzip.substr(0, gzip.size() - 3),
       cut},
      {"deflate to the close, cut", kHead + "Transfer-Encoding: deflate\r\n\r\n" + zlib.substr(0, zlib.size() - 2), cut},
      {"gzip in whole chunks, whole", kHead + "Transfer-Encoding: gzip, chunked\r\n\r\n" + ChunkedText(gzip, 4000), 0},
      {"gzip in whole chunks, cut", kHead + "Transfer-Encoding: gzip, chunked\r\n\r\n" +
           ChunkedText(gzip.substr(0, gzip.size() - 8), 4000), cut},
      // Whole but wrong: damaged data, not a cut.
      {"gzip to the close, a bad CRC", kHead + "Transfer-Encoding: gzip\r\n\r\n" + bad_crc, damaged},
      {"gzip in whole chunks, a bad CRC", kHead + "Transfer-Encoding: gzip, chunked\r\n\r\n" + ChunkedText(bad_crc, 4000),
       damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ServeAlways(c.answer));
    recorder_.Clear();
    const UrlHandle url = Load(std::string("/te-") + std::to_string(&c - cases));
    if (c.error == 0) {
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(Errors(), 0);
      EXPECT_TRUE(UrlData(url) == text);
      EXPECT_TRUE(Kept(url));
      continue;
    }
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(recorder_.LoadError(), c.error);
    EXPECT_FALSE(Kept(url));
  }
}

// A Content-Encoding is undone by the reader that asks for it: a body
// whose framing was whole but whose gzip is cut or damaged fails the load
// when it is read so; the raw reader still gets the bytes as sent.
TEST_F(HttpCutGzipLoadTest, AContentCodedBodyCutShortFailsItsDecodingReader) {
  const std::string text = PageText();
  const std::string gzip = GzipText(text);
  std::string bad_crc = gzip;
  bad_crc[bad_crc.size() - 6] = static_cast<char>(bad_crc[bad_crc.size() - 6] ^ 0x40);
  const struct {
    const char* what;
    std::string body;
    bool whole;
  } cases[] = {
      {"whole", gzip, true},
      {"cut in the data", gzip.substr(0, gzip.size() / 3), false},
      {"cut before the trailer", gzip.substr(0, gzip.size() - 8), false},
      {"a bad CRC", bad_crc, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ServeAlways(kHead + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(c.body.size()) +
                            "\r\n\r\n" + c.body));
    recorder_.Clear();
    const UrlHandle url = Load(std::string("/ce-") + std::to_string(&c - cases));
    ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    EXPECT_TRUE(UrlData(url) == c.body);
    bool failed = false;
    const std::string decoded = Decoded(url, &failed);
    EXPECT_EQ(failed, !c.whole);
    EXPECT_TRUE(text.compare(0, decoded.size(), decoded) == 0) << "what came is the page's start";
    if (c.whole) {
      EXPECT_TRUE(decoded == text);
      EXPECT_TRUE(Kept(url));
      continue;
    }
    EXPECT_TRUE(PumpUntil([&] { return recorder_.LoadError() != 0; }, 3000));
    EXPECT_EQ(recorder_.LoadError(), NETERR_UNDECODABLE);
    // Its framing was whole, so the cache kept it; once it does not decode
    // it is no copy to serve again.
    EXPECT_FALSE(Kept(url));
  }
}

}  // namespace
