/*
 * Turns style sheet text into a list of the URLs it names, then does the same for the sheets found
 * on the way. One pass over a source resolves its tokens, lists the new URLs and queues those that
 * are style sheets. The queue is then emptied sheet by sheet, and reading a sheet can queue more.
 * Two lists keep this finite: the caller's holds what is listed, and a local one holds the sheets
 * whose text is already known.
 */
#include "core/net/saved_page/collected_urls.h"

#include <cstring>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/net/saved_page/style_resources.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"

Status ReadStyleSheetText(const UrlHandle& sheet, UniString* out) { return ReadLoadedText(sheet, CONTENT_CSS, out); }

// `out` is emptied only once a reader exists, so it keeps its old text if none can be made. After
// a later error it may hold part of the text.
Status ReadLoadedText(const UrlHandle& url, int content_code, UniString* out) {
  Own<UrlReader> reader;
  RETURN_IF_ERROR(url.GetReader(nullptr, false, false, true, nullptr, content_code, 0, &reader));
  if (!reader) return STATUS_ERROR;
  RETURN_IF_ERROR(out->Set(u""));
  uint8_t odd = 0;
  bool has_odd = false;
  for (;;) {
    bool more = false;
    const size_t n = reader->FetchMore(&more);
    const uint8_t* bytes = reader->Data();
    for (size_t i = 0; i < n; ++i) {
      // Units are two bytes, but a fetch may end between them, so the first byte is kept across
      // fetches. With fetches of 3 and 5 bytes, the third byte pairs with the first of the next
      // fetch, giving 4 units. A lone byte at the very end is dropped.
      if (!has_odd) {
        odd = bytes[i];
        has_odd = true;
        continue;
      }
      char16_t unit = 0;
      const uint8_t pair[2] = {odd, bytes[i]};
      std::memcpy(&unit, pair, 2);
      has_odd = false;
      // As the style sheet and the page read it: a NUL is a replacement
      // character, so no text after it is lost.
      RETURN_IF_ERROR(out->AppendChar(unit == 0 ? u'\uFFFD' : unit));
    }
    reader->Discard(n);
    if (n == 0) break;
  }
  // A decoding stage that failed (memory ran short) fails the load: the
  // text read is not all of it.
  if (url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_FAILED) return STATUS_ERROR;
  return STATUS_OK;
}

namespace {

// Lists what one source names; newly listed style sheets go on the worklist.
Status CollectFromSource(UrlService* service, const UrlHandle& sheet, std::u16string_view source,
                         CollectedUrlList* list, OwningPtrVector<UrlHandle>* worklist) {
  Own<StyleTokenWalk> walk = MakeStyleTokenWalk(source);
  if (!walk) return STATUS_NO_MEMORY;
  Status status = STATUS_OK;
  ForEachStyleResource(source, walk.get(), [&](const SavedPageStyleToken& token) {
    // The callback can't stop the walk, so after an error the remaining tokens are passed over and
    // the first error is kept.
    if (status.IsError()) return;
    UrlHandle url;
    const std::u16string_view text = source.substr(token.text_start, token.text_length);
    const Status made = service->MakeUrl(&url, &sheet, text, false);
    // Only lack of memory ends the collection; a token that makes no URL is skipped.
    if (made == STATUS_NO_MEMORY) status = made;
    // `Add` also answers STATUS_OK for a URL already listed, so this test is what keeps a sheet
    // from being queued twice.
    if (made.IsError() || url.IsEmpty() || url.Type() == URL_TYPE_TV || list->Contains(url)) return;
    status = list->Add(url);
    if (status.IsOk() && url.GetIntAttribute(URL_INT_CONTENT_CODE) == CONTENT_CSS) {
      Own<UrlHandle> next = MakeOwn<UrlHandle>(url);
      status = next ? worklist->Add(std::move(next)) : Status(STATUS_NO_MEMORY);
    }
  });
  return status;
}

// Each sheet's text is read once, however often it is imported.
Status FollowWorklist(UrlService* service, CollectedUrlList* read, CollectedUrlList* list,
                      OwningPtrVector<UrlHandle>* worklist) {
  while (worklist->GetCount() > 0) {
    // The last one queued is read first: if a sheet names a.css and then b.css, b.css and what it
    // imports come before a.css.
    const Own<UrlHandle> sheet = worklist->Take(worklist->GetCount() - 1);
    if (read->Contains(*sheet)) continue;
    // Marked before its text is read, so a sheet that can't be read counts as done too.
    RETURN_IF_ERROR(read->Add(*sheet));
    UniString text;
    const Status read = ReadStyleSheetText(*sheet, &text);
    if (read == STATUS_NO_MEMORY) return read;
    // A listed sheet without data names nothing more.
    if (read.IsError()) continue;
    const std::u16string_view source(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
    RETURN_IF_ERROR(CollectFromSource(service, *sheet, source, list, worklist));
  }
  return STATUS_OK;
}

}  // namespace

bool CollectedUrlList::Contains(const UrlHandle& url) const noexcept {
  for (int32_t i = 0; i < urls_.GetCount(); ++i) {
    if (urls_.Get(i)->Record() == url.Record()) return true;
  }
  return false;
}

Status CollectedUrlList::Add(const UrlHandle& url) {
  if (url.IsEmpty() || Contains(url)) return STATUS_OK;
  Own<UrlHandle> copy = MakeOwn<UrlHandle>(url);
  if (!copy) return STATUS_NO_MEMORY;
  return urls_.Add(std::move(copy));
}

namespace {

// `read` holds the sheets whose text is known already.
Status CollectFrom(UrlService* service, const UrlHandle& sheet, std::u16string_view source, CollectedUrlList* read,
                   CollectedUrlList* list) {
  if (!service) return STATUS_ERROR;
  OwningPtrVector<UrlHandle> worklist;
  RETURN_IF_ERROR(CollectFromSource(service, sheet, source, list, &worklist));
  return FollowWorklist(service, read, list, &worklist);
}

}  // namespace

Status CollectStyleSheetUrls(UrlService* service, const UrlHandle& sheet, std::u16string_view source,
                             CollectedUrlList* list) {
  CollectedUrlList read;
  return CollectFrom(service, sheet, source, &read, list);
}

Status CollectLinkedStyleSheetUrls(UrlService* service, const UrlHandle& sheet, CollectedUrlList* list) {
  if (!service) return STATUS_ERROR;
  UniString text;
  RETURN_IF_ERROR(ReadStyleSheetText(sheet, &text));
  const std::u16string_view source(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
  CollectedUrlList read;
  // The starting sheet counts as read: if an import leads back to it, it is listed but its text
  // isn't read again.
  RETURN_IF_ERROR(read.Add(sheet));
  return CollectFrom(service, sheet, source, &read, list);
}
