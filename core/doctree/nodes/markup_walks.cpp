// Walks through generated nodes, ancestor and position tests, end tags and
// the text tests. Every walk follows the TreeNode links in a loop.
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/hooks/markup_services.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t NON_GENERATED = NODE_ORIGIN_DEFERRED_EVENTS;
constexpr int32_t STYLED = NODE_ORIGIN_LAYOUT;

MarkupNode* AsNode(const TreeNode* node) noexcept {
  return static_cast<MarkupNode*>(const_cast<TreeNode*>(node));
}

bool Hidden(const TreeNode* node, int32_t threshold) noexcept {
  return AsNode(node)->Origin() >= threshold;
}

MarkupNode* ParentPast(const MarkupNode* node, int32_t threshold) noexcept {
  for (TreeNode* up = node->Parent(); up; up = up->Parent()) {
    if (!Hidden(up, threshold)) return AsNode(up);
  }
  return nullptr;
}

MarkupNode* FirstChildPast(const MarkupNode* node, int32_t threshold) noexcept {
  TreeNode* child = node->FirstChild();
  while (child && Hidden(child, threshold) && child->FirstChild()) child = child->FirstChild();
  if (child && Hidden(child, threshold)) {
    const TreeNode* end = node->NextAfterSubtree();
    for (TreeNode* walk = child->Next(); walk && walk != end; walk = walk->Next()) {
      if (!Hidden(walk, threshold)) return AsNode(walk);
    }
    return nullptr;
  }
  return AsNode(child);
}

MarkupNode* LastChildPast(const MarkupNode* node, int32_t threshold) noexcept {
  TreeNode* child = node->LastChild();
  while (child && Hidden(child, threshold) && child->LastChild()) child = child->LastChild();
  if (!child) return nullptr;
  if (!Hidden(child, threshold)) return AsNode(child);
  for (child = child->Prev(); child && child != node && Hidden(child, threshold);
       child = child->Prev()) {
  }
  if (!child || child == node) return nullptr;
  const MarkupNode* owner = Hidden(node, threshold) ? ParentPast(node, threshold) : node;
  auto* found = AsNode(child);
  for (MarkupNode* up = ParentPast(found, threshold); up && up != owner;
       up = ParentPast(found, threshold))
    found = up;
  return found;
}

MarkupNode* NextSiblingPast(const MarkupNode* node, int32_t threshold) noexcept {
  // Under a shown parent the sibling is the next one, unless that is hidden
  // and its children stand in its place.
  const TreeNode* parent = node->Parent();
  if (parent && !Hidden(parent, threshold)) {
    TreeNode* next = node->NextSibling();
    if (!next) return nullptr;
    if (!Hidden(next, threshold)) return AsNode(next);
  }
  MarkupNode* owner = ParentPast(node, threshold);
  const TreeNode* boundary = owner ? owner->NextAfterSubtree() : nullptr;
  TreeNode* walk = node->NextAfterSubtree();
  while (walk && walk != boundary) {
    if (!Hidden(walk, threshold)) return AsNode(walk);
    walk = walk->Next();
  }
  return nullptr;
}

MarkupNode* NextAfterSubtreePast(const MarkupNode* node, int32_t threshold) noexcept {
  for (const MarkupNode* from = node; from; from = ParentPast(from, threshold)) {
    if (MarkupNode* next = NextSiblingPast(from, threshold)) return next;
  }
  return nullptr;
}

MarkupNode* NextPast(const MarkupNode* node, int32_t threshold) noexcept {
  TreeNode* walk = node->Next();
  while (walk && Hidden(walk, threshold)) walk = walk->Next();
  return AsNode(walk);
}

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

bool IsWhiteSpaceClass(uni_char c) noexcept {
  int character_class = UniCharClass(c);
  return character_class >= UNI_CLASS_ZL && character_class <= UNI_CLASS_ZS;
}

bool ShowsContentOfItsOwn(const MarkupNode* node) noexcept {
  if (node->IsText()) {
    const uni_char* text = node->GetTextData();
    int32_t length = node->GetOwnTextLength();
    for (int32_t i = 0; text && i < length; ++i) {
      if (!IsWhiteSpaceClass(text[i])) return true;
    }
    return false;
  }
  if (node->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  switch (node->Type()) {
    case HTML_ELEMENT_HR:
    case HTML_ELEMENT_IMG:
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_TEXTAREA:
      return true;
    default:
      return false;
  }
}

}  // namespace


MarkupNode* MarkupNode::FirstChildNonGenerated() const noexcept {
  return FirstChildPast(this, NON_GENERATED);
}
MarkupNode* MarkupNode::LastChildNonGenerated() const noexcept {
  return LastChildPast(this, NON_GENERATED);
}
MarkupNode* MarkupNode::NextSiblingNonGenerated() const noexcept {
  return NextSiblingPast(this, NON_GENERATED);
}
MarkupNode* MarkupNode::NextAfterSubtreeNonGenerated() const noexcept {
  return NextAfterSubtreePast(this, NON_GENERATED);
}
MarkupNode* MarkupNode::NextNonGenerated() const noexcept { return NextPast(this, NON_GENERATED); }
MarkupNode* MarkupNode::ParentNonGenerated() const noexcept {
  return ParentPast(this, NON_GENERATED);
}
MarkupNode* MarkupNode::FirstChildStyled() const noexcept { return FirstChildPast(this, STYLED); }
MarkupNode* MarkupNode::LastChildStyled() const noexcept { return LastChildPast(this, STYLED); }
MarkupNode* MarkupNode::NextSiblingStyled() const noexcept { return NextSiblingPast(this, STYLED); }
MarkupNode* MarkupNode::NextAfterSubtreeStyled() const noexcept {
  return NextAfterSubtreePast(this, STYLED);
}
MarkupNode* MarkupNode::NextStyled() const noexcept { return NextPast(this, STYLED); }
MarkupNode* MarkupNode::ParentStyled() const noexcept { return ParentPast(this, STYLED); }

MarkupNode* MarkupNode::PrevNonGenerated() const noexcept {
  TreeNode* walk = Prev();
  while (walk && Hidden(walk, NON_GENERATED)) walk = walk->Prev();
  return AsNode(walk);
}

MarkupNode* MarkupNode::PrevSiblingStyled() const noexcept {
  const MarkupNode* owner = ParentStyled();
  const TreeNode* from = this;
  for (;;) {
    TreeNode* previous = from->PrevSibling();
    if (!previous) {
      from = from->Parent();
      if (!from || from == owner) return nullptr;
      continue;
    }
    if (!Hidden(previous, STYLED)) return AsNode(previous);
    if (MarkupNode* inside = LastChildPast(AsNode(previous), STYLED)) return inside;
    from = previous;
  }
}

MarkupNode* MarkupNode::FindAncestorInTypeRange(int32_t low, int32_t high) const noexcept {
  if (Type() >= low && Type() <= high) return AsNode(this);
  for (MarkupNode* up = ParentPast(this, STYLED); up; up = ParentPast(up, STYLED)) {
    if (up->Type() >= low && up->Type() <= high) return up;
  }
  return nullptr;
}

MarkupNode* MarkupNode::FindAnchorAncestor() const noexcept {
  return FindAncestorInTypeRange(HTML_ELEMENT_A, HTML_ELEMENT_A);
}

bool MarkupNode::IsFirstElementChild() const noexcept {
  MarkupNode* parent = ParentNonGenerated();
  if (!parent) return false;
  MarkupNode* child = parent->FirstChildNonGenerated();
  while (child && child->Type() < 254) child = child->NextSiblingNonGenerated();
  return child == this;
}

MarkupNode* MarkupNode::FindContainingElement(bool mode, bool stop_at_root,
                                              bool table_only) const noexcept {
  if (IsType(SVG_ELEMENT_FOREIGN_OBJECT, XML_NS_TYPE_SVG)) return nullptr;
  const MarkupNode* node = this;
  for (MarkupNode* up = node->ParentNode(); up; up = up->ParentNode()) {
    MarkupNode* end = up->GetEndTagNode(true);
    if (end && end->Precedes(node)) continue;
    LayoutNode* box = up->GetLayoutBox();
    if (!box) continue;
    if (!mode) {
      if (table_only ? IsHtml(up, HTML_ELEMENT_TABLE) : box->HoldsContent(up->NamespaceIndex())) return up;
    }
    bool html = up->GetNamespaceType() == XML_NS_TYPE_HTML;
    int32_t type = up->Type();
    if (html && (type == HTML_ELEMENT_IMG || type == HTML_ELEMENT_EMBED || type == HTML_ELEMENT_OBJECT ||
                 type == HTML_ELEMENT_APPLET || type == HTML_ELEMENT_IFRAME)) {
      if (box->IsReplacedContent(type == HTML_ELEMENT_EMBED ? HTML_ELEMENT_IMG : type)) return up;
      continue;
    }
    if (up->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG)) {
      if (box->IsReplacedContent(type)) return up;
      continue;
    }
    if (html && type == HTML_ELEMENT_OPTION) return up;
    if (html && (type == HTML_ELEMENT_SELECT || type == HTML_ELEMENT_TEXTAREA)) {
      auto plainly_placed = [](const MarkupNode* n) {
        return n->GeneratedKind() == GENERATED_NONE || n->GeneratedKind() == GENERATED_FIRST_LINE;
      };
      if (plainly_placed(node) && plainly_placed(up)) return up;
      node = up;
      continue;
    }
    if (stop_at_root) {
      if (!up->Parent()) return up;
    } else if (!mode || !up->Parent() || box->IsPositioned()) {
      if (box->IsContainingBlock() || ((mode || table_only) && box->IsPositioned())) return up;
    }
  }
  return nullptr;
}

MarkupNode* MarkupNode::FindContainingBlockElement() const noexcept {
  for (MarkupNode* found = FindContainingElement(false, false, false); found;
       found = found->FindContainingElement(false, false, false)) {
    if (found->GetLayoutBox()->IsBlockContainer()) return found;
  }
  return nullptr;
}

MarkupNode* MarkupNode::GetEndTagNode(bool box_check) const noexcept {
  if (!end_tag_ || GetNamespaceType() == XML_NS_TYPE_SVG) return nullptr;
  if (box_check && layout_box_ && layout_box_->HoldsContent(NamespaceIndex())) return nullptr;
  return static_cast<MarkupNode*>(end_tag_);
}

int32_t MarkupNode::GetTextLength() const noexcept {
  if (IsText()) return GetOwnTextLength();
  int32_t length = 0;
  const TreeNode* end = NextAfterSubtree();
  for (const TreeNode* walk = FirstChild(); walk && walk != end;) {
    const MarkupNode* node = AsNode(walk);
    if (node->GeneratedKind() == GENERATED_FIRST_LETTER) {
      walk = walk->NextAfterSubtree();
      continue;
    }
    if (node->IsText()) length += node->GetOwnTextLength();
    walk = walk->Next();
  }
  return length;
}

bool MarkupNode::IsWhitespaceOnly() const noexcept {
  if (Type() == NODE_TYPE_TEXT_GROUP) {
    for (const MarkupNode* child = FirstChildNode(); child; child = child->NextSiblingNode()) {
      if (!child->IsWhitespaceOnly()) return false;
    }
    return true;
  }
  const uni_char* text = GetTextData();
  int32_t length = GetOwnTextLength();
  for (int32_t i = 0; text && i < length; ++i) {
    uni_char c = text[i];
    if (!(c >= 1 && c <= 32) && UniCharClass(c) != UNI_CLASS_CC) return false;
  }
  return true;
}

bool MarkupNode::HasContent() const noexcept {
  if (ShowsContentOfItsOwn(this)) return true;
  const TreeNode* end = NextAfterSubtree();
  for (const TreeNode* walk = FirstChild(); walk && walk != end; walk = walk->Next()) {
    if (ShowsContentOfItsOwn(AsNode(walk))) return true;
  }
  return false;
}

const uni_char* MarkupNode::GetTextOrNewline() const noexcept {
  if (IsText()) return GetTextData();
  return IsHtml(this, HTML_ELEMENT_BR) ? u"\n" : nullptr;
}

const uni_char* MarkupNode::GetTextData() const noexcept {
  TextNodeText* record = GetTextRecord();
  return record ? record->text : nullptr;
}

int32_t MarkupNode::GetOwnTextLength() const noexcept {
  TextNodeText* record = GetTextRecord();
  return record ? record->Length() : 0;
}

const uni_char* MarkupNode::GetStoredTagName() const noexcept {
  // The builders put the name entry first; name tests ask for it per node.
  const AttrEntry* first = SlotCount() > 0 ? Slots() : nullptr;
  const bool leads = first && first->IsSpecial() && first->Code() == ATTR_PRIVATE_ELEMENT_NAME &&
                     first->Namespace() == ATTR_GROUP_MARKUP;
  int32_t index = leads ? 0
                        : FindAttributeIndex(ATTR_PRIVATE_ELEMENT_NAME, nullptr, ATTR_GROUP_MARKUP,
                                             false, true, false);
  if (index < 0) return nullptr;
  const AttrEntry& entry = Slots()[index];
  if (entry.Kind() != ATTR_VALUE_OBJECT || !entry.value) return nullptr;
  auto* value = reinterpret_cast<AttrValueObject*>(entry.value);
  if (!value->IsType(ATTR_VALUE_TYPE_QUALIFIED_NAME)) return nullptr;
  return static_cast<QualifiedNameValue*>(value)->Name().Local();
}

const uni_char* MarkupNode::GetTagName() const noexcept {
  if (!IsElement()) return nullptr;
  if (Type() != NODE_TYPE_UNKNOWN_ELEMENT) {
    if (const uni_char* name = GetTagNameInNamespace(Type(), NamespaceIndex())) return name;
  }
  return GetStoredTagName();
}
