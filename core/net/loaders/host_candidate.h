// The names a bare host name is tried as: the configured prefixes and
// suffixes around it, and the plain name first or last; and the scheme a
// name that answered is redirected with.
#pragma once

#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

// One name to try, taken from the head of the list.
class HostCandidate final : public ListItem {
 public:
  UniString name;
};

// Appends, for each prefix and then each suffix in their lists' order,
// "prefix.host.suffix" (no dot beside an empty part), and the plain host
// first when check_local, else last. The lists are split at ";", ",", space
// and TAB; an empty list is one empty item. A name that cannot be made is
// left out; STATUS_NO_MEMORY when none could be.
Status BuildHostCandidates(std::u16string_view host, std::u16string_view prefixes, std::u16string_view suffixes,
                           bool check_local, ListHead* out);

// The scheme of the redirect to a name that answered: "ftp." gives ftp,
// "news." and "nntp." news, "snews.", "secnews." and "nntps." snews,
// "gopher." gopher, "wais." wais (all without case), any other the URL's
// own kind, https or http.
const char* HostCandidateScheme(std::u16string_view name, bool https) noexcept;
