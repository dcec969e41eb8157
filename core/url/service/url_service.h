// The URL service's names: the scheme table, the URL table and the calls
// that turn a name, alone or on a parent URL, into a UrlHandle.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/url/model/url_host.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"
#include "core/url/service/url_server_entry.h"

// Told of each name refused for its size; the console form names it there.
class UrlRefusalLog {
 public:
  virtual ~UrlRefusalLog() = default;
  // The start of the name (its whole length may be far too long to show).
  virtual void NameRefused(std::string_view name_start, size_t length) = 0;
};

class ConsoleUrlRefusalLog : public UrlRefusalLog {
 public:
  void NameRefused(std::string_view name_start, size_t length) override;
};

// A part of the idle housekeeping kept outside the URL table (the cookie
// store, the caches, the visited links, the security settings' password
// expiry); each registers while it exists.
class AuthenticationRequest;
class ErrorPageProvider;
class InternalFileSource;
class UrlAuthQueue;

class UrlHousekeeping {
 public:
  virtual ~UrlHousekeeping() = default;
  virtual void RunHousekeeping(bool aggressive) = 0;
  // The program went offline: what the part keeps open for later goes.
  virtual void GoOffline() {}
};

class UrlService {
 public:
  // The log is not owned; null drops the reports.
  explicit UrlService(UrlRefusalLog* log = nullptr) noexcept : log_(log) {}
  // Every host forgets its secure servers' credentials and their server
  // information goes before the table lets go of the hosts.
  ~UrlService();
  UrlService(const UrlService&) = delete;
  UrlService& operator=(const UrlService&) = delete;

  // STATUS_OK or STATUS_NO_MEMORY.
  Status Init() noexcept {
    RETURN_IF_ERROR(table_.Create());
    return hosts_.Create();
  }

  // The URL of the name resolved on the parent (null or empty: the name
  // alone). A name that does not parse gives the empty URL (type
  // URL_TYPE_NONE) and STATUS_OK; a name or host over its limit gives it
  // with STATUS_OUT_OF_RANGE and a report. With unique the URL has a record
  // of its own. STATUS_NO_MEMORY leaves *out empty.
  Status MakeUrl(UrlHandle* out, const UrlHandle* parent, std::u16string_view name, bool unique);
  Status MakeUrlNarrow(UrlHandle* out, const UrlHandle* parent, std::string_view name, bool unique);

  // A new unique URL of the internal scheme, named where no internal page
  // can be: its path starts with "/".
  Status GetNewInternalUrl(UrlHandle* out);

  // The host entry of a name, lower-cased and made ASCII-compatible first;
  // made when missing with create. *out is null when there is none, for a
  // name that is no host name (STATUS_OK) and on STATUS_NO_MEMORY.
  Status GetHost(std::string_view name, bool create, UrlHost** out);
  // The same for a 16-bit name that may end in ":port": the port goes to
  // *port (0 when none is given); a port that is no number in 1 to 65535
  // names no host.
  Status GetHost(std::u16string_view name, uint16_t* port, bool create, UrlHost** out);
  UrlHostTable& Hosts() noexcept { return hosts_; }

  // True when the host (none: no host's share is asked) has more counted
  // connections than per_server allows, or all hosts together more than
  // total.
  bool ConnectionsOverLimit(const UrlHost* host, int32_t per_server, int32_t total) const noexcept {
    return (host && host->CountedConnections() > per_server) || hosts_.CountedConnections() > total;
  }

  // The port may not be asked for by a URL of the type on the host (see
  // blocked_ports.h): "Allowed Ports" (the host's own value when it has
  // one) lifts the block.
  bool IsBlockedPort(const UrlHost* host, uint32_t port, int type) const;
  // The proxy for requests of the URL type (http, https, ftp) to the host:
  // the "HTTP server" text and alike while "Use HTTP" and alike is on;
  // empty otherwise. STATUS_NO_MEMORY.
  Status GetProxyServer(int type, const UrlHost* host, UniString* out) const;
  // A request to the host on the port may go through a proxy: not for a
  // name without "." unless "Use Proxy On Local Names Check", never for
  // 127.0.0.1, and not for a name that "No Proxy Servers" lists while "No
  // Proxy Servers Check" is on (items separated by ",", ";" or white space;
  // "*.name" or ".name" stands for every name ending so, "name:port" for
  // the port only).
  bool MayUseProxy(const UrlHost* host, uint32_t port) const;

  // The server entries of the network layer.
  UrlServerEntryList& HttpServers() noexcept { return http_servers_; }
  UrlServerEntryList& FtpServers() noexcept { return ftp_servers_; }
  // The program went offline: every connection the entries can let go of
  // is closed and the empty entries go; then every registered part is told.
  Status GoOffline();
  // A stop runs (true) or is over (false); the loaders ask IsStopping.
  void NotifyStop(bool stopping) noexcept { stopping_ = stopping; }
  bool IsStopping() const noexcept { return stopping_; }
  // Empties the item lists every host keeps (credentials among them) and
  // makes every host forget its secure servers' credentials.
  void ClearHostLists() noexcept;
  // SSL session data is cleared: every host's secure servers forget their
  // sessions and protocol memory.
  void ForgetTlsSessions() noexcept;

  // The user's answer to a pending authentication question, taken by the
  // authentication store of the module whose service this is; the request
  // then resumes its loads (or gives them up after a cancel).
  // STATUS_ERROR when this service has no store (it is no module's).
  Status SupplyCredentials(std::string_view user, std::string_view password, AuthenticationRequest* request);
  Status CancelCredentials(AuthenticationRequest* request);
  Status ResumeAuthentication(AuthenticationRequest* request);

  // The URL name for a typed address (see typed_address.h).
  Status NormalizeTypedAddress(std::u16string_view typed, int flags, UniString* out) const;

  int SchemeTypeFromName(std::string_view name) const noexcept { return schemes_.TypeFromName(name); }
  int SchemeTypeFromName(std::u16string_view name) const noexcept { return schemes_.TypeFromName(name); }
  const UrlScheme* FindScheme(std::u16string_view name, bool create, uint32_t flags) {
    return schemes_.FindOrAdd(name, create, flags);
  }
  const UrlScheme* SchemeByType(int type) const noexcept { return schemes_.ByType(type); }
  static bool IsFetchableType(int type) noexcept { return IsFetchableUrlType(type); }
  static bool MayEnterHistory(int type) noexcept { return UrlTypeMayEnterHistory(type); }

  // The router goes from every URL's listeners; a load nobody listens to
  // any more stops.
  void RemoveRouter(MessageRouter* router);
  // Drops the resources, data and all, of URLs nobody uses (no pin, no
  // reader, no data pin, not loading); answers how many went.
  int32_t PurgeUrls();
  // Empties the data of URLs nobody uses; their other attributes stay.
  // Then the server managers close their idle connections. Answers how
  // many were emptied.
  int32_t FreeLoadedData();
  // Idle housekeeping: contents kept only for readers that have gone are
  // dropped, the server entries drop their finished connections and the
  // empty entries go, client certificates remembered longer than their
  // lifetime are forgotten, hosts nobody uses are let go of; aggressive also
  // purges the URLs nobody uses; then every registered part runs. Answers
  // non-zero when something was freed.
  int PeriodicCleanup(bool aggressive);
  // STATUS_NO_MEMORY; a part registered twice runs once.
  Status AddHousekeeping(UrlHousekeeping* part) {
    return housekeeping_.Find(part) >= 0 ? STATUS_OK : housekeeping_.Add(part);
  }
  void RemoveHousekeeping(UrlHousekeeping* part) noexcept { housekeeping_.RemoveByItem(part).Ignore(); }

  UrlSchemeTable& Schemes() noexcept { return schemes_; }
  UrlTable& Table() noexcept { return table_; }

  // The embedding's error pages (pages/error_page.h); not owned, null: none.
  void SetErrorPageProvider(ErrorPageProvider* provider) noexcept { error_pages_ = provider; }
  ErrorPageProvider* GetErrorPageProvider() const noexcept { return error_pages_; }

  // Internal paths answered from a file (pages/internal_file_source.h);
  // the sources stay their owners', who destroy them before the service.
  // A second source for a known path is refused (STATUS_NOT_ALLOWED).
  Status RegisterInternalFileSource(InternalFileSource* source);
  InternalFileSource* FindInternalFileSource(std::string_view path) const noexcept;

 private:
  UrlSchemeTable schemes_;
  UrlTable table_;
  UrlHostTable hosts_;
  // Declared after the hosts, so the entries let go of theirs first.
  UrlServerEntryList http_servers_;
  UrlServerEntryList ftp_servers_;
  UrlRefusalLog* log_;
  bool stopping_ = false;
  PtrVector<UrlHousekeeping> housekeeping_;
  uint32_t internal_count_ = 0;
  ErrorPageProvider* error_pages_ = nullptr;
  ListHead file_sources_;  // not owned
};

// 1 for mail links and the type that opens outside the page in place; never
// for script URLs. The handle is let go of.
int UrlOpensInPlace(UrlHandle url) noexcept;
