// Host entries flattened into buffers of 0 to 1100 bytes: nothing is written
// at or past the size, and a result of 1 means every part reads back.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platforms/winmob/port/host_entry.h"

namespace {

// Fills the buffer and the space behind it, so a write past the size shows as a changed byte.
constexpr unsigned char CANARY = 0x5A;

// Input: two bytes of size, then texts separated by '\n': the name, the
// aliases up to an empty text, then the addresses, each its first 4 bytes.
struct Source {
  std::string name;
  std::vector<std::string> aliases;
  std::vector<std::string> addresses;
  std::vector<char*> alias_pointers;
  std::vector<char*> address_pointers;
  wince::hostent entry{};
};

// Zero bytes are dropped, so each name and alias is a plain C string. The texts "web", "a", "b",
// "", "1234" give the name web, aliases a and b, and one address.
void Parse(const uint8_t* data, size_t size, Source* source) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      parts.emplace_back();
    } else if (data[i] != 0) {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  source->name = parts[0];
  size_t i = 1;
  for (; i < parts.size() && !parts[i].empty(); ++i) source->aliases.push_back(parts[i]);
  // The first step skips the empty text that ended the aliases; without one there are no
  // addresses.
  for (++i; i < parts.size(); ++i) {
    std::string address = parts[i];
    address.resize(4, '\0');
    // Keep a leading 0 byte possible: '0' stands for it.
    if (address[0] == '0') address[0] = 0;
    source->addresses.push_back(address);
  }
  // Pointers are taken only after both lists are complete, since a growing vector moves its
  // strings. For the same reason the Source must not be moved or changed while entry is in use.
  for (std::string& alias : source->aliases) source->alias_pointers.push_back(alias.data());
  source->alias_pointers.push_back(nullptr);
  for (std::string& address : source->addresses) source->address_pointers.push_back(address.data());
  source->address_pointers.push_back(nullptr);
  source->entry.h_name = source->name.data();
  source->entry.h_aliases = source->alias_pointers.data();
  source->entry.h_addrtype = wince::AF_INET;
  source->entry.h_length = 4;
  source->entry.h_addr_list = source->address_pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Low byte first: bytes 0 and 5 make 1280, and 1280 % 1101 = 179.
  const uint32_t buffer_size = (static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8)) % 1101;
  Source source;
  Parse(data + 2, size - 2, &source);

  // Words of 8 bytes align the buffer for the pointers stored in it, and the 16 extra ones leave
  // at least 121 bytes behind the size for the canary.
  std::vector<uint64_t> words(buffer_size / 8 + 16);
  char* buffer = reinterpret_cast<char*>(words.data());
  const size_t total = words.size() * 8;
  memset(buffer, CANARY, total);
  int result = CopyHostEntry(buffer, buffer_size, &source.entry);
  // Tested before the result is looked at, so a refused copy may not write past the size either.
  for (size_t i = buffer_size; i < total; ++i) fuzz::Check(static_cast<unsigned char>(buffer[i]) == CANARY);
  fuzz::Check(result == 0 || result == 1);
  if (result == 0) return 0;

  // True when the whole range lies within the stated size; a null pointer fails as well. It is
  // asked before each read, so a bad pointer is caught instead of followed.
  auto inside = [&](const void* p, size_t length) {
    const char* at = static_cast<const char*>(p);
    return at >= buffer && at + length <= buffer + buffer_size;
  };
  const auto* record = reinterpret_cast<const wince::hostent*>(buffer);
  fuzz::Check(inside(record->h_name, source.name.size() + 1) && source.name == record->h_name);
  for (size_t i = 0; i < source.aliases.size(); ++i) {
    fuzz::Check(inside(&record->h_aliases[i], sizeof(char*)));
    fuzz::Check(inside(record->h_aliases[i], source.aliases[i].size() + 1));
    fuzz::Check(source.aliases[i] == record->h_aliases[i]);
  }
  fuzz::Check(record->h_aliases[source.aliases.size()] == nullptr);
  size_t j = 0;
  for (const std::string& address : source.addresses) {
    // An address whose first byte is 0 is expected to be left out, so j counts only the kept ones:
    // "0abc" then "1234" leaves "1234" at index 0.
    if (address[0] == 0) continue;
    fuzz::Check(inside(&record->h_addr_list[j], sizeof(char*)) && inside(record->h_addr_list[j], 4));
    fuzz::Check(memcmp(record->h_addr_list[j], address.data(), 4) == 0);
    ++j;
  }
  fuzz::Check(record->h_addr_list[j] == nullptr);
  return 0;
}
