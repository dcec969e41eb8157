// ElementStyleObjects: what makes an element's style objects for scripts
// (the CSS object model, above the tree). Installed on the markup module;
// without it no element makes one.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;
class StyleDeclBinding;
class StyleObjectHost;

class ElementStyleObjects {
 public:
  // What the object reads: the element's own "style" declarations, its
  // computed style, its current style (in the units the sheets used).
  static constexpr int32_t MODE_DECLARATIONS = 0;
  static constexpr int32_t MODE_COMPUTED = 1;
  static constexpr int32_t MODE_CURRENT = 2;

  virtual ~ElementStyleObjects();
  // A new object the caller owns; the pseudo-element names what a computed
  // style reads (null: the element). STATUS_NO_MEMORY leaves *out null.
  [[nodiscard]] virtual Status Create(MarkupNode* element, int32_t mode,
                                      const uni_char* pseudo_element, StyleObjectHost* host,
                                      StyleDeclBinding** out) = 0;
};
