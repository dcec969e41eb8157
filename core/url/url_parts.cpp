/*
 * Parses a URL reference, alone or against a base, into UrlParts and builds the name text back
 * from them. ParseUrlName trims the text, finds the scheme, splits the rest into views, then fills
 * the output by copying, merging or inheriting from the base. Hosts, ports and dot segments are
 * normalised on the way, so that equal URLs tend to give equal names. BuildUrlName does the
 * reverse and guards the one path form that would read back differently.
 */
#include "core/url/url_parts.h"

#include <algorithm>

#include "core/base/memory/own.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/cstring8.h"
#include "core/url/content_codes.h"
#include "core/url/host_ace.h"
#include "core/url/url_authority.h"
#include "core/url/url_scheme_table.h"

namespace {

using View = std::string_view;

// The views point into the text that was split, which must outlive them. The has_ flags tell an
// empty part from an absent one: "a?" has an empty query, "a" has none.
struct Reference {
  bool has_scheme = false;
  View scheme;
  bool has_authority = false;
  View authority;
  View path;
  bool has_query = false;
  View query;
  bool has_fragment = false;
  View fragment;
};

// The unsigned cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and
// being trimmed.
bool IsTrimmed(char c) noexcept { return static_cast<unsigned char>(c) <= 0x20; }

View Trim(View text) noexcept {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

bool SameNoCase(View a, View b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
  }
  return true;
}

// Splits after the scheme: "//" authority, path, "?" query, "#" fragment.
void SplitRest(View rest, bool opaque, Reference* r) noexcept {
  // An opaque rest is all path, so "?" and "#" in a script stay part of it.
  if (opaque) {
    r->path = rest;
    return;
  }
  if (rest.starts_with("//")) {
    // "//h/a?b#c" splits into authority "h", path "/a", query "b" and fragment "c". The search
    // starts at 2 to pass the leading slashes.
    size_t end = rest.find_first_of("/?#", 2);
    if (end == View::npos) end = rest.size();
    r->has_authority = true;
    r->authority = rest.substr(2, end - 2);
    rest.remove_prefix(end);
  }
  size_t end = rest.find_first_of("?#");
  r->path = rest.substr(0, end == View::npos ? rest.size() : end);
  rest.remove_prefix(r->path.size());
  if (!rest.empty() && rest.front() == '?') {
    // A "?" after the first one stays in the query, which ends at "#" or at the end of the text.
    end = rest.find('#');
    r->has_query = true;
    r->query = rest.substr(1, (end == View::npos ? rest.size() : end) - 1);
    rest.remove_prefix(r->query.size() + 1);
  }
  if (!rest.empty() && rest.front() == '#') {
    r->has_fragment = true;
    r->fragment = rest.substr(1);
  }
}

// The path with "." and ".." segments taken out, replacing *out.
Status RemoveDotSegments(View in, ByteString* out) {
  // The output never grows beyond the input read so far, so this size is enough; the extra byte
  // avoids a zero-sized array for an empty path.
  Own<char[]> buffer = MakeOwnArray<char>(in.size() + 1);
  if (!buffer) return STATUS_NO_MEMORY;
  char* o = buffer.get();
  size_t n = 0;
  // Drops the last segment with its leading slash. At the start of the output it does nothing, so
  // "/../x" becomes "/x".
  auto drop_last_segment = [&] {
    while (n > 0 && o[n - 1] != '/') --n;
    if (n > 0) --n;
  };
  size_t i = 0;
  while (i < in.size()) {
    // For "/a/b/../c", "/a" and "/b" are copied, "/../" drops "/b", and "/c" follows, giving
    // "/a/c". The steps of 2 and 3 for "/./" and "/../" leave the last slash unread, to lead the
    // next segment.
    const View rest = in.substr(i);
    if (rest.starts_with("../")) {
      i += 3;
    } else if (rest.starts_with("./")) {
      i += 2;
    } else if (rest.starts_with("/./")) {
      i += 2;
    } else if (rest == "/.") {
      o[n++] = '/';
      break;
    } else if (rest.starts_with("/../")) {
      i += 3;
      drop_last_segment();
    } else if (rest == "/..") {
      drop_last_segment();
      o[n++] = '/';
      break;
    } else if (rest == "." || rest == "..") {
      break;
    } else {
      // Searching from i + 1 passes over the slash that leads this segment, so each turn copies at
      // least one byte.
      size_t end = in.find('/', i + 1);
      if (end == View::npos) end = in.size();
      for (; i < end; ++i) o[n++] = in[i];
    }
  }
  return out->Set(o, static_cast<int>(n));
}

Status SetView(ByteString* target, View text) { return target->Set(text.data(), static_cast<int>(text.size())); }

Status SetLower(ByteString* target, View text) {
  target->Clear();
  for (char c : text) RETURN_IF_ERROR(target->AppendChar(AsciiToLower(c)));
  return STATUS_OK;
}

// "%" and bytes from 0x80 up are let through, so it is HostToAce that deals with them.
bool IsForbiddenHostByte(char c) noexcept {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u == 0x7F) return true;
  switch (c) {
    case '<': case '>': case '"': case '\\': case '^': case '`': case '{': case '|': case '}':
    case '[': case ']': case '@': case '/': case '?': case '#':
      return true;
    default:
      return false;
  }
}

Status ParsePort(View text, uint16_t* port) noexcept {
  // Empty text gives 0, which stands for no explicit port, so "host:" reads like "host". The range
  // test after each digit also keeps value from overflowing, however many digits follow.
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return STATUS_BAD_FORMAT;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 65535) return STATUS_BAD_FORMAT;
  }
  *port = static_cast<uint16_t>(value);
  return STATUS_OK;
}

// Writes user and password just when there is an "@", so out should start empty.
Status ParseAuthority(View authority, UrlParts* out) {
  for (char c : authority) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return STATUS_BAD_FORMAT;
  }
  // The last "@" ends the user info, while the first colon inside it ends the user: "u:p:q@h"
  // gives user "u", password "p:q" and host "h".
  const size_t at = authority.rfind('@');
  View host_port = authority;
  if (at != View::npos) {
    const View user_info = authority.substr(0, at);
    const size_t colon = user_info.find(':');
    RETURN_IF_ERROR(out->user.Set(user_info.data(), static_cast<int>(user_info.substr(0, colon).size())));
    if (colon != View::npos) {
      const View password = user_info.substr(colon + 1);
      RETURN_IF_ERROR(out->password.Set(password.data(), static_cast<int>(password.size())));
    }
    host_port = authority.substr(at + 1);
  }
  View host = host_port, port_text;
  // A bracketed host holds colons itself, so the port is looked for after "]": "[::1]:8080" gives
  // host "[::1]" and port 8080. The brackets stay in the host.
  if (host_port.starts_with("[")) {
    const size_t close = host_port.find(']');
    if (close == View::npos) return STATUS_BAD_FORMAT;
    host = host_port.substr(0, close + 1);
    const View after = host_port.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return STATUS_BAD_FORMAT;
      port_text = after.substr(1);
    }
    // Checks the characters between the brackets, not whether they form a valid address.
    for (char c : host.substr(1, host.size() - 2)) {
      const bool hex = (c >= '0' && c <= '9') || (AsciiToLower(c) >= 'a' && AsciiToLower(c) <= 'f');
      if (!hex && c != ':' && c != '.') return STATUS_BAD_FORMAT;
    }
    if (host.size() > URL_MAX_HOST_BYTES) return STATUS_OUT_OF_RANGE;
    RETURN_IF_ERROR(SetLower(&out->host, host));
  } else {
    // Splitting at the last colon leaves any earlier one in the host, where the loop below refuses
    // it: "a:b:80" fails.
    const size_t colon = host_port.rfind(':');
    if (colon != View::npos) {
      host = host_port.substr(0, colon);
      port_text = host_port.substr(colon + 1);
    }
    for (char c : host) {
      if (IsForbiddenHostByte(c) || c == ':') return STATUS_BAD_FORMAT;
    }
    RETURN_IF_ERROR(HostToAce(host, &out->host));
  }
  return ParsePort(port_text, &out->port);
}


// The reference's path on the base's: all of the base path up to its last
// "/", or "/" when the base has an authority and an empty path.
Status MergePaths(const UrlParts& base, View path, ByteString* out) {
  const View base_path(base.path.CStr(), static_cast<size_t>(base.path.Length()));
  RETURN_IF_ERROR(out->Set(""));
  if (base.has_authority && base_path.empty()) {
    RETURN_IF_ERROR(out->AppendChar('/'));
  } else {
    const size_t slash = base_path.rfind('/');
    // "c" on "/a/b" gives "/a/c". A base path without a slash adds nothing, and the reference's
    // path stands alone.
    if (slash != View::npos) RETURN_IF_ERROR(out->Append(base_path.data(), static_cast<int>(slash + 1)));
  }
  return out->Append(path.data(), static_cast<int>(path.size()));
}

bool IsEscapedInName(char c) noexcept {
  const unsigned char u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F;
}

// Controls and spaces inside a name are written as escapes, so a built name
// never ends in a blank the next parse would trim.
Status EscapeBlanks(View text, ByteString* out) {
  out->Clear();
  for (char c : text) {
    // "a b" becomes "a%20b". Existing "%" signs are copied as they are, so escapes are not escaped
    // twice.
    if (IsEscapedInName(c)) {
      const unsigned char u = static_cast<unsigned char>(c);
      const char escape[] = {'%', HexDigitChar(u >> 4), HexDigitChar(u & 15)};
      RETURN_IF_ERROR(out->Append(escape, 3));
    } else {
      RETURN_IF_ERROR(out->AppendChar(c));
    }
  }
  return STATUS_OK;
}

// The length of the request-form name with its fragment.
size_t NameLength(const UrlParts& parts) noexcept {
  // Has to stay in step with BuildUrlName, as ParseUrlName uses it to enforce the limit without
  // building the name. The 1 is the colon after the scheme.
  size_t n = static_cast<size_t>(parts.scheme_name.Length()) + 1;
  if (parts.has_authority) {
    n += 2 + static_cast<size_t>(parts.host.Length());
    if (!parts.user.IsEmpty() || !parts.password.IsEmpty()) {
      // The 1 here is the "@", and the one below is the colon before the password.
      n += static_cast<size_t>(parts.user.Length()) + 1;
      if (!parts.password.IsEmpty()) n += static_cast<size_t>(parts.password.Length()) + 1;
    }
    // Colon plus digits: port 8080 takes 5 bytes.
    if (parts.port) n += parts.port >= 10000 ? 6 : parts.port >= 1000 ? 5 : parts.port >= 100 ? 4 : parts.port >= 10 ? 3 : 2;
  } else if (parts.type != URL_TYPE_JAVASCRIPT && parts.path.CStr()[0] == '/' && parts.path.CStr()[1] == '/') {
    // Room for the "/." that BuildUrlName puts before such a path.
    n += 2;
  }
  n += static_cast<size_t>(parts.path.Length());
  if (parts.has_query) n += 1 + static_cast<size_t>(parts.query.Length());
  if (parts.has_fragment) n += 1 + static_cast<size_t>(parts.fragment.Length());
  return n;
}

// Unknown schemes count as hierarchical, so their dot segments are removed too.
bool HierarchicalPaths(const UrlScheme* scheme) noexcept { return !scheme || scheme->has_server; }

}  // namespace

UrlParts::~UrlParts() { SetAuthority(nullptr); }

uint16_t UrlParts::EffectivePort() const noexcept {
  // Port 0 means none was given or it was the scheme's default; without a known scheme it stays 0.
  return port != 0 || !scheme ? port : scheme->default_port;
}

void UrlParts::SetAuthority(UrlAuthority* authority) noexcept {
  if (authority == authority_) return;
  // The new authority is counted before the old one is released, in case the old one holds the
  // last reference to it.
  if (authority) authority->AddRef();
  if (authority_) authority_->Release();
  authority_ = authority;
}

// Copies the parsed fields but leaves authority_ alone; the caller sets it if needed. A failure
// can leave the parts half copied.
Status UrlParts::CopyFrom(const UrlParts& other) {
  scheme = other.scheme;
  type = other.type;
  has_authority = other.has_authority;
  port = other.port;
  has_query = other.has_query;
  has_fragment = other.has_fragment;
  RETURN_IF_ERROR(scheme_name.Set(other.scheme_name));
  RETURN_IF_ERROR(user.Set(other.user));
  RETURN_IF_ERROR(password.Set(other.password));
  RETURN_IF_ERROR(host.Set(other.host));
  RETURN_IF_ERROR(path.Set(other.path));
  RETURN_IF_ERROR(query.Set(other.query));
  return fragment.Set(other.fragment);
}

// A failure can leave out partly filled, so it should be used after STATUS_OK only. Fields a
// reference lacks are not all cleared, so out should start empty.
Status ParseUrlName(const UrlSchemeTable& schemes, std::string_view reference, const UrlParts* base, UrlParts* out) {
  if (reference.size() > URL_MAX_NAME_BYTES) return STATUS_OUT_OF_RANGE;
  reference = Trim(reference);
  // Parts are later read as zero-terminated text, which an embedded zero would cut short.
  if (reference.find('\0') != View::npos) return STATUS_BAD_FORMAT;
  if (base && base->IsEmpty()) base = nullptr;

  Reference r;
  View rest = reference;
  const size_t colon = reference.find(':');
  if (colon != View::npos && IsSchemeName(reference.substr(0, colon))) {
    r.has_scheme = true;
    r.scheme = reference.substr(0, colon);
    rest = reference.substr(colon + 1);
  }
  const UrlScheme* scheme = r.has_scheme ? schemes.Find(r.scheme) : (base ? base->scheme : nullptr);
  if (r.has_scheme && base && !rest.starts_with("//") && scheme && scheme->has_server &&
      SameNoCase(r.scheme, View(base->scheme_name.CStr(), static_cast<size_t>(base->scheme_name.Length())))) {
    r.has_scheme = false;
  }
  if (!r.has_scheme && !base) return STATUS_BAD_FORMAT;
  const bool opaque = scheme && scheme->type == URL_TYPE_JAVASCRIPT && r.has_scheme;
  SplitRest(rest, opaque, &r);
  ByteString escaped;
  if (std::find_if(rest.begin(), rest.end(), IsEscapedInName) != rest.end()) {
    // Checked before escaping, since a blank in the authority would otherwise turn into "%20" and
    // pass the later test for blanks.
    for (char c : r.authority) {
      if (IsEscapedInName(c)) return STATUS_BAD_FORMAT;
    }
    RETURN_IF_ERROR(EscapeBlanks(rest, &escaped));
    const Reference split = r;
    // Splits again because the views must now point into the escaped text. The scheme is carried
    // over, as escaped holds just what follows it.
    r = Reference();
    r.has_scheme = split.has_scheme;
    r.scheme = split.scheme;
    SplitRest(View(escaped.CStr(), static_cast<size_t>(escaped.Length())), opaque, &r);
  }

  out->scheme = scheme;
  out->type = scheme ? scheme->type : URL_TYPE_UNKNOWN;
  const bool dots = HierarchicalPaths(scheme);
  // Schemes known to have no server keep their path as written, dots included.
  auto set_path = [&](View path) { return dots ? RemoveDotSegments(path, &out->path) : SetView(&out->path, path); };
  if (r.has_scheme) {
    if (scheme) {
      RETURN_IF_ERROR(out->scheme_name.Set(scheme->name));
    } else {
      RETURN_IF_ERROR(SetLower(&out->scheme_name, r.scheme));
    }
    out->has_authority = r.has_authority;
    if (r.has_authority) RETURN_IF_ERROR(ParseAuthority(r.authority, out));
    RETURN_IF_ERROR(set_path(r.path));
    out->has_query = r.has_query;
    RETURN_IF_ERROR(SetView(&out->query, r.query));
  } else {
    RETURN_IF_ERROR(out->scheme_name.Set(base->scheme_name));
    if (r.has_authority) {
      out->has_authority = true;
      RETURN_IF_ERROR(ParseAuthority(r.authority, out));
      RETURN_IF_ERROR(set_path(r.path));
      out->has_query = r.has_query;
      RETURN_IF_ERROR(SetView(&out->query, r.query));
    } else {
      out->has_authority = base->has_authority;
      out->port = base->port;
      RETURN_IF_ERROR(out->user.Set(base->user));
      RETURN_IF_ERROR(out->password.Set(base->password));
      RETURN_IF_ERROR(out->host.Set(base->host));
      // An empty path keeps the base's path. On "/a?x", the reference "?y" gives "/a?y", while
      // "#f" keeps the query and gives "/a?x#f".
      if (r.path.empty()) {
        RETURN_IF_ERROR(out->path.Set(base->path));
        out->has_query = r.has_query || base->has_query;
        RETURN_IF_ERROR(r.has_query ? SetView(&out->query, r.query) : out->query.Set(base->query));
      } else {
        if (r.path.front() == '/') {
          RETURN_IF_ERROR(set_path(r.path));
        } else {
          // Dot segments go after merging, so "../c" on "/a/b/d" becomes "/a/b/../c" and then
          // "/a/c".
          ByteString merged;
          RETURN_IF_ERROR(MergePaths(*base, r.path, &merged));
          RETURN_IF_ERROR(set_path(View(merged.CStr(), static_cast<size_t>(merged.Length()))));
        }
        out->has_query = r.has_query;
        RETURN_IF_ERROR(SetView(&out->query, r.query));
      }
    }
  }
  // The base's fragment is never inherited.
  out->has_fragment = r.has_fragment;
  RETURN_IF_ERROR(SetView(&out->fragment, r.fragment));

  // Dropping the default port gives a name with that port and one without it the same text;
  // EffectivePort brings it back.
  if (scheme && out->port == scheme->default_port) out->port = 0;
  if (out->has_authority && out->path.IsEmpty() && (out->type == URL_TYPE_HTTP || out->type == URL_TYPE_HTTPS))
    RETURN_IF_ERROR(out->path.Set("/"));
  // Resolving may make a name longer than either text it came from.
  if (NameLength(*out) > URL_MAX_NAME_BYTES) return STATUS_OUT_OF_RANGE;
  return STATUS_OK;
}

Status BuildUrlName(const UrlParts& parts, int form, bool with_fragment, ByteString* out) {
  // Built in a local string, so out keeps its old text when a step fails.
  ByteString name;
  // For an unknown scheme "foo" with path "//x" the result is "foo:/.//x". Parsing that removes
  // the "/." again and restores the path "//x".
  RETURN_IF_ERROR(AppendUrlPrefix(parts, form, &name));
  // Without an authority a path led by "//" would read back as one.
  if (!parts.has_authority && parts.type != URL_TYPE_JAVASCRIPT && parts.path.CStr()[0] == '/' &&
      parts.path.CStr()[1] == '/')
    RETURN_IF_ERROR(name.Append("/."));
  RETURN_IF_ERROR(name.Append(parts.path.CStr()));
  if (parts.has_query) {
    RETURN_IF_ERROR(name.AppendChar('?'));
    RETURN_IF_ERROR(name.Append(parts.query.CStr()));
  }
  if (with_fragment && parts.has_fragment) {
    RETURN_IF_ERROR(name.AppendChar('#'));
    RETURN_IF_ERROR(name.Append(parts.fragment.CStr()));
  }
  out->StealFrom(name);
  return STATUS_OK;
}
