// https URLs loaded through the HTTP loader over real sockets against real
// TLS servers: the security module and the global settings, an authority
// made for the suite in the settings' store, and leaves for "localhost" it
// signed (RSA-2048 and DSA-2048).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/net/http_server_entry.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/security/testing/tls_https_setup.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tests/tls_fixture_base.h"
#include "core/security/tests/dialog_user.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"
#include "core/url/testing/url_data.h"

// The certificate and key of a leaf, as a server reads them.
inline std::map<std::string, std::string> LeafFiles(const std::string& leaf) {
  return {{"cert.pem", ReadFile(g_cert_dir + "/" + leaf + ".pem")},
          {"key.pem", ReadFile(g_cert_dir + "/" + leaf + ".key")}};
}

class TlsHttpsFixture : public TlsFixtureBase<http_loader_testing::HttpLoaderFixture> {
 protected:
  static void SetUpTestSuite() {
    MakeAuthorityAndServer("nimbo-https", "/CN=Https Authority", "rsa");
    Request("dsa", "/CN=localhost",
            "openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out dsa.param && "
            "openssl genpkey -paramfile dsa.param");
    Sign("dsa", "ca", "subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  void SetUp() override {
    TlsFixtureBase::SetUp();
    if (HasFatalFailure()) return;
    SetUrlLoaderMaker(URL_TYPE_HTTPS, &MakeUrlHttpLoader);
    UseGlobalSettings({"ca"});
  }
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_HTTPS, nullptr);
    TlsFixtureBase::TearDown();
  }

  // The user's choice of suites, and so the offer, is these alone.
  static void EnableOnly(std::initializer_list<uint16_t> ids) {
    ASSERT_EQ(TlsEnableOnlySuites(*TlsSettings::Global(), ids), STATUS_OK);
  }

  // The URL of the path on the server's port, loaded to its end.
  UrlHandle LoadHttps(int port, const std::string& path) {
    return Load("https://localhost:" + std::to_string(port) + path);
  }

  // The session the server's memory would resume next, or null.
  TlsSession* ResumableSession(int port) {
    TlsServerInfo* info = TlsServerInfo::FindOrCreate(host_, uint16_t(port));
    return info ? info->FindResumableSession() : nullptr;
  }

  // The URL is loaded whole, and the server's memory holds a session of
  // the suite and version for the port.
  void ExpectWhole(const UrlHandle& url, const std::string& body, int port, uint16_t suite, uint8_t minor,
                   const std::string& server_log) {
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << server_log;
    EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 200);
    const std::string got = UrlData(url);
    EXPECT_EQ(got.size(), body.size());
    size_t same = 0;
    while (same < got.size() && same < body.size() && got[same] == body[same]) ++same;
    EXPECT_EQ(same, body.size()) << "the first difference";
    TlsSession* session = ResumableSession(port);
    ASSERT_NE(session, nullptr) << server_log;
    EXPECT_EQ(session->SuiteId().Id(), suite);
    EXPECT_EQ(session->Version().Minor(), minor);
  }
};

// Numbered lines of 16 bytes up to the size, so a lost, repeated or
// reordered record shows where.
inline std::string NumberedLines(size_t size) {
  std::string text;
  text.reserve(size + 16);
  for (size_t line = 0; text.size() < size; ++line) {
    const std::string number = std::to_string(line);
    text.append(15 - number.size(), '0').append(number).push_back('\n');
  }
  text.resize(size);
  return text;
}

