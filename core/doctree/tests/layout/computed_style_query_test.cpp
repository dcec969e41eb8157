// An element's computed style as a script asks for it: the node each part
// styles, the update before a read for an element in its document, and no
// answer without a view or the part's node.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/doctree/layout/computed_style_reader.h"
#include "core/doctree/layout/document_style_defaults.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/url/resource/content_codes.h"

namespace {

// Records what the query asks, naming nodes by id or, for generated ones,
// by kind.
class ReaderDouble final : public ComputedStyleReader {
 public:
  bool HasView(MarkupDocState*) override {
    log += "view ";
    return view;
  }
  Status BringUpToDate(MarkupDocState*) override {
    log += "update ";
    return update_answer;
  }
  Status ReadProperty(MarkupNode* node, MarkupNode* element, int32_t property, bool first_line,
                      bool current, MarkupDocState*, StyleDecl**) override {
    log += "read:" + Name(node) + (node == element ? "" : "@" + Name(element)) + ":" +
           std::to_string(property) + (first_line ? ":line" : "") + (current ? ":current" : "") +
           " ";
    return STATUS_OK;
  }
  static std::string Name(const MarkupNode* node) {
    if (node->IsText()) return "text";
    if (node->GeneratedKind() != MarkupNode::GENERATED_NONE)
      return "gen" + std::to_string(node->GeneratedKind());
    std::string out;
    for (const uni_char* id = node->GetIdValue(); id && *id; ++id) out += static_cast<char>(*id);
    return out;
  }

  bool view = true;
  Status update_answer = STATUS_OK;
  std::string log;
};

// The document's style source, which gives the reader.
class StyleSourceDouble final : public DocumentStyleSource {
 public:
  int32_t ApplyElementStyle(MarkupNode*) override { return 0; }
  bool ReadStyleDefaults(MarkupNode*, DocumentStyleDefaults*) override { return false; }
  ComputedStyleReader* ComputedStyles() override { return reader; }
  ComputedStyleReader* reader = nullptr;
};

class ComputedStyleQueryTest : public doctree_test::DoctreeUrlFixture {
 protected:
  void SetUp() override {
    DoctreeUrlFixture::SetUp();
    source_.reader = &reader_;
    page_ = std::make_unique<document_test::KindPage>(CONTENT_HTML);
    page_->Load(u"<p id=p>ab</p><div id=d>cd</div>", {});
    page_->document.State()->SetStyleSource(&source_);
  }
  void TearDown() override {
    page_.reset();
    ExpectAllReturned();
    DoctreeUrlFixture::TearDown();
  }
  MarkupNode* ById(const char* id) {
    for (TreeNode* walk = page_->document.Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement() && ReaderDouble::Name(node) == id) return node;
    }
    return nullptr;
  }
  MarkupNode* Generated(MarkupNode* parent, int32_t kind, bool first) {
    MarkupNode* node = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
    node->SetOrigin(NODE_ORIGIN_LAYOUT);
    node->SetGeneratedKind(kind);
    if (first && parent->FirstChild())
      node->InsertBefore(parent->FirstChild());
    else
      node->AppendTo(parent);
    return node;
  }
  std::string Ask(MarkupNode* element, int32_t part, bool current = false) {
    reader_.log.clear();
    StyleDecl* out = nullptr;
    EXPECT_EQ(element->GetComputedStyleValue(14, part, page_->document.State(), current, &out),
              STATUS_OK);
    EXPECT_EQ(out, nullptr);
    return reader_.log;
  }

  ReaderDouble reader_;
  StyleSourceDouble source_;
  std::unique_ptr<document_test::KindPage> page_;
};

TEST_F(ComputedStyleQueryTest, EachPartReadsItsOwnNode) {
  MarkupNode* p = ById("p");
  MarkupNode* d = ById("d");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(d, nullptr);
  // p has a ::before and an ::after with their rules and a first-letter
  // wrapper round its text; d has the nodes but not the rules.
  MarkupNode* text = static_cast<MarkupNode*>(p->FirstChild());
  ASSERT_TRUE(text->IsText());
  MarkupNode* letter = Generated(p, MarkupNode::GENERATED_FIRST_LETTER, false);
  text->Detach();
  text->AppendTo(letter);
  Generated(p, MarkupNode::GENERATED_BEFORE, true);
  Generated(p, MarkupNode::GENERATED_AFTER, false);
  p->SetState(MarkupNode::STATE_BEFORE_RULE | MarkupNode::STATE_AFTER_RULE, true);
  Generated(d, MarkupNode::GENERATED_BEFORE, true);
  Generated(d, MarkupNode::GENERATED_AFTER, false);

  struct Row {
    MarkupNode* element;
    int32_t part;
    const char* log;
  } rows[] = {
      {p, MarkupNode::STYLE_PART_ELEMENT, "view update read:p:14 "},
      {p, MarkupNode::STYLE_PART_FIRST_LINE, "view update read:p:14:line "},
      {p, MarkupNode::STYLE_PART_FIRST_LETTER, "view update read:text@p:14 "},
      {p, MarkupNode::STYLE_PART_BEFORE, "view update read:gen1@p:14 "},
      {p, MarkupNode::STYLE_PART_AFTER, "view update read:gen2@p:14 "},
      // Without the rules the generated nodes are not the element's parts,
      // and a text outside a first-letter node is none.
      {d, MarkupNode::STYLE_PART_BEFORE, "view update "},
      {d, MarkupNode::STYLE_PART_AFTER, "view update "},
      {d, MarkupNode::STYLE_PART_FIRST_LETTER, "view update "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.part);
    EXPECT_EQ(Ask(row.element, row.part), row.log);
  }
  EXPECT_EQ(Ask(p, MarkupNode::STYLE_PART_ELEMENT, true), "view update read:p:14:current ");

  // With the rules but a page's own first and last children, no part.
  d->SetState(MarkupNode::STATE_BEFORE_RULE | MarkupNode::STATE_AFTER_RULE, true);
  for (TreeNode* generated : {d->FirstChild(), d->LastChild()}) {
    generated->Detach();
    MarkupNode::DeleteSubtree(static_cast<MarkupNode*>(generated));
  }
  EXPECT_EQ(Ask(d, MarkupNode::STYLE_PART_BEFORE), "view update ");
  EXPECT_EQ(Ask(d, MarkupNode::STYLE_PART_AFTER), "view update ");
}

TEST_F(ComputedStyleQueryTest, NoViewNoUpdateOutsideTheTreeAndAFailedUpdate) {
  MarkupNode* p = ById("p");
  ASSERT_NE(p, nullptr);
  reader_.view = false;
  EXPECT_EQ(Ask(p, MarkupNode::STYLE_PART_ELEMENT), "view ");
  reader_.view = true;
  // An element out of the document's tree is read as it is.
  MarkupNode* loose = Element(HTML_ELEMENT_SPAN, XML_NS_INDEX_HTML);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(Ask(loose, MarkupNode::STYLE_PART_ELEMENT), "view read::14 ");
  MarkupNode::DeleteSubtree(loose);
  // A layout that runs out of memory answers so, and nothing is read.
  reader_.update_answer = STATUS_NO_MEMORY;
  reader_.log.clear();
  StyleDecl* out = nullptr;
  EXPECT_EQ(p->GetComputedStyleValue(14, 0, page_->document.State(), false, &out),
            STATUS_NO_MEMORY);
  EXPECT_EQ(reader_.log, "view update ");
  // Without a reader there is no answer.
  source_.reader = nullptr;
  EXPECT_EQ(p->GetComputedStyleValue(14, 0, page_->document.State(), false, &out), STATUS_OK);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
