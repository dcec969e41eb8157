// The chunked framing, whole and fed one byte at a time the way the link's
// pending bytes grow.
#include "core/net/http_chunked.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Result = HttpChunkDecoder::Result;

// Body bytes gather over all calls of one run, while the trailer is filled just when the decoder
// reports kEnded.
struct Outcome {
  Result result;
  std::string body;
  std::string trailer;
  size_t left;  // bytes after the body
};

// Feeds the bytes in reads of the step, keeping what the decoder leaves
// as pending, with an output room of the given size per call.
Outcome Decode(const std::string& bytes, size_t step, size_t room = 4096) {
  HttpChunkDecoder decoder;
  std::string pending;
  Outcome outcome{Result::kMore, {}, {}, 0};
  size_t fed = 0;
  std::string out(room, '\0');
  while (true) {
    const size_t n = std::min(step, bytes.size() - fed);
    pending.append(bytes, fed, n);
    fed += n;
    // The end flag goes up together with the last bytes, not in an extra empty call afterwards.
    const bool at_end = fed == bytes.size();
    // One read may hold more data than the output room, so the decoder is called again until it
    // delivers nothing or stops asking for more. With a room of 1, each call can hand out at most
    // one body byte.
    for (;;) {
      size_t consumed = 0, delivered = 0;
      outcome.result = decoder.Decode(pending.data(), pending.size(), at_end, out.data(), room, &consumed, &delivered);
      outcome.body.append(out.data(), delivered);
      // Copied here because the decoder ends with this function.
      if (outcome.result == Result::kEnded) outcome.trailer = std::string(decoder.Trailer());
      pending.erase(0, consumed);
      if (outcome.result != Result::kMore || delivered == 0) break;
    }
    if (outcome.result != Result::kMore || at_end) break;
  }
  // Unconsumed bytes plus those never fed, so the sum compares across step sizes. For "next
  // response stays pending", the 19 bytes after the body are all in pending when fed whole; in
  // small steps, some may not have been fed yet.
  outcome.left = pending.size() + (bytes.size() - fed);
  return outcome;
}

TEST(HttpChunkDecoder, FramingCasesAlikeWholeAndByteByByte) {
  struct Case {
    const char* name;
    std::string bytes;
    Result result;
    std::string body;
    std::string trailer;
    size_t left;
  } cases[] = {
      {"two chunks", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", Result::kEnded, "hello world", "", 0},
      {"extension after the size", "1a;name=value\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n", Result::kEnded,
       "abcdefghijklmnopqrstuvwxyz", "", 0},
      {"upper-case digits, blanks before", "  A\r\n0123456789\r\n0\r\n\r\n", Result::kEnded, "0123456789", "", 0},
      {"bare LF and LF CR ends", "3\nabc\n3\n\rdef\n\r0\n\n", Result::kEnded, "abcdef", "", 0},
      {"trailer", "2\r\nok\r\n0\r\nX-Sum: 1\r\nX-Two: 2\r\n\r\nHTTP/1.1 200", Result::kEnded, "ok",
       "X-Sum: 1\r\nX-Two: 2\r\n\r\n", 12},
      {"next response stays pending", "0\r\n\r\nHTTP/1.1 204 No\r\n\r\n", Result::kEnded, "", "", 19},
      {"no hex digit", "zz\r\nab\r\n0\r\n\r\n", Result::kError, "", "", 0},
      {"empty size line", "\r\nab\r\n", Result::kError, "", "", 0},
      {"size past 32 bits", "100000000\r\nx\r\n0\r\n\r\n", Result::kError, "", "", 0},
      {"largest 32-bit size waits for data", "ffffffff\r\nxy", Result::kMore, "xy", "", 0},
      {"data not followed by a line end", "2\r\nabc\r\n0\r\n\r\n", Result::kError, "ab", "", 0},
      {"cut inside the data", "5\r\nhel", Result::kMore, "hel", "", 0},
  };
  for (const Case& c : cases) {
    // Steps of 3 put read ends where neither other step does: "5\r\nhello\r\n6" arrives as
    // "5\r\n", "hel", "lo\r", "\n6...", which parts a CR from its LF.
    for (size_t step : {c.bytes.size(), size_t{1}, size_t{3}}) {
      SCOPED_TRACE(testing::Message() << c.name << " step " << step);
      const Outcome outcome = Decode(c.bytes, step);
      EXPECT_EQ(c.result, outcome.result);
      // After an error just the result counts; the body, trailer and left values of those rows are
      // not compared.
      if (c.result == Result::kError) continue;
      EXPECT_EQ(c.body, outcome.body);
      EXPECT_EQ(c.trailer, outcome.trailer);
      EXPECT_EQ(c.left, outcome.left);
    }
  }
}

// Chunk sizes are hex, so "10" announces 16 bytes. All input is there from the first call, with
// the end flag set, yet a room of 7 needs at least three calls for the 19 body bytes.
TEST(HttpChunkDecoder, SmallOutputRoomGivesTheSameBody) {
  const std::string bytes = "10\r\n0123456789abcdef\r\n3\r\nxyz\r\n0\r\n\r\n";
  for (size_t room : {size_t{1}, size_t{2}, size_t{7}}) {
    const Outcome outcome = Decode(bytes, bytes.size(), room);
    EXPECT_EQ(Result::kEnded, outcome.result) << room;
    EXPECT_EQ("0123456789abcdefxyz", outcome.body) << room;
  }
}

TEST(HttpChunkDecoder, HostileUnitsOverTheLimit) {
  // A size line that never ends, and a trailer that never ends.
  const std::string long_line = "1" + std::string(100 * 1024, ';');
  // The unit has no line end, so a decoder without a limit would still answer kMore when the bytes
  // run out.
  EXPECT_EQ(Result::kTooLong, Decode(long_line, 1460).result);
  const std::string long_trailer = "0\r\nX: " + std::string(100 * 1024, 'a');
  EXPECT_EQ(Result::kTooLong, Decode(long_trailer, 1460).result);
  // A trailer just under the limit is fine.
  const std::string trailer = "X: " + std::string(HttpChunkDecoder::UNIT_LIMIT - 10, 'a') + "\r\n\r\n";
  // The trailer is 3 + (UNIT_LIMIT - 10) + 4 = UNIT_LIMIT - 3 bytes long, its blank line included.
  const Outcome outcome = Decode("0\r\n" + trailer, 1460);
  EXPECT_EQ(Result::kEnded, outcome.result);
  EXPECT_EQ(trailer, outcome.trailer);
}

}  // namespace
