// Sheet declarations under failed allocations: one declaration of every
// property as sheet text, parsed as a new sheet and inserted as a rule into
// a sheet that has one already.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_parse.h"
#include "core/style/sheets/style_sheet.h"
#include "core/style/tests/values/round_trip_support.h"
#include "core/style/tests/values/sample_values.h"
#include "core/style/values/css_value_tables.h"
#include "core/url/service/url_module.h"

namespace {

// What a rule's declarations are, kept without allocating: the sweep's
// failure would meet the test's own strings too.
struct DeclShape {
  int32_t property;
  int32_t kind;
};
constexpr int32_t MAX_SHAPES = 24;

int32_t Shapes(const CssRule* rule, DeclShape* out) {
  if (!rule || rule->GetKind() != CSS_RULE_STYLE) return -1;
  int32_t count = 0;
  const StyleDeclList* list = static_cast<const CssStyleRule*>(rule)->Declarations();
  for (const StyleDecl* d = list ? list->FirstDecl() : nullptr; d; d = d->NextDecl()) {
    if (count < MAX_SHAPES) out[count] = {d->PropertyId(), d->GetKind()};
    ++count;
  }
  return count;
}

bool SameShapes(const CssRule* rule, const DeclShape* expected, int32_t count) {
  DeclShape got[MAX_SHAPES];
  if (Shapes(rule, got) != count) return false;
  for (int32_t i = 0; i < count && i < MAX_SHAPES; ++i) {
    if (got[i].property != expected[i].property || got[i].kind != expected[i].kind) return false;
  }
  return true;
}

class SheetDeclarationSweep : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(StyleModule::SLOT, &style_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    faces_.Install();
    ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&base_, "http://example.com/css/"),
              STATUS_OK);
  }
  void TearDown() override {
    base_ = UrlHandle();
    CoreFixture::TearDown();
  }

  FontFaceRegistryDouble faces_;
  MarkupModule markup_;
  UrlModule urls_;
  StyleModule style_;
  UrlHandle base_;
};

// Each allocation failing in turn: out of memory is reported, the rule that
// held the declaration is not in the sheet (so neither is the declaration),
// the sheet's other rule keeps its one declaration, and the counted memory
// is back to where it was once the sheet is gone. Every other run makes the
// whole rule.
TEST_F(SheetDeclarationSweep, FailedAllocationsLeaveNoDeclarationBehind) {
  DocMemoryBudget* budget = g_core.MemoryBudget();
  ASSERT_NE(budget, nullptr);
  const std::u16string first = u"p { display: block }";
  uint64_t failures = 0;
  int32_t made = 0;
  for (int32_t property = 1; property < CSS_PROPERTY_COUNT; ++property) {
    const std::u16string rule = u"q { " + CssSampleDeclaration(property) + u" }";
    DeclShape expected[MAX_SHAPES];
    int32_t count = 0;
    {
      StyleSheet sheet(nullptr, false);
      const CssTextPiece whole{rule.data(), static_cast<int32_t>(rule.size())};
      ASSERT_EQ(CssParseStyleSheet(&sheet, base_, nullptr, &whole, 1), STATUS_OK);
      count = Shapes(sheet.FirstRule(), expected);
      ASSERT_GE(count, 0) << property;
      ASSERT_LE(count, MAX_SHAPES) << property;
      made += count > 0;
    }
    failures += SweepAllocationFailures([&] {
      const int32_t before = budget->Used();
      {
        StyleSheet sheet(nullptr, false);
        const CssTextPiece whole{rule.data(), static_cast<int32_t>(rule.size())};
        const Status parsed = CssParseStyleSheet(&sheet, base_, nullptr, &whole, 1);
        if (parsed == STATUS_NO_MEMORY) {
          EXPECT_EQ(sheet.RuleCount(), 0) << property;
        } else {
          EXPECT_EQ(parsed, STATUS_OK) << property;
          EXPECT_EQ(sheet.RuleCount(), 1) << property;
          EXPECT_TRUE(SameShapes(sheet.FirstRule(), expected, count)) << property;
        }
      }
      {
        StyleSheet sheet(nullptr, false);
        const CssTextPiece one{first.data(), static_cast<int32_t>(first.size())};
        if (CssParseStyleSheet(&sheet, base_, nullptr, &one, 1) != STATUS_OK) {
          EXPECT_EQ(sheet.RuleCount(), 0) << property;
        } else {
          const Status inserted =
              CssParseText(&sheet, base_, nullptr, nullptr, nullptr, false, CSS_START_RULE,
                           rule.data(), static_cast<int32_t>(rule.size()));
          if (inserted == STATUS_NO_MEMORY) {
            EXPECT_EQ(sheet.RuleCount(), 1) << property;
          } else {
            EXPECT_EQ(inserted, STATUS_OK) << property;
            EXPECT_EQ(sheet.RuleCount(), 2) << property;
            EXPECT_TRUE(SameShapes(sheet.RuleAt(1), expected, count)) << property;
          }
          DeclShape kept[MAX_SHAPES];
          EXPECT_EQ(Shapes(sheet.FirstRule(), kept), 1) << property;
          EXPECT_EQ(kept[0].property, CSS_PROPERTY_DISPLAY) << property;
        }
      }
      EXPECT_EQ(budget->Used(), before) << property;
    });
  }
  // Most samples are values their property takes, so most rules hold
  // declarations that the failures cut short.
  EXPECT_GT(made, CSS_PROPERTY_COUNT * 4 / 5);
  EXPECT_GT(failures, 2000u);
}

}  // namespace
