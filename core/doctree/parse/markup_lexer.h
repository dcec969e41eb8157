// MarkupLexer: cuts the UTF-16 source of an HTML page into tokens for the
// tree builder. It keeps no position: the caller passes it in and the lexer
// moves it past what it consumed. A construct cut by the end of the text
// while more data may come is answered TOKEN_NEED_MORE without consuming
// anything, and is lexed again from its start once the caller offers more;
// only a comment keeps what it scanned, in the parse state. Token texts and
// attribute values point into the caller's text (or the state's comment
// record) and live only until the caller's text changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/xml/xml_names.h"

class MarkupDocState;
struct MarkupComment;

inline constexpr int32_t TOKEN_END_OF_DATA = -1;
inline constexpr int32_t TOKEN_NEED_MORE = -2;
inline constexpr int32_t TOKEN_TEXT = 128;
// The body is entry 0, code 91.
inline constexpr int32_t TOKEN_COMMENT = 130;
inline constexpr int32_t TOKEN_PROCESSING_INSTRUCTION = 131;
inline constexpr int32_t TOKEN_DOCTYPE = 132;
inline constexpr int32_t TOKEN_CDATA = 135;
inline constexpr int32_t TOKEN_DECLARATION = 136;
inline constexpr int32_t TOKEN_UNKNOWN_TAG = 255;
inline constexpr int32_t TOKEN_END_TAG = 1024;
inline constexpr int32_t TOKEN_SELF_CLOSED_SCRIPT = 4096 + 339;
// A pushed-back kind with this bit is an end marker.
inline constexpr int32_t TOKEN_END_MARKER = 0x800;

// Longest text run handed out at once.
inline constexpr int32_t MAX_TEXT_RUN = 32766;

// Whether a unit of this class always stands apart in grapheme clusters.
bool IsGraphemeControl(uni_char c, int32_t cls) noexcept;

// The grapheme-cluster rule over two UTF-16 units and their classes.
bool IsGraphemeBoundary(uni_char before, int32_t before_class, uni_char after, int32_t after_class) noexcept;
// Whether a unit may join the one that follows it (CR, Hangul jamo and
// syllables, a high surrogate).
bool MayJoinNext(uni_char c) noexcept;

class MarkupLexer {
 public:
  static constexpr int32_t ATTRIBUTE_CAPACITY = 246;

  MarkupLexer() noexcept = default;
  MarkupLexer(const MarkupLexer&) = delete;
  MarkupLexer& operator=(const MarkupLexer&) = delete;

  // The attribute array; STATUS_NO_MEMORY without it.
  Status Init() noexcept;
  void Destroy() noexcept;
  // Null before Init.
  TokenAttribute* Attributes() const noexcept { return attributes_.get(); }

  // The next token's kind (TOKEN_*, a start-tag element code, or
  // TOKEN_END_TAG + code). Tags and processing instructions fill the
  // attribute array, ended by an entry of code 0. state may be null (quirks
  // mode, HTML, no comment kept across calls).
  int32_t GetNextToken(const uni_char** position, const uni_char** text, int32_t* length,
                       TokenAttribute* attributes, int32_t capacity, const uni_char* end,
                       bool more_data_may_come, MarkupDocState* state, bool opened_by_script);
  // One attribute of a tag: 0 when one was read and more may follow, 1 at
  // the tag's end (the position on its '>') or at the end of the data, 2
  // when the data ended and more may come.
  int32_t ParseAttribute(const uni_char** position, const uni_char* end, TokenAttribute* entry,
                         bool quotes_may_span_gt, MarkupDocState* state, bool more_data_may_come);
  // The rest of the text for a plaintext element, 32766 characters at most.
  int32_t GetRawText(const uni_char** position, const uni_char** text, int32_t* length, const uni_char* end,
                     bool more_data_may_come, bool opened_by_script);
  // The raw content of a script-like element up to its end tag (kind
  // TOKEN_END_TAG + code), or up to a start tag (the bare code); for
  // TOKEN_UNKNOWN_TAG the name comes in *text, a leading '/' asking for an
  // end tag.
  int32_t GetRawTextUntilEndTag(MarkupDocState* state, int32_t kind, const uni_char** position,
                                const uni_char** text, int32_t* length, const uni_char* end,
                                bool more_data_may_come);
  // The next call answers this token; a kind with TOKEN_END_MARKER answers
  // its kind with an empty text instead.
  void PushBack(int32_t kind, const uni_char* text, int32_t length) noexcept;

  // Both pushed-back slots. Their text points into the caller's text, so a
  // parse run inside another one takes them first and gives them back after.
  struct PushedBack {
    const uni_char* text = nullptr;
    int32_t length = 0;
    int32_t kind = 0;
    bool end_marker = false;
    int32_t end_marker_kind = 0;
  };
  // Leaves both slots empty.
  PushedBack TakePushedBack() noexcept;
  void RestorePushedBack(const PushedBack& saved) noexcept;

  // The first entry with the code, or false (null and 0).
  static bool FindTokenAttribute(int32_t code, const TokenAttribute* attributes, const uni_char** value,
                                 int32_t* length) noexcept;
  // Keeps the tag name of an unknown or XML tag; an XML name is split at
  // its first colon. STATUS_NO_MEMORY keeps the old name.
  Status SetElementName(const uni_char* name, int32_t length, bool is_xml) noexcept;
  const XmlPrefixedName& ElementName() const noexcept { return element_name_; }

  // The source of the element whose ID attribute (name without regard to
  // case, value exactly) is id: *start and *source_length cover it from its
  // '<' to after its end tag's '>', and its HTML element type is answered.
  // Comments, sections and processing instructions are passed over. Without
  // the element and its end: TOKEN_NEED_MORE when more data may come, else
  // TOKEN_END_OF_DATA.
  int32_t FindSourceById(std::u16string_view id, const uni_char* text, int32_t length, int32_t* start,
                         int32_t* source_length, bool more_data_may_come);

  // Moves a proposed cut of a text back so that no character reference
  // and no grapheme cluster is split; true when it settled on a reference
  // or a boundary.
  static bool FindSafeSplit(const uni_char* text_start, const uni_char** cut, bool split_inside) noexcept;

 private:
  int32_t LexTextRun(const uni_char** position, const uni_char** text, int32_t* length, const uni_char* end,
                     bool more, bool opened_by_script);
  int32_t LexTag(const uni_char** position, const uni_char** text, int32_t* length, TokenAttribute* attributes,
                 int32_t capacity, const uni_char* end, bool more, MarkupDocState* state);
  int32_t LexDeclaration(const uni_char** position, const uni_char** text, int32_t* length, const uni_char* end,
                         bool more);
  int32_t LexProcessingInstruction(const uni_char** position, const uni_char** text, int32_t* length,
                                   TokenAttribute* attributes, int32_t capacity, const uni_char* end, bool more,
                                   MarkupDocState* state);
  int32_t ScanComment(MarkupComment* comment, const uni_char** position, const uni_char** text, int32_t* length,
                      TokenAttribute* attributes, int32_t capacity, const uni_char* end, bool more,
                      MarkupDocState* state);
  void AddNameEntry(TokenAttribute* entry, MarkupDocState* state, const uni_char* name, int32_t length,
                    bool is_xml) noexcept;

  const uni_char* pushed_text_ = nullptr;
  int32_t pushed_length_ = 0;
  int32_t pushed_kind_ = 0;
  bool end_marker_ = false;
  int32_t end_marker_kind_ = 0;
  Own<TokenAttribute[]> attributes_;
  XmlPrefixedName element_name_;
  // The name entry's value: two characters, then the name.
  Own<uni_char[]> name_text_;
  int32_t name_text_length_ = 0;
};

// Holds the pushed-back slots aside while a parse runs nested inside
// another, so that neither takes the other's token.
class PushedBackHold {
 public:
  explicit PushedBackHold(MarkupLexer* lexer) noexcept : lexer_(lexer) {
    if (lexer_) saved_ = lexer_->TakePushedBack();
  }
  ~PushedBackHold() {
    if (lexer_) lexer_->RestorePushedBack(saved_);
  }
  PushedBackHold(const PushedBackHold&) = delete;
  PushedBackHold& operator=(const PushedBackHold&) = delete;

 private:
  MarkupLexer* lexer_;
  MarkupLexer::PushedBack saved_;
};
