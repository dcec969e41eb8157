/*
 * Compares the mail reader with Python's email package on the same messages. A script prints each
 * message with its expected headers and parts as lines of hex fields, which PeerMessages parses
 * into structs. The test then splits each message into headers and body, reads it in several chunk
 * sizes, and compares the collected parts, the decoded header values and a description that must
 * not vary with the chunk size. It needs python3 and the test data directory at run time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/encodings/mime/header_value_decode.h"
#include "core/encodings/mime/tests/charset_modules_fixture.h"
#include "core/mail/tests/mail_fixture.h"

namespace {

struct PeerPart {
  std::string type;
  std::string file_name;
  // Stays "-" when the part has none, unlike file_name, which is turned into an empty string while
  // parsing.
  std::string content_id;
  std::string data;
};

struct PeerMessage {
  std::string name;
  std::string bytes;
  std::vector<std::pair<std::string, std::string>> headers;  // field, decoded UTF-8
  std::vector<PeerPart> parts;
};

// Two digits make a byte, so "4142" gives "AB". An odd last digit is ignored, and stoi throws when
// a pair does not start with a hex digit.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The messages Python's email package builds, with the parts it reads.
std::vector<PeerMessage> PeerMessages() {
  const std::string command = std::string("python3 ") + NIMBO_TEST_DATA + "/mail_messages.py";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    // A script that exits with an error fails the test here, even if it printed something first.
    EXPECT_EQ(0, pclose(pipe));
  }
  std::vector<PeerMessage> messages;
  std::istringstream lines(out);
  std::string kind;
  // Extraction skips line ends like blanks, so each field needs at least one character: an empty
  // one would take the first word of the next line and shift what follows. H lines and part lines
  // belong to the latest M line.
  while (lines >> kind) {
    if (kind == "M") {
      PeerMessage message;
      std::string hex;
      lines >> message.name >> hex;
      message.bytes = FromHex(hex);
      messages.push_back(message);
      continue;
    }
    if (kind == "H") {
      std::string field;
      std::string hex;
      lines >> field >> hex;
      if (!messages.empty()) messages.back().headers.emplace_back(field, FromHex(hex));
      continue;
    }
    PeerPart part;
    std::string file_name;
    // Read only to step over its field and reach the data.
    std::string qp;
    std::string hex;
    lines >> part.type >> file_name >> part.content_id >> qp >> hex;
    part.file_name = file_name == "-" ? "" : FromHex(file_name);
    part.data = FromHex(hex);
    if (!messages.empty()) messages.back().parts.push_back(part);
  }
  return messages;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 0x7F can be, hence the cast
  // to unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Keeps the low byte of each unit, so U+0416 would become 0x16; the comparison is meaningful only
// for names below U+0100.
std::string Narrow(const UniString& text) {
  std::string out;
  for (const uni_char* c = text.CStr(); *c; ++c) out.push_back(static_cast<char>(*c));
  return out;
}

// The shipped charset tables are loaded: encoded words name charsets of
// other scripts.
using MimePeerTest = MailFixtureOn<CharsetModulesTest>;

TEST_F(MimePeerTest, PartsMatchWhatPythonsEmailPackageReads) {
  const std::vector<PeerMessage> messages = PeerMessages();
  // Without this count, empty output from the script would skip the loop and pass.
  ASSERT_EQ(9u, messages.size());
  for (const PeerMessage& message : messages) {
    const size_t split = message.bytes.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, split) << message.name;
    // The headers keep the CR LF of their last line and the body starts after the blank line: in
    // "A: 1\r\n\r\nhi" split is 4, so the headers are 6 bytes and the body starts at 8.
    const std::string headers = message.bytes.substr(0, split + 2);
    const std::string body = message.bytes.substr(split + 4);
    std::string first_description;
    for (size_t chunk : {size_t(1), size_t(7), size_t(1000), body.size()}) {
      SCOPED_TRACE(message.name + ", chunk " + std::to_string(chunk));
      Own<MimePartReader> top;
      ASSERT_EQ(STATUS_OK, Read(headers, body, chunk, &top));
      std::vector<Seen> seen;
      Collect(top.get(), &seen);
      ASSERT_EQ(message.parts.size(), seen.size());
      for (size_t i = 0; i < seen.size(); ++i) {
        const PeerPart& want = message.parts[i];
        EXPECT_EQ(want.type, Lower(seen[i].type)) << i;
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes instead of the whole
        // data.
        EXPECT_TRUE(want.data == seen[i].data) << i << ": " << seen[i].data.size() << " bytes, want "
                                               << want.data.size();
        const auto* body_part = static_cast<const MimeBodyPart*>(seen[i].part);
        EXPECT_EQ(want.file_name, Narrow(body_part->FileName())) << i;
        // A part with a file name is named by that file even if it has a Content-ID, so the cid:
        // name is expected only without one.
        if (want.content_id != "-" && want.file_name.empty()) {
          EXPECT_EQ("cid:" + want.content_id, Name(seen[i].part->GetPartUrl())) << i;
        }
      }
      // Header values decoded as the page's header list decodes them.
      for (const auto& [field, want] : message.headers) {
        const NameValueItem* item = top->Headers().FindByName(field);
        ASSERT_NE(nullptr, item) << field;
        UniString decoded;
        // The decoder takes the cursor's address, so it gets a variable of its own.
        const char* cursor = item->Value().data();
        ASSERT_EQ(STATUS_OK, DecodeHeaderValue(&decoded, &cursor, item->Value().size(), true, false, nullptr, nullptr));
        UniString expected;
        ASSERT_EQ(STATUS_OK, expected.SetFromUtf8(want.data(), static_cast<int>(want.size())));
        EXPECT_TRUE(std::u16string_view(expected.CStr()) == std::u16string_view(decoded.CStr()))
            << field << ": " << want;
      }
      const std::string description = Describe(seen);
      // The first chunk size, 1, sets the description that the later ones have to repeat.
      if (first_description.empty()) first_description = description;
      EXPECT_TRUE(description == first_description);
    }
  }
}

}  // namespace
