// Scans arbitrary text and writes every token back as XML text: when the
// text was well-formed, scanning what was written gives the same tokens
// (the doctype aside, which the scanner's tokens do not carry), and a
// reader fed the tokens themselves, as a producer would, ends with the
// same tokens. The first
// byte picks how the rest becomes UTF-16 (one unit per byte, or per byte
// pair).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_token_writer.h"
#include "fuzz/fuzz_support.h"

namespace {

class WritingSink : public XmlRecordingSink {
 public:
  WritingSink() { buffer.Init(); }
  Result HandleToken(XmlToken* token) override {
    if (token->Kind() != XML_TOKEN_DOCTYPE) tokens.push_back(Describe(*token));
    const int32_t version = token->Scanner() ? token->Scanner()->Version() : 0;
    if (XmlTokenWriter::Write(version, &buffer, *token) != STATUS_OK) failed = true;
    return RESULT_CONTINUE;
  }
  TextBuffer buffer;
  bool failed = false;
};

std::vector<std::u16string> WithoutDoctype(std::vector<std::u16string> tokens) {
  std::erase(tokens, u"DOCTYPE");
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const bool pairs = data[0] & 1;
  const std::u16string text = fuzz::Utf16FromBytes(data, size, 1, pairs);
  XmlReaderOptions options;
  XmlScanner scanner(nullptr, &options);
  WritingSink sink;
  XmlTestInputStack stack(text, {}, false);
  scanner.SetTokenHandler(&sink, false);
  scanner.SetInputStack(&stack, false);
  fuzz::Check(scanner.Start(&stack.Document()) == STATUS_OK);
  stack.Document().DeliverNext();
  Status status = STATUS_OK;
  for (int guard = 0; guard < 100000; ++guard) {
    status = scanner.Run(&stack.Document());
    if (status != Status(XmlScanner::RUN_PAUSED)) break;
  }
  if (status != Status(XmlScanner::RUN_ENDED) || sink.failed) return 0;
  XmlScanOutcome again = XmlScanDocument(sink.buffer.CStr());
  fuzz::Check(again.status == Status(XmlScanner::RUN_ENDED));
  fuzz::Check(WithoutDoctype(again.tokens) == sink.tokens);

  XmlRecordingSink relayed;
  Own<XmlReader> second;
  fuzz::Check(XmlReader::Make(&second, nullptr, nullptr, &relayed, XmlUrl(), XmlReaderServices()) == STATUS_OK);
  XmlRelaySink relay;
  relay.next = second.get();
  Own<XmlReader> first;
  fuzz::Check(XmlReader::Make(&first, nullptr, nullptr, &relay, XmlUrl(), XmlReaderServices()) == STATUS_OK);
  int32_t consumed = 0;
  fuzz::Check(first->Feed(text.data(), static_cast<int32_t>(text.size()), false, &consumed) == STATUS_OK);
  if (!first->IsFinished()) return 0;
  fuzz::Check(second->IsFinished() && !second->IsFailed());
  fuzz::Check(XmlTestWithoutDeclarationText(relayed.tokens) == XmlTestWithoutDeclarationText(relay.tokens));
  return 0;
}
