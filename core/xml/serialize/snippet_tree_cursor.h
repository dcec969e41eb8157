// SnippetTreeCursor: the tree cursor over an XmlSnippet, for its serializing
// and replaying. It keeps the path of child indexes from the snippet's root
// to the current node; the root itself is the document. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/xml/serialize/xml_tree_processor.h"
#include "core/xml/serialize/xml_walk_stack.h"

class XmlSnippet;
class XmlSnippetNode;

class SnippetTreeCursor final : public XmlTreeCursor {
 public:
  // The path made room for as deep as the snippet goes; STATUS_NO_MEMORY.
  [[nodiscard]] static Status Create(Own<SnippetTreeCursor>* result, XmlSnippet* snippet) noexcept;

  explicit SnippetTreeCursor(XmlSnippet* snippet) noexcept;

  bool Move(int32_t direction, bool skip_text) override;
  bool NextAttribute(XmlPrefixedName* name, const uni_char** value, bool* specified, bool* id) override;
  void RestartAttributes() override { attribute_ = 0; }

 private:
  void Land(XmlSnippetNode* node) noexcept;

  XmlSnippet* snippet_;
  XmlSnippetNode* root_ = nullptr;
  // Null at the document.
  XmlSnippetNode* node_ = nullptr;
  // Each node on the path: its index among its parent's children and, for
  // an element, whether its white space is kept, set on it or inherited.
  struct Step {
    int32_t index;
    int32_t preserve;
  };
  XmlWalkStack<Step> path_;
  int32_t attribute_ = 0;
};
