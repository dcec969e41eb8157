// Server entries: one UrlHost per host name, shared by every URL, connection
// and server record that names it, and the host table that finds them.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/containers/named_item_store.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/port/port_socket_address.h"
#include "core/prefs/host/host_name.h"

class AuthElement;
class NameValueList;
class UrlAuthElement;
class UrlHostTable;
class UserAgentBuilder;

// Host flags.
inline constexpr uint32_t URL_HOST_LOCAL = 1;
inline constexpr uint32_t URL_HOST_LOOKUP_RUNNING = 2;
inline constexpr uint32_t URL_HOST_NATIVE_IDENTITY = 4;  // requests go out under identity 1
inline constexpr uint32_t URL_HOST_SINGLE_CONNECTION = 0x80;

// The zone of a host whose addresses have not told it yet (and the class
// of network of an address that tells nothing); a request through a proxy
// makes it URL_HOST_ZONE_PROXIED.
inline constexpr int URL_HOST_ZONE_UNKNOWN = 3;
inline constexpr int URL_HOST_ZONE_PROXIED = 2;
// How long a looked-up address is used before it is looked up again.
inline constexpr uint32_t URL_HOST_ADDRESS_SECONDS = 1800;
// The item lists a host keeps for others (its credentials among them);
// ClearHostLists empties them all.
inline constexpr int URL_HOST_LIST_AUTH = 0;
inline constexpr int URL_HOST_LIST_USER_NAMES = 1;  // user names accepted for the host's ports
inline constexpr int URL_HOST_ITEM_LISTS = 4;

// Makes the socket addresses of hosts; the composition installs the
// port's. Without one no host has an address.
using UrlSocketAddressFactory = Status (*)(Own<PortSocketAddress>* out);
void SetUrlSocketAddressFactory(UrlSocketAddressFactory factory) noexcept;

class UrlHost;

// What the security layer keeps on a host's server-info list, reached
// through functions the composition sets once (the URL layer cannot see
// it). A null function does nothing.
struct UrlHostSecurityHooks {
  void (*forget_sessions)(UrlHost* host) = nullptr;
  void (*expire_client_certificates)(UrlHost* host, uint32_t now) = nullptr;
  void (*forget_credentials)(UrlHost* host) = nullptr;
  void (*delete_server_info)(UrlHost* host) = nullptr;
};
void SetUrlHostSecurityHooks(const UrlHostSecurityHooks& hooks) noexcept;
const UrlHostSecurityHooks& GetUrlHostSecurityHooks() noexcept;

// Counted: one reference per holder. The host deletes itself at its last
// release; the table holds one reference while the host is in it.
class UrlHost final : public NamedItem, public PrefHostSource {
 public:
  UrlHost() noexcept = default;
  ~UrlHost() override;

  const char* GetItemName() const override { return name_.CStr(); }
  const uni_char* GetHostName() const override { return wide_name_.CStr(); }
  // The ASCII-compatible, lower-case name.
  const ByteString& Name() const noexcept { return name_; }

  void AddRef() noexcept { ++references_; }
  void Release() noexcept;
  int32_t References() const noexcept { return references_; }

  // Labels of the name, left to right: "a.b.c" has three; an empty name none.
  int SplitLabels() const noexcept;
  std::string_view GetLabel(int index) const noexcept;
  // The entry of the name after the first ".", made when missing and kept;
  // null for a name without "." or when it cannot be made.
  UrlHost* GetParentDomain();
  // The nearest entry that is this host or one of its parent domains and
  // also the other or one of its parent domains; null when none.
  UrlHost* FindCommonDomain(UrlHost* other);

  // The host text as the user typed it, kept beside the name it stands for.
  bool HasTypedName() const noexcept { return typed_name_.Length() > 0; }
  const uni_char* TypedName() const noexcept { return typed_name_.CStr(); }
  // STATUS_OK, or STATUS_NO_MEMORY with the old text kept.
  Status SetTypedName(std::u16string_view text);

  // The current address, made on first use; null when it cannot be made.
  PortSocketAddress* GetSocketAddress();
  // An address that is not 0 and, when it came from a look-up, not older
  // than URL_HOST_ADDRESS_SECONDS.
  bool HasValidAddress() const noexcept;
  // Dotted decimal text; anything else leaves the address 0.
  Status SetAddressFromText(std::u16string_view text);
  void SetAddressFromTextOrRaise(std::u16string_view text);
  // The address and port of another. The address's class of network
  // becomes the zone while it is unknown; a different class for a host of
  // a known zone is refused with STATUS_OUT_OF_RANGE.
  Status SetSocketAddress(PortSocketAddress* address);
  int Zone() const noexcept { return zone_; }
  // A request to the host went through a proxy.
  void NoteProxied() noexcept {
    if (zone_ == URL_HOST_ZONE_UNKNOWN) zone_ = URL_HOST_ZONE_PROXIED;
  }
  // The first result of a look-up becomes the address and starts the list
  // of results; further results join the list. The address keeps its port.
  Status StoreLookupAddress(PortSocketAddress* address);
  Status AddAddress(PortSocketAddress* address);
  // 1 after moving to the next result of the list ("0.0.0.0" once none is
  // left), 0 when the host has no list.
  int NextAddress();

  uint32_t Flags() const noexcept { return flags_; }
  void SetFlags(uint32_t flags, bool on) noexcept { flags_ = on ? flags_ | flags : flags_ & ~flags; }

  // The user-agent identity of requests to the host: 1 with
  // URL_HOST_NATIVE_IDENTITY, else the builder's choice for the host (0
  // without a builder); worked out once and kept.
  int32_t GetUserAgentIdentity(const UserAgentBuilder* builder);

  // Open connections that count against the connection limits; the table
  // keeps the sum over its hosts.
  int32_t CountedConnections() const noexcept { return counted_connections_; }
  void AddCountedConnection() noexcept;
  void RemoveCountedConnection() noexcept;

  // Server information kept per host (for example of its secure ports),
  // deleted with the host.
  ListHead* ServerInfo() noexcept { return &server_info_; }
  // The lists other parts keep on the host, deleted with it.
  ListHead* ItemList(int index) noexcept { return &lists_[index]; }
  bool HasItems() const noexcept;
  void ClearItemLists() noexcept;

  // The stored element for the kind (URL_AUTH_PROXY or not), port and URL
  // type whose user is the given one (null or empty: any) and whose path
  // holds the given one (null: any; proxy elements hold every path).
  UrlAuthElement* FindAuthElement(const char* user, uint32_t port, const char* path, int type,
                                  uint32_t kind) const noexcept;
  // The stored element a request recorded by its id (a reference also
  // answers for its target's id), where an "Authentication-Info" answer is
  // delivered; null when none has it.
  AuthElement* FindAuthElementById(uint32_t id) const noexcept;
  // Hands the answer's parameters to that element (a next nonce, a check
  // of the server's answer); STATUS_OK when no element has the id.
  Status DeliverAuthenticationInfo(uint32_t id, const NameValueList& parameters);
  // Keeps the element for the folder of the path; it replaces one for the
  // same kind, port, type, user and folder. STATUS_NO_MEMORY, also for a
  // null element (one that could not be made); the element goes then.
  Status RememberAuthElement(Own<UrlAuthElement> element, const char* path);
 private:
  friend class UrlHostTable;

  ByteString name_;
  UniString wide_name_;
  UniString typed_name_;
  ListHead server_info_;
  ListHead lists_[URL_HOST_ITEM_LISTS];
  Own<PortSocketAddress> address_;
  // Seconds at which a looked-up address expires; 0: it does not.
  uint32_t address_expiry_ = 0;
  int zone_ = URL_HOST_ZONE_UNKNOWN;
  OwningPtrVector<PortSocketAddress> addresses_;
  int32_t next_address_ = 0;
  UrlHost* parent_ = nullptr;  // counted
  UrlHostTable* table_ = nullptr;  // null once out of its table
  int32_t references_ = 0;
  int32_t counted_connections_ = 0;
  int32_t identity_ = -1;  // -1 until worked out
  uint32_t flags_ = 0;
};

class UrlHostTable {
 public:
  static constexpr uint32_t BUCKETS = 127;

  UrlHostTable() noexcept : store_(BUCKETS) {}
  UrlHostTable(const UrlHostTable&) = delete;
  UrlHostTable& operator=(const UrlHostTable&) = delete;
  // Hosts still held elsewhere live on until let go of.
  ~UrlHostTable();

  Status Create() noexcept { return store_.Init(); }

  // The entry of an ASCII-compatible lower-case name: found, or with create
  // made and added; null otherwise. STATUS_NO_MEMORY leaves *out null.
  Status FindOrAdd(std::string_view name, bool create, UrlHost** out);
  UrlHost* First() const noexcept { return static_cast<UrlHost*>(store_.First()); }
  UrlHost* Next(const UrlHost* host) const noexcept { return static_cast<UrlHost*>(store_.Next(host)); }
  int32_t Count() const noexcept { return count_; }
  int32_t CountedConnections() const noexcept { return counted_connections_; }
  // Takes out and lets go of the hosts only the table holds that keep no
  // items (a parent domain may go in the same call); answers how many.
  int32_t RemoveUnused() noexcept;

 private:
  friend class UrlHost;
  NamedItemStore store_;
  ByteString lookup_name_;  // the terminated name of the last look-up
  int32_t count_ = 0;
  int32_t counted_connections_ = 0;
};
