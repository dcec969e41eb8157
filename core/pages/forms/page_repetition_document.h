// PageRepetitionDocument: what repetition templates and their buttons ask
// of the page they lie in: the page's tree and its lookups, whether it
// has a DOM environment, the repetition events sent through the page, and
// re-layout of a button whose state changed. The page owns one; the forms
// layer's disabled rule finds it from the page's markup document.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/forms/repetition/repetition_document.h"
#include "core/pages/events/page_submit_document.h"

class MarkupDocument;
class PageDocument;

class PageRepetitionDocument final : public RepetitionDocument {
 public:
  explicit PageRepetitionDocument(PageDocument* page) noexcept : page_(page), association_(page) {}

  // The repetition side of the page that shows the document; null for a
  // document no page shows.
  static RepetitionDocument* OfDocument(const MarkupDocument* document) noexcept;

  // FormAssociationDocument: as a submission sees the page.
  MarkupNode* GetRoot() override { return association_.GetRoot(); }
  bool IsXmlDocument() override { return association_.IsXmlDocument(); }
  bool IsWmlDocument() override { return association_.IsWmlDocument(); }
  bool HasWmlContext() override { return association_.HasWmlContext(); }
  bool IsScriptingAllowed() override { return association_.IsScriptingAllowed(); }
  MarkupNode* FindIndexedId(const uni_char* id, bool* has_index) override {
    return association_.FindIndexedId(id, has_index);
  }
  bool ShowsObjectItself(MarkupNode* object) override {
    return association_.ShowsObjectItself(object);
  }
  int32_t GetObjectFormValue(MarkupNode* object, UniString* out) override {
    return association_.GetObjectFormValue(object, out);
  }
  FormPageDocument* GetPageDocument() override { return association_.GetPageDocument(); }

  // RepetitionDocument.
  DocumentContext GetDocumentContext() override { return association_.GetDocumentContext(); }
  bool HasDomEnvironment() override;
  Status SendRepetitionEvent(int32_t event, MarkupNode* template_element,
                             MarkupNode* block) override;
  // The page's script objects live in its DOM environment, which keeps
  // what it handed out.
  void PrepareBlockRemoval(MarkupNode*) override {}
  // The page has no queue of its own for a later removal: refused
  // (STATUS_NOT_SUPPORTED), the block stays.
  Status QueueDeferredRemoval(MarkupNode* block, MarkupNode* template_element) override;
  void MarkDirty(MarkupNode* element) override;

 private:
  PageDocument* page_;
  PageSubmitDocument association_;
};
