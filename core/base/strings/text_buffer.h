// TextBuffer: a growable UTF-16 text that serialisers, text-content readers and
// joiners write into. Its storage grows in multiples of 16 characters, by at
// least half again on an append (or by doubling once asked) so that a long run
// of appends copies little; the storage pointer stays null until the first append,
// and even an empty append gives storage. Appends answer STATUS_OK or
// STATUS_NO_MEMORY (the text then unchanged) and have OrRaise twins that raise
// it.
//
// Length is measured to the terminator, so text a caller wrote into the
// storage itself counts: the buffer keeps its count and measures again only
// after handing out writable storage. Cached-length mode never measures; a
// caller that writes into the storage then tells the length by SetLength.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class TextBuffer {
 public:
  static constexpr int GROWTH_UNITS = 16;

  TextBuffer() noexcept = default;
  ~TextBuffer() { Free(); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Empty, without storage, both modes off.
  void Init() noexcept;
  // Room for n characters and a terminator in all.
  Status Reserve(int n);
  void ReserveOrRaise(int n);

  // At most n characters (-1: all), stopping early at a terminator in the
  // text. The text may lie in the buffer itself.
  Status Append(const uni_char* text, int n = -1);
  void AppendOrRaise(const uni_char* text, int n = -1);
  // 8-bit text, each byte widened.
  Status AppendNarrow(const char* text, int n = -1);
  void AppendNarrowOrRaise(const char* text, int n = -1);
  Status AppendChar(uni_char c);
  void AppendCharOrRaise(uni_char c);
  // Its decimal digits.
  Status AppendUnsigned(uint32_t value);
  void AppendUnsignedOrRaise(uint32_t value);

  // Empties the text and keeps the storage.
  void Clear() noexcept;
  int Length() const noexcept;
  void Free() noexcept;

  // Each answers the mode it replaces. Turning cached length on measures the
  // current text once.
  bool SetDoublingGrowth(bool on) noexcept;
  bool SetCachedLength(bool on) noexcept;
  // After writing into the storage directly: the text is n characters long
  // (cut to the capacity) and is terminated there.
  void SetLength(int n) noexcept;

  uni_char* Storage() noexcept {
    if (!cached_length_) measured_ = false;
    return storage_;
  }
  const uni_char* Storage() const noexcept { return storage_; }
  // Never null.
  const uni_char* CStr() const noexcept { return storage_ ? storage_ : u""; }
  // Units of storage, terminator included.
  int Capacity() const noexcept { return capacity_; }

 private:
  // Room for count more characters after length; a replaced storage is
  // handed back in old so that text read from it stays valid until freed.
  // An append grows by half again at least, a reservation to the size asked.
  Status MakeRoom(int length, int count, bool append, uni_char** old);
  template <class Unit>
  Status AppendUnits(const Unit* text, int n);

  uni_char* storage_ = nullptr;
  int capacity_ = 0;
  mutable int length_ = 0;
  // Whether length_ is the length of the text outside cached-length mode.
  mutable bool measured_ = true;
  bool cached_length_ = false;
  bool doubling_ = false;
};

// The core's pool of three text buffers. Borrow hands out the first free
// one, cleared; when all are taken the first is cleared and handed out
// again. Return gives one back.
class TextBufferPool {
 public:
  static constexpr int SIZE = 3;

  TextBuffer* Borrow() noexcept;
  void Return(TextBuffer* buffer) noexcept;
  // Frees the buffers' storage; every buffer is free again.
  void Free() noexcept;

 private:
  TextBuffer buffers_[SIZE];
  bool taken_[SIZE] = {};
};
