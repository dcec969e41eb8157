/*
 * Converts XPath numbers, strings, booleans and node-sets into one another, both for values
 * already computed and through expression nodes wrapped round an input. A wrapper settles at
 * construction how it reads its input: through a node producer when that is a node-set or absent,
 * by a typed call when the kind is known, or through a pooled value when the kind shows only at
 * run time. Both forms share one number scanner and one number formatter. A raise can break off an
 * evaluation that is later entered again with first false, so partial results lie in frame slots
 * and OnRaise guards drop references held in locals.
 */
#include "core/xslt/xpath/xpath_conversions.h"

#include <cmath>
#include <limits>

#include "core/base/format/dtoa_digits.h"
#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_node_set.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Just these four characters count as white space; another Unicode space, such as a no-break
// space, stays in the text and makes the number NaN.
bool IsXmlSpace(uni_char c) noexcept { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Compares the whole text with an ASCII word. Only the text is folded to lower case, so the word
// must be passed in lower case already.
bool SameNoCase(const uni_char* text, int32_t length, const char* word) noexcept {
  int32_t i = 0;
  for (; word[i]; ++i) {
    // The text is bounded by its length and need not end in a zero, so the bound is tested before
    // the character is read.
    if (i >= length) return false;
    uni_char c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<uni_char>(c - u'A' + u'a');
    if (c != static_cast<uni_char>(word[i])) return false;
  }
  // A longer text that merely begins with the word is refused: "info" does not match "inf".
  return i == length;
}

// The number the whole text spells, or NaN: a sign, then Infinity, inf,
// NaN (any case) or digits with a fraction and an exponent.
double ScanNumber(const uni_char* text, int32_t length) noexcept {
  if (length <= 0) return NOT_A_NUMBER;
  int32_t at = 0;
  bool negative = false;
  if (text[0] == u'+' || text[0] == u'-') {
    negative = text[0] == u'-';
    at = 1;
  }
  // From here the scan works on the text behind the sign, and the sign is applied to the result at
  // the end.
  const uni_char* rest = text + at;
  const int32_t left = length - at;
  if (SameNoCase(rest, left, "infinity") || SameNoCase(rest, left, "inf"))
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  if (SameNoCase(rest, left, "nan")) return NOT_A_NUMBER;
  int32_t i = 0;
  int32_t digits = 0;
  while (i < left && XPathIsDigit(rest[i])) ++i, ++digits;
  if (i < left && rest[i] == u'.') {
    ++i;
    while (i < left && XPathIsDigit(rest[i])) ++i, ++digits;
  }
  // At least one digit is needed on either side of the point: "5." and ".5" pass, while ".", "-"
  // and "e5" give NaN.
  if (digits == 0) return NOT_A_NUMBER;
  if (i < left && (rest[i] == u'e' || rest[i] == u'E')) {
    int32_t j = i + 1;
    if (j < left && (rest[j] == u'+' || rest[j] == u'-')) ++j;
    // An exponent mark without digits spoils the whole number, so "1e" and "1e+" are NaN, not 1.
    if (j >= left || !XPathIsDigit(rest[j])) return NOT_A_NUMBER;
    while (j < left && XPathIsDigit(rest[j])) ++j;
    i = j;
  }
  // Anything left over makes the text no number at all: "12px" stops at i = 2 with left = 4 and
  // gives NaN.
  if (i != left) return NOT_A_NUMBER;
  // Whole numbers of up to 15 digits are exact in a double.
  if (digits == left && digits <= 15) {
    // Here the text behind the sign is digits alone. "-0" comes out as negative zero, because the
    // sign is applied to the double and not to the integer.
    int64_t whole = 0;
    for (int32_t k = 0; k < left; ++k) whole = whole * 10 + (rest[k] - u'0');
    const double value = static_cast<double>(whole);
    return negative ? -value : value;
  }
  int consumed = 0;
  const double value = DtoaStrtod(rest, left, &consumed);
  // The grammar was checked above, and the reader must agree that it used up the same characters;
  // a shorter read counts as NaN.
  if (consumed != left) return NOT_A_NUMBER;
  return negative ? -value : value;
}

}  // namespace

// The special values are dealt with first because they have no digits to lay out. For the rest,
// the digits d1d2... and the point stand for 0.d1d2... times ten to the power of point, and the
// three branches place the decimal point accordingly. The returned text lies in the buffer and
// lasts only until that is changed.
const uni_char* XPathNumberToString(double number, TextBuffer* buffer) {
  buffer->Clear();
  if (std::isnan(number)) {
    buffer->AppendNarrowOrRaise("NaN");
    return buffer->CStr();
  }
  // Negative zero compares equal to 0 too, so it gets no minus sign.
  if (number == 0) {
    buffer->AppendNarrowOrRaise("0");
    return buffer->CStr();
  }
  if (std::isinf(number)) {
    buffer->AppendNarrowOrRaise(number < 0 ? "-Infinity" : "Infinity");
    return buffer->CStr();
  }
  DtoaDigits digits;
  RaiseIfError(DoubleToDigits(number, DTOA_SHORTEST, 0, &digits));
  if (digits.negative) buffer->AppendCharOrRaise(u'-');
  const int n = digits.length;
  const int point = digits.point;
  // Zeros go between the point and the digits: digits "125" with point -2 give "0.00125", and "5"
  // with point 0 gives "0.5".
  if (point <= 0) {
    buffer->AppendNarrowOrRaise("0.");
    for (int i = 0; i < -point; ++i) buffer->AppendCharOrRaise(u'0');
    buffer->AppendNarrowOrRaise(digits.digits, n);
  } else if (point >= n) {
    // A whole number is filled up with zeros as far as the point: digits "12" with point 4 give
    // "1200".
    buffer->AppendNarrowOrRaise(digits.digits, n);
    for (int i = n; i < point; ++i) buffer->AppendCharOrRaise(u'0');
  } else {
    // The point falls among the digits: "125" with point 1 gives "1.25".
    buffer->AppendNarrowOrRaise(digits.digits, point);
    buffer->AppendCharOrRaise(u'.');
    buffer->AppendNarrowOrRaise(digits.digits + point, n - point);
  }
  return buffer->CStr();
}

double XPathStringToNumber(const uni_char* text, int32_t length) noexcept {
  // A null text is NaN, as is one that is empty or all white space once it is trimmed.
  if (!text) return NOT_A_NUMBER;
  int32_t start = 0;
  int32_t end = length;
  while (start < end && IsXmlSpace(text[start])) ++start;
  while (end > start && IsXmlSpace(text[end - 1])) --end;
  return ScanNumber(text + start, end - start);
}

double XPathStringToNumber(const uni_char* text) noexcept {
  if (!text) return NOT_A_NUMBER;
  int32_t length = 0;
  while (text[length]) ++length;
  // The zero terminator has been turned into a length, so both overloads trim and scan alike.
  return XPathStringToNumber(text, length);
}

double XPathLiteralToNumber(const uni_char* text, int32_t length) noexcept {
  // A literal is digits with at most one point: a whole number of up to
  // 15 digits, nearly every one, is exact in a double as it is read.
  if (length > 0 && length <= 15) {
    int64_t whole = 0;
    int32_t k = 0;
    // The loop stops at the first character that is no digit. "42" ends with k = 2 = length and is
    // returned at once; "3.14" stops at k = 1 and goes to the full scanner, which starts again
    // from the beginning.
    for (; k < length && XPathIsDigit(text[k]); ++k) whole = whole * 10 + (text[k] - u'0');
    if (k == length) return static_cast<double>(whole);
  }
  return ScanNumber(text, length);
}

bool XPathNumberToBoolean(double number) noexcept { return !std::isnan(number) && number != 0; }

namespace {

// Borrows the first node of a value without taking a reference, so the pointer is good only while
// the value is held. Scalars, empty sets and values without a set or list give null.
const XPathNodeItem* FirstItemOf(const XPathValue* value) noexcept {
  switch (value->kind) {
    case XPathValue::NODE:
      return value->item;
    case XPathValue::NODE_SET:
      return value->set && value->set->Count() ? value->set->At(0) : nullptr;
    case XPathValue::NODE_LIST:
      return value->list && value->list->Count() ? value->list->At(0) : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

bool XPathValueToBoolean(const XPathValue* value) noexcept {
  switch (value->kind) {
    case XPathValue::NUMBER:
      return XPathNumberToBoolean(value->number);
    case XPathValue::BOOLEAN:
      return value->boolean;
    case XPathValue::STRING:
      // A string is judged by its length alone, so "0" and "false" are both true, although "0"
      // converted to a number first would be false.
      return value->text_length > 0;
    case XPathValue::NODE:
    case XPathValue::NODE_SET:
      return FirstItemOf(value) != nullptr;
    default:
      return false;
  }
}

const uni_char* XPathValueAppendString(const XPathValue* value, TextBuffer* buffer) {
  // The buffer is emptied before the value is read, so it must not be the one that holds the
  // value's own text.
  buffer->Clear();
  switch (value->kind) {
    case XPathValue::NUMBER:
      return XPathNumberToString(value->number, buffer);
    case XPathValue::BOOLEAN:
      buffer->AppendNarrowOrRaise(value->boolean ? "true" : "false");
      return buffer->CStr();
    case XPathValue::STRING:
      buffer->AppendOrRaise(value->Text(), value->text_length);
      return buffer->CStr();
    default:
      // A value without a first node leaves the text empty.
      if (const XPathNodeItem* item = FirstItemOf(value)) item->AppendStringValue(buffer);
      buffer->AppendOrRaise(u"", 0);
      return buffer->CStr();
  }
}

double XPathValueToNumber(const XPathValue* value) {
  switch (value->kind) {
    case XPathValue::NUMBER:
      return value->number;
    case XPathValue::BOOLEAN:
      return value->boolean ? 1 : 0;
    case XPathValue::STRING:
      return XPathStringToNumber(value->Text(), value->text_length);
    default: {
      // Nodes become numbers by way of the first node's string value; an empty set yields the
      // empty text and hence NaN.
      TextBuffer buffer;
      return XPathStringToNumber(XPathValueAppendString(value, &buffer));
    }
  }
}

XPathValue* XPathValueAsBoolean(XPathEvalFrame* context, XPathValue* value) {
  return context->state->NewBoolean(XPathValueToBoolean(value));
}

XPathValue* XPathValueAsNumber(XPathEvalFrame* context, XPathValue* value) {
  return context->state->NewNumber(XPathValueToNumber(value));
}

XPathValue* XPathValueAsString(XPathEvalFrame* context, XPathValue* value) {
  if (value->kind == XPathValue::STRING) {
    // The extra reference lets callers release the input and the result separately, just as when a
    // new value was made.
    context->state->AddRef(value);
    return value;
  }
  TextBuffer& buffer = context->state->Scratch();
  const uni_char* text = XPathValueAppendString(value, &buffer);
  return context->state->NewString(text, -1);
}

// Evaluates the node, then converts the result if the table asks for another kind. The caller gets
// one reference to the result. When the kind is known beforehand and wanted as it is, the
// evaluation goes straight through.
XPathValue* XPathEvaluateAs(XPathExprNode* node, XPathEvalFrame* context, bool first,
                            const int32_t* requested, int32_t) {
  XPathEvalState* state = context->state;
  int32_t kind = node->ResultKind();
  XPathValue* value = nullptr;
  // The kind of such a node shows only in its value, so it is evaluated before the table is
  // consulted.
  if (kind == XPATH_KIND_UNKNOWN) {
    value = node->EvaluateToValue(context, first);
    // Single nodes and node lists count as node-sets here. Other values pass their kind on as it
    // is, so the scalar numbers in XPathValue must agree with the XPATH_KIND ones.
    kind = value->kind == XPathValue::NODE || value->kind == XPathValue::NODE_LIST
               ? XPATH_KIND_NODE_SET
               : value->kind;
  }
  const int32_t index = kind == XPATH_KIND_NUMBER    ? 0
                        : kind == XPATH_KIND_BOOLEAN ? 1
                        : kind == XPATH_KIND_STRING  ? 2
                                                     : 3;
  const int32_t wanted = requested ? requested[index] : kind;
  // A value made above to learn the kind is handed out as it is; evaluating a second time would
  // run the expression twice.
  if (wanted == kind) return value ? value : node->EvaluateToValue(context, first);
  if (!value) value = node->EvaluateToValue(context, first);
  // Conversions may raise, for want of memory for instance, and the source value is held by
  // nothing but this local.
  auto release = OnRaise([&] { state->Release(context, value); });
  XPathValue* converted = nullptr;
  switch (wanted) {
    case XPATH_KIND_NUMBER:
      converted = XPathValueAsNumber(context, value);
      break;
    case XPATH_KIND_BOOLEAN:
      converted = XPathValueAsBoolean(context, value);
      break;
    case XPATH_KIND_STRING:
      converted = XPathValueAsString(context, value);
      break;
    default:
      // Nothing turns a scalar into a node-set, so this raises and the guard releases the value.
      state->RaiseError("expected node-set", node->start, node->end, kind);
  }
  // The guard is disarmed before the ordinary release, or a later raise would release the value a
  // second time.
  release.Pop();
  state->Release(context, value);
  return converted;
}

// A node-set expression evaluated whole: its nodes in document order.
XPathValue* XPathExprNode::EvaluateToValue(XPathEvalFrame* context, bool first) {
  XPathEvalState* state = context->state;
  switch (ResultKind()) {
    case XPATH_KIND_NUMBER:
      return state->NewNumber(EvaluateNumber(context, first));
    case XPATH_KIND_BOOLEAN:
      return state->NewBoolean(EvaluateBoolean(context, first));
    case XPATH_KIND_STRING: {
      // Not the state's scratch: the evaluation may read the tree through it.
      TextBuffer buffer;
      const uni_char* text = EvaluateString(context, first, &buffer);
      return state->NewString(text, -1);
    }
    case XPATH_KIND_NODE_SET: {
      XPathNodeProducer* producer = PeekProducer();
      if (!producer || collect_slot_ < 0) break;
      // The set being collected lives in a frame slot and not in a local, so a raise in the middle
      // of the loop keeps the nodes gathered so far, and the next call with first false adds to
      // them.
      XPathValue*& kept = context->Value(static_cast<uint32_t>(collect_slot_));
      if (first) {
        // A fresh start drops what an evaluation that was broken off left in the slot.
        if (kept) state->Release(context, kept);
        kept = nullptr;
        producer->Reset(context, false);
      }
      if (!kept) {
        XPathValue* value = state->NewValue(XPathValue::NODE_SET);
        value->set = new (std::nothrow) XPathNodeSet;
        if (!value->set) {
          // The value is not in the slot yet, so it has to be given back here.
          state->Release(context, value);
          RaiseNoMemory();
        }
        kept = value;
      }
      while (XPathNodeItem* item = producer->Next(context)) {
        // The reference from Next belongs to this loop and is given up whether Add returns or
        // raises.
        auto drop = OnRaise([&] { item->Release(context); });
        (void)kept->set->Add(context, item);
        drop.Pop();
        item->Release(context);
      }
      // Nodes arrive in the producer's order, so sorting waits until the last one is in.
      kept->set->Sort(context);
      XPathValue* value = kept;
      // The slot's reference passes to the caller. Were the slot left set, the next fresh
      // evaluation would release a value it no longer owns.
      kept = nullptr;
      return value;
    }
    default:
      break;
  }
  // Reached for an unknown kind and for a node-set expression without a producer or a collect
  // slot. The function has no return after this, so RaiseError must not come back.
  state->RaiseError("expected %s", start, end, ResultKind());
}

uint32_t XPathProducerExpr::GetFlags() const noexcept {
  uint32_t flags = XPATH_EXPR_NODE_SET;
  // Once TakeProducer has moved the producer out, just the kind is left to report.
  if (!producer_) return flags;
  // Producer bits and expression bits are separate sets, so each dependency is carried over by
  // name.
  const uint32_t f = producer_->DependencyFlags();
  if (f & XPATH_PRODUCES_NEEDS_SIZE) flags |= XPATH_EXPR_NEEDS_SIZE;
  if (f & XPATH_PRODUCES_NEEDS_POSITION) flags |= XPATH_EXPR_NEEDS_POSITION;
  if (f & XPATH_PRODUCES_MAY_BLOCK) flags |= XPATH_EXPR_MAY_BLOCK;
  return flags | XPathPathCost(producer_.get());
}

// Conversion nodes.

XPathConversion::XPathConversion(XPathCompileContext* context, Own<XPathExprNode> input,
                                 int32_t kind, uint32_t native)
    : input_(std::move(input)), input_kind_(XPATH_KIND_UNKNOWN), native_(native) {
  // Reserved ahead of the early returns, because the typed evaluations use the slot for absent and
  // run-time inputs as well.
  text_slot_ = context->Reserve(XPATH_SLOT_TEXT);
  if (!input_) return;
  start = input_->start;
  end = input_->end;
  const uint32_t flags = input_->GetFlags();
  // The input kind stays unknown, which sends the evaluation to the default branches that work on
  // a computed value.
  if (flags & XPATH_EXPR_RUNTIME) return;
  input_kind_ = XPathKindOfFlags(flags);
  if (input_kind_ == XPATH_KIND_NODE_SET) {
    // A boolean asks merely whether there is a node, so whichever comes first will do. Text and
    // number are taken from the first node in document order, so that order has to be requested.
    const uint32_t request =
        kind == XPATH_KIND_BOOLEAN ? XPATH_WANT_FIRST : XPATH_WANT_FIRST | XPATH_WANT_DOC_ORDER;
    producer_ = XPathProducerWrap(context, input_->TakeProducer(), request);
  }
}

XPathConversion::~XPathConversion() = default;

uint32_t XPathConversion::GetFlags() const noexcept {
  uint32_t flags = native_;
  if (!input_) return flags | XPATH_EXPR_NEEDS_POSITION | XPATH_EXPR_NEEDS_SIZE;
  if (producer_) {
    const uint32_t f = producer_->GetFlags();
    if (f & XPATH_PRODUCES_NEEDS_SIZE) flags |= XPATH_EXPR_NEEDS_SIZE;
    if (f & XPATH_PRODUCES_NEEDS_POSITION) flags |= XPATH_EXPR_NEEDS_POSITION;
    return flags;
  }
  // Only the input's dependencies are passed on; the result kind comes from native_, not from the
  // input.
  return flags | (input_->GetFlags() & XPATH_EXPR_DEPENDENCY_BITS);
}

XPathNodeItem* XPathConversion::FirstNode(XPathEvalFrame* context, bool first) {
  if (!input_) {
    // The context node gets a reference of its own so that callers can release whatever they
    // receive in the same way.
    context->node->AddRef();
    return context->node;
  }
  // Without first the producer goes on from where a raise stopped it.
  if (first) producer_->Reset(context, false);
  return producer_->Next(context);
}

XPathValue* XPathConversion::InputValue(XPathEvalFrame* context, bool first) {
  return input_->EvaluateToValue(context, first);
}

namespace {

// The string value of a node into the buffer; empty without a node.
const uni_char* NodeText(XPathEvalFrame* context, XPathNodeItem* item, TextBuffer* buffer) {
  // Takes over the caller's reference to the item and releases it on both ways out.
  buffer->Clear();
  if (item) {
    auto release = OnRaise([&] { item->Release(context); });
    TextBuffer* scratch = context ? &context->state->Scratch() : nullptr;
    // The scratch buffer is withheld when it is the target itself, since the text being built
    // would then share its space with the working data.
    item->AppendStringValue(buffer, scratch == buffer ? nullptr : scratch);
    release.Pop();
    item->Release(context);
  }
  buffer->AppendOrRaise(u"", 0);
  return buffer->CStr();
}

}  // namespace

Own<XPathExprNode> XPathToNumber::Make(XPathCompileContext* context, Own<XPathExprNode> input) {
  // Read once: a node's flags walk its operands.
  const uint32_t flags = input ? input->GetFlags() : 0;
  // An input whose kind is settled as number needs no wrapper. A null input has flags 0 and so
  // always gets one.
  if ((flags & (XPATH_EXPR_NUMBER | XPATH_EXPR_RUNTIME)) == XPATH_EXPR_NUMBER) return input;
  Own<XPathExprNode> made = MakeOwn<XPathToNumber>(context, std::move(input));
  if (!made) RaiseNoMemory();
  return made;
}

double XPathToNumber::EvaluateNumber(XPathEvalFrame* context, bool first) {
  TextBuffer local;
  // Without a frame there are no slots, so a local buffer stands in. The number is worked out
  // before the function returns, so no pointer into that buffer gets out.
  TextBuffer* buffer = context ? &context->Text(text_slot_) : &local;
  if (IsNodeInput()) {
    const uni_char* text = NodeText(context, FirstNode(context, first), buffer);
    return XPathStringToNumber(text, buffer->Length());
  }
  switch (input_kind_) {
    case XPATH_KIND_BOOLEAN:
      return input_->EvaluateBoolean(context, first) ? 1 : 0;
    case XPATH_KIND_STRING:
      return XPathStringToNumber(input_->EvaluateString(context, first, buffer));
    case XPATH_KIND_NUMBER:
      return input_->EvaluateNumber(context, first);
    default: {
      XPathValue* value = InputValue(context, first);
      // Converting a node means building its text, which can raise while the value is held here.
      auto release = OnRaise([&] { context->state->Release(context, value); });
      const double number = XPathValueToNumber(value);
      release.Pop();
      context->state->Release(context, value);
      return number;
    }
  }
}

Own<XPathExprNode> XPathToBoolean::Make(XPathCompileContext* context, Own<XPathExprNode> input) {
  // Read once: a node's flags walk its operands.
  const uint32_t flags = input->GetFlags();
  if ((flags & (XPATH_EXPR_BOOLEAN | XPATH_EXPR_RUNTIME)) == XPATH_EXPR_BOOLEAN) return input;
  Own<XPathExprNode> made = MakeOwn<XPathToBoolean>(context, std::move(input));
  if (!made) RaiseNoMemory();
  return made;
}

bool XPathToBoolean::EvaluateBoolean(XPathEvalFrame* context, bool first) {
  TextBuffer local;
  TextBuffer* buffer = context ? &context->Text(text_slot_) : &local;
  if (IsNodeInput()) {
    XPathNodeItem* item = FirstNode(context, first);
    if (item) item->Release(context);
    // The item has been released by now; its pointer is compared with null and not followed.
    return item != nullptr;
  }
  switch (input_kind_) {
    case XPATH_KIND_NUMBER:
      return XPathNumberToBoolean(input_->EvaluateNumber(context, first));
    case XPATH_KIND_STRING:
      // A string is true when its first character is not the terminator, so its length is not
      // needed.
      return *input_->EvaluateString(context, first, buffer) != 0;
    case XPATH_KIND_BOOLEAN:
      return input_->EvaluateBoolean(context, first);
    default: {
      XPathValue* value = InputValue(context, first);
      // No guard is needed between the two calls, as this conversion is noexcept.
      const bool result = XPathValueToBoolean(value);
      context->state->Release(context, value);
      return result;
    }
  }
}

Own<XPathExprNode> XPathToString::Make(XPathCompileContext* context, Own<XPathExprNode> input) {
  // Read once: a node's flags walk its operands.
  const uint32_t flags = input ? input->GetFlags() : 0;
  if ((flags & (XPATH_EXPR_STRING | XPATH_EXPR_RUNTIME)) == XPATH_EXPR_STRING) return input;
  Own<XPathExprNode> made = MakeOwn<XPathToString>(context, std::move(input));
  if (!made) RaiseNoMemory();
  return made;
}

int32_t XPathToString::EvaluateNodeTextLength(XPathEvalFrame* context, bool first) {
  XPathNodeItem* item = FirstNode(context, first);
  if (!item) return 0;
  auto release = OnRaise([&] { item->Release(context); });
  // Gives the length without putting the text into a result buffer. The node's reference is
  // guarded because the count can raise.
  const int32_t length = item->StringValueLength(&context->state->Scratch());
  release.Pop();
  item->Release(context);
  return length;
}

const uni_char* XPathToString::EvaluateString(XPathEvalFrame* context, bool first,
                                              TextBuffer* buffer) {
  if (IsNodeInput()) return NodeText(context, FirstNode(context, first), buffer);
  switch (input_kind_) {
    case XPATH_KIND_NUMBER:
      return XPathNumberToString(input_->EvaluateNumber(context, first), buffer);
    case XPATH_KIND_BOOLEAN:
      buffer->Clear();
      buffer->AppendNarrowOrRaise(input_->EvaluateBoolean(context, first) ? "true" : "false");
      return buffer->CStr();
    case XPATH_KIND_STRING:
      return input_->EvaluateString(context, first, buffer);
    default: {
      XPathValue* value = InputValue(context, first);
      auto release = OnRaise([&] { context->state->Release(context, value); });
      // The text is written into the caller's buffer, so it outlives the value released below.
      XPathValueAppendString(value, buffer);
      release.Pop();
      context->state->Release(context, value);
      return buffer->CStr();
    }
  }
}
