// LaidOutPageFixture: a test's page parsed, styled and laid out in a
// window 800 px wide, with DejaVu Sans at 16 px on 20 px lines and the
// block elements the page's own sheet names (the layout has no default
// sheet of its own).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/forms/association/form_disabled_rule.h"
#include "core/layout/testing/geometry_harness.h"

class LaidOutPageFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(modules_.Install(), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // As the composed core has it from its document support.
    disabled_rule_.Install(MarkupModule::Active());
    harness_ = std::make_unique<geometry_testing::GeometryHarness>();
    ASSERT_TRUE(harness_->IsUsable()) << "FreeType or DejaVu Sans is missing";
  }
  void TearDown() override {
    harness_.reset();
    disabled_rule_.Remove(MarkupModule::Active());
    CoreFixture::TearDown();
  }

  // The rules given follow the fixture's own.
  static std::string Page(const std::string& body, const std::string& rules = "") {
    return "<!DOCTYPE html><html><head><style>html,body,div,p,h1{display:block;margin:0;"
           "padding:0;border:0}body{font-family:\"DejaVu Sans\";font-size:16px;"
           "line-height:20px}" +
           rules + "</style></head><body>" + body + "</body></html>";
  }

  void LoadBody(const std::string& body, const std::string& rules = "") {
    ASSERT_TRUE(harness_->Load(Page(body, rules), 800)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  }

  MarkupNode* Element(const std::string& id) {
    MarkupNode* element = harness_->ElementById(id);
    EXPECT_NE(element, nullptr) << id;
    return element;
  }
  MarkupNode* Root() { return static_cast<MarkupNode*>(harness_->Document()->Root()); }

  geometry_testing::GeometryModules modules_;
  FormDisabledRule disabled_rule_;
  std::unique_ptr<geometry_testing::GeometryHarness> harness_;
};
