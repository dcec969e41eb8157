/*
 * Runs the WBXML decoder over binary documents and compares the UTF-16 markup it gives. The Decode
 * helper builds a decoder and a ChunkSource, calls Read until the decoder finishes, fails or
 * stalls, and gathers text, status and what the source was told in a Result. Large fixtures are
 * compared as event lists, which ignore layout, while the small documents in DocumentCases are
 * compared character by character. The same documents are then decoded again with small input
 * chunks and output rooms, and further tests cover size caps, class names and allocation failures.
 */
#include "core/encodings/mime/wbxml_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/mime/tests/charset_modules_fixture.h"
#include "core/encodings/mime/testing/chunk_source.h"

namespace {

// Opened in binary mode so that zero bytes and line ends arrive unchanged. A missing file is
// reported, but the helper still returns, with an empty string.
std::string Fixture(const char* name) {
  std::ifstream file(std::string(NIMBO_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Result {
  std::u16string text;
  Status failure;
  bool finished = false;
  bool wml = false;
  // The charset and content code stay at "" and -1 unless the decoder tells the source otherwise,
  // which it does for WML documents.
  std::string url_charset;
  int url_content_code = -1;
};

// Allocates nothing of its own once text and out have their room, so that
// an allocation sweep reaches only the decoder.
void DecodeInto(Result* out_result, std::vector<uint8_t>* out_buffer, std::string_view data, size_t chunk) {
  Result& result = *out_result;
  std::vector<uint8_t>& out = *out_buffer;
  // Output room in bytes, as Read counts it, so two bytes are one character.
  const size_t room = out.size();
  Own<WBXML_Decoder> decoder = CreateWbxmlDecoder();
  if (!decoder) {
    result.failure = STATUS_NO_MEMORY;
    return;
  }
  ChunkSource source(data, chunk);
  // A decoder that stops giving anything while unfinished ends the loop.
  for (int idle = 0; idle < 3 && !decoder->IsFinished() && !decoder->HasFailed();) {
    bool reached = false;
    bool more = false;
    const size_t n = decoder->Read(out.data(), room, &source, &reached, &more);
    result.text.append(reinterpret_cast<const char16_t*>(out.data()), n / 2);
    // Counts empty reads in a row. A read that gives bytes or reports the source reached starts
    // the count again, and the third idle one ends the loop.
    idle = n == 0 && !reached ? idle + 1 : 0;
  }
  result.failure = decoder->Failure();
  result.finished = decoder->IsFinished();
  result.wml = decoder->IsWml();
  result.url_charset = source.charset;
  result.url_content_code = source.content_code;
}

// By default the source sets no limit on a pull and the output room is 8192 bytes, 4096
// characters.
Result Decode(std::string_view data, size_t chunk = SIZE_MAX, size_t room = 8192) {
  Result result;
  std::vector<uint8_t> out(room);
  DecodeInto(&result, &out, data, chunk);
  return result;
}

// Turns anything beyond ASCII into a question mark, so it suits documents whose expected text is
// ASCII. DocumentTable compares the UTF-16 text itself for that reason.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// "&amp;" is replaced last. If it went first, "&amp;lt;" would turn into "&lt;" and then wrongly
// into "<".
std::string Unescape(std::string text) {
  static const std::pair<const char*, const char*> ENTITIES[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [from, to] : ENTITIES) {
    // Searching goes on after the replacement, so the "&" made from "&amp;amp;" is not taken as
    // the start of another entity.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += std::strlen(to))
      text.replace(at, std::strlen(from), to);
  }
  return text;
}

// The elements, attributes and text of a document as a list of events,
// white space collapsed, so that source and decoded text compare.
std::vector<std::string> Events(const std::string& xml) {
  std::vector<std::string> events;
  // Starts at the root element and so leaves out the prolog. Without a "<wml" the position is
  // npos, the loop does not run and the list is empty.
  size_t at = xml.find("<wml");
  while (at < xml.size()) {
    if (xml[at] != '<') {
      const size_t next = std::min(xml.find('<', at), xml.size());
      std::string text;
      // Starting as true drops leading white space. Later runs shrink to one space, and a text of
      // white space alone makes no event.
      bool blank = true;
      for (char c : xml.substr(at, next - at)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
          if (!blank) text += ' ';
          blank = true;
        } else {
          text += c;
          blank = false;
        }
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (!text.empty()) events.push_back("text " + Unescape(text));
      at = next;
      continue;
    }
    // Takes the first ">" as the end of the tag, so attribute values must have theirs escaped.
    const size_t close = xml.find('>', at);
    std::string tag = xml.substr(at + 1, close - at - 1);
    at = close + 1;
    if (tag[0] == '/') {
      events.push_back("end " + tag.substr(1));
      continue;
    }
    // A self-closing tag gives a start and an end event, the same as an element written out
    // without content.
    const bool empty = tag.back() == '/';
    if (empty) tag.pop_back();
    const size_t name_end = std::min(tag.find_first_of(" \n"), tag.size());
    // A sorted map, so the order of attributes in the source does not matter.
    std::map<std::string, std::string> attributes;
    for (size_t pos = name_end; (pos = tag.find_first_not_of(" \n", pos)) != std::string::npos;) {
      const size_t equals = tag.find('=', pos);
      const size_t end = tag.find('"', equals + 2);
      // Skips the equals sign and the opening quote. This relies on each attribute being written
      // as name="value" with double quotes.
      attributes[tag.substr(pos, equals - pos)] = Unescape(tag.substr(equals + 2, end - equals - 2));
      pos = end + 1;
    }
    std::string event = "start " + tag.substr(0, name_end);
    for (const auto& [name, value] : attributes) event += " " + name + "=" + value;
    events.push_back(event);
    if (empty) events.push_back("end " + tag.substr(0, name_end));
  }
  return events;
}

// The prolog of every document whose public identifier is a number, and of those whose string
// identifier cannot be used as a DOCTYPE, whether or not they are WML.
constexpr std::string_view WML_PROLOG =
    "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" "
    "\"http://www.wapforum.org/DTD/wml13.dtd\">\n\n";

std::string Prolog(std::string_view doctype) {
  return "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<!DOCTYPE " + std::string(doctype) + ">\n\n";
}

class WbxmlDecoderTest : public CharsetModulesTest {};

TEST_F(WbxmlDecoderTest, DecksMadeFromTextDecodeToTheSameDocument) {
  const std::vector<std::string> expected = Events(Fixture("wbxml_deck.xml"));
  // Two empty lists would also compare equal, so the fixture must first prove to hold a real
  // document.
  ASSERT_GT(expected.size(), 300u);
  for (const char* name : {"wbxml_deck.wbxml", "wbxml_deck_no_table.wbxml"}) {
    SCOPED_TRACE(name);
    const Result result = Decode(Fixture(name));
    EXPECT_EQ(STATUS_OK, result.failure);
    EXPECT_TRUE(result.finished);
    EXPECT_TRUE(result.wml);
    EXPECT_EQ("utf-16", result.url_charset);
    EXPECT_EQ(4, result.url_content_code);  // WML
    const std::string text = Narrow(result.text);
    EXPECT_EQ(std::string(WML_PROLOG), text.substr(0, WML_PROLOG.size()));
    EXPECT_EQ(expected, Events(text));
  }
}

TEST_F(WbxmlDecoderTest, DocumentsWithoutTablesGetGenericNames) {
  // Service indication and loading documents made by the same encoder;
  // value tokens without a table write nothing.
  const struct {
    const char* file;
    const char* body;
  } CASES[] = {
      {"wbxml_si.wbxml", "<tag5><tag6 attrD=\"examplenews\" attr11=\"n1\" attr8=\"\">New mail</tag6></tag5>"},
      {"wbxml_sl.wbxml", "<tag5 attrC=\"examplepage\" attr5=\"\" />"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.file);
    const Result result = Decode(Fixture(c.file));
    EXPECT_EQ(STATUS_OK, result.failure);
    EXPECT_FALSE(result.wml);
    // A document that is not WML leaves the source's charset and content code untouched.
    EXPECT_EQ("", result.url_charset);
    EXPECT_EQ(-1, result.url_content_code);
    EXPECT_EQ(std::string(WML_PROLOG) + c.body, Narrow(result.text));
  }
}

// A WBXML 1.3 header: public identifier, UTF-8, string table.
std::string Header(uint8_t public_id, std::string_view table = {}) {
  // 6A is 106, the number for UTF-8. The table's length goes into a single byte, so a table must
  // stay below 128 bytes; a higher value would read as an integer with more bytes to come.
  std::string out = {'\x03', static_cast<char>(public_id), '\x6A', static_cast<char>(table.size())};
  return out.append(table);
}

struct DocumentCase {
  const char* name;
  std::string bytes;
  std::string text;  // after the prolog of the WML 1.3 DOCTYPE, unless it starts with "<?xml"
  // For a row that expects a failure the text is not compared and stays empty.
  Status failure;
};

std::vector<DocumentCase> DocumentCases() {
  using namespace std::string_literals;
  const std::string wml = Header(0x0A, "v\0"s);
  // Public identifier 0 means that an index into the string table follows, here 6, just past "v"
  // and "tag" with their zeros. The length 0x23 is 35: those 6 bytes, 28 for the identifier and
  // its closing zero.
  const std::string by_string = "\x03\x00\x06\x6A\x23"s + "v\0tag\0-//WAPFORUM//DTD WML 1.3//EN\0"s;
  // In a tag token 0x40 means content, 0x80 attributes, and the low six bits name the tag. So 0x60
  // is tag 0x20 with content, "p" in WML and "tag20" elsewhere, and 0x9C is tag 0x1C with
  // attributes and no content. 0x03 starts an inline string and 0x01 ends an element or attribute
  // list. The s suffix keeps zero bytes inside the literals. In the last row, 90 80 80 80 00 is 2
  // to the power 32, one more than fits.
  return {
      {"dollars doubled in WML", Header(0x0A) + "\x60\x03" "a$b\0\x01"s, "<p>a$$b</p>", STATUS_OK},
      {"dollars single elsewhere", Header(0x01) + "\x60\x03" "a$b\0\x01"s, "<tag20>a$b</tag20>", STATUS_OK},
      {"variables, inline and from the table",
       wml + "\x60\x40x\0\x41y\0\x42z\0\x80\x00\x81\x00\x82\x00\x01"s,
       "<p>$(x:escape)$(y:unesc)$(z:noesc)$(v:escape)$(v:unesc)$(v:noesc)</p>", STATUS_OK},
      {"variables skipped without tables", Header(0x01, "v\0"s) + "\x60\x40x\0\x80\x00\xC0\x01"s, "<tag20></tag20>",
       STATUS_OK},
      {"variable in an attribute value", Header(0x0A) + "\x9C\x4A\x03#\0\x40n\0\x01"s,
       "<a href=\"#$(n:escape)\" />", STATUS_OK},
      {"entity, markup characters and controls escaped",
       Header(0x0A) + "\x60\x02\x81\x00\x03<&>\"\x01\t\0\x01"s, "<p>&#128;&lt;&amp;&gt;&quot;\\01\t</p>", STATUS_OK},
      {"literal tag with attributes and content closes with its name",
       Header(0x0A, "v\0tag\0"s) + "\xC4\x02\x04\x00\x03x\0\x01\x03t\0\x01"s, "<tag v=\"x\">t</tag>", STATUS_OK},
      {"literal beyond the table", Header(0x0A) + "\x44\x09\x01"s, "<tag4></tag4>", STATUS_OK},
      {"unassigned tag and attribute tokens", Header(0x0A) + "\xFA\x0E\x03q\0\x51\x01\x01"s,
       "<tag3A attrE=\"q\" attr51=\"\"></tag3A>", STATUS_OK},
      {"opaque data and a page switch skipped", Header(0x0A) + "\x00\x01\x60\xC3\x03xyz\x03k\0\x01"s, "<p>k</p>",
       STATUS_OK},
      {"processing instruction", Header(0x0A) + "\x43\x55\x03i\0\x01\x26"s, "<? id=\"i\"?><br />", STATUS_OK},
      {"open elements are left open", Header(0x0A) + "\x7F\x60\x03x\0"s, "<wml><p>x", STATUS_OK},
      {"public identifier as a WML string", by_string + "\x60\x01"s,
       "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<!DOCTYPE -//WAPFORUM//DTD WML 1.3//EN>\n\n<p></p>", STATUS_OK},
      {"another string names no tables",
       {'\x03', '\x00', '\x00', '\x6A', '\x08', 'v', 'n', 'd', '.', 'x', 'y', 'z', '\0', '\x60', '\x01'},
       Prolog("vnd.xyz") + "<tag20></tag20>", STATUS_OK},
      {"a string DOCTYPE with markup is replaced",
       {'\x03', '\x00', '\x00', '\x6A', '\x05', 'a', '>', '<', 'b', '\0', '\x60', '\x01'}, "<tag20></tag20>",
       STATUS_OK},
      {"Latin-1 text", {'\x03', '\x0A', '\x04', '\x00', '\x60', '\x03', '\xE9', '\0', '\x01'}, "<p>\xE9</p>",
       STATUS_OK},
      {"unknown charset read as UTF-8",
       {'\x03', '\x0A', '\x8F', '\x7F', '\x00', '\x60', '\x03', '\xC3', '\xA9', '\0', '\x01'}, "<p>\xE9</p>",
       STATUS_OK},
      {"value token before any attribute", Header(0x0A) + "\x9C\x85\x01"s, "", STATUS_WBXML_MISPLACED},
      {"inline string before any attribute", Header(0x0A) + "\x9C\x03x\0\x01"s, "", STATUS_WBXML_MISPLACED},
      {"version 0x13", "\x13\x0A\x6A\x00\x60\x01"s, "", STATUS_WBXML_BAD_VERSION},
      {"cut inside a string", Header(0x0A) + "\x60\x03" "abc"s, "", STATUS_WBXML_TRUNCATED},
      {"cut inside an attribute list", Header(0x0A) + "\xA0\x55\x03x\0"s, "", STATUS_WBXML_TRUNCATED},
      {"cut inside the header", "\x03\x0A\x6A\x05" "ab"s, "", STATUS_WBXML_TRUNCATED},
      {"entity over 32 bits", Header(0x0A) + "\x60\x02\x90\x80\x80\x80\x00\x01"s, "", STATUS_ERROR},
  };
}

TEST_F(WbxmlDecoderTest, DocumentTable) {
  for (const DocumentCase& c : DocumentCases()) {
    SCOPED_TRACE(c.name);
    const Result result = Decode(c.bytes);
    EXPECT_EQ(c.failure, result.failure);
    if (!c.failure.IsOk()) continue;
    EXPECT_TRUE(result.finished);
    std::u16string expected;
    const std::string text = c.text.rfind("<?xml", 0) == 0 ? c.text : std::string(WML_PROLOG) + c.text;
    // Widened by way of unsigned char, since a signed E9 would become U+FFE9 instead of U+00E9.
    for (char ch : text) expected += static_cast<char16_t>(static_cast<unsigned char>(ch));
    EXPECT_EQ(expected, result.text);
  }
}

TEST_F(WbxmlDecoderTest, PullsOfEverySizeGiveTheSameText) {
  std::vector<std::pair<std::string, std::string>> documents;
  for (const char* name : {"wbxml_deck.wbxml", "wbxml_deck_no_table.wbxml", "wbxml_si.wbxml"})
    documents.emplace_back(name, Fixture(name));
  for (const DocumentCase& c : DocumentCases()) documents.emplace_back(c.name, c.bytes);
  for (const auto& [name, bytes] : documents) {
    // The undivided decode is the reference, so failing documents must fail in the same way at
    // every split.
    const Result whole = Decode(bytes);
    // One byte per pull; rooms down to one character, so that tokens stop
    // both for input and for output at every place.
    for (const auto& [chunk, room] : std::vector<std::pair<size_t, size_t>>{{1, 8192}, {1, 2}, {3, 14}, {SIZE_MAX, 2},
                                                                             {SIZE_MAX, 30}, {7, 1000}}) {
      SCOPED_TRACE(name + (" chunk " + std::to_string(chunk)) + " room " + std::to_string(room));
      const Result split = Decode(bytes, chunk, room);
      EXPECT_EQ(whole.failure, split.failure);
      // How much text was handed out before a failure depends on the split, so it is compared for
      // successful documents alone.
      if (whole.failure.IsOk()) {
        EXPECT_EQ(whole.text, split.text);
      }
      EXPECT_EQ(whole.finished, split.finished);
    }
  }
}

TEST_F(WbxmlDecoderTest, TheLastEndTagFollowsInTheNextPull) {
  const std::string bytes = Header(0x0A) + std::string("\x60\x03x\0\x01", 5);
  const std::u16string text = Decode(bytes).text;
  Own<WBXML_Decoder> decoder = CreateWbxmlDecoder();
  ASSERT_NE(nullptr, decoder);
  ChunkSource source(bytes, SIZE_MAX);
  // Room for all but the last two characters, so the closing "</p>" is split and "p>" has to wait
  // inside the decoder.
  std::vector<char16_t> out(text.size() - 2);
  bool reached = false;
  bool more = false;
  EXPECT_EQ(out.size() * 2, decoder->Read(reinterpret_cast<uint8_t*>(out.data()), out.size() * 2, &source, &reached,
                                          &more));
  EXPECT_TRUE(more);
  EXPECT_FALSE(decoder->IsFinished());
  char16_t rest[16];
  // Read sets more to true when something waits but does not clear it on success, so the caller
  // resets it before each call.
  reached = more = false;
  // Four bytes are the two characters held back. They come out although no input is left to read.
  EXPECT_EQ(4u, decoder->Read(reinterpret_cast<uint8_t*>(rest), sizeof(rest), &source, &reached, &more));
  EXPECT_EQ(text.substr(out.size()), std::u16string(rest, 2));
  EXPECT_TRUE(decoder->IsFinished());
}

TEST_F(WbxmlDecoderTest, CapsOnTheStringTableAndHeldOutput) {
  // A table one byte over the cap, and one inline string whose text cannot
  // all be held back behind a room of one character.
  std::string table_header = {'\x03', '\x0A', '\x6A', '\xC0', '\x80', '\x01'};
  const Result table = Decode(table_header + std::string((1 << 20) + 1, 'a'));
  EXPECT_EQ(STATUS_NO_MEMORY, table.failure);
  const std::string long_text = Header(0x0A) + "\x60\x03" + std::string((1 << 20) + 10, 'a') + std::string("\0\x01", 2);
  // One character goes out directly and 1048585 would have to be held, which is over the cap.
  EXPECT_EQ(STATUS_NO_MEMORY, Decode(long_text, SIZE_MAX, 2).failure);
  // With 65536 bytes of room 32768 characters go straight out, and the remaining 1015818 can be
  // held.
  EXPECT_EQ(STATUS_OK, Decode(long_text, SIZE_MAX, 1 << 16).failure);
}

TEST_F(WbxmlDecoderTest, ClassNames) {
  WBXML_Decoder decoder;
  EXPECT_TRUE(decoder.IsA("wbxml_decoder"));
  EXPECT_TRUE(decoder.IsA("DATA_DECODER"));
  // A name that is one letter short must not match, which a comparison by prefix would allow.
  EXPECT_FALSE(decoder.IsA("WBXML_Decode"));
}

TEST_F(WbxmlDecoderTest, OutOfMemoryFailsTheDocument) {
  const std::string bytes = Fixture("wbxml_deck.wbxml");
  const std::u16string whole = Decode(bytes).text;
  Result result;
  // Reserved outside the sweep. Clearing the string keeps this room, so appending text does not
  // allocate while failures are being made.
  result.text.reserve(whole.size() + 64);
  std::vector<uint8_t> out(100);
  const uint64_t runs = SweepAllocationFailures([&] {
    result.text.clear();
    result.failure = STATUS_OK;
    DecodeInto(&result, &out, bytes, 64);
    if (result.failure.IsOk()) {
      EXPECT_EQ(whole, result.text);
    } else {
      // Running out of memory must not show up as a damaged document or some other error.
      EXPECT_EQ(STATUS_NO_MEMORY, result.failure);
    }
  });
  EXPECT_GT(runs, 5u);
}

}  // namespace
