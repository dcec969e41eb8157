/*
 * Checks that command text becomes a linked chain of actions with the right fields, and that such
 * a chain prints, copies, compares and frees correctly. Most tests walk a table of inputs: Parse
 * builds the chain, its fields are compared, and DeleteInputAction frees it, since the caller owns
 * what Parse and CopyChain hand out. The name and key lookups beneath the parser are tested
 * directly. The last test repeats parsing, printing and copying while allocations fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"

namespace {

// Null comes out as an empty string, so where null itself matters, as for an id without a name,
// the tests compare the raw pointer instead.
std::u16string Text(const uni_char* text) { return text ? std::u16string(text) : std::u16string(); }
std::string Narrow(const uni_char* text) { return std::string(text, text + UniStrLen(text)); }

class InputCommandTest : public ::testing::Test {
 protected:
  // The name table is made on first use and kept: make it before any
  // allocation is counted or made to fail.
  void SetUp() override {
    int32_t id = 0;
    ASSERT_TRUE(GetActionIdByName(u"Back", &id).IsOk());
  }
};

TEST_F(InputCommandTest, ActionNamesResolve) {
  struct Case {
    const uni_char* name;
    int32_t id;
  };
  // Leading spaces and letter case don't matter to the lookup, but a trailing space does: "Go to
  // homepage " finds nothing. An unknown or empty name is no error; the call succeeds and gives id
  // 0.
  const Case cases[] = {
      {u"Pan document", 1},     {u"  Go to homepage", 148}, {u"scroll DOWN", 58}, {u"External action", 106},
      {u"Activate element", 3}, {u"Frobnicate", 0},         {u"", 0},            {u"Go to homepage ", 0},
  };
  for (const Case& c : cases) {
    int32_t id = -1;
    ASSERT_TRUE(GetActionIdByName(c.name, &id).IsOk());
    EXPECT_EQ(id, c.id) << Narrow(c.name);
  }
  // Ids 1 and 2 share this name. Looking the name up gives 1, so id 2 can't be recovered from its
  // printed form.
  EXPECT_EQ(Text(ActionNameById(2)), u"Pan document");
  EXPECT_EQ(ActionNameById(0), nullptr);
  EXPECT_EQ(ActionNameById(150), nullptr);
  EXPECT_EQ(Text(ActionNameById(148)), u"Go to homepage");
}

TEST_F(InputCommandTest, KeyNames) {
  EXPECT_EQ(KeyCodeByName(u"gestureup"), INPUT_KEY_GESTURE_UP);
  EXPECT_EQ(KeyCodeByName(u"F12"), 0xE016u);
  EXPECT_EQ(KeyCodeByName(u"F13"), 0u);
  EXPECT_EQ(KeyCodeByName(u"Tab"), 0xE027u);
  EXPECT_EQ(KeyCodeByName(u"Space"), 0xE028u);
  EXPECT_EQ(KeyCodeByName(u"Enter"), 0xE029u);
  EXPECT_EQ(KeyCodeByName(u"Alt"), 0xE02Au);
  EXPECT_EQ(KeyCodeByName(u"FlipForward"), INPUT_KEY_LAST);
  EXPECT_EQ(KeyCodeByName(u"MAGIC_INPUT_10"), 0xE00Au);
  EXPECT_EQ(KeyCodeByName(u"Tabs"), 0u);
  EXPECT_EQ(KeyCodeByName(u"Tabs", 3), 0xE027u);
  EXPECT_EQ(Text(KeyName(0xE037)), u"GestureUp");
  EXPECT_EQ(KeyName(0xE041), nullptr);
  EXPECT_FALSE(IsGestureKey(0xE03B));
  EXPECT_TRUE(IsGestureKey(0xE03A));
  EXPECT_TRUE(IsModifierKey(0xE02C));
  EXPECT_FALSE(IsModifierKey(0xE02D));
  EXPECT_TRUE(IsButtonKey(0xE036));
  EXPECT_TRUE(IsFlipKey(0xE03F));
}

// One parsed action and what each field must hold.
struct ParseCase {
  const uni_char* text;
  int32_t id;
  int32_t data;
  const uni_char* first_text;
  const uni_char* second_text;
  const uni_char* label;
  // Filled when the third parameter is a number; label then stays empty. "Insert, , , 12" gives
  // label_id 12.
  int32_t label_id;
  const uni_char* fourth_text;
};

TEST_F(InputCommandTest, ParsesOneAction) {
  // Quotes protect commas and joiners, and a missing closing quote lets the text run to the end.
  // Text between a closing quote and the next comma is dropped. A color has its red byte lowest,
  // so #ff0000 becomes 0x0000FF, while a color of the wrong length or with bad digits gives 0. A
  // number too large for 32 bits stops at INT32_MAX.
  const ParseCase cases[] = {
      {u"Pan document", 1, 0, u"", u"", u"", 0, u""},
      {u"Scroll down, 3", 58, 3, u"", u"", u"", 0, u""},
      {u"Scroll down, -2", 58, 77, u"", u"", u"", 0, u""},  // -2: the default data
      {u"Scroll down", 58, 0, u"", u"", u"", 0, u""},
      {u"  Scroll down ,  12  ", 58, 12, u"", u"", u"", 0, u""},
      {u"Zoom to, #ff0000", 50, 0x0000FF, u"", u"", u"", 0, u""},
      {u"Zoom to, #0000ff", 50, 0xFF0000, u"", u"", u"", 0, u""},
      {u"Zoom to, #ff00", 50, 0, u"", u"", u"", 0, u""},
      {u"Zoom to, #gg0000", 50, 0, u"", u"", u"", 0, u""},
      {u"Zoom to, 99999999999", 50, INT32_MAX, u"", u"", u"", 0, u""},
      {u"Insert, \"a|b&c>d+e\"", 35, 0, u"a|b&c>d+e", u"", u"", 0, u""},
      {u"Insert, \"a, b\", \"two\", \"Line\\none\", \"four\"", 35, 0, u"a, b", u"two", u"Line\rone", 0, u"four"},
      {u"Insert, \"t\", 9", 35, 9, u"t", u"", u"", 0, u""},
      {u"Insert, 5, plain text", 35, 5, u"plain text", u"", u"", 0, u""},
      {u"Insert, 5, \"quoted\"", 35, 5, u"quoted", u"", u"", 0, u""},
      {u"Insert, , , 12", 35, 0, u"", u"", u"", 12, u""},
      {u"Insert, , , -3", 35, 0, u"", u"", u"", -3, u""},
      {u"Insert, , , label, fourth, fifth, sixth", 35, 0, u"", u"", u"label", 0, u"fourth"},
      {u"Insert, \"unterminated", 35, 0, u"unterminated", u"", u"", 0, u""},
      {u"Insert, \"x\" junk, 4", 35, 4, u"x", u"", u"", 0, u""},
      {u"Frobnicate, 3, , 7", 106, 0, u"Frobnicate, 3, , 7", u"", u"", 7, u""},
      {u"Go to link element, \"application/rss+xml\",,,\"RSS\"", 106, 0,
       u"Go to link element, \"application/rss+xml\",,,\"RSS\"", u"", u"", 0, u""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    InputCommand* chain = nullptr;
    // 77 is the default data, used when the text says -2. Text with no number at all still gives
    // 0, not 77.
    ASSERT_TRUE(InputCommand::Parse(c.text, &chain, 77).IsOk());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->Next(), nullptr);
    // An unknown action name doesn't fail: it becomes action 106, External action, and the whole
    // input is kept as its first text.
    EXPECT_EQ(chain->ActionId(), c.id);
    EXPECT_EQ(chain->Data(), c.data);
    EXPECT_EQ(Text(chain->Text()), Text(c.first_text));
    EXPECT_EQ(Text(chain->SecondText()), Text(c.second_text));
    // Inside the quoted label, a backslash followed by the letter n is read as a carriage return.
    EXPECT_EQ(Text(chain->Label()), Text(c.label));
    EXPECT_EQ(chain->LabelId(), c.label_id);
    EXPECT_EQ(Text(chain->FourthText()), Text(c.fourth_text));
    EXPECT_EQ(chain->Joiner(), INPUT_JOINER_NONE);
    EXPECT_EQ(chain->State(), INPUT_STATE_ENABLED);
    EXPECT_EQ(chain->SourceKind(), INPUT_SOURCE_DEFAULT);
    DeleteInputAction(chain);
  }
}

TEST_F(InputCommandTest, JoinersAndPrinting) {
  struct Case {
    const uni_char* text;
    std::vector<int32_t> ids;
    std::vector<int32_t> joiners;
    const uni_char* printed;
  };
  // Joiner values are 1 for none, 2 for |, 4 for &, 8 for > and 16 for +. An action holds the
  // joiner that follows it, and the last one repeats the joiner before it:
  // Back>Forward&Stop+Reload gives 8, 4, 16, 16. Stray joiners at either end add no action.
  // Printing puts the first text before the number, whichever came first in the input.
  const Case cases[] = {
      {u"Back | Forward", {43, 44}, {2, 2}, u"Back | Forward"},
      {u"Back>Forward&Stop+Reload", {43, 44, 101, 100}, {8, 4, 16, 16}, u"Back > Forward & Stop + Reload"},
      {u"Back |", {43}, {2}, u"Back"},
      {u"| | Back", {43}, {2}, u"Back"},
      {u"Insert, \"x|y\" | Scroll down, 3", {35, 58}, {2, 2}, u"Insert, \"x|y\" | Scroll down, 3"},
      {u"Insert, \"t\", \"two\", 12, \"four\"", {35}, {1}, u"Insert, \"t\", \"two\", 12, \"four\""},
      {u"Insert, , , , \"four\"", {35}, {1}, u"Insert, , , , \"four\""},
      {u"Insert, 4, \"t\", \"Label\"", {35}, {1}, u"Insert, \"t\", 4, \"Label\""},
      {u"Scroll down, -7", {58}, {1}, u"Scroll down, -7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    InputCommand* chain = nullptr;
    ASSERT_TRUE(InputCommand::Parse(c.text, &chain).IsOk());
    size_t i = 0;
    for (InputCommand* action = chain; action; action = action->Next(), ++i) {
      ASSERT_LT(i, c.ids.size());
      EXPECT_EQ(action->ActionId(), c.ids[i]);
      EXPECT_EQ(action->Joiner(), c.joiners[i]);
    }
    EXPECT_EQ(i, c.ids.size());
    UniString printed;
    InputCommand::ToText(chain, &printed);
    EXPECT_EQ(Text(printed.CStr()), Text(c.printed));
    // What is printed reads back as the same chain.
    InputCommand* again = nullptr;
    ASSERT_TRUE(InputCommand::Parse(printed.CStr(), &again).IsOk());
    // "Back |" holds joiner 2 but prints as "Back", which reads back with joiner 1. The chains
    // still count as equal, so the joiner of the last action takes no part in the comparison.
    EXPECT_TRUE(InputCommand::Equals(chain, again));
    DeleteInputAction(again);
    DeleteInputAction(chain);
  }
  InputCommand second(2, 0);
  UniString printed;
  InputCommand::ToText(&second, &printed);
  EXPECT_EQ(Text(printed.CStr()), u"Pan document");
}

TEST_F(InputCommandTest, TextWithoutActionFails) {
  for (const uni_char* text : {u"", u"   ", u" | & > + ", u"\t\r\n"}) {
    // The bogus non-null pointer shows that Parse clears the output when it fails. It is never
    // followed.
    InputCommand* chain = reinterpret_cast<InputCommand*>(1);
    EXPECT_EQ(InputCommand::Parse(text, &chain), STATUS_ERROR);
    EXPECT_EQ(chain, nullptr);
  }
  InputCommand* chain = reinterpret_cast<InputCommand*>(1);
  EXPECT_EQ(InputCommand::Parse(nullptr, &chain), STATUS_ERROR);
  EXPECT_EQ(chain, nullptr);
}

TEST_F(InputCommandTest, ChainCopiesAndLookups) {
  InputCommand* chain = nullptr;
  ASSERT_TRUE(InputCommand::Parse(u"Back | Forward > Stop & Reload", &chain).IsOk());
  chain->Next()->SetMarker(2);
  chain->SetRect(InputRect{1, 2, 3, 4});
  EXPECT_EQ(chain->Next()->Next()->Next()->Rect().height, 4);

  InputCommand* copy = InputCommand::CopyChain(chain);
  EXPECT_TRUE(InputCommand::Equals(chain, copy));
  EXPECT_EQ(copy->Next()->Marker(), 2);
  copy->Next()->Next()->SetData(5);
  EXPECT_FALSE(InputCommand::Equals(chain, copy));
  DeleteInputAction(copy);

  // The copy ends at the first action joined by ">".
  copy = InputCommand::CopyChain(chain, INPUT_JOINER_THEN);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->Next(), nullptr);
  EXPECT_EQ(copy->Next()->ActionId(), 44);
  // In the source, Forward is joined by ">"; the copy ends there, so its last action has the
  // joiner reset to none.
  EXPECT_EQ(copy->Next()->Joiner(), INPUT_JOINER_NONE);
  EXPECT_EQ(copy->Next()->Next(), nullptr);
  EXPECT_FALSE(InputCommand::Equals(chain, copy));
  DeleteInputAction(copy);

  // The result is the action behind the first one that holds the given joiner: Forward holds ">",
  // so THEN gives Stop (101). NONE gives the plain next action, and a joiner that isn't in the
  // chain gives null.
  EXPECT_EQ(chain->FindNextAfter(INPUT_JOINER_NONE)->ActionId(), 44);
  EXPECT_EQ(chain->FindNextAfter(INPUT_JOINER_THEN)->ActionId(), 101);
  EXPECT_EQ(chain->FindNextAfter(INPUT_JOINER_BOTH)->ActionId(), 100);
  EXPECT_EQ(chain->FindNextAfter(INPUT_JOINER_PLUS), nullptr);
  EXPECT_EQ(InputCommand::CopyChain(nullptr), nullptr);
  DeleteInputAction(chain);

  InputCommand* pair = InputCommand::MakeAlternativePair(93, 94, 1, u"x");
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->Joiner(), INPUT_JOINER_ALTERNATIVE);
  EXPECT_EQ(pair->Next()->ActionId(), 94);
  EXPECT_EQ(Text(pair->Next()->Text()), u"x");
  InputCommand* upper = InputCommand::MakeAlternativePair(93, 94, 1, u"X");
  EXPECT_TRUE(InputCommand::Equals(pair, upper));  // texts compare without case
  DeleteInputAction(upper);
  DeleteInputAction(pair);
}

TEST_F(InputCommandTest, StateBitsAndActionText) {
  InputCommand action(43, 0);
  action.SetEnabled(false);
  action.SetSelected(true);
  action.SetMarked(false);
  // Setting a flag to false isn't the same as leaving it unset: it leaves its own bit, such as
  // UNMARKED. Disabling replaces the enabled bit a new action starts with.
  EXPECT_EQ(action.State(), INPUT_STATE_DISABLED | INPUT_STATE_SELECTED | INPUT_STATE_UNMARKED);
  // The value is compared with the action's id, 43. A match applies the given flag, a mismatch its
  // opposite, so 44 with false selects the action.
  action.SetSelectedByValue(43, false);
  EXPECT_FALSE(action.IsSelected());
  action.SetSelectedByValue(44, false);
  EXPECT_TRUE(action.IsSelected());

  InputActionText& shown = action.ActionText();
  // By default the shown text ends at the first line break and gets three dots. It is also held to
  // 100 characters plus the dots: 150 are cut, exactly 100 are left whole.
  ASSERT_TRUE(shown.SetText(u"first\r\nsecond").IsOk());
  EXPECT_EQ(Text(shown.Text()), u"first...");
  ASSERT_TRUE(shown.SetText(std::u16string(150, u'a').c_str()).IsOk());
  EXPECT_EQ(Text(shown.Text()), std::u16string(100, u'a') + u"...");
  ASSERT_TRUE(shown.SetText(std::u16string(100, u'b').c_str()).IsOk());
  EXPECT_EQ(Text(shown.Text()), std::u16string(100, u'b'));
  shown.SetFirstLineOnly(false);
  ASSERT_TRUE(shown.SetText(u"a\nb").IsOk());
  EXPECT_EQ(Text(shown.Text()), u"a\nb");

  InputCommand copy;
  ASSERT_TRUE(copy.CopyFrom(action).IsOk());
  EXPECT_EQ(copy.State(), action.State());
  EXPECT_EQ(Text(copy.ActionText().Text()), u"a\nb");
}

TEST_F(InputCommandTest, OutOfMemoryLeavesNothing) {
  // Quoted strings, an unknown name and three actions make the parser allocate at many points, so
  // a failure can strike with the chain half built.
  const uni_char* text = u"Insert, \"text\", \"two\", \"label\", \"four\" | Frobnicate, 1 > Scroll down, 3";
  uint64_t runs = SweepAllocationFailures([&] {
    size_t before = CoreAllocator::BytesInUse();
    InputCommand* chain = nullptr;
    Status status = InputCommand::Parse(text, &chain);
    if (status.IsOk()) {
      // This scope ends before the closing byte count, so the string's memory is already returned
      // by then.
      UniString printed;
      InputCommand::ToText(chain, &printed);
      InputCommand* copy = InputCommand::CopyChain(chain);
      // CopyChain reports failure as null, not as a partial chain.
      EXPECT_TRUE(copy == nullptr || InputCommand::Equals(chain, copy));
      DeleteInputAction(copy);
      DeleteInputAction(chain);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(chain, nullptr);
    }
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  });
  EXPECT_GT(runs, 10u);
}

}  // namespace
