// The HTTP loaders' share of the core: the HTTP server entries and the
// composition context every UrlHttpLoader is made with, for the life of
// one core.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/net/ftp/ftp_server_entry.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_transaction.h"
#include "core/url/service/url_service.h"

class HttpLoaderModule final : public CoreModule, private UrlHousekeeping {
 public:
  // The user-agent builder is not owned (null: the fallback text).
  explicit HttpLoaderModule(const UserAgentBuilder* user_agent = nullptr) noexcept : user_agent_(user_agent) {}
  ~HttpLoaderModule() override;

  // Makes the server entry lists over the main router and the network
  // preferences, and becomes the loaders' context; the URL service's
  // housekeeping trims both lists from then on. Raises -2.
  void Init(const CoreStartupInfo& info) override;
  // Ends every HTTP connection; no loader can be made afterwards.
  void Destroy() override;

  HttpServerEntryList* Servers() const noexcept { return servers_.get(); }
  // The FTP server entries, beside the HTTP ones.
  FtpServerEntryList* FtpServers() const noexcept { return ftp_servers_.get(); }

 private:
  // Idle connections and empty entries of both lists go.
  void RunHousekeeping(bool aggressive) override;
  // Every connection either list can let go of closes.
  void GoOffline() override;

  const UserAgentBuilder* user_agent_;
  Own<HttpServerEntryList> servers_;
  Own<FtpServerEntryList> ftp_servers_;
  HttpComposeContext context_;
};
