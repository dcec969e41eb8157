// Feeds arbitrary text to an XML reader in pieces the input picks, with a
// token limit it picks and suspensions at tokens it picks, each resumed
// before the next feed: the tokens, the verdict and the error must be those
// of one whole feed. The first byte picks how the rest becomes UTF-16 (one
// unit per byte, or per byte pair), the next two the seams, the limit and
// the suspensions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/xml_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

class Sink : public XmlRecordingSink {
 public:
  explicit Sink(uint32_t seed) : seed_(seed) {}
  Result HandleToken(XmlToken* token) override {
    tokens.push_back(Describe(*token));
    if (!seed_) return RESULT_CONTINUE;
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) % 5 == 0 ? RESULT_SUSPEND : RESULT_CONTINUE;
  }
  void Suspended(XmlReaderResume* given) override { resume = given; }

  XmlReaderResume* resume = nullptr;

 private:
  uint32_t seed_;
};

class Observer : public XmlReaderObserver {
 public:
  void MoreTextWanted(XmlReader*, XmlInputSource*) override {}
  void ParseFinished(XmlReader*) override { ++finished; }
  bool AllowRedirect(XmlReader*, MessageParam) override { return false; }
  int finished = 0;
};

struct Outcome {
  std::vector<std::u16string> tokens;
  bool finished = false;
  bool failed = false;
  const uni_char* message = nullptr;
  XmlRange range;
};

Outcome Parse(const std::u16string& text, size_t seed, int32_t limit, uint32_t suspensions) {
  Outcome outcome;
  Sink sink(suspensions);
  Observer observer;
  Own<XmlReader> reader;
  fuzz::Check(XmlReader::Make(&reader, &observer, nullptr, &sink, XmlUrl(), XmlReaderServices()) == STATUS_OK);
  XmlReaderOptions options;
  options.tokens_per_run = limit;
  reader->SetOptions(options);
  std::u16string pending;
  size_t at = 0;
  uint32_t state = static_cast<uint32_t>(seed);
  for (int guard = 0; guard < 100000; ++guard) {
    if (sink.resume) {
      XmlReaderResume* resume = sink.resume;
      sink.resume = nullptr;
      resume->Resume(XmlReaderResume::RESUME_CONTINUE);
    }
    size_t take = text.size() - at;
    if (seed) {
      state = state * 1103515245u + 12345u;
      take = std::min(take, static_cast<size_t>(1 + (state >> 16) % 23));
    }
    pending.append(text, at, take);
    at += take;
    const bool more = at < text.size();
    int32_t consumed = 0;
    fuzz::Check(reader->Feed(pending.data(), static_cast<int32_t>(pending.size()), more, &consumed) == STATUS_OK);
    fuzz::Check(consumed >= 0 && consumed <= static_cast<int32_t>(pending.size()));
    pending.erase(0, static_cast<size_t>(consumed));
    if (reader->IsFinished() || reader->IsFailed()) break;
    // Everything given, nothing held back: the parse has ended.
    if (!more && !reader->NeedsContinue() && !reader->IsSuspended() && !sink.resume) {
      fuzz::Check(false);
    }
  }
  outcome.tokens = sink.tokens;
  outcome.finished = reader->IsFinished();
  outcome.failed = reader->IsFailed();
  const uni_char* base = nullptr;
  const uni_char* anchor = nullptr;
  reader->GetErrorText(&outcome.message, &base, &anchor);
  outcome.range = reader->GetErrorRange();
  reader.reset();
  fuzz::Check(observer.finished == 1);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 4096) return 0;
  const bool pairs = data[0] & 1;
  const std::u16string text = fuzz::Utf16FromBytes(data, size, 3, pairs);
  const Outcome whole = Parse(text, 0, 4096, 0);
  const Outcome pieces = Parse(text, 1 + data[1], 1 + data[2] % 16, 1 + data[2]);
  fuzz::Check(whole.finished != whole.failed);
  fuzz::Check(whole.finished == pieces.finished && whole.failed == pieces.failed);
  fuzz::Check(whole.tokens == pieces.tokens);
  fuzz::Check(whole.message == pieces.message);
  fuzz::Check(whole.range.start_line == pieces.range.start_line);
  fuzz::Check(whole.range.start_column == pieces.range.start_column);
  return 0;
}
