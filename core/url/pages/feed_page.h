// The feed reader page ("nimbo:feeds" and the pages of one feed): the
// frame the feed scripts fill through their "WebFeeds" object. It holds no
// outside text: feed titles and entries come only through the scripts.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class GeneratedPage;

inline constexpr int64_t FEED_PAGE_NO_FEED = -1;

// The files the page links to, as URLs.
struct FeedPageFiles {
  UniString style_sheet;      // file preference "Webfeeds Style File"
  UniString common_script;    // "common.js" of the scripts folder
  UniString substance_script; // "substance.js" of the scripts folder
};
// From the running preferences (an empty text for a file that has none).
// STATUS_NO_MEMORY only.
Status GetFeedPageFiles(FeedPageFiles* out);

// The whole page into the page's target, finished; feed_id is the feed the
// page previews, or FEED_PAGE_NO_FEED.
Status WriteFeedPage(GeneratedPage* page, const FeedPageFiles& files, int64_t feed_id);
