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

class ServerHousekeepingTest : public HttpLoaderFixture {
 protected:
  // A page loaded from a server whose answer keeps its connection open, and
  // the server's entry once that connection is idle.
  void LoadOnKeptConnection(ScriptedServer* server, ServerEntry** http) {
    ASSERT_TRUE(server->Start({ServerScript()
                                   .ReadRequest()
                                   .Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
                                   .Stall()}))
        << server->Error();
    port_ = server->Port();
    const UrlHandle url = Load("/page");
    ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    ServerEntry* entry = loaders_.Servers()->First();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return entry->FirstConnection() && entry->FirstConnection()->IsIdle(); }));
    *http = entry;
  }
};

TEST_F(ServerHousekeepingTest, IdleConnectionsCloseAndEntriesOfUnresolvedHostsGo) {
  ScriptedServer server;
  ServerEntry* http = nullptr;
  ASSERT_NO_FATAL_FAILURE(LoadOnKeptConnection(&server, &http));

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
  ServerEntry* http = nullptr;
  ASSERT_NO_FATAL_FAILURE(LoadOnKeptConnection(&server, &http));
  ASSERT_EQ(UrlModule::Current()->Facade()->GoOffline(), STATUS_OK);
  ASSERT_EQ(loaders_.Servers()->First(), http);
  EXPECT_EQ(http->FirstConnection(), nullptr);
}

}  // namespace
