// List boxes: the two index spaces through groups, insertion and removal
// rules, typeahead on the manual clock, the "List Widget" actions, pointer
// selection in both modes, scrolling and the ticker, painting only the
// visible rows, and out of memory while adding.
#include "core/widgets/list/list_widget.h"

#include <gtest/gtest.h>

#include <array>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/tests/list_fixture.h"
#include "core/widgets/tests/skin_fixture.h"

namespace widgets_test {
namespace {

using namespace list_action;

int32_t g_modifiers = 0;
int32_t HeldModifiers() { return g_modifiers; }

class ListWidgetTest : public ListFixture {
 protected:
  void TearDown() override {
    // The list goes while the text source and painters it was made with still stand; the base
    // class removes them next.
    list_.reset();
    ListFixture::TearDown();
  }
  // A list of rows visible rows (plus the frame of 2 at each side).
  void Make(bool multiple, std::initializer_list<const char16_t*> texts, int32_t rows = 5) {
    // Replaces the list of an earlier call, so table tests can call Make once per case. A failed
    // ASSERT here leaves Make, not the test that called it.
    ASSERT_EQ(ListWidget::Create(&list_, multiple), STATUS_OK);
    list_->SetDocumentView(&view_);
    list_->SetListener(&log_, true);
    list_->SetFont(&face_, 12, false, 4, 0, 0);
    // Five rows give 5 * 15 + 4 = 79, a height the painting tests repeat as a number.
    list_->SetRect(PixelRect{0, 0, 120, rows * ROW + 4}, false);
    for (const char16_t* text : texts) ASSERT_EQ(list_->AddItem(text), STATUS_OK);
  }
  bool Act(int32_t id, int32_t data = 0, int32_t modifiers = 0) {
    InputCommand action(id, data, modifiers);
    return list_->HandleInputAction(&action);
  }
  void Type(char16_t c) { (void)Act(KEY_PRESSED, c); }
  // A press and release on the row's middle.
  void Click(int32_t option) {
    // Option 1 of an unscrolled list is pressed at y = 2 + 15 + 7 = 24. Options are counted as
    // rows here, so the point is right only for lists without group headers.
    const WidgetPoint at{10, 2 + option * ROW + ROW / 2 - list_->GetScrollValue()};
    list_->OnPointerDown(at, 0, 1);
    list_->OnPointerUp(at, 0, 1);
  }
  int32_t Current() { return list_->GetModel()->GetCurrent(); }

  FontInfo face_;
  Own<ListWidget> list_;
  ListLog log_;
};

// An option index counts selectable entries alone, an item index counts headers and ends too. The
// test builds one list with nested groups and checks the mapping both ways, then again after an
// insertion and a group removal.
TEST(ListModelTest, OptionAndItemIndexesMapThroughGroups) {
  // [header, a, b, end, c, header, header, d, end, end, e]
  ListModel model;
  ASSERT_EQ(model.AddGroupEntry(true, u"G1"), STATUS_OK);
  ASSERT_EQ(model.AddItem(u"a", nullptr, -1), STATUS_OK);
  ASSERT_EQ(model.AddItem(u"b", nullptr, -1), STATUS_OK);
  ASSERT_EQ(model.AddGroupEntry(false, nullptr), STATUS_OK);
  ASSERT_EQ(model.AddItem(u"c", nullptr, -1), STATUS_OK);
  ASSERT_EQ(model.AddGroupEntry(true, u"G2"), STATUS_OK);
  ASSERT_EQ(model.AddGroupEntry(true, u"G3"), STATUS_OK);
  ASSERT_EQ(model.AddItem(u"d", nullptr, -1), STATUS_OK);
  ASSERT_EQ(model.AddGroupEntry(false, nullptr), STATUS_OK);
  ASSERT_EQ(model.AddGroupEntry(false, nullptr), STATUS_OK);
  ASSERT_EQ(model.AddItem(u"e", nullptr, -1), STATUS_OK);
  ASSERT_EQ(model.OptionCount(), 5);
  // c is option 2 but item 4, because the header at 0 and the end at 3 come before it.
  const struct {
    int32_t option, item;
    const char16_t* text;
  } cases[] = {{0, 1, u"a"}, {1, 2, u"b"}, {2, 4, u"c"}, {3, 7, u"d"}, {4, 10, u"e"}};
  for (const auto& c : cases) {
    EXPECT_EQ(model.OptionToItemIndex(c.option), c.item) << c.option;
    EXPECT_EQ(model.ItemToOptionIndex(c.item), c.option) << c.item;
    EXPECT_EQ(std::u16string(model.GetOption(c.option)->GetText()->GetText()), c.text);
  }
  EXPECT_EQ(model.OptionToItemIndex(5), model.ItemCount());
  // A group entry stands for the option after it.
  EXPECT_EQ(model.ItemToOptionIndex(5), 3);
  // Inserting before c moves every later group entry up by one.
  ASSERT_EQ(model.AddItem(u"x", nullptr, 2), STATUS_OK);
  // x lands at item 4, after the end of the first group, so it is outside that group. The entries
  // are now G1 a b end x c G2 G3 d end end e, with d, option 4, at item 8.
  EXPECT_EQ(model.OptionToItemIndex(2), 4);
  EXPECT_EQ(model.OptionToItemIndex(4), 8);
  EXPECT_TRUE(model.GetItem(6)->IsGroupHeader());
  // Removing the second group keeps its options in place.
  ASSERT_TRUE(model.RemoveGroup(1));
  // Only the header G2 and its end go: 12 items become 10 and the six options stay. d is still
  // directly behind a header, that of G3.
  EXPECT_EQ(model.OptionCount(), 6);
  EXPECT_EQ(model.ItemCount(), 10);
  EXPECT_EQ(std::u16string(model.GetOption(4)->GetText()->GetText()), u"d");
  EXPECT_TRUE(model.GetItem(model.OptionToItemIndex(4) - 1)->IsGroupHeader());
  EXPECT_FALSE(model.RemoveGroup(5));
}

// The slow walk is the reference: it counts rows and open groups entry by entry and expects
// ItemAtRow to give the same item and depth for each row.
TEST(ListModelTest, TheItemOnARowMatchesAWalkOverEveryItem) {
  // Nested groups, an empty group, ends back to back and options between.
  ListModel model;
  // The last header has no end, so the walk finishes with one group still open.
  const char* shape = "oHooHoEEoHEHHoEoEooHo";  // o option, H header, E end
  for (const char* p = shape; *p != 0; ++p) {
    const Status status = *p == 'o' ? model.AddItem(u"x", nullptr, -1) : model.AddGroupEntry(*p == 'H', u"g");
    ASSERT_EQ(status, STATUS_OK);
  }
  int32_t row = 0, depth = 0;
  for (int32_t item = 0; item <= model.ItemCount(); ++item) {
    const bool end = item < model.ItemCount() && model.GetItem(item)->IsGroupEnd();
    // An end closes a group but takes no row. With oHooHoEEo the o after both ends is item 8 on
    // row 6.
    if (end) {
      --depth;
      continue;
    }
    int32_t open = -1;
    EXPECT_EQ(model.ItemAtRow(row, &open), item) << row;
    EXPECT_EQ(open, item < model.ItemCount() ? depth : std::max(0, depth)) << row;
    // Raised after the checks: a header is reported at the depth outside its own group, its
    // options one deeper.
    if (item < model.ItemCount() && model.GetItem(item)->IsGroupHeader()) ++depth;
    ++row;
  }
  int32_t open = -1;
  EXPECT_EQ(model.ItemAtRow(row + 5, &open), model.ItemCount());
}

// The rows are a, G, b and c. The end of the group adds none, so four rows of 13 make 52.
TEST(ListModelTest, RowsAndOptionsAtOffsetsCountHeadersButNotEnds) {
  ListModel model;
  ASSERT_EQ(model.AddItem(u"a", nullptr, -1), STATUS_OK);
  ASSERT_EQ(model.AddGroupEntry(true, u"G"), STATUS_OK);
  ASSERT_EQ(model.AddItem(u"b", nullptr, -1), STATUS_OK);
  ASSERT_EQ(model.AddGroupEntry(false, nullptr), STATUS_OK);
  ASSERT_EQ(model.AddItem(u"c", nullptr, -1), STATUS_OK);
  // Without a view the rows have no height: nothing is under any point.
  EXPECT_EQ(model.OptionAt(0), -1);
  FakeTextOwner owner;
  RecordingTextView view;
  owner.view = &view;
  model.SetTextOwner(&owner);
  model.MeasureAll(nullptr);
  ASSERT_EQ(model.GetItemHeight(), 13);
  EXPECT_EQ(model.RowCount(), 4);
  EXPECT_EQ(model.TotalHeight(), 52);
  // Offset 13 is the first pixel of the header row and gives no option; 26 starts b. Below the
  // last row the answer is clamped to the last option, above the first it is -1.
  const struct {
    int32_t y, option;
  } cases[] = {{0, 0}, {12, 0}, {13, -1}, {26, 1}, {39, 2}, {51, 2}, {400, 2}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(model.OptionAt(c.y), c.option) << c.y;
  // The argument is an option: option 2 is c, on row 3, hence 3 * 13 = 39.
  EXPECT_EQ(model.RowOffset(2), 39);
  // b is the widest entry: one character of 7 plus the indent of its group.
  EXPECT_EQ(model.MaxWidth(), 7 + ListModel::GROUP_INDENT);
}

// Within the timeout a repeated letter steps to the next option that begins with it: b takes Bar,
// bb takes Baz, bbb comes round to Bar. A different letter narrows the search, so ba stays on Bar.
// After a pause of 700 the second b begins a new search and lands on Bar.
TEST_F(ListWidgetTest, TypeaheadFollowsTheTimeoutAndRepeatedLetters) {
  struct Case {
    const char16_t* typed;
    double pause_ms;  // before each character after the first
    int32_t selected;
  } cases[] = {
      {u"b", 0, 0}, {u"bb", 100, 1}, {u"ba", 100, 0}, {u"bb", 700, 0}, {u"bbb", 100, 0},
      {u"f", 0, 2}, {u"x", 0, -1},   {u"BA", 599, 0},
  };
  for (const Case& c : cases) {
    Make(false, {u"Bar", u"Baz", u"Foo"});
    list_->Select(-1, false);
    // Lets the letters of the previous case run out, since the typed prefix outlives the list that
    // Make replaces.
    Tick(1000);
    for (const char16_t* p = c.typed; *p != 0; ++p) {
      if (p != c.typed) Tick(c.pause_ms);
      Type(*p);
    }
    EXPECT_EQ(list_->GetSelectedIndex(), c.selected) << std::string(c.typed, c.typed + 1) << " " << c.pause_ms;
  }
}

TEST_F(ListWidgetTest, TypingWithModifiersOrNamedKeysIsNotHandled) {
  Make(false, {u"Bar", u"Foo"});
  EXPECT_FALSE(Act(KEY_PRESSED, u'f', 1));
  EXPECT_FALSE(Act(KEY_PRESSED, 0xE029));
  EXPECT_TRUE(Act(KEY_PRESSED, u'f'));
  EXPECT_EQ(list_->GetSelectedIndex(), 1);
  // One change for three keys: the refused ones left the selection alone and told the listener
  // nothing.
  EXPECT_EQ(log_.Joined(), "change");
}

// A page is the five rows in view: down from 1 gives 6, up from 7 gives 2, and both stop at the
// ends of the list. A single step beyond an end is not handled, while an empty list still takes
// the page and select-all actions.
TEST_F(ListWidgetTest, KeyboardMovesInSingleChoice) {
  struct Case {
    int32_t items, rows, start, action;
    bool handled;
    int32_t current;
  } cases[] = {
      {3, 5, 1, PAGE_DOWN, true, 2},   {10, 5, 1, PAGE_DOWN, true, 6},   {10, 5, 3, PAGE_UP, true, 0},
      {10, 5, 7, PAGE_UP, true, 2},    {10, 5, 4, GO_TO_START, true, 0}, {10, 5, 4, GO_TO_END, true, 9},
      {10, 5, 4, NEXT_ITEM, true, 5},  {10, 5, 4, PREVIOUS_LINE, true, 3}, {3, 5, 2, NEXT_ITEM, false, 2},
      {3, 5, 0, PREVIOUS_ITEM, false, 0}, {0, 5, 0, PAGE_DOWN, true, 0}, {0, 5, 0, SELECT_ALL, true, 0},
  };
  for (const Case& c : cases) {
    const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"};
    Make(false, {}, c.rows);
    for (int32_t i = 0; i < c.items; ++i) ASSERT_EQ(list_->AddItem(names[i]), STATUS_OK);
    if (c.items > 0) list_->Select(c.start, true);
    EXPECT_EQ(Act(c.action), c.handled) << c.action << " from " << c.start;
    EXPECT_EQ(Current(), c.current) << c.action << " from " << c.start;
    if (c.items > 0) {
      EXPECT_EQ(list_->GetSelectedIndex(), c.current) << c.action;
    }
  }
}

// The last row cannot be left downwards, so the action scrolls by one row instead while there is
// more to show; at the bottom it is left unhandled.
TEST_F(ListWidgetTest, NextItemAtTheEndScrollsWhenScrolledUpElseIsNotHandled) {
  Make(false, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}, 3);
  ASSERT_TRUE(list_->IsScrollbarVisible());
  list_->Select(7, true);
  // Eight rows are 120 high and 45 show, so the bottom is at 75.
  const int32_t bottom = list_->GetScrollValue();
  ASSERT_GT(bottom, 0);
  EXPECT_FALSE(Act(NEXT_ITEM));
  list_->GetScrollbar()->SetValue(0, false, true, false);
  EXPECT_TRUE(Act(NEXT_ITEM));
  EXPECT_EQ(list_->GetScrollValue(), ROW);
  EXPECT_EQ(Current(), 7);
}

TEST_F(ListWidgetTest, TheScrollbarSideFollowsTheLeftHandedPreference) {
  Make(false, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}, 3);
  ASSERT_TRUE(list_->IsScrollbarVisible());
  PixelRect bar;
  list_->GetScrollbar()->GetRect(&bar);
  EXPECT_EQ(bar.x, 120 - 2 - 16);
  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->WriteInt(DISPLAY_PREF_LEFT_HANDED_UI, 1), STATUS_OK);
  list_->GetScrollbar()->GetRect(&bar);
  EXPECT_EQ(bar.x, 2);
  // The rows then start right of it.
  PixelRect row;
  list_->GetItemContentRect(0, &row);
  EXPECT_EQ(row.x, 2 + 16 + 2);
  ASSERT_EQ(display->WriteInt(DISPLAY_PREF_LEFT_HANDED_UI, 0), STATUS_OK);
  list_->GetScrollbar()->GetRect(&bar);
  EXPECT_EQ(bar.x, 120 - 2 - 16);
}

// Scrolls by no more than needed. With 60 pixels in view, row 6 ends at 105, so the list scrolls
// to 45; row 1 begins at 15, above the view, so it scrolls back to 15. Row 2 is then in view
// already and nothing moves.
TEST_F(ListWidgetTest, SelectingScrollsTheCurrentRowIntoView) {
  Make(false, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"}, 4);
  list_->Select(6, true);
  EXPECT_EQ(list_->GetScrollValue(), 3 * ROW);
  list_->Select(1, true);
  EXPECT_EQ(list_->GetScrollValue(), ROW);
  list_->Select(2, true);
  EXPECT_EQ(list_->GetScrollValue(), ROW);
}

// Current follows b: an insertion before it takes the index from 1 to 2 and the removal back to 1.
TEST_F(ListWidgetTest, InsertionAndRemovalKeepCurrentOnTheSameOption) {
  Make(false, {u"a", u"b", u"c"});
  list_->Select(1, true);
  ASSERT_EQ(list_->AddItem(u"x", 0), STATUS_OK);
  EXPECT_EQ(Current(), 2);
  list_->RemoveItem(0);
  EXPECT_EQ(Current(), 1);
  // The last option removed while current: the one before it takes over.
  list_->Select(2, true);
  list_->RemoveItem(2);
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(list_->IsSelected(1));
  list_->RemoveItem(0);
  list_->RemoveItem(0);
  EXPECT_EQ(list_->GetSelectedIndex(), -1);
  EXPECT_EQ(list_->GetModel()->OptionCount(), 0);
}

TEST_F(ListWidgetTest, ADropdownModelSelectsItsFirstOptionAPlainListDoesNot) {
  ListModel dropdown;
  dropdown.SetSelectsFirstOption(true);
  ASSERT_EQ(dropdown.AddItem(u"a", nullptr, -1), STATUS_OK);
  ASSERT_EQ(dropdown.AddItem(u"b", nullptr, -1), STATUS_OK);
  EXPECT_EQ(dropdown.GetSelectedIndex(), 0);
  // Inserted at current, the new option takes the selection.
  ASSERT_EQ(dropdown.AddItem(u"z", nullptr, 0), STATUS_OK);
  EXPECT_TRUE(dropdown.GetOption(0)->IsSelected());
  EXPECT_FALSE(dropdown.GetOption(1)->IsSelected());
  Make(false, {u"a", u"b"});
  EXPECT_EQ(list_->GetSelectedIndex(), -1);
}

// The entries are header, apple, end, bread, so apple is option 0 and bread option 1 although they
// stand at items 1 and 3.
TEST_F(ListWidgetTest, GroupHeadersAreNeverSelected) {
  Make(false, {});
  ASSERT_EQ(list_->BeginGroup(u"Fruit"), STATUS_OK);
  ASSERT_EQ(list_->AddItem(u"apple"), STATUS_OK);
  ASSERT_EQ(list_->EndGroup(), STATUS_OK);
  // No group is open any more, so a second end is an error and, as the count of 4 below shows,
  // adds no entry.
  EXPECT_EQ(list_->EndGroup(), STATUS_ERROR);
  ASSERT_EQ(list_->AddItem(u"bread"), STATUS_OK);
  list_->Select(1, true);
  // Row 0 is the header.
  list_->OnPointerDown(WidgetPoint{10, 2 + ROW / 2}, 0, 1);
  list_->OnPointerUp(WidgetPoint{10, 2 + ROW / 2}, 0, 1);
  EXPECT_EQ(list_->GetSelectedIndex(), 1);
  ASSERT_EQ(list_->GetModel()->ItemCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    ListWidgetItem* item = list_->GetModel()->GetItem(i);
    if (item->IsGroupEntry()) {
      EXPECT_FALSE(item->IsSelected() || item->IsEnabled()) << i;
    }
  }
  list_->GetModel()->SelectAll(true);
  EXPECT_FALSE(list_->GetModel()->GetItem(0)->IsSelected());
  // Up from apple there is no enabled option: the header is skipped.
  list_->Select(0, true);
  EXPECT_FALSE(Act(PREVIOUS_ITEM));
}

// The listener hears the press, the release and then the change, which comes only if the release
// lands on an option other than the selected one.
TEST_F(ListWidgetTest, PointerInSingleChoiceSelectsAndReportsOnlyRealChanges) {
  Make(false, {u"a", u"b", u"c"});
  Click(1);
  EXPECT_EQ(list_->GetSelectedIndex(), 1);
  EXPECT_EQ(log_.Joined(), "down 1, up 1, change");
  log_.log.clear();
  Click(1);
  EXPECT_EQ(log_.Joined(), "down 1, up 1");
  log_.log.clear();
  // Dragged to another row before the release.
  list_->OnPointerDown(WidgetPoint{10, 2 + ROW / 2}, 0, 1);
  list_->OnPointerMove(WidgetPoint{10, 2 + 2 * ROW + 3});
  list_->OnPointerUp(WidgetPoint{10, 2 + 2 * ROW + 3}, 0, 1);
  EXPECT_EQ(list_->GetSelectedIndex(), 2);
  EXPECT_EQ(log_.Joined(), "down 0, up 2, change");
  // Other buttons do nothing; moves without a press do nothing.
  log_.log.clear();
  list_->OnPointerDown(WidgetPoint{10, 2}, 1, 1);
  list_->OnPointerMove(WidgetPoint{10, 2});
  EXPECT_EQ(list_->GetSelectedIndex(), 2);
  EXPECT_TRUE(log_.log.empty());
}

// Shift selects the range from the option clicked before it, here 1 to 4. Control flips the
// clicked option alone and leaves current at 4, so the check and uncheck actions that follow work
// on e and not on c.
TEST_F(ListWidgetTest, PointerInMultipleChoiceTogglesExtendsAndChecks) {
  ListWidget::SetPointerModifierQuery(&HeldModifiers);
  Make(true, {u"a", u"b", u"c", u"d", u"e"});
  list_->SetEnabled(3, false);
  g_modifiers = 0;
  Click(1);
  g_modifiers = ListWidget::MODIFIER_SHIFT;
  Click(4);
  g_modifiers = 0;
  // b..e but the disabled d.
  const bool after_range[] = {false, true, true, false, true};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(list_->IsSelected(i), after_range[i]) << i;
  g_modifiers = ListWidget::MODIFIER_CONTROL;
  Click(2);
  g_modifiers = 0;
  EXPECT_FALSE(list_->IsSelected(2));
  EXPECT_EQ(Current(), 4);
  EXPECT_FALSE(Act(CHECK_ITEM));  // e is checked already
  EXPECT_TRUE(Act(UNCHECK_ITEM));
  EXPECT_FALSE(list_->IsSelected(4));
  EXPECT_TRUE(Act(SELECT_ALL));
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(list_->IsSelected(i), i != 3) << i;
  // Moving in multiple choice moves the focus, not the selection.
  log_.log.clear();
  EXPECT_TRUE(Act(GO_TO_START));
  EXPECT_EQ(Current(), 0);
  EXPECT_TRUE(list_->IsSelected(4));
  EXPECT_EQ(log_.Joined(), "");
}

TEST_F(ListWidgetTest, TheTickerScrollsAWideFocusedRowAndWraps) {
  Make(false, {u"a", u"a very long option text that will not fit"});
  // The ticker needs focus, so it is taken before the wide row is selected.
  list_->GetInputTarget()->TakeFocus(0);
  list_->Select(1, true);
  EXPECT_EQ(list_->GetScrollMode(), ListWidget::MODE_TICKER);
  EXPECT_EQ(list_->GetTimerPeriod(), ListWidget::TICKER_DELAY_MS);
  Tick(ListWidget::TICKER_DELAY_MS);
  EXPECT_EQ(list_->GetTickerOffset(), ListWidget::TICKER_STEP);
  // The text's overflow plus a gap of 30. 41 characters of 7 are 287, so this is 287 - 120 + 30 =
  // 197.
  const int32_t wrap = list_->GetItem(1)->GetText()->GetWidth() - list_->GetWidth() + 30;
  for (int i = 0; i < wrap; ++i) Tick(1000);
  EXPECT_LE(list_->GetTickerOffset(), wrap);
  EXPECT_LT(list_->GetTickerOffset(), wrap - 4);
  // Losing focus stops it.
  list_->OnFocusChanged(false, 0);
  EXPECT_EQ(list_->GetTickerOffset(), 0);
  EXPECT_EQ(list_->GetTimerPeriod(), 0);
}

// Selecting row 8 scrolls to 9 * 15 - 60 = 75, so row 5 is at the top.
TEST_F(ListWidgetTest, PaintingDrawsOnlyTheVisibleRows) {
  Make(false, {}, 4);
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"};
  for (const char16_t* name : names) ASSERT_EQ(list_->AddItem(name), STATUS_OK);
  list_->Select(8, true);
  RecordingTextView& text = text_source_.text_view;
  text.log.Clear();
  list_->Paint(PixelRect{0, 0, 120, 64}, 0);
  // Rows 5 to 8 are in view; one partly visible row on either side may be drawn.
  const int drawn = text.log.CountOf("DrawString");
  EXPECT_GE(drawn, 4);
  EXPECT_LE(drawn, 6);
  bool saw_first = false, saw_current = false;
  for (int i = 0; i < text.log.Count(); ++i) {
    const ViewCall& call = text.log.At(i);
    if (!call.Is("DrawString")) continue;
    // A DrawString record keeps the first character of its text in e, enough to tell these rows
    // apart.
    saw_first |= call.e == u'a';
    saw_current |= call.e == u'i';
  }
  EXPECT_FALSE(saw_first);
  EXPECT_TRUE(saw_current);
}

// Every interface colour different: type t is (t + 1) x 0x0A0B0C.
class DistinctUi : public skin_test::FixedUiDefaults {
 public:
  // Type 5 gives 0x3C4248. The three parts grow without carrying into one another up to type 20,
  // so a logged colour points back to one type.
  uint32_t GetUiColor(int32_t index) override { return static_cast<uint32_t>(index + 1) * 0x0A0B0Cu; }
};
int32_t Ui(int32_t type) { return (type + 1) * 0x0A0B0C; }

bool Logged(const ViewCallLog& log, const char* name, int32_t value) { return log.Has(name, value); }

// Selection wins over a row's own colours, and being disabled changes the text but not the
// background. Backgrounds are looked up in the document view's log and text colours in the text
// view's.
TEST_F(ListWidgetTest, RowsTakeSelectionDisabledAndTheirOwnColours) {
  DistinctUi ui;
  WidgetPainterSet painters(MakeOwn<ClassicWidgetPainter>(nullptr, &ui));
  widgets_.SetPainterSet(&painters);
  constexpr int32_t OWN_BACKGROUND = 0x123456, OWN_TEXT = 0x654321;
  const struct {
    bool selected, enabled, own_colours;
    int32_t background, text;
  } cases[] = {
      {false, true, false, Ui(5), Ui(11)},
      {true, true, false, Ui(6), Ui(13)},
      {false, false, false, Ui(5), Ui(17)},
      {false, true, true, OWN_BACKGROUND, OWN_TEXT},
      {true, true, true, Ui(6), Ui(13)},
  };
  for (const auto& c : cases) {
    Make(true, {u"row"});
    list_->SetEnabled(0, c.enabled);
    if (c.own_colours) {
      list_->SetItemBackgroundColour(0, OWN_BACKGROUND);
      list_->SetItemTextColour(0, OWN_TEXT);
    }
    list_->GetItem(0)->SetSelected(c.selected);
    view_.log.Clear();
    text_source_.text_view.log.Clear();
    list_->Paint(PixelRect{0, 0, 120, 79}, 0);
    EXPECT_TRUE(Logged(view_.log, "SetColor", c.background)) << c.selected << c.enabled << c.own_colours;
    EXPECT_TRUE(Logged(text_source_.text_view.log, "SetColor", c.text)) << c.selected << c.enabled << c.own_colours;
    EXPECT_EQ(text_source_.text_view.log.CountOf("DrawString"), 1);
    // The list must go before the painters and colours it uses, which live on this function's
    // stack.
    list_.reset();
  }
  widgets_.SetPainterSet(painters_.get());
}

// The field's background leaves out the strip a shown scroll bar covers
// (the painter's 15 pixels), on whichever side the bar stands.
TEST_F(ListWidgetTest, TheBackgroundLeavesOutTheStripOfAShownScrollbar) {
  DistinctUi ui;
  WidgetPainterSet painters(MakeOwn<ClassicWidgetPainter>(nullptr, &ui));
  widgets_.SetPainterSet(&painters);
  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  ASSERT_NE(display, nullptr);
  // Height is 3 * 15 + 4 = 49. Eight rows need the bar, which leaves 120 - 15 = 105; on the left
  // the fill also starts at 15. Without a bar the preference makes no difference.
  const struct {
    int32_t items, left_handed;
    PixelRect fill;
  } cases[] = {
      {2, 0, PixelRect{0, 0, 120, 3 * ROW + 4}},
      {8, 0, PixelRect{0, 0, 120 - 15, 3 * ROW + 4}},
      {8, 1, PixelRect{15, 0, 120 - 15, 3 * ROW + 4}},
      {2, 1, PixelRect{0, 0, 120, 3 * ROW + 4}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(display->WriteInt(DISPLAY_PREF_LEFT_HANDED_UI, c.left_handed), STATUS_OK);
    Make(false, {}, 3);
    for (int32_t i = 0; i < c.items; ++i) ASSERT_EQ(list_->AddItem(u"row"), STATUS_OK);
    ASSERT_EQ(list_->IsScrollbarVisible(), c.items > 3);
    ASSERT_EQ(list_->GetScrollbar()->GetWidth(), 15);
    view_.log.Clear();
    list_->Paint(PixelRect{0, 0, 120, 3 * ROW + 4}, 0);
    // The first fill in the field's background colour.
    const ViewCall* fill = nullptr;
    // Stops one short of the end because a match looks at the call after it. Rows without own
    // colours use Ui(5) too, so the first match counts.
    for (int i = 0; i + 1 < view_.log.Count() && fill == nullptr; ++i) {
      if (view_.log.At(i).Is("SetColor") && view_.log.At(i).a == Ui(5) &&
          view_.log.At(i + 1).Is("FillRect"))
        fill = &view_.log.At(i + 1);
    }
    ASSERT_NE(fill, nullptr) << c.items << " " << c.left_handed;
    EXPECT_EQ((std::array<int32_t, 4>{fill->a, fill->b, fill->c, fill->d}),
              (std::array<int32_t, 4>{c.fill.x, c.fill.y, c.fill.width, c.fill.height}))
        << c.items << " " << c.left_handed;
    list_.reset();
  }
  ASSERT_EQ(display->WriteInt(DISPLAY_PREF_LEFT_HANDED_UI, 0), STATUS_OK);
  widgets_.SetPainterSet(painters_.get());
}

// A row's own background beats the plain skin colour but gives way to the skin of a selected row.
TEST_F(ListWidgetTest, RowsInInterfaceColoursTakeTheSkinsRowByState) {
  MemoryBitmap::Install();
  skin_test::FixedUiDefaults ui;
  PngSkinImageDecoder decoder;
  SkinRegistry registry(&decoder, &ui);
  ASSERT_TRUE(registry
                  .Load(SkinPreferences(),
                        skin_test::PlainStorage({{"skin.ini", "[Listitem Skin]\nColor = #00ff00\n"
                                                              "[Listitem Skin.selected]\nColor = #ff00ff\n"}}),
                        nullptr)
                  .IsOk());
  WidgetPainterSet painters(MakeOwn<ClassicWidgetPainter>(&registry, &ui));
  widgets_.SetPainterSet(&painters);
  const struct {
    bool selected, own_background;
    int32_t fill;
  } cases[] = {{false, false, 0x00FF00}, {true, false, 0xFF00FF}, {false, true, 0x123456}, {true, true, 0xFF00FF}};
  for (const auto& c : cases) {
    Make(true, {u"row"});
    if (c.own_background) list_->SetItemBackgroundColour(0, 0x123456);
    list_->GetItem(0)->SetSelected(c.selected);
    view_.log.Clear();
    list_->Paint(PixelRect{0, 0, 120, 79}, 0);
    EXPECT_TRUE(Logged(view_.log, "SetColor", c.fill)) << c.selected << c.own_background;
    list_.reset();
  }
  widgets_.SetPainterSet(painters_.get());
  PortBitmap::SetMaker(nullptr);
}

// Paging and hit testing turn pixels into rows, where a row height of 0 must not become a divisor.
// The page actions count as handled yet leave current at 1.
TEST_F(ListWidgetTest, RowsWithoutHeightNeitherDivideNorMatchPoints) {
  // No text view: rows measure 0 high and nothing can be hit or paged.
  TextViewSource::Install(nullptr);
  widgets_.SetPainterSet(nullptr);
  Make(false, {u"a", u"b", u"c"});
  ASSERT_EQ(list_->GetModel()->GetItemHeight(), 0);
  list_->Select(1, true);
  EXPECT_TRUE(Act(PAGE_DOWN));
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(Act(PAGE_UP));
  EXPECT_EQ(Current(), 1);
  log_.log.clear();
  Click(0);
  // The press finds no row and is not reported; the release is, with -1 for no row.
  EXPECT_EQ(log_.Joined(), "up -1");
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(list_->GetModel()->OptionAt(5), -1);
  list_->Paint(PixelRect{0, 0, 120, 79}, 0);
  widgets_.SetPainterSet(painters_.get());
}

// The group's end takes no row, so scrolling by 45 puts row 3, which is c, at the top. The header
// has scrolled away, yet the indent of its group must still count.
TEST_F(ListWidgetTest, AScrolledGroupedListPaintsFromItsFirstVisibleRowIndented) {
  Make(false, {}, 3);
  ASSERT_EQ(list_->BeginGroup(u"G"), STATUS_OK);
  for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"}) ASSERT_EQ(list_->AddItem(name), STATUS_OK);
  ASSERT_EQ(list_->EndGroup(), STATUS_OK);
  ASSERT_EQ(list_->AddItem(u"z"), STATUS_OK);
  // Rows: G a b c d e z; scrolled by three rows c d e are in view.
  list_->GetScrollbar()->SetValue(3 * ROW, false, true, false);
  RecordingTextView& text = text_source_.text_view;
  text.log.Clear();
  list_->Paint(PixelRect{0, 0, 120, 49}, 0);
  std::u16string drawn;
  int32_t first_x = -1;
  for (int i = 0; i < text.log.Count(); ++i) {
    const ViewCall& call = text.log.At(i);
    if (!call.Is("DrawString")) continue;
    drawn += static_cast<char16_t>(call.e);
    if (first_x < 0) first_x = call.a;
  }
  EXPECT_EQ(drawn.substr(0, 3), u"cde");
  EXPECT_LE(drawn.size(), 5u);
  // Frame 2, the group's indent 10, the item margin 2.
  EXPECT_EQ(first_x, 2 + ListModel::GROUP_INDENT + 2);
}

// The body runs repeatedly, so a successful addition is taken back and option 1 selected again;
// the next run counts on two options with current 1.
TEST_F(ListWidgetTest, AddingWithoutMemoryLeavesTheListAsItWas) {
  Make(false, {u"a", u"b"});
  list_->Select(1, true);
  const uint64_t runs = SweepAllocationFailures([&] {
    const Status status = list_->AddItem(u"new option", 0, nullptr, 5, true);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(list_->GetModel()->OptionCount(), 2);
      EXPECT_EQ(Current(), 1);
    } else {
      list_->RemoveItem(0);
      list_->Select(1, true);
    }
  });
  EXPECT_GT(runs, 0u);
  EXPECT_EQ(list_->GetSelectedIndex(), 1);
  const uint64_t group_runs = SweepAllocationFailures([&] {
    const Status status = list_->BeginGroup(u"label");
    if (status.IsError()) {
      EXPECT_EQ(list_->GetModel()->ItemCount(), 2);
    } else {
      list_->RemoveGroup(0);
    }
  });
  EXPECT_GT(group_runs, 0u);
}

// The out parameter is left null on failure, so a caller does not get a half-made list.
TEST_F(ListWidgetTest, CreateWithoutMemoryAnswersNoMemory) {
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<ListWidget> list;
    const Status status = ListWidget::Create(&list, false);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(list, nullptr);
    }
  });
  EXPECT_GT(runs, 0u);
}

// The items themselves are shared and carry the selected state, so selecting 2 in one list shows
// in the other.
TEST_F(ListWidgetTest, ASharedModelShowsTheOtherItemsAndDeletesOnlyItsOwn) {
  Make(false, {u"a", u"b", u"c"});
  Own<ListWidget> other;
  ASSERT_EQ(ListWidget::Create(&other, false), STATUS_OK);
  ASSERT_EQ(other->SetItemsFrom(list_->GetModel(), false, true), STATUS_OK);
  EXPECT_EQ(other->GetModel()->OptionCount(), 3);
  other->Select(2, true);
  EXPECT_TRUE(list_->IsSelected(2));
  // The sharer goes first; the owner's items live on (the sanitizer sees any use after free).
  other.reset();
  EXPECT_EQ(std::u16string(list_->GetItem(2)->GetText()->GetText()), u"c");
}

}  // namespace
}  // namespace widgets_test
