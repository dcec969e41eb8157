// Load and error events of elements: marked as had, kept while the
// element's events are held, sent otherwise; and the value text a token's
// attribute hands over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/scripts/script_queue.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"

namespace document_test {
namespace {

// Fires load, error and click events at bare img elements with a page double that records what is
// sent, then reads the private marks left on the element. A last test hands token attributes to
// TakeTokenAttributeValue and checks whether the text comes back taken, copied or replaced by the
// default. Each test frees its own elements and strings, since TearDown checks for leftovers
// before the base fixture goes down.
class LoadEventsTest : public doctree_test::DoctreeFixture {
 protected:
  void TearDown() override {
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
};

constexpr int32_t EVENT_TYPE_CLICK = 7;

TEST_F(LoadEventsTest, LoadAndErrorAreMarkedAndHeldWhileTheElementsEventsAre) {
  struct Row {
    int32_t origin;
    int32_t type;
    bool sent;
    bool raised;
    int32_t owes;  // the private mark of a held event, or 0
  } rows[] = {
      {0, EVENT_TYPE_LOAD, true, true, 0},
      {0, EVENT_TYPE_ERROR, true, true, 0},
      {NODE_ORIGIN_DEFERRED_EVENTS, EVENT_TYPE_LOAD, false, true, ATTR_PRIVATE_OWES_LOAD},
      {NODE_ORIGIN_DEFERRED_EVENTS, EVENT_TYPE_ERROR, false, true, ATTR_PRIVATE_OWES_ERROR},
      // Other events are neither marked nor held.
      {NODE_ORIGIN_DEFERRED_EVENTS, EVENT_TYPE_CLICK, true, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    PageHost page;
    MarkupNode* img = Element(HTML_ELEMENT_IMG, XML_NS_INDEX_HTML);
    ASSERT_NE(img, nullptr);
    img->SetOrigin(row.origin);
    EXPECT_EQ(img->FireLoadEvent(row.type, &page), STATUS_OK);
    EXPECT_EQ(page.events, row.sent ? std::vector<int32_t>{row.type} : std::vector<int32_t>{});
    EXPECT_EQ(img->HasAttribute(ATTR_PRIVATE_EVENT_RAISED, ATTR_GROUP_MARKUP, true), row.raised);
    // Both marks are looked up in each row, so a held load that left the error mark would show; a
    // row with 0 expects neither.
    for (int32_t owes : {ATTR_PRIVATE_OWES_LOAD, ATTR_PRIVATE_OWES_ERROR})
      EXPECT_EQ(img->HasAttribute(owes, ATTR_GROUP_MARKUP, true), owes == row.owes) << owes;
    MarkupNode::DeleteSubtree(img);
  }
}

TEST_F(LoadEventsTest, AMarkThatCannotBeStoredFailsTheEvent) {
  for (int32_t origin : {0, NODE_ORIGIN_DEFERRED_EVENTS}) {
    SCOPED_TRACE(origin);
    PageHost page;
    // Room is reserved before the sweep and clear() keeps it, so recording the one event need not
    // grow the vector in there.
    page.events.reserve(4);
    const uint64_t failures = SweepAllocationFailures([&] {
      page.events.clear();
      MarkupNode* img = Element(HTML_ELEMENT_IMG, XML_NS_INDEX_HTML);
      // The element itself may be the failing allocation, which leaves no event to check.
      if (!img) return;
      img->SetOrigin(origin);
      const Status status = img->FireLoadEvent(EVENT_TYPE_LOAD, &page);
      // The mark comes before the sending: when it cannot be stored, the page must not have heard
      // of the event.
      if (CoreAllocator::InjectedFailureHit()) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        EXPECT_TRUE(page.events.empty());
      } else {
        EXPECT_EQ(status, STATUS_OK);
      }
      MarkupNode::DeleteSubtree(img);
    });
    EXPECT_GT(failures, 0u);
  }
}

TEST_F(LoadEventsTest, ATokenValueIsTakenCopiedToItsLengthOrDefaulted) {
  static const uni_char kDefault[] = u"default";
  uni_char* owned = UniStrDup(u"owned");
  ASSERT_NE(owned, nullptr);
  TokenAttribute taken;
  taken.value = owned;
  taken.value_length = 5;
  // With true the token's own pointer is handed over and cleared in the token, so the caller frees
  // it.
  EXPECT_EQ(TakeTokenAttributeValue(&taken, true, kDefault), owned);
  EXPECT_EQ(taken.value, nullptr);
  CoreFree(owned);

  // The source goes on past the value: the copy ends at its length.
  TokenAttribute copied;
  copied.value = u"abc def";
  copied.value_length = 3;
  const uni_char* copy = TakeTokenAttributeValue(&copied, false, kDefault);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), u"abc");
  EXPECT_NE(copied.value, nullptr);
  CoreFree(const_cast<uni_char*>(copy));

  TokenAttribute empty;
  empty.value = u"x";
  // The value points to text but no length was set, so the default's own pointer comes back, not a
  // copy to free.
  EXPECT_EQ(TakeTokenAttributeValue(&empty, true, kDefault), kDefault);
  EXPECT_EQ(TakeTokenAttributeValue(&empty, false, nullptr), nullptr);
  EXPECT_NE(empty.value, nullptr);

  CoreAllocator::FailNthAllocation(1);
  // A failed copy answers null and not the default.
  EXPECT_EQ(TakeTokenAttributeValue(&copied, false, kDefault), nullptr);
  CoreAllocator::FailNthAllocation(0);
}

}  // namespace
}  // namespace document_test
