#include "platforms/winmob/port/host_entry.h"

#include <cstring>

#include "core/base/strings/cstring8.h"

namespace {

constexpr uint32_t RECORD = sizeof(wince::hostent);
constexpr uint32_t SLOT = sizeof(char*);
constexpr uint32_t ALIGNMENT = alignof(wince::hostent);

// 64 bits, so that a long list or text cannot wrap the offset.
uint64_t Align(uint64_t offset) { return (offset + ALIGNMENT - 1) & ~uint64_t{ALIGNMENT - 1}; }

}  // namespace

int CopyHostEntry(void* buffer, uint32_t size, const wince::hostent* source) {
  if (buffer == nullptr || source == nullptr || size <= RECORD) return 0;
  char* base = static_cast<char*>(buffer);
  auto* record = static_cast<wince::hostent*>(buffer);

  const char* name = source->h_name ? source->h_name : "";
  record->h_name = base + RECORD;
  StrNCopy(record->h_name, name, size - RECORD);
  uint64_t offset = Align(RECORD + strlen(name) + 1);
  record->h_length = source->h_length;
  record->h_addrtype = source->h_addrtype;
  if (size <= offset + SLOT) return 0;

  char** aliases = reinterpret_cast<char**>(base + offset);
  record->h_aliases = aliases;
  size_t alias_count = 0;
  while (source->h_aliases && source->h_aliases[alias_count]) ++alias_count;
  offset += SLOT * (alias_count + 1);
  for (size_t i = 0; i < alias_count; ++i) {
    if (size <= offset) {
      aliases[i] = nullptr;
      return 0;
    }
    aliases[i] = base + offset;
    StrNCopy(aliases[i], source->h_aliases[i], size - offset);
    offset = Align(offset + strlen(source->h_aliases[i]) + 1);
  }
  aliases[alias_count] = nullptr;
  if (size <= offset + SLOT) return 0;

  char** addresses = reinterpret_cast<char**>(base + offset);
  record->h_addr_list = addresses;
  size_t address_count = 0;
  while (source->h_addr_list && source->h_addr_list[address_count]) ++address_count;
  offset += SLOT * (address_count + 1);
  const uint64_t length = static_cast<uint16_t>(source->h_length);
  size_t copied = 0;
  for (size_t i = 0; i < address_count; ++i) {
    const char* address = source->h_addr_list[i];
    if (length > 0 && address[0] == 0) continue;
    if (size <= offset + length) {
      addresses[copied] = nullptr;
      return 0;
    }
    addresses[copied] = base + offset;
    memcpy(addresses[copied], address, length);
    offset = Align(offset + length);
    ++copied;
  }
  addresses[copied] = nullptr;
  return 1;
}
