// ContextTarget: what a context menu is about, gathered from the node under
// the pointer: the text element, the image (an img, an object showing one,
// or an svg), the link and whether it is a mail link, and the selection
// when the press was on text. Its flags tell the window control which
// parts the menu offers.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class MarkupNode;

inline constexpr uint32_t CONTEXT_ALWAYS = 1;
inline constexpr uint32_t CONTEXT_LINK = 2;
inline constexpr uint32_t CONTEXT_IMAGE = 4;
inline constexpr uint32_t CONTEXT_SELECTION = 8;
inline constexpr uint32_t CONTEXT_MAILTO = 16;
// In the second word.
inline constexpr uint32_t CONTEXT_SVG = 32;

// What the page answers for the menu.
class ContextMenuHost {
 public:
  virtual ~ContextMenuHost();
  // The selected text; false when the selection is empty.
  virtual bool GetSelectedText(UniString* out) = 0;
  // An object element shows an image.
  virtual bool ShowsImage(MarkupNode* object) = 0;
  // The resolved URL of the element's image, or null.
  virtual const uni_char* GetImageUrl(MarkupNode* image) = 0;
  // The area of the image's map under the point (null for none or an area
  // without a link).
  virtual MarkupNode* GetAreaAtPoint(MarkupNode* image) = 0;
  // The resolved URL the element links to (a WML task's for anchor and
  // do), or null.
  virtual const uni_char* GetLinkUrl(MarkupNode* element) = 0;
};

struct ContextTarget {
  MarkupNode* textElement = nullptr;
  MarkupNode* imageElement = nullptr;
  MarkupNode* linkElement = nullptr;
  UniString linkUrl;
  UniString imageUrl;
  UniString selectedText;
  uint32_t flags = CONTEXT_ALWAYS;
  uint32_t secondFlags = CONTEXT_ALWAYS;

  // Cleared and filled for the node hit; STATUS_NO_MEMORY.
  [[nodiscard]] Status Fill(MarkupNode* hit, bool hit_is_text, ContextMenuHost* host) noexcept;
  void Clear() noexcept;
};
