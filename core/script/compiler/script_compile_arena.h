// ScriptCompileArena: the compiler's bump allocator. Requests are rounded up
// to 8 bytes and cut from chained 1024-byte blocks; a request too large for
// a block gets a block of its own. Nothing is freed one by one: a mark is the
// current position and releasing to it frees every block taken after it.
// Memory comes back cleared. Running out of memory raises -2.
#pragma once

#include <cstddef>
#include <new>

class ScriptCompileArena {
 public:
  static constexpr size_t BLOCK_BYTES = 1024;

  struct Mark {
    void* block;
    size_t used;
  };

  ScriptCompileArena() noexcept = default;
  ~ScriptCompileArena() { ReleaseAll(); }
  ScriptCompileArena(const ScriptCompileArena&) = delete;
  ScriptCompileArena& operator=(const ScriptCompileArena&) = delete;

  void* Allocate(size_t bytes);
  // A cleared object of a type that needs no destructor.
  template <class T>
  T* New() {
    return new (Allocate(sizeof(T))) T();
  }
  template <class T>
  T* NewArray(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T) / 2) Overflow();
    T* items = static_cast<T*>(Allocate(sizeof(T) * count));
    for (size_t i = 0; i < count; ++i) new (items + i) T();
    return items;
  }

  Mark GetMark() const noexcept { return {current_, used_}; }
  void Release(Mark mark) noexcept;
  void ReleaseAll() noexcept { Release({nullptr, 0}); }

  size_t BlockCount() const noexcept;

 private:
  struct Block;
  [[noreturn]] static void Overflow();

  Block* current_ = nullptr;
  size_t used_ = 0;  // bytes of the current block's room given out
};
