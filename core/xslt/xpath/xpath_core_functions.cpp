/*
 * Evaluates the XPath core functions on nodes, strings and numbers, and holds the operand list
 * that the string functions share. An evaluation may be broken off by a raise and entered again
 * with first false, so operand results, counters and positions are kept in slots of the evaluation
 * frame, not in the function objects. Small progress numbers in those slots tell a repeated call
 * what is done already. The string functions first have the list evaluate its operands into slots
 * and then build their result from the texts there. The id look-up is a producer: it takes strings
 * one by one, looks up their tokens and hands out the nodes found.
 */
#include "core/xslt/xpath/xpath_core_functions.h"

#include <algorithm>
#include <cmath>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_namespaces.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_node_set.h"
#include "core/xslt/xpath/xpath_operators.h"

namespace {

uint32_t DependenciesOf(const XPathExprNode* node) noexcept {
  // An absent operand depends on nothing.
  return node ? node->GetFlags() & XPATH_EXPR_DEPENDENCY_BITS : 0;
}

// The operand's text kept in the slot's buffer, which outlives the call.
void EvaluateStringInto(XPathExprNode* operand, XPathEvalFrame* context, bool first,
                        TextBuffer* slot) {
  const uni_char* text = operand->EvaluateString(context, first, slot);
  // An operand may write into the slot or return text that lies elsewhere. In the first case
  // clearing the slot would wipe out the very text that is wanted, so the pointers are compared
  // before copying.
  if (text == slot->CStr()) return;
  slot->Clear();
  slot->AppendOrRaise(text);
}

// The four XML spaces, without a call per character.
bool IsSpace(uni_char c) noexcept {
  return c <= u' ' && (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r');
}

}  // namespace

double XPathFnPosition::EvaluateNumber(XPathEvalFrame* context, bool) {
  // One class serves both functions: is_last_ picks the context size over the position.
  return is_last_ ? context->size : context->position;
}

XPathFnCount::XPathFnCount(XPathCompileContext* context, bool is_sum,
                           Own<XPathNodeProducer> producer) noexcept
    : producer_(std::move(producer)),
      progress_(context->Reserve(XPATH_SLOT_INTEGER)),
      count_(context->Reserve(XPATH_SLOT_INTEGER)),
      sum_(context->Reserve(XPATH_SLOT_NUMBER)),
      text_(context->Reserve(XPATH_SLOT_TEXT)),
      at_(context->Reserve(XPATH_SLOT_ITEM)),
      is_sum_(is_sum) {}

uint32_t XPathFnCount::GetFlags() const noexcept {
  // The dependencies come from the path that is counted. They are translated bit by bit, since
  // producer and expression flags are different sets.
  const uint32_t produced = producer_->DependencyFlags();
  uint32_t flags = XPATH_EXPR_NUMBER | XPathPathCost(producer_.get());
  if (produced & XPATH_PRODUCES_NEEDS_SIZE) flags |= XPATH_EXPR_NEEDS_SIZE;
  if (produced & XPATH_PRODUCES_NEEDS_POSITION) flags |= XPATH_EXPR_NEEDS_POSITION;
  if (produced & XPATH_PRODUCES_MAY_BLOCK) flags |= XPATH_EXPR_MAY_BLOCK;
  return flags;
}

// Runs through the producer and counts its nodes or adds up their numbers. Progress 0 means idle,
// 1 that the producer is reset and the totals are zeroed, and 2 that a direct walk is under way.
// Count and sum sit in the frame, so a call entered again adds to them.
double XPathFnCount::EvaluateNumber(XPathEvalFrame* context, bool first) {
  uint32_t& progress = context->Integer(progress_);
  uint32_t& count = context->Integer(count_);
  double& sum = context->Number(sum_);
  // Progress 0 also forces a fresh start when first is false, for instance after an evaluation
  // that ran to its end.
  if (first || progress == 0) {
    producer_->Reset(context, false);
    count = 0;
    sum = 0;
    progress = 1;
  }
  if (producer_->FamilyKind() == XPATH_CHAIN_AXIS_STEP) {
    auto* step = static_cast<XPathAxisStep*>(producer_.get());
    // When the step can be walked straight from its start node, the nodes are visited in the tree
    // without an item being produced for each one.
    XPathNodeItem start;
    if (step->WalksFromStart() && step->DirectStart(context, &start))
      return EvaluateWalk(context, step, start);
  }
  while (XPathNodeItem* item = producer_->Next(context)) {
    if (is_sum_) {
      // Reading the number builds the node's text and can raise, so the item is guarded for that
      // long.
      auto release = OnRaise([&] { item->Release(context); });
      sum += NumberOf(context, *item);
    }
    item->Release(context);
    ++count;
  }
  // Back to idle, so that the next call starts afresh.
  progress = 0;
  producer_->Reset(context, false);
  return is_sum_ ? sum : count;
}

double XPathFnCount::NumberOf(XPathEvalFrame* context, const XPathNodeItem& item) {
  TextBuffer& text = context->Text(text_);
  // The slot's buffer is used again for one node after another, hence the clearing. A node whose
  // text is no number gives NaN, which turns the whole sum into NaN.
  text.Clear();
  item.AppendStringValue(&text);
  return XPathStringToNumber(text.CStr(), text.Length());
}

// Walks the descendants of the start node and keeps the last node taken in a frame slot. A call
// entered again searches on from that node, so no node is counted twice or passed over.
double XPathFnCount::EvaluateWalk(XPathEvalFrame* context, XPathAxisStep* step,
                                  const XPathNodeItem& start) {
  uint32_t& progress = context->Integer(progress_);
  uint32_t& count = context->Integer(count_);
  double& sum = context->Number(sum_);
  XPathNodeItem& at = context->Item(at_);
  XmlTreeView* tree = start.Tree();
  // Progress 2: the nodes up to the one in the slot are taken. Nothing is
  // counted before all that can raise for a node is done.
  if (progress == 1) {
    // The start node is handled apart from the loop, because GetNextDescendant looks for nodes
    // after the one given. Its number is read before progress moves to 2; if that raises, the
    // start is simply tried again.
    const bool passes = step->DirectStartPasses(start);
    const double value = passes && is_sum_ ? NumberOf(context, start) : 0;
    at.SetNode(tree, start.Node());
    progress = 2;
    if (passes) {
      ++count;
      sum += value;
    }
  }
  XPathStepTest& test = step->Test();
  if (!is_sum_) {
    // Only the budget can raise between the nodes, with the filters on.
    auto clear = OnRaise([&] { tree->ClearFilters(); });
    test.Apply(tree);
    for (XmlTreeNode next = tree->GetNextDescendant(at.Node(), start.Node()); next;
         next = tree->GetNextDescendant(next, start.Node())) {
      // A raise here finds the slot still on the previous node, so the next call comes to this
      // same node again and counts it then.
      context->state->CountStep();
      at.SetNode(tree, next);
      ++count;
      context->state->SpendStep();
    }
    tree->ClearFilters();
  } else {
    // A string value is read from the whole tree, without the filters.
    for (;;) {
      context->state->CountStep();
      // The filters go on for this one search and come off before the node's text is read, as they
      // would hide parts of it. That is why they are set anew on each turn.
      test.Apply(tree);
      const XmlTreeNode next = tree->GetNextDescendant(at.Node(), start.Node());
      tree->ClearFilters();
      if (!next) break;
      XPathNodeItem item;
      item.SetNode(tree, next);
      // Must come before the slot moves on: a raise while reading leaves the node untaken, and it
      // is read again on the next call.
      const double value = NumberOf(context, item);
      at.SetNode(tree, next);
      ++count;
      sum += value;
      context->state->SpendStep();
    }
  }
  // The walk is over, so the slot lets go of its node and progress returns to idle.
  at.Clear();
  progress = 0;
  producer_->Reset(context, false);
  return is_sum_ ? sum : count;
}

// id().

XPathFnId::XPathFnId(XPathCompileContext* context, Own<XPathNodeProducer> producer,
                     Own<XPathExprNode> operand) noexcept
    : producer_(std::move(producer)),
      operand_(std::move(operand)),
      phase_(context->Reserve(XPATH_SLOT_INTEGER)),
      offset_(context->Reserve(XPATH_SLOT_INTEGER)),
      index_(context->Reserve(XPATH_SLOT_INTEGER)),
      found_(context->Reserve(XPATH_SLOT_NODE_LIST)) {
  // With an operand, these fields choose the cheapest way to the text: a literal is read in place,
  // a string operand is evaluated into the text slot, and another kind is kept as a value. Without
  // one, the strings are those of the producer's nodes.
  if (operand_) {
    one_string_ = operand_->ResultKind() == XPATH_KIND_STRING;
    literal_ = operand_->LiteralText();
    if (literal_) literal_length_ = static_cast<int32_t>(UniStrLen(literal_));
  }
  // A literal is scanned where it lies, and only an operand of another kind
  // than string is kept as a value: a smaller state for the usual call.
  if (!literal_) text_ = context->Reserve(XPATH_SLOT_TEXT);
  if (operand_ && !OneString()) value_ = context->Reserve(XPATH_SLOT_VALUE);
}

namespace {
// States of Next, whose numbers do not follow the order of the work. A string is fetched, looked
// up, and its nodes are handed out while scanning; then the phase returns to ID_NEXT_STRING for
// the next one. ID_EVALUATING marks an operand that has been begun, so that a repeated call goes
// on with it and does not start it over.
enum IdPhase : uint32_t {
  ID_NEXT_STRING = 0,
  ID_EVALUATING = 1,
  ID_SCANNING = 2,
  ID_DONE = 3,
  ID_LOOKING_UP = 4
};
}  // namespace

int32_t XPathFnId::Reset(XPathEvalFrame* context, bool) {
  // The operand is not reset here; it learns of a new start through the first argument, which
  // NextString derives from ID_NEXT_STRING.
  if (producer_) producer_->Reset(context, false);
  context->Integer(phase_) = ID_NEXT_STRING;
  context->Integer(offset_) = 0;
  context->Integer(index_) = 0;
  // Tested with the same condition as in the constructor, as the slot was not reserved for a
  // literal. The value slot below follows the same rule.
  if (!literal_) context->Text(text_).Clear();
  context->NodeList(found_).Clear(context);
  if (operand_ && !OneString()) {
    // The value stays in its slot from one string to the next, so this is where its reference is
    // given up.
    if (XPathValue*& value = context->Value(value_)) {
      context->state->Release(context, value);
      value = nullptr;
    }
  }
  return 0;
}

uint32_t XPathFnId::GetFlags() const noexcept {
  if (producer_)
    return (producer_->GetFlags() & (XPATH_PRODUCES_NEEDS_SIZE | XPATH_PRODUCES_NEEDS_POSITION |
                                     XPATH_PRODUCES_MAY_BLOCK)) |
           XPATH_PRODUCES_HOLDS_NODES;
  const uint32_t flags = operand_->GetFlags();
  uint32_t produced = (flags & XPATH_EXPR_NEEDS_POSITION) ? XPATH_PRODUCES_NEEDS_POSITION
                      : (flags & XPATH_EXPR_NEEDS_SIZE)   ? XPATH_PRODUCES_NEEDS_SIZE
                                                          : 0;
  if (flags & XPATH_EXPR_MAY_BLOCK) produced |= XPATH_PRODUCES_MAY_BLOCK;
  // These two promises hold for a single string alone, whose nodes AppendFound sorts and makes
  // unique. Nodes found through several strings are appended string after string and can repeat or
  // be out of order.
  if (OneString()) produced |= XPATH_PRODUCES_DOC_ORDER | XPATH_PRODUCES_UNIQUE;
  return produced | XPATH_PRODUCES_HOLDS_NODES;
}

// Makes the next string to look up ready and returns false when there are no more. The index slot
// serves as a done mark for a literal or a single string, and as the position in the set or list
// for a computed value.
bool XPathFnId::NextString(XPathEvalFrame* context) {
  uint32_t& phase = context->Integer(phase_);
  if (literal_) {
    uint32_t& index = context->Integer(index_);
    if (index) return false;
    index = 1;
    return true;
  }
  TextBuffer& text = context->Text(text_);
  if (producer_) {
    XPathNodeItem* item = producer_->Next(context);
    if (!item) return false;
    text.Clear();
    // The node's reference is held by this local until its text is in the slot.
    auto release = OnRaise([&] { item->Release(context); });
    item->AppendStringValue(&text);
    release.Pop();
    item->Release(context);
    return true;
  }
  uint32_t& index = context->Integer(index_);
  if (OneString()) {
    if (index) return false;
    // The phase tells a first call from a repeated one. It has to be read before it is changed on
    // the next line, and a raise in the evaluation then leaves ID_EVALUATING behind.
    const bool fresh = phase == ID_NEXT_STRING;
    phase = ID_EVALUATING;
    EvaluateStringInto(operand_.get(), context, fresh, &text);
    // Set once the text is complete, so an evaluation that was broken off is not taken for a
    // finished one.
    index = 1;
    return true;
  }
  XPathValue*& value = context->Value(value_);
  // Evaluated once for the whole run; later calls find the value in the slot and just move the
  // index on.
  if (!value) {
    const bool fresh = phase == ID_NEXT_STRING;
    phase = ID_EVALUATING;
    value = operand_->EvaluateToValue(context, fresh);
    index = 0;
  }
  XPathNodeItem* item = nullptr;
  if (value->kind == XPathValue::NODE_SET) {
    // The set or list keeps its own reference, so the item is borrowed here and not released.
    if (index < value->set->Count()) item = value->set->At(index);
  } else if (value->kind == XPathValue::NODE_LIST) {
    if (index < value->list->Count()) item = value->list->At(index);
  } else if (value->kind == XPathValue::NODE) {
    if (index == 0) item = value->item;
  } else if (index == 0) {
    text.Clear();
    XPathValueAppendString(value, &text);
    // A scalar gives exactly one string. On the next call the index is 1, no item is found and the
    // function returns false.
    index = 1;
    return true;
  }
  if (!item) return false;
  ++index;
  text.Clear();
  item->AppendStringValue(&text);
  return true;
}

namespace {

// The found elements of one string in document order, each once, the
// tokens without one dropped; the new count. All are of the one tree.
int32_t SortUnique(XmlTreeView* tree, XmlTreeNode* nodes, int32_t count) noexcept {
  // Works in place in three steps: drop the zeros, sort, drop the repeats. With node 3 standing
  // before node 7 in the tree, {7, 0, 3, 7} becomes {3, 7} and the count 2. The zeros go first so
  // that the comparison meets nothing but real nodes.
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i)
    if (nodes[i]) nodes[kept++] = nodes[i];
  // Testing a != b keeps the ordering strict for equal nodes, which std::sort requires, whatever
  // Precedes says of a node and itself.
  std::sort(nodes, nodes + kept,
            [tree](XmlTreeNode a, XmlTreeNode b) { return a != b && tree->Precedes(a, b); });
  // Equal nodes are neighbours after the sort, so looking at the last one kept is enough.
  int32_t unique = 0;
  for (int32_t i = 0; i < kept; ++i)
    if (unique == 0 || nodes[unique - 1] != nodes[i]) nodes[unique++] = nodes[i];
  return unique;
}

}  // namespace

void XPathFnId::AppendFound(XPathEvalFrame* context, const uni_char* const* ids, XmlTreeNode* nodes,
                            int32_t count) {
  XPathNodeList& found = context->NodeList(found_);
  // Ids are looked up in the tree of the context node, also when the strings were read from nodes
  // of a producer.
  XmlTreeView* tree = context->node->Tree();
  RaiseIfError(tree->GetElementsById(nodes, ids, count));
  // The count may shrink here, to 0 if nothing was found.
  if (OneString()) count = SortUnique(tree, nodes, count);
  for (int32_t i = 0; i < count; ++i) {
    // Without the sort above, tokens that matched no element are still in the array as zeros.
    if (!nodes[i]) continue;
    XPathNodeItem item;
    item.SetElement(tree, nodes[i]);
    found.Append(context, &item);
  }
}

void XPathFnId::LookUpTokens(XPathEvalFrame* context) {
  // A look-up repeated after a raise starts from an empty list, so nodes appended the first time
  // do not turn up twice.
  context->NodeList(found_).Clear(context);
  const uni_char* scan = literal_;
  int32_t length = literal_length_;
  if (!literal_) {
    const TextBuffer& text = context->Text(text_);
    scan = text.CStr();
    length = static_cast<int32_t>(text.Length());
  }
  // One token with no space around it is asked for as it lies: there is
  // nothing to cut, copy or sort.
  int32_t first_space = 0;
  while (first_space < length && !IsSpace(scan[first_space])) ++first_space;
  if (first_space == length) {
    XmlTreeNode node = 0;
    // An empty text has first_space == length == 0 as well and asks for nothing.
    if (length) AppendFound(context, &scan, &node, 1);
    return;
  }
  // The tokens in one copy of the text, each ended where a space was; short
  // lists stay on the stack, so a repeated evaluation allocates nothing.
  constexpr int32_t INLINE_TEXT = 128;
  // Two separate limits, so a short text may still have too many tokens: 17 tokens of one
  // character with single spaces between them take just 33 characters.
  constexpr int32_t INLINE_TOKENS = 16;
  uni_char copy_inline[INLINE_TEXT];
  const uni_char* ids_inline[INLINE_TOKENS];
  XmlTreeNode nodes_inline[INLINE_TOKENS];
  int32_t tokens = 0;
  // Strictly less, because the copy needs one more place for its terminator: 127 characters are
  // the most that fit.
  if (length < INLINE_TEXT) {
    // Copied, cut and counted in one pass; short lists hold nothing to free
    // when a look-up raises.
    bool in_token = false;
    for (int32_t at = 0; at < length; ++at) {
      const uni_char c = scan[at];
      if (IsSpace(c)) {
        copy_inline[at] = 0;
        in_token = false;
        continue;
      }
      copy_inline[at] = c;
      // Tokens beyond the array are counted but not stored. The count decides below whether the
      // array was large enough.
      if (!in_token && tokens < INLINE_TOKENS) ids_inline[tokens] = copy_inline + at;
      tokens += in_token ? 0 : 1;
      in_token = true;
    }
    copy_inline[length] = 0;
    if (tokens <= INLINE_TOKENS) {
      if (tokens) AppendFound(context, ids_inline, nodes_inline, tokens);
      return;
    }
  } else {
    // A token begins at a character that is no space and stands first or right behind a space.
    // Counting them beforehand gives the size of the arrays.
    for (int32_t at = 0; at < length; ++at)
      if (!IsSpace(scan[at]) && (at == 0 || IsSpace(scan[at - 1]))) ++tokens;
    if (tokens == 0) return;
  }
  const bool text_inline = length < INLINE_TEXT;
  const bool tokens_inline = tokens <= INLINE_TOKENS;
  // The text is copied because cutting writes zeros into it, and the original may be a literal or
  // the slot's buffer.
  uni_char* copy = text_inline ? copy_inline : XPathStrDup(scan, length);
  const size_t size = static_cast<size_t>(tokens);
  auto** ids = tokens_inline
                   ? ids_inline
                   : static_cast<const uni_char**>(CoreAlloc(sizeof(const uni_char*) * size));
  auto* nodes = tokens_inline ? nodes_inline
                              : static_cast<XmlTreeNode*>(CoreAlloc(sizeof(XmlTreeNode) * size));
  // Frees just what was allocated; the stack arrays are told apart by the same two flags that
  // chose them. It serves both the raise and the normal end.
  auto free_all = [&] {
    if (!tokens_inline) {
      CoreFree(nodes);
      CoreFree(ids);
    }
    if (!text_inline) CoreFree(copy);
  };
  auto release = OnRaise(free_all);
  // Tested after the guard is set, so that if one allocation failed the others are still freed.
  if (!ids || !nodes || !copy) RaiseNoMemory();
  // A short text may have been cut already; never more ids than counted.
  int32_t count = 0;
  for (int32_t at = 0; at < length; ++at) {
    // Cuts and collects in one pass: by the time a character is looked at, the space before it is
    // already a zero, which marks the start of a token. In a text cut earlier the zeros are there
    // from the beginning, and the same test works.
    if (IsSpace(copy[at])) copy[at] = 0;
    if (copy[at] != 0 && (at == 0 || copy[at - 1] == 0) && count < tokens) ids[count++] = copy + at;
  }
  AppendFound(context, ids, nodes, count);
  release.Pop();
  free_all();
}

// Returns the found nodes one at a time, each with a reference for the caller, and null at the
// end. The loop fetches another string whenever the last one has no nodes left, so strings that
// match nothing are passed over within one call.
XPathNodeItem* XPathFnId::Next(XPathEvalFrame* context) {
  // Before anything changes: a blocked call is entered again as it was.
  context->state->CountStep();
  uint32_t& phase = context->Integer(phase_);
  uint32_t& offset = context->Integer(offset_);
  for (;;) {
    // The end is remembered: further calls return null until Reset.
    if (phase == ID_DONE) return nullptr;
    // Two phases lead here, ID_NEXT_STRING and ID_EVALUATING. In the other two a string is at hand
    // already, and fetching another would lose it.
    if (phase != ID_SCANNING && phase != ID_LOOKING_UP) {
      if (!NextString(context)) {
        phase = ID_DONE;
        return nullptr;
      }
      // Set as soon as the string is ready, so that a raise in the look-up does not fetch the next
      // string and skip this one.
      phase = ID_LOOKING_UP;
    }
    if (phase == ID_LOOKING_UP) {
      // Entered again after a raise, it looks up the same string again.
      LookUpTokens(context);
      phase = ID_SCANNING;
      offset = 0;
      context->state->SpendStep();
    }
    XPathNodeList& found = context->NodeList(found_);
    if (offset < found.Count()) {
      XPathNodeItem* item = found.At(offset++);
      // The list keeps its own reference until it is cleared, so the caller needs a separate one.
      item->AddRef();
      context->state->SpendStep();
      return item;
    }
    // The callers hold what they kept.
    found.Clear(context);
    phase = ID_NEXT_STRING;
  }
}

// Names.

uint32_t XPathFnName::GetFlags() const noexcept {
  // Without a producer the name is that of the context node, and no position, size or blocking
  // comes into it.
  if (!producer_) return XPATH_EXPR_STRING;
  const uint32_t produced = producer_->DependencyFlags();
  uint32_t flags = XPATH_EXPR_STRING | XPathPathCost(producer_.get());
  if (produced & XPATH_PRODUCES_NEEDS_SIZE) flags |= XPATH_EXPR_NEEDS_SIZE;
  if (produced & XPATH_PRODUCES_NEEDS_POSITION) flags |= XPATH_EXPR_NEEDS_POSITION;
  if (produced & XPATH_PRODUCES_MAY_BLOCK) flags |= XPATH_EXPR_MAY_BLOCK;
  return flags;
}

const uni_char* XPathFnName::EvaluateString(XPathEvalFrame* context, bool first,
                                            TextBuffer* buffer) {
  // Borrowed from the frame without a reference, which is why the releases below depend on
  // producer_.
  XPathNodeItem* item = context->node;
  if (producer_) {
    if (first) producer_->Reset(context, false);
    // Only the first node matters, so Next is called once.
    item = producer_->Next(context);
  }
  buffer->Clear();
  // An empty node-set has the empty string as its name.
  if (!item) {
    buffer->AppendOrRaise(u"");
    return buffer->CStr();
  }
  auto release = OnRaise([&] {
    if (producer_) item->Release(context);
  });
  const uint32_t kind = item->Kind();
  if (which_ == NAME && kind == XPATH_NODE_ELEMENT) {
    item->AppendQualifiedName(buffer);
  } else if (which_ == NAME && kind == XPATH_NODE_ATTRIBUTE) {
    // A step's item may carry the name of its test, without the prefix the
    // attribute was written with: the element's own list has it.
    XmlPrefixedName exact;
    TextBuffer scratch;
    XmlTreeView* tree = item->Tree();
    const int32_t found = XPathFindAttribute(tree->GetAttributes(item->Node(), false, true),
                                             item->Name(), &exact, &scratch);
    // The name as written is used if the element's list has the attribute; otherwise the item's
    // own name has to do.
    const XmlPrefixedName& name = found >= 0 ? exact : item->Name();
    // A colon is written only behind a prefix that is not empty.
    if (name.Prefix() && *name.Prefix()) {
      buffer->AppendOrRaise(name.Prefix());
      buffer->AppendCharOrRaise(u':');
    }
    if (name.Local()) buffer->AppendOrRaise(name.Local());
  } else {
    XmlNsName name;
    // Used for the local name and the namespace URI, and also for the full name of nodes that are
    // neither elements nor attributes.
    item->GetExpandedName(&name);
    const uni_char* part = which_ == NAMESPACE_URI ? name.Uri() : name.Local();
    buffer->AppendOrRaise(part ? part : u"");
  }
  release.Pop();
  if (producer_) {
    item->Release(context);
    // The nodes behind the first are not wanted, so the producer is put back instead of being run
    // to its end.
    producer_->Reset(context, false);
  }
  return buffer->CStr();
}

// lang().

XPathFnLang::XPathFnLang(XPathCompileContext* context, Own<XPathExprNode> operand) noexcept
    : operand_(std::move(operand)), text_(context->Reserve(XPATH_SLOT_TEXT)) {}

bool XPathFnLang::EvaluateBoolean(XPathEvalFrame* context, bool first) {
  TextBuffer& wanted = context->Text(text_);
  // The wanted language goes into a slot of its own so that it is still there while the tree is
  // read.
  EvaluateStringInto(operand_.get(), context, first, &wanted);
  XPathNodeItem* item = context->node;
  if (item->Kind() == XPATH_NODE_ROOT) return false;
  XmlTreeView* tree = item->Tree();
  XmlNsName lang;
  lang.SetUriAndLocal(XML_XML_NAMESPACE, u"lang");
  TextBuffer scratch;
  // Climbs from the node towards the root. The nearest xml:lang attribute decides, even when it
  // does not match and one further up would.
  for (XmlTreeNode node = item->Node(); node; node = tree->GetParent(node)) {
    const uni_char* value = nullptr;
    const int32_t found = tree->FindAttribute(node, lang, &value, nullptr, nullptr, &scratch);
    // -2 means out of memory and must not pass for a missing attribute; 0 means found.
    if (found == -2) RaiseNoMemory();
    if (found != 0) continue;
    if (!value) value = u"";
    const size_t n = static_cast<size_t>(wanted.Length());
    // Counts no further than n characters, which is enough to tell that the value is shorter than
    // the wanted text.
    size_t have = 0;
    while (value[have] && have < n) ++have;
    if (have < n) return false;
    if (!UniStrNEqualsNoCase(value, wanted.CStr(), n)) return false;
    // A match must end at the end of the value or at a hyphen. For a wanted "en", n is 2: "en" and
    // "en-US" match, but "eng" has a g at index 2 and does not.
    return value[n] == 0 || value[n] == u'-';
  }
  return false;
}

// Rounding.

double XPathFnRound::EvaluateNumber(XPathEvalFrame* context, bool first) {
  const double x = operand_->EvaluateNumber(context, first);
  switch (which_) {
    case FLOOR:
      return std::floor(x);
    case CEILING:
      return std::ceil(x);
    default:
      return XPathRound(x);
  }
}

// Operand lists.

XPathOperandList::XPathOperandList(XPathCompileContext* context, Own<XPathExprNode>* operands,
                                   int32_t count)
    : count_(count), progress_(context->Reserve(XPATH_SLOT_INTEGER)) {
  // Short lists use the entries inside the object; longer ones get a block of their own from the
  // node allocator.
  if (count > INLINE_OPERANDS) {
    void* memory = XPathNodeRoom::AllocateNode(sizeof(Entry) * static_cast<size_t>(count));
    if (!memory) {
      count_ = 0;
      RaiseNoMemory();
    }
    entries_ = static_cast<Entry*>(memory);
    // The block is raw memory, so the entries must be constructed before the loop below assigns to
    // them.
    for (int32_t i = 0; i < count; ++i) new (entries_ + i) Entry();
  }
  for (int32_t i = 0; i < count; ++i) {
    entries_[i].node = std::move(operands[i]);
    // The slot's type follows the operand's kind, and EvaluateAll makes the same test again. The
    // two must agree, or a result would go into a slot of the wrong type.
    entries_[i].slot = context->Reserve(
        entries_[i].node->ResultKind() == XPATH_KIND_NUMBER ? XPATH_SLOT_NUMBER : XPATH_SLOT_TEXT);
  }
}

XPathOperandList::~XPathOperandList() {
  // Entries inside the object are destroyed along with it. Those in a separate block were built by
  // placement new and need their destructors called before the memory is given back.
  if (entries_ == inline_) return;
  for (int32_t i = 0; i < count_; ++i) entries_[i].~Entry();
  XPathNodeRoom::FreeNode(entries_);
}

// Brings the operands into their slots in order; the accessors below are good only after it has
// returned. Progress is twice the number of finished operands, plus one while an operand is under
// way.
void XPathOperandList::EvaluateAll(XPathEvalFrame* context, bool first) {
  uint32_t& progress = context->Integer(progress_);
  if (first) progress = 0;
  // After a complete run progress stays at twice the count, so a call without first evaluates
  // nothing and the slots keep their results.
  while (progress < 2 * static_cast<uint32_t>(count_)) {
    const uint32_t index = progress / 2;
    // An even number means the operand has not been begun. With progress 3, operand 1 was broken
    // off: index is 1, fresh is false, and it goes on from where it stopped, while operand 0 is
    // not evaluated again.
    const bool fresh = (progress & 1) == 0;
    progress = 2 * index + 1;
    XPathExprNode* operand = entries_[index].node.get();
    if (operand->ResultKind() == XPATH_KIND_NUMBER) {
      context->Number(entries_[index].slot) = operand->EvaluateNumber(context, fresh);
    } else {
      EvaluateStringInto(operand, context, fresh, &context->Text(entries_[index].slot));
    }
    // Moved on only when the result is in its slot.
    progress = 2 * index + 2;
  }
}

// For operands that are not numbers; a number operand has a slot of the other type and is read
// through Number.
const uni_char* XPathOperandList::Text(XPathEvalFrame* context, int32_t index) const noexcept {
  return context->Text(entries_[index].slot).CStr();
}

int32_t XPathOperandList::Length(XPathEvalFrame* context, int32_t index) const noexcept {
  return context->Text(entries_[index].slot).Length();
}

double XPathOperandList::Number(XPathEvalFrame* context, int32_t index) const noexcept {
  return context->Number(entries_[index].slot);
}

uint32_t XPathOperandList::Dependencies() const noexcept {
  uint32_t flags = 0;
  for (int32_t i = 0; i < count_; ++i) flags |= DependenciesOf(entries_[i].node.get());
  return flags;
}

uint32_t XPathStringFunction::GetFlags() const noexcept {
  const uint32_t kind = kind_ == XPATH_KIND_NUMBER    ? XPATH_EXPR_NUMBER
                        : kind_ == XPATH_KIND_BOOLEAN ? XPATH_EXPR_BOOLEAN
                                                      : XPATH_EXPR_STRING;
  return kind | operands_.Dependencies();
}

// The string functions.

namespace {

// The index of the first occurrence of needle in text, or -1.
int32_t FindText(const uni_char* text, int32_t length, const uni_char* needle,
                 int32_t needle_length) noexcept {
  // An empty needle is found at the start, even in an empty text. The string functions below rely
  // on this.
  if (needle_length == 0) return 0;
  // The bound leaves room for the whole needle, so a needle longer than the text gives -1 without
  // reading a character.
  for (int32_t at = 0; at + needle_length <= length; ++at) {
    int32_t i = 0;
    while (i < needle_length && text[at + i] == needle[i]) ++i;
    if (i == needle_length) return at;
  }
  return -1;
}

}  // namespace

const uni_char* XPathFnConcat::EvaluateString(XPathEvalFrame* context, bool first,
                                              TextBuffer* buffer) {
  operands_.EvaluateAll(context, first);
  buffer->Clear();
  buffer->AppendOrRaise(u"");
  for (int32_t i = 0; i < operands_.Count(); ++i)
    buffer->AppendOrRaise(operands_.Text(context, i), operands_.Length(context, i));
  return buffer->CStr();
}

bool XPathFnStringTest::EvaluateBoolean(XPathEvalFrame* context, bool first) {
  operands_.EvaluateAll(context, first);
  const uni_char* a = operands_.Text(context, 0);
  const uni_char* b = operands_.Text(context, 1);
  const int32_t a_length = operands_.Length(context, 0);
  const int32_t b_length = operands_.Length(context, 1);
  // The text is cut to the needle's length, which leaves index 0 as the one place to look; the
  // length test before it keeps the comparison inside the text. An empty second operand is true in
  // both tests.
  if (which_ == 0) return a_length >= b_length && FindText(a, b_length, b, b_length) == 0;
  return FindText(a, a_length, b, b_length) >= 0;
}

const uni_char* XPathFnSubstringAround::EvaluateString(XPathEvalFrame* context, bool first,
                                                       TextBuffer* buffer) {
  operands_.EvaluateAll(context, first);
  const uni_char* a = operands_.Text(context, 0);
  const int32_t b_length = operands_.Length(context, 1);
  const int32_t at =
      FindText(a, operands_.Length(context, 0), operands_.Text(context, 1), b_length);
  buffer->Clear();
  buffer->AppendOrRaise(u"");
  // If the separator does not occur, the result is empty on either side.
  if (at < 0) return buffer->CStr();
  if (which_ == 0) {
    // With "2024/05" and "/", at is 4: the text before is "2024", and the text after starts at
    // index 5 and is "05". An empty separator is found at 0, so nothing stands before it and the
    // whole text after it.
    buffer->AppendOrRaise(a, at);
  } else {
    buffer->AppendOrRaise(a + at + b_length);
  }
  return buffer->CStr();
}

void XPathSubstringBounds(int64_t n, double start, double length, bool has_length, int64_t* from,
                          int64_t* to) noexcept {
  *from = *to = 0;
  // Works out the half-open range [from, to) of indexes counted from 0, out of a start counted
  // from 1. Both ends are 0 already, so each early return means an empty result. A start that is
  // NaN or infinitely large selects nothing.
  if (std::isnan(start) || start == INFINITY) return;
  if (has_length) {
    if (std::isnan(length)) return;
    // The first position no longer selected. Positions begin at 1, so a reach of 1 or less selects
    // nothing. A start of minus infinity with an infinite length gives NaN here and is empty too.
    const double reach = XPathRound(start) + XPathRound(length);
    if (std::isnan(reach) || !(reach > 1.0)) return;
  }
  if (n == 0) return;
  double rs = 0;
  int64_t first = 0;
  if (std::isfinite(start)) {
    rs = XPathRound(start);
    // Returning here also bounds the conversion to an integer on the next line.
    if (rs > static_cast<double>(n)) return;
    // A start before the text is moved up to index 0, but rs keeps its real value for working out
    // the end.
    first = rs >= 1 ? static_cast<int64_t>(rs) - 1 : 0;
  }
  // Stays in force without a length, with an infinite one, and when the range reaches past the
  // text.
  int64_t end = n;
  if (has_length && std::isfinite(length)) {
    // For n = 5, start 2 and length 3 give first = 1 and last = 4, the range [1, 4). Start 0 and
    // length 3 give first = 0 and last = 2, so the part lying before the text uses up some of the
    // length. The comparison with n is made in doubles, before a large value could be cast.
    const double last = XPathRound(length) + rs - 1;
    if (last <= static_cast<double>(n))
      end = last < static_cast<double>(first) ? first : static_cast<int64_t>(last);
  }
  *from = first;
  *to = end;
}

const uni_char* XPathFnSubstring::EvaluateString(XPathEvalFrame* context, bool first,
                                                 TextBuffer* buffer) {
  operands_.EvaluateAll(context, first);
  const bool has_length = operands_.Count() == 3;
  // The text is the last operand; the start comes first and the length, if there is one, second.
  const int32_t text_index = operands_.Count() - 1;
  int64_t from = 0;
  int64_t to = 0;
  XPathSubstringBounds(operands_.Length(context, text_index), operands_.Number(context, 0),
                       has_length ? operands_.Number(context, 1) : NAN, has_length, &from, &to);
  buffer->Clear();
  buffer->AppendOrRaise(u"");
  // An empty range adds nothing. Otherwise the bounds lie within the text, so the difference fits
  // an int as the text's length does.
  if (to > from)
    buffer->AppendOrRaise(operands_.Text(context, text_index) + from, static_cast<int>(to - from));
  return buffer->CStr();
}

double XPathFnStringLength::EvaluateNumber(XPathEvalFrame* context, bool first) {
  // A node's string value is counted, not built.
  auto* text = operands_.Count() == 1 ? dynamic_cast<XPathToString*>(operands_.At(0)) : nullptr;
  // This way bypasses the operand list. Without a frame, or with an operand that is not a node's
  // text, the string is evaluated and its stored length taken.
  if (context && text && text->ReadsNode()) return text->EvaluateNodeTextLength(context, first);
  operands_.EvaluateAll(context, first);
  return operands_.Length(context, 0);
}

const uni_char* XPathFnNormalizeSpace::EvaluateString(XPathEvalFrame* context, bool first,
                                                      TextBuffer* buffer) {
  operands_.EvaluateAll(context, first);
  const uni_char* text = operands_.Text(context, 0);
  buffer->Clear();
  buffer->AppendOrRaise(u"");
  bool space = false;
  for (; *text; ++text) {
    if (IsSpace(*text)) {
      space = true;
      continue;
    }
    // A run of spaces is written as one blank, and not until another character follows, so spaces
    // at the end are lost. The length test drops those at the start: "  a \t b " becomes "a b".
    if (space && buffer->Length() > 0) buffer->AppendCharOrRaise(u' ');
    space = false;
    buffer->AppendCharOrRaise(*text);
  }
  return buffer->CStr();
}

const uni_char* XPathFnTranslate::EvaluateString(XPathEvalFrame* context, bool first,
                                                 TextBuffer* buffer) {
  operands_.EvaluateAll(context, first);
  const uni_char* text = operands_.Text(context, 0);
  const uni_char* from = operands_.Text(context, 1);
  const int32_t from_length = operands_.Length(context, 1);
  const int32_t to_length = operands_.Length(context, 2);
  const uni_char* to = operands_.Text(context, 2);
  buffer->Clear();
  buffer->AppendOrRaise(u"");
  for (; *text; ++text) {
    int32_t at = 0;
    while (at < from_length && from[at] != *text) ++at;
    if (at == from_length) {
      buffer->AppendCharOrRaise(*text);
    } else if (at < to_length) {
      buffer->AppendCharOrRaise(to[at]);
    }
  }
  return buffer->CStr();
}
