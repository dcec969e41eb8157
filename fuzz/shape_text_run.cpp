// Shapes arbitrary text and checks the shaper keeps to its buffers and its
// promises. The first byte picks how the rest becomes text: bit 0 set draws
// each unit from an alphabet of the letters, marks and joiners shaping cares
// about (so random input meets them often), else the bytes are raw UTF-16;
// bit 1 makes the first allocation fail.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/unicode/arabic_forms.h"
#include "core/base/unicode/hangul_syllable.h"
#include "core/base/unicode/text_shaping.h"
#include "core/base/unicode/uni_bidi.h"
#include "core/base/unicode/uni_case.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/base/unicode/uni_line_break.h"

namespace {

const uni_char ALPHABET[] = {
    0x0628, 0x062A, 0x064A, 0x0644, 0x0627, 0x0622, 0x0623, 0x0625, 0x0621, 0x0629, 0x0640,
    0x064B, 0x064E, 0x0651, 0x0671, 0x06CC, 0x0710, 0x0712, 0x07CA, 0x200C, 0x200D, 0x0020,
    0x0041, 0x0915, 0x0937, 0x0939, 0x0928, 0x093C, 0x093F, 0x094E, 0x094D, 0x093E, 0x0940,
    0x0902, 0x0958, 0x0979, 0xFEFB, 0x0000, 0xD800, 0xFFFF,
};
constexpr size_t ALPHABET_SIZE = sizeof(ALPHABET) / sizeof(ALPHABET[0]);

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<uni_char> MakeText(const uint8_t* data, size_t size, bool from_alphabet) {
  std::vector<uni_char> text;
  if (from_alphabet) {
    for (size_t i = 0; i < size; ++i) text.push_back(ALPHABET[data[i] % ALPHABET_SIZE]);
  } else {
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<uni_char>(data[i] | data[i + 1] << 8));
  }
  return text;
}

void CheckProperties(uni_char c) {
  Check(UniCharClass(c) >= 0 && UniCharClass(c) <= 29);
  Check(GetBidiClass(c) >= 0 && GetBidiClass(c) <= 19);
  Check(UniLineBreakClass(c) >= 0 && UniLineBreakClass(c) <= 35);
  Check(HangulSyllableType(c) >= 0 && HangulSyllableType(c) <= 5);
  Check(ArabicJoiningType(c) >= JOINING_U && ArabicJoiningType(c) <= JOINING_L);
  uni_char mirror = GetMirroredChar(c);
  Check(mirror == 0 || GetMirroredChar(mirror) != 0);
  (void)UniToLower(c);
  (void)UniToUpper(c);
  for (int position = -1; position <= 4; ++position) (void)ArabicPresentationForm(c, position);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t mode = data[0];
  std::vector<uni_char> text = MakeText(data + 1, size - 1, mode & 1);
  // Exactly sized, so a read past the run is caught.
  const std::vector<uni_char> exact(text.begin(), text.end());
  const uni_char* run = exact.data();
  for (uni_char c : text) CheckProperties(c);

  TextShapingBuffer buffer;
  const uni_char* shaped = nullptr;
  size_t shaped_length = 0;
  if (mode & 2) CoreAllocator::FailNthAllocation(1);
  Status status = ShapeTextRun(buffer, run, text.size(), &shaped, &shaped_length);
  CoreAllocator::FailNthAllocation(0);

  if (status.IsOk()) {
    Check(shaped == buffer.Data() && shaped_length == buffer.Length());
    Check(shaped_length <= text.size() && shaped_length <= buffer.Capacity());
    if (!NeedsTextShaping(run, text.size())) {
      for (size_t i = 0; i < text.size(); ++i) Check(shaped[i] == run[i]);
    }
  } else {
    Check(status == STATUS_NO_MEMORY && shaped == nullptr && shaped_length == 0);
  }
  return 0;
}
