// The statuses the port's file layer reports for system errors.
#pragma once

#include <wince/types.h>

#include "core/base/status/status.h"

Status FileStatusFromError(wince::DWORD error);
// The status of the last system error, STATUS_ERROR when the system reported none.
Status LastFileStatus();
