#include "core/base/format/format_text.h"

#include <climits>
#include <cstdint>

#include "core/base/format/format_engine.h"

namespace {

template <class Char>
void TerminateWithin(FormatOutput<Char>& out) {
  if (out.capacity == 0) return;
  size_t end = out.length < out.capacity ? out.length : out.capacity - 1;
  out.buffer[end] = 0;
}

}  // namespace

int FormatUniStringArgs(uni_char* buffer, int size, const uni_char* format, const FormatArg* args,
                        int count) noexcept {
  if (!buffer || size < 0) return -1;
  FormatOutput<uni_char> out{buffer, static_cast<size_t>(size), 0};
  if (FormatEngine::Run(out, format, args, count).IsError()) {
    TerminateWithin(out);
    return -1;
  }
  if (out.length >= static_cast<size_t>(size)) return -1;
  buffer[out.length] = 0;
  return static_cast<int>(out.length);
}

int FormatUniStringUnboundedArgs(uni_char* buffer, const uni_char* format, const FormatArg* args,
                                 int count) noexcept {
  if (!buffer) return -1;
  FormatOutput<uni_char> out{buffer, SIZE_MAX, 0};
  Status status = FormatEngine::Run(out, format, args, count);
  buffer[out.length] = 0;
  if (status.IsError() || out.length > INT_MAX) return -1;
  return static_cast<int>(out.length);
}

int FormatString8Args(char* buffer, int size, const char* format, const FormatArg* args, int count) noexcept {
  if (size < 0 || (size > 0 && !buffer)) return -1;
  FormatOutput<char> out{buffer, static_cast<size_t>(size), 0};
  Status status = FormatEngine::Run(out, format, args, count);
  TerminateWithin(out);
  if (status.IsError() || out.length > INT_MAX) return -1;
  return static_cast<int>(out.length);
}
