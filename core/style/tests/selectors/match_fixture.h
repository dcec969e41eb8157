// Documents built by the markup document from page text, selectors parsed
// from text into real objects, and a host double whose states a test sets,
// for the matching tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/strings/utf_convert.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/style/module/style_module.h"
#include "core/style/parser/css_parse.h"
#include "core/style/selectors/style_match_context.h"
#include "core/style/selectors/testing/selector_parse_target.h"
#include "core/style/tests/selectors/selector_fixture.h"
#include "core/url/resource/url_handle.h"

namespace selector_test {

// Answers the matcher from public fields that a test fills. An element in none of the sets is no
// link, not clickable, no form control and not disabled. Load does not clear these fields, and
// they hold bare pointers, so elements of a new page must be entered after loading it.
class MatchHostDouble : public StyleMatchHost {
 public:
  bool IsRootReady() const noexcept override { return root_ready; }
  void StartIncrementalLayout() noexcept override { ++incremental_starts; }
  const UrlHandle* GetAnchorUrl(const MarkupNode* element) noexcept override {
    // Links share one url, so visited_now turns all of them visited together.
    return links.count(element) ? &url : nullptr;
  }
  bool IsUrlVisited(const UrlHandle&) noexcept override { return visited_now; }
  const MarkupNode* TargetElement() const noexcept override { return target; }
  const MarkupNode* PrefocusElement() const noexcept override { return prefocus; }
  bool IsClickable(const MarkupNode* element) const noexcept override {
    // Counted so that tests can bound how many compound tests a match makes; mutable because the
    // method is const.
    ++clickable_asks;
    return clickable.count(element) != 0;
  }
  bool IsFormControlElement(const MarkupNode* element) const noexcept override {
    // An entry is enough, even one with no bits set.
    return form_bits.count(element);
  }
  uint32_t GetPseudoClassBits(const MarkupNode* element) const noexcept override {
    auto found = form_bits.find(element);
    return found == form_bits.end() ? 0 : found->second;
  }
  bool IsDisabled(const MarkupNode* element) const noexcept override {
    return disabled.count(element) != 0;
  }

  bool root_ready = true;
  int incremental_starts = 0;
  std::set<const MarkupNode*> links;
  bool visited_now = false;
  UrlHandle url;
  const MarkupNode* target = nullptr;
  const MarkupNode* prefocus = nullptr;
  std::set<const MarkupNode*> clickable;
  mutable int clickable_asks = 0;
  std::map<const MarkupNode*, uint32_t> form_bits;
  std::set<const MarkupNode*> disabled;
};

class MatchFixture : public SelectorFixture {
 protected:
  void SetUp() override { SelectorFixture::SetUp(); }
  void TearDown() override {
    // Selectors and document have to go while the core and its modules still run; as members they
    // would otherwise live on past TearDown.
    selectors_.clear();
    document_.reset();
    SelectorFixture::TearDown();
  }

  // Loads the page (a standards-mode one unless quirks).
  void Load(const std::string& body, bool quirks = false) {
    // The former document is deleted here, so element pointers taken from it must not be used
    // again.
    document_ = std::make_unique<MarkupDocument>(&page_, nullptr, nullptr, nullptr);
    doctree_testing::Utf8PageLoader loader(4096);
    // Without a doctype the parser puts the page in quirks mode.
    const std::string text = (quirks ? std::string() : std::string("<!DOCTYPE html>")) + body;
    ASSERT_TRUE(loader.Load(document_.get(), text));
    // Starts from a fresh context, so a pseudo_request or host set by the test is lost and must be
    // set after Load.
    context_ = StyleMatchContext();
    context_.doc_state = document_->State();
    context_.host = &host_;
    context_.class_cache = &cache_;
    // Read after loading, because the doctype decides it.
    context_.strict_mode = document_->State()->StandardsMode();
  }

  // The elements of the document in document order.
  std::vector<MarkupNode*> Elements() const {
    std::vector<MarkupNode*> out;
    for (TreeNode* walk = document_->Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement()) out.push_back(node);
    }
    return out;
  }

  // Takes the first in document order if several share the id.
  MarkupNode* ById(const char* id) const {
    for (MarkupNode* element : Elements()) {
      const uni_char* value = element->GetIdValue();
      if (value && Narrow(value) == id) return element;
    }
    ADD_FAILURE() << "no element #" << id;
    return nullptr;
  }

  // The selectors of "text {}", parsed in this document's mode.
  const SelectorParseTarget& Parse(const std::string& text) {
    auto target = std::make_unique<SelectorParseTarget>();
    const std::u16string sheet = Wide(text + " {}");
    // Only points into sheet, which lives until the parse is done.
    const CssTextPiece piece{reinterpret_cast<const uni_char*>(sheet.data()),
                             static_cast<int32_t>(sheet.size())};
    (void)CssParseStyleSheet(target.get(), UrlHandle(), document_ ? document_->State() : nullptr,
                             &piece, 1);
    // Kept until TearDown, so that references and StyleSelector pointers from earlier calls stay
    // valid; a growing vector moves the unique_ptrs, not the targets.
    selectors_.push_back(std::move(target));
    return *selectors_.back();
  }

  // For a single selector; a list separated by commas fails the count.
  StyleSelector* One(const std::string& text) {
    const SelectorParseTarget& target = Parse(text);
    EXPECT_EQ(target.SelectorCount(), 1) << text;
    return target.SelectorAt(0);
  }

  bool Matches(const std::string& selector, MarkupNode* element, uint32_t* dependencies = nullptr) {
    uint32_t ignored = 0;
    // Class lists cached in an earlier call could belong to a former page.
    cache_.Clear();
    return StyleSelector::Match(One(selector), &context_, element,
                                dependencies ? dependencies : &ignored);
  }

  // The ids (or tag names) of the elements the selector matches.
  std::string Matched(const std::string& selector) {
    StyleSelector* parsed = One(selector);
    std::string out;
    cache_.Clear();
    for (MarkupNode* element : Elements()) {
      uint32_t dependencies = 0;
      if (!parsed || !StyleSelector::Match(parsed, &context_, element, &dependencies)) continue;
      const uni_char* id = element->GetIdValue();
      if (!out.empty()) out += ' ';
      out += id ? Narrow(id) : Narrow(element->GetTagName());
    }
    return out;
  }

  // Declared before document_, which gets its address, and so destroyed after it.
  doctree_testing::QuietPage page_;
  std::unique_ptr<MarkupDocument> document_;
  MatchHostDouble host_;
  StyleClassListCache cache_;
  StyleMatchContext context_;
  std::vector<std::unique_ptr<SelectorParseTarget>> selectors_;
};

}  // namespace selector_test
