/*
 * Turns XPath text into an expression tree and evaluates it over one tree node, giving the answer
 * as one short line that tests can compare. EvaluateText compiles through CompileText, then takes
 * one of two routes: a node-set is pulled item by item from a producer, anything else is computed
 * as a single value. Both routes share the evaluation state, which is prepared and ended once per
 * run. Calls that may raise go through RecoveryFrame::Run or a Trapped variant, so failures come
 * back as a status.
 */
#include "core/xslt/tests/xpath/xpath_text_driver.h"

#include <algorithm>

#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_parser.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"

namespace xpath_test {

Compiled CompileText(const std::string& text, const EvalOptions& options,
                     XPathExtensions* extensions) {
  Compiled result;
  const std::u16string source = Wide16(text);
  XPathNamespaceMap* map = nullptr;
  // With a null map even xml:lang fails to compile; with a map it compiles although nobody
  // declared xml.
  if (!options.prefixes.empty()) {
    map = XPathNamespaceMap::Make();
    if (!map) {
      result.status = STATUS_NO_MEMORY;
      return result;
    }
    // Set may raise, and trapping it here lets the map be released before returning.
    result.status = RecoveryFrame::Run([&] {
      for (const auto& [prefix, uri] : options.prefixes)
        map->Set(Wide16(prefix).c_str(), Wide16(uri).c_str());
    });
    if (result.status != STATUS_OK) {
      map->Release();
      return result;
    }
  }
  UniString error;
  {
    // The inner block destroys the parser before the map it points to is released.
    XPathParser parser(source.c_str(), static_cast<int32_t>(source.size()), map);
    parser.SetErrorText(&error);
    parser.SetExtensions(extensions);
    result.status = RecoveryFrame::Run([&] { result.expr = parser.ParseTopExpr(); });
    parser.TakeSlotCounts(&result.counts);
    result.variables = parser.TakeVariables();
  }
  if (map) map->Release();
  if (result.status != STATUS_OK) {
    result.expr.reset();
    result.message = Utf8(error.CStr());
  }
  return result;
}

Evaluation EvaluateText(XmlTreeView* tree, XmlTreeNode context_node, const std::string& text,
                        const EvalOptions& options, XPathExtensions* extensions, int32_t runs) {
  Evaluation result;
  Compiled compiled = CompileText(text, options, extensions);
  result.status = compiled.status;
  result.error = compiled.message;
  if (result.status != STATUS_OK) return result;
  // Declared after compiled, so it is destroyed before the variables it reads, which stay there.
  Own<XPathExprNode> expr = std::move(compiled.expr);
  Own<XPathNodeProducer> producer;
  // The wrapper reserves slots of its own, counted with the expression's.
  NotationContext wrap;
  wrap.counts = compiled.counts;
  result.status = RecoveryFrame::Run([&] {
    // For any other kind producer stays null, which selects the value branch below.
    if (expr->ResultKind() == XPATH_KIND_NODE_SET)
      producer =
          XPathProducerWrap(&wrap, expr->TakeProducer(), XPATH_WANT_DOC_ORDER | XPATH_WANT_UNIQUE);
  });
  if (result.status != STATUS_OK) return result;

  XPathEvalState state;
  UniString error_text;
  state.SetErrorText(&error_text);
  for (int32_t run = 0; run < runs; ++run) {
    result = Evaluation();
    // wrap.counts, not compiled.counts, which lacks the slots the wrapper added.
    result.status = state.Prepare(wrap.counts);
    if (result.status != STATUS_OK) return result;
    state.SetStepBudget(options.budget);
    XPathNodeItem context;
    context.SetNode(tree, context_node);
    XPathEvalFrame frame;
    frame.Init(&state, &context, 1, 1);
    int32_t count = 0;
    if (producer) {
      for (;;) {
        XPathNodeItem* item = nullptr;
        const Status status = XPathNodeProducer::NextTrapped(producer.get(), &item, &frame);
        if (status == STATUS_XPATH_BLOCKED) {
          // The 1,000,001st block ends the loop, so an evaluation that makes no progress cannot
          // hang the test.
          if (++result.blocks > 1000000) break;
          continue;
        }
        if (status != STATUS_XPATH_DONE) {
          result.status = status;
          break;
        }
        if (!item) break;
        ++count;
        // The root is counted but has no path: "/" gives "N:1", and "//" over a root element with
        // two children gives "N:4 /1 /1/1 /1/2".
        if (item->Kind() != XPATH_NODE_ROOT) result.paths.push_back(NodePath(*item));
        item->Release(&frame);
      }
      // Sorting a copy leaves result.paths in the order the producer gave. The sort is by text, so
      // "/1/10" comes before "/1/2".
      std::vector<std::string> paths = result.paths;
      if (options.unordered) std::sort(paths.begin(), paths.end());
      result.line = "N:" + std::to_string(count);
      for (const std::string& path : paths) result.line += " " + path;
    } else {
      bool first = true;
      for (;;) {
        XPathValue* value = nullptr;
        const Status status =
            XPathExprNode::EvaluateAsTrapped(expr.get(), &value, &frame, first, nullptr);
        // After a block the next call must resume the evaluation, not start it again.
        first = false;
        if (status == STATUS_XPATH_BLOCKED) {
          if (++result.blocks > 1000000) break;
          continue;
        }
        if (status != STATUS_XPATH_DONE) {
          result.status = status;
          break;
        }
        // Reached when the kind was not known as a node-set at compile time; result.paths stays
        // empty here.
        if (value->kind == XPathValue::NODE_SET) {
          // A variable's nodes, in document order.
          if (RecoveryFrame::Run([&] { value->set->Sort(&frame); }) != STATUS_OK)
            result.status = STATUS_NO_MEMORY;
          result.line = "N:" + std::to_string(value->set->Count());
          for (uint32_t i = 0; i < value->set->Count(); ++i)
            if (value->set->At(i)->Kind() != XPATH_NODE_ROOT)
              result.line += " " + NodePath(*value->set->At(i));
        } else if (value->kind == XPathValue::NUMBER) {
          result.line = NumberLine(value->number);
        } else if (value->kind == XPathValue::BOOLEAN) {
          result.line = value->boolean ? "b:true" : "b:false";
        } else {
          TextBuffer buffer;
          if (RecoveryFrame::Run([&] { XPathValueAppendString(value, &buffer); }) == STATUS_OK) {
            result.text = Utf8(buffer.CStr());
            result.line = "s:" + JsonString(result.text);
          } else {
            result.status = STATUS_NO_MEMORY;
          }
        }
        // Only now, since the line above was built from the value, and before the blocks in use
        // are counted.
        state.Release(&frame, value);
        break;
      }
    }
    if (result.status.IsError()) result.error = Utf8(error_text.CStr());
    result.steps = state.StepsSpent();
    // Resetting first lets the producer give back items it still holds, so the counts below show
    // only what was not returned.
    if (producer) (void)RecoveryFrame::Run([&] { producer->Reset(&frame, false); });
    result.value_blocks_in_use = state.Values().Outstanding();
    result.items_in_use = state.Items().Outstanding();
    state.EndRun();
  }
  return result;
}

}  // namespace xpath_test
