#include "core/prefs/network_proxy_reread.h"

#include "core/base/strings/uni_string.h"
#include "core/port/port_system_info.h"
#include "core/prefs/pref_group.h"

namespace {

constexpr const char* PROXY = "Proxy";

struct SchemeProxy {
  const uni_char* scheme;
  const char* use_key;
  const char* server_key;
};

constexpr SchemeProxy SCHEMES[] = {
    {u"http", "Use HTTP", "HTTP server"},
    {u"https", "Use HTTPS", "HTTPS server"},
    {u"ftp", "Use FTP", "FTP server"},
};

}  // namespace

Status RereadNetworkProxy(PrefGroup* network, PortSystemInfo* system) {
  if (!network || !system) return STATUS_OK;
  for (const SchemeProxy& entry : SCHEMES) {
    int32_t enabled = 0;
    UniString proxy;
    system->GetProxyForScheme(entry.scheme, &enabled, &proxy);
    int32_t use = network->FindInt(PROXY, entry.use_key);
    int32_t server = network->FindString(PROXY, entry.server_key);
    if (use >= 0) RETURN_IF_ERROR(network->SetRuntimeInt(use, enabled != 0 ? 1 : 0));
    if (server >= 0) RETURN_IF_ERROR(network->SetRuntimeDefault(server, proxy.CStr()));
  }
  UniString exceptions;
  bool non_empty = false;
  system->GetProxyOverride(&exceptions, &non_empty);
  int32_t index = network->FindString(PROXY, "No Proxy Servers");
  if (index >= 0) RETURN_IF_ERROR(network->SetRuntimeDefault(index, non_empty ? exceptions.CStr() : nullptr));
  return STATUS_OK;
}
