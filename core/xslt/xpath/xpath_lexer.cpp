#include "core/xslt/xpath/xpath_lexer.h"

#include <cstdio>

#include "core/base/status/raise.h"
#include "core/xml/xml_char_classes.h"
#include "core/xslt/xpath/xpath_messages.h"
#include "core/xslt/xpath/xpath_node_item.h"

bool XPathIsSpace(uni_char c) noexcept { return XmlIsWhitespace(c); }

bool XPathToken::Is(const char* what) const noexcept {
  int32_t i = 0;
  for (; i < length && what[i]; ++i)
    if (text[i] != static_cast<unsigned char>(what[i])) return false;
  return i == length && !what[i];
}

void XPathLexer::Init(const uni_char* source, int32_t length) noexcept {
  source_ = source;
  length_ = length;
  Reset();
}

void XPathLexer::Reset() noexcept {
  position_ = 0;
  current_ = XPathToken();
  previous_ = XPathToken();
}

void XPathLexer::Consume() noexcept {
  previous_ = current_;
  current_ = XPathToken();
}

void XPathLexer::PeekTokenTrapped() noexcept {
  (void)RecoveryFrame::Run([&] { PeekToken(); });
}

int32_t XPathLexer::SkipSpace(int32_t at) const noexcept {
  while (at < length_ && XPathIsSpace(source_[at])) ++at;
  return at;
}

bool XPathLexer::OperatorContext() const noexcept {
  if (previous_.kind == XPATH_TOKEN_NONE || previous_.kind == XPATH_TOKEN_OPERATOR) return false;
  if (previous_.kind != XPATH_TOKEN_PUNCTUATION) return true;
  return !(previous_.Is("@") || previous_.Is("::") || previous_.Is("(") || previous_.Is("[") ||
           previous_.Is(","));
}

void XPathLexer::SetToken(XPathTokenKind kind, int32_t start, int32_t end, int32_t text_start,
                          int32_t text_end) noexcept {
  current_.kind = kind;
  current_.text = source_ + text_start;
  current_.length = text_end - text_start;
  current_.location = XPathPackLocation(start, end);
  current_.code = 0;
  if (kind == XPATH_TOKEN_OPERATOR)
    for (int32_t i = 0; i < XPATH_OPERATOR_ROW_COUNT; ++i)
      if (current_.Is(XPATH_OPERATOR_ROWS[i].text)) current_.code = XPATH_OPERATOR_ROWS[i].code;
  position_ = end;
}

void XPathLexer::RaiseSyntaxError(const char* message, int32_t start, int32_t end) {
  if (error_text) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, XPATH_MSG_SYNTAX_PREFIX, static_cast<unsigned>(start + 1));
    XPathComposeMessage(error_text, prefix, message, source_ + start, end - start);
  }
  RaiseFailure(STATUS_ERROR);
}

XPathLexer& XPathLexer::PeekToken() {
  if (current_.kind != XPATH_TOKEN_NONE) return *this;
  const int32_t start = SkipSpace(position_);
  if (start >= length_) {
    SetToken(XPATH_TOKEN_END, start, start, start, start);
    return *this;
  }
  const uni_char c = source_[start];
  switch (c) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'@':
    case u',':
      SetToken(XPATH_TOKEN_PUNCTUATION, start, start + 1, start, start + 1);
      return *this;
    case u':':
      if (!At(start + 1, u':')) RaiseSyntaxError(XPATH_MSG_UNEXPECTED, start, start + 1);
      SetToken(XPATH_TOKEN_PUNCTUATION, start, start + 2, start, start + 2);
      return *this;
    case u'/':
    case u'<':
    case u'>':
    case u'!': {
      const uni_char second = c == u'/' ? u'/' : u'=';
      if (At(start + 1, second)) {
        SetToken(XPATH_TOKEN_OPERATOR, start, start + 2, start, start + 2);
        return *this;
      }
      if (c == u'!') RaiseSyntaxError(XPATH_MSG_UNEXPECTED, start, start + 1);
      SetToken(XPATH_TOKEN_OPERATOR, start, start + 1, start, start + 1);
      return *this;
    }
    case u'|':
    case u'+':
    case u'-':
    case u'=':
      SetToken(XPATH_TOKEN_OPERATOR, start, start + 1, start, start + 1);
      return *this;
    case u'\'':
    case u'"': {
      int32_t end = start + 1;
      while (end < length_ && source_[end] != c) ++end;
      if (end >= length_) RaiseSyntaxError(XPATH_MSG_UNTERMINATED_LITERAL, start, length_);
      SetToken(XPATH_TOKEN_LITERAL, start, end + 1, start + 1, end);
      return *this;
    }
    default:
      break;
  }
  if (c == u'*' && OperatorContext()) {
    SetToken(XPATH_TOKEN_OPERATOR, start, start + 1, start, start + 1);
    return *this;
  }
  const bool digit_follows = start + 1 < length_ && XPathIsDigit(source_[start + 1]);
  if (c == u'.' && !digit_follows) {
    const int32_t end = At(start + 1, u'.') ? start + 2 : start + 1;
    SetToken(XPATH_TOKEN_PUNCTUATION, start, end, start, end);
    return *this;
  }
  if (XPathIsDigit(c) || c == u'.') {
    int32_t end = start;
    while (end < length_ && XPathIsDigit(source_[end])) ++end;
    if (At(end, u'.')) {
      ++end;
      while (end < length_ && XPathIsDigit(source_[end])) ++end;
    }
    SetToken(XPATH_TOKEN_NUMBER, start, end, start, end);
    return *this;
  }
  ScanName(start);
  return *this;
}

void XPathLexer::ScanName(int32_t start) {
  if (source_[start] == u'*') {
    SetToken(XPATH_TOKEN_NAME_TEST, start, start + 1, start, start + 1);
    return;
  }
  const bool variable = source_[start] == u'$';
  int32_t at = start;
  if (variable) {
    ++at;
    // "$ x" names the empty variable: the name begins where the "$" ends.
  } else if (!XmlIsNameStartChar(XML_VERSION_10, source_[at]) && source_[at] != u'_') {
    RaiseSyntaxError(XPATH_MSG_UNEXPECTED, start, start + 1);
  }
  bool colon = false;
  while (at < length_) {
    const uni_char c = source_[at];
    if (c == u':') {
      if (colon) break;
      colon = true;
      ++at;
      continue;
    }
    if (!(XmlIsNameChar(XML_VERSION_10, c) || c == u'-' || c == u'.' || c == u'_')) break;
    ++at;
  }
  int32_t end = at;
  bool wildcard = false;
  if (colon && source_[end - 1] == u':') {
    if (At(end, u'*')) {
      wildcard = true;
      ++end;
    } else {
      // An axis name gives its colon back to "::".
      --end;
    }
  }
  const int32_t text_start = variable ? start + 1 : start;
  if (variable) {
    SetToken(XPATH_TOKEN_VARIABLE, start, end, text_start, end);
    return;
  }
  if (wildcard) {
    SetToken(XPATH_TOKEN_NAME_TEST, start, end, text_start, end);
    return;
  }
  if (OperatorContext()) {
    SetToken(XPATH_TOKEN_OPERATOR, start, end, start, end);
    if (current_.Is("and") || current_.Is("or") || current_.Is("mod") || current_.Is("div")) return;
    current_ = XPathToken();
    RaiseSyntaxError(XPATH_MSG_EXPECTED_OPERATOR_NAME, start, end);
  }
  const int32_t next = SkipSpace(end);
  XPathTokenKind kind = XPATH_TOKEN_NAME_TEST;
  if (At(next, u'(')) {
    kind = XPathNodeTypeFromName(source_ + start, end - start) ? XPATH_TOKEN_NODE_TYPE
                                                               : XPATH_TOKEN_FUNCTION_NAME;
  } else if (At(next, u':') && At(next + 1, u':')) {
    if (XPathAxisFromName(source_ + start, end - start) < 0)
      RaiseSyntaxError(XPATH_MSG_INVALID_AXIS, start, end);
    kind = XPATH_TOKEN_AXIS_NAME;
  }
  SetToken(kind, start, end, start, end);
}
