// Responses read as the server link frames them: header blocks collected
// across reads, status lines, and chunked bodies, over bytes cut at points
// the input picks. Cut or whole, the same heads and body bytes come out,
// each once and in order, and no header text grows past its cap. A stream
// that ends early (a connection closed mid-answer) gives what the whole one
// gave up to there and no more: nothing it did not end is reported ended,
// and each body ends once, whole, cut or failed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/http_chunked.h"
#include "core/net/http_response_header.h"
#include "fuzz/fuzz_support.h"

namespace {

// The body bytes of every response in turn; ends holds the body's size
// where each last chunk and its trailer came, open that the stream ended
// inside a body.
struct Reading {
  std::vector<std::string> heads;
  std::string body;
  std::vector<size_t> ends;
  bool open = false;
  int errors = 0;
};

// Reads responses one after another: a head, then (when its first line
// says "chunked" is wanted by the selector) a chunked body, else nothing.
Reading Read(std::string_view stream, const std::vector<size_t>& cuts, bool chunked) {
  Reading reading;
  std::string pending;
  size_t fed = 0;
  size_t cut = 0;
  HttpHeaderCollector collector;
  HttpChunkDecoder decoder;
  bool in_body = false;
  char out[97];
  while (fed < stream.size() || !pending.empty()) {
    size_t take = stream.size() - fed;
    if (cut < cuts.size()) take = std::min(take, cuts[cut++]);
    pending.append(stream.substr(fed, take));
    fed += take;
    const bool at_end = fed == stream.size();
    bool progress = true;
    while (progress && !pending.empty()) {
      progress = false;
      if (!in_body) {
        size_t consumed = 0;
        const auto result = collector.Add(pending.data(), pending.size(), at_end, &consumed);
        fuzz::Check(collector.Text().size() <= HttpHeaderCollector::LIMIT);
        if (result == HttpHeaderCollector::Result::kTooLong) {
          ++reading.errors;
          return reading;
        }
        pending.erase(0, consumed);
        if (result == HttpHeaderCollector::Result::kComplete) {
          const HttpStatusLine line = ParseHttpStatusLine(collector.Text());
          fuzz::Check(line.fields_start <= collector.Text().size());
          reading.heads.emplace_back(collector.Text());
          collector.Clear();
          in_body = chunked;
          decoder.Reset();
          progress = true;
        }
      } else {
        size_t consumed = 0, delivered = 0;
        const auto result = decoder.Decode(pending.data(), pending.size(), at_end, out, sizeof out, &consumed,
                                           &delivered);
        fuzz::Check(consumed <= pending.size() && delivered <= sizeof out);
        reading.body.append(out, delivered);
        pending.erase(0, consumed);
        // A size past 32 bits is a framing error, never a chunk.
        fuzz::Check(decoder.ChunkSize() <= UINT32_MAX);
        if (result == HttpChunkDecoder::Result::kError || result == HttpChunkDecoder::Result::kTooLong) {
          ++reading.errors;
          return reading;
        }
        if (result == HttpChunkDecoder::Result::kEnded) {
          fuzz::Check(decoder.Ended());
          reading.ends.push_back(reading.body.size());
          in_body = false;
        }
        progress = consumed > 0 || delivered > 0 || result == HttpChunkDecoder::Result::kEnded;
      }
    }
    if (at_end) break;
  }
  // A body whose last chunk never came is not complete.
  if (in_body && reading.errors == 0) reading.open = true;
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool chunked = data[0] & 1;
  const size_t seed = data[1];
  const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<size_t> cuts;
  for (size_t i = 0, at = 0; at < stream.size(); ++i) {
    const size_t part = 1 + (seed * (i + 7) + i * i) % 13;
    cuts.push_back(part);
    at += part;
  }
  const Reading whole = Read(stream, {}, chunked);
  const Reading cut = Read(stream, cuts, chunked);
  // A cut changes no outcome: an error comes however the bytes are sliced,
  // and without one the same heads and bodies come out.
  fuzz::Check(whole.errors == cut.errors);
  if (whole.errors == 0) {
    fuzz::Check(whole.heads == cut.heads);
    fuzz::Check(whole.body == cut.body);
    fuzz::Check(whole.ends == cut.ends && whole.open == cut.open);
  }
  // Every response of a stream read to its end ends once: ended, left
  // open by the stream's end, or failed.
  for (const Reading* reading : {&whole, &cut}) {
    const size_t ends = reading->ends.size() + (reading->open ? 1 : 0);
    if (chunked) fuzz::Check(ends <= reading->heads.size() && reading->heads.size() <= ends + reading->errors);
  }
  if (stream.empty()) return 0;
  // The same stream closed early, read in the same slices.
  const size_t dropped = 1 + (static_cast<size_t>(data[0] >> 1) + seed) % stream.size();
  const Reading early = Read(stream.substr(0, stream.size() - dropped), cuts, chunked);
  // An early close hides a later error but makes none of its own.
  fuzz::Check(early.errors <= whole.errors);
  if (whole.errors == 0 && early.errors == 0) {
    // Bytes and ends alike are a prefix of the whole stream's: what ended
    // early ended at the same byte there, and nothing more was made up.
    fuzz::Check(whole.body.compare(0, early.body.size(), early.body) == 0);
    fuzz::Check(early.ends.size() <= whole.ends.size() &&
                std::equal(early.ends.begin(), early.ends.end(), whole.ends.begin()));
  }
  return 0;
}
