#include "embed/lists/cookie_listing.h"

#include <algorithm>
#include <cstdint>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/base/strings/utf_convert.h"
#include "core/url/cookies/cookie_store.h"
#include "core/url/service/url_module.h"

namespace {

// Room for a domain text of at most 255 characters.
constexpr size_t DOMAIN_BUFFER = 256;

UrlFacade* Urls() { return UrlModule::Current() ? UrlModule::Current()->Facade() : nullptr; }

char* CopyBytes(const ByteString& text) {
  const size_t length = static_cast<size_t>(text.Length());
  auto* copy = static_cast<char*>(CoreAlloc(length + 1));
  if (!copy) return nullptr;
  std::copy_n(text.CStr(), length, copy);
  copy[length] = 0;
  return copy;
}

// The path's segments from the top, each followed by "/".
char* PathText(const Cookie& cookie) {
  UniString path;
  for (const CookieNode* node = cookie.path_node; node; node = node->Parent()) {
    if (node->Name().empty()) continue;
    UniString segment;
    if (segment.SetFromUtf8(node->Name().data(), static_cast<int>(node->Name().size())).IsError() ||
        path.Insert(0, u"/").IsError() || path.Insert(0, segment.CStr()).IsError()) {
      return nullptr;
    }
  }
  return Utf16ToUtf8Dup(path.CStr());
}

}  // namespace

void CookieListing::Free() {
  for (int32_t i = 0; i < count_; ++i) {
    DruvCookieRecord& record = records_[i];
    CoreFree(record.name);
    CoreFree(record.domain);
    CoreFree(record.path);
    CoreFree(record.value);
  }
  records_.reset();
  count_ = 0;
}

Status CookieListing::Rebuild() {
  Free();
  UrlFacade* urls = Urls();
  if (!urls) return STATUS_OK;
  CookieStore::CookieList cookies;
  const Status listed = urls->ListCookies(&cookies, nullptr, nullptr);
  if (listed == STATUS_NO_MEMORY) return listed;
  if (listed.IsError()) return Status(-1);
  const int32_t total = cookies.GetCount();
  if (total == 0) return STATUS_OK;
  Own<DruvCookieRecord[]> records = MakeOwnArray<DruvCookieRecord>(static_cast<size_t>(total));
  uni_char domain[DOMAIN_BUFFER];
  if (!records) return STATUS_NO_MEMORY;
  records_ = std::move(records);
  for (int32_t i = 0; i < total; ++i) {
    const Cookie& cookie = *cookies.Get(i);
    DruvCookieRecord& record = records_[i];
    ++count_;  // counted first, so Free takes a record cut short too
    CookieDomainText(cookie, domain, DOMAIN_BUFFER);
    record.name = CopyBytes(cookie.name);
    record.value = CopyBytes(cookie.value);
    record.domain = Utf16ToUtf8Dup(domain);
    record.path = PathText(cookie);
    record.expiry = static_cast<uint32_t>(std::clamp<int64_t>(cookie.expires, 0, UINT32_MAX));
    if (!record.name || !record.value || !record.domain || !record.path) {
      Free();
      return STATUS_NO_MEMORY;
    }
  }
  return STATUS_OK;
}

int32_t CookieListing::Get(const DruvCookieRecord** out, int32_t* count) {
  if (!out || !count) return -3;
  *out = nullptr;
  *count = 0;
  const Status status = Rebuild();
  if (status.IsError()) return status.Value();
  *out = records_.get();
  *count = count_;
  return 0;
}

int32_t CookieListing::DeleteCookies(const DruvCookieTexts* record) {
  if (!record) return -3;
  UniString texts[DruvCookieTexts::TEXT_COUNT];
  for (int i = 0; i < DruvCookieTexts::TEXT_COUNT; ++i) {
    if (texts[i].SetFromUtf8(record->texts[i] ? record->texts[i] : "").IsError()) return -2;
  }
  UrlFacade* urls = Urls();
  if (!urls) return 1;
  const Status deleted = urls->DeleteCookies(texts[1].CStr(), texts[2].CStr(), texts[0].CStr());
  if (deleted == STATUS_NO_MEMORY) return -2;
  return deleted.IsOk() ? 0 : 1;
}

int32_t CookieListing::DeleteAll() {
  UrlFacade* urls = Urls();
  if (!urls) return 0;
  return RecoveryFrame::Run([urls] { urls->ClearCookies(); }).Value();
}
