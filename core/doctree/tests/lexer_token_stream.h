// The lexer fed as a page document feeds it, its tokens written one a line,
// for the lexer's tests and its fuzz target.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/parse/markup_lexer.h"

namespace lexer_test {

struct LexMode {
  bool standards = false;
  bool xml = false;
};

struct LexResult {
  std::vector<std::string> tokens;
  // Set when more data was asked for after the last chunk, text was left
  // at the end, or a call neither consumed nor ended.
  bool faulty = false;
};

inline std::string Narrow(const uni_char* text, int32_t length) {
  std::string out;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] >= 32 && text[i] < 127) {
      out += static_cast<char>(text[i]);
    } else {
      char escape[8];
      snprintf(escape, sizeof escape, "\\%04x", static_cast<unsigned>(text[i]));
      out += escape;
    }
  }
  return out;
}

class XmlOwner : public MarkupDocStateOwner {
 public:
  const UrlHandle& GetUrl() const override { return url_; }
  bool IsXmlDocument() const override { return true; }
  bool IsWmlDocument() const override { return false; }

 private:
  UrlHandle url_;
};

// Text "T:", comment "C:", processing instruction "P:", doctype "D:",
// CDATA "X:", declaration "!:"; tags by kind with their text in brackets
// and their attributes as {code:name=value}.
inline std::string DescribeToken(int32_t kind, const uni_char* text, int32_t length,
                                 const TokenAttribute* attributes) {
  std::string out;
  switch (kind) {
    case TOKEN_TEXT:
      return "T:" + Narrow(text, length);
    case TOKEN_COMMENT:
      return "C:" + (attributes[0].code ? Narrow(attributes[0].value, attributes[0].value_length) : "");
    case TOKEN_DOCTYPE:
      return "D:" + Narrow(text, length);
    case TOKEN_CDATA:
      return "X:" + Narrow(text, length);
    case TOKEN_DECLARATION:
      return "!:" + Narrow(text, length);
    case TOKEN_PROCESSING_INSTRUCTION:
      out = "P:";
      break;
    default:
      out = std::to_string(kind) + "[" + Narrow(text, length) + "]";
      break;
  }
  for (const TokenAttribute* a = attributes; a->code != 0; ++a) {
    out += "{" + std::to_string(a->code) + ":" + Narrow(a->name, a->name_length);
    if (a->value) out += "=" + Narrow(a->value, a->value_length);
    out += "}";
  }
  return out;
}

// What a call leaves is offered again in front of the next chunk, as the
// page document does. Adjacent texts are joined, as the tree builder
// appends text to the text before it.
inline LexResult LexChunks(const std::vector<std::u16string>& chunks, LexMode mode = {}) {
  LexResult result;
  MarkupLexer lexer;
  if (lexer.Init() != STATUS_OK) {
    result.faulty = true;
    return result;
  }
  MarkupDocState state;
  XmlOwner owner;
  if (mode.xml) state.SetOwner(&owner);
  state.SetStandardsMode(mode.standards);
  std::u16string pending;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const bool more = i + 1 < chunks.size();
    pending += chunks[i];
    const uni_char* start = pending.data();
    const uni_char* position = start;
    const uni_char* end = start + pending.size();
    for (;;) {
      const uni_char* before = position;
      const uni_char* text;
      int32_t length;
      const int32_t kind = lexer.GetNextToken(&position, &text, &length, lexer.Attributes(),
                                              MarkupLexer::ATTRIBUTE_CAPACITY, end, more, &state, false);
      if (kind == TOKEN_NEED_MORE || kind == TOKEN_END_OF_DATA) {
        if (!more && kind == TOKEN_NEED_MORE) result.faulty = true;
        break;
      }
      if (position == before && kind != TOKEN_COMMENT) {
        result.faulty = true;
        break;
      }
      std::string line = DescribeToken(kind, text, length, lexer.Attributes());
      if (kind == TOKEN_TEXT && !result.tokens.empty() && result.tokens.back().rfind("T:", 0) == 0)
        result.tokens.back() += line.substr(2);
      else
        result.tokens.push_back(std::move(line));
    }
    if (!more && position != end) result.faulty = true;
    pending.erase(0, position - start);
  }
  return result;
}

}  // namespace lexer_test
