// A stack of recycled memory blocks of one size, so objects made and dropped
// often (cascade nodes, computed styles) skip the allocator. The pool holds raw
// blocks: users construct objects in them in place and destroy them before
// giving them back (NewObject and DeleteObject do both).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class ObjectPool {
 public:
  // A slot array this large could not be addressed on the device.
  static constexpr uint32_t MAX_CAPACITY = uint32_t(1) << 30;

  // Holds no slot array until AllocateSlots.
  explicit ObjectPool(uint32_t capacity) noexcept : capacity_(capacity) {}
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;
  ~ObjectPool();

  // Makes the slot array; raises STATUS_NO_MEMORY when it cannot, and for a capacity of
  // MAX_CAPACITY or more.
  void AllocateSlots();

  // The block held last, else a new block of size bytes, else null. Never raises.
  void* Take(size_t size) noexcept;
  // Keeps the block, or frees it when the pool is full; null is ignored.
  void Give(void* block) noexcept;
  // Frees the held blocks, the last first.
  void Clear() noexcept;
  // Frees the slot array (and the blocks still held, which it alone reaches).
  void FreeSlots() noexcept;

  uint32_t Count() const noexcept { return count_; }
  uint32_t Capacity() const noexcept { return capacity_; }

  // A T built in a block of this pool (every block of a pool has one size,
  // so a pool serves one type), or null when out of memory.
  template <class T, class... Args>
  T* NewObject(Args&&... args) noexcept {
    void* block = Take(sizeof(T));
    if (!block) return nullptr;
    return new (block) T(std::forward<Args>(args)...);
  }
  template <class T>
  void DeleteObject(T* object) noexcept {
    if (!object) return;
    object->~T();
    Give(object);
  }

 private:
  void** slots_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_;
};
