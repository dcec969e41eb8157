// ConnectionManager: what the core asks of the platform's data connection,
// and the listener told when it comes up and goes down.
#pragma once

#include <string_view>

#include "core/base/status/status.h"

class ConnectionDestinationList;

class NetworkStatusListener {
 public:
  virtual ~NetworkStatusListener() = default;
  virtual void OnNetworkUp() = 0;
  virtual void OnNetworkDown() = 0;
};

class ConnectionManager {
 public:
  // Status of a disconnect because the user chose another destination.
  static constexpr int DESTINATION_CHOSEN = 1026;

  virtual ~ConnectionManager() = default;
  virtual bool IsConnected() = 0;
  // True when the URL maps to another destination network than the
  // connection's; the connection is then dropped.
  virtual bool CheckUrlDestination(std::u16string_view url) = 0;
  // Set while the user declined a connection; read and cleared by the URL
  // layer, cleared by every disconnect.
  virtual bool IsDeclined() = 0;
  virtual void ClearDeclined() = 0;
  virtual void Disconnect(int status) = 0;
  // The platform's destinations in its order, the settings' one selected.
  // STATUS_OK, or STATUS_NO_MEMORY.
  virtual Status FillDestinationList(ConnectionDestinationList* list) = 0;
  // The connection settings changed; the next connection reads them again.
  virtual void OnSettingsChanged() = 0;
  // Not owned; null to stop telling.
  virtual void SetNetworkStatusListener(NetworkStatusListener* listener) = 0;
};
