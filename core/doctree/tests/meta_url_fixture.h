// A core with the console, URL and markup modules, for parses whose URLs
// resolve.
#pragma once

#include <gtest/gtest.h>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/url/service/url_module.h"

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

}  // namespace tree_builder_test
