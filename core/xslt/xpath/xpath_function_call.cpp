/*
 * Turns a parsed call into the expression node that evaluates it. Bind looks for a name without a
 * namespace URI among the core functions and passes whatever it does not find there to the
 * parser's extension functions. A core call has its argument count checked before BindCore
 * converts the arguments, or takes their node producers, and builds the node. Wrong calls and lack
 * of memory are raised, not returned, and arguments leave the caller's array as they are used.
 */
#include "core/xslt/xpath/xpath_function_call.h"

#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_core_functions.h"
#include "core/xslt/xpath/xpath_extension_call.h"
#include "core/xslt/xpath/xpath_operators.h"
#include "core/xslt/xpath/xpath_parser.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"

namespace {

template <class T, class... Args>
Own<XPathExprNode> Made(Args&&... args) {
  // A failed allocation is raised at once, so callers can return the node without testing it for
  // null.
  Own<XPathExprNode> made = MakeOwn<T>(std::forward<Args>(args)...);
  if (!made) RaiseNoMemory();
  return made;
}

// The argument's producer, or the compilation error at the argument.
Own<XPathNodeProducer> TakeNodeSet(XPathParser* parser, Own<XPathExprNode>& argument) {
  Own<XPathNodeProducer> producer;
  // A path, union or id() call is known by its kind, without the flags
  // that would walk its chain.
  const bool nodes = (argument->ResultKind() == XPATH_KIND_NODE_SET && argument->PeekProducer()) ||
                     (argument->GetFlags() & XPATH_EXPR_NODE_SET);
  if (nodes) producer = argument->TakeProducer();
  // One error serves both an argument of another kind and one that yields no producer. It reads
  // the argument's start and end, so it has to come before the reset.
  if (!producer)
    parser->RaiseCompileError(XPATH_MSG_EXPECTED_NODE_SET, argument->start, argument->end);
  argument.reset();
  return producer;
}

}  // namespace

Own<XPathExprNode> XPathFunctionCall::Bind(XPathParser* parser, const XmlNsName& name,
                                           int32_t local_length, Own<XPathExprNode>* arguments,
                                           int32_t count, uint32_t start, uint32_t end) {
  // A name with a namespace URI skips the core table, so a prefixed count() cannot bind to the
  // core one.
  const XPathCoreFunctionRow* row =
      name.Uri() ? nullptr : XPathFindCoreFunction(name.Local(), local_length);
  if (!row) {
    Own<XPathFunction> function;
    // Without an extension set the status is STATUS_ERROR, which ends in the unknown function
    // message; only lack of memory is reported differently.
    const Status found =
        parser->Extensions() ? parser->Extensions()->FindFunction(&function, name) : STATUS_ERROR;
    if (found == STATUS_NO_MEMORY) RaiseNoMemory();
    if (found != STATUS_OK || !function)
      parser->RaiseNamedError(XPATH_MSG_UNKNOWN_FUNCTION, start, end, &name);
    return XPathExtensionCall::Make(parser, name, std::move(function), arguments, count, start,
                                    end);
  }
  // A negative max_arguments means no upper limit. BindCore relies on this check when it uses
  // arguments without testing for them.
  if (count < row->min_arguments || (row->max_arguments >= 0 && count > row->max_arguments))
    parser->RaiseNamedError(row->arity_message, start, end, &name);
  return BindCore(parser, row, arguments, count);
}

Own<XPathExprNode> XPathFunctionCall::BindCore(XPathParser* parser, const XPathCoreFunctionRow* row,
                                               Own<XPathExprNode>* arguments, int32_t count) {
  // Entry 0 is taken out for every function; a call without arguments carries null from here on.
  Own<XPathExprNode> first = count ? std::move(arguments[0]) : nullptr;
  switch (row->id) {
    case XPATH_FN_STRING:
      return XPathToString::Make(parser, std::move(first));
    case XPATH_FN_NUMBER:
      return XPathToNumber::Make(parser, std::move(first));
    case XPATH_FN_BOOLEAN:
      return XPathToBoolean::Make(parser, std::move(first));
    case XPATH_FN_POSITION:
    case XPATH_FN_LAST:
      return Made<XPathFnPosition>(row->id == XPATH_FN_LAST);
    case XPATH_FN_ID: {
      Own<XPathNodeProducer> producer;
      Own<XPathExprNode> operand;
      // The kind of a run-time argument is known only at evaluation, so it is kept unconverted. A
      // node-set gives its producer, and anything left without either is converted to a string.
      if (first->GetFlags() & XPATH_EXPR_RUNTIME) {
        operand = std::move(first);
      } else if (first->GetFlags() & XPATH_EXPR_NODE_SET) {
        producer = first->TakeProducer();
      }
      if (!producer && !operand) operand = XPathToString::Make(parser, std::move(first));
      Own<XPathNodeProducer> id =
          MakeOwn<XPathFnId>(parser, std::move(producer), std::move(operand));
      if (!id) RaiseNoMemory();
      return Made<XPathProducerExpr>(parser, std::move(id));
    }
    case XPATH_FN_COUNT:
    case XPATH_FN_SUM: {
      Own<XPathNodeProducer> producer = TakeNodeSet(parser, first);
      // A node reached twice must count, or add to the sum, only once; document order is not asked
      // for.
      producer = XPathProducerWrap(parser, std::move(producer), XPATH_WANT_UNIQUE);
      return Made<XPathFnCount>(parser, row->id == XPATH_FN_SUM, std::move(producer));
    }
    case XPATH_FN_LOCAL_NAME:
    case XPATH_FN_NAMESPACE_URI:
    case XPATH_FN_NAME: {
      Own<XPathNodeProducer> producer;
      if (first) {
        producer = TakeNodeSet(parser, first);
        // The name is that of the first node in document order, not of the first one produced.
        // Without an argument the producer stays null.
        producer =
            XPathProducerWrap(parser, std::move(producer), XPATH_WANT_DOC_ORDER | XPATH_WANT_FIRST);
      }
      const auto which = row->id == XPATH_FN_LOCAL_NAME      ? XPathFnName::LOCAL_NAME
                         : row->id == XPATH_FN_NAMESPACE_URI ? XPathFnName::NAMESPACE_URI
                                                             : XPathFnName::NAME;
      return Made<XPathFnName>(which, std::move(producer));
    }
    case XPATH_FN_TRUE:
    case XPATH_FN_FALSE:
      return Made<XPathBooleanConstant>(row->id == XPATH_FN_TRUE);
    case XPATH_FN_NOT: {
      Own<XPathExprNode> operand = XPathToBoolean::Make(parser, std::move(first));
      // A constant operand needs no evaluation frame, so it is evaluated here with null: a true
      // operand becomes a false constant.
      if (operand->GetFlags() & XPATH_EXPR_CONSTANT)
        return Made<XPathBooleanConstant>(!operand->EvaluateBoolean(nullptr, true));
      return Made<XPathFnNot>(std::move(operand));
    }
    case XPATH_FN_LANG:
      return Made<XPathFnLang>(parser, XPathToString::Make(parser, std::move(first)));
    case XPATH_FN_FLOOR:
    case XPATH_FN_CEILING:
    case XPATH_FN_ROUND: {
      const auto which = row->id == XPATH_FN_FLOOR     ? XPathFnRound::FLOOR
                         : row->id == XPATH_FN_CEILING ? XPathFnRound::CEILING
                                                       : XPathFnRound::ROUND;
      return Made<XPathFnRound>(which, XPathToNumber::Make(parser, std::move(first)));
    }
    default:
      break;
  }
  // The string functions: every operand converted, substring's numbers
  // first so the string is read last.
  Own<XPathExprNode> none[1];
  // A call without arguments may have no array entry to write to, so a local slot holds its null
  // operand.
  Own<XPathExprNode>* operands = count ? arguments : none;
  operands[0] = std::move(first);
  if (row->id == XPATH_FN_SUBSTRING) {
    Own<XPathExprNode> ordered[3];
    // For substring("abc", 2, 3) the order becomes 2, 3, "abc"; with two arguments the string
    // lands in slot 1.
    for (int32_t i = 1; i < count; ++i)
      ordered[i - 1] = XPathToNumber::Make(parser, std::move(arguments[i]));
    ordered[count - 1] = XPathToString::Make(parser, std::move(arguments[0]));
    return Made<XPathFnSubstring>(parser, ordered, count);
  }
  // Without arguments the one null slot is still converted, so the node gets an operand.
  const int32_t converted = count ? count : 1;
  for (int32_t i = 0; i < converted; ++i)
    operands[i] = XPathToString::Make(parser, std::move(operands[i]));
  switch (row->id) {
    case XPATH_FN_CONCAT:
      return Made<XPathFnConcat>(parser, operands, count);
    case XPATH_FN_STARTS_WITH:
    case XPATH_FN_CONTAINS:
      return Made<XPathFnStringTest>(parser, row->id == XPATH_FN_CONTAINS ? 1 : 0, operands);
    case XPATH_FN_SUBSTRING_BEFORE:
    case XPATH_FN_SUBSTRING_AFTER:
      return Made<XPathFnSubstringAround>(parser, row->id == XPATH_FN_SUBSTRING_AFTER ? 1 : 0,
                                          operands);
    case XPATH_FN_STRING_LENGTH:
      return Made<XPathFnStringLength>(parser, operands);
    case XPATH_FN_NORMALIZE_SPACE:
      return Made<XPathFnNormalizeSpace>(parser, operands);
    default:
      // An id with no case in either switch ends here as translate(), so a new core function needs
      // its own case.
      return Made<XPathFnTranslate>(parser, operands);
  }
}
