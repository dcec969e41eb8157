// ConnectionDestinationList: the destination networks the platform's
// connection manager offers, in its order, with the one the connection
// settings select and whether the user cancelled choosing.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

// 16 bytes as the platform keeps a GUID in memory.
struct ConnectionGuid {
  uint8_t bytes[16] = {};
  bool operator==(const ConnectionGuid&) const = default;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (either case): the first three
// groups are stored low byte first, as the platform's words are. False for
// any other text.
bool ParseConnectionGuid(std::u16string_view text, ConnectionGuid* guid);

struct ConnectionDestination {
  ConnectionGuid guid;
  UniString name;
};

class ConnectionDestinationList {
 public:
  // STATUS_OK, or STATUS_NO_MEMORY with the list as it was.
  Status Add(const ConnectionGuid& guid, const uni_char* name);
  void Clear() { destinations_.Destroy(); }
  int32_t Count() const { return destinations_.GetCount(); }
  const ConnectionDestination* Get(int32_t index) const { return destinations_.Get(index); }

  void SetSelected(const ConnectionGuid& guid) { selected_ = guid; }
  const ConnectionGuid& Selected() const { return selected_; }
  // Where the selected GUID is in the list; -1 when it is not there.
  int32_t SelectedIndex() const;

  bool SelectionCancelled() const { return cancelled_; }
  void SetSelectionCancelled(bool cancelled) { cancelled_ = cancelled; }

 private:
  OwningPtrVector<ConnectionDestination> destinations_;
  ConnectionGuid selected_;
  bool cancelled_ = false;
};
