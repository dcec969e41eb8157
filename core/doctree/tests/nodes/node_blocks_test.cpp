#include "core/doctree/nodes/node_blocks.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/tests/doctree_fixture.h"

namespace {

using namespace doctree_test;

using NodeBlocksTest = DoctreeFixture;

TEST_F(NodeBlocksTest, PiecesLieInOrderAndABlockGoesWithItsLastPieceOnceItsMakerHas) {
  std::vector<char*> pieces;
  pieces.reserve(3000);
  const size_t before = CoreAllocator::BytesInUse();
  char* kept = nullptr;
  {
    NodeBlocks blocks;
    char* first = static_cast<char*>(NodeBlocks::Allocate(&blocks, 20));
    char* second = static_cast<char*>(NodeBlocks::Allocate(&blocks, 40));
    ASSERT_TRUE(first && second);
    // Rounded to 8 with the word before each.
    EXPECT_EQ(second - first, 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 8, 0u);
    EXPECT_TRUE(NodeBlocks::InBlock(first));
    void* large = NodeBlocks::Allocate(&blocks, NodeBlocks::MAX_PIECE_BYTES);
    void* alone = NodeBlocks::Allocate(nullptr, 8);
    ASSERT_TRUE(large && alone);
    EXPECT_FALSE(NodeBlocks::InBlock(large));
    EXPECT_FALSE(NodeBlocks::InBlock(alone));
    // Enough for several blocks.
    for (int i = 0; i < 3000; ++i) {
      pieces.push_back(static_cast<char*>(NodeBlocks::Allocate(&blocks, 40)));
      ASSERT_NE(pieces.back(), nullptr);
      std::memset(pieces.back(), i & 0xFF, 40);
    }
    NodeBlocks::Free(first);
#if defined(__SANITIZE_ADDRESS__)
    // The address checker sees a freed piece though its block lives on.
    EXPECT_TRUE(__asan_address_is_poisoned(first));
    EXPECT_FALSE(__asan_address_is_poisoned(second));
#endif
    NodeBlocks::Free(large);
    NodeBlocks::Free(alone);
    NodeBlocks::Free(nullptr);
    kept = second;
  }
  // The maker is gone: what is still in use stays usable.
  std::memset(kept, 1, 40);
  for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i][39], static_cast<char>(i & 0xFF));
  // Out of order: every other piece, the rest after.
  for (size_t i = 1; i < pieces.size(); i += 2) NodeBlocks::Free(pieces[i]);
  for (size_t i = 0; i < pieces.size(); i += 2) NodeBlocks::Free(pieces[i]);
  EXPECT_GT(CoreAllocator::BytesInUse(), before);
  NodeBlocks::Free(kept);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST_F(NodeBlocksTest, TextNodesInBlocksReadChargeAndChangeAsAnyOther) {
  const size_t before = CoreAllocator::BytesInUse();
  struct Row {
    std::u16string text;
    bool cdata;
    bool node_in_block;
    bool record_in_block;
  };
  const Row rows[] = {
      {u"a", false, true, true},
      {u"x]<&amp;", true, true, true},
      // Too long for a block piece, and too long for one record.
      {std::u16string(1500, u'm'), false, true, false},
      {std::u16string(40000, u'y'), false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.size());
    const auto length = static_cast<int32_t>(row.text.size());
    MarkupNode* plain =
        MarkupNode::CreateTextNode(nullptr, row.text.data(), length, false, row.cdata, false);
    ASSERT_NE(plain, nullptr);
    const int32_t charged = Used();
    NodeBlocks blocks;
    MarkupNode* made = MarkupNode::CreateTextNode(&blocks, nullptr, row.text.data(), length, false,
                                                  row.cdata, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Used(), 2 * charged);
    EXPECT_EQ(NodeBlocks::InBlock(made), row.node_in_block);
    if (made->IsText()) {
      EXPECT_EQ(NodeBlocks::InBlock(made->GetTextRecord()), row.record_in_block);
    }
    EXPECT_EQ(made->Type(), plain->Type());
    EXPECT_EQ(made->IsCDataSection(), row.cdata);
    EXPECT_EQ(made->GetTextLength(), plain->GetTextLength());
    if (made->IsText()) {
      EXPECT_EQ(std::u16string(made->GetTextData()), std::u16string(plain->GetTextData()));
    }
    MarkupNode::DeleteSubtree(plain);
    MarkupNode::DeleteSubtree(made);
  }
  NodeBlocks blocks;
  // A record in a block moves to another node and is freed there; more text
  // turns the node into a group whose first part takes the record.
  MarkupNode* replaced =
      MarkupNode::CreateTextNode(&blocks, nullptr, u"old", 3, false, false, false);
  MarkupNode* grown = MarkupNode::CreateTextNode(&blocks, nullptr, u"one", 3, false, false, false);
  ASSERT_TRUE(replaced && grown);
  ASSERT_EQ(replaced->ReplaceTextData(DocumentContext{nullptr, nullptr}, u"new text", 8, 0, 0, 3),
            STATUS_OK);
  EXPECT_EQ(std::u16string(replaced->GetTextData()), u"new text");
  ASSERT_EQ(grown->SetText(nullptr, u" two", 4, false, false, false), STATUS_OK);
  EXPECT_EQ(grown->Type(), NODE_TYPE_TEXT_GROUP);
  EXPECT_EQ(std::u16string(grown->FirstChildNode()->GetTextData()), u"one");
  EXPECT_EQ(grown->GetTextLength(), 7);
  MarkupNode::DeleteSubtree(replaced);
  MarkupNode::DeleteSubtree(grown);
  ExpectAllReturned();
  EXPECT_GT(CoreAllocator::BytesInUse(), before);  // the open block
}

TEST_F(NodeBlocksTest, ShortOfMemoryATextNodeInBlocksIsWholeOrNotMade) {
  // A record in the node's block, then one on its own.
  const std::u16string texts[] = {u"text", std::u16string(1500, u'l')};
  const size_t before = CoreAllocator::BytesInUse();
  uint64_t runs = SweepAllocationFailures([&] {
    {
      NodeBlocks blocks;
      for (const std::u16string& text : texts) {
        MarkupNode* node = MarkupNode::CreateTextNode(
            &blocks, nullptr, text.data(), static_cast<int32_t>(text.size()), false, false, false);
        if (!node) break;
        EXPECT_EQ(std::u16string_view(node->GetTextData()), text);
        MarkupNode::DeleteSubtree(node);
      }
    }
    ExpectAllReturned();
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  });
  // One block for both nodes and the short record, the long record alone.
  EXPECT_EQ(runs, 2u);
}

}  // namespace
