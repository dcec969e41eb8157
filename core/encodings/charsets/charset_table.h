// One table of the table store held by a converter: acquired by Init,
// released with the converter.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/base/records/packed_table_index.h"
#include "core/base/strings/uni_char.h"

class CharsetTable {
 public:
  CharsetTable() noexcept = default;
  CharsetTable(const CharsetTable&) = delete;
  CharsetTable& operator=(const CharsetTable&) = delete;
  ~CharsetTable() { Release(); }

  // False when the store is null or has no such table.
  bool Acquire(PackedTableIndex* store, const char* name) noexcept {
    Release();
    if (!store) return false;
    data_ = store->AcquireTable(name, &length_);
    store_ = data_ ? store : nullptr;
    if (!data_) length_ = 0;
    return data_ != nullptr;
  }
  void Release() noexcept {
    if (store_) store_->ReleaseTable(data_);
    store_ = nullptr;
    data_ = nullptr;
    length_ = 0;
  }

  bool Has() const noexcept { return data_ != nullptr; }
  // Number of 16-bit values.
  uint32_t Units() const noexcept { return length_ / 2; }
  uint32_t Length() const noexcept { return length_; }
  // The 16-bit value at index < Units().
  uni_char At(uint32_t index) const noexcept {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The table's own byte order: one load, not two.
    uint16_t value;
    std::memcpy(&value, data_ + 2 * index, sizeof value);
    return static_cast<uni_char>(value);
#else
    return static_cast<uni_char>(data_[2 * index] | (data_[2 * index + 1] << 8));
#endif
  }
  // The value, or 0xFFFD beyond the table.
  uni_char Lookup(uint32_t index) const noexcept { return index < Units() ? At(index) : 0xFFFD; }
  // Of a table of {value, code} pairs sorted by value: the code, 0 for none.
  uint16_t FindPair(uint16_t value) const noexcept {
    uint32_t low = 0;
    uint32_t high = length_ / 4;
    while (low < high) {
      uint32_t middle = low + (high - low) / 2;
      uint16_t at = At(2 * middle);
      if (at == value) return At(2 * middle + 1);
      if (at < value) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return 0;
  }

 private:
  PackedTableIndex* store_ = nullptr;
  const uint8_t* data_ = nullptr;
  uint32_t length_ = 0;
};

// The code of a unit from a direct table starting at start, else from a
// sparse table of {value, code} pairs; 0 for none.
inline uint16_t FindCode(const CharsetTable& direct, uni_char start, const CharsetTable& sparse,
                         uni_char unit) noexcept {
  if (unit >= start && static_cast<uint32_t>(unit - start) < direct.Units()) return direct.At(unit - start);
  return sparse.FindPair(unit);
}
