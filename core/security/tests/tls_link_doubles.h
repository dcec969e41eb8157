// Doubles around a TLS link: a connection kept in memory and a handshake
// holder that runs the abbreviated handshake under fixed keys. Shared by
// the link tests and the link's fuzz target.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "core/base/messages/message_router.h"
#include "core/base/tests/records_test_support.h"
#include "core/security/tests/tls_fixed_keys.h"
#include "core/security/tls/tls_driver.h"
#include "core/security/tls/tls_handshake.h"
#include "core/security/tls/tls_link.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_version.h"

// The next bytes of what arrived, up to the capacity.
inline uint32_t TakeBytes(const Bytes& from, size_t* read, uint8_t* buffer, uint32_t capacity) {
  uint32_t n = uint32_t(from.size() - *read);
  if (n > capacity) n = capacity;
  if (n) std::memcpy(buffer, from.data() + *read, n);
  *read += n;
  return n;
}

// The connection below: what the link sends is collected, what the test
// lets arrive is read, and it can be closed by the far end.
class MemorySink final : public NetNode {
 public:
  explicit MemorySink(MessageRouter* target) : NetNode(nullptr, target) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener* listener, NetNode* requester) override {
    MessageListener* hearer = requester ? static_cast<MessageListener*>(requester) : listener;
    static constexpr MessageId IDS[] = {MSG_NODE_FINISHED, MSG_NODE_FAILED};
    return Target()->SubscribeMany(hearer, static_cast<MessageParam>(Id()), IDS, 2);
  }
  int Load() override { return 1; }
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override {
    sent.insert(sent.end(), buffer.get(), buffer.get() + length);
    ++sends;
  }
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override { return TakeBytes(incoming, &read, buffer, capacity); }
  void Close(int) override { closed = true; }
  int IsConnected(int, int) override { return 1; }
  int AtEnd() override { return closed ? 1 : 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return closed ? 1 : 0; }
  void Stop() override {
    if (stops++ == 0) sent_at_first_stop = sent.size();
    NetNode::Stop();
  }

  // Bytes arrive and the link is told.
  void Arrive(const Bytes& bytes) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    NetNode::OnDataReady(0);
  }
  // The far end closes: the connection's own end message.
  void PeerCloses() {
    closed = true;
    Target()->Post(MSG_NODE_FINISHED, static_cast<MessageParam>(Id()), 0);
  }

  Bytes sent;
  // Calls of SendBytes.
  size_t sends = 0;
  Bytes incoming;
  size_t read = 0;
  bool closed = false;
  // Calls of Stop: the link ending its connection; what had been sent by
  // the first.
  size_t stops = 0;
  size_t sent_at_first_stop = 0;
};

// A connection below with fixed storage, so that running out of memory
// touches only the link.
class FixedSink final : public NetNode {
 public:
  explicit FixedSink(const Bytes& incoming) : NetNode(nullptr, nullptr), incoming_(incoming) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener*, NetNode*) override { return STATUS_OK; }
  int Load() override { return 1; }
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override {
    if (length > sizeof(sent) - used) return;
    std::memcpy(sent + used, buffer.get(), length);
    used += length;
  }
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override { return TakeBytes(incoming_, &read_, buffer, capacity); }
  void Close(int) override {}
  int IsConnected(int, int) override { return 1; }
  int AtEnd() override { return 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return 0; }

  uint8_t sent[4096] = {};
  size_t used = 0;

 private:
  const Bytes& incoming_;
  size_t read_ = 0;
};

// Both ends of one protected direction under the fixed keys.
inline bool PrepareKeys(TlsCipherState& write, TlsCipherState& read, uint8_t minor) {
  write.SetCipher(MakeCipher(TlsCipher::AES_128_CBC, false));
  read.SetCipher(MakeCipher(TlsCipher::AES_128_CBC, true));
  write.SetMacSpec(MakeMac(minor, TlsHash::SHA1));
  read.SetMacSpec(MakeMac(minor, TlsHash::SHA1));
  return write.Cipher() && read.Cipher() && write.MacSpec() && read.MacSpec();
}

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The wire form of a record, protected under the state when one is given;
// empty when it cannot be made.
inline Bytes WireRecord(uint32_t type, const Bytes& payload, TlsCipherState* state = nullptr,
                        ProtocolVersion version = ProtocolVersion(3, 1)) {
  Own<TlsRecord> record = MakeOwn<TlsRecord>();
  if (!record) return {};
  record->SetContentType(type);
  record->SetVersion(version);
  if (record->Set(payload.data(), payload.size()).IsError()) return {};
  if (state) record = record->Protect(state);
  VectorSink sink;
  if (!record || record->WriteTo(sink, RecordElement::WRITE_WHOLE).IsError()) return {};
  return sink.data;
}

inline const std::string SERVER_FINISHED = "server done!";
inline const std::string CLIENT_FINISHED = "client done!";

inline Bytes Message(uint8_t type, const Bytes& body) {
  Bytes out = {type, 0, uint8_t(body.size() >> 8), uint8_t(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The handshake holder's double: the abbreviated handshake with fixed keys.
// Its ClientHello carries the offered version and the fallback mark, its
// ServerHello names a version and installs the fixed keys, and the
// Finished values are fixed texts.
class FixedKeyHandshake final : public TlsHandshakeMessages {
 public:
  void ForgetMessage() override {
    received_.Free();
    type_ = NO_MESSAGE;
  }
  void Bind(TlsConnectionState* state) override { state_ = state; }
  void Offer(const TlsHelloOffer& offer) override { offer_ = offer; }
  Status Read(RecordSource& source) override {
    uint8_t byte = 0;
    while (received_.Length() < 4 || received_.Length() < 4 + BodyLength()) {
      if (source.Read(&byte, 1) == 0) return STATUS_NEED_DATA;
      if (received_.Write(&byte, 1).IsError()) return STATUS_NO_MEMORY;
    }
    type_ = received_.Data()[0];
    return STATUS_OK;
  }
  uint32_t Type() const override { return type_; }
  const ByteArray& Received() const override { return received_; }
  int Process(const TlsProtocolFacts&) override {
    const uint8_t* body = received_.Data() + 4;
    if (type_ == HandshakeMessage::SERVER_HELLO && BodyLength() == 2) {
      state_->SetVersion(ProtocolVersion(body[0], body[1]));
      if (!state_->Protocol()) return TLS_NEXT_STOP;
      state_->Session()->Version().Assign(ProtocolVersion(body[0], body[1]));
      if (!PrepareKeys(*state_->WriteState(), far_read, body[1]) ||
          !PrepareKeys(far_write, *state_->ReadState(), body[1])) {
        state_->RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
        return TLS_NEXT_STOP;
      }
      state_->Protocol()->Schedule(TlsScheduleKind::RESUMED);
      return TLS_NEXT_NONE;
    }
    if (type_ == HandshakeMessage::FINISHED && std::string(reinterpret_cast<const char*>(body), BodyLength()) ==
                                                   SERVER_FINISHED) {
      state_->Protocol()->Schedule(TlsScheduleKind::SERVER_FINISHED);
      return TLS_NEXT_NONE;
    }
    RaiseError(ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
    return TLS_NEXT_STOP;
  }
  Status Prepare(uint32_t type, ByteArrayRecord& out) override {
    // Built in place: the holder takes no memory of its own.
    uint8_t message[4 + 12] = {uint8_t(type), 0, 0, 0};
    size_t length = 4;
    if (type == HandshakeMessage::CLIENT_HELLO) {
      const uint8_t body[3] = {uint8_t(offer_.hello_version >> 8), uint8_t(offer_.hello_version), offer_.fallback};
      std::memcpy(message + 4, body, 3);
      length += 3;
    } else if (type == HandshakeMessage::FINISHED) {
      std::memcpy(message + 4, CLIENT_FINISHED.data(), 12);
      length += 12;
    } else {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
      return STATUS_ERROR;
    }
    message[3] = uint8_t(length - 4);
    return out.Set(message, length);
  }

  // The far end's halves of the fixed keys.
  TlsCipherState far_write;
  TlsCipherState far_read;

 private:
  size_t BodyLength() const {
    const uint8_t* d = received_.Data();
    return received_.Length() < 4 ? 0 : size_t(d[1]) << 16 | size_t(d[2]) << 8 | d[3];
  }

  ByteArrayRecord received_{2};
  uint32_t type_ = NO_MESSAGE;
  TlsConnectionState* state_ = nullptr;
  TlsHelloOffer offer_;
};

