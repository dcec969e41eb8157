// Input completion: the personal information, datalist, history and action
// name sources, the suggestion pop-up under the field, walking the rows
// with the keys (the typed text coming back), picking, autocomplete off,
// and the collectors without memory.
#include "core/widgets/completion/input_completion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/tests/list_fixture.h"

namespace widgets_test {
namespace {

// Indexes within PREF_GROUP_CORE, as SetPersonal passes them to WriteString. They must name the
// same entries that the personal information collector reads.
constexpr int32_t PREF_FIRST_NAME = 5;
constexpr int32_t PREF_SURNAME = 11;
constexpr int32_t PREF_CITY = 2;

// Answers from plain members, which a test may change between two calls. Filling options also
// switches the list attribute on, so the two cannot disagree.
class FieldElement : public CompletionElement {
 public:
  bool IsAutocompleteOff() override { return autocomplete_off; }
  int32_t GetInputType() override { return input_type; }
  bool HasListAttribute() override { return !options.empty(); }
  int32_t GetDatalistOptionCount() override { return static_cast<int32_t>(options.size()); }
  // The index is not checked here; it must lie between 0 and the option count less one.
  DatalistOption GetDatalistOption(int32_t index) override { return options[static_cast<size_t>(index)]; }
  bool autocomplete_off = false;
  int32_t input_type = 1;
  std::vector<DatalistOption> options;
};

// Three Add calls make up one match, which the caller is expected to read as one row of three
// columns. last_mode stays -1 until the history is asked.
class HistoryDouble : public CompletionHistory {
 public:
  Status FindCompletions(const uni_char* text, int32_t mode, CompletionRows* rows) override {
    last_mode = mode;
    RETURN_IF_ERROR(rows->Add(u"http://example.org/"));
    RETURN_IF_ERROR(rows->Add(u"Example"));
    RETURN_IF_ERROR(rows->Add(text));
    return STATUS_OK;
  }
  int32_t last_mode = -1;
};

// Takes column 0 alone, so labels and other columns are not compared.
std::vector<std::u16string> RowTexts(const CompletionRows& rows) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < rows.Count(); ++i) out.emplace_back(rows.Get(i, 0));
  return out;
}

// completion_ is bound to edit_ but driven by hand: Type changes the text and reports it, and Act
// offers it an action directly. The test of the field's own completion goes through edit_ instead
// and leaves completion_ idle.
class InputCompletionTest : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    // Pop-ups take their window from this factory, so tests can check its place and visibility
    // through g_last_window.
    InputCompletion::SetWindowFactory(&MakePlacedWindow);
    previous_router_ = InputRouter::Current();
    InputRouter::SetCurrent(&router_);
    ASSERT_EQ(EditWidget::Create(&edit_), STATUS_OK);
    edit_->SetDocumentView(&view_);
    // At position 0 with a height of 20, the field puts the pop-up's expected top at 20.
    edit_->SetDocumentPosition(0, 0);
    edit_->SetFont(&face_, 12, false, 4, 0, 0);
    edit_->SetRect(PixelRect{0, 0, 100, 20}, false);
    edit_->SetListener(&log_, true);
    completion_.Init(edit_.get());
  }
  void TearDown() override {
    // completion_ holds a bare pointer to the field, so it goes first. RunDue then delivers what
    // both left queued, while the router and the window factory are still in place.
    completion_.Destroy();
    edit_.reset();
    RunDue();
    // A test may have installed a history that lived on its own stack, so the global pointer is
    // cleared for every test.
    CompletionHistory::Install(nullptr);
    InputRouter::SetCurrent(previous_router_);
    InputCompletion::SetWindowFactory(nullptr);
    ListFixture::TearDown();
  }
  void SetPersonal(int32_t index, const char16_t* value) {
    PrefGroup* core = CurrentPrefGroup(PREF_GROUP_CORE);
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(core->WriteString(index, value), STATUS_OK);
  }
  // Replaces the whole text and does not append, so Type(u"z") after Type(u"a") leaves "z". The
  // edit event is then delivered by hand.
  void Type(const char16_t* text) {
    ASSERT_EQ(edit_->ReplaceText(text, true), STATUS_OK);
    (void)completion_.OnEditEvent(nullptr, true);
  }
  // Returns whether the completion took the action; edit_ itself is not asked.
  bool Act(int32_t id, int32_t data = 0) {
    InputCommand action(id, data);
    return completion_.OnEditEvent(&action, false);
  }
  std::u16string FieldText() { return edit_->Text(); }

  FontInfo face_;
  InputRouter* previous_router_ = nullptr;
  Own<EditWidget> edit_;
  InputCompletion completion_;
  ListLog log_;
};

TEST_F(InputCompletionTest, PersonalInformationStartingWithTheTypedTextIsOfferedSorted) {
  SetPersonal(PREF_FIRST_NAME, u"Ann");
  SetPersonal(PREF_SURNAME, u"Lee");
  SetPersonal(PREF_CITY, u"Aberdeen");
  // The match is on the start of the value and ignores case, so "AN" finds Ann but not Aberdeen.
  // The full name is offered in both orders, which is why "l" gives Lee and Lee Ann. Empty text
  // offers nothing.
  const struct {
    const char16_t* typed;
    std::vector<std::u16string> rows;
  } cases[] = {
      {u"a", {u"Aberdeen", u"Ann", u"Ann Lee"}},
      {u"AN", {u"Ann", u"Ann Lee"}},
      {u"l", {u"Lee", u"Lee Ann"}},
      {u"Ann L", {u"Ann Lee"}},
      {u"x", {}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    CompletionRows rows;
    ASSERT_EQ(CollectPersonalInfoCompletions(c.typed, &rows), STATUS_OK);
    // The message copies each 16-bit unit into a char, which works because the typed texts are
    // plain ASCII.
    EXPECT_EQ(RowTexts(rows), c.rows) << std::string(c.typed, c.typed + UniStrLen(c.typed));
    EXPECT_EQ(rows.columns, 1);
  }
  // Without the surname the combined forms are not offered.
  SetPersonal(PREF_SURNAME, u"");
  CompletionRows rows;
  ASSERT_EQ(CollectPersonalInfoCompletions(u"a", &rows), STATUS_OK);
  EXPECT_EQ(RowTexts(rows), (std::vector<std::u16string>{u"Aberdeen", u"Ann"}));
}

TEST_F(InputCompletionTest, ThePopupShowsTheRowsAndTheKeysWalkThemBackToTheTypedText) {
  SetPersonal(PREF_FIRST_NAME, u"Ann");
  SetPersonal(PREF_SURNAME, u"Lee");
  completion_.SetMode(COMPLETION_PERSONAL_INFO);
  Type(u"a");
  ASSERT_NE(completion_.GetPopup(), nullptr);
  EXPECT_TRUE(IsCompletionPopupShown());
  ASSERT_NE(completion_.GetList(), nullptr);
  // Ann and Ann Lee; Lee and Lee Ann do not start with "a".
  EXPECT_EQ(completion_.GetList()->GetModel()->OptionCount(), 2);
  EXPECT_TRUE(g_last_window->shown);
  EXPECT_GE(g_last_window->width, 100);  // at least the field's width
  EXPECT_EQ(g_last_window->y, 20);        // under the field
  // The walk has three stops: the typed text at -1 and rows 0 and 1. Stepping past either end
  // lands on the typed text, and stepping back from there enters at the last row. Page down goes
  // to the last row, and page up from it returns to the typed text. Each step starts where the one
  // before it ended, so the order of the table matters.
  const struct {
    int32_t action;
    int32_t selected;
    const char16_t* field;
  } steps[] = {
      {list_action::NEXT_LINE, 0, u"Ann"},     {list_action::NEXT_LINE, 1, u"Ann Lee"},
      {list_action::NEXT_LINE, -1, u"a"},      {list_action::PREVIOUS_LINE, 1, u"Ann Lee"},
      {list_action::PREVIOUS_LINE, 0, u"Ann"}, {list_action::PREVIOUS_LINE, -1, u"a"},
      {list_action::PAGE_DOWN, 1, u"Ann Lee"}, {list_action::PAGE_UP, -1, u"a"},
  };
  for (const auto& step : steps) {
    EXPECT_TRUE(Act(step.action)) << step.action;
    EXPECT_EQ(completion_.GetSelected(), step.selected) << step.action;
    EXPECT_EQ(FieldText(), step.field) << step.action;
  }
  // This action is declined, so it stays free for the field.
  EXPECT_FALSE(Act(list_action::GO_TO_START));
}

TEST_F(InputCompletionTest, EnterPicksTellsTheFieldsListenerAndClosesLater) {
  SetPersonal(PREF_FIRST_NAME, u"Ann");
  completion_.SetMode(COMPLETION_PERSONAL_INFO);
  Type(u"a");
  EXPECT_TRUE(Act(list_action::NEXT_LINE));
  EXPECT_TRUE(Act(INPUT_ACTION_KEY_PRESSED, 0xE029));
  // One change in all: walking to the row and picking it do not report separately.
  EXPECT_EQ(log_.Joined(), "change");
  EXPECT_EQ(FieldText(), u"Ann");
  EXPECT_FALSE(IsCompletionPopupShown());
  // Picking hides the pop-up at once, but the object lives until the queued message runs.
  RunDue();
  EXPECT_EQ(completion_.GetPopup(), nullptr);
  // No rows any more: nothing shows.
  Type(u"z");
  EXPECT_EQ(completion_.GetPopup(), nullptr);
}

TEST_F(InputCompletionTest, ActionNamesCompleteTheWordAfterTheLastBar) {
  completion_.SetMode(COMPLETION_ACTION_NAMES);
  Type(u"Go to start | F");
  // A reference to the completion's own rows, not a copy, so a later Type changes what it shows.
  const CompletionRows& rows = completion_.Rows();
  int32_t expected = 0;
  // The expected count comes from the action table itself and so follows it when names are added.
  // An "f" anywhere in the name counts, in either case, unlike the match on the start used for
  // personal information. Ids without a name are passed over.
  for (int32_t id = 1; id <= INPUT_ACTION_GO_TO_HOMEPAGE; ++id) {
    const uni_char* name = ActionNameById(id);
    if (name != nullptr && (UniStrChr(name, u'f') != nullptr || UniStrChr(name, u'F') != nullptr)) ++expected;
  }
  ASSERT_GT(expected, 0);
  EXPECT_EQ(rows.Count(), expected);
  EXPECT_TRUE(Act(list_action::NEXT_LINE));
  // Only the word after the last bar is replaced; "Go to start | " stays as typed.
  EXPECT_EQ(FieldText(), u"Go to start | " + std::u16string(rows.Get(0, 0)));
  // An empty word offers every named action.
  Type(u"");
  EXPECT_GT(completion_.Rows().Count(), expected);
}

TEST_F(InputCompletionTest, DatalistOptionsGiveValuesOrTheirTextAndLabels) {
  FieldElement element;
  // Five options give three rows. "red" has a value, so its text is ignored. The second has none,
  // so its text is used with the outer blanks cut and the inner ones joined to one space. The
  // option whose last field is true and the one with neither value nor text are left out.
  element.options = {
      {u"red", u"ignored", nullptr, false},
      {nullptr, u"  dark \t blue ", nullptr, false},
      {u"green", u"", u"Green colour", false},
      {u"gone", u"", nullptr, true},
      {u"", u"", nullptr, false},
  };
  CompletionRows rows;
  ASSERT_EQ(CollectDatalistCompletions(&element, u"", &rows), STATUS_OK);
  // One label is enough to give all rows a second column; rows without a label hold an empty
  // string there.
  ASSERT_EQ(rows.columns, 2);
  ASSERT_EQ(rows.Count(), 3);
  EXPECT_EQ(std::u16string(rows.Get(0, 0)), u"red");
  EXPECT_EQ(std::u16string(rows.Get(1, 0)), u"dark blue");
  EXPECT_EQ(std::u16string(rows.Get(2, 1)), u"Green colour");
  EXPECT_EQ(std::u16string(rows.Get(0, 1)), u"");
  element.options[2].label = nullptr;
  // The same rows object is filled again and still ends with 3, not 6, so the collector drops the
  // old rows first.
  ASSERT_EQ(CollectDatalistCompletions(&element, u"", &rows), STATUS_OK);
  EXPECT_EQ(rows.columns, 1);
  EXPECT_EQ(rows.Count(), 3);
}

TEST_F(InputCompletionTest, FormFieldsChooseTheirSource) {
  SetPersonal(PREF_FIRST_NAME, u"Ann");
  FieldElement element;
  bool used = false;
  CompletionRows rows;
  // A url field without a history: the personal information.
  element.input_type = CompletionElement::INPUT_TYPE_URL;
  ASSERT_EQ(CollectFormFieldCompletions(&element, 0, u"a", &rows, &used), STATUS_OK);
  EXPECT_EQ(RowTexts(rows), std::vector<std::u16string>{u"Ann"});
  HistoryDouble history;
  CompletionHistory::Install(&history);
  // The field is the same as before; only the installed history changes the source.
  ASSERT_EQ(CollectFormFieldCompletions(&element, 0, u"exa", &rows, &used), STATUS_OK);
  EXPECT_EQ(rows.columns, 3);
  EXPECT_EQ(rows.Count(), 1);
  EXPECT_EQ(history.last_mode, 2);
  // A list attribute wins; kind 2 always asks the personal information;
  // another kind nothing.
  element.options = {{u"one", u"", nullptr, false}};
  // The url type and the history are both still in place, so the list attribute beats them. "one"
  // is offered although "a" was typed: this list is not narrowed to options that start with the
  // text.
  ASSERT_EQ(CollectFormFieldCompletions(&element, 0, u"a", &rows, &used), STATUS_OK);
  EXPECT_EQ(RowTexts(rows), std::vector<std::u16string>{u"one"});
  // The options are still set, so kind 2 passes over them.
  ASSERT_EQ(CollectFormFieldCompletions(&element, 2, u"a", &rows, &used), STATUS_OK);
  EXPECT_EQ(RowTexts(rows), std::vector<std::u16string>{u"Ann"});
  ASSERT_EQ(CollectFormFieldCompletions(&element, 7, u"a", &rows, &used), STATUS_OK);
  EXPECT_EQ(rows.Count(), 0);
  EXPECT_FALSE(used);
}

TEST_F(InputCompletionTest, AutocompleteOffAndSwitchedOffModesNeverShow) {
  SetPersonal(PREF_FIRST_NAME, u"Ann");
  FieldElement element;
  element.autocomplete_off = true;
  completion_.SetElement(&element);
  completion_.SetMode(COMPLETION_FORM_FIELD);
  Type(u"a");
  EXPECT_EQ(completion_.GetPopup(), nullptr);
  // With autocomplete off no rows are even collected, not merely kept from view.
  EXPECT_EQ(completion_.Rows().Count(), 0);
  // Switched back on before the loop, so only the mode can keep the pop-up away.
  element.autocomplete_off = false;
  for (int32_t mode : {COMPLETION_NONE, COMPLETION_OFF, COMPLETION_COMMA_LIST}) {
    completion_.SetMode(mode);
    Type(u"a");
    EXPECT_EQ(completion_.GetPopup(), nullptr) << mode;
  }
  // The counterpart: the same element and text do show a pop-up, so the silence above came from
  // the settings and not from a lack of matches.
  completion_.SetMode(COMPLETION_FORM_FIELD);
  Type(u"a");
  EXPECT_NE(completion_.GetPopup(), nullptr);
}

TEST_F(InputCompletionTest, AFieldHandsItsTypingKeysAndFocusToItsOwnCompletion) {
  SetPersonal(PREF_FIRST_NAME, u"Ann");
  SetPersonal(PREF_SURNAME, u"Lee");
  InputCompletion* own = edit_->GetAutocompletion();
  own->SetMode(COMPLETION_PERSONAL_INFO);
  ASSERT_EQ(edit_->ReplaceText(u"", true), STATUS_OK);
  // Goes through the field's own action handler, so the field must pass the key to its completion
  // by itself.
  auto act = [&](int32_t id, int32_t data = 0) {
    InputCommand action(id, data);
    return edit_->HandleInputAction(&action);
  };
  // Without suggestions the line and page keys are not the field's.
  EXPECT_FALSE(act(list_action::NEXT_LINE));
  EXPECT_FALSE(act(list_action::PAGE_DOWN));
  EXPECT_TRUE(act(INPUT_ACTION_KEY_PRESSED, u'a'));
  ASSERT_NE(own->GetPopup(), nullptr);
  EXPECT_TRUE(IsCompletionPopupShown());
  EXPECT_TRUE(act(list_action::NEXT_LINE));
  EXPECT_EQ(own->GetSelected(), 0);
  EXPECT_EQ(FieldText(), u"Ann");
  // From row 0, page down goes to the last row, which is row 1.
  EXPECT_TRUE(act(list_action::PAGE_DOWN));
  EXPECT_EQ(FieldText(), u"Ann Lee");

  // The input method's window hides the suggestions while it shows.
  edit_->GetInputTarget()->OnImeWindowChanged(true, 0);
  EXPECT_FALSE(g_last_window->shown);
  // The suggestions come back without new typing, so they were hidden and not closed.
  edit_->GetInputTarget()->OnImeWindowChanged(false, 0);
  EXPECT_TRUE(g_last_window->shown);

  // Enter picks the row instead of running the field's action.
  EXPECT_TRUE(act(INPUT_ACTION_KEY_PRESSED, 0xE029));
  EXPECT_EQ(FieldText(), u"Ann Lee");
  EXPECT_FALSE(IsCompletionPopupShown());
  // Lets the queued closing finish, so the next part starts without a pop-up.
  RunDue();

  // Losing focus closes them.
  ASSERT_EQ(edit_->ReplaceText(u"", true), STATUS_OK);
  EXPECT_TRUE(act(INPUT_ACTION_KEY_PRESSED, u'a'));
  ASSERT_TRUE(IsCompletionPopupShown());
  edit_->OnFocusChanged(false, INPUT_FOCUS_REASON_NAVIGATION);
  EXPECT_FALSE(IsCompletionPopupShown());
  RunDue();
  EXPECT_EQ(own->GetPopup(), nullptr);

  // A form field whose element keeps suggestions off takes the line keys.
  FieldElement element;
  element.autocomplete_off = true;
  own->SetElement(&element);
  EXPECT_FALSE(act(list_action::NEXT_LINE));
  // The switched-off element alone did not make the field take the line keys; it also has to be
  // marked as a form control.
  edit_->SetFlag(UiControl::FLAG_FORM_CONTROL, true);
  EXPECT_TRUE(act(list_action::NEXT_LINE));
  EXPECT_TRUE(act(list_action::PREVIOUS_LINE));
  // The keys were taken, yet no suggestion was written into the field.
  EXPECT_EQ(FieldText(), u"a");
  // element is a local, so the completion must let go of it before the test returns.
  own->SetElement(nullptr);
}

TEST_F(InputCompletionTest, ATapOnARowWritesItAndPicks) {
  SetPersonal(PREF_FIRST_NAME, u"Ann");
  SetPersonal(PREF_SURNAME, u"Lee");
  completion_.SetMode(COMPLETION_PERSONAL_INFO);
  Type(u"a");
  ListWidget* list = completion_.GetList();
  ASSERT_NE(list, nullptr);
  const int32_t row = list->GetModel()->GetItemHeight();
  // 2 pixels, one whole row and half a row reach the middle of the second row. With rows of 20
  // pixels, y is 2 + 20 + 10 = 32, inside the 22 to 42 that row 1 covers.
  list->OnPointerDown(WidgetPoint{10, 2 + row + row / 2}, 0, 1);
  // The row is written and picked on the press already, before the release.
  EXPECT_EQ(FieldText(), u"Ann Lee");
  EXPECT_EQ(log_.Joined(), "change");
  // The release still reaches the list, because the pop-up is deleted only when RunDue delivers
  // the message. After that, list must not be used.
  list->OnPointerUp(WidgetPoint{10, 2 + row + row / 2}, 0, 1);
  RunDue();
  EXPECT_EQ(completion_.GetPopup(), nullptr);
}

TEST_F(InputCompletionTest, CollectorsWithoutMemoryAnswerNoMemoryAndLeaveNoRows) {
  SetPersonal(PREF_FIRST_NAME, u"Ann");
  SetPersonal(PREF_SURNAME, u"Lee");
  FieldElement element;
  // Built outside the swept function, so its own allocations are not made to fail. The second
  // option has no value and needs its text trimmed, which sends the collector down that path too.
  element.options = {{u"one", u"", u"label", false}, {nullptr, u" two ", nullptr, false}};
  const uint64_t runs = SweepAllocationFailures([&] {
    // Fresh rows in each run, so a count of 0 cannot hide leftovers from the run before.
    CompletionRows personal, datalist, actions;
    const Status a = CollectPersonalInfoCompletions(u"a", &personal);
    const Status b = CollectDatalistCompletions(&element, u"", &datalist);
    const Status c = CollectActionNameCompletions(u"go", &actions);
    const struct {
      Status status;
      int32_t rows;
    } results[] = {{a, personal.Count()}, {b, datalist.Count()}, {c, actions.Count()}};
    for (const auto& result : results) {
      // A failure may strike just one of the three collectors, so those that succeeded are passed
      // over and only the failed ones must be empty.
      if (result.status.IsError()) {
        EXPECT_EQ(result.status, STATUS_NO_MEMORY);
        EXPECT_EQ(result.rows, 0);
      }
    }
  });
  // Without this the test would also pass if the swept function had never run.
  EXPECT_GT(runs, 0u);
}

}  // namespace
}  // namespace widgets_test
