// The table content lives with the table layout; this name is kept for the
// includes that still use it.
#pragma once

#include "core/layout/table/table_content.h"
