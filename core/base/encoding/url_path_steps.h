// Whether a path names something above where it starts. File loads that
// must stay inside a folder ask it of the path as it will be opened, so an
// escaped step ("%2e%2e%2f") is caught as surely as a written one.
#pragma once

#include <string_view>

// True when a segment of the path (between "/" or "\") is a step up: two or
// more dots, with nothing else but dots and spaces, which the device's file
// system trims from the end of a name. With escaped set, %XX escapes are
// undone once first.
bool PathClimbsAboveStart(std::u16string_view path, bool escaped) noexcept;
