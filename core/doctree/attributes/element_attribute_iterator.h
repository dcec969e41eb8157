// Walks the attributes of an element that markup shows: every slot that is
// neither empty nor private, in slot order.
#pragma once

#include <cstdint>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;

class ElementAttributeIterator {
 public:
  struct Attribute {
    const uni_char* name = nullptr;
    // Never null: the empty text when the value has none.
    const uni_char* text = nullptr;
    int32_t namespace_index = 0;
    bool specified = false;
    bool id = false;
  };
  struct RawAttribute {
    int32_t code = 0;
    int32_t namespace_index = 0;
    uintptr_t value = 0;
    uint32_t kind = 0;
  };

  ElementAttributeIterator() noexcept = default;
  ElementAttributeIterator(const ElementAttributeIterator&) = delete;
  ElementAttributeIterator& operator=(const ElementAttributeIterator&) = delete;

  void Init(const MarkupNode* element) noexcept;
  int32_t Count() const noexcept;
  // False at the end. The texts stay valid until the next call.
  bool Advance(Attribute* out) noexcept;
  bool AdvanceRaw(RawAttribute* out) noexcept;
  // The next namespace declaration (xmlns and xmlns:prefix) only: its
  // prefix (empty for the default one), its URI (empty when it undeclares)
  // and, when asked, its namespace index. False when none is left.
  bool Next(const uni_char** prefix, const uni_char** uri, int32_t* namespace_index) noexcept;

 private:
  // The next shown slot from the position on, or -1.
  int32_t NextShown() noexcept;

  TextBuffer buffer_;
  const MarkupNode* element_ = nullptr;
  int32_t position_ = 0;
};
