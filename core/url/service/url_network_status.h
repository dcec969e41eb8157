// The URL layer's view of the data connection: it asks the connection
// manager whether it is connected and where a URL's network is, reads the
// user's refusal of a connection once, and is told when the connection
// comes up or goes down.
#pragma once

#include "core/port/connection_manager.h"
#include "core/url/resource/url_handle.h"

class UrlNetworkStatus final : public NetworkStatusListener {
 public:
  // The manager is not owned and may be null (no connection manager: never
  // connected); the status listens to it until destroyed.
  explicit UrlNetworkStatus(ConnectionManager* manager) noexcept;
  ~UrlNetworkStatus() override;
  UrlNetworkStatus(const UrlNetworkStatus&) = delete;
  UrlNetworkStatus& operator=(const UrlNetworkStatus&) = delete;

  bool IsConnected();
  // True when the URL lies on another destination network than the open
  // connection, which is then dropped. The manager sees the name without
  // credentials or fragment; an empty URL is on no network.
  bool CheckUrlDestination(const UrlHandle& url);
  // Whether the user declined a connection since the last call.
  bool TakeDeclined();

  // As last told by the manager; down until told otherwise.
  bool IsNetworkUp() const noexcept { return up_; }
  void OnNetworkUp() override { up_ = true; }
  void OnNetworkDown() override { up_ = false; }

 private:
  ConnectionManager* manager_;
  bool up_ = false;
};
