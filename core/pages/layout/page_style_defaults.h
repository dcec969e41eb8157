// PageStyleDefaults: the cascade's answers a page's document keeps of its
// body's style: an element's style applied again, and the values of its
// computed style; and the computed style scripts read, with the page laid
// out first.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/layout/computed_style_reader.h"
#include "core/doctree/layout/document_style_defaults.h"

class PageLayoutHosts;

class PageStyleDefaults final : public DocumentStyleSource, public ComputedStyleReader {
 public:
  explicit PageStyleDefaults(PageLayoutHosts* hosts) noexcept : hosts_(hosts) {}

  int32_t ApplyElementStyle(MarkupNode* element) override;
  bool ReadStyleDefaults(MarkupNode* element, DocumentStyleDefaults* values) override;
  ComputedStyleReader* ComputedStyles() override { return this; }

  // ComputedStyleReader.
  bool HasView(MarkupDocState* state) override;
  Status BringUpToDate(MarkupDocState* state) override;
  Status ReadProperty(MarkupNode* node, MarkupNode* element, int32_t property, bool first_line,
                      bool current, MarkupDocState* state, StyleDecl** out) override;

 private:
  PageLayoutHosts* hosts_;
};
