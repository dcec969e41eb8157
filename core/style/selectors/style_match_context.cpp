/*
 * Tests whether a class attribute holds a given word, splitting the text only as far as a test
 * needs and keeping the words found for later tests. Contains() gets the element's entry from
 * EntryFor(), looks through its stored words, then goes on from the entry's scan position. Entries
 * point into the class text, so it must stay in place and unchanged while they are used.
 */
#include "core/style/selectors/style_match_context.h"

namespace {

bool IsBlank(uni_char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

uni_char Fold(uni_char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<uni_char>(c + 32) : c;
}

bool WordIs(const uni_char* word, int32_t length, const uni_char* name,
            bool case_sensitive) noexcept {
  int32_t i = 0;
  for (; i < length && name[i]; ++i) {
    if (case_sensitive ? word[i] != name[i] : Fold(word[i]) != Fold(name[i])) return false;
  }
  // Both must end together: the word "ab" does not equal the name "abc", nor the reverse.
  return i == length && name[i] == 0;
}

}  // namespace

bool StyleClassListCache::FindNextWord(const uni_char** scan, const uni_char** start,
                                       int32_t* length) noexcept {
  const uni_char* p = *scan;
  while (*p && IsBlank(*p)) ++p;
  if (!*p) {
    *scan = p;
    return false;
  }
  const uni_char* end = p;
  while (*end && !IsBlank(*end)) ++end;
  *start = p;
  *length = static_cast<int32_t>(end - p);
  *scan = end;
  return true;
}

StyleClassListCache::Entry* StyleClassListCache::EntryFor(const MarkupNode* element,
                                                          const uni_char* text) noexcept {
  for (int32_t i = 0; i < used_; ++i) {
    // The text is compared by address, not by content.
    if (entries_[i].element == element && entries_[i].text == text) return &entries_[i];
  }
  Entry& spare = entries_[ELEMENTS];
  if (used_ == ELEMENTS && spare.element == element && spare.text == text) return &spare;
  // The sixth element takes the spare entry and a seventh overwrites it, so the sixth is split
  // afresh if it comes back.
  Entry* entry = used_ < ELEMENTS ? &entries_[used_++] : &spare;
  const uni_char* start = text;
  while (*start && IsBlank(*start)) ++start;
  *entry = {element, text, start, 0, {}, {}};
  return entry;
}

bool StyleClassListCache::Contains(const MarkupNode* element, const uni_char* text,
                                   const uni_char* name, bool case_sensitive) noexcept {
  if (!text || !name || !*name) return false;
  Entry* entry = EntryFor(element, text);
  for (int32_t i = 0; i < entry->found; ++i) {
    if (WordIs(entry->start[i], entry->length[i], name, case_sensitive)) return true;
  }
  const uni_char* start = nullptr;
  int32_t length = 0;
  // The count is tested first: FindNextWord() moves scan, and a sixth word would be passed over
  // with no place to store it.
  while (entry->found < WORDS && FindNextWord(&entry->scan, &start, &length)) {
    entry->start[entry->found] = start;
    entry->length[entry->found] = length;
    ++entry->found;
    if (WordIs(start, length, name, case_sensitive)) return true;
  }
  // Words after the fifth are found again on every test.
  for (const uni_char* scan = entry->scan; FindNextWord(&scan, &start, &length);) {
    if (WordIs(start, length, name, case_sensitive)) return true;
  }
  return false;
}
