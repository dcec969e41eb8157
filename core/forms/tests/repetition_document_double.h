// A page document for repetition templates over a parsed page: it records
// the events sent and the removals deferred, with or without a DOM
// environment as each test sets it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/forms/repetition/repetition_document.h"
#include "core/forms/tests/form_test_page.h"

namespace forms_test {

class RepetitionDocumentDouble : public PageAssociation<RepetitionDocument> {
 public:
  explicit RepetitionDocumentDouble(ParsedPage* page) : PageAssociation(page) {}

  DocumentContext GetDocumentContext() override {
    DocumentContext context;
    context.state = &page_->State();
    return context;
  }
  bool HasDomEnvironment() override { return dom; }
  Status SendRepetitionEvent(int32_t event, MarkupNode* template_element, MarkupNode* block) override {
    if (recording) events.push_back(std::to_string(event) + ":" + ParsedPage::Label(template_element));
    (void)block;
    return STATUS_OK;
  }
  void PrepareBlockRemoval(MarkupNode* block) override { prepared.push_back(block); }
  Status QueueDeferredRemoval(MarkupNode* block, MarkupNode* template_element) override {
    deferred.emplace_back(block, template_element);
    return STATUS_OK;
  }
  void MarkDirty(MarkupNode* element) override { dirty.push_back(ParsedPage::Label(element)); }

  bool dom = true;
  // Off while allocations are made to fail: the records allocate.
  bool recording = true;
  std::vector<std::string> events, dirty;
  std::vector<MarkupNode*> prepared;
  std::vector<std::pair<MarkupNode*, MarkupNode*>> deferred;
};

}  // namespace forms_test
