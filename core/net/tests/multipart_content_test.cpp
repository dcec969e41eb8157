/*
 * Feeds hand-written multipart bodies to a multipart store and checks the parts it cuts out,
 * decodes and announces. Make builds a store that reports to the fixture's event double, WriteRaw
 * pushes the body in pieces of a chosen size, and Finish marks its end. The results are then read
 * back through readers, one for each part, or straight from the queued parts. Several tests write
 * one body in many chunk sizes, since a boundary, header or encoded group may be split at any byte
 * and must still give the same parts. The event double is replaced between rounds so that counts
 * start from zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/encodings/charsets/charset_module.h"
#include "core/modules/module_slots.h"
#include "core/net/loaders/multipart_http_content.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/url_reader.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/url_loader_double.h"

namespace {

// Records what the store reports. The ids keep their order, so a test can compare a whole sequence
// at once; failed stays 0 until an error code is reported.
class EventsDouble : public MultipartEvents {
 public:
  void Report(MessageId id) override { ids.push_back(id); }
  void LoadEnded() override { ++ended; }
  void LoadFailed(int error) override { failed = error; }
  void PartCookies(const NameValueList& headers) override {
    // Counts header blocks that carry a cookie, not cookies: two Set-Cookie lines in one block
    // would still add one.
    if (headers.FindByName("Set-Cookie")) ++cookie_parts;
  }
  std::vector<MessageId> ids;
  int ended = 0;
  int failed = 0;
  int cookie_parts = 0;
};

struct PartSeen {
  int code;
  std::string charset;
  std::string data;
};

// A server push: an HTML part with a charset, a GIF in base64 and an
// untyped quoted-printable part, after a preamble and before an epilogue.
const std::string GIF("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,", 20);
// The base64 text breaks its line inside a group: the 22 characters of the first line end in "/w",
// and the next line's "AA" completes "/wAA". Together the 28 characters with one "=" give 6 * 3 +
// 2 = 20 bytes, the length of GIF. In the last part the CRLF just before the closing boundary
// belongs to the boundary, so of the two after "kept" one stays in the data.
std::string PushBody() {
  return "This is the preamble.\r\n"
         "--frame\r\n"
         "Content-Type: text/html; charset=iso-8859-1\r\n"
         "\r\n"
         "<p>first</p>\r\n"
         "--frame\r\n"
         "Content-Type: image/gif\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "Set-Cookie: a=1\r\n"
         "\r\n"
         "R0lGODlhAQABAIAAAP///w\r\n"
         "AAACw=\r\n"
         "--frame\r\n"
         "Content-Transfer-Encoding: Quoted-Printable\r\n"
         "\r\n"
         "soft=\r\n"
         "ly joined =3D and\r\n"
         "kept\r\n"
         "\r\n"
         "--frame--\r\n"
         "the epilogue is dropped\r\n";
}

class MultipartTest : public UrlLoadFixture {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    // The charset module has to be in its slot before InitCore starts the installed modules.
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_CHARSETS, &charsets_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    url_ = Url("http://h/push");
  }
  void TearDown() override {
    // The handle is let go while the core is still up, before the base fixture takes it down.
    url_ = UrlHandle();
    UrlLoadFixture::TearDown();
  }
  // The default type names no boundary, so the store has to learn it from the first "--" line of
  // the body. The store gets the address of events_; assigning a fresh EventsDouble clears the
  // record in place and keeps that address valid.
  Own<HttpMultipartContent> Make(std::string_view type = "multipart/x-mixed-replace") {
    return HttpMultipartContent::Make(url_.Record(), &events_, CONTENT_MULTIPART, type, "");
  }
  // Reads the next part through its own reader, then lets it go.
  bool NextPart(MultipartContent* content, PartSeen* seen) {
    Own<UrlReader> reader;
    EXPECT_EQ(content->CreateReader(nullptr, &reader), STATUS_OK);
    // A null reader ends the test's reading loop here instead of being dereferenced below.
    if (!reader) return false;
    seen->code = reader->ContentCode();
    const char* charset = reader->GetCharset();
    // The reader may have no charset and return null, which a std::string must not be built from.
    seen->charset = charset ? charset : "";
    seen->data.clear();
    // Reads until a fetch yields nothing. What was copied is discarded before the next fetch;
    // without that the same bytes would be offered again and the loop would not end.
    for (;;) {
      bool more = false;
      const size_t n = reader->FetchMore(&more);
      if (n == 0) break;
      seen->data.append(reinterpret_cast<const char*>(reader->Data()), n);
      reader->Discard(n);
    }
    return true;
  }
  // Each queued part once; a reader after the last gets the last again.
  std::vector<PartSeen> AllParts(MultipartContent* content) {
    std::vector<PartSeen> parts;
    PartSeen seen;
    // The count is taken once, before any reader is made. With three parts queued the loop reads
    // three and the extra call below reads the third again, which gives four entries.
    for (size_t n = content->QueuedParts(); n > 0 && NextPart(content, &seen); --n) parts.push_back(seen);
    if (NextPart(content, &seen)) parts.push_back(seen);
    return parts;
  }

  CharsetModule charsets_;
  EventsDouble events_;
};

TEST_F(MultipartTest, PartsAreStoredTheSameInEveryChunkSize) {
  const std::string body = PushBody();
  // The whole body in one write comes first, then small sizes. Size 1 splits every CRLF, boundary
  // and escape; the others move the cuts to different places.
  for (size_t chunk : {body.size(), size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
    SCOPED_TRACE(chunk);
    events_ = EventsDouble();
    Own<HttpMultipartContent> content = Make();
    for (size_t at = 0; at < body.size(); at += chunk) {
      // substr clips the last piece to what is left, so the body's size need not be a multiple of
      // the chunk.
      const std::string_view part = std::string_view(body).substr(at, chunk);
      ASSERT_EQ(content->WriteRaw(reinterpret_cast<const uint8_t*>(part.data()), part.size()), STATUS_OK);
    }
    content->Finish();
    EXPECT_EQ(content->Boundary(), "frame");
    EXPECT_EQ(content->QueuedParts(), 3u);
    // Without a reader only the first part is reported.
    EXPECT_EQ(events_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED, MSG_URL_PART_ENDED}));
    EXPECT_EQ(content->ContentCode(), CONTENT_HTML);
    const std::vector<PartSeen> parts = AllParts(content.get());
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[3].data, parts[2].data);
    EXPECT_EQ(parts[0].code, CONTENT_HTML);
    EXPECT_EQ(parts[0].charset, "iso-8859-1");
    EXPECT_EQ(parts[0].data, "<p>first</p>");
    EXPECT_EQ(parts[1].code, CONTENT_GIF);
    EXPECT_EQ(parts[1].data, GIF);
    EXPECT_EQ(parts[2].code, CONTENT_UNDETERMINED);
    EXPECT_EQ(parts[2].data, "softly joined = and\r\nkept\r\n");
    // Only the GIF part carries a Set-Cookie line. This is checked after the parts were read,
    // because the parts behind the first are not announced before that.
    EXPECT_EQ(events_.cookie_parts, 1);
    EXPECT_EQ(events_.ended, 1);
  }
}

TEST_F(MultipartTest, AReaderFollowsEachPartInTurn) {
  // The boundary parameter here already contains the two dashes, and the body's delimiter lines
  // are "--b", not "----b". The store has to accept a name given in that form.
  Own<HttpMultipartContent> content = Make("multipart/x-mixed-replace; boundary=\"--b\"");
  auto write = [&](std::string_view text) {
    ASSERT_EQ(content->WriteRaw(reinterpret_cast<const uint8_t*>(text.data()), text.size()), STATUS_OK);
  };
  const std::vector<MessageId> one_part = {MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED, MSG_URL_PART_ENDED};
  // The type is written in mixed case and must still be recognised as plain text. The boundary
  // line after "one" is what ends the part, so all three messages are due after this single write.
  write("--b\r\nContent-Type: TEXT/plain; charset=utf-8\r\n\r\none\r\n--b\r\n");
  EXPECT_EQ(events_.ids, one_part);
  PartSeen seen;
  Own<UrlReader> first;
  ASSERT_EQ(content->CreateReader(nullptr, &first), STATUS_OK);
  ASSERT_TRUE(first);
  EXPECT_EQ(content->ContentCode(), CONTENT_TEXT);
  EXPECT_EQ(content->CharsetId(), charsets_.Registry().IdOf("utf-8"));

  // Headers ending at the next boundary still start the part.
  events_.ids.clear();
  // The second part is complete, while the third has one header line and runs into the next
  // boundary without a blank line. Its type contains a byte outside ASCII and must come out as
  // unknown, with empty data.
  write("Content-Type: text/html\r\n\r\n<b>two</b>\r\n--b\r\nContent-Type: image/x-\xe9\r\n--b\r\n");
  EXPECT_EQ(events_.ids, one_part);  // the third waits for a reader of its own
  first.reset();
  ASSERT_TRUE(NextPart(content.get(), &seen));
  EXPECT_EQ(seen.data, "<b>two</b>");
  EXPECT_EQ(seen.code, CONTENT_HTML);
  ASSERT_TRUE(NextPart(content.get(), &seen));
  EXPECT_EQ(seen.code, CONTENT_UNKNOWN);
  EXPECT_EQ(seen.data, "");

  events_.ids.clear();
  // The previous write ended with a boundary line, so the leading CRLF here is an empty header
  // block and "last" is the data of a fourth part.
  write("\r\nlast\r\n--b--\r\n");
  content->Finish();
  EXPECT_EQ(events_.ids, one_part);
  // The load ends when the last part is handed out.
  EXPECT_EQ(events_.ended, 0);
  ASSERT_TRUE(NextPart(content.get(), &seen));
  EXPECT_EQ(seen.data, "last");
  EXPECT_EQ(events_.ended, 1);
}

TEST_F(MultipartTest, BodiesThatBreakTheRules) {
  // A long line without its end is passed on at once.
  Own<HttpMultipartContent> content = Make("multipart/mixed; boundary=x");
  // The headers are empty and the 1000 bytes have no line end. The part must be announced with
  // data but not as ended, since no boundary has followed.
  const std::string start = "--x\r\n\r\n" + std::string(1000, 'a');
  ASSERT_EQ(content->WriteRaw(reinterpret_cast<const uint8_t*>(start.data()), start.size()), STATUS_OK);
  EXPECT_EQ(events_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));

  // A header block over 64 KB ends the load.
  events_ = EventsDouble();
  content = Make("multipart/mixed; boundary=x");
  // Each filler line adds 112 bytes and no blank line ever closes the block, so it passes the
  // limit while the store is still collecting headers. No part may be left queued from it.
  std::string huge = "--x\r\n";
  while (huge.size() < NV_MAX_HEADER_BLOCK + 100) huge += "X-Filler: " + std::string(100, 'f') + "\r\n";
  EXPECT_TRUE(content->WriteRaw(reinterpret_cast<const uint8_t*>(huge.data()), huge.size()).IsError());
  EXPECT_EQ(events_.failed, NETERR_GENERIC);
  EXPECT_EQ(content->QueuedParts(), 0u);

  // No boundary ever: nothing is stored before the first one.
  events_ = EventsDouble();
  content = Make("multipart/mixed; boundary=never");
  const std::string text = "just text\r\nand more\r\n";
  ASSERT_EQ(content->WriteRaw(reinterpret_cast<const uint8_t*>(text.data()), text.size()), STATUS_OK);
  // Finish ends the load even though no part was found, so whoever waits for the end is still
  // told.
  content->Finish();
  EXPECT_EQ(content->QueuedParts(), 0u);
  EXPECT_EQ(events_.ids, std::vector<MessageId>{MSG_URL_DATA_ARRIVED});
  EXPECT_EQ(events_.ended, 1);
}

TEST_F(MultipartTest, LongLinesStoreTheSamePartsInEveryChunkSize) {
  // With its two dashes, a learned name of 997 characters makes a line of 999 and is accepted,
  // while one of 1001 makes 1003 and is not. A name given in the type is known beforehand, so 1010
  // characters work there.
  const std::string learned(1001, 'b'), long_given(1010, 'q'), longest_learned(997, 'c');
  std::string groups, decoded;
  // Builds 988 base64 characters that decode to 741 bytes. In the last case the bytes outside the
  // alphabet are skipped, which leaves "QQ==" after these groups, and that decodes to the single
  // byte "A".
  for (int i = 0; i < 247; ++i) groups += "QUJD", decoded += "ABC";
  const struct {
    std::string type;
    std::string body;
    std::vector<std::string> parts;
  } cases[] = {
      // A first "--" line too long to be held whole names no boundary.
      {"multipart/mixed", "--" + learned, {}},
      {"multipart/mixed", "--" + learned + "\r\n\r\ndata\r\n--" + learned + "--\r\n", {}},
      {"multipart/mixed",
       "--" + longest_learned + "\r\n\r\ndata\r\n--" + longest_learned + "--\r\n",
       {"data"}},
      {"multipart/mixed; boundary=" + long_given,
       "--" + long_given + "\r\n\r\ndata\r\n--" + long_given + "--\r\n",
       {"data"}},
      // A base64 group broken by bytes outside the alphabet across the cut.
      {"multipart/mixed; boundary=x",
       "--x\r\nContent-Transfer-Encoding: base64\r\n\r\n" + groups + "Q!!!!Q" +
           std::string(20, '!') + "==\r\n--x--\r\n",
       {decoded + "A"}},
  };
  for (const auto& c : cases) {
    for (size_t chunk : {c.body.size(), size_t{1}, size_t{2}, size_t{7}, size_t{999}}) {
      SCOPED_TRACE(testing::Message() << c.body.substr(0, 40) << " in chunks of " << chunk);
      events_ = EventsDouble();
      Own<HttpMultipartContent> content = Make(c.type);
      for (size_t at = 0; at < c.body.size(); at += chunk) {
        const std::string_view part = std::string_view(c.body).substr(at, chunk);
        ASSERT_EQ(content->WriteRaw(reinterpret_cast<const uint8_t*>(part.data()), part.size()),
                  STATUS_OK);
      }
      content->Finish();
      std::vector<std::string> stored;
      // Looks at the queued parts directly, without readers, so nothing is consumed. The loop
      // stops at the first index for which the store returns null.
      for (size_t i = 0; const CacheContent* part = content->QueuedPart(i); ++i) {
        std::string bytes(static_cast<size_t>(part->Size()), '\0');
        ASSERT_EQ(part->CopyAt(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()),
                  bytes.size());
        stored.push_back(bytes);
      }
      EXPECT_EQ(stored, c.parts);
    }
  }
}

// The codes are compared as plain numbers, so renumbering them shows up here. A word that names no
// known encoding, such as gzip, gives 0.
TEST(TransferEncodingCodeTest, KnownWordsInAnyCase) {
  const struct {
    const char* word;
    int code;
  } cases[] = {{"7bit", 2}, {"8BIT", 3}, {"Binary", 4}, {"quoted-printable", 5}, {"BASE64", 6},
               {"x-uuencode", 7}, {"gzip", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(TransferEncodingCode(c.word), c.code) << c.word;
}

}  // namespace

namespace {

TEST_F(MultipartTest, AResetStoreTakesANewBodyAndCountsTheReadPart) {
  const std::string body = PushBody();
  Own<HttpMultipartContent> content = Make();
  // Part of a body (into the second part), then the store starts again.
  ASSERT_EQ(content->WriteRaw(reinterpret_cast<const uint8_t*>(body.data()), 190), STATUS_OK);
  ASSERT_EQ(content->QueuedParts(), 2u);
  content->Reset();
  EXPECT_EQ(content->QueuedParts(), 0u);
  EXPECT_EQ(content->ReportState(), MULTIPART_INITIAL);
  EXPECT_EQ(content->ContentCode(), CONTENT_MULTIPART);
  events_ = EventsDouble();
  ASSERT_EQ(content->WriteRaw(reinterpret_cast<const uint8_t*>(body.data()), body.size()), STATUS_OK);
  content->Finish();
  EXPECT_EQ(content->QueuedParts(), 3u);
  EXPECT_EQ(events_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED, MSG_URL_PART_ENDED}));

  // Both outputs start with the opposite of what is expected, so a call that leaves them untouched
  // fails the test. Without a reader no part counts as being read, hence 0 and not complete; with
  // one, the 12 bytes of the first part count.
  uint64_t stored = 1;
  bool complete = true;
  content->ByteCounts(&stored, &complete);
  EXPECT_EQ(stored, 0u);
  EXPECT_FALSE(complete);
  Own<UrlReader> reader;
  ASSERT_EQ(content->CreateReader(nullptr, &reader), STATUS_OK);
  ASSERT_NE(reader, nullptr);
  content->ByteCounts(&stored, &complete);
  EXPECT_EQ(stored, std::string("<p>first</p>").size());
  EXPECT_TRUE(complete);
  // Cleared, the parts go; the open reader reads nothing more.
  content->Clear();
  EXPECT_EQ(content->QueuedParts(), 0u);
  bool more = false;
  // The reader outlives the data it was reading. It must report the end rather than touch the
  // parts that are gone.
  EXPECT_EQ(reader->FetchMore(&more), 0u);
}

}  // namespace
