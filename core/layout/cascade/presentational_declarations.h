// The built-in look of HTML elements and their presentational attributes
// as declarations of the lowest precedence: each goes only into a winner
// record slot that the style sheets left empty. Core thread only.
#pragma once

#include <cstdint>

class CascadeDocument;
class MarkupDocState;
class MarkupNode;
class StyleWinnerRecord;

// Fills the empty slots of the record for the element from the pool of
// the core; the record's pointers into it are good until the next call.
void CollectPresentationalDeclarations(CascadeDocument* document, MarkupDocState* doc_state,
                                       MarkupNode* element, StyleWinnerRecord* record) noexcept;

// The look of a link: its colour (-1 none), decoration flags (underline
// 0x10, line-through 0x40) and, with framed links, an outset border of
// width 2 (style -1 none).
struct LinkLook {
  int32_t color = -1;
  int32_t decoration = 0;
  int32_t border_style = -1;
  int32_t border_width = 0;
};

// Nothing for an element without a link target. With colour allowed and
// an active-link colour on the page, the element is marked as coloured by
// its active state.
LinkLook ComputeLinkStyle(CascadeDocument* document, MarkupNode* element,
                          bool color_allowed) noexcept;
// Whether the page's own link colours (the body's link, vlink and alink)
// colour the link in its present state.
bool PageColorsLink(CascadeDocument* document, MarkupNode* element) noexcept;

// The font number the markup layer stored for a font element's face, -1
// when it stored none.
int32_t GetFontFaceNumber(const MarkupNode* element) noexcept;
