// A data connection that is always up, for tests and benchmarks over
// loopback, where no connection planner is asked.
#pragma once

#include "core/base/status/status.h"
#include "platforms/winmob/port/win_network.h"

namespace network_testing {

class AlwaysConnected : public DataConnection {
 public:
  bool IsConnected() override { return true; }
  Status RequestConnection() override { return STATUS_OK; }
  Status AddWaitingSocket(WinPortSocket*) override { return STATUS_OK; }
  Status AddWaitingResolver(WinPortResolver*) override { return STATUS_OK; }
  void RemoveWaitingSocket(WinPortSocket*) override {}
  void RemoveWaitingResolver(WinPortResolver*) override {}
  void AddUse() override {}
  void DropUse() override {}
};

}  // namespace network_testing
