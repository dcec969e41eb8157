/*
 * Runs the whole start-up on a simulated device and checks what it leaves there. The tests compare
 * the installed files with the shipped ones, then use some of them through the real charset
 * converters and XML reader, so a file that is copied but never found by its module also fails.
 * Others check that files already present survive and that the network window passes to the
 * connection manager and disappears at shut-down. Each test calls Start once, and any device files
 * it wants to find kept must be written before that.
 */
#include "platforms/winmob/tavik/start_core.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <wince/stand_in.h>
#include <wince/testing/device_fixture.h>
#include <wince/window.h>

#include "core/base/module/core.h"
#include "core/base/strings/text_converter.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xml_test_url.h"
#include "core/xml/xml_reader.h"
#include "platforms/winmob/port/win_connection_manager.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/tavik/shipped_files.h"

namespace {

constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";

// Whole files are compared without printing them.
void ExpectSameFile(const std::string& copy, const std::string& shipped) {
  // A mismatch in size prints just the two numbers; the content check below prints no bytes.
  EXPECT_EQ(copy.size(), shipped.size());
  EXPECT_TRUE(copy == shipped);
}

// A file that cannot be opened yields an empty string, and two empty strings compare equal. Tests
// therefore check separately that a file they depend on is not empty.
std::string DataFile(const std::string& name) {
  std::ifstream in(std::string(SHIPPED_DATA_FOLDER) + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class StartCoreTest : public wince::DeviceFixture {
 protected:
  void TearDown() override {
    // A test that has shut the core down and deleted it itself skips this part. Otherwise the
    // start-up is shut down while the core still exists, and the device fixture goes last because
    // the shut-down still works on the device.
    if (Core::Exists()) {
      EXPECT_EQ(startup_.ShutDown(), STATUS_OK);
      Core::Delete();
    }
    wince::DeviceFixture::TearDown();
  }

  // StartCore needs an existing core, so that is created first. If StartCore fails, the core
  // remains and TearDown cleans up.
  Status Start() {
    RETURN_IF_ERROR(Core::Create());
    return StartCore(&startup_);
  }

  CoreStartup startup_;
};

// "Привет" in windows-1251.
constexpr char CYRILLIC_BYTES[] = "\xCF\xF0\xE8\xE2\xE5\xF2";
// The same six letters as UTF-16, so 12 bytes against 6 in the table charset.
constexpr char16_t CYRILLIC_TEXT[] = u"\u041F\u0440\u0438\u0432\u0435\u0442";

TEST_F(StartCoreTest, AFreshDeviceGetsTheCharsetTablesAndATableCharsetConverts) {
  ASSERT_EQ(Start(), STATUS_OK);
  std::string shipped = DataFile("encoding.bin");
  ASSERT_FALSE(shipped.empty());
  ExpectSameFile(ReadHostFile(std::string(PROFILE) + "encoding.bin"), shipped);
  ExpectSameFile(ReadHostFile(std::string(PROFILE) + "locale/english.lng"), DataFile("english.lng"));
  ExpectSameFile(ReadHostFile(std::string(PROFILE) + "styles/mime.css"), DataFile("mime.css"));
  ExpectSameFile(ReadHostFile(std::string(PROFILE) + "images/file.gif"), DataFile("file.gif"));
  ExpectSameFile(ReadHostFile(std::string(PROFILE) + "input.ini"), DataFile("input.ini"));

  Own<CharsetDecoder> decoder;
  ASSERT_EQ(CharsetDecoder::CreateFromName("windows-1251", &decoder), STATUS_OK);
  ASSERT_EQ(decoder->Init(), STATUS_OK);
  char16_t text[8] = {};
  int consumed = 0;
  // Lengths and results are in bytes on both sides, not characters: 6 bytes in, 12 bytes of UTF-16
  // out. The buffer of 8 char16_t offers 16, so the whole word fits in one call.
  ASSERT_EQ(decoder->Convert(CYRILLIC_BYTES, 6, text, sizeof(text), &consumed), 12);
  EXPECT_EQ(consumed, 6);
  EXPECT_EQ(std::u16string(text, 6), CYRILLIC_TEXT);

  Own<CharsetEncoder> encoder;
  ASSERT_EQ(CharsetEncoder::Create("windows-1251", &encoder), STATUS_OK);
  ASSERT_EQ(encoder->Init(), STATUS_OK);
  char bytes[8] = {};
  // The way back halves the count: 12 bytes of UTF-16 are consumed and 6 bytes written.
  ASSERT_EQ(encoder->Convert(CYRILLIC_TEXT, 12, bytes, sizeof(bytes), &consumed), 6);
  EXPECT_EQ(consumed, 12);
  EXPECT_EQ(std::string(bytes, 6), CYRILLIC_BYTES);
}

// Takes no action on the reader's calls and refuses redirects; the test reads the outcome from the
// reader and the sink instead.
class WatchingObserver : public XmlReaderObserver {
 public:
  void MoreTextWanted(XmlReader*, XmlInputSource*) override {}
  void ParseFinished(XmlReader*) override {}
  bool AllowRedirect(XmlReader*, MessageParam) override { return false; }
};

// The core's entity map reads the device's copies: an XHTML page's named
// entities work with external loading off, and nothing is loaded.
TEST_F(StartCoreTest, AFreshDeviceGetsTheXmlEntityMapThatXhtmlPagesRead) {
  ASSERT_EQ(Start(), STATUS_OK);
  ExpectSameFile(ReadHostFile(std::string(PROFILE) + "xmlentities.ini"), DataFile("xmlentities.ini"));
  for (const char* name : SHIPPED_XML_ENTITY_FILES) {
    std::string shipped = DataFile(name);
    EXPECT_FALSE(shipped.empty()) << name;
    ExpectSameFile(ReadHostFile(std::string(PROFILE) + name), shipped);
  }
  XmlTestUrlService urls;
  XmlReaderServices services;
  services.urls = &urls;
  WatchingObserver observer;
  XmlRecordingSink sink;
  Own<XmlReader> reader;
  ASSERT_EQ(XmlReader::Make(&reader, &observer, nullptr, &sink, urls.Get(u"http://a.test/page.xhtml"), services),
            STATUS_OK);
  XmlReaderOptions options;
  // With external loading off, the entity definitions can come only from the copies on the device.
  options.external_entities = XmlReaderOptions::EXTERNAL_NEVER;
  reader->SetOptions(options);
  const std::u16string page =
      u"<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' "
      u"'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'><html xmlns='http://www.w3.org/1999/xhtml'>"
      u"&nbsp;&euro;&alpha;</html>";
  int32_t consumed = 0;
  // The length is in UTF-16 units, and the whole page goes in with one call, so the reader must be
  // finished right after it.
  ASSERT_EQ(reader->Feed(page.data(), static_cast<int32_t>(page.size()), false, &consumed), STATUS_OK);
  EXPECT_TRUE(reader->IsFinished());
  EXPECT_FALSE(reader->IsFailed());
  // The three references arrive joined in one text token: U+00A0 for nbsp, U+20AC for euro and
  // U+03B1 for alpha. A shorter token list makes at() throw, which fails the test instead of
  // reading past the end.
  EXPECT_EQ(sink.tokens.at(2), u"T:\u00A0\u20AC\u03B1");
  EXPECT_TRUE(urls.Requests().empty());
}

// The first two are paths below the profile folder; the last is the plain name in the data folder,
// where no subfolders are used.
struct KeptCase {
  const char* kept;
  const char* installed;
  const char* installed_name;
};

class StartCoreKeepsTest : public StartCoreTest, public ::testing::WithParamInterface<KeptCase> {};

// The user's own copy stays; the missing file is still put in place.
TEST_P(StartCoreKeepsTest, AFileAlreadyOnTheDeviceIsKept) {
  const KeptCase& c = GetParam();
  // Has to happen before Start, since the installer decides by whether the target already exists.
  WriteHostFile(std::string(PROFILE) + c.kept, "the user's own");
  ASSERT_EQ(Start(), STATUS_OK);
  EXPECT_EQ(ReadHostFile(std::string(PROFILE) + c.kept), "the user's own");
  std::string installed = ReadHostFile(std::string(PROFILE) + c.installed);
  EXPECT_FALSE(installed.empty());
  ExpectSameFile(installed, DataFile(c.installed_name));
}

// The two cases swap roles, so each file is once the kept one and once the one installed beside
// it.
INSTANTIATE_TEST_SUITE_P(Files, StartCoreKeepsTest,
                         ::testing::Values(KeptCase{"encoding.bin", "locale/english.lng", "english.lng"},
                                           KeptCase{"locale/english.lng", "encoding.bin", "encoding.bin"}));

// The connection manager takes over the network window the start-up made,
// and the shut-down leaves neither window nor Winsock behind.
TEST_F(StartCoreTest, TheConnectionManagerSubclassesTheNetworkWindow) {
  ASSERT_EQ(Start(), STATUS_OK);
  wince::HWND window = NetworkWindow();
  ASSERT_NE(window, nullptr);
  WinConnectionManager* manager = CurrentConnectionManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->Window(), window);
  // The window's property must hold the manager's own address, which ties the window to this very
  // object and not just to some manager.
  EXPECT_EQ(wince::GetPropW(window, u"WCEConMgr"), manager);
  EXPECT_EQ(wince::StandIn::WinsockStartups(), 1);
  // Shut down here and not in TearDown, so the state afterwards can be checked. The handle saved
  // above is still needed, because NetworkWindow() no longer answers it.
  EXPECT_EQ(startup_.ShutDown(), STATUS_OK);
  Core::Delete();
  EXPECT_EQ(NetworkWindow(), nullptr);
  EXPECT_FALSE(wince::IsWindow(window));
  EXPECT_EQ(CurrentConnectionManager(), nullptr);
  // The count rose to 1 at the start and must return to 0, so each Winsock start-up was matched by
  // a clean-up.
  EXPECT_EQ(wince::StandIn::WinsockStartups(), 0);
}

}  // namespace
