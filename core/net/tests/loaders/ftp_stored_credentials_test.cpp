// An ftp URL that names a user without a password takes the password of an
// FTP element stored for the host and port; an element of any other kind is
// not used, so the login is refused and the user is asked, as for any
// login the server refuses.
#include <gtest/gtest.h>

#include <string>

#include "core/net/ftp/ftp_control_link.h"
#include "core/net/ftp/ftp_server_entry.h"
#include "core/net/loaders/ftp_loader.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/url/auth/auth_element.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_loader.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_data.h"
#include "testing/ftp_peers.h"

namespace {

using namespace http_loader_testing;

FtpServerEntryList* g_ftp_servers = nullptr;

class FtpStoredCredentialsTest : public HttpAuthLoaderFixture {
 protected:
  void SetUp() override {
    HttpAuthLoaderFixture::SetUp();
    if (HasFatalFailure()) return;
    g_ftp_servers = loaders_.FtpServers();
    SetFtpLinkMaker(&FtpControlLink::Make);
    SetFtpLoaderServerSource([]() { return g_ftp_servers; });
    SetUrlLoaderMaker(URL_TYPE_FTP, &UrlFtpLoader::Make);
    options_.files["docs/file.bin"] = std::string(3000, 'f');
    ASSERT_TRUE(pure_.Start(options_)) << pure_.Error();
    address_ =
        "ftp://" + options_.user + "@127.0.0.1:" + std::to_string(pure_.Port()) + "/docs/file.bin";
  }
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_FTP, nullptr);
    SetFtpLoaderServerSource(nullptr);
    SetFtpLinkMaker(nullptr);
    HttpAuthLoaderFixture::TearDown();
    g_ftp_servers = nullptr;
  }
  // Stores an element of the kind for the server's host and port.
  void Store(uint32_t flags) {
    UrlHost* host = UrlModule::Current()->Facade()->GetHostNarrow("127.0.0.1", true);
    ASSERT_NE(host, nullptr);
    auto element =
        MakeOwn<BasicAuthElement>(static_cast<uint32_t>(pure_.Port()), flags, URL_TYPE_FTP);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->SetCredentials("", options_.user, options_.password), STATUS_OK);
    ASSERT_EQ(host->RememberAuthElement(std::move(element), "/"), STATUS_OK);
  }

  nimbo_testing::PureFtpdPeer pure_;
  nimbo_testing::PureFtpdPeer::Options options_;
  std::string address_;
};

TEST_F(FtpStoredCredentialsTest, AStoredFtpElementGivesItsPassword) {
  Store(AUTH_FLAG_RAW);
  const UrlHandle url = Load(address_);
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
      << recorder_.LoadError();
  EXPECT_EQ(UrlData(url), options_.files["docs/file.bin"]);
  EXPECT_TRUE(questions_.asked.empty());
}

TEST_F(FtpStoredCredentialsTest, AnElementOfAnotherKindIsNotUsedAndTheUserIsAsked) {
  Store(AUTH_FLAG_BASIC);
  UrlHandle url = Url(address_);
  int started = 0;
  ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return !questions_.asked.empty() || Ended(url); }));
  ASSERT_EQ(questions_.asked.size(), 1u) << recorder_.LoadError();
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  EXPECT_NE(recorder_.LoadError(), NETERR_NO_MEMORY);
  Answer(options_.user.c_str(), options_.password.c_str());
  ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED)
      << recorder_.LoadError();
  EXPECT_EQ(UrlData(url), options_.files["docs/file.bin"]);
}

}  // namespace
