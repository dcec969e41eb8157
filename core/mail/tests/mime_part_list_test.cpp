/*
 * Feeds raw header blocks and bodies to the part readers and checks the parts that come out. The
 * fixture's Read cuts a body into pieces, and Collect and Describe flatten the tree into
 * [type:data] entries in message order, so that one comparison covers splitting, types and
 * decoding. Bodies are repeated in several piece sizes, since a boundary, header or attribute may
 * be cut anywhere. U32 and Attribute build TNEF input, and the external tnef program gives a
 * second opinion on it. The last test runs composite parts while allocations fail.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/mail/mime_part_list.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/mail/tests/mail_fixture.h"

namespace {

using MimePartListTest = MailFixture;

// The line break before a boundary belongs to the boundary, so "plain\r\nline\r\n--b1" yields
// "plain\r\nline". A part without a Content-Type is text/plain. The boundary with a quote inside
// is cut to "ab", which still splits the body but counts as an error.
TEST_F(MimePartListTest, MultipartsSplitAlikeInEveryChunkSize) {
  const struct {
    const char* what;
    const char* headers;
    std::string body;
    // What Describe should give. Empty means no parts at all, except for the long body lines,
    // which are compared separately below.
    const char* parts;
    // A boundary that is missing, cut short or not found in the body is an error; a multipart that
    // is never closed is not.
    bool error;
  } CASES[] = {
      {"two parts, preamble and epilogue", "Content-Type: multipart/mixed; boundary=\"b1\"\r\n",
       "preamble\r\n--b1\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--b1\r\n\r\nplain\r\nline\r\n--b1--\r\nepilogue",
       "[text/html:<p>x</p>][text/plain:plain\r\nline]", false},
      {"trailing blanks after boundaries", "Content-Type: multipart/mixed; boundary=b1\r\n",
       "--b1  \r\n\r\none\r\n--b1\t\r\n\r\ntwo\r\n--b1-- \r\n", "[text/plain:one][text/plain:two]", false},
      {"boundary named by the first -- line", "Content-Type: multipart/mixed\r\n",
       "junk\r\n--zz\r\n\r\nbody\r\n--zz--\r\n", "[text/plain:body]", true},
      {"never closed", "Content-Type: multipart/mixed; boundary=b\r\n", "--b\r\n\r\nopen\r\nend",
       "[text/plain:open\r\nend]", false},
      {"no boundary line at all", "Content-Type: multipart/mixed; boundary=b\r\n", "just text\r\n", "", true},
      {"forbidden boundary character", "Content-Type: multipart/mixed; boundary=\"ab\\\"c\"\r\n",
       "--ab\r\n\r\nx\r\n--ab--\r\n", "[text/plain:x]", true},
      {"a longer line that only starts like a boundary", "Content-Type: multipart/mixed; boundary=b\r\n",
       "--b\r\n\r\n--bx\r\n--b--", "[text/plain:--bx]", false},
      {"nested multipart", "Content-Type: multipart/mixed; boundary=outer\r\n",
       "--outer\r\nContent-Type: multipart/alternative; boundary=inner\r\n\r\n--inner\r\n\r\nA\r\n--inner\r\n"
       "Content-Type: text/html\r\n\r\nB\r\n--inner--\r\n--outer\r\nContent-Type: image/png\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\niVBO\r\n--outer--\r\n",
       "[text/plain:A][text/html:B][image/png:\x89PN]", false},
      {"long body lines", "Content-Type: multipart/mixed; boundary=b\r\n",
       "--b\r\n\r\n" + std::string(3000, 'L') + "\r\n--b--", "", false},
  };
  for (const auto& c : CASES) {
    // The body's own size makes a single piece of it even for the case with more than 3000 bytes.
    for (size_t chunk : {size_t(1), size_t(7), size_t(1000), c.body.size()}) {
      SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
      Own<MimePartReader> part;
      ASSERT_EQ(STATUS_OK, Read(c.headers, c.body, chunk, &part));
      std::vector<Seen> seen;
      Collect(part.get(), &seen);
      // The case is recognised by its name, so the text here and in the table must stay the same.
      if (std::string(c.what) == "long body lines") {
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(std::string(3000, 'L'), seen[0].data);
      } else {
        EXPECT_EQ(c.parts, Describe(seen));
      }
      EXPECT_EQ(c.error, part->HasDecodingError());
    }
  }
}

TEST_F(MimePartListTest, BoundaryLinesAndTheirLimits) {
  Own<MimePartReader> part;
  ASSERT_EQ(STATUS_OK, Read("Content-Type: multipart/mixed; boundary=" + std::string(90, 'q') + "\r\n", "", 1,
                            &part));
  // The cast relies on the multipart content type given above. The body is empty, so only the
  // header block has been looked at.
  auto* multi = static_cast<MimeMultiBody*>(part.get());
  // Of the 90 characters the first 84 are kept, and the cut is reported as a decoding error.
  EXPECT_EQ(84u, multi->Boundary().size());
  EXPECT_TRUE(multi->HasDecodingError());
  // With the longest boundary nothing after it is looked at.
  EXPECT_TRUE(multi->IsBoundaryLine("--" + std::string(84, 'q') + "tail"));
  ASSERT_TRUE(multi->SetBoundary("b c"));
  EXPECT_TRUE(multi->IsBoundaryLine("--b c"));
  // After the boundary there may be one "--" and then blanks only. "--b c---" leaves a dash over,
  // "--b cd" a letter, and "-b c" lacks a leading dash.
  EXPECT_TRUE(multi->IsBoundaryLine("--b c-- \t"));
  EXPECT_FALSE(multi->IsBoundaryLine("--b c---"));
  EXPECT_FALSE(multi->IsBoundaryLine("--b cd"));
  EXPECT_FALSE(multi->IsBoundaryLine("-b c"));
}

// The table fixes how types rank against each other. Two HTML parts tie and the later one wins;
// text/html beats XHTML although it comes first; an image after plain text wins even when plain
// text is preferred.
TEST_F(MimePartListTest, AlternativesAreChosenByScore) {
  const struct {
    bool prefer_plain;
    std::vector<const char*> types;
    int chosen;  // index, -1 for none
  } CASES[] = {
      {true, {"text/plain", "text/html"}, 0},
      {false, {"text/plain", "text/html"}, 1},
      {false, {"text/html", "text/html"}, 1},
      {true, {"text/html", "application/xhtml+xml"}, 0},
      {false, {"multipart/related", "text/html"}, 1},
      {true, {"application/pdf", "application/zip"}, -1},
      {true, {"text/plain", "image/png"}, 1},
  };
  for (const auto& c : CASES) {
    std::string body;
    // Each part has the same body x, even the multipart/related one, so the types and the
    // preference decide.
    for (const char* type : c.types) body += std::string("--a\r\nContent-Type: ") + type + "\r\n\r\nx\r\n";
    body += "--a--\r\n";
    Own<MimePartReader> part;
    MimePartSettings settings;
    settings.prefer_plain_text = c.prefer_plain;
    // Created directly and not through Read, which would use default settings and lose the
    // preference.
    ASSERT_EQ(STATUS_OK, CreateMimePartFromText(context_.get(), nullptr,
                                                "Content-Type: multipart/alternative; boundary=a\r\n", settings,
                                                UrlHandle(), &part));
    ASSERT_EQ(STATUS_OK, part->Feed(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    ASSERT_EQ(STATUS_OK, part->Finish());
    auto* multi = static_cast<MimeMultiBody*>(part.get());
    ASSERT_TRUE(multi->IsAlternative());
    // Stays null when chosen is -1, as no index equals it; ChooseAlternative must then return null
    // too.
    MimePartReader* expected = nullptr;
    MimePartReader* sub = multi->FirstPart();
    for (int i = 0; sub; ++i, sub = MimePartList::NextPart(sub)) {
      if (i == c.chosen) expected = sub;
    }
    EXPECT_EQ(expected, multi->ChooseAlternative()) << c.types[0] << " " << c.types[1] << " " << c.prefer_plain;
  }
}

TEST_F(MimePartListTest, RelatedPartsShareABaseAndFindTheirRoot) {
  Own<MimePartReader> part;
  ASSERT_EQ(STATUS_OK,
            Read("Content-Type: multipart/related; boundary=r; start=\"<page@x>\"\r\n",
                 "--r\r\nContent-Type: image/gif\r\nContent-ID: <logo@x>\r\n\r\nGIF\r\n"
                 "--r\r\nContent-Type: text/html\r\nContent-ID: <page@x>\r\n\r\n<img src=cid:logo@x>\r\n--r--\r\n",
                 5, &part));
  auto* related = static_cast<MimeRelatedPart*>(part.get());
  ASSERT_EQ(2, related->PartCount());
  // The root named by start is deliberately not the first part, which a reader would take if it
  // ignored the parameter.
  MimePartReader* second = MimePartList::NextPart(related->FirstPart());
  EXPECT_EQ(second, related->Root());
  EXPECT_EQ("cid:page@x", Name(related->StartUrl()));
  // The made-up base of the multipart is every part's base.
  ASSERT_FALSE(related->BaseUrl().IsEmpty());
  EXPECT_EQ(0u, Name(related->BaseUrl()).find("attachment:/"));
  for (MimePartReader* sub = related->FirstPart(); sub; sub = MimePartList::NextPart(sub)) {
    // Comparing records shows that the parts share one and the same URL, not merely equal names.
    EXPECT_EQ(related->BaseUrl().Record(), sub->BaseUrl().Record());
  }
  EXPECT_EQ("GIF", Data(related->FirstPart()->GetPartUrl()));
}

TEST_F(MimePartListTest, EmbeddedMessagesShowTheirHeaders) {
  for (size_t chunk : {size_t(1), size_t(7), size_t(1000)}) {
    Own<MimePartReader> part;
    ASSERT_EQ(STATUS_OK, Read("Content-Type: message/rfc822\r\n",
                              "Subject: inner\r\nContent-Type: text/html\r\n\r\n<b>hi</b>", chunk, &part));
    auto* message = static_cast<MimePartList*>(part.get());
    ASSERT_EQ(1, message->PartCount());
    const MimePartReader* inner = message->FirstPart();
    // The flag and the parsed Subject belong to the inner part, not to the message/rfc822 part
    // around it.
    EXPECT_TRUE(inner->Flags() & MIME_SHOW_HEADERS);
    EXPECT_TRUE(inner->Headers().FindByName("Subject"));
    EXPECT_EQ("<b>hi</b>", Data(inner->GetPartUrl()));
  }
  // A header block that never ends is all header.
  Own<MimePartReader> cut;
  // No empty line ever ends these headers, so the inner part must still come into being by the
  // time Finish returns.
  ASSERT_EQ(STATUS_OK, Read("Content-Type: message/rfc822\r\n", "Subject: only\r\n", 3, &cut));
  ASSERT_EQ(1, static_cast<MimePartList*>(cut.get())->PartCount());
}

TEST_F(MimePartListTest, UuencodedFilesInTextBecomeFileParts) {
  // In "#1TE&" the # stands for 35 - 32 = 3 bytes, and the other four characters less 32 are 17,
  // 52, 37 and 6, whose 24 bits are 47 49 46, or "GIF". The last line also starts with "begin" but
  // has no mode number, so it stays text. Of "dir/pic.gif" only the last component is kept as the
  // name.
  const std::string body =
      "First paragraph.\r\n\r\nbegin 644 dir/pic.gif\r\n#1TE&\r\n`\r\nend\r\nSecond paragraph.\r\n"
      "begin with words that are no file\r\n";
  for (size_t chunk : {size_t(1), size_t(7), size_t(1000)}) {
    SCOPED_TRACE(chunk);
    Own<MimePartReader> part;
    ASSERT_EQ(STATUS_OK, Read("Content-Type: text/plain\r\n", body, chunk, &part));
    std::vector<Seen> seen;
    Collect(part.get(), &seen);
    EXPECT_EQ("[text/plain:First paragraph.\r\n\r\n][image/gif:GIF]"
              "[text/plain:Second paragraph.\r\nbegin with words that are no file\r\n]",
              Describe(seen));
    auto* text = static_cast<MimePartList*>(part.get());
    // The text reader is a list here: text, file, text. The file is therefore the part after the
    // first.
    const auto* file = static_cast<const MimeBodyPart*>(MimePartList::NextPart(text->FirstPart()));
    EXPECT_TRUE(file->FileName().Compare(u"pic.gif") == 0);
    EXPECT_TRUE(file->IsAttachment());
  }
}

// Little-endian TNEF pieces.
std::string U32(uint32_t v) {
  // The lowest byte goes first: 0x00018010 becomes 10 80 01 00.
  return {char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24 & 255)};
}
// Builds level, id, data length, data and a 16-bit checksum. With level 2, id 0x00018010 and data
// "a" that makes 1 + 4 + 4 + 1 + 2 = 12 bytes, ending in 61 00. A checksum_delta other than 0
// spoils the checksum while the rest stays well formed.
std::string Attribute(int level, uint32_t id, const std::string& data, int checksum_delta = 0) {
  uint16_t sum = 0;
  // Taken as unsigned char, because a byte of 0x80 or more would otherwise be subtracted where
  // char is signed. The sum wraps at 65536.
  for (unsigned char c : data) sum = uint16_t(sum + c);
  sum = uint16_t(sum + checksum_delta);
  return std::string(1, char(level)) + U32(id) + U32(uint32_t(data.size())) + data +
         std::string{char(sum & 255), char(sum >> 8)};
}

TEST_F(MimePartListTest, TnefAttachmentsStreamIntoParts) {
  // Each attachment is a title followed by its data. The first title has a folder before the name
  // and extra characters after it, both of which must go, and its length of 22 includes the final
  // zero byte; "b.txt" has no such byte. The letters of "b.txt" add up to 496, but 497 is stored.
  const std::string tnef = U32(0x223E9F78) + std::string("\x01\x00", 2) + Attribute(1, 0x00078008, "IPM.Microsoft Mail.Note") +
                           Attribute(2, 0x00018010, std::string("C:\\docs\\photo.png?#;x\0", 22)) +
                           Attribute(2, 0x0006800F, "PNGDATA") + Attribute(2, 0x00018010, "b.txt", 1) +
                           Attribute(2, 0x0006800F, "text");
  for (size_t chunk : {size_t(1), size_t(7), size_t(1000)}) {
    SCOPED_TRACE(chunk);
    Own<MimePartReader> part;
    ASSERT_EQ(STATUS_OK, Read("Content-Type: application/ms-tnef\r\nContent-Transfer-Encoding: binary\r\n", tnef,
                              chunk, &part));
    std::vector<Seen> seen;
    Collect(part.get(), &seen);
    // The part types follow from the extensions of the titles, and the attachment with the wrong
    // checksum is still delivered.
    EXPECT_EQ("[image/png:PNGDATA][text/plain:text]", Describe(seen));
    // The second title's checksum is off by one.
    EXPECT_TRUE(part->HasDecodingError());
    auto* list = static_cast<MimePartList*>(part.get());
    const auto* first = static_cast<const MimeBodyPart*>(list->FirstPart());
    EXPECT_TRUE(first->FileName().Compare(u"photo.png") == 0);
  }
  Own<MimePartReader> plain;
  // Pieces of three bytes end before the four-byte number at the start is complete, yet every byte
  // has to reach the single part that keeps the original type.
  ASSERT_EQ(STATUS_OK, Read("Content-Type: application/ms-tnef\r\n", "not tnef at all", 3, &plain));
  std::vector<Seen> seen;
  Collect(plain.get(), &seen);
  EXPECT_EQ("[application/ms-tnef:not tnef at all]", Describe(seen));
  EXPECT_TRUE(plain->HasDecodingError());
  // A level byte other than 1 or 2 ends the part; a level 1 after 2 too.
  for (const std::string& bad : {U32(0x223E9F78) + std::string("\x01\x00\x07", 3), U32(0x223E9F78) + std::string("\x01\x00", 2) +
                                                                         Attribute(2, 0x00018010, "a") +
                                                                         Attribute(1, 0x00018010, "b")}) {
    Own<MimePartReader> broken;
    // Broken content is not a failed call: Read succeeds, and the part itself carries the error
    // and is finished.
    ASSERT_EQ(STATUS_OK, Read("Content-Type: application/ms-tnef\r\n", bad, 1, &broken));
    EXPECT_TRUE(broken->HasDecodingError());
    EXPECT_TRUE(broken->IsFinished());
  }
}

// Runs Debian's tnef over the bytes; the one file it writes, or what went
// wrong.
std::string TnefToolAttachment(const std::string& tnef, std::string* name) {
  // mkdtemp fills in the X characters in place, so the array must be writable.
  char folder[] = "/tmp/mail_tnef_XXXXXX";
  if (!mkdtemp(folder)) return "<no folder>";
  const std::string path = std::string(folder) + "/winmail.dat";
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(tnef.data(), 1, tnef.size(), file);
  std::fclose(file);
  const std::string command = "tnef -f " + path + " -C " + folder + " --overwrite 2>&1";
  const int status = std::system(command.c_str());
  // Starts as a message, which is replaced only when an extracted file turns up. The caller's size
  // check then fails with the reason at hand, and name is left as it was.
  std::string found = status == 0 ? "<no file>" : "<tnef failed to run>";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // The tool writes into the folder that also holds its input, so the input has to be passed
    // over.
    if (entry.path().filename() == "winmail.dat") continue;
    *name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    found.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(folder, error);
  return found;
}

TEST_F(MimePartListTest, TheTnefToolReadsTheSameAttachment) {
  std::string payload;
  // The cast keeps the low eight bits, so i = 37 gives 259 - 256 = 3. As 7 is odd, the bytes run
  // through all 256 values before repeating, line breaks and zero included.
  for (int i = 0; i < 3000; ++i) payload.push_back(static_cast<char>(i * 7));
  // The two attributes before the title must add no part and no error in the reader; the one
  // attachment is all that both sides should report.
  const std::string tnef = U32(0x223E9F78) + std::string("\x01\x00", 2) +
                           Attribute(1, 0x00089006, std::string("\x01\x00\x00\x00", 4)) +
                           Attribute(2, 0x00069002, std::string(14, '\0')) +
                           Attribute(2, 0x00018010, std::string("C:\\docs\\photo.png\0", 18)) +
                           Attribute(2, 0x0006800F, payload);
  std::string tool_name;
  const std::string tool = TnefToolAttachment(tnef, &tool_name);
  // Sizes are compared first, so a failure prints the first 40 characters of the tool's answer and
  // not the whole payload.
  ASSERT_EQ(payload.size(), tool.size()) << tool.substr(0, 40);
  // The tool keeps the title's path (escaped); the reader keeps the name.
  EXPECT_EQ("C%3A%5Cdocs%5Cphoto.png", tool_name);
  for (size_t chunk : {size_t(1), size_t(7), size_t(1000)}) {
    Own<MimePartReader> part;
    ASSERT_EQ(STATUS_OK, Read("Content-Type: application/ms-tnef\r\n", tnef, chunk, &part));
    std::vector<Seen> seen;
    Collect(part.get(), &seen);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("image/png", seen[0].type);
    // Compared inside EXPECT_TRUE, so a mismatch does not print 3000 binary bytes twice.
    EXPECT_TRUE(tool == seen[0].data);
    EXPECT_TRUE(static_cast<const MimeBodyPart*>(seen[0].part)->FileName().Compare(u"photo.png") == 0);
    EXPECT_FALSE(part->HasDecodingError());
  }
}

// The URL is put together from the parameters. Directories "/pub/" and "pub" give the same path, a
// site that is absent or "*" becomes localhost, and the URI type takes name as the entire URL. The
// access type is matched in either case, as TFTP and URI show.
TEST_F(MimePartListTest, ExternalBodiesNameTheirUrlAndLoadNothing) {
  const struct {
    const char* parameters;
    const char* url;  // empty: no URL
  } CASES[] = {
      {"access-type=anon-ftp; site=ftp.example.org; directory=/pub/; name=file.zip",
       "ftp://ftp.example.org/pub/file.zip"},
      {"access-type=ftp; site=ftp.example.org; directory=pub; name=file.zip", "ftp://ftp.example.org/pub/file.zip"},
      {"access-type=TFTP; name=boot.img", "tftp://localhost/boot.img"},
      {"access-type=local-file; site=*; directory=tmp; name=a.txt", "file://localhost/tmp/a.txt"},
      {"access-type=URI; name=\"http://www.example.com/doc.html\"", "http://www.example.com/doc.html"},
      {"access-type=anon-ftp; site=ftp.example.org", ""},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.parameters);
    Own<MimePartReader> part;
    ASSERT_EQ(STATUS_OK,
              Read(std::string("Content-Type: message/external-body; ") + c.parameters + "\r\n",
                   "Content-Type: application/zip\r\n\r\n", 4, &part));
    if (*c.url == 0) {
      // Without a name no address can be formed, and the part has a made-up attachment URL
      // instead.
      EXPECT_NE(std::string::npos, Name(part->GetPartUrl()).find("attachment:/"));
      continue;
    }
    EXPECT_EQ(c.url, Name(part->GetPartUrl()));
    // Naming the URL must not start a load: its state is still 0 and it has no content.
    EXPECT_EQ(0, part->GetPartUrl().GetIntAttribute(URL_INT_LOAD_STATE));
    EXPECT_EQ("<none>", Data(part->GetPartUrl()));
  }
}

TEST_F(MimePartListTest, NestingStopsAtItsLimit) {
  std::string headers = "Content-Type: message/rfc822\r\n";
  std::string body;
  // Together with the outer header this asks for 201 levels. Each is 32 bytes long, so a piece of
  // 1000 bytes carries many levels at once.
  for (int i = 0; i < 200; ++i) body += "Content-Type: message/rfc822\r\n\r\n";
  body += "deep";
  Own<MimePartReader> part;
  ASSERT_EQ(STATUS_OK, Read(headers, body, 1000, &part));
  int depth = 0;
  const MimePartReader* at = part.get();
  // dynamic_cast gives null both for a part that is no list and for a null pointer, which is why
  // at is checked after the loop.
  while (const auto* list = dynamic_cast<const MimePartList*>(at)) {
    at = list->FirstPart();
    ++depth;
  }
  EXPECT_EQ(MIME_MAX_NESTING, depth);
  ASSERT_TRUE(at);
  // Searched for and not compared, since headers of levels past the limit may stand before it as
  // plain data.
  EXPECT_NE(std::string::npos, Data(at->GetPartUrl()).find("deep"));
}

}  // namespace

namespace {

using MimePartListMemoryTest = MailFixture;

TEST_F(MimePartListMemoryTest, OutOfMemoryInEveryCompositeFailsThePartWithoutLeaks) {
  const std::string tnef = U32(0x223E9F78) + std::string("\x01\x00", 2) + Attribute(2, 0x00018010, "a.png") +
                           Attribute(2, 0x0006800F, "PNG");
  // Each row leads to a different composite reader; the message/rfc822 row holds a related
  // multipart and so reaches two of them, one inside the other.
  const struct {
    const char* headers;
    std::string body;
  } CASES[] = {
      {"Content-Type: application/ms-tnef\r\n", tnef},
      {"Content-Type: text/plain\r\n", "text\r\nbegin 644 f.gif\r\n#1TE&\r\nend\r\nmore\r\n"},
      {"Content-Type: message/rfc822\r\n", "Content-Type: multipart/related; boundary=r\r\n\r\n--r\r\n"
                                           "Content-ID: <a@b>\r\n\r\nx\r\n--r--\r\n"},
      {"Content-Type: message/external-body; access-type=anon-ftp; site=h; name=f\r\n", "\r\n"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.headers);
    // The part is local to the lambda and so is released after every run, while context_ is shared
    // by all the runs.
    const uint64_t runs = SweepAllocationFailures([&] {
      Own<MimePartReader> part;
      Status status = CreateMimePartFromText(context_.get(), nullptr, c.headers, MimePartSettings(), UrlHandle(), &part);
      // Feeding stops at the first failure, as the rest of the body has no use after it.
      for (size_t at = 0; status == STATUS_OK && at < c.body.size(); at += 5) {
        const std::string_view piece = std::string_view(c.body).substr(at, 5);
        status = part->Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
      }
      if (status == STATUS_OK) status = part->Finish();
      if (status != STATUS_OK) {
        EXPECT_EQ(STATUS_NO_MEMORY, status);
        // part is null when creation itself ran out of memory. If it exists, it must show the
        // failure through its error flag as well as the returned status.
        if (part) {
          EXPECT_TRUE(part->HasDecodingError());
        }
      }
    });
    // Guards against a sweep that ends almost at once and so tests next to nothing.
    EXPECT_GT(runs, 5u);
  }
}

}  // namespace
