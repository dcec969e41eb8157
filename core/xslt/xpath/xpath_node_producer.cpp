/*
 * Supplies the default behaviour of producers and expression nodes, which derived classes override
 * where they can do better: no optimization, no merging, no producer to hand over and neutral
 * values. The trapped functions are the entry points for callers that cannot let a raise through;
 * they run the raising call in a recovery frame and return a status.
 */
#include "core/xslt/xpath/xpath_node_producer.h"

#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_conversions.h"

XPathCompileContext::~XPathCompileContext() = default;

void XPathCompileContext::RaiseCompileError(const char* message, uint32_t, uint32_t) {
  // Recorded before the raise, which does not return here. The two position arguments are not
  // used.
  last_error = message;
  RaiseFailure(STATUS_ERROR);
}

XPathNodeProducer::~XPathNodeProducer() = default;

bool XPathNodeProducer::Optimize(uint32_t) { return false; }

int32_t XPathNodeProducer::Merge(int32_t, XPathStepTest*, const XmlNsName**) { return 0; }

XPathNodeProducer* XPathNodeProducer::FindInChain(int32_t kind, bool include_self) noexcept {
  if (include_self && FamilyKind() == kind) return this;
  // This kind asks for a place in the chain, not a family: the producer itself, or its direct
  // input when it is excluded.
  if (kind == XPATH_CHAIN_INPUT) return include_self ? this : Input();
  XPathNodeProducer* input = Input();
  // Only the starting producer can be excluded; each one further down is tested itself, and null
  // comes back when the chain ends.
  return input ? input->FindInChain(kind, true) : nullptr;
}

Status XPathNodeProducer::NextTrapped(XPathNodeProducer* producer, XPathNodeItem** out,
                                      XPathEvalFrame* context) noexcept {
  *out = nullptr;
  const Status status = RecoveryFrame::Run([&] { *out = producer->Next(context); });
  // Success is reported as STATUS_XPATH_DONE, never as STATUS_OK, so callers must compare with
  // that. On a failure *out stays null.
  return status == STATUS_OK ? STATUS_XPATH_DONE : status;
}

XPathExprNode::~XPathExprNode() = default;

Own<XPathNodeProducer> XPathExprNode::TakeProducer() { return nullptr; }

double XPathExprNode::EvaluateNumber(XPathEvalFrame*, bool) { return 0; }
bool XPathExprNode::EvaluateBoolean(XPathEvalFrame*, bool) { return false; }
const uni_char* XPathExprNode::EvaluateString(XPathEvalFrame*, bool, TextBuffer*) { return u""; }
// Unless overridden, the kind known at compile time is also the one at run time.
int32_t XPathExprNode::DynamicResultKind(XPathEvalFrame*, bool) { return ResultKind(); }
int32_t XPathExprNode::MergeIntoStep(XPathStepTest*, bool*) { return 0; }

Status XPathExprNode::DynamicKindTrapped(int32_t* kind, XPathExprNode* node,
                                         XPathEvalFrame* context, bool first) noexcept {
  // *kind is written only on success; after a failure it keeps what the caller put there.
  const Status status =
      RecoveryFrame::Run([&] { *kind = node->DynamicResultKind(context, first); });
  return status == STATUS_OK ? STATUS_XPATH_DONE : status;
}

Status XPathExprNode::EvaluateAsTrapped(XPathExprNode* node, XPathValue** value,
                                        XPathEvalFrame* context, bool first,
                                        const int32_t* requested) noexcept {
  *value = nullptr;
  const Status status = RecoveryFrame::Run(
      [&] { *value = XPathEvaluateAs(node, context, first, requested, node->ResultKind()); });
  return status == STATUS_OK ? STATUS_XPATH_DONE : status;
}

int32_t XPathKindOfFlags(uint32_t flags) noexcept {
  // The order of the tests decides when several flags are set: the runtime flag wins over the
  // rest, and a node-set flag together with a string flag gives XPATH_KIND_NODE_SET.
  if (flags & XPATH_EXPR_RUNTIME) return XPATH_KIND_UNKNOWN;
  if (flags & XPATH_EXPR_NODE_SET) return XPATH_KIND_NODE_SET;
  if (flags & XPATH_EXPR_NUMBER) return XPATH_KIND_NUMBER;
  if (flags & XPATH_EXPR_BOOLEAN) return XPATH_KIND_BOOLEAN;
  if (flags & XPATH_EXPR_STRING) return XPATH_KIND_STRING;
  return XPATH_KIND_UNKNOWN;
}
