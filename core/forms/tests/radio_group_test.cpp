/*
 * Checks how radio buttons of one name and one owner form share their state, and how check boxes
 * behave under the same value class. A change goes in through CheckFieldValue with the document,
 * which leads to the registry and so to the other members; the notices come back as counts in the
 * document. Buttons must be in the tree before they join, because the owner form is found by
 * climbing parents. Several tests step past the usual joining to see how the groups recover.
 */
#include "core/forms/radio_group.h"

#include "core/base/testing/alloc_failure_sweep.h"

#include <gtest/gtest.h>

#include "core/forms/check_field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/tests/forms_fixture.h"

namespace forms_test {
namespace {

class RadioGroupTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    // A root with type and namespace 0 is no form, so a button placed directly under it has no
    // owner form but still belongs to a tree.
    root_ = Element(0);
    root_->SetNamespaceIndex(0);
    // Without this the document would answer null when asked for its radio groups.
    document_.radio_groups = &registry_;
  }
  MarkupNode* Form() {
    MarkupNode* form = Element(HTML_ELEMENT_FORM);
    form->AppendTo(root_);
    return form;
  }
  // A radio button of that name under parent, joined to its group as the
  // document joins inserted buttons.
  MarkupNode* Radio(MarkupNode* parent, const std::u16string& name, bool checked = false) {
    std::map<int32_t, std::u16string> attributes{{HTML_ATTRIBUTE_NAME, name}};
    if (checked) attributes[HTML_ATTRIBUTE_CHECKED] = u"";
    MarkupNode* radio = Element(HTML_ELEMENT_INPUT, FORM_INPUT_RADIO, attributes);
    AttachValue(radio);
    radio->AppendTo(parent);
    // Joining comes last: before the append, FindOwnerForm would find no form and the button would
    // be taken for a form-less one.
    EXPECT_EQ(registry_.Add(&document_, document_.FindOwnerForm(radio), radio), STATUS_OK);
    return radio;
  }
  static bool Checked(MarkupNode* radio) { return CheckFieldValue::Of(radio)->IsChecked(radio); }
  // The flag tells whether some button of the group is checked, so it is true on unchecked members
  // as well. The element must have its value attached before any of these helpers is used.
  static bool GroupFlag(MarkupNode* radio) { return CheckFieldValue::Of(radio)->GetGroupFlag(); }
  static bool Indeterminate(MarkupNode* radio) { return !GroupFlag(radio); }

  MarkupNode* root_ = nullptr;
  RadioGroupRegistry registry_;
  CountingDocument document_;
};

TEST_F(RadioGroupTest, CheckingUnchecksTheOthersWithOneNoticeEach) {
  MarkupNode* form = Form();
  MarkupNode* a = Radio(form, u"size", true);
  MarkupNode* b = Radio(form, u"size");
  MarkupNode* c = Radio(form, u"size");
  EXPECT_TRUE(GroupFlag(b));
  EXPECT_TRUE(GroupFlag(c));
  // Building the group may have sent notices of its own; clearing them leaves only those of the
  // next SetChecked.
  document_.changes.clear();

  ASSERT_EQ(CheckFieldValue::Of(b)->SetChecked(b, true, &document_, true), STATUS_OK);
  EXPECT_FALSE(Checked(a));
  EXPECT_TRUE(Checked(b));
  EXPECT_FALSE(Checked(c));
  EXPECT_EQ(document_.changes[a], 1);
  EXPECT_EQ(document_.changes[b], 1);
  // Button c was unchecked before and after, so it gets no notice, while a and b each changed
  // once.
  EXPECT_EQ(document_.changes[c], 0);
  EXPECT_EQ(document_.change_events, 0);

  // Unchecking the last checked one leaves the whole group indeterminate.
  ASSERT_EQ(CheckFieldValue::Of(b)->SetChecked(b, false, &document_, true), STATUS_OK);
  for (MarkupNode* radio : {a, b, c}) EXPECT_TRUE(Indeterminate(radio));
  EXPECT_GT(document_.pseudo_class_updates[c], 0);
}

TEST_F(RadioGroupTest, FormsAndTheFormlessGroupStayApart) {
  MarkupNode* first = Form();
  MarkupNode* second = Form();
  // The name "pick" is used in three separate groups: one for each form and one for the buttons
  // with no form. Each can hold its own checked button.
  MarkupNode* in_first = Radio(first, u"pick", true);
  MarkupNode* in_second = Radio(second, u"pick", true);
  MarkupNode* formless = Radio(root_, u"pick", true);
  MarkupNode* formless_other = Radio(root_, u"pick");
  EXPECT_TRUE(Checked(in_first));
  EXPECT_TRUE(Checked(in_second));
  EXPECT_TRUE(Checked(formless));
  EXPECT_TRUE(GroupFlag(formless_other));
  ASSERT_EQ(CheckFieldValue::Of(formless_other)->SetChecked(formless_other, true, &document_, true), STATUS_OK);
  EXPECT_FALSE(Checked(formless));
  EXPECT_TRUE(Checked(in_first));
  EXPECT_TRUE(Checked(in_second));
  // Another name is another group.
  MarkupNode* other_name = Radio(first, u"other");
  // The checked "pick" button in the same form does not count for this name.
  EXPECT_TRUE(Indeterminate(other_name));
  // A detached radio has no form-less group.
  MarkupNode* detached = Element(HTML_ELEMENT_INPUT, FORM_INPUT_RADIO, {{HTML_ATTRIBUTE_NAME, u"pick"}});
  AttachValue(detached);
  // The button hangs in no tree at all, unlike those under root_, and so gets no table.
  EXPECT_EQ(registry_.FindTableFor(&document_, detached, false), nullptr);
}

TEST_F(RadioGroupTest, AClickChecksRadiosAndTogglesCheckBoxes) {
  MarkupNode* form = Form();
  MarkupNode* a = Radio(form, u"x", true);
  MarkupNode* b = Radio(form, u"x");
  bool changed = false;
  // A click on a checked radio never unchecks it, so nothing changes and changed stays false.
  ASSERT_EQ(CheckFieldValue::Of(a)->ToggleOnClick(a, &document_, &changed), STATUS_OK);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(Checked(a));
  ASSERT_EQ(CheckFieldValue::Of(b)->ToggleOnClick(b, &document_, &changed), STATUS_OK);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(Checked(a));

  MarkupNode* box = Element(HTML_ELEMENT_INPUT, FORM_INPUT_CHECKBOX, {{HTML_ATTRIBUTE_VALUE, u"yes"}});
  CheckFieldValue* value = static_cast<CheckFieldValue*>(AttachValue(box));
  UniString text;
  // The text is the value attribute, whether or not the box is checked, and SetText refuses to
  // replace it.
  ASSERT_EQ(value->GetText(box, &text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"yes");
  EXPECT_EQ(value->SetText(box, u"x"), STATUS_ERROR);
  // The state is stored as unchecked and the click then checks the box. With false,
  // RestoreOrCompare only compares and answers true for a difference; with true it puts the stored
  // state back, which is why the box ends up unchecked.
  EXPECT_TRUE(value->StoreCheckedState(box) == false);
  ASSERT_EQ(value->ToggleOnClick(box, &document_, &changed), STATUS_OK);
  EXPECT_TRUE(changed && value->IsChecked(box));
  EXPECT_TRUE(value->RestoreOrCompare(box, false));
  EXPECT_FALSE(value->RestoreOrCompare(box, true));
  EXPECT_FALSE(value->IsChecked(box));

  // In the widget the widget holds the state.
  RecordingBinding* widget = Bind(box);
  widget->element = box;
  value->PushToWidget(widget);
  // The widget carries the state as the word "true" or "false", and a later SetChecked goes
  // straight into that text.
  EXPECT_EQ(widget->text, u"false");
  ASSERT_EQ(value->SetChecked(box, true, &document_, true), STATUS_OK);
  EXPECT_EQ(widget->text, u"true");
  // The state has to be read back from the widget here, or the check made while it was pushed
  // would be lost.
  value->PullFromWidget(widget);
  EXPECT_TRUE(value->IsChecked(box));
}

TEST_F(RadioGroupTest, RemovingAndRefreshingKeepTheFlags) {
  MarkupNode* form = Form();
  MarkupNode* a = Radio(form, u"r", true);
  MarkupNode* b = Radio(form, u"r");
  // The button leaves its group while it is still in the tree, where its form can be found through
  // its parents. It was the only checked one, so b becomes indeterminate.
  registry_.Remove(&document_, a);
  a->Detach();
  EXPECT_TRUE(Indeterminate(b));
  EXPECT_EQ(registry_.FindGroupOf(&document_, b)->Members().GetCount(), 1);

  // Flags set wrongly behind the groups' back come right again.
  CheckFieldValue::Of(b)->SetGroupFlag(true);
  MarkupNode* c = Radio(form, u"s", true);
  CheckFieldValue::Of(c)->SetGroupFlag(false);
  // The refresh corrects both directions: b's group has no checked member, so its flag falls, and
  // c is checked, so its flag rises.
  ASSERT_EQ(RefreshRadioGroupFlagsOfForm(&document_, form), STATUS_OK);
  EXPECT_FALSE(GroupFlag(b));
  EXPECT_TRUE(GroupFlag(c));
}

TEST_F(RadioGroupTest, FormAttributesAndRemovedSubtrees) {
  MarkupNode* form = Form();
  MarkupNode* inside = Radio(form, u"f", true);
  // A radio outside the form that names it: the double's owner lookup
  // answers by ancestry, so this one stands for a form-less radio.
  MarkupNode* named = Element(HTML_ELEMENT_INPUT, FORM_INPUT_RADIO,
                              {{HTML_ATTRIBUTE_NAME, u"f"}, {HTML_ATTRIBUTE_FORM, u"nowhere"}});
  AttachValue(named);
  // Only placed in the tree, not joined: AddFormAttributeRadios has to find it through its form
  // attribute.
  named->AppendTo(root_);
  ASSERT_EQ(registry_.AddFormAttributeRadios(&document_, form), STATUS_OK);
  // A null form asks for the table of buttons without an owner form.
  RadioGroup* formless = registry_.FindOrAddTable(nullptr, false)->FindOrAddGroup(u"f", false);
  ASSERT_NE(formless, nullptr);
  // Find answers a position, or a negative number for a button that is no member.
  EXPECT_GE(formless->Members().Find(named), 0);
  registry_.DropFormAttributeMembers(form);
  EXPECT_LT(formless->Members().Find(named), 0);

  // AddToForm checks nothing off: the group is left unverified.
  MarkupNode* second = Element(HTML_ELEMENT_INPUT, FORM_INPUT_RADIO,
                               {{HTML_ATTRIBUTE_NAME, u"f"}, {HTML_ATTRIBUTE_CHECKED, u""}});
  AttachValue(second);
  second->AppendTo(form);
  ASSERT_EQ(registry_.AddToForm(form, second), STATUS_OK);
  // Two buttons of one group are checked at this point, which the unverified mark records.
  EXPECT_TRUE(Checked(inside));
  RadioGroup* group = registry_.FindGroupOf(&document_, second);
  EXPECT_TRUE(group->IsUnverified());
  // The next check sees both and leaves one.
  ASSERT_EQ(CheckFieldValue::Of(second)->SetChecked(second, true, &document_, true), STATUS_OK);
  // Button second was already checked, so its own state did not change, yet the unverified group
  // still had to be searched for others.
  EXPECT_FALSE(Checked(inside));
  EXPECT_FALSE(group->IsUnverified());

  registry_.RemoveSubtree(&document_, form);
  // The group is emptied but not deleted, so the pointer taken earlier can still be read.
  EXPECT_EQ(group->Members().GetCount(), 0);
}

TEST_F(RadioGroupTest, AddUnderAllocationFailures) {
  MarkupNode* form = Form();
  MarkupNode* checked = Radio(form, u"warm", true);
  std::vector<MarkupNode*> radios;
  for (int i = 0; i < 3; ++i) {
    MarkupNode* radio = Element(HTML_ELEMENT_INPUT, FORM_INPUT_RADIO,
                                {{HTML_ATTRIBUTE_NAME, u"n"}, {HTML_ATTRIBUTE_CHECKED, u""}});
    AttachValue(radio);
    radio->AppendTo(form);
    radios.push_back(radio);
  }
  // A document that records nothing, so only the groups allocate.
  class QuietDocument : public CountingDocument {
   public:
    Status OnFieldValueChanged(MarkupNode*, bool, bool) override { return STATUS_OK; }
    Status ApplyPseudoClassChanges(MarkupNode*) override { return STATUS_OK; }
  } quiet;
  const uint64_t runs = SweepAllocationFailures([&] {
    // A new registry in each run makes the failures hit the creation of the table and the group as
    // well as the joining. It dies with the run, so quiet is pointed at the next one every time.
    RadioGroupRegistry registry;
    quiet.radio_groups = &registry;
    for (MarkupNode* radio : radios) {
      const Status status = registry.Add(&quiet, form, radio);
      EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
      // The group is found by name and may exist thanks to another button, so finding one does not
      // prove that this radio joined. A failure does not end the loop: the remaining buttons still
      // get their try.
      RadioGroup* group = registry.FindGroupOf(&quiet, radio);
      // A radio that could not join is in no group.
      if (status == STATUS_NO_MEMORY && group != nullptr) {
        EXPECT_LT(group->Members().Find(radio), 0);
      }
    }
  });
  EXPECT_GT(runs, 2u);
  (void)checked;
}

}  // namespace
}  // namespace forms_test
