/*
 * Finds the charset of a text, either by statistics over streamed bytes or by reading a name the
 * text states about itself. The constructor turns settings, language and host into a mode, and
 * Feed hands each byte to the detectors that mode calls for. Their state and counters live in the
 * object, so input may be split between calls at any point. A byte-order mark or a telling escape
 * sets decided_ and ends the feeding; otherwise Guess weighs the counters. The static CharsetFrom
 * functions use none of that state and look for a byte-order mark before any markup.
 */
#include "core/encodings/charsets/charset_guesser.h"

#include <cstring>

#include "core/base/memory/scratch_buffers.h"
#include "core/encodings/charsets/charset_registry.h"
#include "core/encodings/charsets/script_families.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"

namespace {

constexpr uint8_t ESC = 0x1B;

bool In(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }
bool IsDigit(uint8_t b) { return In(b, '0', '9'); }
bool IsSpace(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }
uint8_t Upper(uint8_t b) { return In(b, 'a', 'z') ? static_cast<uint8_t>(b - 'a' + 'A') : b; }

// Whether the bytes at p (n of them left) begin with word, ASCII case ignored.
bool StartsWithNoCase(const uint8_t* p, size_t n, const char* word) {
  const size_t length = strlen(word);
  if (n < length) return false;
  for (size_t i = 0; i < length; ++i) {
    // Only the text is folded to capitals, so word must be given in upper case or its letters
    // cannot match.
    if (Upper(p[i]) != static_cast<uint8_t>(word[i])) return false;
  }
  return true;
}

// The text copied to the shared scratch bytes, cut at a zero byte and to
// what they hold; null when empty or without scratch buffers.
const char* ToScratch(const uint8_t* text, size_t length) {
  CoreScratchBuffers* scratch = CoreScratchBuffers::Shared();
  if (length > CoreScratchBuffers::BYTE_BUFFER_SIZE - 1) length = CoreScratchBuffers::BYTE_BUFFER_SIZE - 1;
  if (const void* zero = memchr(text, 0, length)) length = static_cast<const uint8_t*>(zero) - text;
  if (!scratch || length == 0) return nullptr;
  // Each result occupies the same buffer 0, so the next call overwrites the previous name; a
  // caller that keeps one must copy it first.
  char* out = scratch->ByteBuffer(0);
  memcpy(out, text, length);
  out[length] = 0;
  return out;
}

bool IsWideUnicodeName(const char* name) {
  const size_t n = strlen(name);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
  return StartsWithNoCase(p, n, "UTF-16") || StartsWithNoCase(p, n, "UTF-32");
}

// The byte-order mark (or UTF-7 signature) the start begins with; when
// none, still_possible says whether more bytes could make one.
const char* BomOfStart(const uint8_t* p, size_t n, bool utf7_allowed, bool* still_possible) {
  struct Mark {
    const char* bytes;
    size_t length;
    const char* name;
  };
  static constexpr Mark MARKS[] = {
      {"\xFE\xFF", 2, "utf-16be"},
      {"\x00\x00\xFE\xFF", 4, "utf-32be"},
      {"\xEF\xBB\xBF", 3, "utf-8"},
      {"+/v8-", 5, "utf-7"},
  };
  *still_possible = false;
  // FF FE: UTF-16LE unless the two zeros of UTF-32LE follow.
  if (n >= 1 && p[0] == 0xFF) {
    // A lone FF, and likewise FF FE or FF FE 00, is a prefix of more than one outcome or of an
    // unfinished mark, so the answer waits for another byte.
    if (n == 1) return *still_possible = true, nullptr;
    if (p[1] != 0xFE) return nullptr;
    if (n == 2) return *still_possible = true, nullptr;
    if (p[2] != 0) return "utf-16le";
    if (n == 3) return *still_possible = true, nullptr;
    return p[3] != 0 ? "utf-16le" : "utf-32le";
  }
  for (const Mark& mark : MARKS) {
    if (!utf7_allowed && strcmp(mark.name, "utf-7") == 0) continue;
    // Compares only what has arrived: EF BB matches two bytes of the three-byte mark and reports
    // still_possible, while EF 41 matches nothing.
    const size_t common = n < mark.length ? n : mark.length;
    if (memcmp(p, mark.bytes, common) != 0) continue;
    if (common == mark.length) return mark.name;
    *still_possible = true;
  }
  return nullptr;
}

}  // namespace

CharsetGuesser::CharsetGuesser(const char* host, const CharsetGuesserWindow* window, const char* setting,
                               const char* language, int32_t minimum_utf8_sequences, bool utf7_allowed)
    : utf8_minimum_(minimum_utf8_sequences), utf7_allowed_(utf7_allowed) {
  // The sources are ranked, not merged: a window hides the setting argument, and either one hides
  // the display preference, even when its text names no mode.
  if (window) {
    mode_ = ModeFromName(window->ForcedCharsetSetting());
  } else if (setting) {
    mode_ = ModeFromName(setting);
  } else if (const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY)) {
    // Only an ASCII start can name a mode.
    const uni_char* value = display->StringValue(DisplayPrefGroup::FORCE_ENCODING);
    // A longer preference is cut to 15 characters. The longest mode name has 13, so a cut value
    // still fails the length test in ModeFromName.
    char narrow[16] = {};
    for (size_t i = 0; value && i + 1 < sizeof narrow && value[i] && value[i] < 0x80; ++i) {
      narrow[i] = static_cast<char>(value[i]);
    }
    mode_ = ModeFromName(narrow);
  }
  if (mode_ == MODE_NONE && language) mode_ = ModeOfScriptFamily(LanguageToScriptFamily(language));
  if (host) {
    const size_t length = strlen(host);
    // Accepts hosts that end in a dot and two characters, such as "example.jp", and passes on
    // "jp". Longer endings say nothing about the script.
    if (length > 3 && host[length - 3] == '.') {
      const int32_t domain_mode = ModeOfScriptFamily(DomainToScriptFamily(host + length - 2));
      // The domain fills in a missing mode or narrows general Chinese to one of its two forms; it
      // does not override any other mode already chosen.
      if (mode_ == MODE_NONE ||
          (mode_ == MODE_CHINESE && (domain_mode == MODE_CHINESE_SIMPLIFIED || domain_mode == MODE_CHINESE_TRADITIONAL))) {
        mode_ = domain_mode;
      }
    }
  }
  // Both narrow Chinese modes are folded into MODE_CHINESE, the one value Feed and Guess test. The
  // preference survives as weights: for simplified text a bad Big5 pair drops the score to -5000,
  // and for traditional text each full EUC error counts 100.
  if (mode_ == MODE_CHINESE_SIMPLIFIED) {
    big5_penalty_ = -5000;
    mode_ = MODE_CHINESE;
  } else if (mode_ == MODE_CHINESE_TRADITIONAL) {
    euc_weight_ = 100;
    big5_penalty_ = -100;
    mode_ = MODE_CHINESE;
  }
}

int32_t CharsetGuesser::ModeFromName(const char* text) {
  if (!text) return MODE_NONE;
  const size_t n = strlen(text);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  if (!StartsWithNoCase(p, n, "AUTODETECT")) return MODE_NONE;
  // The length separates the two forms: 10 is the bare word, 13 is the word, a hyphen and a
  // two-letter code, so "autodetect-ru" gives MODE_CYRILLIC and "AUTODETECT-RUS" gives MODE_NONE.
  if (n == 10) return MODE_GENERIC;
  if (n != 13 || p[10] != '-') return MODE_NONE;
  static constexpr struct {
    const char* code;
    int32_t mode;
  } CODES[] = {{"JP", MODE_JAPANESE}, {"ZH", MODE_CHINESE}, {"KO", MODE_KOREAN}, {"RU", MODE_CYRILLIC}};
  for (const auto& code : CODES) {
    if (StartsWithNoCase(p + 11, 2, code.code)) return code.mode;
  }
  return MODE_NONE;
}

// The three Chinese modes share one name, so a trip through NameOfMode and ModeFromName loses the
// simplified or traditional preference. A mode without a name gives an empty string, not null.
const char* CharsetGuesser::NameOfMode(int32_t mode) {
  switch (mode) {
    case MODE_JAPANESE: return "AUTODETECT-JP";
    case MODE_CHINESE:
    case MODE_CHINESE_SIMPLIFIED:
    case MODE_CHINESE_TRADITIONAL: return "AUTODETECT-ZH";
    case MODE_KOREAN: return "AUTODETECT-KO";
    case MODE_CYRILLIC: return "AUTODETECT-RU";
    case MODE_GENERIC: return "AUTODETECT";
    default: return "";
  }
}

int32_t CharsetGuesser::ModeOfScriptFamily(int32_t family) {
  switch (family) {
    case SCRIPT_FAMILY_CYRILLIC: return MODE_CYRILLIC;
    case SCRIPT_FAMILY_CHINESE_SIMPLIFIED: return MODE_CHINESE_SIMPLIFIED;
    case SCRIPT_FAMILY_CHINESE_TRADITIONAL: return MODE_CHINESE_TRADITIONAL;
    case SCRIPT_FAMILY_CHINESE: return MODE_CHINESE;
    case SCRIPT_FAMILY_JAPANESE: return MODE_JAPANESE;
    case SCRIPT_FAMILY_KOREAN: return MODE_KOREAN;
    default: return MODE_NONE;
  }
}

void CharsetGuesser::Feed(const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length && !decided_; ++i) {
    const uint8_t b = bytes[i];
    // The mark and escape detectors run first in every mode because they can settle the charset
    // alone; the rest only collect evidence for Guess. In generic mode UTF-8 is the sole counter
    // kept.
    FeedBom(b);
    if (decided_) return;
    FeedIso2022(b);
    if (decided_) return;
    if (mode_ == MODE_CHINESE) {
      FeedBig5(b);
      FeedHz(b);
    }
    if (mode_ == MODE_JAPANESE) FeedShiftJis(b);
    if (mode_ == MODE_JAPANESE || mode_ == MODE_CHINESE || mode_ == MODE_KOREAN) FeedEuc(b);
    if (mode_ == MODE_CYRILLIC) FeedCyrillic(b);
    FeedUtf8(b);
  }
}

void CharsetGuesser::FeedBom(uint8_t b) {
  if (bom_state_ < 0) return;
  // bom_state_ is the number of bytes collected so far, and -1 once no mark can match, after which
  // this detector ignores the rest. FF FE 41 is decided on the third byte as utf-16le.
  bom_bytes_[bom_state_++] = b;
  bool still_possible = false;
  const char* name = BomOfStart(bom_bytes_, static_cast<size_t>(bom_state_), utf7_allowed_, &still_possible);
  if (name) {
    decided_ = name;
  } else if (!still_possible || bom_state_ == static_cast<int32_t>(sizeof bom_bytes_)) {
    bom_state_ = -1;
  }
}

void CharsetGuesser::FeedIso2022(uint8_t b) {
  // States: 0 text, 1 ESC, 2 ESC (, 3 ESC $, 4 ESC $ (, 5 ESC $ ), 6 ESC $ *.
  switch (iso_state_) {
    case -1: return;
    case 0:
      // Only the first escape sequence counts: it either decides or turns this detector off for
      // good, and so does a byte of 0x80 or above in plain text.
      if (b == ESC) iso_state_ = 1;
      else if (b >= 0x80) iso_state_ = -1;
      return;
    case 1:
      iso_state_ = b == '(' ? 2 : b == '$' ? 3 : -1;
      return;
    case 2:
      if (b == 'B' || b == 'J') decided_ = "iso-2022-jp";
      break;
    case 3:
      // ESC $ B and ESC $ @ are complete here, while ( ) and * need one more byte, whose value
      // tells the Japanese, Chinese and Korean variants apart.
      if (b == 'B' || b == '@') {
        decided_ = "iso-2022-jp";
      } else if (b == '(' || b == ')' || b == '*') {
        iso_state_ = b == '(' ? 4 : b == ')' ? 5 : 6;
        return;
      }
      break;
    case 4:
      if (b == 'D') decided_ = "iso-2022-jp-1";
      break;
    case 5:
      if (b == 'A' || b == 'G') decided_ = "iso-2022-cn";
      else if (b == 'C') decided_ = "iso-2022-kr";
      break;
    case 6:
      if (b == 'H') decided_ = "iso-2022-cn";
      break;
  }
  // A complete escape decides; anything else is a bad one.
  iso_state_ = -1;
}

void CharsetGuesser::FeedBig5(uint8_t b) {
  if (big5_state_ == 0) {
    // Any byte outside the lead range, ASCII included, ends the run but leaves the score alone.
    if (In(b, 0xA1, 0xFE)) big5_state_ = 1;
    else big5_run_ = 0;
    return;
  }
  big5_state_ = 0;
  // A trail in A1..FE is accepted without scoring, since FeedEuc counts the same two bytes as an
  // EUC pair. Five pairs with a trail in 40..7E and no break between them set the run flag, which
  // a later error does not clear although it resets the score.
  if (In(b, 0x40, 0x7E)) {
    ++big5_score_;
    if (++big5_run_ > 4) flags_ |= FLAG_BIG5_RUN;
  } else if (!In(b, 0xA1, 0xFE)) {
    big5_score_ = big5_penalty_;
    big5_run_ = 0;
  }
}

void CharsetGuesser::FeedHz(uint8_t b) {
  // States: 0 outside, 1 outside after "~", 2 in a GB segment, 3 in a
  // segment after "~", 4 and 5 after "~" CR and "~" LF, where an LF and a
  // CR are absorbed.
  if (hz_count_ == RULED_OUT) return;
  // A byte that is not the other half of the line break is not lost: the state is already 2, so
  // the switch below handles it as segment content.
  if (hz_state_ == 4 || hz_state_ == 5) {
    const uint8_t absorbed = hz_state_ == 4 ? '\n' : '\r';
    hz_state_ = 2;
    if (b == absorbed) return;
  }
  switch (hz_state_) {
    case 0:
      if (b >= 0x80) hz_count_ = RULED_OUT;
      else if (b == '~') hz_state_ = 1;
      return;
    case 1:
      if (b == '~') hz_state_ = 0;
      else if (b == '{') hz_state_ = 2;
      else hz_count_ = RULED_OUT;
      return;
    case 2:
      if (b >= 0x80) hz_count_ = RULED_OUT;
      else if (b == '~') hz_state_ = 3;
      return;
    case 3:
      // A segment counts when it closes, so "~{VPND~}" raises hz_count_ by one. Any other
      // unexpected byte after "~" rules HZ out for the rest of the input.
      if (b == '}') {
        ++hz_count_;
        hz_state_ = 0;
      } else if (b == '\r') {
        hz_state_ = 4;
      } else if (b == '\n') {
        hz_state_ = 5;
      } else {
        hz_count_ = RULED_OUT;
      }
      return;
  }
}

void CharsetGuesser::FeedShiftJis(uint8_t b) {
  if (sjis_state_ == 0) {
    if (In(b, 0x81, 0x9F) || In(b, 0xE0, 0xEE) || In(b, 0xFA, 0xFC)) {
      sjis_state_ = 1;
    } else {
      // A single-byte katakana is counted apart from pairs because EUC-JP text read as Shift_JIS
      // yields many of them; Guess compares the two counts.
      if (In(b, 0xA1, 0xDF)) ++sjis_katakana_;
      sjis_run_ = 0;
    }
    return;
  }
  sjis_state_ = 0;
  // The second byte is consumed whether or not it fits, so a bad one is an error and is not tried
  // again as a lead byte.
  if (In(b, 0x40, 0x7E) || In(b, 0x80, 0xFC)) {
    ++sjis_pairs_;
    if (++sjis_run_ > 4) flags_ |= FLAG_SJIS_RUN;
  } else {
    ++sjis_errors_;
    sjis_run_ = 0;
  }
}

// Errors are added up in units of euc_weight_, so a raised weight makes every comparison of
// euc_errors_ with a pair count stricter.
void CharsetGuesser::EucError() { euc_errors_ += euc_weight_; }

void CharsetGuesser::EucRunExtend() {
  if (++euc_run_ > 4) flags_ |= FLAG_EUC_RUN;
}

void CharsetGuesser::EucPair() {
  ++euc_pairs_;
  EucRunExtend();
}

void CharsetGuesser::GbkOnlyPair() {
  // RULED_OUT is a marker, not a count, and must not be incremented; once set, it has to stay.
  if (gbk_pairs_ != RULED_OUT) ++gbk_pairs_;
}

void CharsetGuesser::FeedEuc(uint8_t b) {
  const bool chinese = mode_ == MODE_CHINESE;
  // States: 0 outside, 1 after 8F in Japanese, 2 after a lead A1..FE, 3 after a lead 81..A0 other
  // than 8E, 4 after 8E in Chinese, 5 and 6 after its second and third bytes, 7 and 8 after the
  // second and third bytes of a four-byte GB18030 form, 9 after 8E in Japanese.
  const int32_t state = euc_state_;
  // Cleared in advance, so a branch sets the state only when the sequence goes on; one that sets
  // nothing has ended it.
  euc_state_ = 0;
  switch (state) {
    case 0:
      if (In(b, 0xA1, 0xFE)) {
        euc_state_ = 2;
      } else if (!chinese) {
        if (mode_ == MODE_JAPANESE && b == 0x8E) euc_state_ = 9;
        else if (mode_ == MODE_JAPANESE && b == 0x8F) euc_state_ = 1;
        else euc_run_ = 0;
      } else if (b <= 0x80 || b == 0xFF) {
        euc_run_ = 0;
      } else {
        euc_state_ = b == 0x8E ? 4 : 3;
      }
      return;
    case 1:
      if (In(b, 0xA1, 0xFE)) {
        euc_state_ = 2;
      } else {
        EucError();
        euc_run_ = 0;
      }
      return;
    case 2:
      if (In(b, 0xA1, 0xFE)) {
        EucPair();
      } else if (chinese && (In(b, 0x40, 0x7E) || In(b, 0x80, 0xA0))) {
        // In Chinese such a trail is valid GBK though not EUC, so it costs a fraction of an error:
        // 100 / 64 gives 1 at the traditional weight, against 100 for a real one.
        euc_errors_ += euc_weight_ / 64;
      } else if (chinese && IsDigit(b)) {
        euc_state_ = 7;
      } else {
        EucError();
        euc_run_ = 0;
      }
      return;
    case 3:
      if (In(b, 0x40, 0x7E) || In(b, 0x80, 0xFE)) GbkOnlyPair();
      else if (IsDigit(b)) euc_state_ = 7;
      else EucError();
      return;
    case 4:
      if (In(b, 0xA1, 0xB0)) {
        euc_state_ = 5;
      } else if (In(b, 0x40, 0x7E) || In(b, 0x80, 0xFE)) {
        euctw_forms_ = RULED_OUT;
        GbkOnlyPair();
      } else if (IsDigit(b)) {
        euc_state_ = 7;
      } else {
        EucError();
      }
      return;
    case 5:
      if (In(b, 0xA1, 0xFE)) {
        euc_state_ = 6;
      } else {
        // The first two bytes turn out to be a GBK pair of their own. The current byte may then
        // lead the next pair, hence the move to state 3 instead of dropping it.
        euctw_forms_ = RULED_OUT;
        GbkOnlyPair();
        if (In(b, 0x81, 0xA0)) euc_state_ = 3;
      }
      return;
    case 6:
      if (In(b, 0xA1, 0xFE)) {
        // Four bytes such as 8E A2 A1 A1 fit both EUC-TW and GBK, so both counters rise together.
        // Guess separates them by whether GBK pairs were also seen elsewhere.
        ++euc_pairs_;
        GbkOnlyPair();
        if (euctw_forms_ != RULED_OUT) ++euctw_forms_;
      } else if (In(b, 0x40, 0x7E) || In(b, 0x80, 0xA0)) {
        euctw_forms_ = RULED_OUT;
        GbkOnlyPair();
      } else {
        euctw_forms_ = RULED_OUT;
        gbk_pairs_ = RULED_OUT;
      }
      return;
    case 7:
      if (In(b, 0x81, 0xFE)) {
        euc_state_ = 8;
      } else {
        // One broken four-byte form cancels ten good ones, so stray digits after a lead byte
        // rarely make the text look like GB18030.
        gb18030_forms_ -= 10;
        euc_run_ = 0;
      }
      return;
    case 8:
      if (IsDigit(b)) {
        ++gb18030_forms_;
        EucRunExtend();
      } else {
        gb18030_forms_ -= 10;
        euc_run_ = 0;
      }
      return;
    case 9:
      if (!In(b, 0xA1, 0xDF)) EucError();
      return;
  }
}

void CharsetGuesser::EndWord() {
  // Bits 0 to 3 of letter_flags_ mark one-letter words per charset, and bits 4 to 7 mark a capital
  // followed by lower case. A word votes once, for the lowest charset index still marked.
  const int32_t shift = word_length_ == 1 ? 0 : 4;
  for (int i = 0; i < 4; ++i) {
    if (letter_flags_ & (1u << (shift + i))) {
      ++cyrillic_votes_[i];
      break;
    }
  }
  word_length_ = 0;
  letter_flags_ = 0;
}

void CharsetGuesser::FeedCyrillic(uint8_t b) {
  // Per charset: its lower-case а, и, о, its capitals, its lower case.
  static constexpr uint8_t SINGLE[4][3] = {
      {0xD0, 0xD8, 0xDE}, {0xC1, 0xC9, 0xCF}, {0xE0, 0xE8, 0xEE}, {0xA0, 0xA8, 0xAE}};
  static constexpr uint8_t CAPITAL[4][2] = {{0xB0, 0xCF}, {0xE0, 0xFF}, {0xC0, 0xDF}, {0x80, 0x9F}};
  auto lower = [](int charset, uint8_t c) {
    switch (charset) {
      case 0: return In(c, 0xD0, 0xEF);
      case 1: return In(c, 0xC0, 0xDF);
      case 2: return In(c, 0xE0, 0xFF);
      default: return In(c, 0xA0, 0xAF) || In(c, 0xE0, 0xF7);
    }
  };
  // These bytes are counted because Guess refuses iso-8859-5 if even one occurred.
  if (In(b, 0x80, 0x9F)) ++c1_bytes_;
  const bool letter = In(b, 'A', 'Z') || In(b, 'a', 'z') || b >= 0x80;
  if (!letter) {
    if (word_length_ > 0) EndWord();
    return;
  }
  if (word_length_ == 0) {
    for (int i = 0; i < 4; ++i) {
      if (b == SINGLE[i][0] || b == SINGLE[i][1] || b == SINGLE[i][2]) letter_flags_ |= 1u << i;
      if (In(b, CAPITAL[i][0], CAPITAL[i][1])) letter_flags_ |= 1u << (4 + i);
    }
    word_length_ = 1;
    return;
  }
  // Each later letter strikes out the charsets in which it is not lower case. For CF F0 E8,
  // indexes 0 and 2 start as capitals, F0 removes 0, and the vote goes to index 2, windows-1251.
  for (int i = 0; i < 4; ++i) {
    if (!lower(i, b)) letter_flags_ &= static_cast<uint8_t>(~(1u << (4 + i)));
  }
  // The value 2 stands for two or more letters; EndWord needs only the difference from one.
  word_length_ = 2;
}

void CharsetGuesser::FeedUtf8(uint8_t b) {
  // E3 81 82 sets two remaining bytes and counts one sequence when the last arrives. A byte that
  // breaks a sequence is not examined as a new lead, which changes nothing for Guess, as a single
  // invalid byte already excludes UTF-8.
  if (utf8_remaining_ > 0) {
    if (In(b, 0x80, 0xBF)) {
      if (--utf8_remaining_ == 0) ++utf8_sequences_;
    } else {
      ++utf8_invalid_;
      utf8_remaining_ = 0;
    }
    return;
  }
  if (b < 0x80) return;
  if (b <= 0xBF || b >= 0xFE) ++utf8_invalid_;
  else if (b <= 0xDF) utf8_remaining_ = 1;
  else if (b <= 0xEF) utf8_remaining_ = 2;
  else if (b <= 0xF7) utf8_remaining_ = 3;
  else if (b <= 0xFB) utf8_remaining_ = 4;
  else utf8_remaining_ = 5;
}

// Can be called at any time and changes nothing. The order of the tests is part of the result:
// UTF-8 comes first because well-formed sequences seldom arise by chance, and the multi-byte
// charsets also need the run flag, so scattered pairs do not suffice.
const char* CharsetGuesser::Guess() const {
  if (decided_) return decided_;
  const int32_t sequences = utf8_sequences_;
  const bool clean = utf8_invalid_ == 0;
  const bool euc_run = (flags_ & FLAG_EUC_RUN) != 0;
  switch (mode_) {
    case MODE_JAPANESE:
      if (clean && sequences > 0 && sjis_errors_ < sequences && euc_errors_ < sequences) return "utf-8";
      if (euc_pairs_ > 0 && euc_run &&
          (euc_errors_ < sjis_errors_ || sjis_pairs_ < sjis_katakana_ || euc_errors_ == 0)) {
        return "euc-jp";
      }
      if (sjis_pairs_ > 0 && (flags_ & FLAG_SJIS_RUN) && (sjis_errors_ < euc_errors_ || sjis_errors_ == 0)) {
        return "shift_jis";
      }
      break;
    case MODE_CHINESE:
      // Dividing by the weight turns the error sum back into roughly a number of errors,
      // comparable with the number of sequences.
      if (clean && sequences > 0 && big5_score_ < sequences && euc_errors_ / euc_weight_ < sequences) return "utf-8";
      if (big5_score_ > 0 && (flags_ & FLAG_BIG5_RUN)) return "big5";
      if (hz_count_ > 0) return "hz-gb-2312";
      if (2 * euc_errors_ < euc_pairs_ && euc_run) {
        // With 3 four-byte forms and no other GBK pairs, 3 < 3 fails and the answer is euc-tw; one
        // more GBK pair gives 3 < 4 and the answer becomes gbk or gb18030.
        if (euctw_forms_ < 1 || euctw_forms_ < gbk_pairs_) return gb18030_forms_ < 1 ? "gbk" : "gb18030";
        return "euc-tw";
      }
      break;
    case MODE_KOREAN:
      if (clean && sequences > 0 && euc_errors_ < sequences) return "utf-8";
      if (2 * euc_errors_ < euc_pairs_ && euc_run) return "euc-kr";
      break;
    case MODE_CYRILLIC: {
      if (clean && sequences > 0) return "utf-8";
      const int32_t* v = cyrillic_votes_;
      // A charset needs at least five votes, and ties fall through to the later tests: votes of 0,
      // 6, 6, 0 are not koi8-u, because 6 > 6 fails, but windows-1251.
      if (c1_bytes_ == 0 && v[0] > 4 && v[0] > v[1] && v[0] > v[2] && v[0] > v[3]) return "iso-8859-5";
      if (v[3] > 4 && v[3] > v[2] && v[3] > v[1]) return "ibm866";
      if (v[1] > 4 && v[1] > v[2]) return "koi8-u";
      if (v[2] > 4) return "windows-1251";
      break;
    }
    default: break;
  }
  // The comparison is strict: with a minimum of 0, plain ASCII has zero sequences and still gives
  // null.
  if (clean && sequences > utf8_minimum_) return "utf-8";
  return nullptr;
}

const char* CharsetGuesser::CharsetFromBom(const uint8_t* p, size_t n, bool utf7_allowed) {
  if (n < 2) return nullptr;
  if (n >= 5 && utf7_allowed && memcmp(p, "+/v8-", 5) == 0) return "utf-7";
  // Must come before the two-byte test, since FF FE 00 00 also begins with FF FE. Unlike the
  // streaming detector, this one returns names without a byte order.
  if (n >= 4 && (memcmp(p, "\x00\x00\xFE\xFF", 4) == 0 || memcmp(p, "\xFF\xFE\x00\x00", 4) == 0)) return "utf-32";
  if (n >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0) return "utf-8";
  if ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE)) return "utf-16";
  return nullptr;
}

bool CharsetGuesser::SniffNeedsMore(const uint8_t* p, size_t n, bool xml_declaration) {
  // Short of eight bytes only a byte-order mark or a wide pattern can still
  // change; other text is sniffed from what came first, as it always was.
  if (n < 8 && (p[0] == 0xFF || p[0] == 0xFE || p[0] == 0xEF || p[0] == 0x2B || memchr(p, 0, n))) return true;
  if (!xml_declaration) return false;
  size_t at = 0;
  while (at < n && IsSpace(p[at])) ++at;
  static constexpr char kOpen[] = "<?xml";
  const size_t open = sizeof kOpen - 1;
  // The space after "<?xml" is needed too, so five bytes are still too few. "<?x" asks for more,
  // "<ht" does not, and text of nothing but white space also waits.
  if (n - at <= open) return memcmp(p + at, kOpen, n - at) == 0;
  if (memcmp(p + at, kOpen, open) != 0 || !IsSpace(p[at + open])) return false;
  // Once "?>" has arrived, further bytes cannot change the declaration; until then the caller is
  // asked for more.
  for (size_t i = at + open + 1; i + 1 < n; ++i) {
    if (p[i] == '?' && p[i + 1] == '>') return false;
  }
  return true;
}

const char* CharsetGuesser::UtfPattern(const uint8_t* p, size_t n, uint8_t expected) {
  if (n < 4) return nullptr;
  // An expected value of 0 accepts any non-zero first character. The second character need only be
  // non-zero, so 3C 00 3F 00 gives utf-16le for '<'.
  auto first = [expected](uint8_t b) { return expected ? b == expected : b != 0; };
  if (p[0] == 0 && first(p[1]) && p[2] == 0 && p[3] != 0) return "utf-16be";
  if (first(p[0]) && p[1] == 0 && p[2] != 0 && p[3] == 0) return "utf-16le";
  if (n < 8) return nullptr;
  if (p[0] == 0 && p[1] == 0 && p[2] == 0 && first(p[3]) && p[4] == 0 && p[5] == 0 && p[6] == 0 && p[7] != 0) {
    return "utf-32be";
  }
  if (first(p[0]) && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] != 0 && p[5] == 0 && p[6] == 0 && p[7] == 0) {
    return "utf-32le";
  }
  return nullptr;
}

const char* CharsetGuesser::CharsetFromXmlDeclaration(const uint8_t* p, size_t n, bool utf7_allowed) {
  if (const char* name = CharsetFromBom(p, n, utf7_allowed)) return name;
  if (const char* name = UtfPattern(p, n, '<')) return name;
  if (n <= 17) return nullptr;
  size_t at = 0;
  while (n - at > 17 && IsSpace(p[at])) ++at;
  if (n - at < 6 || memcmp(p + at, "<?xml", 5) != 0 || !IsSpace(p[at + 5])) return nullptr;
  size_t end = at + 6;
  while (end < n && !(p[end] == '?' && end + 1 < n && p[end + 1] == '>')) ++end;
  // The search stops at "?>", or at the end of the bytes if that has not come. The word is matched
  // in lower case only, and an occurrence without "=" after it is passed over.
  for (size_t i = at + 6; i + 8 <= end; ++i) {
    if (memcmp(p + i, "encoding", 8) != 0) continue;
    size_t j = i + 8;
    while (j < end && IsSpace(p[j])) ++j;
    if (j >= end || p[j] != '=') continue;
    ++j;
    while (j < end && IsSpace(p[j])) ++j;
    if (j >= end || (p[j] != '"' && p[j] != '\'')) return nullptr;
    const uint8_t quote = p[j++];
    const size_t start = j;
    while (j < end && p[j] != quote) ++j;
    if (j >= end) return nullptr;
    const char* name = ToScratch(p + start, j - start);
    // The declaration was just read as single bytes, so a claim of UTF-16 or UTF-32 contradicts
    // the text and is dropped.
    if (!name || IsWideUnicodeName(name)) return nullptr;
    return name;
  }
  return nullptr;
}

namespace {

// One META element's attributes from just after "<META" to its ">":
// whether it holds a usable charset and which.
struct MetaScan {
  bool http_equiv = false;
  bool content_type = false;
  bool has_charset = false;
  // Both charset pointers refer into the scanned bytes, have no terminating zero and are valid
  // only together with their lengths.
  const uint8_t* charset = nullptr;
  size_t charset_length = 0;
  const uint8_t* content_charset = nullptr;
  size_t content_charset_length = 0;
};

size_t ToSemicolon(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n && p[i] != ';') ++i;
  return i;
}

// Returns the index after the element's ">" (or n).
size_t ScanMeta(const uint8_t* p, size_t at, size_t n, MetaScan* meta) {
  while (at < n) {
    while (at < n && (IsSpace(p[at]) || p[at] == '/')) ++at;
    if (at >= n) break;
    if (p[at] == '>') return at + 1;
    const size_t name = at;
    while (at < n && !IsSpace(p[at]) && p[at] != '=' && p[at] != '>' && p[at] != '/') ++at;
    const size_t name_length = at - name;
    while (at < n && IsSpace(p[at])) ++at;
    // An attribute without a value is skipped; the loop then goes on with the byte that follows
    // it.
    if (at >= n || p[at] != '=') continue;
    ++at;
    while (at < n && IsSpace(p[at])) ++at;
    size_t value = at;
    size_t value_length;
    // Inside quotes a ">" belongs to the value and does not end the element; a quote left open
    // takes everything up to n.
    if (at < n && (p[at] == '"' || p[at] == '\'')) {
      const uint8_t quote = p[at++];
      value = at;
      while (at < n && p[at] != quote) ++at;
      value_length = at - value;
      if (at < n) ++at;
    } else {
      while (at < n && !IsSpace(p[at]) && p[at] != '>') ++at;
      value_length = at - value;
    }
    const uint8_t* v = p + value;
    if (name_length == 10 && StartsWithNoCase(p + name, name_length, "HTTP-EQUIV")) {
      meta->http_equiv = true;
      meta->content_type = StartsWithNoCase(v, value_length, "CONTENT-TYPE");
    } else if (name_length == 7 && StartsWithNoCase(p + name, name_length, "CONTENT")) {
      if (value_length > 7) {
        // For "text/html; charset=utf-8; x" the charset starts right after the "=" and stops
        // before the next semicolon, giving "utf-8".
        for (size_t i = 0; i + 8 <= value_length; ++i) {
          if (!StartsWithNoCase(v + i, value_length - i, "CHARSET=")) continue;
          meta->content_charset = v + i + 8;
          meta->content_charset_length = ToSemicolon(v + i + 8, value_length - i - 8);
          break;
        }
      }
    } else if (name_length == 7 && StartsWithNoCase(p + name, name_length, "CHARSET")) {
      meta->has_charset = true;
      meta->charset = v;
      meta->charset_length = ToSemicolon(v, value_length);
    }
  }
  return n;
}

}  // namespace

const char* CharsetGuesser::CharsetFromHtmlMeta(const uint8_t* p, size_t n, bool utf7_allowed) {
  if (const char* name = CharsetFromBom(p, n, utf7_allowed)) return name;
  if (const char* name = UtfPattern(p, n, '<')) return name;
  if (n < 10) return nullptr;
  size_t at = 0;
  while (at < n) {
    if (p[at] != '<') {
      ++at;
      continue;
    }
    ++at;
    // The byte after the word must end the tag name, so "<metadata>" is not taken for a META
    // element.
    const bool is_meta = StartsWithNoCase(p + at, n - at, "META") &&
                         (at + 4 == n || IsSpace(p[at + 4]) || p[at + 4] == '/' || p[at + 4] == '>');
    if (!is_meta) {
      while (at < n && p[at] != '>') ++at;
      continue;
    }
    MetaScan meta;
    at = ScanMeta(p, at + 4, n, &meta);
    const uint8_t* value;
    size_t value_length;
    // A content-type element prefers the charset inside CONTENT and falls back to its CHARSET
    // attribute. With any other HTTP-EQUIV, the CHARSET attribute is ignored and the scan moves
    // on.
    if (meta.content_type) {
      value = meta.content_charset ? meta.content_charset : meta.charset;
      value_length = meta.content_charset ? meta.content_charset_length : meta.charset_length;
    } else if (meta.has_charset && !meta.http_equiv) {
      value = meta.charset;
      value_length = meta.charset_length;
    } else {
      continue;
    }
    const char* label = value ? ToScratch(value, value_length) : nullptr;
    const char* name = CharsetRegistry::CanonicalNameOf(label);
    // The first element that qualifies settles the matter: an unusable name returns null without
    // trying later elements or the XML declaration.
    if (!name || IsWideUnicodeName(name)) return nullptr;
    return name;
  }
  return CharsetFromXmlDeclaration(p, n, utf7_allowed);
}

const char* CharsetGuesser::CharsetFromCssCharset(const uint8_t* p, size_t n, bool utf7_allowed) {
  if (const char* name = CharsetFromBom(p, n, utf7_allowed)) return name;
  // A style sheet may begin with any character, hence 0 in place of '<'.
  if (const char* name = UtfPattern(p, n, 0)) return name;
  if (n <= 10 || !StartsWithNoCase(p, n, "@CHARSET")) return nullptr;
  size_t at = 8;
  while (at < n && p[at] != '"' && p[at] != '\'') {
    // A semicolon before any quote ends the rule, so a quoted string further on is not mistaken
    // for the charset.
    if (p[at] == ';') return nullptr;
    ++at;
  }
  if (at >= n) return nullptr;
  const uint8_t quote = p[at++];
  const size_t start = at;
  while (at < n && p[at] != quote) ++at;
  if (at >= n) return nullptr;
  return ToScratch(p + start, at - start);
}

const char* CharsetGuesser::CharsetFromCharsetLine(const uint8_t* p, size_t n, bool utf7_allowed) {
  if (const char* name = CharsetFromBom(p, n, utf7_allowed)) return name;
  if (n < 10) return nullptr;
  for (size_t i = 0; i < n; ++i) {
    // The line must follow a line break, so one at the very start is not matched. With CR LF the
    // CR fails the comparison and the LF then succeeds.
    if (p[i] != '\r' && p[i] != '\n') continue;
    if (!StartsWithNoCase(p + i + 1, n - i - 1, "CHARSET=")) continue;
    // Nine skips the line break and the eight characters of "CHARSET=". The quote is optional, and
    // an empty value comes back from ToScratch as null.
    size_t at = i + 9;
    while (at < n && (p[at] == ' ' || p[at] == '\t')) ++at;
    if (at < n && p[at] == '"') ++at;
    const size_t start = at;
    while (at < n && p[at] != '\r' && p[at] != '\n' && p[at] != '"' && !IsSpace(p[at])) ++at;
    return ToScratch(p + start, at - start);
  }
  return nullptr;
}
