// What an element's computed-style query asks of the style and layout
// above the tree: whether its document has a view, the document's pending
// styles and layout brought up to date, and one property of a node's
// cascade answered as a new declaration. The document's style source gives
// it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupDocState;
class MarkupNode;
class StyleDecl;

class ComputedStyleReader {
 public:
  virtual ~ComputedStyleReader();
  virtual bool HasView(MarkupDocState* state) = 0;
  // Pending style changes applied and the document reflowed;
  // STATUS_NO_MEMORY.
  virtual Status BringUpToDate(MarkupDocState* state) = 0;
  // The property of the node's style, or with first_line of its first
  // line, for the element asked about, as a new declaration the caller
  // deletes; *out stays null when the property has no value there. Links are styled as unvisited.
  // STATUS_NO_MEMORY.
  virtual Status ReadProperty(MarkupNode* node, MarkupNode* element, int32_t property,
                              bool first_line, bool current, MarkupDocState* state,
                              StyleDecl** out) = 0;
};
