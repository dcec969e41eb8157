// A cascade chain over styles the test sets per element, a page host that
// answers as the test sets it, and a fixture that builds small trees and
// lays them out through the element layout entry.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/table/table_content.h"
#include "core/layout/factory/box_factory.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/factory/testing/factory_doubles.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"

namespace layout_test {

using factory_testing::ChainDouble;
using factory_testing::DefaultDisplay;
using factory_testing::HostDouble;
using factory_testing::QuietLineContainer;

class FactoryFixture : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    document_.parse_state = &state_;
    context_.document = &document_;
    context_.parse_state = &state_;
    ASSERT_EQ(urls_.Create(), STATUS_OK);
    host_.urls = &urls_;
  }
  void TearDown() override {
    // Boxes first: their elements are freed with the trees.
    for (MarkupNode* root : roots_) host_.ReleaseLayoutBoxes(root);
    chain_root_.reset();
    LayoutFixture::TearDown();
  }

  // The document root (type 0).
  MarkupNode* Root() {
    MarkupNode* root = MarkupNode::Create();
    EXPECT_NE(root, nullptr);
    roots_.push_back(root);
    return root;
  }
  MarkupNode* Text(MarkupNode* parent, const char16_t* text) {
    MarkupNode* node = MarkupNode::Create();
    node->InitDocumentNode();
    EXPECT_EQ(node->InitText(text, static_cast<int32_t>(std::char_traits<char16_t>::length(text)),
                             false, false),
              STATUS_OK);
    node->AppendTo(parent);
    return node;
  }
  void SetText(MarkupNode* element, int32_t code, const char16_t* text, bool id = false) {
    const size_t length = std::char_traits<char16_t>::length(text);
    auto* copy = static_cast<uni_char*>(CoreAlloc((length + 1) * sizeof(uni_char)));
    std::copy(text, text + length + 1, copy);
    ASSERT_GE(element->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(copy), true,
                                    element->NamespaceIndex(), false, false, id, true, false),
              0);
  }
  ComputedStyle& Style(MarkupNode* element) { return chain_.StyleOf(element); }

  // The chain pushed from the document down to the element, as the tree
  // builder would have it.
  CascadeNode* NodeFor(MarkupNode* element) {
    std::vector<MarkupNode*> path;
    for (MarkupNode* at = element; at; at = at->ParentNode()) path.insert(path.begin(), at);
    chain_root_ = std::make_unique<CascadeNode>();
    CascadeNode* node = chain_root_.get();
    for (MarkupNode* at : path) node = node->PushChild(at);
    return node;
  }
  // Gives every ancestor of the element a box, the root the document box.
  void BoxAncestors(MarkupNode* element) {
    std::vector<MarkupNode*> path;
    for (MarkupNode* at = element->ParentNode(); at; at = at->ParentNode()) {
      path.insert(path.begin(), at);
    }
    for (MarkupNode* at : path) {
      if (!at->GetLayoutBox()) {
        ASSERT_EQ(LayOutElement(NodeFor(at), &context_, ELEMENT_LAYOUT_MAKE_BOX),
                  ELEMENT_LAYOUT_DONE);
      }
    }
  }
  // The element's box made (mode 2) below boxed ancestors.
  int32_t MakeBox(MarkupNode* element) {
    BoxAncestors(element);
    return LayOutElement(NodeFor(element), &context_, ELEMENT_LAYOUT_MAKE_BOX);
  }
  // The whole tree laid out from the root with its children.
  int32_t LayOut(MarkupNode* root) {
    return LayOutElement(NodeFor(root), &context_, ELEMENT_LAYOUT_WITH_CHILDREN);
  }

  UrlTable urls_;
  ChainDouble chain_;
  HostDouble host_;
  QuietLineContainer line_;
  PageDocumentDouble document_;
  MarkupDocState state_;
  LayoutContext context_{nullptr};
  std::unique_ptr<CascadeNode> chain_root_;
};

}  // namespace layout_test
