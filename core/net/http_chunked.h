// The chunked body framing of HTTP responses. The decoder works on the
// bytes the link has pending and consumes only whole units (a size line, a
// run of chunk data, the trailer), so a unit cut between two reads simply
// waits in the pending bytes for the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class HttpChunkDecoder {
 public:
  // A size line or trailer longer than this is taken as a hostile server.
  static constexpr size_t UNIT_LIMIT = 65536;

  enum class Result {
    kMore,     // all usable input consumed (or the output is full)
    kEnded,    // the last chunk and its trailer are consumed
    kError,    // a framing error: the connection cannot be trusted
    kTooLong,  // a size line or trailer over UNIT_LIMIT
  };

  // Decodes from input into out. at_end says no more input will come, so
  // a lone CR ends a line. *consumed and *delivered tell what was used.
  Result Decode(const char* input, size_t length, bool at_end, char* out, size_t capacity, size_t* consumed,
                size_t* delivered) noexcept;

  // The trailer's header lines (empty without trailer), valid in the input
  // of the call that answered kEnded.
  std::string_view Trailer() const noexcept { return trailer_; }
  uint64_t ChunkSize() const noexcept { return chunk_size_; }
  bool Ended() const noexcept { return state_ == State::kEnded; }
  void Reset() noexcept { *this = HttpChunkDecoder(); }

 private:
  enum class State { kSizeLine, kData, kDataEnd, kTrailer, kEnded };

  size_t ResumeAt(size_t in, size_t length) const noexcept;

  State state_ = State::kSizeLine;
  uint64_t chunk_size_ = 0;
  uint64_t chunk_done_ = 0;
  // How much of the pending size line or trailer an earlier call searched
  // without finding its end.
  size_t unit_scanned_ = 0;
  std::string_view trailer_;
};

// The position after the first "\r\n\r\n", "\n\r\n" or "\n\n" from start
// (whichever comes first), or 0.
size_t FindHttpBlockEnd(const char* input, size_t length, size_t start) noexcept;

// Where a line that starts at input[start] ends: *end_length gets 1 or 2
// (CR LF and LF CR count as one end). Answers the position of the end, or
// length when none is seen yet (a lone CR at the very end is seen only
// at_end).
size_t FindHttpLineEnd(const char* input, size_t length, size_t start, bool at_end, size_t* end_length) noexcept;
