// StyleTokenizer: cuts the text of a StyleSourceBuffer into the tokens of
// the CSS grammar (css_token_codes.h; a single character is its own code).
// Tokens copy no text: each reports its span in the value record, and
// numbers their value. Besides the style sheet parser, the colour parser and
// the page saver drive it directly. Core thread only; it never fails.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/style/parser/style_source_buffer.h"

// What a token reports. Every token gives the span it consumed, offsets from
// the start of the whole input, but for the narrower spans of strings and
// URLs (inside the quotes), hashes and at-keywords (after the "#" or "@").
// A unicode range gives its first code point as start and its last as
// length.
struct StyleTokenValue {
  int32_t start;
  int32_t length;
  union {
    float number;     // dimensions, percentages, numbers with a fraction
    int32_t integer;  // CSS_TOKEN_INTEGER, CSS_TOKEN_NTH_N
  };
};

// End flags: what the end of the input cut short.
inline constexpr uint8_t CSS_END_IN_STRING = 1;
inline constexpr uint8_t CSS_END_IN_FUNCTION = 2;
inline constexpr uint8_t CSS_END_IN_BLOCK = 4;

class StyleTokenizer {
 public:
  static constexpr int32_t BRACKET_STACK = 8;
  static constexpr int32_t NUMBER_TEXT = 31;

  explicit StyleTokenizer(StyleSourceBuffer* source) noexcept;
  StyleTokenizer(const StyleTokenizer&) = delete;
  StyleTokenizer& operator=(const StyleTokenizer&) = delete;
  virtual ~StyleTokenizer() = default;

  // The record the next tokens fill; null reports nothing.
  void SetTokenValue(StyleTokenValue* value) noexcept { value_ = value; }
  // The next token code. At the end a pending function gets ")" and each
  // open block "}", then CSS_TOKEN_EOF comes once, then 0 on every call.
  int32_t NextToken() noexcept;

  // Error recovery: the bracket depth at which skipping stops, one less when
  // the innermost stored bracket is the given unit.
  void BeginRecovery(uni_char closer) noexcept;
  // Reads on from the token to the recovery point; the token that stopped
  // there with stop_at_semicolon, else the one that left the level or 0.
  int32_t SkipToRecoveryPoint(int32_t token, bool stop_at_semicolon) noexcept;
  // The current line up to the cursor, at most max units of it, for error
  // messages; null when out of memory.
  uni_char* GetLineText(int32_t max) const noexcept;

  int32_t CopyText(uni_char* out, int32_t start, int32_t length, bool decode) const noexcept {
    return source_->CopyText(out, start, length, decode);
  }

  StyleSourceBuffer* Source() const noexcept { return source_; }
  bool MediaMode() const noexcept { return media_mode_; }
  // The media-query start codes parse with media mode on.
  void SetMediaMode(bool on) noexcept { media_mode_ = on; }
  bool NthMode() const noexcept { return nth_mode_; }
  int32_t BracketDepth() const noexcept { return bracket_depth_; }
  int32_t Line() const noexcept { return line_; }
  int32_t LineStart() const noexcept { return line_start_; }
  uint8_t EndFlags() const noexcept { return end_flags_; }
  // An at-rule or declaration the end cut short: the end marker comes once
  // more for the rule around it.
  void RepeatEndMarker() noexcept {
    end_flags_ |= 8;
    end_sent_ = false;
  }

 private:
  int32_t Finish(int32_t code, int32_t start) noexcept;
  int32_t EndOfInput() noexcept;
  void SkipComment() noexcept;
  void SkipWhiteSpace() noexcept;
  bool IsEscapeAt(int32_t n) const noexcept;
  bool MatchWord(const char* lower) const noexcept;
  bool MatchWholeWord(const char* lower) const noexcept;
  void ConsumeEscape() noexcept;
  void ConsumeName() noexcept;
  int32_t ScanUnicodeRange(int32_t start) noexcept;
  // A url( token from the cursor, or the cursor restored.
  bool ScanUrl() noexcept;
  int32_t LookupFunction(int32_t start) noexcept;
  int32_t ScanString(int32_t* span_start, int32_t* span_length) noexcept;
  int32_t ScanDimension(int32_t start) noexcept;
  int32_t ScanCharacter(int32_t start) noexcept;
  void Open(uni_char c) noexcept;
  void Close(uni_char c) noexcept;

  StyleTokenValue* value_ = nullptr;
  bool media_mode_ = false;
  bool end_sent_ = false;
  bool in_function_ = false;
  bool nth_mode_ = false;
  int32_t bracket_depth_ = 0;
  int32_t recovery_depth_ = 0;
  StyleSourceBuffer* source_;
  uni_char brackets_[BRACKET_STACK] = {};
  int32_t line_ = 1;
  int32_t line_start_ = 0;
  uint8_t end_flags_ = 0;
};
