// Which request headers a page's script may add to its own requests: none
// that the browser writes itself, none that carry cookies or speak to a
// proxy, and nothing that could end its line early.
#pragma once

#include <string_view>

// range_allowed: the request's method lets a script ask for a range.
[[nodiscard]] bool IsAcceptableScriptHeader(std::string_view name, std::string_view value,
                                            bool range_allowed) noexcept;
