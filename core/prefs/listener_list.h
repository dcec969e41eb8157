// ListenerList: the listeners of a preference group, told in the order they
// were added. A listener may add or remove listeners (itself included) while
// it is told: the ones removed are not told any more, and none of the others
// is skipped or told twice.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"

template <class Listener>
class ListenerList {
 public:
  ListenerList() = default;
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  // Adding one already there changes nothing.
  [[nodiscard]] Status Add(Listener* listener) {
    if (!listener || listeners_.Find(listener) >= 0) return STATUS_OK;
    return listeners_.Add(listener);
  }

  void Remove(Listener* listener) noexcept {
    int32_t at = listeners_.Find(listener);
    if (at < 0) return;
    (void)listeners_.Remove(at, 1);
    for (Walk* walk = walks_; walk; walk = walk->outer) {
      if (at < walk->index)
        --walk->index;
      else if (at == walk->index)
        walk->current_removed = true;
    }
  }

  int32_t Count() const noexcept { return listeners_.GetCount(); }

  // Calls tell(listener) for each listener; a raise passes on to the caller.
  template <class Tell>
  void ForEach(Tell&& tell) {
    Walk walk(this);
    while (walk.index < listeners_.GetCount()) {
      walk.current_removed = false;
      tell(listeners_.Get(walk.index));
      if (!walk.current_removed) ++walk.index;
    }
  }

 private:
  // One notification in progress; nested ones stack up. A walk unlinks
  // itself in its destructor, so the list never keeps it past its scope
  // (GCC cannot see that).
  struct Walk {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    explicit Walk(ListenerList* list) noexcept : list(list), outer(list->walks_) { list->walks_ = this; }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    ~Walk() { list->walks_ = outer; }
    ListenerList* list;
    Walk* outer;
    int32_t index = 0;
    bool current_removed = false;
  };

  PtrVector<Listener> listeners_;
  Walk* walks_ = nullptr;
};
