// What the computed style tests share: a core with the cascade pools module,
// a document state whose root defaults the tests set, an SVG presentation
// double that counts its live objects, and value arrays the tests build.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/memory/own.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/computed/style_root_defaults.h"
#include "core/style/computed/style_value_list.h"
#include "core/style/computed/svg_presentation.h"

// A document state for tests: its root defaults are what the test put in.
struct TestDocState {
  StyleRootDefaults defaults;
  const MarkupDocState* State() const { return reinterpret_cast<const MarkupDocState*>(this); }
};

inline bool ReadTestDocState(const MarkupDocState* state, StyleRootDefaults* out) {
  *out = reinterpret_cast<const TestDocState*>(state)->defaults;
  return true;
}

class TestSvgPresentation : public SvgPresentation {
 public:
  static TestSvgPresentation* Create() { return MakeOwn<TestSvgPresentation>().release(); }
  void ResetToDefaults() noexcept override {
    fill = 0;
    font_size = 0;
  }
  void CopyValuesFrom(const SvgPresentation& other) noexcept override {
    const auto& from = static_cast<const TestSvgPresentation&>(other);
    fill = from.fill;
    font_size = from.font_size;
  }
  void SetFontSize(int32_t px) noexcept override { font_size = px; }
  SvgPresentation* Clone() const noexcept override {
    TestSvgPresentation* copy = MakeOwn<TestSvgPresentation>().release();
    if (copy) copy->CopyValuesFrom(*this);
    return copy;
  }
  void Release() noexcept override { Own<TestSvgPresentation>(this).reset(); }

  TestSvgPresentation() noexcept { ++live; }
  ~TestSvgPresentation() { --live; }

  int32_t fill = 0;
  int32_t font_size = 0;
  static inline int32_t live = 0;
};

// A declaration's value array for tests: the StyleDecl pointer handed to the
// style code is the address of one of these.
struct TestValueList {
  std::vector<StyleValueEntry> entries;
  const StyleDecl* Decl() const { return reinterpret_cast<const StyleDecl*>(this); }

  static void Install() {
    StyleValueListReader reader;
    reader.count = [](const StyleDecl* decl) {
      return int32_t(reinterpret_cast<const TestValueList*>(decl)->entries.size());
    };
    reader.entry = [](const StyleDecl* decl, int32_t index) {
      return reinterpret_cast<const TestValueList*>(decl)->entries[size_t(index)];
    };
    SetStyleValueListReader(reader);
  }
  static void Uninstall() { SetStyleValueListReader(StyleValueListReader()); }
};

inline StyleValueEntry Length(float number, uint16_t unit) {
  StyleValueEntry entry;
  entry.type = unit;
  entry.number = number;
  return entry;
}
inline StyleValueEntry Color(uint32_t color) {
  StyleValueEntry entry;
  entry.type = STYLE_VALUE_COLOR;
  entry.color = color;
  return entry;
}
inline StyleValueEntry Comma() {
  StyleValueEntry entry;
  entry.type = STYLE_VALUE_COMMA;
  return entry;
}

// A core with the markup module, the cascade pools and the style item pool;
// every test must leave the document memory count and the item pool where
// it found them.
class ComputedCoreTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(CascadePoolsModule::SLOT, &pools_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(StyleItemPoolModule::SLOT, &item_pool_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    ASSERT_NE(DocMemoryBudget::Current(), nullptr);
    budget_at_start_ = DocMemoryBudget::Current()->Used();
    ASSERT_NE(Pool(), nullptr);
    records_at_start_ = Pool()->RecordCount();
    SetStyleRootDefaultsReader(&ReadTestDocState);
    TestValueList::Install();
    svg_live_at_start_ = TestSvgPresentation::live;
  }
  void TearDown() override {
    EXPECT_EQ(DocMemoryBudget::Current()->Used(), budget_at_start_);
    if (Pool()) {
      EXPECT_EQ(Pool()->RecordCount(), records_at_start_);
    }
    EXPECT_EQ(TestSvgPresentation::live, svg_live_at_start_);
    SetStyleRootDefaultsReader(nullptr);
    TestValueList::Uninstall();
    CoreFixture::TearDown();
  }

  StyleItemPool* Pool() const { return item_pool_.Pool(); }
  int32_t Used() const { return DocMemoryBudget::Current()->Used() - budget_at_start_; }

  MarkupModule markup_;
  CascadePoolsModule pools_;
  StyleItemPoolModule item_pool_;
  int32_t budget_at_start_ = 0;
  int32_t records_at_start_ = 0;
  int32_t svg_live_at_start_ = 0;
};
