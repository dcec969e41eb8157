// A page parsed by the tree builder with the document's own hooks, so that
// forms and controls carry the parser's form numbers, each control its
// form value; and the document association asks, answering from flags.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/forms/association/form_association_document.h"
#include "core/forms/field_value.h"
#include "core/xml/xml_ns_registry.h"

namespace forms_test {

class ValueEnvironment : public doctree_test::RecordingEnvironment {
 public:
  Status CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) override {
    return FieldValue::CreateAttrValue(element, out);
  }
};

class AssociationDocumentDouble : public FormAssociationDocument {
 public:
  explicit AssociationDocumentDouble(MarkupNode* root) : root(root) {}
  MarkupNode* GetRoot() override { return root; }
  bool IsXmlDocument() override { return xml; }
  bool IsWmlDocument() override { return wml; }
  bool HasWmlContext() override { return wml_context; }
  bool IsScriptingAllowed() override { return scripting; }
  MarkupNode* FindIndexedId(const uni_char*, bool* has_index) override {
    *has_index = false;
    return nullptr;
  }
  bool ShowsObjectItself(MarkupNode*) override { return object_shown; }
  int32_t GetObjectFormValue(MarkupNode*, UniString*) override { return -1; }
  FormPageDocument* GetPageDocument() override { return page; }

  MarkupNode* root;
  bool xml = false, wml = false, wml_context = false, scripting = true, object_shown = false;
  FormPageDocument* page = nullptr;
};

// Sets an HTML attribute's text as a script would.
inline void SetHtmlText(MarkupNode* node, int32_t code, std::u16string_view text) {
  auto* block = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, text.data(), text.size() * sizeof(uni_char));
  block[text.size()] = 0;
  // An id keeps its slot's id mark, so the tree still finds the element by it.
  ASSERT_GE(
      node->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(block), true,
                         XML_NS_INDEX_HTML, false, false, code == HTML_ATTRIBUTE_ID, true, false),
      0);
}

class ParsedPage {
 public:
  explicit ParsedPage(std::string_view markup, bool scripting = true)
      : document(nullptr), feeder_(Options(scripting)) {
    MarkupDocState& state = feeder_.State();
    state.SetInsertionHooks(&state.DocumentHooks());
    state.SetEnvironment(&environment_);
    feeder_.Feed(tree_builder_test::Wide(markup), false);
    document.root = feeder_.Root();
    document.scripting = scripting;
  }
  MarkupNode* Root() { return feeder_.Root(); }
  MarkupDocState& State() { return feeder_.State(); }
  // The element whose id is the text.
  MarkupNode* Id(const char16_t* id) { return Root()->FindById(id); }
  // Every element's id attribute, or its tag name when it has none.
  static std::string Label(const MarkupNode* node) {
    if (node == nullptr) return "null";
    TextBuffer buffer;
    const uni_char* id =
        node->GetAttributeAsString(HTML_ATTRIBUTE_ID, XML_NS_INDEX_HTML, false, false, &buffer);
    const uni_char* text = id != nullptr ? id : node->GetTagName();
    std::string out;
    for (; text != nullptr && *text; ++text) out += static_cast<char>(*text);
    return out;
  }

  AssociationDocumentDouble document;

 private:
  static tree_builder_test::FeedOptions Options(bool scripting) {
    tree_builder_test::FeedOptions options;
    options.scripting = scripting;
    return options;
  }
  ValueEnvironment environment_;
  tree_builder_test::TreeFeeder feeder_;
};

// A richer document interface whose association answers are the parsed
// page's (a plain HTML document, scripts allowed, no plug-ins).
template <class Interface>
class PageAssociation : public virtual Interface {
 public:
  explicit PageAssociation(ParsedPage* page, FormPageDocument* interactive = nullptr)
      : page_(page), interactive_(interactive) {}
  MarkupNode* GetRoot() override { return page_->document.GetRoot(); }
  bool IsXmlDocument() override { return false; }
  bool IsWmlDocument() override { return false; }
  bool HasWmlContext() override { return false; }
  bool IsScriptingAllowed() override { return true; }
  MarkupNode* FindIndexedId(const uni_char* id, bool* has_index) override {
    return page_->document.FindIndexedId(id, has_index);
  }
  bool ShowsObjectItself(MarkupNode*) override { return false; }
  int32_t GetObjectFormValue(MarkupNode*, UniString*) override { return -1; }
  FormPageDocument* GetPageDocument() override { return interactive_; }

 protected:
  ParsedPage* page_;
  FormPageDocument* interactive_;
};

}  // namespace forms_test
