// A page with every kind of control, parsed by the tree builder with the
// markup environment making each control's value: every control gets the
// value of its kind with its initial text, and a value survives a push into
// its widget, typing there, a pull and a second push.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/forms/field_value.h"
#include "core/forms/tests/forms_fixture.h"

namespace forms_test {
namespace {

class FormsEnvironment : public doctree_test::RecordingEnvironment {
 public:
  Status CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) override {
    return FieldValue::CreateAttrValue(element, out);
  }
};

constexpr char kPage[] = R"(<html><body><form>
<input name=t value="a
b">
<input type=password value=secret>
<input type=file value="/etc/passwd">
<input type=url value=http://x/>
<input type=email value=a@b>
<input type=image src=i.png>
<input type=checkbox checked>
<input type=radio name=r value=one>
<input type=submit value=Go>
<input type=reset>
<input type=hidden value=h>
<input type=button value=B>
<input type=date value=2009-06-15>
<input type=week value=2009-W01>
<input type=month value=2009-06>
<input type=time value=12:34:56.789>
<input type=datetime value=2009-06-15T08:30Z>
<input type=datetime-local value=2009-06-15T08:30>
<input type=number value=1e2>
<input type=range value=40>
<textarea>
first
second</textarea>
<select><option>one<option selected>two</select>
<select multiple size=3><optgroup label=g><option value=x selected>X</optgroup><option>Y</select>
<keygen name=k>
<output>out</output>
<button value=press>Press</button>
</form></body></html>)";

class FormPageTest : public FormsFixture {};

TEST_F(FormPageTest, EveryControlGetsItsValue) {
  FormsEnvironment environment;
  tree_builder_test::TreeFeeder feeder;
  feeder.State().SetEnvironment(&environment);
  feeder.Feed(tree_builder_test::Wide(kPage), false);

  struct Expected {
    int32_t kind;
    const char16_t* text;  // null: not a text kind
  };
  const Expected expected[] = {
      {FieldValue::KIND_TEXT, u"ab"},
      {FieldValue::KIND_TEXT, u"secret"},
      {FieldValue::KIND_TEXT, u""},  // a file input takes nothing from markup
      {FieldValue::KIND_TEXT, u"http://x/"},
      {FieldValue::KIND_TEXT, u"a@b"},
      {FieldValue::KIND_TEXT, u""},
      {FieldValue::KIND_CHECK, u"on"},
      {FieldValue::KIND_CHECK, u"one"},
      {FieldValue::KIND_BUTTON, u"Go"},
      {FieldValue::KIND_BUTTON, u""},
      {FieldValue::KIND_BUTTON, u"h"},
      {FieldValue::KIND_BUTTON, u"B"},
      {FieldValue::KIND_DATE_TIME, u"2009-06-15"},
      {FieldValue::KIND_DATE_TIME, u"2009-W01"},
      {FieldValue::KIND_DATE_TIME, u"2009-06"},
      {FieldValue::KIND_DATE_TIME, u"12:34:56.789"},
      {FieldValue::KIND_DATE_TIME, u"2009-06-15T08:30Z"},
      {FieldValue::KIND_DATE_TIME, u"2009-06-15T08:30"},
      {FieldValue::KIND_NUMBER, u"100"},
      {FieldValue::KIND_NUMBER, u"40"},
      {FieldValue::KIND_TEXT_AREA, u"first\r\nsecond"},
      {FieldValue::KIND_LIST, nullptr},
      {FieldValue::KIND_LIST, nullptr},
      {FieldValue::KIND_KEYGEN, nullptr},
      {FieldValue::KIND_OUTPUT, u"out"},
      {FieldValue::KIND_BUTTON, u"press"},
  };
  size_t seen = 0;
  for (TreeNode* walk = feeder.Root(); walk != nullptr; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    FieldValue* value = FieldValue::Of(node);
    if (value == nullptr) continue;
    ASSERT_LT(seen, std::size(expected));
    const Expected& want = expected[seen++];
    EXPECT_EQ(value->GetKind(), want.kind) << "control " << seen;
    if (want.text == nullptr) continue;
    UniString text;
    ASSERT_EQ(value->GetText(node, &text), STATUS_OK);
    EXPECT_EQ(std::u16string(text.CStr()), want.text) << "control " << seen;

    // Push, type, pull, push again: the typed value stays.
    if (want.kind != FieldValue::KIND_TEXT && want.kind != FieldValue::KIND_TEXT_AREA &&
        want.kind != FieldValue::KIND_NUMBER && want.kind != FieldValue::KIND_DATE_TIME) {
      continue;
    }
    RecordingBinding* widget = Bind(node);
    widget->element = node;
    ASSERT_TRUE(value->PushToWidget(widget)) << "control " << seen;
    const std::u16string typed = want.kind == FieldValue::KIND_NUMBER      ? u"7.5"
                                 : want.kind == FieldValue::KIND_DATE_TIME ? widget->text
                                                                           : u"typed";
    widget->text = typed;
    value->PullFromWidget(widget);
    widget->text.clear();
    ASSERT_TRUE(value->PushToWidget(widget));
    EXPECT_EQ(widget->text, typed) << "control " << seen;
    value->PullFromWidget(widget);
  }
  EXPECT_EQ(seen, std::size(expected));
}

}  // namespace
}  // namespace forms_test
