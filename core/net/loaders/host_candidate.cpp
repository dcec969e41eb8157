#include "core/net/loaders/host_candidate.h"

#include "core/base/memory/own.h"

namespace {

bool IsSeparator(char16_t c) noexcept { return c == u';' || c == u',' || c == u' ' || c == u'\t'; }

// The list's items in order; a list without any is one empty item.
template <class Each>
void ForEachItem(std::u16string_view list, Each&& each) {
  bool any = false;
  for (size_t at = 0; at < list.size();) {
    while (at < list.size() && IsSeparator(list[at])) ++at;
    size_t end = at;
    while (end < list.size() && !IsSeparator(list[end])) ++end;
    if (end > at) {
      any = true;
      each(list.substr(at, end - at));
    }
    at = end;
  }
  if (!any) each(std::u16string_view());
}

Own<HostCandidate> MakeCandidate(std::u16string_view prefix, std::u16string_view host, std::u16string_view suffix) {
  Own<HostCandidate> candidate = MakeOwn<HostCandidate>();
  if (!candidate) return nullptr;
  UniString& name = candidate->name;
  const auto append = [&name](std::u16string_view text) {
    return name.Append(reinterpret_cast<const uni_char*>(text.data()), static_cast<int>(text.size()));
  };
  if (!prefix.empty() && (!append(prefix).IsOk() || !name.AppendChar(u'.').IsOk())) return nullptr;
  if (!append(host).IsOk()) return nullptr;
  if (!suffix.empty() && (!name.AppendChar(u'.').IsOk() || !append(suffix).IsOk())) return nullptr;
  return candidate;
}

bool StartsWithNoCase(std::u16string_view name, const char* start) noexcept {
  size_t i = 0;
  for (; start[i]; ++i) {
    if (i >= name.size()) return false;
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != static_cast<unsigned char>(start[i])) return false;
  }
  return true;
}

}  // namespace

Status BuildHostCandidates(std::u16string_view host, std::u16string_view prefixes, std::u16string_view suffixes,
                           bool check_local, ListHead* out) {
  bool any = false;
  const auto add = [&any, out](Own<HostCandidate> candidate, bool first) {
    if (!candidate) return;
    any = true;
    HostCandidate* item = candidate.release();
    if (first) {
      item->PrependTo(out);
    } else {
      item->AppendTo(out);
    }
  };
  ForEachItem(prefixes, [&](std::u16string_view prefix) {
    ForEachItem(suffixes, [&](std::u16string_view suffix) {
      // The plain name has its own place.
      if (!prefix.empty() || !suffix.empty()) add(MakeCandidate(prefix, host, suffix), false);
    });
  });
  add(MakeCandidate({}, host, {}), check_local);
  return any ? STATUS_OK : STATUS_NO_MEMORY;
}

const char* HostCandidateScheme(std::u16string_view name, bool https) noexcept {
  if (StartsWithNoCase(name, "ftp.")) return "ftp";
  if (StartsWithNoCase(name, "news.") || StartsWithNoCase(name, "nntp.")) return "news";
  if (StartsWithNoCase(name, "snews.") || StartsWithNoCase(name, "secnews.") || StartsWithNoCase(name, "nntps.")) {
    return "snews";
  }
  if (StartsWithNoCase(name, "gopher.")) return "gopher";
  if (StartsWithNoCase(name, "wais.")) return "wais";
  return https ? "https" : "http";
}
