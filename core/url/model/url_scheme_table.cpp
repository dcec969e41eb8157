/*
 * Finds scheme records by name or type, first in a fixed sorted array and then in a list of
 * schemes added at run time, so an added scheme cannot hide a built-in one. Names are folded to
 * lower-case ASCII before they are compared or stored. Callers get pointers to the records
 * themselves: built-in ones last as long as the program, added ones until the table is destroyed,
 * so whoever keeps such a pointer must not outlive the table.
 */
#include "core/url/model/url_scheme_table.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory/own.h"
#include "core/base/strings/cstring8.h"

namespace {

// Sorted by name for the binary search. "about" is the internal scheme
// under another spelling: its names keep "about:".
constexpr UrlScheme kBuiltIn[] = {
    {"about", u"about", URL_TYPE_INTERNAL, false, 0, 0, true},
    {"attachment", u"attachment", URL_TYPE_ATTACHMENT, false, 0, 0, false},
    {"cid", u"cid", URL_TYPE_CID, false, 0, 0, false},
    {"data", u"data", URL_TYPE_DATA, false, 0, 0, false},
    {"file", u"file", URL_TYPE_FILE, true, 0, 0, false},
    {"ftp", u"ftp", URL_TYPE_FTP, true, 21, 0, false},
    {"gopher", u"gopher", URL_TYPE_GOPHER, true, 70, 0, false},
    {"http", u"http", URL_TYPE_HTTP, true, 80, 0, false},
    {"https", u"https", URL_TYPE_HTTPS, true, 443, 0, false},
    {"javascript", u"javascript", URL_TYPE_JAVASCRIPT, false, 0, 0, false},
    {"mailto", u"mailto", URL_TYPE_MAILTO, false, 0, 0, false},
    {"news", u"news", URL_TYPE_NEWS, true, 119, 0, false},
    {"newsatt", u"newsatt", URL_TYPE_NEWS_PART, false, 0, 0, false},
    {"newspost", u"newspost", URL_TYPE_NEWSPOST, true, 119, 0, false},
    {"nimbo", u"nimbo", URL_TYPE_INTERNAL, false, 0, 0, false},
    {"snews", u"snews", URL_TYPE_SNEWS, true, 563, 0, false},
    {"snewsatt", u"snewsatt", URL_TYPE_SNEWS_PART, false, 0, 0, false},
    {"snewspost", u"snewspost", URL_TYPE_SNEWSPOST, true, 563, 0, false},
    {"telnet", u"telnet", URL_TYPE_TELNET, true, 23, 0, false},
    {"tn3270", u"tn3270", URL_TYPE_TN3270, true, 23, 0, false},
    {"tv", u"tv", URL_TYPE_TV, false, 0, 0, false},
    {"wais", u"wais", URL_TYPE_WAIS, true, 210, 0, false},
};

// Types callers test for without a scheme of their own: no run-time scheme
// may take them.
constexpr int kReservedTypes[] = {URL_TYPE_16, URL_TYPE_19, URL_TYPE_22, URL_TYPE_23, URL_TYPE_27,
                                  URL_TYPE_34, URL_TYPE_35, URL_TYPE_36, URL_TYPE_40};

// A longer name is neither found nor added. Every name buffer has one more place for the
// terminator.
constexpr size_t kMaxSchemeName = 64;

// The name folded to lower case into out; false when too long for it or
// not a unit of ASCII.
template <class Char>
bool FoldName(std::basic_string_view<Char> name, char (&out)[kMaxSchemeName + 1], size_t* length) noexcept {
  if (name.empty() || name.size() > kMaxSchemeName) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    // Where char is signed, bytes above 0x7F are negative and fail the first test; UTF-16 units
    // and unsigned bytes fail the second. A NUL is refused too, so strcmp later sees the whole
    // name.
    if (name[i] <= 0 || name[i] >= 0x80) return false;
    out[i] = AsciiToLower(static_cast<char>(name[i]));
  }
  out[name.size()] = '\0';
  *length = name.size();
  return true;
}

const UrlScheme* FindBuiltIn(std::string_view folded) noexcept {
  // The match, if there is one, lies in [low, high). For "http" the rows tried are 11 "news", 5
  // "ftp", 8 "https" and 7 "http".
  size_t low = 0, high = std::size(kBuiltIn);
  while (low < high) {
    const size_t middle = (low + high) / 2;
    // Reads up to a terminator, so the view must come from a buffer that FoldName filled.
    const int order = std::strcmp(kBuiltIn[middle].name, folded.data());
    if (order == 0) return &kBuiltIn[middle];
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return nullptr;
}

}  // namespace

// The record's name pointers lead into this object's own arrays, so an entry must stay where it
// was made once it is filled.
class UrlSchemeTable::RuntimeScheme : public ListItem {
 public:
  UrlScheme scheme{};
  char name[kMaxSchemeName + 1] = {};
  uni_char name16[kMaxSchemeName + 1] = {};
};

UrlSchemeTable::~UrlSchemeTable() { runtime_.DeleteAll(); }

std::span<const UrlScheme> UrlSchemeTable::BuiltIn() noexcept { return kBuiltIn; }

const UrlScheme* UrlSchemeTable::Find(std::string_view name) const noexcept {
  char folded[kMaxSchemeName + 1];
  size_t length = 0;
  if (!FoldName(name, folded, &length)) return nullptr;
  const std::string_view key(folded, length);
  if (const UrlScheme* scheme = FindBuiltIn(key)) return scheme;
  for (ListItem* item = runtime_.First(); item; item = item->Next()) {
    const auto* entry = static_cast<const RuntimeScheme*>(item);
    if (key == entry->name) return &entry->scheme;
  }
  return nullptr;
}

const UrlScheme* UrlSchemeTable::Find(std::u16string_view name) const noexcept {
  char folded[kMaxSchemeName + 1];
  size_t length = 0;
  if (!FoldName(name, folded, &length)) return nullptr;
  // The narrow look-up folds again, which changes nothing in a folded name.
  return Find(std::string_view(folded, length));
}

int UrlSchemeTable::TypeFromName(std::string_view name) const noexcept {
  const UrlScheme* scheme = Find(name);
  // Unknown is also the answer for a name that is empty, too long or not ASCII.
  return scheme ? scheme->type : URL_TYPE_UNKNOWN;
}

int UrlSchemeTable::TypeFromName(std::u16string_view name) const noexcept {
  const UrlScheme* scheme = Find(name);
  return scheme ? scheme->type : URL_TYPE_UNKNOWN;
}

const UrlScheme* UrlSchemeTable::FindOrAdd(std::u16string_view name, bool create, uint32_t flags) {
  // A scheme that exists is returned as it is, and flags is ignored. Null otherwise means create
  // was false, the name is no scheme name, memory ran out or no type number is left.
  if (const UrlScheme* scheme = Find(name)) return scheme;
  char folded[kMaxSchemeName + 1];
  size_t length = 0;
  // Folding accepts any ASCII but NUL, so the form is tested as well: "a b" folds, yet cannot be
  // added.
  if (!create || !FoldName(name, folded, &length) || !IsSchemeName(std::string_view(folded, length))) return nullptr;
  // Done on each call, because the number after the last one given out may be reserved.
  while (std::find(std::begin(kReservedTypes), std::end(kReservedTypes), next_type_) != std::end(kReservedTypes))
    ++next_type_;
  // Stops before the increment below could overflow.
  if (next_type_ >= INT32_MAX) return nullptr;
  Own<RuntimeScheme> entry = MakeOwn<RuntimeScheme>();
  if (!entry) return nullptr;
  // Runs to length inclusive, to copy the terminator.
  for (size_t i = 0; i <= length; ++i) {
    entry->name[i] = folded[i];
    entry->name16[i] = static_cast<uni_char>(static_cast<unsigned char>(folded[i]));
  }
  // The type number is used up only now, after the allocation has succeeded. An added scheme has
  // no server and no default port, so parsing leaves dot segments in its paths.
  entry->scheme = UrlScheme{entry->name, entry->name16, next_type_++, false, 0, flags, false};
  RuntimeScheme* added = entry.release();
  // From here the list owns the entry, and the table's destructor deletes it.
  added->AppendTo(&runtime_);
  return &added->scheme;
}

const UrlScheme* UrlSchemeTable::ByType(int type) const noexcept {
  for (const UrlScheme& scheme : kBuiltIn) {
    // "about" and "nimbo" share one type and "about" comes first; skipping the alias makes "nimbo"
    // the answer.
    if (scheme.type == type && !scheme.alias) return &scheme;
  }
  for (ListItem* item = runtime_.First(); item; item = item->Next()) {
    const auto* entry = static_cast<const RuntimeScheme*>(item);
    if (entry->scheme.type == type) return &entry->scheme;
  }
  return nullptr;
}

bool IsFetchableUrlType(int type) noexcept {
  switch (type) {
    case URL_TYPE_NEWS_PART:
    case URL_TYPE_SNEWS_PART:
    case URL_TYPE_ATTACHMENT:
    case URL_TYPE_CID:
    case URL_TYPE_NONE:
      return false;
    // Types that are unknown or were added at run time count as fetchable.
    default:
      return true;
  }
}

bool UrlTypeMayEnterHistory(int type) noexcept {
  // Rests on the numeric order of the type constants: a type numbered between these two is let in
  // without being named.
  return (type >= URL_TYPE_HTTP && type <= URL_TYPE_TELNET) || type == URL_TYPE_HTTPS || type == URL_TYPE_SNEWS ||
         type == URL_TYPE_TN3270 || type == URL_TYPE_22 || type == URL_TYPE_23;
}

bool IsSchemeName(std::string_view name) noexcept {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // A digit may follow but not lead: "tn3270" passes, "3a" does not. Both cases are accepted,
  // since ParseUrlName asks before anything is folded.
  if (!letter(name[0])) return false;
  for (char c : name.substr(1)) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}
