// The head of a response: start check, header block collection across
// reads, the status line and Content-Range.
#include "core/net/http_response_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/headers/name_value_list.h"

namespace {

using Result = HttpHeaderCollector::Result;

// Leading CR and LF bytes are skipped, then the four letters must be followed by one more byte:
// "HTTP " and "HtTp/" pass, a bare "HTTP" after a line end does not.
TEST(CheckHttpStart, HttpInAnyCaseAfterLineEnds) {
  struct Case {
    std::string bytes;
    bool http;
  } cases[] = {
      {"HTTP/1.1 200 OK", true}, {"http/1.0", true},   {"\r\n\r\nHtTp/", true}, {"HTTP ", true},
      {"<html>", false},         {"HTTX/1.1", false},  {"\r\nHTTP", false},     {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.http, CheckHttpStart(c.bytes.data(), c.bytes.size())) << c.bytes;
}

// What one run of the collector left behind: its last result, the header text it kept, and the
// bytes that belong to the body.
struct Collected {
  Result result;
  std::string text;
  std::string rest;
};

// Feeds the reads in turn; what a complete header leaves is the rest.
Collected Collect(const std::vector<std::string>& reads, bool at_end = false) {
  HttpHeaderCollector collector;
  Collected out{Result::kMore, {}, {}};
  for (size_t i = 0; i < reads.size(); ++i) {
    size_t consumed = 0;
    // Only the last read may carry the end of the connection; on an earlier one it would finish
    // the header too soon.
    const bool last = at_end && i + 1 == reads.size();
    out.result = collector.Add(reads[i].data(), reads[i].size(), last, &consumed);
    // Any result but kMore ends the feeding. The rest is the unconsumed tail of this read plus the
    // later reads, which the collector never sees.
    if (out.result != Result::kMore) {
      out.rest = reads[i].substr(consumed);
      for (size_t j = i + 1; j < reads.size(); ++j) out.rest += reads[j];
      break;
    }
    // While the collector asks for more it must have taken the whole read, or bytes would be lost
    // between two reads.
    EXPECT_EQ(reads[i].size(), consumed);
  }
  out.text = std::string(collector.Text());
  return out;
}

// The end may be CR LF CR LF, LF LF or LF CR LF, and a cut inside it must not hide it. The
// collected text includes the end itself, and the body starts right behind it.
TEST(HttpHeaderCollector, EndsFoundWholeAndSplitBetweenReads) {
  const std::string head = "HTTP/1.1 200 OK\r\nA: b\r\n\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string text;
    std::string rest;
  } cases[] = {
      {"whole with body", {head + "body"}, head, "body"},
      {"split CR LF CR | LF", {"HTTP/1.1 200 OK\r\nA: b\r\n\r", "\nbody"}, head, "body"},
      {"split CR LF | CR LF", {"HTTP/1.1 200 OK\r\nA: b\r\n", "\r\nbody"}, head, "body"},
      {"split LF | LF", {"HTTP/1.0 200 OK\nA: b\n", "\nbody"}, "HTTP/1.0 200 OK\nA: b\n\n", "body"},
      {"LF CR LF", {"HTTP/1.0 200 OK\nA: b\n\r\nbody"}, "HTTP/1.0 200 OK\nA: b\n\r\n", "body"},
      {"leading line ends dropped", {"\r\n\r\n" + head}, head, ""},
      {"byte by byte", {}, head, "x"},
  };
  // Index 6 is the "byte by byte" row, so a row put in before it must move this number. The head
  // is 25 bytes, which makes 26 reads; the last one, "x", is never fed and comes back as the rest.
  for (char c : head + "x") cases[6].reads.push_back(std::string(1, c));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Collected out = Collect(c.reads);
    EXPECT_EQ(Result::kComplete, out.result);
    EXPECT_EQ(c.text, out.text);
    EXPECT_EQ(c.rest, out.rest);
  }
}

// With the connection at its end a header without a blank line is complete as it stands; the same
// kind of text with the connection still open only asks for more.
TEST(HttpHeaderCollector, ConnectionEndEndsTheHeaderAndTheCapHolds) {
  Collected out = Collect({"HTTP/1.0 200 OK\r\nA: b"}, true);
  EXPECT_EQ(Result::kComplete, out.result);
  EXPECT_EQ("HTTP/1.0 200 OK\r\nA: b", out.text);
  EXPECT_EQ(Result::kMore, Collect({"HTTP/1.0 200 OK\r\n"}).result);

  // A 100 KB header line in 1460-byte reads.
  const std::string line = "HTTP/1.1 200 OK\r\nX: " + std::string(100 * 1024, 'a');
  // The line is 20 + 102400 = 102420 bytes, so it takes 71 reads and no single read is over the
  // cap. The collector has to add up what it holds.
  std::vector<std::string> reads;
  for (size_t i = 0; i < line.size(); i += 1460) reads.push_back(line.substr(i, 1460));
  out = Collect(reads);
  EXPECT_EQ(Result::kTooLong, out.result);
  // The cap also bounds what is kept after the refusal, not just what is accepted.
  EXPECT_LE(out.text.size(), HttpHeaderCollector::LIMIT);
  // Just under the cap is a header.
  const std::string fits = "HTTP/1.1 200 OK\r\nX: " + std::string(HttpHeaderCollector::LIMIT - 30, 'a') + "\r\n\r\n";
  // The text is 20 + (LIMIT - 30) + 4 bytes, six below the cap. Cutting it at 30000 makes the
  // collector apply the cap to the sum of both reads.
  EXPECT_EQ(Result::kComplete, Collect({fits.substr(0, 30000), fits.substr(30000)}).result);
}

// The reason loses blanks at its end but keeps those inside, as in "Not  Found". A status that is
// not a number reads as 0. "HTTP/2" has a version but no minor number, so it counts as neither
// missing nor read.
TEST(ParseHttpStatusLine, VersionsCodesAndReasons) {
  struct Case {
    std::string text;
    bool missing, read;
    int32_t major, minor, status;
    std::string reason;
    std::string fields;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nA: b\r\n\r\n", false, true, 1, 1, 200, "OK", "A: b\r\n\r\n"},
      {"http/1.0 404 Not  Found \t\r\n\r\n", false, true, 1, 0, 404, "Not  Found", ""},
      {"HTTP 200 OK\n\n", true, false, 0, 0, 200, "OK", ""},
      {"HTTP/2 204\r\nX: 1\r\n\r\n", false, false, 2, 0, 204, "", "X: 1\r\n\r\n"},
      {"HTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\n", false, true, 1, 1, 103, "Early Hints", "Link: x\r\n\r\n"},
      {"HTTP/1.1 abc\r\n\r\n", false, true, 1, 1, 0, "", ""},
      {"HTTP/1.1 2\r\n\r\n", false, true, 1, 1, 2, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const HttpStatusLine line = ParseHttpStatusLine(c.text);
    EXPECT_EQ(c.missing, line.version_missing);
    EXPECT_EQ(c.read, line.version_read);
    // The numbers mean something only when the version was read, so the 2 and 0 in the "HTTP/2
    // 204" row are not compared.
    if (c.read) {
      EXPECT_EQ(c.major, line.major);
      EXPECT_EQ(c.minor, line.minor);
    }
    EXPECT_EQ(c.status, line.status);
    EXPECT_EQ(c.reason, std::string(line.reason));
    // fields_start is an offset into the text that was parsed. With no fields it lies behind the
    // blank line, at the end of the text, and substr gives an empty string.
    EXPECT_EQ(c.fields, c.text.substr(line.fields_start));
  }
}

// The scan goes from left to right and stops at the first part that does not fit; fields counts
// the parts found before that. The total may mix digits and "*", so "1*2" is accepted here and has
// to be refused by whoever reads it as a number. The unit must be "bytes", in any case, followed
// by a blank and not by "=".
TEST(ScanContentRange, FieldsAsThePatternAcceptsThem) {
  struct Case {
    std::string value;
    int fields;
    std::string first, last, total;
  } cases[] = {
      {"bytes 0-99/5000", 3, "0", "99", "5000"},
      {"BYTES 1000-4999/*", 3, "1000", "4999", "*"},
      {"bytes 5-9/1*2", 3, "5", "9", "1*2"},
      {"bytes 0-99/", 2, "0", "99", ""},
      {"bytes -99/100", 0, "", "", ""},
      {"bytes 7", 1, "7", "", ""},
      {"items 0-1/2", 0, "", "", ""},
      {"bytes=0-1/2", 0, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const HttpContentRangeText range = ScanContentRange(c.value);
    EXPECT_EQ(c.fields, range.fields);
    EXPECT_EQ(c.first, std::string(range.first));
    EXPECT_EQ(c.last, std::string(range.last));
    EXPECT_EQ(c.total, std::string(range.total));
  }
  uint64_t value = 0;
  // The largest 64-bit value still parses and one more does not. The whole text must be digits,
  // and an empty text is no number.
  EXPECT_TRUE(ParseDecimal64("18446744073709551615", &value));
  EXPECT_EQ(UINT64_MAX, value);
  EXPECT_FALSE(ParseDecimal64("18446744073709551616", &value));
  EXPECT_FALSE(ParseDecimal64("1*2", &value));
  EXPECT_FALSE(ParseDecimal64("", &value));
}

}  // namespace

namespace {

// The first read is only six bytes long, so looking back for the start of a split end must cope
// with very little text before it.
TEST(HttpHeaderCollector, ShortTextBeforeASplitEnd) {
  const Collected out = Collect({"HTTP\r\n", "\r\nbody"});
  EXPECT_EQ(Result::kComplete, out.result);
  EXPECT_EQ("HTTP\r\n\r\n", out.text);
  EXPECT_EQ("body", out.rest);
  // Split or not, the earliest end wins.
  const Collected earliest = Collect({"x\n", "\r\n\nrest"});
  EXPECT_EQ("x\n\r\n", earliest.text);
  EXPECT_EQ("\nrest", earliest.rest);
}

}  // namespace

namespace {

// An empty Server header counts as none. Without one, an HTTP/1.0 answer means one request per
// connection, while HTTP/1.1 sets neither flag. Behind a proxy the header is not judged at all.
// The IIS version is read as a whole number, so 10 is above 6 and not taken for 1, and it is -1
// where none was found.
TEST(CheckServerQuirks, WhatTheServerHeaderSays) {
  struct Case {
    const char* server;  // null: no header
    bool via_proxy, http11;
    bool seen, pipelining, one_per_connection;
    int32_t iis;
  } cases[] = {
      {"Microsoft-IIS/5.0", false, true, true, false, false, 5},
      {"Microsoft-IIS/6.0", false, true, true, true, false, 6},
      {"Microsoft-IIS/10.0", false, true, true, true, false, 10},
      {"IIS/", false, true, true, true, false, -1},
      {"Netscape-Enterprise/4.1", false, true, true, false, true, -1},
      {"NETSCAPE-FastTrack", false, false, true, false, true, -1},
      {"xitami/2.4", false, true, true, false, false, -1},
      {"Apache/2.4", false, false, true, true, false, -1},
      {"", false, true, false, false, false, -1},
      {nullptr, false, true, false, false, false, -1},
      {nullptr, false, false, false, false, true, -1},
      {"Netscape", true, false, false, true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server ? c.server : "(none)");
    // The function takes a pointer to the view, where null means no header. The view must
    // therefore live through the call, and it may not be built from a null string.
    std::string_view value = c.server ? c.server : "";
    const HttpServerQuirks quirks = CheckServerQuirks(c.server ? &value : nullptr, c.via_proxy, c.http11);
    EXPECT_EQ(c.seen, quirks.header_seen);
    EXPECT_EQ(c.pipelining, quirks.pipelining);
    EXPECT_EQ(c.one_per_connection, quirks.one_per_connection);
    EXPECT_EQ(c.iis, quirks.iis_version);
  }
}

}  // namespace

namespace {

// Repeated headers and comma lists are one set of values, and empty elements are skipped: "42,,42
// ," and a second 42 still agree. One bad value alone is unreadable, but beside a good one it is a
// conflict. 99999999999999999999 does not fit 64 bits and is unreadable.
TEST(ReadContentLength, OneAgreedValueOrAFramingError) {
  struct Case {
    const char* block;
    HttpLengthResult result;
    uint64_t length;
  } cases[] = {
      {"Content-Length: 42\r\n\r\n", HttpLengthResult::kKnown, 42},
      {"Content-Length: 42\r\ncontent-length: 42\r\n\r\n", HttpLengthResult::kKnown, 42},
      {"Content-Length: 42\r\nContent-Length: 43\r\n\r\n", HttpLengthResult::kConflict, 0},
      {"Content-Length: 42\r\nContent-Length: x\r\n\r\n", HttpLengthResult::kConflict, 0},
      {"Content-Length: 12345678901234567890\r\n\r\n", HttpLengthResult::kKnown, 12345678901234567890ull},
      {"Content-Length: 99999999999999999999\r\n\r\n", HttpLengthResult::kUnreadable, 0},
      {"Content-Length: -1\r\n\r\n", HttpLengthResult::kUnreadable, 0},
      {"Content-Length:\r\nContent-Length: 7\r\n\r\n", HttpLengthResult::kKnown, 7},
      {"Content-Length: 42, 42\r\n\r\n", HttpLengthResult::kKnown, 42},
      {"Content-Length: 42,,42 ,\r\nContent-Length: 42\r\n\r\n", HttpLengthResult::kKnown, 42},
      {"Content-Length: 42, 43\r\n\r\n", HttpLengthResult::kConflict, 0},
      {"Content-Length: 42, -1\r\n\r\n", HttpLengthResult::kConflict, 0},
      {"Content-Length: 42\r\nContent-Length: 42, 7\r\n\r\n", HttpLengthResult::kConflict, 0},
      {"Server: x\r\n\r\n", HttpLengthResult::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    NameValueList headers(NV_TABLE_HEADER_NAMES);
    ASSERT_EQ(STATUS_OK, headers.Parse(c.block, NV_PARSE_HEADER_BLOCK));
    // It starts at 1 so that the expected 0 shows the function wrote it; every result but kKnown
    // must leave 0.
    uint64_t length = 1;
    EXPECT_EQ(c.result, ReadContentLength(headers, &length));
    EXPECT_EQ(c.length, length);
  }
}

}  // namespace

namespace {

// In the accepted rows with readable numbers the last byte plus one equals length: 999 + 1 = 1000,
// and with a first byte of 1000, 4999 + 1 = 5000. A range that starts elsewhere than requested,
// runs backwards or ends elsewhere fails. Numbers that cannot be read, such as "1*2" or a last
// byte over 64 bits, do not fail the range.
TEST(JudgeContentRange, ChecksTheRangeAgainstTheRequest) {
  struct Case {
    const char* value;
    bool explicit_first;
    uint64_t requested, length;
    bool failed, has_total;
    uint64_t total;
  } cases[] = {
      {"bytes 0-99/*", false, 0, 100, false, true, 100},
      {"bytes 0-999/5000", false, 0, 1000, false, true, 5000},
      {"bytes 1000-4999/5000", true, 1000, 5000, false, true, 5000},
      {"bytes 0-4999/5000", true, 1000, 6000, true, true, 5000},
      {"bytes 5-9/10", false, 0, 10, true, true, 10},
      {"bytes 9-5/10", false, 0, 10, true, true, 10},
      {"bytes 0-99/100", false, 0, 50, true, true, 100},
      {"bytes 5-9/1*2", false, 0, 10, false, false, 0},
      {"bytes 0-9/", false, 0, 10, false, false, 0},
      {"bytes 0-99999999999999999999/7", false, 0, 10, false, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const HttpRangeVerdict verdict = JudgeContentRange(ScanContentRange(c.value), c.explicit_first, c.requested, c.length);
    EXPECT_EQ(c.failed, verdict.failed);
    EXPECT_EQ(c.has_total, verdict.has_total);
    // A verdict without a total makes no promise about the value, so it is compared only here.
    if (c.has_total) {
      EXPECT_EQ(c.total, verdict.total);
    }
  }
}

}  // namespace

namespace {

// Decoders are listed in the order of the header, without chunked and identity. Parameters after
// ";" are dropped, the "x-" forms count as the plain ones, and an empty token at the end does not
// stop chunked from being last. In "chunked, gzip" the gzip decoder stays although the body is not
// chunked.
TEST(ReadTransferCodings, ChunkedOnlyAsTheLastToken) {
  struct Case {
    const char* value;
    bool chunked;
    std::vector<int> decoders;
  } cases[] = {
      {"chunked", true, {}},
      {"gzip, chunked", true, {HTTP_CODING_GZIP}},
      {"chunked, gzip", false, {HTTP_CODING_GZIP}},
      {"X-Deflate ,CHUNKED", true, {HTTP_CODING_DEFLATE}},
      {"x-gzip;q=1, deflate, chunked;ext", true, {HTTP_CODING_GZIP, HTTP_CODING_DEFLATE}},
      {"identity", false, {}},
      {"chunked, ", true, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const HttpTransferCodings codings = ReadTransferCodings(c.value);
    EXPECT_EQ(c.chunked, codings.chunked);
    EXPECT_EQ(c.decoders, std::vector<int>(codings.decoders, codings.decoders + codings.decoder_count));
  }
}

// Both "," and ";" separate parameters, and blanks around "=" are allowed. -1 stands for no usable
// limit: the parameter is absent, no number, or too large, as 99999999999 is.
TEST(ReadKeepAliveMax, TheMaxParameter) {
  EXPECT_EQ(3, ReadKeepAliveMax("timeout=5, max=3"));
  EXPECT_EQ(100, ReadKeepAliveMax("MAX = 100; timeout=15"));
  EXPECT_EQ(-1, ReadKeepAliveMax("timeout=5"));
  EXPECT_EQ(-1, ReadKeepAliveMax("max=many"));
  EXPECT_EQ(-1, ReadKeepAliveMax("max=99999999999"));
}

}  // namespace

namespace {

TEST(HttpHeaderCollector, OutOfMemoryKeepsTheTextItHad) {
  const std::string head = "HTTP/1.1 200 OK\r\nX: " + std::string(5000, 'v') + "\r\n\r\n";
  // The block runs again and again with allocations made to fail, so it must build its collector
  // anew each time and accept both outcomes.
  const uint64_t runs = SweepAllocationFailures([&] {
    HttpHeaderCollector collector;
    size_t at = 0;
    while (at < head.size()) {
      const size_t part = std::min<size_t>(700, head.size() - at);
      size_t consumed = 0;
      const Result result = collector.Add(head.data() + at, part, false, &consumed);
      if (result == Result::kNoMemory) {
        // A read that failed for memory counts as not taken: nothing is consumed, and the text is
        // exactly the bytes accepted before it.
        EXPECT_EQ(0u, consumed);
        EXPECT_TRUE(std::string_view(head).substr(0, at) == collector.Text());
        return;
      }
      // The head is 5024 bytes, so it takes eight parts of at most 700, and the text has to grow
      // on the way.
      at += consumed;
      if (result == Result::kComplete) break;
    }
    EXPECT_TRUE(std::string_view(head) == collector.Text());
  });
  // Fewer runs would mean that the sweep met hardly any allocation and proved little.
  EXPECT_GE(runs, 3u);
}

}  // namespace
