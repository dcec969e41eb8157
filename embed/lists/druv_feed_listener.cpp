#include "embed/lists/druv_feed_listener.h"

#include <string_view>

#include "core/base/strings/uni_string.h"
#include "core/url/service/url_module.h"
#include "embed/druv_host_message.h"

namespace {

DruvFeeds* g_feeds = nullptr;

std::u16string_view View(const uni_char* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace

void DruvSetFeeds(DruvFeeds* feeds) { g_feeds = feeds; }

DruvFeeds* DruvFeedService() { return g_feeds; }

bool DruvFeedListener::ResolveAddress(const char* address, UrlHandle* url, int32_t* answer) {
  *answer = -1;
  UrlModule* urls = UrlModule::Current();
  if (!address || !g_feeds || !urls || !urls->Facade()) return false;
  UniString normalized;
  if (!urls->Facade()->NormalizeTypedAddressNarrow(address, &normalized, 0)) return false;
  const Status made = urls->Facade()->GetUrl(url, normalized.CStr());
  if (made.IsError()) {
    *answer = made.Value();
    return false;
  }
  return true;
}

void DruvFeedListener::SendSubscribed(DruvFeed* feed) {
  HostText name(View(g_feeds->FeedUrlName(feed)));
  DruvHostMessage message;
  message.words[0] = name.Word();
  static_cast<void>(sender_.Send(nullptr, CODE_SUBSCRIBED, &message));
}

int32_t DruvFeedListener::Subscribe(const char* address) {
  UrlHandle url;
  int32_t answer = -1;
  if (!ResolveAddress(address, &url, &answer)) return answer;
  if (DruvFeed* feed = g_feeds->FindFeed(url)) {
    g_feeds->Subscribe(feed);
    SendSubscribed(feed);
    return 0;
  }
  const Status loading = g_feeds->LoadFeed(url, this);
  return loading.IsError() ? loading.Value() : 0;
}

int32_t DruvFeedListener::Unsubscribe(const char* address) {
  UrlHandle url;
  int32_t answer = -1;
  if (!ResolveAddress(address, &url, &answer)) return -1;
  DruvFeed* feed = g_feeds->FindFeed(url);
  if (!feed) return -1;
  g_feeds->Unsubscribe(feed);
  return 0;
}

int32_t DruvFeedListener::Decline() {
  if (!g_feeds) return -1;
  return g_feeds->UpdateFeeds(this).IsError() ? -1 : 0;
}

void DruvFeedListener::FeedLoadEvent(DruvFeed* feed, int32_t type) {
  if (!g_feeds) return;
  switch (type) {
    case LOADED:
      if (!feed || g_feeds->IsSubscribed(feed)) return;
      g_feeds->Subscribe(feed);
      SendSubscribed(feed);
      return;
    case FAILED:
    case FAILED_NETWORK:
    case FAILED_PARSE:
    case FAILED_OUT_OF_MEMORY: {
      DruvHostMessage message;
      static_cast<void>(sender_.Send(nullptr, CODE_LOAD_FAILED, &message));
      return;
    }
    default:
      return;
  }
}

void DruvFeedListener::NewEntry(DruvFeed* feed, DruvFeedEntry* entry) {
  if (!g_feeds) return;
  HostText name(feed ? View(g_feeds->FeedUrlName(feed)) : std::u16string_view());
  HostText empty(u"");
  HostText text(entry ? View(g_feeds->EntryText(entry)) : std::u16string_view());
  HostText title(feed ? View(g_feeds->FeedTitle(feed)) : std::u16string_view());
  DruvHostMessage message;
  message.words[0] = name.Word();
  message.words[1] = empty.Word();
  message.words[2] = text.Word();
  message.words[3] = title.Word();
  static_cast<void>(sender_.Send(nullptr, CODE_NEW_ENTRY, &message));
}
