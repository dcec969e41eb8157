/*
 * Writes an XML tree, read node by node through a cursor, as markup appended to a text buffer.
 * SerializeSnippet wraps its snippet in a cursor for SerializeNode, whose Run sets up the state of
 * one run and calls WriteTree inside a recovery frame, so a writer that raises ends as a Status.
 * Starting an element opens a fixer scope and saves the space state in open_; ending it undoes
 * both. Character content goes out in runs copied whole, broken by escapes and references. The
 * output stays in uni_char units: the encoder is only asked what its charset can hold.
 */
#include "core/xml/serialize/xml_tree_serializer.h"

#include <climits>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/serialize/snippet_tree_cursor.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_binding.h"
#include "core/xml/xml_scan_ascii.h"

namespace {

bool IsLineBreak(uni_char c) noexcept { return c == '\n' || c == '\r'; }

bool IsSpace(uni_char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Null counts as empty, so optional strings can be measured without a test at the caller.
int32_t Length(const uni_char* text) noexcept {
  return text ? static_cast<int32_t>(UniStrLen(text)) : 0;
}

// Stops one short of the end because it looks at pairs: a length of 0 or 1 gives false without
// reading the text.
bool Holds(const uni_char* text, int32_t length, uni_char first, uni_char second) noexcept {
  for (int32_t i = 0; i + 1 < length; ++i)
    if (text[i] == first && text[i + 1] == second) return true;
  return false;
}

// Null matches nothing here, not even another null; SameOptional is the variant for names whose
// namespace may be absent on both sides.
bool SameText(const uni_char* a, const uni_char* b) noexcept {
  return a && b && UniStrEquals(a, b);
}

// Both absent, or the same text.
bool SameOptional(const uni_char* a, const uni_char* b) noexcept {
  return a == b || SameText(a, b);
}

// ASCII units that text and attribute values take as they are.
enum : uint8_t { UNIT_PLAIN_TEXT = 1, UNIT_PLAIN_VALUE = 2 };

// A table built at compile time, so the scan loops test one bit per ASCII unit instead of a chain
// of comparisons. Units left at zero (controls, U+007F and the markup characters) fall through to
// the slower branches of WriteText and WriteAttributeValue.
struct UnitClasses {
  uint8_t bits[128];

  constexpr UnitClasses() : bits() {
    for (int c = 0x20; c < 0x7F; ++c) {
      // ">" and "]" are left out for text because "]]>" may not appear there and WriteText has to
      // count brackets; in values both are plain.
      if (c != '&' && c != '<' && c != '>' && c != ']') bits[c] |= UNIT_PLAIN_TEXT;
      // The double quote is left out because WriteAttribute always delimits the value with it.
      if (c != '&' && c != '<' && c != '"') bits[c] |= UNIT_PLAIN_VALUE;
    }
    // Tab and line feed are plain in text only. In a value a reader would turn them into spaces,
    // so there they must reach the reference branch.
    bits['\t'] |= UNIT_PLAIN_TEXT;
    bits['\n'] |= UNIT_PLAIN_TEXT;
  }
};

constexpr UnitClasses kUnitClasses;

// Whether the writer takes an attribute of this name as it is: not in the
// xml namespace (xml:space is followed), and not a plain name with a colon
// (read again as prefixed).
bool IsWrittenAsGiven(const XmlPrefixedName& name) noexcept {
  const uni_char* local = name.Local();
  if (!local || !*local) return false;
  // With a namespace present the URI alone decides and the prefix is not looked at. Without one, a
  // prefix is enough, and only a bare local name such as "a:b" is searched for a colon.
  if (const uni_char* uri = name.Uri()) return !SameText(uri, XML_XML_NAMESPACE);
  if (name.Prefix()) return true;
  for (const uni_char* at = local; *at; ++at)
    if (*at == ':') return false;
  return true;
}

}  // namespace

// On failure *result is left null, as the assignment comes before the test.
Status XmlTreeSerializer::Create(Own<XmlTreeSerializer>* result, TextBuffer* output) noexcept {
  *result = MakeOwn<XmlTreeSerializer>(output);
  return *result ? STATUS_OK : STATUS_NO_MEMORY;
}

XmlTreeSerializer::XmlTreeSerializer(TextBuffer* output) noexcept : output_(output) {
  fixer_.Init(true, true);
}

XmlTreeSerializer::~XmlTreeSerializer() {
  CoreFree(scratch_);
  CoreFree(wide_bits_);
}

// Replaces the whole configuration, the encoder and its tables included. The tables hold answers
// for one charset, so they are dropped even when the new options name no encoding.
Status XmlTreeSerializer::Configure(const XmlSerializerOptions& options) {
  declaration_.reset();
  if (options.declaration) {
    declaration_ = MakeOwn<XmlDeclInfo>();
    if (!declaration_) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(declaration_->Copy(*options.declaration));
  }
  split_cdata_sections_ = options.split_cdata_sections;
  fix_namespaces_ = options.fix_namespaces;
  discard_default_content_ = options.discard_default_content;
  pretty_print_ = options.pretty_print;
  line_width_ = options.line_width;
  decimal_references_ = options.decimal_character_references;
  write_xml_space_ = options.write_xml_space;
  encoder_.reset();
  // Each pointer is nulled as soon as its block is freed: the early returns below would otherwise
  // leave the destructor a block that is already gone.
  CoreFree(scratch_);
  scratch_ = nullptr;
  CoreFree(wide_bits_);
  wide_bits_ = nullptr;
  if (!options.encoding_name) return STATUS_OK;
  RETURN_IF_ERROR(CharsetEncoder::Create(options.encoding_name, &encoder_));
  if (!encoder_) return STATUS_NO_MEMORY;
  // The run ends before what the charset cannot hold; that becomes a
  // reference of ours.
  encoder_->SetStopAtUnconvertible(true);
  scratch_ = static_cast<char*>(CoreAlloc(SCRATCH_BYTES));
  if (!scratch_) return STATUS_NO_MEMORY;
  // Two bitmaps in one block, one bit per 16-bit unit: the first WIDE_WORDS words say whether a
  // unit has been asked about, the second whether the charset holds it. They must start cleared,
  // meaning nothing asked yet; AskEncoder fills them.
  wide_bits_ = static_cast<uint32_t*>(CoreAlloc(sizeof(uint32_t) * 2 * WIDE_WORDS));
  if (!wide_bits_) return STATUS_NO_MEMORY;
  std::memset(wide_bits_, 0, sizeof(uint32_t) * 2 * WIDE_WORDS);
  // Most text is made of the first 256 characters: which of them the charset
  // holds is asked once, not for every run.
  for (int32_t unit = 0; unit < 256; ++unit) {
    const auto c = static_cast<uni_char>(unit);
    int consumed = 0;
    // Reset before each question, so that the answer for one character does not depend on the one
    // before.
    encoder_->Reset();
    const int written =
        encoder_->Convert(&c, static_cast<int>(sizeof c), scratch_, SCRATCH_BYTES, &consumed);
    // Held means that the whole unit was consumed and the encoder did not stop at it. U+0000 is
    // never held.
    held_[unit] = unit != 0 && written >= 0 && consumed == static_cast<int>(sizeof c) &&
                  !encoder_->StoppedAtUnconvertible();
  }
  // True only if tab, line feed and U+0020 to U+007E are all held. One missing character, say "~",
  // makes it false, and WriteRun then sends every run through the full check.
  ascii_held_ = held_['\t'] && held_['\n'];
  for (int32_t unit = 0x20; unit < 0x7F; ++unit) ascii_held_ = ascii_held_ && held_[unit];
  return STATUS_OK;
}

Status XmlTreeSerializer::SerializeNode(MessageRouter*, const XmlUrl*, Own<XmlTreeCursor> cursor,
                                        XmlTreeCompletion* completion) noexcept {
  // Starts as out of memory so that a null cursor, taken as a failed allocation by the caller, is
  // reported that way both to the completion and in the return value.
  Status status = STATUS_NO_MEMORY;
  if (cursor) {
    space_state_ = 0;
    // Both buffer settings belong to the buffer's owner and are put back once Run returns. Run is
    // noexcept and turns failures into a status, so the restoring lines are reached after a failed
    // walk too.
    const bool doubling = output_->SetDoublingGrowth(true);
    const bool cached = output_->SetCachedLength(true);
    status = Run(cursor.get());
    output_->SetDoublingGrowth(doubling);
    output_->SetCachedLength(cached);
  }
  if (completion)
    completion->TreeProcessed(status == STATUS_NO_MEMORY ? XmlTreeCompletion::RESULT_NO_MEMORY
                                                         : XmlTreeCompletion::RESULT_DONE);
  return status;
}

Status XmlTreeSerializer::SerializeSnippet(MessageRouter* router, const XmlUrl* url,
                                           XmlSnippet* snippet,
                                           XmlTreeCompletion* completion) noexcept {
  Own<SnippetTreeCursor> cursor;
  const Status made = SnippetTreeCursor::Create(&cursor, snippet);
  if (made != STATUS_OK) {
    // SerializeNode is not reached on this path, so the completion is told here; otherwise
    // SerializeNode tells it. Either way it hears once per call.
    if (completion) completion->TreeProcessed(XmlTreeCompletion::RESULT_NO_MEMORY);
    return made;
  }
  return SerializeNode(router, url, std::move(cursor), completion);
}

Status XmlTreeSerializer::Run(XmlTreeCursor* cursor) noexcept {
  // State of a single run. brackets_end_ becomes -1, which no output length equals, so the first
  // text cannot take over a bracket count from an earlier run.
  error_code_ = ERROR_NONE;
  fixer_.Init(true, true);
  open_.Clear();
  preserve_ = false;
  extra_indent_ = 0;
  brackets_end_ = -1;
  // depth_ is not reset at the start, unlike the state above, so its entry value is kept to be put
  // back if the walk fails between an element's start and end.
  const int32_t depth = depth_;
  // Set before the cursor is reset, so that it already applies to the first node. The reset has a
  // recovery frame of its own, and the version is read only after it has succeeded.
  cursor->space_wanted = write_xml_space_;
  RETURN_IF_ERROR(RecoveryFrame::Run([&] { cursor->Move(XmlTreeCursor::MOVE_RESET, false); }));
  version_ = cursor->xml_version;
  // Output is appended to what the buffer holds. With a null out_ and a capacity of 0, the first
  // write finds no room and calls Grow, which fetches the storage; a run that writes nothing
  // leaves the buffer's length alone.
  out_ = nullptr;
  out_length_ = output_->Length();
  out_capacity_ = 0;
  const Status status = RecoveryFrame::Run([&] { WriteTree(cursor); });
  // What was written stays, a failed walk's too.
  if (out_) output_->SetLength(out_length_);
  out_ = nullptr;
  if (status != STATUS_OK) {
    // What the failed walk left open is forgotten; the next call starts
    // from a clean scope.
    fixer_.Init(true, true);
    open_.Clear();
      depth_ = depth;
    preserve_ = false;
    extra_indent_ = 0;
  }
  return status;
}

// The walk follows the cursor's links; the open elements are kept in
// open_, so no depth is recursed.
void XmlTreeSerializer::WriteTree(XmlTreeCursor* cursor) {
  bool open = WriteNodeStart(cursor);
  int32_t level = 0;
  for (;;) {
    // A start tag is left without its ">" until it is known whether a child follows. For a
    // document holding a with an empty b inside, "<a" is written, then ">" and "<b" once b is
    // found, then "/>" as b has no child, and "</a>" on the way up.
    if (open && cursor->Move(XmlTreeCursor::MOVE_FIRST_CHILD, false)) {
      if (level > 0) {
        open_.Top().has_children = true;
        ++depth_;
        // Set before ">" is written: in preserved content even the line break after the start tag
        // would add white space to the document.
        if (space_state_ == 1) preserve_ = true;
        WriteMarkup(">", false, true);
      }
      ++level;
      open = WriteNodeStart(cursor);
      continue;
    }
    // Only a node that WriteNodeStart reported as open is ended here. Text, comments and the like
    // pushed nothing on open_, and an end for them would pop their parent's entry.
    if (open && level > 0) WriteElementEnd(cursor);
    // Climbs until some ancestor has a next sibling, ending each element left on the way. Level 0
    // is the node the walk began on: its siblings are not visited, and reaching it ends the walk.
    for (;;) {
      if (level == 0) return;
      if (cursor->Move(XmlTreeCursor::MOVE_NEXT_SIBLING, false)) break;
      cursor->Move(XmlTreeCursor::MOVE_PARENT, true);
      if (--level > 0) WriteElementEnd(cursor);
    }
    open = WriteNodeStart(cursor);
  }
}

// The result tells WriteTree whether to look for children and whether an end is due. A kind not
// listed writes nothing and is skipped together with whatever lies below it.
bool XmlTreeSerializer::WriteNodeStart(XmlTreeCursor* cursor) {
  switch (cursor->kind) {
    case XmlTreeCursor::KIND_DOCUMENT:
      WriteDocumentStart(cursor);
      return true;
    case XmlTreeCursor::KIND_ELEMENT:
    case XmlTreeCursor::KIND_TOP_ELEMENT:
      WriteElementStart(cursor);
      return true;
    case XmlTreeCursor::KIND_TEXT:
      WriteText(cursor);
      return false;
    case XmlTreeCursor::KIND_CDATA:
      WriteCData(cursor->text, cursor->text_length);
      return false;
    case XmlTreeCursor::KIND_COMMENT:
      WriteComment(cursor->text, cursor->text_length);
      return false;
    case XmlTreeCursor::KIND_PROCESSING_INSTRUCTION:
      WriteProcessingInstruction(cursor);
      return false;
    case XmlTreeCursor::KIND_DOCTYPE:
      WriteDoctype();
      return false;
    default:
      return false;
  }
}

void XmlTreeSerializer::WriteDocumentStart(XmlTreeCursor* cursor) {
  if (!declaration_) return;
  if (declaration_->HasXmlDeclaration()) {
    WriteMarkup(declaration_->GetVersion() == XmlDeclInfo::VERSION_1_1 ? "<?xml version=\"1.1\""
                                                                       : "<?xml version=\"1.0\"",
                false, false);
    if (const uni_char* encoding = declaration_->Encoding()) {
      WriteMarkup(" encoding=\"", false, false);
      WriteUnits(encoding, Length(encoding));
      WriteMarkup("\"", false, false);
    }
    const int32_t standalone = declaration_->GetStandalone();
    if (standalone != XmlDeclInfo::STANDALONE_NOT_GIVEN)
      WriteMarkup(
          standalone == XmlDeclInfo::STANDALONE_YES ? " standalone=\"yes\"" : " standalone=\"no\"",
          false, false);
    WriteMarkup("?>", false, true);
  }
  if (!declaration_->HasDoctype()) return;
  // A doctype node among the children writes it in its place.
  bool found = false;
  if (cursor->Move(XmlTreeCursor::MOVE_FIRST_CHILD, true)) {
    do {
      found = cursor->kind == XmlTreeCursor::KIND_DOCTYPE;
    } while (!found && cursor->Move(XmlTreeCursor::MOVE_NEXT_SIBLING, true));
    // The search moved the cursor into the children; it has to stand on the document again,
    // because WriteTree next asks for its first child.
    cursor->Move(XmlTreeCursor::MOVE_PARENT, true);
  }
  if (!found) WriteDoctype();
}

void XmlTreeSerializer::WriteDoctype() {
  // Tested here as well as in WriteDocumentStart, since a doctype node can be met when no
  // declaration was configured. The content comes from the declaration, not from the node.
  if (!declaration_ || !declaration_->HasDoctype()) return;
  WriteMarkup("<!DOCTYPE ", true, false);
  const uni_char* name = declaration_->Name();
  WriteUnits(name ? name : u"", Length(name));
  const uni_char* public_id = declaration_->PublicId();
  if (public_id) {
    WriteMarkup(" PUBLIC ", false, false);
    WriteQuoted(public_id);
  }
  if (const uni_char* system_id = declaration_->SystemId()) {
    // SYSTEM is written only without a public identifier; after PUBLIC the system identifier
    // simply follows, as in PUBLIC "p" "s".
    WriteMarkup(public_id ? " " : " SYSTEM ", false, false);
    WriteQuoted(system_id);
  }
  if (const uni_char* subset = declaration_->InternalSubset()) {
    WriteMarkup(" [", false, false);
    WriteUnits(subset, Length(subset));
    WriteMarkup("]", false, false);
  }
  WriteMarkup(">", false, true);
}

void XmlTreeSerializer::WriteText(XmlTreeCursor* cursor) {
  const uni_char* text = cursor->text;
  int32_t length = cursor->text_length;
  // Nothing to place on a line of its own.
  if (length == 0) return;
  int32_t lead = 0;
  while (lead < length && IsSpace(text[lead])) ++lead;
  // Pretty printing adds a line break on a side only if the text does not bring its own there. For
  // "\n  hi\n   " both flags become false, and the text is cut after its second line feed, from 9
  // units to 6, so that the next tag's indentation is not added to the old one.
  bool break_before = true;
  bool break_after = true;
  for (int32_t i = 0; i < lead; ++i)
    if (IsLineBreak(text[i])) break_before = false;
  if (lead < length) {
    int32_t trail = length;
    while (trail > lead && IsSpace(text[trail - 1])) --trail;
    for (int32_t i = trail; i < length; ++i) {
      if (!IsLineBreak(text[i])) continue;
      break_after = false;
      // The trailing indentation of a line goes only where this writer
      // indents; otherwise the text is written whole.
      if (pretty_print_)
        length = i + (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n' ? 2 : 1);
      break;
    }
  }
  WriteMarkup("", break_before, false);
  // A text just before may have ended in "]]".
  int32_t brackets = out_length_ == brackets_end_ ? brackets_ : 0;
  // Units from start up to i are not written yet. Plain ones only extend this run; an escape or
  // reference first flushes it, then moves start past the replaced unit. In "a]]>b" the run "a]]"
  // goes out, then "&gt;", and start becomes 4.
  int32_t start = 0;
  // Whether the run since start holds a unit that needs the full check.
  bool checked = false;
  // Wide characters that the charset may lack are looked at one by one.
  const bool ascii_only = encoder_ != nullptr;
  for (int32_t i = 0; i < length; ++i) {
    if (const int32_t stop = XmlFindTextWriteStop(text, i, length, ascii_only); stop > i) {
      brackets = 0;
      i = stop;
      if (i == length) break;
    }
    const uni_char c = text[i];
    if (c < 0x80 ? (kUnitClasses.bits[c] & UNIT_PLAIN_TEXT) != 0 : IsPlainWide(c)) {
      brackets = 0;
      continue;
    }
    const char* escape = nullptr;
    if (c == ']') {
      ++brackets;
      // Skips the reset of the count at the bottom of the loop, which the other units that get
      // that far go through.
      continue;
    }
    if (c == '&') {
      escape = "&amp;";
    } else if (c == '<') {
      escape = "&lt;";
    } else if (c == '>') {
      if (brackets >= 2) escape = "&gt;";
    } else if (c == '\r' || (version_ == XML_VERSION_11 && (c == 0x85 || c == 0x2028))) {
      // A reader turns these line ends into a line feed: only a reference
      // brings them back.
      WriteRun(text + start, i - start, checked);
      WriteCharRef(c, false);
      start = i + 1;
      checked = false;
    } else if (IsUnheldWide(c)) {
      WriteRun(text + start, i - start, checked);
      WriteCharRef(c, decimal_references_);
      start = i + 1;
      checked = false;
    } else {
      // Neither plain nor escaped, for instance a control character: it stays in the run, and
      // WriteCharacterData decides later whether it is written, referenced or fails.
      checked = true;
    }
    brackets = 0;
    if (!escape) continue;
    WriteRun(text + start, i - start, checked);
    WriteMarkup(escape, false, false);
    start = i + 1;
    checked = false;
  }
  WriteRun(text + start, length - start, checked);
  brackets_ = brackets;
  // Recorded before the closing break: if pretty printing adds one, the lengths no longer match
  // and the bracket count lapses.
  brackets_end_ = out_length_;
  WriteMarkup("", false, break_after);
}

// "a]]>b" becomes a section with "a", a bare "]" and a section with "]>b", which a reader joins to
// the same characters. If "]]>" comes first, the piece before it is empty and WriteCharacterData
// writes no section for it.
void XmlTreeSerializer::WriteCData(const uni_char* text, int32_t length) {
  int32_t start = 0;
  for (int32_t i = 0; i + 2 < length; ++i) {
    if (text[i] != ']' || text[i + 1] != ']' || text[i + 2] != '>') continue;
    // "]]>" cannot stand inside a section: its first "]" goes between two.
    WriteMarkup("", true, false);
    WriteCharacterData(text + start, i - start, true, false, false);
    WriteMarkup("", false, true);
    WriteMarkup("]", false, true);
    start = i + 1;
  }
  WriteMarkup("", true, false);
  // An empty section is still written, so that the node is not lost.
  if (length == 0) WriteMarkup("<![CDATA[]]>", false, false);
  WriteCharacterData(text + start, length - start, true, false, false);
  WriteMarkup("", false, true);
}

void XmlTreeSerializer::WriteComment(const uni_char* text, int32_t length) {
  WriteMarkup("<!--", true, false);
  int32_t start = 0;
  while (start < length) {
    // The end > start test makes each pass take at least one unit. "a--b" stops at the second
    // hyphen and gives "a- -b"; a comment "a-" gets a space after its last hyphen.
    int32_t end = start;
    while (end < length && !(end > start && text[end - 1] == '-' && text[end] == '-')) ++end;
    WriteCharacterData(text + start, end - start, false, true, false);
    // No "--" inside, and no "-" just before the closing "-->".
    if (end < length || text[end - 1] == '-') WriteMarkup(" ", false, false);
    start = end;
  }
  WriteMarkup("-->", false, true);
}

// A reference has no meaning inside a processing instruction, so a character that is not allowed
// or that the charset lacks cannot be replaced: WriteValidRun then returns less than the full
// length and the run fails. "?>" in the data fails too, as it would end the instruction early.
void XmlTreeSerializer::WriteProcessingInstruction(XmlTreeCursor* cursor) {
  WriteMarkup("<?", true, false);
  const uni_char* target = cursor->pi_target ? cursor->pi_target : u"";
  if (!XmlIsValidNCName(version_, target, -1)) Fail(ERROR_PI_TARGET_NAME);
  const int32_t target_length = Length(target);
  if (WriteValidRun(nullptr, target, target_length, nullptr) != target_length)
    Fail(ERROR_PI_TARGET_CHARACTER);
  WriteMarkup(" ", false, false);
  const uni_char* data = cursor->text;
  const int32_t length = cursor->text_length;
  if (Holds(data, length, '?', '>')) Fail(ERROR_PI_DATA);
  if (WriteValidRun(nullptr, data, length, nullptr) != length) Fail(ERROR_PI_DATA);
  WriteMarkup("?>", false, true);
}

// Turns a bare "a:b" into prefix "a" and local name "b" if that prefix is bound in the current
// scope; "xml" needs no declaration. A colon at either end, an unbound prefix or an empty URI
// leaves the name whole. The result borrows split_prefix_ and the given name's text, so it lasts
// only until the next split.
bool XmlTreeSerializer::ResplitName(const XmlPrefixedName& name, XmlPrefixedName* split) {
  const uni_char* local = name.Local();
  if (name.Uri() || name.Prefix() || !local) return false;
  const uni_char* colon = UniStrChr(local, ':');
  if (!colon || colon == local || !colon[1]) return false;
  const auto prefix_length = static_cast<int32_t>(colon - local);
  split_prefix_.SetOrRaise(local, prefix_length);
  const uni_char* uri = SameText(split_prefix_.CStr(), u"xml")
                            ? XML_XML_NAMESPACE
                            : XmlNsBinding::FindUri(fixer_.Scope(), local, prefix_length);
  if (!uri || !*uri) return false;
  split->SetShallow(uri, split_prefix_.CStr(), colon + 1);
  return true;
}

bool XmlTreeSerializer::WriteSettledElementStart(XmlTreeCursor* cursor,
                                                 const XmlPrefixedName& name) {
  // Most elements need nothing of the fixer: they are written as the cursor
  // gives them, and the rare one that does is written again through it.
  if (!fixer_.StartSettledElement(name)) return false;
  // Taken before the "<", so a rollback also drops the line break and indentation in front of it.
  // It is an offset, since growing may move the storage.
  const int32_t mark = out_length_;
  const int32_t column = column_;
  const bool preserve = preserve_;
  WriteMarkup("<", true, false);
  const int32_t name_at = out_length_;
  WriteQualifiedName(name);
  const int32_t name_length = out_length_ - name_at;
  // WriteIndent adds 2 * depth_ again, so the sum is column_ + 1. At depth 1 after "  <item",
  // column_ is 7, extra_indent_ becomes 6 and a wrapped attribute gets 8 spaces.
  extra_indent_ = column_ + 1 - 2 * depth_;
  // The old value lives on in the OpenElement entry. For the content, WriteTree decides anew from
  // space_state_ when the first child is found.
  preserve_ = false;
  // The names written, to find a repeated one, which the fixer merges; the
  // cursor's names last while it stays on the element.
  constexpr int32_t MAX_WRITTEN = 16;
  struct Written {
    const uni_char* uri;
    const uni_char* local;
  } written[MAX_WRITTEN];
  int32_t count = 0;
  XmlPrefixedName attribute;
  const uni_char* value = nullptr;
  bool specified = true;
  bool id = false;
  bool plain = true;
  while (plain && cursor->NextAttribute(&attribute, &value, &specified, &id)) {
    if (discard_default_content_ && !specified) continue;
    // Tested before the attribute is written. Past MAX_WRITTEN written attributes the element also
    // goes back to the fixer, which keeps the pairwise search below short.
    plain = count < MAX_WRITTEN && IsWrittenAsGiven(attribute) &&
            fixer_.IsSettledAttribute(attribute);
    for (int32_t i = 0; plain && i < count; ++i)
      plain = !(SameOptional(written[i].uri, attribute.Uri()) &&
                UniStrEquals(written[i].local, attribute.Local()));
    if (!plain) break;
    written[count++] = Written{attribute.Uri(), attribute.Local()};
    WriteAttribute(attribute, value);
  }
  // Undoes everything this attempt changed, the fixer's scope and the cursor's place among the
  // attributes included, so the full path can start the same element afresh. space_state_ needs no
  // undoing, as it changes only after this point.
  if (!plain) {
    extra_indent_ = 0;
    out_length_ = mark;
    column_ = column;
    preserve_ = preserve;
    fixer_.EndElement();
    cursor->RestartAttributes();
    return false;
  }
  // space_state_ is saved before WriteXmlSpaceIfChanged can change it, so the entry holds the
  // parent's value. preserve_ is already cleared, hence the local copy.
  open_.PushOrRaise(OpenElement{name_at, name_length, space_state_, preserve, false});
  WriteXmlSpaceIfChanged(cursor, false);
  extra_indent_ = 0;
  return true;
}

// Writes xml:space only where the element differs from the state it inherited: "preserve" inside a
// default parent, "default" inside a preserving one, nothing when they agree or when its own
// attributes gave it.
void XmlTreeSerializer::WriteXmlSpaceIfChanged(XmlTreeCursor* cursor, bool space_written) {
  if (space_written || !write_xml_space_ || cursor->preserve_space == space_state_) return;
  space_state_ = cursor->preserve_space;
  XmlPrefixedName space;
  space.SetShallow(XML_XML_NAMESPACE, u"xml", u"space");
  WriteAttribute(space, space_state_ == 1 ? u"preserve" : u"default");
}

void XmlTreeSerializer::WriteElementStart(XmlTreeCursor* cursor) {
  XmlPrefixedName name;
  if (!ResplitName(cursor->element_name, &name)) name.AssignShallow(cursor->element_name);
  fixer_.SetFix(fix_namespaces_ && !cursor->in_html_namespace);
  if (WriteSettledElementStart(cursor, name)) return;
  RaiseIfError(fixer_.StartElement(name));
  // Pushed before the attributes are handled, so that the parent's space state and preserve_ are
  // saved. The place of the name is filled in once it is written, as the fixer settles the final
  // name only in Complete.
  open_.PushOrRaise(OpenElement{0, 0, space_state_, preserve_, false});
  XmlPrefixedName attribute;
  const uni_char* value = nullptr;
  bool specified = true;
  bool id = false;
  // All attributes are collected before anything is written, because the fixer may still change
  // names or add declarations until Complete.
  while (cursor->NextAttribute(&attribute, &value, &specified, &id)) {
    if (discard_default_content_ && !specified) continue;
    RaiseIfError(fixer_.AddAttribute(attribute, value, true));
  }
  RaiseIfError(fixer_.Complete());

  const XmlPrefixedName& written = fixer_.ElementName();
  WriteMarkup("<", true, false);
  open_.Top().name_at = out_length_;
  WriteQualifiedName(written);
  open_.Top().name_length = out_length_ - open_.Top().name_at;
  // Wrapped attributes line up one column after the name.
  extra_indent_ = column_ + 1 - 2 * depth_;
  preserve_ = false;
  bool space_written = false;
  for (int32_t i = 0; i < fixer_.AttributeCount(); ++i) {
    const XmlNsFixerAttribute& entry = fixer_.Attribute(i);
    XmlPrefixedName split;
    // The split serves only to recognise xml:space when it was given as a bare name with a colon;
    // the attribute is written under entry.name. A value other than "preserve" counts as default.
    const XmlPrefixedName& plain = ResplitName(entry.name, &split) ? split : entry.name;
    if (SameText(plain.Local(), u"space") && SameText(plain.Uri(), XML_XML_NAMESPACE)) {
      space_state_ = SameText(entry.value, u"preserve") ? 1 : 0;
      space_written = true;
    }
    WriteAttribute(entry.name, entry.value);
  }
  WriteXmlSpaceIfChanged(cursor, space_written);
  extra_indent_ = 0;
}

void XmlTreeSerializer::WriteElementEnd(XmlTreeCursor*) {
  const OpenElement element = open_.Pop();
  if (element.has_children) {
    // Lowered first, so the end tag is indented like its start tag. "</" still goes by the
    // content's preserve_, as a break before it would join that content; the parent's value is
    // restored before ">", whose break belongs to the parent.
    --depth_;
    WriteMarkup("</", true, false);
    preserve_ = element.saved_preserve;
    // The name is copied from the output, so the end tag matches the start tag even if the fixer
    // chose another prefix, and the cursor's name is not needed.
    WriteWritten(element.name_at, element.name_length);
    WriteMarkup(">", false, true);
  } else {
    preserve_ = element.saved_preserve;
    WriteMarkup("/>", false, true);
  }
  fixer_.EndElement();
  space_state_ = element.saved_space;
}

void XmlTreeSerializer::WriteAttribute(const XmlPrefixedName& name, const uni_char* value) {
  const int32_t continuation = extra_indent_ + 2 * depth_;
  bool wrap = false;
  // The first attribute never wraps: column_ is then one less than continuation. Later ones wrap
  // if they would pass the limit: at column 60 with a name of 5 and a value of 15, 60 + 3 + 5 + 15
  // = 83 exceeds a width of 80. The value is measured before escaping.
  if (pretty_print_ && column_ > continuation) {
    const uni_char* prefix = name.Prefix() && *name.Prefix() ? name.Prefix() : nullptr;
    const int32_t name_length = Length(name.Local()) + (prefix ? Length(prefix) + 1 : 0);
    wrap = column_ + 3 + name_length + Length(value) > line_width_;
  }
  if (wrap) {
    // Put directly rather than through WriteMarkup's break flags; the indentation also serves as
    // the space between attributes.
    PutChar('\n');
    column_ = 0;
    WriteIndent();
  } else {
    WriteMarkup(" ", false, false);
  }
  WriteQualifiedName(name);
  WriteMarkup("=\"", false, false);
  if (value) WriteAttributeValue(value);
  WriteMarkup("\"", false, false);
}

// The value runs to its terminator, which ends the scan.
void XmlTreeSerializer::WriteAttributeValue(const uni_char* value) {
  int32_t start = 0;
  bool checked = false;
  int32_t i = 0;
  for (;; ++i) {
    const uni_char c = value[i];
    // The terminator has no class bit, so it leaves this fast path and is tested for only on the
    // next line.
    if (c < 0x80 ? (kUnitClasses.bits[c] & UNIT_PLAIN_VALUE) != 0 : IsPlainWide(c)) continue;
    if (c == 0) break;
    const char* escape = nullptr;
    if (c == '"') {
      escape = "&quot;";
    } else if (c == '&') {
      escape = "&amp;";
    } else if (c == '<') {
      escape = "&lt;";
    } else if (IsUnheldWide(c)) {
      WriteRun(value + start, i - start, checked);
      WriteCharRef(c, decimal_references_);
      start = i + 1;
      checked = false;
      continue;
    } else if (!(c == '\t' || c == '\n' || c == '\r' ||
                 (version_ == XML_VERSION_11 && (c == 0x85 || c == 0x2028)))) {
      checked = true;
      continue;
    }
    WriteRun(value + start, i - start, checked);
    // White space other than the space would be normalised away by a
    // reader: it goes as a reference, hexadecimal whatever the setting.
    if (escape) {
      WriteMarkup(escape, false, false);
    } else {
      // Tab, line feed and carriage return come out as "&#x9;", "&#xa;" and "&#xd;".
      WriteCharRef(c, false);
    }
    start = i + 1;
    checked = false;
  }
  WriteRun(value + start, i - start, checked);
}

void XmlTreeSerializer::WriteRun(const uni_char* text, int32_t length, bool check) {
  // Printable ASCII, tab and line feed are Chars of both versions, and the
  // charset holds them when it holds all of them.
  if (check || (encoder_ && !ascii_held_)) {
    WriteCharacterData(text, length, false, false, false);
  } else {
    WriteUnits(text, length);
  }
}

// Alternates between the longest run that can stand as it is and the single code point that
// stopped it. With a US-ASCII charset and splitting allowed, a section "aéb" becomes a section
// "a", the reference "&#xe9;" and a section "b"; without splitting it fails. Comments cannot hold
// references and get "?". A code point that is no Char of the version fails, as even a reference
// to it is not allowed.
void XmlTreeSerializer::WriteCharacterData(const uni_char* text, int32_t length, bool cdata,
                                           bool comment, bool) {
  while (length > 0) {
    const int32_t run = cdata ? WriteValidRun("<![CDATA[", text, length, "]]>")
                              : WriteValidRun(nullptr, text, length, nullptr);
    text += run;
    length -= run;
    if (length == 0) return;
    const uni_char* at = text;
    int remaining = length;
    const uint32_t c = XmlReadCodePoint(&at, &remaining);
    if (comment) {
      WriteMarkup("?", false, false);
    } else if ((cdata && !split_cdata_sections_) || !XmlIsChar(version_, c)) {
      Fail(ERROR_CHARACTER);
    } else {
      WriteCharRef(c, decimal_references_);
    }
    text = at;
    length = remaining;
  }
}

// Returns how many units were written. At 0 nothing is written, prefix and suffix included, so a
// section that would start with an unwritable character leaves no empty section behind.
int32_t XmlTreeSerializer::WriteValidRun(const char* prefix, const uni_char* text, int32_t count,
                                         const char* suffix) {
  // A section cannot hold a reference, so a line end that a reader would
  // make a line feed ends it.
  const bool section = prefix != nullptr;
  int32_t valid = 0;
  while (valid < count) {
    const uni_char unit = text[valid];
    // Below the surrogates every unit from U+0020 is a Char; XML 1.1 keeps
    // U+007F to U+009F for references, and its line end U+2028 ends a
    // section.
    if ((unit >= 0x20 && unit < 0xD800 &&
         (unit < 0x7F || version_ != XML_VERSION_11 ||
          (unit >= 0xA0 && !(section && unit == 0x2028)))) ||
        unit == '\t' || unit == '\n' || (unit == '\r' && !section)) {
      ++valid;
      continue;
    }
    if (unit == '\r' || (section && version_ == XML_VERSION_11 && (unit == 0x85 || unit == 0x2028)))
      break;
    const uni_char* at = text + valid;
    int remaining = count - valid;
    const uint32_t c = XmlReadCodePoint(&at, &remaining);
    // In XML 1.1 the restricted characters stand only as references.
    if (!XmlIsChar(version_, c) || (version_ == XML_VERSION_11 && XmlIsRestrictedChar(c))) break;
    // Moves past both halves of a surrogate pair at once.
    valid = count - remaining;
  }
  if (encoder_ && valid > 0) valid = EncodableLength(text, valid);
  if (valid == 0) return 0;
  if (prefix) WriteMarkup(prefix, false, false);
  WriteUnits(text, valid);
  if (suffix) WriteMarkup(suffix, false, false);
  return valid;
}

void XmlTreeSerializer::AskEncoder(uni_char c) {
  int consumed = 0;
  encoder_->Reset();
  const int written =
      encoder_->Convert(&c, static_cast<int>(sizeof c), scratch_, SCRATCH_BYTES, &consumed);
  // Raised before either bit is set, so a failure for lack of memory is not remembered as an
  // answer.
  if (written < 0) RaiseNoMemory();
  // U+20AC has its bit 12 in word 261, and its second bit WIDE_WORDS further on. The first is set
  // whatever the answer, so a character the charset lacks is remembered too.
  const uint32_t bit = 1u << (c & 31);
  wide_bits_[c >> 5] |= bit;
  if (consumed == static_cast<int>(sizeof c) && !encoder_->StoppedAtUnconvertible())
    wide_bits_[WIDE_WORDS + (c >> 5)] |= bit;
}

// Counts the leading units the charset can hold. Single units are answered by CharsetHolds; from
// the first surrogate on, the encoder converts the rest into scratch_, and only the amount it
// consumed is used.
int32_t XmlTreeSerializer::EncodableLength(const uni_char* text, int32_t count) {
  int32_t done = 0;
  const auto outside_pairs = [](uni_char c) { return c < 0xD800 || c >= 0xE000; };
  while (done < count && outside_pairs(text[done]) && CharsetHolds(text[done])) ++done;
  if (done == count) return count;
  // A unit it lacks ends the run here; a surrogate pair is the encoder's.
  if (outside_pairs(text[done])) return done;
  encoder_->Reset();
  // scratch_ may be too small for the whole rest, so the conversion goes on in pieces. Stopping
  // when nothing was consumed keeps an incomplete pair at the end from looping for ever.
  while (done < count) {
    int consumed = 0;
    const int written =
        encoder_->Convert(text + done, (count - done) * static_cast<int>(sizeof(uni_char)),
                          scratch_, SCRATCH_BYTES, &consumed);
    if (written < 0) RaiseNoMemory();
    done += consumed / static_cast<int>(sizeof(uni_char));
    if (encoder_->StoppedAtUnconvertible() || consumed == 0) break;
  }
  // A pair the charset lacks becomes one reference, so its high half may
  // not end the run.
  if (done > 0 && done < count && text[done - 1] >= 0xD800 && text[done - 1] < 0xDC00) --done;
  return done;
}

// Does not return: it unwinds to the recovery frame in Run, so callers need no return after it.
// What was written before stays in the buffer.
void XmlTreeSerializer::Fail(int32_t reason) {
  error_code_ = reason;
  RaiseFailure(STATUS_ERROR);
}

void XmlTreeSerializer::Grow(int32_t count) {
  if (count > INT_MAX - 1 - out_length_) RaiseNoMemory();
  const int32_t needed = out_length_ + count;
  // Doubles the room, or takes what is needed if that is more: a capacity of 100 with 90 used and
  // 20 to come asks for 200. The guards keep both sums within int32_t.
  int32_t capacity = out_capacity_ > (INT_MAX - 1) / 2 ? INT_MAX - 1 : out_capacity_ * 2;
  if (capacity < needed) capacity = needed;
  // The buffer copies only the text it knows of.
  if (out_) output_->SetLength(out_length_);
  output_->ReserveOrRaise(capacity);
  // Fetched again because reserving may move the storage; a pointer into out_ must not be kept
  // across a call that can grow it.
  out_ = output_->Storage();
  out_capacity_ = output_->Capacity() - 1;
}

void XmlTreeSerializer::WritePrettyMarkup(std::string_view text, bool break_before,
                                          bool break_after) {
  const bool breaks = pretty_print_ && !preserve_;
  if (break_before && breaks) {
    // A break after one piece of markup and a break before the next give a single line feed, since
    // column_ is then already 0; only the indentation is added.
    if (column_ != 0) {
      PutChar('\n');
      column_ = 0;
    }
    WriteIndent();
  }
  if (!text.empty()) {
    PutAscii(text);
    if (pretty_print_) {
      // The column is kept only for pretty printing, which is its sole reader.
      for (const char c : text) column_ = c == '\n' || c == '\r' ? 0 : column_ + 1;
    }
  }
  if (break_after && breaks) {
    PutChar('\n');
    column_ = 0;
  }
}

void XmlTreeSerializer::WriteUnits(const uni_char* text, int32_t length) {
  if (length <= 0) return;
  // The text must not lie in the output itself, as Grow could move it before the copy;
  // WriteWritten takes an offset for that case.
  if (length > out_capacity_ - out_length_) Grow(length);
  std::memcpy(out_ + out_length_, text, sizeof(uni_char) * static_cast<size_t>(length));
  out_length_ += length;
  if (pretty_print_) TrackColumn(text, length);
}

void XmlTreeSerializer::WriteWritten(int32_t at, int32_t length) {
  // Room first: growing may move what is copied.
  if (length > out_capacity_ - out_length_) Grow(length);
  std::memcpy(out_ + out_length_, out_ + at, sizeof(uni_char) * static_cast<size_t>(length));
  out_length_ += length;
  if (pretty_print_) TrackColumn(out_ + at, length);
}

void XmlTreeSerializer::TrackColumn(const uni_char* text, int32_t length) noexcept {
  // Columns are counted in units: a tab counts as one and a surrogate pair as two.
  for (int32_t i = 0; i < length; ++i) column_ = IsLineBreak(text[i]) ? 0 : column_ + 1;
}

void XmlTreeSerializer::WriteIndent() {
  const int32_t count = extra_indent_ + 2 * depth_;
  for (int32_t i = 0; i < count; ++i) PutChar(' ');
  // Adds to the column rather than setting it, so callers bring column_ to 0 first.
  column_ += count > 0 ? count : 0;
}

void XmlTreeSerializer::WriteQuoted(const uni_char* text) {
  // Identifiers cannot hold escapes, so one that contains a double quote is put in single quotes.
  const char* quote = UniStrChr(text, '"') ? "'" : "\"";
  WriteMarkup(quote, false, false);
  WriteUnits(text, Length(text));
  WriteMarkup(quote, false, false);
}

void XmlTreeSerializer::WriteCharRef(uint32_t code_point, bool decimal) {
  char digits[12];
  int32_t count = 0;
  const uint32_t base = decimal ? 10 : 16;
  // Digits come out lowest first and are turned round below; the do loop gives 0 its one digit.
  // U+20AC becomes "&#x20ac;", or "&#8364;" in decimal. The longest 32-bit value takes 10 digits,
  // which fits both arrays.
  do {
    digits[count++] = "0123456789abcdef"[code_point % base];
    code_point /= base;
  } while (code_point);
  char reference[16] = {'&', '#'};
  int32_t length = 2;
  if (!decimal) reference[length++] = 'x';
  while (count) reference[length++] = digits[--count];
  reference[length++] = ';';
  WriteMarkup(std::string_view(reference, static_cast<size_t>(length)), false, false);
}

void XmlTreeSerializer::WriteQualifiedName(const XmlPrefixedName& name) {
  if (const uni_char* prefix = name.Prefix(); prefix && *prefix) {
    WriteName(prefix);
    PutChar(':');
    // PutChar does not move the column, so the colon is counted here; WriteName counts its own
    // units.
    if (pretty_print_) ++column_;
  }
  if (name.Local()) WriteName(name.Local());
}

// Names are short: copied as they are read, not measured first.
void XmlTreeSerializer::WriteName(const uni_char* name) {
  // Kept as an offset, not a pointer, because the storage can move while a long name is written.
  const int32_t start = out_length_;
  constexpr int32_t ROOM = 32;
  if (out_capacity_ - out_length_ < ROOM) Grow(ROOM);
  // Within the room no check is needed; a longer name goes on unit by unit.
  uni_char* at = out_ + out_length_;
  uni_char* const end = at + ROOM;
  while (*name && at < end) *at++ = *name++;
  // Brought up to date before PutChar continues a name of more than 32 units; the local pointer is
  // not used after this.
  out_length_ = static_cast<int32_t>(at - out_);
  for (; *name; ++name) PutChar(*name);
  if (pretty_print_) TrackColumn(out_ + start, out_length_ - start);
}
