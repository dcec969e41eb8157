// ScriptLexer: turns the UTF-16 text of one compilation, handed over as a
// sequence of segments, into token codes for the parser, one at a time.
// Tokens may span segment seams. A slash is answered undecided (TOKEN_SLASH)
// until the parser asks for a division or a regular-expression reading. The
// lexer never raises for bad input (it answers TOKEN_INVALID); running out of
// memory raises -2. Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"
#include "core/script/compiler/script_token.h"
#include "core/script/interpreter/engine_value.h"

struct ScriptSourceSegment {
  const uni_char* characters;
  uint32_t count;
};

// Where names are interned and literal strings made: the engine's name table
// and strings stand behind it. Both raise -2 when memory runs out.
class LexerHost {
 public:
  virtual ~LexerHost() = default;
  virtual EngineValue InternName(std::u16string_view name) = 0;
  virtual EngineValue MakeString(std::u16string_view text) = 0;
};

// The two switches of a compilation that the debug-marker comment clears.
struct LexerSwitches {
  bool keep_source = true;
  bool debug_info = true;
};

// A growable text for literals and escaped names, over the core allocator.
class LexerBuffer {
 public:
  LexerBuffer() noexcept = default;
  ~LexerBuffer();
  LexerBuffer(const LexerBuffer&) = delete;
  LexerBuffer& operator=(const LexerBuffer&) = delete;

  // Raises -2 when memory runs out.
  void Append(uni_char c);
  void Append(std::u16string_view text);
  void Clear() noexcept { length_ = 0; }
  std::u16string_view View() const noexcept { return {text_, length_}; }

 private:
  uni_char* text_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};

class ScriptLexer {
 public:
  ScriptLexer(const ScriptSourceSegment* segments, uint32_t segment_count, LexerHost* host,
              LexerSwitches* switches) noexcept;
  ScriptLexer(const ScriptLexer&) = delete;
  ScriptLexer& operator=(const ScriptLexer&) = delete;

  TokenCode NextToken();
  // At a TOKEN_SLASH in operator position: TOKEN_DIVIDE_ASSIGN or TOKEN_DIVIDE.
  TokenCode ScanDivision() noexcept;
  // At a TOKEN_SLASH in operand position: TOKEN_REGEXP or TOKEN_INVALID.
  TokenCode ScanRegExp();
  // The next significant character, unread: 10 for each line terminator
  // crossed (which is read), 32 before "::", -1 in an unclosed comment.
  int PeekChar();
  bool AtEnd() const noexcept;

  // A number literal's value, or the name or string of the token just read.
  const EngineValue& TokenValue() const noexcept { return value_; }
  int Line() const noexcept { return line_; }

 private:
  // The segment holding the character ahead of the cursor, segment_count_
  // past the end; *position is its place within that segment.
  uint32_t Locate(size_t ahead, size_t* position) const noexcept;
  uni_char Peek(size_t ahead) const noexcept;
  bool EndAt(size_t ahead) const noexcept;
  void Advance(size_t count) noexcept;
  static bool IsSpace(uni_char c) noexcept;
  static bool IsLineTerminator(uni_char c) noexcept;
  void SkipLineTerminator() noexcept;
  // 0 skipped, 1 crossed a line, -1 unclosed.
  int SkipBlockComment() noexcept;
  void SkipLineComment() noexcept;
  TokenCode ScanPunctuator() noexcept;
  TokenCode ScanNumber();
  TokenCode ScanDecimalText();
  TokenCode ScanString();
  // After \u or \x: the code unit of the digits, else the letter itself.
  void AppendHexEscape(uni_char letter, int digits);
  TokenCode ScanWord();
  TokenCode ScanIdentifier();

  const ScriptSourceSegment* segments_;
  uint32_t segment_count_;
  uint32_t segment_ = 0;
  size_t position_ = 0;
  LexerHost* host_;
  LexerSwitches* switches_;
  LexerBuffer literal_;
  EngineValue value_;
  int line_ = 1;
};
