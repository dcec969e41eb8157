/*
 * Builds message parts from text, buffers, other parts, URLs and files, and compares the bytes
 * they write with exact expected texts. A part is given its content, then PrepareMessage fixes its
 * headers and encoding for a mode, and Read hands out the bytes; Reset allows another reading. The
 * helpers follow that path: Text makes a part, Prepared prepares and reads it, Body cuts the
 * header block off. The boundary seed, wipe observer, file type hook and charset factory are
 * global, so the tests and fixtures that set them put them back.
 */
#include "core/net/post_part.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/base/console/message_console.h"
#include "core/base/records/byte_array.h"
#include "core/base/strings/text_converter.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/unicode_converters.h"
#include "core/encodings/charsets/utf8_converters.h"
#include "core/net/tests/two_charset_factory.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/testing/url_module_fixture.h"
#include "core/url/resource/url_attributes.h"

namespace {

// Everything a part writes, read through one room as large as it needs.
std::string ReadWhole(PostPart* part) {
  // The spare 4,096 bytes let a part that writes more than it announced show the excess, which
  // Prepared then catches by comparing sizes.
  std::string out(static_cast<size_t>(part->GetTotalLength()) + 4096, '\0');
  size_t room = out.size();
  bool done = false;
  char* end = part->Read(out.data(), &room, &done);
  EXPECT_TRUE(done);
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

// The same through rooms of random sizes from `minimum` up.
std::string ReadInRooms(PostPart* part, uint32_t seed, size_t minimum) {
  std::mt19937 random(seed);
  std::string out;
  bool done = false;
  // The limit on calls ends the loop when a part makes no progress; the check of done after it
  // then fails.
  for (int calls = 0; !done && calls < 100000; ++calls) {
    // From minimum to minimum + 96, and about one time in eight up to 4,999 more: with a minimum
    // of 300 that is 300 to 5,299 plus the first 96.
    const size_t room = minimum + random() % 97 + (random() % 8 == 0 ? random() % 5000 : 0);
    // One byte beyond the room holds a marker, which shows whether Read wrote too far.
    std::string chunk(room + 1, '\x7f');
    size_t left = room;
    char* end = part->Read(chunk.data(), &left, &done);
    const size_t written = static_cast<size_t>(end - chunk.data());
    // Read must take exactly what it wrote off the room it was given.
    EXPECT_EQ(written + left, room);
    EXPECT_EQ(chunk[room], '\x7f');  // never past the room
    out.append(chunk.data(), written);
  }
  EXPECT_TRUE(done);
  return out;
}

// The size PrepareMessage gives back is one more than the header length: a Base64 part with no
// other header has a block of 37 bytes and gives 38. It can be called again on the same part,
// which is then read from its start.
std::string Prepared(PostPart* part, int mode = POST_MODE_HTTP) {
  size_t result = 0;
  EXPECT_EQ(part->PrepareMessage(mode, &result), STATUS_OK);
  EXPECT_EQ(result, part->GetHeaderLength() + 1);
  const std::string text = ReadWhole(part);
  EXPECT_EQ(text.size(), part->GetTotalLength());
  return text;
}

// Uses the new part without a null check, so it is not meant for the allocation sweeps; MaybeText
// is.
Own<PostStringPart> Text(std::string_view text, int encoding = POST_ENCODING_CHOOSE, std::string_view type = {},
                         std::string_view charset = {}) {
  Own<PostStringPart> part = MakeOwn<PostStringPart>();
  EXPECT_EQ(part->SetText(text, type, charset, encoding, nullptr), STATUS_OK);
  return part;
}

std::string Body(PostPart* part, int mode = POST_MODE_HTTP) {
  const std::string text = Prepared(part, mode);
  return text.substr(part->GetHeaderLength());
}

// Collects six bits a character and gives out a byte whenever eight are there. For "YWJj", Y (24)
// and W (22) make 12 bits: the upper eight are 97, "a", and four stay for the next character. CR,
// LF and "=" are not in the alphabet and are skipped, and leftover bits at the end are dropped.
std::string DecodeBase64(std::string_view text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const size_t value = alphabet.find(c);
    if (value == std::string::npos) continue;
    bits = bits << 6 | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return out;
}

// The expected size is four characters for each started group of three bytes, plus CR LF for each
// started line of 64. For 49 bytes that is 17 groups, 68 characters, on two lines: 72. For 48 it
// is 64 characters on one line: 66. Empty data writes no line at all.
TEST(PostPartTest, Base64LinesAndLengths) {
  const struct {
    size_t size;
    size_t encoded;
  } cases[] = {{0, 0}, {1, 6}, {3, 6}, {10, 18}, {47, 66}, {48, 66}, {49, 72}, {96, 132}, {1000, 1378}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string data;
    for (size_t i = 0; i < c.size; ++i) data += static_cast<char>(i * 37 + 11);
    Own<PostStringPart> part = Text(data, POST_ENCODING_BASE64);
    const std::string body = Body(part.get());
    EXPECT_EQ(body.size(), c.encoded);
    EXPECT_EQ(DecodeBase64(body), data);
    // Lines of 64 characters, each ended by CR LF, the last one too.
    size_t start = 0;
    while (start < body.size()) {
      const size_t end = body.find("\r\n", start);
      // Must stop the test: npos + 2 wraps round to 1, and the walk would start over.
      ASSERT_NE(end, std::string::npos);
      EXPECT_LE(end - start, 64u);
      // Just the last line may be shorter than 64.
      if (end + 2 < body.size()) {
        EXPECT_EQ(end - start, 64u);
      }
      start = end + 2;
    }
  }
  Own<PostStringPart> part = Text("abc", POST_ENCODING_BASE64);
  EXPECT_EQ(Prepared(part.get()), "Content-Transfer-Encoding: Base64\r\n\r\nYWJj\r\n");
}

// A space or tab before a line break or the end of the data gets a soft break, "=" and CR LF, so
// that no line ends in white space; the real line break follows it. A lone CR or LF becomes CR LF.
// The 100 letters break after 72.
TEST(PostPartTest, QuotedPrintableBreaksLinesSoftlyAndEscapes) {
  const std::string letters(100, 'x');
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"end \r\nnext", "end =\r\n\r\nnext"},
      {"tab\t\nx", "tab\t=\r\n\r\nx"},
      {"last ", "last =\r\n"},
      {letters, std::string(72, 'x') + "=\r\n" + std::string(28, 'x')},
      {"a=b\x01\x7f\xe9", "a=3Db=01=7F=E9"},
      {"cr\rlf\ncrlf\r\nend", "cr\r\nlf\r\ncrlf\r\nend"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Own<PostStringPart> part = Text(c.in, POST_ENCODING_QUOTED_PRINTABLE);
    EXPECT_EQ(Body(part.get()), c.out);
  }
  // Escapes keep a line within 76 characters.
  Own<PostStringPart> part = Text(std::string(200, '\xff'), POST_ENCODING_QUOTED_PRINTABLE);
  // Each byte becomes three characters, "=FF", so 600 characters have to be split. The loop
  // measures the lines that end in CR LF, not the last one.
  const std::string body = Body(part.get());
  for (size_t start = 0, end; (end = body.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_LE(end - start, 76u);
  }
  // Finding the text at position 0, with the search limited to 0, means that the message begins
  // with it.
  EXPECT_EQ(Prepared(part.get()).rfind("Content-Transfer-Encoding: Quoted-Printable\r\n\r\n", 0), 0u);
}

TEST(PostPartTest, AMultipartWritesItsDelimitersAroundEachPart) {
  SeedMimeBoundaryRandom(7);
  PostMultipart form;
  ASSERT_EQ(form.SetMultipartType("multipart/form-data", nullptr), STATUS_OK);
  Own<PostStringPart> first = Text("one");
  ASSERT_EQ(first->SetContentDisposition("form-data"), STATUS_OK);
  ASSERT_EQ(first->SetContentDispositionParameter("name", "a", true), STATUS_OK);
  ASSERT_EQ(form.AddPart(std::move(first)), STATUS_OK);
  ASSERT_EQ(form.AddPart(Text("two", POST_ENCODING_CHOOSE, "text/plain", "utf-8")), STATUS_OK);
  // The boundary is taken from the form after preparing, since preparing may change it to avoid
  // the data.
  const std::string text = Prepared(&form);
  ASSERT_NE(form.Boundary(), nullptr);
  const std::string b(form.Boundary()->Text());
  EXPECT_EQ(b.size(), 32u);  // the list's 24 characters and 8 more
  // The CR LF before a delimiter belongs to the delimiter, not to the part: the first body is
  // "one" alone. The opening delimiter follows straight on the blank line of the form's header.
  EXPECT_EQ(text, "Content-Type: multipart/form-data; boundary=" + b + "\r\n\r\n--" + b +
                      "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\none\r\n--" + b +
                      "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\ntwo\r\n--" + b + "--\r\n");

  // Read again: the same bytes; no sub-parts: two delimiters.
  form.Reset();
  EXPECT_EQ(ReadWhole(&form), text);
  // With no type set the form is multipart/mixed, and with no parts it still writes one empty part
  // between its delimiters.
  PostMultipart empty;
  const std::string nothing = Prepared(&empty);
  const std::string e(empty.Boundary()->Text());
  EXPECT_EQ(nothing, "Content-Type: multipart/mixed; boundary=" + e + "\r\n\r\n--" + e + "\r\n\r\n--" + e + "--\r\n");
  SeedMimeBoundaryRandom(0);
}

// Seeding twice with the same number makes the form draw the same first boundary as the probe. As
// that text is already in the body, the form has to draw another.
TEST(PostPartTest, ABoundaryFoundInTheDataIsMadeAgain) {
  // The first boundary of this seed, put into the body.
  SeedMimeBoundaryRandom(99);
  MimeBoundary probe;
  ASSERT_EQ(probe.Generate(nullptr, 24), STATUS_OK);
  const std::string first(probe.Text());
  SeedMimeBoundaryRandom(99);
  PostMultipart message;
  ASSERT_EQ(message.AddPart(Text("before " + first + " after")), STATUS_OK);
  const std::string text = Prepared(&message, POST_MODE_MAIL);
  const std::string b(message.Boundary()->Text());
  // The form's boundary is longer than the probe's, so the comparison is of the first 24
  // characters; the whole strings would differ even if nothing had been drawn again.
  EXPECT_NE(b.substr(0, 24), first);
  EXPECT_NE(text.find("before " + first + " after"), std::string::npos);
  // Mail mode puts MIME-Version before the content type.
  EXPECT_EQ(text.rfind("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=" + b + "\r\n\r\n", 0), 0u);
  SeedMimeBoundaryRandom(0);
}

TEST(PostPartTest, MessagesChooseTheirEncodingByCharsetAndSize) {
  // 0x400000 is 4,194,304 bytes. At this size a mail goes as Base64 while an HTTP body stays as it
  // is; one byte less, here in archive mode, also stays as it is.
  const std::string big(0x400000, 'a');
  const struct {
    std::string data;
    std::string charset;
    int mode;
    int encoding;
  } cases[] = {
      {"\x1b$B$3\x1b(B", "ISO-2022-JP", POST_MODE_MAIL, POST_ENCODING_ISO2022JP},
      {"short", "", POST_MODE_MAIL, POST_ENCODING_NONE},
      {big, "", POST_MODE_MAIL, POST_ENCODING_BASE64},
      {big, "", POST_MODE_HTTP, POST_ENCODING_NONE},
      {big.substr(1), "", POST_MODE_ARCHIVE, POST_ENCODING_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    Own<PostStringPart> part = Text(c.data, POST_ENCODING_CHOOSE, "text/plain", c.charset);
    size_t result = 0;
    ASSERT_EQ(part->PrepareMessage(c.mode, &result), STATUS_OK);
    EXPECT_EQ(part->TransferEncoding(), c.encoding);
    // Of the encodings chosen here Base64 alone is announced in a header; the ISO-2022-JP text
    // goes out unchanged and without one.
    EXPECT_EQ(part->Headers().FindField("Content-Transfer-Encoding") != nullptr, c.encoding == POST_ENCODING_BASE64);
    if (c.encoding == POST_ENCODING_ISO2022JP) {
      EXPECT_EQ(Body(part.get(), c.mode), c.data);
    }
  }
}

TEST(PostPartTest, TheFirstContentTypeStaysAndTheHeaderOrderIsFixedByTheNames) {
  // The list ends at its null entry. It puts Content-Disposition first in the output although the
  // disposition is set last.
  static const char* const NAMES[] = {"Content-Disposition", "Content-Type", nullptr};
  PostStringPart part;
  ASSERT_EQ(part.SetText("x", "text/html; level=1", "", POST_ENCODING_NONE, NAMES), STATUS_OK);
  // Succeeds without effect, because SetText has already given the part a type.
  ASSERT_EQ(part.SetContentType("image/png"), STATUS_OK);
  ASSERT_EQ(part.SetContentDisposition("inline"), STATUS_OK);
  // ContentType gives the bare type; the level parameter stays in the header line.
  EXPECT_STREQ(part.ContentType().CStr(), "text/html");
  EXPECT_EQ(Prepared(&part), "Content-Disposition: inline\r\nContent-Type: text/html; level=1\r\n\r\nx");
}

// A block counts as one when a blank line ends it, with bare LFs accepted too. Its Content-Length
// is dropped, and a type given by the caller replaces the block's and is written after the other
// lines. Without a blank line, as in "X-A: 1" and CR LF, everything is body and the header block
// is just an empty line.
TEST(PostPartTest, AHeaderBlockAtTheStartOfTheDataIsTakenOrTheBytesStayWhole) {
  const struct {
    std::string data;
    const char* type;
    std::string written;
  } cases[] = {
      {"X-A: 1\r\nContent-Length: 9\r\n\r\nbody", "", "X-A: 1\r\n\r\nbody"},
      {"Content-Type: text/x\r\nX-B: 2\n\nbody", "text/plain", "X-B: 2\r\nContent-Type: text/plain\r\n\r\nbody"},
      {"Content-Type: text/x\r\n\r\nbody", "", "Content-Type: text/x\r\n\r\nbody"},
      {"no header block", "", "\r\nno header block"},
      {"X-A: 1\r\n", "", "\r\nX-A: 1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    PostBufferPart part;
    ASSERT_EQ(part.SetData(c.data.data(), c.data.size(), POST_DATA_HEADERS, c.type, "", POST_ENCODING_NONE, nullptr),
              STATUS_OK);
    EXPECT_EQ(Prepared(&part), c.written);
  }
}

// The observer is a plain function and can't capture a local, so the list is reached through this
// pointer. Null means that nothing is noted.
std::vector<std::string>* g_wiped = nullptr;

// Copies the bytes during the call, since their buffer may be gone by the time the test looks at
// them.
void NoteWipe(const uint8_t* data, size_t size) {
  if (!g_wiped) return;
  g_wiped->push_back(std::string(reinterpret_cast<const char*>(data), size));
}

TEST(PostPartTest, OwnedBuffersAndTheWorkBufferAreWipedBorrowedOnesKept) {
  std::vector<std::string> wiped;
  g_wiped = &wiped;
  SetByteWipeObserver(&NoteWipe);
  char borrowed[] = "password=kept";
  {
    // The inner scope destroys the part before the borrowed text is checked.
    PostBufferPart part;
    ASSERT_EQ(part.SetData(borrowed, std::strlen(borrowed), POST_DATA_BORROW, "", "", POST_ENCODING_NONE, nullptr),
              STATUS_OK);
    EXPECT_EQ(Body(&part), "password=kept");
  }
  EXPECT_STREQ(borrowed, "password=kept");
  {
    Own<PostStringPart> part = Text("password=secret", POST_ENCODING_QUOTED_PRINTABLE);
    EXPECT_EQ(Body(part.get()), "password=3Dsecret");
    // Forgets the wipes so far, so that those counted below come from destroying the part at the
    // end of this scope.
    wiped.clear();
  }
  // Taken out before the list goes out of scope, or a later wipe would write to a dead vector.
  SetByteWipeObserver(nullptr);
  g_wiped = nullptr;
  // The copy and the work buffer, each all zeros.
  ASSERT_GE(wiped.size(), 2u);
  for (const std::string& bytes : wiped) EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);
}

// A body of every kind: text, Base64 and quoted-printable parts, an
// embedded part in both forms and a nested multipart.
Own<PostStringPart> MaybeText(std::string_view text, int encoding = POST_ENCODING_CHOOSE, std::string_view type = {},
                              std::string_view charset = {}) {
  // Gives null on a failed allocation instead of failing the test, so that MixedBody can run
  // inside a sweep.
  Own<PostStringPart> part = MakeOwn<PostStringPart>();
  if (part && !part->SetText(text, type, charset, encoding, nullptr).IsOk()) part.reset();
  return part;
}

// Null when memory runs out on the way.
Own<PostMultipart> MixedBody() {
  Own<PostMultipart> outer = MakeOwn<PostMultipart>();
  if (!outer || !outer->SetMultipartType("multipart/mixed", nullptr).IsOk()) return nullptr;
  // The three static texts are built on the first call and reused, which keeps their allocations
  // out of later calls.
  static const std::string binary = [] {
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7);
    return bytes;
  }();
  static const std::string prose = [] {
    std::string text;
    // Each line has characters that quoted-printable must escape, "=" and a byte above ASCII, and
    // white space that it can leave alone.
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " \t=\xe9\r\n";
    return text;
  }();
  // One line of 5,000 characters, so the encoder has to break it: 69 pieces of 72 and a last one
  // of 32.
  static const std::string zs(5000, 'z');
  // Once a step fails, ok stays false and the steps chained to it are skipped, so a part that
  // could not be made is not called.
  bool ok = outer->AddPart(MaybeText("plain text")).IsOk();
  ok = ok && outer->AddPart(MaybeText(binary, POST_ENCODING_BASE64, "application/octet-stream")).IsOk();
  ok = ok && outer->AddPart(MaybeText(prose, POST_ENCODING_QUOTED_PRINTABLE, "text/plain", "iso-8859-1")).IsOk();
  Own<PostEmbeddedPart> whole = MakeOwn<PostEmbeddedPart>();
  Own<PostStringPart> inner_text = MaybeText("inner", POST_ENCODING_CHOOSE, "text/plain");
  // Both pointers are tested before release runs, so an inner part stays owned when its holder
  // could not be made. The second true asks for the inner part's whole text; the merged one below
  // passes false.
  ok = ok && whole && inner_text && whole->Init(inner_text.release(), true, true, "", POST_ENCODING_NONE, nullptr).IsOk();
  ok = ok && outer->AddPart(std::move(whole)).IsOk();
  Own<PostEmbeddedPart> merged = MakeOwn<PostEmbeddedPart>();
  Own<PostStringPart> merged_text = MaybeText("merged", POST_ENCODING_CHOOSE, "text/csv");
  ok = ok && merged && merged_text &&
       merged->Init(merged_text.release(), true, false, "", POST_ENCODING_NONE, nullptr).IsOk();
  ok = ok && merged->SetContentDisposition("attachment").IsOk();
  ok = ok && outer->AddPart(std::move(merged)).IsOk();
  Own<PostMultipart> inner = MakeOwn<PostMultipart>();
  ok = ok && inner && inner->AddPart(MaybeText("a")).IsOk();
  ok = ok && inner->AddPart(MaybeText(zs, POST_ENCODING_QUOTED_PRINTABLE)).IsOk();
  ok = ok && outer->AddPart(std::move(inner)).IsOk();
  return ok ? std::move(outer) : nullptr;
}

TEST(PostPartTest, ReadingThroughRoomsOfAnySizeGivesTheWhole) {
  Own<PostMultipart> body = MixedBody();
  ASSERT_NE(body, nullptr);
  const std::string whole = Prepared(body.get(), POST_MODE_MAIL);
  EXPECT_NE(whole.find("Content-Type: application/mime\r\n\r\nContent-Type: text/plain\r\n\r\ninner"), std::string::npos);
  EXPECT_NE(whole.find("Content-Disposition: attachment\r\nContent-Type: text/csv\r\n\r\nmerged"), std::string::npos);
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    // Rewinds the same prepared body, so one PrepareMessage serves all forty readings.
    body->Reset();
    // A header block has to fit in one room, which is why the rooms start at 300 bytes.
    ASSERT_EQ(ReadInRooms(body.get(), seed, 300), whole) << seed;
  }
  // Too small for a header block: no progress, nothing lost.
  body->Reset();
  char small[8];
  size_t room = sizeof(small);
  // Starts as true to show that Read itself sets it to false.
  bool done = true;
  EXPECT_EQ(body->Read(small, &room, &done), small);
  EXPECT_FALSE(done);
  EXPECT_EQ(room, sizeof(small));
  // No Reset before this: the refused read must have left the position at the start.
  EXPECT_EQ(ReadWhole(body.get()), whole);
}

// Merged, the inner content type joins the outer headers and the body is the inner body alone.
// Taken whole, the inner header block becomes part of the body, under the type application/mime.
// In both forms the outer part's own X-Own line comes first.
TEST(PostPartTest, AnEmbeddedPartMergesTheInnerHeadersOrTakesItsWholeText) {
  const struct {
    bool whole;
    bool inner_header;
    std::string written;
  } cases[] = {
      {false, true, "X-Own: 1\r\nContent-Type: text/csv\r\n\r\na,b"},
      {false, false, "X-Own: 1\r\n\r\na,b"},
      {true, true, "X-Own: 1\r\nContent-Type: application/mime\r\n\r\nContent-Type: text/csv\r\n\r\na,b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    Own<PostStringPart> inner = Text("a,b", POST_ENCODING_NONE, "text/csv");
    // Without a header the inner part has no type to give to the outer one.
    inner->SetNoHeader(!c.inner_header);
    PostEmbeddedPart part;
    ASSERT_EQ(part.Headers().SetValue("X-Own", "1"), STATUS_OK);
    // The inner part is handed over as a raw pointer, so release must give it up here.
    ASSERT_EQ(part.Init(inner.release(), true, c.whole, "", POST_ENCODING_NONE, nullptr), STATUS_OK);
    EXPECT_EQ(Prepared(&part), c.written);
  }
}

TEST(PostPartTest, AsXmlAPartIsAnElementAndAMultipartHasNoDelimiters) {
  PostMultipart form;
  // The form and each of its parts are switched to XML one by one, and each needs an element name.
  form.SetXml(true);
  ASSERT_EQ(form.Element().SetName("submission"), STATUS_OK);
  Own<PostStringPart> field = Text("value");
  field->SetXml(true);
  ASSERT_EQ(field->Element().SetName("field"), STATUS_OK);
  ASSERT_EQ(form.AddPart(std::move(field)), STATUS_OK);
  Own<PostStringPart> file = Text("abc", POST_ENCODING_BASE64);
  file->SetXml(true);
  ASSERT_EQ(file->Element().SetName("file"), STATUS_OK);
  ASSERT_EQ(form.AddPart(std::move(file)), STATUS_OK);
  // An element without content is written as one closed tag, "<blank/>".
  Own<PostStringPart> blank = Text("");
  blank->SetXml(true);
  ASSERT_EQ(blank->Element().SetName("blank"), STATUS_OK);
  ASSERT_EQ(form.AddPart(std::move(blank)), STATUS_OK);
  // There is no header block before the root element, and Base64 data stands on lines of its own
  // between the tags.
  EXPECT_EQ(Prepared(&form),
            "<submission>\r\n<field>value</field>\r\n<file>\r\nYWJj\r\n</file>\r\n<blank/>\r\n</submission>\r\n");
}

TEST(PostPartTest, NoAllocationFailureBreaksAMessage) {
  ASSERT_NE(MixedBody(), nullptr);  // its texts are made outside the sweep
  // The room is allocated before the sweep, so that the failures hit the message and not the
  // test's own buffer.
  std::vector<char> out(1 << 16);
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<PostMultipart> body = MixedBody();
    // A body that memory did not suffice for ends this run quietly; the count makes sure that a
    // body which is read has all six of its parts.
    if (!body || body->PartCount() != 6) return;
    size_t result = 0;
    const Status status = body->PrepareMessage(POST_MODE_MAIL, &result);
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY);
    if (!status.IsOk()) return;
    size_t room = out.size();
    bool done = false;
    const char* end = body->Read(out.data(), &room, &done);
    EXPECT_TRUE(done);
    // Once preparing has succeeded, the body must be written in full, at the announced length.
    EXPECT_EQ(static_cast<uint64_t>(end - out.data()), body->GetTotalLength());
  });
  // Guards against a sweep that ends almost at once and so tests nothing.
  EXPECT_GT(runs, 20u);
}

// The extension comes without its dot. Null means that the type is not known and leaves the choice
// to the part's default.
const char* TypeOfExtension(std::u16string_view extension) {
  return extension == u"png" ? "image/png" : nullptr;
}

class PostUrlPartTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    SetCharsetConverterFactory(&factory_);
    SeedMimeBoundaryRandom(5);
  }
  // Runs before the factory member is destroyed, so no global is left pointing at it. The type
  // hook is cleared here for the tests that set one.
  void TearDown() override {
    SeedMimeBoundaryRandom(0);
    SetPostFileTypeHook(nullptr);
    SetCharsetConverterFactory(nullptr);
    UrlModuleFixture::TearDown();
  }
  UrlHandle Url(const char* name) {
    UrlHandle url;
    EXPECT_EQ(facade_->GetUrlNarrow(&url, name), STATUS_OK);
    return url;
  }

  TwoCharsetFactory factory_;
};

TEST_F(PostUrlPartTest, AnUploadIsTheUrlsDataWithItsTypeAndName) {
  PostUrlPart part;
  ASSERT_EQ(part.Init(Url("data:text/csv,a%2Cb"), u"list.csv", "form-data", "file", "", POST_ENCODING_CHOOSE, nullptr),
            STATUS_OK);
  // The raw length counts the decoded data: "a%2Cb" is the three bytes "a,b".
  EXPECT_EQ(part.GetRawLength(), 3u);
  EXPECT_EQ(Prepared(&part),
            "Content-Type: text/csv\r\nContent-Disposition: form-data; name=\"file\"; filename=\"list.csv\"\r\n\r\na,b");
  // Read again from the start.
  part.Reset();
  // Reset needs no new PrepareMessage, and the header block is written again as well, hence the
  // cut.
  EXPECT_EQ(ReadWhole(&part).substr(part.GetHeaderLength()), "a,b");
}

// HTTP writes the name as raw bytes in the given charset, or in UTF-8 when none is given: the
// accented letter is C3 A9 in UTF-8 and E9 in iso-8859-1. Mail keeps the header in ASCII by
// percent-encoding the UTF-8 bytes.
TEST_F(PostUrlPartTest, AFileNameAboveAsciiIsInTheFormsCharsetForHttpAndRfc2231ForMail) {
  const struct {
    int mode;
    const char* charset;
    const char* disposition;
  } cases[] = {
      {POST_MODE_HTTP, "", "Content-Disposition: attachment; filename=\"r\xc3\xa9sum\xc3\xa9.bin\"\r\n"},
      {POST_MODE_HTTP, "iso-8859-1", "Content-Disposition: attachment; filename=\"r\xe9sum\xe9.bin\"\r\n"},
      {POST_MODE_MAIL, "", "Content-Disposition: attachment; filename*=utf-8''r%C3%A9sum%C3%A9.bin\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    PostUrlPart part;
    // An empty disposition becomes "attachment", and an empty field name leaves the name parameter
    // out.
    ASSERT_EQ(part.Init(Url("data:application/x-thing,xyz"), u"r\u00e9sum\u00e9.bin", "", "", c.charset,
                        POST_ENCODING_CHOOSE, nullptr),
              STATUS_OK);
    const std::string text = Prepared(&part, c.mode);
    EXPECT_NE(text.find(c.disposition), std::string::npos) << text;
    // An application/ file in a mail goes as Base64.
    EXPECT_EQ(part.TransferEncoding(), c.mode == POST_MODE_MAIL ? POST_ENCODING_BASE64 : POST_ENCODING_NONE);
  }
}

// A type from the URL wins even over a file name with a known extension. A URL that was not loaded
// has none, so the hook is asked about the extension; "txt" gets null from it and ends at
// application/octet-stream.
TEST_F(PostUrlPartTest, TheTypeComesFromTheUrlTheExtensionOrTheDefault) {
  SetPostFileTypeHook(&TypeOfExtension);
  const struct {
    const char* url;
    const char16_t* name;
    const char* type;
  } cases[] = {
      {"data:text/csv,x", u"a.png", "text/csv"},
      {"http://h.example/never-loaded", u"a.png", "image/png"},
      {"http://h.example/never-loaded", u"a.txt", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    PostUrlPart part;
    ASSERT_EQ(part.Init(Url(c.url), c.name, "", "", "", POST_ENCODING_CHOOSE, nullptr), STATUS_OK);
    EXPECT_STREQ(part.ContentType().CStr(), c.type) << c.url;
  }
  // A URL without data gives an empty body.
  PostUrlPart empty;
  ASSERT_EQ(empty.Init(Url("http://h.example/never-loaded"), u"", "", "", "", POST_ENCODING_NONE, nullptr), STATUS_OK);
  EXPECT_EQ(Body(&empty), "");
}

using PostPartConsoleTest = UrlModuleFixture;

TEST_F(PostPartConsoleTest, ARefusedLineOfAGivenHeaderBlockIsNamedAndTheRestTaken) {
  // Remembers the newest entry, so that exactly one more can be expected whatever the console held
  // before.
  const uint32_t before = GetCoreConsole()->Newest();
  const std::string data = "X-A: 1\r\nX-Bad: a\x7f\r\nX-C: 3\r\n\r\nbody";
  PostBufferPart part;
  // A bad line does not fail the call: the DEL character costs X-Bad its place, and the lines
  // around it stay.
  ASSERT_EQ(part.SetData(data.data(), data.size(), POST_DATA_HEADERS, "", "", POST_ENCODING_NONE, nullptr), STATUS_OK);
  EXPECT_EQ(Prepared(&part), "X-A: 1\r\nX-C: 3\r\n\r\nbody");
  ASSERT_EQ(GetCoreConsole()->Newest(), before + 1);
  const ConsoleEntry* entry = GetCoreConsole()->GetEntry(before + 1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->source, CONSOLE_SOURCE_INTERNAL);
  std::string message;
  // Narrowing each character is enough for finding an ASCII name.
  for (const uni_char* c = entry->message.CStr(); *c; ++c) message += static_cast<char>(*c);
  EXPECT_NE(message.find("X-Bad"), std::string::npos) << message;
}

TEST_F(PostUrlPartTest, NoAllocationFailureLeavesAnUploadHalfMade) {
  // Made outside the sweep, which is about the part and not about the URL lookup.
  const UrlHandle url = Url("data:text/plain,abc");
  const uint64_t runs = SweepAllocationFailures([&] {
    // Each run has its own part, so its destructor is tried after a failed Init as well.
    PostUrlPart part;
    const Status made = part.Init(url, u"n\u00e9.txt", "form-data", "f", "", POST_ENCODING_CHOOSE, nullptr);
    EXPECT_TRUE(made.IsOk() || made == STATUS_NO_MEMORY);
    if (!made.IsOk()) return;
    size_t result = 0;
    const Status prepared = part.PrepareMessage(POST_MODE_MAIL, &result);
    EXPECT_TRUE(prepared.IsOk() || prepared == STATUS_NO_MEMORY);
    if (!prepared.IsOk()) return;
    char out[1024];
    size_t room = sizeof(out);
    bool done = false;
    const char* end = part.Read(out, &room, &done);
    // A reader that cannot be made gives no body; what is written is announced.
    EXPECT_TRUE(done);
    // May be less than announced, unlike in the sweep over a multipart above.
    EXPECT_LE(static_cast<uint64_t>(end - out), part.GetTotalLength());
  });
  EXPECT_GT(runs, 5u);
}

class PostFilePartTest : public PostUrlPartTest {
 protected:
  void SetUp() override {
    PostUrlPartTest::SetUp();
    // The folder is set up after the URL module and taken down before it.
    folder_.SetUp();
  }
  void TearDown() override {
    folder_.TearDown();
    PostUrlPartTest::TearDown();
  }
  DeviceFolder folder_;
};

TEST_F(PostFilePartTest, AFileIsReadWhereItLiesAndATypedPathNamesIt) {
  std::string data;
  // Binary data with each byte value in it, long enough that the file does not fit in a small
  // read.
  for (int i = 0; i < 70000; ++i) data += static_cast<char>(i * 13);
  folder_.PutFile(u"\\Docs\\photo.png", data);
  SetPostFileTypeHook(&TypeOfExtension);
  // The same file by its device path and as a file URL; both must give the same size, type and
  // bytes.
  const struct {
    const char16_t* typed;
  } cases[] = {{u"\\Docs\\photo.png"}, {u"file://localhost/Docs/photo.png"}};
  for (const auto& c : cases) {
    PostUrlPart part;
    ASSERT_EQ(part.InitFromTypedName(c.typed, u"photo.png", "form-data", "f", "", POST_ENCODING_CHOOSE, nullptr),
              STATUS_OK);
    EXPECT_EQ(part.GetRawLength(), data.size());
    EXPECT_STREQ(part.ContentType().CStr(), "image/png");
    const std::string text = Prepared(&part);
    EXPECT_EQ(text.substr(part.GetHeaderLength()), data);
    EXPECT_NE(text.find("filename=\"photo.png\""), std::string::npos) << text.substr(0, 200);
  }
  // A file that is not there: an empty body.
  PostUrlPart missing;
  ASSERT_EQ(missing.InitFromTypedName(u"\\Docs\\none.png", u"", "", "", "", POST_ENCODING_NONE, nullptr), STATUS_OK);
  EXPECT_EQ(Body(&missing), "");
}

TEST_F(PostFilePartTest, AStoredPartBringsItsOwnHeaders) {
  // The stored Content-Length of 4 is deliberately not the body's size. The raw length must be the
  // 8 bytes of "the note", counted after the header block, and the stored line must not be
  // written.
  folder_.PutFile(u"\\Docs\\part.txt", "Content-Type: text/x-note; charset=utf-8\r\nContent-Length: 4\r\n\r\nthe note");
  PostUrlPart part;
  ASSERT_EQ(part.InitFromStoredTypedName(u"\\Docs\\part.txt", "", POST_ENCODING_CHOOSE, nullptr), STATUS_OK);
  EXPECT_STREQ(part.ContentType().CStr(), "text/x-note");
  EXPECT_EQ(part.GetRawLength(), 8u);
  EXPECT_EQ(Prepared(&part, POST_MODE_MAIL), "Content-Type: text/x-note; charset=utf-8\r\nMIME-Version: 1.0\r\n\r\nthe note");
}

// Python's email package reads what a message says.
std::string RunPython(const std::string& script, const std::string& input) {
  // A writable array, because mkstemp puts the real name in place of the X characters.
  char path[] = "/tmp/post_part_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "no temporary file";
  FILE* file = fdopen(fd, "wb");
  std::fwrite(input.data(), 1, input.size(), file);
  std::fclose(file);
  // The script stands in single quotes for the shell and so must not contain one itself.
  const std::string command = "python3 -c '" + script + "' " + path;
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  std::remove(path);
  return out;
}

// Prints one line for each part that is not a container: type, field name, file name and the
// decoded bytes in hex. Decoding undoes the transfer encoding, which lets the two modes be
// compared with one text.
constexpr const char* PYTHON_READER =
    "import sys, email, email.policy\n"
    "m = email.message_from_bytes(open(sys.argv[1], \"rb\").read(), policy=email.policy.default)\n"
    "for p in m.walk():\n"
    "    if p.is_multipart(): continue\n"
    "    print(p.get_content_type(), p.get_param(\"name\", header=\"content-disposition\"), p.get_filename(),\n"
    "          p.get_payload(decode=True).hex())\n";

// The same field and file are written in both modes, with the text escaped and the file in Base64
// for mail. The reader must find the same names and bytes either way, such as 00 01 02 ff for the
// file.
TEST_F(PostUrlPartTest, PythonsEmailPackageReadsTheFormAndTheMail) {
  for (int mode : {POST_MODE_HTTP, POST_MODE_MAIL}) {
    SCOPED_TRACE(mode);
    PostMultipart form;
    ASSERT_EQ(form.SetMultipartType(mode == POST_MODE_HTTP ? "multipart/form-data" : "multipart/mixed", nullptr),
              STATUS_OK);
    Own<PostStringPart> field = Text("caf\xc3\xa9 = 1\r\n", mode == POST_MODE_HTTP ? POST_ENCODING_NONE
                                                                                  : POST_ENCODING_QUOTED_PRINTABLE,
                                     "text/plain", "utf-8");
    ASSERT_EQ(field->SetContentDisposition("form-data"), STATUS_OK);
    ASSERT_EQ(field->SetContentDispositionParameter("name", "note", true), STATUS_OK);
    ASSERT_EQ(form.AddPart(std::move(field)), STATUS_OK);
    Own<PostUrlPart> file = MakeOwn<PostUrlPart>();
    ASSERT_EQ(file->Init(Url("data:application/x-thing;base64,AAEC/w=="), u"\u00e9t\u00e9.bin", "form-data", "upload",
                         "", POST_ENCODING_CHOOSE, nullptr),
              STATUS_OK);
    ASSERT_EQ(form.AddPart(std::move(file)), STATUS_OK);
    std::string text = Prepared(&form, mode);
    // Python reads a form as a message with its own header lines.
    const std::string read = RunPython(PYTHON_READER, text);
    EXPECT_EQ(read,
              "text/plain note None 636166c3a9203d20310d0a\n"
              "application/x-thing upload \u00e9t\u00e9.bin 000102ff\n")
        << text;
  }
}

}  // namespace
