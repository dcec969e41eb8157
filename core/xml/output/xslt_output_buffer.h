// XsltOutputBuffer: the 16-bit text the xml, html and text writers produce,
// gathered and handed to the transformation caller's XsltOutputTarget in
// blocks. A negative status of the target raises; what the target took
// stays with it.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class XmlPrefixedName;

class XsltOutputTarget {
 public:
  virtual ~XsltOutputTarget();
  [[nodiscard]] virtual Status Write(const uni_char* text, int32_t count) noexcept = 0;
  [[nodiscard]] virtual Status Finish() noexcept = 0;
};

class XsltOutputBuffer {
 public:
  static constexpr int32_t FIRST_CAPACITY = 16384;

  explicit XsltOutputBuffer(XsltOutputTarget* target) noexcept : target_(target) {}
  XsltOutputBuffer(const XsltOutputBuffer&) = delete;
  XsltOutputBuffer& operator=(const XsltOutputBuffer&) = delete;
  ~XsltOutputBuffer();

  // Room for n more characters: the used part goes out first when the free
  // room is short, and the buffer grows when it is still too small.
  void Reserve(int32_t n);
  void Append(const uni_char* text, int32_t count);
  void AppendChar(uni_char c);
  // Each byte widened.
  void AppendNarrow(const char* text, int32_t count);
  void AppendZ(const uni_char* text);
  void AppendNarrowZ(const char* text);
  void AppendUpper(const uni_char* text, int32_t count);
  // "prefix:local", or the local part alone.
  void AppendQName(const XmlPrefixedName& name);
  void Flush();
  // Flushes, then finishes the target: its status, negative ones raised.
  Status Finish();

  int32_t Used() const noexcept { return used_; }
  int32_t Capacity() const noexcept { return capacity_; }

 private:
  XsltOutputTarget* target_;
  uni_char* text_ = nullptr;
  int32_t used_ = 0;
  int32_t capacity_ = 0;
};
