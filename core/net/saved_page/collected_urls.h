// The URLs a saved page needs, each listed once (by its record), and the
// style sheets' share of them: what their URL tokens and @import strings
// name, imported and linked sheets followed to any depth.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/url/resource/url_handle.h"

class UniString;
class UrlService;

// The sheet's loaded text, decoded as a style sheet is; STATUS_ERROR when
// no reader can be made.
Status ReadStyleSheetText(const UrlHandle& sheet, UniString* out);
// The same for any loaded text, decoded as the content code reads it.
Status ReadLoadedText(const UrlHandle& url, int content_code, UniString* out);

class CollectedUrlList {
 public:
  bool Contains(const UrlHandle& url) const noexcept;
  // Lists the URL unless it is listed already; STATUS_NO_MEMORY.
  Status Add(const UrlHandle& url);
  int32_t Count() const noexcept { return urls_.GetCount(); }
  const UrlHandle& Get(int32_t index) const noexcept { return *urls_.Get(index); }

 private:
  OwningPtrVector<UrlHandle> urls_;
};

// Adds what the source names, resolved against the sheet's URL in the
// service (tv URLs count as none); a newly listed style sheet's own loaded
// text is read for more, over a worklist, so a sheet importing itself is
// read once. STATUS_NO_MEMORY.
Status CollectStyleSheetUrls(UrlService* service, const UrlHandle& sheet, std::u16string_view source,
                             CollectedUrlList* list);
// The same over the sheet's loaded text; STATUS_ERROR (-1) when the URL has
// no data.
Status CollectLinkedStyleSheetUrls(UrlService* service, const UrlHandle& sheet, CollectedUrlList* list);
