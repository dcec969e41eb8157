/*
 * Turns a small Lisp-like notation into compiled XPath expressions for the tests. Reader parses
 * the text into a tree of Node values, and Builder walks that tree, calling the XPath factories
 * and reserving evaluation slots in the NotationContext as it goes. Mistakes in the notation
 * travel as NotationError and end in BuildExpression as a message and a null result. Failures
 * raised by the factories pass through it and become a status in BuildTrapped. Three small
 * expression classes supply position and last, count, and values of run-time kind.
 */
#include "core/xslt/tests/xpath_notation.h"

#include <cctype>
#include <vector>

#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_node_set.h"
#include "core/xslt/xpath/xpath_operators.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"

namespace xpath_test {
namespace {

// Either a list with its items or an atom with its text. The quoted mark keeps 'x' a string
// literal, where a bare atom in the place of an expression is read as a number.
struct Node {
  bool list = false;
  bool quoted = false;
  std::string atom;
  std::vector<Node> items;
};

struct NotationError {
  std::string what;
};

// Converts UTF-8 to UTF-16 units. The two bytes C3 A9, for example, give (3 << 6) | 0x29 = 0xE9. A
// sequence cut off by the end of the text stops the conversion, and what was converted so far is
// returned.
std::u16string Wide(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (text[i + 1] & 0x3F)));
      i += 2;
    } else if (i + 2 < text.size()) {
      out.push_back(static_cast<char16_t>(((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F)));
      i += 3;
    } else {
      break;
    }
  }
  return out;
}

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}
  // Reads one atom or one whole list, calling itself for the items of a list. The position is
  // shared by these calls, so each continues where the inner one stopped.
  Node Read() {
    Skip();
    if (at_ >= text_.size()) throw NotationError{"unexpected end"};
    Node node;
    if (text_[at_] == '(') {
      ++at_;
      node.list = true;
      for (;;) {
        Skip();
        if (at_ >= text_.size()) throw NotationError{"missing )"};
        if (text_[at_] == ')') {
          ++at_;
          return node;
        }
        node.items.push_back(Read());
      }
    }
    if (text_[at_] == ')') throw NotationError{"unexpected )"};
    if (text_[at_] == '\'') {
      // Quoted text runs to the next quote without any escape, so a literal cannot contain a
      // single quote. Spaces and parentheses inside it are kept.
      node.quoted = true;
      ++at_;
      while (at_ < text_.size() && text_[at_] != '\'') node.atom.push_back(text_[at_++]);
      if (at_ >= text_.size()) throw NotationError{"missing '"};
      ++at_;
      return node;
    }
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != '(' &&
           text_[at_] != ')')
      node.atom.push_back(text_[at_++]);
    return node;
  }
  // Skips trailing space first, so blanks after an expression do not count as leftover text.
  bool AtEnd() {
    Skip();
    return at_ >= text_.size();
  }

 private:
  void Skip() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  // A reference, not a copy: the text must outlive the reader.
  const std::string& text_;
  size_t at_ = 0;
};

// position() and last() of the context.
class ContextNumber final : public XPathExprNode {
 public:
  explicit ContextNumber(bool size) : size_(size) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
  // The flags say which part of the context is needed, position or size, so the two calls are told
  // apart without being evaluated.
  uint32_t GetFlags() const noexcept override {
    return XPATH_EXPR_NUMBER | (size_ ? XPATH_EXPR_NEEDS_SIZE : XPATH_EXPR_NEEDS_POSITION);
  }
  double EvaluateNumber(XPathEvalFrame* context, bool) override { return size_ ? context->size : context->position; }
  bool IsLastCall() const noexcept override { return size_; }

 private:
  bool size_;
};

// count(): the distinct nodes of a node-set.
class CountNodes final : public XPathExprNode {
 public:
  // Duplicates have to go before counting, but order does not matter, so uniqueness alone is
  // requested. The running count and the progress mark live in slots of the evaluation state and
  // not in members.
  CountNodes(NotationContext* context, Own<XPathNodeProducer> producer)
      : producer_(XPathProducerWrap(context, std::move(producer), XPATH_WANT_UNIQUE)),
        count_(context->Reserve(XPATH_SLOT_NUMBER)),
        progress_(context->Reserve(XPATH_SLOT_INTEGER)) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
  uint32_t GetFlags() const noexcept override { return XPATH_EXPR_NUMBER; }
  double EvaluateNumber(XPathEvalFrame* context, bool first) override {
    double& count = context->Number(count_);
    // A progress of 0 means that no count is under way. If Next leaves this method early by
    // raising, progress stays 1 and the count stays in its slot, so a later call with first false
    // goes on from there.
    if (first || context->Integer(progress_) == 0) {
      producer_->Reset(context, false);
      count = 0;
      context->Integer(progress_) = 1;
    }
    while (XPathNodeItem* item = producer_->Next(context)) {
      item->Release(context);
      ++count;
    }
    // Clearing the mark makes the next call start afresh, even if it comes with first false.
    context->Integer(progress_) = 0;
    producer_->Reset(context, false);
    return count;
  }

 private:
  Own<XPathNodeProducer> producer_;
  uint32_t count_;
  uint32_t progress_;
};

// A value whose kind the compiler cannot see, as a variable's.
class RunTimeKind final : public XPathExprNode {
 public:
  // Reports an unknown kind at compile time and the inner kind when evaluated. This keeps the
  // compiler from relying on the kind, as the test with [@id=$v] needs.
  explicit RunTimeKind(Own<XPathExprNode> inner) : inner_(std::move(inner)) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_UNKNOWN; }
  uint32_t GetFlags() const noexcept override { return XPATH_EXPR_RUNTIME; }
  int32_t DynamicResultKind(XPathEvalFrame*, bool) override { return inner_->ResultKind(); }
  XPathValue* EvaluateToValue(XPathEvalFrame* context, bool first) override {
    return inner_->EvaluateToValue(context, first);
  }

 private:
  Own<XPathExprNode> inner_;
};

// The index in the table is cast straight to XPathAxis, so the names must stay in the order of
// that enum: "child" at index 3 becomes the axis with the value 3.
XPathAxis AxisNamed(const std::string& name) {
  static const char* const NAMES[] = {"ancestor",          "ancestor-or-self", "attribute", "child",
                                      "descendant",        "descendant-or-self", "following", "following-sibling",
                                      "namespace",         "parent",           "preceding", "preceding-sibling",
                                      "self"};
  for (int32_t i = 0; i < 13; ++i)
    if (name == NAMES[i]) return static_cast<XPathAxis>(i);
  throw NotationError{"unknown axis " + name};
}

class Builder {
 public:
  explicit Builder(NotationContext* context) : context_(context) {}

  // Atoms become literals, and for lists the head decides. Operands are built by recursion before
  // the node that takes them.
  Own<XPathExprNode> Expr(const Node& node) {
    if (!node.list) {
      if (node.quoted) {
        const std::u16string text = Wide(node.atom);
        return Made<XPathStringLiteral>(text.c_str(), static_cast<int32_t>(text.size()));
      }
      const std::u16string text = Wide(node.atom);
      return Made<XPathNumberLiteral>(XPathLiteralToNumber(text.c_str(), static_cast<int32_t>(text.size())));
    }
    if (node.items.empty() || node.items[0].list) throw NotationError{"list without a head"};
    const std::string& head = node.items[0].atom;
    // The number of operands, without the head: (= a b) has three items and n is 2.
    const size_t n = node.items.size() - 1;
    auto arg = [&](size_t i) { return Expr(node.items.at(i)); };
    if (head == "/" || head == ".") return Path(node, head == "/");
    if (head == "true" || head == "false") return Made<XPathBooleanConstant>(head == "true");
    if (head == "position" || head == "last") return Made<ContextNumber>(head == "last");
    if (head == "string") return XPathToString::Make(context_, n ? arg(1) : nullptr);
    if (head == "number") return XPathToNumber::Make(context_, n ? arg(1) : nullptr);
    if (head == "boolean") return XPathToBoolean::Make(context_, arg(1));
    if (head == "neg") return XPathNegate::Make(context_, arg(1));
    if (head == "var") return Made<RunTimeKind>(arg(1));
    if (head == "count") {
      Own<XPathExprNode> inner = arg(1);
      if (!(inner->GetFlags() & XPATH_EXPR_NODE_SET)) throw NotationError{"count of a scalar"};
      Own<XPathNodeProducer> producer = inner->TakeProducer();
      auto made = MakeOwn<CountNodes>(context_, std::move(producer));
      if (!made) RaiseNoMemory();
      return made;
    }
    if (head == "filter") {
      Own<XPathExprNode> expr = arg(1);
      // Filters nest from the inside out, so in (filter e p q) the predicate q sees what p has let
      // through.
      for (size_t i = 2; i <= n; ++i) expr = XPathFilterExpr::Make(context_, std::move(expr), arg(i));
      return expr;
    }
    // The heads with other operand counts have returned by now, so what remains must be a union or
    // a binary operator.
    if (n != 2) throw NotationError{"two operands wanted for " + head};
    static const std::pair<const char*, XPathOperator> OPERATORS[] = {
        {"or", XPATH_OP_OR},          {"and", XPATH_OP_AND},          {"=", XPATH_OP_EQUAL},
        {"!=", XPATH_OP_NOT_EQUAL},   {"<", XPATH_OP_LESS},           {"<=", XPATH_OP_LESS_OR_EQUAL},
        {">", XPATH_OP_GREATER},      {">=", XPATH_OP_GREATER_OR_EQUAL}, {"+", XPATH_OP_PLUS},
        {"-", XPATH_OP_MINUS},        {"*", XPATH_OP_MULTIPLY},       {"div", XPATH_OP_DIV},
        {"mod", XPATH_OP_MOD}};
    if (head == "|") return XPathUnion::Make(context_, arg(1), arg(2));
    for (const auto& [name, op] : OPERATORS) {
      if (head != name) continue;
      if (op == XPATH_OP_OR || op == XPATH_OP_AND) return XPathLogical::Make(context_, arg(1), arg(2), op);
      // Depends on the enum placing the arithmetic operators from XPATH_OP_PLUS upwards, after the
      // comparisons. The logical operators were taken out on the line before.
      if (op >= XPATH_OP_PLUS) return XPathArithmetic::Make(context_, arg(1), arg(2), op);
      return XPathComparison::Make(context_, arg(1), arg(2), op);
    }
    throw NotationError{"unknown head " + head};
  }

 private:
  template <class T, class... Args>
  Own<XPathExprNode> Made(Args&&... args) {
    // MakeOwn answers null when memory runs out. Raising here means that callers of Made need no
    // null check.
    Own<XPathExprNode> made = MakeOwn<T>(std::forward<Args>(args)...);
    if (!made) RaiseNoMemory();
    return made;
  }

  Own<XPathExprNode> Path(const Node& node, bool root) {
    Own<XPathNodeProducer> chain = MakeOwn<XPathStartNode>(context_, root);
    if (!chain) RaiseNoMemory();
    for (size_t i = 1; i < node.items.size(); ++i) {
      const Node& step = node.items[i];
      // A step needs its axis and its test even when any node will do, as in (child node).
      if (!step.list || step.items.size() < 2) throw NotationError{"a step is (axis test predicate...)"};
      const XPathAxis axis = AxisNamed(step.items[0].atom);
      const std::string& test = step.items[1].atom;
      uint32_t kinds = 0;
      std::u16string target;
      bool pi = false;
      XmlNsName name;
      // uri, local and target are declared outside the branches so that their text is still alive
      // when XPathBuildStep is called.
      std::u16string uri;
      std::u16string local;
      bool named = false;
      // For node nothing is set: no kinds, no name and no target together ask for nodes of any
      // kind.
      if (test == "node") {
      } else if (test == "text") {
        kinds = XPATH_NODE_TEXT;
      } else if (test == "comment") {
        kinds = XPATH_NODE_COMMENT;
      } else if (test == "pi") {
        kinds = XPATH_NODE_PI;
      } else if (test.rfind("pi=", 0) == 0) {
        pi = true;
        target = Wide(test.substr(3));
      } else {
        // Anything else is a name, including *, which is passed on as a local name. A prefix is
        // looked up in the context's table: p:a becomes the URI of p and the local name a.
        named = true;
        const size_t colon = test.find(':');
        local = Wide(colon == std::string::npos ? test : test.substr(colon + 1));
        if (colon != std::string::npos) {
          auto found = context_->prefixes.find(test.substr(0, colon));
          if (found == context_->prefixes.end()) throw NotationError{"unknown prefix in " + test};
          uri = Wide(found->second);
        }
        name.SetUriAndLocal(uri.empty() ? nullptr : uri.c_str(), local.c_str());
      }
      chain = XPathBuildStep(context_, std::move(chain), axis, kinds, named ? &name : nullptr,
                             pi ? target.c_str() : nullptr);
      // Predicates wrap the chain in the order written, so a later one filters and counts what the
      // earlier ones left.
      for (size_t p = 2; p < step.items.size(); ++p)
        chain = XPathPredicateFilter::Make(context_, std::move(chain), Expr(step.items[p]), false);
    }
    // Rewriting waits until the last step is in place, so that it can merge neighbouring steps. A
    // path inside a predicate has already been through its own call of Path.
    if (context_->optimize) chain->Optimize(0);
    auto made = MakeOwn<XPathPathExpr>(context_, std::move(chain));
    if (!made) RaiseNoMemory();
    return made;
  }

  NotationContext* context_;
};

}  // namespace

Own<XPathExprNode> BuildExpression(NotationContext* context, const std::string& notation, std::string* error) {
  try {
    Reader reader(notation);
    Node node = reader.Read();
    // One notation holds one expression, so "1 2" is refused and not cut short after the 1.
    if (!reader.AtEnd()) throw NotationError{"text after the expression"};
    return Builder(context).Expr(node);
  } catch (const NotationError& failure) {
    *error = failure.what;
    return nullptr;
  }
}

Status BuildTrapped(NotationContext* context, const std::string& notation, Own<XPathExprNode>* out,
                    std::string* error) noexcept {
  Status status = RecoveryFrame::Run([&] { *out = BuildExpression(context, notation, error); });
  // A notation error is caught inside BuildExpression, so the trapped run itself ends with
  // STATUS_OK. The null result is what shows the failure.
  if (status == STATUS_OK && !*out) status = STATUS_ERROR;
  // A message from the XPath code replaces whatever the notation reader put in error.
  if (status == STATUS_ERROR && context->last_error) *error = context->last_error;
  return status;
}

}  // namespace xpath_test
