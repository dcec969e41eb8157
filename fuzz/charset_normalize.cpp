// Normalization of arbitrary UTF-16 text: every form is stable under
// itself, the composed forms decompose to the decomposed ones, and the
// compatibility forms are stable under the canonical ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/encodings/charsets/uni_normalize.h"

namespace {

std::u16string Form(const std::u16string& text, bool compose, bool compatibility) {
  uni_char* out = UniNormalize(text.data(), static_cast<int>(text.size()), compose, compatibility);
  if (!out) abort();
  std::u16string result(out);
  CoreFree(out);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  memcpy(text.data(), data, text.size() * 2);
  // A zero unit would end the answer.
  for (char16_t& unit : text) {
    if (unit == 0) unit = u' ';
  }
  const std::u16string nfd = Form(text, false, false);
  const std::u16string nfc = Form(text, true, false);
  const std::u16string nfkd = Form(text, false, true);
  const std::u16string nfkc = Form(text, true, true);
  if (Form(nfd, false, false) != nfd || Form(nfc, true, false) != nfc) abort();
  if (Form(nfkd, false, true) != nfkd || Form(nfkc, true, true) != nfkc) abort();
  if (Form(nfc, false, false) != nfd || Form(nfkc, false, true) != nfkd) abort();
  if (Form(nfd, true, false) != nfc || Form(nfkd, true, false) != nfkc) abort();
  return 0;
}
