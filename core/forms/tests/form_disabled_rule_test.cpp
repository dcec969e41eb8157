// The disabled rule the forms layer gives the tree: which elements a
// disabled fieldset reaches, and repetition buttons that cannot act.
#include "core/forms/association/form_disabled_rule.h"

#include <gtest/gtest.h>

#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/forms/tests/form_test_page.h"
#include "core/forms/tests/repetition_document_double.h"

namespace forms_test {
namespace {

RepetitionDocument* g_repetition = nullptr;
RepetitionDocument* FindRepetition(const MarkupDocument*) { return g_repetition; }

class FormDisabledRuleTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    rule_.Install(MarkupModule::Active());
  }
  void TearDown() override {
    rule_.Remove(MarkupModule::Active());
    g_repetition = nullptr;
    CoreFixture::TearDown();
  }
  MarkupModule markup_;
  FormDisabledRule rule_{&FindRepetition};
};

TEST_F(FormDisabledRuleTest, ControlsFieldsetsAndRepetitionButtons) {
  ParsedPage page(R"(<body><form>
<fieldset disabled id=fs><legend id=lg><input id=in_legend></legend><textarea id=ta></textarea>
<div><button id=deep>b</button></div></fieldset>
<fieldset id=open><keygen id=kg disabled><select id=sel><optgroup id=og disabled label=g>
<option id=opt disabled>o</option></optgroup></select></fieldset>
<div repeat=0><input type=move-up id=up0><input type=move-down id=down0></div>
<div repeat=1><input type=move-up id=up1></div>
<div id=t repeat=template repeat-max=3><input id=intpl></div>
<input type=add template=t id=add><input type=remove id=loose>
</form></body>)");
  RepetitionDocumentDouble repetition(&page);
  struct Row {
    const char16_t* id;
    bool with_repetition;
    bool disabled;
  } rows[] = {
      {u"fs", true, true},   // its own attribute
      {u"lg", true, false},  // not a control
      {u"in_legend", true, true}, {u"ta", true, true},   {u"deep", true, true},
      {u"open", true, false},     {u"kg", true, true},   {u"sel", true, false},
      {u"og", true, false},  // option groups and options are left to their select
      {u"opt", true, false},      {u"up0", true, true},  // the first block cannot move up
      {u"down0", true, false},    {u"up1", true, false}, {u"add", true, false},  // below repeat-max
      {u"loose", true, true},  // no block to remove
      {u"up0", false, false},  // without a repetition side, no action is judged
      {u"loose", false, false},   {u"ta", false, true},
  };
  for (const Row& row : rows) {
    MarkupNode* element = page.Id(row.id);
    ASSERT_NE(element, nullptr) << ParsedPage::Label(element);
    g_repetition = row.with_repetition ? &repetition : nullptr;
    EXPECT_EQ(element->IsDisabled(nullptr), row.disabled)
        << ParsedPage::Label(element) << (row.with_repetition ? " with repetition" : "");
  }
  // Taken off, the tree knows no rule; a rule no longer installed leaves
  // the one that is.
  FormDisabledRule other;
  other.Remove(MarkupModule::Active());
  EXPECT_TRUE(page.Id(u"ta")->IsDisabled(nullptr));
  rule_.Remove(MarkupModule::Active());
  EXPECT_FALSE(page.Id(u"ta")->IsDisabled(nullptr));
}

}  // namespace
}  // namespace forms_test
