// The cascade's answers for the document's style defaults in tests: the
// values set per element, the answers set for applying and reading, and the
// elements asked in turn.
#pragma once

#include <map>
#include <vector>

#include "core/doctree/layout/document_style_defaults.h"

namespace doctree_test {

class DocumentStyleSourceDouble final : public DocumentStyleSource {
 public:
  int32_t ApplyElementStyle(MarkupNode* element) override {
    applied.push_back(element);
    return apply_answer;
  }
  bool ReadStyleDefaults(MarkupNode* element, DocumentStyleDefaults* out) override {
    read.push_back(element);
    if (element == unreadable) return false;
    const auto it = values.find(element);
    if (it != values.end()) *out = it->second;
    return true;
  }

  std::map<const MarkupNode*, DocumentStyleDefaults> values;
  const MarkupNode* unreadable = nullptr;
  int32_t apply_answer = 0;
  std::vector<const MarkupNode*> applied;
  std::vector<const MarkupNode*> read;
};

}  // namespace doctree_test
