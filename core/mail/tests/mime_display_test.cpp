/*
 * Runs whole mail messages through a MimeMessageReader and compares the page it writes, and the
 * documents that page embeds, with expected markup. Show does the common work: it makes the
 * document URL, feeds the body in pieces with a Display after each, and returns the finished page
 * as ASCII through Page. The tests then cut URLs out of the page's data attributes and open them
 * through the same service_ to read the embedded XML, which XmlProblem has Python parse. The
 * plain-text tests use a second fixture that also installs preferences, charsets and the reader
 * stages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/string_ids.h"
#include "core/mail/mime_display.h"
#include "core/mail/mime_message_reader.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/mail/tests/mail_fixture.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/url_reader.h"

namespace {

// The language file as a double: the notice and one translated name.
Status TestStrings(int32_t id, UniString* out) {
  // Other ids leave out as it came and still succeed. The header test relies on that: it expects
  // From and X-Tag under their own names and only the subject translated.
  if (id == STR_MAIL_DECODING_ERROR) return out->Set(u"Badly encoded.");
  if (id == STR_MAIL_HEADER_SUBJECT) return out->Set(u"Betreff");
  return STATUS_OK;
}

// UTF-16 data after its byte order mark, as ASCII (other units as '?').
std::string Page(const std::string& bytes) {
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return text;
}

// Python's XML parser reads the document; empty when it does.
std::string XmlProblem(const std::string& text) {
  // mkstemp replaces the six X in place, so this has to be a writable array and not a pointer to a
  // literal.
  char path[] = "/tmp/mail_xml_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "no temporary file";
  // The stream takes over the descriptor, so fclose closes both. It also flushes, which has to
  // happen before Python opens the file by name.
  FILE* file = fdopen(fd, "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  // The text is decoded as ASCII first, so a byte of 0x80 or more counts as a problem too. Sending
  // stderr into the pipe turns Python's traceback into the returned text.
  const std::string command = std::string("python3 -c 'import sys, xml.dom.minidom; ") +
                              "xml.dom.minidom.parseString(open(sys.argv[1], \"rb\").read().decode(\"ascii\"))' " +
                              path + " 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    // A parser that fails without printing still has to give some text, because the callers take
    // an empty string for success.
    if (pclose(pipe) != 0 && out.empty()) out = "python3 failed";
  }
  std::remove(path);
  return out;
}

// Show leaves the URL of its document in document_, so that a test can go back to the stored
// content after the page text has been returned.
class MimeDisplayTest : public MailFixture {
 protected:
  // The page of a message fed in pieces, shown after every piece.
  std::string Show(std::string_view headers, std::string_view body, size_t chunk, Own<MimeMessageReader>* out,
                   bool prefer_plain_text = true) {
    UrlHandle document;
    EXPECT_EQ(STATUS_OK, service_.MakeUrlNarrow(&document, nullptr, "nimbo:mail", true));
    *out = MakeOwn<MimeMessageReader>(&service_, document);
    (*out)->Context()->SetStringLookup(&TestStrings);
    // The folder comes back in the page as the start of each attachment icon's file URL, so it is
    // set before Begin.
    EXPECT_EQ(STATUS_OK, (*out)->Context()->SetIconFolder(u"/icons"));
    MimeMessageSettings settings;
    settings.prefer_plain_text = prefer_plain_text;
    EXPECT_EQ(STATUS_OK, (*out)->Begin(headers, settings));
    // Displaying after each piece makes the page grow in many small steps: a body of 400 bytes in
    // pieces of 1 means 400 calls here and one more after Finish. An empty body skips the loop
    // altogether.
    for (size_t at = 0; at < body.size(); at += chunk) {
      const std::string_view piece = body.substr(at, chunk);
      EXPECT_EQ(STATUS_OK, (*out)->Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
      EXPECT_EQ(STATUS_OK, (*out)->Display());
    }
    EXPECT_EQ(STATUS_OK, (*out)->Finish());
    // Finish alone is not enough for the checks that follow. The page's text and load state are
    // looked at only after this last Display.
    EXPECT_EQ(STATUS_OK, (*out)->Display());
    EXPECT_EQ(URL_LOAD_STATE_LOADED, document.GetIntAttribute(URL_INT_LOAD_STATE));
    document_ = document;
    return Page(Data(document));
  }
  UrlHandle document_;
};

// The values hold &, < and >, which must come out escaped both in the page title and in the header
// document.
constexpr const char* MIXED_HEADERS =
    "Subject: Lunch & more\r\nFrom: A <a@example.org>\r\nX-Tag: x<y\r\n"
    "Content-Type: multipart/mixed; boundary=b\r\n";
// One part for each way of showing: an HTML body, an embedded image and two links. The name
// a&b.zip needs different escaping in a URL and in text, and =ZZ is not valid quoted-printable,
// which brings up the decoding notice.
constexpr const char* MIXED_BODY =
    "--b\r\nContent-Type: text/html\r\n\r\n<p>Hello</p>\r\n"
    "--b\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0K\r\n"
    "--b\r\nContent-Type: application/zip\r\nContent-Disposition: attachment; filename=\"a&b.zip\"\r\n\r\nPK\r\n"
    "--b\r\nContent-Type: text/x-notes\r\nContent-Disposition: attachment; filename=n.txt\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n\r\nbad =ZZ line\r\n--b--\r\n";

// The page must be the same whether the body comes byte by byte, in sevens or, as it is shorter
// than 1000 bytes, all at once.
TEST_F(MimeDisplayTest, APageEmbedsBodiesImagesAndLinks) {
  std::string first;
  for (size_t chunk : {size_t(1), size_t(7), size_t(1000)}) {
    SCOPED_TRACE(chunk);
    Own<MimeMessageReader> reader;
    reader = nullptr;
    std::string page = Show(MIXED_HEADERS, MIXED_BODY, chunk, &reader);
    // Part URLs are numbered by a process-wide counter: compare without them.
    std::string plain;
    for (size_t i = 0; i < page.size(); ++i) {
      // Drops a digit that follows a slash, another digit or the ten characters "attachment". In
      // "/12/" the 1 goes because of the slash and the 2 because of the 1, so counters of
      // different lengths still compare equal; the 4 in "HTML 4.0" follows a blank and stays. For
      // i below 10 the unsigned i - 10 wraps to a huge value, and position 0 is used instead.
      if (page[i] >= '0' && page[i] <= '9' && i > 0 && (page[i - 1] == '/' || std::isdigit(page[i - 1]) ||
                                                         page.compare(i - 10 < page.size() ? i - 10 : 0, 10, "attachment") == 0)) {
        continue;
      }
      plain.push_back(page[i]);
    }
    // The first chunk size supplies the reference for the later ones.
    if (first.empty()) first = plain;
    EXPECT_EQ(first, plain);
    // Position 0 pins the start of the page, not just its presence. The expected text stops at
    // "attachment:/" because a varying number follows.
    EXPECT_EQ(0u, page.find("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Strict//EN\">\r\n<html>\r\n<head>\r\n"
                            "<title>Lunch &amp; more</title>\r\n<link rel=\"stylesheet\" href=\"mime.css\">\r\n"
                            "</head>\r\n\r\n<body>\r\n<div class=\"headers\"><object type=\"application/vnd.nimbo.vmx+xml\" "
                            "data=\"attachment:/"))
        << page;
    EXPECT_NE(std::string::npos, page.find("/headers.xml\">Mail headers</object></div>\r\n"));
    EXPECT_NE(std::string::npos,
              page.find("<div class=\"htmlpart\"><object id=\"vmx_body_part_1\" type=\"text/html\" data=\"attachment:/"));
    EXPECT_NE(std::string::npos, page.find("<div class=\"attachments\"><object type=\"image/png\" data=\"attachment:/"));
    // The same file name is escaped twice over: & becomes %26 in the URL and &amp; in the visible
    // text.
    EXPECT_NE(std::string::npos, page.find("/a%26b.zip\"><img src=\"file://localhost/icons/file.gif\" "
                                           "alt=\"attachment\"/>a&amp;b.zip</a></div>\r\n"))
        << page;
    EXPECT_NE(std::string::npos, page.find("/n.txt\"><img src="));
    const size_t notice = page.find("<div id='qp_error'>Badly encoded.</div>\r\n</body>\r\n</html>\r\n");
    EXPECT_NE(std::string::npos, notice);
    // Notice position plus length equals the page size, so nothing may follow the closing tags,
    // even after repeated Display calls.
    EXPECT_EQ(page.size(), notice + std::string("<div id='qp_error'>Badly encoded.</div>\r\n</body>\r\n</html>\r\n").size());
    // Each object and link appears once, however often the page was shown.
    EXPECT_EQ(page.find("htmlpart"), page.rfind("htmlpart"));
    EXPECT_EQ(page.find("image/png"), page.rfind("image/png"));
  }
}

TEST_F(MimeDisplayTest, TheHeaderDocumentIsMailMarkup) {
  Own<MimeMessageReader> reader;
  Show(MIXED_HEADERS, MIXED_BODY, 1000, &reader);
  CacheContent* content = document_.EnsureResource()->Content();
  ASSERT_TRUE(content);
  // The page's own headers document is the first URL registered.
  UrlHandle headers;
  const std::string page = Page(Data(document_));
  // The 6 skips the characters of data=" so that at stands on the URL's first character; the next
  // quote ends it.
  const size_t at = page.find("data=\"") + 6;
  ASSERT_EQ(STATUS_OK, service_.MakeUrlNarrow(&headers, nullptr, page.substr(at, page.find('"', at) - at), false));
  bool displayed = true;
  uintptr_t spare = 0;
  EXPECT_TRUE(content->FindPartUrl(headers, &displayed, &spare));
  EXPECT_EQ("text/xml", Text(headers, URL_STR_MIME_TYPE));
  EXPECT_EQ(URL_LOAD_STATE_LOADED, headers.GetIntAttribute(URL_INT_LOAD_STATE));
  const std::string xml = Page(Data(headers));
  // The name attribute is in lower case while the label keeps the header's spelling, as with x-tag
  // and X-Tag. The subject's label comes from TestStrings.
  EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<vmx:mime xmlns:vmx=\"http://www.nimbo.com/2004/vmx\" "
                         "xmlns:html=\"http://www.w3.org/1999/xhtml\">\r\n<html:link rel=\"stylesheet\" href=\"mime.css\" />\r\n"
                         "<vmx:headers><vmx:hgrp>\r\n"
                         "    <vmx:hdr name=\"subject\"><vmx:n>Betreff</vmx:n><vmx:v>Lunch &amp; more</vmx:v></vmx:hdr>\r\n"
                         "    <vmx:hdr name=\"from\"><vmx:n>From</vmx:n><vmx:v>A &lt;a@example.org&gt;</vmx:v></vmx:hdr>\r\n"
                         "    <vmx:hdr name=\"x-tag\"><vmx:n>X-Tag</vmx:n><vmx:v>x&lt;y</vmx:v></vmx:hdr>\r\n"))
      << xml;
  // The declaration names UTF-16; the parser reads the ASCII copy.
  std::string ascii = xml;
  ascii.replace(ascii.find("utf-16"), 6, "ascii");
  EXPECT_EQ("", XmlProblem(ascii));
}

// Of two alternatives only the chosen one may appear. With plain text not preferred that is the
// HTML part, and the other must not turn up as an attachment either.
TEST_F(MimeDisplayTest, AlternativesAndRelatedPartsShowOneBody) {
  Own<MimeMessageReader> reader;
  const std::string alternative =
      Show("Content-Type: multipart/alternative; boundary=a\r\n",
           "--a\r\nContent-Type: text/plain\r\n\r\nplain\r\n--a\r\nContent-Type: text/html\r\n\r\n<b>rich</b>\r\n--a--\r\n",
           7, &reader, false);
  EXPECT_NE(std::string::npos, alternative.find("htmlpart"));
  EXPECT_EQ(std::string::npos, alternative.find("attachments"));

  // The start parameter names the second part, so the root has to be found by its Content-ID and
  // not by its position.
  const std::string related =
      Show("Content-Type: multipart/related; boundary=r; start=\"<page@x>\"\r\n",
           "--r\r\nContent-Type: image/gif\r\nContent-ID: <logo@x>\r\n\r\nGIF\r\n"
           "--r\r\nContent-Type: text/html\r\nContent-ID: <page@x>\r\n\r\n<img src=cid:logo@x>\r\n--r--\r\n",
           5, &reader);
  // The root is the page; the image is its resource, not an attachment.
  EXPECT_NE(std::string::npos, related.find("<div class=\"htmlpart\"><object id=\"vmx_body_part_1\" type=\"text/html\" "
                                            "data=\"cid:page@x\">"))
      << related;
  EXPECT_EQ(std::string::npos, related.find("attachments"));
  EXPECT_EQ(std::string::npos, related.find("qp_error"));
}

TEST_F(MimeDisplayTest, OutOfMemoryWhileShowingFailsWithoutLeaks) {
  // The lambda is run again and again with allocations failing, so it builds its document and
  // reader afresh each time. The status chain stops at the first failure, and the reader is
  // destroyed at the end of the run either way.
  const uint64_t runs = SweepAllocationFailures([&] {
    UrlHandle document;
    if (service_.MakeUrlNarrow(&document, nullptr, "nimbo:mail", true) != STATUS_OK) return;
    MimeMessageReader reader(&service_, document);
    Status status = reader.Begin(MIXED_HEADERS, MimeMessageSettings());
    const std::string_view body(MIXED_BODY);
    if (status == STATUS_OK) status = reader.Feed(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    if (status == STATUS_OK) status = reader.Display();
    if (status == STATUS_OK) status = reader.Finish();
    if (status == STATUS_OK) status = reader.Display();
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
  });
  // A low count would mean that the sweep ended before it got deep into parsing and display.
  EXPECT_GT(runs, 50u);
}

}  // namespace

namespace {

// Plain text is decoded by charset on its way into the page, so these tests need the modules and
// the reader hook on top of the message fixture.
class MimePlainTextTest : public MimeDisplayTest {
 protected:
  void SetUp() override {
    // The base goes first because it makes the g_core that the modules are installed into.
    MimeDisplayTest::SetUp();
    ASSERT_EQ(STATUS_OK, modules_.Install());
  }
  void TearDown() override {
    modules_.Remove();
    MimeDisplayTest::TearDown();
  }
  // The plain.xml document the page embeds.
  std::string PlainDocument(const std::string& page) {
    // Finds the first plain part only. The text returned when there is none fails the caller's
    // comparison in a readable way.
    const size_t object = page.find("<div class=\"plainpart\"><object id=\"vmx_body_part_");
    if (object == std::string::npos) return "<no plain part>";
    return Page(Data(UrlForData(page, object)));
  }
  // The URL of the first data attribute after at.
  UrlHandle UrlForData(const std::string& page, size_t at) {
    // The page must hold a data attribute at or after at; the callers pass the position of an
    // object they have already found.
    at = page.find("data=\"", at) + 6;
    UrlHandle url;
    EXPECT_EQ(STATUS_OK, service_.MakeUrlNarrow(&url, nullptr, page.substr(at, page.find('"', at) - at), false));
    return url;
  }
  // g_core is given the addresses of the modules in here, so they have to outlive the base
  // TearDown, as a member does.
  ReaderModules modules_;
};

// Cuts off everything before the outermost quote level. Without that marker the whole document is
// returned, so that a failed comparison shows it.
std::string Body(const std::string& xml) {
  const size_t start = xml.find("<vmx:ql html:class='L0'>\r\n");
  return start == std::string::npos ? xml : xml.substr(start);
}

TEST_F(MimePlainTextTest, PlainTextKeepsQuotesParagraphsAndTheSignature) {
  // Quote marks count only while they stand together: ">> deep" opens levels 1 and 2, while "> >
  // one" is level 1 with "> one" as its text. "-- " opens the signature, and the long row of
  // dashes closes it and becomes a paragraph itself. In the flowed case the blank after "one"
  // joins the next line to its paragraph and is deleted, as is the blank before "two"; "three"
  // starts a new paragraph because "two" ends without a blank.
  const struct {
    const char* what;
    const char* type;
    const char* text;
    // Runs to the very end of the document, so the closing tags are compared as well.
    const char* body;
  } CASES[] = {
      {"quote levels", "text/plain", "Hi\r\n>> deep\r\n> > one\r\nback\r\n",
       "<vmx:ql html:class='L0'>\r\n<vmx:p><vmx:l>Hi</vmx:l></vmx:p>\r\n  <vmx:ql html:class='L1'>\r\n"
       "  <vmx:ql html:class='L2'>\r\n  <vmx:p><vmx:l>deep</vmx:l></vmx:p>\r\n  </vmx:ql>\r\n  <vmx:p>"
       "<vmx:l>&gt; one</vmx:l></vmx:p>\r\n  </vmx:ql>\r\n  <vmx:p><vmx:l>back</vmx:l></vmx:p>\r\n  </vmx:ql>\r\n"
       "</vmx:div>\r\n</vmx:body>\r\n</vmx:mime>"},
      {"signature and empty line", "text/plain", "text\r\n\r\n-- \r\nMe\r\n------------------------------\r\nafter",
       "<vmx:ql html:class='L0'>\r\n<vmx:p><vmx:l>text</vmx:l></vmx:p>\r\n  <vmx:p><vmx:l html:class='lf'>&#160;</vmx:l>"
       "</vmx:p>\r\n  <vmx:sig><vmx:p><vmx:l>-- </vmx:l></vmx:p>\r\n  <vmx:p><vmx:l>Me</vmx:l></vmx:p>\r\n"
       "  </vmx:sig>\r\n  <vmx:p><vmx:l>------------------------------</vmx:l></vmx:p>\r\n  <vmx:p>"
       "<vmx:l>after</vmx:l></vmx:p>\r\n  </vmx:ql>\r\n</vmx:div>\r\n</vmx:body>\r\n</vmx:mime>"},
      {"flowed with delsp", "text/plain; format=flowed; delsp=yes", "one \r\n two\r\nthree",
       "<vmx:ql html:class='L0'>\r\n<vmx:p><vmx:l>one</vmx:l><vmx:l>two</vmx:l></vmx:p>\r\n  <vmx:p>"
       "<vmx:l>three</vmx:l></vmx:p>\r\n  </vmx:ql>\r\n</vmx:div>\r\n</vmx:body>\r\n</vmx:mime>"},
      {"links and markup", "text/plain", "see http://example.org/a?b=1&c <now>",
       "<vmx:ql html:class='L0'>\r\n<vmx:p><vmx:l>see <html:a xmlns:html=\"http://www.w3.org/1999/xhtml\" "
       "href=\"http://example.org/a?b=1&amp;c\">http://example.org/a?b=1&amp;c</html:a> &lt;now&gt;</vmx:l></vmx:p>\r\n"
       "  </vmx:ql>\r\n</vmx:div>\r\n</vmx:body>\r\n</vmx:mime>"},
  };
  for (const auto& c : CASES) {
    for (size_t chunk : {size_t(1), size_t(7), size_t(1000)}) {
      SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
      Own<MimeMessageReader> reader;
      const std::string page =
          Show(std::string("Content-Type: ") + c.type + "; charset=us-ascii\r\n", c.text, chunk, &reader);
      const std::string xml = PlainDocument(page);
      EXPECT_EQ(c.body, Body(xml));
      EXPECT_EQ(std::string::npos, page.find("attachments")) << page;
      std::string ascii = xml;
      // The answer for a page without a plain part has no "utf-16" in it, and replace at npos
      // would throw.
      if (ascii.find("utf-16") != std::string::npos) ascii.replace(ascii.find("utf-16"), 6, "ascii");
      EXPECT_EQ("", XmlProblem(ascii));
    }
  }
}

// The same word is sent as C3 A9 for its last letter in UTF-8 and as E9 in ISO-8859-1; a charset
// carried over from one part to the other would spoil one of them.
TEST_F(MimePlainTextTest, EachTextPartIsReadInItsOwnCharsetById) {
  Own<MimeMessageReader> reader;
  const std::string page = Show("Content-Type: multipart/mixed; boundary=b\r\n",
                                "--b\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\ncaf\xC3\xA9\r\n"
                                "--b\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n\r\ncaf\xE9\r\n--b--\r\n",
                                5, &reader);
  std::vector<Seen> parts;
  Collect(reader->Top(), &parts);
  // Two parts exactly, because i indexes names as well as parts.
  ASSERT_EQ(2u, parts.size());
  const CharsetRegistry& registry = modules_.charsets.Registry();
  const char* names[] = {"UTF-8", "ISO-8859-1"};
  for (size_t i = 0; i < parts.size(); ++i) {
    ASSERT_NE(0, parts[i].part->CharsetId()) << i;
    EXPECT_STREQ(names[i], registry.NameOf(static_cast<uint16_t>(parts[i].part->CharsetId())));
  }
  // Both plain.xml documents hold the same decoded word.
  size_t from = 0;
  for (int i = 0; i < 2; ++i) {
    const size_t object = page.find("plainpart", from);
    ASSERT_NE(std::string::npos, object) << page;
    const std::string xml = Data(UrlForData(page, object));
    // The raw UTF-16 bytes are searched, since Page would turn E9 into '?'. The length 8 is needed
    // because the literal contains zero bytes.
    EXPECT_NE(std::string::npos, xml.find(std::string("c\0a\0f\0\xE9\0", 8))) << i;
    from = object + 1;
  }
}

TEST_F(MimePlainTextTest, UuencodedFilesBetweenParagraphsBecomeLinks) {
  Own<MimeMessageReader> reader;
  const std::string page = Show("Content-Type: text/plain\r\n",
                                "Before.\r\nbegin 644 pic.zip\r\n#1TE&\r\n`\r\nend\r\nAfter.\r\n", 3, &reader);
  const size_t first = page.find("plainpart");
  const size_t link = page.find("/pic.zip\"><img");
  // The file stands between the two paragraphs in the message, so the text has to be split into
  // two plain parts around it.
  const size_t second = page.find("plainpart", first + 1);
  EXPECT_NE(std::string::npos, first);
  EXPECT_NE(std::string::npos, second);
  EXPECT_NE(std::string::npos, link);
  EXPECT_LT(second, link);  // links follow the bodies
  EXPECT_EQ(std::string::npos, page.find("qp_error"));
}

}  // namespace
