// The replaced family lives in core/layout/replaced/.
#pragma once

#include "core/layout/replaced/replaced_content.h"
