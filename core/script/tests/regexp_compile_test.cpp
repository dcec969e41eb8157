/*
 * Compiles regular expression patterns and checks the program that results, without matching any
 * text. Most tests build a RegExpTestProgram, whose result is 0 on success and -1 on failure, then
 * read the error code, group table or node tree from its program. The last test drives
 * RegExpProgram directly, because it checks the reference count and recompiling in place. Where a
 * pointer or a node's kind must be right before the next line reads through it, ASSERT stops the
 * test; elsewhere EXPECT lets it go on.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/script/regexp/regexp_program.h"
#include "core/script/tests/regexp_test_support.h"

namespace {

// A pattern, its flags and the ErrorCode() its compile must leave. The rows below all pass empty
// flags, so their errors come from the pattern alone.
struct ErrorRow {
  const char16_t* pattern;
  const char* flags;
  int32_t error;
};

TEST(RegExpCompile, RefusedPatternsNameTheirError) {
  // Where two faults overlap, the row fixes which one is reported: `[\` gives the trailing
  // backslash, not the open class. An unclosed `(?#` comment shares its code with an unclosed
  // group.
  const ErrorRow rows[] = {
      {u"[a", "", REGEXP_CLASS_NOT_CLOSED},
      {u"[", "", REGEXP_CLASS_NOT_CLOSED},
      {u"\\c1", "", REGEXP_BAD_CONTROL_ESCAPE},
      {u"\\c", "", REGEXP_BAD_CONTROL_ESCAPE},
      {u"ab\\", "", REGEXP_TRAILING_BACKSLASH},
      {u"[\\", "", REGEXP_TRAILING_BACKSLASH},
      {u"(a", "", REGEXP_GROUP_NOT_CLOSED},
      {u"(?:a|b", "", REGEXP_GROUP_NOT_CLOSED},
      {u"(?#open", "", REGEXP_GROUP_NOT_CLOSED},
      {u"a)", "", REGEXP_UNEXPECTED_CHARACTER},
      {u"*a", "", REGEXP_UNEXPECTED_CHARACTER},
      {u"a**", "", REGEXP_UNEXPECTED_CHARACTER},
      // A quantifier on a quantifier, or on nothing, has nothing to repeat.
      {u"x{1}{1,}", "", REGEXP_UNEXPECTED_CHARACTER},
      {u"x*{2}", "", REGEXP_UNEXPECTED_CHARACTER},
      {u"x{2,3}?{1}", "", REGEXP_UNEXPECTED_CHARACTER},
      {u"{1}", "", REGEXP_UNEXPECTED_CHARACTER},
      {u"a|{0,}", "", REGEXP_UNEXPECTED_CHARACTER},
      {u"a{2,1}", "", REGEXP_MINIMUM_ABOVE_MAXIMUM},
      {u"a{2", "", REGEXP_BAD_QUANTIFIER},
      {u"a{2,3", "", REGEXP_BAD_QUANTIFIER},
      {u"a{2x}", "", REGEXP_BAD_QUANTIFIER},
      // `{n,` with neither a bound nor a close is refused, not read as {0,}.
      {u"a{2,x", "", REGEXP_BAD_QUANTIFIER},
      {u"a{2,", "", REGEXP_BAD_QUANTIFIER},
      {u"a{2147483647}", "", REGEXP_NUMBER_TOO_LARGE},
      {u"a{1,99999999999}", "", REGEXP_NUMBER_TOO_LARGE},
      {u"\\2147483647", "", REGEXP_NUMBER_TOO_LARGE},
      {u"(?<a)", "", REGEXP_BAD_GROUP_FORM},
      {u"(?", "", REGEXP_BAD_GROUP_FORM},
      {u"[b-a]", "", REGEXP_BAD_RANGE},
      {u"(?P<>a)", "", REGEXP_BAD_GROUP_NAME},
      {u"(?Px)", "", REGEXP_BAD_GROUP_NAME},
      {u"(?P<x)", "", REGEXP_BAD_GROUP_NAME},
      {u"(?P=x>", "", REGEXP_BAD_GROUP_NAME},
      {u"(?P<x>a)(?P=x", "", REGEXP_BAD_GROUP_NAME},
      {u"(?P<length>a)", "", REGEXP_BAD_GROUP_NAME},
      {u"(?P<index>a)", "", REGEXP_BAD_GROUP_NAME},
      {u"(?P<input>a)", "", REGEXP_BAD_GROUP_NAME},
      {u"(?P<0>a)", "", REGEXP_BAD_GROUP_NAME},
      {u"(?P<4294967294>a)", "", REGEXP_BAD_GROUP_NAME},
      {u"(?P<x>a)(?P<x>b)", "", REGEXP_NAME_DEFINED_TWICE},
      {u"(?P=y)a", "", REGEXP_NAME_NEVER_DEFINED},
  };
  // A refusal shows in three places at once: the result, the error code and a null root.
  for (const ErrorRow& row : rows) {
    RegExpTestProgram compiled(row.pattern, row.flags);
    std::string name = RegExpTestEscape(row.pattern);
    EXPECT_EQ(compiled.result, -1) << name;
    EXPECT_EQ(compiled.program->ErrorCode(), row.error) << name;
    EXPECT_EQ(compiled.program->Root(), nullptr) << name;
  }
}

// These sit just past the refusals above. 4294967294 is the largest array index and is refused as
// a group name, while 4294967295 and 01 are not index spellings and pass. Likewise a count of
// 2147483646 compiles and 2147483647 is too large.
TEST(RegExpCompile, AcceptedEdgeForms) {
  // Names that only look like indexes or fields, literal braces, and forms
  // that read as characters.
  const char16_t* patterns[] = {u"(?P<01>a)", u"(?P<4294967295>a)", u"(?P<lengths>a)", u"a{,2}", u"{", u"a{x}",
                                u"}]", u"[]", u"[^]", u"[-a-]", u"[\\d-z]", u"\\xZ", u"\\u12", u"(?#c)a",
                                u"(?P=x)(?P<x>a)", u"a{0}", u"x{2147483646}", u"{1", u"x{1}{", u"{,1}", u"{1,x}"};
  for (const char16_t* pattern : patterns) {
    RegExpTestProgram compiled(pattern);
    EXPECT_EQ(compiled.result, 0) << RegExpTestEscape(pattern) << " error " << compiled.program->ErrorCode();
  }
}

TEST(RegExpCompile, NestingBeyondTheLimitIsASyntaxError) {
  // Capturing, non-capturing and both lookahead openers must all count towards the limit. The
  // accepted half always uses plain groups, so GroupCount() can confirm that exactly
  // REGEXP_MAX_NESTING of them were recorded.
  for (const char16_t* open : {u"(", u"(?:", u"(?=", u"(?!"}) {
    std::u16string deep, fine;
    for (int i = 0; i < REGEXP_MAX_NESTING + 1; ++i) deep += open;
    deep += u"a";
    for (int i = 0; i < REGEXP_MAX_NESTING + 1; ++i) deep += u")";
    RegExpTestProgram refused(deep);
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.program->ErrorCode(), REGEXP_NESTED_TOO_DEEP);
    for (int i = 0; i < REGEXP_MAX_NESTING; ++i) fine += u"(";
    fine += u"a";
    for (int i = 0; i < REGEXP_MAX_NESTING; ++i) fine += u")";
    RegExpTestProgram accepted(fine);
    EXPECT_EQ(accepted.result, 0);
    EXPECT_EQ(accepted.program->GroupCount(), REGEXP_MAX_NESTING);
  }
  // Long alternations and sequences are read in loops, not by descent.
  std::u16string wide = u"a";
  // Makes 100001 alternatives, which would far exceed the limit if an alternative counted as a
  // level.
  for (int i = 0; i < 100000; ++i) wide += u"|a";
  RegExpTestProgram alternatives(wide);
  EXPECT_EQ(alternatives.result, 0);
}

TEST(RegExpCompile, GroupsNamesAndModes) {
  // Groups number from zero by opening parenthesis: (a) is 0, b is 1, (z) is 2 and c is 3. The
  // (?:y) group and the lookahead itself take no number, but the group inside the lookahead does.
  RegExpTestProgram compiled(u"(?P=b)(a)(?P<b>x)(?:y)(?=(z))(?P<c>w)", "im");
  ASSERT_EQ(compiled.result, 0);
  const RegExpProgram& program = *compiled.program;
  EXPECT_EQ(program.GroupCount(), 4);
  EXPECT_EQ(program.CaseMode(), 1);
  EXPECT_EQ(program.Multiline(), 1);
  // Names in order of first appearance, a reference before its group first.
  ASSERT_EQ(program.NamedGroupCount(), 2);
  EXPECT_EQ(program.NamedGroupAt(0)->Name(), u"b");
  // The entry was made by (?P=b), before any group existed, and receives its number once the group
  // is read.
  EXPECT_EQ(program.NamedGroupAt(0)->group, 1);
  EXPECT_EQ(program.NamedGroupAt(1)->Name(), u"c");
  EXPECT_EQ(program.NamedGroupAt(1)->group, 3);
  // The stored name ends in a null character, so its raw pointer can be read without a length.
  EXPECT_EQ(program.NamedGroupAt(0)->name[1], u'\0');
  EXPECT_EQ(program.NamedGroupAt(2), nullptr);
  EXPECT_EQ(program.NamedGroupAt(-1), nullptr);

  RegExpTestProgram plain(u"a");
  EXPECT_EQ(plain.program->NamedGroupCount(), 0);
  EXPECT_EQ(plain.program->CaseMode(), 0);
}

TEST(RegExpCompile, NodeShapes) {
  // A run before a quantifier leaves its last character to it.
  RegExpTestProgram run(u"abc*");
  ASSERT_EQ(run.result, 0);
  const RegExpNode* root = run.program->Root();
  ASSERT_EQ(root->kind, REGEXP_SEQUENCE);
  EXPECT_EQ(root->left->kind, REGEXP_RUN);
  EXPECT_EQ(root->left->length, 2);
  ASSERT_EQ(root->right->kind, REGEXP_QUANTIFIER);
  EXPECT_EQ(root->right->left->kind, REGEXP_CHAR);
  EXPECT_EQ(root->right->maximum, REGEXP_NO_MAXIMUM);

  // Folded at compile time; a quantifier counts the groups around its body.
  RegExpTestProgram folded(u"(x)(a(b))*?", "i");
  ASSERT_EQ(folded.result, 0);
  const RegExpNode* quantifier = folded.program->Root()->right;
  ASSERT_EQ(quantifier->kind, REGEXP_QUANTIFIER);
  EXPECT_FALSE(quantifier->flag);
  EXPECT_EQ(quantifier->groups_before, 1);
  EXPECT_EQ(quantifier->groups_inside, 2);
  // Steps from the sequence to group (x) and then to its body.
  const RegExpNode* first = folded.program->Root()->left->left;
  ASSERT_EQ(first->kind, REGEXP_RUN_FOLDED);
  EXPECT_EQ(first->text[0], u'X');

  // A back-reference beyond the groups is read again as a character code.
  RegExpTestProgram late(u"(a)\\12");
  ASSERT_EQ(late.result, 0);
  const RegExpNode* second = late.program->Root()->right;
  ASSERT_EQ(second->kind, REGEXP_CHAR);
  EXPECT_EQ(second->character, 12);

  // Folding never takes a character of 128 or above below 128.
  EXPECT_EQ(RegExpFold(u'a'), u'A');
  // The Kelvin sign and, next, the long s have the ASCII case partners K and S, yet stay as they
  // are. Within the upper range folding still works, as é to É shows.
  EXPECT_EQ(RegExpFold(0x212A), 0x212A);
  EXPECT_EQ(RegExpFold(0x017F), 0x017F);
  EXPECT_EQ(RegExpFold(0x00E9), 0x00C9);
}

TEST(RegExpCompile, ReferenceCountFreesAtZero) {
  // Create hands over one reference, so the count is 2 after AddReference and two Release calls
  // are needed.
  RegExpProgram* program = RegExpProgram::Create();
  ASSERT_EQ(program->Compile(u"(a)|b", {0, 0, 0}), 0);
  program->AddReference();
  EXPECT_EQ(program->References(), 2);
  program->Release();
  EXPECT_EQ(program->References(), 1);
  // A failed recompile leaves no tree behind.
  EXPECT_EQ(program->Compile(u"(", {0, 0, 0}), -1);
  // Compiling into the same program gives up the earlier tree and its one group even on failure,
  // so a caller that must keep the old pattern needs a separate program.
  EXPECT_EQ(program->Root(), nullptr);
  EXPECT_EQ(program->GroupCount(), 0);
  program->Release();  // ASan reports a leak if this does not free
}

}  // namespace
