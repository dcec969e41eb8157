#include "core/net/loaders/http_loader_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/net/loaders/http_loader.h"
#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/pref_module.h"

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
}

void HttpLoaderModule::Destroy() {
  if (GetHttpLoaderContext() == &context_) SetHttpLoaderContext(nullptr);
  if (servers_) DropEveryHttpLoaderRequest();
  context_ = HttpComposeContext();
  servers_.reset();
  ftp_servers_.reset();
}
