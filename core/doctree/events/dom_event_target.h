// The event-target record of a DOM object, made on first request by the
// holder the object embeds. The DOM's objects fill the holders and the
// finder; until a finder is installed no object can have listeners.
#pragma once

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"

// A DOM object as the DOM defines it; opaque here.
class DomHost;

// The listener collection of one object; its listeners (the DOM's list
// items) go with it.
class DomEventTarget {
 public:
  explicit DomEventTarget(DomHost* owner) noexcept : owner_(owner) {}
  ~DomEventTarget() { listeners_.DeleteAll(); }
  DomEventTarget(const DomEventTarget&) = delete;
  DomEventTarget& operator=(const DomEventTarget&) = delete;

  DomHost* Owner() const noexcept { return owner_; }
  ListHead* Listeners() noexcept { return &listeners_; }

 private:
  DomHost* owner_;
  ListHead listeners_;
};

class DomEventTargetHolder {
 public:
  DomEventTargetHolder() noexcept = default;
  virtual ~DomEventTargetHolder();
  DomEventTargetHolder(const DomEventTargetHolder&) = delete;
  DomEventTargetHolder& operator=(const DomEventTargetHolder&) = delete;

  // The object that embeds the holder.
  virtual DomHost* GetOwner() = 0;
  virtual DomEventTarget* GetTarget() { return target_; }
  // Made once, owned by the holder: STATUS_OK, or STATUS_NO_MEMORY with
  // none made.
  virtual Status MakeTarget();

 private:
  DomEventTarget* target_ = nullptr;
};

// The DOM's answer which holder an object has (node, window, SVG element
// instance, the user-script manager of the "nimbo" object, WebUi and
// LSParser objects), null for none.
using DomEventHolderFinder = DomEventTargetHolder* (*)(DomHost* object);
void SetDomEventHolderFinder(DomEventHolderFinder finder) noexcept;

// The object's target, made on first request: STATUS_OK, STATUS_ERROR for
// an object that cannot have listeners, STATUS_NO_MEMORY; *out is written
// only on success.
Status GetDomEventTarget(DomEventTarget** out, DomHost* object) noexcept;
