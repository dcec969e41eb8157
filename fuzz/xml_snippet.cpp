// Arbitrary text parsed as a snippet, one UTF-16 unit per byte: either the
// parse fails and no content is left, or the cursor reads the snippet to
// its end, entering every element once and leaving it again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/xml/xml_snippet.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(data, data + size);
  XmlSnippet snippet;
  const Status status = snippet.Parse(text.c_str(), static_cast<int32_t>(text.size()));
  if (status != STATUS_OK) {
    fuzz::Check(status == STATUS_ERROR || status == STATUS_NO_MEMORY);
    fuzz::Check(snippet.Content() == nullptr);
    return 0;
  }
  int32_t depth = 0;
  int64_t entered = 0;
  for (;;) {
    fuzz::Check(snippet.GetText() != nullptr);
    if (snippet.EnterNextElement()) {
      ++depth;
      ++entered;
      fuzz::Check(snippet.Content()->top == depth);
      const XmlPrefixedName* name = nullptr;
      const uni_char* value = nullptr;
      while (snippet.NextAttribute(&name, &value)) fuzz::Check(name->Local() != nullptr && value != nullptr);
      continue;
    }
    fuzz::Check(!snippet.HasNextElement());
    if (depth == 0) break;
    snippet.LeaveElement();
    --depth;
  }
  fuzz::Check(entered > 0);
  TextBuffer all;
  fuzz::Check(snippet.GetAllText(&all).IsOk());
  return 0;
}
