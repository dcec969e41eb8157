// The connection destinations the host lists and chooses from: the
// connection settings' destination list, filled from the platform's
// connection manager, and that manager's disconnect. app/ installs the
// program's; tests install doubles. None installed: there is no list.
//
// Threads: the core thread.
#pragma once

class ConnectionDestinationList;

class DruvConnections {
 public:
  virtual ~DruvConnections() = default;
  // Null while the settings have no list.
  virtual ConnectionDestinationList* Destinations() = 0;
  // The connection manager drops its connection with the status.
  virtual void Disconnect(int status) = 0;
};

// Not owned; null removes.
void DruvSetConnections(DruvConnections* connections);
DruvConnections* DruvConnectionService();
