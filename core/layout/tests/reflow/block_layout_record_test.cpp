// The block's layout record and its chain of size reports: made once,
// freed with the record, told oldest first, and whole when memory runs
// out.
#include "core/layout/reflow/block_layout_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/layout/tests/reflow/reflow_fixture.h"

namespace layout_test {
namespace {

// Points at the running test's own list, so boxes can log without knowing the fixture. It is null
// outside SetUp and TearDown, and a box may report only in between.
std::vector<std::string>* g_reports = nullptr;

// Its two flags stand in for real size changes, and each report is logged as the name plus " w"
// and " h" for what it was told, so c with both flags set gives "c w h".
class ReportingBox : public BlockBox {
 public:
  using BlockBox::BlockBox;
  bool HasWidthChanged() const noexcept override { return width_changed; }
  bool HasHeightChanged() const noexcept override { return height_changed; }
  void ReportSizeChange(LayoutContext*, bool width, bool height) noexcept override {
    g_reports->push_back(name + (width ? " w" : "") + (height ? " h" : ""));
  }
  std::string name;
  bool width_changed = false;
  bool height_changed = false;
};

class BlockLayoutRecordTest : public ReflowFixture {
 protected:
  void SetUp() override {
    ReflowFixture::SetUp();
    g_reports = &reports_;
  }
  void TearDown() override {
    g_reports = nullptr;
    ReflowFixture::TearDown();
  }
  std::vector<std::string> reports_;
};

TEST_F(BlockLayoutRecordTest, TheRecordIsMadeOnceAndCarriesTheFixedHeightAndOffset) {
  BlockBox* box = Make<BlockBox>(nullptr, 0, 0, 10, 10);
  EXPECT_EQ(box->GetRecordOffset(), 0);
  // With no record yet, this call leaves no trace: the record made next starts with flags 0.
  box->SetRecordFixedHeight(true);
  BlockLayoutRecord* record = box->GetLayoutRecord(nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(box->GetLayoutRecord(nullptr), record);
  EXPECT_EQ(record->GetElement(), box->GetElement());
  EXPECT_EQ(record->flags, 0u);
  box->SetRecordFixedHeight(true);
  EXPECT_EQ(record->flags, BlockLayoutRecord::FIXED_HEIGHT);
  box->SetRecordFixedHeight(false);
  EXPECT_EQ(record->flags, 0u);
  record->offset = 12;
  EXPECT_EQ(box->GetRecordOffset(), 12);
  box->ReleaseLayoutRecord();
  // GetBlockRecord only looks, whereas GetLayoutRecord(nullptr) would make a new record here.
  EXPECT_EQ(box->GetBlockRecord(), nullptr);
}

TEST_F(BlockLayoutRecordTest, TheChainIsToldInPushOrderAndFreedWithTheRecord) {
  ReportingBox* a = Make<ReportingBox>(nullptr, 0, 0, 10, 10);
  ReportingBox* b = Make<ReportingBox>(nullptr, 0, 0, 10, 10);
  ReportingBox* c = Make<ReportingBox>(nullptr, 0, 0, 10, 10);
  a->name = "a";
  b->name = "b";
  c->name = "c";
  a->width_changed = true;
  c->width_changed = c->height_changed = true;
  BlockLayoutRecord* record = a->GetLayoutRecord(nullptr);
  ASSERT_NE(record, nullptr);
  // The chain hangs on a's record but may name other boxes. The casts give the list one element
  // type.
  for (BlockBox* box :
       {static_cast<BlockBox*>(a), static_cast<BlockBox*>(b), static_cast<BlockBox*>(c)}) {
    ASSERT_TRUE(ChangeChain::Push(&record->changes, box, 1));
  }
  ChangeChain::Flush(&record->changes, nullptr);
  EXPECT_EQ(record->changes, nullptr);
  // b is told too, though neither of its sizes changed, so its entry is the bare name.
  EXPECT_EQ(reports_, (std::vector<std::string>{"a w", "b", "c w h"}));

  // A chain left standing goes with the record (the leak check sees it).
  ASSERT_TRUE(ChangeChain::Push(&record->changes, b, 1));
  ASSERT_TRUE(ChangeChain::Push(&record->changes, c, 1));
  a->ReleaseLayoutRecord();
  // Still the three entries from the flush: releasing the record frees the waiting nodes without
  // telling their boxes.
  EXPECT_EQ(reports_.size(), 3u);
}

TEST_F(BlockLayoutRecordTest, RunningOutOfMemoryLeavesTheChainAsItWas) {
  ReportingBox* box = Make<ReportingBox>(nullptr, 0, 0, 10, 10);
  box->name = "box";
  const uint64_t runs = SweepAllocationFailures([&] {
    // Drops any record left standing, so that each run has to allocate its own.
    box->ReleaseLayoutRecord();
    BlockLayoutRecord* record = box->GetLayoutRecord(nullptr);
    if (!record) return;
    int pushed = 0;
    for (int i = 0; i < 3; ++i) {
      // A failed push does not end the loop. If only the second of three fails, pushed is 2 and
      // the chain must hold exactly two nodes.
      if (ChangeChain::Push(&record->changes, box, i)) ++pushed;
    }
    int count = 0;
    for (ChangeNode* node = record->changes; node; node = node->next) ++count;
    EXPECT_EQ(count, pushed);
    box->ReleaseLayoutRecord();
  });
  EXPECT_GE(runs, 1u);
}

}  // namespace
}  // namespace layout_test
