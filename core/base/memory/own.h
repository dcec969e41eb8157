// Own<T>: the one owning pointer of the core. Its memory comes from the core
// allocator (operator new passes there), and MakeOwn answers null instead of
// throwing when memory runs out, so a failure path is one null test and the
// object is freed by whoever holds it last.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

template <class T>
using Own = std::unique_ptr<T>;

// Null when memory runs out. A constructor that raises still raises.
template <class T, class... Args>
Own<T> MakeOwn(Args&&... args) {
  return Own<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

// An array of count default-made objects; null when memory runs out.
template <class T>
Own<T[]> MakeOwnArray(size_t count) {
  return Own<T[]>(new (std::nothrow) T[count]());
}
