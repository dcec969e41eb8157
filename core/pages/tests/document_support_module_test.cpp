// The document-support module holds the core's image feeders: from its
// Init to its Destroy the tree's records reach them, and a feeder still
// filed when it goes is deleted without its image reading from it again.
#include "core/pages/loading/document_support_module.h"

#include <gtest/gtest.h>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_module.h"
#include "core/modules/module_slots.h"
#include "core/pages/testing/pages_fixture.h"

namespace {

class DocumentSupportModuleTest : public PagesFixture {
 protected:
  Status InstallMore() override {
    RETURN_IF_ERROR(g_core.InstallModule(MODULE_SLOT_IMAGES, &images_));
    return g_core.InstallModule(DocumentSupportModule::SLOT, &support_);
  }

  ImageModule images_;
  DocumentSupportModule support_;
};

TEST_F(DocumentSupportModuleTest, TheCoresFeedersStandFromInitToDestroy) {
  UrlImageFeederTable* feeders = support_.Feeders();
  ASSERT_NE(feeders, nullptr);
  EXPECT_EQ(DocumentSupportModule::CoreFeeders(), feeders);
  EXPECT_EQ(GetInlineImageFeeds(), feeders);

  // A feeder its owners never let go of goes with the module; the image a
  // handle still holds no longer names it.
  UrlHandle url = Url("http://pages.test/left.gif");
  UrlImageFeeder* left = feeders->Create(url);
  ASSERT_NE(left, nullptr);
  feeders->IncRef(left);
  ImageHandle image = feeders->GetImage(left);
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_EQ(image.Rep()->Provider(), left);
  support_.Destroy();
  EXPECT_EQ(support_.Feeders(), nullptr);
  EXPECT_EQ(DocumentSupportModule::CoreFeeders(), nullptr);
  EXPECT_EQ(GetInlineImageFeeds(), nullptr);
  EXPECT_EQ(image.Rep()->Provider(), nullptr);
}

TEST_F(DocumentSupportModuleTest, AnInitThatRunsOutOfMemoryLeavesNoFeeders) {
  support_.Destroy();
  const uint64_t runs = SweepAllocationFailures([&] {
    const Status status = RecoveryFrame::Run([&] { support_.Init(CoreStartupInfo()); });
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(support_.Feeders(), nullptr);
      EXPECT_EQ(GetInlineImageFeeds(), nullptr);
      return;
    }
    EXPECT_EQ(GetInlineImageFeeds(), support_.Feeders());
    support_.Destroy();
  });
  EXPECT_GT(runs, 0u);
}

}  // namespace
