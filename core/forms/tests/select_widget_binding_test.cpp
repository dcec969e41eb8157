// The binding of a select to its list box or drop-down: which widget it
// gets, the text form of its selection both ways, its width limits, its
// items and groups, the option under a point, and out-of-memory paths.
#include "core/forms/select_widget_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/names/markup_codes.h"
#include "core/forms/list_field_value.h"
#include "core/forms/select_layout_content.h"
#include "core/forms/tests/forms_fixture.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/style_item.h"
#include "core/style/computed/style_item_values.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/list/list_model.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/list/list_widget_item.h"

namespace forms_test {
namespace {

// Gives text a width without any font: 7 units a character, the same number the fixture's style
// has as its average character width. There is no font info to ask for, so nothing here depends on
// the fonts of the machine.
class PlainView : public FormControlView {
 public:
  int32_t GetStringWidth(const ComputedStyle&, const uni_char*, int32_t length) override {
    return 7 * length;
  }
  const FontInfo* GetFontInfo(int32_t) override { return nullptr; }
};

// Holds the one style and the one view that the bindings are created with. Create gets the view's
// address, so it is a member here: the bindings are locals of the test bodies and are gone before
// it.
class SelectWidgetBindingTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    // The reset comes first, so that the font numbers set after it are the ones a binding is
    // created with.
    style_.Reset(nullptr, nullptr, false);
    style_.fontSize = 16;
    style_.fontAscent = 15;
    style_.fontDescent = 4;
    style_.fontAverageCharWidth = 7;
  }
  // Creates a select and its binding, then appends the asked number of items. A failed Create is
  // only recorded by EXPECT_EQ and the null binding is returned, so each caller checks for null
  // before using it. The item texts are "item 0", "item 1" and so on. The index becomes one
  // character counted from '0', so the names are digits only up to ten items.
  Own<SelectWidgetBinding> Make(bool multiple, int32_t size, int32_t items = 0,
                                int32_t min_width = 0, int32_t max_width = -1) {
    MarkupNode* select = Element(HTML_ELEMENT_SELECT);
    if (multiple) SetText(select, HTML_ATTRIBUTE_MULTIPLE, u"");
    Own<SelectWidgetBinding> binding;
    EXPECT_EQ(SelectWidgetBinding::Create(style_, &view_, multiple, size, min_width, max_width,
                                          select, &binding),
              STATUS_OK);
    for (int32_t i = 0; binding && i < items; ++i) {
      const std::u16string text = u"item " + std::u16string(1, static_cast<char16_t>(u'0' + i));
      EXPECT_EQ(binding->AddItem(text, false, false, -1), STATUS_OK);
    }
    return binding;
  }
  // Asks twice, as a caller with its own buffer must: the call with a null buffer returns the size
  // to allocate, terminator included, and the second one writes and has to return the same number.
  // The result is cut at the first terminator, since a drop-down measures more than it writes: "2"
  // is measured as 10 and would otherwise carry nine trailing zeros.
  static std::u16string Text(SelectWidgetBinding* binding) {
    const int32_t measured = binding->GetText(nullptr, false);
    std::u16string text(static_cast<size_t>(measured), u'\0');
    EXPECT_EQ(binding->GetText(text.data(), false), measured);
    return std::u16string(text.c_str());
  }

  ComputedStyle style_;
  PlainView view_;
};

TEST_F(SelectWidgetBindingTest, RowsAndMultipleChooseListBoxOrDropdown) {
  // More than one row or multiple selection each lead to a list box. So {true, 1} is a list
  // although it has one row, while {false, 1} and {false, 0} are drop-downs.
  const struct {
    bool multiple;
    int32_t size;
    bool list;
  } cases[] = {
      {false, 2, true}, {false, 1, false}, {true, 4, true}, {true, 1, true}, {false, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.multiple << " " << c.size);
    Own<SelectWidgetBinding> binding = Make(c.multiple, c.size);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->IsList(), c.list);
    // The casts look at the widget that was really made, so a binding that answers IsList()
    // rightly but holds the other kind of widget fails here.
    EXPECT_EQ(dynamic_cast<ListWidget*>(binding->GetWidget()) != nullptr, c.list);
    EXPECT_EQ(dynamic_cast<DropdownWidget*>(binding->GetWidget()) != nullptr, !c.list);
    EXPECT_EQ(binding->GetInputType(), FormWidgetBinding::SELECT_TYPE);
    EXPECT_EQ(binding->GetWidget()->GetBinding(), binding.get());
    if (c.list) {
      EXPECT_EQ(binding->GetList()->GetModel()->IsMultiple(), c.multiple);
    }
  }
}

TEST_F(SelectWidgetBindingTest, MultipleListTextNamesExactlyTheSelectedItems) {
  Own<SelectWidgetBinding> binding = Make(true, 4, 5);
  ASSERT_NE(binding, nullptr);
  ASSERT_EQ(binding->SetText(u"1,3"), STATUS_OK);
  // Checks each of the five items, the unselected ones too: "1,3" must select items 1 and 3 and
  // leave 0, 2 and 4 alone.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(binding->IsItemSelected(i), i == 1 || i == 3) << i;
  EXPECT_EQ(Text(binding.get()), u"1,3");
  // Measured exactly, terminator included.
  EXPECT_EQ(binding->GetText(nullptr, false), 4);
  // A new text replaces the selection and does not add to it. Were items 1 and 3 still selected,
  // the text would come back as "0,1,2,3".
  ASSERT_EQ(binding->SetText(u"0,2"), STATUS_OK);
  EXPECT_EQ(Text(binding.get()), u"0,2");
  // An index beyond the items selects nothing, and the rest stays right.
  ASSERT_EQ(binding->SetText(u"4,9"), STATUS_OK);
  EXPECT_EQ(Text(binding.get()), u"4");
  // Both this view and the u"" further down have length zero. They differ only in the data
  // pointer, which is null here, and that decides between leaving the selection and clearing it.
  ASSERT_EQ(binding->SetText(std::u16string_view()), STATUS_OK);
  EXPECT_EQ(Text(binding.get()), u"4") << "a null text leaves the selection";
  ASSERT_EQ(binding->SetText(u""), STATUS_OK);
  EXPECT_EQ(Text(binding.get()), u"");
  EXPECT_EQ(binding->GetSelectedIndex(), -1);
}

TEST_F(SelectWidgetBindingTest, ATextOfManySelectedItemsFitsItsMeasure) {
  // 20,000 indexes need about 109,000 characters, more than 20,000 x 5 + 1.
  Own<SelectWidgetBinding> binding = Make(true, 4);
  ASSERT_NE(binding, nullptr);
  // The second argument of AddItem adds the item already selected. With multiple selection each
  // one stays selected, so the text has to name all 20,000.
  for (int32_t i = 0; i < 20000; ++i) {
    ASSERT_EQ(binding->AddItem(u"x", true, false, -1), STATUS_OK);
  }
  // The digits come to 10 x 1 + 90 x 2 + 900 x 3 + 9,000 x 4 + 10,000 x 5 = 88,890. With 19,999
  // commas and the terminator the measure is 108,890, whereas five characters an item plus one
  // would give only 100,001.
  const int32_t measured = binding->GetText(nullptr, false);
  // Exactly the measure, on the heap, so a longer write is caught.
  std::vector<uni_char> buffer(static_cast<size_t>(measured));
  EXPECT_EQ(binding->GetText(buffer.data(), false), measured);
  const std::u16string text(buffer.data());
  EXPECT_EQ(static_cast<int32_t>(text.size()) + 1, measured);
  EXPECT_EQ(text.substr(0, 6), u"0,1,2,");
  // The last 11 characters are two indexes of five digits and the comma between them, which shows
  // that the end of the text was not cut.
  EXPECT_EQ(text.substr(text.size() - 11), u"19998,19999");
}

TEST_F(SelectWidgetBindingTest, DropdownTextIsItsSelectedIndexMeasuredAsTen) {
  Own<SelectWidgetBinding> binding = Make(false, 1, 3);
  ASSERT_NE(binding, nullptr);
  ASSERT_EQ(binding->SetText(u"2"), STATUS_OK);
  EXPECT_EQ(binding->GetSelectedIndex(), 2);
  EXPECT_EQ(Text(binding.get()), u"2");
  // The measure is 10 although "2" and its terminator take two characters. A caller therefore
  // can't take the length of a drop-down's text from it, as it can with a list box.
  EXPECT_EQ(binding->GetText(nullptr, false), 10);
  ASSERT_EQ(binding->SetText(u"7"), STATUS_OK);
  EXPECT_EQ(binding->GetSelectedIndex(), 2) << "an index past the items selects nothing";
  // Twenty digits are more than even 64 bits hold. The number must not wrap round to a valid
  // index, so the selection stays at 2.
  ASSERT_EQ(binding->SetText(u"33333333333333333333"), STATUS_OK);
  EXPECT_EQ(binding->GetSelectedIndex(), 2) << "nor does one past any int";
  binding->SelectOnly(0);
  EXPECT_EQ(binding->GetSelectedIndex(), 0);
  // A drop-down has no rows to hit: the select answers.
  EXPECT_EQ(binding->GetOptionAt(5, 5), binding->GetElement());
  EXPECT_EQ(binding->GetScrollPosition(), 0);
}

TEST_F(SelectWidgetBindingTest, GroupsWrapTheirItemsAndCountOnlyOptions) {
  for (const bool list : {true, false}) {
    SCOPED_TRACE(list);
    Own<SelectWidgetBinding> binding = Make(list, list ? 4 : 1);
    ASSERT_NE(binding, nullptr);
    // The items are built through the base interface, in two steps each: InsertItem makes room at
    // an index and SetItem fills it in. Items inserted between BeginGroup and EndGroup end up
    // inside the group.
    SelectItemList* items = binding.get();
    ASSERT_EQ(items->InsertItem(0, false), STATUS_OK);
    ASSERT_EQ(items->SetItem(0, u"loose", false, true, false, nullptr), STATUS_OK);
    ASSERT_EQ(items->BeginGroup(u"Fruit"), STATUS_OK);
    ASSERT_EQ(items->InsertItem(1, false), STATUS_OK);
    ASSERT_EQ(items->SetItem(1, u"apple", true, true, false, nullptr), STATUS_OK);
    ASSERT_EQ(items->InsertItem(2, false), STATUS_OK);
    // The third argument asks for selection and the fifth disables the item. Apple is thus the
    // selected one and pear the disabled one, which the checks further down read back.
    ASSERT_EQ(items->SetItem(2, u"pear", false, true, true, nullptr), STATUS_OK);
    items->EndGroup();
    EXPECT_EQ(items->GetItemCount(), 3);
    // Positions: loose, group start, apple, pear, group end.
    const bool starts[] = {false, true, false, false, false};
    const bool ends[] = {false, false, false, false, true};
    // These calls take positions, in which the group's start and end count as rows. The item calls
    // take option indexes, which skip them: apple is option 1 but stands at position 2.
    for (int32_t p = 0; p < 5; ++p) {
      EXPECT_EQ(binding->IsGroupStart(p), starts[p]) << p;
      EXPECT_EQ(binding->IsGroupEnd(p), ends[p]) << p;
    }
    EXPECT_FALSE(binding->IsGroupStart(9));
    EXPECT_EQ(binding->GetSelectedIndex(), 1);
    EXPECT_TRUE(binding->IsItemEnabled(1));
    EXPECT_FALSE(binding->IsItemEnabled(2));
    // Three options have the indexes 0 to 2, so index 3 names none. The answer has to be false and
    // not a read past the end.
    EXPECT_FALSE(binding->IsItemEnabled(3));
    EXPECT_FALSE(binding->IsItemSelected(3));
    // A selection the layout may not pass is left to the value.
    ASSERT_EQ(items->SetItem(0, u"loose", true, false, false, nullptr), STATUS_OK);
    EXPECT_FALSE(binding->IsItemSelected(0));
    // The argument counts groups, not positions: the header of group 0 stands at position 1. Only
    // the start and end rows go, and the three options stay, as the count shows.
    binding->RemoveGroup(0);
    EXPECT_FALSE(binding->IsGroupStart(1));
    EXPECT_EQ(items->GetItemCount(), 3);
    items->RemoveItem(0);
    EXPECT_EQ(items->GetItemCount(), 2);
    binding->DeleteAllItems();
    EXPECT_EQ(items->GetItemCount(), 0);
  }
}

// The items the cascade stores on an element, as a heap array it owns.
void Present(MarkupNode* element, const std::vector<StyleItem>& items) {
  // The node class allocates the array itself because SetPresentation then hands it to the
  // element. The ASSERT after it leaves only this function, so a test would go on with an element
  // that has no presentation.
  void* entries = MarkupNode::CreateHeapPresentation(static_cast<int32_t>(items.size()));
  ASSERT_NE(entries, nullptr);
  std::copy(items.begin(), items.end(), static_cast<StyleItem*>(entries));
  element->SetPresentation(entries, static_cast<int32_t>(items.size()), false);
}

StyleItem TextColour(uint32_t word, uint16_t flags = 0) {
  return StyleItem::Make(STYLE_ITEM_COLOR, flags, word);
}
// The colour is packed into its field of the background word, and the other fields stay zero.
StyleItem Background(uint32_t word) {
  return StyleItem::Make(STYLE_ITEM_BACKGROUND, 0, BACKGROUND_COLOR.Set(0, word));
}

// Without a computed style for an option its row takes the colours the
// option's own style sets, and where it sets none (or a keyword) those of
// its optgroup; a group's row takes the optgroup's.
TEST_F(SelectWidgetBindingTest, RowsTakeTheirOptionsColoursElseTheirGroupsFromTheTree) {
  // Blue is in the highest of the three bytes and red in the lowest, so 0xFF0000 is blue, 0x0000FF
  // is red and 0x00FFFF, which is red and green together, is yellow.
  const uint32_t blue = 0xFF0000, yellow = 0x00FFFF, red = 0x0000FF, green = 0x008000;
  const uint32_t named_green =
      static_cast<uint32_t>(LookupColorKeywordIndex(u"green")) | COLOR_NAMED;
  // The lookup gives -1 for an unknown name. Cast to unsigned that has all bits set, and
  // COLOR_NAMED would no longer show in it, so the lookup is checked on its own.
  ASSERT_NE(LookupColorKeywordIndex(u"green"), -1);
  for (const bool list : {true, false}) {
    SCOPED_TRACE(list);
    Own<SelectWidgetBinding> binding = Make(list, list ? 4 : 1);
    ASSERT_NE(binding, nullptr);
    MarkupNode* select = binding->GetElement();
    MarkupNode* group = Element(HTML_ELEMENT_OPTGROUP, 0, {{HTML_ATTRIBUTE_LABEL, u"G"}});
    MarkupNode* plain = Element(HTML_ELEMENT_OPTION);
    MarkupNode* own = Element(HTML_ELEMENT_OPTION);
    MarkupNode* named = Element(HTML_ELEMENT_OPTION);
    MarkupNode* keywords = Element(HTML_ELEMENT_OPTION);
    group->AppendTo(select);
    plain->AppendTo(group);
    own->AppendTo(group);
    named->AppendTo(select);
    keywords->AppendTo(select);
    Present(group, {TextColour(blue), Background(yellow)});
    Present(own, {TextColour(red), Background(STYLE_COLOR_TRANSPARENT)});
    Present(named, {TextColour(named_green, STYLE_COLOR_FLAG_UNRESOLVED)});
    Present(keywords, {TextColour(STYLE_COLOR_INHERIT), Background(STYLE_COLOR_CURRENT)});

    SelectItemList* items = binding.get();
    ASSERT_EQ(items->AddGroup(group), STATUS_OK);
    const MarkupNode* options[] = {plain, own, named, keywords};
    for (int32_t i = 0; i < 4; ++i) {
      ASSERT_EQ(items->InsertItem(i, false), STATUS_OK);
      ASSERT_EQ(items->SetItem(i, u"x", false, true, false, options[i]), STATUS_OK);
      // Closes the group after its second option, so that the rows have the same shape as the
      // tree, where named and keywords are children of the select itself.
      if (i == 1) items->EndGroup();
    }
    ListModel* model = list ? binding->GetList()->GetModel() : binding->GetDropdown()->GetModel();
    // GetItem counts the header as a row, GetOption counts options only. Item 0 is therefore the
    // group's header, and option 0 is the row after it.
    ListWidgetItem* header = model->GetItem(0);
    ASSERT_TRUE(header->IsGroupHeader());
    EXPECT_EQ(std::u16string(header->GetText()->GetText()), u"G");
    EXPECT_EQ(header->GetTextColour(), int32_t(blue));
    EXPECT_EQ(header->GetBackgroundColour(), int32_t(yellow));
    // Plain sets nothing and takes both colours from the group. Own keeps its red text, but its
    // transparent background is a keyword and gives way to the group's yellow. Named resolves its
    // keyword to green and has no group to give it a background. The keywords row has inherit and
    // currentcolor and no group, so it gets no colour at all.
    const struct {
      int32_t text, background;
    } rows[] = {{int32_t(blue), int32_t(yellow)},
                {int32_t(red), int32_t(yellow)},
                {int32_t(green), ListWidgetItem::NO_COLOUR},
                {ListWidgetItem::NO_COLOUR, ListWidgetItem::NO_COLOUR}};
    for (int32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(model->GetOption(i)->GetTextColour(), rows[i].text);
      EXPECT_EQ(model->GetOption(i)->GetBackgroundColour(), rows[i].background);
    }
    // A style the layout has for the option comes after and wins.
    items->SetItemColours(0, int32_t(green), -1);
    EXPECT_EQ(model->GetOption(0)->GetTextColour(), int32_t(green));
    EXPECT_EQ(model->GetOption(0)->GetBackgroundColour(), ListWidgetItem::NO_COLOUR);
    // Rewritten from the tree, the row takes the tree's colours again.
    ASSERT_EQ(items->SetItem(0, u"y", false, true, false, plain), STATUS_OK);
    EXPECT_EQ(model->GetOption(0)->GetTextColour(), int32_t(blue));
    binding->DeleteAllItems();
  }
}

// A group's row is named by the optgroup's label; a card's optgroup
// without one by its title, an HTML one by nothing.
TEST_F(SelectWidgetBindingTest, AGroupRowIsNamedByItsLabelElseInACardByItsTitle) {
  // The attribute is handed the pointer itself, so the text is copied into a block from CoreAlloc
  // and not left in the string, which ends with the call. The block has room for the terminator:
  // "Card title" has 10 characters and takes 11.
  auto wml_title = [](MarkupNode* node, const std::u16string& text) {
    auto* block = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
    std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(uni_char));
    EXPECT_GE(
        node->SetAttribute(WML_ATTRIBUTE_TITLE, ATTR_STRING, reinterpret_cast<uintptr_t>(block),
                           true, XML_NS_INDEX_WML, false, false, false, true, false),
        0);
  };
  MarkupNode* labelled = Element(HTML_ELEMENT_OPTGROUP, 0, {{HTML_ATTRIBUTE_LABEL, u"Label"}});
  MarkupNode* card = Element(HTML_ELEMENT_OPTGROUP);
  // The element is made as an HTML one and becomes a card's optgroup only by this namespace index,
  // which is what lets its title name the row.
  card->SetNamespaceIndex(XML_NS_INDEX_WML);
  wml_title(card, u"Card title");
  MarkupNode* titled = Element(HTML_ELEMENT_OPTGROUP, 0, {{HTML_ATTRIBUTE_TITLE, u"Tip"}});
  const struct {
    MarkupNode* group;
    const char16_t* text;
  } rows[] = {{labelled, u"Label"}, {card, u"Card title"}, {titled, u""}, {nullptr, u""}};
  Own<SelectWidgetBinding> binding = Make(false, 4);
  ASSERT_NE(binding, nullptr);
  for (const auto& row : rows) {
    ASSERT_EQ(binding->AddGroup(row.group), STATUS_OK);
    ListModel* model = binding->GetList()->GetModel();
    // The groups pile up in one list, so the row just added is the last one. It is read before
    // EndGroup, as the end of a group takes a position of its own.
    const uni_char* text = model->GetItem(model->ItemCount() - 1)->GetText()->GetText();
    EXPECT_EQ(std::u16string(text != nullptr ? text : u""), row.text);
    binding->EndGroup();
  }
}

TEST_F(SelectWidgetBindingTest, OptionByIndexLooksIntoGroupsInDocumentOrder) {
  MarkupNode* select = Element(HTML_ELEMENT_SELECT);
  MarkupNode* first = Element(HTML_ELEMENT_OPTION);
  MarkupNode* group = Element(HTML_ELEMENT_OPTGROUP);
  MarkupNode* empty_group = Element(HTML_ELEMENT_OPTGROUP);
  MarkupNode* second = Element(HTML_ELEMENT_OPTION);
  MarkupNode* third = Element(HTML_ELEMENT_OPTION);
  MarkupNode* stray = Element(HTML_ELEMENT_DIV);
  MarkupNode* last = Element(HTML_ELEMENT_OPTION);
  first->AppendTo(select);
  group->AppendTo(select);
  second->AppendTo(group);
  third->AppendTo(group);
  empty_group->AppendTo(select);
  stray->AppendTo(select);
  last->AppendTo(select);
  // The group's two options come between first and last, as 1 and 2. The empty group and the div
  // use up no index, so last is 3 and index 4 finds nothing.
  const MarkupNode* expected[] = {first, second, third, last};
  for (int32_t n = 0; n < 4; ++n)
    EXPECT_EQ(SelectWidgetBinding::FindOptionByIndex(select, n), expected[n]) << n;
  EXPECT_EQ(SelectWidgetBinding::FindOptionByIndex(select, 4), nullptr);
  EXPECT_EQ(SelectWidgetBinding::FindOptionByIndex(select, -1), nullptr);
  EXPECT_EQ(SelectWidgetBinding::FindOptionByIndex(Element(HTML_ELEMENT_SELECT), 0), nullptr);
}

TEST_F(SelectWidgetBindingTest, OutOfMemoryLeavesNoBindingAndNoLeak) {
  MarkupNode* select = Element(HTML_ELEMENT_SELECT);
  for (const bool list : {true, false}) {
    // Made once first, so shared state the widgets set up on first use
    // is not counted as a leak.
    {
      Own<SelectWidgetBinding> warm;
      ASSERT_EQ(
          SelectWidgetBinding::Create(style_, &view_, list, list ? 4 : 1, 0, -1, select, &warm),
          STATUS_OK);
      ASSERT_EQ(warm->AddItem(u"one", true, false, -1), STATUS_OK);
    }
    const uint64_t failures = SweepAllocationFailures([&] {
      const size_t before = CoreAllocator::BytesInUse();
      {
        // The binding lives in a block of its own, so it is destroyed before the bytes in use are
        // compared. A run that failed halfway has to give back everything too.
        Own<SelectWidgetBinding> binding;
        const Status status = SelectWidgetBinding::Create(style_, &view_, list, list ? 4 : 1, 0, -1,
                                                          select, &binding);
        // Success and a binding go together: a failed Create must not leave a half-made one in the
        // out parameter.
        EXPECT_EQ(status == STATUS_OK, binding != nullptr);
        if (status.IsOk()) {
          const Status added = binding->AddItem(u"one", true, false, -1);
          if (added.IsError()) {
            EXPECT_EQ(added, STATUS_NO_MEMORY);
          }
        } else {
          EXPECT_EQ(status, STATUS_NO_MEMORY);
        }
      }
      EXPECT_EQ(CoreAllocator::BytesInUse(), before);
    });
    // Without one failed allocation the checks above would have seen only the successful path.
    EXPECT_GT(failures, 0u) << list;
  }
}

// The select's layout content as the layout area keeps it: each item the
// value's walk asks for goes to the end of the bound widget.
class BindingContent : public SelectLayoutContent, public SelectContentFinder {
 public:
  SelectWidgetItems* GetWidgetItems() override { return binding; }
  Status AddOptionItem(MarkupNode* option) override {
    // The text tells which options have the selected attribute, but AddItem is told false for
    // each. A selected row in the widget can thus only come from the value, which sets the
    // selection itself.
    const std::u16string text =
        option->HasAttribute(HTML_ATTRIBUTE_SELECTED, XML_NS_INDEX_HTML, false) ? u"chosen"
                                                                                : u"plain";
    return binding->AddItem(text, false, false, -1);
  }
  Status AddGroupStart(MarkupNode* group) override { return binding->AddGroup(group); }
  Status AddGroupEnd(MarkupNode*) override {
    binding->EndGroup();
    return STATUS_OK;
  }
  // There is no layout behind this content, so the notices that would change one do nothing.
  void ForgetItems() override {}
  void MarkStructureDirty() override {}
  void MarkLayoutDirty() override {}
  void DiscardLayout() override {}
  SelectLayoutContent* FindSelectContent(MarkupNode* element) override {
    return element == binding->GetElement() ? this : nullptr;
  }

  // '<' and '>' for the group markers, 'o' an option, 'O' a selected one.
  std::string Shape() const {
    std::string shape;
    // Counts options only and so turns positions into the indexes IsItemSelected takes. In
    // "o<Oo>o" the 'O' stands at position 2 but is option 1.
    int32_t option = 0;
    for (int32_t p = 0; p < binding->GetTotalItemCount(); ++p) {
      if (binding->IsGroupStart(p)) {
        shape += '<';
      } else if (binding->IsGroupEnd(p)) {
        shape += '>';
      } else {
        shape += binding->IsItemSelected(option++) ? 'O' : 'o';
      }
    }
    return shape;
  }

  // Not owned. It has to be set before anything else is called, as the methods use it without a
  // check.
  SelectWidgetBinding* binding = nullptr;
};

TEST_F(SelectWidgetBindingTest, ItemsSyncedWhileMemoryRunsOutComeRightOnTheNextSync) {
  for (const bool list : {true, false}) {
    SCOPED_TRACE(list);
    Own<SelectWidgetBinding> binding = Make(list, list ? 4 : 1);
    ASSERT_NE(binding, nullptr);
    MarkupNode* select = binding->GetElement();
    if (list) SetText(select, HTML_ATTRIBUTE_MULTIPLE, u"");
    MarkupNode* group = Element(HTML_ELEMENT_OPTGROUP);
    Element(HTML_ELEMENT_OPTION)->AppendTo(select);
    group->AppendTo(select);
    Element(HTML_ELEMENT_OPTION, 0, {{HTML_ATTRIBUTE_SELECTED, u""}})->AppendTo(group);
    Element(HTML_ELEMENT_OPTION)->AppendTo(group);
    Element(HTML_ELEMENT_OPTION)->AppendTo(select);
    Own<ListFieldValue> value;
    ASSERT_EQ(ListFieldValue::Create(select, &value), STATUS_OK);
    BindingContent content;
    content.binding = binding.get();
    // SyncWidget is given only the select and reaches this content through the installed finder.
    // The content is a local of the loop, so it is taken out again at the loop's end, before it is
    // destroyed.
    SelectContentFinder::Install(&content);
    // Once first, so the widget's lasting storage is not counted.
    (void)value->SyncWidget(select, true);
    ASSERT_EQ(content.Shape(), "o<Oo>o");
    binding->DeleteAllItems();
    const size_t before = CoreAllocator::BytesInUse();
    const uint64_t runs = SweepAllocationFailures([&] {
      // Starts each run from an empty widget, so that items left by the run before can't stand in
      // for ones this run failed to add.
      binding->DeleteAllItems();
      (void)value->SyncWidget(select, true);
      // With memory back, one more sync leaves no item missing, doubled or
      // out of place.
      (void)value->SyncWidget(select, true);
      EXPECT_EQ(content.Shape(), "o<Oo>o");
      EXPECT_EQ(binding->GetItemCount(), 4);
    });
    EXPECT_GT(runs, 3u);
    binding->DeleteAllItems();
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
    SelectContentFinder::Install(nullptr);
  }
}

}  // namespace
}  // namespace forms_test
