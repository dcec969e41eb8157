// The nodes that show ::before and ::after content: a generated element of
// the host's own type as its first or last child, holding text built from
// the generated element's computed content value (strings, quotes by the
// document's quote depth, attributes of the host, counters through the
// factory host). The box layer lays the node out as any other child; its
// text is made when the walk reaches it, so quotes nest in document order.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"

class CascadeNode;
class ComputedStyle;
class MarkupDocState;
class MarkupNode;
class TextBuffer;
struct LayoutContext;

// The host's generated node of the kind (MarkupNode::GENERATED_BEFORE or
// GENERATED_AFTER) made anew under the host's node, without its text (see
// FillGeneratedNode); one whose style gives no content is removed again.
// Any other kind has nothing to build. False when out of memory (the state
// is told); what was made stays and is replaced by the next build.
bool BuildGeneratedNode(CascadeNode* node, LayoutContext* context, int32_t kind) noexcept;

// The host's ::after node made as the host's element ends, its children
// laid out already: built as BuildGeneratedNode does, then pushed after the
// host's node and laid out with its text, so that the close going on ends
// it too. Nothing is made when the style gives no content. False when out
// of memory (the state is told).
bool BuildClosingAfterNode(CascadeNode* node, LayoutContext* context) noexcept;

// The text of a generated node's content (its style's) made anew as its
// child; the node is the generated node's own, below its host's. Any other
// node has nothing to fill. False when out of memory.
bool FillGeneratedNode(CascadeNode* node, LayoutContext* context) noexcept;

// The text of a content value for a generated node of the host, quotes
// taken from the node's chain (without a node the default quote) and
// moving the state's depth (without a state they count from 0).
[[nodiscard]] Status AppendGeneratedText(const ComputedStyle* style, const CascadeNode* node,
                                         MarkupNode* host, MarkupDocState* state,
                                         TextBuffer* out) noexcept;
