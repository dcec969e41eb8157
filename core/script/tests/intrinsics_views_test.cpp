/*
 * Checks the string intrinsics on texts that do not own a plain run of characters: views into
 * longer texts, joins, and joins whose shared buffer has grown past their end. The fixture holds
 * the engine globals and one root slot, and turns results into narrow strings for comparison. The
 * same checks run over each form of one text, so an intrinsic that trusted the buffer's length
 * over the string's own would fail for some forms only.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/script/interpreter/script_intrinsics.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_heap.h"
#include "core/script/script_string.h"

namespace {

class IntrinsicsViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_.Init().IsOk());
    // A cell stored in root_ survives a collection. Strings held only in local variables have no
    // such protection here.
    g_.heap.AddRootSlot(&root_);
  }
  StringCell* Text(const char* text) { return MakeString8(g_, text); }
  static EngineValue Of(StringCell* string) { return EngineValue::Reference(TAG_STRING, string); }
  static EngineValue Num(double n) { return EngineValue::Number(n); }
  // Narrows each 16-bit unit to a char, which suits the ASCII texts used here.
  static std::string Narrow(const EngineValue& value) {
    EXPECT_TRUE(value.IsString());
    std::u16string_view text = StringText(static_cast<StringCell*>(value.AsCell()));
    return std::string(text.begin(), text.end());
  }

  ScriptEngineGlobals g_;
  ScriptCell* root_ = nullptr;
};

// Each intrinsic reads "hello world" whether it stands alone, as a view
// into a longer text, as a join, or as a join whose buffer another join has
// since grown in place past its end.
TEST_F(IntrinsicsViewsTest, StringPiecesReadViewsAndJoinsAsTheirOwnText) {
  StringCell* joined = MakeJoinedString(g_, Text("hello"), Text(" world"));
  StringCell* grown = MakeJoinedString(g_, Text("hello wo"), Text("rld"));
  // The result is dropped, as only the effect on the shared buffer matters: 11 characters become
  // 13, while the text of grown still ends after 11.
  MakeJoinedString(g_, grown, Text("!!"));
  ASSERT_EQ(grown->buffer->length, 13u);  // shared, and longer than the text
  struct Form {
    const char* name;
    StringCell* string;
  };
  const Form forms[] = {
      {"plain", Text("hello world")},
      {"view", MakeSubstring(g_, Text("<<hello world>>"), 2, 11)},
      {"joined", joined},
      {"grown past", grown},
      {"view of a join", MakeSubstring(g_, MakeJoinedString(g_, Text("xhello"), Text(" worldx")), 1, 11)},
  };
  const double NaN = std::nan("");
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    EngineValue s = Of(form.string);
    ASSERT_EQ(Narrow(s), "hello world");
    EXPECT_EQ(Narrow(IntrinsicSubstring(g_, s, Num(3), Num(8))), "lo wo");
    // The start is cut to the length, 11, and as it then lies after the end the two are swapped,
    // giving positions 6 to 11.
    EXPECT_EQ(Narrow(IntrinsicSubstring(g_, s, Num(99), Num(6))), "world");
    EXPECT_EQ(Narrow(IntrinsicSubstring(g_, s, Num(-1), Num(INFINITY))), "");
    EXPECT_EQ(Narrow(IntrinsicSubstring(g_, s, Num(4), Num(4))), "");
    EXPECT_EQ(Narrow(IntrinsicSubstring(g_, IntrinsicSubstring(g_, s, Num(2), Num(11)), Num(1), Num(4))), "lo ");
    EXPECT_EQ(Narrow(IntrinsicCharAt(g_, s, Num(10))), "d");
    EXPECT_EQ(Narrow(IntrinsicCharAt(g_, s, Num(11))), "");
    EXPECT_EQ(IntrinsicCharCodeAt(g_, s, Num(4)).AsNumber(), 'o');
    EXPECT_TRUE(std::isnan(IntrinsicCharCodeAt(g_, s, Num(11)).AsNumber()));
    EXPECT_EQ(IntrinsicIndexOf(g_, s, Of(Text("o")), Num(5), false).AsInt32(), 7);
    // The grown form has this very text in its buffer, just across its end, so a search that went
    // by the buffer would find it at 10.
    EXPECT_EQ(IntrinsicIndexOf(g_, s, Of(Text("d!")), Num(0), false).AsInt32(), -1);
    EXPECT_EQ(IntrinsicIndexOf(g_, s, Of(Text("o")), Num(NaN), true).AsInt32(), 7);
    EXPECT_EQ(IntrinsicIndexOf(g_, s, Of(Text("h")), Num(NaN), true).AsInt32(), 0);
    // Compares up to six characters from position 6 with world!, but s has only five left. In the
    // grown form a ! follows in the buffer, and reading it would wrongly give 0.
    EngineValue against[] = {s, Num(6), Of(Text("world!")), Num(0), Num(6)};
    EXPECT_EQ(IntrinsicCompareSubstrings(g_, against).AsInt32(), -1);  // its text ends first
    against[4] = Num(5);
    EXPECT_EQ(IntrinsicCompareSubstrings(g_, against).AsInt32(), 0);
    EXPECT_EQ(Narrow(IntrinsicChangeCase(g_, s, true)), "HELLO WORLD");
    // The added text starts at 11 and ends at 17, and parsing stops at the x, so 1.5e1 gives 15.
    // Joining onto the grown form must not bring in the two characters already behind its end.
    EXPECT_EQ(IntrinsicParseFloat(g_, IntrinsicSubstring(g_, Of(MakeJoinedString(g_, form.string, Text("1.5e1x"))),
                                                         Num(11), Num(17)))
                  .AsNumber(),
              15);
  }
}

// A piece shares its source's characters: it reads the same after the
// source's buffer grows in place and after collections that keep only it.
TEST_F(IntrinsicsViewsTest, APieceOutlivesItsSourceAndItsBuffersGrowth) {
  StringCell* source = MakeJoinedString(g_, Text("left right"), Text("x"));
  EngineValue piece = IntrinsicSubstring(g_, Of(source), Num(5), Num(10));
  root_ = piece.AsCell();
  // Adds five characters to a buffer of 11, hence 16. The piece covers positions 5 to 10 of it and
  // must not notice.
  MakeJoinedString(g_, source, Text(" more"));
  ASSERT_EQ(source->buffer->length, 16u);
  g_.heap.Collect(false);
  g_.heap.Collect(false);
  // From here on only the piece is read, since the source was not rooted during the collections.
  EXPECT_EQ(Narrow(piece), "right");
  EXPECT_EQ(Narrow(IntrinsicSubstring(g_, piece, Num(1), Num(3))), "ig");
  EXPECT_EQ(Narrow(IntrinsicChangeCase(g_, piece, true)), "RIGHT");
}

}  // namespace
