/*
 * Keeps one installed set of scratch buffers behind a global pointer and lets free functions write
 * into it without allocating. Each call that fills a text overwrites what the previous user left
 * there. Without an installed set the functions answer null or do nothing.
 */
#include "core/base/memory/scratch_buffers.h"

#include <cstring>

#include "core/base/records/byte_array.h"
#include "core/base/strings/uni_cstring.h"

namespace {
CoreScratchBuffers* g_shared_scratch = nullptr;
}  // namespace

CoreScratchBuffers::~CoreScratchBuffers() {
  // Only the installed object clears the pointer; destroying another one leaves the shared set in
  // place.
  if (g_shared_scratch == this) g_shared_scratch = nullptr;
}

// Covers the fixed arrays only; the pooled text buffers are not touched.
void CoreScratchBuffers::Wipe() noexcept {
  WipeBytes(bytes_, sizeof bytes_);
  WipeBytes(text_, sizeof text_);
  WipeBytes(large_text_, sizeof large_text_);
  WipeBytes(ints_, sizeof ints_);
  WipeBytes(key_bytes_, sizeof key_bytes_);
}

void CoreScratchBuffers::Destroy() noexcept { text_buffers_.Free(); }

void CoreScratchBuffers::SetShared(CoreScratchBuffers* scratch) noexcept { g_shared_scratch = scratch; }

CoreScratchBuffers* CoreScratchBuffers::Shared() noexcept { return g_shared_scratch; }

uni_char* CoreNumberTextBuffer() noexcept { return g_shared_scratch ? g_shared_scratch->Text() : nullptr; }

uni_char* CoreScratchText() noexcept { return g_shared_scratch ? g_shared_scratch->LargeText() : nullptr; }

uni_char* WidenToSharedBuffer(const char* text, int length) noexcept {
  if (!g_shared_scratch) return nullptr;
  uni_char* buffer = g_shared_scratch->Text();
  WidenToBuffer(text, length, buffer, CoreScratchBuffers::TEXT_UNITS + 1);
  return buffer;
}

uni_char* UniCopyToSharedBuffer(const uni_char* text, int length) noexcept {
  if (!g_shared_scratch) return nullptr;
  uni_char* buffer = g_shared_scratch->LargeText();
  // One unit is kept back for the terminator. The count stops at the first of this limit, length
  // and a zero unit, so "ab" with length 5 copies 2 units; a null text gives an empty one.
  size_t limit = CoreScratchBuffers::LARGE_TEXT_UNITS - 1;
  size_t count = 0;
  while (text && count < limit && (length < 0 || count < static_cast<size_t>(length)) && text[count]) ++count;
  // memmove, because the source may itself lie in the large shared text.
  if (count) memmove(buffer, text, count * sizeof(uni_char));
  buffer[count] = 0;
  return buffer;
}

TextBuffer* BorrowTextBuffer() noexcept {
  return g_shared_scratch ? g_shared_scratch->TextBuffers().Borrow() : nullptr;
}

void ReturnTextBuffer(TextBuffer* buffer) noexcept {
  if (g_shared_scratch && buffer) g_shared_scratch->TextBuffers().Return(buffer);
}
