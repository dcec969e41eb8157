/*
 * Keeps face records in one array in which a face's number is its index plus the first record's
 * number, so a lookup by number is a subtraction; Fill replaces the array whole and Append grows
 * it.
 */
#include "core/style/fonts/font_face_list.h"

#include <limits>

Status FontFaceList::Fill(FontManager* database) {
  Clear();
  if (database == nullptr) return STATUS_ERROR;
  RETURN_IF_ERROR(database->Init());
  const int32_t count = database->GetFontCount();
  if (count <= 0) return STATUS_OK;
  Own<FontInfo[]> records = MakeOwnArray<FontInfo>(static_cast<size_t>(count));
  if (!records) return STATUS_NO_MEMORY;
  // Records are read into a local array, so a failure halfway leaves the list as Clear() made it:
  // empty.
  for (int32_t i = 0; i < count; ++i) RETURN_IF_ERROR(database->GetFontInfo(i, &records[i]));
  records_ = std::move(records);
  count_ = capacity_ = count;
  first_number_ = records_[0].font_number;
  return STATUS_OK;
}

Status FontFaceList::Append(const FontInfo& record) {
  if (count_ == std::numeric_limits<int32_t>::max()) return STATUS_NO_MEMORY;
  if (count_ == capacity_) {
    // Capacity goes 8, 16, 32 and so on, or from 200 after a Fill to 400. Growing moves the
    // records, which ends pointers taken from GetAt.
    const int32_t capacity = capacity_ < 8 ? 8
                                           : (capacity_ > std::numeric_limits<int32_t>::max() / 2
                                                  ? std::numeric_limits<int32_t>::max()
                                                  : capacity_ * 2);
    Own<FontInfo[]> grown = MakeOwnArray<FontInfo>(static_cast<size_t>(capacity));
    if (!grown) return STATUS_NO_MEMORY;
    for (int32_t i = 0; i < count_; ++i) grown[i] = records_[i];
    records_ = std::move(grown);
    capacity_ = capacity;
  }
  records_[count_++] = record;
  first_number_ = records_[0].font_number;
  return STATUS_OK;
}

void FontFaceList::Clear() noexcept {
  records_.reset();
  count_ = capacity_ = first_number_ = 0;
}

const FontInfo* FontFaceList::GetAt(int32_t index) const noexcept {
  return index >= 0 && index < count_ ? &records_[index] : nullptr;
}

const FontInfo* FontFaceList::GetByNumber(int32_t number) const noexcept {
  // Subtracts in 64 bits so that no number can overflow. With first number 200 and three records,
  // 202 is index 2 and 203 gives null.
  const int64_t index = int64_t{number} - first_number_;
  return index >= 0 && index < count_ ? &records_[index] : nullptr;
}

bool FontFaceList::HasWeight(const FontInfo& record, int32_t weight) noexcept {
  return weight >= 1 && weight <= 9 && (record.weights & (1u << weight)) != 0;
}

bool FontFaceList::HasBlock(const FontInfo& record, int32_t block) noexcept {
  // Block 59 is bit 27 of ranges[1].
  return block >= 0 && block < 128 && (record.ranges[block / 32] & (1u << (block % 32))) != 0;
}
