// XPathLexer: splits XPath text into tokens that point into the source.
// Whether "*" and the names and, or, mod and div are operators depends on
// the token before (the operator context). A syntax error writes its message
// into the error text (when there is one) and raises STATUS_ERROR.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_string.h"
#include "core/xslt/xpath/xpath_messages.h"
#include "core/xslt/xpath/xpath_tables.h"

struct XPathToken {
  static constexpr uint32_t NO_LOCATION = 0xFFFFFFFFu;

  XPathTokenKind kind = XPATH_TOKEN_NONE;
  const uni_char* text = nullptr;
  int32_t length = 0;
  // Start in the low 16 bits, end (exclusive) in the high 16 bits.
  uint32_t location = NO_LOCATION;
  // A binary operator's code (XPathOperatorCode), else 0.
  int32_t code = 0;
  // An operator or punctuation of one or two characters: XPathSymbol of its
  // text, else 0.
  uint32_t symbol = 0;
  // An axis name's axis or a node type's kinds, found by the scan; for a
  // name test, function name or variable, one more than the offset of the
  // colon in the text, 0 when it has none.
  uint32_t detail = 0;

  uint32_t Start() const noexcept { return location & 0xFFFF; }
  uint32_t End() const noexcept { return location >> 16; }
  // A QName token's colon offset in its text, -1 when it has none.
  int32_t Colon() const noexcept { return static_cast<int32_t>(detail) - 1; }
  // The text is exactly the 8-bit one.
  inline bool Is(const char* what) const noexcept;
  bool Is(XPathTokenKind k, const char* what) const noexcept { return kind == k && Is(what); }
  bool IsText(const char* what) const noexcept {
    int32_t i = 0;
    for (; i < length && what[i]; ++i)
      if (text[i] != static_cast<unsigned char>(what[i])) return false;
    return i == length && !what[i];
  }
};

// The one or two characters of an operator or punctuation as one number.
constexpr uint32_t XPathSymbol(const char* text) noexcept {
  return text[0] ? static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
                       static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8
                 : 0;
}

// Symbols compare as numbers; the parser's texts are constants, so this
// folds to one comparison.
inline bool XPathToken::Is(const char* what) const noexcept {
  if (symbol) return what[0] && (!what[1] || !what[2]) && symbol == XPathSymbol(what);
  return IsText(what);
}

class XPathLexer {
 public:
  // Both inline: in the parser's constructor the stores of a fresh lexer's
  // tokens and those of the rewind fall together.
  void Init(const uni_char* source, int32_t length) noexcept {
    source_ = source;
    length_ = length;
    short_ = length <= 0xFFFE;
    Reset();
  }
  void Reset() noexcept {
    position_ = 0;
    // Only the kind says whether a token is there; the scan sets the rest.
    for (XPathToken& token : tokens_) {
      token.kind = XPATH_TOKEN_NONE;
      token.location = XPathToken::NO_LOCATION;
    }
    current_ = 0;
  }
  // Scans the next token when none is pending; raises on a syntax error.
  XPathLexer& PeekToken() {
    if (tokens_[current_].kind == XPATH_TOKEN_NONE) Scan();
    return *this;
  }
  // The current token becomes the previous one where it lies: a copy read
  // straight after the scan's stores would wait on them.
  void Consume() noexcept {
    current_ ^= 1;
    // Only the kind says a token is pending; the scan sets every field.
    tokens_[current_].kind = XPATH_TOKEN_NONE;
    tokens_[current_].location = XPathToken::NO_LOCATION;
  }
  void Advance() {
    Consume();
    PeekToken();
  }
  void PeekTokenTrapped() noexcept;
  // Where a predicate the look-ahead read whole lies: its attribute name and
  // literal value (empty when it has none) and its closing "]".
  struct AheadSpans {
    int32_t name_start = 0;
    int32_t name_end = 0;
    int32_t value_start = 0;
    int32_t value_end = 0;
    int32_t close = 0;
  };
  // Whether the text after the current token reads a whole number of up to
  // nine digits from 1 up and "]": a position the step's filter counts to.
  bool AheadIsPosition(uint32_t* position, AheadSpans* spans) const noexcept {
    return position_ < length_ && source_[position_] <= u'9' && PositionFollows(position, spans);
  }
  // Whether the text after the current token reads @name = 'literal' ]
  // with an ASCII name and no colon, so that the next five tokens are just
  // those: the attribute test a step takes whole; or @name ] alone, the
  // same name rules, so that the next three tokens are just those.
  enum AttributePredicate : int32_t { NO_ATTRIBUTE_PREDICATE, ATTRIBUTE_ALONE, ATTRIBUTE_EQUALITY };
  AttributePredicate AheadAttributePredicate(AheadSpans* spans) const noexcept {
    // Most predicates are told apart by their first character.
    return position_ < length_ && (source_[position_] == u'@' || source_[position_] <= u' ')
               ? AttributePredicateFollows(spans)
               : NO_ATTRIBUTE_PREDICATE;
  }
  // The text a look-ahead read is taken as its tokens, without scanning them
  // again: the "]" at close becomes the previous token.
  void SkipThrough(int32_t close) noexcept {
    SetSymbol(XPATH_TOKEN_PUNCTUATION, close, 1, 0);
    Consume();
  }
  // The "(" or "::" that the scan of the token just consumed (a function
  // name, node type or axis name) saw after it, taken as read without
  // scanning it again: it becomes the previous token.
  void ConsumeSeenSymbol(int32_t length) noexcept {
    SetSymbol(XPATH_TOKEN_PUNCTUATION, SkipSpace(position_), length, 0);
    Consume();
  }

  // Valid until the next Consume but one.
  const XPathToken& Current() const noexcept { return tokens_[current_]; }
  // Valid until the next Consume.
  const XPathToken& Previous() const noexcept { return tokens_[current_ ^ 1]; }
  const uni_char* Source() const noexcept { return source_; }
  int32_t SourceLength() const noexcept { return length_; }

  UniString* error_text = nullptr;

 private:
  void Scan();
  bool OperatorContext() const noexcept;
  // Tokens other than one character or a name starting in ASCII.
  void ScanOther(int32_t start);
  void ScanName(int32_t start);
  // Digits, a point and digits after it: from a digit, or a point with a
  // digit after it.
  void ScanNumber(int32_t start);
  // A name from an ASCII start, read out of the scan's own path so that the
  // one-character tokens save no registers.
  void ScanAsciiName(int32_t start);
  // A name whose first part ends at after.
  void ScanNameRest(int32_t start, const uni_char* after);
  // The rarer names, out of the common path.
  void ScanVariable(int32_t start);
  void ScanQName(int32_t start, int32_t first_end);
  void ScanOperatorName(int32_t start, int32_t end);
  // A name test, node type, function or axis name, by what follows it.
  inline void FinishName(int32_t start, int32_t end, uint32_t colon_detail);
  // Where a name whose first part ends at at ends.
  int32_t QNameEnd(int32_t at, int32_t* colon, bool* wildcard) const noexcept;
  void SetToken(XPathTokenKind kind, int32_t start, int32_t end, int32_t text_start,
                int32_t text_end) noexcept;
  // An operator or punctuation token of one or two characters.
  void SetSymbol(XPathTokenKind kind, int32_t start, int32_t length, int32_t code) noexcept;
  [[noreturn]] void RaiseSyntaxError(const char* message, int32_t start, int32_t end);
  bool At(int32_t at, uni_char c) const noexcept { return at < length_ && source_[at] == c; }
  // White space is four characters, all at or below the space.
  static constexpr uint64_t SPACE_BITS = uint64_t{1} << ' ' | uint64_t{1} << '\t' | uint64_t{1} << '\n' |
                                         uint64_t{1} << '\r';
  int32_t SkipSpace(int32_t at) const noexcept {
    while (at < length_ && source_[at] <= u' ' && (SPACE_BITS >> source_[at] & 1)) ++at;
    return at;
  }
  AttributePredicate AttributePredicateFollows(AheadSpans* spans) const noexcept;
  bool PositionFollows(uint32_t* position, AheadSpans* spans) const noexcept;

  const uni_char* source_ = nullptr;
  int32_t length_ = 0;
  int32_t position_ = 0;
  // Every offset fits a location's 16 bits unclamped.
  bool short_ = true;
  XPathToken& Scanned() noexcept { return tokens_[current_]; }

  // The current token and the previous one; current_ says which is which.
  XPathToken tokens_[2];
  int32_t current_ = 0;
};

// Inline: every token is set through these, most from the scan's short path.
inline void XPathLexer::SetToken(XPathTokenKind kind, int32_t start, int32_t end,
                                 int32_t text_start, int32_t text_end) noexcept {
  XPathToken& token = Scanned();
  token.kind = kind;
  token.text = source_ + text_start;
  token.length = text_end - text_start;
  // Offsets of a short text fit their 16 bits as they are.
  token.location = short_ ? static_cast<uint32_t>(start) | static_cast<uint32_t>(end) << 16
                          : XPathPackLocation(start, end);
  token.code = 0;
  token.symbol = 0;
  token.detail = 0;
  position_ = end;
}

inline void XPathLexer::SetSymbol(XPathTokenKind kind, int32_t start, int32_t length,
                                  int32_t code) noexcept {
  SetToken(kind, start, start + length, start, start + length);
  XPathToken& token = Scanned();
  token.code = code;
  token.symbol = static_cast<uint32_t>(source_[start]) |
                 (length == 2 ? static_cast<uint32_t>(source_[start + 1]) << 8 : 0);
}
