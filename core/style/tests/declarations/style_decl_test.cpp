/*
 * Builds declaration lists through the append operations and checks what the declarations answer,
 * what they own and what they cost in the memory budget. AppendEveryKind supplies a list with ten
 * declarations covering kinds 0 to 8, which several tests query, copy or write out as text.
 * Appending and copying report lack of memory by raising, so they run inside RecoveryFrame::Run,
 * which turns that into a status. The tests hold a list by reference and release it at the end,
 * and the fixture then expects the budget back at its starting level.
 */
#include "core/style/declarations/style_decl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/style/declarations/accounted_memory.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"

namespace {

class StyleDeclTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
    // Read after InitCore, so only memory the test itself takes is compared in TearDown.
    start_ = Used();
  }
  void TearDown() override {
    EXPECT_EQ(Used(), start_) << "counted memory left over";
    CoreFixture::TearDown();
  }
  static int32_t Used() { return g_core.MemoryBudget()->Used(); }

  int32_t start_ = 0;
};

// One list with a declaration of every kind, built by the append
// operations; the texts are the caller's.
void AppendEveryKind(StyleDeclList* list) {
  // 0x8000 | 19 is 32787, too big for int16_t, so braces would reject it without the cast. It is
  // stored as -32749.
  static const int16_t entries[] = {5, static_cast<int16_t>(0x8000 | 19)};
  static const uni_char text[] = u"http://example.com/a";
  StyleArrayItem items[3] = {};
  items[0].type = CSS_VALUE_PX;
  items[0].number = 2;
  items[1].type = CSS_VALUE_STRING;
  items[1].text = const_cast<uni_char*>(u"quoted");
  items[2].type = CSS_VALUE_IDENT;
  items[2].integer = 12;
  const uint32_t units[4] = {CSS_VALUE_PX, CSS_VALUE_EMS, CSS_VALUE_PX, 12};
  const float numbers[4] = {1, 2, 3, 0};
  list->AppendKeyword(33, 49, false, false);
  list->AppendShortList(54, entries, 2, true, false);
  list->AppendLong(35, -4, false, true);
  list->AppendString(31, text, static_cast<int32_t>(UniStrLen(text)), false, false, STYLE_STRING_URL, true);
  // Room for three letters and the terminator. The buffer is not freed here because the append
  // below takes it over.
  uni_char* taken = static_cast<uni_char*>(CoreAlloc(4 * sizeof(uni_char)));
  // Raising leaves the function at once, so callers must run it inside a RecoveryFrame.
  // Declarations appended before that point stay in the list.
  if (!taken) RaiseNoMemory();
  std::memcpy(taken, u"abc", 4 * sizeof(uni_char));
  list->AppendStringTaken(8, taken, false, false, STYLE_STRING_QUOTED, false);
  list->AppendNumber(14, 1.5f, CSS_VALUE_EMS, false, false);
  list->AppendNumberPair(10, 1, 2, CSS_VALUE_CM, CSS_VALUE_CM, false, false);
  list->AppendArray(31, items, 3, false, false);
  list->AppendFourNumbers(4, units, numbers, false, false);
  list->AppendColorKeyword(12, 0x1000005, false, false);
}

TEST_F(StyleDeclTest, EveryKindAnswersEveryQuery) {
  StyleDeclList* list = StyleDeclList::Create();
  ASSERT_NE(list, nullptr);
  // The test's own reference. The Release at the end drops it, and the list frees itself with its
  // declarations.
  list->AddRef();
  ASSERT_EQ(RecoveryFrame::Run([&] { AppendEveryKind(list); }), STATUS_OK);
  // One row for each appended declaration, in order. A query that does not fit the kind gets a
  // default: null, 0, or 256 as the unit. The pair of kind 5, for example, has unit 262 at 0 and 1
  // but 256 at 9, where it holds nothing.
  struct Expected {
    int32_t kind;
    bool string, short_list, items;
    int32_t code, value, count;
    float number0;
    int32_t unit0, unit1, unit9;
  } expected[] = {
      {0, false, false, false, 49, 0, 0, 0, 256, 256, 256},
      {1, false, true, false, 0, 0, 2, 0, 256, 256, 256},
      {2, false, false, false, 0, -4, 0, 0, 256, 256, 256},
      {3, true, false, false, 0, 0, 0, 0, 256, 256, 256},
      {3, true, false, false, 0, 0, 0, 0, 256, 256, 256},
      {4, false, false, false, 0, 0, 0, 1.5f, 259, 259, 259},
      {5, false, false, false, 0, 0, 0, 1, 262, 262, 256},
      {6, false, false, true, 0, 0, 3, 2, 261, 2050, 256},
      {7, false, false, false, 0, 0, 0, 1, 261, 259, 256},
      {8, false, false, false, 0, 0x1000005, 0, 0, 256, 256, 256},
  };
  int i = 0;
  for (StyleDecl* d = list->FirstDecl(); d; d = d->NextDecl(), ++i) {
    SCOPED_TRACE(i);
    // Stops the test before a surplus declaration could read past the ten rows of the table.
    ASSERT_LT(i, 10);
    const Expected& e = expected[i];
    EXPECT_EQ(d->GetKind(), e.kind);
    EXPECT_EQ(d->ReservedZero(), 0);
    EXPECT_EQ(d->ReservedMinusOne(), -1);
    EXPECT_EQ(d->GetString() != nullptr, e.string);
    EXPECT_EQ(d->GetShortList() != nullptr, e.short_list);
    EXPECT_EQ(d->GetItems() != nullptr, e.items);
    EXPECT_EQ(d->GetCode(), e.code);
    EXPECT_EQ(d->GetValue(), e.value);
    EXPECT_EQ(d->GetCount(), e.count);
    EXPECT_EQ(d->GetNumber(0), e.number0);
    // Kind 4 holds a single number and ignores the index, so -1 and 9 still give 1.5. The other
    // kinds check the index and answer 0.
    EXPECT_EQ(d->GetNumber(-1), e.kind == 4 ? 1.5f : 0);
    EXPECT_EQ(d->GetNumber(9), e.kind == 4 ? 1.5f : 0);
    EXPECT_EQ(d->GetUnit(0), e.unit0);
    EXPECT_EQ(d->GetUnit(1), e.unit1);
    EXPECT_EQ(d->GetUnit(9), e.unit9);
    EXPECT_EQ(d->GetUnit(-1), e.kind == 4 ? 259 : 256);
  }
  EXPECT_EQ(i, 10);
  // Flags as appended; the property id is the low byte.
  StyleDecl* d = list->FirstDecl()->NextDecl();
  // The second declaration was appended with true, false and the third with false, true, which
  // tells the important argument from the origin argument.
  EXPECT_TRUE(d->IsImportant());
  EXPECT_FALSE(d->IsOrigin());
  EXPECT_EQ(d->PropertyId(), 54);
  EXPECT_TRUE(d->NextDecl()->IsOrigin());
  EXPECT_FALSE(d->NextDecl()->IsImportant());
  // The array's items and the string's word.
  const StyleDecl* array = list->LastDecl()->PreviousDecl()->PreviousDecl();
  // Counted from the end, the colour is last, the four numbers come before it and the array is
  // third. Item 1 is the string among its three items.
  EXPECT_TRUE(UniStrEquals(array->GetItems()[1].text, u"quoted"));
  EXPECT_EQ(array->GetNumber(2), 12);  // a keyword item's id as a number
  EXPECT_EQ(array->GetNumber(1), 0);   // a text item has no number
  // The fourth declaration is the URL string. The cast is valid because its kind was checked as 3
  // in the loop above.
  const StyleStringDecl* url = static_cast<const StyleStringDecl*>(list->FirstDecl()->NextDecl()->NextDecl()->NextDecl());
  EXPECT_EQ(url->StringKind(), STYLE_STRING_URL);
  EXPECT_TRUE(url->IsNoDocument());
  EXPECT_FALSE(url->IsExternal());
  list->Release();
}

TEST_F(StyleDeclTest, EveryObjectAndValueIsCountedUntilFreed) {
  StyleDeclList* list = StyleDeclList::Create();
  ASSERT_NE(list, nullptr);
  list->AddRef();
  const int32_t empty = Used();
  // Even an empty list is charged to the budget, with exactly the size of its object.
  EXPECT_EQ(empty - start_, static_cast<int32_t>(sizeof(StyleDeclList)));
  ASSERT_EQ(RecoveryFrame::Run([&] { list->AppendNumber(14, 1, CSS_VALUE_PX, false, false); }), STATUS_OK);
  EXPECT_EQ(Used() - empty, static_cast<int32_t>(sizeof(StyleNumberDecl)));
  ASSERT_EQ(RecoveryFrame::Run([&] { list->AppendString(31, u"abcd", 4, false, false, 0, false); }), STATUS_OK);
  // The 10 bytes are the string's own copy: four letters and a terminator, five units of two
  // bytes.
  EXPECT_EQ(Used() - empty, static_cast<int32_t>(sizeof(StyleNumberDecl) + sizeof(StyleStringDecl) + 10));
  StyleDeclList* copy = nullptr;
  ASSERT_EQ(RecoveryFrame::Run([&] { copy = list->CreateCopy(); }), STATUS_OK);
  // A copy starts without references, so someone has to take one before Release can free it.
  EXPECT_EQ(copy->References(), 0);
  // The copy shares nothing: both declarations and the 10 bytes are counted twice, plus one more
  // list object.
  EXPECT_EQ(Used() - empty, 2 * static_cast<int32_t>(sizeof(StyleNumberDecl) + sizeof(StyleStringDecl) + 10) +
                                static_cast<int32_t>(sizeof(StyleDeclList)));
  copy->AddRef();
  // The count goes from one to zero here, which must free the copy; otherwise TearDown finds its
  // memory still counted.
  copy->Release();
  list->Release();
}

TEST_F(StyleDeclTest, ListsAndArraysStopAt1023Entries) {
  std::vector<int16_t> entries(1500, 7);
  std::vector<StyleArrayItem> items(1500);
  for (StyleArrayItem& item : items) {
    item.type = CSS_VALUE_STRING;
    item.text = const_cast<uni_char*>(u"x");
  }
  // 1500 entries are offered and the surplus is cut off without an error.
  StyleShortListDecl* list = StyleShortListDecl::Create(54, entries.data(), 1500);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), STYLE_DECL_MAX_ENTRIES);
  // The declaration was never put in a list, so the test deletes it directly.
  delete list;
  StyleArrayDecl* array = StyleArrayDecl::Create(31, items.data(), 1500, true);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->GetCount(), STYLE_DECL_MAX_ENTRIES);
  EXPECT_TRUE(array->OwnsStrings());
  // Index 1022 is the last of the 1023 items kept. With the last argument true the array copies
  // the texts, so even this one must differ from the caller's pointer.
  EXPECT_NE(array->GetItems()[1022].text, items[1022].text);
  delete array;
}

TEST_F(StyleDeclTest, TakenItemsAndExternalStringsStayTheCallers) {
  // The array will free these items itself, so they have to come from the accounted allocator and
  // not from the stack.
  StyleArrayItem* items = static_cast<StyleArrayItem*>(AllocAccounted(2 * sizeof(StyleArrayItem)));
  ASSERT_NE(items, nullptr);
  static uni_char name[] = u"menu";
  items[0].type = CSS_VALUE_HASH;
  items[0].text = name;
  items[1].type = CSS_VALUE_PX;
  items[1].number = 4;
  StyleArrayDecl* array = StyleArrayDecl::Create(121, items, 2, false);
  ASSERT_NE(array, nullptr);
  EXPECT_FALSE(array->OwnsStrings());
  // With false the array is taken over as it is, not copied.
  EXPECT_EQ(array->GetItems(), items);
  delete array;  // frees the array it took, not the text
  EXPECT_TRUE(UniStrEquals(name, u"menu"));

  StyleStringDecl* string = new (std::nothrow) StyleStringDecl(31, STYLE_STRING_QUOTED, false, true);
  ASSERT_NE(string, nullptr);
  // Only the pointer is kept, so name has to outlive this use.
  string->UseExternalString(name);
  EXPECT_TRUE(string->IsExternal());
  EXPECT_EQ(string->GetString(), name);
  // Setting a string of its own makes it owned.
  ASSERT_EQ(string->SetString(u"abc", 3), STATUS_OK);
  EXPECT_FALSE(string->IsExternal());
  EXPECT_NE(string->GetString(), name);
  // A null text clears the string whatever length comes with it, and counts as success.
  ASSERT_EQ(string->SetString(nullptr, 5), STATUS_OK);
  EXPECT_EQ(string->GetString(), nullptr);
  delete string;
}

TEST_F(StyleDeclTest, AppendsThatRunOutOfMemoryLeaveTheListAsItWas) {
  StyleDeclList* list = StyleDeclList::Create();
  ASSERT_NE(list, nullptr);
  list->AddRef();
  // One declaration exists before the baseline is taken. The clean-up below starts behind it, so
  // it must survive the failing runs.
  ASSERT_EQ(RecoveryFrame::Run([&] { list->AppendKeyword(33, 49, false, false); }), STATUS_OK);
  const int32_t before = Used();
  const uint64_t failures = SweepAllocationFailures([&] {
    const Status status = RecoveryFrame::Run([&] { AppendEveryKind(list); });
    // After a success the new declarations simply stay, and the final Release frees them with the
    // list.
    if (status.IsOk()) return;
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    // What was appended before the failure is whole; drop it.
    for (StyleDecl* d = list->FirstDecl()->NextDecl(); d;) {
      // The successor is read first because d is gone after the delete. Deleting must also unlink
      // the declaration, since the next run walks this same list again.
      StyleDecl* next = d->NextDecl();
      // Other kinds pass with a literal. A string declaration must not be in the list with its
      // text missing.
      EXPECT_NE(d->GetKind() == STYLE_DECL_STRING ? d->GetString() : u"", nullptr);
      delete d;
      d = next;
    }
    EXPECT_EQ(Used(), before);
  });
  // Ten declarations are appended, some with texts or arrays of their own, so a sweep with ten
  // failures or fewer would not have reached all of them.
  EXPECT_GT(failures, 10u);
  list->Release();
}

TEST_F(StyleDeclTest, ACopyThatRunsOutOfMemoryFreesWhatItMade) {
  StyleDeclList* list = StyleDeclList::Create();
  ASSERT_NE(list, nullptr);
  list->AddRef();
  ASSERT_EQ(RecoveryFrame::Run([&] { AppendEveryKind(list); }), STATUS_OK);
  const int32_t before = Used();
  const uint64_t failures = SweepAllocationFailures([&] {
    StyleDeclList* copy = nullptr;
    const Status status = RecoveryFrame::Run([&] { copy = list->CreateCopy(); });
    if (status.IsOk()) {
      EXPECT_EQ(copy->Count(), list->Count());
      // The copy has no references yet, so it is deleted directly. In the failing case the raise
      // comes before the assignment and copy is still null.
      delete copy;
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
    EXPECT_EQ(Used(), before);
  });
  EXPECT_GT(failures, 10u);
  list->Release();
}

TEST_F(StyleDeclTest, ItemTextAnswersAFailedWrite) {
  StyleDeclList* list = StyleDeclList::Create();
  ASSERT_NE(list, nullptr);
  list->AddRef();
  ASSERT_EQ(RecoveryFrame::Run([&] { AppendEveryKind(list); }), STATUS_OK);
  uint64_t failed = 0;
  SweepAllocationFailures([&] {
    for (int32_t i = 0; i < 10; ++i) {
      // The longest property name plus its terminator, so the name needs no allocation and only
      // the value's buffer can run out.
      uni_char name[CSS_PROPERTY_NAME_LONGEST + 1];
      TextBuffer value;
      bool important = false;
      // GetItemText returns its failure as a status and does not raise, so no recovery frame is
      // needed. The loop goes on with the next item after a failure.
      const Status status = list->GetItemText(i, name, &value, &important);
      if (!status.IsOk()) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        ++failed;
      }
    }
  });
  // Without at least one failed write the sweep would have proved nothing.
  EXPECT_GT(failed, 0u);
  list->Release();
}

}  // namespace
