#include "core/base/status/raise.h"

void RaiseFailure(Status status) {
  throw core_internal::RaisedStatus{status.IsOk() ? STATUS_ERROR.Value() : status.Value()};
}

void RaiseNoMemory() { RaiseFailure(STATUS_NO_MEMORY); }

Status RaiseIfFailed(Status status) {
  if (status.IsError()) RaiseFailure(status);
  return status;
}

void RaiseIfError(Status status) {
  if (status.IsError()) RaiseFailure(status);
}
