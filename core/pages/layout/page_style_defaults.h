// PageStyleDefaults: the cascade's answers a page's document keeps of its
// body's style: an element's style applied again, and the values of its
// computed style.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/layout/document_style_defaults.h"

class PageLayoutHosts;

class PageStyleDefaults final : public DocumentStyleSource {
 public:
  explicit PageStyleDefaults(PageLayoutHosts* hosts) noexcept : hosts_(hosts) {}

  int32_t ApplyElementStyle(MarkupNode* element) override;
  bool ReadStyleDefaults(MarkupNode* element, DocumentStyleDefaults* values) override;

 private:
  PageLayoutHosts* hosts_;
};
