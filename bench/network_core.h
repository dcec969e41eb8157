// A core with the URL module, the network window and the port's addresses,
// always connected, for the benchmarks over loopback.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/url/service/url_module.h"
#include "platforms/winmob/port/tests/always_connected.h"
#include "platforms/winmob/port/win_network.h"

struct NetworkCore {
  // The modules of the slots go in too, before the core starts them.
  explicit NetworkCore(std::initializer_list<std::pair<int, CoreModule*>> more = {}) {
    if (Core::Create().IsError() || g_core.InstallModule(UrlModule::SLOT, &urls).IsError()) abort();
    for (const auto& [slot, module] : more) {
      if (g_core.InstallModule(slot, module).IsError()) abort();
    }
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) abort();
    SetUrlSocketAddressFactory(&PortSocketAddress::Create);
    if (CreateNetworkWindow().IsError()) abort();
    SetDataConnection(&up);
  }
  ~NetworkCore() {
    SetDataConnection(nullptr);
    DestroyNetworkWindow();
    g_core.DestroyModules();
    Core::Delete();
  }
  NetworkCore(const NetworkCore&) = delete;
  NetworkCore& operator=(const NetworkCore&) = delete;

  UrlModule urls;
  network_testing::AlwaysConnected up;
};
