// The page's hit test: the element under a document point, as the
// pointer's events and the interactive document see it, from the layout's
// point hit walk over the laid-out tree.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/pages/interactive/interactive_document.h"

class LayoutPageDocument;
class MarkupNode;
class PointHitTraversal;

// A hit on the root answers the document element; no box at the point,
// or no laid-out root, leaves no element. STATUS_NO_MEMORY when the walk
// ran out of memory.
[[nodiscard]] Status HitTestPage(MarkupNode* root, int32_t x, int32_t y,
                                 LayoutPageDocument* document, PointerHit* hit) noexcept;

// The same through a walk the caller made at the point, for walks that
// style the boxes they enter.
[[nodiscard]] Status HitTestPageWith(PointHitTraversal* walk, MarkupNode* root,
                                     PointerHit* hit) noexcept;
