/*
 * Runs DecodeDataUrl over literal data: URLs and checks the status, the decoded bytes, the media
 * type, the parameter list and the error text it leaves in a DataUrlContent. The largest table
 * drives one loop, in which Hex turns the bytes into text that can be compared with a table
 * column. Two smaller tables look at the parameter items and at the failure messages, and a last
 * test repeats one decode under failing allocations. A fresh DataUrlContent is made for each
 * decode, so no result can leak from one case into the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/data/data_url.h"

namespace {

// Writes two lower-case digits per byte, high half first, so 0x2c becomes "2c" and the result is
// twice as long as the input. The data_hex column has to be in lower case too, as the comparison
// is exact.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The loop variable is unsigned on purpose: where char is signed, a byte such as 0xff would be
  // negative and c >> 4 would index before the digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// One URL with its expected answer. When ok is false the loop reads just url and ok, so the other
// columns of such a row are fillers.
struct DataUrlCase {
  const char* url;
  bool ok;
  // Compared exactly, including case and parameters. A recognised base64 mark is taken off the
  // end, while ";BASE64" in capitals is not recognised and stays in the type.
  const char* media_type;
  // Hexadecimal, because decoded data may hold zero bytes that would end a C string. The value
  // 59513d3d is the text "YQ==" itself and marks rows whose data must stay undecoded; a decoded
  // "YQ==" is 61.
  const char* data_hex;
  const char* charset;  // null: no charset parameter
};

// What Python's urllib.request answers for each URL: success, the
// Content-Type it gives (without surrounding white space), the bytes and the
// charset parameter.
const DataUrlCase kCases[] = {
    {"data:,", true, "text/plain;charset=US-ASCII", "", "US-ASCII"},
    {"data:,Hello%2C%20World!", true, "text/plain;charset=US-ASCII", "48656c6c6f2c20576f726c6421", "US-ASCII"},
    {"data:text/plain;base64,SGVsbG8sIFdvcmxkIQ==", true, "text/plain", "48656c6c6f2c20576f726c6421", nullptr},
    {"data:text/html,%3Ch1%3EHi%3C%2Fh1%3E", true, "text/html", "3c68313e48693c2f68313e", nullptr},
    {"data:;base64,AAEC/w==", true, "text/plain;charset=US-ASCII", "000102ff", "US-ASCII"},
    {"data:;charset=utf-8,%E2%82%AC", true, ";charset=utf-8", "e282ac", "utf-8"},
    {"data:text/plain;charset=\"utf-8\";base64,4oKs", true, "text/plain;charset=\"utf-8\"", "e282ac", "utf-8"},
    {"data:text/plain;base64,YQ", false, "", "", nullptr},  // fails
    {"data:text/plain;base64,YQ=", false, "", "", nullptr},  // fails
    {"data:;base64,Y", false, "", "", nullptr},  // fails
    {"data:;base64,YWJj", true, "text/plain;charset=US-ASCII", "616263", "US-ASCII"},
    {"data:;base64,YW Jj", true, "text/plain;charset=US-ASCII", "616263", "US-ASCII"},
    {"data:;base64,YW%0AJj", true, "text/plain;charset=US-ASCII", "616263", "US-ASCII"},
    {"data:;base64,YQ==garbage", true, "text/plain;charset=US-ASCII", "61", "US-ASCII"},
    {"data:;base64,Y!Q==", true, "text/plain;charset=US-ASCII", "61", "US-ASCII"},
    {"data:;base64,====", true, "text/plain;charset=US-ASCII", "", "US-ASCII"},
    {"data:;base64,YQ%3D%3D", true, "text/plain;charset=US-ASCII", "61", "US-ASCII"},
    {"data:text/plain;BASE64,YQ==", true, "text/plain;BASE64", "59513d3d", nullptr},
    {"data:text/plain;base64;charset=x,YQ==", true, "text/plain;base64;charset=x", "59513d3d", "x"},
    {"data:text/plain", false, "", "", nullptr},  // fails
    {"data:text/plain;charset=US-ASCII,%", true, "text/plain;charset=US-ASCII", "25", "US-ASCII"},
    {"data:,%00%0a%ff%FE", true, "text/plain;charset=US-ASCII", "000afffe", "US-ASCII"},
    {"data:,%e2%82%ac", true, "text/plain;charset=US-ASCII", "e282ac", "US-ASCII"},
    {"data:image/svg+xml;utf8,<svg/>", true, "image/svg+xml;utf8", "3c7376672f3e", nullptr},
    {"data:,a,b", true, "text/plain;charset=US-ASCII", "612c62", "US-ASCII"},
    {"DATA:,x", true, "text/plain;charset=US-ASCII", "78", "US-ASCII"},
    {"data:text/plain;name=\"a,b\",x", true, "text/plain;name=\"a", "62222c78", nullptr},
    {"data:text%2Fplain,x", true, "text%2Fplain", "78", nullptr},
    {"data:,%zz%4", true, "text/plain;charset=US-ASCII", "257a7a2534", "US-ASCII"},
    {"data:;base64,YQ%3", false, "", "", nullptr},  // fails
    {"data:;base64,", true, "text/plain;charset=US-ASCII", "", "US-ASCII"},
    {"data:text/plain;;base64,YQ==", true, "text/plain;", "61", nullptr},
    {"data:,\xc3\xa9", true, "text/plain;charset=US-ASCII", "c3a9", "US-ASCII"},
    {"data:text/html ;base64,YWI=", true, "text/html", "6162", nullptr},
    {"data:;base64,YQ=x=", true, "text/plain;charset=US-ASCII", "610c", "US-ASCII"},
    {"data:;base64,YWI=YWI=", true, "text/plain;charset=US-ASCII", "6162", "US-ASCII"},
    {"data:;base64,Y===", false, "", "", nullptr},  // fails
    {"data:;base64,YWJjZA", false, "", "", nullptr},  // fails
    {"data:;base64,YWJjZ", false, "", "", nullptr},  // fails
    {"data:;base64,+/+/", true, "text/plain;charset=US-ASCII", "fbffbf", "US-ASCII"},
    {"data:;base64,-_-_", true, "text/plain;charset=US-ASCII", "", "US-ASCII"},
    {"data:text/plain;charset=iso-8859-1,%E9t%E9", true, "text/plain;charset=iso-8859-1", "e974e9", "iso-8859-1"},
    {"data:text/plain;charset=\"quoted\",x", true, "text/plain;charset=\"quoted\"", "78", "quoted"},
    {"data:application/octet-stream;base64,%2B%2F8%3D", true, "application/octet-stream", "fbff", nullptr},
    {"data:text/plain;foo=bar;base64,Zm9v", true, "text/plain;foo=bar", "666f6f", nullptr},
    {"data:;charset=utf-8;base64,,", true, ";charset=utf-8", "", "utf-8"},
    {"data:base64,YQ==", true, "base64", "59513d3d", nullptr},
    {"data:;base64;base64,YQ==", true, ";base64", "61", nullptr},
    {"data:,%%41", true, "text/plain;charset=US-ASCII", "2541", "US-ASCII"},
    {"data:,%4%41", true, "text/plain;charset=US-ASCII", "253441", "US-ASCII"},
};

TEST(DataUrl, AgreesWithTheReferenceDecoder) {
  for (const DataUrlCase& c : kCases) {
    DataUrlContent content;
    Status status = DecodeDataUrl(c.url, &content);
    if (!c.ok) {
      // Asks for this exact status, so a row that failed for another reason, such as lack of
      // memory, would not pass.
      EXPECT_EQ(status, STATUS_BAD_FORMAT) << c.url;
      EXPECT_NE(content.error, nullptr) << c.url;
      // A failed decode must not hand out the bytes it had decoded before it met the fault.
      EXPECT_TRUE(content.data.empty()) << c.url;
      continue;
    }
    // An ASSERT here ends the whole test at the first URL that fails to decode, since the
    // remaining checks would read a result that was never filled in.
    ASSERT_EQ(status, STATUS_OK) << c.url;
    EXPECT_EQ(content.error, nullptr);
    EXPECT_EQ(content.media_type, c.media_type) << c.url;
    // Worked example: in "YQ=x=" the letters Y and Q are 24 and 16, giving 0x61 and four zero bits
    // left over. The lone "=" is passed over, x is 49 (110001), and its upper four bits complete
    // the second byte as 0x0c, hence 610c.
    EXPECT_EQ(Hex(content.data), c.data_hex) << c.url;
    // Id 6 is "charset" in the parameter keyword table. The lookup goes by id, so the case in
    // which the URL spells the name does not matter.
    const NameValueItem* charset = content.parameters.FindById(6, NV_FIND_WITH_VALUE);
    if (c.charset) {
      ASSERT_NE(charset, nullptr) << c.url;
      // The value comes without its quotes, although media_type keeps them: charset="utf-8" is
      // expected here as utf-8.
      EXPECT_EQ(charset->Value(), c.charset) << c.url;
    } else {
      EXPECT_EQ(charset, nullptr) << c.url;
    }
  }
}

TEST(DataUrl, TheTypeIsTheFirstParameterItem) {
  struct Case {
    const char* url;
    const char* type;
    // Counts the type as well as the parameters. "data:,x" gives 2, as the default type brings its
    // own charset; "image/png;base64" gives 1, as the mark is no parameter; and the semicolon
    // inside "a;b" does not split that value.
    int32_t count;
    bool base64;
  };
  const Case cases[] = {
      {"data:,x", "text/plain", 2, false},
      {"data:image/png;base64,AAAA", "image/png", 1, true},
      {"data:;charset=utf-8,x", "", 2, false},
      {"data:text/html;charset=\"a;b\";q=1,x", "text/html", 3, false},
  };
  for (const Case& c : cases) {
    DataUrlContent content;
    ASSERT_EQ(DecodeDataUrl(c.url, &content), STATUS_OK) << c.url;
    ASSERT_TRUE(content.parameters.First()) << c.url;
    // The type is the name of the first item, even when it is empty: ";charset=utf-8" still yields
    // an unnamed first item ahead of the charset.
    EXPECT_EQ(content.parameters.First()->Name(), c.type) << c.url;
    EXPECT_EQ(content.parameters.GetCount(), c.count) << c.url;
    EXPECT_EQ(content.base64, c.base64) << c.url;
  }
}

TEST(DataUrl, FailuresSayWhy) {
  struct Case {
    const char* url;
    // A piece of the message, searched for as a substring, so the wording around it may change
    // freely. "QUJDRA" leaves two characters after a full group of four and lacks padding; "QUJDR"
    // leaves one, whose six bits cannot make a byte.
    const char* error_part;
  };
  const Case cases[] = {
      {"http://x/,y", "not a data: URL"},
      {"dat:,x", "not a data: URL"},
      {"data:text/plain", "no \",\""},
      {"data:;base64,QUJDRA", "padding"},
      {"data:;base64,QUJDR", "single character"},
  };
  for (const Case& c : cases) {
    DataUrlContent content;
    EXPECT_EQ(DecodeDataUrl(c.url, &content), STATUS_BAD_FORMAT) << c.url;
    // Has to stop the test on null, because the next line builds a std::string from this pointer.
    ASSERT_NE(content.error, nullptr) << c.url;
    EXPECT_NE(std::string(content.error).find(c.error_part), std::string::npos) << content.error;
  }
}

TEST(DataUrl, OutOfMemoryAnswersNoMemoryAndLeaksNothing) {
  // Taken before the sweep and compared afterwards, so memory already in use for other reasons
  // does not count as a leak.
  const size_t before = CoreAllocator::BytesInUse();
  uint64_t failures = SweepAllocationFailures([] {
    DataUrlContent content;
    Status status = DecodeDataUrl("data:text/plain;charset=utf-8;base64,SGVsbG8sIFdvcmxkIQ==", &content);
    if (!CoreAllocator::InjectedFailureHit()) CoreAllocator::FailNthAllocation(0);
    // Two outcomes are accepted: the complete text, or STATUS_NO_MEMORY. A success with shortened
    // data fails the test.
    if (status.IsOk()) {
      EXPECT_EQ(content.data, "Hello, World!");
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
  // Guards against a sweep that hardly reached the decoder's allocations and would otherwise pass
  // without proving anything.
  EXPECT_GT(failures, 2u);
  // The content is local to the lambda, so its destructor has already run by the time the byte
  // counts are compared.
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
