// DOM event types by name and by number, the window's types, and the
// event targets objects make through their holders.
#include "core/doctree/events/dom_event_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/events/dom_event_target.h"

namespace {

// Checks the event type table by name, by number, by flag word and by what belongs to the window,
// then the target an object gets through its holder. The table tests call plain functions and need
// no setup. The target tests run on a started core and share g_holder, which FindHolder reads and
// TearDown clears. A target can be had only once g_holder points at a holder and FindHolder is
// registered, in that test's own body.
std::u16string Wide(const char* text) {
  std::u16string out;
  for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return out;
}

TEST(DomEventTypesTest, NamesFindTheirTypeWithoutRegardToCase) {
  struct Row {
    const char16_t* name;
    int32_t type;
  };
  // The unknown names are near misses: click cut short, lengthened, given an "on" prefix, or
  // holding one letter outside ASCII at the same length of five. The two alphabet names are 33 and
  // 32 characters long.
  const Row rows[] = {
      {u"DOMContentLoaded", 44},
      {u"domcontentloaded", 44},
      {u"svgload", 54},
      {u"dblclick", 29},
      {u"load", 19},
      {u"CLICK", 7},
      {u"Click", 7},
      {u"repeatEvent", 63},
      {u"", DOM_EVENT_UNKNOWN},
      {u"on", DOM_EVENT_UNKNOWN},
      {u"mouse-down", DOM_EVENT_UNKNOWN},
      {u"DOMNodeInserted2", DOM_EVENT_UNKNOWN},
      {u"onclick", DOM_EVENT_UNKNOWN},
      {u"clic", DOM_EVENT_UNKNOWN},
      {u"clicks", DOM_EVENT_UNKNOWN},
      {u"cl\u00efck", DOM_EVENT_UNKNOWN},
      {u"abcdefghijklmnopqrstuvwxyzabcdefg", DOM_EVENT_UNKNOWN},
      {u"abcdefghijklmnopqrstuvwxyzabcdef", DOM_EVENT_UNKNOWN},
  };
  for (const Row& row : rows) {
    // The namespace makes no difference to the lookup: null and the XML events namespace must give
    // the same type for each row.
    EXPECT_EQ(DomEventTypeFromName(nullptr, row.name), row.type);
    EXPECT_EQ(DomEventTypeFromName(u"http://www.w3.org/2001/xml-events", row.name), row.type);
  }
  EXPECT_EQ(DomEventTypeFromName(nullptr, nullptr), DOM_EVENT_UNKNOWN);
}

TEST(DomEventTypesTest, EveryNamedTypeIsFoundAgainByItsNameInCapitals) {
  for (int32_t type = 0; type < DOM_EVENT_TYPE_COUNT; ++type) {
    const char* name = DomEventTypeName(type);
    ASSERT_NE(name, nullptr) << type;
    // Types 14 and 15 have an empty name, not a null one. They cannot make the round trip, because
    // an empty name is looked up as unknown.
    if (type == 14 || type == 15) {
      EXPECT_STREQ(name, "") << type;
      continue;
    }
    std::string upper = name;
    // Only a to z are shifted, by hand, so the result does not depend on the locale.
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    EXPECT_EQ(DomEventTypeFromName(nullptr, Wide(upper.c_str()).c_str()), type) << name;
  }
  // 63 has a name and 64 has none. Numbers without a name, negative ones included, give null and
  // no flags instead of reading past the table.
  for (const int32_t type : {64, DOM_EVENT_NAMED, DOM_EVENT_UNKNOWN, -1}) {
    EXPECT_EQ(DomEventTypeName(type), nullptr) << type;
    EXPECT_EQ(DomEventTypeFlags(type), 0u) << type;
  }
  EXPECT_STREQ(DomEventTypeName(63), "repeatEvent");
}

TEST(DomEventTypesTest, FlagsSayWhatBubblesIsCancelledAndHasHandlers) {
  struct Row {
    const char16_t* name;
    uint32_t flags;
  };
  // One row of each flag word.
  const Row rows[] = {
      {u"DOMNodeRemovedFromDocument", 0x00},
      {u"DOMAttrModified", 0x01},
      {u"DOMActivate", 0x03},
      {u"readystatechange", 0x04},
      {u"error", 0x05},
      {u"received", 0x06},
      {u"mousewheel", 0x07},
      {u"moved", 0x09},
      {u"blur", 0x24},
      {u"mousemove", 0x25},
      {u"keyup", 0x27},
      {u"unload", 0x34},
      {u"formchange", 0x44},
      {u"input", 0x45},
      {u"reset", 0x47},
  };
  for (const Row& row : rows)
    EXPECT_EQ(DomEventTypeFlags(DomEventTypeFromName(nullptr, row.name)), row.flags);
  // Type 14 has no name to look up, so its flags are asked for by number.
  EXPECT_EQ(DomEventTypeFlags(14), DOM_EVENT_BUBBLES | DOM_EVENT_CANCELABLE);
  EXPECT_EQ(DomEventTypeFlags(7), DOM_EVENT_BUBBLES | DOM_EVENT_CANCELABLE | DOM_EVENT_HAS_ON_NAME |
                                      DOM_EVENT_ELEMENT_HANDLER);
}

TEST(DomEventTypesTest, SevenTypesGoToTheWindow) {
  int32_t count = 0;
  // Each true adds one. The range takes in -1 and the unknown type as well, so a sum of seven
  // together with the seven names below leaves no other window type in it.
  for (int32_t type = -1; type <= DOM_EVENT_UNKNOWN; ++type) count += DomIsWindowEventType(type);
  EXPECT_EQ(count, 7);
  for (const char16_t* name :
       {u"resize", u"scroll", u"load", u"unload", u"focus", u"blur", u"DOMContentLoaded"})
    EXPECT_TRUE(DomIsWindowEventType(DomEventTypeFromName(nullptr, name)));
  // 45 is the number right after DOMContentLoaded, which is 44.
  EXPECT_FALSE(DomIsWindowEventType(45));
  EXPECT_FALSE(DomIsWindowEventType(2));
  EXPECT_FALSE(DomIsWindowEventType(DOM_EVENT_NAMED));
}

// Objects stand for themselves by address; only the first has a holder.
struct Holder : DomEventTargetHolder {
  DomHost* GetOwner() override { return owner; }
  DomHost* owner = nullptr;
};
// The finder is a plain function with no context argument, so the holder it should find has to be
// reachable from a global.
Holder* g_holder = nullptr;
// Compares addresses only and never looks into the object. Without a holder, or for another
// object, it answers null.
DomEventTargetHolder* FindHolder(DomHost* object) {
  return g_holder && object == g_holder->owner ? g_holder : nullptr;
}

class DomEventTargetTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
  }
  // The holder was a local of the test body and is already destroyed here, so the finder and the
  // pointer to it are both cleared before the base fixture tears down.
  void TearDown() override {
    SetDomEventHolderFinder(nullptr);
    g_holder = nullptr;
    CoreFixture::TearDown();
  }
};

TEST_F(DomEventTargetTest, AnObjectMakesItsTargetOnceAndOthersHaveNone) {
  int element = 0;
  int other = 0;
  auto* as_element = reinterpret_cast<DomHost*>(&element);
  auto* as_other = reinterpret_cast<DomHost*>(&other);
  DomEventTarget* target = nullptr;
  // No DOM yet: nothing can have listeners.
  EXPECT_EQ(GetDomEventTarget(&target, as_element), STATUS_ERROR);
  EXPECT_EQ(target, nullptr);
  {
    Holder holder;
    holder.owner = as_element;
    g_holder = &holder;
    SetDomEventHolderFinder(&FindHolder);
    ASSERT_EQ(GetDomEventTarget(&target, as_element), STATUS_OK);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Owner(), as_element);
    EXPECT_TRUE(target->Listeners()->IsEmpty());
    DomEventTarget* again = nullptr;
    // The next allocation is set to fail. A second request must still succeed, which shows that
    // the target comes from the holder and is not made again.
    CoreAllocator::FailNthAllocation(1);
    EXPECT_EQ(GetDomEventTarget(&again, as_element), STATUS_OK);
    // Whether the failure was met is read before the injection is reset, and checked after it.
    const bool allocated = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    EXPECT_FALSE(allocated);
    EXPECT_EQ(again, target);
    DomEventTarget* none = nullptr;
    EXPECT_EQ(GetDomEventTarget(&none, as_other), STATUS_ERROR);
    EXPECT_EQ(none, nullptr);
  }
  // Out of memory leaves the holder without a target and the out value
  // unwritten.
  Holder holder;
  // A fresh holder is needed: one that has its target already is answered without allocating, so
  // the failure would not be met.
  holder.owner = as_element;
  g_holder = &holder;
  // A non-null marker, so that a failed call writing null to the out value would be noticed too.
  DomEventTarget* kept = reinterpret_cast<DomEventTarget*>(&other);
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(GetDomEventTarget(&kept, as_element), STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(kept, reinterpret_cast<DomEventTarget*>(&other));
  EXPECT_EQ(holder.GetTarget(), nullptr);
}

}  // namespace
