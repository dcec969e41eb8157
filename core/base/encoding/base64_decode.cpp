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

struct ClassTable {
  int8_t kind[256];
};

constexpr ClassTable MakeClassTable() {
  ClassTable table{};
  for (int c = 0; c < 256; ++c) table.kind[c] = ClassOf(static_cast<unsigned char>(c));
  return table;
}

constexpr ClassTable CLASSES = MakeClassTable();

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

// One table per place in a group: the sextet already shifted into its place,
// or a bit above the 24 data bits for anything that is not a data character,
// so four lookups and one test decide a whole group.
constexpr uint32_t NOT_DATA = 1u << 24;

struct GroupTables {
  uint32_t place[4][256];
};

constexpr GroupTables MakeGroupTables() {
  GroupTables tables{};
  for (int c = 0; c < 256; ++c) {
    const int8_t kind = CLASSES.kind[c];
    for (int at = 0; at < 4; ++at) {
      tables.place[at][c] = kind < 0 ? NOT_DATA : uint32_t(kind) << (18 - 6 * at);
    }
  }
  return tables;
}

constexpr GroupTables GROUP_TABLES = MakeGroupTables();

// Decodes whole groups of four data characters from input[*at] on while the
// output has room for three more bytes; stops at the first group holding
// anything else, which the careful path then reads.
void DecodeWholeGroups(const unsigned char* input, size_t input_length, size_t* at,
                       Decoder* decoder, size_t* used) {
  size_t i = *at;
  if (input_length - i < 4) return;
  size_t groups = (input_length - i) / 4;
  if (decoder->output_size != 0) {
    const size_t room = (decoder->output_size - decoder->written) / 3;
    if (room < groups) groups = room;
  }
  const uint32_t* p0 = GROUP_TABLES.place[0];
  const uint32_t* p1 = GROUP_TABLES.place[1];
  const uint32_t* p2 = GROUP_TABLES.place[2];
  const uint32_t* p3 = GROUP_TABLES.place[3];
  uint8_t* out = decoder->output ? decoder->output + decoder->written : nullptr;
  size_t done = 0;
  for (; done < groups; ++done, i += 4) {
    const uint32_t bits = p0[input[i]] | p1[input[i + 1]] | p2[input[i + 2]] | p3[input[i + 3]];
    if (bits & NOT_DATA) break;
    if (out) {
      out[0] = uint8_t(bits >> 16);
      out[1] = uint8_t(bits >> 8);
      out[2] = uint8_t(bits);
      out += 3;
    }
  }
  if (done == 0) return;
  decoder->written += done * 3;
  *at = i;
  *used = i;
}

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

  const auto* bytes = reinterpret_cast<const unsigned char*>(input);
  for (size_t i = 0; i < input_length && !decoder.stopped; ++i) {
    if (count == 0) {
      // At a group's start: whole groups go the quick way.
      const size_t before = i;
      DecodeWholeGroups(bytes, input_length, &i, &decoder, &used);
      if (i != before) {
        after_group = true;
        if (i == input_length) break;
      }
    }
    int8_t kind = CLASSES.kind[bytes[i]];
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
