/*
 * Pins the answers LineBreakBetween gives for pairs of neighbouring characters, and the class
 * folding done by ResolveLineBreakClass. A pair case travels as a Case through Check, which first
 * proves that the sample characters have the classes the row claims and then asks for the answer
 * without and with spaces between them. In the rows 0 forbids a break, 1 allows one and 2 leaves
 * the decision to the caller.
 */
#include "core/base/unicode/line_break_rule.h"

#include <gtest/gtest.h>

#include "core/base/unicode/uni_line_break.h"

namespace {

// One character of each class the cases use.
struct Sample {
  uni_char c;
  int line_break_class;
};
constexpr Sample AL{u'a', LINE_BREAK_AL};
constexpr Sample NU{u'1', LINE_BREAK_NU};
constexpr Sample OP{u'(', LINE_BREAK_OP};
constexpr Sample CL{u')', LINE_BREAK_CL};
constexpr Sample QU{u'"', LINE_BREAK_QU};
constexpr Sample PR{u'$', LINE_BREAK_PR};
constexpr Sample PO{u'%', LINE_BREAK_PO};
constexpr Sample NS{u'\u3005', LINE_BREAK_NS};
constexpr Sample GL{u'\u00A0', LINE_BREAK_GL};
constexpr Sample WJ{u'\u2060', LINE_BREAK_WJ};
constexpr Sample ZW{u'\u200B', LINE_BREAK_ZW};
constexpr Sample BA{u'\u2010', LINE_BREAK_BA};
constexpr Sample B2{u'\u2014', LINE_BREAK_B2};
constexpr Sample ID{u'\u4E00', LINE_BREAK_ID};
constexpr Sample H2{u'\uAC00', LINE_BREAK_H2};
constexpr Sample JL{u'\u1100', LINE_BREAK_JL};
constexpr Sample JV{u'\u1160', LINE_BREAK_JV};
constexpr Sample SP{u' ', LINE_BREAK_SP};
constexpr Sample CM{u'\u0301', LINE_BREAK_CM};
constexpr Sample CR{u'\r', LINE_BREAK_CR};
constexpr Sample LF{u'\n', LINE_BREAK_LF};
constexpr Sample BK{u'\f', LINE_BREAK_BK};
constexpr Sample NL{u'\u0085', LINE_BREAK_NL};

// The pair is ordered: {AL, OP} expects 1 where {OP, AL} expects 0.
struct Case {
  Sample before;
  Sample after;
  int without_spaces;
  int with_spaces;
};

// A wrong class ends only this call, since a fatal assertion returns from the function it stands
// in; the loop goes on to the next row. Without that check a misclassified sample would look like
// a wrong table entry.
void Check(const Case& c) {
  ASSERT_EQ(UniLineBreakClass(c.before.c), c.before.line_break_class) << int(c.before.c);
  ASSERT_EQ(UniLineBreakClass(c.after.c), c.after.line_break_class) << int(c.after.c);
  EXPECT_EQ(LineBreakBetween(c.before.c, c.after.c, false), c.without_spaces)
      << int(c.before.c) << " " << int(c.after.c);
  EXPECT_EQ(LineBreakBetween(c.before.c, c.after.c, true), c.with_spaces)
      << int(c.before.c) << " " << int(c.after.c) << " with spaces";
}

// Entries of the pair table: ^ is 0 either way, % needs the spaces, _ is 1.
TEST(LineBreakBetweenTest, PairsReadTheTable) {
  const Case cases[] = {
      {OP, AL, 0, 0},  // ^
      {AL, OP, 1, 1},  // _
      {AL, NU, 0, 1},  // %
      {ZW, WJ, 1, 1}, {WJ, BA, 0, 1}, {CL, NS, 0, 0}, {CL, AL, 0, 1}, {B2, B2, 0, 0},
      {BA, B2, 1, 1}, {PR, ID, 0, 1}, {PO, ID, 1, 1}, {QU, OP, 0, 0}, {GL, OP, 0, 1},
      {ID, ID, 1, 1}, {H2, JV, 0, 1}, {H2, JL, 1, 1}, {JL, JL, 0, 1}, {JL, ID, 1, 1},
  };
  for (const Case& c : cases) Check(c);
}

TEST(LineBreakBetweenTest, EndsSpacesMarksAndLineEndsComeBeforeTheTable) {
  // The rows with 0, 0 have a line end on the right, which is not broken before even after spaces.
  // A line end on the left allows a break before the letter or bracket that follows. CR before LF
  // holds together only while nothing stands between them, hence 0, 1.
  const Case cases[] = {
      {AL, SP, 2, 2},
      {SP, AL, 2, 2},
      {AL, CM, 2, 2},
      {CM, OP, 2, 2},
      {CR, LF, 0, 1},
      {CR, AL, 1, 1},
      {LF, AL, 1, 1},
      {BK, OP, 1, 1},
      {NL, CL, 1, 1},
      {AL, LF, 0, 0},
      {OP, CR, 0, 0},
      {ID, BK, 0, 0},
      // A space after CR is still the caller's to decide.
      {CR, SP, 2, 2},
  };
  for (const Case& c : cases) Check(c);
  // Zero stands for a missing neighbour. Nothing before gives no break, even with spaces; nothing
  // after allows one, even behind an opening parenthesis that forbids a break before a letter.
  EXPECT_EQ(LineBreakBetween(0, u'a', true), LINE_BREAK_NONE);
  EXPECT_EQ(LineBreakBetween(u'(', 0, false), LINE_BREAK_ALLOWED);
}

TEST(LineBreakBetweenTest, ResolvedClassesReadAsTheirTargets) {
  EXPECT_EQ(ResolveLineBreakClass(LINE_BREAK_XX), LINE_BREAK_AL);
  EXPECT_EQ(ResolveLineBreakClass(LINE_BREAK_SG), LINE_BREAK_AL);
  EXPECT_EQ(ResolveLineBreakClass(LINE_BREAK_AI), LINE_BREAK_AL);
  EXPECT_EQ(ResolveLineBreakClass(LINE_BREAK_SA), LINE_BREAK_AL);
  EXPECT_EQ(ResolveLineBreakClass(LINE_BREAK_CB), LINE_BREAK_ID);
  // These four keep their own class instead of being folded into AL or ID.
  for (int kept : {LINE_BREAK_BK, LINE_BREAK_SP, LINE_BREAK_OP, LINE_BREAK_JT}) {
    EXPECT_EQ(ResolveLineBreakClass(kept), kept);
  }
  // Thai (SA) and an unassigned unit (XX) break as letters: a Thai letter
  // before an opening parenthesis breaks, one after a parenthesis does not.
  ASSERT_EQ(UniLineBreakClass(u'\u0E01'), LINE_BREAK_SA);
  EXPECT_EQ(LineBreakBetween(u'\u0E01', u'(', false), LINE_BREAK_ALLOWED);
  EXPECT_EQ(LineBreakBetween(u'(', u'\u0E01', true), LINE_BREAK_NONE);
  // An ambiguous letter (AI) against a digit: % as AL.
  ASSERT_EQ(UniLineBreakClass(u'\u00A7'), LINE_BREAK_AI);
  EXPECT_EQ(LineBreakBetween(u'\u00A7', u'1', false), LINE_BREAK_NONE);
  EXPECT_EQ(LineBreakBetween(u'\u00A7', u'1', true), LINE_BREAK_ALLOWED);
}

}  // namespace
