// The document's SVG manager as the document tree tells it of SVG elements:
// each one inserted, and each one complete. The SVG service makes it for
// the document; not owned by the tree.
#pragma once

#include "core/base/status/status.h"

class MarkupNode;

class SvgManager {
 public:
  virtual ~SvgManager();
  // STATUS_NO_MEMORY.
  virtual Status ElementInserted(MarkupNode* element) = 0;
  virtual Status ElementComplete(MarkupNode* element) = 0;
};
