/*
 * Reduces each party of a check to a tuple of type, port, domain and zone and compares the two.
 * Check starts from a refusal and hands over to the routine for the kind asked, which relies on
 * SameOrigin. That one reads the tuples from runtimes when the source has one and from bare URLs
 * otherwise; documents get a second chance through the creators of blank ones, and file URLs must
 * also pass a folder test. Until Init has run, Check refuses everything.
 */
#include "core/security/origin/origin_checker.h"

#include <cstring>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/encodings/charsets/charset_registry.h"
#include "core/url/model/url_authority.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

namespace {

OriginPatternCompiler g_compiler = nullptr;

UrlHost* HostOf(const UrlHandle& url, bool follow) {
  return reinterpret_cast<UrlHost*>(url.GetOtherAttribute(URL_PTR_HOST, follow));
}

std::u16string_view HostName(const UrlHost* host) {
  const uni_char* name = host ? host->GetHostName() : nullptr;
  return name ? std::u16string_view(name) : std::u16string_view();
}

int ZoneOf(const UrlHost* host) { return host ? host->Zone() : OriginChecker::NO_ZONE; }

// An unset port reads as 0, so http with 0 and http with 80 both give 80 and compare equal. For
// types not listed 0 stays 0 and matches only another 0.
int DefaultPort(int type, int port) {
  if (port != 0) return port;
  switch (type) {
    case URL_TYPE_HTTP: return 80;
    case URL_TYPE_FTP: return 21;
    case URL_TYPE_HTTPS: return 443;
    default: return 0;
  }
}

std::u16string_view NoLocalhost(std::u16string_view domain) {
  return domain == u"localhost" ? std::u16string_view() : domain;
}

// A URL read as a party: type and port after redirects, the name and zone
// of its own host.
OriginTuple UrlTuple(const UrlHandle& url) {
  OriginTuple tuple;
  tuple.type = url.GetIntAttribute(URL_INT_REAL_TYPE, true);
  tuple.port = url.GetIntAttribute(URL_INT_EXPLICIT_PORT, true);
  const UrlHost* host = HostOf(url, false);
  tuple.domain = HostName(host);
  tuple.zone = ZoneOf(host);
  return tuple;
}

// Two URLs compared as themselves: type and port before redirects, the
// zone of the host after them.
OriginTuple UrlTestTuple(const UrlHandle& url) {
  OriginTuple tuple;
  tuple.type = url.GetIntAttribute(URL_INT_REAL_TYPE, false);
  tuple.port = url.GetIntAttribute(URL_INT_EXPLICIT_PORT, false);
  tuple.domain = HostName(HostOf(url, false));
  tuple.zone = ZoneOf(HostOf(url, true));
  return tuple;
}

// A runtime's party. A domain a script set counts only against another
// runtime that set one too: a page cannot reach its parent domain unless
// the parent agreed by setting its own.
OriginTuple RuntimeTuple(const OriginRuntime& runtime, bool script_domain) {
  const UrlHandle url = runtime.Url();
  OriginTuple tuple;
  tuple.type = url.GetIntAttribute(URL_INT_REAL_TYPE, false);
  tuple.port = url.GetIntAttribute(URL_INT_EXPLICIT_PORT, false);
  const UrlHost* host = HostOf(url, false);
  tuple.domain = script_domain ? runtime.Domain() : HostName(host);
  tuple.zone = ZoneOf(host);
  return tuple;
}

// Both sides must use the answer of one call: either both tuples carry script domains or both
// carry host names. A null runtime gives false.
bool BothSetDomain(const OriginRuntime* a, const OriginRuntime* b) {
  return a && b && a->DomainSetByScript() && b->DomainSetByScript();
}

bool IsAboutBlank(const UrlHandle& url) {
  if (url.IsEmpty() || url.Type() != URL_TYPE_INTERNAL) return false;
  ByteString name;
  return url.BuildName(URL_FORM_NO_CREDENTIALS, true, &name).IsOk() && std::strcmp(name.CStr(), "about:blank") == 0;
}

// A javascript: document is judged by the URL its navigation stands at; when that is empty, its
// own javascript: URL remains.
UrlHandle EffectiveUrl(const OriginDocument& document) {
  UrlHandle url = document.Url();
  if (url.GetIntAttribute(URL_INT_REAL_TYPE) == URL_TYPE_JAVASCRIPT) {
    UrlHandle current = document.NavigationUrl();
    if (!current.IsEmpty()) return current;
  }
  return url;
}

// A data: document has an origin of its own; only empty and blank
// documents take their creator's.
bool InheritsOrigin(const UrlHandle& url) { return url.IsEmpty() || IsAboutBlank(url); }

// The parent frame comes first. An opener counts only while its URL record is the one it showed
// when it opened the window: once it has moved from page A to page B, B gets no claim on the blank
// window.
OriginDocument* CreatorOf(const OriginDocument& document) {
  if (OriginDocument* parent = document.ParentDocument()) return parent;
  OriginDocument* opener = document.OpenerDocument();
  if (opener == nullptr) return nullptr;
  const UrlHandle shown = document.OpenerUrl();
  const UrlHandle now = opener->Url();
  return !shown.IsEmpty() && shown.Record() == now.Record() ? opener : nullptr;
}

// The other document is needed only to learn whether both runtimes had their domain set by script.
// Without a runtime the effective URL stands in, with type and port read after redirects.
OriginTuple DocumentTuple(const OriginDocument& document, const OriginDocument& other) {
  if (const OriginRuntime* runtime = document.Runtime()) {
    return RuntimeTuple(*runtime, BothSetDomain(runtime, other.Runtime()));
  }
  return UrlTuple(EffectiveUrl(document));
}

// The path up to and including its last "/".
std::u16string_view Folder(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash + 1);
}

// A local document reaches only what lies in its own folder or below it,
// and never a generated folder listing.
bool LocalFileReachable(const UrlHandle* from, const UrlHandle* to) {
  if (from == nullptr || to == nullptr || from->IsEmpty() || to->IsEmpty()) return false;
  if (from->GetIntAttribute(URL_INT_GENERATED, true) || to->GetIntAttribute(URL_INT_GENERATED, true)) return false;
  UniString from_path, to_path;
  if (from->CopyUniStringAttribute(URL_USTR_PATH, &from_path).IsError() ||
      to->CopyUniStringAttribute(URL_USTR_PATH, &to_path).IsError()) {
    return false;
  }
  const std::u16string_view folder = Folder(from_path.CStr() ? std::u16string_view(from_path.CStr()) : u"");
  const std::u16string_view target = to_path.CStr() ? std::u16string_view(to_path.CStr()) : u"";
  if (folder.empty() || target.substr(0, folder.size()) != folder) return false;
  // No way back up out of the folder.
  return target.find(u"/../") == std::u16string_view::npos;
}

}  // namespace

struct OriginChecker::State {
  Own<OriginPattern> location;
};

void SetOriginPatternCompiler(OriginPatternCompiler compiler) noexcept { g_compiler = compiler; }

OriginChecker::OriginChecker() = default;
OriginChecker::~OriginChecker() = default;

void OriginChecker::Init(const CoreStartupInfo&) {
  state_ = MakeOwn<State>();
  if (!state_) RaiseIfError(STATUS_NO_MEMORY);
}

void OriginChecker::Destroy() { state_.reset(); }

OriginChecker* OriginChecker::Current() noexcept {
  return Core::Exists() ? dynamic_cast<OriginChecker*>(g_core.Module(SLOT)) : nullptr;
}

bool OriginChecker::CompareOrigins(int type_a, int port_a, std::u16string_view domain_a, int type_b, int port_b,
                                   std::u16string_view domain_b) {
  if (type_a != type_b || DefaultPort(type_a, port_a) != DefaultPort(type_b, port_b)) return false;
  return NoLocalhost(domain_a) == NoLocalhost(domain_b);
}

bool OriginChecker::SameOriginTuple(const OriginTuple& a, const OriginTuple& b) {
  // A data: party has an origin no other party shares.
  if (a.type == URL_TYPE_DATA || b.type == URL_TYPE_DATA) return false;
  // A tuple nobody filled has type -1; without this test two of them could match each other.
  if (a.type < 0 || b.type < 0) return false;
  // Differing zones refuse only when one is proxied and both are known. Proxied against unknown,
  // or two differing zones of which neither is proxied, still go on to the name comparison.
  if (a.zone != b.zone && (a.zone == URL_HOST_ZONE_PROXIED || b.zone == URL_HOST_ZONE_PROXIED) &&
      a.zone != URL_HOST_ZONE_UNKNOWN && b.zone != URL_HOST_ZONE_UNKNOWN) {
    return false;
  }
  return CompareOrigins(a.type, a.port, a.domain, b.type, b.port, b.domain);
}

bool OriginChecker::DocumentSameOrigin(OriginDocument* a, OriginDocument* b) {
  if (a == nullptr || b == nullptr) return false;
  // Each document and the creators it inherits its origin from; any pair
  // of the two lines that shares an origin decides.
  OriginDocument* lines[2][MAX_CREATOR_STEPS + 1];
  int counts[2] = {0, 0};
  OriginDocument* starts[2] = {a, b};
  for (int side = 0; side < 2; ++side) {
    OriginDocument* at = starts[side];
    // The start document plus up to MAX_CREATOR_STEPS creators makes 17 entries at most, which
    // just fills the array; the bound also ends a cycle of openers.
    while (at && counts[side] <= MAX_CREATOR_STEPS) {
      lines[side][counts[side]++] = at;
      if (!InheritsOrigin(EffectiveUrl(*at))) break;
      at = CreatorOf(*at);
    }
  }
  for (int i = 0; i < counts[0]; ++i) {
    for (int j = 0; j < counts[1]; ++j) {
      OriginDocument* x = lines[0][i];
      OriginDocument* y = lines[1][j];
      // Identity is tested first, so two blank documents with one common creator match even if
      // that creator is a data: document, whose tuple matches nothing.
      if (x == y || SameOriginTuple(DocumentTuple(*x, *y), DocumentTuple(*y, *x))) return true;
    }
  }
  return false;
}

bool OriginChecker::SameOrigin(const OriginInfo& source, const OriginInfo& target) {
  OriginRuntime* runtime = source.Runtime();
  OriginRuntime* other = target.Runtime();
  bool allowed = false;
  UrlHandle source_url;
  UrlHandle target_url;
  if (runtime) {
    if (runtime->FullAccess()) return true;
    if (other == runtime) return true;
    const bool script_domain = BothSetDomain(runtime, other);
    const OriginTuple from = RuntimeTuple(*runtime, script_domain);
    source_url = runtime->Url();
    if (other) {
      allowed = SameOriginTuple(from, RuntimeTuple(*other, script_domain));
      target_url = other->Url();
    } else if (target.Url()) {
      allowed = SameOriginTuple(from, UrlTuple(*target.Url()));
      target_url = *target.Url();
    }
    // Only two runtimes with documents get this walk, after their own tuples failed to match; it
    // lets a blank frame be reached through its parent's origin.
    if (!allowed && other) {
      allowed = runtime->Document() && other->Document() && DocumentSameOrigin(other->Document(), runtime->Document());
    }
  } else {
    if (source.Url() == nullptr || target.Url() == nullptr) return false;
    source_url = *source.Url();
    target_url = *target.Url();
    allowed = SameOriginTuple(UrlTestTuple(source_url), UrlTestTuple(target_url));
  }
  if (!allowed) return false;
  // File URLs without a host share one tuple, so the tuple match alone would open every local file
  // to every other; the folder test narrows that. It has a direction: a page in /a/ reaches /a/b/,
  // but not the reverse.
  if (source_url.GetIntAttribute(URL_INT_REAL_TYPE) == URL_TYPE_FILE &&
      target_url.GetIntAttribute(URL_INT_REAL_TYPE) == URL_TYPE_FILE && !LocalFileReachable(&source_url, &target_url)) {
    return false;
  }
  // A blank window reached by its opener takes the opener's origin.
  if (source.Url() && target.Url() && other && other->Document() && IsAboutBlank(*target.Url())) {
    // Runs only after access was granted, and changes the target: its document takes the source's
    // URL first, then its runtime is asked to take the source's domain.
    other->Document()->AdoptUrl(*source.Url());
    other->SetDomain(runtime ? runtime->Domain() : std::u16string_view());
  }
  return true;
}

// The first URL may be data:, of the same origin, or on the server of the second URL. Each
// redirect after it must pass SameOrigin by itself, so neither the data: exception nor the second
// URL helps a later step.
bool OriginChecker::DataLoad(const OriginInfo& source, const OriginInfo& target) {
  if (source.Runtime() == nullptr || target.Url() == nullptr) return false;
  const UrlHandle& url = *target.Url();
  const OriginInfo requested = OriginInfo::FromUrl(&url);
  bool allowed = url.GetIntAttribute(URL_INT_REAL_TYPE) == URL_TYPE_DATA || SameOrigin(source, requested);
  if (!allowed && target.SecondUrl()) allowed = url.SameServer(*target.SecondUrl(), 1);
  if (!allowed) return false;
  UrlHandle step = url.GetUrlAttribute(URL_URL_REDIRECT);
  for (int n = 0; !step.IsEmpty() && n <= URL_MAX_REDIRECTS; ++n) {
    const OriginInfo next = OriginInfo::FromUrl(&step);
    if (!SameOrigin(source, next)) return false;
    step = step.GetUrlAttribute(URL_URL_REDIRECT);
  }
  // A chain longer than any load follows is a cycle.
  return step.IsEmpty();
}

// Reads state_ without a test, so it must be reached through Check. The pattern is compiled on
// first need and stored only on success, so a failed compile leaves the script refused and is
// tried again on the next call.
Status OriginChecker::PluginScript(const OriginInfo& source, const OriginInfo& target, bool* allowed) {
  if (!state_->location) {
    if (g_compiler == nullptr) return STATUS_ERROR;
    Own<OriginPattern> made;
    const Status compiled = g_compiler(LOCATION_PATTERN, &made);
    if (compiled.IsError()) return compiled;
    if (!made) return STATUS_ERROR;
    state_->location = std::move(made);
  }
  const uni_char* script = target.ScriptText();
  if (script == nullptr) return STATUS_OK;
  // Same origin lets any script through. Otherwise the text has to fit the pattern:
  // javascript:window.location.href passes, javascript:alert(1) does not.
  if (source.Url() && !source.Url()->IsEmpty() && SameOrigin(source, target)) {
    *allowed = true;
    return STATUS_OK;
  }
  *allowed = state_->location->Matches(script);
  return STATUS_OK;
}

// Both parties must name a charset, though only the target's is looked up. The canonical name is
// compared, so an alias of utf-7 is caught as well; a charset without a canonical name is refused.
bool OriginChecker::Charset(const OriginInfo& source, const OriginInfo& target) {
  if (!source.Url() || !target.Url() || !source.Charset() || !target.Charset()) return false;
  const char* canonical = CharsetRegistry::CanonicalNameOf(target.Charset());
  if (canonical == nullptr || *canonical == 0) return false;
  // A charset that hides markup in plain letters is never lent across.
  if (std::strcmp(canonical, "utf-7") == 0) return false;
  return SameOrigin(source, target);
}

// Rebuilds both parties from their URLs alone, so a runtime's script-set domain or full access has
// no effect here, and type and port are read before redirects. A data: target is allowed outright.
bool OriginChecker::DocumentLoad(const OriginInfo& source, const OriginInfo& target) {
  if (!source.Url() || !target.Url()) return false;
  if (target.Url()->GetIntAttribute(URL_INT_REAL_TYPE) == URL_TYPE_DATA) return true;
  const OriginInfo from = OriginInfo::FromUrl(source.Url());
  const OriginInfo to = OriginInfo::FromUrl(target.Url());
  return SameOrigin(from, to);
}

Status OriginChecker::Check(int kind, const OriginInfo& source, const OriginInfo& target, bool* allowed) {
  *allowed = false;
  if (!state_) return STATUS_OK;
  switch (kind) {
    case ORIGIN_CHECK_SAME_ORIGIN: *allowed = SameOrigin(source, target); break;
    case ORIGIN_CHECK_DATA_LOAD: *allowed = DataLoad(source, target); break;
    case ORIGIN_CHECK_PLUGIN_SCRIPT: return PluginScript(source, target, allowed);
    case ORIGIN_CHECK_CHARSET: *allowed = Charset(source, target); break;
    case ORIGIN_CHECK_DOCUMENT_LOAD:
    case ORIGIN_CHECK_DOCUMENT_LOAD_2: *allowed = DocumentLoad(source, target); break;
    default: break;
  }
  return STATUS_OK;
}
