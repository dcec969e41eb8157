#include "core/base/memory/text_array_guard.h"

#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"

namespace {

uni_char* Text() {
  auto* text = static_cast<uni_char*>(CoreAlloc(8 * sizeof(uni_char)));
  text[0] = 0;
  return text;
}

// A raise frees what the guard holds; the normal path leaves the texts to
// the caller, and a full record refuses more.
TEST(TextArrayGuardTest, FreesItsTextsOnlyWhenARaisePasses) {
  const size_t before = CoreAllocator::BytesInUse();
  TextArrayRecord raised;
  const Status status = RecoveryFrame::Run([&] {
    TextArrayGuard guard(&raised);
    raised.Add(Text());
    raised.Add(Text());
    RaiseNoMemory();
  });
  EXPECT_EQ(status, STATUS_NO_MEMORY);
  EXPECT_EQ(raised.count, 0);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);

  TextArrayRecord kept;
  {
    TextArrayGuard guard(&kept);
    for (int32_t i = 0; i < TextArrayRecord::CAPACITY; ++i) ASSERT_TRUE(kept.Add(Text()));
    uni_char* extra = Text();
    EXPECT_FALSE(kept.Add(extra));
    CoreFree(extra);
    guard.Pop();
  }
  EXPECT_EQ(kept.count, TextArrayRecord::CAPACITY);
  EXPECT_GT(CoreAllocator::BytesInUse(), before);
  kept.FreeTexts();
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
