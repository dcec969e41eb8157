// UniString::AppendFormat and ByteString::AppendFormat over the printf engine.
#include <climits>

#include "core/base/strings/byte_string.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/format/format_engine.h"
#include "core/base/strings/uni_string.h"

namespace {

// Measures, formats into a staging block, then grows the string once: an
// argument may point into the string, and growing may move its storage.
template <class String, class Char>
Status AppendFormatted(String* string, const Char* format, const FormatArg* args, int count) {
  FormatOutput<Char> measure;
  if (FormatEngine::Run(measure, format, args, count).IsError()) return STATUS_ERROR;
  if (measure.length == 0) return STATUS_OK;
  int old_length = string->Length();
  if (measure.length > static_cast<size_t>(INT_MAX - old_length)) return STATUS_NO_MEMORY;
  int needed = static_cast<int>(measure.length);
  Char* staging = static_cast<Char*>(CoreAlloc((measure.length + 1) * sizeof(Char)));
  if (!staging) return STATUS_NO_MEMORY;
  FormatOutput<Char> out{staging, measure.length, 0};
  Status status = FormatEngine::Run(out, format, args, count);
  Char* buffer = status.IsOk() ? string->ReserveBuffer(old_length + needed) : nullptr;
  if (buffer) {
    for (int i = 0; i < needed; ++i) buffer[old_length + i] = staging[i];
    buffer[old_length + needed] = 0;
  }
  CoreFree(staging);
  if (status.IsError()) return status;
  return buffer ? STATUS_OK : STATUS_NO_MEMORY;
}

}  // namespace

Status UniString::AppendFormatArgs(const uni_char* format, const FormatArg* args, int count) {
  return AppendFormatted(this, format, args, count);
}

Status ByteString::AppendFormatArgs(const char* format, const FormatArg* args, int count) {
  return AppendFormatted(this, format, args, count);
}
