/*
 * Builds media query lists from text and answers questions about them as a whole. Whole lists,
 * appended media and deleted media all pass through ParseWith, which runs the style sheet parser
 * on a MediaParseTarget and then moves the result into this list. ParseAttribute adds a forgiving
 * mode for HTML, which takes the text apart at commas and appends piece by piece. Evaluation joins
 * the type sets of the single queries, and an empty list matches all media. The list owns its
 * queries and deletes them with itself.
 */
#include "core/style/media/media_query_list.h"

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/style/media/media_environment.h"
#include "core/style/media/media_parse_target.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/style_sheet_parser.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/url/resource/url_handle.h"

namespace {

// Depends on the separator classes being contiguous from UNI_CLASS_ZL to UNI_CLASS_ZS; control
// characters count as blank too.
bool IsBlankUnit(uni_char c) {
  const int kind = UniCharClass(c);
  return kind == UNI_CLASS_CC || (kind >= UNI_CLASS_ZL && kind <= UNI_CLASS_ZS);
}

// A length of 0 is blank and the text is not read, so a null pointer is fine then.
bool IsBlank(const uni_char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (!IsBlankUnit(text[i])) return false;
  }
  return true;
}

bool IsSpace(uni_char c) { return UniCharClass(c) >= UNI_CLASS_ZL; }

// Letters, digits and number characters, and "-": a medium's leading name.
bool IsNameUnit(uni_char c) {
  // Both range tests depend on the order of the character class codes.
  const int kind = UniCharClass(c);
  return c == '-' || (kind >= UNI_CLASS_LL && kind <= UNI_CLASS_LU) ||
         (kind >= UNI_CLASS_ND && kind <= UNI_CLASS_NO);
}

}  // namespace

MediaQueryList::MediaQueryList() noexcept { DocMemoryBudget::IncreaseUsed(sizeof(*this), false); }

MediaQueryList::~MediaQueryList() {
  queries_.DeleteAll();
  DocMemoryBudget::DecreaseUsed(sizeof(*this));
}

Status MediaQueryList::ParseWith(Mode mode, const uni_char* text, int32_t length,
                                 bool* found) noexcept {
  if (!text || length < 0) length = 0;
  if (IsBlank(text, length)) {
    // Blank text is a valid empty list, but it is no query to append or delete.
    if (mode != Mode::kList) return STATUS_CSS_PARSE_ERROR;
    Clear();
    return STATUS_OK;
  }
  StyleSourceBuffer source;
  if (!source.AllocSegments(1)) return STATUS_NO_MEMORY;
  source.AddSegment(text, length);
  // Declared before the parser so that it is still alive while the parser is destroyed.
  MediaParseTarget target;
  StyleSheetParser parser(&target, &source, UrlHandle(), nullptr);
  parser.SetStartCode(mode == Mode::kList ? CSS_START_MEDIA_LIST : CSS_START_MEDIA_QUERY);
  // A failed parse returns here, before anything in this list has changed.
  RETURN_IF_ERROR(RecoveryFrame::Run([&] { parser.Parse(); }));
  if (mode == Mode::kList) {
    // The old queries go only after the parse succeeded. The new ones are moved out of the built
    // list; the list object itself stays with the parser.
    Clear();
    if (MediaQueryList* built = target.LastList()) TakeQueries(built);
    return STATUS_OK;
  }
  if (!target.LastQuery()) return STATUS_CSS_PARSE_ERROR;
  // The parser still names the query; the target skips its deletion.
  Own<MediaQuery> query(target.TakeLastQuery());
  // Removing an equal query before appending keeps duplicates out and moves the medium to the end:
  // appending "screen" to "screen, print" gives "print, screen". In delete mode the parsed query
  // serves only for the comparison and is freed on return.
  const bool removed = RemoveEqual(*query);
  if (found) *found = removed;
  if (mode == Mode::kAppend) AppendQuery(query.release());
  return STATUS_OK;
}

Status MediaQueryList::Parse(const uni_char* text, int32_t length) noexcept {
  return ParseWith(Mode::kList, text, length, nullptr);
}

Status MediaQueryList::AppendMedium(const uni_char* text, int32_t length, bool* found) noexcept {
  // Preset because ParseWith leaves found untouched when it fails early.
  if (found) *found = false;
  return ParseWith(Mode::kAppend, text, length, found);
}

Status MediaQueryList::DeleteMedium(const uni_char* text, int32_t length, bool* found) noexcept {
  if (found) *found = false;
  return ParseWith(Mode::kDelete, text, length, found);
}

Status MediaQueryList::ParseAttribute(const uni_char* text, int32_t length, bool html) noexcept {
  // Outside HTML one syntax error rejects the whole text. The HTML path below skips bad pieces and
  // adds to the queries already held.
  if (!html) return Parse(text, length);
  if (!text || length < 0) length = 0;
  for (int32_t at = 0; at < length;) {
    while (at < length && IsSpace(text[at])) ++at;
    int32_t end = at;
    while (end < length && text[end] != ',') ++end;
    // Nothing between two commas, or only spaces, adds no query.
    if (end > at) {
      Status status = AppendMedium(text + at, end - at, nullptr);
      if (status == STATUS_NO_MEMORY) return status;
      if (status == STATUS_CSS_PARSE_ERROR) {
        // A piece that does not parse gets a second try with its leading name alone: if "print?x"
        // is refused, "print" is tried. A second syntax error is ignored; only lack of memory ends
        // the loop.
        int32_t name = at;
        while (name < end && IsNameUnit(text[name])) ++name;
        if (name > at && AppendMedium(text + at, name - at, nullptr) == STATUS_NO_MEMORY)
          return STATUS_NO_MEMORY;
      }
    }
    at = end + 1;
  }
  return STATUS_OK;
}

bool MediaQueryList::RemoveEqual(const MediaQuery& query) noexcept {
  for (MediaQuery* q = First(); q; q = static_cast<MediaQuery*>(q->Next())) {
    // The address test lets a caller pass a query that is itself in this list without having it
    // removed. At most one match goes, and returning at once avoids stepping on from a deleted
    // item.
    if (q != &query && q->Equals(query)) {
      Own<MediaQuery> gone(static_cast<MediaQuery*>(q->Unlink()));
      return true;
    }
  }
  return false;
}

// Joins the types as written, without regard to "not" or the feature tests, so "not screen"
// contributes the screen bit.
int32_t MediaQueryList::GetMediaTypes() const noexcept {
  int32_t types = 0;
  for (const MediaQuery* q = First(); q; q = static_cast<const MediaQuery*>(q->Next()))
    types |= q->Types();
  return types;
}

int32_t MediaQueryList::Evaluate(const MarkupDocState* doc_state) const noexcept {
  // Answered before the media values are fetched, as an empty list does not need them.
  if (IsEmpty()) return CSS_MEDIA_ALL;
  return Evaluate(GetMediaValues(doc_state));
}

int32_t MediaQueryList::Evaluate(const MediaValues& values) const noexcept {
  // Without this check the loop would give 0 for an empty list, which means no media and not all.
  if (IsEmpty()) return CSS_MEDIA_ALL;
  int32_t types = 0;
  for (const MediaQuery* q = First(); q; q = static_cast<const MediaQuery*>(q->Next()))
    types |= q->Evaluate(values);
  return types;
}

Status MediaQueryList::Serialize(TextBuffer* out) const noexcept {
  for (const MediaQuery* q = First(); q; q = static_cast<const MediaQuery*>(q->Next())) {
    if (q != First()) RETURN_IF_ERROR(out->AppendNarrow(", "));
    RETURN_IF_ERROR(q->Serialize(out));
  }
  return STATUS_OK;
}

Status MediaQueryList::SerializeItem(int32_t index, TextBuffer* out) const noexcept {
  const MediaQuery* q = First();
  for (int32_t i = 0; q && i < index; ++i) q = static_cast<const MediaQuery*>(q->Next());
  // A negative index skips the loop and leaves q on the first query, so it needs its own test; an
  // index past the end has made q null.
  if (index < 0 || !q) return STATUS_ERROR;
  return q->Serialize(out);
}

// Order counts: "screen, print" and "print, screen" are not equal.
bool MediaQueryList::Equals(const MediaQueryList& other) const noexcept {
  const MediaQuery* a = First();
  const MediaQuery* b = other.First();
  for (; a && b; a = static_cast<const MediaQuery*>(a->Next()),
                 b = static_cast<const MediaQuery*>(b->Next())) {
    if (!a->Equals(*b)) return false;
  }
  return !a && !b;
}

Own<MediaQueryList> MediaQueryList::Copy() const noexcept {
  Own<MediaQueryList> copy = MakeOwn<MediaQueryList>();
  if (!copy) return copy;
  for (const MediaQuery* q = First(); q; q = static_cast<const MediaQuery*>(q->Next())) {
    Own<MediaQuery> query = q->Copy();
    // The queries copied so far are freed with the partial list, so the caller gets a full copy or
    // null.
    if (!query) return nullptr;
    copy->AppendQuery(query.release());
  }
  return copy;
}
