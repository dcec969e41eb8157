#include "core/base/status/raise.h"

void RaiseFailure(Status status) {
  throw core_internal::RaisedStatus{status == 0 ? -1 : status.Value()};
}

void RaiseNoMemory() { RaiseFailure(STATUS_NO_MEMORY); }

Status RaiseIfFailed(Status status) {
  if (status < 0) RaiseFailure(status);
  return status;
}
