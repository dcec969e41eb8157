/*
 * Reads XPath text, or a match pattern, into evaluation nodes and chains of node producers.
 * ParseExpr climbs the operator levels, ParsePathExpr reads one operand, and ParseLocationPath
 * feeds each step and predicate to an XPathStepBuilder, whose Finish returns the chain. A location
 * path travels without a node: the parse method returns null and leaves the producer in
 * bare_path_, a single slot that must be emptied through Hold or ParseExpr before another path is
 * read. top_path_ is likewise taken and cleared by the first operand read. Tokens are references
 * into the lexer, so what is needed later is read before more is consumed. Errors set last_error,
 * fill error_text_ when there is one, and leave by raising.
 */
#include "core/xslt/xpath/xpath_parser.h"

#include <cstdio>

#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_computed_pattern.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_function_call.h"
#include "core/xslt/xpath/xpath_messages.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_operators.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"
#include "core/xslt/xpath/xpath_tables.h"

namespace {

// Stands for an unknown place. Nodes keep their offsets in 16 bits, and this is the largest value
// that fits.
constexpr uint32_t NO_OFFSET = 0xFFFF;

// start counts from 0 and end is exclusive; the text shown counts from 1 and is inclusive. Start 4
// and end 7 print as 5 and 7, while start 4 and end 5, or an empty span, print the single
// character 5.
void FormatLocation(char* out, size_t size, uint32_t start, uint32_t end) {
  if (start == NO_OFFSET) {
    std::snprintf(out, size, "%s", XPATH_MSG_UNKNOWN_LOCATION);
  } else if (end <= start + 1) {
    std::snprintf(out, size, XPATH_MSG_CHARACTER, static_cast<unsigned>(start + 1));
  } else {
    std::snprintf(out, size, XPATH_MSG_CHARACTERS, static_cast<unsigned>(start + 1),
                  static_cast<unsigned>(end));
  }
}

// MakeOwn reports a failed allocation as null; raising here lets callers use the result unchecked.
template <class T, class... Args>
Own<T> MadeOrRaise(Args&&... args) {
  Own<T> made = MakeOwn<T>(std::forward<Args>(args)...);
  if (!made) RaiseNoMemory();
  return made;
}

}  // namespace

// Builds one location path's chain, proving it empty where its steps can
// select nothing; the syntax after that is still read, its nodes dropped.
class XPathStepBuilder {
 public:
  explicit XPathStepBuilder(XPathParser* parser) noexcept : parser_(parser) {}

  // Continues from the nodes of another expression. plain_ stays false, so Finish looks for
  // repeated origins in the steps that follow.
  void Start(Own<XPathNodeProducer> start) noexcept { chain_ = std::move(start); }
  // One start node, the root or the context node. No node can be met twice yet, so plain_ starts
  // true and later steps or a last() predicate clear it.
  void StartAt(bool root) {
    chain_ = MadeOrRaise<XPathStartNode>(parser_, root);
    plain_ = true;
  }

  // kinds: node kind bits, 0 or 1 for node().
  void AddStep(XPathAxis axis, uint32_t kinds, const XmlNsName* name, const uni_char* pi_target) {
    // Both forms of node() become 0, so below a nonzero kinds is a real restriction.
    if (kinds == XPATH_NODE_ROOT) kinds = 0;
    // principal_ is the axis of the last step that was not self, so this asks whether the path now
    // stands on attribute or namespace nodes.
    const bool after_special =
        principal_ == XPATH_AXIS_ATTRIBUTE || principal_ == XPATH_AXIS_NAMESPACE;
    if (after_special) {
      // Attribute and namespace nodes have no children, attributes or siblings, so a path such as
      // @a/b is proven empty here. The axes left to the default, such as parent, can still select
      // something.
      switch (axis) {
        case XPATH_AXIS_ATTRIBUTE:
        case XPATH_AXIS_CHILD:
        case XPATH_AXIS_DESCENDANT:
        case XPATH_AXIS_FOLLOWING_SIBLING:
        case XPATH_AXIS_NAMESPACE:
        case XPATH_AXIS_PRECEDING_SIBLING:
          MakeEmpty();
          break;
        case XPATH_AXIS_SELF:
          // Only node() keeps an attribute or namespace node on self.
          if (name || pi_target ||
              (kinds && !(kinds & (principal_ == XPATH_AXIS_ATTRIBUTE ? XPATH_NODE_ATTRIBUTE
                                                                      : XPATH_NODE_NAMESPACE))))
            MakeEmpty();
          break;
        default:
          break;
      }
    }
    // These two axes hold nodes of one kind, so a kind test without that bit, as in
    // attribute::text(), selects nothing.
    if ((axis == XPATH_AXIS_ATTRIBUTE || axis == XPATH_AXIS_NAMESPACE) && kinds) {
      const uint32_t own =
          axis == XPATH_AXIS_ATTRIBUTE ? XPATH_NODE_ATTRIBUTE : XPATH_NODE_NAMESPACE;
      if (!(kinds & own)) MakeEmpty();
    }
    // A processing instruction is never a parent or ancestor and never lies on the attribute or
    // namespace axis, so a target test there cannot match.
    if (pi_target && (axis == XPATH_AXIS_ANCESTOR || axis == XPATH_AXIS_ATTRIBUTE ||
                      axis == XPATH_AXIS_NAMESPACE || axis == XPATH_AXIS_PARENT))
      MakeEmpty();
    // A namespace node's name has no namespace URI of its own, so a prefixed name test on this
    // axis cannot match.
    if (name && axis == XPATH_AXIS_NAMESPACE && name->Uri()) MakeEmpty();
    // self stays on the same nodes and leaves the axis as it was: in @a/./b the b step is still
    // seen to follow an attribute, and the path is proven empty.
    if (axis != XPATH_AXIS_SELF) principal_ = axis;
    ++steps_;
    // Only a first step that is a bare descendant-or-self::node() keeps plain_. The same step
    // later on, or one with a test, clears it like the other axes outside the three named.
    if (axis == XPATH_AXIS_DESCENDANT_OR_SELF && steps_ == 1 && !kinds && !name && !pi_target) {
      leading_descendants_ = true;
    } else if (axis != XPATH_AXIS_CHILD && axis != XPATH_AXIS_ATTRIBUTE &&
               axis != XPATH_AXIS_SELF) {
      plain_ = false;
    }
    // The predicates of the step before are over, so a fused step can no longer be parted.
    fused_ = nullptr;
    // The path is already proven empty. The parser goes on reading its steps for their syntax and
    // they are dropped here.
    if (!chain_) return;
    const bool any_node = !kinds && !name && !pi_target;
    if (axis == XPATH_AXIS_DESCENDANT_OR_SELF && any_node && !pending_descendants_) {
      // Held back: with a child step after it, the two are one descendant
      // step unless a predicate of the child step counts positions.
      pending_descendants_ = true;
      return;
    }
    // "//a" becomes the single step descendant::a here. fused_ remembers it, since a predicate
    // still to come may count positions among the children of each parent.
    if (pending_descendants_ && axis == XPATH_AXIS_CHILD) {
      pending_descendants_ = false;
      chain_ =
          XPathBuildStep(parser_, std::move(chain_), XPATH_AXIS_DESCENDANT, kinds, name, pi_target);
      // The new step need not be the top link of what the build returned, so the walk goes down
      // the inputs to the first axis step.
      XPathNodeProducer* link = chain_.get();
      while (link->FamilyKind() != XPATH_CHAIN_AXIS_STEP) link = link->Input();
      fused_ = static_cast<XPathAxisStep*>(link);
      return;
    }
    // Any other step needs the held one as its input, so it is built first. When two such steps
    // follow each other, the first is built here and the second is then held in its place.
    BuildPending();
    if (axis == XPATH_AXIS_DESCENDANT_OR_SELF && any_node) {
      pending_descendants_ = true;
      return;
    }
    chain_ = XPathBuildStep(parser_, std::move(chain_), axis, kinds, name, pi_target);
  }

  // The step a predicate [@name = 'literal'] or [@name] merges into whole,
  // as XPathPredicateFilter::Make merges the comparison; null when it would
  // be built as a filter.
  XPathAxisStep* AttributeConditionStep() const noexcept {
    // While a step is held back, a predicate belongs to that unbuilt step and not to the top of
    // the chain. A top link that is no axis step, such as a filter from an earlier predicate,
    // cannot take the condition either, as merging below it would change the order of the tests.
    if (!chain_ || pending_descendants_ || chain_->FamilyKind() != XPATH_CHAIN_AXIS_STEP)
      return nullptr;
    auto* step = static_cast<XPathAxisStep*>(chain_.get());
    if (step->Axis() == XPATH_AXIS_ATTRIBUTE || step->Axis() == XPATH_AXIS_NAMESPACE)
      return nullptr;
    // A step's test takes one attribute condition. In a[@x][@y] the first is merged, and the
    // second finds the flag set and goes through AddNodesPredicate.
    if (step->Test().flags & (XPathStepTest::ATTRIBUTE | XPathStepTest::ATTRIBUTE_VALUE))
      return nullptr;
    return step;
  }

  // A predicate that is a whole number from 1 up, as AddPredicate would
  // take its literal.
  void AddPositionPredicate(uint32_t position) {
    // On a path proven empty the predicate has been read for its syntax and nothing is added.
    if (!chain_) return;
    BuildPending();
    chain_ = XPathPredicateFilter::MakeForPosition(parser_, std::move(chain_), position);
    // "//a[1]" asks for the first a among each parent's children, not the first descendant a. The
    // step fused from "//" and "a" is therefore parted again whatever the number is.
    if (fused_) Split();
  }

  // A predicate that is a location path alone, as its producer.
  void AddNodesPredicate(Own<XPathNodeProducer> nodes) {
    // The nodes passed in are dropped with a path proven empty.
    if (!chain_) return;
    BuildPending();
    // Kept to tell whether a filter was put on top. When the same link comes back there is no new
    // filter, and the cast to XPathPredicateFilter below must not be made.
    const XPathNodeProducer* input = chain_.get();
    chain_ = XPathPredicateFilter::MakeForNodes(parser_, std::move(chain_), std::move(nodes));
    if (fused_ && chain_.get() != input &&
        static_cast<XPathPredicateFilter*>(chain_.get())->CountsPositions())
      Split();
  }

  // Takes any predicate that the shorter ways above did not. Whether it is a last() call is asked
  // first, because the predicate is moved into the filter further down.
  void AddPredicate(Own<XPathExprNode> predicate) {
    // A filter passes on its step's order and uniqueness; last() may turn
    // the step around, and a reversed step no longer vouches for either.
    const bool last_call = predicate->IsLastCall();
    // Cleared before the test for an empty chain, and never set again for this path.
    if (last_call) plain_ = false;
    if (!chain_) return;
    BuildPending();
    // last() reverses a child step, never a descendant one.
    if (fused_ && last_call) Split();
    // As in AddNodesPredicate, an unchanged link means that no filter was added, so the cast below
    // is skipped.
    const XPathNodeProducer* input = chain_.get();
    chain_ = XPathPredicateFilter::Make(parser_, std::move(chain_), std::move(predicate), false,
                                        last_call);
    // A filter that reports counting positions parts the fused step, for the same reason as
    // "//a[1]". One that does not count leaves the single descendant step in place.
    if (fused_ && chain_.get() != input &&
        static_cast<XPathPredicateFilter*>(chain_.get())->CountsPositions())
      Split();
  }

  // Hands over the chain and leaves the builder without one. A path proven empty becomes an
  // XPathEmptyNodeSet, so callers get a producer in either case.
  Own<XPathNodeProducer> Finish() {
    if (!chain_) return MadeOrRaise<XPathEmptyNodeSet>();
    // A path can end while a step is still held, as with an explicit descendant-or-self::node() at
    // its end; without this the step would be lost.
    BuildPending();
    fused_ = nullptr;
    chain_->Optimize(0);
    // Child, attribute and self steps from the start node, or one step
    // under a leading //, never meet an origin twice, whatever predicates
    // filter them: no flags to read.
    if (plain_ && (!leading_descendants_ || steps_ <= 2)) return std::move(chain_);
    // Repeated origins removed between steps; the flags the steps read
    // while deciding are read again after the last filter is in.
    bool changed = false;
    // Goes from the last link towards the start. Links that are not axis steps, such as filters,
    // are passed over.
    for (XPathNodeProducer* link = chain_.get(); link; link = link->Input()) {
      if (link->FamilyKind() == XPATH_CHAIN_AXIS_STEP &&
          static_cast<XPathAxisStep*>(link)->KeepOriginsUnique(parser_))
        changed = true;
    }
    // Every axis step drops its flags, not just the one that changed: what the loop above read
    // came from a chain that has since been altered.
    if (changed) {
      for (XPathNodeProducer* link = chain_.get(); link; link = link->Input())
        if (link->FamilyKind() == XPATH_CHAIN_AXIS_STEP)
          static_cast<XPathAxisStep*>(link)->ForgetFlags();
    }
    return std::move(chain_);
  }

 private:
  // A null chain_ is the mark of a path proven empty, and the Add methods return early on it.
  // fused_ points into the chain, so it has to be cleared with it.
  void MakeEmpty() noexcept {
    chain_.reset();
    fused_ = nullptr;
    pending_descendants_ = false;
  }
  // Does nothing when no step is held, so it can be called before any predicate, step or finish.
  // The flag is cleared first, which keeps the step from being built twice.
  void BuildPending() {
    if (!pending_descendants_) return;
    pending_descendants_ = false;
    chain_ = XPathBuildStep(parser_, std::move(chain_), XPATH_AXIS_DESCENDANT_OR_SELF, 0, nullptr,
                            nullptr);
  }
  // fused_ must be set. The step is still owned by the chain, perhaps under a filter, and is
  // parted where it lies; after that there is nothing left to part.
  void Split() {
    fused_->SplitDescendant(parser_);
    fused_ = nullptr;
  }

  XPathParser* parser_;
  // The last link, which leads to the earlier ones through Input(). Null once the path is proven
  // empty.
  Own<XPathNodeProducer> chain_;
  // A descendant-or-self::node() step not built yet.
  bool pending_descendants_ = false;
  // The descendant step built for it and the child step after it, while
  // that step's predicates may still part them.
  XPathAxisStep* fused_ = nullptr;
  // The axis of the last step other than self, read by AddStep to see whether the path stands on
  // attributes or namespaces.
  XPathAxis principal_ = XPATH_AXIS_SELF;
  // Started at a start node, with no last() predicate and no step but those
  // above.
  bool plain_ = false;
  // The first step was a bare descendant-or-self::node(), as a leading "//" gives.
  bool leading_descendants_ = false;
  // Steps added so far, a "//" counting as one of its own. "//a" gives 2, which Finish still
  // accepts as plain; "//a/b" gives 3 and has its origins checked.
  int32_t steps_ = 0;
};

// namespaces may be null; every prefix in the source is then undeclared.
XPathParser::XPathParser(const uni_char* source, int32_t length,
                         XPathNamespaceMap* namespaces) noexcept
    : namespaces_(namespaces) {
  lexer_.Init(source, length);
}

XPathParser::~XPathParser() = default;

// Makes the parser ready to read the same text again. The slot counts start anew, so nodes from
// the earlier reading must not be kept. variables_ is left alone, which is why ParsePattern clears
// it itself.
void XPathParser::Reset() noexcept {
  lexer_.Reset();
  counts = XPathSlotCounts();
  depth_ = 0;
  bare_path_.reset();
}

// For errors of meaning found after parsing a part, placed by source offsets instead of by a
// token. Does not return.
void XPathParser::RaiseCompileError(const char* message, uint32_t start, uint32_t end) {
  RaiseNamedError(message, start, end, nullptr);
}

// name, when given, is inserted into the message as "{ uri, local }", or as the local part alone
// when it has no URI. If memory runs out while the text is composed, error_text_ is cleared rather
// than left partial, and the same STATUS_ERROR is raised.
void XPathParser::RaiseNamedError(const char* message, uint32_t start, uint32_t end,
                                  const XmlNsName* name) {
  last_error = message;
  if (error_text_) {
    UniString prefix;
    Status status = STATUS_OK;
    // The offsets must lie inside the source before its text is quoted below; otherwise the
    // message says that the location is unknown.
    if (start == NO_OFFSET || end == NO_OFFSET || end < start ||
        static_cast<int32_t>(end) > lexer_.SourceLength()) {
      status = prefix.SetFrom8("compilation error (unknown location): ");
    } else {
      char location[48];
      // Offsets 4 and 7 are shown as 5 and 7, and the three characters from offset 4 are quoted
      // after them.
      std::snprintf(location, sizeof location, XPATH_MSG_COMPILE_LOCATION,
                    static_cast<unsigned>(start + 1), static_cast<unsigned>(end));
      status = prefix.SetFrom8("compilation error (");
      if (status == STATUS_OK) status = prefix.Append8(location);
      if (status == STATUS_OK)
        status = prefix.Append(lexer_.Source() + start, static_cast<int>(end - start));
      if (status == STATUS_OK) status = prefix.Append8("\"): ");
    }
    UniString inserted;
    if (status == STATUS_OK && name) {
      if (name->Uri()) {
        status = inserted.Set(u"{ ");
        if (status == STATUS_OK) status = inserted.Append(name->Uri());
        if (status == STATUS_OK) status = inserted.Append(u", ");
        if (status == STATUS_OK) status = inserted.Append(name->Local());
        if (status == STATUS_OK) status = inserted.Append(u" }");
      } else {
        status = inserted.Set(name->Local());
      }
    }
    if (status == STATUS_OK) {
      // The prefix holds source text: compose in two parts.
      XPathComposeMessage(error_text_, "", message, inserted.CStr(), inserted.Length());
      // error_text_ already holds the composed message, and the prefix has to go in front of it,
      // so the two are joined in a separate string and copied back.
      UniString whole;
      if (whole.Set(prefix.CStr()) == STATUS_OK && whole.Append(error_text_->CStr()) == STATUS_OK) {
        (void)error_text_->Set(whole.CStr());
      } else {
        (void)error_text_->Set(nullptr);
      }
    } else {
      (void)error_text_->Set(nullptr);
    }
  }
  RaiseFailure(STATUS_ERROR);
}

// For syntax errors, placed by the token that was not expected. Does not return, which lets
// ParsePrimary end with a call of it.
void XPathParser::RaiseParseError(const char* message, const XPathToken& token) {
  last_error = message;
  if (error_text_) {
    char location[48];
    // A token without a location must not have its offsets decoded, so the unknown marker goes in
    // for both.
    if (token.location == XPathToken::NO_LOCATION) {
      FormatLocation(location, sizeof location, NO_OFFSET, NO_OFFSET);
    } else {
      FormatLocation(location, sizeof location, token.Start(), token.End());
    }
    char prefix[80];
    std::snprintf(prefix, sizeof prefix, XPATH_MSG_PARSE_PREFIX, location);
    // The end token has no text to quote, so a fixed wording takes its place.
    if (token.kind == XPATH_TOKEN_END) {
      UniString eof;
      if (eof.SetFrom8(XPATH_MSG_EOF) == STATUS_OK) {
        XPathComposeMessage(error_text_, prefix, message, eof.CStr(), eof.Length());
      } else {
        (void)error_text_->Set(nullptr);
      }
    } else {
      const uni_char* text = lexer_.Source() + token.Start();
      XPathComposeMessage(error_text_, prefix, message, text,
                          static_cast<int32_t>(token.End() - token.Start()));
    }
  }
  RaiseFailure(STATUS_ERROR);
}

// Bounds the recursion, so deeply nested input ends in an error and not in an exhausted stack. A
// depth equal to the limit is still allowed. Each call is paired with LeaveNesting; a raise skips
// that, and Reset brings the count back to 0.
void XPathParser::EnterNesting(const XPathToken& token) {
  if (++depth_ > XPATH_MAX_NESTING) RaiseParseError(XPATH_MSG_TOO_DEEP, token);
}

// Sets the span that Reduce and the error messages read later, replacing one set before. The node
// must not be null.
Own<XPathExprNode> XPathParser::Located(Own<XPathExprNode> node, uint32_t start,
                                        uint32_t end) noexcept {
  node->start = static_cast<uint16_t>(start);
  node->end = static_cast<uint16_t>(end);
  return node;
}

// The loosest level is asked for, so every operator can be taken. What is left must be the end: "a
// b" parses a and is refused at b.
Own<XPathExprNode> XPathParser::ParseTopExpr() {
  Own<XPathExprNode> expr = ParseExpr(XPATH_CODE_OR);
  const XPathToken& token = lexer_.PeekToken().Current();
  if (token.kind != XPATH_TOKEN_END) RaiseParseError(XPATH_MSG_EXPECTED_EOF, token);
  return expr;
}

// A null result means that the whole text is one location path, left in *path without a node
// around it. Anything else comes back as a node with *path untouched; that includes "(a)", as the
// parentheses make the path an inner expression.
Own<XPathExprNode> XPathParser::ParseTopExpr(Own<XPathNodeProducer>* path) {
  top_path_ = path;
  top_in_predicate_ = false;
  Own<XPathExprNode> expr = ParseTopExpr();
  top_path_ = nullptr;
  return expr;
}

void XPathParser::KeepBarePath(Own<XPathNodeProducer> path, uint32_t start,
                               Own<XPathNodeProducer>* top, bool in_predicate) {
  // Nothing but the end (of the text or the predicate) can follow a path
  // that is the whole expression: every caller up to the top hands the null
  // back untouched.
  const XPathToken& next = lexer_.PeekToken().Current();
  // in_predicate chooses which end counts: "]" inside a predicate, the end of the text otherwise.
  // Given any other token the path is an operand of something larger and goes to bare_path_.
  if (top &&
      (in_predicate ? next.Is(XPATH_TOKEN_PUNCTUATION, "]") : next.kind == XPATH_TOKEN_END)) {
    *top = std::move(path);
    return;
  }
  // One slot only: the caller that gets the null back must take the path before another is parsed.
  bare_path_ = std::move(path);
  bare_start_ = start;
  // Peeking consumes nothing, so the previous token is still the last one of the path.
  bare_end_ = lexer_.Previous().End();
}

// A null node says that the operand is the path now in bare_path_, so this must be called right
// after the parse that returned null. Path and span are taken together.
XPathParser::Operand XPathParser::Hold(Own<XPathExprNode> node) noexcept {
  Operand operand;
  if (node) {
    operand.node = std::move(node);
  } else {
    operand.path = std::move(bare_path_);
    operand.start = bare_start_;
    operand.end = bare_end_;
  }
  return operand;
}

// Used where a rule needs a real node. The operand's path is moved out, so this works once for
// each operand.
Own<XPathExprNode> XPathParser::PathNode(Operand& operand) {
  return Located(MadeOrRaise<XPathPathExpr>(this, std::move(operand.path)), operand.start,
                 operand.end);
}

// Returns null when the expression gives no nodes, and leaves the error to the caller. The wrap
// for document order or uniqueness is added only when one of them is asked for.
Own<XPathNodeProducer> XPathParser::ParseNodeSetExpr(bool order, bool unique) {
  Own<XPathExprNode> expr = ParseTopExpr();
  if (!(expr->GetFlags() & XPATH_EXPR_NODE_SET)) return nullptr;
  Own<XPathNodeProducer> producer = expr->TakeProducer();
  if (!producer) return nullptr;
  const uint32_t request = (order ? XPATH_WANT_DOC_ORDER : 0) | (unique ? XPATH_WANT_UNIQUE : 0);
  if (request) producer = XPathProducerWrap(this, std::move(producer), request);
  return producer;
}

namespace {

// The precedence level a binary operator is taken at (a smaller level binds
// tighter), or 0 for a token that is none; the union and the filter are
// taken by their own rules.
int32_t LevelOfCode(int32_t code) noexcept {
  // A switch the compiler turns into one look-up, with no guard on a table
  // made at first use.
  switch (code) {
    // The levels matter only by their order. With 14 here, the right side of a div is read at
    // level 13, which takes none of these, so 8 div 4 div 2 groups as (8 div 4) div 2.
    case XPATH_CODE_MULTIPLY:
    case XPATH_CODE_DIV:
    case XPATH_CODE_MOD:
      return 14;
    case XPATH_CODE_PLUS:
    case XPATH_CODE_MINUS:
      return 18;
    // Tighter than equality, so "a < b = c" compares the outcome of a < b with c.
    case XPATH_CODE_LESS:
    case XPATH_CODE_GREATER:
    case XPATH_CODE_LESS_OR_EQUAL:
    case XPATH_CODE_GREATER_OR_EQUAL:
      return 21;
    case XPATH_CODE_EQUAL:
    case XPATH_CODE_NOT_EQUAL:
      return 26;
    case XPATH_CODE_AND:
      return 29;
    case XPATH_CODE_OR:
      return 30;
    default:
      return 0;
  }
}

XPathOperator OperatorOf(int32_t code) noexcept {
  switch (code) {
    case XPATH_CODE_OR:
      return XPATH_OP_OR;
    case XPATH_CODE_AND:
      return XPATH_OP_AND;
    case XPATH_CODE_EQUAL:
      return XPATH_OP_EQUAL;
    case XPATH_CODE_NOT_EQUAL:
      return XPATH_OP_NOT_EQUAL;
    case XPATH_CODE_LESS:
      return XPATH_OP_LESS;
    case XPATH_CODE_LESS_OR_EQUAL:
      return XPATH_OP_LESS_OR_EQUAL;
    case XPATH_CODE_GREATER:
      return XPATH_OP_GREATER;
    case XPATH_CODE_GREATER_OR_EQUAL:
      return XPATH_OP_GREATER_OR_EQUAL;
    case XPATH_CODE_PLUS:
      return XPATH_OP_PLUS;
    case XPATH_CODE_MINUS:
      return XPATH_OP_MINUS;
    case XPATH_CODE_MULTIPLY:
      return XPATH_OP_MULTIPLY;
    case XPATH_CODE_DIV:
      return XPATH_OP_DIV;
    // Reached for mod, and also for a union, for which Reduce asks as well but leaves the answer
    // unused.
    default:
      return XPATH_OP_MOD;
  }
}

}  // namespace

// Both operands must be nodes. The branches rest on the numeric order of the codes: those from
// XPATH_CODE_LESS up are comparisons once "or" and "and" have been ruled out, and those below are
// arithmetic, the union having been taken first.
Own<XPathExprNode> XPathParser::Reduce(int32_t code, Own<XPathExprNode> left,
                                       Own<XPathExprNode> right) {
  // The span is read before the operands are moved into the new node.
  const uint32_t start = left->start;
  const uint32_t end = right->end;
  Own<XPathExprNode> made;
  const XPathOperator op = OperatorOf(code);
  if (code == XPATH_CODE_UNION) {
    made = XPathUnion::Make(this, std::move(left), std::move(right));
  } else if (code == XPATH_CODE_OR || code == XPATH_CODE_AND) {
    made = XPathLogical::Make(this, std::move(left), std::move(right), op);
  } else if (code >= XPATH_CODE_LESS) {
    made = XPathComparison::Make(this, std::move(left), std::move(right), op);
  } else {
    made = XPathArithmetic::Make(this, std::move(left), std::move(right), op);
  }
  return Located(std::move(made), start, end);
}

// For a pair with at least one bare path. A union or a comparison of nodes takes the producer
// directly; arithmetic, logic and comparisons that TakesNodes refuses get a node built for the
// path and go through Reduce.
Own<XPathExprNode> XPathParser::ReduceWithPath(int32_t code, Operand& left, Operand& right) {
  const uint32_t start = left.path ? left.start : left.node->start;
  const uint32_t end = right.path ? right.end : right.node->end;
  Own<XPathExprNode> made;
  if (code == XPATH_CODE_UNION) {
    // A path's nodes go in as they are; the other side is checked as Make
    // checks it, left first.
    Own<XPathNodeProducer> a = left.path ? std::move(left.path) : XPathUnion::NodesOf(this, left.node.get());
    Own<XPathNodeProducer> b = right.path ? std::move(right.path) : XPathUnion::NodesOf(this, right.node.get());
    made = XPathUnion::MakeOfNodes(this, std::move(a), std::move(b));
  } else if (code >= XPATH_CODE_LESS && code != XPATH_CODE_AND && code != XPATH_CODE_OR &&
             XPathComparison::TakesNodes(left.node.get()) &&
             XPathComparison::TakesNodes(right.node.get())) {
    made = XPathComparison::MakeOfNodes(this, std::move(left.path), std::move(left.node),
                                        std::move(right.path), std::move(right.node),
                                        OperatorOf(code));
  } else {
    // Made in a statement of its own, because the order in which a call's arguments are evaluated
    // is not fixed and each path node reserves a slot when it is built.
    Own<XPathExprNode> a = AsNode(left);
    return Reduce(code, std::move(a), AsNode(right));
  }
  return Located(std::move(made), start, end);
}

// level is the loosest operator taken. In "1 + 2 * 3" the plus is at 18, so its right side is read
// at 17 and takes the multiplication at 14 first. In "1 - 2 - 3" the second minus, 18, exceeds 17
// and is left to the outer loop. With bare set, a lone path may come back as null, still in
// bare_path_; otherwise it is made a node.
Own<XPathExprNode> XPathParser::ParseExpr(int32_t level, bool bare) {
  // One loop climbs every level: an operand, the unions after it, then
  // binary operators grouping to the left, each right operand taking only
  // tighter ones. A unary minus reads its operand at the union's level, so
  // "-a | b" negates the union.
  Own<XPathExprNode> left =
      lexer_.PeekToken().Current().code == XPATH_CODE_MINUS ? ParseNegation() : ParsePathExpr();
  for (;;) {
    const int32_t code = lexer_.PeekToken().Current().code;
    // The union's code serves as its own level. It has to be below 14, so that a union is taken
    // within the operand of a multiplication.
    const int32_t taken = code == XPATH_CODE_UNION ? XPATH_CODE_UNION : LevelOfCode(code);
    // An operator too loose for this level is not consumed; the caller that reads at a looser
    // level finds it again.
    if (!taken || taken > level) {
      // left is also null when the path went straight to the top receiver. bare_path_ is empty
      // then, and the null is passed on.
      if (left || bare || !bare_path_) return left;
      return Located(MadeOrRaise<XPathPathExpr>(this, std::move(bare_path_)), bare_start_,
                     bare_end_);
    }
    lexer_.Consume();
    // With an operator following, the path cannot have gone to the top receiver, so a null left
    // means that it is in bare_path_.
    if (!left) {
      left = ReduceAfterBarePath(code, taken);
      continue;
    }
    Own<XPathExprNode> right = ParseRightOperand(code, taken);
    // A null right is a bare path too, so the pair goes through ReduceWithPath and no node is
    // built where none is needed.
    left = right ? Reduce(code, std::move(left), std::move(right))
                 : ReduceBeforeBarePath(code, std::move(left));
  }
}

inline Own<XPathExprNode> XPathParser::ParseRightOperand(int32_t code, int32_t taken) {
  // A union takes a path expression on its right, the others their
  // tighter level.
  return code == XPATH_CODE_UNION ? ParsePathExpr() : ParseExpr(taken - 1, true);
}

// Out of line, as few operands are bare paths.
Own<XPathExprNode> XPathParser::ReduceAfterBarePath(int32_t code, int32_t taken) {
  // The path is put aside while the right is read.
  Operand held = Hold(nullptr);
  // By now the slot is free again, so a path read on the right cannot overwrite the left one.
  Operand read = Hold(ParseRightOperand(code, taken));
  return ReduceWithPath(code, held, read);
}

Own<XPathExprNode> XPathParser::ReduceBeforeBarePath(int32_t code, Own<XPathExprNode> left) {
  // left is a node here, so this first Hold does not touch bare_path_, and the second one takes
  // the right side from it.
  Operand held = Hold(std::move(left));
  Operand read = Hold(nullptr);
  return ReduceWithPath(code, held, read);
}

Own<XPathExprNode> XPathParser::ParseNegation() {
  // A negated path is no longer the whole expression.
  top_path_ = nullptr;
  const uint32_t start = lexer_.Current().Start();
  lexer_.Consume();
  // Each minus is a level of recursion, as in "---1", so it counts as nesting.
  EnterNesting(lexer_.Previous());
  // At the union's level "-a + b" is read as (-a) + b. A path comes back as a node, since neither
  // bare nor a top receiver is set, so operand can be used without a null test.
  Own<XPathExprNode> operand = ParseExpr(XPATH_CODE_UNION);
  LeaveNesting();
  const uint32_t end = operand->end;
  return Located(XPathNegate::Make(this, std::move(operand)), start, end);
}

// Decides from the one token, without consuming it. Function names are a token kind of their own,
// so id('x') goes to ParsePrimary while text() starts a path.
inline bool XPathParser::StartsLocationPath(const XPathToken& token) const noexcept {
  switch (token.kind) {
    case XPATH_TOKEN_OPERATOR:
      return token.Is("/") || token.Is("//");
    case XPATH_TOKEN_PUNCTUATION:
      return token.Is("@") || token.Is(".") || token.Is("..");
    case XPATH_TOKEN_AXIS_NAME:
    case XPATH_TOKEN_NODE_TYPE:
    case XPATH_TOKEN_NAME_TEST:
      return true;
    default:
      return false;
  }
}

// Returns null when the operand ends as a location path, which KeepBarePath has then stored;
// otherwise returns the node.
Own<XPathExprNode> XPathParser::ParsePathExpr() {
  Own<XPathNodeProducer>* top = top_path_;
  const bool in_predicate = top_in_predicate_;
  // Taken out at once, so that a path inside parentheses, arguments or a predicate of this operand
  // cannot be delivered as the whole expression.
  top_path_ = nullptr;
  const XPathToken& first = lexer_.PeekToken().Current();
  if (StartsLocationPath(first)) {
    const uint32_t start = first.Start();
    KeepBarePath(ParseLocationPath(nullptr, false), start, top, in_predicate);
    return nullptr;
  }
  Own<XPathExprNode> expr = ParsePrimary();
  // Each predicate wraps the expression so far, so in $x[1][2] the second filters what the first
  // let through.
  while (lexer_.PeekToken().Current().Is(XPATH_TOKEN_PUNCTUATION, "[")) {
    const uint32_t start = expr->start;
    Own<XPathExprNode> predicate = ParsePredicate();
    expr = Located(XPathFilterExpr::Make(this, std::move(expr), std::move(predicate)), start,
                   lexer_.Previous().End());
  }
  const XPathToken& token = lexer_.PeekToken().Current();
  if (!(token.Is(XPATH_TOKEN_OPERATOR, "/") || token.Is(XPATH_TOKEN_OPERATOR, "//"))) return expr;
  // Read before the separator is consumed, as token is a reference into the lexer.
  const bool descendant = token.Is("//");
  const uint32_t start = expr->start;
  if (!(expr->GetFlags() & XPATH_EXPR_NODE_SET))
    RaiseCompileError(XPATH_MSG_EXPECTED_NODE_SET, start, expr->end);
  // The flag alone is not relied on: an expression that gives no producer gets the same error.
  Own<XPathNodeProducer> producer = expr->TakeProducer();
  if (!producer) RaiseCompileError(XPATH_MSG_EXPECTED_NODE_SET, start, expr->end);
  expr.reset();
  lexer_.Consume();
  // The primary's own start is passed on, so the span of id('x')/a covers all of it.
  KeepBarePath(ParseLocationPath(std::move(producer), descendant), start, top, in_predicate);
  return nullptr;
}

// The caller has seen "[". Without path the result is always a node. With it, a predicate that is
// a single location path comes back as null, its nodes in *path.
Own<XPathExprNode> XPathParser::ParsePredicate(Own<XPathNodeProducer>* path) {
  lexer_.PeekToken().Consume();
  EnterNesting(lexer_.Previous());
  top_path_ = path;
  // Makes KeepBarePath look for "]" as the end of the expression.
  top_in_predicate_ = path != nullptr;
  Own<XPathExprNode> predicate = ParseExpr(XPATH_CODE_OR);
  top_path_ = nullptr;
  LeaveNesting();
  Expect("]", XPATH_MSG_EXPECTED_BRACKET);
  return predicate;
}

Own<XPathExprNode> XPathParser::ParsePrimary() {
  // Read where it lies: once consumed it is the previous token until the
  // next is consumed.
  const XPathToken& token = lexer_.PeekToken().Current();
  switch (token.kind) {
    case XPATH_TOKEN_VARIABLE:
      lexer_.Consume();
      return PushVariableRef(lexer_.Previous());
    case XPATH_TOKEN_LITERAL: {
      lexer_.Consume();
      return Located(MadeOrRaise<XPathStringLiteral>(token.text, token.length), token.Start(),
                     token.End());
    }
    case XPATH_TOKEN_NUMBER: {
      lexer_.Consume();
      return Located(
          MadeOrRaise<XPathNumberLiteral>(XPathLiteralToNumber(token.text, token.length)),
          token.Start(), token.End());
    }
    case XPATH_TOKEN_FUNCTION_NAME:
      return ParseFunctionCall();
    case XPATH_TOKEN_PUNCTUATION:
      // The parentheses make a path a node, so in (//a)[1] the predicate goes to XPathFilterExpr
      // and counts over the whole result, whereas in //a[1] it belongs to the step.
      if (token.Is("(")) {
        const uint32_t start = token.Start();
        lexer_.Consume();
        EnterNesting(lexer_.Previous());
        Own<XPathExprNode> inner = ParseExpr(XPATH_CODE_OR);
        LeaveNesting();
        const XPathToken& close = lexer_.PeekToken().Current();
        if (!close.Is(XPATH_TOKEN_PUNCTUATION, ")"))
          RaiseParseError(XPATH_MSG_EXPECTED_PAREN_NO_COMMA, close);
        lexer_.Consume();
        // The span is widened to take in both parentheses.
        return Located(std::move(inner), start, lexer_.Previous().End());
      }
      break;
    default:
      break;
  }
  RaiseParseError(XPATH_MSG_UNEXPECTED_TOKEN, token);
}

// Inline in both of its callers: a call of its own made compiling calls
// with arguments measurably slower.
[[gnu::always_inline]] inline Own<XPathExprNode> XPathParser::BindFunctionCall(
    const XPathToken& name, Own<XPathExprNode>* arguments, int32_t count) {
  // The closing parenthesis is the last token consumed, so the span runs from the name through it.
  const uint32_t end = lexer_.Previous().End();
  if (name.Colon() < 0) {
    // A core function is found from the text as it lies; its name is made
    // only for a message or an extension's look-up.
    const XPathCoreFunctionRow* row = XPathFindCoreFunction(name.text, name.length);
    // A negative max_arguments means no upper limit. A count that does not fit is no error here:
    // the call goes on to Bind with its name resolved.
    if (row && count >= row->min_arguments && (row->max_arguments < 0 || count <= row->max_arguments))
      return Located(XPathFunctionCall::BindCore(this, row, arguments, count), name.Start(), end);
  }
  // Fills last_name_, which the call below reads, so nothing that resolves another name may come
  // between them.
  const int32_t local_length = ResolveQName(name, name.length);
  Own<XPathExprNode> call =
      XPathFunctionCall::Bind(this, last_name_, local_length, arguments, count, name.Start(), end);
  return Located(std::move(call), name.Start(), end);
}

Own<XPathExprNode> XPathParser::ParseFunctionCall() {
  // The fields are read one by one: a copy of the whole token, in wider
  // pieces than the scan just stored it in, would wait for those stores.
  const XPathToken& scanned = lexer_.PeekToken().Current();
  XPathToken name;
  name.kind = scanned.kind;
  name.text = scanned.text;
  name.length = scanned.length;
  name.location = scanned.location;
  name.detail = scanned.detail;
  lexer_.Consume();
  // The "(" that the lexer saw when it told this name from a name test.
  lexer_.ConsumeSeenSymbol(1);
  EnterNesting(name);
  if (lexer_.PeekToken().Current().Is(XPATH_TOKEN_PUNCTUATION, ")")) {
    // No arguments, as in position() and last(): no list to keep them in.
    lexer_.Consume();
    LeaveNesting();
    // Gives the binder an argument pointer to hold; with a count of 0 there is nothing in it to
    // read.
    Own<XPathExprNode> none;
    return BindFunctionCall(name, &none, 0);
  }
  constexpr int32_t GROWTH = 10;
  // Calls with few arguments, nearly all of them, keep them on the stack,
  // in an array small enough to clear and drop cheaply.
  constexpr int32_t FEW = 4;
  Own<XPathExprNode> few[FEW];
  Own<Own<XPathExprNode>[]> grown_arguments;
  Own<XPathExprNode>* arguments = few;
  int32_t count = 0;
  int32_t capacity = FEW;
  for (;;) {
    // An argument is required here, after a comma as well: "f(a,)" reaches ParsePrimary at ")" and
    // is refused.
    Own<XPathExprNode> argument = ParseExpr(XPATH_CODE_OR);
    // The fifth argument finds 4 places taken and moves them to an array of 14; the fifteenth
    // moves on to one of 24.
    if (count == capacity) {
      Own<Own<XPathExprNode>[]> grown =
          MakeOwnArray<Own<XPathExprNode>>(static_cast<size_t>(capacity + GROWTH));
      if (!grown) RaiseNoMemory();
      for (int32_t i = 0; i < count; ++i) grown[i] = std::move(arguments[i]);
      // The older heap array, if any, is freed by this assignment, so the arguments have to be
      // moved out of it first and the pointer set again after.
      grown_arguments = std::move(grown);
      arguments = grown_arguments.get();
      capacity += GROWTH;
    }
    arguments[count++] = std::move(argument);
    const XPathToken& token = lexer_.PeekToken().Current();
    if (token.Is(XPATH_TOKEN_PUNCTUATION, ",")) {
      lexer_.Consume();
      continue;
    }
    if (!token.Is(XPATH_TOKEN_PUNCTUATION, ")"))
      RaiseParseError(XPATH_MSG_EXPECTED_PAREN_NO_COMMA, token);
    lexer_.Consume();
    break;
  }
  LeaveNesting();
  return BindFunctionCall(name, arguments, count);
}

// The list has one entry for each distinct name, so both references in "$x + $x" share an entry
// and the extensions are asked once.
Own<XPathExprNode> XPathParser::PushVariableRef(const XPathToken& token) {
  ResolveQName(token, token.length);
  XPathVariableEntry* entry = nullptr;
  for (XPathVariableEntry* walk = variables_.get(); walk && !entry; walk = walk->next.get())
    if (walk->Name().Equals(last_name_)) entry = walk;
  if (!entry && extensions_) {
    Own<XPathVariableProvider> provider;
    const Status found = extensions_->FindVariable(&provider, last_name_);
    // Running out of memory is raised as such. Any other failure, or success without a provider,
    // ends in the undefined variable error below.
    if (found == STATUS_NO_MEMORY) RaiseNoMemory();
    if (found == STATUS_OK && provider) {
      Own<XPathVariableEntry> made =
          MakeOwn<XPathVariableEntry>(this, last_name_, std::move(provider));
      if (!made) RaiseNoMemory();
      // The new entry becomes the head and owns the rest of the list. Entries do not move, so
      // references made earlier stay valid.
      made->next = std::move(variables_);
      variables_ = std::move(made);
      entry = variables_.get();
    }
  }
  if (!entry)
    RaiseNamedError(XPATH_MSG_UNDEFINED_VARIABLE, token.Start(), token.End(), &last_name_);
  return Located(MadeOrRaise<XPathVariableRef>(this, entry), token.Start(), token.End());
}

namespace {

// The text terminated, in the buffer when it fits, else in the heap string.
const uni_char* Terminated(uni_char* buffer, int32_t capacity, UniString* heap,
                           const uni_char* text, int32_t length) {
  // Strictly less, to leave a place for the terminator.
  if (length < capacity) {
    for (int32_t i = 0; i < length; ++i) buffer[i] = text[i];
    buffer[length] = 0;
    return buffer;
  }
  heap->SetOrRaise(text, length);
  return heap->CStr();
}

}  // namespace

// Leaves the name in last_name_ and returns the length of its local part. length may stop short of
// the token to leave out a wildcard: for "p:*" it is 2, which gives prefix p and a local part of
// length 0 that the caller replaces by "*". With keep and an open room, the local part is copied
// there; otherwise it lies in the parser's own buffer, which the next call overwrites.
int32_t XPathParser::ResolveQName(const XPathToken& token, int32_t length, bool keep) {
  const uni_char* text = token.text;
  const int32_t colon = token.Colon();
  last_name_.Free();
  XPathNodeRoom* room = keep ? XPathNodeRoom::OpenRoom() : nullptr;
  const auto local = [&](const uni_char* from, int32_t count) {
    if (!room) return Terminated(local_inline_, INLINE_NAME, &last_local_, from, count);
    const uni_char* copy = room->CopyText(from, static_cast<size_t>(count));
    if (!copy) RaiseNoMemory();
    return copy;
  };
  // A name without a prefix is in no namespace; XPath 1.0 does not apply a default namespace to
  // it.
  if (colon < 0) {
    last_name_.SetUriAndLocal(nullptr, local(text, length));
    return length;
  }
  uni_char prefix_inline[INLINE_NAME];
  UniString prefix_heap;
  const uni_char* prefix = Terminated(prefix_inline, INLINE_NAME, &prefix_heap, text, colon);
  // The map outlives the compile, so its URI is used as it is.
  const uni_char* uri = namespaces_ ? namespaces_->Lookup(prefix) : nullptr;
  // Covers an unknown prefix and a parser without a namespace map alike. The message shows the
  // prefix alone, while the location covers the whole token.
  if (!uri) {
    last_error = XPATH_MSG_UNDECLARED_PREFIX;
    if (error_text_) {
      char location[48];
      FormatLocation(location, sizeof location, token.Start(), token.End());
      char head[80];
      std::snprintf(head, sizeof head, XPATH_MSG_PARSE_PREFIX, location);
      XPathComposeMessage(error_text_, head, XPATH_MSG_UNDECLARED_PREFIX, prefix, colon);
    }
    RaiseFailure(STATUS_ERROR);
  }
  last_name_.SetUriAndLocal(uri, local(text + colon + 1, length - colon - 1));
  return length - colon - 1;
}

// With start given, the separator after it has been consumed already and descendant tells whether
// it was "//". Without start, the path begins at the current token, from the root when that is a
// slash and from the context node otherwise.
Own<XPathNodeProducer> XPathParser::ParseLocationPath(Own<XPathNodeProducer> start,
                                                      bool descendant) {
  XPathStepBuilder builder(this);
  bool step_optional = false;
  if (start) {
    builder.Start(std::move(start));
    if (descendant) builder.AddStep(XPATH_AXIS_DESCENDANT_OR_SELF, 0, nullptr, nullptr);
  } else {
    const XPathToken& token = lexer_.PeekToken().Current();
    const bool absolute =
        token.Is(XPATH_TOKEN_OPERATOR, "/") || token.Is(XPATH_TOKEN_OPERATOR, "//");
    builder.StartAt(absolute);
    if (absolute) {
      if (token.Is("//")) builder.AddStep(XPATH_AXIS_DESCENDANT_OR_SELF, 0, nullptr, nullptr);
      lexer_.Consume();
      // "/" alone is a whole path, so no step has to follow it.
      step_optional = true;
    }
  }
  for (;;) {
    // Tokens are read where they lie, each before the one after the next is
    // consumed.
    const XPathToken& token = lexer_.PeekToken().Current();
    XPathAxis axis = XPATH_AXIS_CHILD;
    if (token.Is(XPATH_TOKEN_PUNCTUATION, ".") || token.Is(XPATH_TOKEN_PUNCTUATION, "..")) {
      const XPathAxis step = token.Is(".") ? XPATH_AXIS_SELF : XPATH_AXIS_PARENT;
      lexer_.Consume();
      builder.AddStep(step, 0, nullptr, nullptr);
    } else {
      if (token.Is(XPATH_TOKEN_PUNCTUATION, "@")) {
        axis = XPATH_AXIS_ATTRIBUTE;
        lexer_.Consume();
      } else if (token.kind == XPATH_TOKEN_AXIS_NAME) {
        axis = static_cast<XPathAxis>(token.detail);
        lexer_.Consume();
        // The "::" that made the lexer take the name for an axis.
        lexer_.ConsumeSeenSymbol(2);
      } else if (token.kind != XPATH_TOKEN_NODE_TYPE && token.kind != XPATH_TOKEN_NAME_TEST) {
        if (step_optional) break;
        RaiseParseError(XPATH_MSG_EXPECTED_AXIS, token);
      }
      const XPathToken& test = lexer_.PeekToken().Current();
      if (test.kind == XPATH_TOKEN_NODE_TYPE) {
        lexer_.Consume();
        const uint32_t kinds = test.detail;
        lexer_.ConsumeSeenSymbol(1);
        UniString target;
        bool has_target = false;
        if (kinds == XPATH_NODE_PI && lexer_.PeekToken().Current().kind == XPATH_TOKEN_LITERAL) {
          const XPathToken& literal = lexer_.Current();
          target.SetOrRaise(literal.text, literal.length);
          // AddStep takes a null target for no target, so a literal without characters still needs
          // a buffer.
          if (!target.Data()) target.SetOrRaise(u"");
          has_target = true;
          lexer_.Consume();
        }
        Expect(")", XPATH_MSG_EXPECTED_PAREN);
        // With a target, the target itself says which nodes are meant, and no kind bits are passed
        // beside it.
        builder.AddStep(axis, has_target ? 0 : kinds, nullptr,
                        has_target ? target.CStr() : nullptr);
      } else if (test.kind == XPATH_TOKEN_NAME_TEST) {
        lexer_.Consume();
        XmlNsName name;
        if (test.Is("*")) {
          name.SetUriAndLocal(nullptr, u"*");
        } else {
          const bool wildcard = test.length >= 2 && test.text[test.length - 1] == u'*';
          // A wildcard's local part is the constant "*", so only a full name needs keeping beyond
          // the next one resolved.
          ResolveQName(test, wildcard ? test.length - 1 : test.length, !wildcard);
          name.SetUriAndLocal(last_name_.Uri(), wildcard ? u"*" : last_name_.Local());
        }
        builder.AddStep(axis, 0, &name, nullptr);
      } else {
        RaiseParseError(XPATH_MSG_EXPECTED_NODE_TEST, test);
      }
    }
    // From here on a separator must lead to another step: "a/" is an error.
    step_optional = false;
    while (lexer_.PeekToken().Current().Is(XPATH_TOKEN_PUNCTUATION, "[")) {
      uint32_t position = 0;
      XPathLexer::AheadSpans spans;
      // The look-ahead consumes nothing. Whole numbers and simple attribute tests are recognised
      // first and skip the building of an expression; everything else falls through to
      // ParsePredicate with the "[" still current.
      if (lexer_.AheadIsPosition(&position, &spans)) {
        SkipPositionPredicate(spans);
        builder.AddPositionPredicate(position);
        continue;
      }
      const XPathLexer::AttributePredicate attribute = lexer_.AheadAttributePredicate(&spans);
      if (attribute != XPathLexer::NO_ATTRIBUTE_PREDICATE) {
        if (XPathAxisStep* step = builder.AttributeConditionStep()) {
          MergeAttributeCondition(step, spans, attribute == XPathLexer::ATTRIBUTE_EQUALITY);
          continue;
        }
        // [@name] that cannot be merged is built as a path at once. An equality that cannot be
        // merged is parsed in full below.
        if (attribute == XPathLexer::ATTRIBUTE_ALONE) {
          builder.AddNodesPredicate(ParseAttributePredicate(spans));
          continue;
        }
      }
      Own<XPathNodeProducer> nodes;
      Own<XPathExprNode> predicate = ParsePredicate(&nodes);
      // nodes is set exactly when the predicate was one location path, and predicate is null then.
      if (nodes) {
        builder.AddNodesPredicate(std::move(nodes));
      } else {
        builder.AddPredicate(std::move(predicate));
      }
    }
    const XPathToken& next = lexer_.PeekToken().Current();
    if (next.Is(XPATH_TOKEN_OPERATOR, "/")) {
      lexer_.Consume();
      continue;
    }
    if (next.Is(XPATH_TOKEN_OPERATOR, "//")) {
      lexer_.Consume();
      builder.AddStep(XPATH_AXIS_DESCENDANT_OR_SELF, 0, nullptr, nullptr);
      continue;
    }
    break;
  }
  return builder.Finish();
}

void XPathParser::SkipPositionPredicate(const XPathLexer::AheadSpans& spans) {
  // The look-ahead read "[", the number and "]": only the nesting is counted.
  lexer_.Consume();
  // Entered and left at once, so that a predicate standing at the nesting limit fails here just as
  // a parsed one would.
  EnterNesting(lexer_.Previous());
  LeaveNesting();
  lexer_.SkipThrough(spans.close);
}

// Leaves the nesting entered, so each caller has to call LeaveNesting and then skip to the closing
// bracket.
void XPathParser::ReadAttributeOpening(const XPathLexer::AheadSpans& spans, XmlNsName* name) {
  // "[" is the current token; "@" and the name, ASCII without a colon, lie
  // where the look-ahead found them.
  lexer_.Consume();
  EnterNesting(lexer_.Previous());
  // A token made by hand from the spans, so that ResolveQName can be used as for a scanned one.
  XPathToken test;
  test.kind = XPATH_TOKEN_NAME_TEST;
  test.text = lexer_.Source() + spans.name_start;
  test.length = spans.name_end - spans.name_start;
  test.location = XPathPackLocation(spans.name_start, spans.name_end);
  ResolveQName(test, test.length, true);
  name->SetUriAndLocal(last_name_.Uri(), last_name_.Local());
}

Own<XPathNodeProducer> XPathParser::ParseAttributePredicate(const XPathLexer::AheadSpans& spans) {
  // The path is built as a predicate that is a location path alone would
  // build it.
  XmlNsName name;
  ReadAttributeOpening(spans, &name);
  XPathStepBuilder builder(this);
  builder.StartAt(false);
  builder.AddStep(XPATH_AXIS_ATTRIBUTE, 0, &name, nullptr);
  Own<XPathNodeProducer> nodes = builder.Finish();
  LeaveNesting();
  // Until now the lexer stood just after the "["; the attribute and the "]" are passed in one go.
  lexer_.SkipThrough(spans.close);
  return nodes;
}

// step must come from AttributeConditionStep, which makes sure that it has no attribute condition
// yet. The test is changed in place and the chain gets no new link.
void XPathParser::MergeAttributeCondition(XPathAxisStep* step, const XPathLexer::AheadSpans& spans,
                                          bool with_value) {
  XmlNsName attribute;
  ReadAttributeOpening(spans, &attribute);
  if (!with_value) {
    // [@name] is the condition without a value: no path, step or filter.
    step->Test().SetAttributeName(attribute);
    LeaveNesting();
    lexer_.SkipThrough(spans.close);
    return;
  }
  const uni_char* literal = lexer_.Source() + spans.value_start;
  const int32_t length = spans.value_end - spans.value_start;
  // The value terminated, in the room the step's test keeps it in.
  const uni_char* value = nullptr;
  UniString own;
  if (XPathNodeRoom* room = XPathNodeRoom::OpenRoom()) {
    value = room->CopyText(literal, static_cast<size_t>(length));
    if (!value) RaiseNoMemory();
  } else {
    own.SetOrRaise(literal, length);
    value = own.CStr() ? own.CStr() : u"";
  }
  step->Test().SetAttributeName(attribute);
  step->Test().SetAttributeValue(value);
  LeaveNesting();
  lexer_.SkipThrough(spans.close);
}

// Builds a pattern that tests a node step by step where it can, and otherwise reads the text a
// second time as an expression whose nodes are selected from the root. The first pass checks all
// the syntax and works out the default priority in both cases: "node()" gives -0.5, "p:*" -0.25,
// "a" 0, and "a/b" or "a[1]" 0.5.
Own<XPathPattern> XPathParser::ParsePattern(float* priority) {
  float value = -0.5f;
  Own<XPathStepPattern> steps = MadeOrRaise<XPathStepPattern>();
  // Cleared when a predicate needs more than the node it tests.
  bool building = true;
  bool costly = false;
  bool from_root = false;
  // A copy, since the first token is looked at again after more has been consumed.
  const XPathToken first = lexer_.PeekToken().Current();
  bool need_step = true;
  if (first.kind == XPATH_TOKEN_FUNCTION_NAME) {
    const bool is_id = first.Is("id");
    if (!is_id && !first.Is("key")) RaiseParseError(XPATH_MSG_INVALID_PATTERN_FUNCTION, first);
    lexer_.Consume();
    Expect("(", XPATH_MSG_EXPECTED_OPEN_PAREN);
    if (lexer_.PeekToken().Current().kind != XPATH_TOKEN_LITERAL)
      RaiseParseError(XPATH_MSG_EXPECTED_LITERAL, lexer_.Current());
    lexer_.Consume();
    if (!is_id) {
      Expect(",", XPATH_MSG_EXPECTED_COMMA);
      if (lexer_.PeekToken().Current().kind != XPATH_TOKEN_LITERAL)
        RaiseParseError(XPATH_MSG_EXPECTED_LITERAL, lexer_.Current());
      lexer_.Consume();
    }
    Expect(")", XPATH_MSG_EXPECTED_PAREN);
    const XPathToken& after = lexer_.PeekToken().Current();
    if (after.kind != XPATH_TOKEN_END && !after.Is(XPATH_TOKEN_OPERATOR, "/") &&
        !after.Is(XPATH_TOKEN_OPERATOR, "//"))
      RaiseParseError(XPATH_MSG_EXPECTED_SLASH, after);
    // A pattern that starts with id() or key() is not made of steps alone, so it is left to the
    // second reading. The steps after it are still read for their syntax.
    value = 0.5f;
    building = false;
    from_root = true;
    if (after.kind == XPATH_TOKEN_END) {
      need_step = false;
    } else {
      // Which separator it was does not matter here, as the second reading takes it from the text.
      lexer_.Consume();
    }
  } else if (first.Is(XPATH_TOKEN_OPERATOR, "/") || first.Is(XPATH_TOKEN_OPERATOR, "//")) {
    lexer_.Consume();
    value = 0.5f;
    from_root = true;
    const XPathToken& after = lexer_.PeekToken().Current();
    // "/" by itself matches the root. A leading "//" adds no separator, as it does not restrict
    // where the first step may lie.
    if (first.Is("/")) {
      steps->Separator(false);
      if (after.kind == XPATH_TOKEN_END) need_step = false;
    } else if (after.kind == XPATH_TOKEN_END) {
      RaiseParseError(XPATH_MSG_PATTERN_END, after);
    }
  }
  while (need_step) {
    const XPathToken token = lexer_.PeekToken().Current();
    XPathAxis axis = XPATH_AXIS_CHILD;
    if (token.Is(XPATH_TOKEN_PUNCTUATION, "@")) {
      axis = XPATH_AXIS_ATTRIBUTE;
      lexer_.Consume();
    } else if (token.kind == XPATH_TOKEN_AXIS_NAME) {
      const int32_t named = XPathAxisFromName(token.text, token.length);
      // XSLT allows no other axis in a pattern's step.
      if (named != XPATH_AXIS_CHILD && named != XPATH_AXIS_ATTRIBUTE)
        RaiseParseError(XPATH_MSG_EXPECTED_NODE_TEST, token);
      axis = static_cast<XPathAxis>(named);
      lexer_.Consume();
      Expect("::", XPATH_MSG_EXPECTED_DOUBLE_COLON);
    } else if (token.kind != XPATH_TOKEN_NODE_TYPE && token.kind != XPATH_TOKEN_NAME_TEST) {
      RaiseParseError(XPATH_MSG_EXPECTED_NODE_TEST, token);
    }
    // Once building is false, the rest is read for errors and priority alone.
    if (building) steps->SetAxis(axis);
    const XPathToken test = lexer_.PeekToken().Current();
    float step_value = -0.5f;
    if (test.kind == XPATH_TOKEN_NODE_TYPE) {
      lexer_.Consume();
      const uint32_t kinds = XPathNodeTypeFromName(test.text, test.length);
      Expect("(", XPATH_MSG_EXPECTED_OPEN_PAREN);
      bool has_target = false;
      XPathToken literal;
      if (kinds == XPATH_NODE_PI && lexer_.PeekToken().Current().kind == XPATH_TOKEN_LITERAL) {
        literal = lexer_.Current();
        has_target = true;
        // processing-instruction('x') names its node as fully as a name test does, so it ranks at
        // 0 and not at the -0.5 of a kind test.
        step_value = 0;
        lexer_.Consume();
      }
      Expect(")", XPATH_MSG_EXPECTED_PAREN);
      if (building) {
        if (kinds == XPATH_NODE_PI) {
          steps->AddPITargetTest(has_target ? literal.text : nullptr, literal.length);
        } else {
          steps->AddTypeTest(kinds == XPATH_NODE_ROOT ? 0 : kinds);
        }
      }
    } else if (test.kind == XPATH_TOKEN_NAME_TEST) {
      lexer_.Consume();
      XmlNsName name;
      if (test.Is("*")) {
        name.SetUriAndLocal(nullptr, u"*");
      } else {
        const bool wildcard = test.length >= 2 && test.text[test.length - 1] == u'*';
        ResolveQName(test, wildcard ? test.length - 1 : test.length);
        name.SetUriAndLocal(last_name_.Uri(), wildcard ? u"*" : last_name_.Local());
        step_value = wildcard ? -0.25f : 0.0f;
      }
      if (building) steps->AddNameTest(name);
    } else {
      RaiseParseError(XPATH_MSG_EXPECTED_NAME_TEST, test);
    }
    // Only ever raises the value, so the 0.5 of a longer pattern is not lowered by its last step.
    if (step_value > value) value = step_value;
    while (lexer_.PeekToken().Current().Is(XPATH_TOKEN_PUNCTUATION, "[")) {
      Own<XPathExprNode> predicate = ParsePredicate();
      value = 0.5f;
      // Flags and kind are read before the predicate is moved into the pattern.
      uint32_t flags = predicate->GetFlags();
      const int32_t kind = predicate->ResultKind();
      // A number asks for a position, as does a kind known only later.
      if (kind == XPATH_KIND_NUMBER || (flags & XPATH_EXPR_RUNTIME))
        flags |= XPATH_EXPR_NEEDS_POSITION;
      // A pattern is asked about one node at a time, with no position or size at hand, so a[1] and
      // a[last()] are computed by selection instead.
      if (flags & (XPATH_EXPR_NEEDS_SIZE | XPATH_EXPR_NEEDS_POSITION | XPATH_EXPR_MAY_BLOCK))
        building = false;
      if (flags & XPATH_EXPR_COSTLY_PATH) costly = true;
      if (building) steps->AddPredicate(this, std::move(predicate));
    }
    const XPathToken& next = lexer_.PeekToken().Current();
    if (next.kind == XPATH_TOKEN_END) break;
    if (!next.Is(XPATH_TOKEN_OPERATOR, "/") && !next.Is(XPATH_TOKEN_OPERATOR, "//"))
      RaiseParseError(XPATH_MSG_UNEXPECTED_TOKEN, next);
    value = 0.5f;
    const bool descendant = next.Is("//");
    // A costly predicate rules out the step pattern only when a "//" stands somewhere to its
    // right; in the last step, or before plain "/" separators, it is kept.
    if (descendant && costly) building = false;
    if (building) steps->Separator(descendant);
    lexer_.Consume();
  }
  *priority = value;
  if (building) {
    steps->Finish();
    return steps;
  }
  // Variable references in the steps' predicates were made from entries that are freed below, so
  // the unfinished pattern has to go first.
  steps.reset();
  // The whole text again, as the nodes it selects from a tree's root.
  Reset();
  // These entries were made before Reset started the slot counts anew, so the second reading looks
  // its variables up again.
  variables_.reset();
  Own<XPathNodeProducer> producer;
  // A text that starts at the root or with a function is a whole expression as it stands. Neither
  // order nor uniqueness is asked for.
  if (from_root) {
    producer = ParseNodeSetExpr(false, false);
    if (!producer)
      RaiseCompileError(XPATH_MSG_EXPECTED_NODE_SET, 0,
                        static_cast<uint32_t>(lexer_.SourceLength()));
  } else {
    // A relative pattern may match at any depth, so a[1] is read as //a[1] from the root: "//" and
    // a are fused, and [1] parts them again, so that it counts among each parent's children.
    Own<XPathNodeProducer> root = MadeOrRaise<XPathStartNode>(this, true);
    producer = ParseLocationPath(std::move(root), true);
    const XPathToken& end = lexer_.PeekToken().Current();
    if (end.kind != XPATH_TOKEN_END) RaiseParseError(XPATH_MSG_EXPECTED_EOF, end);
  }
  return MadeOrRaise<XPathComputedPattern>(std::move(producer));
}
