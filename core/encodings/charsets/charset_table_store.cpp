/*
 * Reads charset tables from a packed file and builds reverse tables, from character to code, out
 * of the forward ones. Open must come before ReadDirectory, and that before LoadTableByIndex; the
 * file itself is open just during a read. A name containing "-rev" can be registered without being
 * in the file, and BuildOnDemand later makes its data. A build acquires the forward table and the
 * guide table, collects or places the mappings, releases both and hands the result to the entry.
 * Multi-byte charsets split their characters between a direct table for one large block and a
 * sparse table of sorted pairs for the others.
 */
#include "core/encodings/charsets/charset_table_store.h"

#include <algorithm>
#include <cstring>

#include "core/base/console/bad_file_report.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/strings/cstring8.h"

namespace {

constexpr int HEADER_START = 8;  // magic, header length, count, reserved
constexpr size_t BASE_NAME_LIMIT = 32;
constexpr size_t TABLE_NAME_LIMIT = 128;
constexpr uint16_t REPLACEMENT = 0xFFFD;
constexpr uint16_t SINGLE_BYTE_HIGH_HALF = 256;  // bytes of a 128-entry table
constexpr uint16_t SINGLE_BYTE_FULL = 512;
constexpr const char* REV_BUILD_GUIDE = "zz-revbuild";

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutLe16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

struct Range {
  uint32_t first;
  uint32_t count;
};

// The block of characters that the direct reverse table of a kind covers, one slot each. For
// KSC5601 it is the Hangul syllables, 0xAC00 to 0xD7A3. The sparse table skips the same block, so
// both must be built from the same numbers.
Range DirectRange(CharsetTableStore::Kind kind) {
  switch (kind) {
    case CharsetTableStore::KIND_BIG5:
      return {0x4E00, 20901};
    case CharsetTableStore::KIND_CNS11643:
    case CharsetTableStore::KIND_GBK:
      return {0x4E00, 20902};
    case CharsetTableStore::KIND_KSC5601:
      return {0xAC00, 11172};
    case CharsetTableStore::KIND_JIS:
      return {0x4E00, 20897};
    default:
      return {0, 0};
  }
}

// Turns a position in the forward table back into the charset's code by undoing the row and column
// layout. BIG5 and GBK rows have 191 trail bytes, 0x40 to 0xFE, so GBK index 0 is 0x8140 and index
// 191 is 0x8240. JIS rows have 94, so index 94 is 0x2221.
uint16_t CodeOf(CharsetTableStore::Kind kind, uint32_t index, uint32_t first_code) {
  auto pair = [](uint32_t lead, uint32_t trail) { return static_cast<uint16_t>((lead << 8) | trail); };
  switch (kind) {
    case CharsetTableStore::KIND_BIG5:
      return pair(0xA1 + index / 191, 0x40 + index % 191);
    case CharsetTableStore::KIND_GBK:
      return pair(0x81 + index / 191, 0x40 + index % 191);
    case CharsetTableStore::KIND_JIS:
      return pair(0x21 + index / 94, 0x21 + index % 94);
    case CharsetTableStore::KIND_CNS11643: {
      // A plane holds 93 rows of 94, which is 8742 codes. The result packs the plane number,
      // counted from 1, into the top two bits, with seven bits each for row and column. Index 8742
      // is plane 1, row 0, column 0 and gives 0x90A1.
      uint32_t plane = index / 8742;
      uint32_t row = index / 94 - 93 * plane;
      return static_cast<uint16_t>(((plane + 1) << 14) | ((row + 0x21) << 7) | (index % 94 + 0x21));
    }
    case CharsetTableStore::KIND_KSC5601: {
      if (index < 12460) {
        uint32_t column = index % 178;
        // Trail bytes skip the six values after 0x5A and the six after 0x7A. The higher gap has to
        // be tested first, on the unshifted column: column 46 becomes 52 and gives 0x75, but in
        // the other order it would be shifted twice. Column 52 becomes 64 and gives 0x81.
        if (column > 51) column += 6;
        if (column > 25) column += 6;
        return pair(0x81 + index / 178, 0x41 + column);
      }
      uint32_t j = index - 12460;
      return pair(0xC7 + j / 94, 0xA1 + j % 94);
    }
    default:
      return static_cast<uint16_t>(first_code + index);
  }
}

struct Mapping {
  uint16_t value;
  uint16_t code;
};

// A "zz-revbuild" record, checked to lie inside its table.
struct RevBuildRecord {
  const uint8_t* ranges = nullptr;
  int range_count = 0;
  const uint8_t* extras = nullptr;
  int extra_count = 0;

  // Both ends of a range count: a range of 10 to 12 leaves out three positions of the forward
  // table.
  bool LeavesOut(uint32_t index) const {
    for (int r = 0; r < range_count; ++r) {
      if (index >= Le16(ranges + 4 * r) && index <= Le16(ranges + 4 * r + 2)) return true;
    }
    return false;
  }
};

// False when the record found runs past the table.
bool FindRecord(const uint8_t* table, uint32_t length, const char* base, RevBuildRecord* record) {
  const size_t name_length = strlen(base);
  if (!table || name_length > 255) return true;
  // A record is a length byte, the name, a count byte with that many pairs of first and last
  // index, then a count byte with that many pairs of character and code. The search tries each
  // byte position and takes the first one where length and name fit. A charset without a record
  // succeeds with empty lists.
  for (uint32_t at = 1; at + 1 + name_length <= length; ++at) {
    if (table[at - 1] != name_length || memcmp(table + at, base, name_length) != 0) continue;
    uint64_t cursor = at + name_length;
    if (cursor >= length) return false;
    record->range_count = table[cursor++];
    record->ranges = table + cursor;
    cursor += 4ull * record->range_count;
    if (cursor >= length) return false;
    record->extra_count = table[cursor++];
    record->extras = table + cursor;
    cursor += 4ull * record->extra_count;
    return cursor <= length;
  }
  return true;
}

}  // namespace

CharsetTableStore::CharsetTableStore(const char* file_name, int32_t folder_id) noexcept
    : file_name_(file_name), folder_id_(folder_id) {}

Status CharsetTableStore::Open() {
  UniString name;
  RETURN_IF_ERROR(name.SetFrom8(file_name_));
  RETURN_IF_ERROR(file_.Construct(name.CStr(), folder_id_));
  constructed_ = true;
  return STATUS_OK;
}

// Reads the first eight bytes for the magic and the header length, then the whole header again
// from position 0. A file that is too short or has another magic is no error: the store opens with
// an empty directory.
Status CharsetTableStore::ReadDirectory() {
  if (!constructed_) return STATUS_FILE_NOT_FOUND;
  RETURN_IF_ERROR(file_.Open(FILE_MODE_READ));
  if (!file_.IsOpen()) return STATUS_FILE_NOT_FOUND;
  uint8_t start[HEADER_START] = {};
  int64_t count = 0;
  Status status = file_.GetLength(&file_length_);
  if (status.IsOk()) status = file_.Read(start, sizeof start, &count);
  uint8_t* header = nullptr;
  uint32_t header_length = 0;
  if (status.IsOk() && count == HEADER_START && Le16(start) == MAGIC) {
    header_length = Le16(start + 2);
    header = static_cast<uint8_t*>(CoreAlloc(header_length ? header_length : 1));
    if (!header) status = STATUS_NO_MEMORY;
    if (status.IsOk()) status = file_.SetPosition(0);
    if (status.IsOk()) status = file_.Read(header, header_length, &count);
    // A file cut inside its header keeps none of it.
    if (status.IsOk() && count != header_length) header_length = 0;
  }
  file_.Close().Ignore();
  if (status.IsError()) {
    CoreFree(header);
    return status;
  }
  header_length_ = header_length;
  open_ = true;
  Status set = SetDirectory(header, header_length, true);
  // Other failures of the directory are dropped, so the caller sees an error just for memory.
  return set == STATUS_NO_MEMORY ? set : Status(STATUS_OK);
}

Status CharsetTableStore::Refuse(const char* problem) {
  ReportBadFile(FilePath(), problem);
  return STATUS_BAD_FORMAT;
}

Status CharsetTableStore::LoadTableByIndex(int index) {
  if (!open_) return STATUS_FILE_NOT_FOUND;
  if (index < 0 || index >= Count()) return STATUS_ERROR;
  const Entry& entry = EntryAt(index);
  const uint64_t start = static_cast<uint64_t>(entry.file_offset);
  // The sum is taken in 64 bits so that a large offset cannot wrap round. In a file of 1000 bytes,
  // a table at 900 may store 100 bytes but not 101.
  if (entry.file_offset < header_length_ || start + entry.stored_length > static_cast<uint64_t>(file_length_) ||
      entry.logical_length > entry.stored_length) {
    return Refuse("A table of the charset table file lies outside the file; it cannot be used");
  }
  RETURN_IF_ERROR(file_.Open(FILE_MODE_READ));
  uint8_t* data = static_cast<uint8_t*>(CoreAlloc(entry.stored_length ? entry.stored_length : 1));
  int64_t count = 0;
  Status status = data ? file_.SetPosition(entry.file_offset) : Status(STATUS_NO_MEMORY);
  if (status.IsOk()) status = file_.Read(data, entry.stored_length, &count);
  // A short read counts as a damaged file, so a partly filled buffer never becomes a table.
  if (status.IsOk() && count != entry.stored_length) status = STATUS_BAD_FORMAT;
  file_.Close().Ignore();
  if (status.IsError()) {
    CoreFree(data);
    if (status == STATUS_BAD_FORMAT) return Refuse("The charset table file ends inside a table");
    return status;
  }
  SetEntryData(index, data, entry.logical_length, true);
  return STATUS_OK;
}

CharsetTableStore::Kind CharsetTableStore::KindOfReverseName(const char* name) {
  struct Prefix {
    const char* text;
    Kind kind;
  };
  static constexpr Prefix PREFIXES[] = {
      {"BIG5", KIND_BIG5},   {"CNS11643", KIND_CNS11643}, {"GBK", KIND_GBK},
      {"JIS-020", KIND_JIS}, {"JIS-021", KIND_JIS},       {"KSC5601", KIND_KSC5601},
  };
  // Sorts names by how their reverse table is laid out. The listed prefixes, in either case, mark
  // multi-byte charsets; another name with "-rev" in it, such as "iso-8859-2-rev", is taken as
  // single-byte.
  if (!name || !strstr(name, "-rev")) return KIND_NONE;
  // The guide is read while a reverse table is built; built itself, it would ask for itself.
  if (StrCompareNoCase(name, REV_BUILD_GUIDE) == 0) return KIND_NONE;
  for (const Prefix& prefix : PREFIXES) {
    if (StrNCompareNoCase(name, prefix.text, strlen(prefix.text)) == 0) return prefix.kind;
  }
  return KIND_SINGLE_BYTE;
}

// Adds just the entry; the data comes from BuildOnDemand. A single-byte name is accepted if its
// forward table is in the directory. The multi-byte kinds are not checked here, and their build
// fails when the forward table is missing.
bool CharsetTableStore::RegisterOnDemand(const char* name) {
  Kind kind = KindOfReverseName(name);
  if (kind == KIND_NONE || strlen(name) > TABLE_NAME_LIMIT) return false;
  if (kind == KIND_SINGLE_BYTE) {
    char base[BASE_NAME_LIMIT + 1];
    size_t length = static_cast<size_t>(strstr(name, "-rev") - name);
    if (length > BASE_NAME_LIMIT) length = BASE_NAME_LIMIT;
    memcpy(base, name, length);
    base[length] = '\0';
    if (FindIndex(base) < 0) return false;
  }
  Status status = InsertEntry(name);
  // The return value cannot tell lack of memory from an unknown name, so that error is recorded
  // apart.
  if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
  return status.IsOk();
}

Status CharsetTableStore::BuildOnDemand(int index) {
  char name[TABLE_NAME_LIMIT + 1];
  strncpy(name, EntryAt(index).name, TABLE_NAME_LIMIT);
  name[TABLE_NAME_LIMIT] = '\0';
  const Kind kind = KindOfReverseName(name);
  const char* rev = strstr(name, "-rev");
  if (kind == KIND_NONE || !rev) return STATUS_ERROR;
  char base[TABLE_NAME_LIMIT + 8];
  size_t base_length = static_cast<size_t>(rev - name);
  memcpy(base, name, base_length);
  base[base_length] = '\0';

  uint32_t forward_length = 0;
  const uint8_t* forward = AcquireTable(base, &forward_length);
  if (!forward) {
    // The seven bytes include the terminator. The name is cut back afterwards because the guide's
    // records are looked up by the plain name.
    memcpy(base + base_length, "-table", 7);
    forward = AcquireTable(base, &forward_length);
    base[base_length] = '\0';
  }
  if (!forward) return STATUS_ERROR;

  uint32_t first_code = 0;
  if (kind == KIND_SINGLE_BYTE) {
    if (forward_length != SINGLE_BYTE_HIGH_HALF && forward_length != SINGLE_BYTE_FULL) {
      ReleaseTable(forward);
      return STATUS_ERROR;
    }
    // The 128-entry form starts at byte 0x80, so its index 5 stands for byte 0x85.
    first_code = forward_length == SINGLE_BYTE_HIGH_HALF ? 0x80 : 0;
  }
  uint32_t guide_length = 0;
  const uint8_t* guide = AcquireTable(REV_BUILD_GUIDE, &guide_length);
  RevBuildRecord record;
  bool record_sound = FindRecord(guide, guide_length, base, &record);

  Status status = STATUS_OK;
  const uint32_t entries = forward_length / 2;
  const Range direct = DirectRange(kind);
  // For the multi-byte kinds a final "2" in the name selects the sparse table, and any other
  // ending the direct one.
  const bool sparse = kind != KIND_SINGLE_BYTE && name[strlen(name) - 1] == '2';
  uint8_t* built = nullptr;
  uint32_t built_length = 0;
  if (!record_sound) {
    status = Refuse("A reverse-table record of the charset table file runs past its table");
  } else if (kind == KIND_SINGLE_BYTE || sparse) {
    const uint32_t extras = sparse ? static_cast<uint32_t>(record.extra_count) : 0;
    // Room for the worst case, in which nothing is left out; the extra one keeps the size above
    // zero.
    Mapping* mappings = static_cast<Mapping*>(CoreAlloc(sizeof(Mapping) * (entries + extras + 1)));
    uint32_t used = 0;
    if (!mappings) status = STATUS_NO_MEMORY;
    for (uint32_t e = 0; mappings && e < extras; ++e) {
      mappings[used++] = {Le16(record.extras + 4 * e), Le16(record.extras + 4 * e + 2)};
    }
    for (uint32_t i = 0; mappings && i < entries; ++i) {
      uint16_t value = Le16(forward + 2 * i);
      if (value == REPLACEMENT || record.LeavesOut(i)) continue;
      // Characters of the direct block are found in the other table, and a zero value marks no
      // character here.
      if (sparse && (value == 0 || (value >= direct.first && value < direct.first + direct.count))) continue;
      mappings[used++] = {value, CodeOf(kind, i, first_code)};
    }
    if (mappings) {
      // FindPair searches by halves and relies on this order by character. Equal characters are
      // ordered by code, which puts the smallest first for the step below.
      std::sort(mappings, mappings + used, [](const Mapping& a, const Mapping& b) {
        return a.value != b.value ? a.value < b.value : a.code < b.code;
      });
      if (sparse) {
        // Of codes sharing a character the smallest stays.
        uint32_t kept = 0;
        for (uint32_t m = 0; m < used; ++m) {
          if (kept == 0 || mappings[kept - 1].value != mappings[m].value) mappings[kept++] = mappings[m];
        }
        used = kept;
      }
      // A sparse entry is a character and a 16-bit code; a single-byte one needs just one byte for
      // the code and keeps entries that share a character.
      const uint32_t entry_bytes = sparse ? 4 : 3;
      built_length = used * entry_bytes;
      built = static_cast<uint8_t*>(CoreAlloc(built_length ? built_length : 1));
      if (!built) status = STATUS_NO_MEMORY;
      for (uint32_t m = 0; built && m < used; ++m) {
        uint8_t* out = built + m * entry_bytes;
        PutLe16(out, mappings[m].value);
        if (sparse) {
          PutLe16(out + 2, mappings[m].code);
        } else {
          out[2] = static_cast<uint8_t>(mappings[m].code);
        }
      }
      CoreFree(mappings);
    }
  } else {
    // One 16-bit code per character of the block, where the zero fill means no code. For GBK,
    // character 0x4E02 is slot 2, bytes 4 and 5. When two positions hold the same character the
    // later one stays, unless the guide's ranges leave it out.
    built_length = 2 * direct.count;
    built = static_cast<uint8_t*>(CoreAlloc(built_length));
    if (!built) status = STATUS_NO_MEMORY;
    if (built) memset(built, 0, built_length);
    for (uint32_t i = 0; built && i < entries; ++i) {
      uint16_t value = Le16(forward + 2 * i);
      if (value == REPLACEMENT || value < direct.first || value >= direct.first + direct.count) continue;
      if (record.LeavesOut(i)) continue;
      PutLe16(built + 2 * (value - direct.first), CodeOf(kind, i, 0));
    }
  }
  // Failures after both tables were acquired also come through here, so each is released once
  // whatever the outcome.
  ReleaseTable(guide);
  ReleaseTable(forward);
  if (status.IsError()) {
    CoreFree(built);
    return status;
  }
  SetEntryData(index, built, built_length, true);
  return STATUS_OK;
}

const uni_char* CharsetTableStore::FilePath() const {
  const uni_char* path = file_.GetFullPath();
  // An empty path is passed on as null, which is what Refuse then gives to the report.
  return *path ? path : nullptr;
}
