/*
 * Keeps the makers of loaders by URL type and the window hook, all shared by the whole program,
 * and carries a loader's events to its resource and windows. Progress reports are sorted by kind:
 * some are kept for repeating, some change the resource, and those that concern windows go to the
 * hook once for each router of the resource. Without a resource or a hook, nothing reaches the
 * windows.
 */
#include "core/url/resource/url_loader.h"

#include "core/base/module/core.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"

namespace {
constexpr int MAKER_TYPES = 64;
UrlLoaderMaker g_makers[MAKER_TYPES] = {};
UrlLoaderMaker g_other_maker = nullptr;
UrlLoaderMaker g_expansion_maker = nullptr;
}  // namespace

void SetUrlHostExpansionMaker(UrlLoaderMaker maker) noexcept { g_expansion_maker = maker; }
UrlLoaderMaker GetUrlHostExpansionMaker() noexcept { return g_expansion_maker; }

void SetUrlLoaderMaker(int type, UrlLoaderMaker maker) noexcept {
  if (type == URL_LOADER_OTHER_TYPES) {
    g_other_maker = maker;
  } else if (type >= 0 && type < MAKER_TYPES) {
    g_makers[type] = maker;
  }
}

UrlLoaderMaker GetUrlLoaderMaker(int type) noexcept {
  // A type outside 0 to 63, or one whose slot is empty, falls back to the maker for other types,
  // which is itself null until set.
  if (type >= 0 && type < MAKER_TYPES && g_makers[type]) return g_makers[type];
  return g_other_maker;
}

void UrlLoader::OnDataReady() {
  if (resource_) resource_->PullData();
}

namespace {
UrlWindowHook* g_window_hook = nullptr;

bool IsKeptKind(int kind) noexcept {
  return kind == 1 || (kind >= 3 && kind <= 9) || kind == 12 || (kind >= 15 && kind <= 17) || kind == 26;
}
}  // namespace

void SetUrlWindowHook(UrlWindowHook* hook) noexcept { g_window_hook = hook; }
UrlWindowHook* GetUrlWindowHook() noexcept { return g_window_hook; }

// Holds one report, overwriting the last, so RepeatLastReport can send it again.
void UrlLoader::Keep(int kind, int32_t number, std::u16string_view text) {
  report_kind_ = kind;
  report_number_ = number;
  // A text that cannot be kept leaves the report without it.
  if (report_text_.Set(text.data(), static_cast<int>(text.size())) != STATUS_OK) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    report_text_.Set(nullptr).Ignore();
  }
}

void UrlLoader::PassToWindows(int kind, int32_t number, std::u16string_view text) {
  if (!g_window_hook || !resource_) return;
  for (MessageRouter* router : resource_->Routers()) g_window_hook->ReportProgress(router, record_, kind, number, text);
}

void UrlLoader::ReportProgress(int kind, int32_t number, std::u16string_view text) {
  if (IsKeptKind(kind)) {
    Keep(kind, number, text);
  } else if (kind == URL_PROGRESS_KEPT_AS_11 || kind == URL_PROGRESS_BYTES_RECEIVED) {
    // The kind is renumbered before it is kept, so a repeated report carries the same number as
    // the first.
    kind = kind == URL_PROGRESS_KEPT_AS_11 ? 11 : 13;
    Keep(kind, number, text);
  } else if (kind == URL_PROGRESS_REQUEST_STARTS) {
    // Clears the kept report, so nothing old is repeated, but the start itself still goes to the
    // windows.
    Keep(URL_PROGRESS_NONE, 0, {});
  } else if (kind == URL_PROGRESS_SECURITY) {
    // Only the low four bits are stored, so 0x23 gives level 3; the windows still get the full
    // number.
    if (resource_) resource_->SetIntAttribute(URL_INT_SECURITY_LEVEL, number & 0xf).Ignore();
  } else if (kind == URL_PROGRESS_SCRIPT_RELEASED) {
    if (resource_) resource_->NotifyAll(MSG_URL_SCRIPT_RELEASED, 0);
    return;
  } else if (kind == URL_PROGRESS_SHOWN_TEXT) {
    if (resource_ && resource_->SetUniStringAttribute(URL_USTR_APPEND_TEXT, text) != STATUS_OK) {
      RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    }
    // Handled entirely by the resource, so the windows are not told.
    return;
  } else if (kind != 20 && kind != 35) {
    // Other kinds go to a parent node; a URL's loader has none.
    return;
  }
  PassToWindows(kind, number, text);
}

void UrlLoader::ReportProgressUrl(int kind, const UrlHandle& url) {
  if (kind != URL_PROGRESS_SECURITY_PAGE || !resource_) return;
  if (resource_->SetUrlAttribute(URL_URL_PINNED, url) != STATUS_OK) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
}

void UrlLoader::RepeatLastReport() {
  if (report_kind_ == URL_PROGRESS_NONE) return;
  PassToWindows(report_kind_, report_number_, std::u16string_view(report_text_.CStr(), report_text_.Length()));
}
