/*
 * Keeps the makers of protocol loaders by URL type and passes a loader's data signal on to its
 * resource.
 */
#include "core/url/url_loader.h"

#include "core/url/url_resource.h"

namespace {
constexpr int MAKER_TYPES = 64;
UrlLoaderMaker g_makers[MAKER_TYPES] = {};
UrlLoaderMaker g_other_maker = nullptr;
}  // namespace

void SetUrlLoaderMaker(int type, UrlLoaderMaker maker) noexcept {
  if (type == URL_LOADER_OTHER_TYPES) {
    g_other_maker = maker;
  } else if (type >= 0 && type < MAKER_TYPES) {
    g_makers[type] = maker;
  }
}

// Types outside 0 to 63, or without a maker, get the fallback, which may be null.
UrlLoaderMaker GetUrlLoaderMaker(int type) noexcept {
  if (type >= 0 && type < MAKER_TYPES && g_makers[type]) return g_makers[type];
  return g_other_maker;
}

void UrlLoader::OnDataReady() {
  if (resource_) resource_->PullData();
}
