// XmlTreeProcessor: what walks a tree already in memory, through an
// XmlTreeCursor, and does one thing with it: the serializer writes it as XML
// text, the replayer feeds it to a content sink as a parse would. The cursor
// hides where the tree lives (the document tree, a snippet). Core thread
// only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/xml/xml_names.h"

class MessageRouter;
class XmlDeclInfo;
class XmlSnippet;
class XmlUrl;

// Told once when a run ends: 0 done (or stopped by the sink), 1 failed, 2
// out of memory.
class XmlTreeCompletion {
 public:
  enum Result : int32_t { RESULT_DONE = 0, RESULT_FAILED = 1, RESULT_NO_MEMORY = 2 };
  virtual ~XmlTreeCompletion();
  virtual void TreeProcessed(int32_t result) = 0;
};

// One step at a time over a tree; the state fields describe the node the
// last successful move reached. A reset lands on the document (a virtual
// one when the tree's start is not a document); only elements and the
// document have children.
class XmlTreeCursor {
 public:
  enum Direction : int32_t { MOVE_RESET = 0, MOVE_FIRST_CHILD = 1, MOVE_NEXT_SIBLING = 2, MOVE_PARENT = 3 };
  enum Kind : int32_t {
    KIND_DOCUMENT = 0,
    KIND_ELEMENT = 1,
    KIND_TOP_ELEMENT = 2,
    KIND_TEXT = 3,
    KIND_CDATA = 4,
    KIND_COMMENT = 5,
    KIND_PROCESSING_INSTRUCTION = 6,
    KIND_DOCTYPE = 7,
  };

  XmlTreeCursor() noexcept = default;
  XmlTreeCursor(const XmlTreeCursor&) = delete;
  XmlTreeCursor& operator=(const XmlTreeCursor&) = delete;
  virtual ~XmlTreeCursor();

  // False when there is no such node (nothing changes then). skip_text
  // spares joining texts and working out xml:space. Raises
  // STATUS_NO_MEMORY.
  virtual bool Move(int32_t direction, bool skip_text) = 0;
  // The current element's next attribute; false once none remain. The
  // texts last until the next call.
  virtual bool NextAttribute(XmlPrefixedName* name, const uni_char** value, bool* specified, bool* id) = 0;
  // NextAttribute starts again from the current element's first.
  virtual void RestartAttributes() = 0;

  bool IsElement() const noexcept { return kind == KIND_ELEMENT || kind == KIND_TOP_ELEMENT; }

  int32_t kind = KIND_DOCUMENT;
  // Never null; the empty text when the node has none.
  const uni_char* text = u"";
  int32_t text_length = 0;
  // The processing instruction's target; its data is the text.
  const uni_char* pi_target = nullptr;
  // Borrowed; valid until the next move.
  XmlPrefixedName element_name;
  // 1 when the element's xml:space is preserve (set on the element or
  // inherited); worked out only while space_wanted is set.
  int32_t preserve_space = 0;
  // Set by the walk's owner before the walk; only a writer that adds
  // xml:space attributes reads preserve_space.
  bool space_wanted = true;
  bool in_html_namespace = false;
  // The tree's XML version: 0 for 1.0, 1 for 1.1.
  int32_t xml_version = 0;
};

struct XmlSerializerOptions {
  // Copied by Configure.
  const XmlDeclInfo* declaration = nullptr;
  bool split_cdata_sections = true;
  bool fix_namespaces = true;
  bool discard_default_content = true;
  bool pretty_print = false;
  int32_t line_width = 80;
  bool decimal_character_references = false;
  bool write_xml_space = false;
  // Characters this charset cannot hold become references.
  const char* encoding_name = nullptr;
};

class XmlTreeProcessor {
 public:
  virtual ~XmlTreeProcessor();
  [[nodiscard]] virtual Status Configure(const XmlSerializerOptions& options) = 0;
  // The router and URL matter to the replayer only; either may be null.
  [[nodiscard]] virtual Status ProcessSnippet(MessageRouter* router, const XmlUrl* url, XmlSnippet* snippet,
                                              XmlTreeCompletion* completion) = 0;
  // The node's subtree as the cursor walks it (the document tree's form
  // makes a cursor over a node: core/doctree/xml/markup_tree_cursor.h).
  [[nodiscard]] virtual Status ProcessNode(MessageRouter* router, const XmlUrl* url, Own<XmlTreeCursor> cursor,
                                           XmlTreeCompletion* completion) = 0;
  virtual int32_t GetErrorCode() const noexcept = 0;
};
