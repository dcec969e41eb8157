// What the document view's listeners look up in the document they show:
// the element under a point of the view, the object that element's box
// holds, and the frame of a frameset that shows a given document.
//
// Core thread only.
#pragma once

#include <cstdint>

class BaseDocument;
class DocumentView;
class FrameNode;
class LayoutNode;
class MarkupNode;
class PageDocument;

// The element under the view point (in the view's screen units), hit on
// the page's laid-out root; null when disabled, without a page or a
// layout, or when memory ran out.
MarkupNode* HitTestAtViewPoint(DocumentView* view, bool enabled, PageDocument* page, int32_t x,
                               int32_t y) noexcept;
// The layout object of the element HitTestAtViewPoint finds.
LayoutNode* HitObjectAtViewPoint(DocumentView* view, bool enabled, PageDocument* page, int32_t x,
                                 int32_t y) noexcept;

// The frame of the tree that shows the document, found depth first,
// becomes the top page's active frame; false when no frame shows it.
bool ActivateFrameOfDocument(FrameNode* tree, PageDocument* top,
                             const BaseDocument* document) noexcept;
