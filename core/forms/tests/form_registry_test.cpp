// Radio groups after the tree changed under them: a radio button's new
// name, form attribute or type, and a form's new id.
#include "core/forms/form_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/forms/association/form_association.h"
#include "core/forms/check_field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/radio_group.h"
#include "core/forms/tests/form_test_page.h"
#include "core/forms/tests/forms_fixture.h"

namespace forms_test {
namespace {

class OwnerAnsweringDocument : public CountingDocument {
 public:
  explicit OwnerAnsweringDocument(FormAssociationDocument* document) : document_(document) {}
  MarkupNode* FindOwnerForm(MarkupNode* control) override {
    return ::FindOwnerForm(document_, control);
  }

 private:
  FormAssociationDocument* document_;
};

// A parsed page whose radio buttons joined their groups as the document
// joins them.
class GroupedPage {
 public:
  explicit GroupedPage(std::string_view markup) : page(markup), interactive(&page.document) {
    interactive.radio_groups = &registry;
    page.document.page = &interactive;
    for (TreeNode* walk = page.Root(); walk != nullptr; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (CheckFieldValue::IsRadio(node)) {
        EXPECT_EQ(radios.Add(node), STATUS_OK);
      }
    }
    EXPECT_EQ(RegisterRadioButtons(&page.document, radios, 1), STATUS_OK);
  }
  // Per radio in document order: C checked, o unchecked in a group with a
  // checked button, i unchecked and indeterminate.
  std::string States() {
    std::string out;
    for (MarkupNode* radio : radios) {
      CheckFieldValue* value = CheckFieldValue::Of(radio);
      out += value->IsChecked(radio) ? 'C' : value->GetGroupFlag() ? 'o' : 'i';
    }
    return out;
  }
  // The ids of the members of the group that holds the element.
  std::string GroupOf(const char16_t* id) {
    RadioGroup* group = registry.FindGroupHolding(page.Id(id));
    if (group == nullptr) return "none";
    std::string out;
    for (MarkupNode* member : group->Members()) out += ParsedPage::Label(member);
    return out;
  }

  ParsedPage page;
  RadioGroupRegistry registry;
  OwnerAnsweringDocument interactive;
  PtrVector<MarkupNode> radios;
};

class FormRegistryTest : public FormsFixture {};

void SetType(MarkupNode* input, int32_t type) {
  ASSERT_GE(input->SetAttribute(HTML_ATTRIBUTE_TYPE, ATTR_NUMBER, static_cast<uintptr_t>(type),
                                false, XML_NS_INDEX_HTML, false, false, false, true, false),
            0);
}

TEST_F(FormRegistryTest, ChangesMoveRadiosBetweenGroups) {
  const struct {
    const char* name;
    const char* markup;
    const char16_t* target;  // the element whose attribute changes
    int32_t code;            // its attribute; HTML_ATTRIBUTE_ID renames the form
    const char16_t* text;
    const char* before;
    const char* after;
    const char16_t* watched;  // whose group is asked for afterwards
    const char* group;
  } rows[] = {
      // A checked radio renamed into a group with a checked one unchecks
      // it; the group it left has no checked button any more.
      {"name into a checked group",
       "<form><input type=radio id=a name=x checked><input type=radio id=b name=y checked>"
       "<input type=radio id=c name=y></form>",
       u"b", HTML_ATTRIBUTE_NAME, u"x", "CCo", "oCi", u"b", "ab"},
      {"name out of its group",
       "<form><input type=radio id=a name=x checked><input type=radio id=b name=x></form>", u"a",
       HTML_ATTRIBUTE_NAME, u"z", "Co", "Ci", u"b", "b"},
      // A form attribute takes a form-less radio into the form's group.
      {"form attribute",
       "<form id=f><input type=radio id=a name=r checked></form><input type=radio id=b name=r "
       "checked>"
       "<input type=radio id=c name=r>",
       u"b", HTML_ATTRIBUTE_FORM, u"f", "CCo", "oCi", u"b", "ab"},
      {"form attribute naming nothing",
       "<form id=f><input type=radio id=a name=r><input type=radio id=b name=r checked>"
       "</form><input type=radio id=c name=r>",
       u"b", HTML_ATTRIBUTE_FORM, u"nowhere", "oCi", "iCo", u"b", "cb"},
      // The id a form attribute named appears: the radio and the fieldset's
      // radio join that form, and the later checked one wins.
      {"form renamed to a named id",
       "<form id=f><input type=radio id=a name=r checked></form>"
       "<input type=radio id=b name=r form=g checked><fieldset form=g><input type=radio id=d "
       "name=r></fieldset>",
       u"f", HTML_ATTRIBUTE_ID, u"g", "CCo", "oCo", u"d", "abd"},
      {"form renamed away",
       "<form id=f><input type=radio id=a name=r></form><input type=radio id=b name=r form=f "
       "checked>"
       "<input type=radio id=c name=r>",
       u"f", HTML_ATTRIBUTE_ID, u"h", "oCi", "iCo", u"b", "cb"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GroupedPage page(row.markup);
    EXPECT_EQ(page.States(), row.before);
    MarkupNode* target = page.page.Id(row.target);
    ASSERT_NE(target, nullptr);
    SetHtmlText(target, row.code, row.text);
    if (row.code == HTML_ATTRIBUTE_ID) {
      ASSERT_EQ(FormRegistry::RenameForm(&page.interactive, target), STATUS_OK);
    } else {
      ASSERT_EQ(FormRegistry::RegroupRadio(&page.interactive, target), STATUS_OK);
    }
    EXPECT_EQ(page.States(), row.after);
    EXPECT_EQ(page.GroupOf(row.watched), row.group);
  }
}

TEST_F(FormRegistryTest, ATypeChangeLeavesTheGroupAndTheWayBackJoinsIt) {
  GroupedPage page(
      "<form><input type=radio id=a name=r checked><input type=radio id=b name=r></form>");
  MarkupNode* a = page.page.Id(u"a");
  SetType(a, FORM_INPUT_CHECKBOX);
  ASSERT_EQ(FormRegistry::RegroupRadio(&page.interactive, a), STATUS_OK);
  EXPECT_EQ(page.GroupOf(u"a"), "none");
  EXPECT_EQ(page.GroupOf(u"b"), "b");
  EXPECT_FALSE(CheckFieldValue::Of(page.page.Id(u"b"))->GetGroupFlag());

  SetType(a, FORM_INPUT_RADIO);
  ASSERT_EQ(FormRegistry::RebuildRadioGroups(&page.interactive, &a, 1), STATUS_OK);
  EXPECT_EQ(page.GroupOf(u"a"), "ba");
  EXPECT_EQ(page.States(), "Co");
  // An unchanged radio stays where it is.
  ASSERT_EQ(FormRegistry::RegroupRadio(&page.interactive, a), STATUS_OK);
  EXPECT_EQ(page.GroupOf(u"a"), "ba");
}

TEST_F(FormRegistryTest, RenameUnderAllocationFailures) {
  GroupedPage page(
      "<form id=f><input type=radio id=a name=r checked></form>"
      "<input type=radio id=b name=r form=g checked><input type=radio id=c name=s form=g>");
  MarkupNode* form = page.page.Id(u"f");
  // Static ids: setting one again reuses its slot and allocates nothing.
  auto set_id = [&](const uni_char* id) {
    return form->SetAttribute(HTML_ATTRIBUTE_ID, ATTR_STRING, reinterpret_cast<uintptr_t>(id),
                              false, XML_NS_INDEX_HTML, false, false, true, true, false) >= 0;
  };
  const uint64_t runs = SweepAllocationFailures([&] {
    ASSERT_TRUE(set_id(u"f"));
    RadioGroupRegistry registry;
    page.interactive.radio_groups = &registry;
    if (RegisterRadioButtons(&page.page.document, page.radios, 1) != STATUS_OK) return;
    ASSERT_TRUE(set_id(u"g"));
    const Status status = FormRegistry::RenameForm(&page.interactive, form);
    ASSERT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // A radio that could not join is in no group, and none is in two.
    // (An id that cannot be copied for the owner lookup names no form, so
    // which group a radio joins is not asked here.)
    for (const char16_t* id : {u"a", u"b", u"c"}) {
      MarkupNode* radio = page.page.Id(id);
      int memberships = 0;
      for (MarkupNode* owner : {form, static_cast<MarkupNode*>(nullptr)}) {
        RadioGroupTable* table = registry.FindOrAddTable(owner, false);
        if (table == nullptr) continue;
        table->ForEachGroup(
            [&](RadioGroup* group) { memberships += group->Members().Find(radio) >= 0; });
      }
      EXPECT_LE(memberships, 1) << ParsedPage::Label(radio);
      if (status == STATUS_OK) {
        EXPECT_EQ(memberships, 1) << ParsedPage::Label(radio);
      }
    }
  });
  page.interactive.radio_groups = &page.registry;
  EXPECT_GT(runs, 2u);
}

}  // namespace
}  // namespace forms_test
