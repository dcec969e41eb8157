// A core with the markup module and a small name table, and the namespace
// counts and budget as they were before the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/markup_module.h"
#include "core/doctree/markup_node.h"

namespace doctree_test {

// A few codes of the HTML and SVG attribute tables.
inline constexpr int32_t HTML_ID = 8;
inline constexpr int32_t HTML_HREF = 17;
inline constexpr int32_t HTML_CLASS = 41;
inline constexpr int32_t HTML_STYLE = 42;
inline constexpr int32_t HTML_WIDTH = 43;
inline constexpr int32_t HTML_TITLE = 49;
inline constexpr int32_t SVG_CLASS = 62;
inline constexpr int32_t HTML_DIV = 286;
inline constexpr int32_t SVG_RECT = 267;

class SmallTables : public MarkupTables {
 public:
  int32_t LookupAttributeCodeInNamespace(const uni_char* name, int32_t length, uint32_t type,
                                         bool reject_upper_case) const override {
    std::u16string text(name, static_cast<size_t>(length));
    for (const Row& row : ROWS) {
      if (row.type != type) continue;
      if (type == XML_NS_TYPE_HTML && reject_upper_case
              ? text == row.name
              : UniStrCompareNoCase(text.c_str(), row.name) == 0) {
        return row.code;
      }
    }
    return 1;
  }
  const uni_char* GetAttributeNameInNamespace(int32_t code, uint32_t type) const override {
    for (const Row& row : ROWS) {
      if (row.type == type && row.code == code) return row.name;
    }
    return nullptr;
  }
  const uni_char* GetTagNameInNamespace(int32_t type, int32_t namespace_index) const override {
    XmlNsRegistry* registry = XmlNsRegistry::Current();
    bool html = registry && registry->GetType(namespace_index) == XML_NS_TYPE_HTML;
    return html && type == HTML_DIV ? u"div" : nullptr;
  }
  // "&amp;" becomes "&"; nothing else is known.
  int32_t DecodeCharacterReferences(uni_char* text, int32_t count) const override {
    int32_t out = 0;
    for (int32_t in = 0; in < count;) {
      if (count - in >= 5 && UniStrNCompare(text + in, u"&amp;", 5) == 0) {
        text[out++] = u'&';
        in += 5;
      } else {
        text[out++] = text[in++];
      }
    }
    return out;
  }
  int32_t DecodeAttributeReferences(uni_char* text, int32_t count) const override {
    return DecodeCharacterReferences(text, count);
  }
  // Trimmed, inner runs of spaces made one.
  uni_char* DupCollapsedText(const uni_char* text, int32_t count) const override {
    std::u16string out;
    for (int32_t i = 0; i < count; ++i) {
      if (text[i] == u' ') {
        if (!out.empty() && out.back() != u' ') out += u' ';
      } else {
        out += text[i];
      }
    }
    if (!out.empty() && out.back() == u' ') out.pop_back();
    auto* copy = static_cast<uni_char*>(CoreAlloc((out.size() + 1) * sizeof(uni_char)));
    if (copy) memcpy(copy, out.c_str(), (out.size() + 1) * sizeof(uni_char));
    return copy;
  }

 private:
  struct Row {
    uint32_t type;
    int32_t code;
    const uni_char* name;
  };
  static constexpr Row ROWS[] = {
      {XML_NS_TYPE_HTML, HTML_ID, u"id"},       {XML_NS_TYPE_HTML, HTML_HREF, u"href"},
      {XML_NS_TYPE_HTML, HTML_CLASS, u"class"}, {XML_NS_TYPE_HTML, HTML_STYLE, u"style"},
      {XML_NS_TYPE_HTML, HTML_WIDTH, u"width"}, {XML_NS_TYPE_HTML, HTML_TITLE, u"title"},
      {XML_NS_TYPE_SVG, SVG_CLASS, u"class"},
  };
};

class DoctreeFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    module_.SetTables(&tables_);
    registry_ = XmlNsRegistry::Current();
    ASSERT_NE(registry_, nullptr);
    ASSERT_NE(DocMemoryBudget::Current(), nullptr);
    used_before_ = DocMemoryBudget::Current()->Used();
    counts_before_ = Counts();
  }
  void TearDown() override {
    module_.SetTables(nullptr);
    CoreFixture::TearDown();
  }

  std::vector<int32_t> Counts() const {
    std::vector<int32_t> counts;
    for (int32_t i = 0; i < registry_->GetCount(); ++i)
      counts.push_back(registry_->GetEntry(i)->reference_count);
    return counts;
  }
  int32_t RefCount(int32_t index) const { return registry_->GetEntry(index)->reference_count; }
  int32_t Used() const { return DocMemoryBudget::Current()->Used() - used_before_; }
  // Counts of the entries that existed before, and the budget, are back.
  // Allocates nothing, for allocation sweeps.
  void ExpectAllReturned() {
    for (size_t i = 0; i < counts_before_.size(); ++i) {
      EXPECT_EQ(RefCount(static_cast<int32_t>(i)), counts_before_[i]) << "namespace " << i;
    }
    EXPECT_EQ(Used(), 0);
  }

  MarkupNode* Element(int32_t type, int32_t namespace_index) {
    // Null only under an allocation sweep.
    MarkupNode* node = MarkupNode::Create();
    if (!node) return nullptr;
    node->SetType(type);
    node->SetNamespaceIndex(namespace_index);
    return node;
  }

  MarkupModule module_;
  SmallTables tables_;
  XmlNsRegistry* registry_ = nullptr;
  int32_t used_before_ = 0;
  std::vector<int32_t> counts_before_;
};

}  // namespace doctree_test
