/*
 * Tests what a markup node does for forms: it holds a value object made by the environment, stores
 * repetition numbers as attributes, and replaces placeholder text throughout a subtree. The
 * fixture puts its environment into state_ before any element is built, because that is where a
 * new element's form value comes from. Each test deletes the roots it made before it calls
 * ExpectAllReturned. Copying and substitution are also run under injected allocation failures,
 * where nodes are read through helpers that copy no text.
 */
#include "core/doctree/attributes/form_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/script_attr_double.h"

namespace {

using namespace doctree_test;

// A form value as forms would make it: a copy starts from the default
// state, as a value made from the copied element's attributes would.
class FieldValueDouble : public FieldValueAccess {
 public:
  explicit FieldValueDouble(bool on_off) : on_off_(on_off) {}
  // Hands on only on_off_, so text_ starts empty and on_ false. Whatever a test then finds in a
  // copied node was carried over by ConstructCopy through this interface.
  Status Copy(Own<AttrValueObject>* out) const noexcept override {
    *out = MakeOwn<FieldValueDouble>(on_off_);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  bool HoldsOnOffState() const noexcept override { return on_off_; }
  // Points into text_, so it holds only until the next SetCurrentText. No UniString is filled,
  // which keeps the read from failing during a sweep.
  const uni_char* Text() const noexcept { return text_.CStr(); }
  bool IsOn() const noexcept override { return on_; }
  void SetOn(bool on) noexcept override { on_ = on; }
  Status GetCurrentText(UniString* out) const noexcept override { return out->Set(text_.CStr()); }
  Status SetCurrentText(std::u16string_view text) noexcept override {
    // A string view need not end in a null character, so the length goes along with the pointer.
    return text_.Set(text.data(), static_cast<int>(text.size()));
  }

 private:
  bool on_off_;
  bool on_ = false;
  UniString text_;
};

class FieldValueEnvironment : public RecordingEnvironment {
 public:
  // Reads on_off at the moment of creation; changing the flag later leaves existing values alone.
  // It makes a value for whatever element it is asked about, so it is the node that decides
  // whether to ask.
  Status CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) override {
    *out =
        MakeOwn<FieldValueDouble>(element->IsType(HTML_ELEMENT_INPUT, XML_NS_TYPE_HTML) && on_off);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  // The next controls hold an on/off state.
  bool on_off = false;
};

class FormValueTest : public DoctreeFixture {
 protected:
  void SetUp() override {
    DoctreeFixture::SetUp();
    // Has to come before the first Html() call, since constructing an element is what creates its
    // form value.
    state_.SetEnvironment(&environment_);
  }
  // An HTML element of the type with (code, value) attributes; null only
  // under an allocation sweep, which fails nothing else here.
  MarkupNode* Html(int32_t type,
                   std::initializer_list<std::pair<int32_t, std::u16string_view>> attributes = {}) {
    // Construct is given no count, so an untouched entry has to follow the filled ones. Callers
    // pass at most two attributes.
    TokenAttribute tokens[4];
    int32_t n = 0;
    for (const auto& [code, value] : attributes) {
      tokens[n].code = code;
      tokens[n].value = value.data();
      tokens[n++].value_length = static_cast<int32_t>(value.size());
    }
    MarkupNode* node = MarkupNode::Create();
    // A node whose construction failed still has to be deleted; a null node skips this and is
    // returned as it is.
    if (node && node->Construct(&state_, XML_NS_INDEX_HTML, type, tokens, 0, true) != STATUS_OK) {
      MarkupNode::DeleteSubtree(node);
      return nullptr;
    }
    return node;
  }
  // A stored text, read without allocating.
  static std::u16string_view Text(const MarkupNode* node, int32_t code) {
    const uni_char* text = node->GetAttributeAsString(code, 0, false, false, nullptr);
    return text ? std::u16string_view(text) : u"<none>";
  }
  // Read without allocating, for the sweeps.
  static std::u16string_view CurrentText(const MarkupNode* node) {
    // The cast holds because environment_ makes no other type of value. The node must have a form
    // value.
    return static_cast<const FieldValueDouble*>(node->GetFieldValue())->Text();
  }

  // Declared before state_, which is given its address, so it is destroyed after it.
  FieldValueEnvironment environment_;
  MarkupDocState state_;
};

TEST_F(FormValueTest, ACopiedControlTakesTheSourcesCurrentValue) {
  MarkupNode* input = Html(HTML_ELEMENT_INPUT, {{HTML_ATTRIBUTE_VALUE, u"default"}});
  // Raised only while box is built, which leaves input a text control.
  environment_.on_off = true;
  MarkupNode* box = Html(HTML_ELEMENT_INPUT, {{HTML_ATTRIBUTE_TYPE, u"checkbox"}});
  environment_.on_off = false;
  ASSERT_NE(input->GetFieldValue(), nullptr);
  ASSERT_NE(box->GetFieldValue(), nullptr);
  ASSERT_EQ(input->GetFieldValue()->SetCurrentText(u"typed"), STATUS_OK);
  box->GetFieldValue()->SetOn(true);

  MarkupNode* input_copy = MarkupNode::Create();
  MarkupNode* box_copy = MarkupNode::Create();
  ASSERT_EQ(input_copy->ConstructCopy(&state_, input, false), STATUS_OK);
  ASSERT_EQ(box_copy->ConstructCopy(&state_, box, false), STATUS_OK);
  // Two nodes sharing one value object would pass the text check below, so separate objects are
  // required first.
  ASSERT_NE(input_copy->GetFieldValue(), input->GetFieldValue());
  EXPECT_EQ(CurrentText(input_copy), u"typed");
  EXPECT_EQ(Text(input_copy, HTML_ATTRIBUTE_VALUE), u"default");
  EXPECT_TRUE(box_copy->GetFieldValue()->IsOn());
  // The copy's value is its own from then on.
  ASSERT_EQ(input_copy->GetFieldValue()->SetCurrentText(u"later"), STATUS_OK);
  EXPECT_EQ(CurrentText(input), u"typed");
  // An element without a form value has none to read.
  MarkupNode* div = Html(HTML_ELEMENT_DIV);
  EXPECT_EQ(div->GetFieldValue(), nullptr);
  // None of the five was appended to another, so each is a root to delete by itself.
  for (MarkupNode* node : {input, box, input_copy, box_copy, div}) MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();

  MarkupNode* source = Html(HTML_ELEMENT_INPUT, {{HTML_ATTRIBUTE_VALUE, u"d"}});
  ASSERT_EQ(source->GetFieldValue()->SetCurrentText(u"typed text"), STATUS_OK);
  uint64_t failures = SweepAllocationFailures([&] {
    MarkupNode* copy = MarkupNode::Create();
    if (!copy) return;
    Status status = copy->ConstructCopy(&state_, source, false);
    if (status == STATUS_OK) {
      // Success has to mean that the typed text arrived; a failed text copy may not be reported as
      // STATUS_OK.
      EXPECT_EQ(CurrentText(copy), u"typed text");
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
    // Runs after a failed ConstructCopy too, so a partly copied node must be fit for deletion.
    MarkupNode::DeleteSubtree(copy);
  });
  // At least three failures are required, so a sweep that injected hardly any cannot pass
  // unnoticed.
  EXPECT_GT(failures, 2u);
  MarkupNode::DeleteSubtree(source);
  ExpectAllReturned();
}

TEST_F(FormValueTest, RepetitionRecordsAreFormsOwnCodes) {
  MarkupNode* block = Html(HTML_ELEMENT_DIV);
  // With nothing stored, the serial reads as -1 but the template as 0.
  EXPECT_EQ(block->GetRepetitionSerial(), -1);
  EXPECT_EQ(block->GetRepetitionTemplate(), 0);
  auto set = [&](int32_t code, int32_t group, int32_t number) {
    // The number itself travels in the value argument, cast to an integer of pointer size; it is
    // not pointed to.
    block->SetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(number), false, group, true,
                        false, false, false, false);
  };
  // The same code in another private group is not the serial.
  set(ATTR_FORM_PRIVATE_SERIAL, ATTR_GROUP_MARKUP, 9);
  EXPECT_EQ(block->GetRepetitionSerial(), -1);
  set(ATTR_FORM_PRIVATE_SERIAL, ATTR_GROUP_FORM_STATE, 0);
  // A stored 0 reads the same as no serial, so 0 cannot serve as one.
  EXPECT_EQ(block->GetRepetitionSerial(), -1);
  set(ATTR_FORM_PRIVATE_SERIAL, ATTR_GROUP_FORM_STATE, 7);
  EXPECT_EQ(block->GetRepetitionSerial(), 7);
  const int32_t slots = block->SlotCount();
  ASSERT_EQ(block->SetRepetitionTemplate(3), STATUS_OK);
  // The later 5 has to replace the 3, and the two calls together may add at most two slots.
  ASSERT_EQ(block->SetRepetitionTemplate(5), STATUS_OK);
  EXPECT_EQ(block->GetRepetitionTemplate(), 5);
  EXPECT_LE(block->SlotCount(), slots + 2);
  EXPECT_EQ(block->GetRepetitionSerial(), 7);
  MarkupNode::DeleteSubtree(block);
  ExpectAllReturned();
}

// A template's subtree: div > (input, a > span); "[t]" the placeholder.
struct TemplateTree {
  // Root of the tree: once Build has succeeded, deleting it deletes the other three too.
  MarkupNode* div;
  MarkupNode* input;
  MarkupNode* link;
  MarkupNode* span;
};

class SubstitutionTest : public FormValueTest {
 protected:
  // Creates the four nodes before linking any, so that on failure each one made can be deleted
  // singly without deleting another twice.
  bool Build(TemplateTree* tree) {
    tree->div = Html(HTML_ELEMENT_DIV, {{HTML_ATTRIBUTE_TITLE, u"\uFEFFrow [t]"}});
    // The value holds the placeholder twice, to show that replacement goes on after the first
    // match.
    tree->input = Html(HTML_ELEMENT_INPUT,
                       {{HTML_ATTRIBUTE_NAME, u"row[t]"}, {HTML_ATTRIBUTE_VALUE, u"[t]-[t]"}});
    tree->link =
        Html(HTML_ELEMENT_A, {{HTML_ATTRIBUTE_HREF, u"p[t].html"}, {HTML_ATTRIBUTE_CLASS, u"k"}});
    tree->span = Html(HTML_ELEMENT_SPAN, {{HTML_ATTRIBUTE_ID, u"s[t]"}});
    if (!tree->div || !tree->input || !tree->link || !tree->span) {
      for (MarkupNode* node : {tree->div, tree->input, tree->link, tree->span})
        if (node) MarkupNode::DeleteSubtree(node);
      return false;
    }
    tree->input->AppendTo(tree->div);
    tree->link->AppendTo(tree->div);
    tree->span->AppendTo(tree->link);
    return true;
  }
};

TEST_F(SubstitutionTest, PlaceholdersInTheWholeSubtreeBecomeTheReplacement) {
  TemplateTree tree;
  ASSERT_TRUE(Build(&tree));
  // Taken before the substitution, to show that rewriting the text does not turn href into another
  // kind of value.
  const uint32_t href_kind = tree.link
                                 ->Slots()[tree.link->FindAttributeIndex(
                                     HTML_ATTRIBUTE_HREF, nullptr, 0, false, false, false)]
                                 .Kind();
  ScriptEnvironmentDouble script;
  script.refused_code = HTML_ATTRIBUTE_VALUE;
  ASSERT_EQ(tree.div->SubstituteInSubtree(&state_, &script, u"[t]", u"12"), STATUS_OK);
  struct Row {
    MarkupNode* node;
    int32_t code;
    std::u16string_view text;
  } rows[] = {
      {tree.div, HTML_ATTRIBUTE_TITLE, u"row 12"},  // the marker dropped
      {tree.input, HTML_ATTRIBUTE_NAME, u"row12"},
      {tree.input, HTML_ATTRIBUTE_VALUE, u"[t]-[t]"},  // refused
      {tree.link, HTML_ATTRIBUTE_HREF, u"p12.html"},
      {tree.link, HTML_ATTRIBUTE_CLASS, u"k"},
      {tree.span, HTML_ATTRIBUTE_ID, u"s12"},
  };
  for (const Row& row : rows) EXPECT_EQ(Text(row.node, row.code), row.text) << row.code;
  EXPECT_EQ(tree.link
                ->Slots()[tree.link->FindAttributeIndex(HTML_ATTRIBUTE_HREF, nullptr, 0, false,
                                                        false, false)]
                .Kind(),
            href_kind);
  // Told of each change it allowed, in document order.
  std::vector<std::pair<MarkupNode*, int32_t>> told = {{tree.div, HTML_ATTRIBUTE_TITLE},
                                                       {tree.input, HTML_ATTRIBUTE_NAME},
                                                       {tree.link, HTML_ATTRIBUTE_HREF},
                                                       {tree.span, HTML_ATTRIBUTE_ID}};
  // The refused value and the class without a placeholder are missing from the list: a refusal
  // skips one attribute without ending the walk, and unmatched text is not reported.
  EXPECT_EQ(script.changed, told);
  // An empty placeholder matches nothing; without a script side every
  // change is made.
  ASSERT_EQ(tree.div->SubstituteInSubtree(&state_, nullptr, u"", u"x"), STATUS_OK);
  EXPECT_EQ(Text(tree.input, HTML_ATTRIBUTE_VALUE), u"[t]-[t]");
  // The replacement goes in as literal characters: the entity reference is not decoded, and both
  // places in the value receive it.
  ASSERT_EQ(tree.div->SubstituteInSubtree(&state_, nullptr, u"[t]", u"&amp;"), STATUS_OK);
  EXPECT_EQ(Text(tree.input, HTML_ATTRIBUTE_VALUE), u"&amp;-&amp;");
  MarkupNode::DeleteSubtree(tree.div);
  ExpectAllReturned();
}

TEST_F(SubstitutionTest, AFailureStopsTheWalkAndMemoryFailuresLeaveEachValueWhole) {
  TemplateTree tree;
  ASSERT_TRUE(Build(&tree));
  ScriptEnvironmentDouble script;
  script.failing_code = HTML_ATTRIBUTE_NAME;
  EXPECT_EQ(tree.div->SubstituteInSubtree(&state_, &script, u"[t]", u"0"), STATUS_ERROR);
  // The name is already rewritten when the script side reports its failure, and the change is not
  // rolled back.
  EXPECT_EQ(Text(tree.input, HTML_ATTRIBUTE_NAME), u"row0");
  // The link follows the input in document order, so the stopped walk did not reach it.
  EXPECT_EQ(Text(tree.link, HTML_ATTRIBUTE_HREF), u"p[t].html");
  MarkupNode::DeleteSubtree(tree.div);

  uint64_t failures = SweepAllocationFailures([&] {
    TemplateTree each;
    if (!Build(&each)) return;
    Status status = each.div->SubstituteInSubtree(&state_, nullptr, u"[t]", u"0");
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
    std::u16string_view name = Text(each.input, HTML_ATTRIBUTE_NAME);
    std::u16string_view href = Text(each.link, HTML_ATTRIBUTE_HREF);
    // Each value may be old or new depending on where memory ran out, but not cut short or lost.
    EXPECT_TRUE(name == u"row[t]" || name == u"row0");
    EXPECT_TRUE(href == u"p[t].html" || href == u"p0.html");
    if (status == STATUS_OK) {
      // The span comes last in the walk, so success implies that it was reached.
      EXPECT_EQ(Text(each.span, HTML_ATTRIBUTE_ID), u"s0");
    }
    MarkupNode::DeleteSubtree(each.div);
  });
  // Four nodes are built before substitution starts, so more than one failure per node is asked
  // for.
  EXPECT_GT(failures, 4u);
  ExpectAllReturned();
}

}  // namespace
