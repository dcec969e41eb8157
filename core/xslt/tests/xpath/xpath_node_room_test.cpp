// The memory compiled expressions' nodes share: nodes of an open room come
// from a few blocks, aligned and apart; the room outlives its owner while a
// node lives; nodes made with no room open are core allocations of their
// own; a block that cannot be had answers null and leaves the room usable.
#include "core/xslt/xpath/xpath_node_room.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/xslt/xpath/xpath_evaluation.h"
#include "core/xslt/xpath/xpath_expr.h"

namespace {

struct Made {
  unsigned char* memory;
  size_t bytes;
  unsigned char mark;
};

TEST(XPathNodeRoomTest, NodesOfAnOpenRoomShareBlocksAlignedAndApart) {
  const size_t in_use = CoreAllocator::BytesInUse();
  XPathNodeRoom* room = XPathNodeRoom::Create();
  ASSERT_NE(room, nullptr);
  // Node-like sizes, and one larger than any block, which gets its own.
  const size_t sizes[] = {1, 16, 24, 40, 72, 100, 160, 300};
  std::vector<Made> made;
  made.reserve(300);
  // Texts and held memory of odd sizes between the nodes.
  std::vector<Made> held;
  std::vector<std::pair<const uni_char*, size_t>> texts;
  held.reserve(30);
  texts.reserve(30);
  const uni_char letters[] = u"abcdefghijklmnopqrstuvwxyz";
  const uint64_t allocations = CoreAllocator::AllocationCount();
  {
    XPathNodeRoom::Open open(room);
    for (int round = 0; round < 30; ++round) {
      for (size_t bytes : sizes) {
        auto* memory = static_cast<unsigned char*>(XPathNodeRoom::AllocateNode(bytes));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u) << bytes;
        const auto mark = static_cast<unsigned char>(made.size());
        std::memset(memory, mark, bytes);
        made.push_back({memory, bytes, mark});
        if (bytes == 24) {
          const size_t length = static_cast<size_t>(round) % 9;
          const uni_char* copy = room->CopyText(letters + round % 5, length);
          ASSERT_NE(copy, nullptr);
          texts.emplace_back(copy, length);
          const size_t odd = static_cast<size_t>(round) * 7 + 1;
          auto* memory = static_cast<unsigned char*>(room->Hold(odd));
          ASSERT_NE(memory, nullptr);
          EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 8, 0u) << odd;
          std::memset(memory, 0xAA, odd);
          held.push_back({memory, odd, 0xAA});
        }
      }
      if (round == 10) {
        auto* memory = static_cast<unsigned char*>(XPathNodeRoom::AllocateNode(20000));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
        std::memset(memory, 0xEE, 20000);
        made.push_back({memory, 20000, 0xEE});
      }
    }
  }
  // Every node still holds what was written into it: none overlaps another,
  // nor a text or held memory.
  for (const Made& node : made)
    for (size_t i = 0; i < node.bytes; ++i) ASSERT_EQ(node.memory[i], node.mark);
  for (const Made& memory : held)
    for (size_t i = 0; i < memory.bytes; ++i) ASSERT_EQ(memory.memory[i], memory.mark);
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto& [copy, length] = texts[i];
    EXPECT_TRUE(std::u16string_view(copy) == std::u16string_view(letters + i % 5, length)) << i;
  }
  // The room tells its own memory, to its blocks' last bytes, from any other.
  for (const Made& node : made) EXPECT_TRUE(room->Holds(node.memory + node.bytes - 1));
  const uni_char* copied = room->CopyText(u"name", 4);
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(room->Holds(copied));
  const uni_char outside[] = u"name";
  EXPECT_FALSE(room->Holds(outside));
  EXPECT_FALSE(room->Holds(made.data()));
  EXPECT_EQ(room->LiveNodes(), made.size());
  // The blocks besides the first are the only core allocations.
  EXPECT_EQ(CoreAllocator::AllocationCount() - allocations, room->BlockCount() - 1u);
  EXPECT_LE(room->BlockCount(), 8u);
  for (const Made& node : made) XPathNodeRoom::FreeNode(node.memory);
  EXPECT_EQ(room->LiveNodes(), 0u);
  room->Release();
  made = std::vector<Made>();
  held = std::vector<Made>();
  texts = std::vector<std::pair<const uni_char*, size_t>>();
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

TEST(XPathNodeRoomTest, ARoomLastsUntilItsLastNodeAndScopesNest) {
  const size_t in_use = CoreAllocator::BytesInUse();
  XPathNodeRoom* outer = XPathNodeRoom::Create();
  XPathNodeRoom* inner = XPathNodeRoom::Create();
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  void* before = nullptr;
  void* in_inner = nullptr;
  void* after = nullptr;
  {
    XPathNodeRoom::Open open(outer);
    before = XPathNodeRoom::AllocateNode(64);
    {
      XPathNodeRoom::Open nested(inner);
      in_inner = XPathNodeRoom::AllocateNode(64);
    }
    after = XPathNodeRoom::AllocateNode(64);
  }
  EXPECT_EQ(outer->LiveNodes(), 2u);
  EXPECT_EQ(inner->LiveNodes(), 1u);
  // With no room open, each node is a core allocation of its own.
  const uint64_t allocations = CoreAllocator::AllocationCount();
  void* alone = XPathNodeRoom::AllocateNode(64);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(alone) % 16, 0u);
  std::memset(alone, 4, 64);
  EXPECT_EQ(CoreAllocator::AllocationCount() - allocations, 1u);
  XPathNodeRoom::FreeNode(alone);
  XPathNodeRoom::FreeNode(nullptr);
  // Let go by their owners, the rooms stay for the nodes still in them.
  const size_t held = CoreAllocator::BytesInUse();
  outer->Release();
  inner->Release();
  EXPECT_EQ(CoreAllocator::BytesInUse(), held);
  std::memset(before, 1, 64);
  XPathNodeRoom::FreeNode(before);
  XPathNodeRoom::FreeNode(in_inner);
  EXPECT_LT(CoreAllocator::BytesInUse(), held);
  std::memset(after, 2, 64);
  XPathNodeRoom::FreeNode(after);
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

TEST(XPathNodeRoomTest, ABlockThatCannotBeHadAnswersNull) {
  const size_t in_use = CoreAllocator::BytesInUse();
  XPathNodeRoom* room = XPathNodeRoom::Create();
  ASSERT_NE(room, nullptr);
  {
    XPathNodeRoom::Open open(room);
    // Larger than the first block's room: a block of its own is needed.
    CoreAllocator::FailNthAllocation(1);
    EXPECT_EQ(XPathNodeRoom::AllocateNode(4000), nullptr);
    CoreAllocator::FailNthAllocation(0);
    EXPECT_EQ(room->LiveNodes(), 0u);
    // Sizes near the limit, whose block size would wrap.
    for (const size_t huge : {SIZE_MAX - 8, SIZE_MAX - 40, SIZE_MAX - 64}) {
      EXPECT_EQ(XPathNodeRoom::AllocateNode(huge), nullptr) << huge;
      EXPECT_EQ(room->Hold(huge), nullptr) << huge;
    }
    EXPECT_EQ(room->LiveNodes(), 0u);
    void* node = XPathNodeRoom::AllocateNode(4000);
    ASSERT_NE(node, nullptr);
    std::memset(node, 3, 4000);
    XPathNodeRoom::FreeNode(node);
  }
  room->Release();
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(XPathNodeRoom::Create(), nullptr);
  CoreAllocator::FailNthAllocation(0);
}

// Past the first, an expression's evaluations are the heap's: not its own
// room's, nor the one a caller has open.
TEST(XPathNodeRoomTest, LaterEvaluationsStayOutOfAnOpenRoom) {
  const size_t in_use = CoreAllocator::BytesInUse();
  XPathExpr* expr = nullptr;
  ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, u"1", nullptr), STATUS_OK);
  XPathNodeRoom* other = XPathNodeRoom::Create();
  ASSERT_NE(other, nullptr);
  XPathEvaluation* made[3] = {};
  {
    XPathNodeRoom::Open open(other);
    for (XPathEvaluation*& evaluation : made)
      ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
  }
  EXPECT_EQ(other->LiveNodes(), 0u);
  for (XPathEvaluation* evaluation : made) XPathEvaluation::Free(evaluation);
  other->Release();
  expr->DecRef();
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

// Test nodes: one plain, one larger class deriving from it, one of the
// ordinary kind.
struct PlainNode {
  XPATH_PLAIN_NODE_ROOM_OPERATORS(PlainNode)
  virtual ~PlainNode() = default;
  int64_t word = 0;
};
struct GrownNode : PlainNode {
  int64_t more[2] = {};
};
struct OtherNode {
  XPATH_NODE_ROOM_OPERATORS
  int64_t word = 0;
};

// Only nodes of a plain class, made in the room, leave it plain; a class
// grown from a plain one is not, and once too many other nodes were counted
// the room never claims it again.
TEST(XPathNodeRoomTest, ARoomTellsWhetherOnlyPlainNodesAreLeft) {
  const size_t in_use = CoreAllocator::BytesInUse();
  XPathNodeRoom* room = XPathNodeRoom::Create();
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(room->OnlyPlainNodes());
  auto* alone = new (std::nothrow) GrownNode;
  ASSERT_NE(alone, nullptr);
  {
    XPathNodeRoom::Open open(room);
    auto* plain = new (std::nothrow) PlainNode;
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(room->OnlyPlainNodes());
    PlainNode* grown = new (std::nothrow) GrownNode;
    ASSERT_NE(grown, nullptr);
    EXPECT_FALSE(room->OnlyPlainNodes());
    delete grown;
    EXPECT_TRUE(room->OnlyPlainNodes());
    std::vector<OtherNode*> others;
    for (int i = 0; i < 300; ++i) {
      others.push_back(new (std::nothrow) OtherNode);
      ASSERT_NE(others.back(), nullptr);
    }
    for (OtherNode* other : others) delete other;
    EXPECT_FALSE(room->OnlyPlainNodes());
    EXPECT_EQ(room->LiveNodes(), 1u);
    delete plain;
  }
  // A node made with no room open is the core's, whatever its class.
  delete alone;
  room->Release();
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

// An expression let go frees all it held, whether its nodes went with the
// room unvisited or each through its destructor: merged attribute values,
// literals, processing-instruction targets, wrappers made for a run.
TEST(XPathNodeRoomTest, AnExpressionLetGoLeavesNothingBehindWhetherItsNodesArePlainOrNot) {
  const char16_t* const texts[] = {
      u"//*[position() mod 2 = 0]",
      u"ancestor-or-self::node()[2]/preceding-sibling::*[last()]",
      u"count(//a) + sum(//b) div 2",
      u"//a[@href = 'x'][@name]",
      u"//a[. = 'x']",
      u"//processing-instruction('t')",
      u"'a literal of more than a few characters' = //b",
      u"concat(name(/*), '-', 'b', 'c', substring('de', 2))",
      u"id('x y z') | id(//a)",
      u"string-length(normalize-space(translate(' a ', 'a', 'b'))) and not(lang('en'))",
  };
  for (const char16_t* text : texts) {
    for (const bool evaluated : {false, true}) {
      const size_t in_use = CoreAllocator::BytesInUse();
      XPathExpr* expr = nullptr;
      ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, text, nullptr), STATUS_OK);
      if (evaluated) {
        // With no context node the run fails, after the wrappers it asks
        // for are made.
        XPathEvaluation* evaluation = nullptr;
        ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
        evaluation->SetRequestedType(XPATH_TYPE_NODE_SNAPSHOT | XPATH_TYPE_DOCUMENT_ORDER);
        uint32_t type = 0;
        (void)evaluation->GetResultType(&type);
        XPathEvaluation::Free(evaluation);
      }
      expr->DecRef();
      EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
    }
  }
}

// A compile makes many nodes but few allocations: the nodes come from the
// expression's room. The last row alone makes over sixty nodes.
TEST(XPathNodeRoomTest, CompilingTakesTheNodesFromTheExpressionsRoom) {
  const size_t in_use = CoreAllocator::BytesInUse();
  const char16_t* const texts[] = {
      u"//a[@href]",
      u"//a | //b",
      u"1 + 2 * 3 - position() div last() mod 4 > -5 and true() or not(false())",
      u"position() = 1 or position() = 2 or position() = 3 or position() = 4 or position() = 5 or "
      u"position() = 6 or position() = 7 or position() = 8 or position() = 9 or position() = 10 or "
      u"position() = 11 or position() = 12 or position() = 13 or position() = 14 or position() = "
      u"15",
  };
  for (const char16_t* text : texts) {
    const uint64_t allocations = CoreAllocator::AllocationCount();
    XPathExpr* expr = nullptr;
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, text, nullptr), STATUS_OK);
    // The expression, its text, its room's blocks and the names it copies.
    EXPECT_LE(CoreAllocator::AllocationCount() - allocations, 8u);
    expr->DecRef();
  }
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

}  // namespace
