/*
 * Scans source text held in segments into tokens through one cursor, which Peek looks ahead of and
 * Advance moves, so the scanning routines never see the seams. NextToken skips blanks and comments
 * and picks a routine by the first character; names and strings gather in one shared buffer, and
 * the host turns them into the value that stays in value_ until a later token replaces it. A slash
 * is answered unread, so the caller must settle it with ScanDivision or ScanRegExp before asking
 * for another token. Line breaks are counted and answered as tokens, since the parser may end a
 * statement at them.
 */
#include "core/script/compiler/script_lexer.h"

#include <array>
#include <cstring>

#include "core/base/format/dtoa_digits.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/integer_text.h"
#include "core/script/script_char_class.h"

namespace {

constexpr std::u16string_view kDebugMarker = u"$NO-DEBUGINFO-OR-DECOMPILER";

struct ReservedWord {
  std::u16string_view text;
  TokenCode code;
};

constexpr ReservedWord kReservedWords[] = {
    {u"break", TOKEN_BREAK},   {u"case", TOKEN_CASE},         {u"catch", TOKEN_CATCH},
    {u"const", TOKEN_CONST},   {u"continue", TOKEN_CONTINUE}, {u"default", TOKEN_DEFAULT},
    {u"delete", TOKEN_DELETE}, {u"do", TOKEN_DO},             {u"else", TOKEN_ELSE},
    {u"false", TOKEN_FALSE},   {u"finally", TOKEN_FINALLY},   {u"for", TOKEN_FOR},
    {u"function", TOKEN_FUNCTION}, {u"goto", TOKEN_GOTO},     {u"if", TOKEN_IF},
    {u"in", TOKEN_IN},         {u"instanceof", TOKEN_INSTANCEOF}, {u"new", TOKEN_NEW},
    {u"null", TOKEN_NULL},     {u"return", TOKEN_RETURN},     {u"switch", TOKEN_SWITCH},
    {u"this", TOKEN_THIS},     {u"throw", TOKEN_THROW},       {u"true", TOKEN_TRUE},
    {u"try", TOKEN_TRY},       {u"typeof", TOKEN_TYPEOF},     {u"var", TOKEN_VAR},
    {u"void", TOKEN_VOID},     {u"while", TOKEN_WHILE},       {u"with", TOKEN_WITH},
};

// TOKEN_END doubles as the answer for a word that is not reserved, as no entry of the table
// carries it.
TokenCode ReservedWordCode(std::u16string_view word) {
  for (const ReservedWord& reserved : kReservedWords) {
    if (reserved.text == word) return reserved.code;
  }
  return TOKEN_END;
}

bool HasFlag(uni_char c, uint8_t flag) { return (ScriptCharClass(c) & flag) != 0; }

// The value of count hexadecimal digits, or -1.
int HexRun(uni_char a, uni_char b, uni_char c = u'0', uni_char d = u'0') {
  // Each digit fills four bits, the first the highest: 0, 0, 4, 1 give 0x41. One bad digit spoils
  // the whole run.
  int va = HexDigitValue(a), vb = HexDigitValue(b), vc = HexDigitValue(c), vd = HexDigitValue(d);
  if (va < 0 || vb < 0 || vc < 0 || vd < 0) return -1;
  return (va << 12) | (vb << 8) | (vc << 4) | vd;
}

}  // namespace

LexerBuffer::~LexerBuffer() { CoreFree(text_); }

void LexerBuffer::Append(uni_char c) {
  if (length_ == capacity_) {
    // Starting at 32 units and doubling keeps the copying in proportion to the text. The members
    // change only after the call succeeds, so a failure leaves the old block and capacity in
    // place.
    size_t capacity = capacity_ < 32 ? 32 : capacity_ * 2;
    void* grown = CoreRealloc(text_, capacity * sizeof(uni_char));
    if (grown == nullptr) RaiseFailure(STATUS_NO_MEMORY);
    text_ = static_cast<uni_char*>(grown);
    capacity_ = capacity;
  }
  text_[length_++] = c;
}

void LexerBuffer::Append(std::u16string_view text) {
  for (uni_char c : text) Append(c);
}

ScriptLexer::ScriptLexer(const ScriptSourceSegment* segments, uint32_t segment_count, LexerHost* host,
                         LexerSwitches* switches) noexcept
    : segments_(segments), segment_count_(segment_count), host_(host), switches_(switches) {
  // Moving by nothing still steps over empty segments at the front, so the cursor rests on a
  // character or at the end.
  Advance(0);
  if (!EndAt(0) && Peek(0) == 0xFEFF) Advance(1);
}

uint32_t ScriptLexer::Locate(size_t ahead, size_t* position) const noexcept {
  uint32_t segment = segment_;
  *position = position_ + ahead;
  // Whole segments are taken off until the place falls inside one. With segments of 3 and 5
  // characters and the cursor at 2 in the first, looking 4 ahead gives 6, then 6 - 3 = 3 in the
  // second. An empty segment is passed by the same test.
  while (segment < segment_count_ && *position >= segments_[segment].count) {
    *position -= segments_[segment].count;
    ++segment;
  }
  return segment;
}

// The answer past the end is 0, the same as for a NUL in the text, so code that must tell the two
// apart asks EndAt as well.
uni_char ScriptLexer::Peek(size_t ahead) const noexcept {
  size_t position;
  uint32_t segment = Locate(ahead, &position);
  return segment < segment_count_ ? segments_[segment].characters[position] : 0;
}

bool ScriptLexer::EndAt(size_t ahead) const noexcept {
  size_t position;
  return Locate(ahead, &position) >= segment_count_;
}

// Locate reads position_ before it writes through the pointer to that same field, which is what
// lets the cursor be its own output.
void ScriptLexer::Advance(size_t count) noexcept { segment_ = Locate(count, &position_); }

bool ScriptLexer::AtEnd() const noexcept { return EndAt(0); }

bool ScriptLexer::IsSpace(uni_char c) noexcept {
  // Line terminators are left out because they make a token of their own.
  return c == 9 || c == 11 || c == 12 || c == 32 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
         c == 0x202F || c == 0x3000 || c == 0xFEFF;
}

bool ScriptLexer::IsLineTerminator(uni_char c) noexcept {
  return c == 10 || c == 13 || c == 0x2028 || c == 0x2029;
}

void ScriptLexer::SkipLineTerminator() noexcept {
  // CR LF counts as one line, even when a segment ends between the two.
  Advance(Peek(0) == 13 && Peek(1) == 10 ? 2 : 1);
  ++line_;
}

int ScriptLexer::SkipBlockComment() noexcept {
  Advance(2);
  bool crossed = false;
  while (!AtEnd()) {
    uni_char c = Peek(0);
    if (c == u'*' && Peek(1) == u'/') {
      Advance(2);
      return crossed ? 1 : 0;
    }
    if (IsLineTerminator(c)) {
      SkipLineTerminator();
      crossed = true;
    } else {
      Advance(1);
    }
  }
  return -1;
}

// Stops before the line terminator, which NextToken then answers as a break. The `<!--` form is
// skipped here too, but only a comment that opens with slashes is searched for the marker.
void ScriptLexer::SkipLineComment() noexcept {
  if (Peek(0) == u'/') {
    Advance(2);
    bool marker = true;
    // The marker must follow the slashes at once; what comes after it on the line does not matter.
    for (size_t i = 0; i < kDebugMarker.size() && marker; ++i) marker = !EndAt(i) && Peek(i) == kDebugMarker[i];
    // A nested lexer has no switches. They are cleared as the comment is read, so the parser's
    // debug events emitted before this point stay.
    if (marker && switches_ != nullptr) {
      switches_->keep_source = false;
      switches_->debug_info = false;
    }
  }
  while (!AtEnd() && !IsLineTerminator(Peek(0))) Advance(1);
}

TokenCode ScriptLexer::NextToken() {
  while (true) {
    if (AtEnd()) return TOKEN_END;
    uni_char c = Peek(0);
    if (IsSpace(c)) {
      Advance(1);
      continue;
    }
    if (IsLineTerminator(c)) {
      SkipLineTerminator();
      return TOKEN_LINE_BREAK;
    }
    // A backslash at the end of a line joins it to the next: the line is counted, but no break is
    // answered.
    if (c == u'\\' && IsLineTerminator(Peek(1)) && !EndAt(1)) {
      Advance(1);
      SkipLineTerminator();
      continue;
    }
    if (c == u'/' && Peek(1) == u'*') {
      int comment = SkipBlockComment();
      if (comment < 0) return TOKEN_INVALID;
      // A comment that crosses lines stands for a single break, so a statement may end at it.
      if (comment > 0) return TOKEN_LINE_BREAK;
      continue;
    }
    // Tested before the punctuators, which would otherwise take the `<` of `<!--` as an operator.
    if ((c == u'/' && Peek(1) == u'/') || (c == u'<' && Peek(1) == u'!' && Peek(2) == u'-' && Peek(3) == u'-')) {
      SkipLineComment();
      continue;
    }
    if (c == u'/') return TOKEN_SLASH;
    if (c == u'"' || c == u'\'') return ScanString();
    // A point begins a number only when a digit follows; `.5` is a number, a lone `.` a
    // punctuator.
    if (HasFlag(c, CHAR_DECIMAL_DIGIT) || (c == u'.' && HasFlag(Peek(1), CHAR_DECIMAL_DIGIT))) return ScanNumber();
    TokenCode punctuator = ScanPunctuator();
    if (punctuator != TOKEN_INVALID) return punctuator;
    if (HasFlag(c, CHAR_IDENTIFIER_START) || c == u'\\' || (c >= 128 && !IsSpace(c) && !IsLineTerminator(c))) {
      return ScanWord();
    }
    // A NUL inside the text stays unread; the parser stops at the error.
    if (c != 0) Advance(1);
    return TOKEN_INVALID;
  }
}

TokenCode ScriptLexer::ScanPunctuator() noexcept {
  struct Punctuator {
    std::u16string_view text;
    TokenCode code;
  };
  // Longest first within each leading character.
  static constexpr Punctuator kPunctuators[] = {
      {u">>>=", TOKEN_SHIFT_RIGHT_UNSIGNED_ASSIGN},
      {u"===", TOKEN_STRICT_EQUALS}, {u"!==", TOKEN_STRICT_NOT_EQUALS}, {u"<<=", TOKEN_SHIFT_LEFT_ASSIGN},
      {u">>=", TOKEN_SHIFT_RIGHT_ASSIGN}, {u">>>", TOKEN_SHIFT_RIGHT_UNSIGNED},
      {u"!=", TOKEN_NOT_EQUALS}, {u"%=", TOKEN_MODULO_ASSIGN}, {u"&&", TOKEN_LOGICAL_AND},
      {u"&=", TOKEN_BIT_AND_ASSIGN}, {u"*=", TOKEN_MULTIPLY_ASSIGN}, {u"++", TOKEN_INCREMENT},
      {u"+=", TOKEN_ADD_ASSIGN}, {u"--", TOKEN_DECREMENT}, {u"-=", TOKEN_SUBTRACT_ASSIGN},
      {u"<<", TOKEN_SHIFT_LEFT}, {u"<=", TOKEN_LESS_OR_EQUAL}, {u"==", TOKEN_EQUALS},
      {u">=", TOKEN_GREATER_OR_EQUAL}, {u">>", TOKEN_SHIFT_RIGHT}, {u"^=", TOKEN_BIT_XOR_ASSIGN},
      {u"|=", TOKEN_BIT_OR_ASSIGN}, {u"||", TOKEN_LOGICAL_OR},
      {u"!", TOKEN_NOT}, {u"%", TOKEN_MODULO}, {u"&", TOKEN_BIT_AND}, {u"*", TOKEN_MULTIPLY},
      {u"+", TOKEN_PLUS}, {u"-", TOKEN_MINUS}, {u"<", TOKEN_LESS}, {u"=", TOKEN_ASSIGN},
      {u">", TOKEN_GREATER}, {u"^", TOKEN_BIT_XOR}, {u"|", TOKEN_BIT_OR},
      {u"(", TOKEN_LEFT_PAREN}, {u")", TOKEN_RIGHT_PAREN}, {u"{", TOKEN_LEFT_BRACE},
      {u"}", TOKEN_RIGHT_BRACE}, {u"[", TOKEN_LEFT_BRACKET}, {u"]", TOKEN_RIGHT_BRACKET},
      {u";", TOKEN_SEMICOLON}, {u",", TOKEN_COMMA}, {u":", TOKEN_COLON}, {u"?", TOKEN_QUESTION},
      {u"~", TOKEN_BIT_NOT}, {u".", TOKEN_DOT},
  };
  // Most tokens are words: one look at a table sends them on.
  static constexpr auto kStarts = [] {
    // Filled from the list at compile time, so a punctuator added above is found without further
    // work.
    std::array<bool, 128> starts{};
    for (const Punctuator& p : kPunctuators) starts[p.text[0]] = true;
    return starts;
  }();
  const uni_char first = Peek(0);
  // The range test comes first, since a character of 128 or more would index past the table.
  if (first >= kStarts.size() || !kStarts[first] || EndAt(0)) return TOKEN_INVALID;
  // For `>>=1` the entry `>>>=` fails at its third character and `>>=` is the first to match
  // whole, so three characters are read.
  for (const Punctuator& p : kPunctuators) {
    if (p.text[0] != first) continue;
    size_t i = 1;
    while (i < p.text.size() && !EndAt(i) && Peek(i) == p.text[i]) ++i;
    if (i == p.text.size()) {
      Advance(i);
      return p.code;
    }
  }
  return TOKEN_INVALID;
}

TokenCode ScriptLexer::ScanNumber() {
  uni_char c = Peek(0);
  if (c == u'0' && (Peek(1) == u'x' || Peek(1) == u'X')) {
    Advance(2);
    double value = 0;
    // The digits add up in a double, so a long literal loses precision instead of overflowing.
    for (int digit; (digit = HexDigitValue(Peek(0))) >= 0 && !AtEnd(); Advance(1)) value = value * 16 + digit;
    value_.SetNumber(value);
    return TOKEN_NUMBER;
  }
  // A leading zero means octal: 017 is 15. The digits are only looked at, not read, so when 8, 9,
  // a point or an exponent follows, as in 019, the decimal reading starts over at the zero and
  // gives 19.
  if (c == u'0') {
    size_t i = 1;
    double value = 0;
    for (; Peek(i) >= u'0' && Peek(i) <= u'7' && !EndAt(i); ++i) value = value * 8 + (Peek(i) - u'0');
    uni_char next = Peek(i);
    if (next != u'.' && next != u'8' && next != u'9' && next != u'e' && next != u'E') {
      Advance(i);
      value_.SetNumber(value);
      return TOKEN_NUMBER;
    }
    return ScanDecimalText();
  }
  size_t i = 0;
  // Nine digits reach 999999999 at most, which fits 32 bits, so short integers need neither the
  // buffer nor a double. A tenth digit, a point or an exponent sends the untouched literal to
  // ScanDecimalText.
  int32_t integer = 0;
  while (i < 9 && HasFlag(Peek(i), CHAR_DECIMAL_DIGIT) && !EndAt(i)) integer = integer * 10 + (Peek(i++) - u'0');
  uni_char next = Peek(i);
  if (i > 0 && !HasFlag(next, CHAR_DECIMAL_DIGIT) && next != u'.' && next != u'e' && next != u'E') {
    Advance(i);
    value_.SetInt32(integer);
    return TOKEN_NUMBER;
  }
  return ScanDecimalText();
}

TokenCode ScriptLexer::ScanDecimalText() {
  // MARK is the state after `e`, SIGN the one after its sign. A character that does not fit the
  // state ends the literal: 1.2.3 gives 1.2 and leaves .3 for the next token.
  enum { START, INTEGER, FRACTION, MARK, SIGN, EXPONENT } state = START;
  bool digits = false, point = false;
  literal_.Clear();
  while (!AtEnd()) {
    uni_char c = Peek(0);
    if (HasFlag(c, CHAR_DECIMAL_DIGIT)) {
      digits = true;
      state = state == MARK || state == SIGN ? EXPONENT : state == START ? INTEGER : state;
    } else if (c == u'.' && !point && state != MARK && state != SIGN && state != EXPONENT) {
      point = true;
      state = FRACTION;
    } else if ((c == u'e' || c == u'E') && digits && state != MARK && state != SIGN && state != EXPONENT) {
      state = MARK;
    } else if ((c == u'+' || c == u'-') && state == MARK) {
      state = SIGN;
    } else {
      break;
    }
    literal_.Append(c);
    Advance(1);
  }
  // An exponent without digits, as in `1e+`, is no number, and neither is text without a digit.
  if (!digits || state == MARK || state == SIGN) return TOKEN_INVALID;
  std::u16string_view text = literal_.View();
  // The length is passed because the buffer has no terminator.
  value_.SetNumber(DtoaStrtod(text.data(), static_cast<int>(text.size()), nullptr));
  return TOKEN_NUMBER;
}

TokenCode ScriptLexer::ScanString() {
  uni_char quote = Peek(0);
  Advance(1);
  literal_.Clear();
  while (true) {
    if (AtEnd()) return TOKEN_INVALID;
    uni_char c = Peek(0);
    if (c == quote) {
      Advance(1);
      break;
    }
    if (IsLineTerminator(c)) return TOKEN_INVALID;
    if (c != u'\\') {
      literal_.Append(c);
      Advance(1);
      continue;
    }
    if (EndAt(1)) return TOKEN_INVALID;
    uni_char e = Peek(1);
    // The backslash and its letter are read before the choice, so AppendHexEscape and the octal
    // loop begin at the digits.
    Advance(2);
    switch (e) {
      case u'b': literal_.Append(8); break;
      case u'f': literal_.Append(12); break;
      case u'n': literal_.Append(10); break;
      case u'r': literal_.Append(13); break;
      case u't': literal_.Append(9); break;
      case u'v': literal_.Append(11); break;
      case u'u':
      case u'U':
        AppendHexEscape(e, 4);
        break;
      case u'x':
      case u'X':
        AppendHexEscape(e, 2);
        break;
      case 10:
      case 13:
      case 0x2028:
      case 0x2029:
        // Nothing is appended: the literal goes on at the start of the next line, with CR LF taken
        // as one break.
        if (e == 13 && Peek(0) == 10) Advance(1);
        ++line_;
        break;
      default:
        // Up to three octal digits are taken: \101 is 1 * 64 + 0 * 8 + 1 = 65, the letter A.
        if (e >= u'0' && e <= u'7') {
          int value = e - u'0';
          for (int k = 0; k < 2 && Peek(0) >= u'0' && Peek(0) <= u'7' && !AtEnd(); ++k) {
            value = value * 8 + (Peek(0) - u'0');
            Advance(1);
          }
          literal_.Append(static_cast<uni_char>(value));
        } else {
          // Other characters stand for themselves, which is also how an escaped quote or backslash
          // gets in.
          literal_.Append(e);
        }
    }
  }
  value_ = host_->MakeString(literal_.View());
  return TOKEN_STRING;
}

void ScriptLexer::AppendHexEscape(uni_char letter, int digits) {
  int value = digits == 4 ? HexRun(Peek(0), Peek(1), Peek(2), Peek(3)) : HexRun(u'0', u'0', Peek(0), Peek(1));
  // Without enough digits just the letter is kept and the rest is read as plain text, so \xZ1
  // gives xZ1.
  if (value < 0 || EndAt(digits - 1)) {
    literal_.Append(letter);
    return;
  }
  Advance(digits);
  literal_.Append(static_cast<uni_char>(value));
}

TokenCode ScriptLexer::ScanWord() {
  // The name is measured without being read, so ScanIdentifier can start again from its first
  // character when an escape or a wide letter follows.
  size_t i = 0;
  while (HasFlag(Peek(i), CHAR_IDENTIFIER_PART) && !EndAt(i)) ++i;
  uni_char after = Peek(i);
  // A wide space or line terminator ends a word as an ASCII one does.
  bool plain_end = EndAt(i) || (after < 128 ? !HasFlag(after, CHAR_WORD_END) : IsSpace(after) || IsLineTerminator(after));
  if (!plain_end) return ScanIdentifier();
  literal_.Clear();
  for (size_t k = 0; k < i; ++k) literal_.Append(Peek(k));
  Advance(i);
  TokenCode reserved = ReservedWordCode(literal_.View());
  if (reserved != TOKEN_END) return reserved;
  value_ = host_->InternName(literal_.View());
  return TOKEN_IDENTIFIER;
}

TokenCode ScriptLexer::ScanIdentifier() {
  literal_.Clear();
  bool continued = false, escaped = false, wide = false;
  while (!AtEnd()) {
    uni_char c = Peek(0);
    if (HasFlag(c, CHAR_IDENTIFIER_PART)) {
      literal_.Append(c);
      Advance(1);
    } else if (c >= 128 && !IsSpace(c) && !IsLineTerminator(c)) {
      literal_.Append(c);
      wide = true;
      Advance(1);
    } else if (c == u'\\' && (Peek(1) == u'u' || Peek(1) == u'U')) {
      int value = HexRun(Peek(2), Peek(3), Peek(4), Peek(5));
      if (value < 0 || EndAt(5)) {
        Advance(2);
        return TOKEN_INVALID;
      }
      literal_.Append(static_cast<uni_char>(value));
      escaped = true;
      Advance(6);
    } else if (c == u'\\' && (Peek(1) == 10 || Peek(1) == 0x2028 || Peek(1) == 0x2029) && !EndAt(1)) {
      Advance(2);
      ++line_;
      continued = true;
    } else {
      break;
    }
  }
  if (literal_.View().empty()) {
    Advance(1);
    return TOKEN_INVALID;
  }
  if (continued && !escaped && !wide) {
    // A reserved word split by a continuation is still one: read the joined text again.
    LexerBuffer joined;
    joined.Append(literal_.View());
    // The blank ends the word for the nested lexer. The joined text holds no continuation, so the
    // nesting goes one level deep.
    joined.Append(u' ');
    ScriptSourceSegment segment{joined.View().data(), static_cast<uint32_t>(joined.View().size())};
    ScriptLexer nested(&segment, 1, host_, nullptr);
    TokenCode code = nested.NextToken();
    value_ = nested.value_;
    return code;
  }
  value_ = host_->InternName(literal_.View());
  return TOKEN_IDENTIFIER;
}

TokenCode ScriptLexer::ScanDivision() noexcept {
  if (Peek(1) == u'=' && !EndAt(1)) {
    Advance(2);
    return TOKEN_DIVIDE_ASSIGN;
  }
  Advance(1);
  return TOKEN_DIVIDE;
}

TokenCode ScriptLexer::ScanRegExp() {
  literal_.Clear();
  // The slashes and flags stay in the text, so the value of /a/g is all four characters.
  literal_.Append(u'/');
  Advance(1);
  bool in_class = false, crossed_line = false;
  while (true) {
    if (AtEnd()) return TOKEN_INVALID;
    uni_char c = Peek(0);
    // Inside brackets a slash is an ordinary character, so /[/]/ ends at its third slash.
    if (c == u'/' && !in_class) break;
    if (c == u'\\') {
      if (EndAt(1)) return TOKEN_INVALID;
      uni_char next = Peek(1);
      if (IsLineTerminator(next)) {
        Advance(next == 13 && Peek(2) == 10 ? 3 : 2);
        continue;
      }
      if (next == 0) {
        // A NUL is written out as its six-character escape, which keeps the text free of NUL
        // characters.
        literal_.Append(u"\\u0000");
      } else {
        literal_.Append(c);
        literal_.Append(next);
      }
      Advance(2);
      continue;
    }
    if (c == u'[') in_class = true;
    if (c == u']') in_class = false;
    if (IsLineTerminator(c)) crossed_line = true;
    if (c == 0) {
      literal_.Append(u"\\u0000");
    } else {
      literal_.Append(c);
    }
    Advance(1);
  }
  literal_.Append(u'/');
  Advance(1);
  bool extended = false;
  while (!AtEnd() && Peek(0) < 128 && (HasFlag(Peek(0), CHAR_IDENTIFIER_START) && Peek(0) != u'$' && Peek(0) != u'_')) {
    extended |= Peek(0) == u'x';
    literal_.Append(Peek(0));
    Advance(1);
  }
  // A pattern may cross lines only with the x flag. The flags come last, so the decision has to
  // wait until they are read.
  if (crossed_line && !extended) return TOKEN_INVALID;
  value_ = host_->MakeString(literal_.View());
  return TOKEN_REGEXP;
}

// Blanks and comments are read for good, while value_ keeps the last token's value, so the parser
// can look past a token it still needs.
int ScriptLexer::PeekChar() {
  while (true) {
    if (AtEnd()) return 0;
    uni_char c = Peek(0);
    if (IsSpace(c)) {
      Advance(1);
    } else if (IsLineTerminator(c)) {
      SkipLineTerminator();
      return 10;
    } else if (c == u'/' && Peek(1) == u'*') {
      int comment = SkipBlockComment();
      if (comment < 0) return -1;
      if (comment > 0) return 10;
    } else if ((c == u'/' && Peek(1) == u'/') || (c == u'<' && Peek(1) == u'!' && Peek(2) == u'-' && Peek(3) == u'-')) {
      SkipLineComment();
    } else if (c == u':' && Peek(1) == u':') {
      // The blank stands in for the colon, so `a::b` is not mistaken for a label.
      return 32;
    } else {
      return c;
    }
  }
}
