/*
 * Checks the value object built from a style attribute's text: what it keeps, how it writes itself
 * back, and how it copies and reparses. Text goes in through CssMakeStyleAttrValue together with a
 * base URL and the document state, whose quirks or standards mode decides which declarations
 * count. The fixture holds the latest value in held_ and compares the memory budget with its level
 * after start-up, so a test has to drop its value before TearDown. The last test repeats creation,
 * cloning and reparsing under failing allocations and looks for leftovers.
 */
#include "core/style/declarations/style_attr_value.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/console/console_module.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"

namespace {

class StyleAttrValueTest : public CoreFixture {
 protected:
  // Both modules go in before InitCore. The budget is read last, so that what start-up itself
  // counted is not charged to the test.
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    start_ = Used();
  }
  void TearDown() override {
    // Fixture members are destroyed only after TearDown, so a value still in held_ would show up
    // here as a leak. That is why the tests end with held_.reset().
    EXPECT_EQ(Used(), start_) << "counted memory left over";
    CoreFixture::TearDown();
  }
  static int32_t Used() { return g_core.MemoryBudget()->Used(); }

  // The style attribute's value object, or null when the text gave none.
  StyleAttrValue* Make(std::u16string_view text, bool strict = false) {
    // The mode stays set on state_ after the call, and a later Reparse in the same test sees it.
    state_.SetStandardsMode(strict);
    Own<AttrValueObject> made;
    // Text that gives no declaration is still STATUS_OK; only the null object tells the caller.
    EXPECT_EQ(CssMakeStyleAttrValue(text, base_, &state_, &made), STATUS_OK);
    // This frees the value of an earlier Make, so a pointer from that call must not be used any
    // more.
    held_ = std::move(made);
    if (held_) { EXPECT_TRUE(held_->IsType(ATTR_VALUE_TYPE_STYLE)); }
    return static_cast<StyleAttrValue*>(held_.get());
  }

  static std::u16string Text(const AttrValueObject* value) {
    TextBuffer buffer;
    EXPECT_EQ(value->AppendText(&buffer), STATUS_OK);
    return buffer.CStr();
  }

  static std::u16string Serialized(const StyleAttrValue* value) {
    TextBuffer buffer;
    value->Declarations()->Serialize(&buffer);
    return buffer.CStr();
  }

  ConsoleModule console_;
  UrlModule urls_;
  UrlHandle base_;
  MarkupDocState state_;
  Own<AttrValueObject> held_;
  int32_t start_ = 0;
};

TEST_F(StyleAttrValueTest, KeepsTheSourceTextAndTheDeclarations) {
  StyleAttrValue* value = Make(u"color: red;  width: 10 ; WIDTH: 12px");
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(value->IsType(ATTR_VALUE_TYPE_BASE));
  EXPECT_FALSE(value->IsType(3));
  EXPECT_EQ(Text(value), u"color: red;  width: 10 ; WIDTH: 12px");
  // Quirks mode: the unitless width counts, and the later width wins.
  EXPECT_EQ(Serialized(value), u"color: red; width: 12px");
  // With the source gone, AppendText has to write from the declarations, so the lost duplicate,
  // the extra spaces and the upper case disappear from the text.
  value->DropSourceText();
  EXPECT_EQ(Text(value), u"color: red; width: 12px");
  held_.reset();
}

TEST_F(StyleAttrValueTest, TextWithoutDeclarationsStaysText) {
  EXPECT_EQ(Make(u""), nullptr);
  // The first property name is unknown and the second value is no width. Both are dropped, which
  // leaves an empty result and so no object.
  EXPECT_EQ(Make(u"colour: red; width: x"), nullptr);
  EXPECT_EQ(Make(u"width: 10", true), nullptr);  // no unitless length outside quirks mode
  EXPECT_NE(Make(u"width: 10"), nullptr);
  held_.reset();
}

TEST_F(StyleAttrValueTest, ReparseReplacesTheListOnlyWhenTheTextParses) {
  StyleAttrValue* value = Make(u"width: 10");
  ASSERT_NE(value, nullptr);
  StyleDeclList* first = value->Declarations();
  // Outside quirks mode the same text gives no declaration.
  state_.SetStandardsMode(true);
  EXPECT_EQ(value->Reparse(&state_, base_), STATUS_OK);
  // The old list may be gone by now, so first is only compared and never read.
  EXPECT_NE(value->Declarations(), first);
  // Unlike creation, a reparse that finds no declaration still succeeds and leaves an empty list
  // in place.
  EXPECT_EQ(Serialized(value), u"");
  state_.SetStandardsMode(false);
  EXPECT_EQ(value->Reparse(&state_, base_), STATUS_OK);
  EXPECT_EQ(Serialized(value), u"width: 10px");
  held_.reset();

  // A syntax error is a failure that keeps the old list.
  Own<StyleAttrValue> broken;
  // Create stores the text without parsing it: the broken text is accepted and the list passed in
  // is null. The length 14 covers the text up to and including the last brace.
  ASSERT_EQ(StyleAttrValue::Create(u"color: red; }{", 14, nullptr, &broken), STATUS_OK);
  EXPECT_EQ(broken->Reparse(&state_, base_), STATUS_ERROR);
  EXPECT_EQ(broken->Declarations(), nullptr);
  // Without a source text there is nothing to parse.
  Own<StyleAttrValue> textless;
  ASSERT_EQ(StyleAttrValue::Create(nullptr, 0, nullptr, &textless), STATUS_OK);
  EXPECT_EQ(textless->Reparse(&state_, base_), STATUS_OK);
  EXPECT_EQ(Text(textless.get()), u"");
}

TEST_F(StyleAttrValueTest, ACloneOwnsCopiesOfTheListAndTheText) {
  StyleAttrValue* value = Make(u"margin: 1px 2px; content: 'a' attr(x)");
  ASSERT_NE(value, nullptr);
  Own<AttrValueObject> copy;
  // Copy hands out the base type; the cast below relies on the copy being a style value like its
  // source.
  ASSERT_EQ(value->Copy(&copy), STATUS_OK);
  const StyleAttrValue* clone = static_cast<const StyleAttrValue*>(copy.get());
  EXPECT_NE(clone->Declarations(), value->Declarations());
  EXPECT_NE(clone->SourceText(), value->SourceText());
  EXPECT_EQ(Text(clone), Text(value));
  EXPECT_EQ(Serialized(clone), Serialized(value));
  held_.reset();
  // The original is freed by now, so shared memory would show here. Two margin values expand as
  // 1px for top and bottom and 2px for right and left, and the single quotes come back as double
  // ones.
  EXPECT_EQ(Serialized(clone), u"margin-top: 1px; margin-right: 2px; margin-bottom: 1px; margin-left: 2px; "
                               u"content: \"a\" attr(x)");
}

TEST_F(StyleAttrValueTest, RunningOutOfMemoryLeavesNothingBehind) {
  const std::u16string text = u"color: #abc; font: bold 12px/1.5 serif; background: url(a.png) no-repeat; "
                              u"content: counter(c) 'x'; border: 1px solid";
  // The body runs repeatedly, so it must end with the budget where it began, whether the value was
  // made or not.
  SweepAllocationFailures([&] {
    Own<AttrValueObject> made;
    const Status status = CssMakeStyleAttrValue(text, base_, &state_, &made);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
    if (status == STATUS_NO_MEMORY) { EXPECT_EQ(made, nullptr); }
    made.reset();
    EXPECT_EQ(Used(), start_);
  });

  StyleAttrValue* value = Make(text);
  ASSERT_NE(value, nullptr);
  const std::u16string serialized = Serialized(value);
  // The value stays alive through the next two sweeps, so their baseline includes it and differs
  // from start_.
  const int32_t held = Used();
  SweepAllocationFailures([&] {
    Own<StyleAttrValue> clone;
    const Status status = value->Clone(&clone);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // Null and STATUS_NO_MEMORY must come together: no half-made clone on failure, no missing one
    // on success.
    EXPECT_EQ(clone == nullptr, status == STATUS_NO_MEMORY);
    clone.reset();
    EXPECT_EQ(Used(), held);
  });
  const int32_t count = value->Declarations()->Count();
  SweepAllocationFailures([&] {
    StyleDeclList* before = value->Declarations();
    const Status status = value->Reparse(&state_, base_);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
    // A failed reparse must not have touched the list, so the very same object is expected.
    if (status == STATUS_NO_MEMORY) { EXPECT_EQ(value->Declarations(), before); }
    EXPECT_EQ(value->Declarations()->Count(), count);
    // This holds after success too: the new list replaces an equal one, and the old one must have
    // been released.
    EXPECT_EQ(Used(), held);
  });
  EXPECT_EQ(Serialized(value), serialized);
  held_.reset();
}

}  // namespace
