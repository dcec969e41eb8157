// Validity of parsed controls, the validation of a whole form with its
// "invalid" events and one message, the form broadcasts and reset.
#include "core/forms/validation/form_validation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/strings/uni_string.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/markup_module.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/forms/field_value.h"
#include "core/forms/output_field_value.h"
#include "core/forms/radio_group.h"
#include "core/forms/tests/form_test_page.h"
#include "core/forms/tests/forms_fixture.h"
#include "core/forms/tests/validation_document_double.h"
#include "core/forms/validation/validation_expressions.h"
#include "testing/one_shot_oracle.h"

namespace forms_test {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string here, not an error, so the caller's own check has to notice it.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Turns UTF-16 into UTF-8 for failure output and for comparing messages. The branches pick one to
// four bytes by the size of the code point. A low surrogate on its own, or a high one at the very
// end, is not joined and takes the three-byte branch.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A high surrogate takes the next unit with it, and the ++i keeps the loop from reading that
    // unit twice. For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // The shift binds tighter than the |, so no brackets are needed. U+00E9 gives 0xC0 | 3 = C3,
      // then 0x80 | 0x29 = A9.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 63));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 63));
      out += static_cast<char>(0x80 | (c & 63));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 63));
      out += static_cast<char>(0x80 | (c >> 6 & 63));
      out += static_cast<char>(0x80 | (c & 63));
    }
  }
  return out;
}

// Moves the element into another, as a script would.
void MoveInto(ParsedPage& page, const char16_t* id, const char16_t* parent_id) {
  MarkupNode* element = page.Id(id);
  // A failed ASSERT leaves just this helper, not the test that called it; the test goes on with
  // the tree as parsed.
  ASSERT_NE(element, nullptr);
  // The element leaves its old place before it is appended to the new one. The target is looked up
  // by id and is not checked, so the markup must contain it.
  element->Detach();
  element->AppendTo(page.Id(parent_id));
}

// Fixture for tests that need parsed markup, English message texts, control widgets and files on a
// device folder. Bits() reads a control's validity through the page's own association document,
// and Type() gives a control a text that markup could not carry.
class FormValidationTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // Both modules are members of the fixture and are installed by address before InitCore runs,
    // so they must outlive the core's use of them.
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &language_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // The message tests compare whole English sentences, so they depend on this language file. A
    // changed sentence there needs the same change in the expected texts below.
    const std::string texts = ReadText(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng");
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    FieldValueBindingLookup::Install(&bindings_);
    files_.SetUp();
  }
  void TearDown() override {
    files_.TearDown();
    // The lookup holds a pointer to bindings_, a member of this fixture. It is cleared here so
    // that it does not point to a destroyed table once the test object is gone.
    FieldValueBindingLookup::Install(nullptr);
    CoreFixture::TearDown();
  }

  // The control's bits as the pseudo-classes read them.
  ValidityFlags Bits(ParsedPage& page, const char16_t* id) {
    MarkupNode* control = page.Id(id);
    // EXPECT is used because ASSERT needs a function that returns void. The null check below then
    // keeps a missing control from being passed on.
    EXPECT_NE(control, nullptr) << Utf8(id);
    // Starting with all bits set means that a missing control, or a call that writes nothing,
    // cannot pass for a valid control with 0 bits.
    ValidityFlags bits = 0xFFFF;
    if (control == nullptr) return bits;
    EXPECT_EQ(GetControlValidity(&page.document, &bits, control), STATUS_OK);
    return bits;
  }
  // The control takes the user's choice of files through its widget.
  void ChooseFiles(MarkupNode* control, std::u16string_view list) { Type(control, list); }
  // The text the user typed into the control's widget.
  void Type(MarkupNode* control, std::u16string_view text) {
    // The widget is registered before the control is pushed to it, and the text is set last, so
    // nothing the push writes can replace what the user is meant to have typed. The text goes into
    // the widget and not straight into the field value.
    widgets_.emplace_back();
    RecordingBinding* widget = &widgets_.back();
    widget->element = control;
    bindings_.bindings[control] = widget;
    ASSERT_TRUE(FieldValue::Of(control)->PushToWidget(widget));
    widget->text = text;
  }

  MarkupModule markup_;
  LanguageModule language_;
  BindingTable bindings_;
  // A list, because bindings_ keeps raw pointers to its elements and a list does not move them
  // when another widget is added. A vector could leave those pointers dangling.
  std::list<RecordingBinding> widgets_;
  DeviceFolder files_;
};

// The bits are the whole expected mask and are compared for equality, so a row fails on an extra
// bit as well as on a missing one. A control that breaks two rules needs both bits in its row.
struct BitsCase {
  const char* markup;  // the control has id c
  ValidityFlags bits;
};

// Parses a page of its own for each row, so no state passes from one to the next. The markup is
// printed on failure, since the rows share one line of checking code.
TEST_F(FormValidationTest, ControlBitsFollowItsConstraints) {
  // Steps count from min: with min=1 and step=2, 5 is 1 + 2 * 2 and passes, while 2 lies one off
  // and fails. A time without a step takes whole minutes, so 10:00:30 fails until step=30 allows
  // it. A date one day after min passes with step=1.5 but not with step=2. A maxlength of 0 sets
  // no limit, and a pattern that is not a valid expression is ignored.
  const BitsCase cases[] = {
      {"<input id=c name=a required>", VALIDITY_VALUE_MISSING},
      {"<input id=c name=a required value=x>", 0},
      {"<textarea id=c required></textarea>", VALIDITY_VALUE_MISSING},
      {"<input id=c type=checkbox required>", VALIDITY_VALUE_MISSING},
      {"<input id=c type=checkbox required checked>", 0},
      {"<input id=c pattern=[0-9]+ value=12a>", VALIDITY_PATTERN_MISMATCH},
      {"<input id=c pattern=[0-9]+ value=123>", 0},
      // The match must cover the whole text, not a part of it.
      {"<input id=c pattern=[0-9] value=123>", VALIDITY_PATTERN_MISMATCH},
      {"<input id=c pattern=\"[\" value=x>", 0},
      {"<input id=c pattern=\"(a\" value=x>", 0},
      {"<input id=c type=password pattern=[0-9]+ value=abc>", VALIDITY_PATTERN_MISMATCH},
      // A number input takes no pattern; an empty text matches none.
      {"<input id=c type=number pattern=x value=3>", 0},
      {"<input id=c pattern=x>", 0},
      {"<input id=c maxlength=3 value=abcd>", VALIDITY_TOO_LONG},
      {"<input id=c maxlength=4 value=abcd>", 0},
      {"<input id=c maxlength=0 value=abcd>", 0},
      {"<input id=c type=number min=1 step=2 value=1>", 0},
      {"<input id=c type=number min=1 step=2 value=3>", 0},
      {"<input id=c type=number min=1 step=2 value=5>", 0},
      {"<input id=c type=number min=1 step=2 value=2>", VALIDITY_STEP_MISMATCH},
      {"<input id=c type=number step=any value=2.123>", 0},
      {"<input id=c type=number step=0 value=1.5>", VALIDITY_STEP_MISMATCH},
      {"<input id=c type=number step=x value=1.5>", VALIDITY_STEP_MISMATCH},
      {"<input id=c type=number step=0.5 value=1.5>", 0},
      // A negative step counts for numbers.
      {"<input id=c type=number step=-0.5 value=1.5>", 0},
      {"<input id=c type=number max=5 value=6>", VALIDITY_RANGE_OVERFLOW},
      {"<input id=c type=number min=5 value=4>", VALIDITY_RANGE_UNDERFLOW},
      {"<input id=c type=range min=0 max=10 value=5>", 0},
      {"<input id=c type=date min=2000-01-01 step=1.5 value=2000-01-02>", 0},
      {"<input id=c type=date min=2000-01-01 step=2 value=2000-01-02>", VALIDITY_STEP_MISMATCH},
      {"<input id=c type=date max=2000-01-01 value=2000-01-02>", VALIDITY_RANGE_OVERFLOW},
      {"<input id=c type=date min=2000-01-03 value=2000-01-02>", VALIDITY_RANGE_UNDERFLOW},
      {"<input id=c type=date min=x value=2000-01-02>", 0},
      {"<input id=c type=time value=10:00:30>", VALIDITY_STEP_MISMATCH},
      {"<input id=c type=time value=10:01>", 0},
      {"<input id=c type=time step=30 value=10:00:30>", 0},
      {"<input id=c type=month min=2000-01 max=2000-06 value=2000-07>", VALIDITY_RANGE_OVERFLOW},
      {"<input id=c type=week min=2000-W10 value=2000-W09>", VALIDITY_RANGE_UNDERFLOW},
      {"<input id=c type=datetime-local value=2000-01-01T10:00>", 0},
      {"<input id=c type=datetime-local value=2000-01-01T10:00:01>", VALIDITY_STEP_MISMATCH},
      {"<input id=c type=email value=a@b>", 0},
      {"<input id=c type=email value=a@b.>", 0},
      {"<input id=c type=email value=\"a @b\">", VALIDITY_TYPE_MISMATCH},
      {"<input id=c type=email value=ab>", VALIDITY_TYPE_MISMATCH},
      {"<input id=c type=email maxlength=2 value=a@b>", VALIDITY_TOO_LONG},
      {"<input id=c type=url value=http://example.com/a?b#c>", 0},
      {"<input id=c type=url value=\"not a url\">", VALIDITY_TYPE_MISMATCH},
      {"<input id=c type=url value=http://example.com:8080/p>", 0},
      // Only inputs, selects, buttons and text areas are validatable.
      {"<fieldset id=c><input required></fieldset>", 0},
      {"<input id=c required disabled>", 0},
      {"<div repeat=template><input id=c required></div>", 0},
      // A select counts nothing but its required flag, which lists ignore.
      {"<select id=c required><option value=''>x</select>", 0},
  };
  for (const BitsCase& row : cases) {
    ParsedPage page(row.markup);
    EXPECT_EQ(Bits(page, u"c"), row.bits) << row.markup;
  }
  // The parser closes a datalist before an input; a script can put one in.
  ParsedPage listed("<datalist id=l></datalist><input id=c required>");
  MoveInto(listed, u"c", u"l");
  // The input is still required and empty, so the 0 comes from its new place under the datalist
  // alone.
  EXPECT_EQ(Bits(listed, u"c"), 0u);
}

// Passes the text to the check directly, with no widget and no stored value. "1e" under min=5
// gives a type mismatch and no range bit, as there is no number to compare. 2000-02-29 passes
// because 2000 is a leap year, while 2001-02-30 has the right form but names no real day.
TEST_F(FormValidationTest, AProposedTextIsCheckedForItsType) {
  // Values from markup that do not parse are emptied; a typed text is not.
  const struct {
    const char* markup;
    const char16_t* text;
    ValidityFlags bits;
  } cases[] = {
      {"<input id=c type=number>", u"abc", VALIDITY_TYPE_MISMATCH},
      {"<input id=c type=number min=5>", u"1e", VALIDITY_TYPE_MISMATCH},
      {"<input id=c type=number min=5>", u"4", VALIDITY_RANGE_UNDERFLOW},
      {"<input id=c type=date>", u"2001-02-30", VALIDITY_TYPE_MISMATCH},
      {"<input id=c type=date>", u"2000-02-29", 0},
      {"<input id=c type=time>", u"25:00", VALIDITY_TYPE_MISMATCH},
      {"<input id=c type=email>", u"a b@c", VALIDITY_TYPE_MISMATCH},
      {"<input id=c type=checkbox required>", u"", VALIDITY_VALUE_MISSING},
  };
  for (const auto& row : cases) {
    ParsedPage page(row.markup);
    // Set to a value no row expects, so that a call that leaves it untouched fails the row.
    ValidityFlags bits = 0xFFFF;
    ASSERT_EQ(ValidateProposedValue(&page.document, &bits, page.Id(u"c"), row.text), STATUS_OK);
    EXPECT_EQ(bits, row.bits) << row.markup << " " << Utf8(row.text);
  }
}

// Runs on a text input and a checkbox, so the message must work for both kinds of control. The
// custom bit joins the bit for the missing value and does not replace it.
TEST_F(FormValidationTest, ACustomMessageAddsItsBitButNotToAProposedText) {
  ParsedPage page("<input id=t name=a required><input id=k type=checkbox required>");
  for (const char16_t* id : {u"t", u"k"}) {
    ASSERT_EQ(SetCustomValidityMessage(page.Id(id), u"no"), STATUS_OK);
    EXPECT_EQ(Bits(page, id), VALIDITY_CUSTOM_ERROR | VALIDITY_VALUE_MISSING);
    UniString message;
    ASSERT_EQ(GetCustomValidityMessage(page.Id(id), &message), STATUS_OK);
    EXPECT_EQ(std::u16string(message.CStr()), u"no");
  }
  // The message "no" is still set on the control here, yet the proposed "x" gives 0 and the empty
  // text gives the missing bit alone.
  ValidityFlags bits = 0;
  ASSERT_EQ(ValidateProposedValue(&page.document, &bits, page.Id(u"t"), u"x"), STATUS_OK);
  EXPECT_EQ(bits, 0u);
  ASSERT_EQ(ValidateProposedValue(&page.document, &bits, page.Id(u"t"), u""), STATUS_OK);
  EXPECT_EQ(bits, VALIDITY_VALUE_MISSING);
  // An empty text removes the message.
  ASSERT_EQ(SetCustomValidityMessage(page.Id(u"t"), u""), STATUS_OK);
  EXPECT_EQ(Bits(page, u"t"), VALIDITY_VALUE_MISSING);
  UniString none;
  // With the message gone the getter reports STATUS_ERROR rather than an empty text, so a caller
  // must treat that status as "no message".
  EXPECT_EQ(GetCustomValidityMessage(page.Id(u"t"), &none), STATUS_ERROR);
}

// Group r is satisfied because b is checked, even though the required flag stands on a. Group s
// has just the unchecked c. The checks on a and c below show that a single control's bits follow
// the same rule as the whole form.
TEST_F(FormValidationTest, ARequiredRadioCountsItsWholeGroup) {
  ParsedPage page(
      "<form id=f><input type=radio id=a name=r required><input type=radio id=b name=r checked>"
      "<input type=radio id=c name=s required></form>");
  CountingDocument interactive;
  ValidationDocumentDouble document(&page, &interactive);
  ValidationRun run{&document};
  ValidityFlags bits = 0;
  ASSERT_EQ(ValidateForm(&run, &bits, page.Id(u"f"), false, nullptr), STATUS_OK);
  EXPECT_EQ(bits, VALIDITY_VALUE_MISSING);  // group s only
  EXPECT_EQ(Bits(page, u"a"), 0u);
  EXPECT_EQ(Bits(page, u"c"), VALIDITY_VALUE_MISSING);
}

// Without a max, two files are already too many, so one is the default limit. The rows part the
// names with a semicolon, a comma or a space, and quotes hold a name with a space together. A name
// that cannot be opened, or an empty quoted one, counts as a type mismatch, while an empty choice
// is judged by min and required.
TEST_F(FormValidationTest, FilesAreCountedAndOpenedFromTheUsersChoice) {
  // The files must exist before the controls are checked, because a missing one gives a type
  // mismatch. The second name holds a space, # and %, so it has to come through the list and the
  // opening unchanged.
  files_.PutFile(u"\\Docs\\one.txt", "1");
  files_.PutFile(u"\\Docs\\two #%.txt", "2");
  struct Case {
    const char* markup;
    std::u16string chosen;
    ValidityFlags bits;
  } cases[] = {
      {"<input id=c type=file>", u"\\Docs\\one.txt", 0},
      {"<input id=c type=file>", u"\\Docs\\one.txt;\"\\Docs\\two #%.txt\"", VALIDITY_RANGE_OVERFLOW},
      {"<input id=c type=file max=0>", u"\\Docs\\one.txt,\\Docs\\one.txt", VALIDITY_RANGE_OVERFLOW},
      {"<input id=c type=file max=2>", u"\\Docs\\one.txt \"\\Docs\\two #%.txt\"", 0},
      {"<input id=c type=file min=2 max=3>", u"\\Docs\\one.txt", VALIDITY_RANGE_UNDERFLOW},
      {"<input id=c type=file min=1>", u"", VALIDITY_RANGE_UNDERFLOW},
      {"<input id=c type=file required>", u"", VALIDITY_VALUE_MISSING},
      {"<input id=c type=file>", u"\\Docs\\none.txt", VALIDITY_TYPE_MISMATCH},
      {"<input id=c type=file>", u"\"\"", VALIDITY_TYPE_MISMATCH},
  };
  for (const Case& row : cases) {
    ParsedPage page(row.markup);
    ChooseFiles(page.Id(u"c"), row.chosen);
    EXPECT_EQ(Bits(page, u"c"), row.bits) << row.markup << " " << Utf8(row.chosen);
  }
  // What markup names is never a file to open: the input stays empty.
  ParsedPage named("<input id=c type=file min=1 value=\\Docs\\one.txt>");
  // The underflow against min=1 shows that no file was counted, although the file named in the
  // markup exists.
  EXPECT_EQ(Bits(named, u"c"), VALIDITY_RANGE_UNDERFLOW);
}

// Pins the size of both expressions, so that a character lost or added while editing these long
// literals is noticed even when no sample text reaches it.
TEST(ValidationExpressionsTest, LengthsAndTheCharactersTheirEscapesName) {
  const std::u16string_view email = EMAIL_EXPRESSION;
  const std::u16string_view url = URL_EXPRESSION;
  EXPECT_EQ(email.size(), 141u);
  // Every \u escape is held with four digits; the two-digit \ua0 of the
  // published form is 4,251 characters long.
  size_t widened = 0;
  // The search is for a literal backslash, u and two zeros in the expression's own text. It
  // resumes one character further on, so each find moves forward and the loop ends.
  for (size_t at = url.find(u"\\u00"); at != std::u16string_view::npos; at = url.find(u"\\u00", at + 1)) ++widened;
  // Nine escapes, each two characters longer than its short form, make 18 extra. The whole text is
  // thus 4252 + 18 = 4270 characters.
  EXPECT_EQ(widened, 9u);
  // The published form is 4,251 characters; the port's colon is added.
  EXPECT_EQ(url.size() - 2 * widened, 4252u);
  EXPECT_TRUE(IsValidUrl(u"http://example.com:8080/"));
  // U+00A0 and up are host characters; U+0080 is not.
  EXPECT_TRUE(IsValidUrl(u"http://a\u00a0b/"));
  EXPECT_TRUE(IsValidUrl(u"http://\u00e9t\u00e9.fr/"));
  EXPECT_FALSE(IsValidUrl(u"http://a\u0080b/"));
  EXPECT_FALSE(IsValidUrl(u"http://ua0/ x"));
}

// Texts both the expressions here and Python's re judge.
const char16_t* const EXPRESSION_TABLE[] = {
    u"a@b",
    u"a@b.",
    u"a @b",
    u"a@b..c",
    u".a@b",
    u"first.last+tag@example.co.uk",
    u"x!#$'*+-/=?^`{|}@y",
    u"a@b@c",
    u"@b",
    u"a@",
    u"a@b\n",
    u"\u00e9@b",
    u"http://example.com",
    u"http://example.com/",
    u"https://user:pw@example.com:8080/a/b?c=d&e#f",
    u"ftp://1.2.3.4/x",
    u"http://256.1.1.1/",
    u"http://[2001:db8::1]/",
    u"http://[::ffff:1.2.3.4]/",
    u"http://[1:2:3:4:5:6:7:8]/",
    u"http://[:::]/",
    u"mailto:a@b",
    u"urn:isbn:0451450523",
    u"news:comp.lang",
    u"a:",
    u"1http://x",
    u"http://ex ample.com",
    u"http://example.com/%zz",
    u"http://example.com:8080/",
    u"http://example.com:/",
    u"http://example.com:x/",
    u"http://[::1]/",
    u"http://example.com/%41",
    u"http://\u00e9t\u00e9.fr/caf\u00e9",
    u"http://a\u0080b/",
    u"http://x/?\ue000",
    u"http://x/#\ue000",
    u"http://x/\ud7ff",
    u"http:/x",
    u"//x",
    u"example.com",
    u"",
};

// Judges the same texts with Python's re and with the functions here, then compares the two
// answers as one string. Each text goes over as hex digits, so that line ends and characters
// outside ASCII survive the trip.
TEST(ValidationExpressionsTest, AgreeWithPythonsRe) {
  std::string table;
  for (const char16_t* text : EXPRESSION_TABLE) {
    for (const char16_t* c = text; *c; ++c) {
      // A char16_t needs at most four hex digits, so with the closing null five of the eight
      // places are used. The text "a:" becomes 0061003a.
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(*c));
      table += hex;
    }
    // The empty text becomes an empty line. The script drops just the piece after the last line
    // end, so this row still counts and the two lists stay in step.
    table += "\n";
  }
  // The script searches and then asks that the match span the whole text. That matters for "a@b"
  // with a line end after it, since a $ in Python also matches before a final line end. Its
  // answers are in the order email, url.
  const std::string script = R"py(
import re, sys
folder = sys.argv[1]
def read(name):
    return open(folder + '/' + name, encoding='utf-16-le').read()
email, url = read('email.txt'), read('url.txt')
out = []
for line in open(folder + '/table.txt').read().split('\n')[:-1]:
    text = ''.join(chr(int(line[i:i + 4], 16)) for i in range(0, len(line), 4))
    row = []
    for expression in (email, url):
        found = re.search(expression, text, re.ASCII)
        row.append('1' if found is not None and found.span() == (0, len(text)) else '0')
    out.append(''.join(row))
print(' '.join(out))
)py";
  // Copies the units as they lie in memory, two bytes each and with no byte order mark. The script
  // reads utf-16-le, so this fits a little-endian machine.
  auto utf16 = [](std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  };
  nimbo_testing::OneShotOracle python;
  ASSERT_TRUE(python.RunPython(
      script, {{"email.txt", utf16(EMAIL_EXPRESSION)}, {"url.txt", utf16(URL_EXPRESSION)}, {"table.txt", table}}))
      << python.Error();
  std::string ours;
  for (const char16_t* text : EXPRESSION_TABLE) {
    // The space goes in front of each pair but the first, as the script's join does. Email comes
    // before url here too, so a text valid as an address alone gives "10".
    if (!ours.empty()) ours += " ";
    ours += IsValidEmail(text) ? "1" : "0";
    ours += IsValidUrl(text) ? "1" : "0";
  }
  // Python's print ends its output with a line end, so one is added to our side.
  EXPECT_EQ(ours + "\n", python.Output());
}

TEST(ValidationExpressionsTest, APatternThatRunsTooLongPasses) {
  // Catastrophic backtracking: the budget runs out and the text passes.
  const std::u16string text(40, u'a');
  // (a|aa)* can split 40 letters in more than 165 million ways, and the final d fits none of them.
  // The true result means that the budget ran out, not that the text matched.
  EXPECT_TRUE(MatchesWholePattern(u"(a|aa)*[bc]", text + u"d"));
  // Two letters can be split in just two ways, so the budget is not reached and the real answer
  // comes back. This keeps the test from passing when every text is let through.
  EXPECT_FALSE(MatchesWholePattern(u"(a|aa)*[bc]", u"aad"));
  EXPECT_TRUE(MatchesWholePattern(u"(a|aa)*[bc]", u"aab"));
  // A long digit host before a bad character ends within the budget too.
  std::u16string host = u"http://" + std::u16string(32767, u'1') + u"!";
  (void)IsValidUrl(host);
}

// Adds one form that the run tests share. Just a and b are meant to be reported: a is empty and b
// does not fit its pattern, while ok is valid. The remaining controls are left out, each for a
// reason of its own, such as having no name or being read-only.
class FormRunTest : public FormValidationTest {
 protected:
  // The parser leaves dl beside the datalist, not in it. A test has to call MoveInto after
  // parsing, or dl counts as one more required and empty control.
  static constexpr const char* FORM =
      "<form id=f>"
      "<input id=a name=a required>"
      "<input id=b name=b pattern=[0-9]+ value=x title=Digits>"
      "<input id=nameless required>"
      "<input id=dis name=d required disabled>"
      "<input id=ro name=r required readonly>"
      "<input id=hid type=hidden name=h required>"
      "<input id=res type=reset name=re required>"
      "<datalist id=list></datalist><input id=dl name=l required>"
      "<fieldset disabled><input id=fs name=s required></fieldset>"
      "<output id=o name=o></output>"
      "<input id=ok name=k value=1 required>"
      "</form>";
};

TEST_F(FormRunTest, EachInvalidControlGetsInvalidAndOnlyTheFirstAMessage) {
  ParsedPage page(FORM);
  MoveInto(page, u"dl", u"list");
  ValidationDocumentDouble document(&page);
  // The log is handed to nothing, so it collects messages simply by existing. It must be built
  // before the run it is to watch.
  MessageLog messages;
  ValidationRun run{&document};
  ValidityFlags bits = 0;
  ASSERT_EQ(ValidateForm(&run, &bits, page.Id(u"f"), true, nullptr), STATUS_OK);
  // The form's bits are those of its invalid controls joined together: the missing value from a
  // and the pattern from b.
  EXPECT_EQ(bits, VALIDITY_VALUE_MISSING | VALIDITY_PATTERN_MISMATCH);
  // b is invalid too, but one message is enough. Showing it for a clears report_invalid, which is
  // checked below, and so nothing more is due when b's turn comes.
  EXPECT_EQ(document.highlighted, std::vector<std::string>({"a"}));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].first, "a");
  EXPECT_EQ(messages.shown[0].second, u"Please fill in this field.");
  EXPECT_FALSE(document.report_invalid);
  EXPECT_FALSE(run.waiting);
  EXPECT_EQ(document.tasks_made, 0);

  // Without events nothing is shown and the flag stays as it was.
  MessageLog quiet;
  ASSERT_EQ(ValidateForm(&run, &bits, page.Id(u"f"), false, nullptr), STATUS_OK);
  EXPECT_EQ(bits, VALIDITY_VALUE_MISSING | VALIDITY_PATTERN_MISMATCH);
  EXPECT_TRUE(quiet.shown.empty());
}

TEST_F(FormRunTest, HandlersRunInOneTaskThatTheSubmissionWaitsFor) {
  ParsedPage page(FORM);
  MoveInto(page, u"dl", u"list");
  ValidationDocumentDouble document(&page);
  // The ids listed here are the controls that have a handler for the event. With handlers present
  // the run leaves work behind, and the caller must look at run.waiting before it goes on.
  document.handlers = {"a", "b"};
  MessageLog messages;
  ValidationRun run{&document};
  ValidityFlags bits = 0;
  ASSERT_EQ(ValidateForm(&run, &bits, page.Id(u"f"), true, nullptr), STATUS_OK);
  EXPECT_EQ(document.dom_events, std::vector<std::string>({"46:a", "46:b"}));
  EXPECT_EQ(document.tasks_made, 1);
  // Two handlers share one task, and the run keeps a pointer to it. The task belongs to the
  // document double, which must therefore outlive the run.
  EXPECT_EQ(run.task, &document.task);
  EXPECT_TRUE(run.waiting);
  // The default actions wait for the handlers.
  EXPECT_TRUE(messages.shown.empty());
  // The flag stays set because no message has been shown yet, so the first default action to run
  // later can still show one.
  EXPECT_TRUE(document.report_invalid);

  // Without a scheduler the event runs at once, then its default action.
  ParsedPage again(FORM);
  MoveInto(again, u"dl", u"list");
  ValidationDocumentDouble direct(&again);
  direct.handlers = {"b"};
  direct.scheduler = false;
  MessageLog shown;
  ValidationRun now{&direct};
  ASSERT_EQ(ValidateForm(&now, &bits, again.Id(u"f"), true, nullptr), STATUS_OK);
  EXPECT_FALSE(now.waiting);
  // a has no handler and so leaves no entry here, yet it still gets its default action. As the
  // first invalid control it also gets the one message.
  EXPECT_EQ(direct.dom_events, std::vector<std::string>({"46:b"}));
  ASSERT_EQ(shown.shown.size(), 1u);
  EXPECT_EQ(shown.shown[0].first, "a");
}

// The last argument tells whether a control without a form may count, as the loose input at the
// end shows. The skipped controls are asked with true, so their false must come from their own
// state or place and not from a missing form.
TEST_F(FormRunTest, WillValidateLeavesOutWhatAFormRunSkips) {
  ParsedPage page(FORM);
  MoveInto(page, u"dl", u"list");
  ValidationDocumentDouble document(&page);
  ValidationRun run{&document};
  for (const char16_t* id : {u"a", u"b", u"ok"}) EXPECT_TRUE(WillValidate(&run, page.Id(id), false)) << Utf8(id);
  for (const char16_t* id : {u"nameless", u"dis", u"ro", u"hid", u"res", u"dl", u"fs", u"o"}) {
    EXPECT_FALSE(WillValidate(&run, page.Id(id), true)) << Utf8(id);
  }
  ParsedPage loose("<input id=x name=x required>");
  ValidationDocumentDouble outside(&loose);
  ValidationRun alone{&outside};
  EXPECT_FALSE(WillValidate(&alone, loose.Id(u"x"), false));
  EXPECT_TRUE(WillValidate(&alone, loose.Id(u"x"), true));
}

// One row of the message table. When typed is null the control keeps the text from its markup;
// otherwise the text goes in through the widget, which is needed for values that do not parse, as
// markup would have them emptied.
struct MessageCase {
  const char* markup;  // the control has id c
  std::u16string message;
  const char16_t* typed = nullptr;  // the user's text in the widget
};

// Shows the message for one control directly, without a form run. The step row with time checks
// seconds: 10:01 is 36060 seconds, which is 300.5 steps of 120.
TEST_F(FormValidationTest, TheMessageNamesTheFirstProblem) {
  const MessageCase cases[] = {
      {"<input id=c maxlength=3 value=abcd>", u"The text is 4 characters long; at most 3 are allowed."},
      {"<input id=c pattern=[0-9]+ value=x title=\"Digits only\">",
       u"The value does not match the required pattern.\nDigits only"},
      {"<input id=c pattern=[0-9]+ value=x>", u"The value does not match the required pattern."},
      {"<input id=c type=number min=5 value=4>", u"The value must be 5 or more."},
      {"<input id=c type=number max=5 value=6>", u"The value must be 5 or less."},
      {"<input id=c type=number step=2 value=3>", u"The number must be a multiple of 2."},
      {"<input id=c type=date>", u"The value \"2001-13-01\" is not in the expected format.", u"2001-13-01"},
      {"<input id=c type=number>", u"Please enter a number.", u"abc"},
      {"<input id=c type=time step=120 value=10:01>", u"The value must be in steps of 120."},
      {"<input id=c type=email value=x>", u"Please enter an e-mail address."},
      {"<input id=c type=url value=x>", u"Please enter a web address."},
      {"<input id=c type=file min=2>", u"Please choose at least 2 files."},
      {"<input id=c type=file>", u"A chosen file could not be read.", u"\\Docs\\none.txt"},
      {"<input id=c required>", u"Please fill in this field."},
      // Type mismatch wins over the length.
      {"<input id=c type=email maxlength=1 value=xy>", u"Please enter an e-mail address."},
  };
  for (const MessageCase& row : cases) {
    ParsedPage page(row.markup);
    if (row.typed != nullptr) Type(page.Id(u"c"), row.typed);
    ValidationDocumentDouble document(&page);
    // A message is shown only while a report is due. A form run would set this flag, so a test
    // that skips the run has to set it itself.
    document.report_invalid = true;
    MessageLog messages;
    ASSERT_EQ(ShowValidationMessage(&document, page.Id(u"c")), STATUS_OK) << row.markup;
    ASSERT_EQ(messages.shown.size(), 1u) << row.markup;
    EXPECT_EQ(Utf8(messages.shown[0].second), Utf8(row.message)) << row.markup;
  }
  // A custom message follows the general text.
  ParsedPage page("<input id=c required>");
  ValidationDocumentDouble document(&page);
  document.report_invalid = true;
  MessageLog messages;
  ASSERT_EQ(SetCustomValidityMessage(page.Id(u"c"), u"Choose another name"), STATUS_OK);
  ASSERT_EQ(ShowValidationMessage(&document, page.Id(u"c")), STATUS_OK);
  ASSERT_EQ(messages.shown.size(), 1u);
  // The control is also empty and required, but the custom message wins over "Please fill in this
  // field." and brings its own general sentence.
  EXPECT_EQ(messages.shown[0].second, u"The value is not valid.\nChoose another name");
}

// Takes the reasons for silence one at a time: no report due, no layout, and a valid control. One
// log spans the calls, so a message from any of them fails the check at the end.
TEST_F(FormValidationTest, NoMessageWhenNoneIsDueOrTheControlIsValid) {
  ParsedPage page("<input id=c required><input id=v value=x required><input id=h type=hidden required>");
  ValidationDocumentDouble document(&page);
  MessageLog messages;
  EXPECT_EQ(ShowValidationMessage(&document, page.Id(u"c")), STATUS_OK);  // no report due
  document.report_invalid = true;
  document.laid_out = false;
  EXPECT_EQ(ShowValidationMessage(&document, page.Id(u"c")), STATUS_OK);
  document.laid_out = true;
  EXPECT_EQ(ShowValidationMessage(&document, page.Id(u"v")), STATUS_OK);
  EXPECT_TRUE(messages.shown.empty());
  // None of the calls used up the report, so an invalid control that comes later could still show
  // its message.
  EXPECT_TRUE(document.report_invalid);
}

TEST_F(FormValidationTest, APasswordNeverAppearsInAMessage) {
  // This text has places for values, so anything passed to it becomes visible. The size given to
  // the loader leaves out the closing null of the literal.
  const char texts[] = "[Translation]\n1723208773=\"The value %1 does not match %2.\"\n";
  ASSERT_EQ(language_.Manager()->LoadFromBytes(texts, sizeof texts - 1), STATUS_OK);
  ParsedPage page("<input id=p type=password pattern=[0-9]+ value=secret><input id=t pattern=[0-9]+ value=plain>");
  ValidationDocumentDouble document(&page);
  MessageLog messages;
  for (const char16_t* id : {u"p", u"t"}) {
    // Set again in each round, because showing a message clears it and the second control would
    // otherwise stay silent.
    document.report_invalid = true;
    ASSERT_EQ(ShowValidationMessage(&document, page.Id(id)), STATUS_OK);
  }
  ASSERT_EQ(messages.shown.size(), 2u);
  // The two spaces are what remains around the empty %1. The plain text input below does fill it
  // in, which shows that the value is held back for the password and not lost for all controls.
  EXPECT_EQ(messages.shown[0].second, u"The value  does not match .");
  EXPECT_EQ(messages.shown[1].second, u"The value plain does not match .");
}

// Starting from any one control, the event goes through the form's controls in document order,
// into the fieldset as well, and reaches the form last. The fieldset gets no event itself.
TEST_F(FormValidationTest, FormEventsGoToEveryControlThenTheForm) {
  ParsedPage page(
      "<form id=f><input id=a><output id=o></output><fieldset id=fs><textarea id=t></textarea></fieldset></form>"
      "<input id=loose>");
  ValidationDocumentDouble document(&page);
  ASSERT_EQ(FireFormInput(&document, page.Id(u"a")), STATUS_OK);
  EXPECT_EQ(document.events, std::vector<std::string>({"47:a", "47:o", "47:t", "47:f"}));
  document.events.clear();
  ASSERT_EQ(FireFormChange(&document, page.Id(u"t")), STATUS_OK);
  EXPECT_EQ(document.events.size(), 4u);
  EXPECT_EQ(document.events.back(), "48:f");
  document.events.clear();
  // An output sends nothing when it is the source, although it receives events from others. A
  // control outside a form has nobody to tell. Both calls share one empty check.
  ASSERT_EQ(FireFormChange(&document, page.Id(u"o")), STATUS_OK);
  ASSERT_EQ(FireFormInput(&document, page.Id(u"loose")), STATUS_OK);
  EXPECT_TRUE(document.events.empty());
}

TEST_F(FormValidationTest, ResetBringsBackTheDefaultsThenSendsFormChange) {
  ParsedPage page(
      "<form id=f><input id=a value=first><input id=k type=checkbox checked>"
      "<textarea id=t>text</textarea><output id=o>out</output></form>");
  ValidationDocumentDouble document(&page);
  // The values are changed first, so that the check after the reset cannot pass on values that
  // never moved.
  ASSERT_EQ(FieldValue::Of(page.Id(u"a"))->SetText(page.Id(u"a"), u"typed"), STATUS_OK);
  ASSERT_EQ(FieldValue::Of(page.Id(u"t"))->SetText(page.Id(u"t"), u"typed"), STATUS_OK);
  // The cast is valid only because o is an output element. Setting the value goes through the
  // derived class, as it also takes the document's context.
  auto* output = static_cast<OutputFieldValue*>(FieldValue::Of(page.Id(u"o")));
  ASSERT_EQ(output->SetValue(page.Id(u"o"), document.GetDocumentContext(), u"changed"), STATUS_OK);
  ASSERT_EQ(ResetForm(&document, page.Id(u"f")), STATUS_OK);
  // The first pair fixes the type of the list, which lets the others be written with bare braces.
  for (const auto& [id, text] : {std::pair{u"a", u"first"}, {u"t", u"text"}, {u"o", u"out"}}) {
    UniString now;
    ASSERT_EQ(FieldValue::Of(page.Id(id))->GetText(page.Id(id), &now), STATUS_OK);
    EXPECT_EQ(std::u16string(now.CStr()), text);
  }
  // The form's own event must be the last one recorded, so the broadcast has run its full course
  // after the reset.
  EXPECT_EQ(document.events.back(), "48:f");
}

TEST_F(FormValidationTest, OutOfMemoryFailsWholeAndLeaksNothing) {
  const char* markup =
      "<form id=f><input id=a name=a required><input name=b pattern=[0-9]+ value=x>"
      "<input name=e type=email value=a@b><input name=u type=url value=http://x/y>"
      "<input name=d type=date value=2000-01-01><output id=o>x</output></form>";
  ParsedPage page(markup);
  ValidationDocumentDouble document(&page);
  // Recording is off in both doubles so that their growing logs play no part in the sweep; the
  // message log is checked by its count instead.
  document.recording = false;
  MessageLog messages;
  messages.recording = false;
  const uint64_t validations = SweepAllocationFailures([&] {
    // The body can run many times, so the run, its bits and the message count start fresh each
    // time. Otherwise one pass would see what an earlier one left behind.
    ValidationRun run{&document};
    ValidityFlags bits = 0;
    messages.count = 0;
    const Status status = ValidateForm(&run, &bits, page.Id(u"f"), true, nullptr);
    // A pass that succeeds must give the full result, and one that fails must report
    // STATUS_NO_MEMORY. Wrong bits together with STATUS_OK would mean that a failed allocation was
    // swallowed on the way.
    if (status == STATUS_OK) {
      EXPECT_EQ(bits, VALIDITY_VALUE_MISSING | VALIDITY_PATTERN_MISMATCH);
      EXPECT_EQ(messages.count, 1);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
  EXPECT_GT(validations, 0u);
  // Resetting the same form again and again is fine, as a reset always returns to the same
  // defaults. Here just the status is checked, not the restored values.
  const uint64_t resets = SweepAllocationFailures([&] {
    const Status status = ResetForm(&document, page.Id(u"f"));
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
  EXPECT_GT(resets, 0u);
}

}  // namespace
}  // namespace forms_test
