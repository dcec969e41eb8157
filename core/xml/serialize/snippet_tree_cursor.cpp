/*
 * Walks a snippet's nodes by their parent and child links, while path_ remembers the index of each
 * node on the way down so that the next sibling can be found. Move changes the path and then calls
 * Land, which refills the public state fields for the node reached. The snippet's root is never
 * shown as an element: node_ is null there and the cursor reports a document.
 */
#include "core/xml/serialize/snippet_tree_cursor.h"

#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_snippet.h"

Status SnippetTreeCursor::Create(Own<SnippetTreeCursor>* result, XmlSnippet* snippet) noexcept {
  Own<SnippetTreeCursor> cursor = MakeOwn<SnippetTreeCursor>(snippet);
  if (!cursor) return STATUS_NO_MEMORY;
  const XmlSnippetContent* content = snippet ? snippet->Content() : nullptr;
  // Texts stand one level below the deepest element.
  RETURN_IF_ERROR(cursor->path_.Reserve((content ? content->capacity : 0) + 2));
  *result = std::move(cursor);
  return STATUS_OK;
}

SnippetTreeCursor::SnippetTreeCursor(XmlSnippet* snippet) noexcept : snippet_(snippet) {
  const XmlSnippetContent* content = snippet ? snippet->Content() : nullptr;
  // Without a snippet or its content root_ stays null: the cursor then shows an empty document and
  // finds no first child.
  root_ = content ? const_cast<XmlSnippetNode*>(&content->root) : nullptr;
  xml_version = content && content->xml_version == 1 ? 1 : 0;
}

bool SnippetTreeCursor::Move(int32_t direction, bool) {
  switch (direction) {
    case MOVE_RESET:
      path_.Clear();
      node_ = nullptr;
      Land(nullptr);
      return true;
    case MOVE_FIRST_CHILD: {
      // At the document the children are those of the hidden root.
      XmlSnippetNode* parent = node_ ? node_ : root_;
      if (!parent || parent->kind != XmlSnippetNode::KIND_ELEMENT) return false;
      XmlSnippetNode* child = parent->children ? parent->children[0] : nullptr;
      if (!child) return false;
      // Pushed before Land, which writes the white space flag into the top step. If the push
      // raises, the cursor still stands on the parent.
      path_.PushOrRaise(Step{0, 0});
      Land(child);
      return true;
    }
    case MOVE_NEXT_SIBLING: {
      if (!node_) return false;
      // The arrays end with a null, so the slot after a child is there.
      XmlSnippetNode* sibling = node_->parent->children[path_.Top().index + 1];
      if (!sibling) return false;
      ++path_.Top().index;
      Land(sibling);
      return true;
    }
    case MOVE_PARENT:
      if (!node_) return false;
      path_.Pop();
      // The step is popped first, so that the top one is the parent's again when Land works out
      // its white space. Reaching the root means the document, with an empty path.
      Land(node_->parent == root_ ? nullptr : node_->parent);
      return true;
    default:
      return false;
  }
}

// Every field is reset first, so nothing of the node before shows through, and attributes start
// again from the first.
void SnippetTreeCursor::Land(XmlSnippetNode* node) noexcept {
  node_ = node;
  attribute_ = 0;
  text = u"";
  text_length = 0;
  pi_target = nullptr;
  element_name.SetShallow(nullptr, nullptr, nullptr);
  preserve_space = 0;
  in_html_namespace = false;
  if (!node) {
    kind = KIND_DOCUMENT;
    return;
  }
  if (node->kind == XmlSnippetNode::KIND_TEXT) {
    kind = KIND_TEXT;
    text = node->text.CStr();
    text_length = node->text.Length();
    return;
  }
  kind = node->parent == root_ ? KIND_TOP_ELEMENT : KIND_ELEMENT;
  element_name.AssignShallow(node->name);
  // An xml:space of its own decides; else kept text or an element inside
  // kept white space keeps it.
  const int32_t level = path_.Size() - 1;
  // The step below the top is the parent's. Under a parent with preserve 1, a child without
  // xml:space gets 1, while one with xml:space "default" ends with 0 after the loop.
  preserve_space = node->preserve_space || (level > 0 && path_[level - 1].preserve) ? 1 : 0;
  for (int32_t i = 0; XmlSnippetAttribute* attribute = node->AttributeAt(i); ++i) {
    const XmlPrefixedName& name = attribute->name;
    if (name.IsXmlNamespace() && name.Local() && UniStrEquals(name.Local(), u"space"))
      preserve_space = UniStrEquals(attribute->value.CStr(), u"preserve") ? 1 : 0;
  }
  // Stored for the children, which read it as their parent's step.
  path_[level].preserve = preserve_space;
  in_html_namespace = node->name.IsXhtmlNamespace();
}

// Hands out borrowed names and values, and reports each attribute as specified.
bool SnippetTreeCursor::NextAttribute(XmlPrefixedName* name, const uni_char** value, bool* specified, bool* id) {
  if (!node_ || node_->kind != XmlSnippetNode::KIND_ELEMENT) return false;
  XmlSnippetAttribute* attribute = node_->AttributeAt(attribute_);
  if (!attribute) return false;
  ++attribute_;
  name->AssignShallow(attribute->name);
  *value = attribute->value.CStr();
  *specified = true;
  *id = attribute->id;
  return true;
}
