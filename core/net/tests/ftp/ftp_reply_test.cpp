// Framing of control-connection replies and the passive addresses in them.
#include "core/net/ftp/ftp_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"

namespace {

struct Framed {
  std::vector<int> codes;
  std::vector<std::string> texts;
  std::vector<std::string> messages;
};

// Every whole reply, the bytes arriving in pieces of `piece` (0: at once).
Framed Frame(const std::string& bytes, size_t piece) {
  Framed framed;
  FtpReplyBuffer buffer;
  for (size_t at = 0; at < bytes.size();) {
    const size_t take = piece ? std::min(piece, bytes.size() - at) : bytes.size();
    EXPECT_TRUE(buffer.Append(std::string_view(bytes).substr(at, take)).IsOk());
    at += take;
    FtpReply reply;
    while (buffer.Next(&reply)) {
      framed.codes.push_back(reply.code);
      framed.texts.emplace_back(reply.text);
      ByteString message;
      EXPECT_TRUE(AppendFtpReplyMessage(reply, &message).IsOk());
      framed.messages.emplace_back(message.CStr());
      buffer.Consume(reply);
    }
  }
  return framed;
}

TEST(FtpReplyBufferTest, RepliesAreFramedAlikeHoweverTheBytesArrive) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"one line", "220 Ready.\r\n", {220}, {""}},
      {"a multi-line greeting; its lines before the end are the message",
       "220-Welcome\r\n220-to the server\r\n220 Ready.\r\n", {220}, {"Welcome\r\nto the server\r\n"}},
      {"lines of a multi-line reply that start with no digit are kept, not ended on",
       "230-Hello\r\n  indented\r\n230 in\r\n", {230}, {"Hello\r\n  indented\r\n"}},
      {"another code inside a multi-line reply does not end it", "211-Features\r\n213 x\r\n211 End\r\n", {211},
       {"Features\r\n213 x\r\n"}},
      {"lines that are no reply are dropped", "hello\r\n000 zero\r\n200 OK\r\n", {200}, {""}},
      {"a storm of 1xx replies, then the answer",
       "150 a\r\n150 b\r\n150 c\r\n150 d\r\n226 Done\r\n", {150, 150, 150, 150, 226}, {"", "", "", "", ""}},
      {"bare line feeds", "250-a\n250 b\n", {250}, {"a\n"}},
      {"an end line not yet whole waits", "331 Password", {}, {}},
  };
  for (const Case& c : cases) {
    for (size_t piece : {0, 1, 2, 3, 7}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Framed framed = Frame(c.bytes, piece);
      EXPECT_EQ(c.codes, framed.codes);
      EXPECT_EQ(c.messages, framed.messages);
    }
  }
}

TEST(FtpReplyBufferTest, AReplyLongerThanTheLimitIsRefusedAndTheBufferStaysWithin) {
  FtpReplyBuffer buffer;
  const std::string line = "200 " + std::string(100 * 1024, 'x') + "\r\n";
  Status status = STATUS_OK;
  for (size_t at = 0; at < line.size() && status.IsOk(); at += 1000) {
    status = buffer.Append(std::string_view(line).substr(at, 1000));
  }
  EXPECT_EQ(STATUS_OUT_OF_RANGE, status);
  EXPECT_EQ(FtpReplyBuffer::LIMIT, buffer.Capacity());
  FtpReply reply;
  EXPECT_FALSE(buffer.Next(&reply));
  // A reply just within the limit is whole.
  FtpReplyBuffer fits;
  ASSERT_TRUE(fits.Append("200 " + std::string(FtpReplyBuffer::LIMIT - 7, 'y') + "\r\n").IsOk());
  ASSERT_TRUE(fits.Next(&reply));
  EXPECT_EQ(200, reply.code);
}

TEST(FtpReplyBufferTest, OutOfMemoryWhileGrowingKeepsWhatWasBuffered) {
  const std::string bytes = "220-" + std::string(3000, 'g') + "\r\n220 Ready.\r\n";
  const uint64_t failures = SweepAllocationFailures([&bytes] {
    FtpReplyBuffer buffer;
    const Status status = buffer.Append(bytes);
    if (!status.IsOk()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      ASSERT_LT(buffer.Length(), bytes.size());
      // Only one allocation fails: the rest arrives and nothing was lost.
      ASSERT_TRUE(buffer.Append(std::string_view(bytes).substr(buffer.Length())).IsOk());
    }
    FtpReply reply;
    ASSERT_TRUE(buffer.Next(&reply));
    EXPECT_EQ(bytes, reply.text);
  });
  EXPECT_GT(failures, 0u);
}

TEST(FtpPassiveReplyTest, PasvAddressesAreReadFromTheLastRunOfNumbers) {
  struct Case {
    const char* text;
    bool read;
    std::string address;
    uint16_t port;
  };
  const Case cases[] = {
      {"227 Entering Passive Mode (127,0,0,1,200,10).\r\n", true, "127.0.0.1", 200 * 256 + 10},
      {"227 =10,0,0,1,4,1\r\n", true, "10.0.0.1", 1025},
      {"227 Entering Passive Mode 127,0,0,1,0,21\r\n", true, "127.0.0.1", 21},
      {"227 1,2,3,4,5,6 and then 127,0,0,1,1,2\r\n", true, "127.0.0.1", 258},
      {"227 (127,0,0,1,200,10)", false, "", 0},  // no line end
      {"227 (127,0,0,1,200)\r\n", false, "", 0},
      {"227 (127,0,0,256,1,1)\r\n", false, "", 0},
      {"227 (127,0,0,1,256,21)\r\n", false, "", 0},  // would wrap to port 21
      {"227 (,,,,,)\r\n", false, "", 0},
      {"227 no numbers\r\n", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FtpPassiveAddress address;
    ASSERT_EQ(c.read, ParseFtpPasvReply(c.text, &address));
    if (!c.read) continue;
    EXPECT_EQ(c.address, std::to_string(address.address[0]) + "." + std::to_string(address.address[1]) + "." +
                             std::to_string(address.address[2]) + "." + std::to_string(address.address[3]));
    EXPECT_EQ(c.port, address.port);
  }
}

TEST(FtpPassiveReplyTest, EpsvPortsNeedFourEqualPrintableDelimiters) {
  struct Case {
    const char* text;
    uint16_t port;
  };
  const Case cases[] = {
      {"229 Entering Extended Passive Mode (|||56521|)\r\n", 56521},
      {"229 ok (!!!2121!)\r\n", 2121},
      {"229 ok (%%%40000%)\r\n", 40000},
      {"229 (|||1|)\r\n", 1},
      {"229 text between (||x|7000|)\r\n", 7000},
      {"229 (|!|2121|)\r\n", 0},
      {"229 (|||2121!)\r\n", 0},
      {"229 (|||2121|\r\n", 0},
      {"229 (|||0|)\r\n", 0},
      {"229 (|||65536|)\r\n", 0},
      {"229 (|||99999999999999|)\r\n", 0},
      {"229 (||||)\r\n", 0},
      {"229 (   21 )\r\n", 0},
      {"229 (|||-5|)\r\n", 0},
      {"229 no parenthesis |||2121|\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.port, ParseFtpEpsvReply(c.text));
  }
}

}  // namespace

namespace {

TEST(FtpReplyFieldsTest, PwdSizeAndMdtmRepliesGiveTheirValues) {
  struct PwdRow {
    const char* text;
    bool read;
    const char* folder;
  };
  const PwdRow pwd_rows[] = {
      {"257 \"/\" is the current directory\r\n", true, "/"},
      {"257 \"/home/a b\" is your current location\r\n", true, "/home/a b"},
      {"257 \"/say \"\"hi\"\"\" created\r\n", true, "/say \"hi\""},
      {"257 no quotes\r\n", false, ""},
      {"257 \"unclosed\r\n\"\r\n", false, ""},
  };
  for (const PwdRow& row : pwd_rows) {
    SCOPED_TRACE(row.text);
    ByteString folder;
    ASSERT_EQ(row.read, ParseFtpPwdReply(row.text, &folder));
    if (row.read) {
      EXPECT_STREQ(row.folder, folder.CStr());
    }
  }
  EXPECT_EQ(104857600, ParseFtpSizeReply("213 104857600\r\n"));
  EXPECT_EQ(12, ParseFtpSizeReply("213\t12\r\n"));
  EXPECT_EQ(0, ParseFtpSizeReply("213 unknown\r\n"));
  EXPECT_EQ(0, ParseFtpSizeReply("213 99999999999999999999\r\n"));
  char time[FTP_MDTM_TEXT_MAX + 1] = {};
  ASSERT_TRUE(ParseFtpMdtmReply("213 20261229150355\r\n", &time));
  EXPECT_STREQ("20261229150355", time);
  EXPECT_FALSE(ParseFtpMdtmReply("213\r\n", &time));
  ASSERT_TRUE(ParseFtpMdtmReply("213 " + std::string(100, '7') + "\r\n", &time));
  EXPECT_EQ(std::string(FTP_MDTM_TEXT_MAX, '7'), time);
}

}  // namespace
