/*
 * Cuts XPath text into tokens, one per scan, starting at position_. Scan skips white space and
 * branches on the first character: single-character tokens come from a table, names and numbers
 * have their own scanners, and ScanOther takes the rest. Whether "*" or a name is an operator
 * depends on the token before it, so tokens have to be scanned in order. PositionFollows and
 * AttributePredicateFollows instead look ahead over a whole simple predicate without moving the
 * position. Syntax errors are raised, with a message composed when the caller supplied a place for
 * it.
 */
#include "core/xslt/xpath/xpath_lexer.h"

#include <cstdio>

#include "core/base/status/raise.h"
#include "core/xml/xml_char_classes.h"
#include "core/xslt/xpath/xpath_messages.h"
#include "core/xslt/xpath/xpath_node_item.h"

// The recovery frame stops a raised syntax error here, since it must not leave a noexcept
// function; the status itself is dropped.
void XPathLexer::PeekTokenTrapped() noexcept {
  (void)RecoveryFrame::Run([&] { PeekToken(); });
}

namespace {

// Characters below 0x80 are answered by one look-up, without the XML tables.
constexpr uint8_t ASCII_NAME_START = 1;
// Without the colon, which the scanner takes itself.
constexpr uint8_t ASCII_NAME_CHAR = 2;
constexpr uint8_t ASCII_SPACE = 4;
constexpr uint8_t ASCII_DIGIT = 8;

// Filled at compile time and indexed by character, so callers must check for a value below 0x80
// first. A zero in single_kind means that the character needs a closer look.
struct AsciiClasses {
  uint8_t of[0x80] = {};
  // A token of this one character whatever follows: its kind and operator
  // code, so the commonest tokens are scanned without a branch on the
  // character.
  uint8_t single_kind[0x80] = {};
  uint8_t single_code[0x80] = {};
  constexpr AsciiClasses() noexcept {
    for (int c = 0; c < 0x80; ++c) {
      const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      if (start) of[c] |= ASCII_NAME_START;
      // Digits, "-" and "." continue a name but do not start one: "a-b" is a single name, while "a
      // - b" is a subtraction.
      if (start || (c >= '0' && c <= '9') || c == '-' || c == '.') of[c] |= ASCII_NAME_CHAR;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') of[c] |= ASCII_SPACE;
      if (c >= '0' && c <= '9') of[c] |= ASCII_DIGIT;
    }
    // Characters such as "/", "<", "." and "*" are left out of both lists, because their token
    // depends on the next character or the previous token.
    for (const char c : {'(', ')', '[', ']', '@', ','})
      single_kind[int(c)] = XPATH_TOKEN_PUNCTUATION;
    const struct {
      char c;
      int32_t code;
    } operators[] = {{'|', XPATH_CODE_UNION},
                     {'+', XPATH_CODE_PLUS},
                     {'-', XPATH_CODE_MINUS},
                     {'=', XPATH_CODE_EQUAL}};
    for (const auto& op : operators) {
      single_kind[int(op.c)] = XPATH_TOKEN_OPERATOR;
      single_code[int(op.c)] = static_cast<uint8_t>(op.code);
    }
  }
};
constexpr AsciiClasses ASCII_CLASSES;

bool IsAsciiSpace(uni_char c) noexcept { return c < 0x80 && (ASCII_CLASSES.of[c] & ASCII_SPACE); }

bool IsNameStart(uni_char c) noexcept {
  return c < 0x80 ? (ASCII_CLASSES.of[c] & ASCII_NAME_START) != 0
                  : XmlIsNameStartChar(XML_VERSION_10, c);
}

bool IsNameChar(uni_char c) noexcept {
  return c < 0x80 ? (ASCII_CLASSES.of[c] & ASCII_NAME_CHAR) != 0 : XmlIsNameChar(XML_VERSION_10, c);
}

// Where the name characters from p on end, once one past ASCII is met: the
// XML tables answer for the rest.
[[gnu::noinline, gnu::cold]] const uni_char* NonAsciiNameCharsEnd(const uni_char* p,
                                                                  const uni_char* end) noexcept {
  while (p != end && IsNameChar(*p)) ++p;
  return p;
}

// Where the name characters from p end. ASCII is answered by the table in
// one tight loop, inline; a character past it goes to the XML tables.
inline const uni_char* NameCharsEnd(const uni_char* p, const uni_char* end) noexcept {
  while (p != end && *p < 0x80 && (ASCII_CLASSES.of[*p] & ASCII_NAME_CHAR)) ++p;
  // Once a character past ASCII is met, the slower loop finishes the name, including any ASCII
  // characters that follow.
  if (p != end && *p >= 0x80) p = NonAsciiNameCharsEnd(p, end);
  return p;
}

int32_t NameCharsEnd(const uni_char* source, int32_t length, int32_t at) noexcept {
  return static_cast<int32_t>(NameCharsEnd(source + at, source + length) - source);
}

// The four operator names are told apart by length and letters, without a
// string compare each.
int32_t OperatorNameCode(const XPathToken& token) noexcept {
  // Returns 0 for any other name, which ScanOperatorName turns into a syntax error. The letters
  // are compared exactly, so "AND" is no operator.
  const uni_char* t = token.text;
  if (token.length == 2) return t[0] == u'o' && t[1] == u'r' ? XPATH_CODE_OR : 0;
  if (token.length != 3) return 0;
  if (t[0] == u'a' && t[1] == u'n' && t[2] == u'd') return XPATH_CODE_AND;
  if (t[0] == u'm' && t[1] == u'o' && t[2] == u'd') return XPATH_CODE_MOD;
  if (t[0] == u'd' && t[1] == u'i' && t[2] == u'v') return XPATH_CODE_DIV;
  return 0;
}

}  // namespace

// Recognises a predicate that is just a positive integer. With " 12 ]" ahead it gives 12 and the
// index of the bracket; when it returns false, neither output has been written.
bool XPathLexer::PositionFollows(uint32_t* position, AheadSpans* spans) const noexcept {
  const uni_char* p = source_ + position_;
  const uni_char* const end = source_ + length_;
  while (p != end && *p <= u' ' && IsAsciiSpace(*p)) ++p;
  uint32_t value = 0;
  int32_t digits = 0;
  // The value may wrap on a long run of digits, but more than nine are refused below, and
  // 999999999 still fits in 32 bits.
  for (; p != end && XPathIsDigit(*p); ++p, ++digits) value = value * 10 + (*p - u'0');
  // A point, an exponent-like name or more digits: the scan reads it.
  if (digits == 0 || digits > 9 || value == 0) return false;
  while (p != end && *p <= u' ' && IsAsciiSpace(*p)) ++p;
  if (p == end || *p != u']') return false;
  *position = value;
  spans->close = static_cast<int32_t>(p - source_);
  return true;
}

// Recognises [@name] and [@name='value'] from just after the bracket. For "@id='x']" at index 0
// the name is 1 to 3, the value 5 to 6 and close is 7. The name span may already be written when
// the answer is NO_ATTRIBUTE_PREDICATE, so the spans count only on success.
XPathLexer::AttributePredicate XPathLexer::AttributePredicateFollows(AheadSpans* spans) const noexcept {
  const uni_char* p = source_ + position_;
  const uni_char* const end = source_ + length_;
  const auto skip_space = [&] {
    while (p != end && *p <= u' ' && IsAsciiSpace(*p)) ++p;
  };
  skip_space();
  if (p == end || *p != u'@') return NO_ATTRIBUTE_PREDICATE;
  ++p;
  skip_space();
  if (p == end || *p >= 0x80 || !(ASCII_CLASSES.of[*p] & ASCII_NAME_START))
    return NO_ATTRIBUTE_PREDICATE;
  const uni_char* const name = p;
  do {
    ++p;
  } while (p != end && *p < 0x80 && (ASCII_CLASSES.of[*p] & ASCII_NAME_CHAR));
  // A name going on past ASCII or with a colon is left to the scan.
  if (p == end) return NO_ATTRIBUTE_PREDICATE;
  spans->name_start = static_cast<int32_t>(name - source_);
  spans->name_end = static_cast<int32_t>(p - source_);
  // With no value to report, the value span is empty and sits at the closing bracket.
  const auto alone = [&] {
    spans->value_start = spans->value_end = spans->close = static_cast<int32_t>(p - source_);
    return ATTRIBUTE_ALONE;
  };
  if (*p == u']') return alone();
  if (*p != u'=') {
    // A visible character other than "]" or "=" right after the name, such as a colon or a letter
    // past ASCII, means this is not the simple form.
    if (*p > u' ') return NO_ATTRIBUTE_PREDICATE;
    skip_space();
    if (p != end && *p == u']') return alone();
    if (p == end || *p != u'=') return NO_ATTRIBUTE_PREDICATE;
  }
  ++p;
  skip_space();
  if (p == end || (*p != u'\'' && *p != u'"')) return NO_ATTRIBUTE_PREDICATE;
  const uni_char quote = *p;
  const uni_char* const value = ++p;
  for (; p != end && *p != quote; ++p) {
  }
  if (p == end) return NO_ATTRIBUTE_PREDICATE;
  spans->value_start = static_cast<int32_t>(value - source_);
  spans->value_end = static_cast<int32_t>(p - source_);
  ++p;
  skip_space();
  // More after the literal, as in "@a='x' and @b]", leaves the predicate to the ordinary scan.
  if (p == end || *p != u']') return NO_ATTRIBUTE_PREDICATE;
  spans->close = static_cast<int32_t>(p - source_);
  return ATTRIBUTE_EQUALITY;
}

// The XPath rule for telling operators from names: after an operand "*" is a multiplication and a
// name must be an operator. In "* * *" the first has no token before it and the third follows an
// operator, so both are name tests; only the middle one multiplies.
bool XPathLexer::OperatorContext() const noexcept {
  const XPathToken& previous = Previous();
  if (previous.kind == XPATH_TOKEN_NONE || previous.kind == XPATH_TOKEN_OPERATOR) return false;
  if (previous.kind != XPATH_TOKEN_PUNCTUATION) return true;
  switch (previous.symbol) {
    case XPathSymbol("@"):
    case XPathSymbol("::"):
    case XPathSymbol("("):
    case XPathSymbol("["):
    case XPathSymbol(","):
      return false;
    default:
      // What is left, such as ")", "]", "." and "..", ends an operand.
      return true;
  }
}

void XPathLexer::RaiseSyntaxError(const char* message, int32_t start, int32_t end) {
  if (error_text) {
    char prefix[64];
    // Positions in the message count from 1.
    std::snprintf(prefix, sizeof prefix, XPATH_MSG_SYNTAX_PREFIX, static_cast<unsigned>(start + 1));
    XPathComposeMessage(error_text, prefix, message, source_ + start, end - start);
  }
  // Callers rely on control not coming back: an unterminated literal would otherwise go on to set
  // a token ending past the source.
  RaiseFailure(STATUS_ERROR);
}

void XPathLexer::Scan() {
  // The commonest tokens, one character or a name starting in ASCII, are
  // read here; the rest out of line, so that this path saves no registers.
  const uni_char* const source = source_;
  const uni_char* const limit = source + length_;
  const uni_char* p = source + position_;
  uni_char c;
  // One test of the end a character, whichever way the loop leaves.
  for (;; ++p) {
    // The end of the source gives an empty END token at its length, so trailing space is not an
    // error.
    if (p == limit) {
      const int32_t end = static_cast<int32_t>(p - source);
      SetToken(XPATH_TOKEN_END, end, end, end, end);
      return;
    }
    c = *p;
    if (c > u' ' || !IsAsciiSpace(c)) break;
  }
  const int32_t start = static_cast<int32_t>(p - source);
  if (c < 0x80) {
    if (const uint8_t kind = ASCII_CLASSES.single_kind[c]) {
      SetToken(static_cast<XPathTokenKind>(kind), start, start + 1, start, start + 1);
      XPathToken& token = Scanned();
      token.code = ASCII_CLASSES.single_code[c];
      token.symbol = c;
      return;
    }
    if (ASCII_CLASSES.of[c] & ASCII_NAME_START) {
      ScanAsciiName(start);
      return;
    }
    if (ASCII_CLASSES.of[c] & ASCII_DIGIT) {
      ScanNumber(start);
      return;
    }
  }
  // Takes characters past ASCII as well as the ASCII ones whose token is not settled by
  // themselves.
  ScanOther(start);
}

void XPathLexer::ScanOther(int32_t start) {
  const uni_char* source = source_;
  const int32_t length = length_;
  const uni_char c = source[start];
  switch (c) {
    case u':':
      // A name takes its own single colon in ScanQName, so a colon met here has to begin "::".
      if (!At(start + 1, u':')) RaiseSyntaxError(XPATH_MSG_UNEXPECTED, start, start + 1);
      SetSymbol(XPATH_TOKEN_PUNCTUATION, start, 2, 0);
      return;
    case u'/':
      SetSymbol(XPATH_TOKEN_OPERATOR, start, At(start + 1, u'/') ? 2 : 1, 0);
      return;
    case u'<':
    case u'>': {
      const bool equal = At(start + 1, u'=');
      const int32_t code = c == u'<' ? (equal ? XPATH_CODE_LESS_OR_EQUAL : XPATH_CODE_LESS)
                                     : (equal ? XPATH_CODE_GREATER_OR_EQUAL : XPATH_CODE_GREATER);
      SetSymbol(XPATH_TOKEN_OPERATOR, start, equal ? 2 : 1, code);
      return;
    }
    case u'!':
      if (!At(start + 1, u'=')) RaiseSyntaxError(XPATH_MSG_UNEXPECTED, start, start + 1);
      SetSymbol(XPATH_TOKEN_OPERATOR, start, 2, XPATH_CODE_NOT_EQUAL);
      return;
    case u'\'':
    case u'"': {
      int32_t end = start + 1;
      while (end < length && source[end] != c) ++end;
      // There are no escapes: the literal runs to the next quote of the same sort and may contain
      // the other sort.
      if (end >= length) RaiseSyntaxError(XPATH_MSG_UNTERMINATED_LITERAL, start, length);
      // The token includes the quotes and its text does not: 'ab' at index 0 spans 0 to 4, with
      // text 1 to 3.
      SetToken(XPATH_TOKEN_LITERAL, start, end + 1, start + 1, end);
      return;
    }
    default:
      break;
  }
  // In any other place "*" falls through to ScanName and becomes a name test.
  if (c == u'*' && OperatorContext()) {
    SetSymbol(XPATH_TOKEN_OPERATOR, start, 1, XPATH_CODE_MULTIPLY);
    return;
  }
  // A point before a digit starts a number such as ".5"; otherwise it is "." or "..".
  const bool digit_follows = start + 1 < length && XPathIsDigit(source[start + 1]);
  if (c == u'.' && !digit_follows) {
    SetSymbol(XPATH_TOKEN_PUNCTUATION, start, At(start + 1, u'.') ? 2 : 1, 0);
    return;
  }
  if (XPathIsDigit(c) || c == u'.') {
    ScanNumber(start);
    return;
  }
  ScanName(start);
}

// Accepts "12", "12.", "12.5" and ".5"; for the last, the first loop takes nothing. A sign or an
// exponent is not part of the token.
void XPathLexer::ScanNumber(int32_t start) {
  const uni_char* source = source_;
  const int32_t length = length_;
  int32_t end = start;
  while (end < length && XPathIsDigit(source[end])) ++end;
  if (At(end, u'.')) {
    ++end;
    while (end < length && XPathIsDigit(source[end])) ++end;
  }
  SetToken(XPATH_TOKEN_NUMBER, start, end, start, end);
}

// Settles a name's kind by what follows it after optional space: "(" makes it a node type or
// function, "::" an axis, anything else a name test. What follows is only looked at, so the token
// still ends with the name. The detail holds type bits, an axis number or the colon's place,
// depending on the kind.
inline void XPathLexer::FinishName(int32_t start, int32_t end, uint32_t colon_detail) {
  const int32_t next = SkipSpace(end);
  XPathTokenKind kind = XPATH_TOKEN_NAME_TEST;
  uint32_t detail = colon_detail;
  if (At(next, u'(')) {
    // A prefixed name is never a node type, so "p:text(" is a function name.
    const uint32_t kinds = colon_detail ? 0 : XPathNodeTypeFromName(source_ + start, end - start);
    kind = kinds ? XPATH_TOKEN_NODE_TYPE : XPATH_TOKEN_FUNCTION_NAME;
    if (kinds) detail = kinds;
  } else if (At(next, u':') && At(next + 1, u':')) {
    const int32_t axis = XPathAxisFromName(source_ + start, end - start);
    if (axis < 0) RaiseSyntaxError(XPATH_MSG_INVALID_AXIS, start, end);
    detail = static_cast<uint32_t>(axis);
    kind = XPATH_TOKEN_AXIS_NAME;
  }
  SetToken(kind, start, end, start, end);
  Scanned().detail = detail;
}

void XPathLexer::ScanName(int32_t start) {
  const uni_char first = source_[start];
  if (first == u'*') {
    SetToken(XPATH_TOKEN_NAME_TEST, start, start + 1, start, start + 1);
    return;
  }
  if (first == u'$') {
    ScanVariable(start);
    return;
  }
  if (!IsNameStart(first)) RaiseSyntaxError(XPATH_MSG_UNEXPECTED, start, start + 1);
  ScanNameRest(start, NameCharsEnd(source_ + start + 1, source_ + length_));
}

void XPathLexer::ScanAsciiName(int32_t start) {
  ScanNameRest(start, NameCharsEnd(source_ + start + 1, source_ + length_));
}

void XPathLexer::ScanNameRest(int32_t start, const uni_char* after) {
  const int32_t end = static_cast<int32_t>(after - source_);
  // A colon: a QName, a namespace wildcard, or an axis name before "::".
  if (end < length_ && *after == u':') {
    ScanQName(start, end);
    return;
  }
  if (OperatorContext()) {
    ScanOperatorName(start, end);
    return;
  }
  FinishName(start, end, 0);
}

// Given the end of the first part, returns the end of the whole name. From index 1, "a:b" and
// "a:*" both give 3 with the colon at 1, while "a::b" gives 1 and no colon.
int32_t XPathLexer::QNameEnd(int32_t at, int32_t* colon, bool* wildcard) const noexcept {
  // One colon between name characters, or before "*"; a colon with neither
  // after it is given back (an axis name's goes to "::").
  *colon = -1;
  *wildcard = false;
  if (!At(at, u':')) return at;
  const int32_t after = NameCharsEnd(source_, length_, at + 1);
  if (after > at + 1) {
    *colon = at;
    return after;
  }
  if (!At(at + 1, u'*')) return at;
  *colon = at;
  *wildcard = true;
  return at + 2;
}

void XPathLexer::ScanVariable(int32_t start) {
  // "$ x" names the empty variable: the name begins where the "$" ends.
  const int32_t text_start = start + 1;
  int32_t colon = -1;
  bool wildcard = false;
  const int32_t end = QNameEnd(NameCharsEnd(source_, length_, text_start), &colon, &wildcard);
  SetToken(XPATH_TOKEN_VARIABLE, start, end, text_start, end);
  // Stored as offset plus one so that 0 can mean no colon: "$p:x" at index 0 has its text at 1 and
  // its colon at 2, giving 2.
  Scanned().detail = colon < 0 ? 0 : static_cast<uint32_t>(colon - text_start + 1);
}

void XPathLexer::ScanQName(int32_t start, int32_t first_end) {
  int32_t colon = -1;
  bool wildcard = false;
  const int32_t end = QNameEnd(first_end, &colon, &wildcard);
  // The parser splits the QName here without looking for the colon again.
  const uint32_t colon_detail = colon < 0 ? 0 : static_cast<uint32_t>(colon - start + 1);
  // Tested before the operator context, so "p:*" is a name test wherever it stands.
  if (wildcard) {
    SetToken(XPATH_TOKEN_NAME_TEST, start, end, start, end);
    Scanned().detail = colon_detail;
    return;
  }
  if (OperatorContext()) {
    ScanOperatorName(start, end);
    return;
  }
  FinishName(start, end, colon_detail);
}

void XPathLexer::ScanOperatorName(int32_t start, int32_t end) {
  SetToken(XPATH_TOKEN_OPERATOR, start, end, start, end);
  XPathToken& token = Scanned();
  token.code = OperatorNameCode(token);
  if (token.code) return;
  // The token is cleared before the error is raised, so that no operator with code 0 is left
  // behind.
  token = XPathToken();
  RaiseSyntaxError(XPATH_MSG_EXPECTED_OPERATOR_NAME, start, end);
}
