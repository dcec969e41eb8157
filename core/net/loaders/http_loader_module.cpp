/*
 * Sets up and tears down what the HTTP loaders share. Init builds both server lists, fills the
 * context with plain pointers to them and publishes it; Destroy takes the context back before the
 * lists go. In between, the URL service calls in to trim idle connections.
 */
#include "core/net/loaders/http_loader_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/net/loaders/http_loader.h"
#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/service/url_module.h"

HttpLoaderModule::~HttpLoaderModule() { Destroy(); }

void HttpLoaderModule::Init(const CoreStartupInfo& /*info*/) {
  auto* network = dynamic_cast<HostPrefGroup*>(CurrentPrefGroup(PREF_GROUP_NETWORK));
  servers_ = MakeOwn<HttpServerEntryList>(g_core.MainRouter(), network);
  if (!servers_) RaiseIfError(STATUS_NO_MEMORY);
  ftp_servers_ = MakeOwn<FtpServerEntryList>(g_core.MainRouter());
  if (!ftp_servers_) RaiseIfError(STATUS_NO_MEMORY);
  context_.servers = servers_.get();
  context_.user_agent = user_agent_;
  context_.router = g_core.MainRouter();
  SetHttpLoaderContext(&context_);
  if (UrlModule* urls = UrlModule::Current(); urls && urls->Service()) {
    RaiseIfError(urls->Service()->AddHousekeeping(this));
  }
}

void HttpLoaderModule::Destroy() {
  if (UrlModule* urls = UrlModule::Current(); urls && urls->Service())
    urls->Service()->RemoveHousekeeping(this);
  // Withdrawn first, because context_ points into servers_. A context published by another module
  // stays in place. The destructor calls this method again, so each step must tolerate a second
  // run.
  if (GetHttpLoaderContext() == &context_) SetHttpLoaderContext(nullptr);
  if (servers_) DropEveryHttpLoaderRequest();
  context_ = HttpComposeContext();
  servers_.reset();
  ftp_servers_.reset();
}

void HttpLoaderModule::GoOffline() {
  ServerEntryList* lists[] = {servers_.get(), ftp_servers_.get()};
  for (ServerEntryList* list : lists) {
    if (!list) continue;
    // Closes one connection per call until the list has no more to give up.
    while (list->CloseOneIdleConnection(true, nullptr)) {
    }
    list->Purge();
  }
}

void HttpLoaderModule::RunHousekeeping(bool /*aggressive*/) {
  ServerEntryList* lists[] = {servers_.get(), ftp_servers_.get()};
  for (ServerEntryList* list : lists) {
    if (!list) continue;
    list->DropFinishedConnections();
    list->Purge();
  }
}
