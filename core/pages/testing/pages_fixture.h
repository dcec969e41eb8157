// A core on a manual clock with the console, the URL service, the markup
// module and the preferences running, for the documents' tests.
#pragma once

#include <gtest/gtest.h>

#include "core/base/console/console_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/forms/association/form_disabled_rule.h"
#include "core/pages/testing/allocator_balance.h"
#include "core/pages/testing/page_doubles.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_prefs_running.h"

// AllocatorBalance must stay the first base: bases are built in order and destroyed in reverse, so
// its byte check runs after the modules held here and CoreFixture are gone.
class PagesFixture : protected AllocatorBalance, public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    // A derived fixture's modules go in after the three above and before InitModules, which starts
    // them all together.
    ASSERT_EQ(InstallMore(), STATUS_OK);
    CoreStartupInfo info = prefs_.Install();
    ASSERT_EQ(RecoveryFrame::Run([&] { g_core.InitModules(info); }), STATUS_OK);
    // As the composed core has it from its document support.
    disabled_rule_.Install(MarkupModule::Current());
    facade_ = UrlModule::Current()->Facade();
    budget_ = DocMemoryBudget::Current();
    ASSERT_NE(budget_, nullptr);
    // The starting levels are read once the modules run, so what their start took is not charged
    // to the test.
    used_at_start_ = budget_->Used();
    main_registrations_ = g_core.MainRouter()->RegistrationCount();
  }
  void TearDown() override {
    // The budget is null when SetUp stopped early, and there are no starting levels to compare
    // with then.
    if (budget_) {
      EXPECT_EQ(budget_->Used(), used_at_start_);
      // Fewer registrations than at the start are accepted: from 5, ending with 4 passes and 6
      // fails.
      EXPECT_LE(g_core.MainRouter()->RegistrationCount(), main_registrations_)
          << "a registration outlived its page";
    }
    // The rule is removed while the markup module is still there, before CoreFixture takes the
    // core down.
    disabled_rule_.Remove(MarkupModule::Current());
    CoreFixture::TearDown();
    prefs_.RemoveFolder();
  }
  // Modules a test needs beside these, installed before the core starts.
  virtual Status InstallMore() { return STATUS_OK; }
  // A failed assertion returns from this helper only; the calling test goes on unless it checks
  // for fatal failures itself.
  void SetPref(int32_t group_id, const char* section, const char* key, int32_t value) {
    PrefGroup* group = CurrentPrefGroup(group_id);
    ASSERT_NE(group, nullptr);
    int32_t index = group->FindInt(section, key);
    ASSERT_GE(index, 0) << key;
    ASSERT_EQ(group->WriteInt(index, value), STATUS_OK) << key;
  }
  UrlHandle Url(const char* name) {
    UrlHandle url;
    // A failure is reported without stopping the test, and the handle is returned all the same.
    EXPECT_EQ(facade_->GetUrlNarrow(&url, name), STATUS_OK) << name;
    return url;
  }

  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  FormDisabledRule disabled_rule_;
  UrlPrefsRunning prefs_;
  UrlFacade* facade_ = nullptr;
  DocMemoryBudget* budget_ = nullptr;
  int32_t used_at_start_ = 0;
  int main_registrations_ = 0;
};
