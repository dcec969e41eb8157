// URL schemes a host takes over. A HostProtocol (in the globals' list)
// names a scheme the host registered; every load of a URL of its type gets
// a HostProtocolLoader, which asks the host for the data with host message
// 44 and a HostRequest the host answers through calls 155 to 158. The host
// holds the request only as a key: a call naming a request that has ended
// or never was finds no live one and does nothing.
//
// Threads: the core thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/url/resource/url_loader.h"

class HostProtocolLoader;
class UrlService;

class HostProtocol final : public ListItem {
 public:
  explicit HostProtocol(int32_t type) noexcept : type_(type) {}
  // The URL layer loads the type as before once the globals go.
  ~HostProtocol() override;
  int32_t Type() const { return type_; }
  ByteString& Scheme() { return scheme_; }

 private:
  int32_t type_;
  ByteString scheme_;
};

class HostProtocols {
 public:
  // The type of a scheme, added to the scheme table when unknown; 42 for a
  // null name or when no type can be given.
  static int32_t TypeOfScheme(UrlService* service, const char* scheme);
  // The registrar's flags of the type's scheme, 0 for none.
  static uint32_t SchemeFlags(UrlService* service, int32_t type);
  // 0 registered; 1 for a scheme the core loads itself; -1 out of memory;
  // -2 without the URL service or the globals.
  static int32_t Register(const char* scheme);
  // The registered text of the type (the last registration wins), or null.
  static const char* SchemeOfType(int32_t type);
};

// One load the host serves.
class HostRequest final : public ListItem {
 public:
  HostRequest(int32_t type, const char* scheme) noexcept : type_(type), scheme_(scheme) {}
  ~HostRequest() override;

  // The live request the host's key names, or null.
  static HostRequest* Find(const void* key);
  // The host's calls: 1 when the request has no loader any more.
  int32_t AppendData(const char* data, size_t length);
  int32_t SetContentType(const char* type);
  int32_t Finish();
  int32_t Abort();

  const char* Scheme() const { return scheme_; }
  void SetLoader(HostProtocolLoader* loader) { loader_ = loader; }
  HostProtocolLoader* Loader() const { return loader_; }

 private:
  int32_t type_;
  const char* scheme_;
  HostProtocolLoader* loader_ = nullptr;
};

class HostProtocolLoader final : public UrlLoader {
 public:
  static constexpr uint32_t LOAD_FLAGS = 9;

  explicit HostProtocolLoader(UrlRecord* record) noexcept;
  ~HostProtocolLoader() override;
  // The maker the URL layer holds for each registered type.
  static Own<UrlLoader> Make(UrlResource* resource, MessageRouter* router,
                             const UrlHandle& referrer);

  MessageParam NodeId() const noexcept override { return id_; }
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  // Sends the request; a host that does not take it fails the load.
  int Load() override;
  size_t ReadRaw(uint8_t* buffer, size_t size) override;
  void DestroyWhenIdle(Own<UrlLoader> self) override { self.reset(); }

  uint32_t LoadFlags() const { return load_flags_; }
  void Post(MessageId id, MessageParam second = 0);
  Status Append(const char* data, size_t length) {
    return data_.Append(data, static_cast<int>(length));
  }
  HostRequest* Request() { return request_.get(); }

 private:
  // The embedded window whose page or navigation listens to the load, or
  // null.
  void* TargetWindow() const;

  MessageParam id_;
  MessageRouter* listener_ = nullptr;
  uint32_t load_flags_ = LOAD_FLAGS;
  ByteString data_;
  size_t read_ = 0;
  Own<HostRequest> request_;
};
