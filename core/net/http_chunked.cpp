#include "core/net/http_chunked.h"

#include <cstring>

#include "core/base/strings/integer_text.h"

namespace {

// The length of a line end at input[at] (0 when none, or when it cannot
// yet be told from a longer one).
size_t LineEndAt(const char* input, size_t length, size_t at, bool at_end, bool* undecided) noexcept {
  *undecided = false;
  if (at >= length) return 0;
  const char c = input[at];
  if (c != '\r' && c != '\n') return 0;
  if (at + 1 >= length) {
    *undecided = !at_end;
    return at_end ? 1 : 0;
  }
  const char next = input[at + 1];
  return (c == '\r' && next == '\n') || (c == '\n' && next == '\r') ? 2 : 1;
}

// An error still tells what was used before it: the data of the chunks
// before a bad line was delivered.
HttpChunkDecoder::Result Stop(HttpChunkDecoder::Result result, size_t in, size_t written, size_t* consumed,
                              size_t* delivered) noexcept {
  *consumed = in;
  *delivered = written;
  return result;
}

}  // namespace

size_t FindHttpBlockEnd(const char* input, size_t length, size_t start) noexcept {
  for (size_t i = start; i < length; ++i) {
    if (input[i] != '\n') continue;
    if (i + 1 < length && input[i + 1] == '\n') return i + 2;
    if (i + 2 < length && input[i + 1] == '\r' && input[i + 2] == '\n') return i + 3;
  }
  return 0;
}

size_t FindHttpLineEnd(const char* input, size_t length, size_t start, bool at_end, size_t* end_length) noexcept {
  *end_length = 0;
  for (size_t i = start; i < length; ++i) {
    if (input[i] != '\r' && input[i] != '\n') continue;
    bool undecided = false;
    const size_t n = LineEndAt(input, length, i, at_end, &undecided);
    if (undecided) return length;
    *end_length = n;
    return i;
  }
  return length;
}

size_t HttpChunkDecoder::ResumeAt(size_t in, size_t length) const noexcept {
  // The pending unit comes back from its start: what an earlier call saw
  // of it holds no end, so a line trickled in byte by byte is not searched
  // again from its start at every read.
  return unit_scanned_ <= length - in ? in + unit_scanned_ : in;
}

HttpChunkDecoder::Result HttpChunkDecoder::Decode(const char* input, size_t length, bool at_end, char* out,
                                                  size_t capacity, size_t* consumed, size_t* delivered) noexcept {
  size_t in = 0;
  size_t written = 0;
  trailer_ = {};
  for (;;) {
    switch (state_) {
      case State::kEnded:
        *consumed = in;
        *delivered = written;
        return Result::kEnded;
      case State::kSizeLine: {
        size_t end_length = 0;
        const size_t end = FindHttpLineEnd(input, length, ResumeAt(in, length), at_end, &end_length);
        if (end_length == 0) {
          // A CR at the very end may yet be the line's end, not its text.
          *consumed = in;
          *delivered = written;
          if (length - in > UNIT_LIMIT + 1) return Result::kTooLong;
          unit_scanned_ = length - in > 0 ? length - in - 1 : 0;
          return Result::kMore;
        }
        unit_scanned_ = 0;
        // Checked here too: a whole line can arrive in one read.
        if (end - in > UNIT_LIMIT) return Stop(Result::kTooLong, in, written, consumed, delivered);
        size_t i = in;
        while (i < end && (input[i] == ' ' || input[i] == '\t')) ++i;
        uint64_t size = 0;
        size_t digits = 0;
        for (; i < end; ++i, ++digits) {
          const int value = HexDigitValue(static_cast<unsigned char>(input[i]));
          if (value < 0) break;
          size = size * 16 + static_cast<uint64_t>(value);
          if (size > UINT32_MAX) return Stop(Result::kError, in, written, consumed, delivered);
        }
        if (digits == 0) return Stop(Result::kError, in, written, consumed, delivered);
        in = end + end_length;
        chunk_size_ = size;
        chunk_done_ = 0;
        state_ = size == 0 ? State::kTrailer : State::kData;
        break;
      }
      case State::kData: {
        const uint64_t left = chunk_size_ - chunk_done_;
        size_t n = length - in;
        if (n > capacity - written) n = capacity - written;
        if (n > left) n = static_cast<size_t>(left);
        if (n > 0) {
          std::memcpy(out + written, input + in, n);
          written += n;
          in += n;
          chunk_done_ += n;
        }
        if (chunk_done_ < chunk_size_) {
          *consumed = in;
          *delivered = written;
          return Result::kMore;
        }
        state_ = State::kDataEnd;
        break;
      }
      case State::kDataEnd: {
        bool undecided = false;
        const size_t n = LineEndAt(input, length, in, at_end, &undecided);
        if (n == 0) {
          if (in < length && !undecided) return Stop(Result::kError, in, written, consumed, delivered);
          *consumed = in;
          *delivered = written;
          return Result::kMore;
        }
        in += n;
        state_ = State::kSizeLine;
        break;
      }
      case State::kTrailer: {
        bool undecided = false;
        const size_t bare = LineEndAt(input, length, in, at_end, &undecided);
        if (bare > 0) {
          in += bare;
          state_ = State::kEnded;
          break;
        }
        if (undecided || in >= length) {
          *consumed = in;
          *delivered = written;
          return Result::kMore;
        }
        const size_t end = FindHttpBlockEnd(input, length, ResumeAt(in, length));
        if (end == 0) {
          *consumed = in;
          *delivered = written;
          if (length - in > UNIT_LIMIT) return Result::kTooLong;
          // The last two bytes may yet start the block's end.
          unit_scanned_ = length - in > 2 ? length - in - 2 : 0;
          return Result::kMore;
        }
        unit_scanned_ = 0;
        if (end - in > UNIT_LIMIT) return Stop(Result::kTooLong, in, written, consumed, delivered);
        const size_t start = in;
        in = end;
        state_ = State::kEnded;
        *consumed = in;
        *delivered = written;
        trailer_ = std::string_view(input + start, end - start);
        return Result::kEnded;
      }
    }
  }
}
