#include "platforms/winmob/port/host_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t RECORD = sizeof(wince::hostent);
constexpr size_t SLOT = sizeof(char*);
constexpr unsigned char CANARY = 0xA5;

size_t AlignUp(size_t offset) {
  constexpr size_t unit = alignof(wince::hostent);
  return (offset + unit - 1) / unit * unit;
}

// A source entry over owned texts and addresses.
struct Entry {
  Entry(std::string name, std::vector<std::string> aliases, std::vector<std::string> addresses)
      : name(std::move(name)), aliases(std::move(aliases)), addresses(std::move(addresses)) {}
  std::string name;
  std::vector<std::string> aliases;
  std::vector<std::string> addresses;  // each of 4 bytes
  std::vector<char*> alias_pointers;
  std::vector<char*> address_pointers;
  wince::hostent entry{};

  const wince::hostent* Get() {
    alias_pointers.clear();
    address_pointers.clear();
    for (std::string& alias : aliases) alias_pointers.push_back(alias.data());
    alias_pointers.push_back(nullptr);
    for (std::string& address : addresses) address_pointers.push_back(address.data());
    address_pointers.push_back(nullptr);
    entry.h_name = name.data();
    entry.h_aliases = alias_pointers.data();
    entry.h_addrtype = wince::AF_INET;
    entry.h_length = 4;
    entry.h_addr_list = address_pointers.data();
    return &entry;
  }
};

std::string Ip(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  return std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

// An aligned buffer of the size with canary bytes behind it.
struct Buffer {
  explicit Buffer(size_t size) : size(size), words((size + 64) / 8 + 1) {
    memset(words.data(), CANARY, words.size() * 8);
  }
  char* data() { return reinterpret_cast<char*>(words.data()); }
  const wince::hostent* record() { return reinterpret_cast<const wince::hostent*>(data()); }
  size_t Offset(const void* p) { return static_cast<size_t>(static_cast<const char*>(p) - data()); }
  bool UntouchedFrom(size_t from) {
    for (size_t i = from; i < words.size() * 8; ++i) {
      if (static_cast<unsigned char>(data()[i]) != CANARY) return false;
    }
    return true;
  }
  int Copy(const wince::hostent* source) { return CopyHostEntry(data(), static_cast<uint32_t>(size), source); }
  size_t size;
  std::vector<uint64_t> words;
};

TEST(CopyHostEntryTest, PiecesFollowTheRecordInOrderOnPointerAlignment) {
  Entry source{"abc", {"first", "a2"}, {Ip(10, 0, 0, 1), Ip(10, 0, 0, 2)}};
  Buffer buffer(1024);
  ASSERT_EQ(buffer.Copy(source.Get()), 1);
  const wince::hostent* record = buffer.record();
  EXPECT_EQ(buffer.Offset(record->h_name), RECORD);
  EXPECT_STREQ(record->h_name, "abc");
  size_t aliases = AlignUp(RECORD + 4);
  EXPECT_EQ(buffer.Offset(record->h_aliases), aliases);
  size_t first = aliases + 3 * SLOT;
  EXPECT_EQ(buffer.Offset(record->h_aliases[0]), first);
  EXPECT_EQ(buffer.Offset(record->h_aliases[1]), AlignUp(first + 6));
  EXPECT_STREQ(record->h_aliases[0], "first");
  EXPECT_STREQ(record->h_aliases[1], "a2");
  EXPECT_EQ(record->h_aliases[2], nullptr);
  size_t addresses = AlignUp(AlignUp(first + 6) + 3);
  EXPECT_EQ(buffer.Offset(record->h_addr_list), addresses);
  EXPECT_EQ(buffer.Offset(record->h_addr_list[0]), addresses + 3 * SLOT);
  EXPECT_EQ(buffer.Offset(record->h_addr_list[1]), AlignUp(addresses + 3 * SLOT + 4));
  EXPECT_EQ(std::string(record->h_addr_list[1], 4), Ip(10, 0, 0, 2));
  EXPECT_EQ(record->h_addr_list[2], nullptr);
  EXPECT_EQ(record->h_addrtype, wince::AF_INET);
  EXPECT_EQ(record->h_length, 4);
}

TEST(CopyHostEntryTest, AliasArrayStartsOnTheAlignmentAfterTheName) {
  for (size_t length = 0; length <= 2 * alignof(wince::hostent); ++length) {
    SCOPED_TRACE(length);
    Entry source{std::string(length, 'n'), {}, {Ip(1, 2, 3, 4)}};
    Buffer buffer(256);
    ASSERT_EQ(buffer.Copy(source.Get()), 1);
    size_t aliases = buffer.Offset(buffer.record()->h_aliases);
    EXPECT_EQ(aliases, AlignUp(RECORD + length + 1));
    // No aliases: the null slot, then the address array on the next slot.
    EXPECT_EQ(buffer.record()->h_aliases[0], nullptr);
    EXPECT_EQ(buffer.Offset(buffer.record()->h_addr_list), aliases + SLOT);
  }
}

TEST(CopyHostEntryTest, AddressesStartingWithZeroAreLeftOutAndTheRestPacked) {
  Entry source{"h", {}, {Ip(0, 1, 2, 3), Ip(10, 0, 0, 1)}};
  Buffer buffer(256);
  ASSERT_EQ(buffer.Copy(source.Get()), 1);
  const wince::hostent* record = buffer.record();
  EXPECT_EQ(std::string(record->h_addr_list[0], 4), Ip(10, 0, 0, 1));
  EXPECT_EQ(record->h_addr_list[1], nullptr);
  // The slot of the left-out address is still reserved.
  EXPECT_EQ(buffer.Offset(record->h_addr_list[0]), buffer.Offset(record->h_addr_list) + 3 * SLOT);
}

TEST(CopyHostEntryTest, RefusesWithoutWritingWhenThereIsNothingToWriteInto) {
  Entry source{"h", {}, {Ip(1, 2, 3, 4)}};
  for (size_t size : {size_t{0}, size_t{1}, RECORD}) {
    SCOPED_TRACE(size);
    Buffer buffer(size);
    EXPECT_EQ(buffer.Copy(source.Get()), 0);
    EXPECT_TRUE(buffer.UntouchedFrom(0));
  }
  Buffer buffer(256);
  EXPECT_EQ(buffer.Copy(nullptr), 0);
  EXPECT_EQ(CopyHostEntry(nullptr, 256, source.Get()), 0);
  EXPECT_TRUE(buffer.UntouchedFrom(0));
}

TEST(CopyHostEntryTest, EverySizeBelowTheWholeFailsInsideTheBuffer) {
  Entry source{"www.example.test", {"alias.example.test", "b"}, {Ip(10, 0, 0, 1), Ip(0, 0, 0, 0), Ip(10, 0, 0, 3)}};
  Buffer large(1024);
  ASSERT_EQ(large.Copy(source.Get()), 1);
  // The last address ends here; the size must exceed it by at least a byte.
  size_t end = large.Offset(large.record()->h_addr_list[1]) + 4;
  for (size_t size = 0; size <= end + 16; ++size) {
    SCOPED_TRACE(size);
    Buffer buffer(size);
    int result = buffer.Copy(source.Get());
    EXPECT_EQ(result, size > end ? 1 : 0);
    EXPECT_TRUE(buffer.UntouchedFrom(size));
    if (result == 1) {
      EXPECT_STREQ(buffer.record()->h_aliases[0], "alias.example.test");
      EXPECT_EQ(std::string(buffer.record()->h_addr_list[1], 4), Ip(10, 0, 0, 3));
      EXPECT_EQ(buffer.record()->h_addr_list[2], nullptr);
    }
  }
  // A one-character name in a buffer one byte above the record: the alias
  // slot would not fit.
  Entry small{"h", {}, {}};
  Buffer buffer(RECORD + 1);
  EXPECT_EQ(buffer.Copy(small.Get()), 0);
  EXPECT_TRUE(buffer.UntouchedFrom(RECORD + 1));
}

}  // namespace
