// Media lists from arbitrary text, as a whole list, one query and the HTML
// attribute form: whatever parses is written out, and the text read back
// writes the same text and gives an equal list unless a query was kept as
// invalid (its unusable test is not written) or a number was written longer
// than the reader keeps. Evaluation never divides by a zero size.
#include <cstdint>
#include <string>

#include "core/base/strings/text_buffer.h"
#include "core/style/media/media_query_list.h"
#include "fuzz/fuzz_support.h"

namespace {

bool HasInvalidQuery(const MediaQueryList& list) {
  for (const MediaQuery* q = list.First(); q; q = static_cast<const MediaQuery*>(q->Next())) {
    if (q->IsInvalid()) return true;
  }
  return false;
}

// The reader keeps the first 31 units of a number's text, so a number
// written longer than that does not read back as itself.
bool HasOverlongNumber(std::u16string_view text) {
  size_t run = 0;
  for (const char16_t c : text) {
    run = (c >= u'0' && c <= u'9') || c == u'.' ? run + 1 : 0;
    if (run > 31) return true;
  }
  return false;
}

void Check(const MediaQueryList& list) {
  TextBuffer first;
  fuzz::Check(list.Serialize(&first).IsOk());
  MediaQueryList again;
  const Status status = again.Parse(first.CStr(), first.Length());
  fuzz::Check(status.IsOk());
  TextBuffer second;
  fuzz::Check(again.Serialize(&second).IsOk());
  if (!HasOverlongNumber(std::u16string_view(first.CStr()))) {
    fuzz::Check(std::u16string_view(first.CStr()) == std::u16string_view(second.CStr()));
    if (!HasInvalidQuery(list)) fuzz::Check(again.Equals(list));
  }
  for (int32_t size : {0, 1, 240, 32767}) {
    MediaValues values;
    values.width = values.device_width = size;
    values.height = values.device_height = size / 2;
    values.depth = size % 40;
    const int32_t set = list.Evaluate(values);
    fuzz::Check(set >= 0 && set <= 0xFFF);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte: bit 0 reads the rest as byte pairs, the others pick
  // the form.
  const std::u16string text = fuzz::Utf16FromBytes(data, size, 1, data[0] & 1);
  const int32_t length = static_cast<int32_t>(text.size());
  MediaQueryList list;
  switch ((data[0] >> 1) % 3) {
    case 0:
      if (list.Parse(text.data(), length).IsOk()) Check(list);
      break;
    case 1: {
      bool found = false;
      if (list.AppendMedium(text.data(), length, &found).IsOk()) {
        fuzz::Check(list.Count() == 1 && !found);
        Check(list);
        fuzz::Check(list.AppendMedium(text.data(), length, &found).IsOk() && found &&
                    list.Count() == 1);
        fuzz::Check(list.DeleteMedium(text.data(), length, &found).IsOk() && found &&
                    list.IsEmpty());
      }
      break;
    }
    default:
      fuzz::Check(list.ParseAttribute(text.data(), length, true).IsOk());
      Check(list);
      break;
  }
  return 0;
}
