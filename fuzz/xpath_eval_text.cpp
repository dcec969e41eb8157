// Expressions made from the grammar over random trees, evaluated once whole
// and once with random blocking: the run's budget spent at random points,
// the budget doubling after each of its blocks, and the variables and
// extension functions blocking at random: every block goes on where it
// stopped, and the answers are the same. A whole run longer than
// WHOLE_STEPS is not compared: nested predicates over paths from the root
// cost the node count to the power of their depth in any evaluator, and a
// few levels over a small tree take minutes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/xslt/tests/xpath_random_tree.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_parser.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"
#include "fuzz/markup_fuzz.h"
#include "fuzz/xpath_grammar.h"

namespace {

using fuzz::Check;

// About a tenth of a second under the address checker.
constexpr uint64_t WHOLE_STEPS = uint64_t{1} << 19;
const char* const TOO_LONG = "too long";

// After each block the run gets twice the budget: the first blocks fall at
// the random points, and a long run blocks a few dozen times rather than at
// every step (each block unwinds the whole evaluation, which the address
// checker makes slow).
void Grow(XPathEvalState* state, uint64_t* budget) {
  *budget *= 2;
  state->SetStepBudget(*budget);
}

// The answer as text: the nodes (tree node and kind) in order, or the
// scalar; "error" or "memory" for a failed run. A run without a budget
// stops at WHOLE_STEPS and answers TOO_LONG.
std::string Run(XPathExprNode* expr, XPathNodeProducer* producer, const XPathSlotCounts& counts,
                XmlTreeView* view, XmlTreeNode root, uint64_t budget,
                xpath_grammar::Blocking* blocking, uint32_t seed) {
  const bool whole = budget == 0;
  if (whole) budget = WHOLE_STEPS;
  blocking->on = !whole;
  blocking->seed = seed;
  blocking->blocked = false;
  XPathEvalState state;
  // Only the budget's own blocks make it grow.
  auto after_block = [&] {
    if (!blocking->blocked) Grow(&state, &budget);
    blocking->blocked = false;
  };
  UniString error;
  state.SetErrorText(&error);
  if (state.Prepare(counts) != STATUS_OK) return "prepare";
  state.SetStepBudget(budget);
  XPathNodeItem context;
  context.SetNode(view, root);
  XPathEvalFrame frame;
  frame.Init(&state, &context, 1, 1);
  std::string out;
  Status status = STATUS_XPATH_DONE;
  if (producer) {
    if (RecoveryFrame::Run([&] { producer->Reset(&frame, false); }) != STATUS_OK) return "reset";
    for (int32_t guard = 0; guard < 1000000; ++guard) {
      XPathNodeItem* item = nullptr;
      status = XPathNodeProducer::NextTrapped(producer, &item, &frame);
      if (status == STATUS_XPATH_BLOCKED && !whole) {
        after_block();
        continue;
      }
      if (status != STATUS_XPATH_DONE || !item) break;
      XmlNsName name;
      item->GetExpandedName(&name);
      out += std::to_string(item->Node()) + ":" + std::to_string(item->Kind()) + ":" +
             std::to_string(XPathStrHash(name.Local())) + " ";
      item->Release(&frame);
    }
    (void)RecoveryFrame::Run([&] { producer->Reset(&frame, false); });
  } else {
    bool first = true;
    for (int32_t guard = 0; guard < 1000000; ++guard) {
      XPathValue* value = nullptr;
      status = XPathExprNode::EvaluateAsTrapped(expr, &value, &frame, first, nullptr);
      first = false;
      if (status == STATUS_XPATH_BLOCKED && !whole) {
        after_block();
        continue;
      }
      if (status != STATUS_XPATH_DONE) break;
      TextBuffer text;
      if (RecoveryFrame::Run([&] { XPathValueAppendString(value, &text); }) != STATUS_OK)
        status = STATUS_NO_MEMORY;
      out = std::to_string(value->kind) + ":";
      for (const uni_char* c = text.CStr(); *c; ++c) out += std::to_string(*c) + ",";
      // A variable's nodes, in document order.
      if (status == STATUS_XPATH_DONE && value->kind == XPathValue::NODE_SET) {
        if (RecoveryFrame::Run([&] { value->set->Sort(&frame); }) != STATUS_OK) {
          status = STATUS_NO_MEMORY;
        } else {
          for (uint32_t i = 0; i < value->set->Count(); ++i)
            out += " " + std::to_string(value->set->At(i)->Node());
        }
      }
      state.Release(&frame, value);
      break;
    }
  }
  // Inner chains (a scalar's, a node-set predicate's) may hold their
  // pooled nodes until the run ends, which frees them.
  state.EndRun();
  if (status == STATUS_XPATH_BLOCKED && whole) return TOO_LONG;
  if (status == STATUS_ERROR) return "error";
  if (status == STATUS_NO_MEMORY) return "memory";
  Check(status == STATUS_XPATH_DONE);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzz::WithMarkupCore([&] {
    xpath_random::Bytes bytes(data, size);
    const uint64_t budget = 1 + bytes.Next() % 7;
    std::u16string text;
    for (const char c : xpath_grammar::Grammar(&bytes, 0))
      text.push_back(static_cast<unsigned char>(c));
    const std::string xml = xpath_random::RandomXml(&bytes);
    xpath_random::Tree tree(xml, bytes.Next() & 1);
    if (!tree.view) return;
    XmlTreeView* view = tree.view.get();
    const XmlTreeNode root = view->GetRoot(tree.start);
    XPathNamespaceMap* map = XPathNamespaceMap::Make();
    Check(map != nullptr);
    Check(RecoveryFrame::Run([&] { map->Set(u"p", u"urn:p"); }) == STATUS_OK);
    xpath_grammar::FuzzExtensions table;
    table.TakeNodes(view, root);
    // Read after everything else the bytes make, so that the blocks change
    // without changing the text or the tree.
    const uint32_t seed = 0x9E3779B9u ^ bytes.Next();
    XPathParser parser(text.c_str(), static_cast<int32_t>(text.size()), map);
    parser.SetExtensions(&table);
    Own<XPathExprNode> expr;
    Own<XPathNodeProducer> producer;
    const Status compiled = RecoveryFrame::Run([&] {
      expr = parser.ParseTopExpr();
      if (expr->ResultKind() == XPATH_KIND_NODE_SET)
        producer = XPathProducerWrap(&parser, expr->TakeProducer(),
                                     XPATH_WANT_DOC_ORDER | XPATH_WANT_UNIQUE);
    });
    map->Release();
    if (compiled != STATUS_OK) return;
    XPathSlotCounts counts;
    parser.TakeSlotCounts(&counts);
    const std::string whole = Run(expr.get(), producer.get(), counts, view, root, 0, &table.blocking, seed);
    if (whole == TOO_LONG) return;
    const std::string resumed = Run(expr.get(), producer.get(), counts, view, root, budget, &table.blocking, seed);
    Check(whole == resumed);
  });
  return 0;
}
