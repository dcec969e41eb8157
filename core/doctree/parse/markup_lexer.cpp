/*
 * Cuts buffered UTF-16 markup into tokens: text runs, tags with attributes, comments, declarations
 * and processing instructions. GetNextToken hands out pushed-back tokens first, then resumes a
 * comment held in the document state, then tries a text run, and only then looks at the character
 * after '<'. Token text and attribute values mostly point into the caller's buffer, so that buffer
 * must outlive them. TOKEN_NEED_MORE asks for a longer buffer; outside comments the position has
 * not moved by then, so the token is lexed again from its start. Separate entry points read raw
 * text and locate an element's source by id.
 */
#include "core/doctree/parse/markup_lexer.h"

#include <algorithm>
#include <cstring>

#include "core/base/unicode/hangul_syllable.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/parse/markup_lexer_comment.h"
#include "core/url/resource/url_attributes.h"

namespace {

constexpr int32_t ATTRIBUTE_NAMESPACE_HTML = 1;
// Text before an unchecked '<' that is still taken to be a tag cut short.
constexpr int32_t CUT_TAG_TAIL = 23;
constexpr int32_t URL_LOAD_STATE_LOADING = 3;

// The range tests here and in IsNumber and ClassIsSpace depend on the numeric order of the
// UNI_CLASS constants; renumbering them changes what counts as a letter, number or space.
bool IsLetter(int32_t cls) noexcept { return cls >= UNI_CLASS_LL && cls <= UNI_CLASS_LU; }
bool IsNumber(int32_t cls) noexcept { return cls >= UNI_CLASS_ND && cls <= UNI_CLASS_NO; }
// Setting bit 0x20 folds upper case to lower. Neighbours stay outside the range: '@' becomes 0x60,
// just below 'a', and '[' becomes 0x7B, just above 'z'.
bool IsAsciiLetter(uni_char c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsHighSurrogate(uni_char c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(uni_char c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

bool ClassIsSpace(uni_char c) noexcept { return UniCharClass(c) >= UNI_CLASS_ZL; }

// The quote is accepted too, so <a"b> has the name a"b and not a tag a followed by something else.
bool ClassIsTagNameChar(uni_char c) noexcept {
  const int32_t cls = UniCharClass(c);
  return IsLetter(cls) || IsNumber(cls) || c == '-' || c == '_' || c == ':' || c == '"';
}

// Narrower than the tag name test: '_' ends the name, so in </script_x> the scan stops after
// script, and the '_' that follows keeps it from matching a wanted script tag.
bool ClassIsRawNameChar(uni_char c) noexcept {
  const int32_t cls = UniCharClass(c);
  return IsLetter(cls) || IsNumber(cls) || c == '-' || c == ':';
}

// Decimal digits are left out, so in <?a1 b?> the target is a and the content starts at the 1.
bool ClassIsTargetChar(uni_char c) noexcept {
  const int32_t cls = UniCharClass(c);
  return IsLetter(cls) || cls == UNI_CLASS_NL || c == '-' || c == ':';
}

// The four tests of ASCII characters, read from the character classes
// once: markup is mostly ASCII and each character meets several tests.
enum : uint8_t { ASCII_SPACE = 1, ASCII_TAG_NAME = 2, ASCII_RAW_NAME = 4, ASCII_TARGET = 8 };

struct AsciiFlags {
  AsciiFlags() noexcept {
    for (uni_char c = 0; c < 128; ++c) {
      flags[c] = static_cast<uint8_t>((ClassIsSpace(c) ? ASCII_SPACE : 0) | (ClassIsTagNameChar(c) ? ASCII_TAG_NAME : 0) |
                                      (ClassIsRawNameChar(c) ? ASCII_RAW_NAME : 0) |
                                      (ClassIsTargetChar(c) ? ASCII_TARGET : 0));
    }
  }
  uint8_t flags[128];
};

// Filled by a constructor at start-up. A lookup from a static initializer in another source file
// may run before that and find every flag zero.
const AsciiFlags kAscii;

bool IsSpace(uni_char c) noexcept { return c < 128 ? (kAscii.flags[c] & ASCII_SPACE) != 0 : ClassIsSpace(c); }
bool IsTagNameChar(uni_char c) noexcept {
  return c < 128 ? (kAscii.flags[c] & ASCII_TAG_NAME) != 0 : ClassIsTagNameChar(c);
}
bool IsRawNameChar(uni_char c) noexcept {
  return c < 128 ? (kAscii.flags[c] & ASCII_RAW_NAME) != 0 : ClassIsRawNameChar(c);
}
bool IsTargetChar(uni_char c) noexcept { return c < 128 ? (kAscii.flags[c] & ASCII_TARGET) != 0 : ClassIsTargetChar(c); }

// Both spans must hold at least length units. Only A to Z are folded; other characters must match
// exactly.
bool EqualsNoCase(const uni_char* text, const uni_char* word, int32_t length) noexcept {
  for (int32_t i = 0; i < length; ++i) {
    uni_char a = text[i];
    uni_char b = word[i];
    if (a >= 'A' && a <= 'Z') a += 0x20;
    if (b >= 'A' && b <= 'Z') b += 0x20;
    if (a != b) return false;
  }
  return true;
}

bool StartsWithNoCase(const uni_char* p, const uni_char* end, const char* word) noexcept {
  const int32_t n = static_cast<int32_t>(strlen(word));
  // A word cut off by the end of the data does not match, and nothing past end is read.
  if (end - p < n) return false;
  for (int32_t i = 0; i < n; ++i)
    if ((p[i] | 0x20) != (word[i] | 0x20) || p[i] > 0x7f) return false;
  return true;
}

// Gives end when the character is absent, so callers test the result against end, not null.
const uni_char* Find(const uni_char* p, const uni_char* end, uni_char c) noexcept {
  while (p < end && *p != c) ++p;
  return p;
}

int32_t Count(const uni_char* from, const uni_char* to) noexcept { return static_cast<int32_t>(to - from); }

void ResetEntry(TokenAttribute* entry) noexcept {
  *entry = TokenAttribute();
  entry->namespace_index = ATTRIBUTE_NAMESPACE_HTML;
}

// A list of attributes ends at the first entry with code 0, which is where FindTokenAttribute
// stops. Whoever fills a list must keep one slot free for this.
void Terminate(TokenAttribute* entry) noexcept { ResetEntry(entry); }

bool IsHangul(int type) noexcept { return type != HANGUL_OTHER; }

// Without a document state the lexer behaves as in quirks mode.
bool IsQuirks(const MarkupDocState* state) noexcept { return !state || !state->StandardsMode(); }

}  // namespace

bool IsGraphemeControl(uni_char c, int32_t cls) noexcept {
  // U+200C and U+200D are format characters but belong inside grapheme clusters, so they must not
  // force a boundary as the other format characters do.
  if (cls == UNI_CLASS_CF) return c != 0x200C && c != 0x200D;
  return cls == UNI_CLASS_CC || cls == UNI_CLASS_ZL || cls == UNI_CLASS_ZP;
}

// Judges a unit by itself, for use when the one after it cannot be read. Combining marks need no
// test here because they attach to what stands before them.
bool MayJoinNext(uni_char c) noexcept {
  return c == '\r' || IsHangul(HangulSyllableType(c)) || IsHighSurrogate(c);
}

// Decides from two neighbouring units whether text may be cut between them. The order of the tests
// matters: CR and LF are both controls, so their pair must be kept together before the control
// test declares a boundary.
bool IsGraphemeBoundary(uni_char before, int32_t before_class, uni_char after, int32_t after_class) noexcept {
  if (after == 0) return true;
  if (before == '\r' && after == '\n') return false;
  if (IsGraphemeControl(before, before_class) || IsGraphemeControl(after, after_class)) return true;
  const int first = HangulSyllableType(before);
  const int second = HangulSyllableType(after);
  // Hangul jamo build syllables in the order L, V, T. U+1100, U+1161, U+11A8 is L V T: the first
  // pair is held by this line, the second by the next, so the three stay in one piece.
  if (first == HANGUL_L && IsHangul(second)) return false;
  if ((first == HANGUL_LV || first == HANGUL_V) && (second == HANGUL_V || second == HANGUL_T)) return false;
  if ((first == HANGUL_LVT || first == HANGUL_T) && second == HANGUL_T) return false;
  if (IsHighSurrogate(before) && IsLowSurrogate(after)) return false;
  if (after_class == UNI_CLASS_ME || after_class == UNI_CLASS_MN) return false;
  return true;
}

// Moves the cut back to a place that splits neither a character reference nor a grapheme cluster.
// With split_inside the unit at the cut itself is read and must exist; without it at[-1] is read,
// so the cut must lie past text_start. The result is false when no boundary was found and the cut
// fell back to one unit after the start.
bool MarkupLexer::FindSafeSplit(const uni_char* text_start, const uni_char** cut, bool split_inside) noexcept {
  const uni_char* at = *cut;
  bool settled = false;
  // Looks back at most nine units for an '&' that no space or semicolon has ended. With "x &am"
  // before the cut and "p;" after it, the cut moves to the '&' so that the reference stays whole
  // in the next text.
  for (const uni_char* p = at - 1; p >= text_start && at - p <= 9; --p) {
    if (*p == ' ' || *p == ';') break;
    if (*p == '&') {
      at = p;
      settled = true;
      // The unit at the new cut lies before the old one, so it can be read even if the caller said
      // nothing follows.
      split_inside = true;
      break;
    }
  }
  if (!split_inside) {
    // Nothing follows the cut: a unit that may join the next one moves to
    // the next text, and no unit after the cut is read.
    if (!MayJoinNext(at[-1])) {
      *cut = at;
      return true;
    }
    // After this step at[0] is the last unit before the original cut, so the loop below compares
    // only units that are present.
    if (at > text_start + 1) --at;
  }
  while (at > text_start + 1) {
    if (IsGraphemeBoundary(at[-1], UniCharClass(at[-1]), at[0], UniCharClass(at[0]))) {
      *cut = at;
      return true;
    }
    --at;
  }
  *cut = text_start + 1 < *cut ? text_start + 1 : *cut;
  // Reached when the loop ran down to the start. At least one unit stays before the cut, so a
  // caller that consumes up to it still moves forward.
  return settled;
}

// The new array replaces the member only once it is allocated, so a failure leaves the lexer as it
// was.
Status MarkupLexer::Init() noexcept {
  Own<TokenAttribute[]> attributes = MakeOwnArray<TokenAttribute>(ATTRIBUTE_CAPACITY);
  if (!attributes) return STATUS_NO_MEMORY;
  attributes_ = std::move(attributes);
  return STATUS_OK;
}

void MarkupLexer::Destroy() noexcept {
  attributes_.reset();
  element_name_.ResetOwning();
  name_text_.reset();
  name_text_length_ = 0;
  pushed_text_ = nullptr;
  end_marker_ = false;
}

// There are two independent slots, one for an end marker and one for a token with text, and a
// second push into the same slot overwrites the first. The text is not copied, so it must stay
// valid until the token is taken.
void MarkupLexer::PushBack(int32_t kind, const uni_char* text, int32_t length) noexcept {
  if (kind & TOKEN_END_MARKER) {
    end_marker_ = true;
    end_marker_kind_ = kind;
    return;
  }
  // An empty token still needs a pointer to be seen as pushed back.
  static constexpr uni_char EMPTY[1] = {0};
  pushed_text_ = text ? text : EMPTY;
  pushed_length_ = length;
  pushed_kind_ = kind;
}

// Empties both slots and returns their contents, so that other input can be lexed in between. The
// result goes back through RestorePushedBack, which overwrites whatever was pushed meanwhile.
MarkupLexer::PushedBack MarkupLexer::TakePushedBack() noexcept {
  const PushedBack saved{pushed_text_, pushed_length_, pushed_kind_, end_marker_, end_marker_kind_};
  pushed_text_ = nullptr;
  end_marker_ = false;
  return saved;
}

void MarkupLexer::RestorePushedBack(const PushedBack& saved) noexcept {
  pushed_text_ = saved.text;
  pushed_length_ = saved.length;
  pushed_kind_ = saved.kind;
  end_marker_ = saved.end_marker;
  end_marker_kind_ = saved.end_marker_kind;
}

bool MarkupLexer::FindTokenAttribute(int32_t code, const TokenAttribute* attributes, const uni_char** value,
                                     int32_t* length) noexcept {
  // The first entry with the code wins, and a null list counts as empty. On failure both outputs
  // are cleared, so no earlier value survives.
  for (const TokenAttribute* entry = attributes; entry && entry->code != 0; ++entry) {
    if (entry->code == code) {
      *value = entry->value;
      *length = entry->value_length;
      return true;
    }
  }
  *value = nullptr;
  *length = 0;
  return false;
}

Status MarkupLexer::SetElementName(const uni_char* name, int32_t length, bool is_xml) noexcept {
  // Three extra units: two for the "<:" prefix and one for the closing zero. The name foo gives
  // "<:foo", with a stored length of 5 in a buffer of 6.
  Own<uni_char[]> text = MakeOwnArray<uni_char>(static_cast<size_t>(length) + 3);
  if (!text) return STATUS_NO_MEMORY;
  text[0] = '<';
  text[1] = ':';
  if (length > 0) memcpy(text.get() + 2, name, length * sizeof(uni_char));
  text[length + 2] = 0;
  // In XML the name is handed over as a qualified name, to be taken apart at its prefix. Otherwise
  // it goes in whole.
  XmlQName qname;
  if (is_xml)
    qname.SetFromQualifiedName(text.get() + 2, length);
  else
    qname.Set(nullptr, 0, nullptr, 0, text.get() + 2, length);
  XmlPrefixedName parsed;
  RETURN_IF_ERROR(parsed.SetFromSpan(qname));
  RETURN_IF_ERROR(element_name_.Set(parsed));
  // Frees the previous name text. The value of an entry made by an earlier AddNameEntry points
  // into that text, so it is good only until the next name is set.
  name_text_ = std::move(text);
  name_text_length_ = length + 2;
  return STATUS_OK;
}

void MarkupLexer::AddNameEntry(TokenAttribute* entry, MarkupDocState* state, const uni_char* name, int32_t length,
                               bool is_xml) noexcept {
  ResetEntry(entry);
  entry->code = ATTR_PRIVATE_ELEMENT_NAME;
  entry->namespace_index = ATTR_GROUP_MARKUP;
  entry->special = 1;
  entry->specified = 0;
  // On failure the entry keeps its code but gets no text, and the error reaches the caller only
  // through the document state.
  if (SetElementName(name, length, is_xml) != STATUS_OK) {
    if (state) state->SetOutOfMemory();
    return;
  }
  entry->value = name_text_.get();
  entry->value_length = name_text_length_;
}

// Reads one attribute. The result is 0 when the caller should go on, 1 when the tag or the data
// has ended, and 2 when more data is needed. The entry is filled only after the attribute is
// complete, so running out of data leaves its code at 0. After a 1 the position is at '>' or at
// end, and callers must check which.
int32_t MarkupLexer::ParseAttribute(const uni_char** position, const uni_char* end, TokenAttribute* entry,
                                    bool quotes_may_span_gt, MarkupDocState* /*state*/, bool more) {
  const int32_t ran_out = more ? 2 : 1;
  const uni_char* p = *position;
  while (p < end && IsSpace(*p)) ++p;
  ResetEntry(entry);
  *position = p;
  if (p == end) return ran_out;
  // Stops on the '>' and not past it, so callers can detect "/>" by looking at the unit before.
  if (*p == '/' && p + 1 < end && p[1] == '>') {
    *position = p + 1;
    return 1;
  }
  const uni_char* name = p;
  while (p < end && *p != '>' && *p != '=' && !IsSpace(*p) && !(*p == '/' && p + 1 < end && p[1] == '>')) ++p;
  const uni_char* name_end = p;
  while (p < end && IsSpace(*p)) ++p;
  // An '=' could still follow in the next data, so a name that touches the end is not reported
  // yet.
  if (p == end) {
    *position = p;
    return ran_out;
  }
  if (*p == '=') {
    ++p;
    while (p < end && IsSpace(*p)) ++p;
    if (p == end) {
      *position = p;
      return ran_out;
    }
    if (*p == '"' || *p == '\'') {
      const uni_char quote = *p++;
      const uni_char* value = p;
      while (p < end && *p != quote && (quotes_may_span_gt || *p != '>')) ++p;
      if (p == end) {
        *position = p;
        return ran_out;
      }
      entry->value = value;
      entry->value_length = Count(value, p);
      if (*p == quote) ++p;
    } else {
      const uni_char* value = p;
      while (p < end && *p != '>' && !IsSpace(*p)) ++p;
      if (p == end) {
        *position = p;
        return ran_out;
      }
      entry->value = value;
      entry->value_length = Count(value, p);
    }
  }
  *position = p;
  entry->name = name;
  entry->name_length = Count(name, name_end);
  entry->code = LookupHtmlAttributeCode(std::u16string_view(name, name_end - name), false);
  // At '>' with an empty name the lookup gives 0, which ends the tag. After a real last attribute,
  // as in <a b>, the result is 0 and the next call reports the end.
  return entry->code == 0 && p < end && *p == '>' ? 1 : 0;
}

// Returns 0 without touching the outputs when markup starts right at the position, which tells
// GetNextToken to dispatch on the '<'.
int32_t MarkupLexer::LexTextRun(const uni_char** position, const uni_char** text, int32_t* length,
                                const uni_char* end, bool more, bool opened_by_script) {
  const uni_char* start = *position;
  const uni_char* p = start;
  // One unit more than the longest run is scanned, so that FindSafeSplit can read the unit at the
  // cut.
  const uni_char* limit = end - start > MAX_TEXT_RUN + 1 ? start + MAX_TEXT_RUN + 1 : end;
  while (p < limit) {
    // A '<' opens markup only before '?', '!', '/' or an ASCII letter, so "a < b" stays one run.
    // As the last unit it cannot be judged yet, and the run ends before it.
    if (*p == '<') {
      if (p + 1 == end) break;
      const uni_char next = p[1];
      if (next == '?' || next == '!' || next == '/' || IsAsciiLetter(next)) break;
    }
    ++p;
  }
  if (p == start) return 0;
  if (p == limit && limit != end) {
    const uni_char* cut = start + MAX_TEXT_RUN;
    FindSafeSplit(start, &cut, true);
    p = cut;
  } else if (p == end && more && !opened_by_script) {
    // The run may go on in the next data, so it is held back to come out as one token. Text opened
    // by a script is handed out at once.
    return TOKEN_NEED_MORE;
  }
  *text = start;
  *length = Count(start, p);
  *position = p;
  return TOKEN_TEXT;
}

int32_t MarkupLexer::GetNextToken(const uni_char** position, const uni_char** text, int32_t* length,
                                  TokenAttribute* attributes, int32_t capacity, const uni_char* end, bool more,
                                  MarkupDocState* state, bool opened_by_script) {
  *text = nullptr;
  *length = 0;
  // The end marker goes out before pushed-back text, whatever the order of the pushes.
  if (end_marker_) {
    end_marker_ = false;
    return end_marker_kind_;
  }
  if (pushed_text_) {
    *text = pushed_text_;
    *length = pushed_length_;
    pushed_text_ = nullptr;
    return pushed_kind_;
  }
  if (*position >= end) return TOKEN_END_OF_DATA;
  // A nested parse leaves the held comment alone, since it belongs to the outer parse.
  if (state && !state->IsNestedParse() && state->Comment()) {
    MarkupComment* comment = state->Comment();
    if (comment->state != MarkupComment::STATE_DONE)
      return ScanComment(comment, position, text, length, attributes, capacity, end, more, state);
    // A finished comment is freed only on the following call, because the token just returned may
    // point into the record's buffer.
    state->FreeComment();
  }
  const int32_t run = LexTextRun(position, text, length, end, more, opened_by_script);
  if (run != 0) return run;

  // LexTextRun returned 0, so *position is on a '<'.
  const uni_char* p = *position + 1;
  if (p < end && *p == '!') {
    if (end - p >= 3 && p[1] == '-' && p[2] == '-') {
      MarkupComment local;
      MarkupComment* comment = &local;
      if (state && !state->IsNestedParse()) {
        comment = state->StartComment();
        if (!comment) return TOKEN_END_OF_DATA;
      } else {
        // The local record dies on return. ScanComment therefore keeps no text in a nested record:
        // its token points into the source, and each retry scans again from the '<'.
        local.nested = true;
      }
      return ScanComment(comment, position, text, length, attributes, capacity, end, more, state);
    }
    // A "<!-" at the end of the data also comes here. While more is expected it gets
    // TOKEN_NEED_MORE and is recognised as a comment on the retry.
    return LexDeclaration(position, text, length, end, more);
  }
  if (p < end && *p == '?')
    return LexProcessingInstruction(position, text, length, attributes, capacity, end, more, state);
  return LexTag(position, text, length, attributes, capacity, end, more, state);
}

// Known HTML tags return the source between the name and '>' as their text; unknown tags and tags
// in XML return the name. End tags add TOKEN_END_TAG to the code. Attributes go to the array, with
// a name entry first in XML or last for an unknown tag.
int32_t MarkupLexer::LexTag(const uni_char** position, const uni_char** text, int32_t* length,
                            TokenAttribute* attributes, int32_t capacity, const uni_char* end, bool more,
                            MarkupDocState* state) {
  const uni_char* start = *position;
  const uni_char* p = start + 1;
  while (p < end && IsSpace(*p)) ++p;
  const bool end_tag = p < end && *p == '/';
  if (end_tag) ++p;
  // A '<' or a name that the data ends in is kept as text.
  auto cut_short = [&]() {
    if (more) return TOKEN_NEED_MORE;
    *text = start;
    *length = Count(start, end);
    *position = end;
    return TOKEN_TEXT;
  };
  if (p == end) return cut_short();
  const uni_char* name = p;
  while (p < end && IsTagNameChar(*p)) ++p;
  if (p == end) return cut_short();
  const uni_char* name_end = p;
  const int32_t name_length = Count(name, name_end);
  // Reached for </> or </ a>, where no name follows the slash. The token's text is all that stands
  // before the '>'.
  if (name_length == 0) {
    const uni_char* gt = Find(p, end, '>');
    if (gt == end) {
      if (more) return TOKEN_NEED_MORE;
      *text = start;
      *length = Count(start, end);
      *position = end;
      return TOKEN_TEXT;
    }
    // No attributes: nothing of an earlier tag may be read as this one's.
    Terminate(&attributes[0]);
    *text = p;
    *length = Count(p, gt);
    *position = gt + 1;
    return end_tag ? TOKEN_END_TAG + TOKEN_UNKNOWN_TAG : TOKEN_UNKNOWN_TAG;
  }
  const bool is_xml = state && state->IsXmlDocument();
  int32_t code = 0;
  // The name must be followed by '>', '/' or a space to count as known: <b=x> is an unknown tag,
  // not a b.
  if (*p == '>' || *p == '/' || IsSpace(*p)) code = LookupHtmlTagCodeWide(std::u16string_view(name, name_length), false);
  if (code == 0) code = TOKEN_UNKNOWN_TAG;
  const bool needs_name_entry = is_xml || code == TOKEN_UNKNOWN_TAG;
  // Room for the terminator, and for the name entry where there is one.
  const int32_t first = is_xml ? 1 : 0;
  // With a capacity of 10, a known tag keeps 9 attributes in slots 0 to 8. An unknown one keeps 8,
  // with its name entry in slot 8. In XML the name takes slot 0 and the attributes slots 1 to 8.
  // Slot 9 is left for the terminator each time.
  const int32_t keep = capacity - 1 - (needs_name_entry ? 1 : 0);
  TokenAttribute scratch;
  const uni_char* q = name_end;
  int32_t n = first;
  // The first pass lets a quoted value contain '>'. If an unclosed quote then swallows the rest of
  // the final data, the second pass reads the tag again from its name and ends such values at '>':
  // <a href="x>text gives the value x.
  for (bool quotes_span : {true, false}) {
    q = name_end;
    n = first;
    for (;;) {
      // Attributes beyond the room are still parsed, into scratch, because the position has to
      // reach the real end of the tag.
      TokenAttribute* entry = n - first < keep ? &attributes[n] : &scratch;
      const int32_t result = ParseAttribute(&q, end, entry, quotes_span, state, more);
      if (result == 2) return TOKEN_NEED_MORE;
      if (entry->code != 0 && entry != &scratch) ++n;
      if (result == 1) break;
    }
    if (q < end) break;
  }
  if (q == end) {
    *text = start;
    *length = Count(start, end);
    *position = end;
    return TOKEN_TEXT;
  }
  if (needs_name_entry) AddNameEntry(&attributes[is_xml ? 0 : n++], state, name, name_length, is_xml);
  Terminate(&attributes[n]);
  const uni_char* gt = q;
  const uni_char* after = gt + 1;
  if (!end_tag && (code == HTML_ELEMENT_PRE || code == HTML_ELEMENT_LISTING)) {
    // The line break after the tag belongs to it; with nothing or a lone CR
    // after it the tag waits for what follows.
    if (more && (after == end || (*after == '\r' && after + 1 == end))) return TOKEN_END_OF_DATA;
    // CR, LF and CR LF each count as one break. After <pre> followed by CR LF LF, the second LF
    // remains as content.
    if (after < end && *after == '\r') ++after;
    if (after < end && *after == '\n' && (after == gt + 1 || after[-1] == '\r')) ++after;
  }
  if (code == TOKEN_UNKNOWN_TAG || is_xml) {
    *text = name;
    *length = name_length;
  } else {
    *text = name_end;
    *length = Count(name_end, gt);
  }
  *position = after;
  if (end_tag) return TOKEN_END_TAG + code;
  if (code == HTML_ELEMENT_SCRIPT && gt[-1] == '/') return TOKEN_SELF_CLOSED_SCRIPT;
  return code;
}

int32_t MarkupLexer::LexDeclaration(const uni_char** position, const uni_char** text, int32_t* length,
                                    const uni_char* end, bool more) {
  const uni_char* start = *position;
  const uni_char* body = start + 2;
  int32_t kind = TOKEN_DECLARATION;
  int32_t depth = 0;
  const uni_char* p = body;
  if (StartsWithNoCase(body, end, "DOCTYPE")) {
    kind = TOKEN_DOCTYPE;
    p = body + 7;
  } else if (StartsWithNoCase(body, end, "[CDATA[")) {
    kind = TOKEN_CDATA;
    p = body + 7;
    depth = 2;
  }
  const uni_char* content = p;
  // A '>' inside brackets does not end the declaration, so a DOCTYPE with an internal subset runs
  // to the '>' after its ']'. CDATA starts at depth 2 for the two brackets already skipped: in
  // <![CDATA[a]]> the depth falls 2, 1, 0, the '>' matches, and dropping two units leaves a.
  for (; p < end; ++p) {
    if (*p == '[') ++depth;
    if (*p == ']') --depth;
    if (*p == '>' && depth == 0) break;
  }
  if (p < end) {
    *text = content;
    *length = Count(content, kind == TOKEN_CDATA ? p - 2 : p);
    *position = p + 1;
    return kind;
  }
  if (more) return TOKEN_NEED_MORE;
  // The data is final and no closing '>' was found. The result is a plain declaration even for a
  // DOCTYPE, and its text then starts at the keyword instead of after it.
  const uni_char* lt = Find(body, end, '<');
  if (lt < end) {
    // The declaration takes the text up to the next markup.
    *text = body;
    *length = Count(body, lt);
    *position = lt;
    return TOKEN_DECLARATION;
  }
  *text = start;
  *length = Count(start, end);
  *position = end;
  return TOKEN_TEXT;
}

// The token has no text; everything goes through the attributes: the target in slot 0, the raw
// content in slot 1, then the parsed attributes. <?xml version="1.0"?> gives the target xml, the
// content from the space up to the '?', and the attribute version. The capacity must be at least 3
// to leave room for the terminator.
int32_t MarkupLexer::LexProcessingInstruction(const uni_char** position, const uni_char** text, int32_t* length,
                                              TokenAttribute* attributes, int32_t capacity, const uni_char* end,
                                              bool more, MarkupDocState* state) {
  const uni_char* start = *position;
  const uni_char* target = start + 2;
  const uni_char* p = target;
  while (p < end && IsTargetChar(*p)) ++p;
  const uni_char* target_end = p;
  int32_t n = 0;
  ResetEntry(&attributes[n]);
  attributes[n].code = HTML_ATTRIBUTE_TARGET;
  attributes[n].value = attributes[n].name = target;
  attributes[n].value_length = attributes[n].name_length = Count(target, target_end);
  ++n;
  const uni_char* content_end = target_end;
  while (content_end < end && *content_end != '?' && *content_end != '>') ++content_end;
  ResetEntry(&attributes[n]);
  attributes[n].code = HTML_ATTRIBUTE_CONTENT;
  attributes[n].value = target_end;
  attributes[n].value_length = Count(target_end, content_end);
  ++n;
  TokenAttribute scratch;
  const uni_char* q = target_end;
  bool reached_gt = false;
  for (;;) {
    TokenAttribute* entry = n < capacity - 1 ? &attributes[n] : &scratch;
    // Passing false for more makes running out of data return 1 and never 2, which ends the loop;
    // whether to wait is decided below.
    const int32_t result = ParseAttribute(&q, end, entry, true, state, false);
    // The '?' before '>' reads as an attribute of that name. It marks the end and must not stay in
    // the list.
    if (entry->code == MARKUP_UNKNOWN_ATTRIBUTE && entry->name_length == 1 && entry->name[0] == '?') {
      ResetEntry(entry);
      break;
    }
    if (entry->code != 0 && entry != &scratch) ++n;
    if (result == 1) break;
  }
  q = Find(q, end, '>');
  reached_gt = q < end;
  if (reached_gt) {
    Terminate(&attributes[n]);
    *position = q + 1;
    return TOKEN_PROCESSING_INSTRUCTION;
  }
  if (more) return TOKEN_NEED_MORE;
  // An unclosed quote can swallow the '>' in the parse above. The instruction then ends at its
  // first '>' with a single content entry and no target: <?a b="c>d gives the content a b="c.
  const uni_char* gt = Find(target, end, '>');
  if (gt < end) {
    ResetEntry(&attributes[0]);
    attributes[0].code = HTML_ATTRIBUTE_CONTENT;
    attributes[0].value = start + 2;
    attributes[0].value_length = Count(start + 2, gt);
    Terminate(&attributes[1]);
    *position = gt + 1;
    return TOKEN_PROCESSING_INSTRUCTION;
  }
  *text = start;
  *length = Count(start, end);
  *position = end;
  return TOKEN_TEXT;
}

namespace {

// Keeps [from, to) after what the record holds.
bool AppendToComment(MarkupComment* comment, const uni_char* from, const uni_char* to) noexcept {
  const int32_t count = Count(from, to);
  if (count == 0) return true;
  const int32_t needed = comment->length + count;
  if (needed > comment->capacity) {
    // Grows by a third, or to the exact need if that is larger: a capacity of 90 with 100 needed
    // becomes 120. The product is formed in 64 bits so that it cannot overflow.
    const int32_t capacity = std::max(static_cast<int32_t>(comment->capacity * 4LL / 3), needed);
    Own<uni_char[]> grown = MakeOwnArray<uni_char>(capacity);
    if (!grown) return false;
    if (comment->length) memcpy(grown.get(), comment->buffer.get(), comment->length * sizeof(uni_char));
    comment->buffer = std::move(grown);
    comment->capacity = capacity;
  }
  memcpy(comment->buffer.get() + comment->length, from, count * sizeof(uni_char));
  comment->length = needed;
  return true;
}

// One step of the comment scanner; true when the character ends it.
bool StepComment(MarkupComment* comment, uni_char c, int32_t offset, bool quirks) noexcept {
  // States 0 to 3 consume the four opening characters. State 4 is the body, 5 follows one dash,
  // and 6 follows two or more, where '>' ends the comment. Further dashes stay in 6, so "--->"
  // ends it too.
  switch (comment->state) {
    case 0:
    case 1:
    case 2:
      ++comment->state;
      return false;
    case 3:
      comment->body_start = offset + 1;
      // Quirks mode starts as if two dashes had been seen, so <!--> is a complete empty comment.
      comment->state = quirks ? 6 : 4;
      return false;
    case 4:
      if (c == '-') comment->state = 5;
      return false;
    case 5:
      comment->state = c == '-' ? 6 : 4;
      return false;
    case 6:
      if (c == '>') {
        comment->state = MarkupComment::STATE_DONE;
        return true;
      }
      if (c != '-') comment->state = 4;
      return false;
    default:
      return false;
  }
}

}  // namespace

// Scans a comment that may arrive over several calls. Text already passed is kept in the record,
// and offsets count from the comment's '<', so body_start and first_gt stay valid across buffers.
// In quirks mode a comment that is never closed may end at its first '>'.
int32_t MarkupLexer::ScanComment(MarkupComment* comment, const uni_char** position, const uni_char** text,
                                 int32_t* length, TokenAttribute* attributes, int32_t /*capacity*/,
                                 const uni_char* end, bool more, MarkupDocState* state) {
  const bool quirks = IsQuirks(state);
  // Not while a queued script runs: its written text is no end of the data.
  const bool fallback = quirks && !(state && state->IsQueueRunning());
  const uni_char* start = *position;
  // While more may come, the last unit is left unread, so after the rest is kept *position is
  // still before end and the next call resumes here.
  const uni_char* scan_end = more ? end - 1 : end;
  const int32_t held = comment->length;
  // held is the length kept by earlier calls, which is the offset of start within the comment.
  auto offset_of = [&](const uni_char* p) { return held + Count(start, p); };
  auto fail = [&]() {
    if (state) state->SetOutOfMemory();
    // Marking the record done lets the next GetNextToken free it instead of resuming it.
    comment->state = MarkupComment::STATE_DONE;
    return TOKEN_END_OF_DATA;
  };
  // The comment's text from its '<' up to `to`, in the source while nothing
  // was kept, else in the record.
  auto whole = [&](const uni_char* to, const uni_char** origin) {
    if (comment->length == 0) {
      *origin = start;
      return true;
    }
    if (!AppendToComment(comment, start, to)) return false;
    *origin = comment->buffer.get();
    return true;
  };
  auto finish = [&](const uni_char* origin, int32_t body_end, const uni_char* resume) {
    comment->state = MarkupComment::STATE_DONE;
    int32_t n = 0;
    // An empty body gets no content entry, so the list then holds only the terminator.
    if (body_end > comment->body_start) {
      ResetEntry(&attributes[n]);
      attributes[n].code = HTML_ATTRIBUTE_CONTENT;
      attributes[n].value = origin + comment->body_start;
      attributes[n].value_length = body_end - comment->body_start;
      ++n;
    }
    Terminate(&attributes[n]);
    *position = resume;
    return TOKEN_COMMENT;
  };
  const uni_char* p = start;
  // In quirks mode the text past the first '>' stays unconsumed: it is only
  // searched for the end of the comment.
  const bool past_first_gt = quirks && comment->first_gt >= 0;
  const uni_char* probe_from = past_first_gt ? start : nullptr;
  for (; !past_first_gt && p < scan_end; ++p) {
    const int32_t before = comment->state;
    if (StepComment(comment, *p, offset_of(p), quirks)) {
      const uni_char* origin;
      if (!whole(p + 1, &origin)) return fail();
      // The body ends two units before the '>': in <!--a--> that is offset 7 - 2 = 5, and from
      // body_start 4 it leaves a. For the quirks <!--> it would be 4 - 2 = 2, so the maximum lifts
      // it to 4 and the body is empty.
      return finish(origin, std::max(offset_of(p) - 2, comment->body_start), p + 1);
    }
    if (*p == '>' && before >= 4 && comment->first_gt < 0) {
      comment->first_gt = offset_of(p);
      if (quirks) {
        probe_from = p + 1;
        break;
      }
    }
  }
  if (probe_from) {
    // The search runs on a copy of the state, because the real one must stay as it was at the
    // first '>'. When more data arrives, the search starts again from there.
    MarkupComment probe;
    probe.state = comment->state;
    for (const uni_char* q = probe_from; q < end; ++q) {
      if (StepComment(&probe, *q, 0, quirks)) {
        const uni_char* origin;
        if (!whole(q + 1, &origin)) return fail();
        return finish(origin, std::max(offset_of(q) - 2, comment->body_start), q + 1);
      }
    }
    if (more) {
      if (comment->nested) return TOKEN_NEED_MORE;
      // Keeps the text through the first '>' once; on later calls start equals probe_from and
      // nothing is added.
      if (!AppendToComment(comment, start, probe_from)) return fail();
      *position = probe_from;
      return TOKEN_NEED_MORE;
    }
    const uni_char* origin;
    // No end was found in the final data, so the first '>' closes the comment: <!--a>b gives a
    // comment a, and b is lexed as ordinary markup.
    if (fallback) {
      if (!whole(probe_from, &origin)) return fail();
      return finish(origin, comment->first_gt, probe_from);
    }
    if (!whole(end, &origin)) return fail();
    // If text was kept, whole() has appended the rest, so the record's length is the full length;
    // otherwise the comment lies entirely in the source.
    return finish(origin, comment->length ? comment->length : Count(start, end), end);
  }
  if (more) {
    if (comment->nested) return TOKEN_NEED_MORE;
    if (!AppendToComment(comment, start, p)) return fail();
    *position = p;
    return TOKEN_END_OF_DATA;
  }
  // The data ended for good inside the comment.
  const uni_char* origin;
  if (!whole(end, &origin)) return fail();
  // In quirks mode this point means there was no '>' either, so the whole of <!--abc comes back as
  // text with its opening.
  if (fallback) {
    comment->state = MarkupComment::STATE_DONE;
    *text = origin;
    *length = comment->length ? comment->length : Count(start, end);
    *position = end;
    return TOKEN_TEXT;
  }
  return finish(origin, comment->length ? comment->length : Count(start, end), end);
}

// Returns text without looking for markup, in pieces of at most MAX_TEXT_RUN units. A pushed-back
// end marker is not looked at here and stays for GetNextToken.
int32_t MarkupLexer::GetRawText(const uni_char** position, const uni_char** text, int32_t* length,
                                const uni_char* end, bool more, bool opened_by_script) {
  *text = nullptr;
  *length = 0;
  if (pushed_text_) {
    *text = pushed_text_;
    *length = pushed_length_;
    pushed_text_ = nullptr;
    return pushed_kind_;
  }
  const uni_char* start = *position;
  if (start >= end) return TOKEN_END_OF_DATA;
  const uni_char* stop = end;
  if (end - start > MAX_TEXT_RUN) {
    stop = start + MAX_TEXT_RUN;
  } else if (more && !opened_by_script) {
    return TOKEN_NEED_MORE;
  }
  *text = start;
  *length = Count(start, stop);
  *position = stop;
  return TOKEN_TEXT;
}

// Collects raw text up to a given tag. For TOKEN_UNKNOWN_TAG, *text and *length are also inputs:
// they carry the wanted name, and a leading '/' asks for an end tag. On success the text stops
// before the tag and the position is after it. The final TOKEN_END_OF_DATA can carry text as well,
// so callers must still use it.
int32_t MarkupLexer::GetRawTextUntilEndTag(MarkupDocState* state, int32_t kind, const uni_char** position,
                                           const uni_char** text, int32_t* length, const uni_char* end,
                                           bool more) {
  const uni_char* wanted = nullptr;
  int32_t wanted_length = 0;
  bool end_tag = kind >= TOKEN_END_TAG;
  const int32_t code = end_tag ? kind - TOKEN_END_TAG : kind;
  if (code == TOKEN_UNKNOWN_TAG) {
    wanted = *text;
    wanted_length = *length;
    end_tag = wanted_length > 0 && wanted[0] == '/';
    if (end_tag) {
      ++wanted;
      --wanted_length;
    }
  } else {
    wanted = GetHtmlTagName(code);
    while (wanted && wanted[wanted_length]) ++wanted_length;
  }
  const int32_t found_kind = end_tag ? TOKEN_END_TAG + code : code;
  *text = nullptr;
  *length = 0;
  if (pushed_text_) {
    // A pushed-back token is used up here in either case; one of another kind is dropped.
    const bool same = pushed_kind_ == found_kind;
    const uni_char* pushed = pushed_text_;
    pushed_text_ = nullptr;
    if (same) {
      *text = pushed;
      *length = pushed_length_;
      return found_kind;
    }
  }
  if (!more && state && state->GetDocumentUrl().GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING)
    more = true;
  const uni_char* start = *position;
  if (start >= end) return more ? TOKEN_NEED_MORE : TOKEN_END_OF_DATA;
  const uni_char* p = start;
  const uni_char* unchecked = nullptr;
  while ((p = Find(p, end, '<')) < end) {
    const uni_char* lt = p;
    // Tags inside a closed comment do not count, so </script> within <!-- --> does not end the
    // text. If the comment is never closed in the final data, only its opening is skipped and the
    // search goes on inside it.
    if (end - lt >= 4 && lt[1] == '!' && lt[2] == '-' && lt[3] == '-') {
      const uni_char* q = lt + 4;
      while (q + 2 < end && !(q[0] == '-' && q[1] == '-' && q[2] == '>')) ++q;
      if (q + 2 < end) {
        p = q + 3;
        continue;
      }
      if (more) return TOKEN_NEED_MORE;
      p = lt + 4;
      continue;
    }
    const uni_char* name = lt + 1;
    if (end_tag) {
      if (name == end) {
        unchecked = lt;
        break;
      }
      if (*name != '/') {
        p = lt + 1;
        continue;
      }
      ++name;
    } else if (name < end && *name == '/') {
      p = std::min(lt + 3, end);
      continue;
    }
    const uni_char* q = name;
    while (q < end && IsRawNameChar(*q)) ++q;
    if (q == end) {
      // The name touches the end of the data, so this may be the wanted tag cut short. It is
      // remembered for the decision below.
      unchecked = lt;
      break;
    }
    if (Count(name, q) == wanted_length && EqualsNoCase(name, wanted, wanted_length) &&
        (*q == '>' || *q == '/' || IsSpace(*q))) {
      const uni_char* gt = Find(q, end, '>');
      if (gt == end && more) return TOKEN_NEED_MORE;
      *text = start;
      *length = Count(start, lt);
      *position = gt < end ? gt + 1 : end;
      return found_kind;
    }
    while (q < end && *q != '>' && *q != '<') ++q;
    // Stopping at '<' as well as '>' keeps a tag that begins inside an unfinished one from being
    // skipped.
    p = q < end && *q == '>' ? q + 1 : q;
  }
  if (more) return TOKEN_NEED_MORE;
  const uni_char* stop = end;
  // For "a;</scr" the text is "a;" and the position stays on the '<', since only 4 units follow
  // it. A longer tail is taken as text.
  if (unchecked && end - unchecked - 1 <= CUT_TAG_TAIL) {
    stop = unchecked;
  } else if (end[-1] == '<') {
    stop = end - 1;
  }
  *text = start;
  *length = Count(start, stop);
  *position = unchecked && stop == unchecked ? unchecked : end;
  return TOKEN_END_OF_DATA;
}

namespace {

// After the first occurrence of the marker at or past p, or null.
const uni_char* PassMarker(const uni_char* p, const uni_char* end, const char* marker) noexcept {
  const int32_t n = static_cast<int32_t>(strlen(marker));
  for (; end - p >= n; ++p) {
    int32_t i = 0;
    while (i < n && p[i] == static_cast<uni_char>(marker[i])) ++i;
    if (i == n) return p + n;
  }
  return nullptr;
}

}  // namespace

// Finds the first element whose id equals the given one and returns its tag code, with its offset
// and length in the text. The depth counts open tags without comparing names, so the range relies
// on tags being balanced. In <a><b id="x">t</b></a> the b is found at depth 1 and its end tag
// returns to 1, giving offset 3 and length 15.
int32_t MarkupLexer::FindSourceById(std::u16string_view id, const uni_char* text, int32_t length, int32_t* start,
                                    int32_t* source_length, bool more) {
  const uni_char* end = text + length;
  const uni_char* found = nullptr;
  int32_t found_depth = -1;
  int32_t found_type = 0;
  int32_t depth = 0;
  const uni_char* p = text;
  auto answer = [&](const uni_char* after) {
    *start = Count(text, found);
    *source_length = Count(found, after);
    return found_type;
  };
  while ((p = Find(p, end, '<')) < end) {
    const uni_char* lt = p;
    const char* skip_to = nullptr;
    if (StartsWithNoCase(lt, end, "<!--"))
      skip_to = "-->";
    else if (StartsWithNoCase(lt, end, "<!["))
      skip_to = "]]>";
    else if (end - lt >= 2 && (lt[1] == '!' || lt[1] == '?'))
      skip_to = ">";
    if (skip_to) {
      // Searching from two units in lets the opening dashes serve as the closing ones, so <!--> is
      // passed as a whole comment.
      p = PassMarker(lt + 2, end, skip_to);
      if (!p) break;
      continue;
    }
    if (end - lt >= 2 && lt[1] == '/') {
      const uni_char* gt = Find(lt, end, '>');
      if (gt == end) break;
      --depth;
      if (found && depth == found_depth) return answer(gt + 1);
      p = gt + 1;
      continue;
    }
    const uni_char* name = lt + 1;
    const uni_char* q = name;
    while (q < end && IsTagNameChar(*q)) ++q;
    if (q == name) {
      p = lt + 1;
      continue;
    }
    const uni_char* name_end = q;
    bool matches = false;
    TokenAttribute entry;
    int32_t result;
    do {
      result = ParseAttribute(&q, end, &entry, true, nullptr, false);
      // The attribute name ignores case, but the id value must match exactly.
      if (entry.name_length == 2 && EqualsNoCase(entry.name, u"id", 2) && entry.value &&
          std::u16string_view(entry.value, entry.value_length) == id)
        matches = true;
    } while (result == 0);
    if (q == end) break;
    const bool closed = q[-1] == '/';
    // Later elements with the same id are ignored, since the range of the first is already open.
    if (matches && !found) {
      found = lt;
      found_depth = depth;
      found_type = LookupHtmlTagCodeWide(std::u16string_view(name, name_end - name), false);
      if (found_type == 0) found_type = TOKEN_UNKNOWN_TAG;
      if (closed) return answer(q + 1);
    }
    if (!closed) ++depth;
    p = q + 1;
  }
  // Also reached when the element was found but its end was not; start and source_length are then
  // left unset.
  return more ? TOKEN_NEED_MORE : TOKEN_END_OF_DATA;
}
