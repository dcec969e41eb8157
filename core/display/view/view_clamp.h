// Sums and products of the view's coordinates are formed in 64 bits and
// brought back to 32 through this, so that no edge wraps.
#pragma once

#include <cstdint>

inline int32_t ClampToInt32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
