// What every TLS fixture over a fresh core shares: the security module,
// one host whose server memory is forgotten at the end, the network closed
// after it; for real servers also the global settings with authorities the
// suite made, and client links over real connections under a layer that
// asks once and keeps what comes back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/net/http_server_entry.h"
#include "core/net/net_connection.h"
#include "core/net/tests/net_port_fixture.h"
#include "core/security/security_module.h"
#include "core/security/testing/tls_https_setup.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tls/tls_client_link.h"
#include "core/security/tests/dialog_user.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_settings.h"
#include "testing/test_peer.h"

// The other TLS library's server with every suite the crypto library's own
// server lacks here, at 1.0 and 1.1.
inline constexpr const char* GNUTLS_EVERY_SUITE =
    "NORMAL:+VERS-TLS1.0:+VERS-TLS1.1:+ARCFOUR-128:+3DES-CBC:+DHE-DSS:+ANON-DH:+MD5";

// The other TLS library's server in its file-serving mode: any path answers
// the file "file.bin" whole, then close_notify. The files hold its leaf as
// cert.pem and key.pem, and a second (DSA) leaf as dsa.pem and dsa.key where
// given.
inline bool StartGnutlsHttpServer(nimbo_testing::TestPeer& server, const std::map<std::string, std::string>& files,
                                  const std::string& priority = GNUTLS_EVERY_SUITE) {
  std::vector<std::string> argv = {"gnutls-serv", "--http", "--httpdata=file.bin", "--noticket", "-p", "{port}",
                                   "--x509certfile", "cert.pem", "--x509keyfile", "key.pem"};
  if (files.count("dsa.pem")) argv.insert(argv.end(), {"--x509certfile", "dsa.pem", "--x509keyfile", "dsa.key"});
  argv.insert(argv.end(), {"--priority", priority});
  return server.Start(argv, files);
}

// The protocol layer above a client link: sends its request once the link
// is through the handshake, keeps whatever comes back and how the link
// ended, and allows a repeat on a new connection as the HTTP client does.
class TlsRequestLayer final : public NetLayer {
 public:
  TlsRequestLayer(MessageRouter* target, NetNode* sink, std::string request)
      : NetLayer(nullptr, target, sink), request_(std::move(request)) {}
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    ends.push_back(std::to_string(id) + ":" + std::to_string(second));
  }
  int OnConnected() override {
    ++connected;
    Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(request_.size());
    if (!buffer) return 0;
    std::memcpy(buffer.get(), request_.data(), request_.size());
    SendBytes(std::move(buffer), uint32_t(request_.size()));
    return 1;
  }
  void OnDataReady(MessageParam) override {
    uint8_t buffer[16384];
    while (uint32_t got = ReadBytes(buffer, sizeof(buffer))) received.append(reinterpret_cast<char*>(buffer), got);
  }
  void ReportProgress(int kind, int, const char* text, void* answer) override {
    progress.push_back(kind);
    if (kind == TlsClientLink::PROGRESS_REPEAT && answer) *static_cast<int*>(answer) = 1;
    if (kind == TlsClientLink::PROGRESS_WARNING && text) warnings.push_back(text);
  }
  TlsClientLink* Link() { return static_cast<TlsClientLink*>(Sink()); }

  int connected = 0;
  std::string received;
  std::vector<std::string> ends;
  std::vector<int> progress;
  std::vector<std::string> warnings;

 private:
  std::string request_;
};

template <class Base = NetPortFixture>
class TlsFixtureBase : public Base {
 protected:
  // A fresh folder with an RSA authority "ca" of the subject, and an RSA
  // server certificate for "localhost" of the name that it signed.
  static void MakeAuthorityAndServer(const char* folder, const std::string& subject, const std::string& server) {
    MakeCertFolder(folder);
    Request("ca", subject, RSA_KEY_COMMAND);
    Sign("ca", "", AUTHORITY_EXTENSIONS);
    Request(server, "/CN=localhost", RSA_KEY_COMMAND);
    Sign(server, "ca", "subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth");
  }

  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(SecurityModule::SLOT, &security_));
    return Base::StartModules();
  }
  void SetUp() override {
    Base::SetUp();
    if (this->HasFatalFailure()) return;
    host_ = this->urls_.Facade()->GetHostNarrow(host_name_, true);
    ASSERT_NE(host_, nullptr);
    // Held: the URL service's clean-up removes a host nobody holds.
    host_->AddRef();
  }
  void TearDown() override {
    layers_.clear();
    if (host_) {
      TlsDeleteHostServerInfo(host_);
      host_->Release();
      host_ = nullptr;
    }
    for (UrlHost* host : linked_hosts_) {
      TlsDeleteHostServerInfo(host);
      host->Release();
    }
    linked_hosts_.clear();
    settings_.reset();
    if (global_) SetHttpTlsLinkMaker(nullptr);
    // A loader fixture closes the network itself, after its loaders.
    if constexpr (std::is_same_v<Base, NetPortFixture>) this->CloseNetwork();
    Base::TearDown();
  }

  // The global settings, which https loads take their link maker from,
  // trusting the suite's certificates of these names.
  void UseGlobalSettings(std::initializer_list<const char*> authorities) {
    ASSERT_TRUE(TlsSettings::EnsureGlobal());
    global_ = true;
    for (const char* name : authorities) {
      ASSERT_EQ(TlsTrustAuthority(*TlsSettings::Global(), ReadFile(g_cert_dir + "/" + name + ".pem")), STATUS_OK)
          << name;
    }
  }

  // A client link to the host's port over a new connection, under a new
  // request layer that hears the link's end; started. The host's server
  // memory goes at the end too.
  TlsRequestLayer* Connect(UrlHost* host, int port, const std::string& request) {
    MessageRouter* router = g_core.MainRouter();
    NetConnection* connection = NetConnection::Create(router, host, uint16_t(port), 0).release();
    EXPECT_NE(connection, nullptr);
    TlsClientLink* link = TlsClientLink::Create(router, host, uint16_t(port));
    EXPECT_NE(link, nullptr);
    if (!connection || !link) return nullptr;
    link->SetSink(connection);
    if (host != host_) Hold(host);
    layers_.push_back(MakeOwn<TlsRequestLayer>(router, link, request));
    TlsRequestLayer* top = layers_.back().get();
    EXPECT_EQ(top->AttachListener(top, top), STATUS_OK);
    EXPECT_EQ(top->Load(), 1);
    return top;
  }

  // The host of the name, held to the end as the fixture's own is: the
  // URL service's clean-up removes a host nobody holds.
  UrlHost* HeldHost(const char* name) {
    UrlHost* host = this->urls_.Facade()->GetHostNarrow(name, true);
    if (host && host != host_) Hold(host);
    return host;
  }

  SecurityModule security_;
  // Settings of the fixture's own, in place of the global ones.
  Own<TlsSettings> settings_;
  const char* host_name_ = "localhost";
  UrlHost* host_ = nullptr;
  std::vector<Own<TlsRequestLayer>> layers_;

 private:
  void Hold(UrlHost* host) {
    for (UrlHost* held : linked_hosts_) {
      if (held == host) return;
    }
    host->AddRef();
    linked_hosts_.push_back(host);
  }

  bool global_ = false;
  // Held, once each.
  std::vector<UrlHost*> linked_hosts_;
};
