// The URL service's idle housekeeping reaches the loaders' server entries:
// idle connections close, entries of hosts that hold no address go.
#include <gtest/gtest.h>

#include <string>

#include "core/net/ftp/ftp_server_entry.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "testing/scripted_server.h"

namespace {

using namespace http_loader_testing;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

class ServerHousekeepingTest : public HttpLoaderFixture {};

TEST_F(ServerHousekeepingTest, IdleConnectionsCloseAndEntriesOfUnresolvedHostsGo) {
  ScriptedServer server;
  // The answer keeps its connection open.
  ASSERT_TRUE(server.Start({ServerScript()
                                .ReadRequest()
                                .Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
                                .Stall()}))
      << server.Error();
  port_ = server.Port();
  const UrlHandle url = Load("/page");
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  ServerEntry* http = loaders_.Servers()->First();
  ASSERT_NE(http, nullptr);
  ASSERT_TRUE(
      PumpUntil([&] { return http->FirstConnection() && http->FirstConnection()->IsIdle(); }));

  UrlHost* resolved = http->Host();
  ASSERT_TRUE(resolved->HasValidAddress());
  UrlHost* unresolved = UrlModule::Current()->Facade()->GetHostNarrow("ftp.unresolved.test", true);
  ASSERT_NE(unresolved, nullptr);
  FtpServerEntryList* ftp = loaders_.FtpServers();
  FtpServerEntry* entry = nullptr;
  ASSERT_EQ(FtpServerEntry::FindOrCreate(ftp, unresolved, 0, true, &entry), STATUS_OK);
  ASSERT_EQ(FtpServerEntry::FindOrCreate(ftp, resolved, 0, true, &entry), STATUS_OK);
  ASSERT_EQ(ftp->Count(), 2);

  UrlModule::Current()->Service()->PeriodicCleanup(false);
  ASSERT_EQ(loaders_.Servers()->First(), http) << "a resolved host keeps its entry";
  EXPECT_EQ(http->FirstConnection(), nullptr);
  ASSERT_EQ(ftp->Count(), 1);
  EXPECT_EQ(ftp->First()->Host(), resolved);

  // Gone from the module, the lists are no longer the service's to trim.
  loaders_.Destroy();
  UrlModule::Current()->Service()->PeriodicCleanup(true);
}

TEST_F(ServerHousekeepingTest, GoingOfflineClosesWhatWasKeptForLaterUrls) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start({ServerScript()
                                .ReadRequest()
                                .Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
                                .Stall()}))
      << server.Error();
  port_ = server.Port();
  const UrlHandle url = Load("/page");
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  ServerEntry* http = loaders_.Servers()->First();
  ASSERT_NE(http, nullptr);
  ASSERT_TRUE(
      PumpUntil([&] { return http->FirstConnection() && http->FirstConnection()->IsIdle(); }));
  ASSERT_EQ(UrlModule::Current()->Facade()->GoOffline(), STATUS_OK);
  ASSERT_EQ(loaders_.Servers()->First(), http);
  EXPECT_EQ(http->FirstConnection(), nullptr);
}

}  // namespace
