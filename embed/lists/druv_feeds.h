// What the host's feed calls reach of the feed manager, which comes with
// the web feeds: app/ installs it, tests install a double. Without one no
// feed is known and none can be loaded.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/url/resource/url_handle.h"

// The manager's own records; never read here.
struct DruvFeed;
struct DruvFeedEntry;

// Told of the loads the manager runs for a listener.
class DruvFeedEvents {
 public:
  // Load event types: the feed loaded, and the load failures.
  static constexpr int32_t LOADED = 0;
  static constexpr int32_t FAILED = 1;
  static constexpr int32_t FAILED_NETWORK = 4;
  static constexpr int32_t FAILED_PARSE = 6;
  static constexpr int32_t FAILED_OUT_OF_MEMORY = 7;

  virtual ~DruvFeedEvents() = default;
  virtual void FeedLoadEvent(DruvFeed* feed, int32_t type) = 0;
  virtual void NewEntry(DruvFeed* feed, DruvFeedEntry* entry) = 0;
};

class DruvFeeds {
 public:
  virtual ~DruvFeeds() = default;
  // The feed of the URL; null when the manager has none.
  virtual DruvFeed* FindFeed(const UrlHandle& url) = 0;
  [[nodiscard]] virtual Status LoadFeed(const UrlHandle& url, DruvFeedEvents* events) = 0;
  // The manager's load of the listener's feeds with the words 0 and 1.
  [[nodiscard]] virtual Status UpdateFeeds(DruvFeedEvents* events) = 0;
  virtual bool IsSubscribed(DruvFeed* feed) = 0;
  virtual void Subscribe(DruvFeed* feed) = 0;
  virtual void Unsubscribe(DruvFeed* feed) = 0;
  // Texts may be null.
  virtual const uni_char* FeedUrlName(DruvFeed* feed) = 0;
  virtual const uni_char* FeedTitle(DruvFeed* feed) = 0;
  virtual const uni_char* EntryText(DruvFeedEntry* entry) = 0;
};

// Not owned; null removes.
void DruvSetFeeds(DruvFeeds* feeds);
DruvFeeds* DruvFeedService();
