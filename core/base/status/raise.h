// The raise-and-recover mechanism. A raise is a C++ exception of a private type
// that only a RecoveryFrame catches; cleanups are RAII objects that run,
// innermost first, only while a raise (or any exception) passes them.
#pragma once

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#include "core/base/status/status.h"

namespace core_internal {
// Private: nothing but RecoveryFrame::Run may catch it.
struct RaisedStatus {
  int32_t status;
};
}  // namespace core_internal

// Raises the status to the nearest RecoveryFrame; STATUS_OK is raised as
// STATUS_ERROR, every other value (positive ones included) unchanged.
[[noreturn]] void RaiseFailure(Status status);
[[noreturn]] void RaiseNoMemory();
// Raises a failure (a negative status); any other is dropped.
void RaiseIfError(Status status);

// Where control comes back from a raise. Run calls the body (which answers
// void or a Status) and answers its status, or the raised one. Out of memory
// from operator new arrives as STATUS_NO_MEMORY.
class RecoveryFrame {
 public:
  template <class Body>
  static Status Run(Body&& body) noexcept {
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
        body();
        return STATUS_OK;
      } else {
        return Status(body());
      }
    } catch (const core_internal::RaisedStatus& raised) {
      return Status(raised.status);
    } catch (const std::bad_alloc&) {
      return STATUS_NO_MEMORY;
    }
  }
};

// Runs its cleanup only when a raise passes it; at normal scope end it is
// popped silently. Pop() drops the cleanup early.
template <class Cleanup>
class CleanupEntry {
 public:
  explicit CleanupEntry(Cleanup cleanup) noexcept
      : cleanup_(std::move(cleanup)), pending_(std::uncaught_exceptions()) {}
  CleanupEntry(const CleanupEntry&) = delete;
  CleanupEntry& operator=(const CleanupEntry&) = delete;
  ~CleanupEntry() {
    if (armed_ && std::uncaught_exceptions() > pending_) cleanup_();
  }
  void Pop() noexcept { armed_ = false; }

 private:
  Cleanup cleanup_;
  int pending_;
  bool armed_ = true;
};

template <class Cleanup>
CleanupEntry<Cleanup> OnRaise(Cleanup cleanup) noexcept {
  return CleanupEntry<Cleanup>(std::move(cleanup));
}

// Holds a half-built object and deletes it when a raise passes; at normal
// scope end the guard lets go, and Release() hands the object on.
template <class T>
class LocalGuard {
 public:
  explicit LocalGuard(T* object) noexcept : object_(object), pending_(std::uncaught_exceptions()) {}
  LocalGuard(const LocalGuard&) = delete;
  LocalGuard& operator=(const LocalGuard&) = delete;
  ~LocalGuard() {
    if (object_ && std::uncaught_exceptions() > pending_) delete object_;
  }
  T* Get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T* Release() noexcept { return std::exchange(object_, nullptr); }

 private:
  T* object_;
  int pending_;
};
