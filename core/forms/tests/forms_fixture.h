// A core with the markup module, HTML input elements to hang values on,
// and a recording widget binding found through the installed lookup.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/forms/field_value_binding.h"
#include "core/forms/form_page_document.h"
#include "core/xml/xml_ns_registry.h"

namespace forms_test {

// A widget that holds a text, a selection, a caret and scroll positions.
class RecordingBinding : public FieldValueBinding {
 public:
  // The count returned includes the terminating null, so a text of "true" answers 5. A null buffer
  // asks for that count alone; a buffer that is passed must have room for all of it, terminator
  // included.
  int32_t GetText(uni_char* buffer, bool for_submission) override {
    last_for_submission = for_submission;
    if (buffer != nullptr) std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(uni_char));
    return static_cast<int32_t>(text.size()) + 1;
  }
  // The call is counted before refuse_text is looked at, so a refused call still shows in
  // set_text_calls while the old text stays as it was.
  Status SetText(std::u16string_view new_text) override {
    ++set_text_calls;
    if (refuse_text) return STATUS_NO_MEMORY;
    text = new_text;
    return STATUS_OK;
  }
  void GetSelection(int32_t* start, int32_t* end) override {
    *start = selection_start;
    *end = selection_end;
  }
  void SetSelection(int32_t start, int32_t end) override {
    selection_start = start;
    selection_end = end;
  }
  int32_t GetCaretPosition() override { return caret; }
  void SetCaretPosition(int32_t position) override { caret = position; }
  void GetScrollPositions(int32_t* x, int32_t* y) override {
    *x = scroll_x;
    *y = scroll_y;
  }
  void SetScrollPositions(int32_t x, int32_t y) override {
    scroll_x = x;
    scroll_y = y;
  }
  MarkupNode* GetElement() override { return element; }
  int32_t GetSelectedIndex() override { return selected_index; }
  void SelectIndex(int32_t index) override { selected_index = index; }
  int32_t GetItemCount() override { return item_count; }
  void ResizeToPreferredSize() override { ++resized; }

  std::u16string text;
  int32_t selection_start = 0, selection_end = 0, caret = 0, scroll_x = 0, scroll_y = 0;
  int set_text_calls = 0;
  // -1 stands for no selected item, since 0 is already the first one.
  int32_t selected_index = -1, item_count = 0;
  int resized = 0;
  bool refuse_text = false;
  bool last_for_submission = false;
  MarkupNode* element = nullptr;
};

class BindingTable : public FieldValueBindingLookup {
 public:
  // An element that was never bound answers null. The table only points at its bindings; the
  // fixture's list owns them.
  FieldValueBinding* FindBinding(MarkupNode* element) override {
    auto found = bindings.find(element);
    return found != bindings.end() ? found->second : nullptr;
  }
  std::map<MarkupNode*, FieldValueBinding*> bindings;
};

// Stands in for the page around the controls: it keeps counts per element and answers the radio
// code's questions from plain fields that a test sets. An element that got no notice reads as 0,
// because the maps make a zero entry on first access.
class CountingDocument : public FormPageDocument {
 public:
  Status OnFieldValueChanged(MarkupNode* element, bool, bool change_event) override {
    ++changes[element];
    if (change_event) ++change_events;
    return STATUS_OK;
  }
  Status ApplyPseudoClassChanges(MarkupNode* element) override {
    ++pseudo_class_updates[element];
    return STATUS_OK;
  }
  // The climb starts at the parent and stops at the nearest form, so a control directly in the
  // tree root has none. Only ancestry counts here; a form attribute on the control is not looked
  // at.
  MarkupNode* FindOwnerForm(MarkupNode* control) override {
    for (TreeNode* walk = control->Parent(); walk != nullptr; walk = walk->Parent()) {
      if (static_cast<MarkupNode*>(walk)->Type() == HTML_ELEMENT_FORM) return static_cast<MarkupNode*>(walk);
    }
    return nullptr;
  }
  // Null until a test stores a registry here, as RadioGroupTest does in its SetUp.
  RadioGroupRegistry* GetRadioGroups() override { return radio_groups; }
  Status HandleEvent(int32_t, MarkupNode*) override { return STATUS_OK; }
  Status HandleMouseEvent(int32_t, MarkupNode*, int32_t, int32_t, int32_t, int32_t) override { return STATUS_OK; }
  Status HandleKeyEvent(int32_t, MarkupNode*, int32_t, int32_t) override { return STATUS_OK; }
  int32_t IncrementChangeCounter() override { return ++counter; }
  MarkupNode* GetFocusedControl() override { return focused; }
  void SetFocusedFormElement(MarkupNode* element) override { focused_form_element = element; }
  MarkupNode* GetDefaultButton() override { return default_button; }
  void SetDefaultButton(MarkupNode* button) override { default_button = button; }
  // Only the element's own attribute is asked; a disabled ancestor makes no difference.
  bool IsDisabled(MarkupNode* element) override {
    return element->HasAttribute(HTML_ATTRIBUTE_DISABLED, XML_NS_INDEX_HTML, false);
  }
  void RaiseErrorStatus(Status) override {}
  int32_t counter = 0;
  std::map<MarkupNode*, int> changes;
  std::map<MarkupNode*, int> pseudo_class_updates;
  int change_events = 0;
  RadioGroupRegistry* radio_groups = nullptr;
  MarkupNode* focused = nullptr;
  MarkupNode* focused_form_element = nullptr;
  MarkupNode* default_button = nullptr;
};

class FormsFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    FieldValueBindingLookup::Install(&table_);
  }
  // The lookup is uninstalled first because table_ dies with the fixture. All roots are gathered
  // before the first delete: deleting a form also frees the inputs under it, and asking one of
  // those for its Parent() afterwards would read freed memory. Text nodes are not in made_ and go
  // with the element that holds them. The core is torn down last, once the nodes are gone.
  void TearDown() override {
    FieldValueBindingLookup::Install(nullptr);
    std::vector<MarkupNode*> roots;
    for (MarkupNode* node : made_) {
      if (node->Parent() == nullptr) roots.push_back(node);
    }
    for (MarkupNode* node : roots) MarkupNode::DeleteSubtree(node);
    CoreFixture::TearDown();
  }
  // An HTML element of that type, with a type code and attributes.
  MarkupNode* Element(int32_t element_type, int32_t input_type = 0,
                      const std::map<int32_t, std::u16string>& attributes = {}) {
    MarkupNode* node = MarkupNode::Create();
    EXPECT_NE(node, nullptr);
    node->SetType(element_type);
    node->SetNamespaceIndex(XML_NS_INDEX_HTML);
    // An input_type of 0 leaves the type attribute out altogether.
    if (input_type != 0) {
      EXPECT_GE(node->SetAttribute(HTML_ATTRIBUTE_TYPE, ATTR_NUMBER, static_cast<uintptr_t>(input_type), false, 0,
                                   false, false, false, true, false),
                0);
    }
    for (const auto& [code, text] : attributes) SetText(node, code, text);
    made_.push_back(node);
    return node;
  }
  // The attribute keeps a pointer to the characters, so they are copied into a core block of their
  // own, terminator included: "yes" takes four units. Nothing here frees the block after the call.
  static void SetText(MarkupNode* node, int32_t code, const std::u16string& text) {
    auto* block = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
    std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(uni_char));
    EXPECT_GE(node->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(block), true, 0, false, false,
                                 false, true, false),
              0);
  }
  // The element's form value, made and kept in its slot as the tree does.
  FieldValue* AttachValue(MarkupNode* element) {
    // The Own holds the value until the slot has its address, and release() then stops it from
    // deleting the object on return. The pointer handed back is therefore borrowed from the
    // element.
    Own<FieldValue> value;
    EXPECT_EQ(FieldValue::CreateForElement(element, nullptr, &value), STATUS_OK);
    if (value == nullptr) return nullptr;
    EXPECT_GE(element->SetAttribute(ATTR_PRIVATE_FORM_VALUE, ATTR_VALUE_OBJECT, reinterpret_cast<uintptr_t>(value.get()),
                                    true, ATTR_GROUP_MARKUP, true, false, false, false, false),
              0);
    return value.release();
  }
  // The element's widget from now on.
  RecordingBinding* Bind(MarkupNode* element) {
    // A std::list never moves its entries, so the pointers in table_ and in the tests stay valid
    // when more widgets are bound. Binding the same element again redirects the lookup to the new
    // widget.
    bindings_.emplace_back();
    RecordingBinding* binding = &bindings_.back();
    binding->element = element;
    table_.bindings[element] = binding;
    return binding;
  }

  MarkupModule module_;
  BindingTable table_;
  // Every node from Element(), attached or not, so that TearDown can find the roots among them.
  std::vector<MarkupNode*> made_;
  std::list<RecordingBinding> bindings_;
};

}  // namespace forms_test
