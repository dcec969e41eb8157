/*
 * Hands out an object's listener record through one process-wide finder that maps the object to
 * its embedded holder; the holder allocates the record on first request and deletes it with
 * itself, so callers borrow the pointer and never free it.
 */
#include "core/doctree/events/dom_event_target.h"

#include <new>

namespace {

DomEventHolderFinder g_finder = nullptr;

}  // namespace

DomEventTargetHolder::~DomEventTargetHolder() { delete target_; }

Status DomEventTargetHolder::MakeTarget() {
  if (target_) return STATUS_OK;
  target_ = new (std::nothrow) DomEventTarget(GetOwner());
  return target_ ? STATUS_OK : STATUS_NO_MEMORY;
}

void SetDomEventHolderFinder(DomEventHolderFinder finder) noexcept { g_finder = finder; }

Status GetDomEventTarget(DomEventTarget** out, DomHost* object) noexcept {
  DomEventTargetHolder* holder = g_finder && object ? g_finder(object) : nullptr;
  if (!holder) return STATUS_ERROR;
  RETURN_IF_ERROR(holder->MakeTarget());
  *out = holder->GetTarget();
  return STATUS_OK;
}
