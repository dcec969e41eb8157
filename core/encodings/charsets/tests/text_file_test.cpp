/*
 * Tests the reader that turns a file's bytes into UTF-16 chunks and the writer that does the
 * reverse. The fixture adds shared scratch buffers to the table store and factory, and its helpers
 * put bytes on a test device, read them back whole, or write text and return the raw bytes. The
 * tests cover how the reader settles on a charset (a mark, a declaration in the text, the system's
 * answer or a fallback), how failures are reported, and sequences cut at block ends. The last one
 * writes and reads long texts in many charsets, joining both halves.
 */
#include "core/encodings/charsets/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/status/raise.h"
#include "core/base/memory/scratch_buffers.h"
#include "core/encodings/charsets/tests/shipped_tables_fixture.h"
#include "core/port/port_system_info.h"

namespace {

// Only the charset is asked for; raising when told to.
class CharsetOnlySystem : public PortSystemInfo {
 public:
  // Tests set these fields directly, before the reader asks for the charset.
  const char* charset = "iso-8859-1";
  bool raise = false;

  const char* GetSystemCharset() override {
    // The same status is expected back from AttachForText in AttachFailures.
    if (raise) RaiseFailure(Status(-12));
    return charset;
  }
  double GetTickTime(uint32_t*, uint32_t*) override { return 0; }
  double GetCurrentTimeMs() override { return 0; }
  double GetTickCountMs() override { return 0; }
  int32_t GetTimeZoneBias() override { return 0; }
  double GetTimeZoneBiasDouble() override { return 0; }
  void GetProxyForScheme(const uni_char*, int32_t*, UniString*) override {}
  void GetProxyOverride(UniString*, bool*) override {}
  Status GetPluginPath(UniString*) override { return STATUS_ERROR; }
  Status GetFileTypeName(const uni_char*, uni_char*, int) override { return STATUS_ERROR; }
  const uni_char* GetSourceViewer() override { return u""; }
  Status ShellExecute(const uni_char*, const uni_char*) override { return STATUS_ERROR; }
  const char* GetOsName() override { return ""; }
  const char* GetPlatformName() override { return ""; }
  Status FormatInt64(int64_t, ByteString*) override { return STATUS_ERROR; }
  Status ParseInt64(const char*, int64_t*) override { return STATUS_ERROR; }
  Status GetSystemLanguages(ByteString*) override { return STATUS_ERROR; }
  void GetCountryCode(uni_char out[4]) override { out[0] = 0; }
};

// The shared scratch buffers are installed after the base SetUp and withdrawn before the base
// TearDown. They are owned by scratch_, and the shared pointer is cleared while that object still
// exists.
class TextFileTest : public charsets_test::ShippedTablesTest {
 protected:
  void SetUp() override {
    ShippedTablesTest::SetUp();
    CoreScratchBuffers::SetShared(scratch_.get());
  }
  void TearDown() override {
    CoreScratchBuffers::SetShared(nullptr);
    ShippedTablesTest::TearDown();
  }

  static constexpr const uni_char* PATH = u"\\Temp\\text.txt";

  // Every chunk until the reader has no more.
  static std::u16string ReadAll(TextFileReader& reader) {
    std::u16string text;
    // Bounds the loop, so a reader that reports more data forever ends in a failed comparison
    // instead of a hang.
    int guard = 0;
    while (reader.HasMoreData() && ++guard < 100000) {
      int bytes = 0;
      const uni_char* chunk = reader.ReadChunk(&bytes);
      if (!chunk) break;
      // ReadChunk reports its length in bytes, and a unit takes two.
      text.append(chunk, bytes / 2);
    }
    return text;
  }

  // kind_or_rule is a CONTENT_ value when by_content is true and a RULE_ value otherwise. The file
  // is declared before the reader and so outlives it, and the text is copied out before both go.
  // Checks are EXPECT, since a fatal gtest assertion cannot be used in a function that returns a
  // value.
  std::u16string ReadFile(const std::string& bytes, bool by_content, int32_t kind_or_rule, bool skip_bom,
                          PortSystemInfo* system = nullptr) {
    device_.PutFile(PATH, bytes);
    CoreFile file;
    EXPECT_EQ(file.Construct(PATH, FOLDER_ID_FULL_PATH), STATUS_OK);
    TextFileReader reader(system);
    const Status status = by_content ? reader.AttachForContent(&file, kind_or_rule, skip_bom)
                                     : reader.AttachForText(&file, kind_or_rule, skip_bom);
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_TRUE(reader.IsUsable());
    return ReadAll(reader);
  }

  // Writes the text in at most the given number of calls and returns the bytes as they lie on the
  // host, read without TextFileReader so that a fault shared by reader and writer cannot hide.
  std::string WriteFile(const char* charset, const std::u16string& text, int pieces = 1) {
    TextFileWriter writer;
    EXPECT_EQ(writer.Open(PATH, charset), STATUS_OK) << charset;
    // Adding 1 keeps the step above zero for texts shorter than the number of pieces. With 5000
    // units and 7 pieces the step is 715: six full pieces and one of 710.
    const size_t step = text.size() / pieces + 1;
    for (size_t at = 0; at < text.size(); at += step) {
      const size_t n = std::min(step, text.size() - at);
      // Write returns no status and raises on failure; the recovery frame turns that into a status
      // to compare.
      EXPECT_EQ(RecoveryFrame::Run([&] { writer.Write(text.data() + at, static_cast<int>(n)); }), STATUS_OK);
    }
    // The file is closed before it is read back, so that text still staged in the writer is in it.
    EXPECT_EQ(writer.Close(), STATUS_OK);
    std::ifstream in(device_.Host(PATH), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  Own<CoreScratchBuffers> scratch_ = MakeOwn<CoreScratchBuffers>();
};

TEST_F(TextFileTest, ChoosesTheCharset) {
  CharsetOnlySystem cyrillic;
  cyrillic.charset = "windows-1251";
  struct Case {
    const char* label;
    std::string bytes;
    bool by_content;
    int32_t kind_or_rule;
    bool skip_bom;
    PortSystemInfo* system;
    std::u16string text;
  };
  // The bytes C3 A9 tell the charsets apart: they read as U+00E9 in UTF-8, as U+0413 U+00A9 in
  // windows-1251 and as U+00C3 U+00A9 in iso-8859-1, the fallback when no system is given. The
  // byte-order mark row passes the Cyrillic system to show that the mark wins over it. That
  // literal needs its explicit length because it contains zero bytes.
  const Case cases[] = {
      {"utf-8 rule, BOM skipped", "\xEF\xBB\xBF[a]\r\nk=\xC3\xA9", false, TextFileReader::RULE_UTF8, true, nullptr,
       u"[a]\r\nk=\u00E9"},
      {"utf-8 rule, BOM kept", "\xEF\xBB\xBFk", false, TextFileReader::RULE_UTF8, false, nullptr, u"\uFEFFk"},
      {"charset line", "[a]\r\nCHARSET=utf-8\r\nk=\xC3\xA9", false, TextFileReader::RULE_CHARSET_LINE, false,
       &cyrillic, u"[a]\r\nCHARSET=utf-8\r\nk=\u00E9"},
      {"no charset line: the device's", "[a]\r\nk=\xC3\xA9", false, TextFileReader::RULE_CHARSET_LINE, false,
       &cyrillic, u"[a]\r\nk=\u0413\u00A9"},
      {"no charset line, no device", "[a]\r\nk=\xC3\xA9", false, TextFileReader::RULE_CHARSET_LINE, false, nullptr,
       u"[a]\r\nk=\u00C3\u00A9"},
      {"byte-order mark rule", std::string("\xFF\xFEk\x00=\x00", 6), false, TextFileReader::RULE_BOM, true, &cyrillic, u"k="},
      {"style sheet in KOI8-R", "@charset \"KOI8-R\"; /* \xF0\xD2\xC9 */", true,
       TextFileReader::CONTENT_STYLE_SHEET, false, nullptr, u"@charset \"KOI8-R\"; /* \u041F\u0440\u0438 */"},
      {"style sheet, no converter", "@charset \"x-none\"; /* \xE9 */", true, TextFileReader::CONTENT_STYLE_SHEET,
       false, nullptr, u"@charset \"x-none\"; /* \u00E9 */"},
      {"html meta", "<meta charset=shift_jis>\x82\xA0", true, TextFileReader::CONTENT_HTML, false, nullptr,
       u"<meta charset=shift_jis>\u3042"},
      {"xml declaration", "<?xml version='1.0' encoding='gbk'?>\xC4\xE3", true, TextFileReader::CONTENT_XML, false,
       nullptr, u"<?xml version='1.0' encoding='gbk'?>\u4F60"},
      {"other kinds", "<meta charset=shift_jis>\xE9", true, 7, false, nullptr, u"<meta charset=shift_jis>\u00E9"},
      {"empty file", "", false, TextFileReader::RULE_UTF8, true, nullptr, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadFile(c.bytes, c.by_content, c.kind_or_rule, c.skip_bom, c.system), c.text) << c.label;
  }
}

TEST_F(TextFileTest, AttachFailures) {
  TextFileReader nothing;
  EXPECT_EQ(nothing.AttachForText(nullptr, TextFileReader::RULE_UTF8, false), STATUS_MISSING);
  EXPECT_FALSE(nothing.IsUsable());
  // Starts at 1 to show that ReadChunk sets it to 0 even when it returns null.
  int bytes = 1;
  EXPECT_EQ(nothing.ReadChunk(&bytes), nullptr);
  EXPECT_EQ(bytes, 0);

  // The device's answer is asked inside a recovery frame.
  device_.PutFile(PATH, "k=v");
  CharsetOnlySystem raising;
  raising.raise = true;
  CoreFile file;
  ASSERT_EQ(file.Construct(PATH, FOLDER_ID_FULL_PATH), STATUS_OK);
  TextFileReader reader(&raising);
  // The file "k=v" has no charset line, so this rule has to ask the system, which raises. The
  // failure must come back as a status and not leave the call.
  EXPECT_EQ(reader.AttachForText(&file, TextFileReader::RULE_CHARSET_LINE, false), Status(-12));

  CoreFile absent;
  // Construct succeeds for a file that does not exist; the failure shows when a reader is made
  // over it.
  ASSERT_EQ(absent.Construct(u"\\Temp\\absent.txt", FOLDER_ID_FULL_PATH), STATUS_OK);
  Status status = STATUS_OK;
  EXPECT_EQ(TextFileReader::Create(&absent, TextFileReader::CONTENT_HTML, &status, false), nullptr);
  EXPECT_EQ(status, Status(-7));
  CoreFile present;
  ASSERT_EQ(present.Construct(PATH, FOLDER_ID_FULL_PATH), STATUS_OK);
  // status still holds the failure from the call above, so the OK checked below must have been
  // written by this one.
  Own<TextFileReader> made = TextFileReader::Create(&present, TextFileReader::CONTENT_HTML, &status, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(ReadAll(*made), u"k=v");

  TextFileReader opened;
  EXPECT_NE(opened.OpenForContent(u"\\Temp\\absent.txt", TextFileReader::CONTENT_HTML, 0, false), STATUS_OK);
  EXPECT_FALSE(opened.IsUsable());
  // Uses the reader whose first open failed, which shows that a failed open does not spoil it for
  // the next.
  ASSERT_EQ(opened.OpenForContent(PATH, TextFileReader::CONTENT_PLAIN_TEXT, TextFileReader::RULE_UTF8, false),
            STATUS_OK);
  EXPECT_EQ(ReadAll(opened), u"k=v");
}

TEST_F(TextFileTest, SequencesSplitBetweenBlocks) {
  // A three-byte and a four-byte sequence across each 2048-byte block end.
  for (size_t lead_at : {2046u, 2047u}) {
    // With 2046 bytes of padding the first three-byte sequence has two bytes before the block end
    // and one after it; with 2047 it has one before and two after.
    std::string bytes(lead_at, 'a');
    std::u16string text(lead_at, u'a');
    for (int block = 0; block < 3; ++block) {
      bytes += "\xE3\x81\x82";
      text += u"\u3042";
      bytes += "\xF0\x9F\x98\x80";
      text += u"\U0001F600";
      // The two sequences take 7 bytes, so this filler brings a round to exactly 2048 and the next
      // three-byte sequence meets its block end at the same offset.
      bytes += std::string(2048 - 7, 'b');
      text += std::u16string(2048 - 7, u'b');
    }
    EXPECT_EQ(ReadFile(bytes, false, TextFileReader::RULE_UTF8, false), text) << lead_at;
  }
}

// The expected literals are split after the mark because 'a' would join the hex escape, and have
// explicit lengths because of their zero bytes. UTF-8 is written without a mark.
TEST_F(TextFileTest, WritesUtf16WithByteOrderMark) {
  EXPECT_EQ(WriteFile("utf-16", u"a\u00E9"), std::string("\xFF\xFE" "a\x00\xE9\x00", 6));
  // Every UTF-16 name is written little-endian after the mark.
  EXPECT_EQ(WriteFile("utf-16be", u"a"), std::string("\xFF\xFE" "a\x00", 4));
  EXPECT_EQ(WriteFile("UTF8", u"a\u00E9"), "a\xC3\xA9");
  TextFileWriter writer;
  EXPECT_NE(writer.Open(PATH, "x-no-such-charset"), STATUS_OK);
  // After a failed Open the writer has nothing to write to, and Write raises instead of dropping
  // the text.
  EXPECT_EQ(RecoveryFrame::Run([&] { writer.Write(u"a"); }), STATUS_MISSING);
}

TEST_F(TextFileTest, RoundTripsInEveryEncodingCharset) {
  struct Case {
    const char* charset;
    std::u16string sample;
  };
  // A sample may hold only characters its charset can encode, or the text could not come back
  // equal. Those for iso-2022-jp, iso-2022-kr and hz-gb-2312 put an ASCII letter between
  // double-byte characters to force changes of mode in both directions.
  const Case cases[] = {
      {"utf-8", u"h\u00E9llo \u4F60\U0001F600 "},
      {"utf-16", u"h\u00E9llo \u4F60\U0001F600 "},
      {"utf-32", u"h\u00E9llo \u4F60\U0001F600 "},
      {"iso-8859-1", u"caf\u00E9 \u00FF "},
      {"us-ascii", u"plain text "},
      {"windows-1252", u"\u20AC caf\u00E9 "},
      {"windows-1251", u"\u041F\u0440\u0438\u0432\u0435\u0442 "},
      {"koi8-r", u"\u041F\u0440\u0438\u0432\u0435\u0442 "},
      {"iso-8859-7", u"\u03B1\u03B2\u03B3 "},
      {"shift_jis", u"\u3042\u30A2\uFF71\u4E9C "},
      {"euc-jp", u"\u3042\u30A2\u4E9C "},
      {"iso-2022-jp", u"\u3042a\u4E9C "},
      {"gbk", u"\u4F60\u597D "},
      {"gb18030", u"\u4F60\u597D\u00E9\U0001F600 "},
      {"big5", u"\u4F60\u597D "},
      {"euc-kr", u"\uAC00\uB098 "},
      {"iso-2022-kr", u"\uAC00a\uB098 "},
      {"hz-gb-2312", u"\u4F60a\u597D "},
  };
  CharsetOnlySystem system;
  for (const Case& c : cases) {
    // Over 5000 units, so the staged text is flushed more than once and
    // the reader meets several blocks.
    std::u16string text;
    while (text.size() < 5000) text += c.sample;
    // The cuts ignore character boundaries. The gb18030 text has 5004 units and a step of 715, so
    // the fourth cut, at 2860, falls between the halves of a surrogate pair, and the writer has to
    // carry the first half over to the next call.
    const std::string bytes = WriteFile(c.charset, text, 7);
    EXPECT_FALSE(bytes.empty()) << c.charset;
    system.charset = c.charset;
    device_.PutFile(PATH, bytes);
    // Most of these files do not name their charset, so the reader depends on the system's answer
    // set above. Skipping the mark matters for utf-16, where it would otherwise come back as an
    // extra first character.
    const std::u16string read = ReadFile(bytes, false, -1, true, &system);
    // Comparing inside EXPECT_TRUE makes a failure print the two sizes and not thousands of units.
    EXPECT_TRUE(read == text) << c.charset << ": " << read.size() << " units read of " << text.size();
  }
}

}  // namespace
