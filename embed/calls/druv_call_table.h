// The call table: one row for each call type 0 to 300, saying how its
// function carries its arguments, what it answers when memory runs out and
// what its implementation checks before anything else.
#pragma once

#include <cstdint>

enum class DruvRowMode : uint8_t {
  NONE,    // no function and no case
  DIRECT,  // always runs on the calling thread
  ASYNC,
  SYNC,
  SYNC_KEEP,
};

// Who implements a row; the router hands each group's rows to its file.
enum class DruvCallGroup : uint8_t {
  NONE,
  EMBEDDING,
  WINDOWS,
  DOCUMENT,
  BOOKMARKS,
  SERVICES,
  VIEWS,
  SETTINGS,
  INTERFACE,
};

// Argument kinds, one letter each (see the table's head).
namespace druv_kind {
inline constexpr char WORD = 'w';
inline constexpr char HANDLE = 'h';
inline constexpr char DATA = 'p';
inline constexpr char TEXT8 = 's';
inline constexpr char TEXT16 = 'u';
inline constexpr char OUT = 'o';
inline constexpr char IN_OUT = 'i';
inline constexpr char TEXT8_COPY = 'S';
inline constexpr char TEXT16_COPY = 'U';
inline constexpr char RECT_COPY = 'R';
inline constexpr char BYTES_COPY = 'B';
inline constexpr char SEARCH_COPY = 'Q';
inline constexpr char COOKIE_COPY = 'K';
inline constexpr char COLOUR_BYTES_COPY = 'C';
inline constexpr char PACKED_COLOUR = 'c';
}  // namespace druv_kind

// In a check's mask: the check also fails while no DruvGlobals exist.
inline constexpr uint32_t DRUV_CHECK_GLOBALS = 0x80000000u;

struct DruvCallCheck {
  int32_t answer;
  // Bit i: argument i must not be null.
  uint32_t mask;
};

struct DruvCallRow {
  static constexpr int CHECK_COUNT = 3;

  uint32_t type;
  const char* name;
  DruvRowMode mode;
  DruvCallGroup group;
  const char* kinds;
  int32_t record_failure;
  int32_t copy_failure;
  // Marshalled, any non-zero answer reaches the caller as 1.
  bool folded;
  DruvCallCheck checks[CHECK_COUNT];

  int ArgumentCount() const;
  // The record words the arguments take (a packed colour takes four).
  int WordCount() const;
};

// The row of a type; types past 300 get a row of no case.
const DruvCallRow& DruvCallRowOf(uint32_t type);

// Carries one call as its row says: words holds the caller's arguments in
// order (pointers and values as words, a packed colour as its 32-bit value).
int32_t DruvCallByTable(uint32_t type, const uintptr_t* words, int count);
