// Every resource a loaded markup page uses, for the page saver and the feed
// prefetch: what its elements name by the resource attributes, its style
// elements and style attributes, resolved against the page's base.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/net/saved_page/collected_urls.h"
#include "core/net/saved_page/page_markup_walk.h"

// The saver's side: it takes single URLs and the lists of a style source,
// and with the filter decides by element and content type.
class PageResourceCollector {
 public:
  virtual ~PageResourceCollector() = default;
  virtual Status AddUrl(const UrlHandle& url) = 0;
  virtual Status AddList(const CollectedUrlList& list) = 0;
  // element: the naming element's name in lower case ("style" for style
  // sources, "xml-stylesheet" for that processing instruction).
  virtual bool ShouldSave(std::u16string_view element, const UrlHandle& url, int content_code) = 0;
};

// STATUS_ERROR (-1) when the page is not loaded or has no data;
// STATUS_NO_MEMORY; what the collector answers or raises. data: URLs are
// not collected. With filter each URL goes through ShouldSave first.
// "Frames" off skips noframes content; frame elements count only with it on.
// Never raises.
Status CollectPageResources(UrlService* service, const UrlHandle& page,
                            PageResourceCollector* collector, bool filter);
