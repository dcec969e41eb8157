// What the item compiler's tests and benchmark share: a host double that
// hands the compiler the declarations of a list as the element's winners
// and records what the compiler tells it, and a core with the modules the
// compiler uses.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/strings/uni_string.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/style_item_pool.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/url/model/url_authority.h"
#include "core/url/service/url_module.h"

class ListWinnersHost : public StyleCompilerHost {
 public:
  // The declarations of the list win in list order (a later one replaces
  // an earlier one of its property).
  const StyleDeclList* list = nullptr;
  int32_t shrink_to_fit = -1;
  bool table_object = false;
  bool has_default_font = false;
  StyleSystemFont default_font;
  uint32_t dependencies = 0;

  int32_t collect_calls = 0;
  uint32_t last_pseudo = 0;
  uint32_t scrollbar[STYLE_SCROLLBAR_PART_COUNT] = {};
  uint32_t scrollbar_given = 0;
  int32_t empty_ok = -1;
  std::u16string format;
  bool refuse_format = false;
  int32_t wml_requests = 0;
  std::u16string current_link;
  int32_t link_source = -1;
  int32_t shown = 0, removed = 0;

  void CollectMatchedDeclarations(MarkupDocState*, MarkupNode*, StyleWinnerRecord* winners, int32_t,
                                  uint32_t pseudo, uint32_t* deps) override {
    ++collect_calls;
    last_pseudo = pseudo;
    *deps |= dependencies;
    if (!list) return;
    // Later declarations outweigh earlier ones.
    uint16_t weight = 0;
    for (StyleDecl* decl = list->FirstDecl(); decl; decl = decl->NextDecl()) {
      winners->Offer(decl, ++weight, false);
    }
  }
  int32_t ContainerShrinkToFit(const MarkupNode*) override { return shrink_to_fit; }
  bool IsTableObjectBox(const MarkupNode*) override { return table_object; }
  void ShowSubtree(MarkupNode*) override { ++shown; }
  void WillBeRemoved(MarkupNode*) override { ++removed; }
  bool GetDefaultFont(int32_t, StyleSystemFont* font) override {
    if (!has_default_font) return false;
    *font = default_font;
    return true;
  }
  int32_t GetFontNumberByName(const uni_char* name) override {
    return std::u16string(name) == u"serif" ? 1 : std::u16string(name) == u"monospace" ? 4 : 60;
  }
  int32_t GetFontNumber(const uni_char* name) override {
    return std::u16string(name) == u"Tahoma" ? 7 : -1;
  }
  bool IsFaceAvailable(int32_t face) override { return face >= 0 && face < 60; }
  void SetScrollbarColor(MarkupDocState*, int32_t part, uint32_t color) override {
    scrollbar[part] = color;
    scrollbar_given |= 1u << part;
  }
  void SetWmlEmptyOk(MarkupNode*, bool on) override { empty_ok = on ? 1 : 0; }
  bool SetWmlFormat(MarkupNode*, uni_char* owned) override {
    if (refuse_format) {
      CoreFree(owned);
      return false;
    }
    format = owned;
    CoreFree(owned);
    return true;
  }
  void EnsureWmlInputState(MarkupDocState*) override { ++wml_requests; }
  void SetCurrentLink(MarkupDocState*, const UrlHandle& url) override {
    UniString name;
    current_link.clear();
    if (url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name).IsOk() && name.CStr())
      current_link = name.CStr();
  }
  void ApplyLinkSource(MarkupDocState*, MarkupNode*, bool next) override {
    link_source = next ? 1 : 0;
  }
};

// A core with the markup module, the cascade pools, the style item pool and
// the URL module; every test leaves the document memory count and the item
// pool where it found them.
class StyleCompilerCoreTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(CascadePoolsModule::SLOT, &pools_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(StyleItemPoolModule::SLOT, &item_pool_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    budget_at_start_ = DocMemoryBudget::Current()->Used();
    records_at_start_ = Pool()->RecordCount();
    SetStyleCompilerHost(&host_);
  }
  void TearDown() override {
    SetStyleCompilerHost(nullptr);
    EXPECT_EQ(Pool()->RecordCount(), records_at_start_);
    EXPECT_EQ(DocMemoryBudget::Current()->Used(), budget_at_start_);
    CoreFixture::TearDown();
  }
  StyleItemPool* Pool() const { return item_pool_.Pool(); }

  UrlModule urls_;
  MarkupModule markup_;
  CascadePoolsModule pools_;
  StyleItemPoolModule item_pool_;
  ListWinnersHost host_;
  int32_t budget_at_start_ = 0;
  int32_t records_at_start_ = 0;
};
