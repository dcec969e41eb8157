/*
 * Cuts the input into CSS tokens, one for each NextToken call. NextToken passes over comments,
 * picks a scan method from the first units at the cursor, and that method moves the source's
 * cursor past the token before the span is recorded, so the length follows from the cursor. What a
 * text means can depend on modes kept between calls: at-words and function names switch them on,
 * and ScanCharacter ends them at a bracket or semicolon. It also keeps the bracket depth that
 * error recovery and the closers made up at the end rely on. BeginRecovery must set the level
 * before SkipToRecoveryPoint reads towards it.
 */
#include "core/style/parser/style_tokenizer.h"

#include <string_view>

#include "core/base/format/uni_integer.h"
#include "core/script/script_number.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_escapes.h"

namespace {

// A hyphen and a digit do not count, so callers test a leading "-" themselves. Every unit from 128
// up counts, surrogates included.
bool IsNameStart(uni_char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 128;
}

bool IsNameUnit(uni_char c) noexcept { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

bool IsDigit(uni_char c) noexcept { return c >= '0' && c <= '9'; }

// Tab (9) is left out, so a string may hold one, while LF, FF, CR and a NUL unit break it off.
bool IsControl(uni_char c) noexcept { return c <= 8 || (c >= 10 && c <= 31) || c == 127; }

uni_char Lower(uni_char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<uni_char>(c + 32) : c; }

// The characters that are their own token codes.
bool IsOwnCode(uni_char c) noexcept {
  // Units not listed, such as "%", "<", "@", "!" and "^", come out of ScanCharacter as
  // CSS_TOKEN_DELIM.
  switch (c) {
    case '#': case '$': case '(': case ')': case '*': case '+': case ',': case '-': case '.': case '/':
    case ':': case ';': case '=': case '>': case '[': case ']': case '{': case '|': case '}': case '~':
      return true;
    default:
      return false;
  }
}

bool Pairs(uni_char open, uni_char close) noexcept {
  return (open == '{' && close == '}') || (open == '(' && close == ')') || (open == '[' && close == ']');
}

struct Unit {
  const char* name;
  int32_t code;
  // Brings a number to the one unit its code stands for: 250ms is reported as 0.25 with
  // CSS_TOKEN_TIME, 2khz as 2000 with CSS_TOKEN_FREQ, and 180deg as about 3.14159 radians.
  double scale;
};

// In the order they are tried; each must be a whole word.
constexpr Unit kUnits[] = {
    {"em", CSS_TOKEN_EMS, 1},   {"ex", CSS_TOKEN_EXS, 1},
    {"px", CSS_TOKEN_PX, 1},    {"cm", CSS_TOKEN_CM, 1},
    {"mm", CSS_TOKEN_MM, 1},    {"in", CSS_TOKEN_IN, 1},
    {"pt", CSS_TOKEN_PT, 1},    {"pc", CSS_TOKEN_PC, 1},
    {"dpi", CSS_TOKEN_DPI, 1},  {"deg", CSS_TOKEN_ANGLE, static_cast<float>(3.14159265358979323846 / 180)},
    {"rad", CSS_TOKEN_ANGLE, 1}, {"grad", CSS_TOKEN_ANGLE, static_cast<float>(3.14159265358979323846 / 200)},
    {"ms", CSS_TOKEN_TIME, 0.001}, {"s", CSS_TOKEN_TIME, 1},
    {"hz", CSS_TOKEN_FREQ, 1},  {"khz", CSS_TOKEN_FREQ, 1000},
    {"%", CSS_TOKEN_PERCENTAGE, 1},
};

}  // namespace

// The source is borrowed and not rewound: reading begins wherever its cursor stands.
StyleTokenizer::StyleTokenizer(StyleSourceBuffer* source) noexcept : source_(source) {}

// Call it only once the token is consumed, since the length is the cursor less start. It also
// clears the number, which shares storage with integer, so callers that report a value or another
// span write it afterwards.
int32_t StyleTokenizer::Finish(int32_t code, int32_t start) noexcept {
  if (value_) {
    value_->start = start;
    value_->length = source_->Offset() - start;
    value_->integer = 0;
  }
  return code;
}

// A backslash before a control unit, such as a line break, or at the end of the input starts no
// escape; there PeekAt answers 0 or a unit below 0x20.
bool StyleTokenizer::IsEscapeAt(int32_t n) const noexcept {
  if (source_->PeekAt(n) != '\\') return false;
  const uni_char next = source_->PeekAt(n + 1);
  return (next >= 0x20 && next <= 0x7E) || next >= 128;
}

// Compares without moving the cursor. Only the input is lowered, so the word must be given in
// lower case, and escapes are not decoded: "\75rl(" does not match "url(".
bool StyleTokenizer::MatchWord(const char* lower) const noexcept {
  int32_t i = 0;
  for (; lower[i]; ++i) {
    if (Lower(source_->PeekAt(i)) != static_cast<unsigned char>(lower[i])) return false;
  }
  return i <= source_->Remaining();
}

// Keeps "em" from matching the start of "emu" or "em-x": a following name unit or escape means
// that the word goes on.
bool StyleTokenizer::MatchWholeWord(const char* lower) const noexcept {
  if (!MatchWord(lower)) return false;
  const int32_t n = static_cast<int32_t>(std::char_traits<char>::length(lower));
  return !IsNameUnit(source_->PeekAt(n)) && !IsEscapeAt(n);
}

// Expects the cursor on the backslash. A unit that is no hex digit stands for itself and is passed
// alone.
void StyleTokenizer::ConsumeEscape() noexcept {
  source_->Skip(1);
  if (!CssIsHexDigit(source_->PeekAt(0))) {
    source_->Skip(1);
    return;
  }
  for (int32_t digits = 0; digits < 6 && source_->Remaining() > 0 && CssIsHexDigit(source_->PeekAt(0)); ++digits) {
    source_->Skip(1);
  }
  // One white space unit after the digits belongs to the escape, so that "\41 B" is "A" followed
  // by "B" and not one longer number.
  if (source_->Remaining() > 0 && CssIsWhiteSpace(source_->PeekAt(0))) source_->Skip(1);
}

// Takes digits and hyphens from the first unit on and may consume nothing, so callers check
// beforehand how the name starts.
void StyleTokenizer::ConsumeName() noexcept {
  for (;;) {
    source_->SkipWhile(IsNameUnit);
    if (!IsEscapeAt(0)) return;
    ConsumeEscape();
  }
}

void StyleTokenizer::SkipWhiteSpace() noexcept {
  for (;;) {
    // Runs without a line break go quickly here; CR and LF are left to the code below, which has
    // to count them.
    source_->SkipWhile([](uni_char c) { return c != '\r' && c != '\n' && CssIsWhiteSpace(c); });
    if (source_->Remaining() == 0 || !CssIsWhiteSpace(source_->PeekAt(0))) return;
    const uni_char c = source_->GetChar();
    // CR LF is one line break, so the LF is taken along before the line is counted.
    if (c == '\r' && source_->Remaining() > 0 && source_->PeekAt(0) == '\n') source_->Skip(1);
    if (c == '\r' || c == '\n') {
      ++line_;
      line_start_ = source_->Offset();
    }
  }
}

void StyleTokenizer::SkipComment() noexcept {
  source_->Skip(2);
  for (;;) {
    const int32_t left = source_->Remaining();
    if (left == 0) return;
    // A single unit cannot hold the closing pair, so the comment ends with the input.
    if (left == 1) {
      source_->Skip(1);
      return;
    }
    const uni_char c = source_->PeekAt(0);
    if (c == '*' && source_->PeekAt(1) == '/') {
      source_->Skip(2);
      return;
    }
    // White space goes through SkipWhiteSpace so that line breaks inside comments are counted.
    if (CssIsWhiteSpace(c)) {
      SkipWhiteSpace();
    } else {
      source_->Skip(1);
    }
  }
}

// Hands out one closer per call, with an empty span at the end of the input. The pending function
// comes first because it lies inside the open brackets. For "a{b:f(1" the calls give ")", "}",
// CSS_TOKEN_EOF and then 0.
int32_t StyleTokenizer::EndOfInput() noexcept {
  const int32_t at = source_->Offset();
  if (end_sent_) return Finish(0, at);
  if (in_function_) {
    in_function_ = false;
    end_flags_ |= CSS_END_IN_FUNCTION;
    return Finish(')', at);
  }
  if (bracket_depth_ > 0) {
    --bracket_depth_;
    end_flags_ |= CSS_END_IN_BLOCK;
    return Finish('}', at);
  }
  end_sent_ = true;
  return Finish(CSS_TOKEN_EOF, at);
}

int32_t StyleTokenizer::NextToken() noexcept {
  StyleSourceBuffer& s = *source_;
  while (s.Remaining() >= 2 && s.PeekAt(0) == '/' && s.PeekAt(1) == '*') SkipComment();
  // A text that ends in a comment ends as the same text without it would.
  if (s.Remaining() == 0) return EndOfInput();

  // At least one unit is left, so a c of 0 is a real NUL. A next of 0 may also mean the end.
  const int32_t start = s.Offset();
  const uni_char c = s.PeekAt(0);
  const uni_char next = s.PeekAt(1);
  // A whole run makes one token, but a comment splits it: white space on both sides of a comment
  // gives two.
  if (CssIsWhiteSpace(c)) {
    SkipWhiteSpace();
    return Finish(CSS_TOKEN_SPACE, start);
  }
  switch (c) {
    case '<':
      if (MatchWord("<!--")) {
        s.Skip(4);
        return Finish(CSS_TOKEN_CDO, start);
      }
      return ScanCharacter(start);
    case '-':
      // In nth mode the sign is always a token of its own, so "-n+1" gives "-", CSS_TOKEN_NTH_N,
      // "+" and an integer. Otherwise "-" before a name start belongs to the name.
      if (nth_mode_ || !(IsNameStart(next) || IsEscapeAt(1))) {
        if (MatchWord("-->")) {
          s.Skip(3);
          return Finish(CSS_TOKEN_CDC, start);
        }
        return ScanCharacter(start);
      }
      return LookupFunction(start);
    case '~':
    case '|':
    case '^':
    case '$':
    case '*':
      if (next == '=' && s.Remaining() >= 2) {
        s.Skip(2);
        const int32_t code = c == '~'   ? CSS_TOKEN_INCLUDES
                             : c == '|' ? CSS_TOKEN_DASHMATCH
                             : c == '^' ? CSS_TOKEN_PREFIXMATCH
                             : c == '$' ? CSS_TOKEN_SUFFIXMATCH
                                        : CSS_TOKEN_SUBSTRINGMATCH;
        return Finish(code, start);
      }
      return ScanCharacter(start);
    case '"':
    case '\'': {
      int32_t span_start = 0;
      int32_t span_length = 0;
      const int32_t code = ScanString(&span_start, &span_length);
      if (value_) {
        value_->start = span_start;
        value_->length = span_length;
        value_->integer = 0;
      }
      return code;
    }
    default:
      break;
  }
  if (c == 'U' && next == '+' && (CssIsHexDigit(s.PeekAt(2)) || s.PeekAt(2) == '?') && s.Remaining() >= 3) {
    return ScanUnicodeRange(start);
  }
  // When ScanUrl fails it has put the cursor back, and the same text is then read below as a
  // function name. It fills the value record itself.
  if ((c == 'u' || c == 'U') && MatchWord("url(") && ScanUrl()) return CSS_TOKEN_URI;
  // Must come before the name test, which would take these words as identifiers. "and(" gives
  // CSS_TOKEN_MEDIA_AND and leaves the "(" for the next call.
  if (media_mode_) {
    const struct {
      const char* word;
      int32_t code;
    } media_words[] = {{"and", CSS_TOKEN_MEDIA_AND}, {"not", CSS_TOKEN_MEDIA_NOT}, {"only", CSS_TOKEN_MEDIA_ONLY}};
    for (const auto& word : media_words) {
      if (MatchWholeWord(word.word)) {
        s.Skip(static_cast<int32_t>(std::char_traits<char>::length(word.word)));
        return Finish(word.code, start);
      }
    }
  }
  // A bare "n" has the coefficient 1; with digits before it, ScanDimension reports them instead.
  if (nth_mode_ && c == 'n') {
    s.Skip(1);
    const int32_t code = Finish(CSS_TOKEN_NTH_N, start);
    if (value_) value_->integer = 1;
    return code;
  }
  if (IsNameStart(c) || IsEscapeAt(0)) return LookupFunction(start);
  if (c == '#') {
    // Any name unit will do after the "#", a digit too, so that "#0a0" is one hash.
    if (s.Remaining() >= 2 && (IsNameUnit(next) || IsEscapeAt(1))) {
      s.Skip(1);
      ConsumeName();
      return Finish(CSS_TOKEN_HASH, start + 1);
    }
    return ScanCharacter(start);
  }
  if (c == '@' && (IsNameStart(next) || IsEscapeAt(1))) {
    s.Skip(1);
    const struct {
      const char* word;
      int32_t code;
      bool media;
    } at_words[] = {{"import", CSS_TOKEN_IMPORT_SYM, true},       {"page", CSS_TOKEN_PAGE_SYM, false},
                    {"media", CSS_TOKEN_MEDIA_SYM, true},         {"font-face", CSS_TOKEN_FONT_FACE_SYM, false},
                    {"charset", CSS_TOKEN_CHARSET_SYM, false},    {"namespace", CSS_TOKEN_NAMESPACE_SYM, false}};
    for (const auto& word : at_words) {
      if (MatchWholeWord(word.word)) {
        s.Skip(static_cast<int32_t>(std::char_traits<char>::length(word.word)));
        // Stays on until ScanCharacter meets ";" or "{", so the media words are known throughout
        // the query list.
        if (word.media) media_mode_ = true;
        return Finish(word.code, start);
      }
    }
    ConsumeName();
    return Finish(CSS_TOKEN_ATKEYWORD, start + 1);
  }
  if (c == '!' && s.Remaining() >= 2) {
    // A mark holds only the cursor. The line counters are saved beside it because SkipWhiteSpace
    // may move them before "important" turns out to be missing; the "!" is then a plain delimiter.
    const int32_t line = line_;
    const int32_t line_start = line_start_;
    if (s.PushMark()) {
      s.Skip(1);
      SkipWhiteSpace();
      if (MatchWord("important")) {
        s.Skip(9);
        s.DropMark();
        return Finish(CSS_TOKEN_IMPORTANT_SYM, start);
      }
      s.PopMark();
      line_ = line;
      line_start_ = line_start;
    }
  }
  if (IsDigit(c) || (c == '.' && IsDigit(next) && s.Remaining() >= 2)) return ScanDimension(start);
  return ScanCharacter(start);
}

// Takes exactly one unit, so NextToken always moves on, whatever the input holds.
int32_t StyleTokenizer::ScanCharacter(int32_t start) noexcept {
  const uni_char c = source_->GetChar();
  switch (c) {
    case ')':
      in_function_ = false;
      nth_mode_ = false;
      Close(c);
      break;
    case ']':
    case '}':
      Close(c);
      break;
    case ';':
      media_mode_ = false;
      break;
    case '{':
      media_mode_ = false;
      Open(c);
      break;
    case '(':
    case '[':
      Open(c);
      break;
    default:
      break;
  }
  return Finish(IsOwnCode(c) ? static_cast<int32_t>(c) : static_cast<int32_t>(CSS_TOKEN_DELIM), start);
}

// A closer with nothing open can take the depth below zero; the count starts again from zero here.
// Brackets deeper than BRACKET_STACK are counted but not stored.
void StyleTokenizer::Open(uni_char c) noexcept {
  if (bracket_depth_ < 0) bracket_depth_ = 0;
  if (bracket_depth_ < BRACKET_STACK) brackets_[bracket_depth_] = c;
  ++bracket_depth_;
}

// A closer that does not pair with the innermost stored bracket is undone. In "a{b:f(1)" the "("
// of the function was never opened here, so its ")" takes the depth from 1 to 0, finds "{" and
// restores 1. Beyond BRACKET_STACK levels any closer counts.
void StyleTokenizer::Close(uni_char c) noexcept {
  const int32_t was = bracket_depth_--;
  if (was >= 1 && was <= BRACKET_STACK && !Pairs(brackets_[bracket_depth_], c)) ++bracket_depth_;
}

int32_t StyleTokenizer::ScanUnicodeRange(int32_t start) noexcept {
  StyleSourceBuffer& s = *source_;
  s.Skip(2);
  uint32_t first = 0;
  int32_t digits = 0;
  while (digits < 6 && s.Remaining() > 0 && CssIsHexDigit(s.PeekAt(0))) {
    first = first * 16 + static_cast<uint32_t>(CssHexValue(s.GetChar()));
    ++digits;
  }
  uint32_t last = first;
  if (s.Remaining() >= 2 && s.PeekAt(0) == '-' && CssIsHexDigit(s.PeekAt(1))) {
    s.Skip(1);
    last = 0;
    for (int32_t n = 0; n < 6 && s.Remaining() > 0 && CssIsHexDigit(s.PeekAt(0)); ++n) {
      last = last * 16 + static_cast<uint32_t>(CssHexValue(s.GetChar()));
    }
  } else if (digits < 6 && s.Remaining() > 0 && s.PeekAt(0) == '?') {
    while (digits < 6 && s.Remaining() > 0 && s.PeekAt(0) == '?') {
      s.Skip(1);
      first = first * 16;
      last = last * 16 + 15;
      ++digits;
    }
  }
  // Finish goes first, as it would overwrite the two code points with offsets.
  Finish(CSS_TOKEN_UNICODE_RANGE, start);
  if (value_) {
    value_->start = static_cast<int32_t>(first);
    value_->length = static_cast<int32_t>(last);
  }
  return CSS_TOKEN_UNICODE_RANGE;
}

bool StyleTokenizer::ScanUrl() noexcept {
  StyleSourceBuffer& s = *source_;
  const int32_t line = line_;
  const int32_t line_start = line_start_;
  // ScanString may set an end flag for a string that runs to the end; it is taken back with the
  // cursor, since the text is then read again as other tokens.
  const uint8_t end_flags = end_flags_;
  if (!s.PushMark()) return false;
  s.Skip(4);
  SkipWhiteSpace();
  int32_t span_start = s.Offset();
  int32_t span_length = 0;
  bool scanned = true;
  const uni_char quote = s.PeekAt(0);
  if (s.Remaining() > 0 && (quote == '"' || quote == '\'')) {
    scanned = ScanString(&span_start, &span_length) == CSS_TOKEN_STRING;
  } else {
    while (s.Remaining() > 0) {
      const uni_char c = s.PeekAt(0);
      if (c == '\\' && IsEscapeAt(0)) {
        ConsumeEscape();
      } else if ((c > ')' && c < 127) || c == '!' || c == '#' || c == '$' || c == '%' || c == '&' || c >= 128) {
        s.Skip(1);
      } else {
        break;
      }
    }
    span_length = s.Offset() - span_start;
  }
  if (scanned) SkipWhiteSpace();
  if (scanned && s.Remaining() > 0 && s.PeekAt(0) == ')') {
    s.Skip(1);
    s.DropMark();
    if (value_) {
      value_->start = span_start;
      value_->length = span_length;
      value_->integer = 0;
    }
    return true;
  }
  s.PopMark();
  line_ = line;
  line_start_ = line_start;
  end_flags_ = end_flags;
  return false;
}

// Reads an identifier, or a function when "(" follows at once. The "(" is consumed but not counted
// as a bracket; in_function_ remembers it.
int32_t StyleTokenizer::LookupFunction(int32_t start) noexcept {
  StyleSourceBuffer& s = *source_;
  if (s.PeekAt(0) == '-') s.Skip(1);
  ConsumeName();
  const int32_t length = s.Offset() - start;
  if (s.Remaining() == 0 || s.PeekAt(0) != '(') return Finish(CSS_TOKEN_IDENT, start);
  in_function_ = true;
  int32_t code = CSS_TOKEN_FUNCTION;
  // Other lengths stay CSS_TOKEN_FUNCTION without a look-up. The upper limit fits the buffer with
  // its terminator, so the two numbers must change together. The name is compared raw, escapes not
  // decoded.
  if (length >= 3 && length <= 18) {
    uni_char name[19];
    s.CopyText(name, start, length, false);
    code = CssFunctionTokenFromName(std::u16string_view(name, length));
  }
  // Relies on the nth function codes being numbered without a gap between these two.
  if (code >= CSS_TOKEN_NTH_CHILD_FUNC && code <= CSS_TOKEN_NTH_LAST_OF_TYPE_FUNC) nth_mode_ = true;
  s.Skip(1);
  Finish(code, start);
  // The span is the name alone, without the "(" that was just consumed.
  if (value_) value_->length = length;
  return code;
}

int32_t StyleTokenizer::ScanString(int32_t* span_start, int32_t* span_length) noexcept {
  StyleSourceBuffer& s = *source_;
  const uni_char quote = s.GetChar();
  *span_start = s.Offset();
  for (;;) {
    // A string cut off by the end of the input is still a string, reaching to the end.
    if (s.Remaining() == 0) {
      *span_length = s.Offset() - *span_start;
      uni_char last[2];
      s.CopyText(last, s.TotalLength() - 1, 1, false);
      if (last[0] != quote) end_flags_ |= CSS_END_IN_STRING;
      return CSS_TOKEN_STRING;
    }
    const uni_char c = s.PeekAt(0);
    if (c == quote) {
      *span_length = s.Offset() - *span_start;
      s.Skip(1);
      return CSS_TOKEN_STRING;
    }
    if (c == '\\') {
      const uni_char after = s.PeekAt(1);
      // A backslash before a line break continues the string on the next line. Both stay in the
      // raw span, and the line is counted here because SkipWhiteSpace never sees it.
      if (s.Remaining() >= 2 && (after == '\r' || after == '\n' || after == '\f')) {
        s.Skip(2);
        if (after == '\r' && s.Remaining() > 0 && s.PeekAt(0) == '\n') s.Skip(1);
        ++line_;
        line_start_ = s.Offset();
      } else if (s.Remaining() >= 2) {
        ConsumeEscape();
      } else {
        s.Skip(1);
      }
      continue;
    }
    // The offending unit is not consumed, so a line break is counted by the next token.
    if (IsControl(c)) {
      *span_length = s.Offset() - *span_start;
      return CSS_TOKEN_INVALID_STRING;
    }
    s.Skip(1);
  }
}

int32_t StyleTokenizer::ScanDimension(int32_t start) noexcept {
  StyleSourceBuffer& s = *source_;
  uni_char text[NUMBER_TEXT + 1];
  int32_t kept = 0;
  auto keep = [&](uni_char c) {
    // Digits past NUMBER_TEXT are consumed but not kept, so a long number cannot overrun the
    // buffer.
    if (kept < NUMBER_TEXT) text[kept++] = c;
  };
  while (s.Remaining() > 0 && IsDigit(s.PeekAt(0))) keep(s.GetChar());
  bool fraction = false;
  // The point belongs to the number only before a digit: "1.a" gives the integer 1 and then ".".
  if (s.Remaining() >= 2 && s.PeekAt(0) == '.' && IsDigit(s.PeekAt(1))) {
    fraction = true;
    keep(s.GetChar());
    while (s.Remaining() > 0 && IsDigit(s.PeekAt(0))) keep(s.GetChar());
  }
  text[kept] = 0;
  size_t consumed = 0;
  const float number = static_cast<float>(ScriptStringToNumber(std::u16string_view(text, kept), &consumed));
  const uni_char after = s.Remaining() > 0 ? s.PeekAt(0) : 0;
  const bool may_have_unit = (after >= 'a' && after <= 'z') || (after >= 'A' && after <= 'Z') || after == '%';
  for (const Unit& unit : kUnits) {
    if (!may_have_unit) break;
    if (!MatchWholeWord(unit.name)) continue;
    s.Skip(static_cast<int32_t>(std::char_traits<char>::length(unit.name)));
    Finish(unit.code, start);
    if (value_) value_->number = static_cast<float>(static_cast<double>(number) * unit.scale);
    return unit.code;
  }
  // The "n" is taken alone, without asking for a whole word, because "2n-1" would otherwise be one
  // dimension with the unit "n-1". It gives 2 here, then "-" and 1.
  if (nth_mode_ && !fraction && s.Remaining() > 0 && s.PeekAt(0) == 'n') {
    s.Skip(1);
    Finish(CSS_TOKEN_NTH_N, start);
    if (value_) value_->integer = UniAtoi(text);
    return CSS_TOKEN_NTH_N;
  }
  // An unknown unit, or one written with an escape, ends up here; the number is unscaled and the
  // span covers the unit as well.
  if (s.Remaining() > 0 && (IsNameStart(s.PeekAt(0)) || IsEscapeAt(0))) {
    ConsumeName();
    Finish(CSS_TOKEN_DIMENSION, start);
    if (value_) value_->number = number;
    return CSS_TOKEN_DIMENSION;
  }
  // The code tells the reader which union member is set: "1.0" gives a float and "1" an integer.
  const int32_t code = fraction ? CSS_TOKEN_NUMBER : CSS_TOKEN_INTEGER;
  Finish(code, start);
  if (value_) {
    if (fraction) {
      value_->number = number;
    } else {
      value_->integer = UniAtoi(text);
    }
  }
  return code;
}

// The stack holds opening brackets, so the argument matches only as "{", "(" or "[". At depth 1
// inside a "{", passing "{" sets the level to 0, and skipping then runs until that block has
// closed.
void StyleTokenizer::BeginRecovery(uni_char closer) noexcept {
  recovery_depth_ = bracket_depth_ < 0 ? 0 : bracket_depth_;
  if (bracket_depth_ >= 1 && bracket_depth_ <= BRACKET_STACK && brackets_[bracket_depth_ - 1] == closer) {
    --recovery_depth_;
  }
}

// The token at hand is judged before another is read. A ";" inside deeper brackets does not stop
// the skipping, since the depth is then above the level.
int32_t StyleTokenizer::SkipToRecoveryPoint(int32_t token, bool stop_at_semicolon) noexcept {
  for (;;) {
    if (bracket_depth_ == recovery_depth_ && (token == ';' || !stop_at_semicolon)) break;
    if (bracket_depth_ < recovery_depth_) break;
    // 0 comes only after the end marker: nothing more will arrive.
    if (token == CSS_TOKEN_EOF || token == 0) break;
    token = NextToken();
  }
  if (stop_at_semicolon) return token;
  return bracket_depth_ < recovery_depth_ ? token : 0;
}

uni_char* StyleTokenizer::GetLineText(int32_t max) const noexcept {
  const int32_t offset = source_->Offset();
  // Keeps the text near the cursor when the line is long: with max 80 and the cursor at 200, a
  // line from 50 is shown from 120, and one from 150 from its start.
  const int32_t from = offset - max > line_start_ ? offset - max : line_start_;
  return source_->CopyLine(from, max);
}
