/*
 * Prints the number, not a name, because several names share one value.
 */
#include "core/base/status/status.h"

#include <ostream>

void PrintTo(const Status& status, std::ostream* out) { *out << "Status(" << status.Value() << ")"; }
