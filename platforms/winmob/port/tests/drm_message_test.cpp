/*
 * Checks two text routines against tables of input: the parser that finds the content type and
 * part count of a DRM download, and the cleaner that turns a server's suggested name into a file
 * name. The parser is also fed one message cut at each length, to show that its answer stays
 * inside the bytes it was given. The expected values in the tables are the contract, so a change
 * to either routine's rules shows up as a failing row.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platforms/winmob/port/download/download_name.h"
#include "platforms/winmob/port/download/drm_message.h"

namespace {

using namespace std::string_literals;

// A DCF header: version 1, the type's length, the URI's length, type, URI.
std::string Dcf(const std::string& type, const std::string& uri = "cid:x") {
  // Each length is one byte, so a type or URI over 255 characters would wrap. Dcf("audio/amr")
  // begins with the bytes 1, 9 and 5, then come the 9 and 5 characters and the body, 21 bytes
  // together.
  return "\x01"s + static_cast<char>(type.size()) + static_cast<char>(uri.size()) + type + uri + "BODY";
}

struct ParseCase {
  const char* what;
  std::string mime;
  std::string data;
  std::string content_type;
  int part_count;
};

TEST(DrmMessageTest, TheContentTypeAndPartCountComeFromTheFirstBlock) {
  const std::string rights = "--b\r\nContent-Type: application/vnd.oma.drm.rights+xml\r\n\r\n<o-ex:rights/>\r\n";
  const std::string jpeg_part = "--b\r\nContent-type: image/jpeg\r\n\r\nJPEG\r\n--b--\r\n";
  // The count is not the number of boundary lines: a lone JPEG part expects 2, rights alone 1, and
  // a DCF part before a JPEG part 3. In the last row the s suffix keeps the zero byte, the split
  // literal stops "abc" from being read as hex digits, and the header claims 127 characters of
  // type where three bytes follow.
  const ParseCase cases[] = {
      {"rights then the protected part", std::string(DRM_MESSAGE_TYPE), rights + jpeg_part, "image/jpeg", 2},
      {"rights alone", std::string(DRM_MESSAGE_TYPE), rights + "--b--\r\n", "application/vnd.oma.drm.rights+xml", 1},
      {"plain content in a message", std::string(DRM_MESSAGE_TYPE), jpeg_part, "image/jpeg", 2},
      {"a DCF part takes its header's type",
       std::string(DRM_MESSAGE_TYPE),
       "--b\r\nContent-type: application/vnd.oma.drm.content\r\n\r\n" + Dcf("audio/amr") + "\r\n--b--\r\n",
       "audio/amr", 2},
      {"a DCF part followed by a further part",
       std::string(DRM_MESSAGE_TYPE),
       "--b\r\nContent-type: application/vnd.oma.drm.content\r\n\r\n" + Dcf("audio/amr") + "\r\n" + jpeg_part,
       "image/jpeg", 3},
      {"the label in any case", std::string(DRM_MESSAGE_TYPE), "--b\r\nCONTENT-TYPE: text/plain\r\n\r\nx", "text/plain", 2},
      {"DRM content with a DCF header", std::string(DRM_CONTENT_TYPE), Dcf("image/png"), "image/png", 2},
      {"DRM content without one", std::string(DRM_CONTENT_TYPE), "\x02rest", "", 1},
      {"a message type compared exactly", "Application/vnd.oma.drm.message", rights + jpeg_part, "", 1},
      {"another type", "image/jpeg", rights, "", 1},
      {"no data", std::string(DRM_MESSAGE_TYPE), "", "", 1},
      {"no boundary line", std::string(DRM_MESSAGE_TYPE), "Content-type: image/jpeg", "", 1},
      {"a label with no line end", std::string(DRM_MESSAGE_TYPE), "--b\r\nContent-type: image/jp", "", 1},
      {"a label at the very end", std::string(DRM_MESSAGE_TYPE), "--b\r\nContent-type:", "", 1},
      {"a DCF part without its blank line",
       std::string(DRM_MESSAGE_TYPE), "--b\r\nContent-type: application/vnd.oma.drm.content\r\n", "application/vnd.oma.drm.content", 1},
      {"a DCF type longer than the block", std::string(DRM_CONTENT_TYPE), "\x01\x7f\x00" "abc"s, "", 1},
  };
  for (const ParseCase& c : cases) {
    DrmContentInfo info = ParseDrmContent(c.mime, c.data);
    EXPECT_EQ(std::string(info.content_type), c.content_type) << c.what;
    EXPECT_EQ(info.part_count, c.part_count) << c.what;
  }
}

TEST(DrmMessageTest, EveryCutOfABlockStaysInsideIt) {
  const std::string message = "--b\r\nContent-type: application/vnd.oma.drm.content\r\n\r\n" + Dcf("audio/amr") +
                              "\r\n--b\r\nContent-type: image/jpeg\r\n\r\nJPEG\r\n";
  for (size_t n = 0; n <= message.size(); ++n) {
    // A copy of exactly n bytes, so the address sanitizer sees any read past it.
    std::string cut = message.substr(0, n);
    std::string_view block(cut.data(), cut.size());
    DrmContentInfo info = ParseDrmContent(DRM_MESSAGE_TYPE, block);
    ASSERT_GE(info.part_count, 1) << n;
    // The uncut message has a DCF part and then a JPEG part, which counts 3 as in the table above;
    // no shorter cut may exceed that.
    ASSERT_LE(info.part_count, 3) << n;
    // The type must point into the block itself, so a parser that returned a copy would fail here.
    // An empty type need not have an address inside the block and is left out.
    if (!info.content_type.empty()) {
      ASSERT_GE(info.content_type.data(), block.data()) << n;
      ASSERT_LE(info.content_type.data() + info.content_type.size(), block.data() + block.size()) << n;
    }
  }
}

TEST(DownloadNameTest, AServersNameKeepsOnlyWhatIsSafeToSaveAndQuote) {
  // A path is cut down to what follows its last slash, backslash or colon. Quotes, wildcards,
  // angle brackets, bars and control characters drop out, and so do dots and spaces at the end. A
  // name with nothing left, such as "..", is refused and the output stays empty.
  struct Case {
    std::u16string suggested;
    bool usable;
    std::u16string name;
  } cases[] = {
      {u"game", true, u"game"},
      {u"100%.jad", true, u"100%.jad"},
      {u"..\\..\\Windows\\startup.lnk", true, u"startup.lnk"},
      {u"a/b/c.dm", true, u"c.dm"},
      {u"\\Storage Card:evil.exe", true, u"evil.exe"},
      {u"x\" br \"y", true, u"x br y"},
      {u"a*b?c<d>e|f", true, u"abcdef"},
      {u"line\r\nbreak\t", true, u"linebreak"},
      {u"..", false, u""},
      {u".", false, u""},
      {u"dir\\", false, u""},
      {u"", false, u""},
      {u"name. . ", true, u"name"},
  };
  for (const Case& c : cases) {
    std::u16string name;
    EXPECT_EQ(MakeSafeDownloadName(c.suggested, &name), c.usable);
    EXPECT_EQ(name, c.name);
  }
  std::u16string name;
  ASSERT_TRUE(MakeSafeDownloadName(std::u16string(500, u'n'), &name));
  EXPECT_EQ(name.size(), DOWNLOAD_NAME_MAX);
  // A pair that would straddle the cap is left out whole.
  ASSERT_TRUE(MakeSafeDownloadName(std::u16string(DOWNLOAD_NAME_MAX - 1, u'n') + u"\U0001F600", &name));
  // The emoji takes two UTF-16 units, so the input is one unit over the cap. Cutting at the cap
  // would keep half of the pair.
  EXPECT_EQ(name.size(), DOWNLOAD_NAME_MAX - 1);
}

}  // namespace
