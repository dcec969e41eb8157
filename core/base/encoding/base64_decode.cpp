#include "core/base/encoding/base64_decode.h"

namespace {

constexpr int8_t NOT_BASE64 = -1;
constexpr int8_t PAD = -2;
constexpr int8_t SPACE = -3;

constexpr int8_t ClassOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<int8_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<int8_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<int8_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return PAD;
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return SPACE;
  return NOT_BASE64;
}

struct Decoder {
  uint8_t* output;
  size_t output_size;
  uint8_t* spill;
  size_t* spill_count;
  size_t written = 0;
  bool stopped = false;

  // Emits the group's bytes; answers false when the group was not taken.
  bool Emit(const uint8_t* bytes, size_t count) {
    size_t room = output_size == 0 ? count : output_size - written;
    if (count > room && spill == nullptr) {
      stopped = true;
      return false;
    }
    size_t direct = count < room ? count : room;
    if (output) {
      for (size_t i = 0; i < direct; ++i) output[written + i] = bytes[i];
    }
    written += direct;
    if (direct < count) {
      for (size_t i = direct; i < count; ++i) spill[i - direct] = bytes[i];
      if (spill_count) *spill_count = count - direct;
      stopped = true;  // the output is full
    }
    return true;
  }
};

}  // namespace

size_t Base64DecodeBuffer(const char* input, size_t input_length, size_t* input_used,
                          uint8_t* output, bool* error, size_t output_size, uint8_t* spill,
                          size_t* spill_count) noexcept {
  Decoder decoder{output, output_size, spill, spill_count};
  if (spill_count) *spill_count = 0;
  bool bad = false;
  uint8_t sextets[4];
  int count = 0;        // sextets in the current group
  int padding = 0;      // "=" seen in the current group
  size_t used = 0;      // end of the last decoded group and its trailing white space
  bool after_group = true;

  auto finish_group = [&](size_t end) {
    uint32_t bits = (uint32_t(sextets[0]) << 18) | (uint32_t(sextets[1]) << 12) |
                    (uint32_t(sextets[2]) << 6) | uint32_t(sextets[3]);
    uint8_t bytes[3] = {uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
    if (!decoder.Emit(bytes, size_t(3 - padding))) return;
    used = end;
    after_group = true;
    count = 0;
    padding = 0;
  };

  for (size_t i = 0; i < input_length && !decoder.stopped; ++i) {
    int8_t kind = ClassOf(static_cast<unsigned char>(input[i]));
    if (kind == SPACE) {
      if (after_group) used = i + 1;
      continue;
    }
    if (kind == NOT_BASE64) {
      bad = true;
      continue;
    }
    after_group = false;
    if (kind == PAD) {
      if (count < 2) {
        bad = true;
        continue;
      }
      sextets[count++] = 0;
      ++padding;
      if (count == 4) finish_group(i + 1);
      continue;
    }
    if (padding > 0) {
      // Data after a single "=": close the group as if padded twice.
      bad = true;
      sextets[3] = 0;
      padding = 2;
      finish_group(i);
      if (decoder.stopped) break;
      after_group = false;
    }
    sextets[count++] = static_cast<uint8_t>(kind);
    if (count == 4) finish_group(i + 1);
  }
  if (input_used) *input_used = used;
  if (error) *error = bad;
  return decoder.written;
}
