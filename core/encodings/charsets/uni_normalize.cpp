/*
 * Rewrites UTF-16 text in one of the four Unicode normalization forms. UniNormalize joins
 * surrogate pairs into code points, and Decompose expands them recursively into a CodeBuffer,
 * which puts combining marks in canonical order as they arrive. Compose, which relies on that
 * order, then folds marks into their starters in place, and the result is encoded as UTF-16 again.
 * The generated tables are read by binary search, so their sort order is part of the contract;
 * Hangul syllables are computed instead.
 */
#include "core/encodings/charsets/uni_normalize.h"

#include <cstddef>
#include <cstring>

#include "core/base/memory/core_alloc.h"

namespace {

// Rows must be sorted by code. A part may have a row of its own, so a full expansion can take
// several lookups.
struct NormDecomposition {
  uint32_t code;
  uint32_t first;
  uint32_t second;  // 0: a one-character decomposition
  uint8_t compatibility;
};

struct NormComposition {
  uint32_t first;
  uint32_t second;
  uint32_t composite;
};

struct NormClassRange {
  uint32_t start;
  uint8_t length;
  uint8_t value;
};

#include "core/encodings/charsets/generated/uni_normalize_tables.inc"

constexpr uint32_t HANGUL_BASE = 0xAC00;
constexpr uint32_t HANGUL_LAST = 0xD7A3;
constexpr uint32_t LEAD_BASE = 0x1100;
constexpr uint32_t VOWEL_BASE = 0x1161;
constexpr uint32_t TRAIL_BASE = 0x11A7;
constexpr uint32_t VOWEL_COUNT = 21;
constexpr uint32_t TRAIL_COUNT = 28;
constexpr uint32_t SYLLABLES_PER_LEAD = VOWEL_COUNT * TRAIL_COUNT;

// Searches sorted, disjoint ranges, each covering start up to but not including start + length. A
// code in no range has class 0, which makes it a starter.
uint8_t ClassOf(uint32_t code) {
  size_t low = 0, high = sizeof NORM_CLASS_RANGES / sizeof NORM_CLASS_RANGES[0];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const NormClassRange& range = NORM_CLASS_RANGES[middle];
    if (code < range.start) {
      high = middle;
    } else if (code >= range.start + range.length) {
      low = middle + 1;
    } else {
      return range.value;
    }
  }
  return 0;
}

const NormDecomposition* FindDecomposition(uint32_t code) {
  size_t low = 0, high = sizeof NORM_DECOMPOSITIONS / sizeof NORM_DECOMPOSITIONS[0];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (NORM_DECOMPOSITIONS[middle].code < code) low = middle + 1;
    else high = middle;
  }
  const size_t count = sizeof NORM_DECOMPOSITIONS / sizeof NORM_DECOMPOSITIONS[0];
  // The search ends at the first row not below code, which is one past the table when every row is
  // smaller; the bound must be tested before the row is read.
  return low < count && NORM_DECOMPOSITIONS[low].code == code ? &NORM_DECOMPOSITIONS[low] : nullptr;
}

// Code points with their classes, growing on demand.
class CodeBuffer {
 public:
  explicit CodeBuffer(size_t capacity) noexcept { Grow(capacity); }
  ~CodeBuffer() { CoreFree(codes_); }
  CodeBuffer(const CodeBuffer&) = delete;
  CodeBuffer& operator=(const CodeBuffer&) = delete;

  bool Ok() const noexcept { return ok_; }
  size_t Size() const noexcept { return size_; }
  uint32_t* Codes() noexcept { return codes_; }
  void Truncate(size_t size) noexcept { size_ = size; }

  // In canonical order: after the last character whose class is not
  // greater, never past a starter.
  void AddOrdered(uint32_t code) noexcept {
    // After a failed growth ok_ stays false and later additions are ignored, so a caller may test
    // Ok() once at the end.
    if (!ok_ || (size_ == capacity_ && !Grow(2 * (capacity_ + 64)))) return;
    const uint8_t value = ClassOf(code);
    size_t at = size_;
    // A starter is simply appended. With U+0301 (class 230) stored and U+0323 (class 220)
    // arriving, 230 > 220 moves the new mark in front. Equal classes stop the walk, so such marks
    // keep their text order.
    if (value != 0) {
      while (at > 0) {
        const uint8_t before = ClassOf(codes_[at - 1]);
        if (before == 0 || before <= value) break;
        --at;
      }
    }
    memmove(codes_ + at + 1, codes_ + at, (size_ - at) * sizeof(uint32_t));
    codes_[at] = code;
    ++size_;
  }

 private:
  bool Grow(size_t capacity) noexcept {
    if (capacity == 0) capacity = 16;
    void* grown = CoreRealloc(codes_, capacity * sizeof(uint32_t));
    if (!grown) {
      ok_ = false;
      return false;
    }
    codes_ = static_cast<uint32_t*>(grown);
    capacity_ = capacity;
    return true;
  }

  uint32_t* codes_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool ok_ = true;
};

void Decompose(uint32_t code, bool compatibility, CodeBuffer* out) {
  if (code < 0xA0) {
    out->AddOrdered(code);
    return;
  }
  // For U+D55C, s is 10588: lead 10588 / 588 = 18 gives U+1112, vowel 4 / 28 = 0 gives U+1161, and
  // trail 10588 % 28 = 4 gives U+11AB. A remainder of 0 means the syllable has no trailing
  // consonant.
  if (code >= HANGUL_BASE && code <= HANGUL_LAST) {
    const uint32_t s = code - HANGUL_BASE;
    out->AddOrdered(LEAD_BASE + s / SYLLABLES_PER_LEAD);
    out->AddOrdered(VOWEL_BASE + (s % SYLLABLES_PER_LEAD) / TRAIL_COUNT);
    if (s % TRAIL_COUNT) out->AddOrdered(TRAIL_BASE + s % TRAIL_COUNT);
    return;
  }
  const NormDecomposition* entry = FindDecomposition(code);
  // In the canonical forms a compatibility row counts as no decomposition, and the character stays
  // whole.
  if (!entry || (entry->compatibility && !compatibility)) {
    out->AddOrdered(code);
    return;
  }
  // The first part must be expanded completely before the second, because AddOrdered depends on
  // the order of arrival.
  Decompose(entry->first, compatibility, out);
  if (entry->second) Decompose(entry->second, compatibility, out);
}

// Works in place: kept never passes i, so no code is overwritten before it has been read. The
// buffer must already be in canonical order.
void Compose(CodeBuffer* buffer) {
  uint32_t* codes = buffer->Codes();
  const size_t size = buffer->Size();
  if (size == 0) return;
  size_t starter = 0;
  bool have_starter = ClassOf(codes[0]) == 0;
  // The class of the last character kept after the starter; -1: none.
  int last_class = have_starter ? -1 : 256;
  size_t kept = 1;
  for (size_t i = 1; i < size; ++i) {
    const uint32_t code = codes[i];
    const int value = ClassOf(code);
    // A mark can join the starter only if nothing is kept between them or the last kept class is
    // lower; otherwise it is blocked.
    if (have_starter && (last_class == -1 || (last_class != 0 && last_class < value))) {
      const uint32_t composite = UniComposePair(codes[starter], code);
      if (composite) {
        // The composite replaces the starter and the mark vanishes, so last_class stays as it was.
        // U+0061 U+0323 U+0302 becomes U+1EA1 U+0302 and then U+1EAD.
        codes[starter] = composite;
        continue;
      }
    }
    if (value == 0) {
      starter = kept;
      have_starter = true;
      last_class = -1;
    } else {
      last_class = value;
    }
    codes[kept++] = code;
  }
  buffer->Truncate(kept);
}

}  // namespace

uint8_t UniCombiningClass(uni_char unit) { return ClassOf(unit); }

uint8_t UniCombiningClassPair(uni_char high, uni_char low) {
  if (high < 0xD800 || high > 0xDBFF || low < 0xDC00 || low > 0xDFFF) return 0;
  // D834 DD65 gives 0x10000 + 0xD000 + 0x165 = U+1D165.
  return ClassOf(0x10000 + ((uint32_t(high) - 0xD800) << 10) + (uint32_t(low) - 0xDC00));
}

uint32_t UniComposePair(uint32_t starter, uint32_t mark) {
  if (starter >= LEAD_BASE && starter < LEAD_BASE + 19 && mark >= VOWEL_BASE && mark < VOWEL_BASE + VOWEL_COUNT) {
    return HANGUL_BASE + ((starter - LEAD_BASE) * VOWEL_COUNT + (mark - VOWEL_BASE)) * TRAIL_COUNT;
  }
  // Only a syllable without a trailing consonant, a multiple of 28 from the base, can take one:
  // U+D558 with U+11AB gives U+D55C. TRAIL_BASE itself stands for no consonant and is excluded.
  if (starter >= HANGUL_BASE && starter <= HANGUL_LAST && (starter - HANGUL_BASE) % TRAIL_COUNT == 0 &&
      mark > TRAIL_BASE && mark < TRAIL_BASE + TRAIL_COUNT) {
    return starter + (mark - TRAIL_BASE);
  }
  if (mark < 0x300) return 0;
  // The rows must be sorted by first and then by second, as the comparison treats the pair as one
  // key.
  size_t low = 0, high = sizeof NORM_COMPOSITIONS / sizeof NORM_COMPOSITIONS[0];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const NormComposition& entry = NORM_COMPOSITIONS[middle];
    if (entry.first < starter || (entry.first == starter && entry.second < mark)) low = middle + 1;
    else high = middle;
  }
  const size_t count = sizeof NORM_COMPOSITIONS / sizeof NORM_COMPOSITIONS[0];
  if (low < count && NORM_COMPOSITIONS[low].first == starter && NORM_COMPOSITIONS[low].second == mark) {
    return NORM_COMPOSITIONS[low].composite;
  }
  return 0;
}

uni_char* UniNormalize(const uni_char* text, int length, bool compose, bool compatibility) {
  if (!text) return nullptr;
  size_t n = 0;
  if (length < 0) {
    while (text[n]) ++n;
  } else {
    n = static_cast<size_t>(length);
  }
  // Characters below U+00A0 neither decompose nor reorder, so such text is already in all four
  // forms and is only copied. Empty text takes this path too.
  bool plain = true;
  for (size_t i = 0; i < n && plain; ++i) plain = text[i] < 0xA0;
  if (plain) {
    auto* copy = static_cast<uni_char*>(CoreAlloc((n + 1) * sizeof(uni_char)));
    if (!copy) return nullptr;
    memcpy(copy, text, n * sizeof(uni_char));
    copy[n] = 0;
    return copy;
  }
  // One code per unit is only a first estimate; decomposition can need more, and the buffer then
  // grows.
  CodeBuffer codes(n);
  for (size_t i = 0; i < n && codes.Ok(); ++i) {
    const uni_char unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      Decompose(0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00), compatibility,
                &codes);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      codes.AddOrdered(0xFFFD);
    } else if (unit >= 0xE000 && unit <= 0xF7FF) {
      // Private use, where the tables chain long decompositions.
      codes.AddOrdered(unit);
    } else {
      Decompose(unit, compatibility, &codes);
    }
  }
  if (!codes.Ok()) return nullptr;
  if (compose) Compose(&codes);
  size_t units = 0;
  // Codes above U+FFFF need a surrogate pair, so the units are counted before the allocation.
  for (size_t i = 0; i < codes.Size(); ++i) units += codes.Codes()[i] > 0xFFFF ? 2 : 1;
  auto* out = static_cast<uni_char*>(CoreAlloc((units + 1) * sizeof(uni_char)));
  if (!out) return nullptr;
  uni_char* cursor = out;
  for (size_t i = 0; i < codes.Size(); ++i) {
    const uint32_t code = codes.Codes()[i];
    if (code > 0xFFFF) {
      *cursor++ = static_cast<uni_char>(0xD800 + ((code - 0x10000) >> 10));
      *cursor++ = static_cast<uni_char>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      *cursor++ = static_cast<uni_char>(code);
    }
  }
  *cursor = 0;
  return out;
}
