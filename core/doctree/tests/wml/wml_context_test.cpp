// WML variables and their substitution: the reference forms, the three
// conversions and the caller's default, escaping by the document's bytes,
// a dollar sign at a chunk's end, pending variables first, and the bounds
// of the output.
#include "core/doctree/wml/wml_context.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"

namespace {

std::string Ascii(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

class WmlContextTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
  }
  std::u16string Substitute(const std::u16string& text, bool escape = false,
                            WmlCharsetEncoder* encoder = nullptr) {
    const uni_char* out = nullptr;
    const int32_t length = context.SubstituteVariables(
        text.data(), static_cast<int32_t>(text.size()), escape, encoder, &out);
    return std::u16string(out, static_cast<size_t>(length));
  }
  WmlContext context;
};

// Latin-1 bytes, as a page in ISO-8859-1 gives them.
class Latin1 : public WmlCharsetEncoder {
 public:
  Status Encode(std::u16string_view text, ByteString* out) override {
    for (uni_char c : text) RETURN_IF_ERROR(out->AppendChar(static_cast<char>(c < 256 ? c : '?')));
    return STATUS_OK;
  }
};

TEST_F(WmlContextTest, ReferencesAreReplacedByTheirConversion) {
  ASSERT_NE(context.SetVariable(u"a", u"x y"), nullptr);
  ASSERT_NE(context.SetVariable(u"_b9", u"b%41%2"), nullptr);
  ASSERT_NE(context.SetVariable(u"\u00e9t\u00e9", u"\u00e9*~'"), nullptr);
  struct Row {
    const char16_t* text;
    bool escape;
    const char16_t* out;
  };
  const Row rows[] = {
      {u"$$", false, u"$"},
      {u"$$a", false, u"$a"},
      {u"[$a]", false, u"[x y]"},
      {u"[$a]", true, u"[x%20y]"},
      {u"$(a)", false, u"x y"},
      {u"$(a:e)", false, u"x%20y"},
      {u"$(a:ESC)", false, u"x%20y"},
      {u"$(a:noesc)", true, u"x y"},
      {u"$(a:n)", true, u"x y"},
      {u"$(a:escaped)", true, u"x y"},
      {u"$(a:)", true, u"x%20y"},
      {u"$(_b9:u)", true, u"bA%2"},
      {u"$(_b9:unesc)", false, u"bA%2"},
      {u"$(a", false, u"x y"},
      {u"$(a:e", false, u"x%20y"},
      {u"$unset.", false, u"."},
      {u"$(unset)!", false, u"!"},
      {u"$1", false, u"1"},
      {u"$(1)", false, u"1)"},
      {u"$ a", false, u" a"},
      {u"$a9b", false, u""},
      {u"$\u00e9t\u00e9", true, u"%C3%A9*~'"},
      {u"$(\u00e9t\u00e9:e)", false, u"%C3%A9*~'"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Substitute(row.text, row.escape), row.out) << Ascii(row.text);
  Latin1 latin1;
  EXPECT_EQ(Substitute(u"$(\u00e9t\u00e9:e)", false, &latin1), u"%E9*~'");
}

TEST_F(WmlContextTest, ADollarSignEndingAChunkGoesOnInTheNext) {
  ASSERT_NE(context.SetVariable(u"v", u"1"), nullptr);
  EXPECT_EQ(Substitute(u"a$"), u"a");
  EXPECT_EQ(Substitute(u"$b"), u"$b");
  EXPECT_EQ(Substitute(u"c$"), u"c");
  EXPECT_EQ(Substitute(u"v."), u"1.");
  // An empty chunk keeps the dollar sign waiting.
  EXPECT_EQ(Substitute(u"$"), u"");
  EXPECT_EQ(Substitute(u""), u"");
  EXPECT_EQ(Substitute(u"v"), u"1");
  EXPECT_EQ(Substitute(u"x"), u"x");
}

TEST_F(WmlContextTest, VariablesAreSetOnceByNameAndPendingOnesComeFirst) {
  EXPECT_EQ(context.GetVariable(u"n"), nullptr);
  EXPECT_EQ(context.SetVariable(nullptr, u"v"), nullptr);
  WmlVariable* first = context.SetVariable(u"n", u"1");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(context.CurrentState()->VariablesChanged());
  EXPECT_EQ(context.SetVariable(u"n", u"2"), first);
  EXPECT_EQ(context.SetVariable(u"N", u"3") == first, false);
  EXPECT_EQ(std::u16string(context.GetVariable(u"n")), u"2");
  EXPECT_EQ(context.CurrentState()->Variables()->Count(), 2);
  Own<WmlVariable> pending;
  ASSERT_EQ(WmlVariable::Make(&pending, u"n", u"next"), STATUS_OK);
  pending.release()->AppendTo(context.CurrentState()->PendingVariables());
  EXPECT_EQ(std::u16string(context.GetVariable(u"n")), u"next");
  EXPECT_EQ(Substitute(u"$n"), u"next");
}

TEST_F(WmlContextTest, TheOutputStopsGrowingAtItsBound) {
  std::u16string big(100000, u'x');
  ASSERT_NE(context.SetVariable(u"big", big), nullptr);
  std::u16string text;
  for (int i = 0; i < 20; ++i) text += u"$big";
  const std::u16string out = Substitute(text);
  EXPECT_EQ(out.size(), static_cast<size_t>(WmlContext::MAX_OUTPUT));
  // Escaping triples each byte, within the same bound.
  ASSERT_NE(context.SetVariable(u"big", std::u16string(400000, u' ')), nullptr);
  EXPECT_LE(Substitute(u"$(big:e)").size(), static_cast<size_t>(WmlContext::MAX_OUTPUT));
}

TEST_F(WmlContextTest, OutOfMemoryKeepsWhatWasWritten) {
  ASSERT_NE(context.SetVariable(u"a", u"value"), nullptr);
  const std::u16string text = u"start $(a:e) $a end";
  const std::u16string whole = Substitute(text);
  SweepAllocationFailures([&] {
    WmlContext fresh;
    const uni_char* out = nullptr;
    if (!fresh.SetVariable(u"a", u"value")) return;
    const int32_t length = fresh.SubstituteVariables(text.data(), static_cast<int32_t>(text.size()),
                                                     false, nullptr, &out);
    ASSERT_NE(out, nullptr);
    const std::u16string_view written(out, static_cast<size_t>(length));
    EXPECT_TRUE(std::u16string_view(whole).substr(0, written.size()) == written);
  });
}

}  // namespace
