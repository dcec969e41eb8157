// A fresh core with the console and URL modules, over the port's real
// sockets and network window, always connected.
#pragma once

#include <gtest/gtest.h>
#include <wince/window.h>

#include <chrono>
#include <functional>

#include "core/base/console/console_module.h"
#include "core/url/service/url_module.h"
#include "platforms/winmob/port/tests/network_fixture.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/port/win_port_socket.h"

class NetPortFixture : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(StartModules(), STATUS_OK);
    SetUrlSocketAddressFactory(&PortSocketAddress::Create);
    SetDataConnection(&data_);
    ASSERT_EQ(CreateNetworkWindow(), STATUS_OK);
  }

  // Inits the installed modules; a fixture that needs more installs them first.
  virtual Status StartModules() { return InitCore(); }

  // Undoes the network half of SetUp; the core goes in PortFixture::TearDown.
  void CloseNetwork() {
    DestroyNetworkWindow();
    SetDataConnection(nullptr);
    SetUrlSocketAddressFactory(nullptr);
  }

  // Handles the network window's messages until done, the core clock
  // stepping step_ms a round (only to wait; 0 holds every timed wait).
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 10000, int step_ms = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      wince::MsgWaitForMultipleObjects(0, nullptr, wince::FALSE, 10, wince::QS_ALLINPUT);
      wince::MSG message;
      while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) wince::DispatchMessageW(&message);
      clock_.Advance(step_ms);
      RunDue();
    }
    return true;
  }

  ConsoleModule console_;
  UrlModule urls_;
  network_testing::AlwaysConnected data_;
};
