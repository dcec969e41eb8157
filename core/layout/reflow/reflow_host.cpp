/*
 * Gives a reflow pass its hooks: Current() answers the installed host or else a static default,
 * never null, and Install() only borrows the pointer.
 */
#include "core/layout/reflow/reflow_host.h"

#include "core/doctree/hooks/layout_context.h"
#include "core/layout/cascade/cascade_node.h"

namespace {

ReflowHost g_default_host;
ReflowHost* g_host = nullptr;

}  // namespace

ReflowHost::~ReflowHost() = default;

int32_t ReflowHost::CloseChainBelow(CascadeNode* node, LayoutContext* context) {
  CascadeNode* below = node ? node->Next() : nullptr;
  // A null node, the last node of the chain, and a next node without a part all count as already
  // closed.
  if (!below || !below->Part()) return CLOSE_DONE;
  return below->CloseElements(context, true);
}

bool ReflowHost::RecomputeFor(CascadeNode* node, MarkupNode* element, LayoutContext* context) {
  if (!node || !node->Part()) return true;
  return node->CloseEndedElements(element, false, context ? context->parse_state : nullptr, context,
                                  false) != 0;
}

ReflowHost* ReflowHost::Current() noexcept { return g_host ? g_host : &g_default_host; }

void ReflowHost::Install(ReflowHost* host) noexcept { g_host = host; }
