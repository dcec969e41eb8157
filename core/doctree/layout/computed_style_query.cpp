// An element's computed style as a script asks for it: the node styled for
// the part, read through the installed reader once style and layout are
// current.
#include "core/doctree/document/markup_document.h"
#include "core/doctree/layout/computed_style_reader.h"
#include "core/doctree/layout/document_style_defaults.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"

namespace {

bool IsInDocumentOf(const MarkupNode* element, MarkupDocState* state) noexcept {
  const MarkupNode* root = element;
  while (root->ParentNode()) root = root->ParentNode();
  MarkupDocument* document = MarkupDocument::OfRoot(root);
  return document && document->State() == state;
}

// The first text inside the element whose parent is a first-letter node.
MarkupNode* FirstLetterText(MarkupNode* element) noexcept {
  const TreeNode* end = element->NextAfterSubtree();
  for (TreeNode* walk = element->FirstChild(); walk && walk != end; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    MarkupNode* parent = node->ParentNode();
    if (node->IsText() && parent && parent->GeneratedKind() == MarkupNode::GENERATED_FIRST_LETTER)
      return node;
  }
  return nullptr;
}

// The ::before or ::after node of an element with the rule: only a child
// generated for it answers, never a child of the page's own.
MarkupNode* GeneratedChild(MarkupNode* element, uint32_t rule, int32_t kind) noexcept {
  if (!element->HasState(rule)) return nullptr;
  auto* child = static_cast<MarkupNode*>(
      kind == MarkupNode::GENERATED_BEFORE ? element->FirstChild() : element->LastChild());
  return child && child->GeneratedKind() == kind ? child : nullptr;
}

}  // namespace

ComputedStyleReader::~ComputedStyleReader() = default;

Status MarkupNode::GetComputedStyleValue(int32_t property, int32_t part, MarkupDocState* state,
                                         bool current, StyleDecl** out) noexcept {
  *out = nullptr;
  DocumentStyleSource* source = state ? state->StyleSource() : nullptr;
  ComputedStyleReader* reader = source ? source->ComputedStyles() : nullptr;
  if (!reader || !reader->HasView(state)) return STATUS_OK;
  if (IsInDocumentOf(this, state)) RETURN_IF_ERROR(reader->BringUpToDate(state));
  MarkupNode* node = this;
  switch (part) {
    case STYLE_PART_FIRST_LETTER:
      node = FirstLetterText(this);
      break;
    case STYLE_PART_AFTER:
      node = GeneratedChild(this, STATE_AFTER_RULE, GENERATED_AFTER);
      break;
    case STYLE_PART_BEFORE:
      node = GeneratedChild(this, STATE_BEFORE_RULE, GENERATED_BEFORE);
      break;
    default:
      break;
  }
  if (!node) return STATUS_OK;
  return reader->ReadProperty(node, this, property, part == STYLE_PART_FIRST_LINE, current, state,
                              out);
}
