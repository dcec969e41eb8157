// MarkupTreeCursor: the tree cursor over a subtree of the document tree, for
// writing it as XML, replaying it into a content sink or reading it into a
// snippet. Only nodes that are not layout-generated are visited; a text
// group is one text of its children's texts joined; a subtree whose start
// is not the document's root stands under a document of its own. Core
// thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/element_attribute_iterator.h"
#include "core/xml/serialize/xml_tree_processor.h"
#include "core/xml/serialize/xml_walk_stack.h"

class MarkupNode;
class MessageRouter;
class XmlSnippet;
class XmlTreeReplayer;
class XmlTreeSerializer;
class XmlUrl;

class MarkupTreeCursor final : public XmlTreeCursor {
 public:
  // Top is the element reported as the tree's main one (null: the start).
  MarkupTreeCursor(MarkupNode* start, MarkupNode* top) noexcept;
  ~MarkupTreeCursor() override;
  MarkupTreeCursor(const MarkupTreeCursor&) = delete;
  MarkupTreeCursor& operator=(const MarkupTreeCursor&) = delete;

  bool Move(int32_t direction, bool skip_text) override;
  bool NextAttribute(XmlPrefixedName* name, const uni_char** value, bool* specified,
                     bool* id) override;
  void RestartAttributes() override;

 private:
  bool AtDocument() const noexcept {
    return !current_ || (current_ == start_ && !virtual_document_);
  }
  bool Reported(const MarkupNode* node) const noexcept;
  // The node or the first of its following siblings that is reported.
  MarkupNode* FirstReported(MarkupNode* node) const noexcept;
  static MarkupNode* NextSiblingOf(const MarkupNode* node) noexcept;
  void Land(MarkupNode* node, bool join_text);
  // Joins a text group's texts whole, a 0 among them kept (raises when
  // memory runs out).
  void JoinGroup(const MarkupNode* group);
  // 1 preserve, 0 default, -1 when the element sets no xml:space.
  static int32_t OwnXmlSpace(const MarkupNode* element) noexcept;

  MarkupNode* start_;
  MarkupNode* top_;
  // Null at the virtual document.
  MarkupNode* current_ = nullptr;
  bool virtual_document_;
  // The xml:space in force above the start.
  int32_t base_space_ = 0;
  // The xml:space of each node on the path above the current one.
  XmlWalkStack<int32_t> spaces_;
  int32_t space_ = 0;
  // A text group's texts joined; not a TextBuffer, which would stop at a 0.
  uni_char* joined_ = nullptr;
  size_t joined_capacity_ = 0;
  ElementAttributeIterator attributes_;
  // The same slots, read as stored.
  ElementAttributeIterator raw_;
};

// The node forms of the serializer's, the replayer's and the snippet's
// runs: a cursor over the node's subtree (top as above).
[[nodiscard]] Status SerializeNode(XmlTreeSerializer* serializer, MessageRouter* router,
                                   const XmlUrl* url, MarkupNode* node, MarkupNode* top,
                                   XmlTreeCompletion* completion) noexcept;
[[nodiscard]] Status ReplayNode(XmlTreeReplayer* replayer, MessageRouter* router, const XmlUrl* url,
                                MarkupNode* node, MarkupNode* top,
                                XmlTreeCompletion* completion) noexcept;
[[nodiscard]] Status ParseNode(XmlSnippet* snippet, MarkupNode* node) noexcept;
