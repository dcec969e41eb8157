// What a subtree's text content asks of the document above the tree.
#pragma once

class MarkupDocState;
class MarkupNode;

class TextContentSource {
 public:
  virtual ~TextContentSource();
  // The script element's src resolves to a non-empty URL, so its text is
  // the source it loaded rather than its inline text.
  virtual bool HasExternalSource(const MarkupNode* script) = 0;
};

// The document's answer: an HTML script's src resolved against its base
// to a URL with a name (out of memory reads as no source). A null state resolves without one.
class DocumentTextContentSource : public TextContentSource {
 public:
  explicit DocumentTextContentSource(const MarkupDocState* state) noexcept : state_(state) {}
  bool HasExternalSource(const MarkupNode* script) override;

 private:
  const MarkupDocState* state_;
};
