// DruvDevicePortEnvironment: the port's environment while an embedding
// instance runs: the profile's folders as the device's, and the port's own
// host messages (clipboard, repaint requests, connection message boxes ...)
// through the instance's host callback, words copied both ways so that an
// answer the host writes into the message reaches the port. The colour
// scheme is the embedding globals' colour words, read again at each ask so
// that the colour calls show at the next paint.
//
// Threads: the core thread.
#pragma once

#include "app/device_port_environment.h"

class DruvDevicePortEnvironment final : public DevicePortEnvironment {
 public:
  explicit DruvDevicePortEnvironment(const FolderTable* folders) noexcept : DevicePortEnvironment(folders) {}

  // -1 without an instance or callback; at most the message's 19 words go.
  int32_t SendHostMessage(int32_t code, intptr_t* words, int word_count) override;
  // Null before the embedding globals exist.
  const UiColourScheme* ColourScheme() override;

  // Where the seventeen colour words sit among the scheme's entries.
  static constexpr int FIRST_COLOUR_ENTRY = 51;

 private:
  UiColourScheme scheme_;
};
