// The border boxes of a laid-out document's elements that have an id, one
// line each: "id x y w h" in document pixels, in document order. The id is
// written in UTF-8 with spaces, controls and '%' as %XX, so every line
// splits into five fields.
//
// Core thread only: the walk reads the live box tree.
#pragma once

#include <string>

class BoxPaintView;
class LayoutPageDocument;
class MarkupNode;

// What the walk needs of a shown document.
struct RectsDocument {
  MarkupNode* root = nullptr;
  LayoutPageDocument* page = nullptr;  // may be null
  BoxPaintView* view = nullptr;
};

// The lines for every element with a non-empty id and a box; an element
// without a box is left out.
std::string CollectElementRects(const RectsDocument& document);

// One line as the walk writes it (with its newline).
std::string FormatElementRect(const std::u16string& id, int x, int y, int width, int height);
