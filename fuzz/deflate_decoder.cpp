// Drives the content decoder chain with bytes labelled gzip, deflate or a
// Content-Encoding value, pulled whole and in chunks the input picks: the
// chunks give the output (and the failure) of the whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/containers/list_item.h"
#include "core/encodings/mime/deflate_decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t OUTPUT_CAP = 1 << 18;

const char* const LABELS[] = {"gzip", "deflate", "x-gzip, deflate", "deflate, gzip", "identity, x-deflate", "gzip, gzip"};

class ChunkSource : public DataDecoderSource {
 public:
  ChunkSource(std::string_view data, const std::vector<size_t>& chunks) : data_(data), chunks_(chunks) {}
  size_t FetchMore(bool* more) override {
    size_t chunk = chunks_.empty() ? data_.size() : chunks_[next_ % chunks_.size()];
    ++next_;
    available_ = std::min(chunk, data_.size() - front_);
    *more = front_ + available_ < data_.size();
    return available_;
  }
  const uint8_t* Data() const noexcept override { return reinterpret_cast<const uint8_t*>(data_.data()) + front_; }
  void Discard(size_t count) noexcept override { front_ += count; }
  bool IsFinished() const noexcept override { return front_ == data_.size(); }
  bool HasHandler() const noexcept override { return false; }

 private:
  std::string_view data_;
  const std::vector<size_t>& chunks_;
  size_t next_ = 0;
  size_t front_ = 0;
  size_t available_ = 0;
};

struct Outcome {
  std::string output;
  bool failed = false;
};

Outcome Pull(const char* label, std::string_view body, const std::vector<size_t>& chunks, size_t room) {
  ListHead chain;
  fuzz::Check(AddContentEncodingDecoders(&chain, label) == STATUS_OK && !chain.IsEmpty());
  Data_Decoder* first = static_cast<Data_Decoder*>(chain.First());
  ChunkSource source(body, chunks);
  std::vector<uint8_t> out(room);
  Outcome outcome;
  // Like a reader whose URL still loads, it pulls on after the last stage
  // finished, so earlier stages drain and see their own ends (a gzip
  // trailer's CRC, say).
  // Pulls that give nothing are bounded by the input; the others by the output cap.
  for (size_t idle = 0; idle < 4 * body.size() + 1000 && outcome.output.size() < OUTPUT_CAP;) {
    if (Data_Decoder::ChainFailed(first)) break;
    bool all_finished = true;
    for (Data_Decoder* stage = first; stage; stage = stage->NextStage()) all_finished &= stage->IsFinished();
    if (all_finished) break;
    bool reached = false;
    bool more = false;
    const size_t n = first->Read(out.data(), room, &source, &reached, &more);
    fuzz::Check(n <= room);
    outcome.output.append(reinterpret_cast<const char*>(out.data()), n);
    if (n == 0) ++idle;
    if (n == 0 && !more && !first->IsFinished()) break;
  }
  outcome.failed = Data_Decoder::ChainFailed(first);
  if (outcome.output.size() > OUTPUT_CAP) outcome.output.resize(OUTPUT_CAP);
  chain.DeleteAll();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const char* label = LABELS[data[0] % (sizeof LABELS / sizeof LABELS[0])];
  // Chunk sizes 1..16 from the second byte's bits, the output room from the third.
  std::vector<size_t> chunks;
  for (int bit = 0; bit < 8; bit += 2) chunks.push_back(1 + ((data[1] >> bit) & 3) * 5);
  const size_t room = 1 + static_cast<size_t>(data[2]) * 24;
  const std::string_view body(reinterpret_cast<const char*>(data) + 3, size - 3);

  const Outcome whole = Pull(label, body, {}, 1 << 16);
  const Outcome split = Pull(label, body, chunks, room);
  // A reader stops at the first failure, so bytes an outer stage still
  // holds then are not delivered: failing runs agree up to the shorter.
  fuzz::Check(whole.failed == split.failed);
  if (!whole.failed && whole.output.size() < OUTPUT_CAP && split.output.size() < OUTPUT_CAP) {
    fuzz::Check(whole.output == split.output);
  } else {
    const size_t common = std::min(whole.output.size(), split.output.size());
    fuzz::Check(whole.output.compare(0, common, split.output, 0, common) == 0);
  }
  return 0;
}
