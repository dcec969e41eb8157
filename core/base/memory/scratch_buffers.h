// CoreScratchBuffers: the core's shared scratch storage, owned by the
// utilities module and used by one operation at a time on the core thread.
// Nothing in it survives the operation that wrote it; a caller that put a
// secret there wipes it. The module installs its object as the shared one,
// which the free functions below use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_char.h"

class CoreScratchBuffers {
 public:
  // Each byte buffer holds at most 8191 bytes and a terminating zero.
  static constexpr size_t BYTE_BUFFER_SIZE = 8192;
  static constexpr int BYTE_BUFFER_COUNT = 2;
  // The shared 16-bit text: 4096 characters and a terminator (8192 bytes of
  // text also fit).
  static constexpr int TEXT_UNITS = 4096;
  static constexpr int LARGE_TEXT_UNITS = 8192;
  static constexpr int INT_COUNT = 2048;
  static constexpr size_t KEY_BYTES = 32;

  CoreScratchBuffers() noexcept = default;
  CoreScratchBuffers(const CoreScratchBuffers&) = delete;
  CoreScratchBuffers& operator=(const CoreScratchBuffers&) = delete;
  ~CoreScratchBuffers();

  // which is 0 or 1.
  char* ByteBuffer(int which) noexcept { return bytes_[which & 1]; }
  uni_char* Text() noexcept { return text_; }
  // At least 8192 units.
  uni_char* LargeText() noexcept { return large_text_; }
  int32_t* Ints() noexcept { return ints_; }
  // Derived keys and IVs; its start is also the empty HMAC key.
  unsigned char* KeyBytes() noexcept { return key_bytes_; }
  TextBufferPool& TextBuffers() noexcept { return text_buffers_; }

  // Clears every buffer in a way the compiler may not drop.
  void Wipe() noexcept;
  // Frees the pooled text buffers' storage (module destruction).
  void Destroy() noexcept;

  static void SetShared(CoreScratchBuffers* scratch) noexcept;
  static CoreScratchBuffers* Shared() noexcept;

 private:
  char bytes_[BYTE_BUFFER_COUNT][BYTE_BUFFER_SIZE] = {};
  uni_char text_[TEXT_UNITS + 1] = {};
  uni_char large_text_[LARGE_TEXT_UNITS] = {};
  int32_t ints_[INT_COUNT] = {};
  unsigned char key_bytes_[KEY_BYTES] = {};
  TextBufferPool text_buffers_;
};

// The shared 16-bit texts by the names their users know them by: the
// 4096-character one (small-number texts, task descriptions, widened texts)
// and the large one of at least 8192 units. Null when no scratch buffers are
// installed.
uni_char* CoreNumberTextBuffer() noexcept;
uni_char* CoreScratchText() noexcept;

// The text (length bytes, -1: to the terminator) widened into the shared
// 16-bit text, cut to 4096 characters and terminated; valid until the next
// user. Null when no scratch buffers are installed.
uni_char* WidenToSharedBuffer(const char* text, int length) noexcept;
// The text copied into the large shared text, cut to 8191 units and
// terminated. Null when no scratch buffers are installed.
uni_char* UniCopyToSharedBuffer(const uni_char* text, int length = -1) noexcept;

// The shared pool's buffers; null when no scratch buffers are installed.
TextBuffer* BorrowTextBuffer() noexcept;
void ReturnTextBuffer(TextBuffer* buffer) noexcept;
