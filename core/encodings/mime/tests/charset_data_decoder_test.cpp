/*
 * Checks how a charset is chosen for a document and how the decoding stage turns its bytes into
 * UTF-16. ReaderDouble plays the source: it serves stored bytes in chunks, keeps the URL's texts
 * in a map and records notifications, while WindowDouble supplies a forced charset and a window
 * kind. Tests of the choice go through Chosen, which hands over the whole data at once; tests of
 * the stage allocate its buffer and then pull with ReadAll or Read. Chunk and room sizes are
 * varied because the text must not depend on where input or output is cut.
 */
#include "core/encodings/mime/charset_data_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/encodings/mime/tests/charset_modules_fixture.h"

namespace {

using UrlText = DataDecoderSource::UrlText;

// Content codes that the reader double reports. The same bytes can get another charset under
// another code, because the code decides which declarations and defaults apply.
constexpr int HTML = 0;
constexpr int XML = 1;
constexpr int TEXT = 8;
constexpr int SCRIPT = 31;
constexpr int CSS = 34;
constexpr int IMAGE = 11;

// A reader over stored bytes with the URL's texts in a map, handed out in
// chunks of at most `chunk` bytes per fetch.
class ReaderDouble : public DataDecoderSource {
 public:
  // The default chunk of 1048576 bytes exceeds the short texts used here, so a test that names no
  // chunk gets its data in one fetch.
  ReaderDouble(int content_code, std::string data, size_t chunk = 1 << 20)
      : code_(content_code), data_(std::move(data)), chunk_(chunk) {}

  // Shows the bytes from the front without consuming them; only Discard moves the front, so two
  // fetches in a row offer the same bytes. The flag is set while data remains beyond this chunk.
  size_t FetchMore(bool* more) override {
    const size_t available = std::min(chunk_, data_.size() - front_);
    *more = front_ + available < data_.size();
    return available;
  }
  const uint8_t* Data() const noexcept override { return reinterpret_cast<const uint8_t*>(data_.data()) + front_; }
  void Discard(size_t count) noexcept override { front_ += count; }
  // True even with bytes left, so the end of the data can be learned only from FetchMore's flag.
  bool IsFinished() const noexcept override { return true; }
  bool HasHandler() const noexcept override { return false; }
  bool HasPendingMessage() const noexcept override { return pending_; }
  // Acts like a posted message: it stays pending until the test clears pending_, which stands for
  // its delivery.
  void NotifyDataArrived() override {
    ++notified_;
    pending_ = true;
  }

  int CharsetId() const noexcept override { return charset_id_; }
  int ContentCode() const override { return code_; }
  Status GetUrlText(UrlText which, ByteString* out) const override {
    // A text that was never stored reads as empty, just like one stored empty.
    auto it = texts_.find(which);
    return out->Set(it == texts_.end() ? "" : it->second.c_str());
  }
  Status SetUrlText(UrlText which, const char* value) override {
    // The stage may write these two texts and no others; any other write fails the test on the
    // spot.
    if (which != UrlText::CHARSET && which != UrlText::CHARSET_MODE) ADD_FAILURE() << "writes only 35 and 29";
    texts_[which] = value ? value : "";
    return STATUS_OK;
  }
  bool UrlTrusted() const override { return trusted_; }
  Status GetReferrerCharset(ByteString* out) const override { return out->Set(referrer_charset_.c_str()); }
  DataDecoderWindow* HandlerWindow() const override { return window_; }

  std::string Text(UrlText which) const {
    auto it = texts_.find(which);
    return it == texts_.end() ? "" : it->second;
  }

  // Public so that tests can set the inputs before a choice and read the traces, such as front_
  // and notified_, after it.
  int code_;
  std::string data_;
  size_t chunk_;
  size_t front_ = 0;
  bool pending_ = false;
  int notified_ = 0;
  // Tests that leave this at 0 have their charset chosen by names and content; a registered id
  // takes over.
  int charset_id_ = 0;
  bool trusted_ = false;
  std::map<UrlText, std::string> texts_;
  std::string referrer_charset_;
  // Borrowed, like the forced text in WindowDouble: the window must outlive the reader's use of
  // it.
  DataDecoderWindow* window_ = nullptr;
};

class WindowDouble : public DataDecoderWindow {
 public:
  WindowDouble(int kind, const char* forced) : kind_(kind), forced_(forced) {}
  const char* ForcedCharsetSetting() const override { return forced_; }
  int Kind() const override { return kind_; }

 private:
  int kind_;
  const char* forced_;
};

std::u16string Utf16(const uint8_t* bytes, size_t count) {
  std::u16string text;
  // Joins little-endian byte pairs whatever the machine's order: 0x42 0x04 becomes U+0442. A
  // single byte left at the end is ignored.
  for (size_t i = 0; i + 1 < count; i += 2) text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return text;
}

class CharsetDecodingTest : public CharsetModulesTest {
 protected:
  static void SetDisplay(int32_t index, const char16_t* value) {
    // A failed ASSERT leaves only this helper, so the calling test records the failure and runs
    // on.
    ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_DISPLAY)->WriteString(index, value), STATUS_OK);
  }

  // The charset chosen from the reader's whole data; "(none)" for no decoder.
  static std::string Chosen(ReaderDouble& reader, DataDecoderWindow* window = nullptr, bool utf7 = false) {
    // Bypasses FetchMore, so the reader's chunk size plays no part and the whole data is there to
    // be examined.
    Own<CharsetDecoder> decoder = ChooseCharsetDecoder(
        &reader, reinterpret_cast<const uint8_t*>(reader.data_.data()), reader.data_.size(), window, utf7);
    if (!decoder) return "(none)";
    // A decoder without a source charset stands for bytes handed on unchanged, which differs from
    // having no decoder at all.
    return decoder->SourceCharset() ? decoder->SourceCharset() : "(pass-through)";
  }

  // Everything the stage gives, pulled with the given room.
  static std::u16string ReadAll(CharsetDataDecoder& stage, ReaderDouble& reader, size_t room = 64) {
    std::string out(room, '\0');
    std::u16string text;
    // The limit on pulls turns a stage that never finishes into a failed expectation instead of a
    // hanging test.
    for (int pulls = 0; pulls < 100000 && !stage.IsFinished(); ++pulls) {
      bool reached = false;
      bool more = false;
      const size_t n = stage.Read(reinterpret_cast<uint8_t*>(out.data()), room, &reader, &reached, &more);
      text += Utf16(reinterpret_cast<const uint8_t*>(out.data()), n);
      // Counts the message as delivered, so the stage may notify again on its next pull.
      reader.pending_ = false;
    }
    EXPECT_TRUE(stage.IsFinished());
    return text;
  }
};

struct ChoiceCase {
  const char* name;
  int code;
  std::string data;
  const char* url_charset;      // string attribute 35
  const char* load_charset;     // string attribute 39
  const char* referrer_charset;  // the same-origin referring document's
  const char* want;
};

TEST_F(CharsetDecodingTest, ChoosesByPrecedence) {
  // The rows walk down the order of precedence by taking away the stronger source. The first has
  // both a URL charset and a meta element, and the URL's windows-1251 wins; the second drops it,
  // and the meta's koi8-r beats the loading element's big5. Further rows reach the referrer's
  // charset, which counts for style sheets and scripts but not for HTML, and then the default of
  // the content type.
  const ChoiceCase cases[] = {
      {"the URL's charset first", HTML, "<meta charset=koi8-r>abc", "windows-1251", "", "", "windows-1251"},
      {"then the HTML meta", HTML, "<meta charset=koi8-r>abc", "", "big5", "", "koi8-r"},
      {"the XML declaration", XML, "<?xml version='1.0' encoding='euc-kr'?><a/>", "", "", "", "euc-kr"},
      {"the CSS rule", CSS, "@charset \"iso-8859-2\"; a{}", "", "", "", "iso-8859-2"},
      {"text has only the BOM", TEXT, "\xef\xbb\xbfplain", "", "", "", "utf-8"},
      {"the referring element's charset next", HTML, "<p>plain", "", "big5", "", "big5"},
      {"but never a UTF-16 one", HTML, "<p>plain", "", "UTF-16LE", "", "iso-8859-1"},
      {"a style sheet takes its referrer's", CSS, "a{}", "", "", "koi8-r", "koi8-r"},
      {"not a UTF-16 one", CSS, "a{}", "", "", "utf-16", "iso-8859-1"},
      {"a script too", SCRIPT, "x=1", "", "", "windows-1250", "windows-1250"},
      {"HTML does not", HTML, "<p>", "", "", "koi8-r", "iso-8859-1"},
      {"an unknown charset falls through to the meta", HTML, "<meta charset=koi8-u>", "no-such-charset", "", "",
       "koi8-u"},
      {"XML falls back to UTF-8", XML, "<a/>", "", "", "", "utf-8"},
      {"other text to ISO-8859-1", 41, "MIDlet-Name: x", "", "", "", "iso-8859-1"},
      {"an unknown sniffed name after detection", XML, "<?xml version='1.0' encoding='bogus'?>", "", "", "",
       "utf-8"},
      {"not text: bytes pass unchanged", IMAGE, "GIF89a", "koi8-r", "", "", "(pass-through)"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderDouble reader(c.code, c.data);
    // Empty columns are left out of the map, so the row describes a URL that has no such text.
    if (*c.url_charset) reader.texts_[UrlText::CHARSET] = c.url_charset;
    if (*c.load_charset) reader.texts_[UrlText::LOAD_CHARSET] = c.load_charset;
    reader.referrer_charset_ = c.referrer_charset;
    EXPECT_EQ(Chosen(reader), c.want);
  }
}

TEST_F(CharsetDecodingTest, SniffedAndInheritedCharsetsAreStoredOnTheUrl) {
  ReaderDouble html(HTML, "<meta charset=koi8-r>");
  EXPECT_EQ(Chosen(html), "koi8-r");
  EXPECT_EQ(html.Text(UrlText::CHARSET), "koi8-r");
  // Without a window there is no detection mode to record, so only the charset is stored.
  EXPECT_EQ(html.Text(UrlText::CHARSET_MODE), "");

  WindowDouble window(0, "AUTODETECT-JP");
  ReaderDouble css(CSS, "a{}");
  css.referrer_charset_ = "windows-1251";
  EXPECT_EQ(Chosen(css, &window), "windows-1251");
  EXPECT_EQ(css.Text(UrlText::CHARSET), "windows-1251");
  // The mode in force is stored beside the charset, so that a later load can tell whether the
  // stored charset was found under the same mode.
  EXPECT_EQ(css.Text(UrlText::CHARSET_MODE), "AUTODETECT-JP");
}

TEST_F(CharsetDecodingTest, ForcedCharsetsAndModes) {
  struct Case {
    const char* name;
    int window_kind;  // -1: no window, "Force Encoding" applies
    const char* forced;
    bool trusted;
    const char* url_charset;
    // The mode stored with the URL's charset. When it is set and differs from the current one, the
    // charset is dropped: big5 found under AUTODETECT-RU is erased under AUTODETECT-JP, and the
    // choice falls to iso-8859-1. An empty mode never counts as a difference in these rows.
    const char* found_under;
    const char* want;
    // A forced charset is used for decoding but is not written to the URL, so big5 is still there
    // after koi8-r was chosen.
    const char* url_charset_after;
  };
  const Case cases[] = {
      {"a forced charset wins", 0, "koi8-r", false, "big5", "", "koi8-r", "big5"},
      {"from the preference without a window", -1, "koi8-r", false, "big5", "", "koi8-r", "big5"},
      {"a trusted document ignores it", 0, "koi8-r", true, "big5", "", "big5", "big5"},
      {"a window kind without forced charsets", 1, "koi8-r", false, "big5", "", "big5", "big5"},
      {"kind 14 takes it", 14, "koi8-r", false, "big5", "", "koi8-r", "big5"},
      {"an autodetection name forces nothing", 0, "AUTODETECT-JP", false, "big5", "AUTODETECT-JP", "big5", "big5"},
      {"a charset found under another mode is forgotten", 0, "AUTODETECT-JP", false, "big5", "AUTODETECT-RU",
       "iso-8859-1", ""},
      {"without a forced value the mode is AUTODETECT", 0, "", false, "big5", "AUTODETECT", "big5", "big5"},
      {"modes compare with case", 0, "", false, "big5", "autodetect", "iso-8859-1", ""},
      {"an unknown forced charset falls through", 0, "no-such", false, "big5", "", "iso-8859-1", "big5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderDouble reader(HTML, "<p>");
    reader.trusted_ = c.trusted;
    reader.texts_[UrlText::CHARSET] = c.url_charset;
    reader.texts_[UrlText::CHARSET_MODE] = c.found_under;
    // Built for each row but passed on only for kinds from 0 up; the rows with -1 put the same
    // value into the preference instead.
    WindowDouble window(c.window_kind, c.forced);
    if (c.window_kind < 0) {
      // Widens the name one character at a time, which is right for ASCII names only.
      SetDisplay(DisplayPrefGroup::FORCE_ENCODING, std::u16string(c.forced, c.forced + strlen(c.forced)).c_str());
    }
    EXPECT_EQ(Chosen(reader, c.window_kind < 0 ? nullptr : &window), c.want);
    EXPECT_EQ(reader.Text(UrlText::CHARSET), c.url_charset_after);
    // Clears the preference again, or it would force its charset on the rows that follow.
    if (c.window_kind < 0) SetDisplay(DisplayPrefGroup::FORCE_ENCODING, u"");
  }
}

TEST_F(CharsetDecodingTest, FallbackPreferenceAndHandlerWindow) {
  SetDisplay(DisplayPrefGroup::FALLBACK_ENCODING, u"windows-1251");
  // The fallback preference replaces iso-8859-1 for these codes, while the XML-like code 44 below
  // keeps utf-8.
  for (int code : {HTML, TEXT, SCRIPT, CSS, 39}) {
    ReaderDouble reader(code, "plain");
    EXPECT_EQ(Chosen(reader), "windows-1251") << code;
  }
  ReaderDouble xml(44, "<prefs/>");
  EXPECT_EQ(Chosen(xml), "utf-8");

  // Without a window of its own the stage uses the handler's.
  WindowDouble window(0, "koi8-r");
  // The fallback set above would give windows-1251 here, so koi8-r can only come from the
  // handler's window.
  ReaderDouble reader(HTML, "plain");
  reader.window_ = &window;
  EXPECT_EQ(Chosen(reader), "koi8-r");
}

TEST_F(CharsetDecodingTest, TheReadersCharsetIdAndUtf7) {
  ReaderDouble reader(HTML, "<meta charset=koi8-r>");
  // The id outranks the declaration in the data: euc-jp is chosen although the meta element says
  // koi8-r.
  reader.charset_id_ = charsets_.Registry().IdOf("euc-jp");
  EXPECT_EQ(Chosen(reader), "euc-jp");

  ReaderDouble utf7(HTML, "+AGEAYgBj-");
  utf7.texts_[UrlText::CHARSET] = "utf-7";
  // UTF-7 named by the URL gives no decoder unless the caller allows it. It does not fall through
  // to the next source as an unknown name does.
  EXPECT_EQ(Chosen(utf7), "(none)");
  EXPECT_EQ(Chosen(utf7, nullptr, true), "utf-7");
}

TEST_F(CharsetDecodingTest, StripsOneLeadingByteOrderMark) {
  const std::string bom = "\xef\xbb\xbf";
  // The charset is chosen from the first data, which holds the mark here;
  // later chunks split the text anywhere.
  for (size_t chunk : {size_t{3}, size_t{4}, size_t{7}, size_t{100}}) {
    // Room is counted in bytes, so 2 holds a single UTF-16 unit and forces a pull for each one.
    for (size_t room : {size_t{2}, size_t{6}, size_t{64}}) {
      SCOPED_TRACE(testing::Message() << "chunk " << chunk << " room " << room);
      // The second mark lies inside the text, where it is an ordinary U+FEFF that must survive.
      ReaderDouble reader(TEXT, bom + "a" + bom + "b", chunk);
      CharsetDataDecoder stage(&reader, nullptr);
      // Has to come before the first Read, since a stage without its buffer gives nothing.
      ASSERT_EQ(stage.AllocateBuffer(), STATUS_OK);
      EXPECT_EQ(ReadAll(stage, reader, room), u"a\uFEFFb");
      EXPECT_STREQ(stage.GetCharset(), "utf-8");
    }
  }
  // A text made of the mark alone reads as nothing.
  ReaderDouble reader(TEXT, bom);
  CharsetDataDecoder stage(&reader, nullptr);
  ASSERT_EQ(stage.AllocateBuffer(), STATUS_OK);
  EXPECT_EQ(ReadAll(stage, reader), u"");
}

TEST_F(CharsetDecodingTest, DecodesSplitSequencesAndEndsATrailingOneAsAReplacement) {
  // Shift_JIS in chunks that split every character, then a lead byte with
  // nothing after it.
  const std::string head = "<meta charset=shift_jis>";
  const std::string sjis = head + "\x93\xfa\x96\x7b\x8c\xea";
  // The head has 24 bytes, so a first fetch of 25 ends after the lead byte 0x93 and one of 27
  // after 0x96, the lead byte of the second character.
  for (size_t chunk : {head.size() + 1, head.size() + 3}) {
    SCOPED_TRACE(chunk);
    ReaderDouble reader(HTML, sjis + "\x93", chunk);
    CharsetDataDecoder stage(&reader, nullptr);
    ASSERT_EQ(stage.AllocateBuffer(), STATUS_OK);
    EXPECT_EQ(ReadAll(stage, reader, 4), u"<meta charset=shift_jis>\u65e5\u672c\u8a9e\uFFFD");
    // The lone lead byte at the end has to be consumed too, not merely reported as a replacement.
    EXPECT_EQ(reader.front_, reader.data_.size());
  }
}

// Whether the decoder holds the cut bytes or leaves them in the buffer,
// the text ends with one replacement, whatever the chunks and the room.
TEST_F(CharsetDecodingTest, ACutSequenceAtTheEndIsOneReplacement) {
  struct Case {
    const char* charset;
    std::string data;
    std::u16string text;
  };
  // Each text ends in the middle of a character. Several hold more than one byte of it, as E3 81
  // in UTF-8, and still must give one U+FFFD, not one per byte. The UTF-16 and UTF-32 rows pass a
  // length because their data contains zero bytes.
  const Case cases[] = {
      {"shift_jis", "a\x82", u"a\uFFFD"},
      {"iso-2022-jp", "a\x1b$", u"a\uFFFD"},
      {"euc-jp", "a\x8f\xb0", u"a\uFFFD"},
      {"gb18030", "a\x81\x30\x81", u"a\uFFFD"},
      {"big5", "a\xa4", u"a\uFFFD"},
      {"utf-8", "a\xe3\x81", u"a\uFFFD"},
      {"utf-16le", std::string("a\0b", 3), u"a\uFFFD"},
      {"utf-32be", std::string("\0\0\0a\0\0", 6), u"a\uFFFD"},
  };
  for (const Case& c : cases) {
    // Chunk 1 delivers each byte by itself, and the last size gives everything in one fetch, so
    // the cut character is seen both piecemeal and whole.
    for (size_t chunk : {size_t{1}, size_t{2}, c.data.size()}) {
      for (size_t room : {size_t{12}, size_t{64}}) {
        SCOPED_TRACE(testing::Message() << c.charset << " chunk " << chunk << " room " << room);
        ReaderDouble reader(HTML, c.data, chunk);
        // Naming the charset on the URL keeps sniffing out of the result, so only the decoding is
        // tested.
        reader.texts_[UrlText::CHARSET] = c.charset;
        CharsetDataDecoder stage(&reader, nullptr);
        ASSERT_EQ(stage.AllocateBuffer(), STATUS_OK);
        EXPECT_EQ(ReadAll(stage, reader, room), c.text);
      }
    }
  }
}

// The charset waits for the bytes its patterns need, or the end of the
// data: the first chunk alone could be the start of a longer mark or of a
// declaration still to come.
TEST_F(CharsetDecodingTest, TheCharsetIsChosenTheSameInChunksOfAnySize) {
  // FF FE alone means UTF-16, but followed by two zero bytes it is the UTF-32 mark. The last row
  // therefore can be settled only by the end of the data. In the iso-8859-2 row the byte B1 must
  // become U+0105, which proves that the declaration was read before the text was decoded.
  const struct {
    int code;
    std::string data;
    std::u16string text;
    const char* charset;
  } cases[] = {
      {XML, std::string("\xFF\xFE\0\0<\0\0\0a\0\0\0/\0\0\0>\0\0\0", 20), u"<a/>", "utf-32"},
      {TEXT, std::string("\xFF\xFE\0\0x\0\0\0", 8), u"x", "utf-32"},
      {XML, "<?xml version='1.0' encoding='iso-8859-2'?>\xB1", u"<?xml version='1.0' encoding='iso-8859-2'?>\u0105",
       "iso-8859-2"},
      {XML, std::string("\xFF\xFE", 2), u"", "utf-16"},
  };
  for (const auto& c : cases) {
    // Tries every chunk size from a single byte up to the whole data, so the mark or the
    // declaration is cut at each possible place.
    for (size_t chunk = 1; chunk <= c.data.size(); ++chunk) {
      SCOPED_TRACE(testing::Message() << c.charset << " in chunks of " << chunk);
      ReaderDouble reader(c.code, c.data, chunk);
      CharsetDataDecoder stage(&reader, nullptr);
      ASSERT_EQ(stage.AllocateBuffer(), STATUS_OK);
      EXPECT_EQ(ReadAll(stage, reader), c.text);
      EXPECT_STREQ(stage.GetCharset(), c.charset);
    }
  }
}

TEST_F(CharsetDecodingTest, AUnitHeldAtTheEndStillComesOut) {
  // The pair's low half does not fit the last pull's room: the first pull
  // gives the mark (dropped) and units - 1 letters, the second units - 1
  // letters and the high half.
  for (size_t units : {size_t{3}, size_t{7}}) {
    SCOPED_TRACE(units);
    // With 3 units of room this makes 4 letters: the first pull gives 2, the second 2 and the high
    // half. The low half is then all that remains, and the stage must not count as finished before
    // it is out.
    const size_t letters = 2 * units - 2;
    ReaderDouble reader(TEXT, "\xef\xbb\xbf" + std::string(letters, 'a') + "\xf0\x9f\x98\x80");
    CharsetDataDecoder stage(&reader, nullptr);
    ASSERT_EQ(stage.AllocateBuffer(), STATUS_OK);
    EXPECT_EQ(ReadAll(stage, reader, 2 * units), std::u16string(letters, u'a') + u"\U0001F600");
  }
}

TEST_F(CharsetDecodingTest, UnusedInputAsksTheConsumerBackOnce) {
  // 100 bytes into 8 bytes of room: the first pull leaves input over.
  ReaderDouble reader(TEXT, std::string(100, 'x'));
  CharsetDataDecoder stage(&reader, nullptr);
  ASSERT_EQ(stage.AllocateBuffer(), STATUS_OK);
  uint8_t out[8];
  bool reached = false;
  bool more = false;
  // 8 bytes of room take 4 letters, so 96 of the 100 remain and the consumer has to be called
  // again.
  EXPECT_EQ(stage.Read(out, sizeof out, &reader, &reached, &more), 8u);
  EXPECT_TRUE(more);
  EXPECT_EQ(reader.notified_, 1);
  // A message already pending is not posted again.
  more = false;
  EXPECT_EQ(stage.Read(out, sizeof out, &reader, &reached, &more), 8u);
  EXPECT_TRUE(more);
  EXPECT_EQ(reader.notified_, 1);
  // Delivers the message; the two pulls gave 8 letters, which leaves 92 for ReadAll.
  reader.pending_ = false;
  EXPECT_EQ(ReadAll(stage, reader), std::u16string(92, u'x'));
}

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string, which shows up as a wrong charset in the tests.
std::string Corpus(const char* name) {
  std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/core/encodings/charsets/tests/data/guesser/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(CharsetDecodingTest, DetectionDecidesBeforeTheFallback) {
  WindowDouble japanese(0, "AUTODETECT-JP");
  ReaderDouble reader(TEXT, Corpus("ja.shift-jis.txt"));
  // Nothing but the window differs between this choice and the next, so the result comes from its
  // detection mode.
  EXPECT_EQ(Chosen(reader, &japanese), "shift_jis");
  // Under no mode the same bytes are left to the fallback.
  EXPECT_EQ(Chosen(reader), "iso-8859-1");
}

TEST_F(CharsetDecodingTest, DetectionRunsUntilStopped) {
  struct Case {
    const char* name;
    const char* corpus;
    const char* url_charset;
    const char* window_forced;
    const char* detected;  // null: detection stopped at once
  };
  const Case cases[] = {
      {"nothing known", "ru.koi8-u.txt", "", "AUTODETECT-RU", "koi8-u"},
      // The generic mode names no charset either.
      {"the generic mode", "ru.utf-8.txt", "", "AUTODETECT", "utf-8"},
      {"the URL has a charset", "ru.koi8-u.txt", "koi8-r", "AUTODETECT-RU", nullptr},
      {"a charset is forced", "ru.koi8-u.txt", "", "koi8-r", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Chunks of 100 bytes feed the detection in steps, as a document arriving slowly would.
    ReaderDouble reader(TEXT, Corpus(c.corpus), 100);
    reader.texts_[UrlText::CHARSET] = c.url_charset;
    WindowDouble window(0, c.window_forced);
    CharsetDataDecoder stage(&reader, &window);
    ASSERT_EQ(stage.AllocateBuffer(), STATUS_OK);
    // Pulled only to run the data through the detection; the text itself does not matter here.
    ReadAll(stage, reader);
    if (c.detected) {
      ASSERT_NE(stage.GetDetectedCharset(), nullptr);
      EXPECT_STREQ(stage.GetDetectedCharset(), c.detected);
      stage.StopDetection();
    }
    // Holds for all rows: either detection never stayed on, or StopDetection has just ended it and
    // its answer is gone.
    EXPECT_EQ(stage.GetDetectedCharset(), nullptr);
  }
}

TEST_F(CharsetDecodingTest, TheMakerGivesAStageWithItsBuffer) {
  ReaderDouble reader(TEXT, "abc");
  Own<Data_Decoder> stage = MakeCharsetDataDecoder(&reader, nullptr);
  ASSERT_NE(stage, nullptr);
  EXPECT_TRUE(stage->IsA("data_decoder"));
  uint8_t out[16];
  bool reached = false;
  bool more = false;
  // This way of reading gives nothing and must leave the reader alone, as the next call still gets
  // all three letters, 6 bytes of UTF-16.
  EXPECT_EQ(stage->ReadFromStream(out, sizeof out, nullptr, &reached), 0u);
  EXPECT_EQ(stage->Read(out, sizeof out, &reader, &reached, &more), 6u);
  EXPECT_EQ(Utf16(out, 6), u"abc");

  // Without its buffer a stage reads nothing.
  CharsetDataDecoder bare(&reader, nullptr);
  EXPECT_EQ(bare.Read(out, sizeof out, &reader, &reached, &more), 0u);
  EXPECT_EQ(bare.GetCharset(), nullptr);
}

}  // namespace
