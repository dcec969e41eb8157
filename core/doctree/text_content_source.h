// What a subtree's text content asks of the document above the tree.
#pragma once

class MarkupNode;

class TextContentSource {
 public:
  virtual ~TextContentSource();
  // The script element's src resolves to a non-empty URL, so its text is
  // the source it loaded rather than its inline text.
  virtual bool HasExternalSource(const MarkupNode* script) = 0;
};
