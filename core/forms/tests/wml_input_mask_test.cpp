// WML format masks character by character and whole, an input's emptyok,
// committing inputs into the deck's variables, and checking a card.
#include "core/forms/wml/wml_input_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/host/error_message_box.h"
#include "core/base/string_ids.h"
#include "core/doctree/wml/wml_context.h"
#include "core/forms/form_input_type.h"
#include "core/forms/tests/form_test_page.h"
#include "core/forms/tests/forms_fixture.h"
#include "core/forms/wml/wml_form_document.h"

namespace forms_test {
namespace {

// Each row pairs one mask letter with one character. The near misses are what pin a class down: N
// takes the Arabic digit U+0663 as well as 7 but not the minus sign, A takes the modifier letter
// U+02B0 but refuses a lower case q, a space and a title case letter. Z and the star match nothing
// here, since neither names a character class.
TEST(WmlFormatCharTest, LettersAcceptTheirClasses) {
  const struct {
    char16_t letter;
    char16_t c;
    bool accepts;
  } rows[] = {
      {u'A', u'Q', true},       {u'A', u'q', false},      {u'A', u'-', true},
      {u'A', u'$', true},       {u'A', u'\u02B0', true},   // modifier letter
      {u'a', u'\u02B0', true},  {u'A', u'\u00AB', false},  // initial punctuation
      {u'A', u' ', false},      {u'A', u'\u4E00', false},  // other letter
      {u'A', u'\u01C5', false},                            // title case
      {u'a', u'q', true},       {u'a', u'Q', false},      {u'N', u'7', true},
      {u'N', u'\u0663', true},  {u'N', u'-', false},      {u'N', u'q', false},
      {u'n', u'$', true},       {u'n', u'7', true},       {u'n', u'q', false},
      {u'X', u'7', true},       {u'X', u'Q', true},       {u'X', u'q', false},
      {u'x', u'Q', false},      {u'x', u'q', true},       {u'x', u'+', true},
      {u'M', u'\u4E00', true},  {u'm', u' ', true},       {u'Z', u'a', false},
      {u'*', u'a', false},
  };
  // The character is printed as a hexadecimal code point because several of them would not show up
  // readably in a failure message.
  for (const auto& row : rows) {
    EXPECT_EQ(WmlFormatCharMatches(row.letter, row.c), row.accepts)
        << static_cast<char>(row.letter) << " U+" << std::hex << static_cast<int>(row.c);
  }
}

// A count or a star before the last letter allows up to that many characters, none included: 3a
// passes the empty text and "abc" but fails "abcd". It has to end the mask, so 4aN is malformed
// and passes anything. Matching runs from the left, so a broken tail helps only a value that got
// that far: with N followed by a lone backslash, "1zz" passes but "z" already fails at the N.
TEST(WmlMaskTest, MasksAgainstValues) {
  const struct {
    const char16_t* mask;
    const char16_t* value;
    bool accepts;
  } rows[] = {
      {u"NNN", u"123", true},
      {u"NNN", u"12", false},
      {u"NNN", u"1234", false},
      {u"NNN", u"", false},
      {u"*N", u"", true},
      {u"*N", u"2024", true},
      {u"*N", u"20a4", false},
      {u"3a", u"", true},
      {u"3a", u"ab", true},
      {u"3a", u"abc", true},
      {u"3a", u"abcd", false},
      {u"3a", u"aB", false},
      {u"0N", u"", true},
      {u"0N", u"1", false},
      // A count too large for any integer still counts.
      {u"99999999999999999999999N", u"123", true},
      {u"99999999999999999999999N", u"12a", false},
      {u"\\+NN", u"+12", true},
      {u"\\+NN", u"-12", false},
      {u"\\+NN", u"+1", false},
      {u"<x>N", u"q5", true},
      {u"<x>N", u"?5", true},
      {u"<x>N", u"5", false},
      {u"<x>N", u"qq", false},
      {u"A*a", u"Xyz", true},
      {u"A*a", u"xyz", false},
      {u"A*a", u"X", true},
      // Everything from an unknown mask character on is accepted.
      {u"N N", u"1abc", true},
      {u"N N", u"a", false},
      // Malformed masks accept every value.
      {u"4aN", u"", true},
      {u"4aN", u"ZZZZZZZZ", true},
      {u"*", u"anything", true},
      {u"*aa", u"111", true},
      {u"N*", u"1x", true},
      {u"N\\", u"1zz", true},
      {u"N\\", u"z", false},
      {u"<N", u"", true},
      {u"", u"any text", true},
      {u"MM", u" \u4E00", true},
      {u"MM", u" ", false},
  };
  // row is a reference into rows, so the pointer difference is the index of the failing row,
  // counted from 0.
  for (const auto& row : rows) {
    EXPECT_EQ(WmlMaskAccepts(row.mask, row.value), row.accepts) << "row " << &row - rows;
  }
}

// Builds inputs whose name, format, value and emptyok attributes sit in the WML namespace. Widgets
// and stored values are not created here; a test adds them with Bind or AttachValue when it needs
// them.
class WmlInputTest : public FormsFixture {
 protected:
  // A WML attribute on an input.
  static void SetWml(MarkupNode* node, int32_t code, const std::u16string& text) {
    // The extra unit is for the closing null, which c_str() supplies, so an empty text still gets
    // a valid block.
    auto* block = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
    std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(uni_char));
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test runs on after a failure.
    ASSERT_GE(node->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(block), true,
                                 XML_NS_INDEX_WML, false, false, false, true, false),
              0);
  }
  // Storing false is not the same as leaving the attribute out. Without it the mask decides about
  // an empty value, with false the empty value is refused whatever the mask says.
  static void SetEmptyOk(MarkupNode* node, bool ok) {
    ASSERT_GE(node->SetAttribute(WML_ATTRIBUTE_EMPTYOK, ATTR_BOOL, ok ? 1 : 0, false,
                                 XML_NS_INDEX_WML, false, false, false, true, false),
              0);
  }
  // An empty name or format leaves the attribute off instead of setting it to an empty text. The
  // input has no parent until a test appends it to a card.
  MarkupNode* Input(const std::u16string& name, const std::u16string& format) {
    MarkupNode* input = Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT);
    if (!name.empty()) SetWml(input, WML_ATTRIBUTE_NAME, name);
    if (!format.empty()) SetWml(input, WML_ATTRIBUTE_FORMAT, format);
    return input;
  }
};

// The mask NNN refuses the empty value by itself, so emptyok true is what lets it through. "12"
// stays refused on the same input, because emptyok has no say once there is any text.
TEST_F(WmlInputTest, EmptyOkDecidesOnlyAnEmptyValue) {
  MarkupNode* plain = Input(u"n", u"NNN");
  EXPECT_FALSE(CheckWmlFormat(plain, u""));
  MarkupNode* ok = Input(u"n", u"NNN");
  SetEmptyOk(ok, true);
  EXPECT_TRUE(CheckWmlFormat(ok, u""));
  EXPECT_FALSE(CheckWmlFormat(ok, u"12"));
  // emptyok false refuses the empty value even where the mask allows it.
  MarkupNode* refused = Input(u"n", u"*N");
  SetEmptyOk(refused, false);
  EXPECT_FALSE(CheckWmlFormat(refused, u""));
  EXPECT_TRUE(CheckWmlFormat(refused, u"7"));

  // The typed value is the one checked, in the widget or not.
  MarkupNode* typed = Input(u"n", u"NN");
  AttachValue(typed);
  // No widget is bound yet, so this text lands in the stored value and the check has to find it
  // there.
  ASSERT_EQ(FieldValue::Of(typed)->SetText(typed, u"4x"), STATUS_OK);
  EXPECT_FALSE(WmlInputMaskCheck(typed));
  RecordingBinding* widget = Bind(typed);
  EXPECT_TRUE(FieldValue::Of(typed)->PushToWidget(widget));
  // The widget's text is changed without telling the stored value. The check can pass only if it
  // asks the widget once the value has been pushed there.
  widget->text = u"42";
  EXPECT_TRUE(WmlInputMaskCheck(typed));

  // Outside WML the mask is an attribute named format.
  ParsedPage page("<input id=i format='NN'>");
  EXPECT_TRUE(CheckWmlFormat(page.Id(u"i"), u"42"));
  EXPECT_FALSE(CheckWmlFormat(page.Id(u"i"), u"4x"));
}

// A deck with a real variable context, whose card and document kind a test can switch, and which
// notes the inputs asked to take focus in order.
class DeckDouble : public WmlFormDocument {
 public:
  bool IsWmlDocument() override { return wml; }
  WmlContext* GetWmlContext() override { return &context; }
  MarkupNode* GetCurrentCard() override { return card; }
  void FocusInput(MarkupNode* input) override { focused.push_back(input); }
  // The deck's own address serves as the window, which lets the card test verify whose window the
  // box request carried without opening one.
  void* GetMessageBoxWindow() override { return this; }

  bool wml = true;
  WmlContext context;
  MarkupNode* card = nullptr;
  std::vector<MarkupNode*> focused;
};

// Takes the place of the error box: it notes the text and the window of a request and answers 0 at
// once, so no test waits for a user.
class BoxCounter : public MessageBoxHook {
 public:
  int32_t ShowErrorBox(const ErrorMessageBoxRequest& request) override {
    text_ids.push_back(request.text_id);
    window = request.window;
    return 0;
  }
  std::vector<int32_t> text_ids;
  void* window = nullptr;
};

// An unset variable comes back as null, which a string must not be built from. The marker also
// keeps it apart from a variable set to the empty text.
std::u16string Variable(WmlContext& context, const char16_t* name) {
  const uni_char* value = context.GetVariable(name);
  return value != nullptr ? std::u16string(value) : u"<none>";
}

bool FailureMarked(WmlContext& context) {
  return (context.CurrentState()->Flags() & WML_STATE_INPUT_FAILED) != 0;
}

TEST_F(WmlInputTest, CommitStoresPassingTextAndMarksAFailure) {
  DeckDouble deck;
  MarkupNode* zip = Input(u"zip", u"NNNNN");
  bool committed = false;
  Bind(zip)->text = u"12345";
  ASSERT_EQ(CommitWmlInput(&deck, zip, &committed), STATUS_OK);
  EXPECT_TRUE(committed);
  EXPECT_EQ(Variable(deck.context, u"zip"), u"12345");

  // A text far past any fixed buffer is read whole, not checked as empty.
  std::u16string long_text(10000, u'7');
  MarkupNode* digits = Input(u"digits", u"*N");
  // The mask *N would accept an empty text. With emptyok false it fails, so the passing commit
  // further down proves that the long text was really read.
  SetEmptyOk(digits, false);
  // Only the very last of 10001 characters breaks the mask, so a check that stopped early would
  // wrongly pass.
  Bind(digits)->text = long_text + u"x";
  // committed is still true from the zip input, so finding false afterwards shows that the call
  // wrote it.
  ASSERT_EQ(CommitWmlInput(&deck, digits, &committed), STATUS_OK);
  EXPECT_FALSE(committed);
  EXPECT_TRUE(FailureMarked(deck.context));
  EXPECT_EQ(Variable(deck.context, u"digits"), u"<none>");
  // Cleared by hand, so that a mark found further down can only come from a later commit.
  deck.context.CurrentState()->SetFlags(WML_STATE_INPUT_FAILED, false);
  ASSERT_EQ(table_.bindings[digits]->SetText(long_text), STATUS_OK);
  ASSERT_EQ(CommitWmlInput(&deck, digits, &committed), STATUS_OK);
  EXPECT_TRUE(committed);
  EXPECT_EQ(Variable(deck.context, u"digits"), long_text);

  // Without a widget the empty text fails, but nothing is held up.
  MarkupNode* hidden = Input(u"h", u"N");
  ASSERT_EQ(CommitWmlInput(&deck, hidden, &committed), STATUS_OK);
  EXPECT_TRUE(committed);
  EXPECT_FALSE(FailureMarked(deck.context));

  // An HTML page's input without WML attributes is not checked at all.
  deck.wml = false;
  MarkupNode* html = Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_NAME, u"q"}});
  Bind(html)->text = u"free text";
  // A true result here means only that nothing is held up. The text is not stored, as the unset
  // variable q shows.
  ASSERT_EQ(CommitWmlInput(&deck, html, &committed), STATUS_OK);
  EXPECT_TRUE(committed);
  EXPECT_EQ(Variable(deck.context, u"q"), u"<none>");
}

// With the mask *N the variable "42" wins over the value 7, while "4x" fails and lets 7 through.
// When both fail, or neither is there, the answer is null.
TEST_F(WmlInputTest, InitialTextIsTheVariableOrValueThatPasses) {
  WmlContext context;
  const struct {
    const char16_t* variable;  // null: not set
    const char16_t* value;     // null: no value attribute
    const char16_t* initial;   // null: none
  } rows[] = {
      {u"42", u"7", u"42"},   {u"4x", u"7", u"7"},         {nullptr, u"7", u"7"},
      {u"4x", u"x", nullptr}, {nullptr, nullptr, nullptr},
  };
  int n = 0;
  for (const auto& row : rows) {
    // The rows share one context, so each gets its own variable, v0 to v4, and none sees the text
    // of an earlier row. One digit is enough for up to ten rows. n has already moved on when a
    // failure prints it, so the message counts rows from 1.
    const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'0' + n++));
    MarkupNode* input = Input(name, u"*N");
    if (row.value != nullptr) SetWml(input, WML_ATTRIBUTE_VALUE, row.value);
    if (row.variable != nullptr) {
      ASSERT_NE(context.SetVariable(name.c_str(), row.variable), nullptr);
    }
    const uni_char* initial = GetWmlInputInitialValue(&context, input);
    EXPECT_EQ(initial != nullptr ? std::u16string(initial) : u"<null>",
              row.initial != nullptr ? std::u16string(row.initial) : u"<null>")
        << n;
  }
}

// The good input stands before two failing ones, so the test can tell the first failing input from
// the first input, and one box per check from one box per failure.
TEST_F(WmlInputTest, ACardWithFailingInputsFocusesTheFirstAndShowsOneBox) {
  BoxCounter boxes;
  SetMessageBoxHook(&boxes);
  DeckDouble deck;
  deck.card = Element(WML_ELEMENT_CARD);
  // Element was given only the element code, so the namespace that makes this a WML card is set
  // separately.
  deck.card->SetNamespaceIndex(XML_NS_INDEX_WML);
  MarkupNode* good = Input(u"good", u"NN");
  MarkupNode* first_bad = Input(u"bad1", u"NN");
  MarkupNode* second_bad = Input(u"bad2", u"NN");
  // The order of appending is the order within the card, and so decides which failing input counts
  // as the first.
  for (MarkupNode* input : {good, first_bad, second_bad}) input->AppendTo(deck.card);
  Bind(good)->text = u"12";
  Bind(first_bad)->text = u"1";
  Bind(second_bad)->text = u"x";

  bool passed = true;
  ASSERT_EQ(CheckWmlInputs(&deck, &passed), STATUS_OK);
  EXPECT_FALSE(passed);
  EXPECT_EQ(deck.focused, std::vector<MarkupNode*>{first_bad});
  EXPECT_EQ(boxes.text_ids, std::vector<int32_t>{STR_WML_INPUT_FORMAT_ERROR});
  EXPECT_EQ(boxes.window, &deck);
  // The card check reports the failure through passed and leaves no mark on the state, unlike
  // committing a single input. The good input's variable is stored even though the card as a whole
  // failed.
  EXPECT_FALSE(FailureMarked(deck.context));
  EXPECT_EQ(Variable(deck.context, u"good"), u"12");

  ASSERT_EQ(table_.bindings[first_bad]->SetText(u"34"), STATUS_OK);
  ASSERT_EQ(table_.bindings[second_bad]->SetText(u"56"), STATUS_OK);
  ASSERT_EQ(CheckWmlInputs(&deck, &passed), STATUS_OK);
  EXPECT_TRUE(passed);
  // The one box is still the one from the first check; a passing card adds none.
  EXPECT_EQ(boxes.text_ids.size(), 1u);
  EXPECT_EQ(Variable(deck.context, u"bad2"), u"56");
  // boxes is a local object, so the hook must be off before it goes out of scope.
  SetMessageBoxHook(nullptr);
}

}  // namespace
}  // namespace forms_test
