// CachedDocumentList: the documents' side of the memory budget. It keeps the
// pages held in history but not shown, oldest first, and asks them to drop
// their content when documents use more than the budget's limit. The items
// do not own their documents. app/ installs it in g_core's budget and gives
// it the image manager and the script service when they exist. Core thread
// only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/status/status.h"

class BaseDocument;
class ImageManager;
class ScriptEngineService;

class CachedDocumentItem : public ListItem {
 public:
  explicit CachedDocumentItem(BaseDocument* document) noexcept : document_(document) {}
  BaseDocument* Document() const noexcept { return document_; }

 private:
  BaseDocument* document_;
};

class CachedDocumentList : public CachedDocumentPolicy {
 public:
  // The budget it works on; not owned.
  explicit CachedDocumentList(DocMemoryBudget* budget) noexcept : budget_(budget) {}
  CachedDocumentList(const CachedDocumentList&) = delete;
  CachedDocumentList& operator=(const CachedDocumentList&) = delete;
  ~CachedDocumentList() override;

  int FreeCachedDocuments(uint32_t bytes) override;
  void Enforce() override;
  void SetImageCacheLimit(int32_t bytes) override;
  Status AddCachedDocument(BaseDocument* document) override;
  void RemoveCachedDocument(BaseDocument* document) override;
  void CheckScriptMemory() override;

  // Not owned; null while there is none.
  void SetImageManager(ImageManager* images) { images_ = images; }
  void SetScriptService(ScriptEngineService* scripts) { scripts_ = scripts; }

  const ListHead& Cached() const { return cached_; }
  const ListHead& Holding() const { return holding_; }

 private:
  CachedDocumentItem* Find(const ListHead& list, BaseDocument* document) const;

  DocMemoryBudget* budget_;
  ListHead holding_;
  ListHead cached_;
  ImageManager* images_ = nullptr;
  ScriptEngineService* scripts_ = nullptr;
};
