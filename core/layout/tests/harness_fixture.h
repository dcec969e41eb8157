// A running core with the geometry harness's modules and one harness over
// it, for tests that lay pages out without asking chromium.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/base/testing/core_fixture.h"
#include "core/layout/testing/geometry_harness.h"

namespace layout_test {

class HarnessFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(modules_.Install(), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    harness_ = std::make_unique<geometry_testing::GeometryHarness>();
    ASSERT_TRUE(harness_->IsUsable()) << "FreeType or DejaVu Sans is missing";
  }
  void TearDown() override {
    harness_.reset();
    CoreFixture::TearDown();
  }

  geometry_testing::GeometryModules modules_;
  std::unique_ptr<geometry_testing::GeometryHarness> harness_;
};

}  // namespace layout_test
