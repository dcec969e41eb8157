// A core with the console and the URL module running, for tests that go
// through the facade.
#pragma once

#include <gtest/gtest.h>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/url/service/url_module.h"

class UrlModuleFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    ASSERT_NE(UrlModule::Current(), nullptr);
    facade_ = UrlModule::Current()->Facade();
    ASSERT_NE(facade_, nullptr);
  }

  ConsoleModule console_;
  UrlModule urls_;
  UrlFacade* facade_ = nullptr;
};
