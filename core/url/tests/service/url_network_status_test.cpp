#include "core/url/service/url_network_status.h"

#include <gtest/gtest.h>

#include <string>

#include "core/url/service/url_service.h"

namespace {

class ManagerDouble final : public ConnectionManager {
 public:
  bool connected = false;
  bool declined = false;
  std::u16string other_network_prefix = u"http://intranet";
  std::u16string last_checked;
  NetworkStatusListener* listener = nullptr;

  bool IsConnected() override { return connected; }
  bool CheckUrlDestination(std::u16string_view url) override {
    last_checked = url;
    return url.starts_with(other_network_prefix);
  }
  bool IsDeclined() override { return declined; }
  void ClearDeclined() override { declined = false; }
  void Disconnect(int /*status*/) override {}
  Status FillDestinationList(ConnectionDestinationList* /*list*/) override { return STATUS_OK; }
  void OnSettingsChanged() override {}
  void SetNetworkStatusListener(NetworkStatusListener* l) override { listener = l; }
};

TEST(UrlNetworkStatusTest, AsksTheManagerAndFollowsTheConnection) {
  ManagerDouble manager;
  UrlService service;
  ASSERT_EQ(service.Init(), STATUS_OK);
  UrlHandle inside, outside;
  ASSERT_EQ(service.MakeUrlNarrow(&inside, nullptr, "http://user:secret@intranet/a#f", false), STATUS_OK);
  ASSERT_EQ(service.MakeUrlNarrow(&outside, nullptr, "http://example.com/", false), STATUS_OK);
  {
    UrlNetworkStatus status(&manager);
    EXPECT_EQ(manager.listener, &status);
    EXPECT_FALSE(status.IsNetworkUp());
    manager.listener->OnNetworkUp();
    EXPECT_TRUE(status.IsNetworkUp());
    manager.listener->OnNetworkDown();
    EXPECT_FALSE(status.IsNetworkUp());

    EXPECT_FALSE(status.IsConnected());
    manager.connected = true;
    EXPECT_TRUE(status.IsConnected());

    EXPECT_TRUE(status.CheckUrlDestination(inside));
    EXPECT_EQ(manager.last_checked, u"http://intranet/a");  // no credentials, no fragment
    EXPECT_FALSE(status.CheckUrlDestination(outside));
    EXPECT_FALSE(status.CheckUrlDestination(UrlHandle()));

    EXPECT_FALSE(status.TakeDeclined());
    manager.declined = true;
    EXPECT_TRUE(status.TakeDeclined());
    EXPECT_FALSE(manager.declined);
    EXPECT_FALSE(status.TakeDeclined());
  }
  EXPECT_EQ(manager.listener, nullptr);

  UrlNetworkStatus alone(nullptr);
  EXPECT_FALSE(alone.IsConnected());
  EXPECT_FALSE(alone.CheckUrlDestination(inside));
  EXPECT_FALSE(alone.TakeDeclined());
}

}  // namespace
