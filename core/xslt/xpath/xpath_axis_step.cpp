/*
 * Evaluates the location steps of an XPath expression by pulling nodes one at a time through a
 * chain of producers: a start node, axis steps that walk the tree from each origin their input
 * hands up, and filters that drop nodes failing a test. The progress of a run lies in frame slots
 * reserved by the constructors, and Reset rewinds them down the whole chain. An item returned by
 * Next carries a reference that the caller gives back with Release. XPathBuildStep merges a node
 * test into the step where the tree view's filters can carry it, and puts a filter link over the
 * step otherwise. GetFlags and ChainSpoilsOrder work out before a run whether nodes come ordered
 * and unique; their answers are cached, so a rewrite of the chain has to drop them.
 */
#include "core/xslt/xpath/xpath_axis_step.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_namespaces.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"

namespace {

// For these items Node() is the element that carries them, so the kind must be checked before
// Node() is taken for the item itself.
bool IsAttributeOrNamespace(const XPathNodeItem& item) noexcept {
  return item.Kind() == XPATH_NODE_ATTRIBUTE || item.Kind() == XPATH_NODE_NAMESPACE;
}

bool IsDescendantAxis(XPathAxis axis) noexcept {
  return axis == XPATH_AXIS_DESCENDANT || axis == XPATH_AXIS_DESCENDANT_OR_SELF;
}

// Folds empty text into null, so that callers have one form of "no text" to check.
const uni_char* NonEmpty(const uni_char* text) noexcept { return text && *text ? text : nullptr; }

// A local part of "*": every step's name is asked, so no call.
bool IsStar(const uni_char* local) noexcept { return local && local[0] == u'*' && !local[1]; }

// A name for a node: in the room the node is being compiled in, which
// lasts as long as its nodes, else an owning copy. Raises -2.
void KeepName(XmlNsName* name, const XmlNsName& other) {
  XPathNodeRoom* room = XPathNodeRoom::OpenRoom();
  if (!room) {
    name->SetOrRaise(other);
    return;
  }
  // The parser puts the names of steps in the room already.
  const auto kept = [room](const uni_char* text) {
    // Text the room holds already is shared and null stays null; anything else is copied.
    return !text || room->Holds(text) ? text : room->CopyText(text, UniStrLen(text));
  };
  const uni_char* uri = kept(other.Uri());
  const uni_char* local = kept(other.Local());
  // A null result means a failed copy where the source had text; a name without a uri or local
  // part is valid.
  if ((other.Uri() && !uri) || (other.Local() && !local)) RaiseNoMemory();
  name->SetUriAndLocal(uri, local);
}

// Null and empty count as equal: null against u"" is true, null against u"a" is false. Case
// matters to the answer when both texts are present.
bool SameText(const uni_char* a, const uni_char* b, bool case_sensitive) noexcept {
  if (!a || !b) return !NonEmpty(a) && !NonEmpty(b);
  return case_sensitive ? UniStrEquals(a, b) : UniStrCompareNoCase(a, b) == 0;
}

}  // namespace

// The merged test.

struct XPathStepTest::AttributeCondition {
  // Plain in a room: its name and value are the room's then.
  XPATH_PLAIN_NODE_ROOM_OPERATORS(AttributeCondition)
  ~AttributeCondition() {
    if (!value_in_room) CoreFree(value);
  }
  XmlNsName name;
  uni_char* value = nullptr;
  // The value's text lies in an expression's room, which frees it.
  bool value_in_room = false;
  // -1 stands for "not looked up yet in the current tree"; ForTree puts it back when the tree
  // changes.
  int32_t code_cache = -1;
  int32_t namespace_cache = -1;
};

XPathStepTest::~XPathStepTest() = default;

// Made on first use, so a step without an attribute condition carries no more than an empty
// pointer.
XPathStepTest::AttributeCondition& XPathStepTest::Condition() {
  if (!attribute_) {
    // In the room of the expression being compiled, beside the step.
    attribute_.reset(new (std::nothrow) AttributeCondition);
    if (!attribute_) RaiseNoMemory();
  }
  return *attribute_;
}

const uni_char* XPathStepTest::AttributeValue() const noexcept {
  return attribute_ ? attribute_->value : nullptr;
}

void XPathStepTest::SetName(const XmlNsName& other) {
  KeepName(&name, other);
  // The flag is set last because KeepName may raise; set earlier, it would make Apply filter by a
  // name that was not stored.
  flags |= NAME;
}

void XPathStepTest::SetAttributeName(const XmlNsName& other) {
  KeepName(&Condition().name, other);
  flags |= ATTRIBUTE;
}

void XPathStepTest::SetAttributeValue(const uni_char* value) {
  AttributeCondition& condition = Condition();
  // While an expression compiles, the text lives in its room with the
  // step's node, as its literals do: a literal's text is there already.
  XPathNodeRoom* room = XPathNodeRoom::OpenRoom();
  uni_char* copy = nullptr;
  if (room && value && room->Holds(value)) {
    copy = const_cast<uni_char*>(value);
  } else if (room) {
    // A null value is stored as empty text here, so a null copy can mean nothing but a failed
    // allocation.
    copy = const_cast<uni_char*>(room->CopyText(value ? value : u"", value ? UniStrLen(value) : 0));
    if (!copy) RaiseNoMemory();
  } else {
    copy = XPathStrDup(value, -1);
  }
  // The old value goes after the new one is made: a raise above leaves the condition as it was,
  // and a value pointing into the old text can still be read while it is copied.
  if (!condition.value_in_room) CoreFree(condition.value);
  condition.value = copy;
  // Records who frees the text, for the destructor and for the next call of this setter: the room,
  // or this condition.
  condition.value_in_room = room != nullptr;
  flags |= ATTRIBUTE_VALUE;
}

// Has to run before the cache slots are passed to a tree, since a code found for one tree means
// nothing in another.
void XPathStepTest::ForTree(XmlTreeView* tree) noexcept {
  if (cached_for_ == tree) return;
  // The caches hold what one tree derived from the names.
  cached_for_ = tree;
  if (attribute_) attribute_->code_cache = attribute_->namespace_cache = -1;
  walk_ = XmlTreeNameWalk();
  // The fresh walk has lost its pointer to the name. It points into this object, so the test must
  // stay where it is while the walk is in use.
  walk_.names[0] = &name;
}

XmlTreeNameWalk* XPathStepTest::NameWalk(XmlTreeView* tree) noexcept {
  ForTree(tree);
  return &walk_;
}

// Leaves the view filtered by exactly this test, or unfiltered when there are no flags. The
// filters belong to the view, which other code shares, so whoever calls this clears them once the
// walk is done.
void XPathStepTest::Apply(XmlTreeView* tree) {
  tree->ClearFilters();
  if (!flags) return;
  ForTree(tree);
  if (flags & KIND) tree->SetTypeFilter(kind_code, true);
  Status status = STATUS_OK;
  if (flags & NAME)
    status = tree->SetNameFilter(name, false, &walk_.code_cache[0], &walk_.namespace_cache[0]);
  if (status.IsOk() && (flags & ATTRIBUTE))
    status = tree->SetAttributeNameFilter(attribute_->name, false, &attribute_->code_cache,
                                          &attribute_->namespace_cache);
  if (status.IsOk() && (flags & ATTRIBUTE_VALUE))
    status = tree->SetAttributeValueFilter(attribute_->value, false);
  if (status.IsError()) {
    // A part left off would widen the test: the walk cannot go on.
    tree->ClearFilters();
    // Whatever error the view reported, it is raised as out of memory.
    RaiseNoMemory();
  }
}

// Compares the kind directly and sets the view's filters just for a name or attribute part. In
// that case the filters are cleared on return, so a caller in the middle of a filtered walk must
// Apply again.
bool XPathStepTest::TestNode(XmlTreeView* tree, XmlTreeNode node) {
  if (!flags) return true;
  if (flags & KIND) {
    const int32_t type = tree->GetNodeType(node);
    // A text test takes each type that XPathIsTextType accepts, not just XML_TREE_TEXT itself.
    const bool same = kind_code == XML_TREE_TEXT ? XPathIsTextType(type) : type == kind_code;
    if (!same) return false;
    if (!(flags & ~KIND)) return true;
  }
  Apply(tree);
  const bool passes = tree->Matches(node);
  tree->ClearFilters();
  return passes;
}

// The start of a path.

XPathStartNode::XPathStartNode(XPathCompileContext* context, bool root) noexcept
    : root_(root),
      done_(context->Reserve(XPATH_SLOT_INTEGER)),
      item_(context->Reserve(XPATH_SLOT_ITEM)),
      position_(context->Reserve(XPATH_SLOT_POSITION)) {}

int32_t XPathStartNode::Reset(XPathEvalFrame* context, bool skip_origin) {
  // A start has one node and no later origin to move on to, so there is nothing to skip and the
  // slots stay as they are.
  if (skip_origin) return 0;
  context->Integer(done_) = 0;
  context->Item(item_).Clear();
  context->Position(position_).Clear();
  return 0;
}

// Used by Next and by DirectStart, so a walk that bypasses this producer begins at the same node:
// the root of the context node's tree for an absolute path, the context node itself otherwise.
void XPathStartNode::StartIn(XPathEvalFrame* context, XPathNodeItem* out) const {
  const XPathNodeItem* from = context->node;
  if (root_) {
    out->SetNode(from->Tree(), from->Tree()->GetRoot(from->Node()));
  } else {
    out->CopyFrom(*from);
  }
}

XPathNodeItem* XPathStartNode::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  if (context->Integer(done_)) return nullptr;
  XPathNodeItem& item = context->Item(item_);
  StartIn(context, &item);
  XPathPositionRecord& record = context->Position(position_);
  // The start node takes over the frame's own position and size instead of counting as 1 of 1.
  record.position = context->position;
  record.size = context->size;
  context->Integer(done_) = 1;
  context->state->SpendStep();
  // The item lives in the frame's slot; the added reference is the one the caller releases.
  item.AddRef();
  return &item;
}

// Ends the searches that the links above pass down, since a start has no input to ask.
XPathNodeProducer* XPathStartNode::FindInChain(int32_t kind, bool include_self) noexcept {
  if (include_self && (kind == XPATH_CHAIN_START || kind == XPATH_CHAIN_INPUT)) return this;
  return nullptr;
}

// Axis steps.

XPathAxisStep::XPathAxisStep(XPathCompileContext* context, Own<XPathNodeProducer> input,
                             XPathAxis axis) noexcept
    : XPathChainLink(std::move(input), false),
      axis_(axis),
      state_(context->ReserveRun(XPATH_SLOT_INTEGER, 3)),
      current_(context->ReserveRun(XPATH_SLOT_ITEM, 3)),
      position_(context->Reserve(XPATH_SLOT_POSITION)) {}

// The state word: 0 wants an origin, 1 the origin is over and waits to be
// skipped (origin boundaries), n >= 2 walks the origin with n - 2 nodes
// produced (for attributes and namespace nodes: the next index).
namespace {
// For an origin with three children the state goes from 0 to 2 when the origin is taken, then to
// 3, 4 and 5 as the children are given. The pull that finds no fourth sets it to 0, or to 1 with
// origin boundaries.
constexpr uint32_t WANTS_ORIGIN = 0;
constexpr uint32_t ORIGIN_OVER = 1;
constexpr uint32_t WALKING = 2;
}  // namespace

// With skip_origin the current origin is abandoned while the input stays where it is, so the next
// pull takes a new origin; 1 says there was an origin to leave, 0 that none was under way. Without
// it the whole chain below is rewound. With boundaries this call is also the way out of
// ORIGIN_OVER, in which Next keeps returning null.
int32_t XPathAxisStep::Reset(XPathEvalFrame* context, bool skip_origin) {
  uint32_t& state = context->Integer(state_);
  if (skip_origin) {
    if (state == WANTS_ORIGIN) return 0;
    state = WANTS_ORIGIN;
    context->Item(current_).Clear();
    context->Position(position_).Clear();
    return 1;
  }
  state = WANTS_ORIGIN;
  context->Integer(CountSlot()) = 0;
  context->Integer(SkipSlot()) = 0;
  context->Item(current_).Clear();
  context->Item(OriginSlot()).Clear();
  context->Position(position_).Clear();
  return input_->Reset(context, false);
}

// The nearest axis step below, with filters in between passed over, or null if there is none. The
// cast holds because a search for this chain kind answers with axis steps.
XPathAxisStep* XPathAxisStep::LowerStep() const noexcept {
  XPathNodeProducer* below = input_ ? input_->FindInChain(XPATH_CHAIN_AXIS_STEP, true) : nullptr;
  return static_cast<XPathAxisStep*>(below);
}

XPathNodeProducer* XPathAxisStep::FindInChain(int32_t kind, bool include_self) noexcept {
  if (include_self && (kind == XPATH_CHAIN_AXIS_STEP || kind == XPATH_CHAIN_INPUT)) return this;
  if (kind == XPATH_CHAIN_INPUT) return input_;
  // The search for tests stops at a step: what lies below it filters this step's origins, not the
  // nodes it gives.
  if (kind == XPATH_CHAIN_NODE_TEST || kind == XPATH_CHAIN_PREDICATE) return nullptr;
  return input_->FindInChain(kind, true);
}

// The single place where a found node is counted in the state word, so each way of finding one
// must end here for the index arithmetic in NextFromOrigin to hold.
XPathNodeItem* XPathAxisStep::Yield(XPathEvalFrame* context) {
  context->state->SpendStep();
  XPathNodeItem& current = context->Item(current_);
  ++context->Integer(state_);
  current.AddRef();
  return &current;
}

bool XPathAxisStep::TestNode(XPathNodeItem* item) {
  if (!test_.flags) return true;
  // Testing Node() here would test the carrying element, and an attribute would pass in its place.
  if (IsAttributeOrNamespace(*item)) return false;
  return test_.TestNode(item->Tree(), item->Node());
}

// Tells whether the descendants can be walked straight from the start node, without pulling
// through Next. That needs a forward descendant step directly over the start, with no boundaries
// and no skipped subtrees.
bool XPathAxisStep::WalksFromStart() const noexcept {
  if (!IsDescendantAxis(axis_) || boundaries_ || skip_subtrees_ || reverse_) return false;
  if (!input_ || input_->FamilyKind() != XPATH_CHAIN_START) return false;
  if (!(test_.flags & XPathStepTest::KIND)) return false;
  // These kinds need IsRunContinuation to pass over some of the nodes, which a direct walk does
  // not do.
  return test_.kind_code != XML_TREE_TEXT && test_.kind_code != XML_TREE_CDATA &&
         test_.kind_code != XML_TREE_DOCTYPE;
}

// Valid after WalksFromStart has returned true, as the cast relies on the input being a start.
// False means the context node is an attribute or namespace node, which has no descendants.
bool XPathAxisStep::DirectStart(XPathEvalFrame* context, XPathNodeItem* out) const {
  static_cast<const XPathStartNode*>(input_)->StartIn(context, out);
  return !IsAttributeOrNamespace(*out);
}

// The start itself belongs to the result for descendant-or-self alone; a plain descendant walk
// begins below it.
bool XPathAxisStep::DirectStartPasses(const XPathNodeItem& start) {
  return axis_ == XPATH_AXIS_DESCENDANT_OR_SELF && test_.TestNode(start.Tree(), start.Node());
}

// XPath sees adjacent text as one node, so a run is given once, by its first member: of the text
// siblings a, b, c, a is given and b and c are passed over. Doctypes answer true as well, which
// makes the caller's loop pass them over. The test's filters are in force on entry and again on
// return.
bool XPathAxisStep::IsRunContinuation(XmlTreeView* tree, XmlTreeNode node) {
  const int32_t type = tree->GetNodeType(node);
  if (type == XML_TREE_DOCTYPE) return true;
  if (!XPathIsTextType(type)) return false;
  // The sibling check looks at the whole tree, then the test goes back.
  tree->ClearFilters();
  // With a text filter still set, the previous sibling of the second text in "text, element, text"
  // would be the first text, and the second would be lost as part of its run.
  const XmlTreeNode previous = tree->GetPreviousSibling(node);
  const bool continues = previous && XPathIsTextType(tree->GetNodeType(previous));
  test_.Apply(tree);
  return continues;
}

namespace {

// The first node after the subtree, by the last descendant and the next in
// document order: climbing parent by parent asks each level for a sibling,
// which costs a deep tree its depth at every level. Filters in force apply to
// the answer only.
XmlTreeNode NextAfterSubtree(XPathStepTest* test, XmlTreeView* tree, XmlTreeNode from) {
  // The way down must see each last child, whether or not it passes the test. For a(b(c), d)
  // followed by e, starting at a leads to d and the answer is e; starting at b leads to c and the
  // answer is d.
  tree->ClearFilters();
  XmlTreeNode last = from;
  for (XmlTreeNode child = tree->GetLastChild(last); child; child = tree->GetLastChild(last))
    last = child;
  test->Apply(tree);
  return tree->GetNextInDocument(last);
}

}  // namespace

// One move along the axis with the test's filters in force, so the view passes over nodes that
// fail. The caller still has to check the answer for text runs. When first is set, from is where
// the walk starts and not a node already given.
XmlTreeNode XPathAxisStep::Move(XPathEvalFrame* context, XmlTreeView* tree, XmlTreeNode from,
                                bool first) {
  const XPathNodeItem& origin = context->Item(OriginSlot());
  const XmlTreeNode top = origin.Node();
  switch (axis_) {
    case XPATH_AXIS_CHILD:
      if (first) return reverse_ ? tree->GetLastChild(from) : tree->GetFirstChild(from);
      return reverse_ ? tree->GetPreviousSibling(from) : tree->GetNextSibling(from);
    case XPATH_AXIS_DESCENDANT:
    case XPATH_AXIS_DESCENDANT_OR_SELF: {
      // The descendant step above covers the subtree of the node it took as origin, so this walk
      // jumps past it instead of going in.
      if (!first && skip_subtrees_ && context->Integer(SkipSlot())) {
        const XmlTreeNode after = NextAfterSubtree(&test_, tree, from);
        // The jump can land outside the origin's subtree, which ends the walk for this origin.
        return after && tree->IsAncestorOrSelf(top, after) && after != top ? after : 0;
      }
      return tree->GetNextDescendant(from, top);
    }
    case XPATH_AXIS_FOLLOWING:
      // The children of an element come after its attributes and namespace nodes in document
      // order, so from those the walk goes on into the element. From other nodes the whole subtree
      // is left out.
      if (first)
        return IsAttributeOrNamespace(origin) ? tree->GetNextInDocument(from)
                                              : NextAfterSubtree(&test_, tree, from);
      return tree->GetNextInDocument(from);
    case XPATH_AXIS_FOLLOWING_SIBLING:
      return tree->GetNextSibling(from);
    case XPATH_AXIS_PRECEDING:
      return tree->GetPreceding(from, top);
    case XPATH_AXIS_PRECEDING_SIBLING:
      return tree->GetPreviousSibling(from);
    case XPATH_AXIS_ANCESTOR:
    case XPATH_AXIS_ANCESTOR_OR_SELF:
      return tree->GetAncestor(from);
    default:
      return 0;
  }
}

// Backwards in document order, passing over the origin's ancestors as they
// come (each is the parent of the one before), so no node is asked whether
// it is an ancestor: deep trees cost no more than wide ones.
XmlTreeNode XPathAxisStep::MovePreceding(XPathEvalFrame* context, XmlTreeView* tree,
                                         XmlTreeNode from, bool first) {
  // The slot keeps the next ancestor to pass over between pulls. In root(a(b), c(d)) from d it
  // starts as c; c is passed over and the slot becomes root, then b and a are given, and root is
  // passed over at the end.
  XPathNodeItem& ancestor = context->Item(AncestorSlot());
  // Filters could hide an ancestor, and the slot would then no longer move up with the walk. So
  // the walk runs unfiltered and each node is tested by itself.
  tree->ClearFilters();
  if (first) ancestor.SetNode(tree, tree->GetParent(from));
  for (XmlTreeNode node = tree->GetPreviousInDocument(from); node;
       node = tree->GetPreviousInDocument(node)) {
    if (node == ancestor.Node()) {
      ancestor.SetNode(tree, tree->GetParent(node));
      continue;
    }
    const int32_t type = tree->GetNodeType(node);
    if (type == XML_TREE_DOCTYPE) continue;
    if (XPathIsTextType(type)) {
      const XmlTreeNode previous = tree->GetPreviousSibling(node);
      // Walking backwards meets the last member of a text run first. Passing over members with
      // text before them leaves the first one, the same node that the forward walks give.
      if (previous && XPathIsTextType(tree->GetNodeType(previous))) continue;
    }
    if (test_.TestNode(tree, node)) return node;
  }
  return 0;
}

// Finds the next node for the origin in the slot, or returns null when the origin has no more. It
// sets the state no further than Yield does; Next decides what follows a null.
XPathNodeItem* XPathAxisStep::NextFromOrigin(XPathEvalFrame* context) {
  XPathNodeItem& origin = context->Item(OriginSlot());
  XPathNodeItem& current = context->Item(current_);
  XmlTreeView* tree = origin.Tree();
  // An empty slot means nothing was given for this origin yet. For the or-self axes it may already
  // hold the origin itself, and the walk then goes on from there.
  const bool has_current = current.Tree() != nullptr;
  const uint32_t index = context->Integer(state_) - WALKING;

  // Next has already given the origin if it passed, and this axis has nothing else.
  if (axis_ == XPATH_AXIS_SELF) return nullptr;
  if (axis_ == XPATH_AXIS_ATTRIBUTE || axis_ == XPATH_AXIS_NAMESPACE) {
    if (origin.Kind() != XPATH_NODE_ELEMENT) return nullptr;
    const uint32_t count = context->Integer(CountSlot());
    if (index >= count) return nullptr;
    // With three entries, reversed, the indexes 0, 1 and 2 read entries 2, 1 and 0.
    const int32_t at = static_cast<int32_t>(reverse_ ? count - 1 - index : index);
    if (axis_ == XPATH_AXIS_ATTRIBUTE) {
      // The view has one list: ask for it again, others may have used it.
      XmlTreeAttributeList* list = tree->GetAttributes(origin.Node(), false, true);
      XmlPrefixedName name;
      const uni_char* value = nullptr;
      TextBuffer& scratch = context->state->Scratch();
      RaiseIfError(list->Get(at, &name, &value, nullptr, nullptr, &scratch));
      current.SetAttribute(tree, origin.Node(), name);
    } else {
      XmlTreeNamespaceList* list = nullptr;
      RaiseIfError(tree->GetNamespaces(&list, origin.Node()));
      const uni_char* uri = nullptr;
      const uni_char* prefix = nullptr;
      list->Get(at, &uri, &prefix);
      current.SetNamespace(tree, origin.Node(), prefix, uri);
    }
    return Yield(context);
  }

  XmlTreeNode from = has_current ? current.Node() : origin.Node();
  bool first = !has_current;
  if (IsAttributeOrNamespace(origin)) {
    // From an attribute or namespace node only its element is reached,
    // and through it the element's ancestors, followers and preceders.
    switch (axis_) {
      case XPATH_AXIS_PARENT:
      case XPATH_AXIS_ANCESTOR:
      case XPATH_AXIS_ANCESTOR_OR_SELF:
        // The element comes first, as the parent of the attribute or namespace node. The slot can
        // hold such a node here when ancestor-or-self has just given the origin itself.
        if (!has_current || IsAttributeOrNamespace(current)) {
          current.SetNode(tree, origin.Node());
          if (TestNode(&current)) return Yield(context);
          if (axis_ == XPATH_AXIS_PARENT) return nullptr;
          // The element failed the test, but its ancestors may still pass, so the walk goes on
          // from it.
          from = origin.Node();
          first = false;
        } else if (axis_ == XPATH_AXIS_PARENT) {
          return nullptr;
        }
        break;
      case XPATH_AXIS_FOLLOWING:
      case XPATH_AXIS_PRECEDING:
        if (first) from = origin.Node();
        break;
      // Attributes and namespace nodes have no children, descendants or siblings.
      default:
        return nullptr;
    }
  }

  if (axis_ == XPATH_AXIS_PARENT) {
    // An origin has one parent, so a filled slot means it was given already.
    if (has_current) return nullptr;
    // The real parent is wanted, to be tested below, not an answer narrowed by filters still set
    // on the view.
    tree->ClearFilters();
    const XmlTreeNode parent = tree->GetParent(from);
    if (!parent) return nullptr;
    current.SetNode(tree, parent);
    if (!TestNode(&current)) {
      current.Clear();
      return nullptr;
    }
    return Yield(context);
  }

  if (axis_ == XPATH_AXIS_PRECEDING) {
    const XmlTreeNode found = MovePreceding(context, tree, from, first);
    if (!found) return nullptr;
    current.SetNode(tree, found);
    return Yield(context);
  }
  // Steps that skip subtrees stay out of this, because the jump is made in Move. No check for text
  // runs is needed, as the nodes found are elements.
  if (IsDescendantAxis(axis_) && !skip_subtrees_ && test_.IsElementNameOnly()) {
    // By name alone: the view walks without its filters being set and
    // cleared for every node given.
    XmlTreeNode next = 0;
    const Status status =
        tree->GetNextNamedDescendant(&next, test_.NameWalk(tree), from, origin.Node());
    // Other errors are not raised: control falls through to the filtered walk below, which finds
    // the same nodes.
    if (status == STATUS_NO_MEMORY) RaiseNoMemory();
    if (status.IsOk()) {
      if (!next) return nullptr;
      current.SetElement(tree, next);
      return Yield(context);
    }
  }
  test_.Apply(tree);
  XmlTreeNode candidate = Move(context, tree, from, first);
  // Only text runs and doctypes are passed over; a kind test that lets
  // neither through needs no look at the candidates.
  const bool kind_test = (test_.flags & XPathStepTest::KIND) != 0;
  const bool may_continue_run = !kind_test || test_.kind_code == XML_TREE_TEXT ||
                                test_.kind_code == XML_TREE_CDATA ||
                                test_.kind_code == XML_TREE_DOCTYPE;
  // IsRunContinuation puts the filters back, so the next Move is filtered like the first one.
  while (may_continue_run && candidate && IsRunContinuation(tree, candidate))
    candidate = Move(context, tree, candidate, false);
  tree->ClearFilters();
  if (!candidate) return nullptr;
  current.SetNode(tree, candidate);
  return Yield(context);
}

// Gives the nodes of one origin after another. An origin is taken from the input when the state
// asks for one, and NextFromOrigin is then called on each pull until it returns null.
XPathNodeItem* XPathAxisStep::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  for (;;) {
    uint32_t& state = context->Integer(state_);
    if (state == ORIGIN_OVER) return nullptr;
    if (state == WANTS_ORIGIN) {
      XPathNodeItem* input = input_->Next(context);
      if (!input) return nullptr;
      XPathNodeItem& origin = context->Item(OriginSlot());
      {
        // Copying may raise, and the input's reference must be given back on that way out too.
        auto release = OnRaise([&] { input->Release(context); });
        // The origin is a copy, so the input's item can be released before the walk begins.
        origin.CopyFrom(*input);
      }
      input->Release(context);
      context->state->SpendStep();
      context->Item(current_).Clear();
      context->Position(position_).Clear();
      if (IsDescendantAxis(axis_)) {
        XPathAxisStep* lower = LowerStep();
        // The lower step's node is now an origin here, so its subtree is covered by this step.
        if (lower && lower->skip_subtrees_) context->Integer(lower->SkipSlot()) = 1;
      }
      uint32_t count = 0;
      if (origin.Kind() == XPATH_NODE_ELEMENT && axis_ == XPATH_AXIS_ATTRIBUTE) {
        count = static_cast<uint32_t>(
            origin.Tree()->GetAttributes(origin.Node(), false, true)->Count());
      } else if (origin.Kind() == XPATH_NODE_ELEMENT && axis_ == XPATH_AXIS_NAMESPACE) {
        XmlTreeNamespaceList* list = nullptr;
        RaiseIfError(origin.Tree()->GetNamespaces(&list, origin.Node()));
        count = list ? static_cast<uint32_t>(list->Count()) : 0;
      }
      // Counted once for each origin; it bounds the index on later pulls, when the list itself is
      // asked for again.
      context->Integer(CountSlot()) = count;
      state = WALKING;
      const bool or_self = axis_ == XPATH_AXIS_SELF || axis_ == XPATH_AXIS_ANCESTOR_OR_SELF ||
                           axis_ == XPATH_AXIS_DESCENDANT_OR_SELF;
      // The origin comes before the rest of its axis: document order for descendant-or-self,
      // reverse order for ancestor-or-self. If it fails the test the slot stays empty and the walk
      // starts from the origin.
      if (or_self && TestNode(&origin)) {
        context->Item(current_).CopyFrom(origin);
        return Yield(context);
      }
    }
    if (XPathNodeItem* item = NextFromOrigin(context)) return item;
    // Without boundaries the loop goes straight on to the next origin. With them the caller sees a
    // null for each origin and must Reset with skip_origin before the next, which lets positions
    // be counted per origin.
    context->Integer(state_) = boundaries_ ? ORIGIN_OVER : WANTS_ORIGIN;
    if (boundaries_) return nullptr;
  }
}

// True when the chain may give nodes out of document order or more than once; order_only narrows
// that to order, with no repeats. The answer is remembered, so code that changes the axis, the
// input or the direction has to clear spoils_known_.
bool XPathAxisStep::ChainSpoilsOrder(bool* order_only) const noexcept {
  if (!spoils_known_) {
    bool only = false;
    spoils_ = FindWhetherChainSpoilsOrder(&only);
    spoils_order_only_ = only;
    spoils_known_ = true;
  }
  *order_only = spoils_order_only_;
  return spoils_;
}

bool XPathAxisStep::FindWhetherChainSpoilsOrder(bool* order_only) const noexcept {
  *order_only = false;
  XPathAxisStep* lower = LowerStep();
  if (!lower) return false;
  // A disorder that arose below is not mended by a step on top of it.
  if (lower->ChainSpoilsOrder(order_only)) return true;
  // These axes stay with the origin or its own attributes and namespace nodes, so they add no
  // disorder. This comes after the check below, whose answer still counts.
  if (axis_ == XPATH_AXIS_ATTRIBUTE || axis_ == XPATH_AXIS_NAMESPACE || axis_ == XPATH_AXIS_SELF)
    return false;
  // Each lower step is compared with this one, not just the nearest, because origins that nest or
  // share a parent keep doing so through the steps between.
  for (XPathAxisStep* step = lower; step; step = step->LowerStep()) {
    switch (step->axis_) {
      case XPATH_AXIS_ANCESTOR:
      case XPATH_AXIS_ANCESTOR_OR_SELF:
        if (axis_ != XPATH_AXIS_PARENT) return true;
        break;
      case XPATH_AXIS_ATTRIBUTE:
      case XPATH_AXIS_NAMESPACE:
        // Two attributes of one element have the same following nodes, which would be given twice.
        if (axis_ == XPATH_AXIS_FOLLOWING) return true;
        break;
      case XPATH_AXIS_CHILD:
      case XPATH_AXIS_FOLLOWING_SIBLING:
        // Two sibling origins share the siblings after them: for b1, b2, c both origins reach c.
        if (axis_ == XPATH_AXIS_FOLLOWING || axis_ == XPATH_AXIS_FOLLOWING_SIBLING) return true;
        break;
      case XPATH_AXIS_PRECEDING_SIBLING:
        return true;
      case XPATH_AXIS_DESCENDANT:
      case XPATH_AXIS_DESCENDANT_OR_SELF:
        // A step that skips the subtrees of the nodes taken from it hands up origins that do not
        // nest.
        if (step->skip_subtrees_) break;
        [[fallthrough]];
      case XPATH_AXIS_FOLLOWING:
      case XPATH_AXIS_PRECEDING:
        // A node has one parent, so children of unique origins do not repeat, but nested origins
        // mix their order. For a(b(c), d) the origins a, b, c, d give b, d and then c, while
        // document order is b, c, d.
        if (axis_ != XPATH_AXIS_CHILD) return true;
        *order_only = true;
        return true;
      default:
        break;
    }
  }
  return false;
}

// Combines what the input promises, the order natural to the axis and the check of the chain. A
// promise that cannot be kept is dropped, and the bits that remain are what code above may rely
// on, such as KeepOriginsUnique.
uint32_t XPathAxisStep::GetFlags() const noexcept {
  if (flags_known_) return flags_;
  const uint32_t in = input_->GetFlags() & ~0x180u;
  uint32_t natural = XPATH_PRODUCES_DOC_ORDER;
  switch (axis_) {
    case XPATH_AXIS_CHILD:
    case XPATH_AXIS_ATTRIBUTE:
    case XPATH_AXIS_NAMESPACE:
      natural = reverse_ ? XPATH_PRODUCES_REVERSE : XPATH_PRODUCES_DOC_ORDER;
      break;
    case XPATH_AXIS_ANCESTOR:
    case XPATH_AXIS_ANCESTOR_OR_SELF:
    case XPATH_AXIS_PRECEDING:
    case XPATH_AXIS_PRECEDING_SIBLING:
      natural = XPATH_PRODUCES_REVERSE;
      break;
    case XPATH_AXIS_PARENT:
      // One parent for each origin, so the order is whatever the input had.
      natural = in & XPATH_PRODUCES_ORDER_BITS;
      break;
    default:
      break;
  }
  // From a single origin the nodes come in the axis's own order. From several, the input's
  // promises are carried over and checked against that order below.
  uint32_t flags = (in & XPATH_PRODUCES_SINGLE) ? natural | (in & ~XPATH_PRODUCES_ORDER_BITS) : in;
  // Two children of one element give the same parent twice.
  if (axis_ == XPATH_AXIS_PARENT && !(in & XPATH_PRODUCES_SINGLE)) flags &= ~XPATH_PRODUCES_UNIQUE;
  bool order_only = false;
  const bool spoils = ChainSpoilsOrder(&order_only);
  // Ancestors run in reverse; taken from several origins in document order they form neither one
  // order nor the other, and they may repeat, so both promises go.
  if (natural != (flags & XPATH_PRODUCES_ORDER_BITS) || (spoils && !order_only)) {
    flags &= ~(XPATH_PRODUCES_ORDER_BITS | XPATH_PRODUCES_UNIQUE);
  } else if (spoils) {
    flags &= ~XPATH_PRODUCES_ORDER_BITS;
  }
  // Apart from self, a step can give any number of nodes for one origin.
  if (axis_ != XPATH_AXIS_SELF) flags &= ~(XPATH_PRODUCES_SINGLE | XPATH_PRODUCES_SIZED);
  flags_ = flags;
  flags_known_ = true;
  return flags;
}

bool XPathAxisStep::Optimize(uint32_t mode) {
  // The input is rewritten first, so the checks here see its final shape. It gets mode 0, since
  // bit 1 of the mode concerns positions counted over this step alone.
  bool changed = input_->Optimize(0);
  auto* lower =
      input_->FamilyKind() == XPATH_CHAIN_AXIS_STEP ? static_cast<XPathAxisStep*>(input_) : nullptr;
  // child over descendant-or-self::node() is one descendant step, unless
  // positions are counted per parent (//a[1]).
  if (axis_ == XPATH_AXIS_CHILD && !(mode & 1) && lower &&
      lower->axis_ == XPATH_AXIS_DESCENDANT_OR_SELF && !lower->test_.flags && !lower->boundaries_ &&
      !lower->skip_subtrees_ && !borrowed_ && !lower->borrowed_) {
    // So //a, which stands for descendant-or-self::node()/child::a, becomes descendant::a and
    // needs one walk. The test of the child step stays on this step.
    axis_ = XPATH_AXIS_DESCENDANT;
    input_ = lower->input_;
    // Unhooked before the delete, which would otherwise take the chain below with it.
    lower->input_ = nullptr;
    delete lower;
    changed = true;
    // The input has changed, so the step below is looked up again for the next rewrite.
    lower = input_->FamilyKind() == XPATH_CHAIN_AXIS_STEP ? static_cast<XPathAxisStep*>(input_)
                                                          : nullptr;
  }
  // Two adjacent descendant steps: the lower one need not walk into what
  // the upper one covers, which also keeps the result free of duplicates.
  if (IsDescendantAxis(axis_) && !(mode & 1) && lower && IsDescendantAxis(lower->axis_) &&
      !lower->boundaries_ && !lower->skip_subtrees_) {
    // In a(a(b)) the outer a already reaches b, and going on into the inner a would give b a
    // second time.
    lower->skip_subtrees_ = true;
    changed = true;
  }
  // Flags read from a chain that stayed as it was still hold.
  if (changed) flags_known_ = spoils_known_ = false;
  return changed;
}

// Puts a duplicate filter under this step when its origins may repeat, since a repeated origin
// would be walked again for the same nodes. Returns 1 if the chain changed.
int32_t XPathAxisStep::KeepOriginsUnique(XPathCompileContext* context) {
  if (!input_ || (input_->GetFlags() & XPATH_PRODUCES_UNIQUE)) return 0;
  // A filter is there already, so a second call adds nothing.
  if (input_->FamilyKind() == XPATH_CHAIN_ORIGIN_FILTER) return 0;
  // A descendant step over one that skips what it covers hands the lower
  // step each origin it takes; a filter between them would drop repeats
  // without that hand-over, and the lower step would walk them again.
  if (IsDescendantAxis(axis_) && input_->FamilyKind() == XPATH_CHAIN_AXIS_STEP &&
      static_cast<XPathAxisStep*>(input_)->skip_subtrees_)
    return 0;
  Own<XPathNodeProducer> below(input_);
  input_ = nullptr;
  auto filter = MakeOwn<XPathDuplicateFilter>(context, std::move(below), borrowed_,
                                              XPathDuplicateFilter::BETWEEN_STEPS);
  if (!filter) {
    // The input stays with the step, which still owns or borrows it.
    input_ = below.release();
    RaiseNoMemory();
  }
  input_ = filter.release();
  // The filter took the input over on the terms the step had, owned or borrowed; the filter itself
  // belongs to the step.
  borrowed_ = false;
  flags_known_ = spoils_known_ = false;
  return 1;
}

// Undoes the first rewrite of Optimize: descendant::a becomes descendant-or-self::node()/child::a,
// so positions can be counted per parent. The axis is not checked here, so the caller must know
// that it is descendant.
void XPathAxisStep::SplitDescendant(XPathCompileContext* context) {
  Own<XPathNodeProducer> below(input_);
  input_ = nullptr;
  auto lower = MakeOwn<XPathAxisStep>(context, std::move(below), XPATH_AXIS_DESCENDANT_OR_SELF);
  if (!lower) {
    input_ = below.release();
    RaiseNoMemory();
  }
  input_ = lower.release();
  axis_ = XPATH_AXIS_CHILD;
  flags_known_ = spoils_known_ = false;
}

// Takes on walking backwards for axes whose nodes Move or NextFromOrigin can list from the end. 1
// tells the caller that the step did so, 0 that nothing changed.
int32_t XPathAxisStep::Merge(int32_t op, XPathStepTest*, const XmlNsName**) {
  if (op == XPATH_MERGE_REVERSE && (axis_ == XPATH_AXIS_CHILD || axis_ == XPATH_AXIS_ATTRIBUTE ||
                                    axis_ == XPATH_AXIS_NAMESPACE)) {
    reverse_ = true;
    flags_known_ = spoils_known_ = false;
    return 1;
  }
  return 0;
}

// The named attribute step.

XPathAttributeStep::XPathAttributeStep(XPathCompileContext* context, Own<XPathNodeProducer> input,
                                       const XmlNsName& name)
    : XPathAxisStep(context, std::move(input), XPATH_AXIS_ATTRIBUTE) {
  KeepName(&name_, name);
}

// An origin has at most one attribute of the name, so each pull starts with a new origin and there
// is no walk to resume.
XPathNodeItem* XPathAttributeStep::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  for (;;) {
    // Until a node is found no origin is under way: a predicate above that
    // abandons the origin then learns that the input has ended.
    context->Integer(state_) = WANTS_ORIGIN;
    XPathNodeItem* input = input_->Next(context);
    if (!input) return nullptr;
    context->state->SpendStep();
    // Each origin starts the positions a predicate above counts.
    context->Position(position_).Clear();
    XPathNodeItem& current = context->Item(current_);
    bool found = false;
    {
      // The input is released on both ways out: here when the lookup raises, below otherwise.
      auto release = OnRaise([&] { input->Release(context); });
      if (input->Kind() == XPATH_NODE_ELEMENT) {
        XmlTreeView* tree = input->Tree();
        XmlTreeAttributeList* list = tree->GetAttributes(input->Node(), false, true);
        XmlPrefixedName exact;
        if (XPathFindAttribute(list, name_, &exact, &context->state->Scratch()) >= 0) {
          found = true;
          current.SetAttribute(
              tree, input->Node(),
              NonEmpty(name_.Uri()) ? static_cast<const XmlNsName&>(exact) : name_);
        }
      }
    }
    input->Release(context);
    if (found) {
      // Marks an origin as under way, so that a Reset with skip_origin finds one to leave and
      // returns 1.
      context->Integer(state_) = WALKING;
      current.AddRef();
      return &current;
    }
  }
}

// Hands out a pointer to the step's own name, good for no longer than the step itself.
int32_t XPathAttributeStep::Merge(int32_t op, XPathStepTest* test, const XmlNsName** name) {
  if (op == XPATH_MERGE_ATTRIBUTE_NAME) {
    *name = &name_;
    return 1;
  }
  return XPathAxisStep::Merge(op, test, name);
}

// Node-test filters.

XPathNodeItem* XPathNodeTest::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  for (;;) {
    XPathNodeItem* item = input_->Next(context);
    if (!item) return nullptr;
    context->state->SpendStep();
    bool passes = false;
    {
      auto release = OnRaise([&] { item->Release(context); });
      passes = Test(context, item);
    }
    // The input's reference passes on to the caller; rejected items are released here instead.
    if (passes) return item;
    item->Release(context);
  }
}

// A filter belongs to the same step as the link it stands on, so searches it does not answer
// itself go on through it.
XPathNodeProducer* XPathNodeTest::FindInChain(int32_t kind, bool include_self) noexcept {
  if (include_self && (kind == XPATH_CHAIN_NODE_TEST || kind == XPATH_CHAIN_INPUT)) return this;
  if (kind == XPATH_CHAIN_INPUT) return input_;
  return input_->FindInChain(kind, true);
}

bool XPathTypeTest::Test(XPathEvalFrame*, XPathNodeItem* item) {
  // The kinds are a bit mask, so one test can let several kinds through.
  return (item->Kind() & kinds_) != 0;
}

namespace {

// Tree-view type codes by kind bit; -1 never merges.
int32_t TreeCodeOfKind(uint32_t kind) noexcept {
  switch (kind) {
    case XPATH_NODE_ROOT:
      return XML_TREE_ROOT;
    case XPATH_NODE_ELEMENT:
      return XML_TREE_ELEMENT;
    case XPATH_NODE_TEXT:
      return XML_TREE_TEXT;
    case XPATH_NODE_COMMENT:
      return XML_TREE_COMMENT;
    case XPATH_NODE_PI:
      return XML_TREE_PROCESSING_INSTRUCTION;
    case XPATH_NODE_DOCTYPE:
      return XML_TREE_DOCTYPE;
    default:
      return -1;
  }
}

// Returns 1 when the step's test covers the kind afterwards. A mask of two kinds, such as element
// and text, has no single tree code, so it returns 0 and is left to a filter link, as does a kind
// that conflicts with the one merged before.
int32_t MergeKind(XPathStepTest* test, uint32_t kind) noexcept {
  const int32_t code = TreeCodeOfKind(kind);
  if (code < 0) return 0;
  if (!(test->flags & XPathStepTest::KIND)) {
    test->flags |= XPathStepTest::KIND;
    test->kind_code = code;
    return 1;
  }
  return test->kind_code == code ? 1 : 0;
}

// A name test written into the step's own test: 1 when it took it whole.
int32_t MergeName(XPathStepTest* test, uint32_t principal, const XmlNsName& name) {
  if (principal != XPATH_NODE_ELEMENT) return 0;
  if (!MergeKind(test, XPATH_NODE_ELEMENT)) return 0;
  // The kind may have been merged even though the name is refused. That loses no wanted node,
  // because the name filter then put over the step asks for elements too.
  if (test->flags & XPathStepTest::NAME) return 0;
  // The view's wildcard is an empty local part.
  if (IsStar(name.Local())) {
    XmlNsName wildcard;
    wildcard.SetUriAndLocal(name.Uri(), u"");
    test->SetName(wildcard);
  } else {
    test->SetName(name);
  }
  return 1;
}

}  // namespace

int32_t XPathTypeTest::Merge(int32_t op, XPathStepTest* test, const XmlNsName**) {
  if (op == XPATH_MERGE_TEST) return MergeKind(test, kinds_);
  return 0;
}

XPathNameTest::XPathNameTest(Own<XPathNodeProducer> input, uint32_t principal,
                             const XmlNsName& name)
    : XPathNodeTest(std::move(input)), principal_(principal) {
  KeepName(&name_, name);
}

bool XPathNameMatches(XmlTreeView* tree, const XmlNsName& test, const XmlNsName& name) noexcept {
  const uni_char* local = test.Local();
  const uni_char* uri = NonEmpty(test.Uri());
  // With a uri, a star takes each name in that namespace. A star without one matches nothing here;
  // XPathBuildStep turns it into a kind test instead.
  if (!NonEmpty(local) || UniStrEquals(local, u"*"))
    return uri && NonEmpty(name.Uri()) && UniStrEquals(uri, name.Uri());
  const bool xml = tree->IsXml();
  // Local names are compared without regard to case in HTML trees, so DIV finds div there but not
  // in an XML tree.
  if (!SameText(local, name.Local(), xml)) return false;
  if (!uri) {
    // In an HTML document an unprefixed test names HTML elements.
    return !NonEmpty(name.Uri()) || (!xml && UniStrEquals(name.Uri(), XML_XHTML_NAMESPACE));
  }
  return NonEmpty(name.Uri()) && UniStrEquals(uri, name.Uri());
}

bool XPathNameTest::Test(XPathEvalFrame*, XPathNodeItem* item) {
  // A name test takes the principal kind of its axis alone: on the attribute axis, "a" means an
  // attribute.
  if (item->Kind() != principal_) return false;
  XmlNsName name;
  item->GetExpandedName(&name);
  return XPathNameMatches(item->Tree(), name_, name);
}

int32_t XPathNameTest::Merge(int32_t op, XPathStepTest* test, const XmlNsName**) {
  return op == XPATH_MERGE_TEST ? MergeName(test, principal_, name_) : 0;
}

XPathPITargetTest::XPathPITargetTest(Own<XPathNodeProducer> input, const uni_char* target)
    : XPathNodeTest(std::move(input)), target_(XPathStrDup(target, -1)) {}

// The target is this test's own copy, made in the constructor.
XPathPITargetTest::~XPathPITargetTest() { CoreFree(target_); }

bool XPathPITargetTest::Test(XPathEvalFrame*, XPathNodeItem* item) {
  if (item->Kind() != XPATH_NODE_PI) return false;
  const uni_char* target = item->Tree()->GetPiTarget(item->Node());
  // The comparison is exact, and a node without a target fails.
  return target && UniStrEquals(target, target_);
}

// Chain facts.

namespace {

// What a node test lets through: kind bits (0: any), a PI target, a name.
struct TestFacts {
  uint32_t kinds = 0;
  // Both pointers borrow from the chain and hold while its nodes stand.
  const uni_char* target = nullptr;
  const XmlNsName* name = nullptr;
};

// The tests that decide a chain's nodes: its node-test filters above the
// top step, and what is merged into that step.
int32_t CollectTests(XPathNodeProducer* top, TestFacts* out, int32_t capacity) noexcept {
  int32_t count = 0;
  // Goes from the top down to the first axis step and stops there, because what lies below selects
  // origins. Stopping early at the capacity loses facts, and a missing fact can prove no
  // difference.
  for (XPathNodeProducer* link = top; link && count < capacity; link = link->Input()) {
    const XPathChainKind kind = link->FamilyKind();
    if (kind == XPATH_CHAIN_NODE_TEST) {
      auto* test = static_cast<XPathNodeTest*>(link);
      TestFacts& facts = out[count++];
      facts.kinds = test->PrincipalKind();
      if (auto* pi = dynamic_cast<XPathPITargetTest*>(test)) facts.target = pi->Target();
      if (auto* named = dynamic_cast<XPathNameTest*>(test)) facts.name = &named->Name();
    } else if (kind == XPATH_CHAIN_AXIS_STEP) {
      auto* step = static_cast<XPathAxisStep*>(link);
      TestFacts& facts = out[count++];
      if (step->Axis() == XPATH_AXIS_ATTRIBUTE) {
        facts.kinds = XPATH_NODE_ATTRIBUTE;
        if (auto* named = dynamic_cast<XPathAttributeStep*>(step)) facts.name = &named->Name();
      } else if (step->Axis() == XPATH_AXIS_NAMESPACE) {
        facts.kinds = XPATH_NODE_NAMESPACE;
      } else if (step->Test().flags & XPathStepTest::KIND) {
        facts.kinds = XPathKindOfTreeNode(step->Test().kind_code);
      }
      if (step->Test().flags & XPathStepTest::NAME) facts.name = &step->Test().name;
      return count;
    } else if (kind != XPATH_CHAIN_PREDICATE) {
      // Predicates are passed over, since they just remove nodes and leave the facts true. Other
      // links end the search.
      return count;
    }
  }
  return count;
}

// A missing fact proves nothing: kinds of 0, a null target or name, and an empty or "*" local part
// all count as possible agreement.
bool TestsDiffer(const TestFacts& a, const TestFacts& b) noexcept {
  if (a.kinds && b.kinds && a.kinds != b.kinds) return true;
  if (a.target && b.target && !UniStrEquals(a.target, b.target)) return true;
  if (a.name && b.name) {
    // Names under different uris are not called different, since in an HTML tree a test without a
    // uri can also match a name in the XHTML namespace.
    const bool same_uri = SameText(NonEmpty(a.name->Uri()), NonEmpty(b.name->Uri()), true);
    const uni_char* la = a.name->Local() ? a.name->Local() : u"";
    const uni_char* lb = b.name->Local() ? b.name->Local() : u"";
    if (same_uri && *la && *lb && !UniStrEquals(la, u"*") && !UniStrEquals(lb, u"*") &&
        !UniStrEquals(la, lb))
      return true;
  }
  return false;
}

}  // namespace

// A chain's nodes pass all of its tests, so one contradicting pair is enough to tell the chains
// apart. child::a against child::b gives 1; child::a against child::* gives 0, which means no more
// than "not proven".
int32_t XPathTestChainsDiffer(XPathNodeProducer* a, XPathNodeProducer* b) noexcept {
  TestFacts first[8];
  TestFacts second[8];
  const int32_t na = CollectTests(a, first, 8);
  const int32_t nb = CollectTests(b, second, 8);
  for (int32_t i = 0; i < na; ++i)
    for (int32_t j = 0; j < nb; ++j)
      if (TestsDiffer(first[i], second[j])) return 1;
  return 0;
}

int32_t XPathStepsDisjoint(XPathNodeProducer*, XPathNodeProducer*) noexcept { return 0; }

Own<XPathNodeProducer> XPathBuildStep(XPathCompileContext* context, Own<XPathNodeProducer> input,
                                      XPathAxis axis, uint32_t kinds, const XmlNsName* name,
                                      const uni_char* pi_target) {
  const uint32_t principal = axis == XPATH_AXIS_ATTRIBUTE   ? XPATH_NODE_ATTRIBUTE
                             : axis == XPATH_AXIS_NAMESPACE ? XPATH_NODE_NAMESPACE
                                                            : XPATH_NODE_ELEMENT;
  const bool wildcard = name && (!NonEmpty(name->Local()) || IsStar(name->Local()));
  // A fixed attribute name gets a step that looks it up in the element's list, instead of giving
  // each attribute to a filter.
  if (axis == XPATH_AXIS_ATTRIBUTE && name && !wildcard) {
    Own<XPathNodeProducer> step = MakeOwn<XPathAttributeStep>(context, std::move(input), *name);
    if (!step) RaiseNoMemory();
    return step;
  }
  auto step = MakeOwn<XPathAxisStep>(context, std::move(input), axis);
  if (!step) RaiseNoMemory();
  // Kinds of 0 mean any node, so the bare step is the whole answer.
  if (!name && !pi_target && !kinds) return step;
  XPathAxisStep* raw = step.get();
  // The view's filter walks tree nodes: attributes and namespace nodes are
  // tested by the filter over the step.
  const bool tree_axis = axis != XPATH_AXIS_ATTRIBUTE && axis != XPATH_AXIS_NAMESPACE;
  // Most tests merge into the step's own, as the filter made for them
  // would, so a merged test costs no node. A PI target test never merges
  // whole.
  if (tree_axis && (name || !pi_target)) {
    int32_t merged = 0;
    if (name && wildcard && !NonEmpty(name->Uri())) {
      merged = MergeKind(&raw->Test(), principal);
    } else if (name) {
      merged = MergeName(&raw->Test(), principal, *name);
    } else {
      merged = MergeKind(&raw->Test(), kinds);
    }
    if (merged == 1) return step;
  }
  // A PI target test also merges its kind.
  if (tree_axis && pi_target) MergeKind(&raw->Test(), XPATH_NODE_PI);
  auto filter = Own<XPathNodeTest>();
  // For example attribute::* becomes a kind filter for attributes, while attribute::p:* becomes a
  // name filter that compares the uri.
  if (name && wildcard && !NonEmpty(name->Uri())) {
    filter = MakeOwn<XPathTypeTest>(std::move(step), principal);
  } else if (name) {
    filter = MakeOwn<XPathNameTest>(std::move(step), principal, *name);
  } else if (pi_target) {
    filter = MakeOwn<XPathPITargetTest>(std::move(step), pi_target);
  } else {
    filter = MakeOwn<XPathTypeTest>(std::move(step), kinds);
  }
  if (!filter) RaiseNoMemory();
  return filter;
}

// Grades a path by the steps that have to search. @c alone gives 0, a/b/@c counts two child steps
// and is short, and a descendant, following or preceding step or a predicate makes the path costly
// at once.
uint32_t XPathPathCost(XPathNodeProducer* top) noexcept {
  uint32_t counted = 0;
  for (XPathNodeProducer* link = top; link; link = link->Input()) {
    switch (link->FamilyKind()) {
      case XPATH_CHAIN_START:
      case XPATH_CHAIN_NODE_TEST:
      case XPATH_CHAIN_ORIGIN_FILTER:
        break;
      case XPATH_CHAIN_AXIS_STEP:
        switch (static_cast<XPathAxisStep*>(link)->Axis()) {
          case XPATH_AXIS_CHILD:
          case XPATH_AXIS_ANCESTOR:
          case XPATH_AXIS_ANCESTOR_OR_SELF:
          case XPATH_AXIS_FOLLOWING_SIBLING:
          case XPATH_AXIS_PRECEDING_SIBLING:
          case XPATH_AXIS_NAMESPACE:
            ++counted;
            break;
          case XPATH_AXIS_ATTRIBUTE:
          case XPATH_AXIS_PARENT:
          case XPATH_AXIS_SELF:
            break;
          default:
            return XPATH_EXPR_COSTLY_PATH;
        }
        break;
      default:
        return XPATH_EXPR_COSTLY_PATH;
    }
  }
  // Five counted steps are still short; the sixth makes the path costly.
  if (counted > 5) return XPATH_EXPR_COSTLY_PATH;
  return counted ? XPATH_EXPR_SHORT_PATH : 0;
}
