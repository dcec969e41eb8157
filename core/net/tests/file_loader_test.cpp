/*
 * Checks how file URLs are loaded, listed and typed. Most tests put files in the fixture's folder,
 * start a load and compare the URL's state, attributes and data with the messages the recorder
 * took; others drive the listing's row writer or the byte sniffer directly. The loader maker, tag
 * lookup, image detector and HTTP information factory are process-wide hooks. The fixture sets
 * them before a test and clears them after it, and a test that sets a hook of its own has to clear
 * it too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/modules/module_slots.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/loaders/sniff_content.h"
#include "core/net/tests/local_load_fixture.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/mime_message_process.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/testing/url_prefs_running.h"

namespace {

// Answers 1 for five tag names in either case and 0 for the rest. The whole name is compared, so
// "B" matches "b" but "bold" does not. The sniffing cases rely on "x" and "unknown" being no tags
// here.
int KnownTags(std::string_view name) {
  for (const char* known : {"html", "p", "b", "body", "title"}) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == known) return 1;
  }
  return 0;
}

// The length is tested first, so that memcmp never reads past a buffer shorter than six bytes. -1
// means that no image type was recognised.
int GifOnly(const uint8_t* bytes, size_t length) {
  return length >= 6 && std::memcmp(bytes, "GIF89a", 6) == 0 ? CONTENT_GIF : -1;
}

class FileLoaderTest : public LocalLoadFixture {
 protected:
  // An ASSERT that fails here leaves the hooks below it unset, yet TearDown still runs; clearing a
  // hook that was never set has to be harmless.
  void SetUp() override {
    LocalLoadFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_CHARSETS, &charsets_), STATUS_OK);
    prefs_.Start();
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
    SetHtmlTagCodeLookup(&KnownTags);
    SetImageTypeDetector(&GifOnly);
    // The generated-page mark lives in the HTTP information.
    SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  }
  void TearDown() override {
    SetHtmlTagCodeLookup(nullptr);
    SetImageTypeDetector(nullptr);
    SetUrlHttpInfoFactory(nullptr);
    SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
    // The fixture's members are destroyed only after TearDown has returned. Without this line the
    // URL would outlive the preferences and the base services that are stopped below.
    url_ = UrlHandle();
    prefs_.Stop();
    LocalLoadFixture::TearDown();
  }
  DeviceFolder& Folder() { return prefs_.Folder(); }
  // A missing type may give a null CStr, and building a std::string from null is undefined, so
  // null becomes "". A read that fails is reported without ending the test.
  std::string Mime(const UrlHandle& url) {
    ByteString text;
    EXPECT_EQ(url.CopyStringAttribute(URL_STR_MIME_TYPE, &text), STATUS_OK);
    return text.CStr() ? text.CStr() : "";
  }

  UrlPrefsRunning prefs_;
  CharsetModule charsets_;
};

// The state, type and data are checked straight after Start, before the message queue has run, so
// the load has to be complete inside that call. The host matches in mixed case and %20 finds the
// file with a space in its name.
TEST_F(FileLoaderTest, AFileLoadsBeforeTheStartReturns) {
  Folder().PutFile(u"\\Docs\\page one.html", "<p>local");
  url_ = Url("file://LocalHost/Docs/page%20one.html");
  ASSERT_EQ(Start(url_), 1);
  EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(url_.EnsureResource()->Loader(), nullptr);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_HTML);
  EXPECT_EQ(Mime(url_), "text/html");
  EXPECT_EQ(Data(url_), "<p>local");
  // Delivers the posted messages. The listener count is read after this, when the finished load
  // should have let its listener go.
  RunDue();
  EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  EXPECT_EQ(url_.EnsureResource()->Listeners(), 0);
}

// Each failing load must give exactly one message, the error, with the code in its second
// parameter. Comparing whole vectors works because Load is expected to begin with an empty
// recorder.
TEST_F(FileLoaderTest, FailuresEndTheLoadWithTheirError) {
  Folder().PutFile(u"\\there.txt", "x");
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"file:///missing.txt", NETERR_FILE_UNREADABLE},
      {"file:///nofolder/*.txt", NETERR_FILE_UNREADABLE},
      {"file:///a%00b", NETERR_FILE_UNREADABLE},
      // Another host, or a share named in the path, would be reached with
      // the device's network credentials.
      {"file://server/share/there.txt", NETERR_FILE_UNREADABLE},
      {"file:////server/share", NETERR_FILE_UNREADABLE},
      {"file://localhost.example.com/there.txt", NETERR_FILE_UNREADABLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UrlHandle url = Load(c.name);
    EXPECT_EQ(State(url), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(recorder_.ids, std::vector<MessageId>{MSG_URL_LOAD_ERROR});
    EXPECT_EQ(recorder_.seconds, std::vector<MessageParam>{static_cast<MessageParam>(c.error)});
  }
  // A path of 4080 letters is reported as NETERR_NO_MEMORY, not as an unreadable file, so that
  // code does not always mean that the heap ran out.
  std::string long_name = "file:///" + std::string(4080, 'a');
  UrlHandle url = Load(long_name.c_str());
  EXPECT_EQ(recorder_.seconds, std::vector<MessageParam>{NETERR_NO_MEMORY});

  // Set last, because it stops local files altogether. The file there.txt does exist, so the
  // failure can come only from this preference.
  prefs_.SetInt("User Prefs", "No Local File", 1);
  url = Load("file:///there.txt");
  EXPECT_EQ(State(url), URL_LOAD_STATE_FAILED);
  EXPECT_EQ(recorder_.seconds, std::vector<MessageParam>{NETERR_LOCAL_FILES_OFF});
}

// An empty host, "localhost" in either case and "." all mean the device itself. The last name also
// has a slash after the file name, which must not turn it into a folder.
TEST_F(FileLoaderTest, LocalHostNamesReadTheDevice) {
  Folder().PutFile(u"\\d\\x.txt", "plain");
  for (const char* name : {"file:///d/x.txt", "file://localhost/d/x.txt", "file://LOCALHOST/d/x.txt",
                           "file://./d/x.txt", "file:///d/x.txt/"}) {
    SCOPED_TRACE(name);
    UrlHandle url = Load(name);
    EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(Data(url), "plain");
  }
}

TEST_F(FileLoaderTest, AFolderIsListedFoldersFirstSortedWithoutCaseAndEscaped) {
  Folder().PutFile(u"\\L\\b.txt", "1");
  Folder().PutFile(u"\\L\\A.txt", "22");
  Folder().PutFile(u"\\L\\x &%;.txt", "333");
  Folder().PutFile(u"\\L\\zed\\inner", "");
  Folder().PutFile(u"\\L\\Beta\\inner", "");
  Folder().PutFile(u"\\L\\notes.doc", "");
  url_ = Load("file:///L");
  EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_GENERATED), 1);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_HTML);
  ASSERT_FALSE(recorder_.ids.empty());
  EXPECT_EQ(recorder_.ids.front(), MSG_URL_HEADERS_READY);
  EXPECT_EQ(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_HEADERS_READY), 1);
  // The links are looked up in the order they should have on the page. Rising positions then prove
  // the order: both folders first, then the files by name.
  const std::string page = Narrow(Data(url_));
  std::vector<size_t> at;
  for (const char* link : {"href=\"Beta/\"", "href=\"zed/\"", "href=\"A.txt\"", "href=\"b.txt\"",
                           "href=\"notes.doc\"", "href=\"x%20%26%25%3B.txt\""}) {
    at.push_back(page.find(link));
    EXPECT_NE(at.back(), std::string::npos) << link << "\n" << page;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << page;
  // One name is escaped in two ways. The link has it percent-escaped as x%20%26%25%3B.txt, while
  // the visible text has only the & changed, and keeps % and ; as they are.
  EXPECT_NE(page.find(">x &amp;%;.txt<"), std::string::npos) << page;

  // The last part of the path is a pattern here. It filters folders as well as files: zed does not
  // match *.txt, so it is left out along with notes.doc.
  url_ = Load("file:///L/*.txt");
  const std::string matching = Narrow(Data(url_));
  EXPECT_NE(matching.find("href=\"A.txt\""), std::string::npos) << matching;
  EXPECT_EQ(matching.find("notes.doc"), std::string::npos) << matching;
  EXPECT_EQ(matching.find("zed"), std::string::npos) << matching;
}

// With 400 entries the pulls write 161, 161 and 78 rows. The position is kept by the caller in
// `next`, so a later pull goes on where the last one stopped.
TEST_F(FileLoaderTest, ListingsAreWrittenAtMost161RowsAPull) {
  std::vector<FileListEntry> entries(400);
  for (size_t i = 0; i < entries.size(); ++i) {
    ASSERT_EQ(entries[i].name.AppendFormat(u"f%d", static_cast<int>(i)), STATUS_OK);
  }
  url_ = Url("file:///big");
  DirectoryListingPage page(url_, PAGE_FORM_HTML);
  ASSERT_EQ(page.WriteStart(u"big"), STATUS_OK);
  size_t next = 0, rows_before = 0;
  std::vector<size_t> slices;
  bool done = false;
  while (!done) {
    ASSERT_EQ(UrlFileLoader::WriteRows(&page, &entries, &next, true, &done), STATUS_OK);
    // Data gives the page as written so far, not just the last slice. The rows of one pull are
    // therefore the new total less the total before it.
    const std::string text = Narrow(Data(url_));
    size_t rows = 0;
    for (size_t p = text.find("<tr>"); p != std::string::npos; p = text.find("<tr>", p + 1)) ++rows;
    slices.push_back(rows - rows_before);
    rows_before = rows;
  }
  EXPECT_EQ(slices, (std::vector<size_t>{161, 161, 78}));
}

// A listing page written while memory runs out ends in -2 at the failing
// step, or it is the whole page: never a page with rows missing that says
// nothing of it. Names with bytes of their own link by them.
TEST_F(FileLoaderTest, AListingPageShortOfMemoryFailsOrIsWhole) {
  std::vector<FileListEntry> entries(3);
  ASSERT_EQ(entries[0].name.Set(u"zeta"), STATUS_OK);
  entries[0].kind = FILE_LIST_FOLDER;
  ASSERT_EQ(entries[1].name.Set(u"a<b & c.txt"), STATUS_OK);
  entries[1].size = 1234;
  ASSERT_EQ(entries[2].name.Set(u"caf\u00E9.txt"), STATUS_OK);
  // The bytes hold the letter as E9, where UTF-8 would have C3 A9. The link caf%E9.txt thus shows
  // that the name's own bytes were used and not a conversion of the text.
  ASSERT_EQ(entries[2].name_bytes.Set("caf\xE9.txt"), STATUS_OK);
  // Sorted once, outside the lambda, so that the sweep below covers the writing of the page and
  // not the sort.
  UrlFileLoader::SortFileListEntries(&entries);
  // Gives each page a URL of its own, so that a page cut short in one round cannot show up in the
  // next.
  int round = 0;
  // The page into a new URL.
  const auto write = [&](UrlHandle* url) -> Status {
    char name[32];
    std::snprintf(name, sizeof name, "file:///listing%d", round++);
    RETURN_IF_ERROR(service_.MakeUrlNarrow(url, nullptr, name, false));
    // All rounds share the entries. A round that failed half-way may leave rows marked as written,
    // and the marks must be gone before the page is begun again.
    for (FileListEntry& entry : entries) entry.written = false;
    DirectoryListingPage page(*url, PAGE_FORM_HTML);
    RETURN_IF_ERROR(page.WriteStart(u"listing"));
    RETURN_IF_ERROR(page.WriteMessage(u"Welcome.\r\n"));
    size_t next = 0;
    for (bool done = false; !done;) RETURN_IF_ERROR(UrlFileLoader::WriteRows(&page, &entries, &next, true, &done));
    return page.Finish();
  };
  UrlHandle first;
  ASSERT_EQ(write(&first), STATUS_OK);
  const std::string whole = Narrow(Data(first));
  EXPECT_NE(whole.find("href=\"caf%E9.txt\""), std::string::npos) << whole;
  EXPECT_NE(whole.find("href=\"a%3Cb%20%26%20c.txt\""), std::string::npos) << whole;
  EXPECT_LT(whole.find("Welcome."), whole.find("zeta/")) << whole;
  // The URL's own name is not on the page: every page of the sweep is alike.
  ASSERT_EQ(whole.find("listing0"), std::string::npos) << whole;
  // The sweep by hand: what the test reads the page with is not swept.
  uint64_t nth = 1;
  // Turn n makes the nth allocation fail. The loop ends when a write completes without reaching
  // its nth allocation, which means that each one before it has had its turn.
  for (;; ++nth) {
    UrlHandle url;
    CoreAllocator::FailNthAllocation(nth);
    const Status status = write(&url);
    // The hit is read before the injection is switched off, and that happens before the checks,
    // whose own strings allocate too.
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    if (!hit) break;
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY) << nth;
      continue;
    }
    // A shortage it got over: the whole page.
    EXPECT_EQ(Narrow(Data(url)), whole) << nth;
  }
  // Guards against a sweep that ends at once because the injection never took effect, which would
  // otherwise pass with nothing tested.
  EXPECT_GT(nth, 10u);
}

// None of the names has an extension, so the bytes decide. "<?xml " after blanks is XML but
// "<?xmlns" is not; a DOCTYPE html is enough although x is no known tag; a single 0x01 byte turns
// readable text into unknown data.
TEST_F(FileLoaderTest, FilesWithoutAKnownTypeAreSniffed) {
  const struct {
    std::u16string file;
    std::string data;
    int code;
    const char* mime;
  } cases[] = {
      {u"\\s\\a", "   <?xml version=\"1.0\"?><r/>", CONTENT_XML, "text/xml"},
      {u"\\s\\b", "<?xmlns stuff", CONTENT_TEXT, "text/plain"},
      {u"\\s\\c", "\n<!DOCTYPE html><x>", CONTENT_HTML, "text/html"},
      {u"\\s\\d", "some words then <b>bold</b>", CONTENT_HTML, "text/html"},
      {u"\\s\\e", "a <= c and <unknown> tags", CONTENT_TEXT, "text/plain"},
      {u"\\s\\f", std::string("mostly text\x01", 12), CONTENT_UNKNOWN, "application/octet-stream"},
      {u"\\s\\g", std::string("GIF89a\x01\x02", 8), CONTENT_GIF, "image/gif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    Folder().PutFile(c.file, c.data);
    std::string name = "file://";
    for (char16_t ch : c.file) name += ch == u'\\' ? '/' : static_cast<char>(ch);
    UrlHandle url = Load(name.c_str());
    EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_CONTENT_CODE), c.code);
    EXPECT_EQ(Mime(url), c.mime);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_SNIFFED), 1);
  }
}

// With server_plain set, the answer is text or unknown, even for HTML or GIF bytes. Without it, a
// text/plain type still keeps markup as text, and only an empty type lets the tags decide. "<p"
// has no closing bracket and stays text, while "< p>" counts as a tag. The case with zero bytes
// gives its length, 12, since a plain literal would stop at the first zero.
TEST(SniffBytesTest, TextPlainFromAServerIsOnlyTextOrBinary) {
  SetHtmlTagCodeLookup(&KnownTags);
  SetImageTypeDetector(&GifOnly);
  const struct {
    std::string data;
    std::string mime;
    bool server_plain;
    int code;
  } cases[] = {
      {"<html><b>x</b></html>", "text/plain", true, CONTENT_TEXT},
      {"<!DOCTYPE HTML PUBLIC>", "text/plain", true, CONTENT_TEXT},
      {std::string("GIF89a\x01", 7), "text/plain", true, CONTENT_UNKNOWN},
      {"<html><b>x</b></html>", "text/plain", false, CONTENT_TEXT},
      {"<html><b>x</b></html>", "", false, CONTENT_HTML},
      {std::string("<\0h\0t\0m\0l\0>\0", 12), "", false, CONTENT_HTML},
      {"", "TEXT/PLAIN", false, CONTENT_TEXT},
      {"", "", false, CONTENT_UNKNOWN},
      {"< p>", "", false, CONTENT_HTML},
      {"<p", "", false, CONTENT_TEXT},
      {"<<<p>", "", false, CONTENT_HTML},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(SniffBytes(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), c.mime, nullptr,
                         c.server_plain),
              c.code);
  }
  // No fixture clears these hooks for a plain TEST. The checks above do not end the test when they
  // fail, so these lines are reached.
  SetHtmlTagCodeLookup(nullptr);
  SetImageTypeDetector(nullptr);
}

}  // namespace

namespace {

// The MIME layer's top part: shows the header block it was made from and
// the body it was fed, once the message is complete.
class EchoPart final : public MimeMessagePart {
 public:
  // The header arrives as a view, so its text is copied; the part is fed and shown after the maker
  // has returned.
  EchoPart(std::string_view header, const UrlHandle& message) : shown_(header), message_(message) {}
  Status Feed(const uint8_t* data, size_t size) override {
    // The bar marks where each fed piece begins. Finding "|body text" therefore needs the body to
    // be fed from its first letter, without the blank line before it.
    return shown_.append("|").append(reinterpret_cast<const char*>(data), size), STATUS_OK;
  }
  Status Finish() override { return STATUS_OK; }
  Status Display() override {
    const Status written = AppendGeneratedTextNarrow(message_, GENERATED_RAW, shown_);
    // Emptied after writing, so that a second Display would not put the same text into the URL
    // again.
    shown_.clear();
    return written;
  }

 private:
  std::string shown_;
  UrlHandle message_;
};

Status MakeEchoPart(std::string_view header, const MimeMessageSettings&, const UrlHandle& message,
                    Own<MimeMessagePart>* out) {
  *out = MakeOwn<EchoPart>(header, message);
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

// The same file is loaded with and without a part maker. With one, the URL becomes a generated XML
// page; without one, it keeps the archive type and the file's bytes unchanged.
TEST_F(FileLoaderTest, AStoredMessageIsShownThroughItsDisplay) {
  const std::string message = "Subject: hi\r\n\r\nbody text";
  Folder().PutFile(u"\\Mail\\letter.mht", message);
  for (const bool display : {true, false}) {
    SCOPED_TRACE(display ? "with the MIME layer" : "without it");
    SetMimeMessagePartMaker(display ? &MakeEchoPart : nullptr);
    url_ = Url("file:///Mail/letter.mht");
    // Both rounds name the same URL, so data left from an earlier load is dropped before this one
    // starts.
    url_.EnsureResource()->DropData();
    ASSERT_EQ(Start(url_), 1);
    EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), display ? CONTENT_XML : CONTENT_MIME_ARCHIVE);
    if (display) {
      EXPECT_NE(Narrow(Data(url_)).find("|body text"), std::string::npos) << Narrow(Data(url_));
    } else {
      EXPECT_EQ(Data(url_), message);
    }
    RunDue();
    EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
    recorder_.ids.clear();
    url_ = UrlHandle();
  }
  // The fixture does not know of this hook, so the test clears it itself.
  SetMimeMessagePartMaker(nullptr);
}

}  // namespace
