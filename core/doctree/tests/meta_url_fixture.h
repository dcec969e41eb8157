// A core with the console, URL and markup modules, for parses whose URLs
// resolve; and the check that a tree's links agree.
#pragma once

#include <gtest/gtest.h>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/markup_module.h"
#include "core/doctree/tree_node.h"
#include "core/url/url_module.h"

namespace tree_builder_test {

class MarkupUrlFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }

  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
};

// Each child's parent link and each parent's last-child link agree.
inline void ExpectTreeLinksAgree(TreeNode* root) {
  for (TreeNode* walk = root; walk; walk = walk->Next()) {
    TreeNode* last = nullptr;
    for (TreeNode* child = walk->FirstChild(); child; child = child->NextSibling()) {
      EXPECT_EQ(child->Parent(), walk);
      last = child;
    }
    EXPECT_EQ(walk->LastChild(), last);
  }
}

}  // namespace tree_builder_test
