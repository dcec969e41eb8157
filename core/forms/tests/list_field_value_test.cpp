/*
 * Checks how a select element's value answers for its options: which are selected, what they
 * submit, what a reset restores and how the rows of a widget keep up with the tree. Select builds
 * the options first and attaches the value last, leaving it in value_, and Submitted and Indexes
 * turn its answers into vectors that compare in one line. For the widget tests one double plays
 * both the rows and the layout content, and an installed finder hands it to the value. That finder
 * is a local of the test, so it has to be uninstalled before the test returns.
 */
#include "core/forms/list_field_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/forms/tests/forms_fixture.h"

namespace forms_test {
namespace {

// The flags default to false, so {u"a", u"A"} is a plain enabled option, and an initialiser has to
// spell out the flags before the one it wants.
struct OptionRow {
  const char16_t* value;  // null: none
  const char16_t* text;
  bool selected = false;
  bool disabled = false;
  bool in_group = false;
};

class ListFieldValueTest : public FormsFixture {
 protected:
  // A select with the options, those in_group inside one optgroup.
  MarkupNode* Select(const std::vector<OptionRow>& options, bool multiple = false, int32_t size = 0) {
    MarkupNode* select = Element(HTML_ELEMENT_SELECT);
    if (multiple) SetText(select, HTML_ATTRIBUTE_MULTIPLE, u"");
    // A size of 0 means no size attribute at all, which leaves a select that is not multiple as a
    // drop-down.
    if (size != 0) {
      EXPECT_GE(select->SetAttribute(HTML_ATTRIBUTE_SIZE, ATTR_NUMBER, static_cast<uintptr_t>(size), false, 0, false,
                                     false, false, true, false),
                0);
    }
    // Made at the first in_group row, which fixes its place among the options. Rows a, g1, g2, b
    // with the middle two grouped give a, then the group holding g1 and g2, then b. Later in_group
    // rows join this same group even after plain options.
    MarkupNode* group = nullptr;
    for (const OptionRow& row : options) {
      std::map<int32_t, std::u16string> attributes;
      // A null value leaves the attribute out, which is not the same as an empty one: without it
      // the option submits its text.
      if (row.value != nullptr) attributes[HTML_ATTRIBUTE_VALUE] = row.value;
      if (row.selected) attributes[HTML_ATTRIBUTE_SELECTED] = u"";
      if (row.disabled) attributes[HTML_ATTRIBUTE_DISABLED] = u"";
      MarkupNode* option = Element(HTML_ELEMENT_OPTION, 0, attributes);
      const std::u16string text = row.text;
      MarkupNode* text_node =
          MarkupNode::CreateTextNode(&state_, text.c_str(), static_cast<int32_t>(text.size()), false, false, false);
      text_node->AppendTo(option);
      if (row.in_group) {
        if (group == nullptr) {
          group = Element(HTML_ELEMENT_OPTGROUP);
          group->AppendTo(select);
        }
        option->AppendTo(group);
      } else {
        option->AppendTo(select);
      }
    }
    // Replaced on each call, so value_ goes with the select made last. A test with two selects
    // must finish with the first before it builds the second.
    value_ = static_cast<ListFieldValue*>(AttachValue(select));
    return select;
  }
  // With all set, options that are not selected are collected too.
  std::vector<std::u16string> Submitted(MarkupNode* select, bool all = false) {
    OwningPtrVector<UniString> values;
    EXPECT_EQ(value_->CollectSubmitValues(select, &values, all), STATUS_OK);
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < values.GetCount(); ++i) texts.push_back(values.Get(i)->CStr());
    return texts;
  }
  // The vector carries plain numbers in its pointer slots, so each entry is cast back through
  // intptr_t and must never be dereferenced or freed.
  std::vector<int32_t> Indexes(MarkupNode* select) {
    PtrVector<void> indexes;
    EXPECT_EQ(value_->GetSelectedIndexes(select, &indexes), STATUS_OK);
    std::vector<int32_t> out;
    for (int32_t i = 0; i < indexes.GetCount(); ++i) out.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(indexes.Get(i))));
    return out;
  }

  MarkupDocState state_;
  ListFieldValue* value_ = nullptr;
};

using Texts = std::vector<std::u16string>;
using Ints = std::vector<int32_t>;

TEST_F(ListFieldValueTest, DropDownWithoutSelectionAnswersItsFirstOption) {
  MarkupNode* select = Select({{u"a", u"A"}, {u"b", u"B"}, {nullptr, u"  spaced \n  text "}});
  EXPECT_TRUE(ListFieldValue::IsSingleChoice(select));
  // No option has the selected attribute, yet the first one counts as chosen in every answer,
  // submitted values included.
  EXPECT_EQ(Submitted(select), (Texts{u"a"}));
  EXPECT_EQ(Indexes(select), (Ints{0}));
  EXPECT_TRUE(value_->IsIndexSelected(select, 0));
  // Index 3 is one past the last of the three options and answers false instead of failing.
  EXPECT_FALSE(value_->IsIndexSelected(select, 3));
  EXPECT_EQ(value_->GetSelectedIndex(select), 0);
  MarkupNode* first = ListFieldValue::NextOption(select, nullptr);
  EXPECT_TRUE(value_->IsOptionShownSelected(select, first));
  EXPECT_FALSE(value_->IsOptionShownSelected(select, ListFieldValue::NextOption(select, first)));
  // An option without a value sends its text, white space collapsed.
  EXPECT_EQ(Submitted(select, true), (Texts{u"a", u"b", u"spaced text"}));

  // An explicit empty choice switches off the fallback to the first option: nothing is submitted
  // and the index is -1 until something is selected again.
  ASSERT_EQ(value_->SelectNone(select), STATUS_OK);
  EXPECT_EQ(Submitted(select), Texts{});
  EXPECT_EQ(Indexes(select), Ints{});
  EXPECT_EQ(value_->GetSelectedIndex(select), -1);
  ASSERT_EQ(value_->SelectIndex(select, 2, true), STATUS_OK);
  EXPECT_EQ(Submitted(select), (Texts{u"spaced text"}));
  // An index out of range is refused before anything changes, so option 2 stays chosen.
  EXPECT_EQ(value_->SelectIndex(select, 3, true), STATUS_ERROR);
  EXPECT_EQ(value_->GetSelectedIndex(select), 2);
}

TEST_F(ListFieldValueTest, ResetKeepsTheLastOfOneChoiceAndAllOfMany) {
  const std::vector<OptionRow> options = {{u"a", u"A", true}, {u"b", u"B"}, {u"c", u"C", true}};
  // Both a and c carry the selected attribute. A single choice can keep only one of them, and the
  // later one in the tree wins.
  MarkupNode* single = Select(options);
  ASSERT_EQ(value_->ResetToDefault(single), STATUS_OK);
  EXPECT_EQ(Submitted(single), (Texts{u"c"}));
  MarkupNode* many = Select(options, true);
  ASSERT_EQ(value_->ResetToDefault(many), STATUS_OK);
  EXPECT_EQ(Submitted(many), (Texts{u"a", u"c"}));
  // Selecting in a multiple list adds to the choice, so b joins a and c here where a single choice
  // would have dropped them.
  ASSERT_EQ(value_->SelectIndex(many, 1, true), STATUS_OK);
  EXPECT_EQ(Submitted(many), (Texts{u"a", u"b", u"c"}));
  // Reset from the attributes undoes it.
  ASSERT_EQ(value_->ResetToDefault(many), STATUS_OK);
  EXPECT_EQ(Submitted(many), (Texts{u"a", u"c"}));

  // Nothing selected: the first enabled option is, after a reset.
  MarkupNode* with_disabled = Select({{u"x", u"X", false, true}, {u"y", u"Y"}});
  // Option x at index 0 is disabled and passed over, which leaves y at index 1.
  ASSERT_EQ(value_->ResetToDefault(with_disabled), STATUS_OK);
  EXPECT_EQ(value_->GetSelectedIndex(with_disabled), 1);
}

TEST_F(ListFieldValueTest, ASizedListIsNoSingleChoice) {
  MarkupNode* select = Select({{u"a", u"A", true}, {u"b", u"B", true}, {u"c", u"C"}}, false, 2);
  EXPECT_FALSE(ListFieldValue::IsSingleChoice(select));
  // Without a reset both attributes still stand, and the lowest selected index is the answer.
  EXPECT_EQ(value_->GetSelectedIndex(select), 0);  // the first selected
  // Not multiple: selecting one deselects the others.
  ASSERT_EQ(value_->SelectIndex(select, 2, true), STATUS_OK);
  EXPECT_EQ(Submitted(select), (Texts{u"c"}));
  // Deselecting the only chosen option leaves the list empty. The fallback to the first option
  // belongs to single choices alone.
  ASSERT_EQ(value_->SelectIndex(select, 2, false), STATUS_OK);
  EXPECT_EQ(Submitted(select), Texts{});
  EXPECT_EQ(Indexes(select), Ints{});
}

TEST_F(ListFieldValueTest, GroupedOptionsCountAndDisabledOnesStayBack) {
  MarkupNode* select = Select({{u"a", u"A"}, {u"g1", u"G1", true, false, true}, {u"g2", u"G2", true, true, true},
                               {u"z", u"Z"}},
                              true);
  // The optgroup takes no index of its own: a, g1, g2 and z are 0 to 3. Option g2 is selected and
  // disabled, so it appears among the indexes but not among the submitted values.
  EXPECT_EQ(ListFieldValue::CountOptions(select), 4);
  EXPECT_EQ(Indexes(select), (Ints{1, 2}));
  EXPECT_EQ(Submitted(select), (Texts{u"g1"}));
  EXPECT_EQ(value_->GetKind(), FieldValue::KIND_LIST);
  UniString text;
  // A list has no single text to read or write, and both calls answer STATUS_NO_STEP.
  EXPECT_EQ(value_->GetText(select, &text), STATUS_NO_STEP);
  EXPECT_EQ(value_->SetText(select, u"x"), STATUS_NO_STEP);

  RecordingBinding* widget = Bind(select);
  ASSERT_TRUE(value_->PushToWidget(widget));
  widget->scroll_y = 17;
  value_->PullFromWidget(widget);
  // The pull stored 17 in value_. The copy then takes its own turn with the widget and pulls 0,
  // which must not reach the original: the next push of value_ puts 17 back.
  Own<FieldValue> copy = value_->CloneForElement(select);
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->PushToWidget(widget));
  widget->scroll_y = 0;
  copy->PullFromWidget(widget);
  ASSERT_TRUE(value_->PushToWidget(widget));
  EXPECT_EQ(widget->scroll_y, 17);
  value_->PullFromWidget(widget);
}

// A widget's items and the content that makes them, as plain records.
class ItemsDouble : public SelectWidgetItems, public SelectLayoutContent {
 public:
  struct Item {
    char kind;  // 'o' option, '<' group start, '>' group end
    bool selected;
  };
  // Turns an option index into a row position, as group rows take places too: in "o<oO>o" option 1
  // is at position 2. An unknown index gives -1, which the callers use as it is, so they must be
  // given an option that has a row.
  int32_t OptionPosition(int32_t option_index) {
    for (int32_t p = 0, k = 0; p < static_cast<int32_t>(items.size()); ++p) {
      if (items[p].kind == 'o' && k++ == option_index) return p;
    }
    return -1;
  }
  int32_t GetOptionItemCount() override {
    int32_t n = 0;
    for (const Item& item : items) n += item.kind == 'o' ? 1 : 0;
    return n;
  }
  int32_t GetTotalItemCount() override { return static_cast<int32_t>(items.size()); }
  // The two group questions take a position among all rows, whereas a parameter named k counts
  // option rows only.
  bool IsGroupStart(int32_t p) override { return items[p].kind == '<'; }
  bool IsGroupEnd(int32_t p) override { return items[p].kind == '>'; }
  bool IsItemSelected(int32_t k) override { return items[OptionPosition(k)].selected; }
  void SetItemSelected(int32_t k, bool selected) override { items[OptionPosition(k)].selected = selected; }
  void RemoveItem(int32_t k) override { items.erase(items.begin() + OptionPosition(k)); }
  // Clears every row first, so at most one stays selected, and -1 simply clears. The argument is
  // kept in selected_item, which starts at -2 so that a call with -1 can be told from no call.
  void SelectItem(int32_t k) override {
    for (Item& item : items) item.selected = false;
    if (k >= 0) items[OptionPosition(k)].selected = true;
    selected_item = k;
  }
  void EndItemChanges() override { ++ends; }
  void DeleteAllItems() override { items.clear(); }
  SelectWidgetItems* GetWidgetItems() override { return this; }
  // New rows go to the end and start unselected, so a rebuild has to add them in tree order and
  // set the selection afterwards.
  Status AddOptionItem(MarkupNode*) override {
    items.push_back({'o', false});
    return STATUS_OK;
  }
  Status AddGroupStart(MarkupNode*) override {
    items.push_back({'<', false});
    return STATUS_OK;
  }
  Status AddGroupEnd(MarkupNode*) override {
    items.push_back({'>', false});
    return STATUS_OK;
  }
  void ForgetItems() override { ++forgotten; }
  void MarkStructureDirty() override { ++structure_dirty; }
  void MarkLayoutDirty() override { ++layout_dirty; }
  void DiscardLayout() override { ++discarded; }

  std::string Shape() const {
    std::string out;
    // Subtracting 32 turns 'o' into 'O' in ASCII. Only option rows can get selected in this
    // double, so the group marks come out unchanged.
    for (const Item& item : items) out += item.selected ? static_cast<char>(item.kind - 32) : item.kind;
    return out;
  }
  std::vector<Item> items;
  int32_t selected_item = -2;
  int ends = 0, forgotten = 0, structure_dirty = 0, layout_dirty = 0, discarded = 0;
};

class Finder : public SelectContentFinder {
 public:
  // The element is ignored: whichever select asks gets the same content.
  SelectLayoutContent* FindSelectContent(MarkupNode*) override { return content; }
  SelectLayoutContent* content = nullptr;
};

TEST_F(ListFieldValueTest, WidgetItemsFollowTheOptionsInOneWalk) {
  ItemsDouble items;
  Finder finder;
  finder.content = &items;
  SelectContentFinder::Install(&finder);
  MarkupNode* select = Select({{u"a", u"A"}, {u"g1", u"G1", false, false, true}, {u"g2", u"G2", true, false, true},
                               {u"b", u"B"}},
                              true);
  // Starts as true so that finding false afterwards shows the call wrote it.
  bool rebuild = true;
  EXPECT_TRUE(value_->SyncWidgetItems(select, &items, &rebuild));
  EXPECT_FALSE(rebuild);
  // '<' and '>' mark the group; an upper-case letter is a selected item.
  EXPECT_EQ(items.Shape(), "o<oO>o");
  // The rows already match the options, so a second walk changes nothing and says so.
  EXPECT_FALSE(value_->SyncWidgetItems(select, &items, &rebuild));

  RecordingBinding* widget = Bind(select);
  ASSERT_TRUE(value_->PushToWidget(widget));
  // Option 3 is b, whose row is at position 5. With the value pushed to the widget, the row
  // follows at once, without another sync.
  ASSERT_EQ(value_->SelectIndex(select, 3, true), STATUS_OK);
  EXPECT_EQ(items.Shape(), "o<oO>O");
  // The user's choice in the widget goes back into the options.
  items.items[0].selected = true;
  ASSERT_EQ(value_->StoreWidgetSelection(select), STATUS_OK);
  EXPECT_TRUE(ListFieldValue::IsOptionSelected(ListFieldValue::NextOption(select, nullptr)));

  // An option leaves the tree: its item goes.
  MarkupNode* last = ListFieldValue::NextOption(select, ListFieldValue::NextOption(
                                                            select, ListFieldValue::NextOption(select, ListFieldValue::NextOption(select, nullptr))));
  last->Detach();
  EXPECT_TRUE(value_->SyncWidget(select, false));
  // Option b's row was taken out in place, and structure_dirty still at 0 shows that no rebuild
  // was needed.
  EXPECT_EQ(items.Shape(), "O<oO>");
  EXPECT_EQ(items.structure_dirty, 0);
  // Items that no longer match are rebuilt from scratch.
  MarkupNode* group = Element(HTML_ELEMENT_OPTGROUP);
  // An empty group now comes before the first option, and the rows have no marks for it. The
  // rebuilt shape keeps its upper-case letters because the selection is read from the options, not
  // from the old rows.
  group->InsertBefore(select->FirstChild());
  EXPECT_TRUE(value_->SyncWidget(select, false));
  EXPECT_EQ(items.forgotten, 1);
  EXPECT_EQ(items.structure_dirty, 1);
  EXPECT_EQ(items.Shape(), "<>O<oO>");
  // A group leaves with its options, whose items went first: its own
  // rows go with a rebuild.
  MarkupNode* grouped = static_cast<MarkupNode*>(group->NextSibling()->NextSibling());
  ASSERT_EQ(grouped->Type(), HTML_ELEMENT_OPTGROUP);
  grouped->Detach();
  // The higher index goes first, as removing option 1 would turn option 2 into option 1. What
  // remains is "<>O<>", while the tree now calls for "<>O".
  items.RemoveItem(2);
  items.RemoveItem(1);
  EXPECT_TRUE(value_->SyncWidget(select, false));
  EXPECT_EQ(items.forgotten, 2);
  EXPECT_EQ(items.Shape(), "<>O");
  grouped->AppendTo(select);
  EXPECT_TRUE(value_->SyncWidget(select, false));
  EXPECT_EQ(items.Shape(), "<>O<oO>");
  // Changed children rebuild the layout: any but an option outside a
  // group's head.
  value_->OnChildChanged(select, last, true);
  EXPECT_EQ(items.discarded, 0);
  MarkupNode* first_in_group = static_cast<MarkupNode*>(group->NextSibling()->NextSibling()->FirstChild());
  ASSERT_EQ(first_in_group->Type(), HTML_ELEMENT_OPTION);
  // Option g2 comes second in its group, so the change leaves the layout alone.
  value_->OnChildChanged(select, static_cast<MarkupNode*>(first_in_group->NextSibling()), true);
  EXPECT_EQ(items.discarded, 0);
  value_->OnChildChanged(select, first_in_group, false);
  EXPECT_EQ(items.discarded, 0);
  // For the option at the head of a group the last argument decides: false above kept the layout,
  // true discards it.
  value_->OnChildChanged(select, first_in_group, true);
  EXPECT_EQ(items.discarded, 1);
  value_->OnChildChanged(select, group, true);
  EXPECT_EQ(items.discarded, 2);
  // Once the value has left the widget, a changed child no longer discards any layout, so the
  // count stays at 2.
  value_->PullFromWidget(widget);
  value_->OnChildChanged(select, group, true);
  EXPECT_EQ(items.discarded, 2);
  last->AppendTo(select);  // back, for the fixture to free
  SelectContentFinder::Install(nullptr);
}

TEST_F(ListFieldValueTest, ADropDownShowsItsFirstEnabledOption) {
  ItemsDouble items;
  Finder finder;
  finder.content = &items;
  SelectContentFinder::Install(&finder);
  MarkupNode* select = Select({{u"a", u"A", false, true}, {u"b", u"B"}, {u"c", u"C"}});
  bool rebuild = false;
  value_->SyncWidgetItems(select, &items, &rebuild);
  // Option a is disabled, so the widget shows b, although no option was marked as selected.
  EXPECT_EQ(items.selected_item, 1);
  // Still being parsed: the document keeps no selection of its own yet.
  EXPECT_FALSE(ListFieldValue::IsOptionSelected(ListFieldValue::NextOption(select, ListFieldValue::NextOption(select, nullptr))));
  // Once the element is closed, the next sync may settle the shown option as the select's own
  // choice.
  select->SetClosed(true);
  value_->SyncWidgetItems(select, &items, &rebuild);
  EXPECT_EQ(value_->GetSelectedIndex(select), 1);
  RecordingBinding* widget = Bind(select);
  ASSERT_TRUE(value_->PushToWidget(widget));
  // Reaches the widget as SelectItem(-1), and the first enabled option is not put back in its
  // place.
  ASSERT_EQ(value_->SelectNone(select), STATUS_OK);
  EXPECT_EQ(items.selected_item, -1);
  EXPECT_EQ(items.Shape(), "ooo");
  value_->PullFromWidget(widget);
  SelectContentFinder::Install(nullptr);
}

// Either all three values are collected or none: when an allocation fails, the list has to come
// back empty, not half filled. The select is built outside the sweep so that only the collecting
// meets the failures, and the list is made anew in each run.
TEST_F(ListFieldValueTest, CollectingUnderAllocationFailures) {
  MarkupNode* select = Select({{u"a", u"A", true}, {nullptr, u"B text", true}, {u"c", u"C", true}}, true);
  const uint64_t runs = SweepAllocationFailures([&] {
    OwningPtrVector<UniString> values;
    const Status status = value_->CollectSubmitValues(select, &values, false);
    if (status == STATUS_OK) {
      EXPECT_EQ(values.GetCount(), 3);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(values.GetCount(), 0);
    }
  });
  // A count above 3 shows that the body really was repeated and did not just succeed once.
  EXPECT_GT(runs, 3u);
}

}  // namespace
}  // namespace forms_test
