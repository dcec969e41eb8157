// PageSeedDocument: what form seeding asks of the page it fills: the
// page's tree and parse state, its origin, its seed loads (inline kind
// 8192) and their state, its console, and the completion of a focused
// field whose list was seeded. The seeding-pending flag lives on the page.
// Made for one call.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/doctree/parse/builder/page_document_view.h"
#include "core/forms/seeding/seed_loads.h"
#include "core/pages/document/page_subtree_reactions.h"
#include "core/pages/events/page_submit_document.h"

class PageDocument;

class PageSeedDocument final : public SeedLoadDocument {
 public:
  explicit PageSeedDocument(PageDocument* page) noexcept
      : page_(page), association_(page), reactions_(page) {}

  // SeedDocument.
  MarkupDocument* GetMarkupDocument() override;
  FormAssociationDocument* GetAssociation() override { return &association_; }
  const DocumentContext& GetDocumentContext() override;
  MarkupNode* GetFocusedElement() override;
  bool IsCompletionPopupShown() override;
  void RefreshCompletion(MarkupNode* input) override;

  // SeedLoadDocument.
  const MarkupDocState* GetDocState() override { return association_.GetDocState(); }
  bool IsSameOrigin(const UrlHandle& url) override { return association_.IsSameOrigin(url); }
  UrlHandle GetRedirectTarget(const UrlHandle& url) override;
  int32_t GetLoadState(const UrlHandle& url) override;
  int32_t LoadInline(const UrlHandle& url, MarkupNode* element) override;
  void PostConsoleMessage(std::u16string_view message) override;
  bool IsSeedingPending() override;
  void SetSeedingPending(bool pending) override;
  bool HasFinishedInlineLoading() override;
  bool IsRootReady() override;
  [[nodiscard]] Status FeedLoadedText(const UrlHandle& url, SeedDataParser* parser) override;

 private:
  PageDocument* page_;
  PageSubmitDocument association_;
  PageSubtreeReactions reactions_;
  DocumentContext context_;
};
