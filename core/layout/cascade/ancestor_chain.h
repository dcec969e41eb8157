// AncestorChain: the cascade nodes from the document down to an element for
// layout and plug-ins that need an element's ancestry without styling it:
// the document's defaults at the top, then one node for each element. The
// count covers the nodes from the root down to a stop element (all of them
// without one), and the flag tells whether one of those is preformatted
// (tt, pre, xmp, listing, plaintext).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"

class MarkupDocState;
class MarkupNode;

struct AncestorChain {
  AncestorChain() noexcept = default;
  AncestorChain(const AncestorChain&) = delete;
  AncestorChain& operator=(const AncestorChain&) = delete;
  ~AncestorChain();

  int32_t count = 0;
  int32_t preformatted = 0;
  ListHead nodes;
};

// Builds the chain into list, or into the chain's own list when null, from
// the element's root down to the element, without recursion. Out of memory
// sets the state's out-of-memory flag and answers STATUS_NO_MEMORY with the
// chain as far as it got.
Status BuildAncestorCascadeChain(MarkupNode* element, MarkupDocState* state, AncestorChain* chain,
                                 ListHead* list, MarkupNode* stop) noexcept;
