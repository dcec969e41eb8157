/*
 * Tests charset guessing from raw bytes, in two forms. A CharsetGuesser is built with hints (host,
 * window, setting, language), takes bytes through Feed in one or many calls, and names a charset
 * in Guess or returns null. The static sniffers look at one buffer for a mark, a declaration or a
 * zero-byte pattern. The sniffers that extract a name write it to the shared scratch buffers,
 * which is why the fixture installs them for every test. Expected answers sit in tables, with null
 * for "no answer".
 */
#include "core/encodings/charsets/charset_guesser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/base/memory/own.h"
#include "core/base/memory/scratch_buffers.h"
#include "core/encodings/charsets/charset_registry.h"

namespace {

// Binary mode keeps line ends and control bytes as they are in the file. A file that cannot be
// opened gives an empty string, which the size check in the corpus test turns into a failure.
std::string ReadCorpus(const char* name) {
  std::ifstream in(std::string(NIMBO_TEST_DATA) + "/guesser/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Makes null comparable and printable: building a std::string from null is undefined, and
// EXPECT_EQ on two char pointers would compare addresses.
std::string Answer(const char* name) { return name ? name : "(null)"; }

// The guesser is destroyed before the caller reads the result, so this relies on Guess returning
// text that lives outside the object. The last constructor argument is false: UTF-7 is not allowed
// here.
const char* GuessWhole(const std::string& data, const char* setting, const char* host = nullptr,
                       const char* language = nullptr, int32_t minimum = 10) {
  CharsetGuesser guesser(host, nullptr, setting, language, minimum, false);
  guesser.Feed(Bytes(data), data.size());
  return guesser.Guess();
}

// Stands in for a window with a fixed forced setting. It keeps the pointer only, so the text must
// outlive it; null stands for a window that has no setting.
class FixedWindow : public CharsetGuesserWindow {
 public:
  explicit FixedWindow(const char* setting) : setting_(setting) {}
  const char* ForcedCharsetSetting() const override { return setting_; }

 private:
  const char* setting_;
};

class CharsetGuesserTest : public ::testing::Test {
 protected:
  // The scratch buffers belong to the fixture and are only lent to the shared slot, so TearDown
  // empties the slot before they are freed.
  void SetUp() override { CoreScratchBuffers::SetShared(scratch_.get()); }
  void TearDown() override { CoreScratchBuffers::SetShared(nullptr); }
  Own<CoreScratchBuffers> scratch_ = MakeOwn<CoreScratchBuffers>();
};

TEST_F(CharsetGuesserTest, CorpusUnderModesAndHints) {
  struct Case {
    const char* file;
    const char* setting;
    const char* host;
    const char* language;
    const char* expected;
  };
  // The same file is run under different hints to show which of them is enough. The GBK text, for
  // example, is recognised by the Chinese mode, by a .cn host or by a zh-CN language, but gives no
  // answer with only a .com host.
  const Case cases[] = {
      {"ja.shift-jis.txt", "AUTODETECT-JP", nullptr, nullptr, "shift_jis"},
      {"ja.euc-jp.txt", "AUTODETECT-JP", nullptr, nullptr, "euc-jp"},
      {"ja.utf-8.txt", "AUTODETECT-JP", nullptr, nullptr, "utf-8"},
      {"ja.shift-jis.txt", "", nullptr, "ja-JP", "shift_jis"},
      {"ja.euc-jp.txt", "", "www.example.jp", nullptr, "euc-jp"},
      {"zh_hans.gbk.txt", "AUTODETECT-ZH", nullptr, nullptr, "gbk"},
      {"zh_hans.gb18030.txt", "AUTODETECT-ZH", nullptr, nullptr, "gb18030"},
      {"zh_hans.utf-8.txt", "AUTODETECT-ZH", nullptr, nullptr, "utf-8"},
      {"zh_hans.gbk.txt", "", "news.example.cn", nullptr, "gbk"},
      {"zh_hans.gbk.txt", "", nullptr, "zh-CN", "gbk"},
      {"zh_hant.big5.txt", "AUTODETECT-ZH", nullptr, nullptr, "big5"},
      {"zh_hant.big5.txt", "AUTODETECT-ZH", "www.example.tw", nullptr, "big5"},
      {"zh_hant.big5.txt", "", nullptr, "zh-TW", "big5"},
      {"zh_hant.utf-8.txt", "AUTODETECT-ZH", "www.example.hk", nullptr, "utf-8"},
      {"ko.euc-kr.txt", "AUTODETECT-KO", nullptr, nullptr, "euc-kr"},
      {"ko.euc-kr.txt", "", "mail.example.kr", nullptr, "euc-kr"},
      {"ko.utf-8.txt", "AUTODETECT-KO", nullptr, nullptr, "utf-8"},
      {"ru.cp1251.txt", "AUTODETECT-RU", nullptr, nullptr, "windows-1251"},
      {"ru.koi8-u.txt", "AUTODETECT-RU", nullptr, nullptr, "koi8-u"},
      {"ru.cp866.txt", "AUTODETECT-RU", nullptr, nullptr, "ibm866"},
      {"ru.iso8859-5.txt", "AUTODETECT-RU", nullptr, nullptr, "iso-8859-5"},
      {"ru.utf-8.txt", "AUTODETECT-RU", nullptr, nullptr, "utf-8"},
      {"ru.cp1251.txt", "", "www.example.ru", nullptr, "windows-1251"},
      {"ru.koi8-u.txt", "", nullptr, "uk", "koi8-u"},
      // The generic mode knows only UTF-8.
      {"ja.utf-8.txt", "AUTODETECT", nullptr, nullptr, "utf-8"},
      {"ru.utf-8.txt", "autodetect", nullptr, nullptr, "utf-8"},
      {"ja.shift-jis.txt", "AUTODETECT", nullptr, nullptr, nullptr},
      {"ru.cp1251.txt", "AUTODETECT", nullptr, nullptr, nullptr},
      // Without a mode the domain's script decides, and "com" names none.
      {"zh_hans.gbk.txt", "", "www.example.com", nullptr, nullptr},
      {"ko.utf-8.txt", "", nullptr, nullptr, "utf-8"},
  };
  // The seed is fixed so that the pieces, and with them any failure, are the same in each run.
  std::mt19937 random(18);
  for (const Case& c : cases) {
    const std::string data = ReadCorpus(c.file);
    // Also catches a missing corpus file, which reads as empty and would otherwise pass the rows
    // that expect null.
    ASSERT_GT(data.size(), 300u) << c.file;
    const std::string label = std::string(c.file) + " " + c.setting + " " + (c.host ? c.host : "") + " " +
                              (c.language ? c.language : "");
    EXPECT_EQ(Answer(GuessWhole(data, c.setting, c.host, c.language)), Answer(c.expected)) << label;
    // Fed in random pieces, the machines carry their state across calls.
    CharsetGuesser pieces(c.host, nullptr, c.setting, c.language, 10, false);
    for (size_t at = 0; at < data.size();) {
      // Pieces are 0 to 6 bytes long, so a cut can fall inside a multi-byte character and empty
      // feeds are covered too. An empty piece leaves the position as it is and the loop draws
      // again.
      const size_t piece = std::min<size_t>(data.size() - at, random() % 7);
      pieces.Feed(Bytes(data) + at, piece);
      at += piece;
    }
    EXPECT_EQ(Answer(pieces.Guess()), Answer(c.expected)) << label << " in pieces";
  }
}

// Each name must map to itself in the registry; an alias in this list would come back as a
// different string and fail.
TEST_F(CharsetGuesserTest, AnswersAreCanonicalNames) {
  const char* names[] = {"utf-16be", "utf-16le", "utf-32be", "utf-32le", "utf-8",       "utf-7",
                         "utf-16",   "utf-32",   "iso-2022-jp", "iso-2022-jp-1", "iso-2022-cn", "iso-2022-kr",
                         "big5",     "hz-gb-2312", "gbk",      "gb18030",     "euc-tw",      "euc-jp",
                         "shift_jis", "euc-kr",  "iso-8859-5", "ibm866",     "koi8-u",      "windows-1251"};
  for (const char* name : names) EXPECT_STREQ(CharsetRegistry::CanonicalNameOf(name), name);
}

TEST_F(CharsetGuesserTest, ModesAndSettings) {
  struct Case {
    const char* text;
    int32_t mode;
  };
  // Case is ignored but the whole text must match: one letter more, one less or an underscore for
  // the hyphen gives 0, the value for no mode.
  const Case names[] = {
      {"AUTODETECT", 7},     {"autodetect", 7},     {"AUTODETECT-JP", 1}, {"AutoDetect-zh", 2},
      {"AUTODETECT-KO", 5},  {"AUTODETECT-ru", 6},  {"AUTODETECT-XX", 0}, {"AUTODETECT_JP", 0},
      {"AUTODETECT-JPN", 0}, {"AUTODETECTED", 0},   {"AUTODETEC", 0},     {"shift_jis", 0},
      {"", 0},
  };
  for (const Case& c : names) EXPECT_EQ(CharsetGuesser::ModeFromName(c.text), c.mode) << c.text;
  EXPECT_EQ(CharsetGuesser::ModeFromName(nullptr), 0);
  for (int32_t mode = 0; mode <= 7; ++mode) {
    const char* name = CharsetGuesser::NameOfMode(mode);
    const int32_t back = CharsetGuesser::ModeFromName(name);
    // Names and modes are not one to one: modes 2, 3 and 4 all read back as 2, so the distinction
    // between them is lost in the name. The other modes survive the round trip.
    EXPECT_EQ(back, mode == 3 || mode == 4 ? 2 : mode) << mode;
  }

  struct Setup {
    const char* host;
    const char* setting;
    const char* language;
    int32_t mode;
  };
  // The rows fix the order of the hints. A setting beats the domain (.ru with AUTODETECT-JP gives
  // 1), and a language that has a mode beats it too (.jp with "ko" gives 5). "en" has none, so .jp
  // decides and gives 1. In "a.ru" one character before the dot is enough, while ".ru" has none
  // and gives 0.
  const Setup setups[] = {
      {"www.example.ru", "", nullptr, 6},
      {"www.example.ru", "AUTODETECT-JP", nullptr, 1},
      // The domain only refines a Chinese mode.
      {"www.example.tw", "AUTODETECT-ZH", nullptr, 2},
      {"www.example.jp", "AUTODETECT-ZH", nullptr, 2},
      {"www.example.jp", "", "ko", 5},
      {"www.example.jp", "", "en", 1},
      // Not a two-letter domain: too short, or the dot elsewhere.
      {"a.ru", "", nullptr, 6},
      {".ru", "", nullptr, 0},
      {"example.rus", "", nullptr, 0},
      {"ru", "", nullptr, 0},
  };
  for (const Setup& s : setups) {
    CharsetGuesser guesser(s.host, nullptr, s.setting, s.language, 10, false);
    EXPECT_EQ(guesser.CurrentMode(), s.mode) << s.host << " " << s.setting;
  }

  // A window's setting wins over the given text, even when it names none.
  FixedWindow japanese("AUTODETECT-JP");
  EXPECT_EQ(CharsetGuesser(nullptr, &japanese, "AUTODETECT-RU", nullptr, 10, false).CurrentMode(), 1);
  FixedWindow none(nullptr);
  // The window answers null, and the Russian setting passed beside it is still not used.
  EXPECT_EQ(CharsetGuesser(nullptr, &none, "AUTODETECT-RU", nullptr, 10, false).CurrentMode(), 0);
  // Without a window, a setting or preferences: no mode.
  EXPECT_EQ(CharsetGuesser(nullptr, nullptr, nullptr, nullptr, 10, false).CurrentMode(), 0);
}

TEST_F(CharsetGuesserTest, ChineseBiasFromDomain) {
  // One trail below 0x40 sets the Big5 score to the penalty.
  std::string data;
  // 0xA4 0x40 is a valid Big5 pair. The thirty pairs before the bad one do not help, as the score
  // is set and not reduced; only the ten after it count towards recovery.
  for (int i = 0; i < 30; ++i) data += "\xA4\x40";
  data += "\xA4\x20";
  for (int i = 0; i < 10; ++i) data += "\xA4\x40";
  EXPECT_EQ(Answer(GuessWhole(data, "AUTODETECT-ZH")), "(null)");
  // The traditional bias (from the domain) makes the penalty small enough
  // for the later pairs to outweigh it.
  std::string recovering = data;
  // Together with the ten already there, 105 good pairs now follow the bad one. That is enough
  // with the .tw host and not enough without it, so the count must stay between the two
  // thresholds.
  for (int i = 0; i < 95; ++i) recovering += "\xA4\x40";
  EXPECT_EQ(Answer(GuessWhole(recovering, "AUTODETECT-ZH", "www.example.tw")), "big5");
  EXPECT_EQ(Answer(GuessWhole(recovering, "AUTODETECT-ZH")), "(null)");
}

TEST_F(CharsetGuesserTest, FeedEdges) {
  struct Case {
    const char* setting;
    std::string data;
    const char* expected;
  };
  // The two strings straddle the minimum of 10 that GuessWhole passes: ten two-byte UTF-8
  // sequences give no answer in the generic mode, and the eleventh gives "utf-8".
  std::string eleven, ten;
  for (int i = 0; i < 10; ++i) ten += "\xC3\xA9 ";
  eleven = ten + "\xC3\xA9";
  // The minimum does not hold in the Russian and Korean modes, where a single UTF-8 sequence can
  // be enough. After eleven good sequences one bad byte still spoils the answer: a stray 0x80 or a
  // 0xFE gives null. The old five-byte form with lead 0xF8 is accepted as a sequence.
  const Case cases[] = {
      // Byte-order marks and escapes decide at once, whatever follows.
      {"AUTODETECT-JP", std::string("ab\x1B$B\xFF\xFF", 7), "iso-2022-jp"},
      {"", std::string("\x1B(J"), "iso-2022-jp"},
      {"", std::string("\x1B$@"), "iso-2022-jp"},
      {"", std::string("\x1B$(D"), "iso-2022-jp-1"},
      {"", std::string("\x1B$)A"), "iso-2022-cn"},
      {"", std::string("\x1B$*H"), "iso-2022-cn"},
      {"", std::string("\x1B$)C"), "iso-2022-kr"},
      // A bad escape, or a high byte first, ends the escape machine.
      {"", std::string("\x1B$(B\x1B$B"), nullptr},
      {"", std::string("\xA4\x1B$B"), nullptr},
      {"", std::string("\xFE\xFF\x00<"), "utf-16be"},
      {"", std::string("\xFF\xFE<\x00", 4), "utf-16le"},
      {"", std::string("\xFF\xFE\x00\x00", 4), "utf-32le"},
      {"", std::string("\xFF\xFE\x00<", 4), "utf-16le"},
      {"", std::string("\x00\x00\xFE\xFF", 4), "utf-32be"},
      {"", std::string("\xEF\xBB\xBF"), "utf-8"},
      // Only at the very start.
      {"", std::string(" \xEF\xBB\xBF"), nullptr},
      // UTF-7's signature only when allowed (not here).
      {"", std::string("+/v8-"), nullptr},
      {"AUTODETECT", ten, nullptr},
      {"AUTODETECT", eleven, "utf-8"},
      {"AUTODETECT-RU", "\xC3\xA9", "utf-8"},
      {"AUTODETECT-RU", eleven + "\x80", nullptr},
      // A continuation cut by another lead: the lead is not read again.
      {"AUTODETECT", eleven + "\xC3\xC3\xA9", nullptr},
      {"AUTODETECT", eleven + "\xFE", nullptr},
      {"AUTODETECT", eleven + "\xF8\x80\x80\x80\x80", "utf-8"},
      {"AUTODETECT-KO", "\xEA\xB0\x80", "utf-8"},
      // As many EUC errors as UTF-8 sequences: no answer.
      {"AUTODETECT-KO", "\xC3\x80", nullptr},
      // HZ: segments close, "~~" is a tilde, "~" CR LF continues.
      {"AUTODETECT-ZH", "a~{<V~}b~~c~{<V~\r\n;(~}", "hz-gb-2312"},
      {"AUTODETECT-ZH", "a~{<V~}b~x", nullptr},
      {"AUTODETECT-ZH", "a~{<V~~}", nullptr},
      {"AUTODETECT-ZH", "a~{<V~}\xA1", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Answer(GuessWhole(c.data, c.setting)), Answer(c.expected)) << c.setting << " [" << c.data << "]";
  }
  // The same signature gave null in the table; here the last constructor argument is true, which
  // allows UTF-7.
  CharsetGuesser utf7(nullptr, nullptr, "", nullptr, 10, true);
  utf7.Feed(reinterpret_cast<const uint8_t*>("+/v8-abc"), 8);
  EXPECT_STREQ(utf7.Guess(), "utf-7");
}

TEST_F(CharsetGuesserTest, DoubleByteStatistics) {
  struct Case {
    const char* setting;
    std::string data;
    const char* expected;
  };
  // Takes std::string so that the rows can join its results with further bytes by +.
  auto repeat = [](const std::string& unit, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += unit;
    return out;
  };
  // Rows come in groups that differ by one step, so a changed threshold shows up exactly. Four
  // Shift_JIS pairs give nothing and five give an answer; five EUC-KR pairs survive two broken
  // ones but not three. Five GBK pairs mean "gbk", and one four-byte form added to them makes it
  // "gb18030".
  const Case cases[] = {
      // Runs of more than four pairs are needed.
      {"AUTODETECT-JP", repeat("\x82\xA0", 4), nullptr},
      {"AUTODETECT-JP", repeat("\x82\xA0", 5), "shift_jis"},
      {"AUTODETECT-JP", repeat("\xA4\xA2", 5), "euc-jp"},
      // Half-width katakana in EUC-JP after 0x8E.
      {"AUTODETECT-JP", repeat("\xA4\xA2", 5) + repeat("\x8E\xB1", 8), "euc-jp"},
      {"AUTODETECT-ZH", repeat("\xA4\x40", 5), "big5"},
      // A trail below 0x40 after a Big5 pair sets the penalty.
      {"AUTODETECT-ZH", repeat("\xA4\x40", 5) + "\xA4\x20", nullptr},
      {"AUTODETECT-ZH", repeat("\xC4\xE3", 5), "gbk"},
      // Four-byte forms alone are no pairs.
      {"AUTODETECT-ZH", repeat("\x81\x30\x81\x30", 5), nullptr},
      {"AUTODETECT-ZH", repeat("\xC4\xE3", 5) + "\x81\x30\x81\x30", "gb18030"},
      // EUC-TW's four-byte forms extend no run: its two-byte pairs must.
      {"AUTODETECT-ZH", repeat("\x8E\xA2\xA1\xA1", 5), nullptr},
      {"AUTODETECT-ZH", repeat("\xC4\xE3", 5) + repeat("\x8E\xA2\xA1\xA1", 5), "euc-tw"},
      // A GBK trail after 0x8E rules EUC-TW out.
      {"AUTODETECT-ZH", repeat("\xC4\xE3", 5) + repeat("\x8E\xA2\xA1\xA1", 5) + "\x8E\x41", "gbk"},
      {"AUTODETECT-KO", repeat("\xB0\xA1", 5), "euc-kr"},
      // Errors outweigh the pairs.
      {"AUTODETECT-KO", repeat("\xB0\xA1", 5) + repeat("\xB0 ", 3), nullptr},
      {"AUTODETECT-KO", repeat("\xB0\xA1", 5) + repeat("\xB0 ", 2), "euc-kr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Answer(GuessWhole(c.data, c.setting)), Answer(c.expected)) << c.setting;
  }
}

TEST_F(CharsetGuesserTest, Sniffers) {
  using Sniffer = const char* (*)(const uint8_t*, size_t, bool);
  // The sniffers share one signature, so a single table can drive all five through a function
  // pointer. The bool is the permission for UTF-7.
  struct Case {
    Sniffer sniffer;
    std::string data;
    const char* expected;
  };
  const Sniffer xml = CharsetGuesser::CharsetFromXmlDeclaration;
  const Sniffer meta = CharsetGuesser::CharsetFromHtmlMeta;
  const Sniffer css = CharsetGuesser::CharsetFromCssCharset;
  const Sniffer line = CharsetGuesser::CharsetFromCharsetLine;
  const Sniffer bom = CharsetGuesser::CharsetFromBom;
  // The sniffers differ in what they return. The XML and CSS ones give the name as written
  // ("Shift_JIS"), the meta one gives the canonical name ("shift_jis" for "x-sjis"). A mark wins
  // over a declaration: UTF-8's mark before encoding='gbk' gives "utf-8". UTF-16 or UTF-32
  // declared in text that was read byte by byte contradicts itself and gives null. In the meta
  // sniffer an unknown charset ends the search, while a "refresh" element is passed over for the
  // next one.
  const Case cases[] = {
      {bom, std::string("\xFE"), nullptr},
      {bom, std::string("\xFF\xFE\x00\x00", 4), "utf-32"},
      {bom, std::string("\xFF\xFE\x00", 3), "utf-16"},
      {bom, std::string("\xEF\xBB\xBF"), "utf-8"},
      {bom, std::string("\xEF\xBB"), nullptr},
      {bom, std::string("+/v8-"), nullptr},
      {xml, "<?xml version='1.0' encoding='Shift_JIS'?>", "Shift_JIS"},
      {xml, "\r\n  <?xml version=\"1.0\" encoding = \"koi8-r\" ?><a/>", "koi8-r"},
      {xml, "<?xml version='1.0' encoding='UTF-16'?>", nullptr},
      {xml, "<?xml version='1.0' encoding='utf-32le'?>", nullptr},
      {xml, "<?xml version='1.0'?><a encoding='x'/>", nullptr},
      {xml, "<?xmlversion='1.0' encoding='big5'?>", nullptr},
      {xml, "<?xml encoding='big5", nullptr},
      {xml, "<?xml encoding=big5 ?>    ", nullptr},
      {xml, "<?xml  encoding='a'", "a"},
      {xml, "<?xml encoding=''?>", nullptr},
      {xml, std::string("<\x00?\x00x\x00m\x00", 8), "utf-16le"},
      {xml, std::string("\x00\x00\x00<\x00\x00\x00?", 8), "utf-32be"},
      {xml, std::string("\xEF\xBB\xBF<?xml version='1.0' encoding='gbk'?>"), "utf-8"},
      {meta, "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">", "shift_jis"},
      {meta, "<META HTTP-EQUIV=content-type CONTENT='text/html;CHARSET=x-sjis;x=1'>", "shift_jis"},
      {meta, "<meta charset=\"KOI8-R\">", "koi8-r"},
      {meta, "<meta charset=utf-16>", nullptr},
      {meta, "<meta charset=\"utf-16\"><meta charset=gbk>", nullptr},
      {meta, "<meta http-equiv=\"refresh\" charset=\"gbk\"><meta charset=big5>", "big5"},
      {meta, "<meta charset=\"no-such-charset\"><meta charset=gbk>", nullptr},
      // Other elements are skipped to their ">", quotes or not.
      {meta, "<metadata charset=gbk><p title='<meta charset=big5>'>", nullptr},
      {meta, "<metadata charset=gbk><p title='x'><meta charset=big5>", "big5"},
      {meta, "<p><meta name=x content='charset=gbk'></p>", nullptr},
      {meta, "<?xml version='1.0' encoding='euc-jp'?><html>", "euc-jp"},
      {meta, "<meta>", nullptr},
      {css, "@charset \"iso-8859-5\"; body {}", "iso-8859-5"},
      {css, "@CHARSET 'x';", "x"},
      {css, "@charset ; 'x'", nullptr},
      {css, "@charset \"x';", nullptr},
      {css, "@charset 'x'", "x"},
      {css, "@charset 'x", nullptr},
      // A zero byte ends the name; an empty one is none.
      {css, std::string("@charset '\x00x' ", 15), nullptr},
      {css, std::string("@charset 'ab\x00x' ", 17), "ab"},
      {css, std::string("\x00@\x00" "c\x00h", 6), "utf-16be"},
      {line, "Subject: x\r\nCHARSET= \"koi8-r\"\r\n", "koi8-r"},
      {line, "first line\ncharset=big5 more", "big5"},
      {line, "charset=big5 at the start", nullptr},
      {line, "line one\r\nx-charset=big5", nullptr},
  };
  for (const Case& c : cases) {
    // The expected text is compared by value, since some answers are constant names and others lie
    // in the scratch buffer. The next row may overwrite that buffer, so each answer is turned into
    // a string at once.
    EXPECT_EQ(Answer(c.sniffer(Bytes(c.data), c.data.size(), false)), Answer(c.expected)) << "[" << c.data << "]";
  }
  const std::string signature = "+/v8-abc";
  EXPECT_STREQ(CharsetGuesser::CharsetFromBom(Bytes(signature), signature.size(), true), "utf-7");
}

TEST_F(CharsetGuesserTest, SnifferTextLivesInScratchBuffer) {
  // The name is longer than a byte buffer, so it has to be cut and still leave room for the
  // terminator. The length check below holds only while BYTE_BUFFER_SIZE is at most 9001.
  const std::string declaration = "<?xml version='1.0' encoding='" + std::string(9000, 'a') + "'?>";
  const char* name = CharsetGuesser::CharsetFromXmlDeclaration(Bytes(declaration), declaration.size(), false);
  ASSERT_NE(name, nullptr);
  // Compares addresses on purpose: the result must point into buffer 0 itself, so a caller has to
  // copy it before that buffer is used again.
  EXPECT_EQ(name, scratch_->ByteBuffer(0));
  EXPECT_EQ(strlen(name), CoreScratchBuffers::BYTE_BUFFER_SIZE - 1);

  // With no shared buffers there is nowhere to put the name, and even a valid declaration must
  // give null without a crash.
  CoreScratchBuffers::SetShared(nullptr);
  const std::string small = "<?xml version='1.0' encoding='gbk'?>";
  EXPECT_EQ(CharsetGuesser::CharsetFromXmlDeclaration(Bytes(small), small.size(), false), nullptr);
}

TEST_F(CharsetGuesserTest, UtfPatterns) {
  struct Case {
    std::string data;
    // The first character that the pattern must have, or 0 to accept another one: "@" is refused
    // when '<' is expected and accepted with 0.
    uint8_t expected_first;
    const char* expected;
  };
  // Two whole characters are needed, so 4 bytes for UTF-16 and 8 for UTF-32; 3 or 7 bytes give
  // null. A zero character in either place also gives null, even when the first may be anything.
  // The explicit lengths keep the zero bytes, at which a std::string built from a plain literal
  // would end.
  const Case cases[] = {
      {std::string("\x00<\x00?", 4), '<', "utf-16be"},
      {std::string("<\x00?\x00", 4), '<', "utf-16le"},
      {std::string("\x00@\x00?", 4), '<', nullptr},
      {std::string("\x00@\x00?", 4), 0, "utf-16be"},
      {std::string("\x00<\x00\x00", 4), '<', nullptr},
      {std::string("\x00<\x00", 3), '<', nullptr},
      {std::string("\x00\x00\x00<\x00\x00\x00?", 8), '<', "utf-32be"},
      {std::string("<\x00\x00\x00?\x00\x00\x00", 8), '<', "utf-32le"},
      {std::string("<\x00\x00\x00?\x00\x00", 7), '<', nullptr},
      {std::string("\x00\x00\x00\x00\x00\x00\x00?", 8), 0, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Answer(CharsetGuesser::UtfPattern(Bytes(c.data), c.data.size(), c.expected_first)),
              Answer(c.expected));
  }
}

}  // namespace
