// Drives the XML scanner with arbitrary text: whole, and cut into pieces at
// places the input picks with a token limit it picks, the tokens, the
// verdict and the error code and position must be the same. The first byte
// picks how the rest becomes UTF-16 (one unit per byte, or per byte pair),
// the next two the seams and the limit. A few internal entities are
// declared so that references expand.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/xml/testing/xml_scan_recorder.h"
#include "fuzz/fuzz_support.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void DeclareEntities(XmlScanner& scanner) {
  static const char16_t* const kEntities[][2] = {
      {u"e", u"<b>x</b>"}, {u"a", u"A&b;"}, {u"b", u"B&#x20;"}, {u"loop", u"&loop;"}, {u"cut", u"<c"},
  };
  for (const auto& entity : kEntities) scanner.GetDtd()->AddInternalEntity(entity[0], entity[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 4096) return 0;
  bool pairs = data[0] & 1;
  uint32_t seed = data[1];
  int32_t limit = 1 + data[2] % 16;
  const std::u16string text = fuzz::Utf16FromBytes(data, size, 3, pairs);
  std::vector<int32_t> splits;
  for (int32_t at = 0;;) {
    seed = seed * 1103515245u + 12345u;
    at += 1 + static_cast<int32_t>((seed >> 16) % 23);
    if (at >= static_cast<int32_t>(text.size())) break;
    splits.push_back(at);
  }
  XmlScanOutcome whole = XmlScanDocument(text, {}, XmlReaderOptions(), DeclareEntities);
  XmlReaderOptions options;
  options.tokens_per_run = limit;
  XmlScanOutcome pieces = XmlScanDocument(text, splits, options, DeclareEntities);
  Check(whole.status == Status(XmlScanner::RUN_ENDED) || whole.status == XML_STATUS_PARSE_ERROR);
  Check(whole.status == pieces.status);
  Check(whole.tokens == pieces.tokens);
  Check(whole.error == pieces.error);
  Check(whole.range.start_line == pieces.range.start_line);
  Check(whole.range.start_column == pieces.range.start_column);
  return 0;
}
