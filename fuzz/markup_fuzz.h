// For the fuzz targets over markup nodes: a core with the markup module for
// one input, and a snapshot of the namespace counts and the document memory
// budget that everything made from the input must give back.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/nodes/tree_node.h"
#include "core/doctree/parse/builder/tree_builder.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// Runs body() between a fresh core with the markup module and its removal.
template <class Body>
void WithMarkupCore(Body&& body) {
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  MarkupModule module;
  Check(g_core.InstallModule(MarkupModule::SLOT, &module).IsOk());
  Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
  body();
  g_core.DestroyModules();
  Core::Delete();
  SetCoreClock(nullptr);
}

// A part of a text cut at seams (CutAtSeams).
struct TextSegment {
  const char16_t* start;
  uint32_t length;
};

// The node's children link back to it and to each other, the last one its
// last child.
inline void CheckChildLinks(const TreeNode* node) {
  const TreeNode* previous = nullptr;
  for (const TreeNode* child = node->FirstChild(); child; child = child->NextSibling()) {
    Check(child->Parent() == node);
    Check(child->PrevSibling() == previous);
    previous = child;
  }
  Check(node->LastChild() == previous);
}

// The tree's links agree, no node lies deeper than the builder's limit
// allows (text held in a text group one level more: the group stands in
// for one text node), and every end-tag node lies in the tree and carries
// its flag.
inline void CheckMarkupTree(const MarkupNode* root) {
  for (const TreeNode* walk = root; walk; walk = walk->Next()) {
    const MarkupNode* node = static_cast<const MarkupNode*>(walk);
    const MarkupNode* parent = static_cast<const MarkupNode*>(node->Parent());
    const bool grouped = parent && parent->Type() == NODE_TYPE_TEXT_GROUP;
    Check(node->Depth() <= LOAD_DEPTH_LIMIT + 2 + (grouped ? 1 : 0));
    CheckChildLinks(walk);
    if (const MarkupNode* end = node->GetEndTagNode(false)) {
      Check(root->IsAncestorOf(end));
      Check(end->CarriesEndTag());
    }
  }
}

class MarkupBalance {
 public:
  explicit MarkupBalance(XmlNsRegistry* registry) : registry_(registry), used_(DocMemoryBudget::Current()->Used()) {
    for (int32_t i = 0; i < registry->GetCount(); ++i) counts_.push_back(registry->GetEntry(i)->reference_count);
  }
  // Every namespace count and the budget's use are as they were.
  void CheckBack() const {
    for (size_t i = 0; i < counts_.size(); ++i)
      Check(registry_->GetEntry(static_cast<int32_t>(i))->reference_count == counts_[i]);
    Check(DocMemoryBudget::Current()->Used() == used_);
  }

 private:
  XmlNsRegistry* registry_;
  std::vector<int32_t> counts_;
  int32_t used_;
};

// An input of at least four bytes (flags, then the text SeamTestText reads)
// through body(text) in a fresh markup core; whatever the body made is to
// give every namespace count and the budget back.
template <class Body>
int RunMarkupInput(const uint8_t* data, size_t size, Body&& body) {
  if (size < 4) return 0;
  WithMarkupCore([&] {
    MarkupBalance balance(MarkupModule::ActiveRegistry());
    body(SeamTestText(data, size));
    balance.CheckBack();
  });
  return 0;
}

}  // namespace fuzz
