// FTP folder listings read in pieces the input picks through the listing
// buffer's line splitter and the line parser: cut or whole, the same
// entries come out, none with an empty name, none longer than the limit.
#include <cstdint>
#include <string>
#include <vector>

#include "core/net/loaders/ftp_listing_buffer.h"
#include "core/net/loaders/ftp_listing_line.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

std::vector<std::string> Entries(const std::string& listing, size_t size, const std::vector<size_t>& pieces) {
  std::vector<std::string> entries;
  FtpListingBuffer buffer;
  Check(buffer.Init(size).IsOk());
  const FtpListingClock now{2026, 6};
  auto each = [&entries, &now](std::string_view line) {
    FtpListingEntry entry;
    if (!ParseFtpListingLine(line, now, &entry)) return;
    Check(entry.name_length > 0 && entry.name_length <= FTP_LISTING_NAME_MAX);
    Check(entry.Name() != "..");
    entries.push_back(std::string(1, entry.type) + "|" + std::to_string(entry.size) + "|" +
                      (entry.has_time ? std::to_string(entry.modified) : "-") + "|" + std::string(entry.Name()));
  };
  size_t at = 0;
  for (size_t i = 0; at < listing.size(); ++i) {
    size_t take = std::min(buffer.Room(), listing.size() - at);
    if (i < pieces.size()) take = std::min(take, pieces[i]);
    std::memcpy(buffer.FreeEnd(), listing.data() + at, take);
    buffer.Commit(take);
    at += take;
    buffer.TakeLines(false, each);
  }
  buffer.TakeLines(true, each);
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A small buffer sometimes, so that long lines are cut.
  const size_t buffer_size = data[0] % 2 ? 8192 : 32 + data[0];
  std::string listing;
  std::vector<size_t> pieces;
  for (size_t at = 1; at < size;) {
    const size_t take = std::min<size_t>(1 + data[at] % 40, size - at - 1);
    listing.append(reinterpret_cast<const char*>(data + at + 1), take);
    pieces.push_back(take);
    at += 1 + take;
  }
  Check(Entries(listing, buffer_size, {}) == Entries(listing, buffer_size, pieces));
  return 0;
}
