// The readers of the document's prolog, content and epilog.
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_scan_ascii.h"
#include "core/xml/xml_scanner.h"

namespace {

bool IsHigh(uni_char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(uni_char c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool SameAscii(const uni_char* text, int32_t length, const char* ascii) {
  int32_t i = 0;
  for (; i < length && ascii[i]; ++i) {
    if (text[i] != static_cast<uni_char>(ascii[i])) return false;
  }
  return i == length && !ascii[i];
}

bool SameAsciiIgnoringCase(const uni_char* text, int32_t length, const char* ascii) {
  int32_t i = 0;
  for (; i < length && ascii[i]; ++i) {
    uni_char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uni_char>(c + ('a' - 'A'));
    if (c != static_cast<uni_char>(ascii[i])) return false;
  }
  return i == length && !ascii[i];
}

bool HasSpace(const uni_char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == ' ') return true;
  }
  return false;
}

bool IsAsciiLetter(uni_char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr uni_char kCr = 0x0D;
constexpr uni_char kLf = 0x0A;
constexpr uni_char kNel = 0x85;
constexpr uni_char kLineSeparator = 0x2028;

bool ChangesAsLineEnd(uni_char c, bool xml11) { return c == kCr || (xml11 && (c == kNel || c == kLineSeparator)); }

}  // namespace

bool XmlScanner::ReadContent() {
  if (flags_ & FLAG_IN_TEXT) {
    TextRead read = ReadText(true);
    if (read == TEXT_CUT) return false;
    if (read == TEXT_READ) EmitOrRaise();
  } else if (flags_ & FLAG_IN_COMMENT) {
    if (!ReadComment(true)) return false;
  } else if (flags_ & FLAG_IN_CDATA) {
    if (!ReadCdata(true)) return false;
  }
  for (;;) {
    if (pos_ >= len_ && !RefillAtBoundary()) return false;
    flags_ &= ~FLAG_MAY_END;
    NoteConstructStart();
    if (retry_length_ > RESCAN_THRESHOLD && !WaitForDoubledText()) return false;
    if (text_[pos_] != '<') {
      TextRead read = ReadText(false);
      if (read == TEXT_CUT) return false;
      if (read == TEXT_READ) EmitOrRaise();
      continue;
    }
    if (!HasMarkupEnd(false)) return false;
    uni_char next = PeekUnit(1);
    if (next == '?') {
      ReadProcessingInstruction();
    } else if (next == '/') {
      ReadEndTag();
    } else if (next != '!') {
      ReadStartTag();
    } else if (Match("<!--")) {
      if (!ReadComment(false)) return false;
    } else if (Match("<![CDATA[")) {
      if (!ReadCdata(false)) return false;
    } else if (Match("<!DOCTYPE")) {
      pos_ -= 9;
      if (!options_->doctype_allowed) ReportError(49, pos_, 9);
      if (flags_ & FLAG_DOCTYPE_SEEN) ReportError(46, pos_, 9);
      ReadDoctype();
    } else {
      ReportError(0, pos_, 2);
    }
  }
}

bool XmlScanner::WaitForDoubledText() {
  // Scanning a long cut construct again at every small piece would be
  // quadratic: wait until the text after its start has doubled.
  while (len_ < 2 * retry_length_ && !frames_->Source()->IsComplete()) {
    if (!frames_->Refill(false)) return false;
  }
  return true;
}

XmlScanner::TextRead XmlScanner::ReadText(bool continuing) {
  if (!continuing) {
    token_.SetKind(XML_TOKEN_TEXT);
    frames_->StartCollecting();
    flags_ |= FLAG_IN_TEXT;
  }
  bool fast = version_ == XML_VERSION_10;
  // No more text will come in this frame or source: nothing is kept back.
  bool at_end = false;
  // A line end, or one that is normalised, may stand between the last
  // commit and the position.
  bool lines = pos_ != 0;
  bool normalised = lines;
  // In XML 1.0 in the source's own text the scan counts the LFs since the
  // commit (when it saw every unit since), so the commit need not.
  bool all_seen = !lines;
  int32_t feeds = 0;
  int32_t last_feed = -1;
  bool plain10 = false;
  auto commit = [&] {
    if (!lines && feeds == 0) {
      CommitHere(XmlInputFrames::LINE_ENDS_NONE);
    } else if (normalised) {
      CommitHere(XmlInputFrames::LINE_ENDS_ANY);
    } else if (plain10 && all_seen) {
      frames_->Commit(false, XmlInputFrames::LINE_ENDS_COUNTED, feeds, last_feed);
    } else {
      CommitHere(XmlInputFrames::LINE_ENDS_BUT_CR);
    }
    lines = normalised = false;
    all_seen = true;
    feeds = 0;
    last_feed = -1;
  };
  for (;;) {
    bool entity = InEntity();
    // Most text is XML 1.0 in the source's own text: one scan steps over
    // line feeds and everything but the surrogates from U+007F.
    plain10 = fast && !entity;
    const uni_char* text = text_;
    int32_t at = pos_;
    const int32_t end = len_;
    while ((at = plain10 ? XmlFindText10Stop(text, at, end, &feeds, &last_feed) : XmlFindTextStop(text, at, end)) <
           end) {
      uni_char c = text[at];
      if (XmlScanAsciiIs(c, XML_ASCII_TEXT_IN_LINE)) {
        ++at;
        continue;
      }
      if (c == '\n' || c == '\r') {
        lines = true;
        if (c == '\r') normalised = true;
        ++at;
        continue;
      }
      if (c == '<' || c == '&' || c == ']') break;
      // Entity text was checked when it was declared; in XML 1.0 every unit
      // from U+007F to below the surrogates is a Char.
      if (entity || (fast && c >= 0x7F && c < 0xD800)) {
        ++at;
        continue;
      }
      if (IsHigh(c)) {
        if (at + 1 < end) {
          if (!IsLow(text[at + 1])) ReportError(1, at);
          at += 2;
          continue;
        }
        if (at_end) ReportError(1, at);
        break;
      }
      if (IsLow(c) || !IsAllowedChar(c)) ReportError(1, at);
      // Bytes the decoder could not read are no character (XML 1.0, 4.3.3).
      if (c == 0xFFFD && frames_->Source()->HasReplacedBytes()) ReportError(1, at);
      // XML 1.1's line ends beyond ASCII.
      if (c == 0x85 || c == 0x2028) lines = normalised = true;
      ++at;
    }
    pos_ = at;
    if (pos_ < len_) {
      uni_char c = text_[pos_];
      if (c == '<') break;
      if (c == '&') {
        if (!HasMarkupEnd(true)) {
          commit();
          return TEXT_CUT;
        }
        // The text before the reference is committed with it: one commit,
        // not two. It leaves the position at a commit.
        ReadReferenceInContent();
        lines = normalised = false;
        all_seen = true;
        feeds = 0;
        last_feed = -1;
        at_end = false;
        continue;
      }
      if (c == ']') {
        if (pos_ + 2 < len_) {
          if (text_[pos_ + 1] == ']' && text_[pos_ + 2] == '>') ReportError(68, pos_, 3);
          ++pos_;
          continue;
        }
        if (at_end) {
          ++pos_;
          continue;
        }
      }
    } else if (at_end && !InEntity()) {
      break;
    }
    // At the end of the window, or before what may be "]]>" or a
    // surrogate pair cut by it. An entity's text that ended in "]" is used
    // up now: the text goes on after its reference.
    int32_t depth = frames_->EntityDepth();
    commit();
    if (frames_->EntityDepth() != depth && len_ > 0) {
      at_end = false;
      continue;
    }
    if (frames_->Refill(false)) {
      at_end = false;
      continue;
    }
    if (!InEntity() && !frames_->HasEnded()) return TEXT_CUT;
    at_end = true;
  }
  commit();
  frames_->StopCollecting();
  flags_ &= ~FLAG_IN_TEXT;
  return frames_->GetCollectedLength() > 0 ? TEXT_READ : TEXT_EMPTY;
}

void XmlScanner::ReadReferenceInContent() {
  bool is_character = false;
  uint32_t code_point = 0;
  int32_t length = 0;
  XmlEntityDecl* entity = ScanReference(&is_character, &code_point, &length);
  if (element_depth_ == 0 && !options_->fragment) ReportError(45, pos_ - length, length);
  if (is_character) {
    frames_->AppendCodePoint(length, code_point);
    return;
  }
  if (!entity) {
    frames_->SkipReference(length);
    return;
  }
  if (!entity->ReplacementText()) {
    // Read whole first when it may be loaded; the reference comes back,
    // at a commit.
    pos_ -= length;
    CommitHere();
    OpenEntitySource(entity, 7);
    pos_ += length;
    // Not loaded: the reference expands to nothing.
    frames_->SkipReference(length);
    return;
  }
  frames_->PushEntity(length, entity);
  int32_t limit = options_->tokens_per_run > 0 ? options_->tokens_per_run : 4096;
  if (++tokens_in_run_ >= limit) {
    yielded_ = true;
    tokens_in_run_ = 0;
    RaiseFailure(XML_STATUS_YIELD);
  }
}

bool XmlScanner::ReadComment(bool continuing) {
  return ReadCollected(XML_TOKEN_COMMENT, FLAG_IN_COMMENT, continuing);
}

bool XmlScanner::ReadCdata(bool continuing) { return ReadCollected(XML_TOKEN_CDATA, FLAG_IN_CDATA, continuing); }

bool XmlScanner::ReadCollected(XmlTokenKind kind, uint32_t flag, bool continuing) {
  if (!continuing) {
    // An opener that ends an entity's text keeps the entity open, so the
    // construct is found unclosed in it instead of closed after it.
    frames_->Commit(true, XmlInputFrames::LINE_ENDS_ANY);
    frames_->StartCollecting();
    flags_ |= flag;
  }
  if (!ReadCollectedUntil(kind == XML_TOKEN_COMMENT ? "--" : "]]>", kind == XML_TOKEN_COMMENT ? 69 : 0)) return false;
  flags_ &= ~flag;
  token_.SetKind(kind);
  // A comment in the DTD is no token; a CDATA section stands only in content.
  FinishConstruct();
  return true;
}

bool XmlScanner::ReadCollectedUntil(const char* terminator, int32_t error_code) {
  // For a comment the terminator is "--", which must be followed by ">".
  bool comment = terminator[0] == '-';
  // Both terminators are checked with the unit after their first two.
  const int32_t needed = 3;
  for (;;) {
    int32_t keep = len_;
    int32_t i = pos_;
    for (; i < len_; ++i) {
      if (text_[i] != static_cast<uni_char>(terminator[0])) continue;
      if (i + needed > len_) {
        keep = i;
        break;
      }
      if (text_[i + 1] != static_cast<uni_char>(terminator[1])) continue;
      if (comment) {
        if (text_[i + 2] != '>') {
          CheckChars(pos_, i, true);
          ReportError(error_code, i, 2);
        }
      } else if (text_[i + 2] != '>') {
        continue;
      }
      CheckChars(pos_, i, true);
      pos_ = i;
      CommitHere();
      frames_->StopCollecting();
      pos_ = 3;
      return true;
    }
    pos_ = CheckChars(pos_, keep, false);
    // An entity's text is whole, so what it opens ends in it: its frame stays
    // open here, or a piece taken at its end would go on after the reference.
    frames_->Commit(true, XmlInputFrames::LINE_ENDS_ANY);
    if (InEntity()) ReportError(53, 0);
    if (!frames_->Refill(false)) return false;
  }
}

void XmlScanner::ReadStartTag() {
  bool from_commit = pos_ == 0;
  line_end_seen_ = false;
  ++pos_;
  int32_t name_at = pos_;
  int32_t name_length = 0;
  if (!ScanQName(&name_length)) ReportError(32, pos_);
  if (XmlDtd* dtd = dtd_.Get()) dtd->PrefetchElementDecl(text_ + name_at, name_length);
  token_.SetKind(XML_TOKEN_START_TAG);
  ReadAttributes(32);
  if (Match("/")) token_.SetKind(XML_TOKEN_EMPTY_TAG);
  if (!Match(">")) ReportError(32, pos_);
  if (token_.Kind() == XML_TOKEN_START_TAG) CheckDepth(element_depth_ + 1);
  token_.Name().SetFromQualifiedName(text_ + name_at, name_length);
  ResolveAttributes(name_at, name_length, true);
  if (token_.Kind() == XML_TOKEN_START_TAG) ++element_depth_;
  EmitOrRaise(from_commit && !line_end_seen_);
}

void XmlScanner::ReadEndTag() {
  bool from_commit = pos_ == 0;
  line_end_seen_ = false;
  pos_ += 2;
  int32_t name_at = pos_;
  int32_t name_length = 0;
  if (!ScanQName(&name_length)) ReportError(35, pos_);
  SkipWhitespace();
  if (!Match(">")) ReportError(35, pos_);
  token_.SetKind(XML_TOKEN_END_TAG);
  token_.Name().SetFromQualifiedName(text_ + name_at, name_length);
  if (element_depth_ > 0) --element_depth_;
  EmitOrRaise(from_commit && !line_end_seen_);
}

void XmlScanner::ReadAttributes(int32_t close_error) {
  pending_count_ = 0;
  for (;;) {
    bool space = SkipWhitespace();
    uni_char c = PeekUnit();
    if (c == '/' || c == '>' || c == '?') return;
    if (!space) ReportError(close_error, pos_);
    int32_t name_at = pos_;
    int32_t name_length = 0;
    if (!ScanQName(&name_length)) ReportError(close_error, pos_);
    SkipWhitespace();
    if (!Match("=")) ReportError(33, pos_);
    SkipWhitespace();
    c = PeekUnit();
    if (c != '"' && c != '\'') ReportError(34, pos_);
    int32_t value_length = 0;
    bool plain = true;
    bool line_end = false;
    bool printable = true;
    int32_t value_at = ScanQuoted(&value_length, &plain, &line_end, &printable);
    if (line_end) line_end_seen_ = true;
    GrowPending();
    pending_[pending_count_++] = PendingAttribute{name_at, name_length, value_at, value_length, plain, printable, -1};
  }
}

void XmlScanner::ResolveAttributes(int32_t element_at, int32_t element_length, bool use_dtd) {
  // Normalised values are kept one after another until the next tag, each
  // terminated; their pointers are set once none can move.
  int32_t values_used = 0;
  const int32_t first_entry = token_.AttributeCount();
  XmlElementDecl* element = nullptr;
  if (use_dtd && dtd_.Get()) {
    element = dtd_->FindElementDecl(text_ + element_at, element_length);
    if (element) element->PrefetchDefaults();
    token_.SetElementDecl(dtd_.Get(), element);
  }
  for (int32_t i = 0; i < pending_count_; ++i) {
    const PendingAttribute& pending = pending_[i];
    const uni_char* name = text_ + pending.name_start;
    const XmlAttributeDecl::Type type =
        use_dtd ? dtd_->FindAttributeType(element, text_ + element_at, element_length, name,
                                          pending.name_length)
                : XmlAttributeDecl::TYPE_NOT_SET;
    bool fold = (type != XmlAttributeDecl::TYPE_CDATA && type != XmlAttributeDecl::TYPE_NOT_SET) ||
                SameAscii(name, pending.name_length, "xml:id");
    XmlTokenAttribute* entry = token_.AddAttribute();
    entry->name.SetFromQualifiedName(name, pending.name_length);
    entry->flags = XmlTokenAttribute::FLAG_SPECIFIED;
    if (type == XmlAttributeDecl::TYPE_ID) entry->flags |= XmlTokenAttribute::FLAG_ID;
    entry->value = text_ + pending.value_start;
    entry->value_length = pending.value_length;
    if (!pending.printable) CheckChars(pending.value_start, pending.value_start + pending.value_length, true);
    // A plain value holds no reference, tab or line end: only spaces can
    // fold, and most values have none.
    if (pending.plain && (!fold || !HasSpace(text_ + pending.value_start, pending.value_length)))
      continue;
    if (!NormalizeValue(pending.value_start, pending.value_length, fold)) continue;
    const int32_t needed = values_used + value_length_ + 1;
    if (needed > tag_values_capacity_) {
      const int32_t capacity = needed > 2 * tag_values_capacity_ ? needed : 2 * tag_values_capacity_;
      void* grown = CoreRealloc(tag_values_, static_cast<size_t>(capacity) * sizeof(uni_char));
      if (!grown) RaiseNoMemory();
      tag_values_ = static_cast<uni_char*>(grown);
      tag_values_capacity_ = capacity;
    }
    // A value that folds away to nothing has no buffer to copy from.
    if (value_length_ > 0)
      std::memcpy(tag_values_ + values_used, value_,
                  static_cast<size_t>(value_length_) * sizeof(uni_char));
    tag_values_[values_used + value_length_] = 0;
    pending_[i].normalised_at = values_used;
    entry->value_length = value_length_;
    values_used = needed;
  }
  for (int32_t i = 0; i < pending_count_ && values_used > 0; ++i) {
    if (pending_[i].normalised_at >= 0) token_.Attribute(first_entry + i)->value = tag_values_ + pending_[i].normalised_at;
  }
}

void XmlScanner::ReadProcessingInstruction() {
  int32_t start = pos_;
  pos_ += 2;
  int32_t name_at = pos_;
  int32_t name_length = 0;
  if (!ScanNCName(&name_length)) ReportError(2, pos_);
  const uni_char* name = text_ + name_at;
  if (SameAscii(name, name_length, "xml")) {
    if (!options_->xml_declaration_allowed) ReportError(48, start, name_length + 2);
    if (state_ != 0) ReportError(65, start, name_length + 2);
    pos_ = start;
    if (!ReadXmlDeclaration(true)) ReportError(4, start, name_length + 2);
    token_.SetKind(XML_TOKEN_XML_DECL);
    token_.Name().SetFromQualifiedName(text_ + name_at, name_length);
    int32_t data_at = name_at + name_length;
    while (data_at < pos_ - 2 && XmlIsWhitespace(text_[data_at])) ++data_at;
    token_.SetData(text_ + data_at, pos_ - 2 - data_at);
    FinishConstruct();
    return;
  }
  if (SameAsciiIgnoringCase(name, name_length, "xml")) ReportError(2, name_at, name_length);
  bool space = SkipWhitespace();
  int32_t data_at = pos_;
  int32_t data_end = pos_;
  token_.SetKind(XML_TOKEN_PI);
  if (space && SameAscii(text_ + name_at, name_length, "xml-stylesheet")) {
    pos_ = data_at - 1;
    ReadAttributes(39);
    data_end = pos_;
    if (!Match("?>")) ReportError(39, pos_);
    ResolveAttributes(0, 0, false);
  } else if (!space) {
    if (!Match("?>")) ReportError(2, pos_);
  } else {
    // The search for "?>" goes on where a cut text stopped it.
    int32_t i = pi_resume_ > data_at ? pi_resume_ : data_at;
    for (;;) {
      for (; i + 1 < len_; ++i) {
        if (text_[i] == '?' && text_[i + 1] == '>') break;
      }
      if (i + 1 < len_) break;
      pi_resume_ = i;
      if (!Ensure(i + 2 - pos_)) ReportError(53, i);
    }
    data_end = i;
    CheckChars(data_at, data_end, true);
    pos_ = i + 2;
  }
  token_.Name().SetFromQualifiedName(text_ + name_at, name_length);
  int32_t data_length = data_end - data_at;
  const uni_char* data = PiData(data_at, &data_length);
  token_.SetData(data, data_length);
  FinishConstruct();
}

const uni_char* XmlScanner::PiData(int32_t start, int32_t* length) {
  const uni_char* data = text_ + start;
  const int32_t count = *length;
  // Replacement text had its line ends normalised when it was read.
  if (InEntity()) return data;
  const bool xml11 = version_ == XML_VERSION_11;
  int32_t first = 0;
  while (first < count && !ChangesAsLineEnd(data[first], xml11)) ++first;
  if (first == count) return data;
  if (count + 1 > pi_data_capacity_) {
    void* grown = CoreRealloc(pi_data_, static_cast<size_t>(count + 1) * sizeof(uni_char));
    if (!grown) RaiseNoMemory();
    pi_data_ = static_cast<uni_char*>(grown);
    pi_data_capacity_ = count + 1;
  }
  std::memcpy(pi_data_, data, static_cast<size_t>(first) * sizeof(uni_char));
  int32_t out = first;
  for (int32_t i = first; i < count; ++i) {
    const uni_char c = data[i];
    if (!ChangesAsLineEnd(c, xml11)) {
      pi_data_[out++] = c;
      continue;
    }
    // CR LF, and under 1.1 CR NEL, are one line end.
    if (c == kCr && i + 1 < count && (data[i + 1] == kLf || (xml11 && data[i + 1] == kNel))) ++i;
    pi_data_[out++] = kLf;
  }
  pi_data_[out] = 0;
  *length = out;
  return pi_data_;
}

int32_t XmlScanner::ReadDeclarationValue(int32_t code, int32_t* length) {
  SkipWhitespace();
  if (!Match("=")) ReportError(code, pos_);
  SkipWhitespace();
  if (PeekUnit() != '"' && PeekUnit() != '\'') ReportError(code, pos_);
  bool plain = true;
  return ScanQuoted(length, &plain);
}

int32_t XmlScanner::ReadXmlDeclaration(bool is_xml_declaration) {
  int32_t start = pos_;
  int32_t code = is_xml_declaration ? 4 : 10;
  if (!Match("<?xml")) return 0;
  if (!XmlIsWhitespace(PeekUnit())) {
    pos_ = start;
    return 0;
  }
  SkipWhitespace();
  int32_t version = version_;
  bool space = true;
  if (Match("version")) {
    int32_t length = 0;
    int32_t at = ReadDeclarationValue(code, &length);
    if (SameAscii(text_ + at, length, "1.0")) {
      version = XML_VERSION_10;
    } else if (SameAscii(text_ + at, length, "1.1")) {
      version = XML_VERSION_11;
    } else {
      ReportError(is_xml_declaration ? 5 : 11, at, length);
    }
    if (!is_xml_declaration && version > version_) ReportError(75, at, length);
    space = SkipWhitespace();
    if (!is_xml_declaration && !space) ReportError(code, pos_);
  } else if (is_xml_declaration) {
    ReportError(code, pos_);
  }
  bool has_encoding = false;
  if (space && Match("encoding")) {
    int32_t length = 0;
    int32_t at = ReadDeclarationValue(code, &length);
    bool good = length > 0 && IsAsciiLetter(text_[at]);
    for (int32_t i = 1; good && i < length; ++i) {
      uni_char c = text_[at + i];
      good = IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    }
    if (!good || frames_->Source()->EncodingContradicted(text_ + at, length)) {
      ReportError(is_xml_declaration ? 6 : 12, at, length);
    }
    has_encoding = true;
    if (is_xml_declaration) {
      void* copy = CoreAlloc(static_cast<size_t>(length + 1) * sizeof(uni_char));
      if (!copy) RaiseNoMemory();
      std::memcpy(copy, text_ + at, static_cast<size_t>(length) * sizeof(uni_char));
      static_cast<uni_char*>(copy)[length] = 0;
      CoreFree(encoding_);
      encoding_ = static_cast<uni_char*>(copy);
    } else {
      const int32_t answer = frames_->Source()->SetEncoding(text_ + at, length);
      if (answer == XmlInputSource::ENCODING_NO_MEMORY) RaiseNoMemory();
      // The window's text is gone: the run reads the source again.
      if (answer == XmlInputSource::ENCODING_DECODED_AGAIN) {
        read_again_ = true;
        RaiseFailure(XML_STATUS_YIELD);
      }
    }
    space = SkipWhitespace();
  }
  if (!is_xml_declaration && !has_encoding) ReportError(code, pos_);
  int32_t standalone = 0;
  if (space) {
    int32_t at = pos_;
    if (Match("standalone")) {
      if (!is_xml_declaration) ReportError(code, at, 10);
      int32_t length = 0;
      int32_t value_at = ReadDeclarationValue(code, &length);
      if (SameAscii(text_ + value_at, length, "yes")) {
        standalone = 1;
      } else if (SameAscii(text_ + value_at, length, "no")) {
        standalone = 2;
      } else {
        ReportError(is_xml_declaration ? 7 : 13, value_at, length);
      }
      SkipWhitespace();
    }
  }
  if (!Match("?>")) ReportError(code, pos_);
  if (is_xml_declaration) {
    standalone_ = standalone;
    if (version == XML_VERSION_11 && version_ != XML_VERSION_11) frames_->UseXml11LineEnds();
    version_ = version;
  }
  return 1;
}
