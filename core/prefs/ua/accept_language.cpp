/*
 * Turns a comma-separated language list into header text in one pass: each entry is trimmed,
 * checked character by character and appended with a q value taken from its place among the kept
 * entries. The text is built in a local string and moved to the caller's at the end, so a failure
 * leaves that one untouched. For example, "de_AT, fr" gives "de-AT,fr;q=0.9,en;q=0.8".
 */
#include "core/prefs/ua/accept_language.h"

namespace {

bool IsLanguageTagChar(uni_char c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
         c == u'_';
}

bool IsSpace(uni_char c) noexcept { return c == u' ' || c == u'\t'; }

// The character after "en" has to be a separator unless the tag ends there, so "en_US" counts as
// English and "eng" does not.
bool IsEnglish(const uni_char* tag, int length) noexcept {
  if (length < 2) return false;
  bool en = (tag[0] == u'e' || tag[0] == u'E') && (tag[1] == u'n' || tag[1] == u'N');
  return en && (length == 2 || tag[2] == u'-' || tag[2] == u'_');
}

Status AppendEntry(UniString* out, const uni_char* tag, int length, int position) {
  if (position > 0 && out->AppendChar(u',').IsError()) return STATUS_NO_MEMORY;
  for (int i = 0; i < length; ++i)
    if (out->AppendChar(tag[i] == u'_' ? u'-' : tag[i]).IsError()) return STATUS_NO_MEMORY;
  if (position == 0) return STATUS_OK;
  // Position 1 gives 9, so q=0.9, and position 9 gives 1; from 10 on the result would be 0 or less
  // and is raised to the minimum.
  int tenths = 10 - position;
  if (tenths < ACCEPT_LANGUAGE_MIN_TENTHS) tenths = ACCEPT_LANGUAGE_MIN_TENTHS;
  uni_char q[] = u";q=0.0";
  q[5] = static_cast<uni_char>(u'0' + tenths);
  return out->Append(q);
}

}  // namespace

Status ComposeAcceptLanguage(const uni_char* languages, UniString* out) {
  UniString text;
  if (text.Set(u"").IsError()) return STATUS_NO_MEMORY;
  int position = 0;
  bool has_english = false;
  const uni_char* p = languages ? languages : u"";
  while (*p) {
    while (IsSpace(*p)) ++p;
    const uni_char* start = p;
    while (*p && *p != u',') ++p;
    const uni_char* end = p;
    if (*p == u',') ++p;
    while (end > start && IsSpace(end[-1])) --end;
    int length = static_cast<int>(end - start);
    bool usable = length > 0;
    for (int i = 0; usable && i < length; ++i) usable = IsLanguageTagChar(start[i]);
    if (!usable) continue;
    if (AppendEntry(&text, start, length, position++).IsError()) return STATUS_NO_MEMORY;
    has_english = has_english || IsEnglish(start, length);
  }
  if (!has_english && AppendEntry(&text, u"en", 2, position).IsError()) return STATUS_NO_MEMORY;
  *out = static_cast<UniString&&>(text);
  return STATUS_OK;
}
