// A core with the URL module, the network window and the port's addresses,
// always connected, for the benchmarks over loopback.
#pragma once

#include <stdlib.h>

#include <wince/stand_in.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/file/core_file.h"
#include "core/prefs/folder_table.h"
#include "core/url/service/url_module.h"
#include "platforms/winmob/port/tests/always_connected.h"
#include "platforms/winmob/port/win_network.h"

// While it lives, a device whose cache folder is a fresh host folder, so
// that large bodies go to files there as they do in the program.
struct CacheFolderDevice : CoreFolderResolver {
  CacheFolderDevice() {
    char pattern[] = "/tmp/nimbo-bench-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    root = pattern;
    std::filesystem::create_directories(root + "/cache");
    wince::StandIn::SetDeviceRoot(root);
    SetCoreFolderResolver(this);
  }
  ~CacheFolderDevice() override {
    SetCoreFolderResolver(nullptr);
    std::filesystem::remove_all(root);
  }
  Status GetFolderPath(int32_t folder_id, UniString* path) override {
    return folder_id == FOLDER_CACHE ? path->Set(u"\\cache\\") : STATUS_FILE_NOT_FOUND;
  }
  std::string root;
};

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
