// The document type declaration: the DOCTYPE, the internal and external
// subsets and their markup declarations, read into the parse's XmlDtd.
// Content models are checked for syntax only.
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_error_messages.h"
#include "core/xml/xml_scanner.h"

namespace {

constexpr uni_char kCr = 0x0D;
constexpr uni_char kLf = 0x0A;
// Together with kLineSeparator a line end in XML 1.1 only; the tests below check version_ before
// using either.
constexpr uni_char kNel = 0x85;
constexpr uni_char kLineSeparator = 0x2028;

// The copy is zero-terminated and the caller's to free. A length of 0 still allocates one unit, so
// the result is never null; a failed allocation raises.
uni_char* CopyCounted(const uni_char* text, int32_t length) {
  void* copy = CoreAlloc(static_cast<size_t>(length + 1) * sizeof(uni_char));
  if (!copy) RaiseNoMemory();
  std::memcpy(copy, text, static_cast<size_t>(length) * sizeof(uni_char));
  static_cast<uni_char*>(copy)[length] = 0;
  return static_cast<uni_char*>(copy);
}

struct AttributeType {
  const char* keyword;
  XmlAttributeDecl::Type type;
};

// Some keywords begin others, as ID does IDREF. ReadAttlistDecl accepts a row only when white
// space, '%' or the end of the text follows the keyword, so the order of the rows does not decide
// the result.
const AttributeType kAttributeTypes[] = {
    {"CDATA", XmlAttributeDecl::TYPE_CDATA},       {"IDREFS", XmlAttributeDecl::TYPE_IDREFS},
    {"IDREF", XmlAttributeDecl::TYPE_IDREF},       {"ID", XmlAttributeDecl::TYPE_ID},
    {"ENTITY", XmlAttributeDecl::TYPE_ENTITY},     {"ENTITIES", XmlAttributeDecl::TYPE_ENTITIES},
    {"NMTOKENS", XmlAttributeDecl::TYPE_NMTOKENS}, {"NMTOKEN", XmlAttributeDecl::TYPE_NMTOKEN},
};

}  // namespace

bool XmlIsPubidChar(uni_char c) noexcept {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr would find the terminating zero for c == 0, hence the first test. The bound keeps the
  // cast from cutting a wide unit down to an accepted one: 0x0120 would become 0x20, a space.
  return c != 0 && c < 0x80 && std::strchr("\n\r -'()+,./:=?;!*#@$_%", static_cast<char>(c)) != nullptr;
}

// Nulls the fields as well as freeing them, so that no identifier of one declaration shows up in
// the next and a second call does no harm.
void XmlScanner::ClearExternalId() noexcept {
  CoreFree(public_id_);
  CoreFree(system_id_);
  public_id_ = system_id_ = nullptr;
}

// Reads up to '[' or '>'. With an internal subset the rest is left to ResumeInternalSubset; both
// ways go on to LoadExternalSubset, so the internal declarations are read before the external
// ones.
void XmlScanner::ReadDoctype() {
  pos_ += 9;
  if (!SkipWhitespace()) ReportError(13, pos_);
  int32_t name_at = pos_;
  int32_t name_length = 0;
  if (!ScanName(&name_length)) ReportError(14, pos_);
  // SetName takes no length, so it needs a terminated copy. The guard frees it when SetName
  // raises, the call below it on the normal way out.
  uni_char* name = CopyCounted(text_ + name_at, name_length);
  {
    auto drop = OnRaise([name] { CoreFree(name); });
    dtd_->SetName(name);
  }
  CoreFree(name);
  ReadExternalId(true, false);
  dtd_->SetPublicId(public_id_);
  dtd_->SetSystemId(system_id_);
  // The public identifier decides, because a DOCTYPE with PUBLIC must have a system identifier too
  // and so sets both fields.
  dtd_->SetExternalIdKind(public_id_ ? XmlDtd::ID_PUBLIC : system_id_ ? XmlDtd::ID_SYSTEM : XmlDtd::ID_NONE);
  ClearExternalId();
  SkipWhitespace();
  if (PeekUnit() == '[') {
    ++pos_;
    // Commit and state change come before any declaration is read: when the text runs out,
    // scanning takes up again inside the subset and not at the start of the DOCTYPE.
    CommitHere();
    state_ = 1;
    ResumeInternalSubset();
    return;
  }
  if (!Match(">")) ReportError(13, pos_);
  CommitHere();
  LoadExternalSubset();
}

// ReadSubset returns only in state 1 and only with pos_ on the closing ']', which is stepped over
// here. Running out of text leaves by a raise instead, so the copy target is set on each entry.
void XmlScanner::ResumeInternalSubset() {
  if (options_->keep_internal_subset) frames_->SetSubsetCopy(&dtd_->InternalSubset());
  ReadSubset();
  frames_->SetSubsetCopy(nullptr);
  ++pos_;
  SkipWhitespace();
  if (!Match(">")) ReportError(13, pos_);
  CommitHere();
  // From here SkipDtdSpace is plain white space skipping again, with no parameter-entity
  // references.
  state_ = 0;
  LoadExternalSubset();
}

// With neither identifier, or without a source stack, there is nothing to load and the DOCTYPE is
// finished at once.
void XmlScanner::LoadExternalSubset() {
  XmlDtd* dtd = dtd_.Get();
  if ((dtd->PublicId() || dtd->SystemId()) && stack_) {
    flags_ |= FLAG_EXTERNAL_DTD_PARTS;
    XmlInputSource* source = nullptr;
    if (flags_ & FLAG_REPORT_PROGRESS) {
      RaiseIfError(stack_->OpenExternalEntity(&source, dtd->PublicId(), dtd->SystemId(), source_->GetUrl()));
    }
    // SwitchToSource does not return, so the lines below it run only when no source was opened.
    // The subset then counts as skipped, unless standalone_ is 1.
    if (source) SwitchToSource(source, 2, nullptr);
    if (standalone_ != 1) flags_ |= FLAG_EXTERNAL_SKIPPED;
  }
  FinishDoctype();
}

// The DOCTYPE token goes out only here, after the pending elements have been declared. A null name
// gives a length of 0.
void XmlScanner::FinishDoctype() {
  dtd_->DeclarePendingElements();
  flags_ |= FLAG_DOCTYPE_SEEN;
  token_.SetKind(XML_TOKEN_DOCTYPE);
  const uni_char* name = dtd_->Name();
  int32_t length = 0;
  while (name && name[length]) ++length;
  token_.Name().SetFromQualifiedName(name, length);
  EmitOrRaise();
}

// Never returns: success is a raise of XML_STATUS_YIELD with awaited_source_ set, and scanning
// goes on in the new source. Callers may therefore treat code after the call as the case where no
// switch took place.
void XmlScanner::SwitchToSource(XmlInputSource* source, int32_t state, XmlEntityDecl* entity) {
  {
    // Each guard undoes one step if a later one raises: a refused budget only pops the source, a
    // failing Start also leaves the budget. The block closes before the final yield, which must
    // keep both in place.
    auto pop = OnRaise([this, source] { stack_->Pop(source); });
    if (!budget_.Enter()) RaiseFailure(XML_STATUS_PARSE_ERROR);
    auto leave = OnRaise([this] { budget_.Leave(); });
    // The entity stored here is what IsSourceOpen compares while it walks the enclosing sources.
    source->ScanState() = XmlSourceScanState{state, 0, entity};
    RaiseIfError(Start(source));
  }
  // An entity read whole is referred to again once its text is known: from
  // content (the reference) or inside a declaration (the declaration).
  if (state != 6 && state != 7) CommitHere();
  awaited_source_ = source;
  RaiseFailure(XML_STATUS_YIELD);
}

// Known replacement text is pushed as a source of its own, otherwise the identifiers are used to
// open one. A normal return means that the entity was not read; a read one leaves through
// SwitchToSource's raise.
void XmlScanner::OpenEntitySource(XmlEntityDecl* entity, int32_t state) {
  if (!stack_) {
    flags_ |= FLAG_EXTERNAL_SKIPPED;
    return;
  }
  XmlInputSource* source = nullptr;
  if (entity->ReplacementText()) {
    RaiseIfError(stack_->PushText(&source, entity->ReplacementText(), entity->ReplacementLength()));
  } else {
    if (!(flags_ & FLAG_REPORT_PROGRESS)) {
      if (standalone_ != 1) flags_ |= FLAG_EXTERNAL_SKIPPED;
      return;
    }
    RaiseIfError(stack_->OpenExternalEntity(&source, entity->PublicId(), entity->SystemId(), entity->BaseUrl()));
    if (!source) {
      if (standalone_ != 1) flags_ |= FLAG_EXTERNAL_SKIPPED;
      return;
    }
  }
  SwitchToSource(source, state, entity);
}

// Skips white space, ends of entity text and parameter-entity references, and tells whether it
// passed one of them. A reference pushes its text as a frame and the loop goes on inside it: with
// m as "(a|b)", "<!ELEMENT x %m;>" continues at "(a|b)" and, at the end of that text, behind the
// ';'.
bool XmlScanner::SkipDtdSpace() {
  bool skipped = false;
  for (;;) {
    if (SkipWhitespace()) skipped = true;
    if (state_ == 0) return skipped;
    if (pos_ >= len_) {
      // Leaving an entity's text counts as white space, an empty text's too.
      if (InEntity()) {
        // CommitHere is what leaves a finished entity frame; a changed depth shows that it did and
        // that the text behind the reference is now current.
        int32_t depth = frames_->EntityDepth();
        CommitHere();
        if (frames_->EntityDepth() != depth) {
          skipped = true;
          continue;
        }
      }
      if (!Ensure(1)) return skipped;
    }
    uni_char c = text_[pos_];
    if (c == '&') ReportError(51, pos_);
    if (c != '%') return skipped;
    int32_t start = pos_;
    if (PeekUnit(1) == 0) return skipped;
    int32_t units = 1;
    pos_ = start + 1;
    uint32_t next = PeekCodePoint(pos_, &units);
    // A '%' without a name behind it is no reference but the mark in "<!ENTITY % name". It stays
    // in place for ReadEntityDecl to see.
    if (!XmlIsNameStartChar(version_, next)) {
      pos_ = start;
      return skipped;
    }
    // In the internal subset references may stand between declarations, which
    // ReadPeReferenceBetweenDeclarations handles, but not inside one.
    if (state_ == 1) ReportError(50, start);
    int32_t name_at = pos_;
    int32_t name_length = 0;
    ScanNCName(&name_length);
    if (PeekUnit() != ';') ReportError(38, start, pos_ - start);
    ++pos_;
    flags_ |= FLAG_EXTERNAL_DTD_PARTS;
    XmlEntityDecl* entity = dtd_->FindEntityDecl(true, text_ + name_at, name_length);
    // An undeclared entity is no error here: its reference counts as white space.
    if (!entity) {
      skipped = true;
      continue;
    }
    // An entity can be open as a frame of this source or as a source further out, so both are
    // searched; otherwise one that refers to itself would expand without end.
    if (frames_->IsEntityOpen(entity) || IsSourceOpen(entity)) ReportError(55, start, pos_ - start);
    // With the text still unknown, state 6 has the entity read whole. Nothing is committed on that
    // way, so the declaration is read again from its start and then finds the text.
    if (!entity->ReplacementText()) {
      OpenEntitySource(entity, 6);
      // Not read: what follows is parsed and dropped.
      skipped = true;
      continue;
    }
    if (!InEntity()) {
      // With a frame pushed the declaration can no longer be read again from
      // its start: its source must be all there first.
      while (!frames_->Source()->IsComplete()) {
        if (!frames_->Refill(false)) {
          retry_length_ = len_;
          RaiseFailure(XML_STATUS_NEED_DATA);
        }
      }
    }
    frames_->PushEntity(pos_ - start, entity);
    skipped = true;
    // Each expansion counts like a token, so a long chain of references also asks for a pause:
    // after 4096 of them when the option is 0 or negative.
    int32_t limit = options_->tokens_per_run > 0 ? options_->tokens_per_run : 4096;
    if (++tokens_in_run_ >= limit) {
      tokens_in_run_ = 0;
      yielded_ = true;
    }
  }
}

// Walks outward from the current source. The external subset is entered with a null entity and so
// matches no declaration.
bool XmlScanner::IsSourceOpen(const XmlEntityDecl* entity) const noexcept {
  for (XmlInputSource* source = source_; source; source = source->Enclosing()) {
    if (source->ScanState().entity == entity) return true;
  }
  return false;
}

// Reads one construct per round and commits behind it, so after a raise for more data only the
// unfinished construct is read again. Outside state 1 there is no normal return: the end of the
// text is a raise, with FLAG_MAY_END telling whether the input may stop there.
void XmlScanner::ReadSubset() {
  // A comment cut off by the end of the data is continued, not started again.
  if ((flags_ & FLAG_IN_COMMENT) && !ReadComment(true)) RaiseFailure(XML_STATUS_NEED_DATA);
  for (;;) {
    // ignore_depth_ outlives a raise, so an ignored section that ran out of text is taken up here
    // as well.
    if (ignore_depth_ > 0) SkipIgnoredSection();
    while (pos_ < len_ && XmlIsWhitespaceOrLineEnd(version_, text_[pos_])) ++pos_;
    if (pos_ >= len_) {
      CommitHere();
      while (len_ == 0) {
        if (!frames_->Refill(false)) {
          // The internal subset is inside the document: it cannot end there.
          if (conditional_depth_ == 0 && state_ != 1) flags_ |= FLAG_MAY_END;
          RaiseFailure(XML_STATUS_NEED_DATA);
        }
      }
      continue;
    }
    // A construct is about to begin, and the input may not end inside it.
    flags_ &= ~FLAG_MAY_END;
    literal_anchored_ = false;
    CommitHere();
    NoteConstructStart();
    // Each new try starts at the construct's first unit, so after a long failed one it waits for
    // considerably more text; trying at every small arrival would scan the same units over and
    // over. retry_length_ is cleared once a construct is complete.
    if (retry_length_ > RESCAN_THRESHOLD && !WaitForDoubledText()) RaiseFailure(XML_STATUS_NEED_DATA);
    uni_char c = text_[pos_];
    if (c == ']') {
      if (state_ == 1) return;
      // Closes an INCLUDE section. The end of an IGNORE section is consumed by SkipIgnoredSection
      // and does not get here.
      if (conditional_depth_ > 0 && Match("]]>")) {
        --conditional_depth_;
        CommitHere();
        continue;
      }
      ReportError(13, pos_);
    }
    if (c == '%') {
      ReadPeReferenceBetweenDeclarations();
      continue;
    }
    if (c != '<') ReportError(13, pos_);
    if (PeekUnit(1) == '?') {
      ReadProcessingInstruction();
    } else if (Match("<!--")) {
      if (!ReadComment(false)) RaiseFailure(XML_STATUS_NEED_DATA);
    } else if (Match("<![")) {
      StartConditionalSection();
    } else if (Match("<!ELEMENT")) {
      RequireDeclarationSpace();
      ReadElementDecl();
    } else if (Match("<!ATTLIST")) {
      RequireDeclarationSpace();
      ReadAttlistDecl();
    } else if (Match("<!ENTITY")) {
      RequireDeclarationSpace();
      ReadEntityDecl();
    } else if (Match("<!NOTATION")) {
      RequireDeclarationSpace();
      ReadNotationDecl();
    } else {
      ReportError(13, pos_);
    }
    CommitHere();
    retry_length_ = 0;
  }
}

// Refuses a keyword run together with what follows, as in "<!ELEMENTa". A parameter-entity
// reference also counts as the space where SkipDtdSpace allows one.
void XmlScanner::RequireDeclarationSpace() {
  if (!SkipDtdSpace()) ReportError(13, pos_);
}

// Unlike a reference inside a declaration this one is allowed in the internal subset too, and its
// text becomes a source of its own, not a frame.
void XmlScanner::ReadPeReferenceBetweenDeclarations() {
  int32_t start = pos_;
  ++pos_;
  int32_t name_at = pos_;
  int32_t name_length = 0;
  if (!ScanNCName(&name_length)) ReportError(38, start, 1);
  if (PeekUnit() != ';') ReportError(38, start, pos_ - start);
  ++pos_;
  XmlEntityDecl* entity = dtd_->FindEntityDecl(true, text_ + name_at, name_length);
  if (entity && IsSourceOpen(entity)) ReportError(55, start, pos_ - start);
  // Committed after the name has been looked up, as the window may move, and before the source is
  // opened, so that scanning later goes on behind the ';' and does not meet the reference again.
  CommitHere();
  if (!entity) return;
  flags_ |= FLAG_EXTERNAL_DTD_PARTS;
  // State 5 goes with replacement text already known, state 4 with an entity that must be opened
  // by its identifiers.
  OpenEntitySource(entity, entity->ReplacementText() ? 5 : 4);
}

void XmlScanner::StartConditionalSection() {
  int32_t start = pos_ - 3;
  if (state_ != 3 && state_ != 5) ReportError(13, start, 3);
  // The keyword may come from a parameter entity: "<![%draft;[" with draft as "IGNORE" is read as
  // an ignored section.
  SkipDtdSpace();
  bool ignore = false;
  if (Match("INCLUDE")) {
    ignore = false;
  } else if (Match("IGNORE")) {
    ignore = true;
  } else if (flags_ & FLAG_EXTERNAL_SKIPPED) {
    int32_t length = 0;
    if (!ScanName(&length)) ReportError(15, pos_);
    ignore = true;
  } else {
    ReportError(15, pos_);
  }
  SkipDtdSpace();
  if (!Match("[")) ReportError(15, pos_);
  if (conditional_depth_ + 1 > MAX_ELEMENT_DEPTH) ReportError(XML_ERROR_TOO_DEEP, start);
  if (ignore) {
    // Only the depth is set here; ReadSubset sees it on its next round and calls
    // SkipIgnoredSection. Included sections are counted separately, since their content is parsed
    // as usual.
    ignore_depth_ = 1;
  } else {
    ++conditional_depth_;
  }
  CommitHere();
}

// Only "<![" and "]]>" matter in here; quotes and comments have no meaning. Behind "<![IGNORE[",
// the text "a<![b]]>c]]>" takes the depth from 1 to 2, back to 1 and then to 0, where the section
// ends.
void XmlScanner::SkipIgnoredSection() {
  for (;;) {
    while (pos_ < len_ && text_[pos_] != ']' && text_[pos_] != '<') ++pos_;
    if (pos_ >= len_) {
      CommitHere();
      if (!frames_->Refill(false)) RaiseFailure(XML_STATUS_NEED_DATA);
      continue;
    }
    // Each change of depth is committed with its position: a refill that
    // goes back to the last commit must not count a marker twice.
    if (Match("]]>")) {
      CommitHere();
      if (--ignore_depth_ == 0) return;
    } else if (Match("<![")) {
      if (++ignore_depth_ > MAX_ELEMENT_DEPTH) ReportError(XML_ERROR_TOO_DEEP, pos_ - 3);
      CommitHere();
    } else {
      ++pos_;
    }
  }
}

// The declaration keeps the name and where it was declared; the content model is only checked.
void XmlScanner::ReadElementDecl() {
  Own<XmlElementDecl> decl = MakeOwn<XmlElementDecl>();
  if (!decl) RaiseNoMemory();
  decl->external = state_ != 1;
  int32_t name_at = pos_;
  int32_t name_length = 0;
  if (!ScanName(&name_length)) ReportError(17, pos_);
  // Set before any more space is skipped: SkipDtdSpace can enter an entity and move the window
  // from under name_at.
  decl->SetName(text_ + name_at, name_length);
  if (!SkipDtdSpace()) ReportError(16, pos_);
  if (!Match("EMPTY") && !Match("ANY")) {
    if (!Match("(")) ReportError(18, pos_);
    SkipDtdSpace();
    if (Match("#PCDATA")) {
      SkipDtdSpace();
      // "(#PCDATA)" may do without the '*', but once names follow it is required: "(#PCDATA|b)*"
      // passes and "(#PCDATA|b)" is error 19.
      if (Match(")")) {
        Match("*");
      } else {
        for (;;) {
          if (!Match("|")) ReportError(19, pos_);
          SkipDtdSpace();
          int32_t length = 0;
          if (!ScanName(&length)) ReportError(19, pos_);
          SkipDtdSpace();
          if (Match(")")) break;
        }
        if (!Match("*")) ReportError(19, pos_);
      }
    } else {
      ReadChildrenModel();
    }
  }
  SkipDtdSpace();
  if (!Match(">")) ReportError(16, pos_);
  if (!(flags_ & FLAG_EXTERNAL_SKIPPED)) dtd_->AddElementDecl(std::move(decl));
}

// Entered behind the first "(", hence depth 1. The loop alternates between expecting a name or
// group and expecting what may follow one, with a byte array in place of recursion. In
// "(a,(b|c)*)" the comma sets the outer group to 1 and the bar the inner one to 2; the inner ")"
// returns to depth 1, '*' is taken as that group's mark, and the last ")" ends at depth 0.
void XmlScanner::ReadChildrenModel() {
  // One separator per open group: 0 none yet, 1 ",", 2 "|".
  int32_t depth = 1;
  group_separators_length_ = 0;
  PushGroupSeparator();
  bool before_particle = true;
  for (;;) {
    if (before_particle) {
      if (Match("(")) {
        if (++depth > MAX_ELEMENT_DEPTH) ReportError(XML_ERROR_TOO_DEEP, pos_ - 1);
        PushGroupSeparator();
        SkipDtdSpace();
        continue;
      }
      int32_t length = 0;
      if (!ScanName(&length)) ReportError(20, pos_);
      before_particle = false;
      continue;
    }
    uni_char c = PeekUnit();
    if (c == '?' || c == '*' || c == '+') ++pos_;
    SkipDtdSpace();
    c = PeekUnit();
    if (c == ')') {
      ++pos_;
      --group_separators_length_;
      if (--depth == 0) {
        c = PeekUnit();
        if (c == '?' || c == '*' || c == '+') ++pos_;
        return;
      }
      // before_particle is still false, so a closed group takes its '?', '*' or '+' just as a name
      // does.
      continue;
    }
    if (c != '|' && c != ',') ReportError(20, pos_);
    uint8_t separator = c == ',' ? 1 : 2;
    uint8_t& current = group_separators_[group_separators_length_ - 1];
    // One group may not mix separators: in "(a,b|c)" the comma has set 1 and the bar asks for 2,
    // which is error 21. A nested group has an entry of its own.
    if (current != 0 && current != separator) ReportError(21, pos_);
    current = separator;
    ++pos_;
    SkipDtdSpace();
    before_particle = true;
  }
}

// One byte per open group, 16 at first and then doubled. The array is kept between models, which
// only reset its length. Growing may move it, so no reference to an entry may be held across this
// call.
void XmlScanner::PushGroupSeparator() {
  if (group_separators_length_ == group_separators_capacity_) {
    int32_t capacity = group_separators_capacity_ ? group_separators_capacity_ * 2 : 16;
    void* grown = CoreRealloc(group_separators_, static_cast<size_t>(capacity));
    if (!grown) RaiseNoMemory();
    group_separators_ = static_cast<uint8_t*>(grown);
    group_separators_capacity_ = capacity;
  }
  group_separators_[group_separators_length_++] = 0;
}

// Attributes are gathered in attlist_ and reach the DTD only after the closing '>'. A list cut off
// by missing data is read again from its start, and would otherwise enter its first attributes
// twice.
void XmlScanner::ReadAttlistDecl() {
  int32_t element_at = pos_;
  int32_t element_length = 0;
  if (!ScanName(&element_length)) ReportError(23, pos_);
  // A parameter entity in the list moves the window: the name is kept aside.
  if (element_length > attlist_element_capacity_) {
    void* grown = CoreRealloc(attlist_element_, static_cast<size_t>(element_length) * sizeof(uni_char));
    if (!grown) RaiseNoMemory();
    attlist_element_ = static_cast<uni_char*>(grown);
    attlist_element_capacity_ = element_length;
  }
  std::memcpy(attlist_element_, text_ + element_at, static_cast<size_t>(element_length) * sizeof(uni_char));
  // Drops what an earlier, unfinished try at a list has left behind.
  attlist_.Clear();
  for (;;) {
    bool space = SkipDtdSpace();
    int32_t name_at = pos_;
    int32_t name_length = 0;
    // An attribute needs space before its name. Without space or name the list is over and only
    // '>' may follow, so a list with no attributes is accepted.
    if (!space || !ScanName(&name_length)) break;
    Own<XmlAttributeDecl> decl = MakeOwn<XmlAttributeDecl>();
    if (!decl) RaiseNoMemory();
    decl->external = state_ != 1;
    decl->SetNames(attlist_element_, element_length, text_ + name_at, name_length);
    if (!SkipDtdSpace()) ReportError(text_[pos_] == '>' ? 22 : 23, pos_);
    bool typed = false;
    for (const AttributeType& type : kAttributeTypes) {
      int32_t at = pos_;
      if (!Match(type.keyword)) continue;
      // The end of an entity's text counts as white space.
      uni_char after = PeekUnit();
      // A keyword that is merely the start of a longer word is refused and pos_ goes back for the
      // next row. '%' is accepted because the reference behind it counts as white space.
      if (after == 0 || XmlIsWhitespace(after) || after == '%') {
        decl->SetType(type.type);
        typed = true;
        break;
      }
      pos_ = at;
    }
    // No keyword fits, so this is NOTATION with a list of names or a bare enumeration. Both share
    // the loop below and differ in the error code and in what a value may look like.
    if (!typed) {
      bool notation = false;
      int32_t at = pos_;
      if (Match("NOTATION")) {
        if (!SkipDtdSpace()) ReportError(25, pos_);
        notation = true;
      } else {
        pos_ = at;
      }
      int32_t code = notation ? 25 : 26;
      decl->SetType(notation ? XmlAttributeDecl::TYPE_NOTATION : XmlAttributeDecl::TYPE_ENUMERATION);
      if (!Match("(")) ReportError(code, pos_);
      for (;;) {
        SkipDtdSpace();
        int32_t value_at = pos_;
        int32_t length = 0;
        if (notation) {
          if (!ScanNCName(&length)) ReportError(code, pos_);
        } else {
          // Enumerated values are name tokens, not names: a digit may come first, so "(1|2)" is
          // valid. At least one unit is required.
          while (pos_ < len_ || Ensure(1)) {
            if (!XmlIsNameChar(version_, text_[pos_])) break;
            ++pos_;
          }
          length = pos_ - value_at;
          if (length == 0) ReportError(code, pos_);
        }
        decl->AddValue(text_ + value_at, length);
        SkipDtdSpace();
        if (Match(")")) break;
        if (!Match("|")) ReportError(code, pos_);
      }
      if (!SkipDtdSpace()) ReportError(22, pos_);
    } else {
      SkipDtdSpace();
    }
    if (Match("#REQUIRED")) {
      decl->SetDefaultKind(XmlAttributeDecl::DEFAULT_REQUIRED);
    } else if (Match("#IMPLIED")) {
      decl->SetDefaultKind(XmlAttributeDecl::DEFAULT_IMPLIED);
    } else {
      decl->SetDefaultKind(XmlAttributeDecl::DEFAULT_VALUE);
      if (Match("#FIXED")) {
        if (!SkipDtdSpace()) ReportError(27, pos_);
        decl->SetDefaultKind(XmlAttributeDecl::DEFAULT_FIXED);
      }
      if (PeekUnit() != '"' && PeekUnit() != '\'') ReportError(27, pos_);
      int32_t length = 0;
      int32_t value_at = 0;
      const uni_char* value = ScanDtdLiteral(&length, &value_at, true);
      bool fold = decl->GetType() != XmlAttributeDecl::TYPE_CDATA;
      // True means that the result is in value_; otherwise the literal serves as it is. Line ends
      // are handled only for text taken straight from the source, as a gathered literal has had
      // them normalised and entity text needs none of it.
      if (NormalizeText(value, value_at, length, fold, !literal_anchored_ && !InEntity())) {
        decl->SetDefaultValue(value_, value_length_);
      } else {
        decl->SetDefaultValue(value, length);
      }
      literal_anchored_ = false;
    }
    attlist_.Reserve(1);
    attlist_.Append(std::move(decl));
  }
  if (!Match(">")) ReportError(24, pos_);
  // The first declaration of a name is the binding one, and skipped external text might have held
  // it. Later lists are therefore checked but not entered.
  if (flags_ & FLAG_EXTERNAL_SKIPPED) {
    attlist_.Clear();
    return;
  }
  // Release hands each declaration over to the DTD, so the Clear below no longer owns them.
  for (int32_t i = 0; i < attlist_.Count(); ++i) dtd_->AddAttributeDecl(attlist_.Release(i));
  attlist_.Clear();
}

void XmlScanner::ReadEntityDecl() {
  Own<XmlEntityDecl> decl = MakeOwn<XmlEntityDecl>();
  if (!decl) RaiseNoMemory();
  decl->external = state_ != 1;
  // SkipDtdSpace leaves a '%' standing when no name follows it, so one found here marks a
  // parameter entity.
  if (PeekUnit() == '%') {
    ++pos_;
    if (!SkipWhitespace()) ReportError(28, pos_);
    decl->parameter = true;
  }
  int32_t name_at = pos_;
  int32_t name_length = 0;
  if (!ScanNCName(&name_length)) ReportError(29, pos_);
  decl->SetName(text_ + name_at, name_length);
  if (!SkipDtdSpace()) ReportError(28, pos_);
  if (PeekUnit() == '"' || PeekUnit() == '\'') {
    int32_t length = 0;
    int32_t value_at = 0;
    const uni_char* value = ScanDtdLiteral(&length, &value_at, true);
    BuildEntityValue(value, value_at, length, !literal_anchored_ && !InEntity());
    literal_anchored_ = false;
    // An empty value can leave value_ null, but a null ReplacementText is how SkipDtdSpace and
    // OpenEntitySource recognise text that is not known. The empty string keeps the two apart.
    decl->SetReplacementText(value_ ? value_ : u"", value_length_);
    decl->kind = XmlEntityDecl::KIND_INTERNAL;
  } else {
    ReadExternalId(false, false);
    decl->kind = XmlEntityDecl::KIND_EXTERNAL;
    // ReadExternalId was told that nothing is optional, so without a public identifier there is a
    // system one.
    decl->external_id = public_id_ ? XmlEntityDecl::ID_PUBLIC : XmlEntityDecl::ID_SYSTEM;
    decl->SetPublicId(public_id_);
    decl->SetSystemId(system_id_);
    // Kept from the source that holds the declaration, since the reference that later opens the
    // entity may stand in another one.
    decl->SetBaseUrl(source_->GetUrl());
    ClearExternalId();
    bool space = SkipDtdSpace();
    // Only a general entity can be unparsed. For a parameter entity NDATA is left unread and fails
    // the test for '>' below.
    if (!decl->parameter && space && Match("NDATA")) {
      if (!SkipDtdSpace()) ReportError(28, pos_);
      int32_t notation_at = pos_;
      int32_t notation_length = 0;
      if (!ScanNCName(&notation_length)) ReportError(28, pos_);
      uni_char* notation = CopyCounted(text_ + notation_at, notation_length);
      {
        auto drop = OnRaise([notation] { CoreFree(notation); });
        decl->SetNotationName(notation);
      }
      CoreFree(notation);
      decl->kind = XmlEntityDecl::KIND_UNPARSED;
    }
  }
  SkipDtdSpace();
  if (!Match(">")) ReportError(28, pos_);
  if (!(flags_ & FLAG_EXTERNAL_SKIPPED)) dtd_->AddEntityDecl(std::move(decl));
}

// Entry 0 of value_entities_ is the literal, the ones above it the entities being expanded; an
// entry is dropped when its text is used up. In an external subset, with a as "x%b;y" and b as
// "-", the literal "1%a;2" gives "1x-y2".
void XmlScanner::BuildEntityValue(const uni_char* literal, int32_t start, int32_t length, bool own_text) {
  // Character and parameter-entity references are replaced, general entity
  // references kept as written; line ends of the source's own text are
  // normalised here, as entity text is not normalised again.
  value_length_ = 0;
  GrowForOneEntity(0);
  value_entities_[0] = ValueEntity{literal, 0, length, nullptr};
  int32_t depth = 1;
  int32_t outer_at = start;
  while (depth > 0) {
    ValueEntity& top = value_entities_[depth - 1];
    if (top.position >= top.end) {
      --depth;
      continue;
    }
    const uni_char* text = top.text;
    int32_t at = top.position;
    uni_char c = text[at];
    // Entity text has no position in the window, so an error inside it is reported at the
    // reference in the literal: with start 10 and "%a;" at offset 3, any error within a is put at
    // 13.
    int32_t here = depth == 1 ? start + at : outer_at;
    if (depth == 1) outer_at = start + at;
    if (c == '%') {
      int32_t end = at + 1;
      while (end < top.end && text[end] != ';') ++end;
      // A '%' must begin a complete reference, so a value such as "100%" is error 38.
      if (end >= top.end || !XmlIsValidName(version_, text + at + 1, end - at - 1)) ReportError(38, here);
      if (state_ == 1) ReportError(50, here);
      XmlEntityDecl* entity = dtd_->FindEntityDecl(true, text + at + 1, end - at - 1);
      // Moved on before GrowForOneEntity, after which top may no longer point into the array. Once
      // the entity is used up, this entry continues behind the ';'.
      top.position = end + 1;
      flags_ |= FLAG_EXTERNAL_DTD_PARTS;
      if (!entity) continue;
      if (!entity->ReplacementText()) {
        if (standalone_ != 1) flags_ |= FLAG_EXTERNAL_SKIPPED;
        continue;
      }
      // Starts at 1, as entry 0 is the literal and has no entity. Besides this stack, the open
      // frames and sources are searched for the same name.
      for (int32_t i = 1; i < depth; ++i) {
        if (value_entities_[i].entity == entity) ReportError(55, here);
      }
      if (frames_->IsEntityOpen(entity) || IsSourceOpen(entity)) ReportError(55, here);
      // Charged for every reference, also repeated ones, and before any text is copied, so
      // entities that multiply each other run into the limit early.
      if (budget_.Depth() + depth > XmlExpansionBudget::MAX_NESTING ||
          !budget_.ChargeExpansion(entity->ReplacementLength())) {
        ReportExpansionLimit(here);
      }
      GrowForOneEntity(depth);
      value_entities_[depth++] = ValueEntity{entity->ReplacementText(), 0, entity->ReplacementLength(), entity};
      continue;
    }
    // The character goes straight to the output and is not looked at again: a '%' or '&' written
    // as a character reference starts no reference in this pass, and a carriage return written so
    // is not turned into a line feed.
    if (c == '&' && at + 1 < top.end && text[at + 1] == '#') {
      int32_t end = at + 2;
      bool hex = end < top.end && text[end] == 'x';
      if (hex) ++end;
      uint32_t value = 0;
      int32_t digits_at = end;
      end = ScanCharReferenceDigits(text, end, top.end, hex, &value);
      if (end == digits_at || end >= top.end || text[end] != ';' || !IsReferableChar(value)) ReportError(36, here);
      top.position = end + 1;
      // Written as a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00. The
      // low half can use value itself, because 0x10000 has no bits in the lowest ten.
      if (value >= 0x10000) {
        ValueAppend(static_cast<uni_char>(0xD800 + ((value - 0x10000) >> 10)));
        ValueAppend(static_cast<uni_char>(0xDC00 + (value & 0x3FF)));
      } else {
        ValueAppend(static_cast<uni_char>(value));
      }
      continue;
    }
    // A general reference is only checked for its form; the '&' and the name are then copied unit
    // by unit and expanded where the entity is used.
    if (c == '&') {
      int32_t end = at + 1;
      while (end < top.end && text[end] != ';') ++end;
      if (end >= top.end || !XmlIsValidName(version_, text + at + 1, end - at - 1)) ReportError(37, here);
    }
    ++top.position;
    if (c == kCr && depth == 1 && own_text) {
      if (top.position < top.end &&
          (text[top.position] == kLf || (version_ == XML_VERSION_11 && text[top.position] == kNel))) {
        ++top.position;
      }
      c = kLf;
    } else if (version_ == XML_VERSION_11 && depth == 1 && own_text && (c == kNel || c == kLineSeparator)) {
      c = kLf;
    }
    ValueAppend(c);
    if (value_length_ > MAX_CONSTRUCT_LENGTH) ReportError(XML_ERROR_TOO_LONG, start);
  }
}

// Returns the text between the quotes. It normally lies in the window, with its position in
// *window_at, and is good only until the window moves. A literal that runs past the end of an
// entity's text is gathered in literal_ instead, with *window_at 0 and literal_anchored_ set;
// callers clear that flag when they are done.
const uni_char* XmlScanner::ScanDtdLiteral(int32_t* length, int32_t* window_at, bool check_chars) {
  literal_anchored_ = false;
  if ((state_ != 3 && state_ != 5) || !InEntity()) {
    bool plain = true;
    int32_t at = ScanQuoted(length, &plain);
    if (check_chars && !plain) CheckChars(at, at + *length, true);
    *window_at = at;
    return text_ + at;
  }
  uni_char quote = text_[pos_];
  int32_t line = 0;
  int32_t column = 0;
  // Taken while the opening quote is still in the window; a gathered literal has no other way back
  // to its place.
  frames_->PositionAt(pos_, &line, &column);
  int32_t start = ++pos_;
  literal_length_ = 0;
  bool gathered = false;
  for (;;) {
    if (pos_ >= len_) {
      if (!InEntity()) {
        if (!Ensure(1)) ReportError(53, pos_);
        continue;
      }
      // The piece is checked and copied before CommitHere, which may move the window. Each entity
      // left that way adds one space, and if none was left the literal has no closing quote and is
      // an error.
      if (check_chars) CheckChars(start, pos_, true);
      LiteralAppend(text_ + start, pos_ - start, false);
      int32_t depth = frames_->EntityDepth();
      CommitHere();
      if (frames_->EntityDepth() >= depth) ReportError(53, pos_);
      for (int32_t i = frames_->EntityDepth(); i < depth; ++i) LiteralAppend(u" ", 1, false);
      gathered = true;
      start = pos_;
      continue;
    }
    if (text_[pos_] == quote) break;
    ++pos_;
  }
  int32_t end = pos_++;
  if (check_chars) CheckChars(start, end, true);
  if (!gathered) {
    *window_at = start;
    *length = end - start;
    return text_ + start;
  }
  // The last piece may lie in the source itself, and only then are its line ends normalised;
  // pieces from entities are copied unchanged.
  LiteralAppend(text_ + start, end - start, !InEntity());
  literal_anchored_ = true;
  literal_line_ = line;
  literal_column_ = column;
  *window_at = 0;
  *length = literal_length_;
  return literal_;
}

// Room is made for the full length beforehand, doubling from 256, so 300 units give 512.
// Normalising only ever shortens the text, so the loop below needs no further check.
void XmlScanner::LiteralAppend(const uni_char* text, int32_t length, bool own_text) {
  if (literal_length_ + length > MAX_CONSTRUCT_LENGTH) ReportError(XML_ERROR_TOO_LONG, pos_);
  if (literal_length_ + length > literal_capacity_) {
    int32_t capacity = literal_capacity_ ? literal_capacity_ : 256;
    while (capacity < literal_length_ + length) capacity *= 2;
    void* grown = CoreRealloc(literal_, static_cast<size_t>(capacity) * sizeof(uni_char));
    if (!grown) RaiseNoMemory();
    literal_ = static_cast<uni_char*>(grown);
    literal_capacity_ = capacity;
  }
  if (!own_text) {
    std::memcpy(literal_ + literal_length_, text, static_cast<size_t>(length) * sizeof(uni_char));
    literal_length_ += length;
    return;
  }
  bool xml11 = version_ == XML_VERSION_11;
  for (int32_t i = 0; i < length; ++i) {
    uni_char c = text[i];
    if (c == kCr) {
      if (i + 1 < length && (text[i + 1] == kLf || (xml11 && text[i + 1] == kNel))) ++i;
      c = kLf;
    } else if (xml11 && (c == kNel || c == kLineSeparator)) {
      c = kLf;
    }
    literal_[literal_length_++] = c;
  }
}

void XmlScanner::ReadNotationDecl() {
  Own<XmlNotationDecl> decl = MakeOwn<XmlNotationDecl>();
  if (!decl) RaiseNoMemory();
  int32_t name_at = pos_;
  int32_t name_length = 0;
  if (!ScanNCName(&name_length)) ReportError(31, pos_);
  decl->SetName(text_ + name_at, name_length);
  SkipDtdSpace();
  // A notation may have a public identifier alone, as in "<!NOTATION gif PUBLIC \"g\">", hence the
  // second argument.
  ReadExternalId(false, true);
  decl->SetPublicId(public_id_);
  decl->SetSystemId(system_id_);
  ClearExternalId();
  SkipDtdSpace();
  if (!Match(">")) ReportError(30, pos_);
  if (!(flags_ & FLAG_EXTERNAL_SKIPPED)) dtd_->AddNotationDecl(std::move(decl));
}

// Leaves the result in public_id_ and system_id_, to be cleared by the caller once passed on. When
// optional and without a keyword, both stay null and pos_ is back where it began. Clearing on
// entry also drops what a try that raised had left.
void XmlScanner::ReadExternalId(bool optional, bool system_optional) {
  ClearExternalId();
  int32_t start = pos_;
  SkipDtdSpace();
  bool is_public = false;
  int32_t keyword_at = pos_;
  if (Match("PUBLIC") && SkipDtdSpace()) {
    is_public = true;
    if (PeekUnit() != '"' && PeekUnit() != '\'') ReportError(9, pos_);
    int32_t length = 0;
    int32_t at = 0;
    // The general character check is turned off, as the loop below applies the narrower set for
    // public identifiers.
    const uni_char* id = ScanDtdLiteral(&length, &at, false);
    for (int32_t i = 0; i < length; ++i) {
      if (!XmlIsPubidChar(id[i])) ReportError(9, at + i);
    }
    public_id_ = CopyCounted(id, length);
    literal_anchored_ = false;
  } else {
    pos_ = keyword_at;
    if (!(Match("SYSTEM") && SkipDtdSpace())) {
      pos_ = start;
      if (!optional) ReportError(3, keyword_at);
      return;
    }
  }
  int32_t before_system = pos_;
  // For SYSTEM the space has already been consumed together with the keyword.
  bool space = is_public ? SkipDtdSpace() : true;
  if (space && (PeekUnit() == '"' || PeekUnit() == '\'')) {
    int32_t length = 0;
    int32_t at = 0;
    const uni_char* id = ScanDtdLiteral(&length, &at, true);
    system_id_ = CopyCounted(id, length);
    literal_anchored_ = false;
    return;
  }
  if (is_public && system_optional) {
    // Goes back behind the public literal, so the caller meets the space there again.
    pos_ = before_system;
    return;
  }
  ReportError(8, pos_);
}
