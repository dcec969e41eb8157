// Answers cut or mis-framed at every point, on fresh and reused
// connections, loaded through the URL service against scripted peers: a
// cut answer fails once its GET has been repeated as far as the rules
// allow, a repeat that brings the whole answer loads it once, and nothing
// incomplete is kept in the disk cache or spares the next load its trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/net/http_chunked.h"
#include "core/net/http_server_link.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/testing/url_data.h"
#include "testing/scripted_server.h"

namespace {

using namespace http_loader_testing;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
const std::string kLengthAnswer = kHead + "Content-Length: 10\r\n\r\nhelloworld";
const std::string kChunkedAnswer = kHead + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n5;x=1\r\nworld\r\n0\r\n\r\n";

class HttpFramingFaultsTest : public HttpLoaderFixture {
 protected:
  void SetUp() override {
    HttpLoaderFixture::SetUp();
    if (HasFatalFailure()) return;
    cache_ = KeptDiskCache();
    ASSERT_NE(cache_, nullptr);
  }
  // Every connection the peer takes plays the same script.
  bool ServeAlways(const ServerScript& script) { return Serve(std::vector<ServerScript>(10, script)); }
  bool Serve(const std::vector<ServerScript>& scripts) {
    server_.Stop();
    if (!server_.Start(scripts)) {
      ADD_FAILURE() << server_.Error();
      return false;
    }
    port_ = server_.Port();
    return true;
  }
  int RequestCount() const {
    int count = 0;
    for (const std::string& connection : RequestsOf(server_)) {
      for (size_t at = connection.find("GET "); at != std::string::npos; at = connection.find("GET ", at + 1)) {
        ++count;
      }
    }
    return count;
  }
  bool Kept(const UrlHandle& url) { return cache_->Find(Text(url, URL_STR_NAME)) != nullptr; }
  int Errors() const { return static_cast<int>(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_LOAD_ERROR)); }
  // The load failed once, as a broken connection, and left nothing behind.
  void ExpectBroken(const UrlHandle& url, int error = HTTP_ERROR_BROKEN) {
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(recorder_.LoadError(), error);
    EXPECT_EQ(Errors(), 1);
    EXPECT_FALSE(Kept(url));
  }

  DiskCache* cache_ = nullptr;
  ScriptedServer server_;
};

// Each framing cut after every byte of its body (and inside its header):
// no cut point reads as a whole answer. A chunked body whose last line
// end is a lone CR at the close is whole: a CR alone ends a line there.
TEST_F(HttpFramingFaultsTest, AnAnswerCutAtAnyPointFails) {
  for (const std::string* answer : {&kLengthAnswer, &kChunkedAnswer}) {
    const size_t body = answer->find("\r\n\r\n") + 4;
    const size_t whole = answer == &kChunkedAnswer ? answer->size() - 1 : answer->size();
    std::vector<size_t> cuts = {12, 17, body - 2};
    for (size_t at = body; at < whole; ++at) cuts.push_back(at);
    for (size_t at : cuts) {
      SCOPED_TRACE(answer->substr(0, at));
      ASSERT_TRUE(ServeAlways(ServerScript().ReadRequest().Send(answer->substr(0, at)).Close()));
      recorder_.Clear();
      const UrlHandle url = Load("/cut");
      ExpectBroken(url);
      EXPECT_GT(RequestCount(), 1) << "a cut GET goes again";
    }
  }
}

// A GET whose answer was cut goes again, and the whole answer of the
// repeat is the page: the bytes of the cut one are not shown twice.
TEST_F(HttpFramingFaultsTest, ARepeatThatBringsTheWholeAnswerLoadsItOnce) {
  const struct {
    const char* what;
    std::string answer;
    std::string cut;
  } cases[] = {
      {"length", kLengthAnswer, kLengthAnswer.substr(0, kLengthAnswer.size() - 3)},
      {"chunked", kChunkedAnswer, kChunkedAnswer.substr(0, kChunkedAnswer.find("5;x=1"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(c.cut).Close(),
                       ServerScript().ReadRequest().Send(c.answer).Close()}));
    recorder_.Clear();
    const UrlHandle url = Load(std::string("/again-") + c.what);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(Errors(), 0);
    EXPECT_EQ(UrlData(url), "helloworld");
    EXPECT_EQ(RequestCount(), 2);
    EXPECT_TRUE(Kept(url));
  }
}

// On a connection kept open by a whole first answer, a second answer cut
// short, or never given, is no loaded page either.
TEST_F(HttpFramingFaultsTest, ACutOnAReusedConnectionFailsAfterAWholeAnswer) {
  const std::string kept = kHead + "Content-Length: 5\r\n\r\nfirst";
  const struct {
    const char* what;
    std::string second;
  } cases[] = {
      {"length", kLengthAnswer.substr(0, kLengthAnswer.size() - 1)},
      {"chunked", kChunkedAnswer.substr(0, kChunkedAnswer.size() - 5)},
      {"no answer", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ServerScript> scripts = {
        ServerScript().ReadRequest().Send(kept).ReadRequest().Send(c.second).Close()};
    for (int i = 0; i < 9; ++i) scripts.push_back(ServerScript().ReadRequest().Send(c.second).Close());
    ASSERT_TRUE(Serve(scripts));
    recorder_.Clear();
    const UrlHandle first = Load("/first");
    EXPECT_EQ(UrlData(first), "first");
    const UrlHandle second = Load("/second");
    ExpectBroken(second);
    const std::vector<std::string> requests = RequestsOf(server_);
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests[0].find("GET /second"), std::string::npos) << "the kept connection was used";
  }
}

// After a cut answer failed, loading the URL again asks the server again.
TEST_F(HttpFramingFaultsTest, AFailedCutLoadIsFetchedAgainNextTime) {
  ASSERT_TRUE(ServeAlways(ServerScript().ReadRequest().Send(kLengthAnswer.substr(0, kLengthAnswer.size() - 4)).Close()));
  const UrlHandle url = Load("/twice");
  ExpectBroken(url);
  const int asked = RequestCount();
  recorder_.Clear();
  const UrlHandle again = Load("/twice");
  EXPECT_GT(RequestCount(), asked);
  ExpectBroken(again);
}

// Chunk sizes no 32-bit count holds, signs and endless size lines are
// framing errors on a reused connection too, and are not repeated as cuts.
TEST_F(HttpFramingFaultsTest, BadChunkSizesAreFramingErrors) {
  const std::string chunked = kHead + "Transfer-Encoding: chunked\r\n\r\n";
  const std::string kept = kHead + "Content-Length: 5\r\n\r\nfirst";
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"64 bits", "ffffffffffffffff\r\nhello\r\n0\r\n\r\n"},
      {"33 bits", "100000000\r\nhello\r\n0\r\n\r\n"},
      {"a sign", "-1\r\nhello\r\n0\r\n\r\n"},
      {"a plus", "+5\r\nhello\r\n0\r\n\r\n"},
      {"no digits", "\r\nhello\r\n0\r\n\r\n"},
      {"data past its size", "3\r\nhello\r\n0\r\n\r\n"},
      {"a size line of 4 MB", std::string(4 << 20, ' ') + "5\r\nhello\r\n0\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ServerScript> scripts = {
        ServerScript().ReadRequest().Send(kept).ReadRequest().Send(chunked + c.body).Close()};
    for (int i = 0; i < 9; ++i) scripts.push_back(ServerScript().ReadRequest().Send(chunked + c.body).Close());
    ASSERT_TRUE(Serve(scripts));
    recorder_.Clear();
    EXPECT_EQ(UrlData(Load("/kept")), "first");
    const UrlHandle url = Load("/bad");
    ExpectBroken(url, HTTP_ERROR_GENERIC);
    EXPECT_EQ(UrlData(url).find("hello"), std::string::npos);
  }
}

// What a server gives before the end of its header, or in place of one,
// is no page; only bytes that cannot begin an HTTP answer, on a fresh
// connection to a server of unknown version, are an HTTP/0.9 body.
TEST_F(HttpFramingFaultsTest, AnswersWithoutAWholeHeaderFail) {
  const struct {
    const char* what;
    std::string answer;
    int error;  // 0: loaded as an HTTP/0.9 body
  } cases[] = {
      {"a status line and a close", "HTTP/1.1 200 OK\r\n", HTTP_ERROR_BROKEN},
      {"a status line without its end", "HTTP/1.1 200 OK", HTTP_ERROR_BROKEN},
      {"a field cut", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nCont", HTTP_ERROR_BROKEN},
      {"HTTP and nothing", "HTTP", HTTP_ERROR_BROKEN},
      {"a zero code", "HTTP/1.1 000 OK\r\nContent-Length: 2\r\n\r\nab", HTTP_ERROR_GENERIC},
      {"a code of letters", "HTTP/1.0 OK\r\nContent-Length: 2\r\n\r\nab", HTTP_ERROR_GENERIC},
      {"lines and a close", "\r\n\r\n", HTTP_ERROR_BROKEN},
      {"markup", "<html><p>old</p></html>", 0},
      // Too short to tell from the start of a header: no page either.
      {"four bytes", "<p/>", HTTP_ERROR_BROKEN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ServeAlways(ServerScript().ReadRequest().Send(c.answer).Close()));
    recorder_.Clear();
    const UrlHandle url = Load("/head");
    if (c.error == 0) {
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 200);
      EXPECT_EQ(UrlData(url), c.answer);
      continue;
    }
    ExpectBroken(url, c.error);
  }
}

// An HTTP/1.0 answer cut short of its length fails like any other.
TEST_F(HttpFramingFaultsTest, AnHttp10AnswerCutShortOfItsLengthFails) {
  for (const std::string connection : {"", "Connection: Keep-Alive\r\n"}) {
    SCOPED_TRACE(connection);
    ASSERT_TRUE(ServeAlways(ServerScript().ReadRequest().Send(
        "HTTP/1.0 200 OK\r\n" + connection + "Content-Length: 10\r\n\r\nhello").Close()));
    recorder_.Clear();
    ExpectBroken(Load("/old"));
  }
}

// A size line as long as the limit allows loads, also when the server's
// first send ends between its CR and LF.
TEST_F(HttpFramingFaultsTest, ASizeLineAtTheLimitLoadsWhereverItsSendEnds) {
  const std::string head = kHead + "Transfer-Encoding: chunked\r\n\r\n";
  const std::string line = std::string(HttpChunkDecoder::UNIT_LIMIT - 1, '0') + "5";
  const std::string answer = head + line + "\r\nhello\r\n0\r\n\r\n";
  ASSERT_TRUE(ServeAlways(
      ServerScript().ReadRequest().Send(answer, {head.size() + line.size() + 1, answer.size()}, 300).Close()));
  const UrlHandle url = Load("/limit");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(recorder_.LoadError(), 0);
  EXPECT_EQ(UrlData(url), "hello");
}

}  // namespace

namespace {

// A size line over the unit limit is refused however it arrives: whole in
// one read (pending bytes that piled up behind a slow reader) as well as
// grown read by read.
TEST(HttpChunkLimits, AnOverlongSizeLineIsRefusedEvenWhenItsEndIsThere) {
  const struct {
    const char* what;
    std::string line;
  } cases[] = {
      {"leading zeros", std::string(HttpChunkDecoder::UNIT_LIMIT, '0') + "5"},
      {"an extension", "5;" + std::string(HttpChunkDecoder::UNIT_LIMIT, 'x')},
      {"blanks first", std::string(HttpChunkDecoder::UNIT_LIMIT, ' ') + "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = c.line + "\r\nhello\r\n0\r\n\r\n";
    HttpChunkDecoder decoder;
    std::string out(64, '\0');
    size_t consumed = 0, delivered = 0;
    EXPECT_EQ(decoder.Decode(bytes.data(), bytes.size(), true, out.data(), out.size(), &consumed, &delivered),
              HttpChunkDecoder::Result::kTooLong);
    EXPECT_EQ(delivered, 0u);
  }
  // The longest line the limit allows still reads.
  const std::string bytes = std::string(HttpChunkDecoder::UNIT_LIMIT - 1, '0') + "5\r\nhello\r\n0\r\n\r\n";
  HttpChunkDecoder decoder;
  std::string out(64, '\0');
  size_t consumed = 0, delivered = 0;
  EXPECT_EQ(decoder.Decode(bytes.data(), bytes.size(), true, out.data(), out.size(), &consumed, &delivered),
            HttpChunkDecoder::Result::kEnded);
  EXPECT_EQ(out.substr(0, delivered), "hello");
  EXPECT_EQ(consumed, bytes.size());
  // So does that line when a read ends between its CR and LF.
  const size_t line_end = bytes.find('\r');
  HttpChunkDecoder split;
  EXPECT_EQ(split.Decode(bytes.data(), line_end + 1, false, out.data(), out.size(), &consumed, &delivered),
            HttpChunkDecoder::Result::kMore);
  EXPECT_EQ(consumed, 0u);
  EXPECT_EQ(split.Decode(bytes.data(), bytes.size(), true, out.data(), out.size(), &consumed, &delivered),
            HttpChunkDecoder::Result::kEnded);
  EXPECT_EQ(out.substr(0, delivered), "hello");
}

}  // namespace

namespace {

// Bytes offered a few more at a time, the consumed ones dropped, as the
// server link does with its pending bytes: the decoder's result and data.
struct Trickled {
  HttpChunkDecoder::Result result = HttpChunkDecoder::Result::kMore;
  std::string data;
};
Trickled DecodeTrickled(const std::string& bytes, size_t step) {
  HttpChunkDecoder decoder;
  Trickled out;
  std::string pending;
  char buffer[64];
  for (size_t fed = 0; fed < bytes.size();) {
    const size_t take = std::min(step, bytes.size() - fed);
    pending.append(bytes, fed, take);
    fed += take;
    for (;;) {
      size_t consumed = 0, delivered = 0;
      out.result = decoder.Decode(pending.data(), pending.size(), fed == bytes.size(), buffer, sizeof buffer,
                                  &consumed, &delivered);
      out.data.append(buffer, delivered);
      pending.erase(0, consumed);
      if (out.result != HttpChunkDecoder::Result::kMore || (consumed == 0 && delivered == 0)) break;
    }
    if (out.result != HttpChunkDecoder::Result::kMore) break;
  }
  return out;
}

// Size lines and trailers that arrive a byte or a few at a time read as
// they do whole: an end split over reads is found where it is, and one
// over the limit is refused.
TEST(HttpChunkLimits, UnitsTrickledInReadAsTheyDoWhole) {
  const std::string long_line = std::string(HttpChunkDecoder::UNIT_LIMIT - 1, '0') + "5";
  const struct {
    const char* what;
    std::string bytes;
    HttpChunkDecoder::Result result;
  } cases[] = {
      {"a size line at the limit", long_line + "\r\nhello\r\n0\r\n\r\n", HttpChunkDecoder::Result::kEnded},
      {"a size line over the limit", "0" + long_line + "\r\nhello\r\n0\r\n\r\n", HttpChunkDecoder::Result::kTooLong},
      {"a long trailer", "5\r\nhello\r\n0\r\nX-A: " + std::string(30000, 'a') + "\r\nX-B: b\r\n\r\n",
       HttpChunkDecoder::Result::kEnded},
      {"a trailer over the limit",
       "5\r\nhello\r\n0\r\nX-A: " + std::string(HttpChunkDecoder::UNIT_LIMIT, 'a') + "\r\n\r\n",
       HttpChunkDecoder::Result::kTooLong},
      {"bare line feeds and a trailer", "5;x\nhello\n2\n, \n0\nX: 1\n\n", HttpChunkDecoder::Result::kEnded},
      {"ends of CR LF split as they come", "5\r\nhello\r\n1\r\n!\r\n0\r\nA: 1\r\nB: 2\r\n\r\n",
       HttpChunkDecoder::Result::kEnded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Trickled whole = DecodeTrickled(c.bytes, c.bytes.size());
    EXPECT_EQ(whole.result, c.result);
    for (size_t step : {1, 2, 3, 7}) {
      SCOPED_TRACE(step);
      const Trickled trickled = DecodeTrickled(c.bytes, step);
      EXPECT_EQ(trickled.result, whole.result);
      EXPECT_EQ(trickled.data, whole.data);
    }
  }
}

}  // namespace
