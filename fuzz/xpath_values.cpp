// Random values through the conversions, arithmetic and comparisons: the
// machine's answers are those of a small reference written from the
// language's rules (NaN, both zeros, infinities, empty node-sets, node-sets
// of several strings); every number's text has no exponent and reads back
// as the number.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/xslt/tests/xpath_random_tree.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

// One operand as the reference sees it. Only the member that belongs to kind is meaningful. The
// values are filled by position in braces, so the order of the members matters.
struct Value {
  int32_t kind;  // 2 node-set, 4 number, 5 boolean, 6 string
  double number = 0;
  bool boolean = false;
  std::string text;
  // String-values in document order; RefString relies on the first being at index 0.
  std::vector<std::string> nodes;
};

// White space, a sign, digits with a point somewhere, an exponent, white
// space: what strtod then reads whole.
double RefNumber(const std::string& text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  const std::string core = text.substr(begin, end - begin);
  size_t i = 0;
  if (i < core.size() && (core[i] == '+' || core[i] == '-')) ++i;
  // Counts digits on both sides of the point, so "5." and ".5" are numbers while "." and "-" are
  // NaN.
  size_t digits = 0;
  bool point = false;
  for (; i < core.size(); ++i) {
    if (core[i] >= '0' && core[i] <= '9') {
      ++digits;
    } else if (core[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return NAN;
  // An exponent needs a digit of its own: "1e2" is 100, but "1e" and "1e+" are NaN.
  if (i < core.size() && (core[i] == 'e' || core[i] == 'E')) {
    size_t j = i + 1;
    if (j < core.size() && (core[j] == '+' || core[j] == '-')) ++j;
    const size_t first = j;
    while (j < core.size() && core[j] >= '0' && core[j] <= '9') ++j;
    if (j == first) return NAN;
    i = j;
  }
  // Anything left over makes the whole text NaN, as in "1.2.3" or "1 2". It also keeps "0x1" from
  // strtod, which would read it as hexadecimal.
  if (i != core.size()) return NAN;
  return std::strtod(core.c_str(), nullptr);
}

// Must not be given a number: it would fall through to the node-set case and yield an empty
// string. RefToNumber and RefCompare deal with numbers before they call it.
std::string RefString(const Value& v) {
  if (v.kind == XPATH_KIND_STRING) return v.text;
  if (v.kind == XPATH_KIND_BOOLEAN) return v.boolean ? "true" : "false";
  return v.nodes.empty() ? "" : v.nodes[0];
}

// A node-set goes through the string of its first node, so an empty one becomes "" and then NaN.
double RefToNumber(const Value& v) {
  if (v.kind == XPATH_KIND_NUMBER) return v.number;
  if (v.kind == XPATH_KIND_BOOLEAN) return v.boolean ? 1 : 0;
  return RefNumber(RefString(v));
}

// NaN and both zeros are false. A string is judged by its length alone, so "0" and "false" are
// true.
bool RefToBoolean(const Value& v) {
  if (v.kind == XPATH_KIND_NUMBER) return !std::isnan(v.number) && v.number != 0;
  if (v.kind == XPATH_KIND_BOOLEAN) return v.boolean;
  if (v.kind == XPATH_KIND_STRING) return !v.text.empty();
  return !v.nodes.empty();
}

// With a NaN on either side only != holds, because it is written as the negation of ==.
bool RefCompareNumbers(XPathOperator op, double a, double b) {
  switch (op) {
    case XPATH_OP_EQUAL:
      return a == b;
    case XPATH_OP_NOT_EQUAL:
      return !(a == b);
    case XPATH_OP_LESS:
      return a < b;
    case XPATH_OP_LESS_OR_EQUAL:
      return a <= b;
    case XPATH_OP_GREATER:
      return a > b;
    default:
      return a >= b;
  }
}

// A node-set compares true if some node does, so with nodes "1" and "2" both = 1 and != 1 hold. An
// empty set gives false even for !=, except against a boolean.
bool RefCompare(XPathOperator op, const Value& a, const Value& b) {
  const bool relational = op != XPATH_OP_EQUAL && op != XPATH_OP_NOT_EQUAL;
  if (a.kind == XPATH_KIND_NODE_SET && b.kind == XPATH_KIND_NODE_SET) {
    for (const std::string& x : a.nodes)
      for (const std::string& y : b.nodes) {
        // For = and != the outer == flips the test: with != the right side is false, so differing
        // strings give true.
        if (relational ? RefCompareNumbers(op, RefNumber(x), RefNumber(y)) : ((x == y) == (op == XPATH_OP_EQUAL)))
          return true;
      }
    return false;
  }
  if (a.kind == XPATH_KIND_NODE_SET || b.kind == XPATH_KIND_NODE_SET) {
    // The loop below takes the set from either side, but < and > depend on the order, so left is
    // kept to put the operands back: 2 < set must not become set < 2.
    const bool left = a.kind == XPATH_KIND_NODE_SET;
    const Value& set = left ? a : b;
    const Value& other = left ? b : a;
    // Against a boolean the set counts as a whole, true if it has a node, so an empty set equals
    // false. Both sides become 1 or 0, which serves the relational operators too.
    if (other.kind == XPATH_KIND_BOOLEAN) {
      const double x = RefToBoolean(a) ? 1 : 0;
      const double y = RefToBoolean(b) ? 1 : 0;
      return RefCompareNumbers(op, x, y);
    }
    for (const std::string& s : set.nodes) {
      Value node{XPATH_KIND_STRING, 0, false, s, {}};
      const Value& x = left ? node : other;
      const Value& y = left ? other : node;
      if (other.kind == XPATH_KIND_NUMBER || relational) {
        // Otherwise other is a string and op is = or !=, and the texts are compared unconverted:
        // "1.0" differs from "1" there, but not against the number 1.
        if (RefCompareNumbers(op, RefToNumber(x), RefToNumber(y))) return true;
      } else if ((s == other.text) == (op == XPATH_OP_EQUAL)) {
        return true;
      }
    }
    return false;
  }
  // For = and != a boolean on either side decides first, then a number, and only two strings
  // compare as text. Relational operators go straight to numbers: true < "2" is 1 < 2.
  if (!relational) {
    if (a.kind == XPATH_KIND_BOOLEAN || b.kind == XPATH_KIND_BOOLEAN)
      return (RefToBoolean(a) == RefToBoolean(b)) == (op == XPATH_OP_EQUAL);
    if (a.kind != XPATH_KIND_NUMBER && b.kind != XPATH_KIND_NUMBER)
      return (RefString(a) == RefString(b)) == (op == XPATH_OP_EQUAL);
  }
  return RefCompareNumbers(op, RefToNumber(a), RefToNumber(b));
}

std::string RandomText(xpath_random::Bytes* bytes) {
  static const char ALPHABET[] = "0123456789. -+ex";
  std::string text;
  const int n = bytes->Next() % 6;
  // The modulus is 16 and not the array's size, which would include the terminating zero.
  for (int i = 0; i < n; ++i) text.push_back(ALPHABET[bytes->Next() % 16]);
  return text;
}

double RandomNumber(xpath_random::Bytes* bytes) {
  const uint8_t b = bytes->Next();
  // The remainder picks the kind of number and the high four bits its size. For case 5, 245 gives
  // 15 - 8 = 7, and the range is -8 to 7.
  switch (b % 10) {
    case 0:
      return NAN;
    case 1:
      return 0.0;
    case 2:
      return -0.0;
    case 3:
      return INFINITY;
    case 4:
      return -INFINITY;
    case 5:
      return (b >> 4) - 8;
    // Any bit pattern at all, so this also yields subnormals, extreme exponents and further NaNs.
    case 6: {
      uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 8 | bytes->Next();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    default:
      // Quarters from -2 to 1.75, scaled by 10 to the power -25 to 24, to get texts with many
      // zeros on either side of the point. 199 followed by 30 gives 1 * 10^5.
      return ((b >> 4) - 8) / 4.0 * std::pow(10.0, static_cast<int>(bytes->Next() % 50) - 25);
  }
}

// A literal of the value: numbers by arithmetic where no literal can say them.
Own<XPathExprNode> Literal(XPathCompileContext* context, const Value& v, XmlTreeNode) {
  switch (v.kind) {
    case XPATH_KIND_NUMBER: {
      const double d = v.number;
      auto number = [](double x) -> Own<XPathExprNode> { return MakeOwn<XPathNumberLiteral>(x); };
      if (std::isnan(d)) return XPathArithmetic::Make(context, number(0), number(0), XPATH_OP_DIV);
      // -0.0 == 0 is true, so the sign bit is needed to tell it from plain zero; negating 0 then
      // makes it.
      if (std::signbit(d) && d == 0) return XPathNegate::Make(context, number(0));
      return number(d);
    }
    case XPATH_KIND_BOOLEAN:
      return MakeOwn<XPathBooleanConstant>(v.boolean);
    case XPATH_KIND_STRING: {
      std::u16string text(v.text.begin(), v.text.end());
      return MakeOwn<XPathStringLiteral>(text.c_str(), static_cast<int32_t>(text.size()));
    }
    default: {
      // /r/v (the document's values) or /r/none.
      Own<XPathNodeProducer> chain = MakeOwn<XPathStartNode>(context, true);
      XmlNsName r;
      r.SetUriAndLocal(nullptr, u"r");
      XmlNsName name;
      // The nodes come from the document, not from v.nodes, so v.nodes must be empty or hold
      // exactly the strings of the document's v elements.
      name.SetUriAndLocal(nullptr, v.nodes.empty() ? u"none" : u"v");
      chain = XPathBuildStep(context, std::move(chain), XPATH_AXIS_CHILD, 0, &r, nullptr);
      chain = XPathBuildStep(context, std::move(chain), XPATH_AXIS_CHILD, 0, &name, nullptr);
      return MakeOwn<XPathPathExpr>(context, std::move(chain));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  xpath_random::Bytes bytes(data, size);
  std::vector<std::string> strings = {RandomText(&bytes), RandomText(&bytes)};
  for (std::string& s : strings)
    for (char& c : s)
      if (c == '<' || c == '&') c = 'x';
  Value values[2];
  // Node-set operands are either empty or both strings, since one document serves both sides.
  for (Value& v : values) {
    const uint8_t b = bytes.Next();
    switch (b % 5) {
      case 0:
        v = {XPATH_KIND_NUMBER, RandomNumber(&bytes), false, "", {}};
        break;
      case 1:
        v = {XPATH_KIND_BOOLEAN, 0, (b & 0x10) != 0, "", {}};
        break;
      case 2:
        v = {XPATH_KIND_STRING, 0, false, RandomText(&bytes), {}};
        break;
      case 3:
        v = {XPATH_KIND_NODE_SET, 0, false, "", strings};
        break;
      default:
        v = {XPATH_KIND_NODE_SET, 0, false, "", {}};
        break;
    }
  }
  // The lowest bit picks arithmetic or comparison and the rest the operator: 7 is odd, and 3 % 5
  // gives XPATH_OP_PLUS + 3. This needs the five arithmetic operators, and likewise the six
  // comparisons, to have consecutive values.
  const uint8_t op_byte = bytes.Next();
  const bool arithmetic = op_byte & 1;
  const auto op = static_cast<XPathOperator>(arithmetic ? XPATH_OP_PLUS + (op_byte >> 1) % 5
                                                        : XPATH_OP_EQUAL + (op_byte >> 1) % 6);

  // Every number reads back from its text, which has no exponent.
  for (const Value& v : values) {
    if (v.kind != XPATH_KIND_NUMBER) continue;
    TextBuffer text;
    Check(RecoveryFrame::Run([&] { XPathNumberToString(v.number, &text); }).IsOk());
    const double back = XPathStringToNumber(text.CStr());
    // NaN never equals itself, so it has its own test. Since == ignores the sign of zero, -0.0 may
    // read back as 0.
    Check(std::isnan(v.number) ? std::isnan(back) : back == v.number);
    for (const uni_char* c = text.CStr(); *c; ++c) Check(*c != u'e' && *c != u'E');
  }

  fuzz::WithMarkupCore([&] {
    // The order of the v elements must be that of strings, or the reference would take a different
    // first node.
    std::string xml = "<r><v>" + strings[0] + "</v><v>" + strings[1] + "</v></r>";
    xpath_random::Tree tree(xml, false);
    if (!tree.view) return;
    XmlTreeView* view = tree.view.get();
    XPathCompileContext context;
    Own<XPathExprNode> expr;
    Check(RecoveryFrame::Run([&] {
            Own<XPathExprNode> left = Literal(&context, values[0], 0);
            Own<XPathExprNode> right = Literal(&context, values[1], 0);
            // MakeOwn can come back empty, so both operands are tested before they are moved into
            // the operator; the raise reaches the Check as a failed status.
            if (!left || !right) RaiseNoMemory();
            expr = arithmetic ? XPathArithmetic::Make(&context, std::move(left), std::move(right), op)
                              : XPathComparison::Make(&context, std::move(left), std::move(right), op);
          }).IsOk());
    XPathEvalState state;
    // The state is prepared from the counts only after the tree is built, as the context is passed
    // to the builders.
    Check(state.Prepare(context.counts).IsOk());
    XPathNodeItem node;
    node.SetNode(view, view->GetRoot(tree.start));
    XPathEvalFrame frame;
    frame.Init(&state, &node, 1, 1);
    XPathValue* value = nullptr;
    Check(XPathExprNode::EvaluateAsTrapped(expr.get(), &value, &frame, true, nullptr) == STATUS_XPATH_DONE);
    if (arithmetic) {
      const double a = RefToNumber(values[0]);
      const double b = RefToNumber(values[1]);
      double wanted = 0;
      switch (op) {
        case XPATH_OP_PLUS:
          wanted = a + b;
          break;
        case XPATH_OP_MINUS:
          wanted = a - b;
          break;
        case XPATH_OP_MULTIPLY:
          wanted = a * b;
          break;
        case XPATH_OP_DIV:
          wanted = a / b;
          break;
        default:
          // Only mod is left here. Like fmod, it takes the sign of the left operand: -5 mod 2 is
          // -1.
          wanted = std::fmod(a, b);
          break;
      }
      Check(value->kind == XPathValue::NUMBER);
      // Stricter than the text check above: the sign of a zero must agree as well, as in 0 * -8,
      // which is -0.
      Check(std::isnan(wanted) ? std::isnan(value->number)
                               : value->number == wanted && std::signbit(value->number) == std::signbit(wanted));
    } else {
      Check(value->kind == XPathValue::BOOLEAN);
      Check(value->boolean == RefCompare(op, values[0], values[1]));
    }
    // The value is given back only after the last Check has read it, and before the run ends.
    state.Release(&frame, value);
    state.EndRun();
  });
  return 0;
}
