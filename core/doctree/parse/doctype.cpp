// The doctype rules of the parse state: standards, almost standards and
// quirks mode, the XHTML flag and the handheld decision.
#include <cstring>

#include "core/base/strings/uni_cstring.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/parse/doctype_identifiers.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/prefs/pref_group.h"

namespace {

// The test leans on the order of the character classes: a class at or above UNI_CLASS_ZL counts as
// space.
bool IsSpace(uni_char c) noexcept { return UniCharClass(c) >= UNI_CLASS_ZL; }
// Setting bit 0x20 folds capitals onto small letters ('T' 0x54 becomes 't' 0x74), while '@' lands
// on 0x60 and '[' on 0x7B, just outside the range.
bool IsAsciiLetter(uni_char c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
uni_char AsciiUpper(uni_char c) noexcept { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }

// The token compares equal over its own length: "PUB" names PUBLIC.
bool IsLeadingPartOf(const uni_char* token, int32_t length, const char* word) noexcept {
  // Refusing longer tokens first keeps word[i] inside the word. A zero length matches any word,
  // and word must be in capitals because only the token is folded.
  if (length > static_cast<int32_t>(strlen(word))) return false;
  for (int32_t i = 0; i < length; ++i)
    if (AsciiUpper(token[i]) != static_cast<uni_char>(word[i])) return false;
  return true;
}

bool StartsWithNoCase(const uni_char* text, int32_t length, const char* word) noexcept {
  const int32_t n = static_cast<int32_t>(strlen(word));
  // The whole word is compared, so a shortened "TRANS" does not match "TRANSITIONAL".
  return length >= n && IsLeadingPartOf(text, n, word);
}

bool EqualsExactly(const uni_char* text, int32_t length, const uni_char* other) noexcept {
  return static_cast<size_t>(length) == UniStrLen(other) && memcmp(text, other, length * sizeof(uni_char)) == 0;
}

// Index of the first "HTML" without regard to case, or -1.
int32_t FindHtml(const uni_char* text, int32_t length) noexcept {
  for (int32_t i = 0; i + 4 <= length; ++i)
    if (StartsWithNoCase(text + i, length - i, "HTML")) return i;
  return -1;
}

// Transitional and frameset are open verdicts: a stored system identifier settles them as almost
// standards, and without one they end in quirks mode unless the preference decides. VERDICT_QUIRKS
// is not lowered by anything later in the doctype.
enum DoctypeVerdict : int32_t {
  VERDICT_NONE = 0,
  VERDICT_TRANSITIONAL = 1,
  VERDICT_FRAMESET = 3,
  VERDICT_QUIRKS = 5,
};

// ParseDoctype relies on this order: up to STATE_KEYWORD it reads bare words, above it quoted
// identifiers and subsets.
enum TokenState : int32_t {
  STATE_ROOT_NAME = 0,
  STATE_KEYWORD = 1,
  STATE_PUBLIC_ID = 2,
  STATE_SYSTEM_ID = 3,
  STATE_AFTER_IDS = 4,
};

// From an opening '[' to its matching ']' or the end.
int32_t SubsetEnd(const uni_char* text, int32_t pos, int32_t end) noexcept {
  // Brackets nest: in "[a[b]c]" the depth goes 1, 2, 1, 0 and the answer is 7, just past the last
  // bracket.
  int32_t depth = 0;
  for (; pos < end; ++pos) {
    if (text[pos] == '[') ++depth;
    if (text[pos] == ']' && --depth == 0) return pos + 1;
  }
  return end;
}

}  // namespace

int32_t MarkupDocState::ApplyCompatOverride(bool value) noexcept {
  const int32_t preference = ReadHostPrefInt(PREF_GROUP_UI, UI_COMPAT_MODE_OVERRIDE, nullptr, 0);
  if (preference != 0) {
    standards_mode_ = preference == COMPAT_FORCE_STANDARDS;
    return preference;
  }
  standards_mode_ = value;
  return 0;
}

bool MarkupDocState::StoreText(Own<uni_char[]>* slot, const uni_char* text, int32_t length) noexcept {
  if (length <= 0) {
    slot->reset();
    return true;
  }
  // The copy is made before the slot is touched, so a failed allocation leaves the old text in
  // place.
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(static_cast<size_t>(length) + 1);
  if (!copy) {
    out_of_memory_ = true;
    return false;
  }
  memcpy(copy.get(), text, length * sizeof(uni_char));
  copy[length] = 0;
  *slot = std::move(copy);
  return true;
}

void MarkupDocState::ParseDoctype(const uni_char* text, int32_t length) noexcept {
  standards_mode_ = true;
  int32_t end = length;
  if (end > 0 && text[end - 1] == '>') --end;
  int32_t verdict = VERDICT_NONE;
  int32_t state = STATE_ROOT_NAME;
  int32_t pos = 0;
  // Each pass cuts one token [start, stop) and the state decides its meaning. For html PUBLIC
  // "-//W3C//DTD HTML 4.01 Transitional//EN" the tokens are the name, the keyword and the public
  // identifier; HTML is found at 12, major is 4 and the verdict is transitional. A system
  // identifier after it gives almost standards, its absence quirks mode.
  while (pos < end) {
    int32_t start;
    int32_t stop;
    if (state <= STATE_KEYWORD) {
      while (pos < end && IsSpace(text[pos])) ++pos;
      if (pos == end) break;
      start = pos;
      while (pos < end && !IsSpace(text[pos]) && text[pos] != '[') ++pos;
      if (pos < end && text[pos] == '[') {
        while (pos < end && text[pos] != ']') ++pos;
        stop = pos;
        if (pos < end) ++pos;
      } else {
        stop = pos;
      }
    } else {
      while (pos < end && text[pos] != '"' && text[pos] != '\'' && text[pos] != '[' && text[pos] != '>') {
        // A stray character between the identifiers means quirks mode, but reading goes on so that
        // the identifiers are still stored.
        if (!IsSpace(text[pos])) {
          standards_mode_ = false;
          verdict = VERDICT_QUIRKS;
        }
        ++pos;
      }
      if (pos == end) break;
      const uni_char first = text[pos];
      if (first == '"' || first == '\'') {
        // Only the quote that opened the identifier closes it, so the other kind may occur inside;
        // an unclosed one runs to the end.
        start = ++pos;
        while (pos < end && text[pos] != first) ++pos;
        stop = pos;
        if (pos < end) ++pos;
      } else if (first == '[') {
        start = pos;
        pos = stop = SubsetEnd(text, pos, end);
      } else {
        // Only a '>' before the end gets here. It is neither space nor '[', so the loop below
        // consumes it and the outer loop moves on.
        start = pos;
        while (pos < end && !IsSpace(text[pos]) && text[pos] != '[') ++pos;
        if (pos < end && text[pos] == '[') {
          while (pos < end && text[pos] != ']') ++pos;
          if (pos < end) ++pos;
        }
        stop = pos;
      }
    }
    const uni_char* token = text + start;
    const int32_t count = stop - start;
    switch (state) {
      case STATE_ROOT_NAME:
        StoreText(&doctype_name_, token, count);
        state = STATE_KEYWORD;
        break;
      case STATE_KEYWORD:
        // A word that fits none of these leaves the state alone, so the next word is tried as the
        // keyword.
        if (token[0] == '[')
          state = STATE_AFTER_IDS;
        else if (IsLeadingPartOf(token, count, "PUBLIC"))
          state = STATE_PUBLIC_ID;
        else if (IsLeadingPartOf(token, count, "SYSTEM"))
          state = STATE_SYSTEM_ID;
        break;
      case STATE_PUBLIC_ID: {
        // The state moves on before the copy, so that after a failed allocation the next token is
        // still read as the system identifier.
        state = STATE_SYSTEM_ID;
        if (!StoreText(&doctype_public_, token, count)) break;
        const int32_t html = FindHtml(token, count);
        if (html < 0 || verdict == VERDICT_QUIRKS) break;
        if (html > 0 && (token[html - 1] | 0x20) == 'x') xhtml_ = true;
        if (xhtml_ || html == 0 || IsSpace(token[html - 1])) {
          int32_t i = html + 4;
          while (i < count && IsSpace(token[i])) ++i;
          int32_t major = 0;
          bool digits = false;
          while (i < count && token[i] >= '0' && token[i] <= '9') {
            // The cap keeps a long run of digits from overflowing: major stops growing once it
            // reaches 1000, at 9999 at most.
            if (major < 1000) major = major * 10 + (token[i] - '0');
            digits = true;
            ++i;
          }
          // "HTML 3.2" and an HTML without a number lose standards mode here; XHTML 1.0 is exempt
          // although its major is 1.
          if (!xhtml_ && (!digits || major < 4)) {
            standards_mode_ = false;
          } else {
            while (i < count && !IsAsciiLetter(token[i])) ++i;
            const bool transitional = StartsWithNoCase(token + i, count - i, "TRANSITIONAL");
            if (transitional || StartsWithNoCase(token + i, count - i, "FRAMESET")) {
              if (xhtml_)
                almost_standards_ = true;
              else
                verdict = transitional ? VERDICT_TRANSITIONAL : VERDICT_FRAMESET;
            }
          }
        }
        if (EqualsExactly(token, count, QUIRKS_PUBLIC_ID_HOTMETAL)) verdict = VERDICT_QUIRKS;
        break;
      }
      case STATE_SYSTEM_ID:
        state = STATE_AFTER_IDS;
        // An empty identifier settles nothing, so a transitional or frameset verdict stands and
        // ends in quirks mode.
        if (count == 0) break;
        if (!StoreText(&doctype_system_, token, count)) break;
        if (verdict == VERDICT_TRANSITIONAL || verdict == VERDICT_FRAMESET) almost_standards_ = true;
        if (verdict != VERDICT_QUIRKS)
          verdict = EqualsExactly(token, count, QUIRKS_SYSTEM_ID_IBM_XHTML11) ? VERDICT_QUIRKS : VERDICT_NONE;
        break;
      default:
        break;
    }
  }
  const UrlHandle& url = GetDocumentUrl();
  // The host's preference has the last word: 2 overrides even a quirks verdict, another non-zero
  // value overrides a standards doctype, and 0 leaves the decision to the verdict.
  const int32_t preference = ReadHostPrefInt(PREF_GROUP_UI, UI_COMPAT_MODE_OVERRIDE, &url, 0);
  if (preference == COMPAT_FORCE_STANDARDS)
    standards_mode_ = true;
  else if (preference != 0 || verdict != VERDICT_NONE)
    standards_mode_ = false;
  CheckHandheldDoctype(doctype_name_.get(), doctype_public_.get());
}

void MarkupDocState::SetDoctypeInfo(Own<XmlDeclInfo> info) noexcept {
  decl_info_ = std::move(info);
  if (!decl_info_) return;
  if (const uni_char* system_id = decl_info_->SystemId()) {
    for (const uni_char* known : XHTML10_SYSTEM_IDS)
      if (UniStrEquals(system_id, known)) xhtml_ = true;
  }
  CheckHandheldDoctype(decl_info_->Name(), decl_info_->PublicId());
}

void MarkupDocState::CheckHandheldDoctype(const uni_char* root_name, const uni_char* public_id) noexcept {
  if (!root_name || !public_id) return;
  bool handheld = false;
  for (const HandheldDoctype& row : HANDHELD_DOCTYPES)
    if (UniStrCompareNoCase8(root_name, row.root_name) == 0 && UniStrEquals(public_id, row.public_id))
      handheld = true;
  if (!handheld) return;
  // The bit is set directly and not through AddModeFlags, so Reformat is not called from here.
  media_flags_ |= MEDIA_HANDHELD;
  if (!mode_host_) return;
  // The layout switch comes before the frame test because framed documents get it too; the
  // viewport and the window's notice are for the others.
  mode_host_->SetHandheldLayout();
  if (mode_host_->IsInFrame()) return;
  if (!mode_host_->HasViewportSettings()) mode_host_->ApplyViewportMeta(HANDHELD_VIEWPORT);
  mode_host_->TellWindowHandheld(true);
  window_told_ = true;
}
