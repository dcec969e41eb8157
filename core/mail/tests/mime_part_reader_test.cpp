/*
 * Checks how one mail part goes from headers and body to a URL that serves its decoded bytes. The
 * first three tests call helpers directly from tables of inputs: type codes, file names, line ends
 * and uuencode begin lines. The fixture tests pass header text and a body with a chunk size to
 * Read, then look at the part's flags and at the data, name, type and charset of its URL. Decoding
 * trouble shows in HasDecodingError while the status stays STATUS_OK; the last test makes
 * allocations fail and expects STATUS_NO_MEMORY instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/mail/tests/mail_fixture.h"
#include "core/url/resource/url_handle.h"

namespace {

using MimePartReaderTest = MailFixture;

// Matching ignores case and falls back from the whole type to its beginning: image/svg+xml has its
// own code 32, while image/tiff gets the 11 of images in general. A bare "TEXT" still counts as
// text, but a bare "multipart" gives 0, as do an unlisted application type and an empty string.
TEST(MimeTypeCodeTest, ExactThenPrefixThenNothing) {
  const struct {
    const char* type;
    int code;
  } CASES[] = {
      {"text/plain", 4},          {"TEXT", 4},           {"Text/HTML", 5},          {"text/x-vcard", 8},
      {"application/mime", 3},    {"message/rfc822", 13}, {"message/external-body", 12},
      {"multipart/alternative", 1}, {"multipart/mixed", 2}, {"multipart/related", 25},
      {"application/ms-tnef", 20}, {"text/vnd.wap.wml", 15}, {"image/x-windows-bmp", 19},
      {"image/svg+xml", 32},      {"image/tiff", 11},    {"audio/ogg", 9},          {"video/mp4", 10},
      {"application/zip", 0},     {"multipart", 0},      {"", 0},
  };
  for (const auto& c : CASES) EXPECT_EQ(c.code, MimeTypeCodeOf(c.type)) << c.type;
}

// Slash, backslash and colon all end a path. In a:b/c\d.txt... the last of them is the backslash,
// which leaves d.txt... and then d.txt once the dots go. A name made only of a path or of dots
// comes out empty, so a caller needs a name to fall back on.
TEST(MimeHelpersTest, FileNamesLoseTheirPathsAndTrailingDots) {
  const struct {
    const char16_t* name;
    const char16_t* clean;
  } CASES[] = {
      {u"report.pdf", u"report.pdf"}, {u"C:\\docs\\report.pdf", u"report.pdf"}, {u"../../etc/passwd", u"passwd"},
      {u"a:b/c\\d.txt...", u"d.txt"}, {u"dir/", u""},                          {u"...", u""},
  };
  for (const auto& c : CASES) EXPECT_TRUE(SanitizeFileName(c.name) == c.clean);
}

TEST(MimeHelpersTest, LineEndsAndTheEndOfTheData) {
  // Packs the answer as "found,next,length". The 99s would show up in the string if FindLineEnd
  // left an output unset, so the cases below also prove that both are written when no line end is
  // found.
  const auto find = [](std::string_view text, size_t start, bool accept_end) {
    size_t next = 99;
    size_t length = 99;
    const bool found = FindLineEnd(reinterpret_cast<const uint8_t*>(text.data()), start, text.size(), &next,
                                   &length, accept_end);
    return std::to_string(found) + "," + std::to_string(next) + "," + std::to_string(length);
  };
  EXPECT_EQ("1,4,2", find("ab\r\ncd", 0, false));
  EXPECT_EQ("1,3,2", find("ab\ncd", 0, false));
  EXPECT_EQ("1,3,2", find("ab\r\ncd", 0, false).substr(0, 0) + find("ab\rcd", 0, false));
  // With no line end after offset 4, next is the data size 6 and length is the 2 bytes counted
  // from start, not from 0. Accepting the end of the data changes only the found flag.
  EXPECT_EQ("0,6,2", find("ab\r\ncd", 4, false));
  EXPECT_EQ("1,6,2", find("ab\r\ncd", 4, true));
  // A CR at the end may be the first half of CR LF.
  EXPECT_EQ("0,3,2", find("ab\r", 0, false));
  // Once no more data can come, the CR closes the line by itself: it is left out of the length, 2,
  // but stepped over by next, 3.
  EXPECT_EQ("1,3,2", find("ab\r", 0, true));
}

// The blank after "begin" and a sign are optional, and two or three octal digits make the mode, so
// "8" alone fails. The word itself is case sensitive, a name must have at least one character, and
// it may contain blanks.
TEST(MimeHelpersTest, UuencodeBeginLinesFollowTheirPattern) {
  const struct {
    std::string line;
    const char* name;  // null: no match
  } CASES[] = {
      {"begin 644 file.bin", "file.bin"},
      {"begin 0644 x", nullptr},  // a fourth digit is read as the name's start: "4 x"
      {"begin 64 two words.txt", "two words.txt"},
      {"begin644 x", "x"},
      {"begin +64 x", "x"},
      {"begin 8 x", nullptr},
      {"begin 644 ", nullptr},
      {"begin 644", nullptr},
      {"Begin 644 x", nullptr},
      {"begin 644 " + std::string(300, 'n'), nullptr},
  };
  for (const auto& c : CASES) {
    std::string_view name;
    const bool matched = MatchUuencodeBegin(c.line, &name);
    // This row and the 310-character one hold null in the table and yet match, so both have to be
    // picked out before the test of c.name; otherwise they would land in the branch that expects
    // no match.
    if (c.line == "begin 0644 x") {
      ASSERT_TRUE(matched);
      EXPECT_EQ("4 x", name);
    } else if (c.line.size() > 200) {
      ASSERT_TRUE(matched);
      // The 300-character name is cut to 255 rather than refused.
      EXPECT_EQ(255u, name.size());
    } else if (c.name) {
      ASSERT_TRUE(matched) << c.line;
      EXPECT_EQ(c.name, name);
    } else {
      EXPECT_FALSE(matched) << c.line;
    }
  }
}

// A damaged body still yields what can be decoded, with the error flag set. In the uuencode rows
// '#' is 35 - 32 = 3 bytes and 86)C holds the values 24, 22, 9, 35, which make "abc"; '$'
// announces 4 bytes where the line holds 3, hence the error. Lines before "begin" and after "end"
// add nothing.
TEST_F(MimePartReaderTest, TransferDecodingsGiveTheSameBytesInEveryChunkSize) {
  // Quoted-printable allows 76 characters in a line, so 81 sets the error flag, though the text is
  // kept whole.
  const std::string long_line(81, 'q');
  const struct {
    const char* encoding;
    std::string body;
    std::string decoded;
    bool error;
  } CASES[] = {
      {"BASE64", "QUJD\r\nREVG\r\n", "ABCDEF", false},
      {"base64", "QU*JD", "ABC", true},
      {"base64", "QUJDRA", "ABC", true},  // a group that never completes
      {"x-unknown", "raw\r\ndata", "raw\r\ndata", true},
      {"8bit", "caf\xE9\r\n", "caf\xE9\r\n", false},
      {"quoted-printable", "soft=\r\nbreak\r\nnext", "softbreak\r\nnext", false},
      {"quoted-printable", "=41=3d=3D\r\n", "A==\r\n", false},
      {"quoted-printable", "x=4\r\ny", "x=4\r\ny", true},
      {"quoted-printable", "x=4\xE9\r\ny", "x=4\r\ny", true},
      {"quoted-printable", long_line + "\r\nz", long_line + "\r\nz", true},
      {"quoted-printable", "trail  \r\nz", "trail\r\nz", false},
      {"quoted-printable", "trail \nz", "trail\r\nz", true},
      {"quoted-printable", "caf\xE9", "caf\xE9", true},
      {"quoted-printable", "blank= \r\njoined", "blankjoined", false},
      {"x-uuencode", "preamble\r\nbegin 644 f.bin\r\n#86)C\r\n`\r\nend\r\n#86)C\r\n", "abc", false},
      {"x-uuencode", "begin 644 f.bin\r\n$86)C\r\nend\r\n", "abc", true},
  };
  for (const auto& c : CASES) {
    // A chunk of 1 splits every escape, base64 group and CR LF between two calls, so the decoder
    // has to carry its state over; 1000 is longer than any body here and delivers it in one go.
    for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(1000)}) {
      SCOPED_TRACE(std::string(c.encoding) + " " + c.body + " chunk " + std::to_string(chunk));
      const std::string headers = std::string("Content-Type: application/x-data\r\nContent-Transfer-Encoding: ") +
                                  c.encoding + "\r\n";
      Own<MimePartReader> part;
      ASSERT_EQ(STATUS_OK, Read(headers, c.body, chunk, &part));
      EXPECT_EQ(c.decoded, Data(Single(part)->GetPartUrl()));
      EXPECT_EQ(c.error, part->HasDecodingError());
      EXPECT_TRUE(part->IsFinished());
    }
  }
}

TEST_F(MimePartReaderTest, PartUrlsAreNamedByContentIdFileNameOrCounter) {
  Own<MimePartReader> cid_only;
  ASSERT_EQ(STATUS_OK, Read("Content-Type: image/gif\r\nContent-ID: <img1@host>\r\n", "GIF", 10, &cid_only));
  EXPECT_EQ("cid:img1@host", Name(cid_only->GetPartUrl()));
  EXPECT_EQ("GIF", Data(cid_only->GetPartUrl()));
  // Another message with the same Content-ID: its part is what the URL
  // shows now, not the two joined.
  Own<MimePartReader> again;
  ASSERT_EQ(STATUS_OK, Read("Content-Type: image/gif\r\nContent-ID: <img1@host>\r\n", "GIF2", 3, &again));
  // Both messages lead to one URL record, so the second has to replace the bytes of the first;
  // appending would give "GIFGIF2" below.
  EXPECT_EQ(cid_only->GetPartUrl().Record(), again->GetPartUrl().Record());
  EXPECT_EQ("GIF2", Data(again->GetPartUrl()));

  Own<MimePartReader> named;
  ASSERT_EQ(STATUS_OK, Read("Content-Type: application/pdf\r\nContent-ID: <doc@host>\r\n"
                            "Content-Disposition: attachment; filename=\"/tmp/my report#1;v=2+x?.pdf\"\r\n",
                            "%PDF", 10, &named));
  const std::string name = Name(named->GetPartUrl());
  EXPECT_EQ(0u, name.find("attachment:/")) << name;
  // Reserved characters are escaped; others a path may hold stay.
  EXPECT_NE(std::string::npos, name.find("/my%20report%231%3Bv=2+x%3F.pdf")) << name;
  // The cast is unchecked: it holds only while a part of this type is created as a MimeBodyPart.
  const MimeBodyPart* body = static_cast<const MimeBodyPart*>(named.get());
  EXPECT_TRUE(body->IsAttachment());
  // The cid: URL leads to the attachment.
  EXPECT_EQ(named->GetPartUrl().Record(), body->CidUrl().GetUrlAttribute(URL_URL_ALIAS).Record());
  EXPECT_EQ("%PDF", Data(named->GetPartUrl()));

  // Nameless parts take consecutive counter values and their type's
  // extension.
  Own<MimePartReader> first;
  Own<MimePartReader> second;
  ASSERT_EQ(STATUS_OK, Read("Content-Type: image/jpeg\r\n", "j", 1, &first));
  ASSERT_EQ(STATUS_OK, Read("Content-Type: application/octet-stream\r\n", "o", 1, &second));
  const std::string a = Name(first->GetPartUrl());
  const std::string b = Name(second->GetPartUrl());
  // The counter's value depends on the parts named earlier, so it is read from the first name,
  // where stoul stops at the slash. The second part must then have n + 1, which holds only if no
  // other nameless part is made between the two reads.
  const size_t n = std::stoul(a.substr(std::string("attachment:/").size()));
  EXPECT_EQ("attachment:/" + std::to_string(n) + "/attachment" + std::to_string(n) + ".jpeg", a);
  EXPECT_EQ("attachment:/" + std::to_string(n + 1) + "/attachment" + std::to_string(n + 1) + ".tmp", b);
  // An unusable Content-ID still names the part.
  Own<MimePartReader> empty_cid;
  ASSERT_EQ(STATUS_OK, Read("Content-ID: >\r\n", "t", 1, &empty_cid));
  EXPECT_EQ(0u, Name(Single(empty_cid)->GetPartUrl()).find("attachment:/"));
}

// The file name's extension, in any case and from either header, replaces the generic octet-stream
// type, and text/x-log is served as text/plain. A charset declared by the part wins over the
// forced one, which fills in for the others, even for an image.
TEST_F(MimePartReaderTest, PartUrlsAreServedWithTheirTypeAndCharset) {
  ASSERT_EQ(STATUS_OK, context_->SetForcedCharset("windows-1251"));
  const struct {
    const char* headers;
    const char* mime_type;
    const char* charset;
  } CASES[] = {
      {"Content-Type: application/octet-stream; name=\"photo.JPG\"\r\n", "image/jpeg", "windows-1251"},
      {"Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=notes.txt\r\n",
       "text/plain", "windows-1251"},
      {"Subject: no type\r\n", "text/plain", "windows-1251"},
      {"Content-Type: text/x-log; charset=koi8-r\r\n", "text/plain", "koi8-r"},
      {"Content-Type: TEXT/HTML\r\n", "TEXT/HTML", "windows-1251"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.headers);
    Own<MimePartReader> part;
    ASSERT_EQ(STATUS_OK, Read(c.headers, "data", 3, &part));
    EXPECT_EQ(c.mime_type, Text(Single(part)->GetPartUrl(), URL_STR_MIME_TYPE));
    EXPECT_EQ(c.charset, Text(Single(part)->GetPartUrl(), URL_STR_CHARSET));
    EXPECT_EQ(URL_LOAD_STATE_LOADED, Single(part)->GetPartUrl().GetIntAttribute(URL_INT_LOAD_STATE));
    EXPECT_EQ(1, Single(part)->GetPartUrl().GetIntAttribute(URL_INT_MIME_PART));
  }
  // Without a forced charset an untyped part is Latin-1; an autodetect mode
  // is no charset.
  ASSERT_EQ(STATUS_OK, context_->SetForcedCharset(""));
  Own<MimePartReader> latin;
  ASSERT_EQ(STATUS_OK, Read("Subject: x\r\n", "d", 1, &latin));
  EXPECT_EQ("iso-8859-1", Text(Single(latin)->GetPartUrl(), URL_STR_CHARSET));
  ASSERT_EQ(STATUS_OK, context_->SetForcedCharset("AUTODETECT-JA"));
  Own<MimePartReader> detect;
  ASSERT_EQ(STATUS_OK, Read("Subject: x\r\n", "d", 1, &detect));
  // The charset stays empty here instead of falling back to iso-8859-1 as it does when nothing is
  // forced.
  EXPECT_EQ("", Text(Single(detect)->GetPartUrl(), URL_STR_CHARSET));
}

TEST_F(MimePartReaderTest, HeaderCharsetAndTransferRulesOfMultiparts) {
  Own<MimePartReader> part;
  ASSERT_EQ(STATUS_OK, Read("X-A: plain\r\nSubject: =?KOI8-R?B?8NLJ18XU?= and =?utf-8?q?x?=\r\n"
                            "Content-Type: multipart/mixed; boundary=b\r\nContent-Transfer-Encoding: base64\r\n",
                            "", 1, &part));
  // The first encoded word decides, spelled as in the header; the later utf-8 word does not
  // replace it.
  EXPECT_STREQ("KOI8-R", part->HeaderCharset().CStr());
  EXPECT_EQ(MIME_CODE_MULTIPART, part->MimeCode());
  // A multipart's base64 is not applied: the part is read as binary and the header counts as a
  // decoding error.
  EXPECT_EQ(MIME_TE_BINARY, part->TransferEncoding());
  EXPECT_TRUE(part->HasDecodingError());
  // No transfer encoding on a multipart is the usual case, not an error.
  Own<MimePartReader> plain;
  ASSERT_EQ(STATUS_OK, Read("Content-Type: multipart/mixed; boundary=b\r\n", "--b--\r\n", 1, &plain));
  EXPECT_FALSE(plain->HasDecodingError());
  EXPECT_TRUE(plain->HeaderCharset().IsEmpty());
}

TEST_F(MimePartReaderTest, AContentLocationIsAnAliasOfTheMessageOnly) {
  Own<MimePartReader> part;
  ASSERT_EQ(STATUS_OK, Read("Content-Type: text/css\r\nContent-Location: \"https://other.example/ site.css\"\r\n",
                            "p{}", 2, &part));
  UrlHandle shared;
  ASSERT_EQ(STATUS_OK, service_.MakeUrlNarrow(&shared, nullptr, "https://other.example/site.css", false));
  // Equal records show that the quotes and the blank inside the header's address were dropped
  // before the URL was made.
  EXPECT_EQ(shared.Record(), part->ContentLocation().Record());
  EXPECT_EQ(shared.Record(), part->BaseUrl().Record());
  EXPECT_TRUE(part->Flags() & MIME_HAS_CONTENT_LOCATION);
  // The shared https record is left untouched; the message knows the alias.
  EXPECT_TRUE(shared.GetUrlAttribute(URL_URL_ALIAS).IsEmpty());
  EXPECT_EQ(Single(part)->GetPartUrl().Record(), context_->FindAlias(shared).Record());
  EXPECT_EQ(shared.Record(), Single(part)->GetPartUrl().GetUrlAttribute(URL_URL_BASE).Record());
}

TEST_F(MimePartReaderTest, OutOfMemoryFailsThePartWithoutLeaks) {
  // The headers bring in a file name, a Content-ID, a decoder and a location, so that the sweep
  // reaches the allocations of each.
  const std::string headers =
      "Content-Type: application/octet-stream; name=a.jpg\r\nContent-ID: <x@y>\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\nContent-Location: http://h.example/a\r\n";
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<MimePartReader> part;
    Status status = CreateMimePartFromText(context_.get(), nullptr, headers, MimePartSettings(), UrlHandle(), &part);
    // Each step runs only after the one before succeeded, since a failed creation may leave part
    // null. The 9 is the byte count of the text, with CR and LF as one each.
    if (status == STATUS_OK) status = part->Feed(reinterpret_cast<const uint8_t*>("ab=41\r\ncd"), 9);
    if (status == STATUS_OK) status = part->Finish();
    if (status != STATUS_OK) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      // Creation can fail before there is a part; one that does exist must carry the error flag.
      if (part) {
        EXPECT_TRUE(part->HasDecodingError());
      }
    } else {
      EXPECT_EQ("abA\r\ncd", Data(Single(part)->GetPartUrl()));
    }
  });
  // Guards against a sweep that passes because it hardly allocated anything.
  EXPECT_GT(runs, 10u);
}

}  // namespace
