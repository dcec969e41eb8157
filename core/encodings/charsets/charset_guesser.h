// CharsetGuesser: the charset of a document that came without a trustworthy
// one, from what its first bytes declare (the sniffers) or from how well
// they fit each candidate (Feed, then Guess).
#pragma once

#include <cstddef>
#include <cstdint>

// What the guesser asks of the window a document is shown in.
class CharsetGuesserWindow {
 public:
  virtual ~CharsetGuesserWindow() = default;
  // The window's forced charset setting (an autodetection name, a charset
  // or empty); may be null.
  virtual const char* ForcedCharsetSetting() const = 0;
};

class CharsetGuesser {
 public:
  enum Mode : int32_t {
    MODE_NONE = 0,
    MODE_JAPANESE = 1,
    MODE_CHINESE = 2,
    MODE_CHINESE_SIMPLIFIED = 3,
    MODE_CHINESE_TRADITIONAL = 4,
    MODE_KOREAN = 5,
    MODE_CYRILLIC = 6,
    MODE_GENERIC = 7,
  };

  // The setting is the window's when a window is given, else the given
  // text, else "Force Encoding". host and language may be null.
  CharsetGuesser(const char* host, const CharsetGuesserWindow* window, const char* setting, const char* language,
                 int32_t minimum_utf8_sequences, bool utf7_allowed);

  // Does nothing once a charset is decided.
  void Feed(const uint8_t* bytes, size_t length);
  // A canonical name (static) or null.
  const char* Guess() const;
  int32_t CurrentMode() const { return mode_; }

  static int32_t ModeFromName(const char* text);
  // "" for 0; the Chinese modes all give "AUTODETECT-ZH".
  static const char* NameOfMode(int32_t mode);
  static int32_t ModeOfScriptFamily(int32_t family);

  // The sniffers answer with a static name or with text in the shared
  // scratch bytes (buffer 0), valid until its next use; null for no answer
  // and when no scratch buffers are installed.
  static const char* CharsetFromBom(const uint8_t* bytes, size_t length, bool utf7_allowed);
  static const char* CharsetFromXmlDeclaration(const uint8_t* bytes, size_t length, bool utf7_allowed);
  static const char* CharsetFromHtmlMeta(const uint8_t* bytes, size_t length, bool utf7_allowed);
  static const char* CharsetFromCssCharset(const uint8_t* bytes, size_t length, bool utf7_allowed);
  static const char* CharsetFromCharsetLine(const uint8_t* bytes, size_t length, bool utf7_allowed);
  // True while more bytes could change what the sniffers answer: fewer than
  // the eight a UTF-32 pattern needs when the bytes could begin a byte-order
  // mark or a wide pattern, or (xml_declaration) the start of an XML
  // declaration whose "?>" has not come. At the end of the data the
  // caller decides whatever this says.
  static bool SniffNeedsMore(const uint8_t* bytes, size_t length, bool xml_declaration);
  // ASCII text in a wide form: expected is the first character, 0 for any
  // non-zero one.
  static const char* UtfPattern(const uint8_t* bytes, size_t length, uint8_t expected);

 private:
  static constexpr int32_t RULED_OUT = -100;
  static constexpr int32_t FLAG_BIG5_RUN = 1;
  static constexpr int32_t FLAG_EUC_RUN = 2;
  static constexpr int32_t FLAG_SJIS_RUN = 4;

  void FeedBom(uint8_t b);
  void FeedIso2022(uint8_t b);
  void FeedBig5(uint8_t b);
  void FeedHz(uint8_t b);
  void FeedShiftJis(uint8_t b);
  void FeedEuc(uint8_t b);
  void FeedCyrillic(uint8_t b);
  void FeedUtf8(uint8_t b);
  void EucPair();
  void EucError();
  void EucRunExtend();
  void GbkOnlyPair();
  void EndWord();

  int32_t mode_ = MODE_NONE;

  int32_t big5_score_ = 0;
  int32_t big5_penalty_ = -1000;
  int32_t big5_run_ = 0;
  int32_t big5_state_ = 0;

  int32_t hz_count_ = 0;
  int32_t hz_state_ = 0;

  int32_t sjis_errors_ = 0;
  int32_t sjis_pairs_ = 0;
  int32_t sjis_run_ = 0;
  int32_t sjis_katakana_ = 0;
  int32_t sjis_state_ = 0;

  int32_t euc_errors_ = 0;
  int32_t euc_weight_ = 1;
  int32_t euc_pairs_ = 0;
  int32_t euc_run_ = 0;
  int32_t euc_state_ = 0;

  int32_t gbk_pairs_ = 0;
  int32_t euctw_forms_ = 0;
  int32_t gb18030_forms_ = 0;

  // iso-8859-5, koi8, windows-1251, ibm866.
  int32_t cyrillic_votes_[4] = {};
  int32_t c1_bytes_ = 0;
  int32_t word_length_ = 0;
  // Bits 0-3 single-letter word, bits 4-7 capitalised word, per charset.
  uint8_t letter_flags_ = 0;

  int32_t utf8_remaining_ = 0;
  int32_t utf8_sequences_ = 0;
  int32_t utf8_invalid_ = 0;
  int32_t utf8_minimum_;

  const char* decided_ = nullptr;
  bool utf7_allowed_;
  // Bytes of the start seen while a byte-order mark may still come; -1 once
  // none can.
  int32_t bom_state_ = 0;
  uint8_t bom_bytes_[5] = {};
  // -1 once no escape can decide any more.
  int32_t iso_state_ = 0;
  int32_t flags_ = 0;
};
