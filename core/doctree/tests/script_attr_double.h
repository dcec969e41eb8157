// A script environment for the tree's tests: it has a page document or not,
// refuses or fails the changes it is told to, and records what it is told.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/doctree/hooks/script_environment_view.h"
#include "core/doctree/parse/markup_doc_state.h"

namespace doctree_test {

class ScriptEnvironmentDouble : public ScriptEnvironmentView {
 public:
  explicit ScriptEnvironmentDouble(MarkupDocState* page = nullptr) : page_(page) {
    changed.reserve(64);
  }

  MarkupDocState* PageDocumentState() override { return page_; }
  Status AllowAttributeChange(MarkupNode*, int32_t code, int32_t) override {
    return code == refused_code ? STATUS_NOT_ALLOWED : STATUS_OK;
  }
  Status AttributeChanged(MarkupNode* element, int32_t code, int32_t) override {
    changed.emplace_back(element, code);
    return code == failing_code ? STATUS_ERROR : STATUS_OK;
  }
  bool TakesOverScript(MarkupNode*) override { return takes_over_scripts; }
  bool MarksDetachedScriptsHandled() override { return marks_detached_scripts; }
  MarkupDocState* TargetDocumentState() override { return target; }
  void CharacterDataChanged(MarkupNode* node, int32_t kind, int32_t offset, int32_t count) override {
    data_changes.push_back({node, kind, offset, count});
  }
  void CollectionsChanged(MarkupNode* element, int32_t bits) override { collections.emplace_back(element, bits); }
  void NamesChanged(MarkupNode* element) override { renamed.push_back(element); }
  std::vector<std::pair<MarkupNode*, int32_t>> collections;
  std::vector<MarkupNode*> renamed;
  struct DataChange {
    MarkupNode* node;
    int32_t kind;
    int32_t offset;
    int32_t count;
  };
  std::vector<DataChange> data_changes;

  int32_t refused_code = -1;
  int32_t failing_code = -1;
  bool takes_over_scripts = false;
  bool marks_detached_scripts = false;
  MarkupDocState* target = nullptr;
  std::vector<std::pair<MarkupNode*, int32_t>> changed;

 private:
  MarkupDocState* page_;
};

}  // namespace doctree_test
