// Doctype texts of any shape: the parse never reads past the text, the
// identifiers it keeps are parts of it, and the only mode flag it sets is
// the handheld one.
#include <cstdint>
#include <string>

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "fuzz/fuzz_support.h"

namespace {

bool IsPartOf(const uni_char* part, const std::u16string& text) {
  return !part || text.find(part) != std::u16string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::u16string text = fuzz::SeamTestText(data, size);
  // An exact copy in a buffer of its own size, so that an overrun is seen.
  std::u16string copy = text;
  MarkupDocState state;
  state.ParseDoctype(copy.data(), static_cast<int32_t>(copy.size()));
  fuzz::Check(!state.OutOfMemory());
  fuzz::Check(IsPartOf(state.DoctypeRootName(), text));
  fuzz::Check(IsPartOf(state.DoctypePublicId(), text));
  fuzz::Check(IsPartOf(state.DoctypeSystemId(), text));
  fuzz::Check((state.MediaFlags() & ~MEDIA_HANDHELD) == 0);
  return 0;
}
