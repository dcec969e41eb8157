// Multi-length lists (a frameset's rows and cols) read entry by entry:
// every entry up to the first missing one is read without reading past the
// text, a present entry has a known unit and a value of its digits (or 1
// for "*", 0 for anything else), and no entry exists past the commas. The
// same text as an area's shape and coordinates is hit-tested at a point
// and scale from the first bytes: no product overflows, and the answer does
// not change when asked again. Read as link-header parameter values, each
// value lies in the text and every value read moves the position on.
#include <cstdint>
#include <string>

#include "core/doctree/services/link_header_value.h"
#include "core/doctree/services/multi_length_entry.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i < size; ++i) text += static_cast<char16_t>(data[i] < 0x80 ? data[i] : 0x2000 + data[i]);
  int32_t commas = 0;
  for (char16_t c : text) commas += c == u',';
  int32_t n = 0;
  int32_t value = 0;
  int32_t unit = 0;
  for (; ParseMultiLengthEntry(text.c_str(), n, &value, &unit); ++n) {
    Check(unit == MULTI_LENGTH_RELATIVE || unit == MULTI_LENGTH_PERCENT || unit == MULTI_LENGTH_PIXELS);
    Check(value >= 0);
  }
  Check(n <= commas + 1);
  Check(!ParseMultiLengthEntry(text.c_str(), commas + 1, &value, &unit));

  for (size_t position = 0; position < text.size();) {
    const size_t before = position;
    int32_t length = 0;
    bool ends_link = false;
    const uni_char* found = ParseLinkHeaderValue(text, &position, &length, &ends_link);
    Check(position <= text.size());
    if (!found) break;
    Check(found >= text.data() && found + length <= text.data() + text.size());
    Check(position > before);
  }

  if (size < 12) return 0;
  auto word = [data](size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(data[at]) | data[at + 1] << 8 | data[at + 2] << 16 |
                                static_cast<uint32_t>(data[at + 3]) << 24);
  };
  static const char* const SHAPES[] = {"rect", "circle", "poly", "default"};
  std::string markup = std::string("<img id=i><map><area id=a shape=") + SHAPES[data[0] & 3] + " coords=\"";
  for (size_t i = 12; i < size; ++i) markup += static_cast<char>(data[i] == '"' ? ',' : data[i]);
  markup += "\"></map>";
  fuzz::WithMarkupCore([&] {
    fuzz::MarkupBalance balance(MarkupModule::ActiveRegistry());
    {
      tree_builder_test::TreeFeeder feeder;
      feeder.Feed(tree_builder_test::Wide(markup), false);
      MarkupNode* area = feeder.Root()->FindById(u"a");
      MarkupNode* image = feeder.Root()->FindById(u"i");
      if (area && image) {
        image->SetAttribute(ATTR_PRIVATE_IMAGE_SCALE_X, ATTR_NUMBER, static_cast<uintptr_t>(static_cast<intptr_t>(word(8))),
                            false, ATTR_GROUP_IMAGE, true, false, false, false, false);
        const bool inside = area->AreaContainsPoint(word(0), word(4), image, nullptr, &feeder.State());
        Check(inside == area->AreaContainsPoint(word(0), word(4), image, nullptr, &feeder.State()));
      }
    }
    balance.CheckBack();
  });
  return 0;
}
