/*
 * Hands out the URL reader's own buffer without copying: each Read discards the bytes the previous
 * one gave, fetches more and returns a pointer into that buffer, so a chunk is good only until the
 * next call. The reader is made on the first Read and dropped at the end or on a failed fetch.
 */
#include "core/doctree/xml/markup_doc_data_source.h"

#include "core/base/status/raise.h"
#include "core/doctree/document/markup_document.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_handle.h"

MarkupDocDataSource::~MarkupDocDataSource() = default;

bool MarkupDocDataSource::CanRead() noexcept {
  if (!document_ || document_->GetUrl().IsEmpty()) return false;
  MarkupDocState* state = document_->State();
  return !state->GetScriptLoadQueue()->HasWrittenText() && !state->HasPendingScripts();
}

Status MarkupDocDataSource::Read(const uni_char** text, int32_t* length) noexcept {
  *text = nullptr;
  *length = 0;
  if (!document_) return STATUS_OK;
  if (reader_) {
    reader_->Discard(given_);
  } else {
    RETURN_IF_ERROR(document_->GetUrl().GetReader(nullptr, true, false, true, nullptr, CONTENT_UNDETERMINED, 0,
                                                  &reader_));
    if (!reader_) return STATUS_OK;
  }
  given_ = 0;
  const Status fetched = RecoveryFrame::Run([&] { reader_->FetchMoreOrRaise(); });
  if (fetched != STATUS_OK) {
    reader_.reset();
    return fetched;
  }
  // The decoded text is UTF-16; fewer than two bytes is the end.
  const size_t units = reader_->Used() / sizeof(uni_char);
  if (units == 0) {
    reader_.reset();
    return STATUS_OK;
  }
  *text = reinterpret_cast<const uni_char*>(reader_->Data());
  *length = static_cast<int32_t>(units);
  // Whole units only: of 7 bytes 3 units are given and 6 bytes are discarded later, which keeps
  // the odd byte.
  given_ = units * sizeof(uni_char);
  return STATUS_OK;
}
