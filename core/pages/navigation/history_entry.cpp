/*
 * Tracks a position's document through document_, while owned_ holds it only when this entry owns
 * it, so deleting a sharing entry leaves the document to its owner.
 */
#include "core/pages/navigation/history_entry.h"

#include "core/pages/document/base_document.h"

HistoryEntry::HistoryEntry(const UrlHandle& url, BaseDocument* document, bool owns, int32_t position)
    : url_(url), document_(document), owned_(owns ? document : nullptr), position_(position) {}

HistoryEntry::~HistoryEntry() = default;

BaseDocument* HistoryEntry::ReleaseDocument() {
  BaseDocument* document = document_;
  (void)owned_.release();
  document_ = nullptr;
  return document;
}

void HistoryEntry::ReplaceDocument(Own<BaseDocument> document) {
  owned_ = std::move(document);
  document_ = owned_.get();
}
