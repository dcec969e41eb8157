// Removing white-space-only text from a tree before a transformation reads
// it: a filter says by the parent element's name whether its texts are
// stripped, and xml:space turns the stripping off ("preserve") and back on
// ("default") below an element. No recursion on depth: the settings of
// inner elements are kept on a stack of their own.
//
// Core thread only.
#pragma once

#include "core/base/status/status.h"

class MarkupDocument;
class MarkupNode;
class XmlNsName;

class WhitespaceStripFilter {
 public:
  virtual ~WhitespaceStripFilter();
  // True when white-space-only text inside elements of the name goes.
  virtual bool ShouldStrip(const XmlNsName& name) = 0;
};

// Walks the root's descendants (not the root) with the stripping and the
// preserving in force at the start (for the root's own texts); a run of
// sibling texts goes only when all of it is white space. The document (may be null) is told of what
// leaves its tree. STATUS_NO_MEMORY when the stack cannot grow: what was
// removed by then stays removed.
Status StripWhitespaceText(MarkupDocument* document, WhitespaceStripFilter* filter,
                           MarkupNode* root, bool strip, bool preserve) noexcept;
// The same with neither in force.
Status StripSubtreeWhitespace(MarkupDocument* document, MarkupNode* root,
                              WhitespaceStripFilter* filter) noexcept;
