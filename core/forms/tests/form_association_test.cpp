// Which form owns each control of parsed pages, the walk over a form's
// controls, and which of them a submission takes.
#include "core/forms/association/form_association.h"

#include <gtest/gtest.h>

#include <string>

#include "core/forms/check_field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/radio_group.h"
#include "core/forms/tests/form_test_page.h"
#include "core/forms/tests/forms_fixture.h"

namespace forms_test {
namespace {

// The interactive document whose owner forms association answers, as the
// page fills it.
class OwnerAnsweringDocument : public CountingDocument {
 public:
  explicit OwnerAnsweringDocument(FormAssociationDocument* document) : document_(document) {}
  MarkupNode* FindOwnerForm(MarkupNode* control) override { return ::FindOwnerForm(document_, control); }

 private:
  FormAssociationDocument* document_;
};

class FormAssociationTest : public FormsFixture {
 protected:
  // The ids of the form's controls in walk order.
  static std::string Walk(ParsedPage& page, const char16_t* form_id, bool outputs = false) {
    FormControlIterator walk;
    walk.SetIncludeOutputs(outputs);
    walk.Init(&page.document, page.Id(form_id));
    std::string out;
    for (MarkupNode* control = walk.Next(); control != nullptr; control = walk.Next()) {
      out += (out.empty() ? "" : " ") + ParsedPage::Label(control);
    }
    return out;
  }
};

TEST_F(FormAssociationTest, OwnerFormOfEachControl) {
  ParsedPage page(R"(<body>
<form id=f1><input id=a><fieldset id=fs form=f2><input id=b></fieldset></form>
<input id=after form=f1>
<input id=nowhere form="missing f2">
<div id=notform></div><input id=bad form=notform>
<form id=f2><select id=s><option id=o>x</select><label id=l>L</label><p id=p>text</p></form>
<input id=loose>
</body>)");
  const struct {
    const char16_t* control;
    const char* owner;
  } rows[] = {
      {u"a", "f1"},
      {u"fs", "f2"},
      {u"b", "f2"},          // the fieldset's form attribute applies
      {u"after", "f1"},      // placed after the form's end tag
      {u"nowhere", "f2"},    // the first id that names an element decides
      {u"bad", "null"},      // names an element that is no form
      {u"s", "f2"},
      {u"o", "f2"},          // an option has no number: its form ancestor
      {u"l", "f2"},
      {u"p", "null"},        // not a kind that has an owner
      {u"loose", "null"},
  };
  for (const auto& row : rows) {
    MarkupNode* control = page.Id(row.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ParsedPage::Label(FindOwnerForm(&page.document, control)), row.owner)
        << ParsedPage::Label(control);
  }
  // A form between the fieldset and the control ends the climb (made by
  // hand: the parser never nests forms).
  MarkupNode* fieldset = Element(HTML_ELEMENT_FIELDSET, 0, {{HTML_ATTRIBUTE_FORM, u"f2"}});
  MarkupNode* inner = Element(HTML_ELEMENT_FORM);
  MarkupNode* input = Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT);
  inner->AppendTo(fieldset);
  input->AppendTo(inner);
  EXPECT_EQ(GetInheritedFormAttribute(input), nullptr);
  input->Detach();
  input->AppendTo(fieldset);
  EXPECT_EQ(std::u16string(GetInheritedFormAttribute(input)), u"f2");
  EXPECT_EQ(std::u16string(GetInheritedFormAttribute(page.Id(u"b"))), u"f2");
  EXPECT_EQ(ParsedPage::Label(FindFormByIdList(&page.document, page.Id(u"a"), u"  missing\tf2 f1")), "f2");
}

TEST_F(FormAssociationTest, ControlsOfAFormInDocumentOrder) {
  ParsedPage page(R"(<body>
<input id=before form=f>
<form id=f><input id=t name=t><textarea id=ta></textarea><output id=out></output><button id=bt>B</button>
<keygen id=k><fieldset id=fs><select id=s></select></fieldset><object id=ob></object></form>
<form id=g><input id=other></form>
<input id=later form="g f">
</body>)");
  EXPECT_EQ(Walk(page, u"f"), "before t ta bt k s later");
  EXPECT_EQ(Walk(page, u"f", true), "before t ta out bt k s later");
  EXPECT_EQ(Walk(page, u"g"), "other later");  // any id of the list ties it
  // NextFormElement also gives fieldsets.
  std::string next;
  MarkupNode* form = page.Id(u"f");
  for (MarkupNode* walk = NextFormElement(&page.document, form, form, false, false); walk != nullptr;
       walk = NextFormElement(&page.document, form, walk, false, false)) {
    next += ParsedPage::Label(walk) + " ";
  }
  EXPECT_EQ(next, "before t ta bt k fs s later ");
}

TEST_F(FormAssociationTest, XmlDocumentsGoByAncestry) {
  ParsedPage page("<body><form id=f><input id=a></form><input id=b></body>");
  EXPECT_EQ(ParsedPage::Label(FindOwnerForm(&page.document, page.Id(u"a"))), "f");
  // The same tree read as XML: the number of b no longer ties it to f.
  page.document.xml = true;
  EXPECT_EQ(FindOwnerForm(&page.document, page.Id(u"b")), nullptr);
  EXPECT_TRUE(IsControlOfForm(&page.document, page.Id(u"f"), page.Id(u"a")));
  EXPECT_FALSE(IsControlOfForm(&page.document, page.Id(u"f"), page.Id(u"b")));
}

TEST_F(FormAssociationTest, ScriptMadeControlsBelongByAncestry) {
  ParsedPage page("<body><form id=f><div id=d></div></form><div id=outside></div></body>");
  MarkupNode* made = Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_NAME, u"x"}});
  made->SetOrigin(NODE_ORIGIN_SCRIPT);
  made->AppendTo(page.Id(u"d"));
  EXPECT_TRUE(IsControlOfForm(&page.document, page.Id(u"f"), made));
  made->Detach();
  made->AppendTo(page.Id(u"outside"));
  EXPECT_FALSE(IsControlOfForm(&page.document, page.Id(u"f"), made));
  // The fixture deletes what it made once the page is gone.
  made->Detach();
}

TEST_F(FormAssociationTest, DisabledByFieldsetAncestors) {
  ParsedPage page(R"(<body><form>
<input id=own disabled><fieldset disabled><input id=inner><legend id=lg>L</legend></fieldset>
<fieldset><select id=free></select></fieldset></form></body>)");
  EXPECT_TRUE(IsControlDisabled(page.Id(u"own")));
  EXPECT_TRUE(IsControlDisabled(page.Id(u"inner")));
  EXPECT_FALSE(IsControlDisabled(page.Id(u"lg")));  // not a kind that is disabled
  EXPECT_FALSE(IsControlDisabled(page.Id(u"free")));
}

TEST_F(FormAssociationTest, SuccessfulControls) {
  constexpr char kPage[] = R"(<body><form id=f>
<input id=text name=t value=v>
<input id=unnamed value=v>
<input id=empty name="" value=v>
<input id=box type=checkbox name=c>
<input id=boxon type=checkbox name=c checked>
<input id=go type=submit name=go>
<input id=other type=submit name=other>
<input id=img type=image>
<button id=bt name=b>B</button>
<input id=off name=d disabled>
<fieldset disabled><input id=fsoff name=e></fieldset>
<datalist><select id=listed name=l><option selected>x</select></datalist>
<div repeat=template><input id=tpl name=r></div>
<div repeat=Template><input id=tplcase name=r2></div>
<output id=out name=o>x</output>
</form></body>)";
  const struct {
    const char16_t* control;
    bool scripting_on, scripting_off;
  } rows[] = {
      {u"text", true, true},     {u"unnamed", false, false}, {u"empty", false, false},
      {u"box", false, false},    {u"boxon", true, true},     {u"go", true, true},
      {u"other", false, false},  {u"img", true, true},       {u"bt", false, false},
      {u"off", false, false},    {u"fsoff", false, false},   {u"listed", false, false},
      {u"tpl", false, false},     {u"tplcase", true, true},
      {u"out", false, false},
  };
  for (bool scripting : {true, false}) {
    ParsedPage page(kPage, scripting);
    MarkupNode* go = page.Id(u"go");
    for (const auto& row : rows) {
      MarkupNode* control = page.Id(row.control);
      ASSERT_NE(control, nullptr) << std::string(row.control, row.control + std::u16string_view(row.control).size());
      // The image button counts as named only as the submitter.
      MarkupNode* submitter = std::u16string_view(row.control) == u"img" ? control : go;
      EXPECT_EQ(IsSuccessfulControl(&page.document, control, submitter),
                scripting ? row.scripting_on : row.scripting_off)
          << ParsedPage::Label(control) << " scripting " << scripting;
    }
    EXPECT_FALSE(IsSuccessfulControl(&page.document, page.Id(u"img"), go));
  }
}

TEST_F(FormAssociationTest, FallbackOfAShownObjectIsNotSubmitted) {
  ParsedPage page("<body><form><object><input id=fallback name=x></object></form></body>");
  EXPECT_TRUE(IsSuccessfulControl(&page.document, page.Id(u"fallback"), nullptr));
  page.document.object_shown = true;
  EXPECT_FALSE(IsSuccessfulControl(&page.document, page.Id(u"fallback"), nullptr));
  // The parser keeps no noscript element around controls; a script or an
  // XML document can.
  MarkupNode* noscript = Element(HTML_ELEMENT_NOSCRIPT);
  MarkupNode* hidden = Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_NAME, u"n"}});
  hidden->AppendTo(noscript);
  page.document.scripting = true;
  EXPECT_FALSE(IsSuccessfulControl(&page.document, hidden, nullptr));
  page.document.scripting = false;
  EXPECT_TRUE(IsSuccessfulControl(&page.document, hidden, nullptr));
  // In a WML document every control goes.
  page.document.wml = true;
  EXPECT_TRUE(IsSuccessfulControl(&page.document, page.Id(u"fallback"), nullptr));
}

TEST_F(FormAssociationTest, RadioButtonsOfOtherFormsDoNotBlockAChoice) {
  ParsedPage page(R"(<body>
<form id=f><input type=radio id=f1 name=r checked><input type=radio id=f2 name=r><input type=radio id=f3 name=q></form>
<form id=g><input type=radio id=g1 name=r></form>
<input type=radio id=alone name=r>
</body>)");
  EXPECT_TRUE(RadioGroupAllowsCheck(&page.document, page.Id(u"f1")));   // itself checked
  EXPECT_FALSE(RadioGroupAllowsCheck(&page.document, page.Id(u"f2")));  // f1 holds the group
  EXPECT_TRUE(RadioGroupAllowsCheck(&page.document, page.Id(u"f3")));   // another name
  EXPECT_TRUE(RadioGroupAllowsCheck(&page.document, page.Id(u"g1")));   // another form
  EXPECT_TRUE(RadioGroupAllowsCheck(&page.document, page.Id(u"alone")));
}

TEST_F(FormAssociationTest, OptionsAnswerThroughTheirSelect) {
  ParsedPage page(R"(<body><form>
<select id=single><option id=s1>a<option id=s2>b</select>
<select id=multi multiple><option id=m1>a<option id=m2 selected>b</select>
</form><option id=stray selected>c</body>)");
  EXPECT_TRUE(OptionIsSelected(page.Id(u"s1")));  // a single choice shows its first
  EXPECT_FALSE(OptionIsSelected(page.Id(u"s2")));
  EXPECT_FALSE(OptionIsSelected(page.Id(u"m1")));
  EXPECT_TRUE(OptionIsSelected(page.Id(u"m2")));
  EXPECT_FALSE(OptionIsSelected(page.Id(u"stray")));
}

TEST_F(FormAssociationTest, RadioButtonsJoinTheirOwnerFormsGroups) {
  ParsedPage page(R"(<body><form id=f><input type=radio id=a name=r checked></form>
<input type=radio id=b name=r form=f checked><input type=radio id=c name=r></body>)");
  RadioGroupRegistry registry;
  OwnerAnsweringDocument interactive(&page.document);
  interactive.radio_groups = &registry;
  page.document.page = &interactive;
  PtrVector<MarkupNode> radios;
  for (const char16_t* id : {u"a", u"b", u"c"}) ASSERT_EQ(radios.Add(page.Id(id)), STATUS_OK);
  ASSERT_EQ(RegisterRadioButtons(&page.document, radios, 2), STATUS_OK);
  EXPECT_EQ(registry.FindOrAddTable(page.Id(u"f"), false), nullptr);
  ASSERT_EQ(RegisterRadioButtons(&page.document, radios, 1), STATUS_OK);
  RadioGroupTable* table = registry.FindOrAddTable(page.Id(u"f"), false);
  ASSERT_NE(table, nullptr);
  RadioGroup* group = table->FindOrAddGroup(u"r", false);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Members().GetCount(), 2);
  // The later checked member of one form's group unchecks the earlier.
  EXPECT_FALSE(CheckFieldValue::Of(page.Id(u"a"))->IsChecked(page.Id(u"a")));
}

}  // namespace
}  // namespace forms_test
