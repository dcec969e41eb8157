// Drives the script lexer with arbitrary text cut into segments at places the
// input picks: the tokens, their values and the line count must be the same
// as for the text in one segment, whatever the seams, and the lexer must
// stop (with the end or an invalid token) on any text. The first byte picks
// how the rest becomes UTF-16 (one unit per byte, or per byte pair) and the
// next three where the seams fall.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/script/compiler/script_lexer.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

class RecordingHost : public LexerHost {
 public:
  EngineValue InternName(std::u16string_view name) override { return Keep(name); }
  EngineValue MakeString(std::u16string_view text) override { return Keep(text); }
  const std::u16string& Text(const EngineValue& value) const { return texts_[value.AsInt32()]; }

 private:
  EngineValue Keep(std::u16string_view text) {
    texts_.emplace_back(text);
    return EngineValue::Int32(static_cast<int32_t>(texts_.size() - 1));
  }
  std::vector<std::u16string> texts_;
};

// Every token as its code and its text or number; a slash is read as the
// start of a regular expression where an operand may stand.
std::u16string Describe(const std::vector<ScriptSourceSegment>& segments, int* lines) {
  RecordingHost host;
  LexerSwitches switches;
  ScriptLexer lexer(segments.data(), static_cast<uint32_t>(segments.size()), &host, &switches);
  std::u16string out;
  bool operand = true;
  // Each token reads at least one unit, so the count bounds the walk.
  size_t units = 0;
  for (const ScriptSourceSegment& segment : segments) units += segment.count;
  for (size_t tokens = 0; tokens <= units + 1; ++tokens) {
    TokenCode code = lexer.NextToken();
    if (code == TOKEN_SLASH) code = operand ? lexer.ScanRegExp() : lexer.ScanDivision();
    out += static_cast<char16_t>(code);
    if (code == TOKEN_END || code == TOKEN_INVALID) {
      *lines = lexer.Line();
      return out;
    }
    if (code == TOKEN_IDENTIFIER || code == TOKEN_STRING || code == TOKEN_REGEXP) {
      out += host.Text(lexer.TokenValue());
      out += u'\0';
    } else if (code == TOKEN_NUMBER) {
      char text[40];
      snprintf(text, sizeof text, "%.17g", lexer.TokenValue().AsNumber());
      for (const char* c = text; *c; ++c) out += static_cast<char16_t>(*c);
      out += u'\0';
    }
    operand = code != TOKEN_IDENTIFIER && code != TOKEN_NUMBER && code != TOKEN_STRING &&
              code != TOKEN_RIGHT_PAREN && code != TOKEN_RIGHT_BRACKET && code != TOKEN_LINE_BREAK;
  }
  Check(false);  // the lexer did not stop
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::u16string text = fuzz::SeamTestText(data, size);
  int whole_lines = 0;
  const std::u16string whole = Describe({{text.data(), static_cast<uint32_t>(text.size())}}, &whole_lines);

  const std::vector<ScriptSourceSegment> segments = fuzz::CutAtSeams<ScriptSourceSegment>(text, data);
  int cut_lines = 0;
  Check(Describe(segments, &cut_lines) == whole);
  Check(cut_lines == whole_lines);
  return 0;
}
