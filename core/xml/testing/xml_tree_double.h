// A tree for tests of what walks trees through an XmlTreeCursor: nodes of
// every cursor kind built in place, and the cursor over them. Texts are
// kept as given, including what no document could hold.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/xml/serialize/xml_tree_processor.h"

namespace xml_tree_double {

// Builds a tree by hand and lets a cursor walk it, reporting each node through the fields the
// cursor inherits. The builder methods append to the node they are called on, and a parent owns
// its children while `parent` is a plain back pointer. The cursor borrows the tree, so the nodes
// must outlive it and stay unchanged while it reads. A walk begins with `MOVE_RESET`; until then
// there is no current node for the other moves to start from.
struct Node {
  int32_t kind = XmlTreeCursor::KIND_DOCUMENT;
  std::u16string uri, prefix, local, text, target;
  // Keeps an absent URI apart from an empty one: the cursor passes null for the first and an empty
  // string for the second.
  bool has_uri = false;
  bool has_prefix = false;
  int32_t preserve = 0;
  bool html = false;
  struct Attribute {
    std::u16string uri, prefix, local, value;
    bool has_uri = false;
    bool has_prefix = false;
    bool specified = true;
    bool id = false;
  };
  std::vector<Attribute> attributes;
  std::vector<std::unique_ptr<Node>> children;
  Node* parent = nullptr;

  // The returned pointer stays valid as more children are added, since the vector moves only the
  // owning pointers, not the nodes.
  Node* Add(int32_t child_kind) {
    children.push_back(std::make_unique<Node>());
    Node* child = children.back().get();
    child->kind = child_kind;
    child->parent = this;
    return child;
  }
  // An element: "local", "prefix:local" with a URI, or a name with a
  // colon and no URI.
  Node* Element(const std::u16string& name, const std::u16string* in_uri = nullptr) {
    Node* child = Add(XmlTreeCursor::KIND_ELEMENT);
    const size_t colon = name.find(u':');
    // With a URI, "p:x" splits into prefix "p" and local "x"; without one, the local name is all
    // of "p:x" and no prefix is set.
    if (in_uri && colon != std::u16string::npos) {
      child->prefix = name.substr(0, colon);
      child->has_prefix = true;
      child->local = name.substr(colon + 1);
    } else {
      child->local = name;
    }
    if (in_uri) {
      child->uri = *in_uri;
      child->has_uri = true;
    }
    return child;
  }
  Node* Text(const std::u16string& content, int32_t text_kind = XmlTreeCursor::KIND_TEXT) {
    Node* child = Add(text_kind);
    child->text = content;
    return child;
  }
  Node* Pi(const std::u16string& pi_target, const std::u16string& data) {
    Node* child = Add(XmlTreeCursor::KIND_PROCESSING_INSTRUCTION);
    child->target = pi_target;
    child->text = data;
    return child;
  }
  // Returns this node, not the attribute, so calls can be chained. Duplicate names are kept, in
  // call order.
  Node* Attr(const std::u16string& name, const std::u16string& value, const std::u16string* in_uri = nullptr,
             bool specified = true) {
    Attribute attribute;
    const size_t colon = name.find(u':');
    if (in_uri && colon != std::u16string::npos) {
      attribute.prefix = name.substr(0, colon);
      attribute.has_prefix = true;
      attribute.local = name.substr(colon + 1);
    } else {
      attribute.local = name;
    }
    if (in_uri) {
      attribute.uri = *in_uri;
      attribute.has_uri = true;
    }
    attribute.value = value;
    attribute.specified = specified;
    attributes.push_back(attribute);
    return this;
  }
};

// Elements directly under the document are its top elements.
class Cursor final : public XmlTreeCursor {
 public:
  explicit Cursor(Node* root, int32_t version = 0) : root_(root) { xml_version = version; }

  // A move that returns false changes nothing: position, reported fields and move count stay as
  // they were.
  bool Move(int32_t direction, bool) override {
    Node* to = nullptr;
    switch (direction) {
      case MOVE_RESET:
        to = root_;
        break;
      case MOVE_FIRST_CHILD:
        if (!(current_->kind == KIND_DOCUMENT || current_->kind == KIND_ELEMENT) || current_->children.empty())
          return false;
        to = current_->children.front().get();
        break;
      case MOVE_NEXT_SIBLING: {
        // The root ends the walk even if it has a parent, and a root without one is never
        // dereferenced through it.
        if (current_ == root_) return false;
        auto& siblings = current_->parent->children;
        for (size_t i = 0; i + 1 < siblings.size(); ++i)
          if (siblings[i].get() == current_) to = siblings[i + 1].get();
        if (!to) return false;
        break;
      }
      case MOVE_PARENT:
        if (current_ == root_) return false;
        to = current_->parent;
        break;
      default:
        return false;
    }
    // Counts only moves that have a target. With `fail_at_move` 3, the third such move raises
    // before the position changes; trying it again counts as 4 and succeeds.
    ++moves;
    if (fail_at_move && moves == fail_at_move) RaiseNoMemory();
    current_ = to;
    attribute_ = 0;
    // Only the reported kind changes; the node keeps `KIND_ELEMENT`, which the first-child test
    // relies on.
    kind = to->kind == KIND_ELEMENT && to->parent == root_ ? KIND_TOP_ELEMENT : to->kind;
    text = to->text.c_str();
    text_length = static_cast<int32_t>(to->text.size());
    pi_target = to->target.c_str();
    element_name.SetShallow(to->has_uri ? to->uri.c_str() : nullptr, to->has_prefix ? to->prefix.c_str() : nullptr,
                            to->local.c_str());
    preserve_space = to->preserve;
    in_html_namespace = to->html;
    return true;
  }

  void RestartAttributes() override { attribute_ = 0; }

  bool NextAttribute(XmlPrefixedName* name, const uni_char** value, bool* specified, bool* id) override {
    // At the end the outputs are left untouched, and the answer stays false until a restart or a
    // successful move.
    if (attribute_ >= current_->attributes.size()) return false;
    const Node::Attribute& attribute = current_->attributes[attribute_++];
    name->SetShallow(attribute.has_uri ? attribute.uri.c_str() : nullptr,
                     attribute.has_prefix ? attribute.prefix.c_str() : nullptr, attribute.local.c_str());
    *value = attribute.value.c_str();
    *specified = attribute.specified;
    *id = attribute.id;
    return true;
  }

  int32_t moves = 0;
  // Raises out of memory at that move (1 the reset).
  int32_t fail_at_move = 0;

 private:
  Node* root_;
  Node* current_ = nullptr;
  size_t attribute_ = 0;
};

}  // namespace xml_tree_double
