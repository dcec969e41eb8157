// DruvSystemConnections: the host's connection destinations over the
// connections module: the list its settings watcher keeps (filled from the
// platform's connection manager at the module's start) and the manager's
// disconnect.
//
// Threads: the core thread.
#pragma once

#include "embed/lists/druv_connections.h"

class ConnectionsModule;

class DruvSystemConnections final : public DruvConnections {
 public:
  explicit DruvSystemConnections(ConnectionsModule* module) noexcept : module_(module) {}
  // Null outside the module's start and end, or without network settings.
  ConnectionDestinationList* Destinations() override;
  void Disconnect(int status) override;

 private:
  ConnectionsModule* module_;
};
