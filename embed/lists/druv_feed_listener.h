// DruvFeedListener: the instance's link to the feed manager. The host
// subscribes to and unsubscribes from feeds by their typed address; a feed
// that loads is subscribed and the host told (message 54), a load that
// fails is told (55), and each new entry reaches the host (56).
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "embed/druv_listener.h"
#include "embed/listeners/druv_host_sender.h"
#include "embed/lists/druv_feeds.h"

class DruvFeedListener final : public DruvListener, public DruvFeedEvents {
 public:
  static constexpr int32_t CODE_SUBSCRIBED = 54;
  static constexpr int32_t CODE_LOAD_FAILED = 55;
  static constexpr int32_t CODE_NEW_ENTRY = 56;

  explicit DruvFeedListener(DruvInstance* instance) noexcept : sender_(instance) {}

  // 0; -1 for a null text, one that does not normalise or without a
  // manager; a failure of the URL or the load as its status.
  int32_t Subscribe(const char* address);
  // 0; -1 when no feed is found.
  int32_t Unsubscribe(const char* address);
  // 0; -1 when the manager answers a failure.
  int32_t Decline();

  void FeedLoadEvent(DruvFeed* feed, int32_t type) override;
  void NewEntry(DruvFeed* feed, DruvFeedEntry* entry) override;

 private:
  // The URL of a typed address; false with -1 or a status in answer.
  bool ResolveAddress(const char* address, UrlHandle* url, int32_t* answer);
  void SendSubscribed(DruvFeed* feed);

  DruvHostSender sender_;
};
