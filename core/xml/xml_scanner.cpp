/*
 * Turns the text of XML input sources into tokens and hands them to a sink, pausing whenever text
 * runs out or the sink asks for it. A run binds text_, pos_ and len_ to the window of one source's
 * frames, works through numbered states, and saves the state back to the source at the end.
 * Constructs are read ahead of the last commit, so one cut short by missing text can be read again
 * from its start. Failures inside a run leave by a raise, which RecoveryFrame::Run turns into a
 * Status, and EndRun maps that to what the caller sees. Entities in attribute values are expanded
 * here on an explicit stack, under a shared expansion budget.
 */
#include "core/xml/xml_scanner.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_error_messages.h"
#include "core/xml/xml_scan_ascii.h"

namespace {

constexpr uni_char kCr = 0x0D;
constexpr uni_char kLf = 0x0A;
// This one and U+2028 count as line ends in XML 1.1 only, so their uses are tied to the version.
constexpr uni_char kNel = 0x85;
constexpr uni_char kLineSeparator = 0x2028;

// The character of lt, gt, amp, apos or quot; 0 for another name.
uni_char PredefinedEntityChar(const uni_char* name, int32_t length) {
  if (length == 2 && name[1] == 't') {
    if (name[0] == 'l') return '<';
    if (name[0] == 'g') return '>';
  } else if (length == 3) {
    if (name[0] == 'a' && name[1] == 'm' && name[2] == 'p') return '&';
  } else if (length == 4) {
    if (name[0] == 'a' && name[1] == 'p' && name[2] == 'o' && name[3] == 's') return '\'';
    if (name[0] == 'q' && name[1] == 'u' && name[2] == 'o' && name[3] == 't') return '"';
  }
  return 0;
}

bool IsHigh(uni_char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(uni_char c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Grows an array of count items of size bytes to room for one more: 8 (or
// first) slots at first, doubling. Raises STATUS_NO_MEMORY.
void GrowForOne(void** items, int32_t count, int32_t* capacity, size_t size, int32_t first) {
  // Nothing happens while a slot is free, so callers may call this before each append. Passing the
  // capacity itself as count forces a doubling, which ValueAppendRun uses.
  if (count < *capacity) return;
  int32_t grown_capacity = *capacity ? *capacity * 2 : first;
  void* grown = CoreRealloc(*items, static_cast<size_t>(grown_capacity) * size);
  // Raising before the caller's pointer and capacity are assigned leaves both as they were, so the
  // scanner's fields still describe the old array.
  if (!grown) RaiseNoMemory();
  *items = grown;
  *capacity = grown_capacity;
}

}  // namespace

// Null options fall back to the scanner's own default_options_, so options_ is used without a null
// test elsewhere. Options passed in are only pointed to and must outlive the scanner.
XmlScanner::XmlScanner(XmlReader* reader, const XmlReaderOptions* options) noexcept
    : reader_(reader), options_(options ? options : &default_options_) {
  token_.SetScanner(this);
  token_.SetReader(reader);
}

XmlScanner::~XmlScanner() {
  CoreFree(encoding_);
  CoreFree(value_);
  CoreFree(value_entities_);
  CoreFree(literal_);
  CoreFree(attlist_element_);
  CoreFree(pending_);
  CoreFree(tag_values_);
  CoreFree(pi_data_);
  CoreFree(group_separators_);
  ClearExternalId();
  token_.Reset();
  // Frames before the sources they read from can go.
  sources_.reset();
  filter_.reset();
  // The unnamed scope of the if ends with the statement, so the local owner destroys the handler
  // at once. The setters below use the same form.
  if (owns_handler_) Own<XmlTokenSink> drop(handler_);
  if (owns_stack_) Own<XmlInputStack> drop(stack_);
}

// Setting the handler that is already set does not destroy it but only updates the ownership flag.
// The filter, once made, stands between scanner and handler, so it has to learn of the new one
// too.
void XmlScanner::SetTokenHandler(XmlTokenSink* handler, bool owns) noexcept {
  if (owns_handler_ && handler_ != handler) Own<XmlTokenSink> drop(handler_);
  handler_ = handler;
  owns_handler_ = owns;
  if (filter_) filter_->SetNextSink(handler);
}

void XmlScanner::SetConsoleHook(XmlConsoleHook* hook) noexcept {
  console_ = hook;
  if (filter_) filter_->SetConsoleHook(hook);
}

// Once Start has made the filter, tokens go through it; before that they go straight to the
// handler. With neither, the token is dropped and scanning goes on.
XmlTokenSink::Result XmlScanner::Deliver() {
  if (filter_) return filter_->HandleToken(&token_);
  return handler_ ? handler_->HandleToken(&token_) : XmlTokenSink::RESULT_CONTINUE;
}

void XmlScanner::SetInputStack(XmlInputStack* stack, bool owns) noexcept {
  if (owns_stack_ && stack_ != stack) Own<XmlInputStack> drop(stack_);
  stack_ = stack;
  owns_stack_ = owns;
}

void XmlScanner::SetReportProgress(bool on) noexcept {
  if (on) {
    flags_ |= FLAG_REPORT_PROGRESS;
  } else {
    flags_ &= ~FLAG_REPORT_PROGRESS;
  }
}

// Gives null for a source that has not been started, which is how EnterSource knows that it must
// call Start.
XmlInputFrames* XmlScanner::FramesFor(XmlInputSource* source) const noexcept {
  for (SourceFrames* entry = sources_.get(); entry; entry = entry->next.get()) {
    if (entry->source == source) return entry->frames.get();
  }
  return nullptr;
}

// Makes the DTD and the filter on first use and then the frames for this source. A source that
// already has frames is left alone, so a second call does no harm to its reading position.
Status XmlScanner::Start(XmlInputSource* source) noexcept {
  return RecoveryFrame::Run([&] {
    if (!dtd_.Get()) {
      Own<XmlDtd> dtd = MakeOwn<XmlDtd>();
      if (!dtd) RaiseNoMemory();
      dtd->Init();
      dtd_.Set(dtd.get());
      XmlDtd::Release(dtd.release());
    }
    if (!filter_) {
      filter_ = MakeOwn<XmlNsFilter>(this, handler_, options_->fragment, options_->namespace_bindings);
      if (!filter_) RaiseNoMemory();
      filter_->SetConsoleHook(console_);
    }
    if (FramesFor(source)) return;
    Own<SourceFrames> entry = MakeOwn<SourceFrames>();
    if (!entry) RaiseNoMemory();
    entry->source = source;
    // A source over an entity's replacement text, normalised when declared.
    XmlEntityDecl* entity = source->ScanState().entity;
    // The first source is never taken for an entity's expansion, whatever its scan state says,
    // because the list is still empty at this point.
    bool expansion = sources_ != nullptr && entity && entity->ReplacementText();
    entry->frames = MakeOwn<XmlInputFrames>(source, &budget_, version_ == XML_VERSION_11, expansion);
    if (!entry->frames) RaiseNoMemory();
    entry->frames->Init(options_->EffectiveTextPieceSize());
    // Only the first source begins with a fresh scan state. A nested one keeps the state it came
    // with, since that says where its reading begins, such as at a text declaration.
    if (!sources_) source->ScanState() = XmlSourceScanState();
    entry->next = std::move(sources_);
    sources_ = std::move(entry);
  });
}

bool XmlScanner::IsAtDocumentLevel() const noexcept {
  return state_ == 0 && !(flags_ & (FLAG_IN_COMMENT | FLAG_IN_CDATA));
}

// Prepares a run or a fed token: per-run counters are cleared, then state and window are loaded
// from the source. After a nested source has ended, awaited_source_ names the enclosing one, and
// another source is refused until that one is passed in. The refusal comes before anything is
// changed.
Status XmlScanner::EnterSource(XmlInputSource* source) noexcept {
  if (ended_) return Status(RUN_ENDED);
  if (awaited_source_ && source != awaited_source_) return XML_STATUS_WRONG_SOURCE;
  awaited_source_ = nullptr;
  tokens_in_run_ = 0;
  yielded_ = false;
  suspended_ = false;
  frames_ = FramesFor(source);
  if (!frames_) {
    Status started = Start(source);
    if (started != STATUS_OK) return started;
    frames_ = FramesFor(source);
  }
  source_ = source;
  state_ = source->ScanState().state;
  sub_state_ = source->ScanState().sub_state;
  frames_->BindScanner(&text_, &pos_, &len_);
  return STATUS_OK;
}

Status XmlScanner::LeaveSourceText(XmlInputSource* source, Status status) noexcept {
  // Between runs the sources may move or drop their text.
  Status settled = RecoveryFrame::Run([&] {
    for (SourceFrames* entry = sources_.get(); entry; entry = entry->next.get()) entry->frames->Settle();
  });
  // A parse error already has its code and range recorded, so a failure to settle does not replace
  // it.
  if (settled != STATUS_OK && status != XML_STATUS_PARSE_ERROR) status = settled;
  source->ScanState().state = state_;
  source->ScanState().sub_state = sub_state_;
  return status;
}

// A yield with read_again_ set is no pause for the caller: the source's text was replaced, and the
// loop reads it afresh within the same run.
Status XmlScanner::Run(XmlInputSource* source) noexcept {
  Status entered = EnterSource(source);
  if (entered != STATUS_OK) return entered;
  Status status = RecoveryFrame::Run([&] { return RunStates(); });
  while (status == XML_STATUS_YIELD && read_again_) {
    read_again_ = false;
    status = ReadSourceAgain(source);
  }
  return EndRun(LeaveSourceText(source, status));
}

// STATUS_OK with *accepted false means that the token was not taken: the scanner is inside a
// construct, has unread text, finds a character that is not allowed, or first had to deliver
// collected text and was asked to pause. A failure also clears *accepted.
Status XmlScanner::FeedToken(XmlInputSource* source, const XmlToken& token, bool* accepted) noexcept {
  *accepted = false;
  Status entered = EnterSource(source);
  if (entered != STATUS_OK) return entered;
  Status status = LeaveSourceText(source, RecoveryFrame::Run([&] { FeedTokenOrRaise(token, accepted); }));
  yielded_ = false;
  if (status == XML_STATUS_YIELD || status == STATUS_OK) return STATUS_OK;
  *accepted = false;
  return EndRun(status);
}

// Surrogates must come in pairs: D83D DE00 passes as a pair, while D83D at the end of the text, or
// DE00 without a high one before it, fails. Empty text is allowed.
bool XmlScanner::IsAllowedText(std::u16string_view text) const noexcept {
  for (size_t i = 0; i < text.size(); ++i) {
    const uni_char c = text[i];
    if (IsHigh(c)) {
      if (i + 1 == text.size() || !IsLow(text[i + 1])) return false;
      ++i;
    } else if (IsLow(c) || !IsAllowedChar(c)) {
      return false;
    }
  }
  return true;
}

void XmlScanner::FeedTokenOrRaise(const XmlToken& token, bool* accepted) {
  if (!IsAtDocumentLevel()) return;
  // Text not read yet comes before the token.
  if (pos_ < len_ || frames_->Refill(false)) return;
  const XmlTokenKind kind = token.Kind();
  if (kind == XML_TOKEN_TEXT) {
    XmlUseTokenText(token, [&](std::u16string_view text) {
      if (!IsAllowedText(text)) return;
      // Fed text joins a text token that is already being collected, so adjoining text from the
      // source and from several fed tokens goes out as one token. It is not delivered here but
      // when something other than text follows.
      if (!(flags_ & FLAG_IN_TEXT)) {
        NoteConstructStart();
        token_.SetKind(XML_TOKEN_TEXT);
        frames_->StartCollecting();
        flags_ |= FLAG_IN_TEXT;
      }
      frames_->AppendText(text.data(), static_cast<int32_t>(text.size()));
      *accepted = true;
    });
    return;
  }
  // All the token's text is checked before any state changes, so a refused token leaves collected
  // text, depth and token_ untouched.
  bool allowed = true;
  if (kind == XML_TOKEN_COMMENT || kind == XML_TOKEN_CDATA) {
    XmlUseTokenText(token, [&](std::u16string_view text) { allowed = IsAllowedText(text); });
  } else if (kind == XML_TOKEN_PI) {
    allowed = IsAllowedText(std::u16string_view(token.Data() ? token.Data() : u"", token.DataLength()));
  }
  for (int32_t i = 0; allowed && i < token.AttributeCount(); ++i) {
    const XmlTokenAttribute* attribute = token.Attribute(i);
    allowed = IsAllowedText(std::u16string_view(attribute->value ? attribute->value : u"", attribute->value_length));
  }
  if (!allowed) return;
  // Text collected so far precedes the fed token and must go out first. If the sink pauses on it,
  // the raise leaves *accepted false and the flag already cleared, so feeding the token again does
  // not deliver the text twice.
  if (flags_ & FLAG_IN_TEXT) {
    frames_->StopCollecting();
    flags_ &= ~FLAG_IN_TEXT;
    token_.SetKind(XML_TOKEN_TEXT);
    if (frames_->GetCollectedLength() > 0 && !EmitToken()) RaiseFailure(XML_STATUS_YIELD);
  }
  NoteConstructStart();
  if (kind == XML_TOKEN_PI) {
    std::u16string_view data(token.Data() ? token.Data() : u"", static_cast<size_t>(token.DataLength()));
    // It would end the instruction early wherever it is written out.
    if (data.find(u"?>") != std::u16string_view::npos) ReportError(2, pos_);
  }
  if (kind == XML_TOKEN_COMMENT || kind == XML_TOKEN_CDATA) {
    frames_->StartCollecting();
    XmlUseTokenText(token, [&](std::u16string_view text) {
      frames_->AppendText(text.data(), static_cast<int32_t>(text.size()));
    });
    frames_->StopCollecting();
  }
  token_.Reset();
  token_.SetKind(kind);
  token_.Name() = token.Name();
  token_.SetData(token.Data(), token.DataLength());
  for (int32_t i = 0; i < token.AttributeCount(); ++i) {
    XmlTokenAttribute* attribute = token_.AddAttribute();
    *attribute = *token.Attribute(i);
    // The producer keeps what it owns.
    attribute->flags &= ~XmlTokenAttribute::FLAG_OWNED_VALUE;
  }
  // No attribute of this token has a place in the text.
  pending_count_ = 0;
  if (kind == XML_TOKEN_START_TAG) {
    // The new depth is tested before it is stored, so a raise leaves element_depth_ at the old
    // value. An end tag at depth 0 leaves it at 0.
    CheckDepth(element_depth_ + 1);
    ++element_depth_;
  } else if (kind == XML_TOKEN_END_TAG && element_depth_ > 0) {
    --element_depth_;
  }
  *accepted = true;
  // The result can be ignored: the token has been accepted, and a suspend from the sink stays
  // recorded in suspended_.
  EmitToken();
}

// States 2, 4 and 7 read the text declaration and lead to 3, 5 and 6. Of these, 3 and 5 read
// declarations, and 6 collects an entity's text whole. State 8 falls to the default: nothing is
// left to read, so the source may end.
Status XmlScanner::RunStates() {
  // The end of the available text is reached at every feed: it is answered,
  // not raised.
  for (;;) {
    switch (state_) {
      case 0:
        if (!ReadContent()) return XML_STATUS_NEED_DATA;
        break;
      case 1:
        ResumeInternalSubset();
        break;
      case 2:
        StartTextDeclarationState(3);
        break;
      case 4:
        StartTextDeclarationState(5);
        break;
      case 3:
      case 5:
        ReadSubset();
        break;
      case 6:
        ReadWholeEntity();
        break;
      case 7:
        StartTextDeclarationState(6);
        break;
      default:
        flags_ |= FLAG_MAY_END;
        return XML_STATUS_NEED_DATA;
    }
  }
}

void XmlScanner::StartTextDeclarationState(int32_t next_state) {
  // An empty source ends here, which is no error.
  if (pos_ >= len_) {
    // An entity read whole that turns out empty still gets its (empty)
    // text, or its reference would open it again on every run.
    if (next_state == 6) {
      CommitHere();
      if (len_ == 0 && !frames_->Refill(false) && frames_->HasEnded()) {
        frames_->Source()->ScanState().entity->SetReplacementText(u"", 0);
        state_ = 8;
        flags_ |= FLAG_MAY_END;
        RaiseFailure(XML_STATUS_NEED_DATA);
      }
    }
    // Running out of text here is a proper place to end, and RefillAtBoundary has set FLAG_MAY_END
    // to say so. Once there is text the flag is cleared again, so that a declaration cut off in
    // the middle counts as an error.
    if (!RefillAtBoundary()) RaiseFailure(XML_STATUS_NEED_DATA);
  }
  flags_ &= ~FLAG_MAY_END;
  NoteConstructStart();
  ReadXmlDeclaration(false);
  CommitHere();
  state_ = next_state;
}

// Collects the source's text piece by piece and stores it as the entity's replacement text. A run
// that ends for lack of data leaves collecting switched on, and the next one carries on from
// there.
void XmlScanner::ReadWholeEntity() {
  if (!frames_->IsCollecting()) frames_->StartCollecting();
  // Its text is read as an entity's later, unchecked: check it here. A high
  // surrogate at the end of the window waits for the next piece.
  for (;;) {
    pos_ = CheckChars(pos_, len_, false);
    CommitHere();
    // Tested after each piece, so an oversized entity is stopped while it is read and not after
    // all of it has been gathered.
    if (frames_->GetCollectedLength() > XmlExpansionBudget::MAX_WHOLE_ENTITY) ReportExpansionLimit(0);
    if (!frames_->Refill(false)) {
      if (!frames_->HasEnded()) RaiseFailure(XML_STATUS_NEED_DATA);
      // At the true end of input no low surrogate can follow, so the final check reports a high
      // one that the earlier passes left waiting.
      pos_ = CheckChars(pos_, len_, true);
      CommitHere();
      break;
    }
  }
  frames_->StopCollecting();
  XmlEntityDecl* entity = frames_->Source()->ScanState().entity;
  bool copied = false;
  const uni_char* text = frames_->GetCollectedText(false, &copied);
  // The guard refers to text and copied themselves, not to their present values, so it also covers
  // the copy that may be made after it is set up. It frees that copy if storing the text or the
  // URL raises.
  auto free_copy = OnRaise([&] {
    if (copied) CoreFree(const_cast<uni_char*>(text));
  });
  if (!copied && frames_->GetPieceCount() > 1) text = frames_->GetCollectedText(true, &copied);
  entity->SetReplacementText(text, frames_->GetCollectedLength());
  // Positions and errors in its text are told against its own URL.
  const uni_char* url = frames_->Source()->GetUrl();
  if (url && *url) entity->SetSourceUrl(url);
  if (copied) CoreFree(const_cast<uni_char*>(text));
  free_copy.Pop();
  state_ = 8;
  flags_ |= FLAG_MAY_END;
  // Together with FLAG_MAY_END this is how a finished source is announced: EndRun sees the status
  // and leaves the source, where a missing flag would mean text cut off.
  RaiseFailure(XML_STATUS_NEED_DATA);
}

// Content delivers a token for the construct. In the other states there is nothing to deliver, so
// the token is only cleared and the text consumed.
void XmlScanner::FinishConstruct() {
  if (state_ == 0) {
    EmitOrRaise();
    return;
  }
  token_.Reset();
  retry_length_ = 0;
  pi_resume_ = 0;
  CommitHere();
}

void XmlScanner::ReportExpansionLimit(int32_t position) {
  XmlRange range;
  frames_->PositionAt(position, &range.start_line, &range.start_column);
  // While a literal is anchored, its recorded line and column stand for the place, and the
  // position passed in is not used.
  if (literal_anchored_) {
    range.start_line = literal_line_;
    range.start_column = literal_column_;
  }
  SetErrorRange(XML_ERROR_EXPANSION_LIMIT, &range, nullptr);
  RaiseFailure(XML_STATUS_PARSE_ERROR);
}

// The enclosing source is fetched before Pop, after which this method uses the finished one only
// to find its frames. The enclosing source must have frames already, since they are bound without
// a null test.
void XmlScanner::LeaveSource() noexcept {
  XmlInputSource* finished = frames_->Source();
  XmlInputSource* enclosing = finished->Enclosing();
  stack_->Pop(finished);
  budget_.Leave();
  DropFrames(finished);
  source_ = enclosing;
  frames_ = FramesFor(enclosing);
  state_ = enclosing->ScanState().state;
  sub_state_ = enclosing->ScanState().sub_state;
  frames_->BindScanner(&text_, &pos_, &len_);
}

// Walks the links and not the entries, so the head and a middle entry are unlinked in the same
// way. The entry is moved out before its successor is moved into the link; otherwise the rest of
// the list would be destroyed with it.
void XmlScanner::DropFrames(XmlInputSource* source) noexcept {
  for (Own<SourceFrames>* link = &sources_; *link; link = &(*link)->next) {
    if ((*link)->source != source) continue;
    Own<SourceFrames> gone = std::move(*link);
    *link = std::move(gone->next);
    return;
  }
}

Status XmlScanner::ReadSourceAgain(XmlInputSource* source) noexcept {
  // The source's text was replaced from its start: new frames read it, in
  // the state that was reading its text declaration.
  DropFrames(source);
  frames_ = nullptr;
  // state_ is deliberately not loaded again: if this was the only source, Start has just reset its
  // scan state. LeaveSourceText writes the member back at the end of the run.
  Status started = Start(source);
  if (started != STATUS_OK) return started;
  frames_ = FramesFor(source);
  frames_->BindScanner(&text_, &pos_, &len_);
  return RecoveryFrame::Run([&] { return RunStates(); });
}

// Unwinds to the document source after a failure, so that no entity stays open. Positions and
// error details must be taken from the current frames before this call.
void XmlScanner::PopNestedSources() noexcept {
  while (stack_ && frames_ && frames_->Source() != stack_->DocumentSource() && frames_->Source()->Enclosing()) {
    LeaveSource();
  }
  awaited_source_ = nullptr;
}

// NEED_DATA has three outcomes. An incomplete source just pauses; a complete one is in error
// unless it stopped where FLAG_MAY_END allows and its input is used up; otherwise the source has
// ended, and reading goes back to the enclosing source or the document ends.
Status XmlScanner::EndRun(Status status) noexcept {
  if (status == XML_STATUS_YIELD) return Status(RUN_PAUSED);
  if (status == XML_STATUS_NEED_DATA) {
    XmlInputSource* source = frames_->Source();
    if (!source->IsComplete()) return Status(RUN_PAUSED);
    if (!(flags_ & FLAG_MAY_END) || !frames_->IsInputFinished()) {
      // Cut off: from the construct's start to the end of the text.
      error_code_ = state_ == 5 ? 52 : 40;
      // Without this flag GetErrorRange uses the construct's start and the end position stored
      // next. That position is computed before the nested sources are popped, because popping
      // rebinds frames_ and len_.
      flags_ &= ~FLAG_ERROR_RANGE;
      frames_->PositionAt(len_, &end_line_, &end_column_);
      related_range_ = XmlRange();
      PopNestedSources();
      return XML_STATUS_PARSE_ERROR;
    }
    if (stack_ && source != stack_->DocumentSource() && source->Enclosing()) {
      // Saved first because LeaveSource overwrites state_ with the enclosing source's. States 2
      // and 3 mark the external DTD subset, 2 being one without any text; its end completes the
      // DOCTYPE token. Other sources end without a token.
      int32_t finished_state = state_;
      LeaveSource();
      awaited_source_ = source_;
      if (finished_state != 2 && finished_state != 3) return Status(RUN_PAUSED);
      Status declared = RecoveryFrame::Run([&] { dtd_->DeclarePendingElements(); });
      if (declared != STATUS_OK) return declared;
      flags_ |= FLAG_DOCTYPE_SEEN;
      return DeliverFinalToken(XML_TOKEN_DOCTYPE);
    }
    return DeliverFinalToken(XML_TOKEN_END);
  }
  // A budget breach can arrive as a parse error without a code. The code, entity and place are
  // then filled in here, while frames_ still belongs to the source that hit the limit.
  if (status == XML_STATUS_PARSE_ERROR && budget_.Breached() && error_code_ == 0) {
    int32_t line = 0;
    int32_t column = 0;
    frames_->PositionAt(pos_, &line, &column);
    error_code_ = XML_ERROR_EXPANSION_LIMIT;
    error_entity_ = frames_->ExternalEntity();
    error_range_ = XmlRange{line, column, -1, -1};
    flags_ |= FLAG_ERROR_RANGE;
  }
  PopNestedSources();
  return status;
}

// Delivers the token that closes the DTD or the document. It runs outside a RecoveryFrame, so the
// sink's failures are returned as a status and not raised as in EmitToken.
Status XmlScanner::DeliverFinalToken(XmlTokenKind kind) noexcept {
  int32_t line = 0;
  int32_t column = 0;
  frames_->PositionAt(pos_, &line, &column);
  construct_line_ = line;
  construct_column_ = column;
  error_range_ = XmlRange{line, column, -1, -1};
  token_.Reset();
  token_.SetKind(kind);
  token_.Name().Clear();
  if (kind == XML_TOKEN_DOCTYPE && dtd_->Name()) {
    int32_t length = 0;
    while (dtd_->Name()[length]) ++length;
    token_.Name().SetFromQualifiedName(dtd_->Name(), length);
  }
  token_.SetData(nullptr, 0);
  // Set for each token EmitOrRaise delivers; a raise may leave it set.
  token_on_one_line_ = false;
  flags_ |= FLAG_DELIVERING;
  XmlTokenSink::Result result = Deliver();
  flags_ &= ~FLAG_DELIVERING;
  token_.Reset();
  // A suspend on the end token leaves ended_ set, so the next run answers RUN_ENDED without
  // delivering the token again. A failure takes it back, so a failed delivery does not count as an
  // end.
  if (kind == XML_TOKEN_END) ended_ = true;
  switch (result) {
    case XmlTokenSink::RESULT_ERROR:
      ended_ = false;
      return XML_STATUS_PARSE_ERROR;
    case XmlTokenSink::RESULT_NO_MEMORY:
      ended_ = false;
      return STATUS_NO_MEMORY;
    case XmlTokenSink::RESULT_SUSPEND:
      suspended_ = true;
      return Status(RUN_PAUSED);
    default:
      return Status(kind == XML_TOKEN_END ? RUN_ENDED : RUN_PAUSED);
  }
}

// Gives false when the run should pause, either because the sink suspends or because the run's
// share of tokens is used up. The token has been delivered in both cases, so the caller must not
// deliver it again. With tokens_per_run at 2, the second token gives false; zero or less means
// 4096.
bool XmlScanner::EmitToken() {
  flags_ |= FLAG_DELIVERING;
  XmlTokenSink::Result result = Deliver();
  flags_ &= ~FLAG_DELIVERING;
  token_.Reset();
  if (result == XmlTokenSink::RESULT_ERROR) RaiseFailure(XML_STATUS_PARSE_ERROR);
  if (result == XmlTokenSink::RESULT_NO_MEMORY) RaiseNoMemory();
  if (result == XmlTokenSink::RESULT_SUSPEND) {
    suspended_ = true;
    return false;
  }
  int32_t limit = options_->tokens_per_run > 0 ? options_->tokens_per_run : 4096;
  if (++tokens_in_run_ >= limit) {
    yielded_ = true;
    tokens_in_run_ = 0;
    return false;
  }
  error_range_ = XmlRange();
  flags_ &= ~FLAG_ERROR_RANGE;
  return true;
}

void XmlScanner::EmitOrRaise(bool on_one_line) {
  // A tag starts where its construct was noted: at the commit.
  token_on_one_line_ = on_one_line && !InEntity();
  bool go_on = EmitToken();
  token_on_one_line_ = false;
  retry_length_ = 0;
  pi_resume_ = 0;
  CommitHere(on_one_line ? XmlInputFrames::LINE_ENDS_NONE : XmlInputFrames::LINE_ENDS_ANY);
  // Raised only after the commit. Yielding earlier would leave the delivered construct in the
  // window, and the next run would read and deliver it again.
  if (!go_on) RaiseFailure(XML_STATUS_YIELD);
}

// Does not come back to its caller, so code after a call may rely on the condition that was
// tested. A negative length leaves the end of the range open, and GetErrorRange then marks one
// column. An anchored literal takes the place of position and length.
void XmlScanner::ReportError(int32_t code, int32_t position, int32_t length) {
  if (literal_anchored_) ReportErrorAt(code, literal_line_, literal_column_);
  XmlRange range;
  frames_->PositionAt(position, &range.start_line, &range.start_column);
  if (length >= 0) frames_->PositionAt(position + length, &range.end_line, &range.end_column);
  SetErrorRange(code, &range, nullptr);
  RaiseFailure(XML_STATUS_PARSE_ERROR);
}

void XmlScanner::ReportErrorAt(int32_t code, int32_t line, int32_t column) {
  XmlRange range;
  range.start_line = line;
  range.start_column = column;
  SetErrorRange(code, &range, nullptr);
  RaiseFailure(XML_STATUS_PARSE_ERROR);
}

// A null range clears the flag, which makes GetErrorRange fall back to the range of the current
// construct.
void XmlScanner::SetErrorRange(int32_t code, const XmlRange* range, const XmlRange* related) noexcept {
  error_code_ = code;
  error_entity_ = frames_ ? frames_->ExternalEntity() : nullptr;
  if (range) {
    error_range_ = *range;
    flags_ |= FLAG_ERROR_RANGE;
  } else {
    flags_ &= ~FLAG_ERROR_RANGE;
  }
  related_range_ = related ? *related : XmlRange();
}

int32_t XmlScanner::GetErrorText(const uni_char** message, const uni_char** base,
                                 const uni_char** anchor) const noexcept {
  return XmlGetErrorText(error_code_, message, base, anchor);
}

XmlRange XmlScanner::GetErrorRange() const noexcept {
  XmlRange range = error_range_;
  if (!(flags_ & FLAG_ERROR_RANGE)) range = XmlRange{construct_line_, construct_column_, end_line_, end_column_};
  if (range.start_line >= 0 && range.end_line < 0) {
    range.end_line = range.start_line;
    range.end_column = range.start_column + 1;
  }
  return range;
}

// Call this while pos_ is still at the construct's first unit, because token ranges and errors
// about cut-off text start from here.
void XmlScanner::NoteConstructStart() noexcept {
  token_on_one_line_ = false;
  frames_->PositionAt(pos_, &construct_line_, &construct_column_);
}

bool XmlScanner::IsWhitespaceText() const noexcept { return !frames_ || frames_->IsCollectedWhitespace(); }

// Null means that the text lies in several pieces or that there are no frames; GetTextPieces and
// CopyText handle split text.
const uni_char* XmlScanner::GetTextIfContiguous() const noexcept {
  if (!frames_ || !frames_->IsCollectedContiguous()) return nullptr;
  bool copied = false;
  // Not copying, so it cannot raise.
  return const_cast<XmlInputFrames*>(frames_)->GetCollectedText(false, &copied);
}

// Null is given both when there are no frames and when memory runs out, so a caller cannot tell
// these apart by the result.
uni_char* XmlScanner::CopyText() const noexcept {
  if (!frames_) return nullptr;
  const uni_char* copy = nullptr;
  Status status = RecoveryFrame::Run([&] {
    bool copied = false;
    copy = const_cast<XmlInputFrames*>(frames_)->GetCollectedText(true, &copied);
  });
  return status == STATUS_OK ? const_cast<uni_char*>(copy) : nullptr;
}

int32_t XmlScanner::GetTextLength() const noexcept { return frames_ ? frames_->GetCollectedLength() : 0; }

Status XmlScanner::GetTextPieces(XmlTextPieceList* list) const noexcept {
  if (!frames_) return STATUS_OK;
  return RecoveryFrame::Run([&] {
    int32_t count = frames_->GetPieceCount();
    for (int32_t i = 0; i < count; ++i) {
      const uni_char* text = nullptr;
      int32_t length = 0;
      bool last = false;
      frames_->GetPiece(i, &text, &length, &last);
      // Pieces before the last are passed on by pointer with false, while the last is copied, with
      // a terminating zero, and marked true. That flag lets the list tell copies from borrowed
      // text.
      if (!last) {
        list->Add(text, length, false);
        continue;
      }
      // The last piece's chunk is filled again by the next token.
      void* copy = CoreAlloc(static_cast<size_t>(length + 1) * sizeof(uni_char));
      if (!copy) RaiseNoMemory();
      if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length) * sizeof(uni_char));
      static_cast<uni_char*>(copy)[length] = 0;
      list->Add(static_cast<uni_char*>(copy), length, true);
    }
  });
}

uni_char* XmlScanner::TakeTextPiece(int32_t index) noexcept {
  return frames_ ? frames_->ReleasePiece(index) : nullptr;
}

bool XmlScanner::GetTokenRange(XmlRange* range) const noexcept {
  if (!frames_ || construct_line_ < 0) return false;
  range->start_line = construct_line_;
  range->start_column = construct_column_;
  if (token_on_one_line_) {
    range->end_line = construct_line_;
    // The construct begins at index 0 of the window, so on a single line pos_ is its length in
    // columns: a start column of 5 and pos_ of 12 end at column 17. This spares a position lookup.
    range->end_column = construct_column_ + pos_;
    return true;
  }
  frames_->PositionAt(pos_, &range->end_line, &range->end_column);
  return true;
}

bool XmlScanner::GetAttributeRange(XmlRange* range, int32_t index) const noexcept {
  // The pending attributes hold window indices, which are good only until the commit that follows
  // delivery. A fed token has none pending, so its attributes have no range.
  if (!(flags_ & FLAG_DELIVERING) || index < 0 || index >= pending_count_) return false;
  const PendingAttribute& attribute = pending_[index];
  frames_->PositionAt(attribute.name_start, &range->start_line, &range->start_column);
  // The extra unit takes in the closing quote. For a="xy" with the name at 10, the value starts at
  // 13 and has length 2, so the range ends at 16, just past the quote at 15.
  frames_->PositionAt(attribute.value_start + attribute.value_length + 1, &range->end_line, &range->end_column);
  return true;
}

// Window.

bool XmlScanner::Refill() {
  // An entity's text is complete from the start, so its end is final: an error in content, and
  // false in other states. This is the only way to get false, since a source without more text
  // raises instead.
  if (InEntity()) {
    if (state_ == 0) ReportError(53, pos_);
    return false;
  }
  if (frames_->Refill(false)) {
    ++refill_count_;
    // The window keeps everything since the last commit, so its length bounds a single construct
    // and keeps an endless one from growing it without limit.
    if (len_ > MAX_CONSTRUCT_LENGTH) ReportError(XML_ERROR_TOO_LONG, 0);
    return true;
  }
  retry_length_ = len_;
  RaiseFailure(XML_STATUS_NEED_DATA);
}

// Called between constructs, the one place where a source may properly end. The loop is needed
// because a refill can succeed and still leave the window empty.
bool XmlScanner::RefillAtBoundary() {
  CommitHere();
  while (len_ == 0) {
    if (!frames_->Refill(false)) {
      flags_ |= FLAG_MAY_END;
      return false;
    }
  }
  return true;
}

// True tells the caller to go ahead and read the construct; false tells it to wait for more text.
// The search starts after the opening unit, and a window with END_CHECK_WINDOW units left is not
// searched at all.
bool XmlScanner::HasMarkupEndNearWindowEnd(bool reference) {
  if (InEntity()) return true;
  // Every construct of content ends with a ">", a reference with a ";". One
  // inside a value or comment only sends a cut construct the readers' way.
  const uni_char end = reference ? ';' : '>';
  for (;;) {
    if (len_ - pos_ >= END_CHECK_WINDOW || XmlFindUnit(text_, pos_ + 1, len_, end) < len_) return true;
    if (frames_->Refill(false)) {
      ++refill_count_;
      if (len_ > MAX_CONSTRUCT_LENGTH) ReportError(XML_ERROR_TOO_LONG, 0);
      continue;
    }
    // Read now, the construct ends with the error or the end of text it
    // has; cut, it is read whole once the rest has come.
    if (frames_->Source()->IsComplete()) return true;
    retry_length_ = len_;
    return false;
  }
}

// Counts units from pos_, not from the start of the window. A refill may change text_ and len_, so
// pointers copied from them must be loaded again afterwards, while indices stay usable.
bool XmlScanner::Ensure(int32_t count) {
  while (len_ - pos_ < count) {
    if (!Refill()) return false;
  }
  return true;
}

int32_t XmlScanner::CharReferenceDigit(uni_char c, bool hex) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint32_t XmlScanner::AddCharReferenceDigit(uint32_t value, int32_t digit, bool hex) noexcept {
  value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
  // Too large a value sticks at 0x110000, which no later digit can bring back into range, and
  // 0x110000 * 16 + 15 still fits in 32 bits. Without this, the hex digits 100000041 would wrap
  // round to 0x41 and pass as "A".
  return value > 0x10FFFF ? 0x110000 : value;
}

// Gives the index of the first unit that is no digit. An unchanged index means that there were no
// digits, which the caller has to test, as the value is 0 then too.
int32_t XmlScanner::ScanCharReferenceDigits(const uni_char* text, int32_t at, int32_t end, bool hex,
                                            uint32_t* value) noexcept {
  *value = 0;
  for (; at < end; ++at) {
    int32_t digit = CharReferenceDigit(text[at], hex);
    if (digit < 0) break;
    *value = AddCharReferenceDigit(*value, digit, hex);
  }
  return at;
}

bool XmlScanner::IsReferableChar(uint32_t value) const noexcept {
  return version_ == XML_VERSION_10 ? XmlIsChar10(value) : XmlIsChar11(value);
}

uni_char XmlScanner::PeekUnitAfterRefill(int32_t ahead) { return Ensure(ahead + 1) ? text_[pos_ + ahead] : 0; }

// pos_ moves only when the whole literal matches, so a caller can try another literal at the same
// place. Text is asked for one unit at a time, so a mismatch shows without waiting for the
// literal's full length.
bool XmlScanner::MatchAfterRefill(const char* literal) {
  int32_t i = 0;
  for (; literal[i]; ++i) {
    if (pos_ + i >= len_ && !Ensure(i + 1)) return false;
    if (text_[pos_ + i] != static_cast<uni_char>(literal[i])) return false;
  }
  pos_ += i;
  return true;
}

// Reports whether anything was skipped, for places where white space is required. line_end_seen_
// is set but not cleared here, so it sums up several calls.
bool XmlScanner::SkipWhitespaceAfterRefill() {
  bool skipped = false;
  for (;;) {
    if (pos_ >= len_ && !Ensure(1)) return skipped;
    uni_char c = text_[pos_];
    if (c < 0x80 ? !XmlScanAsciiIs(c, XML_ASCII_SPACE) : !XmlIsWhitespaceOrLineEnd(version_, c)) return skipped;
    if (c == kLf || c == kCr) line_end_seen_ = true;
    ++pos_;
    skipped = true;
  }
}

void XmlScanner::CommitHere(XmlInputFrames::LineEnds known) { frames_->Commit(false, known); }

void XmlScanner::GrowPending() {
  GrowForOne(reinterpret_cast<void**>(&pending_), pending_count_, &pending_capacity_, sizeof(PendingAttribute), 16);
}

void XmlScanner::GrowForOneEntity(int32_t count) {
  GrowForOne(reinterpret_cast<void**>(&value_entities_), count, &value_entity_capacity_, sizeof(ValueEntity), 8);
}

void XmlScanner::CheckDepth(int32_t depth) {
  if (depth > MAX_ELEMENT_DEPTH) ReportError(XML_ERROR_TOO_DEEP, 0);
}

// Lexical.

uint32_t XmlScanner::PeekCodePoint(int32_t at, int32_t* units) {
  uni_char c = text_[at];
  *units = 1;
  if (IsHigh(c)) {
    // The index is turned into a count from pos_, which is what Ensure takes.
    if (at + 1 >= len_) Ensure(at + 2 - pos_);
    if (at + 1 < len_ && IsLow(text_[at + 1])) {
      *units = 2;
      // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600.
      return 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (text_[at + 1] - 0xDC00);
    }
  }
  // A surrogate without its partner comes back as itself with one unit, and the name scanners test
  // for that range to report it.
  return c;
}

bool XmlScanner::ScanName(int32_t* length, int32_t* colons) {
  // Most names are ASCII without a colon and end inside the window.
  const uni_char* text = text_;
  const int32_t start = pos_;
  const int32_t end = len_;
  // Both classes are needed: the first alone lets in digits, "-" and ".", the second alone lets in
  // the colon. Together they leave letters and the underscore.
  if (start < end && XmlScanAsciiIs(text[start], XML_ASCII_NAME_NO_COLON) &&
      XmlScanAsciiIs(text[start], XML_ASCII_NAME_START)) {
    int32_t at = start + 1;
    while (at < end && XmlScanAsciiIs(text[at], XML_ASCII_NAME_NO_COLON)) ++at;
    // The short path counts only if an ASCII unit other than a colon ends the name inside the
    // window. In other cases pos_ has not moved, and ScanNameFully starts over, refilling,
    // counting colons or reporting a name that is too long.
    if (at < end && text[at] < 0x80 && text[at] != ':' && at - start <= MAX_NAME_LENGTH) {
      pos_ = at;
      *length = at - start;
      if (colons) *colons = 0;
      return true;
    }
  }
  return ScanNameFully(length, colons);
}

// False means that no name starts here, and pos_ is then unchanged. It is moved only once the
// whole name is known, so a refill that raises in the middle leaves it at the name's start.
bool XmlScanner::ScanNameFully(int32_t* length, int32_t* colons) {
  int32_t start = pos_;
  if (!Ensure(1)) return false;
  int32_t units = 1;
  uni_char first = text_[start];
  int32_t colons_seen = 0;
  if (first < 0x80) {
    if (!XmlScanAsciiIs(first, XML_ASCII_NAME_START)) return false;
    if (first == ':') colons_seen = 1;
  } else {
    uint32_t c = PeekCodePoint(start, &units);
    if (!XmlIsNameStartChar(version_, c)) {
      if (c >= 0xD800 && c <= 0xDFFF) ReportError(1, start);
      return false;
    }
  }
  int32_t at = start + units;
  for (;;) {
    const uni_char* text = text_;
    const int32_t end = len_;
    // Colons stop the run, so a qualified name is not read twice.
    while (at < end && XmlScanAsciiIs(text[at], XML_ASCII_NAME_NO_COLON)) ++at;
    if (at - start > MAX_NAME_LENGTH) ReportError(XML_ERROR_TOO_LONG, start);
    if (at >= end) {
      // Ensure gives false only at the end of an entity's text, which ends the name as well.
      if (!Ensure(at - start + 1)) break;
      continue;
    }
    if (text[at] == ':') {
      ++colons_seen;
      ++at;
      continue;
    }
    if (text[at] < 0x80) break;
    uint32_t c = PeekCodePoint(at, &units);
    if (!XmlIsNameChar(version_, c)) {
      if (c >= 0xD800 && c <= 0xDFFF) ReportError(1, at);
      break;
    }
    at += units;
  }
  pos_ = at;
  *length = at - start;
  if (colons) *colons = colons_seen;
  return true;
}

bool XmlScanner::ScanNCName(int32_t* length) {
  int32_t start = pos_;
  int32_t colons = 0;
  if (!ScanName(length, &colons)) return false;
  if (colons > 0) ReportError(72, start, *length);
  return true;
}

bool XmlScanner::ScanQName(int32_t* length) {
  int32_t start = pos_;
  int32_t colons = 0;
  if (!ScanName(length, &colons)) return false;
  // A single colon must have something on both sides: "a:b" passes, while ":a", "a:" and "a:b:c"
  // are reported with the whole name as the range.
  if (colons > 0 && (colons > 1 || text_[start] == ':' || text_[start + *length - 1] == ':')) {
    ReportError(73, start, *length);
  }
  return true;
}

bool XmlScanner::IsAllowedChar(uint32_t c) const noexcept {
  if (version_ == XML_VERSION_10) return XmlIsChar10(c);
  // XML 1.1 allows restricted characters only as character references. Entity text may hold them
  // because such references were already replaced when it was declared.
  return XmlIsChar11(c) && (InEntity() || !XmlIsRestrictedChar(c));
}

// Gives the index up to which the text is checked: to, or one less when a high surrogate comes
// last and final is false. The caller must then check again from that index once more text has
// come.
int32_t XmlScanner::CheckChars(int32_t from, int32_t to, bool final) {
  for (int32_t i = XmlFindUnprintable(text_, from, to); i < to; i = XmlFindUnprintable(text_, i + 1, to)) {
    uni_char c = text_[i];
    if (IsHigh(c)) {
      if (i + 1 < to && IsLow(text_[i + 1])) {
        // This steps onto the low surrogate, and the search in the loop header goes on after it.
        ++i;
        continue;
      }
      if (i + 1 == to && !final) return i;
      ReportError(1, i);
    }
    if (IsLow(c) || !IsAllowedChar(c)) ReportError(1, i);
    // Bytes the decoder could not read are no character (XML 1.0, 4.3.3).
    if (c == 0xFFFD && !InEntity() && frames_->Source()->HasReplacedBytes()) ReportError(1, i);
  }
  return to;
}

// Expects pos_ at the opening quote, gives the index of the first unit inside the quotes and
// leaves pos_ after the closing one. *plain tells whether the value can be used without
// normalisation. line_end and printable may be null; length and plain may not.
int32_t XmlScanner::ScanQuoted(int32_t* length, bool* plain, bool* line_end, bool* printable) {
  uni_char quote = text_[pos_];
  int32_t start = ++pos_;
  bool all_plain = true;
  bool line_end_seen = false;
  bool all_printable = true;
  for (;;) {
    const uni_char* text = text_;
    int32_t at = pos_;
    const int32_t end = len_;
    while ((at = XmlFindQuotedStop(text, at, end)) < end) {
      uni_char c = text[at];
      if (c == quote) {
        *plain = all_plain;
        if (line_end) *line_end = line_end_seen;
        if (printable) *printable = all_printable;
        *length = at - start;
        pos_ = at + 1;
        return start;
      }
      // The search stops at both kinds of quote. The kind that does not close this literal is
      // still plain text, so it is passed over without spoiling *plain.
      if (!XmlScanAsciiIs(c, XML_ASCII_PLAIN)) {
        all_plain = false;
        if (c == '\n' || c == '\r') line_end_seen = true;
        if (c < 0x20 || c > 0x7E) all_printable = false;
      }
      ++at;
    }
    pos_ = at;
    if (!Ensure(1)) ReportError(53, pos_);
  }
}

// An undeclared entity is an error only if the whole DTD has been seen or the document is
// standalone, and only in content and the internal subset. Otherwise null is returned and the
// caller must cope with it. For "&foo;" at 10 the reported length is 11 + 3 + 1 - 10 = 5, the
// semicolon included.
XmlEntityDecl* XmlScanner::LookUpEntity(bool parameter, int32_t name_at, int32_t name_length, int32_t report_at) {
  XmlEntityDecl* entity = dtd_->FindEntityDecl(parameter, text_ + name_at, name_length);
  bool strict = !(flags_ & FLAG_EXTERNAL_DTD_PARTS) || standalone_ == 1;
  if (state_ <= 1 && strict && (!entity || (entity->external && standalone_ == 1))) {
    ReportError(54, report_at, name_at + name_length + 1 - report_at);
  }
  return entity;
}

// Null has two meanings, which *is_character tells apart: a character, given in *code_point, or an
// entity that is undeclared but tolerated. *length covers the reference from "&" to ";".
XmlEntityDecl* XmlScanner::ScanReference(bool* is_character, uint32_t* code_point, int32_t* length) {
  int32_t start = pos_;
  *is_character = false;
  Ensure(2);
  if (text_[pos_ + 1] == '#') {
    pos_ += 2;
    bool hex = Match("x");
    uint32_t value = 0;
    int32_t digits = 0;
    for (;;) {
      if (pos_ >= len_) Ensure(1);
      int32_t digit = CharReferenceDigit(text_[pos_], hex);
      if (digit < 0) break;
      value = AddCharReferenceDigit(value, digit, hex);
      ++digits;
      ++pos_;
    }
    if (digits == 0 || text_[pos_] != ';' || !IsReferableChar(value)) ReportError(36, start, pos_ + 1 - start);
    ++pos_;
    flags_ |= FLAG_CHARACTER_REFERENCE;
    *is_character = true;
    *code_point = value;
    *length = pos_ - start;
    return nullptr;
  }
  flags_ &= ~FLAG_CHARACTER_REFERENCE;
  ++pos_;
  int32_t name_at = pos_;
  int32_t name_length = 0;
  if (!ScanNCName(&name_length)) ReportError(37, start, 1);
  Ensure(1);
  if (text_[pos_] != ';') ReportError(37, start, pos_ - start);
  // Predefined names are two to four units long.
  if (uni_char predefined =
          name_length <= 4 ? PredefinedEntityChar(text_ + name_at, name_length) : 0) {
    // Declared by every DTD first, so never replaced: read as the character.
    ++pos_;
    *is_character = true;
    *code_point = predefined;
    *length = pos_ - start;
    return nullptr;
  }
  XmlEntityDecl* entity = LookUpEntity(false, name_at, name_length, start);
  ++pos_;
  *length = pos_ - start;
  if (entity) {
    // The text is read next: its fetch overlaps the checks and the push.
    __builtin_prefetch(entity->ReplacementText());
    // An entity that is still being read may not be referred to again; this is what stops one that
    // contains itself, directly or through others.
    if (frames_->IsEntityOpen(entity)) ReportError(55, start, *length);
    if (entity->kind == XmlEntityDecl::KIND_UNPARSED) ReportError(58, start, *length);
  }
  return entity;
}

void XmlScanner::ValueAppend(uni_char c) {
  GrowForOne(reinterpret_cast<void**>(&value_), value_length_, &value_capacity_, sizeof(uni_char), 256);
  value_[value_length_++] = c;
  value_previous_ = c;
}

// The length must be at least 1, because the last unit is read to set value_previous_.
// NormalizeText ensures this by starting its search one unit after a plain one.
void XmlScanner::ValueAppendRun(const uni_char* text, int32_t length) {
  while (value_length_ + length > value_capacity_) {
    GrowForOne(reinterpret_cast<void**>(&value_), value_capacity_, &value_capacity_, sizeof(uni_char), 256);
  }
  std::memcpy(value_ + value_length_, text, static_cast<size_t>(length) * sizeof(uni_char));
  value_length_ += length;
  value_previous_ = text[length - 1];
}

void XmlScanner::ValueAppendFolded(uni_char c, bool fold) {
  // NormalizeText starts value_previous_ as a space when folding, so leading spaces are dropped by
  // this same test.
  if (fold && c == ' ' && value_previous_ == ' ') {
    flags_ |= FLAG_VALUE_SHORTENED;
    return;
  }
  ValueAppend(c);
}

bool XmlScanner::NormalizeValue(int32_t start, int32_t length, bool fold) {
  // Line ends are still raw only in the source's own text; an entity's text had them normalised
  // when it was declared.
  return NormalizeText(text_ + start, start, length, fold, !InEntity());
}

// Builds the normalised value in value_ and tells whether it differs from the text given, so the
// original can be used when it does not. References push their text on value_entities_, with the
// literal in slot 0. With fold, "  a  b " becomes "a b" and the result is true.
bool XmlScanner::NormalizeText(const uni_char* text, int32_t start, int32_t length, bool fold, bool own_text) {
  value_length_ = 0;
  value_previous_ = fold ? ' ' : 0;
  flags_ &= ~FLAG_VALUE_SHORTENED;
  // ExpandValueReference has no fold parameter and reads the choice from this flag, stored the
  // other way round.
  if (fold) {
    flags_ &= ~FLAG_CDATA_ATTRIBUTE;
  } else {
    flags_ |= FLAG_CDATA_ATTRIBUTE;
  }
  GrowForOneEntity(0);
  value_entities_[0] = ValueEntity{text, 0, length, nullptr};
  int32_t depth = 1;
  int32_t outer_at = -1;
  while (depth > 0) {
    // This reference is good for one turn only: expanding a reference may grow the array and move
    // it, so the loop goes back to fetch the top again.
    ValueEntity& top = value_entities_[depth - 1];
    if (top.position >= top.end) {
      --depth;
      if (depth == 1) outer_at = -1;
      continue;
    }
    uni_char c = top.text[top.position];
    if (XmlScanAsciiIs(c, XML_ASCII_PLAIN) && !(fold && c == ' ')) {
      // A run that stays as it is.
      const int32_t run = fold ? XmlFindPrintableStop<u'&', u'<', u' ', u'&'>(top.text, top.position + 1, top.end)
                               : XmlFindPrintableStop<u'&', u'<', u'&', u'<'>(top.text, top.position + 1, top.end);
      ValueAppendRun(top.text + top.position, run - top.position);
      top.position = run;
      continue;
    }
    // Text inside an entity has no place in the window, so its errors are told at the outermost
    // reference that led there.
    int32_t here = depth == 1 ? start + top.position : outer_at;
    // This catches "<" in the literal and in entity text alike. One written as a predefined or
    // character reference is appended directly and does not come by here.
    if (c == '<') ReportError(61, here);
    if (c == '&') {
      if (depth == 1) outer_at = start + top.position;
      ExpandValueReference(&depth, outer_at);
      continue;
    }
    ++top.position;
    // CR LF is one line end and gives one space in the source's own text, so "a", CR, LF, "b"
    // becomes "a b". In entity text each such unit gives its own space.
    if (c == kCr && depth == 1 && own_text) {
      if (top.position < top.end &&
          (top.text[top.position] == kLf || (version_ == XML_VERSION_11 && top.text[top.position] == kNel))) {
        ++top.position;
      }
      c = ' ';
    } else if (c == '\t' || c == kLf || c == kCr) {
      c = ' ';
    } else if (version_ == XML_VERSION_11 && own_text && depth == 1 && (c == kNel || c == kLineSeparator)) {
      c = ' ';
    }
    ValueAppendFolded(c, fold);
  }
  if (fold) {
    while (value_length_ > 0 && value_[value_length_ - 1] == ' ') {
      --value_length_;
      flags_ |= FLAG_VALUE_SHORTENED;
    }
  }
  return value_length_ != length ||
         (length > 0 && std::memcmp(value_, text, static_cast<size_t>(length) * sizeof(uni_char)) != 0);
}

void XmlScanner::ExpandValueReference(int32_t* depth, int32_t outer_at) {
  ValueEntity& top = value_entities_[*depth - 1];
  const uni_char* text = top.text;
  int32_t at = top.position + 1;
  int32_t end = top.end;
  if (at < end && text[at] == '#') {
    ++at;
    bool hex = at < end && text[at] == 'x';
    if (hex) ++at;
    uint32_t value = 0;
    int32_t digits_at = at;
    at = ScanCharReferenceDigits(text, at, end, hex, &value);
    if (at == digits_at || at >= end || text[at] != ';' || !IsReferableChar(value)) ReportError(62, outer_at);
    top.position = at + 1;
    if (value >= 0x10000) {
      // The value 0x1F600 gives 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00. The low half needs
      // no subtraction, as 0x10000 has no bits in the lowest ten.
      ValueAppend(static_cast<uni_char>(0xD800 + ((value - 0x10000) >> 10)));
      ValueAppend(static_cast<uni_char>(0xDC00 + (value & 0x3FF)));
    } else {
      // Appended without the loop's white space step, so a referenced line feed stays a line feed,
      // while a literal one becomes a space. A referenced space is still folded when folding is
      // on.
      ValueAppendFolded(static_cast<uni_char>(value), !(flags_ & FLAG_CDATA_ATTRIBUTE));
    }
    return;
  }
  int32_t name_at = at;
  while (at < end && text[at] != ';') ++at;
  if (at >= end) ReportError(61, outer_at);
  int32_t name_length = at - name_at;
  if (uni_char predefined = PredefinedEntityChar(text + name_at, name_length)) {
    top.position = at + 1;
    ValueAppendFolded(predefined, !(flags_ & FLAG_CDATA_ATTRIBUTE));
    return;
  }
  if (!XmlIsValidName(version_, text + name_at, name_length)) ReportError(63, outer_at);
  // The outer position is moved past the reference before anything is pushed, so reading resumes
  // after the semicolon. It also has to come before GrowForOneEntity, which may move the array
  // that top refers to.
  top.position = at + 1;
  XmlEntityDecl* entity = dtd_->FindEntityDecl(false, text + name_at, name_length);
  bool strict = !(flags_ & FLAG_EXTERNAL_DTD_PARTS) || standalone_ == 1;
  if (!entity || (entity->external && standalone_ == 1)) {
    if (strict) ReportError(54, outer_at);
    // An undeclared entity that is tolerated adds nothing to the value.
    if (!entity) return;
  }
  if (entity->kind == XmlEntityDecl::KIND_UNPARSED) ReportError(58, outer_at);
  if (!entity->ReplacementText()) {
    if (entity->kind == XmlEntityDecl::KIND_EXTERNAL) ReportError(57, outer_at);
    flags_ |= FLAG_EXTERNAL_SKIPPED;
    return;
  }
  if (entity->kind == XmlEntityDecl::KIND_EXTERNAL) ReportError(57, outer_at);
  // Slot 0 is the literal itself and has no entity, so the search for a cycle starts at 1.
  // Entities open in the frames are checked next, since the literal may lie inside one.
  for (int32_t i = 1; i < *depth; ++i) {
    if (value_entities_[i].entity == entity) ReportError(55, outer_at);
  }
  if (frames_->IsEntityOpen(entity)) ReportError(55, outer_at);
  // Nesting in the value adds to the nesting of open sources, and each expansion is charged by its
  // length. The charge is what stops a few short entities that multiply each other from producing
  // a huge value without deep nesting.
  if (budget_.Depth() + *depth > XmlExpansionBudget::MAX_NESTING ||
      !budget_.ChargeExpansion(entity->ReplacementLength())) {
    ReportExpansionLimit(outer_at);
  }
  GrowForOneEntity(*depth);
  value_entities_[(*depth)++] = ValueEntity{entity->ReplacementText(), 0, entity->ReplacementLength(), entity};
}
