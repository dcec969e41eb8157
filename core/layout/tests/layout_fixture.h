// A core with the markup module for box tests: elements made here are
// freed after the test, and the document budget is read against where it
// stood before.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace layout_test {

class LayoutFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    ASSERT_NE(DocMemoryBudget::Current(), nullptr);
  }
  void TearDown() override {
    for (MarkupNode* root : roots_) MarkupNode::DeleteSubtree(root);
    roots_.clear();
    CoreFixture::TearDown();
  }

  // An HTML element of the type; under parent when one is given.
  MarkupNode* Element(int32_t type, MarkupNode* parent = nullptr) {
    MarkupNode* node = MarkupNode::Create();
    EXPECT_NE(node, nullptr);
    node->SetType(type);
    node->SetNamespaceIndex(XML_NS_INDEX_HTML);
    if (parent) {
      node->AppendTo(parent);
    } else {
      roots_.push_back(node);
    }
    return node;
  }
  int32_t Used() const { return DocMemoryBudget::Current()->Used(); }

  MarkupModule module_;
  std::vector<MarkupNode*> roots_;
};

// The same with the shipped English texts loaded, for boxes that show the
// program's own strings.
class TextsLayoutFixture : public LayoutFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &language_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    std::ifstream in(NIMBO_SOURCE_DIR "/data/english.lng", std::ios::binary);
    const std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
  }

  LanguageModule language_;
};

}  // namespace layout_test
