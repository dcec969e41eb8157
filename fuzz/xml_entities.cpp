// A document whose external subset and entities come from a small file set
// served by the URL double (one file of another origin, which is refused),
// with external loading on: the scanner reads them through the source stack
// as the reader drives it. Files delivered whole and cut into the pieces
// the input picks must give the same tokens, verdict and error code. The
// input is the document and the files, split at 0x01 bytes; the first byte
// picks the piece size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/memory/scratch_buffers.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xml_test_stack_owner.h"
#include "core/xml/testing/xml_test_url.h"
#include "core/xml/xml_text_source.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

using Owner = XmlTestStackOwner;

struct Outcome {
  std::vector<std::u16string> tokens;
  Status status = STATUS_OK;
  int32_t error = 0;
};

Outcome Scan(const std::vector<std::string>& parts, size_t chunk) {
  static const char16_t* const kFiles[] = {u"http://a.test/a.dtd", u"http://a.test/e.ent", u"http://a.test/p.ent",
                                           u"http://b.test/a.dtd"};
  XmlTestUrlService urls;
  for (size_t i = 1; i < parts.size() && i <= 4; ++i) {
    urls.ServeText(kFiles[i - 1], parts[i]);
    urls.Script(kFiles[i - 1], XmlTestUrlScript::Chunked(chunk));
  }
  MessageRouter router;
  Owner owner;
  owner.urls = &urls;
  owner.router = &router;
  owner.document = urls.Get(u"http://a.test/doc.xml");
  XmlSourceStack stack(&owner, nullptr, true);
  Check(stack.CreateDocumentSource(owner.document) == STATUS_OK);
  std::u16string document(parts[0].begin(), parts[0].end());
  Check(stack.Document()->AppendText(document.data(), static_cast<int32_t>(document.size()), false, false) ==
        STATUS_OK);
  XmlReaderOptions options;
  XmlScanner scanner(nullptr, &options);
  XmlRecordingSink sink;
  scanner.SetTokenHandler(&sink, false);
  scanner.SetInputStack(&stack, false);
  scanner.SetReportProgress(true);
  Outcome outcome;
  outcome.status = scanner.Start(stack.Document());
  Check(outcome.status == STATUS_OK);
  for (int guard = 0;; ++guard) {
    Check(guard < 1000000);
    auto* source = static_cast<XmlTextSource*>(stack.Current());
    const bool url = source->GetKind() == XmlTextSource::KIND_URL;
    if (url) Check(source->PullUrlData() == STATUS_OK);
    source->BeginWork();
    outcome.status = scanner.Run(source);
    if (url) Check(source->DropScannedUrlData(false) == STATUS_OK);
    stack.EndWork(source);
    if (outcome.status != Status(XmlScanner::RUN_PAUSED)) break;
    if (stack.Current() == source && !urls.Step()) {
      // Nothing more will come: the run must not wait for ever.
      Check(source->IsComplete());
    }
  }
  for (const std::u16string& request : urls.Requests()) Check(request.substr(0, 14) == u"http://a.test/");
  Check(stack.PendingCount() == 0);
  outcome.tokens = sink.tokens;
  outcome.error = scanner.GetErrorCode();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CharsetFactory factory;
  static CoreScratchBuffers* scratch = [] {
    SetCharsetConverterFactory(&factory);
    CoreScratchBuffers* buffers = MakeOwn<CoreScratchBuffers>().release();
    CoreScratchBuffers::SetShared(buffers);
    return buffers;
  }();
  (void)scratch;
  if (size < 1 || size > 4096) return 0;
  const size_t chunk = 1 + data[0] % 16;
  std::vector<std::string> parts(1);
  for (size_t i = 1; i < size; ++i) {
    // Bytes as Latin-1 text; the files are UTF-8 to the double, so keep
    // them ASCII.
    if (data[i] == 1 && parts.size() < 5) {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(static_cast<char>(data[i] & 0x7F));
  }
  Outcome whole = Scan(parts, 0);
  Check(whole.status == Status(XmlScanner::RUN_ENDED) || whole.status == XML_STATUS_PARSE_ERROR);
  Outcome pieces = Scan(parts, chunk);
  Check(whole.status == pieces.status);
  Check(whole.tokens == pieces.tokens);
  Check(whole.error == pieces.error);
  return 0;
}
