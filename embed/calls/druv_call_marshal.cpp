// DruvCallByTable: the one body behind every DRUV_ call function.
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_char.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_call_table.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls.h"
#include "embed/druv_numbers.h"

namespace {

// A copy from the core allocator of size bytes, or null.
void* CopyBlock(const void* source, size_t size) {
  void* block = CoreAlloc(size == 0 ? 1 : size);
  if (block && size) std::memcpy(block, source, size);
  return block;
}

size_t Text16Length(const uni_char* text) {
  size_t length = 0;
  while (text[length]) ++length;
  return length;
}

// The three texts and their pointers in one block, so the dispatcher frees
// them with the record's other copies.
void* CopyCookieTexts(const DruvCookieTexts* cookie) {
  size_t lengths[DruvCookieTexts::TEXT_COUNT] = {};
  size_t size = sizeof(DruvCookieTexts);
  for (int i = 0; i < DruvCookieTexts::TEXT_COUNT; ++i) {
    if (!cookie->texts[i]) continue;
    lengths[i] = std::strlen(cookie->texts[i]) + 1;
    size += lengths[i];
  }
  auto* block = static_cast<char*>(CoreAlloc(size));
  if (!block) return nullptr;
  auto* copy = reinterpret_cast<DruvCookieTexts*>(block);
  *copy = DruvCookieTexts();
  char* text = block + sizeof(DruvCookieTexts);
  for (int i = 0; i < DruvCookieTexts::TEXT_COUNT; ++i) {
    if (!cookie->texts[i]) continue;
    std::memcpy(text, cookie->texts[i], lengths[i]);
    copy->texts[i] = text;
    text += lengths[i];
  }
  return block;
}

// The copy an argument of the kind needs in marshalled mode; *copied says
// whether the kind copies at all. Null with *copied set: out of memory.
void* CopyArgument(char kind, uintptr_t word, uintptr_t next, bool* copied) {
  *copied = false;
  if (word == 0) return nullptr;  // a null stays null: no block
  const void* source = reinterpret_cast<const void*>(word);
  switch (kind) {
    case druv_kind::TEXT8_COPY:
      *copied = true;
      return CopyBlock(source, std::strlen(static_cast<const char*>(source)) + 1);
    case druv_kind::TEXT16_COPY:
      *copied = true;
      return CopyBlock(source,
                       (Text16Length(static_cast<const uni_char*>(source)) + 1) * sizeof(uni_char));
    case druv_kind::RECT_COPY:
      *copied = true;
      return CopyBlock(source, sizeof(DruvRect));
    case druv_kind::BYTES_COPY:
      *copied = true;
      return CopyBlock(source, static_cast<size_t>(next));
    case druv_kind::SEARCH_COPY:
      *copied = true;
      return CopyBlock(source, sizeof(DruvSearchRequest));
    case druv_kind::COOKIE_COPY:
      *copied = true;
      return CopyCookieTexts(static_cast<const DruvCookieTexts*>(source));
    case druv_kind::COLOUR_BYTES_COPY:
      *copied = true;
      return CopyBlock(source, 4);
    default:
      return nullptr;
  }
}

void ReleaseCopies(DruvCallArguments* arguments) {
  for (uint32_t i = 0; i < arguments->count; ++i) {
    if (arguments->copies & (1u << i)) CoreFree(reinterpret_cast<void*>(arguments->words[i]));
  }
  arguments->copies = 0;
}

}  // namespace

int32_t DruvCallByTable(uint32_t type, const uintptr_t* words, int count) {
  const DruvCallRow& row = DruvCallRowOf(type);
  const int arguments_in_row = row.ArgumentCount();
  // The reserved place of type 237 does nothing.
  if (type == DRUV_CALL_RESERVED_237) return 0;
  if (row.mode == DruvRowMode::NONE || count != arguments_in_row ||
      row.WordCount() > DruvCallRecord::ARGUMENT_COUNT) {
    return 1;
  }
  // Read once: a length the host changes under us must not change the copy.
  for (int i = 0; i < count; ++i) {
    if (row.kinds[i] == druv_kind::BYTES_COPY &&
        (i + 1 >= count || static_cast<intptr_t>(words[i + 1]) < 0)) {
      return -3;
    }
  }
  const bool direct = row.mode == DruvRowMode::DIRECT || DruvCallRunsDirectly(type);
  DruvCallArguments arguments;
  int in_out_word[DruvCallRecord::ARGUMENT_COUNT];
  for (int i = 0; i < count; ++i) {
    const char kind = row.kinds[i];
    in_out_word[i] = -1;
    if (kind == druv_kind::PACKED_COLOUR) {
      const uint32_t colour = static_cast<uint32_t>(words[i]);
      for (int b = 0; b < 4; ++b) arguments.words[arguments.count++] = (colour >> (8 * b)) & 0xFF;
      continue;
    }
    if (kind == druv_kind::IN_OUT) {
      const auto* value = reinterpret_cast<const intptr_t*>(words[i]);
      in_out_word[i] = static_cast<int>(arguments.count);
      arguments.words[arguments.count++] = value ? static_cast<uintptr_t>(*value) : 0;
      continue;
    }
    if (!direct) {
      bool copied = false;
      void* copy = CopyArgument(kind, words[i], i + 1 < count ? words[i + 1] : 0, &copied);
      if (copied) {
        if (!copy) {
          ReleaseCopies(&arguments);
          return row.copy_failure;
        }
        arguments.copies |= 1u << arguments.count;
        arguments.words[arguments.count++] = reinterpret_cast<uintptr_t>(copy);
        continue;
      }
    }
    arguments.words[arguments.count++] = words[i];
  }
  DruvCallMode mode = DruvCallMode::ASYNC;
  if (row.mode == DruvRowMode::SYNC || row.mode == DruvRowMode::DIRECT) mode = DruvCallMode::SYNC;
  if (row.mode == DruvRowMode::SYNC_KEEP) mode = DruvCallMode::SYNC_KEEP;
  int32_t result;
  if (row.mode == DruvRowMode::DIRECT) {
    result = DruvRunDirectly(type, &arguments);
  } else {
    result = DruvMakeCall(type, &arguments, mode, row.record_failure);
    if (!direct && row.folded && result != -2) result = result != 0 ? 1 : 0;
  }
  if (mode == DruvCallMode::SYNC_KEEP || row.mode == DruvRowMode::DIRECT) {
    for (int i = 0; i < count; ++i) {
      if (in_out_word[i] < 0 || !words[i]) continue;
      *reinterpret_cast<intptr_t*>(words[i]) = static_cast<intptr_t>(arguments.words[in_out_word[i]]);
    }
  }
  return result;
}
