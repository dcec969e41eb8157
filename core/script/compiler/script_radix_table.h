// ScriptRadixTable: a table of entries in the compile arena, indexed by
// number, that grows without moving any entry. Leaves hold 16 entries and
// inner nodes 16 links; the tree gains a level above the root whenever the
// count passes a power of 16.
#pragma once

#include <cstdint>

#include "core/script/compiler/script_compile_arena.h"

template <class T>
class ScriptRadixTable {
 public:
  uint32_t Count() const noexcept { return count_; }
  int Depth() const noexcept { return depth_; }

  T& At(uint32_t index) const noexcept {
    void* node = root_;
    for (int level = depth_ - 1; level > 0; --level) {
      node = static_cast<void**>(node)[(index >> (4 * level)) & 15];
    }
    return static_cast<T*>(node)[index & 15];
  }

  // A cleared entry at index Count(); raises -2 when memory runs out.
  T& Append(ScriptCompileArena* arena) {
    if (depth_ == 0) {
      root_ = arena->NewArray<T>(16);
      depth_ = 1;
    } else if (depth_ < 8 && count_ == (1u << (4 * depth_))) {
      void** top = arena->NewArray<void*>(16);
      top[0] = root_;
      root_ = top;
      ++depth_;
    }
    uint32_t index = count_;
    void* node = root_;
    for (int level = depth_ - 1; level > 0; --level) {
      void** links = static_cast<void**>(node);
      void*& link = links[(index >> (4 * level)) & 15];
      if (link == nullptr) {
        link = level == 1 ? static_cast<void*>(arena->NewArray<T>(16))
                          : static_cast<void*>(arena->NewArray<void*>(16));
      }
      node = link;
    }
    ++count_;
    return static_cast<T*>(node)[index & 15];
  }

 private:
  void* root_ = nullptr;
  uint32_t count_ = 0;
  int depth_ = 0;
};
