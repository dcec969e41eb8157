// The names a server certificate is valid for, and their match against the
// host the connection went to. Names are compared as the URL layer keeps
// hosts: lower case, international names in their "xn--" form, so a name
// matches when it leads to the very host entry of the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/base/strings/uni_string.h"

class UrlHost;
class UrlService;

class CertHostNames : public ErrorStatus {
 public:
  using NameList = OwningPtrVector<ByteArrayRecord>;

  // Host entries are looked up in the service's table, never made there.
  explicit CertHostNames(UrlService* service) : service_(service) {}
  ~CertHostNames() override;

  NameList& DnsNames() { return dns_names_; }
  // Four or sixteen bytes each, in certificate order.
  NameList& IpAddresses() { return ip_addresses_; }
  NameList& CommonNames() { return common_names_; }
  ByteArrayRecord& ServerNameExt() { return server_name_ext_; }
  ByteArrayRecord& JoinedNames() { return joined_names_; }
  const UniString& MatchedName() const { return matched_name_; }

  // Empties the lists and the server name; the joined and matched names stay.
  void Clear();
  // An owned copy of the first length bytes; 0, or -2 when memory runs out
  // (nothing added).
  static int AddName(NameList& list, const uint8_t* text, size_t length);

  // Whether a collected name names the host; on true MatchedName holds it.
  // An IP host is named only by an address entry; other hosts by the DNS
  // names, and only when there are none by the server name and common name.
  bool MatchHost(UrlHost* host);
  // One name against the host. A name with a NUL, an empty label or a byte
  // outside letters, digits, "-" and "." never matches; a wildcard is a
  // whole first label "*" with at least two labels after it, matching one
  // label in front of the host's parent domain.
  bool MatchName(std::string_view pattern, UrlHost* host, bool wildcards_allowed);

 private:
  bool MatchAddress(UrlHost* host);
  UrlHost* Lookup(std::string_view name);

  UrlService* service_;
  NameList dns_names_;
  NameList ip_addresses_;
  ByteArrayRecord server_name_ext_;
  NameList common_names_;
  ByteArrayRecord joined_names_;
  UniString matched_name_;
};

// The four or sixteen address bytes of a literal IPv4 (dotted decimal) or
// IPv6 name, brackets allowed; 0 for any other name.
size_t CertParseAddressLiteral(std::string_view name, uint8_t out[16]);
