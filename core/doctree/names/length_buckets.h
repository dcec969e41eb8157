// The layout of the constant name tables: rows ordered by name length, and
// for each length n the first row of that length at buckets[n] (the rows of
// length n end at buckets[n + 1]); a name longer than the longest fails at
// once.
#pragma once

#include <cstddef>
#include <cstdint>

// The first position of the length's rows for which match(position) holds,
// or -1.
template <typename Bucket, typename Match>
int32_t FindInLengthBucket(const Bucket* buckets, size_t longest, size_t length, Match match) noexcept {
  if (length > longest) return -1;
  for (Bucket i = buckets[length]; i < buckets[length + 1]; ++i) {
    if (match(i)) return static_cast<int32_t>(i);
  }
  return -1;
}

template <typename Row, typename Bucket>
struct LengthBucketTable {
  const Row* rows;
  const Bucket* buckets;  // longest + 2 entries
  uint16_t count;
  uint8_t longest;

  // The row of the length whose name equal(name) accepts, or null.
  template <typename Equal>
  const Row* Find(size_t length, Equal equal) const noexcept {
    const int32_t at = FindInLengthBucket(buckets, longest, length, [&](Bucket i) { return equal(rows[i].name); });
    return at < 0 ? nullptr : &rows[at];
  }
};
