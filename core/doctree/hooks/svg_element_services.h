// What the tree asks of the SVG service about one SVG element: its class
// text and the URL its link resolves to. Installed on the markup module;
// without it an SVG element has no class and no link.
#pragma once

#include "core/base/strings/uni_char.h"

class MarkupNode;

class SvgElementServices {
 public:
  virtual ~SvgElementServices();
  // Null when the element has none. The text stays valid while the element
  // is unchanged.
  virtual const uni_char* GetClassText(const MarkupNode* element) = 0;
  // The name text of the URL an SVG a element links to; null without one.
  virtual const uni_char* GetLinkUrlName(const MarkupNode* element) = 0;
};
