// ElementDisabledRule: whether a form control is disabled, a rule of the
// forms layer above the tree. Installed on the markup module; without it no
// element is disabled.
#pragma once

class MarkupDocument;
class MarkupNode;

class ElementDisabledRule {
 public:
  virtual ~ElementDisabledRule();
  // The document the element lies in may be null.
  virtual bool IsDisabled(const MarkupNode* element, const MarkupDocument* document) = 0;
};
