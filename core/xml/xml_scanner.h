// XmlScanner: the tokenizer of one XML parse. It reads UTF-16 text from the
// reader's input sources through their XmlInputFrames, turns it into tokens
// and hands each to the token sink. It never waits: when the available text
// ends inside a construct the run ends, and the next run scans that
// construct again from its start (text, comments and CDATA sections keep
// what they collected). Errors end the parse with a code and a range.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/xml/xml_dtd.h"
#include "core/xml/xml_input_frames.h"
#include "core/xml/xml_ns_filter.h"
#include "core/xml/xml_reader_io.h"
#include "core/xml/xml_token.h"

class XmlReader;

// Letters, digits and the characters of "\n\r -'()+,./:=?;!*#@$_%".
bool XmlIsPubidChar(uni_char c) noexcept;

// The lines of a source around an error, as items for an error page:
// boundaries (kinds 0 to 3: error start and end, related start and end),
// text between them (kind 4) and the rest of each line (kind 5).
class XmlErrorExcerpt {
 public:
  enum Kind : int32_t {
    ERROR_START = 0,
    ERROR_END = 1,
    RELATED_START = 2,
    RELATED_END = 3,
    TEXT = 4,
    LINE_END = 5,
  };
  struct Item {
    Kind kind;
    int32_t line;
    int32_t column;
    // Owned copies, null for boundaries.
    uni_char* text;
    int32_t length;
  };

  XmlErrorExcerpt() noexcept = default;
  XmlErrorExcerpt(const XmlErrorExcerpt&) = delete;
  XmlErrorExcerpt& operator=(const XmlErrorExcerpt&) = delete;
  ~XmlErrorExcerpt() { Clear(); }

  int32_t Count() const noexcept { return count_; }
  const Item& Get(int32_t index) const noexcept { return items_[index]; }
  // Copies the text; raises STATUS_NO_MEMORY.
  void Add(Kind kind, int32_t line, int32_t column, const uni_char* text, int32_t length);
  void Clear() noexcept;

 private:
  Item* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

class XmlScanner {
 public:
  enum Flags : uint32_t {
    FLAG_IN_TEXT = 0x1,
    FLAG_IN_COMMENT = 0x2,
    FLAG_IN_CDATA = 0x4,
    FLAG_MAY_END = 0x8,
    FLAG_CHARACTER_REFERENCE = 0x10,
    FLAG_EXTERNAL_SKIPPED = 0x20,
    FLAG_EXTERNAL_DTD_PARTS = 0x40,
    FLAG_DOCTYPE_SEEN = 0x80,
    FLAG_CDATA_ATTRIBUTE = 0x100,
    FLAG_VALUE_SHORTENED = 0x200,
    FLAG_CONSTRUCTED = 0x1000,
    FLAG_REPORT_PROGRESS = 0x8000,
    FLAG_DELIVERING = 0x20000,
    FLAG_ERROR_RANGE = 0x40000,
  };
  enum RunResult : int32_t { RUN_PAUSED = 0, RUN_ENDED = 2 };
  // Elements open at once.
  static constexpr int32_t MAX_ELEMENT_DEPTH = 4096;
  static constexpr int32_t MAX_NAME_LENGTH = 50000;
  // Anything held in one buffer: a tag with its values, a PI, a literal.
  static constexpr int32_t MAX_CONSTRUCT_LENGTH = 10000000;
  // A cut construct longer than this is scanned again only when the text
  // after its start has doubled (or is complete).
  static constexpr int32_t RESCAN_THRESHOLD = 4096;
  // How much of the window's end HasMarkupEnd looks at.
  static constexpr int32_t END_CHECK_WINDOW = 256;

  XmlScanner(XmlReader* reader, const XmlReaderOptions* options) noexcept;
  XmlScanner(const XmlScanner&) = delete;
  XmlScanner& operator=(const XmlScanner&) = delete;
  virtual ~XmlScanner();

  void SetTokenHandler(XmlTokenSink* handler, bool owns) noexcept;
  void SetInputStack(XmlInputStack* stack, bool owns) noexcept;
  void SetReportProgress(bool on) noexcept;
  // Receives the filter's warnings; null drops them.
  void SetConsoleHook(XmlConsoleHook* hook) noexcept;
  // Prepares a source on its first use; STATUS_OK or STATUS_NO_MEMORY.
  Status Start(XmlInputSource* source) noexcept;
  // RUN_PAUSED, RUN_ENDED, STATUS_NO_MEMORY, XML_STATUS_PARSE_ERROR or
  // XML_STATUS_WRONG_SOURCE.
  Status Run(XmlInputSource* source) noexcept;
  // A producer's token instead of text. accepted is false when the token
  // must come as text instead: the scanner is not at document level, text
  // is waiting to be read before it, its text holds a character that may
  // not stand (read as text, the error stands where it is read), or
  // delivering the open text token first ended the run. Text is appended
  // to the open text token unscanned. STATUS_OK, RUN_ENDED,
  // STATUS_NO_MEMORY or XML_STATUS_PARSE_ERROR; a processing instruction
  // whose data holds "?>" is error 2.
  Status FeedToken(XmlInputSource* source, const XmlToken& token, bool* accepted) noexcept;
  bool IsAtDocumentLevel() const noexcept;
  // Why the last paused run stopped: the token limit, or a suspension.
  bool Yielded() const noexcept { return yielded_; }
  bool Suspended() const noexcept { return suspended_; }

  // Records an error without raising (null ranges leave them unknown).
  void SetErrorRange(int32_t code, const XmlRange* range, const XmlRange* related) noexcept;
  int32_t GetErrorCode() const noexcept { return error_code_; }
  XmlRange GetErrorRange() const noexcept;
  // The recorded code's message (its length answered), base address and
  // anchor (null when it has none).
  int32_t GetErrorText(const uni_char** message, const uni_char** base, const uni_char** anchor) const noexcept;
  const XmlRange& GetRelatedRange() const noexcept { return related_range_; }
  // The external entity read whole whose text held the error (its range
  // stands in that text), or null.
  const XmlEntityDecl* GetErrorEntity() const noexcept { return error_entity_; }
  // The external entity whose text is being read now, and how many are
  // open inside one another.
  const XmlEntityDecl* CurrentExternalEntity() const noexcept {
    return frames_ ? frames_->ExternalEntity() : nullptr;
  }
  int32_t ExternalEntityDepth() const noexcept { return frames_ ? frames_->ExternalEntityDepth() : 0; }
  // Reads the source again from its start; STATUS_ERROR when it cannot be
  // rewound (nothing is produced), STATUS_NO_MEMORY.
  Status BuildErrorExcerpt(XmlInputSource* source, XmlErrorExcerpt* excerpt, int32_t lines = 7) const noexcept;
  XmlDtd* GetDtd() const noexcept { return dtd_.Get(); }
  int32_t Version() const noexcept { return version_; }
  int32_t Standalone() const noexcept { return standalone_; }
  // Null when the declaration named none.
  const uni_char* Encoding() const noexcept { return encoding_; }
  uint32_t GetFlags() const noexcept { return flags_; }
  // The entity whose replacement text is being read, or null.
  XmlEntityDecl* CurrentEntity() const noexcept { return frames_ ? frames_->CurrentEntity() : nullptr; }
  const XmlExpansionBudget& Budget() const noexcept { return budget_; }

  // The text of the current comment, CDATA or text token.
  virtual bool IsWhitespaceText() const noexcept;
  virtual const uni_char* GetTextIfContiguous() const noexcept;
  virtual uni_char* CopyText() const noexcept;
  virtual int32_t GetTextLength() const noexcept;
  virtual Status GetTextPieces(XmlTextPieceList* list) const noexcept;
  // The collection forgets piece index: the caller owns it (CoreFree).
  virtual uni_char* TakeTextPiece(int32_t index) noexcept;
  virtual bool GetTokenRange(XmlRange* range) const noexcept;
  virtual bool GetAttributeRange(XmlRange* range, int32_t index) const noexcept;

 private:
  struct SourceFrames {
    XmlInputSource* source = nullptr;
    Own<XmlInputFrames> frames;
    Own<SourceFrames> next;
  };
  struct PendingAttribute {
    int32_t name_start;
    int32_t name_length;
    int32_t value_start;
    int32_t value_length;
    bool plain;
    // Printable ASCII only: no character to check.
    bool printable;
    // Where its normalised value stands in tag_values_, or -1.
    int32_t normalised_at;
  };
  struct ValueEntity {
    const uni_char* text;
    int32_t position;
    int32_t end;
    XmlEntityDecl* entity;
  };

  XmlInputFrames* FramesFor(XmlInputSource* source) const noexcept;
  // The start and end of a run with the source: its frames, state and
  // window; then settled text and the state kept in the source.
  Status EnterSource(XmlInputSource* source) noexcept;
  Status LeaveSourceText(XmlInputSource* source, Status status) noexcept;
  // XML_STATUS_NEED_DATA when the available text ended (the states raise
  // the other ends of a run).
  Status RunStates();
  Status EndRun(Status status) noexcept;
  // on_one_line: the scanner saw every unit since the last commit and none
  // was a line end, so only columns need counting.
  void EmitOrRaise(bool on_one_line = false);
  void FeedTokenOrRaise(const XmlToken& token, bool* accepted);
  bool IsAllowedText(std::u16string_view text) const noexcept;
  bool EmitToken();
  XmlTokenSink::Result Deliver();
  Status DeliverFinalToken(XmlTokenKind kind) noexcept;
  [[noreturn]] void ReportError(int32_t code, int32_t position, int32_t length = -1);
  [[noreturn]] void ReportErrorAt(int32_t code, int32_t line, int32_t column);
  void NoteConstructStart() noexcept;

  // Window.
  bool Refill();
  // Between constructs: false (with FLAG_MAY_END) when no text is left.
  bool RefillAtBoundary();
  // At a "<" (or "&" when reference): false when no ">" (";") follows in
  // the window, the window cannot grow now and more text will come, so the
  // construct is read from its start when it has. Only a short rest of the
  // window is looked at; any other cut is left to the readers.
  bool HasMarkupEnd(bool reference) { return len_ - pos_ >= END_CHECK_WINDOW || HasMarkupEndNearWindowEnd(reference); }
  bool HasMarkupEndNearWindowEnd(bool reference);
  bool Ensure(int32_t count);
  // The unit ahead of the position, or 0 when the text of this entity ends
  // before it.
  uni_char PeekUnit(int32_t ahead = 0) {
    return pos_ + ahead < len_ ? text_[pos_ + ahead] : PeekUnitAfterRefill(ahead);
  }
  uni_char PeekUnitAfterRefill(int32_t ahead);
  bool Match(const char* literal) {
    // Most literals are one unit, and most of the time the text is there.
    if (literal[1] == 0 && pos_ < len_) {
      if (text_[pos_] != static_cast<uni_char>(literal[0])) return false;
      ++pos_;
      return true;
    }
    return MatchAfterRefill(literal);
  }
  bool MatchAfterRefill(const char* literal);
  bool SkipWhitespace() {
    if (pos_ < len_ && text_[pos_] > ' ' && text_[pos_] < 0x80) return false;
    return SkipWhitespaceAfterRefill();
  }
  bool SkipWhitespaceAfterRefill();
  void CommitHere(XmlInputFrames::LineEnds known = XmlInputFrames::LINE_ENDS_ANY);
  bool InEntity() const noexcept { return frames_->CurrentEntity() != nullptr; }

  // Lexical.
  // The value of one digit of a character reference, or -1.
  static int32_t CharReferenceDigit(uni_char c, bool hex) noexcept;
  // A value past U+10FFFF stays at 0x110000 however many digits follow.
  static uint32_t AddCharReferenceDigit(uint32_t value, int32_t digit, bool hex) noexcept;
  // Reads the digits of text from at (before end); answers where they stop.
  static int32_t ScanCharReferenceDigits(const uni_char* text, int32_t at, int32_t end, bool hex,
                                         uint32_t* value) noexcept;
  bool IsReferableChar(uint32_t value) const noexcept;
  uint32_t PeekCodePoint(int32_t at, int32_t* units);
  // colons, when given, counts the name's colons.
  bool ScanName(int32_t* length, int32_t* colons = nullptr);
  // The same for any name: one that goes past the window, holds a colon or
  // a unit from U+0080.
  bool ScanNameFully(int32_t* length, int32_t* colons);
  bool ScanNCName(int32_t* length);
  bool ScanQName(int32_t* length);
  bool IsAllowedChar(uint32_t c) const noexcept;
  // Answers where the checked text ends: before a high surrogate that ends
  // a range that is not final.
  int32_t CheckChars(int32_t from, int32_t to, bool final);
  // At a quote: the value's offset; the position ends after the closing
  // quote. line_end, when given, tells whether the value holds a CR or LF;
  // printable whether it holds only U+0020 to U+007E.
  int32_t ScanQuoted(int32_t* length, bool* plain, bool* line_end = nullptr, bool* printable = nullptr);
  // A literal of a declaration. In the external parts one that begins in a
  // parameter entity's text may go on past its end: it is gathered into the
  // literal buffer, and errors in it stand where the literal began. The
  // characters are checked when check_chars is set.
  const uni_char* ScanDtdLiteral(int32_t* length, int32_t* window_at, bool check_chars);
  void LiteralAppend(const uni_char* text, int32_t length, bool own_text);
  XmlEntityDecl* ScanReference(bool* is_character, uint32_t* code_point, int32_t* length);
  XmlEntityDecl* LookUpEntity(bool parameter, int32_t name_at, int32_t name_length, int32_t report_at);
  // Builds the value in the value buffer; true when it differs from the raw
  // text.
  bool NormalizeValue(int32_t start, int32_t length, bool fold);
  // The same for text at a window offset (any offset for the literal
  // buffer); own_text: its line ends are not normalised yet.
  bool NormalizeText(const uni_char* text, int32_t start, int32_t length, bool fold, bool own_text);
  void ExpandValueReference(int32_t* depth, int32_t outer_at);
  void ValueAppend(uni_char c);
  void ValueAppendRun(const uni_char* text, int32_t length);
  void ValueAppendFolded(uni_char c, bool fold);

  // Token readers. Those answering bool answer false when the available
  // text ends before the construct does and more will come.
  bool ReadContent();
  enum TextRead : int32_t { TEXT_EMPTY, TEXT_READ, TEXT_CUT };
  TextRead ReadText(bool continuing);
  void ReadReferenceInContent();
  bool ReadComment(bool continuing);
  bool ReadCdata(bool continuing);
  bool ReadCollected(XmlTokenKind kind, uint32_t flag, bool continuing);
  bool ReadCollectedUntil(const char* terminator, int32_t error_code);
  void ReadStartTag();
  void ReadEndTag();
  void ReadProcessingInstruction();
  // The PI data at start with its line ends normalised as character data's
  // are: the scan buffer itself when nothing changes, else a copy.
  const uni_char* PiData(int32_t start, int32_t* length);
  int32_t ReadXmlDeclaration(bool is_xml_declaration);
  // After a pseudo-attribute's name: "=" and a quoted value (its offset).
  int32_t ReadDeclarationValue(int32_t code, int32_t* length);
  void ReadAttributes(int32_t close_error);
  void ResolveAttributes(int32_t element_at, int32_t element_length, bool use_dtd);
  void GrowPending();
  void GrowForOneEntity(int32_t count);
  bool WaitForDoubledText();
  // Emits a content construct; in the DTD only consumes it.
  void FinishConstruct();
  [[noreturn]] void ReportExpansionLimit(int32_t position);

  // Sources.
  void SwitchToSource(XmlInputSource* source, int32_t state, XmlEntityDecl* entity);
  void OpenEntitySource(XmlEntityDecl* entity, int32_t state);
  bool IsSourceOpen(const XmlEntityDecl* entity) const noexcept;
  // Makes the enclosing source current again.
  void LeaveSource() noexcept;
  void PopNestedSources() noexcept;
  void DropFrames(XmlInputSource* source) noexcept;
  Status ReadSourceAgain(XmlInputSource* source) noexcept;
  void StartTextDeclarationState(int32_t next_state);
  // The external entity of this source becomes replacement text.
  void ReadWholeEntity();

  // Document type declaration.
  void ReadDoctype();
  void ResumeInternalSubset();
  void LoadExternalSubset();
  void FinishDoctype();
  void ReadSubset();
  bool SkipDtdSpace();
  void RequireDeclarationSpace();
  void ReadPeReferenceBetweenDeclarations();
  void StartConditionalSection();
  void SkipIgnoredSection();
  void ReadElementDecl();
  void ReadChildrenModel();
  void PushGroupSeparator();
  void ReadAttlistDecl();
  void ReadEntityDecl();
  void BuildEntityValue(const uni_char* text, int32_t start, int32_t length, bool own_text);
  void ReadNotationDecl();
  void ReadExternalId(bool optional, bool system_optional);
  void ClearExternalId() noexcept;
  void CheckDepth(int32_t depth);

  XmlReader* reader_;
  const XmlReaderOptions* options_;
  XmlReaderOptions default_options_;

  const uni_char* text_ = u"";
  int32_t pos_ = 0;
  int32_t len_ = 0;

  XmlInputSource* source_ = nullptr;
  XmlInputFrames* frames_ = nullptr;
  Own<SourceFrames> sources_;
  XmlInputSource* awaited_source_ = nullptr;

  int32_t state_ = 0;
  int32_t sub_state_ = 0;
  uint32_t flags_ = FLAG_CONSTRUCTED;
  int32_t version_ = 0;
  int32_t standalone_ = 0;
  uni_char* encoding_ = nullptr;
  int32_t element_depth_ = 0;

  int32_t refill_count_ = 0;
  int32_t tokens_in_run_ = 0;
  bool yielded_ = false;
  bool ended_ = false;
  bool suspended_ = false;
  // The source being read was decoded again from its start.
  bool read_again_ = false;
  int32_t retry_length_ = 0;
  // A line end may have been skipped since a tag began.
  bool line_end_seen_ = false;
  // The token being delivered stands on one line of the source's own text,
  // from the construct's start to the position.
  bool token_on_one_line_ = false;

  XmlDtdReference dtd_;
  Own<XmlNsFilter> filter_;
  XmlConsoleHook* console_ = nullptr;
  XmlTokenSink* handler_ = nullptr;
  bool owns_handler_ = false;
  XmlInputStack* stack_ = nullptr;
  bool owns_stack_ = false;
  XmlExpansionBudget budget_;
  XmlToken token_;

  // Attribute values: the buffer being built and the entities open in it.
  uni_char* value_ = nullptr;
  int32_t value_length_ = 0;
  int32_t value_capacity_ = 0;
  uni_char value_previous_ = 0;
  ValueEntity* value_entities_ = nullptr;
  int32_t value_entity_capacity_ = 0;

  // The normalised values of the last tag, one after another.
  uni_char* tag_values_ = nullptr;
  int32_t tag_values_capacity_ = 0;
  PendingAttribute* pending_ = nullptr;
  int32_t pending_count_ = 0;
  int32_t pending_capacity_ = 0;
  // Where a cut processing instruction's search for its end stopped.
  int32_t pi_resume_ = 0;
  // The last PI's data when normalising its line ends changed it.
  uni_char* pi_data_ = nullptr;
  int32_t pi_data_capacity_ = 0;

  // The declaration parser's temporaries.
  uni_char* public_id_ = nullptr;
  uni_char* system_id_ = nullptr;
  XmlDtdList<XmlAttributeDecl> attlist_;
  uni_char* attlist_element_ = nullptr;
  int32_t attlist_element_capacity_ = 0;
  uint8_t* group_separators_ = nullptr;
  int32_t group_separators_length_ = 0;
  int32_t group_separators_capacity_ = 0;
  int32_t conditional_depth_ = 0;
  int32_t ignore_depth_ = 0;
  // Literals gathered across the ends of parameter-entity texts; while one
  // is read, errors stand at its start.
  uni_char* literal_ = nullptr;
  int32_t literal_length_ = 0;
  int32_t literal_capacity_ = 0;
  bool literal_anchored_ = false;
  int32_t literal_line_ = 0;
  int32_t literal_column_ = 0;

  int32_t error_code_ = 0;
  const XmlEntityDecl* error_entity_ = nullptr;
  XmlRange error_range_;
  XmlRange related_range_;
  int32_t construct_line_ = -1;
  int32_t construct_column_ = -1;
  int32_t end_line_ = -1;
  int32_t end_column_ = -1;
};
