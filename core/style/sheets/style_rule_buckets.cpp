/*
 * Files a sheet's style rules under hashed keys and answers which of them an element could match.
 * Build numbers the rules in one walk and lays out one entry per selector in a single array, cut
 * into buckets by starts_. Candidates then gathers the universal bucket and the buckets of the
 * element's type, id and class words into the marks_ bitmap, and reads the numbers back in order.
 * The answer may hold rules that do not match, so the caller still has to match each one. Numbers
 * and rule pointers hold only until the rules or their selectors change; then Clear and a new
 * Build are due.
 */
#include "core/style/sheets/style_rule_buckets.h"

#include "core/base/memory/core_alloc.h"
#include "core/style/selectors/style_compound_selector.h"
#include "core/style/selectors/style_selector.h"
#include "core/style/selectors/style_selector_condition.h"
#include "core/style/sheets/css_rule.h"

namespace {

using Condition = StyleSelectorCondition;

// The HTML element types the sheet's type index has pairs for.
constexpr int32_t FIRST_HTML_TYPE = 256;
constexpr int32_t LAST_HTML_TYPE = 364;

// Hashed ahead of the key itself, so that an id and a class of the same name start from different
// states.
enum : uint32_t { KEY_ID = 1, KEY_CLASS = 2, KEY_TYPE = 3 };

bool IsHtmlType(int32_t type) noexcept { return type >= FIRST_HTML_TYPE && type <= LAST_HTML_TYPE; }

bool IsBlank(uni_char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The unsigned product wraps modulo 2^32, and each step depends on the one before, so the order of
// the units counts.
uint32_t Mix(uint32_t hash, uint32_t unit) noexcept { return (hash ^ unit) * 16777619u; }

// Folded as the quirks-mode comparisons fold, so that a name matched
// without regard to case lands in the same bucket.
uint32_t NameHash(uint32_t kind, const uni_char* text, int32_t length) noexcept {
  uint32_t hash = Mix(2166136261u, kind);
  for (int32_t i = 0; i < length; ++i) {
    const uni_char c = text[i];
    hash = Mix(hash, c >= 'A' && c <= 'Z' ? static_cast<uint32_t>(c + 32) : c);
  }
  return hash;
}

int32_t Length(const uni_char* text) noexcept {
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

uint32_t TypeHash(int32_t type) noexcept {
  return Mix(Mix(2166136261u, KEY_TYPE), static_cast<uint32_t>(type));
}

// What the subject needs that an element can be looked up by: an id,
// else a class, else an HTML type; false for none.
bool SubjectKey(const StyleSelector* selector, uint32_t* hash, int32_t* type) noexcept {
  // A selector without a subject is reported as any element with no key, which files it in the
  // universal list.
  const StyleCompoundSelector* subject = selector->Subject();
  *type = subject ? subject->Type() : StyleCompoundSelector::ANY_ELEMENT;
  if (!subject) return false;
  const Condition* by_class = nullptr;
  for (const Condition* c = subject->FirstCondition(); c;
       c = StyleCompoundSelector::NextCondition(c)) {
    // A negated condition says what the element must not have; filing under it would hide the rule
    // from just the elements it matches.
    if (c->IsNegated() || !c->String() || !c->String()[0]) continue;
    if (c->Kind() == Condition::ID) {
      *hash = NameHash(KEY_ID, c->String(), Length(c->String()));
      // An id ends the search even when a class was met first: .a#b is filed under b.
      return true;
    }
    if (c->Kind() == Condition::CLASS && !by_class) by_class = c;
  }
  if (by_class) {
    *hash = NameHash(KEY_CLASS, by_class->String(), Length(by_class->String()));
    return true;
  }
  // A type outside the HTML range cannot be a key, as Candidates looks up the type bucket for HTML
  // types alone.
  if (!IsHtmlType(*type)) return false;
  *hash = TypeHash(*type);
  return true;
}

// The style rules in the order the rule iterator meets them.
template <typename Visit>
void ForEachStyleRule(CssRule* first, Visit visit) noexcept {
  for (CssRule* rule = first; rule; rule = rule->NextRule()) {
    if (rule->GetKind() == CSS_RULE_MEDIA) {
      for (CssRule* child = static_cast<CssMediaRule*>(rule)->FirstChild(); child;
           child = child->NextRule()) {
        if (child->GetKind() == CSS_RULE_STYLE) visit(static_cast<CssStyleRule*>(child));
      }
    } else if (rule->GetKind() == CSS_RULE_STYLE) {
      visit(static_cast<CssStyleRule*>(rule));
    }
  }
}

template <typename T>
T* AllocateArray(int32_t count) noexcept {
  return static_cast<T*>(CoreAlloc(sizeof(T) * static_cast<size_t>(count > 0 ? count : 1)));
}

}  // namespace

StyleRuleBuckets::~StyleRuleBuckets() { Clear(); }

void StyleRuleBuckets::Clear() noexcept {
  CoreFree(rules_);
  CoreFree(starts_);
  CoreFree(entries_);
  CoreFree(marks_);
  marks_ = nullptr;
  rules_ = nullptr;
  starts_ = nullptr;
  entries_ = nullptr;
  built_ = false;
  rule_count_ = 0;
  bucket_count_ = 0;
}

// Walks the rules twice, once to size the arrays and count, once to fill, so the rules must not
// change during the call.
Status StyleRuleBuckets::Build(CssRule* first) noexcept {
  Clear();
  int32_t rules = 0;
  int32_t selectors = 0;
  ForEachStyleRule(first, [&](CssStyleRule* rule) {
    ++rules;
    for (const StyleSelector* s = rule->FirstSelector(); s; s = CssStyleRule::NextSelector(s))
      ++selectors;
  });
  // A power of two, because BucketOf masks with the count less one: 20 selectors give 32 buckets.
  int32_t buckets = 8;
  while (buckets < selectors && buckets < (1 << 24)) buckets *= 2;
  rules_ = AllocateArray<CssStyleRule*>(rules);
  // One start for each hashed bucket, one for the universal list and one for the end of that list.
  starts_ = AllocateArray<int32_t>(buckets + 2);
  entries_ = AllocateArray<Entry>(selectors);
  const int32_t words = rules / 64 + 1;
  marks_ = AllocateArray<uint64_t>(words);
  if (!rules_ || !starts_ || !entries_ || !marks_) {
    Clear();
    return STATUS_NO_MEMORY;
  }
  // Set before bucket_of is called, since BucketOf reads it for the mask.
  bucket_count_ = buckets;
  const int32_t universal = buckets;
  auto bucket_of = [&](const StyleSelector* s, int32_t* type) {
    uint32_t hash = 0;
    return SubjectKey(s, &hash, type) ? BucketOf(hash) : universal;
  };
  // Counted, made starts, then filled in walk order so that each bucket
  // lists its rules ascending.
  for (int32_t b = 0; b <= buckets + 1; ++b) starts_[b] = 0;
  ForEachStyleRule(first, [&](CssStyleRule* rule) {
    for (const StyleSelector* s = rule->FirstSelector(); s; s = CssStyleRule::NextSelector(s)) {
      int32_t type = 0;
      ++starts_[bucket_of(s, &type)];
    }
  });
  int32_t sum = 0;
  // Turns counts into first positions: counts 2, 0, 3 become starts 0, 2, 2, and the slot after
  // them becomes 5.
  for (int32_t b = 0; b <= buckets + 1; ++b) {
    const int32_t n = starts_[b];
    starts_[b] = sum;
    sum += n;
  }
  int32_t order = 0;
  ForEachStyleRule(first, [&](CssStyleRule* rule) {
    rule->SetMatchOrder(order);
    rules_[order] = rule;
    for (const StyleSelector* s = rule->FirstSelector(); s; s = CssStyleRule::NextSelector(s)) {
      int32_t type = 0;
      const int32_t b = bucket_of(s, &type);
      // The start serves as the write cursor, so after the walk it stands where the next bucket
      // begins.
      entries_[starts_[b]++] = Entry{order, type};
    }
    ++order;
  });
  // Each start has moved on to the next bucket's.
  for (int32_t b = buckets; b >= 0; --b) starts_[b + 1] = starts_[b];
  starts_[0] = 0;
  for (int32_t w = 0; w < words; ++w) marks_[w] = 0;
  rule_count_ = rules;
  built_ = true;
  return STATUS_OK;
}

void StyleRuleBuckets::Gather(int32_t bucket, int32_t type, int32_t low,
                              int32_t high) const noexcept {
  for (int32_t i = starts_[bucket]; i < starts_[bucket + 1]; ++i) {
    const Entry& entry = entries_[i];
    if (entry.order < low) continue;
    // Entries ascend by rule number within a bucket, so nothing after this one can be in range.
    if (entry.order > high) break;
    // Only a different HTML type rules an entry out here; any other type is left for the full
    // match to decide.
    if (entry.type != type && IsHtmlType(entry.type)) continue;
    // Rule 70 is bit 6 of word 1. A rule reached through several selectors or buckets sets the
    // same bit again.
    marks_[entry.order >> 6] |= uint64_t{1} << (entry.order & 63);
  }
}

bool StyleRuleBuckets::Candidates(int32_t type, const uni_char* id, const uni_char* classes,
                                  int32_t low, int32_t high, int32_t* out, int32_t capacity,
                                  int32_t* count) const noexcept {
  *count = 0;
  // False here, as on overflow, tells the caller to walk the rules itself, not that nothing
  // matches.
  if (!built_ || low < 0 || high >= rule_count_ || low > high) return false;
  Gather(bucket_count_, type, low, high);
  if (IsHtmlType(type)) Gather(BucketOf(TypeHash(type)), type, low, high);
  if (id && id[0]) Gather(BucketOf(NameHash(KEY_ID, id, Length(id))), type, low, high);
  // Split as the class-list cache splits.
  for (const uni_char* p = classes; p && *p;) {
    while (*p && IsBlank(*p)) ++p;
    const uni_char* word = p;
    while (*p && !IsBlank(*p)) ++p;
    // Trailing blanks leave an empty word, which must not be hashed.
    if (p == word) break;
    Gather(BucketOf(NameHash(KEY_CLASS, word, static_cast<int32_t>(p - word))), type, low, high);
  }
  // The marks give the rules ascending and each once; every word read is
  // left clear for the next element.
  bool fits = true;
  // Runs to the last word even after an overflow, or bits left behind would show up in the next
  // element's lookup.
  for (int32_t w = low >> 6; w <= high >> 6; ++w) {
    uint64_t bits = marks_[w];
    marks_[w] = 0;
    while (bits && fits) {
      if (*count == capacity) {
        fits = false;
        break;
      }
      out[(*count)++] = (w << 6) + __builtin_ctzll(bits);
      // Drops the lowest set bit, the one just written out.
      bits &= bits - 1;
    }
  }
  return fits;
}
