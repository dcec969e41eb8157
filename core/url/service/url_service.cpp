/*
 * Turns names into URL handles tied to host entries, answers port and proxy questions from the
 * network preferences, and cleans up URLs, server entries and hosts. A name is parsed against the
 * scheme table, gets its record from the URL table and then its host from the host table, so both
 * tables must have been created by Init before. Preferences, security hooks and the authentication
 * store are looked up when a call needs them instead of being kept, and most may be absent.
 * Cleanup runs from the holders to the held: connections, then server entries, then hosts.
 */
#include "core/url/service/url_service.h"

#include <algorithm>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/integer_text.h"
#include "core/base/time/current_time.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/pages/internal_file_source.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/model/blocked_ports.h"
#include "core/url/resource/content_codes.h"
#include "core/url/model/host_ace.h"
#include "core/url/model/typed_address.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_module_state.h"
#include "core/url/resource/url_resource.h"

namespace {

// How much of a refused name the console shows.
constexpr size_t kShownNameBytes = 200;

}  // namespace

void ConsoleUrlRefusalLog::NameRefused(std::string_view name_start, size_t length) {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  // The OrRaise calls leave the lambda when they fail; the frame turns that into a status, so a
  // report that cannot be built does not unwind the code that refused the name.
  const Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_NETWORK;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    const std::string_view shown = name_start.substr(0, std::min(name_start.size(), kShownNameBytes));
    entry.url.SetFromUtf8OrRaise(shown.data(), static_cast<int>(shown.size()));
    char digits[DECIMAL_TEXT_SIZE];
    // Clamped before the cast, so a length above INT32_MAX shows as 2147483647 and not as a
    // negative number.
    FormatDecimal(static_cast<int32_t>(std::min<size_t>(length, INT32_MAX)), digits);
    entry.message.SetFrom8OrRaise("URL refused: too long (");
    entry.message.Append8OrRaise(digits);
    entry.message.Append8OrRaise(" bytes, or a host name over 255)");
    console->AddMessage(entry);
  });
  // The method returns nothing, so running out of memory is recorded here; other failures just
  // lose the report.
  if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
}

// The out handle must not be the parent itself, since it is emptied before the parent is read. The
// base parts point into the parent's record, so the parent has to stay alive through the call.
Status UrlService::MakeUrlNarrow(UrlHandle* out, const UrlHandle* parent, std::string_view name, bool unique) {
  *out = UrlHandle();
  const UrlParts* base = parent && !parent->IsEmpty() ? &parent->Record()->Parts() : nullptr;
  UrlParts parts;
  const Status status = ParseUrlName(schemes_, name, base, &parts);
  if (status == STATUS_BAD_FORMAT) return STATUS_OK;
  if (status == STATUS_OUT_OF_RANGE) {
    // Only the start of the name is passed on, but with its full size: a name of 100000 bytes is
    // reported as its first 200 bytes and the number 100000.
    if (log_) log_->NameRefused(name.substr(0, std::min(name.size(), kShownNameBytes)), name.size());
    return status;
  }
  RETURN_IF_ERROR(status);
  // The record takes the parts over, so the host name is read back from the record from here on
  // and not from the local parts.
  RETURN_IF_ERROR(UrlHandle::MakeTaking(&table_, &parts, unique, out));
  UrlRecord* record = out->Record();
  const UrlText& host_name = record->Parts().host;
  // A record that was already in the table may have its host from an earlier call, and a URL
  // without a host name needs none.
  if (record->Host() || host_name.IsEmpty()) return STATUS_OK;
  // Most names resolved on a parent name the parent's host.
  const UrlRecord* base_record = base ? parent->Record() : nullptr;
  // Equal host names mean the same host entry, so the parent's is used again without a table
  // lookup.
  if (base_record && base_record->Host() && base_record->Parts().host.View() == host_name.View()) {
    record->SetHost(base_record->Host());
    return STATUS_OK;
  }
  UrlHost* host = nullptr;
  const Status found = hosts_.FindOrAdd(host_name.View(), true, &host);
  // Letting go of the handle keeps a caller from getting a URL that names a host but has no host
  // entry.
  if (found != STATUS_OK) {
    *out = UrlHandle();
    return found;
  }
  record->SetHost(host);
  return STATUS_OK;
}

Status UrlService::GetHost(std::u16string_view name, uint16_t* port, bool create, UrlHost** out) {
  *out = nullptr;
  *port = 0;
  const size_t colon = name.rfind(u':');
  // The last colon starts a port only when no "]" follows it: "[::1]" keeps all its colons, while
  // "[::1]:80" is split into "[::1]" and 80.
  if (colon != std::u16string_view::npos && name.find(u']', colon) == std::u16string_view::npos) {
    const std::u16string_view digits = name.substr(colon + 1);
    uint32_t value = 0;
    for (char16_t c : digits) {
      // The range is tested before each multiplication, so the value stays below 655360 and cannot
      // overflow however many digits follow.
      if (c < u'0' || c > u'9' || value > 65535) return STATUS_OK;
      value = value * 10 + static_cast<uint32_t>(c - u'0');
    }
    // Catches what the loop lets through: "host:" and "host:0" give 0, and "host:65536" passes the
    // limit only with its last digit.
    if (value == 0 || value > 65535) return STATUS_OK;
    *port = static_cast<uint16_t>(value);
    name = name.substr(0, colon);
  }
  ByteString utf8;
  RETURN_IF_ERROR(utf8.SetUtf8(name.data(), static_cast<int>(name.size())));
  return GetHost(std::string_view(utf8.CStr(), static_cast<size_t>(utf8.Length())), create, out);
}

Status UrlService::GetHost(std::string_view name, bool create, UrlHost** out) {
  *out = nullptr;
  ByteString ace;
  const Status converted = HostToAce(name, &ace);
  if (converted == STATUS_NO_MEMORY) return converted;
  // Any failure but lack of memory means the name is no host name, which callers see as a null
  // host and not as an error.
  if (converted != STATUS_OK) return STATUS_OK;
  return hosts_.FindOrAdd(std::string_view(ace.CStr(), static_cast<size_t>(ace.Length())), create, out);
}

Status UrlService::MakeUrl(UrlHandle* out, const UrlHandle* parent, std::u16string_view name, bool unique) {
  *out = UrlHandle();
  ByteString utf8;
  // The name becomes UTF-8 before anything else looks at it, so size limits and reported lengths
  // count UTF-8 bytes, not 16-bit units.
  RETURN_IF_ERROR(utf8.SetUtf8(name.data(), static_cast<int>(name.size())));
  return MakeUrlNarrow(out, parent, std::string_view(utf8.CStr(), static_cast<size_t>(utf8.Length())), unique);
}

Status UrlService::NormalizeTypedAddress(std::u16string_view typed, int flags, UniString* out) const {
  return ::NormalizeTypedAddress(schemes_, typed, flags, out);
}

Status UrlService::GetNewInternalUrl(UrlHandle* out) {
  *out = UrlHandle();
  // The count must fit the int32_t that FormatDecimal takes. It only goes up, even when a later
  // step fails, so no name is given twice; the first is "nimbo:/1".
  if (internal_count_ == INT32_MAX) return STATUS_NO_MEMORY;
  char digits[DECIMAL_TEXT_SIZE];
  FormatDecimal(static_cast<int32_t>(++internal_count_), digits);
  ByteString name;
  RETURN_IF_ERROR(name.SetConcat("nimbo:/", digits));
  UrlParts parts;
  RETURN_IF_ERROR(ParseUrlName(schemes_, name.CStr(), nullptr, &parts));
  return UrlHandle::Make(&table_, parts, true, out);
}

int UrlOpensInPlace(UrlHandle url) noexcept {
  const int type = url.Type();
  return type == URL_TYPE_MAILTO || type == URL_TYPE_34 ? 1 : 0;
}

namespace {

UrlResource* ResourceOf(const UrlRecord* record) noexcept { return record->OwnResource(); }

}  // namespace

void UrlService::RemoveRouter(MessageRouter* router) {
  // Each URL the router listens to counts itself on the router: the walk
  // ends with the last of them, and none is made when there are none.
  if (!router || router->Keepers() == 0) return;
  table_.ForEachRecordUntil([router](UrlRecord* record) {
    UrlResource* resource = ResourceOf(record);
    if (resource && resource->IsListener(router)) UrlHandle::OfRecord(record).AbortLoad(router);
    return router->Keepers() == 0;
  });
}

int32_t UrlService::PurgeUrls() {
  int32_t purged = 0;
  table_.ForEachRecord([&purged](UrlRecord* record) {
    const UrlResource* resource = ResourceOf(record);
    // A record without a resource has nothing to drop, and one that is in use or not idle has to
    // keep its resource.
    if (!resource || record->Uses() > 0 || !resource->IsIdle()) return;
    if (UrlHandle::OfRecord(record).DropResource()) ++purged;
  });
  return purged;
}

int32_t UrlService::FreeLoadedData() {
  int32_t freed = 0;
  table_.ForEachRecord([&freed](UrlRecord* record) {
    UrlResource* resource = ResourceOf(record);
    // Unlike PurgeUrls this leaves the resource in place and does not ask IsIdle; the data is
    // touched only when nobody uses the record and there is content.
    if (resource && record->Uses() == 0 && resource->Content() && resource->FreeLoadedData()) ++freed;
  });
  // Memory is short: connections nobody uses go too.
  if (UrlModuleState* state = UrlModuleState::Current()) {
    // Either closer may be null. Each call closes one connection, so it is repeated until it
    // answers false; these connections are not part of the returned count.
    for (NetIdleCloser* closer : {state->FtpIdleCloser(), state->HttpIdleCloser()}) {
      while (closer && closer->CloseIdleConnection()) {
      }
    }
  }
  return freed;
}

int UrlService::PeriodicCleanup(bool aggressive) {
  int freed = 0;
  table_.ForEachRecord([&freed](UrlRecord* record) {
    UrlResource* resource = ResourceOf(record);
    if (!resource || !resource->OldContent()) return;
    resource->DropOldContent();
    // Old content that is still there after the drop was not freed, so it is not counted.
    if (!resource->OldContent()) ++freed;
  });
  for (UrlServerEntryList* list : {&http_servers_, &ftp_servers_}) {
    // Finished connections go before the purge, so an entry that loses its last one here can be
    // deleted in the same pass.
    list->DropFinishedConnections();
    freed += list->Purge();
  }
  if (aggressive) freed += PurgeUrls();
  // The hook is optional; the time is read once, so all hosts are judged by the same moment.
  if (auto expire = GetUrlHostSecurityHooks().expire_client_certificates) {
    const uint32_t now = GetCurrentTimeSeconds();
    for (UrlHost* host = hosts_.First(); host; host = hosts_.Next(host)) expire(host, now);
  }
  // Comes after the purges because a server entry holds a reference on its host: a host used only
  // by a deleted entry can go now and not a round later.
  freed += hosts_.RemoveUnused();
  // The parts give no answer, so what they free does not show in the result.
  for (UrlHousekeeping* part : housekeeping_) part->RunHousekeeping(aggressive);
  return freed;
}

namespace {

constexpr const char* PROXY = "Proxy";

const PrefGroup* NetworkPrefs() noexcept { return CurrentPrefGroup(PREF_GROUP_NETWORK); }

const uni_char* HostNameOf(const UrlHost* host) noexcept { return host ? host->GetHostName() : nullptr; }

bool PrefFlag(const PrefGroup* network, const char* section, const char* key, const UrlHost* host) {
  // A key the preferences do not know has a negative index and reads as off.
  const int32_t index = network->FindInt(section, key);
  return index >= 0 && network->GetInt(index, HostNameOf(host)) != 0;
}

Status PrefText(const PrefGroup* network, const char* section, const char* key, const UrlHost* host,
                ByteString* out) {
  const int32_t index = network->FindString(section, key);
  // An unknown key gives an empty text and success, so callers see an error only when reading or
  // converting the value fails.
  if (index < 0) return out->Set(nullptr);
  UniString text;
  RETURN_IF_ERROR(network->GetString(&text, index, HostNameOf(host)));
  return out->SetUtf8(text.CStr(), text.Length());
}

// Folds only the letters A to Z; all other bytes must be identical, so the result does not depend
// on the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// One item of "No Proxy Servers" against the host and port.
bool ListedItem(std::string_view item, std::string_view host, uint32_t port) noexcept {
  const size_t colon = item.rfind(':');
  if (colon != std::string_view::npos) {
    uint32_t wanted = 0;
    const std::string_view digits = item.substr(colon + 1);
    // Five digits at most keep the number at 99999 or below, so it cannot overflow. An item that
    // ends in a bare ":" matches nothing.
    if (digits.empty() || digits.size() > 5) return false;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      wanted = wanted * 10 + static_cast<uint32_t>(c - '0');
    }
    if (wanted != port) return false;
    item = item.substr(0, colon);
  }
  // Dropping the star makes "*.example.org" and ".example.org" the same suffix test.
  if (item.substr(0, 1) == "*") item.remove_prefix(1);
  if (item.substr(0, 1) == ".") {
    return host.size() > item.size() && EqualsNoCase(host.substr(host.size() - item.size()), item);
  }
  return EqualsNoCase(item, host);
}

bool IsProxySeparator(char c) noexcept { return c == ',' || c == ';' || c == ' ' || c == '\t'; }

}  // namespace

bool UrlService::IsBlockedPort(const UrlHost* host, uint32_t port, int type) const {
  ByteString allowed;
  if (const PrefGroup* network = NetworkPrefs()) {
    // Without the list every blocked port stays blocked.
    if (PrefText(network, "Network", "Allowed Ports", host, &allowed) != STATUS_OK) allowed.Set(nullptr).Ignore();
  }
  return ::IsBlockedPort(schemes_, port, type,
                         std::string_view(allowed.CStr(), static_cast<size_t>(allowed.Length())));
}

Status UrlService::GetProxyServer(int type, const UrlHost* host, UniString* out) const {
  RETURN_IF_ERROR(out->Set(nullptr));
  // Types other than these three have no proxy setting and get the empty text.
  const char* use = type == URL_TYPE_HTTP ? "Use HTTP" : type == URL_TYPE_HTTPS ? "Use HTTPS"
                                                       : type == URL_TYPE_FTP   ? "Use FTP"
                                                                                : nullptr;
  const PrefGroup* network = NetworkPrefs();
  if (!use || !network || !PrefFlag(network, PROXY, use, host)) return STATUS_OK;
  // A type without a setting has returned above, so the last case can only be FTP.
  const char* server = type == URL_TYPE_HTTP ? "HTTP server" : type == URL_TYPE_HTTPS ? "HTTPS server" : "FTP server";
  const int32_t index = network->FindString(PROXY, server);
  return index < 0 ? STATUS_OK : network->GetString(out, index, HostNameOf(host));
}

bool UrlService::MayUseProxy(const UrlHost* host, uint32_t port) const {
  if (!host) return false;
  const std::string_view name(host->Name().CStr(), static_cast<size_t>(host->Name().Length()));
  if (name == "127.0.0.1") return false;
  const PrefGroup* network = NetworkPrefs();
  // Without preferences only the dot rule is left: "example.org" may use a proxy, "intranet" may
  // not.
  if (!network) return name.find('.') != std::string_view::npos;
  if (name.find('.') == std::string_view::npos && !PrefFlag(network, PROXY, "Use Proxy On Local Names Check", host)) {
    return false;
  }
  if (!PrefFlag(network, PROXY, "No Proxy Servers Check", host)) return true;
  ByteString listed;
  // A list that cannot be read lists nothing.
  if (PrefText(network, PROXY, "No Proxy Servers", host, &listed) != STATUS_OK) return true;
  const std::string_view items(listed.CStr(), static_cast<size_t>(listed.Length()));
  for (size_t i = 0; i < items.size();) {
    while (i < items.size() && IsProxySeparator(items[i])) ++i;
    const size_t start = i;
    while (i < items.size() && !IsProxySeparator(items[i])) ++i;
    // One matching item is enough to go direct. Runs of separators give no items, so "a.org,
    // ;b.org" lists just two names.
    if (i > start && ListedItem(items.substr(start, i - start), name, port)) return false;
  }
  return true;
}

Status UrlService::GoOffline() {
  for (UrlServerEntryList* list : {&http_servers_, &ftp_servers_}) {
    // Closing comes before the purge, so entries emptied by it are deleted at once; the registered
    // parts are told only when both lists are done.
    list->CloseIdleConnections();
    list->Purge();
  }
  for (UrlHousekeeping* part : housekeeping_) part->GoOffline();
  return STATUS_OK;
}

UrlService::~UrlService() {
  const UrlHostSecurityHooks& hooks = GetUrlHostSecurityHooks();
  // Runs in the destructor's body, while all members still exist; the server entries and then the
  // host table are destroyed after it. Either hook may be unset.
  for (UrlHost* host = hosts_.First(); host; host = hosts_.Next(host)) {
    if (hooks.forget_credentials) hooks.forget_credentials(host);
    if (hooks.delete_server_info) hooks.delete_server_info(host);
  }
}

void UrlService::ClearHostLists() noexcept {
  auto forget = GetUrlHostSecurityHooks().forget_credentials;
  for (UrlHost* host = hosts_.First(); host; host = hosts_.Next(host)) {
    // The item lists are emptied even when no credentials hook is set.
    host->ClearItemLists();
    if (forget) forget(host);
  }
}

void UrlService::ForgetTlsSessions() noexcept {
  auto forget = GetUrlHostSecurityHooks().forget_sessions;
  if (!forget) return;
  for (UrlHost* host = hosts_.First(); host; host = hosts_.Next(host)) forget(host);
}

namespace {

// The store belongs to the current module, so a service gets it only when it is that module's own;
// with no module, or for a separate service, the answer is null.
UrlAuthQueue* AuthStoreOf(const UrlService* service) noexcept {
  const UrlModule* module = UrlModule::Current();
  return module && module->Service() == service ? module->AuthQueue() : nullptr;
}

}  // namespace

Status UrlService::SupplyCredentials(std::string_view user, std::string_view password,
                                     AuthenticationRequest* request) {
  UrlAuthQueue* store = AuthStoreOf(this);
  if (!store) return STATUS_ERROR;
  return store->SupplyCredentials(user, password, request);
}

Status UrlService::CancelCredentials(AuthenticationRequest* request) {
  UrlAuthQueue* store = AuthStoreOf(this);
  if (!store) return STATUS_ERROR;
  // The store's call gives no result here, so STATUS_OK says only that there was a store to ask.
  store->CancelCredentials(request);
  return STATUS_OK;
}

Status UrlService::ResumeAuthentication(AuthenticationRequest* request) {
  UrlAuthQueue* store = AuthStoreOf(this);
  if (!store) return STATUS_ERROR;
  store->ResumeAuthentication(request);
  return STATUS_OK;
}

Status UrlService::RegisterInternalFileSource(InternalFileSource* source) {
  if (!source) return STATUS_MISSING;
  // Tested before the name lookup, which would find this same source and refuse it; registering a
  // source twice is harmless.
  if (source->List() == &file_sources_) return STATUS_OK;
  if (FindInternalFileSource(source->Name())) return STATUS_NOT_ALLOWED;
  // The joiner, when set, runs before the source is listed, so a source it fails on is never found
  // by a lookup.
  if (InternalFileSourceJoiner join = GetInternalFileSourceJoiner()) RETURN_IF_ERROR(join(source));
  // The list links the source object itself and makes no copy, so the source must outlive its
  // place in the list.
  source->AppendTo(&file_sources_);
  return STATUS_OK;
}

InternalFileSource* UrlService::FindInternalFileSource(std::string_view path) const noexcept {
  for (ListItem* item = file_sources_.First(); item; item = item->Next()) {
    auto* source = static_cast<InternalFileSource*>(item);
    // The whole path has to match; a source does not answer for paths below its name.
    if (source->Name() == path) return source;
  }
  return nullptr;
}
