// The client link's handshake messages over the message holder: whole
// messages are gathered across records before the holder reads them, and
// a first hello offers the site's suites and compression methods.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/security/tls/tls_driver.h"
#include "core/security/tls/tls_handshake.h"
#include "core/security/tls/tls_struct.h"

class TlsSession;

class TlsHolderMessages final : public TlsHandshakeMessages {
 public:
  TlsHolderMessages();
  ~TlsHolderMessages() override;

  void ForgetMessage() override;
  void Bind(TlsConnectionState* state) override;
  void Offer(const TlsHelloOffer& offer) override;
  Status Read(RecordSource& source) override;
  uint32_t Type() const override;
  const ByteArray& Received() const override { return received_; }
  int Process(const TlsProtocolFacts& facts) override;
  Status Prepare(uint32_t type, ByteArrayRecord& out) override;

  const TlsHandshake& Holder() const { return holder_; }

 private:
  // The status extension and message over the bound state's session. The
  // request carries no extensions of its own.
  class SessionContext final : public TlsMessageContext {
   public:
    explicit SessionContext(const TlsHolderMessages& owner) : owner_(owner) {}
    ByteArrayRecord& SessionOcspResponse() override;
    ByteArrayRecord& SessionOcspRequest() override;
    void SetSessionAskedForStatus() override;
    Status MakeOcspRequestExtensions(ByteArrayRecord& out) override;
    // The chain is checked once its status has come.
    int NextKeyExchangeStep() override;

   private:
    TlsSession* Session() const;

    const TlsHolderMessages& owner_;
    ByteArrayRecord none_;
  };

  size_t Wanted() const;

  SessionContext context_{*this};
  TlsHandshake holder_;
  ByteArrayRecord received_{2};
  bool complete_ = false;
  TlsConnectionState* state_ = nullptr;
};

// The maker the client links use.
Own<TlsHandshakeMessages> TlsMakeHolderMessages();

// A state that offers no suites yet takes the site's offered suites, and one
// without compression methods the site's methods.
Status TlsFillHelloOffer(TlsConnectionState& state);
