/*
 * Throws a status as RaisedStatus; every raise passes through RaiseFailure, which never sends
 * success.
 */
#include "core/base/status/raise.h"

void RaiseFailure(Status status) {
  throw core_internal::RaisedStatus{status.IsOk() ? STATUS_ERROR.Value() : status.Value()};
}

void RaiseNoMemory() { RaiseFailure(STATUS_NO_MEMORY); }

void RaiseIfError(Status status) {
  if (status.IsError()) RaiseFailure(status);
}
