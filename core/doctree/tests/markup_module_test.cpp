/*
 * Checks when the markup module's namespace registry exists and when its text tables are in use.
 * The registry appears with InitCore and goes with DestroyModules, so each test installs the
 * module first and starts the core after. The free Markup functions ask the tables given to
 * SetTables, and without any they fall back to fixed answers: code 1, a null name, or the text
 * unchanged.
 */
#include "core/doctree/markup_module.h"

#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/core_fixture.h"

namespace {

class MarkupModuleTest : public CoreFixture {
 protected:
  MarkupModule module_;
};

TEST_F(MarkupModuleTest, RegistryLivesFromInitToDestroy) {
  ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
  // Installing alone makes no registry; that happens in InitCore.
  EXPECT_EQ(XmlNsRegistry::Current(), nullptr);
  ASSERT_EQ(InitCore(), STATUS_OK);
  ASSERT_NE(XmlNsRegistry::Current(), nullptr);
  EXPECT_EQ(XmlNsRegistry::Current(), module_.Registry());
  EXPECT_EQ(XmlNsRegistry::Current()->GetCount(), 17);
  EXPECT_EQ(XmlNsRegistry::Current()->GetCapacity(), 256);
  EXPECT_EQ(MarkupModule::ActiveRegistry(), module_.Registry());
  g_core.DestroyModules();
  EXPECT_EQ(XmlNsRegistry::Current(), nullptr);
  EXPECT_EQ(MarkupModule::ActiveRegistry(), nullptr);
}

// Answers that tell the tables were asked.
class FixedTables : public MarkupTables {
 public:
  int32_t LookupAttributeCodeInNamespace(const uni_char*, int32_t length, uint32_t,
                                         bool) const override {
    // Depends on the length so that "href" gives 104, which cannot be mistaken for the fallback's
    // 1.
    return 100 + length;
  }
  const uni_char* GetAttributeNameInNamespace(int32_t, uint32_t) const override { return u"attr"; }
  const uni_char* GetTagNameInNamespace(int32_t, int32_t) const override { return u"tag"; }
  // The two decoders divide by different numbers so that a mix-up shows: a count of 7 gives 3 here
  // and 2 from the attribute decoder.
  int32_t DecodeCharacterReferences(uni_char*, int32_t count) const override { return count / 2; }
  int32_t DecodeAttributeReferences(uni_char*, int32_t count) const override { return count / 3; }
  // Null differs from the fallback, which makes a copy, so it proves that the table's answer is
  // passed on.
  uni_char* DupCollapsedText(const uni_char*, int32_t) const override { return nullptr; }
};

TEST_F(MarkupModuleTest, TablesAnswerOnlyOnceInstalled) {
  uni_char text[] = u"a&amp;b";
  // No module at all, then one without tables: the tree with no environment
  // knows no names and decodes nothing.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(MarkupLookupAttributeCode(u"href", 4, 1, false), 1);
    EXPECT_EQ(MarkupAttributeName(17, 1), nullptr);
    EXPECT_EQ(MarkupTagName(256, 1), nullptr);
    // The fallback returns the whole count, all seven characters of "a&amp;b", as nothing is
    // decoded.
    EXPECT_EQ(MarkupDecodeCharacterReferences(text, 7), 7);
    EXPECT_EQ(MarkupDecodeAttributeReferences(text, 7), 7);
    uni_char* copy = MarkupDupCollapsedText(u" a  b ", 6);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), u" a  b ");  // text as written
    // The copy belongs to the caller and goes back through CoreFree.
    CoreFree(copy);
    // The first pass ends by installing the module, so the second runs with a registry but still
    // no tables.
    if (pass == 0) {
      ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
      ASSERT_EQ(InitCore(), STATUS_OK);
    }
  }
  FixedTables tables;
  module_.SetTables(&tables);
  EXPECT_EQ(MarkupLookupAttributeCode(u"href", 4, 1, false), 104);
  EXPECT_EQ(std::u16string(MarkupAttributeName(17, 1)), u"attr");
  EXPECT_EQ(std::u16string(MarkupTagName(256, 1)), u"tag");
  EXPECT_EQ(MarkupDecodeCharacterReferences(text, 7), 3);
  EXPECT_EQ(MarkupDecodeAttributeReferences(text, 7), 2);
  EXPECT_EQ(MarkupDupCollapsedText(u"a", 1), nullptr);
  // The tables are a local of this test while module_ outlives its body, so the pointer is taken
  // back here. The next line shows that the fallback returns.
  module_.SetTables(nullptr);
  EXPECT_EQ(MarkupLookupAttributeCode(u"href", 4, 1, false), 1);
}

}  // namespace
