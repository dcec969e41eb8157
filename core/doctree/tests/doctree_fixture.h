// A core with the markup module (and, in DoctreeUrlFixture, the console and
// URL modules the pages a document generates need), and the namespace counts
// and budget as they were before the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/service/url_module.h"

namespace doctree_test {

// Each child's parent link and each parent's last-child link agree, all
// through the tree.
inline void ExpectLinksAgree(TreeNode* root) {
  for (TreeNode* walk = root; walk; walk = walk->Next()) {
    TreeNode* last = nullptr;
    for (TreeNode* child = walk->FirstChild(); child; child = child->NextSibling()) {
      EXPECT_EQ(child->Parent(), walk);
      last = child;
    }
    EXPECT_EQ(walk->LastChild(), last);
  }
}

class DoctreeFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    InstallModulesBelow();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    registry_ = XmlNsRegistry::Current();
    ASSERT_NE(registry_, nullptr);
    ASSERT_NE(DocMemoryBudget::Current(), nullptr);
    used_before_ = DocMemoryBudget::Current()->Used();
    counts_before_ = Counts();
  }

  // Modules a test needs beside the markup module, installed before it.
  virtual void InstallModulesBelow() {}

  std::vector<int32_t> Counts() const {
    std::vector<int32_t> counts;
    for (int32_t i = 0; i < registry_->GetCount(); ++i)
      counts.push_back(registry_->GetEntry(i)->reference_count);
    return counts;
  }
  int32_t RefCount(int32_t index) const { return registry_->GetEntry(index)->reference_count; }
  int32_t Used() const { return DocMemoryBudget::Current()->Used() - used_before_; }
  // Counts of the entries that existed before, and the budget, are back.
  // Allocates nothing, for allocation sweeps.
  void ExpectAllReturned() {
    for (size_t i = 0; i < counts_before_.size(); ++i) {
      EXPECT_EQ(RefCount(static_cast<int32_t>(i)), counts_before_[i]) << "namespace " << i;
    }
    EXPECT_EQ(Used(), 0);
  }

  MarkupNode* Element(int32_t type, int32_t namespace_index) {
    // Null only under an allocation sweep.
    MarkupNode* node = MarkupNode::Create();
    if (!node) return nullptr;
    node->SetType(type);
    node->SetNamespaceIndex(namespace_index);
    return node;
  }

  MarkupModule module_;
  XmlNsRegistry* registry_ = nullptr;
  int32_t used_before_ = 0;
  std::vector<int32_t> counts_before_;
};

// With the console and URL modules, for the pages a document generates.
class DoctreeUrlFixture : public DoctreeFixture {
 protected:
  void InstallModulesBelow() override {
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
  }
  ConsoleModule console_;
  UrlModule urls_;
};

}  // namespace doctree_test
