/*
 * Cuts a reference into views, resolves them against a base and normalises them in scratch memory,
 * then packs the seven resulting texts into one buffer that the parts own. Until that last copy
 * the views point into the reference, the base, the scratch and the converted host, so all four
 * must stay alive and unchanged. The way back, from parts to text, uses the same length count that
 * limits a parse to size its buffer.
 */
#include "core/url/model/url_parts.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/cstring8.h"
#include "core/url/resource/content_codes.h"
#include "core/url/model/host_ace.h"
#include "core/url/model/url_authority.h"
#include "core/url/model/url_scheme_table.h"

namespace {

using View = std::string_view;

// Views only, nothing owned. The flags tell an empty piece from an absent one: "a?" has a query of
// no length, "a" has none, and only the second can take over the base's query.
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

bool IsEscapedInName(char c) noexcept {
  // Where char is signed, UTF-8 bytes are negative and would pass the test for controls without
  // this cast.
  const unsigned char u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F;
}

// Unlike IsEscapedInName this leaves out 0x7F, so a DEL at the end of a name is escaped, not cut
// off.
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

// Room for the texts a parse makes: escaped, merged and dot-free paths, the
// lower-case scheme and host. On the stack unless the name is long.
class Scratch {
 public:
  // A failed allocation leaves base_ null. IsOk must be asked before the first Take, which does
  // not test for it.
  explicit Scratch(size_t need) {
    if (need > sizeof local_) {
      heap_ = MakeOwnArray<char>(need);
      base_ = heap_.get();
    }
  }
  bool IsOk() const noexcept { return base_ != nullptr; }
  // The caller sized the scratch for everything it takes.
  char* Take(size_t n) noexcept {
    // Pieces are handed out one after another and never given back, so each stays valid as long as
    // the scratch does.
    char* at = base_ + used_;
    used_ += n;
    return at;
  }

 private:
  char local_[2048];
  Own<char[]> heap_;
  char* base_ = local_;
  size_t used_ = 0;
};

View Lower(View text, Scratch* scratch) noexcept {
  char* out = scratch->Take(text.size());
  for (size_t i = 0; i < text.size(); ++i) out[i] = AsciiToLower(text[i]);
  return View(out, text.size());
}

// The first of the three delimiters at or after from, or the end.
template <char A, char B = A, char C = B>
size_t FindAny(View text, size_t from) noexcept {
  // A delimiter not given repeats the one before it, so the same loop serves one, two or three.
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == A || c == B || c == C) return i;
  }
  return text.size();
}

// Splits after the scheme: "//" authority, path, "?" query, "#" fragment.
void SplitRest(View rest, bool opaque, Reference* r) noexcept {
  // The has_ flags stay false here, so "?" and "#" remain plain characters of the path.
  if (opaque) {
    r->path = rest;
    return;
  }
  size_t at = 0;
  if (rest.starts_with("//")) {
    // The search starts behind the two slashes. In "//h:80/p?q#f" it stops at 6: the authority is
    // "h:80", then come path "/p", query "q" and fragment "f".
    const size_t end = FindAny<'/', '?', '#'>(rest, 2);
    r->has_authority = true;
    r->authority = rest.substr(2, end - 2);
    at = end;
  }
  const size_t path_end = FindAny<'?', '#'>(rest, at);
  r->path = rest.substr(at, path_end - at);
  at = path_end;
  if (at < rest.size() && rest[at] == '?') {
    const size_t end = FindAny<'#'>(rest, at + 1);
    r->has_query = true;
    r->query = rest.substr(at + 1, end - at - 1);
    at = end;
  }
  // The searches above stop at the end or at a "#" once a query is out of the way, so whatever is
  // left starts with "#".
  if (at < rest.size()) {
    r->has_fragment = true;
    r->fragment = rest.substr(at + 1);
  }
}

// The path with "." and ".." segments taken out.
View RemoveDotSegments(View in, Scratch* scratch) noexcept {
  // A quick way out that takes no scratch and returns the input view itself. A name such as "/.x"
  // does not qualify, but comes through the loop unchanged.
  if (!in.starts_with(".") && in.find("/.") == View::npos) return in;
  // No step writes more than it reads, so the input's length is enough room.
  char* o = scratch->Take(in.size());
  size_t n = 0;
  // Removes the last segment with its slash. On empty output it does nothing, so a step above the
  // root is lost: "/../a" becomes "/a".
  auto drop_last_segment = [&] {
    while (n > 0 && o[n - 1] != '/') --n;
    if (n > 0) --n;
  };
  size_t i = 0;
  while (i < in.size()) {
    const View rest = in.substr(i);
    if (rest.starts_with("../")) {
      i += 3;
    } else if (rest.starts_with("./")) {
      i += 2;
    } else if (rest.starts_with("/./")) {
      // Moves on by two of the three characters: the second slash has to stay as the start of the
      // next segment.
      i += 2;
    } else if (rest == "/.") {
      o[n++] = '/';
      break;
    } else if (rest.starts_with("/../")) {
      // In "/a/b/../c" the output is "/a/b" here; it is cut to "/a" and the loop goes on at "/c",
      // giving "/a/c".
      i += 3;
      drop_last_segment();
    } else if (rest == "/..") {
      drop_last_segment();
      // A path that ends in a dot segment keeps a final slash: "/a/b/.." becomes "/a/".
      o[n++] = '/';
      break;
    } else if (rest == "." || rest == "..") {
      break;
    } else {
      // Searching from i + 1 copies a leading slash together with its segment and moves the loop
      // on even for an empty segment, so "//" is kept.
      size_t end = in.find('/', i + 1);
      if (end == View::npos) end = in.size();
      for (; i < end; ++i) o[n++] = in[i];
    }
  }
  return View(o, n);
}

bool IsForbiddenHostByte(char c) noexcept {
  // Bytes from 0x80 up are let through; a host that has them goes on to HostToAce.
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
  // Empty text gives 0, the value for no port, so "h:" reads like "h". The limit is tested after
  // each digit, which keeps value far from overflow however long the text is.
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return STATUS_BAD_FORMAT;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 65535) return STATUS_BAD_FORMAT;
  }
  *port = static_cast<uint16_t>(value);
  return STATUS_OK;
}

struct AuthorityParts {
  View user, password, host;
  uint16_t port = 0;
};

// User and password stay views into the authority, while the host lies in the scratch or in *ace.
// Both must outlive *out.
Status ParseAuthority(View authority, Scratch* scratch, ByteString* ace, AuthorityParts* out) {
  for (char c : authority) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return STATUS_BAD_FORMAT;
  }
  // The last "@" ends the credentials and the first ":" in them ends the user: "a:b@c@h" gives
  // user "a", password "b@c" and host "h".
  const size_t at = authority.rfind('@');
  View host_port = authority;
  if (at != View::npos) {
    const View user_info = authority.substr(0, at);
    const size_t colon = user_info.find(':');
    out->user = user_info.substr(0, colon);
    if (colon != View::npos) out->password = user_info.substr(colon + 1);
    host_port = authority.substr(at + 1);
  }
  View host = host_port, port_text;
  if (host_port.starts_with("[")) {
    const size_t close = host_port.find(']');
    if (close == View::npos) return STATUS_BAD_FORMAT;
    // The brackets stay part of the host, which keeps its colons apart from the port's:
    // "[::1]:8080" gives "[::1]" and "8080". With both brackets there the size is at least 2, so
    // the subtraction below cannot wrap.
    host = host_port.substr(0, close + 1);
    const View after = host_port.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return STATUS_BAD_FORMAT;
      port_text = after.substr(1);
    }
    for (char c : host.substr(1, host.size() - 2)) {
      const bool hex = (c >= '0' && c <= '9') || (AsciiToLower(c) >= 'a' && AsciiToLower(c) <= 'f');
      if (!hex && c != ':' && c != '.') return STATUS_BAD_FORMAT;
    }
    if (host.size() > URL_MAX_HOST_BYTES) return STATUS_OUT_OF_RANGE;
    out->host = Lower(host, scratch);
  } else {
    const size_t colon = host_port.rfind(':');
    if (colon != View::npos) {
      host = host_port.substr(0, colon);
      port_text = host_port.substr(colon + 1);
    }
    bool ascii = true;
    for (char c : host) {
      // The port was split off at the last colon, so one still in the host means too many:
      // "a:b:80" is refused.
      if (IsForbiddenHostByte(c) || c == ':') return STATUS_BAD_FORMAT;
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (ascii) {
      if (host.size() > URL_MAX_HOST_BYTES) return STATUS_OUT_OF_RANGE;
      out->host = Lower(host, scratch);
    } else {
      RETURN_IF_ERROR(HostToAce(host, ace));
      // This view points into the caller's string, which must not be changed before the parts have
      // copied the host.
      out->host = View(ace->CStr(), static_cast<size_t>(ace->Length()));
    }
  }
  return ParsePort(port_text, &out->port);
}

// The reference's path on the base's: all of the base path up to its last
// "/", or "/" when the base has an authority and an empty path.
View MergePaths(const UrlParts& base, View path, Scratch* scratch) noexcept {
  const View base_path = base.path.View();
  View head = "/";
  if (!base.has_authority || !base_path.empty()) {
    const size_t slash = base_path.rfind('/');
    // From "/a/b" this keeps "/a/", so "c" merges to "/a/c". A base path without a slash gives
    // nothing and the reference stands alone.
    head = slash == View::npos ? View() : base_path.substr(0, slash + 1);
  }
  char* merged = scratch->Take(head.size() + path.size());
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!head.empty()) std::memcpy(merged, head.data(), head.size());
  if (!path.empty()) std::memcpy(merged + head.size(), path.data(), path.size());
  return View(merged, head.size() + path.size());
}


// Controls and spaces inside a name are written as escapes, so a built name
// never ends in a blank the next parse would trim.
View EscapeBlanks(View text, Scratch* scratch) noexcept {
  // Three bytes for each is the worst case. "%" itself is not escaped, so escapes already written
  // do not change.
  char* out = scratch->Take(text.size() * 3);
  size_t n = 0;
  for (char c : text) {
    if (IsEscapedInName(c)) {
      const unsigned char u = static_cast<unsigned char>(c);
      out[n++] = '%';
      out[n++] = HexDigitChar(u >> 4);
      out[n++] = HexDigitChar(u & 15);
    } else {
      out[n++] = c;
    }
  }
  return View(out, n);
}

// The texts of a parse before they move into the parts.
struct Texts {
  View scheme, user, password, host, path, query, fragment;
};

// The length of the request-form name with its fragment.
size_t NameLength(const Texts& x, bool has_authority, uint16_t port, int type, bool has_query,
                  bool has_fragment) noexcept {
  size_t n = x.scheme.size() + 1;
  if (has_authority) {
    n += 2 + x.host.size();
    // A password without a user still needs the ":" and the "@", so either text brings in the
    // credentials.
    if (!x.user.empty() || !x.password.empty()) {
      n += x.user.size() + 1;
      if (!x.password.empty()) n += x.password.size() + 1;
    }
    // Digits plus the colon: port 80 counts 3.
    if (port) n += port >= 10000 ? 6 : port >= 1000 ? 5 : port >= 100 ? 4 : port >= 10 ? 3 : 2;
  } else if (type != URL_TYPE_JAVASCRIPT && x.path.starts_with("//")) {
    // Room for the "/." that BuildUrlName writes before such a path; the two conditions must stay
    // the same.
    n += 2;
  }
  n += x.path.size();
  if (has_query) n += 1 + x.query.size();
  if (has_fragment) n += 1 + x.fragment.size();
  return n;
}

// Decides whether dot segments are taken out. An unknown scheme counts as hierarchical, while a
// known one without a server, such as mailto, keeps its path as written.
bool HierarchicalPaths(const UrlScheme* scheme) noexcept { return !scheme || scheme->has_server; }

}  // namespace

UrlParts::~UrlParts() {
  SetAuthority(nullptr);
  CoreFree(buffer_);
}

uint16_t UrlParts::EffectivePort() const noexcept {
  // Without a scheme record there is no default to fall back on, so the result can be 0.
  return port != 0 || !scheme ? port : scheme->default_port;
}

void UrlParts::SetAuthority(UrlAuthority* authority) noexcept {
  if (authority == authority_) return;
  // The new one is counted before the old one is released, in case that release would drop the
  // last other reference to the new.
  if (authority) authority->AddRef();
  if (authority_) authority_->Release();
  authority_ = authority;
}

Status UrlParts::SetTexts(std::string_view scheme_text, std::string_view user_text, std::string_view password_text,
                          std::string_view host_text, std::string_view path_text, std::string_view query_text,
                          std::string_view fragment_text) {
  const View texts[] = {scheme_text, user_text, password_text, host_text, path_text, query_text, fragment_text};
  // Must be in the same order as texts: the loop pairs them by index.
  UrlText* parts[] = {&scheme_name, &user, &password, &host, &path, &query, &fragment};
  size_t size = 0;
  // One more byte each for the terminator, so an empty part still gets a valid C string of its
  // own.
  for (View text : texts) size += text.size() + 1;
  if (size > static_cast<size_t>(INT32_MAX)) return STATUS_NO_MEMORY;
  auto* fresh = static_cast<char*>(CoreAlloc(size));
  if (!fresh) return STATUS_NO_MEMORY;
  char* at = fresh;
  for (size_t i = 0; i < std::size(texts); ++i) {
    if (!texts[i].empty()) std::memcpy(at, texts[i].data(), texts[i].size());
    at[texts[i].size()] = '\0';
    parts[i]->text_ = at;
    parts[i]->length_ = static_cast<int>(texts[i].size());
    at += texts[i].size() + 1;
  }
  // Freed only after the copy, since the texts may lie in it. A failure returns earlier and leaves
  // the parts unchanged, while success ends every view taken from them before.
  CoreFree(buffer_);
  buffer_ = fresh;
  return STATUS_OK;
}

Status UrlParts::CopyFrom(const UrlParts& other) {
  if (&other == this) return STATUS_OK;
  // The only step that can fail comes first, so an error leaves these parts as they were.
  RETURN_IF_ERROR(SetTexts(other.scheme_name.View(), other.user.View(), other.password.View(), other.host.View(),
                           other.path.View(), other.query.View(), other.fragment.View()));
  scheme = other.scheme;
  type = other.type;
  has_authority = other.has_authority;
  port = other.port;
  has_query = other.has_query;
  has_fragment = other.has_fragment;
  return STATUS_OK;
}

void UrlParts::TakeFrom(UrlParts& other) noexcept {
  if (&other == this) return;
  CoreFree(buffer_);
  buffer_ = other.buffer_;
  // Ownership moves with the pointer; left in place, both destructors would free the same buffer.
  other.buffer_ = nullptr;
  scheme = other.scheme;
  type = other.type;
  has_authority = other.has_authority;
  port = other.port;
  has_query = other.has_query;
  has_fragment = other.has_fragment;
  UrlText* mine[] = {&scheme_name, &user, &password, &host, &path, &query, &fragment};
  UrlText* theirs[] = {&other.scheme_name, &other.user,  &other.password, &other.host,
                       &other.path,        &other.query, &other.fragment};
  // The buffer itself does not move, so the text pointers stay right when copied. The other's are
  // reset because it no longer owns what they point into.
  for (size_t i = 0; i < std::size(mine); ++i) {
    *mine[i] = *theirs[i];
    *theirs[i] = UrlText();
  }
  other.scheme = nullptr;
  other.type = 0;
  other.has_authority = other.has_query = other.has_fragment = false;
  other.port = 0;
}

// The bytes stay in the buffer until the texts are next set, so nothing is allocated and this
// cannot fail.
void UrlParts::DropFragment() noexcept {
  has_fragment = false;
  fragment = UrlText();
}

Status ParseUrlName(const UrlSchemeTable& schemes, std::string_view reference, const UrlParts* base, UrlParts* out) {
  // Measured before trimming, so blanks at the ends count towards the limit.
  if (reference.size() > URL_MAX_NAME_BYTES) return STATUS_OUT_OF_RANGE;
  reference = Trim(reference);
  // One pass finds what needs escaping, and refuses a NUL.
  bool blanks = false;
  for (char c : reference) {
    if (IsEscapedInName(c)) {
      // A NUL inside would cut the terminated texts short; those at either end are already
      // trimmed.
      if (c == '\0') return STATUS_BAD_FORMAT;
      blanks = true;
    }
  }
  // From here on an empty base is the same as none, and a relative reference is refused.
  if (base && base->IsEmpty()) base = nullptr;

  Reference r;
  View rest = reference;
  const size_t colon = reference.find(':');
  // Text before a colon is a scheme only if it has the form of one: in "a/b:c" the slash rules it
  // out and the whole is a path.
  if (colon != View::npos && IsSchemeName(reference.substr(0, colon))) {
    r.has_scheme = true;
    r.scheme = reference.substr(0, colon);
    rest = reference.substr(colon + 1);
  }
  const UrlScheme* scheme = r.has_scheme ? schemes.Find(r.scheme) : (base ? base->scheme : nullptr);
  if (r.has_scheme && base && !rest.starts_with("//") && scheme && scheme->has_server &&
      SameNoCase(r.scheme, base->scheme_name.View())) {
    // From here the name is handled as relative, with its scheme, host and port coming from the
    // base.
    r.has_scheme = false;
  }
  if (!r.has_scheme && !base) return STATUS_BAD_FORMAT;
  // Only a reference with its own scheme is taken whole; one relative to a javascript: base is
  // split as usual.
  const bool opaque = scheme && scheme->type == URL_TYPE_JAVASCRIPT && r.has_scheme;
  SplitRest(rest, opaque, &r);

  const size_t base_path = base ? static_cast<size_t>(base->path.Length()) : 0;
  // Escaping takes up to three times the reference, and the lower-case scheme and host together at
  // most once more. Merging and dot removal each take up to the base path plus the escaped
  // reference plus one for a "/" head.
  Scratch scratch(reference.size() * 4 + 2 * (base_path + reference.size() * 3 + 1) + URL_MAX_HOST_BYTES + 16);
  if (!scratch.IsOk()) return STATUS_NO_MEMORY;
  if (blanks) {
    // Blanks are escaped in the other pieces but refused in an authority.
    for (char c : r.authority) {
      if (IsEscapedInName(c)) return STATUS_BAD_FORMAT;
    }
    const Reference split = r;
    r = Reference();
    r.has_scheme = split.has_scheme;
    r.scheme = split.scheme;
    // The first split's views show the unescaped text, so the escaped copy is split afresh.
    // Escapes add only "%" and hex digits, so the cuts fall at the same delimiters.
    SplitRest(EscapeBlanks(rest, &scratch), opaque, &r);
  }

  // Set before steps that can fail, so after an error *out may have a scheme and type but no
  // texts.
  out->scheme = scheme;
  out->type = scheme ? scheme->type : URL_TYPE_UNKNOWN;
  const bool dots = HierarchicalPaths(scheme);
  auto clean = [&](View path) { return dots ? RemoveDotSegments(path, &scratch) : path; };
  Texts x;
  ByteString ace;
  AuthorityParts authority;
  bool has_authority = false;
  bool has_query = r.has_query;
  x.query = r.query;
  if (r.has_scheme) {
    x.scheme = scheme ? View(scheme->name) : Lower(r.scheme, &scratch);
  } else {
    x.scheme = base->scheme_name.View();
  }
  // Of the base, only the scheme can be used in this branch, and only when the reference gave
  // none.
  if (r.has_scheme || r.has_authority) {
    has_authority = r.has_authority;
    if (r.has_authority) RETURN_IF_ERROR(ParseAuthority(r.authority, &scratch, &ace, &authority));
    x.path = clean(r.path);
  } else {
    has_authority = base->has_authority;
    authority.user = base->user.View();
    authority.password = base->password.View();
    authority.host = base->host.View();
    authority.port = base->port;
    // On a base "/a?q", "#f" gives "/a?q" and "?z" gives "/a?z". The base's fragment is not taken
    // over in any case.
    if (r.path.empty()) {
      x.path = base->path.View();
      if (!r.has_query) {
        has_query = base->has_query;
        x.query = base->query.View();
      }
    } else if (r.path.front() == '/') {
      x.path = clean(r.path);
    } else {
      // On a base "/a/b", "../c" merges to "/a/../c", which cleans to "/c".
      x.path = clean(MergePaths(*base, r.path, &scratch));
    }
  }
  x.user = authority.user;
  x.password = authority.password;
  x.host = authority.host;
  x.fragment = r.fragment;
  uint16_t port = authority.port;
  if (scheme && port == scheme->default_port) port = 0;
  // Only with an authority: a bare "http:" without a base keeps its empty path.
  if (has_authority && x.path.empty() && (out->type == URL_TYPE_HTTP || out->type == URL_TYPE_HTTPS)) x.path = "/";
  // Resolving may make a name longer than either text it came from.
  if (NameLength(x, has_authority, port, out->type, has_query, r.has_fragment) > URL_MAX_NAME_BYTES)
    return STATUS_OUT_OF_RANGE;
  // Copies everything, so the scratch and the converted host may go when this function returns.
  RETURN_IF_ERROR(out->SetTexts(x.scheme, x.user, x.password, x.host, x.path, x.query, x.fragment));
  out->has_authority = has_authority;
  out->port = port;
  out->has_query = has_query;
  out->has_fragment = r.has_fragment;
  return STATUS_OK;
}

Status BuildUrlName(const UrlParts& parts, int form, bool with_fragment, ByteString* out) {
  const Texts texts{parts.scheme_name.View(), parts.user.View(), parts.password.View(), parts.host.View(),
                    parts.path.View(),        parts.query.View(), parts.fragment.View()};
  // Every form is at most as long as the request form with its port.
  const size_t size =
      NameLength(texts, parts.has_authority, parts.port, parts.type, parts.has_query, parts.has_fragment) + 8;
  char* buffer = out->ReserveBuffer(static_cast<int>(size));
  if (!buffer) return STATUS_NO_MEMORY;
  // The prefix is written as terminated text, whose end is then found with strlen; the path goes
  // there.
  buffer[0] = '\0';
  AppendUrlPrefix(parts, form, buffer, size + 1);
  size_t n = std::strlen(buffer);
  // Does not check for room: every piece put here must be counted in size.
  auto put = [&](View text) {
    std::memcpy(buffer + n, text.data(), text.size());
    n += text.size();
  };
  // Without an authority a path led by "//" would read back as one.
  if (!parts.has_authority && parts.type != URL_TYPE_JAVASCRIPT && texts.path.starts_with("//")) put("/.");
  // Where dot segments are taken out, a parse drops the added "/." again: "x:/.//a" reads back as
  // path "//a".
  put(texts.path);
  if (parts.has_query) {
    put("?");
    put(texts.query);
  }
  if (with_fragment && parts.has_fragment) {
    put("#");
    put(texts.fragment);
  }
  buffer[n] = '\0';
  return STATUS_OK;
}
