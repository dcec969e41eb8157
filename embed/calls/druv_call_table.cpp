#include "embed/calls/druv_call_table.h"

#include <cstring>

namespace {

#define DRUV_CALL_ROW(type, name, mode, group, kinds, record_failure, copy_failure, folded, a1, m1, \
                      a2, m2, a3, m3)                                                                \
  {type,                                                                                             \
   name,                                                                                             \
   DruvRowMode::mode,                                                                                \
   DruvCallGroup::group,                                                                             \
   kinds,                                                                                            \
   record_failure,                                                                                   \
   copy_failure,                                                                                     \
   folded != 0,                                                                                      \
   {{a1, m1}, {a2, m2}, {a3, m3}}},

constexpr DruvCallRow ROWS[] = {
#include "embed/calls/druv_call_table.inc"
};

#undef DRUV_CALL_ROW

constexpr DruvCallRow NO_CASE = {
    0, "", DruvRowMode::NONE, DruvCallGroup::NONE, "", -1, -1, false, {{0, 0}, {0, 0}, {0, 0}}};

static_assert(sizeof(ROWS) / sizeof(ROWS[0]) == 301, "one row for each call type");

constexpr bool RowsInTypeOrder() {
  for (uint32_t i = 0; i < sizeof(ROWS) / sizeof(ROWS[0]); ++i) {
    if (ROWS[i].type != i) return false;
  }
  return true;
}
static_assert(RowsInTypeOrder(), "row i is call type i");

}  // namespace

int DruvCallRow::ArgumentCount() const { return static_cast<int>(std::strlen(kinds)); }

int DruvCallRow::WordCount() const {
  int words = 0;
  for (const char* kind = kinds; *kind; ++kind) words += *kind == druv_kind::PACKED_COLOUR ? 4 : 1;
  return words;
}

const DruvCallRow& DruvCallRowOf(uint32_t type) {
  if (type >= sizeof(ROWS) / sizeof(ROWS[0])) return NO_CASE;
  return ROWS[type];
}
