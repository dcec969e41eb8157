// A caller's header block taken into a header set, for every exclusion type
// and with and without the whole-block flag: the answer stays within the
// data (or says "not ended" or "forbidden byte"), the set writes exactly the
// length it announces, and what it writes reads back as the same set.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/net/mime_header_set.h"
#include "fuzz/fuzz_support.h"

namespace {

const char* const EXTRA[] = {"X-Extra"};

std::string Written(const MimeHeaderSet& set) {
  const size_t length = set.GetLength();
  std::string text(length + 1, '\x7f');
  char* end = set.Write(text.data());
  fuzz::Check(end == text.data() + length && text[length] == '\x7f');
  text.resize(length);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int exclusion = data[0] % 5;
  const bool whole = (data[0] & 0x80) != 0;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;

  MimeHeaderSet set;
  Status status = STATUS_ERROR;
  const size_t consumed = set.ParseHeaderBlock(bytes, length, whole, exclusion, {EXTRA, 1}, &status);
  fuzz::Check(consumed <= length + 1);
  // Nothing is taken from a block refused or not ended.
  if (consumed == 0 || (!whole && consumed == length + 1)) fuzz::Check(set.Count() == 0);
  const std::string text = Written(set);
  if (!status.IsOk() || text.empty()) return 0;
  for (MimeHeaderField* field = set.First(); field; field = field->NextField()) {
    fuzz::Check(!IsExcludedHeaderName(exclusion, field->Name()));
  }

  MimeHeaderSet back;
  const size_t reread = back.ParseHeaderBlock(text.data(), text.size(), true, 0, {}, &status);
  fuzz::Check(status.IsOk() && reread == text.size());
  fuzz::Check(Written(back) == text);
  return 0;
}
