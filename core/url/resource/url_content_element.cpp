/*
 * Moves a URL's body between its CacheContent and the record framework in blocks of at most 4096
 * bytes, so the element holds no second copy of the body. ReadFrom can be called again after
 * STATUS_NEED_DATA and goes on appending.
 */
#include "core/url/resource/url_content_element.h"

#include "core/url/resource/cache_content.h"

namespace {
constexpr size_t COPY_STEP = 4096;
}

Status UrlContentElement::ReadFrom(RecordSource& source) {
  uint8_t chunk[COPY_STEP];
  for (;;) {
    const size_t n = source.Read(chunk, sizeof chunk);
    if (n == 0) break;
    RETURN_IF_ERROR(content_->Write(chunk, n));
  }
  // Finishing here would mark a partly read body as complete; the content stays open until the
  // source has no more to come.
  if (source.MoreToCome()) return STATUS_NEED_DATA;
  content_->Finish();
  return STATUS_OK;
}

Status UrlContentElement::WriteTo(RecordSink& target, int /*mode*/) const {
  uint8_t chunk[COPY_STEP];
  const uint64_t size = content_->Size();
  for (uint64_t offset = 0; offset < size;) {
    const size_t n = content_->CopyAt(offset, chunk, sizeof chunk);
    // A local file that shrank or cannot be read ends short.
    if (n == 0) return STATUS_ERROR;
    RETURN_IF_ERROR(target.Write(chunk, n));
    offset += n;
  }
  return STATUS_OK;
}

uint64_t UrlContentElement::Size(int /*mode*/) const { return content_->Size(); }

bool UrlContentElement::IsComplete() const { return content_->IsFinished(); }

void UrlContentElement::Clear() { content_->Empty(); }

Status UrlContentElement::AppendRaw(const uint8_t* bytes, size_t n) { return content_->Write(bytes, n); }
