/*
 * Identifies an XPath node by tree, node and kind, plus a name for attributes and namespace nodes,
 * and answers names, string values, equality and document order by asking the tree view. An item
 * is filled by one of the setters, which clear it first, and is then shared by reference count.
 * Where its memory goes at the last release depends on two flag bits: fixed slots stay, heap items
 * delete themselves and the others return to the pool of the evaluation state. Reading methods
 * raise the tree's failures, so callers that cannot let a raise through need the trapped form.
 */
#include "core/xslt/xpath/xpath_node_item.h"

#include <cmath>
#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/url_handle.h"
#include "core/xslt/xpath/xpath_eval_state.h"

// CDATA counts as text, and a type without a case of its own counts as an element.
uint32_t XPathKindOfTreeNode(int32_t tree_type) noexcept {
  switch (tree_type) {
    case XML_TREE_ROOT:
      return XPATH_NODE_ROOT;
    case XML_TREE_TEXT:
    case XML_TREE_CDATA:
      return XPATH_NODE_TEXT;
    case XML_TREE_COMMENT:
      return XPATH_NODE_COMMENT;
    case XML_TREE_PROCESSING_INSTRUCTION:
      return XPATH_NODE_PI;
    case XML_TREE_DOCTYPE:
      return XPATH_NODE_DOCTYPE;
    default:
      return XPATH_NODE_ELEMENT;
  }
}

// Attributes and namespace nodes have no tree type of their own, so they fall to the root type
// along with the root itself.
int32_t XPathKindToTreeType(uint32_t kind) noexcept {
  switch (kind) {
    case XPATH_NODE_ELEMENT:
      return XML_TREE_ELEMENT;
    case XPATH_NODE_TEXT:
      return XML_TREE_TEXT;
    case XPATH_NODE_PI:
      return XML_TREE_PROCESSING_INSTRUCTION;
    case XPATH_NODE_COMMENT:
      return XML_TREE_COMMENT;
    case XPATH_NODE_DOCTYPE:
      return XML_TREE_DOCTYPE;
    default:
      return XML_TREE_ROOT;
  }
}

// The index is the bit position of the kind: XPATH_NODE_PI is 32, or 1 << 5, so 5 gives the
// processing instruction type. Positions 3 and 4, attribute and namespace, fall to the root type.
int32_t XPathKindIndexToTreeType(int32_t index) noexcept {
  switch (index) {
    case 1:
      return XML_TREE_ELEMENT;
    case 2:
      return XML_TREE_TEXT;
    case 5:
      return XML_TREE_PROCESSING_INSTRUCTION;
    case 6:
      return XML_TREE_COMMENT;
    case 7:
      return XML_TREE_DOCTYPE;
    default:
      return XML_TREE_ROOT;
  }
}

uint32_t XPathStrHash(const uni_char* text) noexcept {
  if (!text || !*text) return 0;
  const size_t length = UniStrLen(text);
  uint32_t hash = static_cast<uint32_t>(length);
  // For "ab" the hash starts at 2, becomes 3 * 2 + 98 = 104 and then 3 * 104 + 97 = 409. Overflow
  // wraps, as the type is unsigned.
  for (size_t i = length; i-- > 0;) hash = 3 * hash + text[i];
  return hash;
}

double XPathRound(double x) noexcept {
  // Both zeros round to themselves.
  if (x == 0) return x;
  // Without this case floor would give positive zero, for instance floor(-0.2 + 0.5), and lose the
  // sign. Below the range, -2.5 gives floor(-2.0) = -2; NaN fails both tests and passes through
  // floor.
  if (x >= -0.5 && x < 0) return -0.0;
  return std::floor(x + 0.5);
}

// Null text gives an empty string, not null. The caller owns the result and frees it with
// CoreFree.
uni_char* XPathStrDup(const uni_char* text, int32_t length) {
  size_t n = 0;
  if (text) {
    n = UniStrLen(text);
    if (length >= 0 && static_cast<size_t>(length) < n) n = static_cast<size_t>(length);
  }
  auto* copy = static_cast<uni_char*>(CoreAlloc((n + 1) * sizeof(uni_char)));
  if (!copy) RaiseNoMemory();
  for (size_t i = 0; i < n; ++i) copy[i] = text[i];
  copy[n] = 0;
  return copy;
}

bool XPathIsTextType(int32_t tree_type) noexcept { return tree_type == XML_TREE_TEXT || tree_type == XML_TREE_CDATA; }

XmlTreeNode XPathFirstOfTextRun(XmlTreeView* tree, XmlTreeNode node) noexcept {
  // Moves back while the previous sibling is text or CDATA, so each member of a run leads to the
  // same node and the run counts once.
  for (XmlTreeNode previous = tree->GetPreviousSibling(node);
       previous && XPathIsTextType(tree->GetNodeType(previous)); previous = tree->GetPreviousSibling(previous))
    node = previous;
  return node;
}

int32_t XPathFindAttribute(XmlTreeAttributeList* list, const XmlNsName& name, XmlPrefixedName* exact,
                           TextBuffer* scratch) {
  // An empty URI and a null one both mean no namespace; each side is brought to null before the
  // comparison.
  const uni_char* uri = name.Uri() && *name.Uri() ? name.Uri() : nullptr;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const uni_char* value = nullptr;
    // Every step overwrites *exact, so after -1 it holds the last attribute looked at, not a
    // match.
    RaiseIfError(list->Get(i, exact, &value, nullptr, nullptr, scratch));
    const uni_char* found_uri = exact->Uri() && *exact->Uri() ? exact->Uri() : nullptr;
    const bool same_uri = uri ? found_uri && UniStrEquals(uri, found_uri) : !found_uri;
    if (same_uri && exact->Local() && name.Local() && UniStrEquals(exact->Local(), name.Local())) return i;
  }
  return -1;
}

void XPathNodeItem::Init(bool heap) noexcept {
  // Discards the old count and starts again at one reference. The fixed slot bit keeps Release
  // from freeing or pooling the item, even when the heap bit is set too.
  flags_ = 1 | FIXED_SLOT | (heap ? HEAP : 0);
  Clear();
}

void XPathNodeItem::InitForNode(XmlTreeView* tree, XmlTreeNode node, bool heap) noexcept {
  Init(heap);
  SetNode(tree, node);
}

void XPathNodeItem::SetNode(XmlTreeView* tree, XmlTreeNode node) noexcept {
  Clear();
  tree_ = tree;
  node_ = node;
  // For a null node the tree is not asked, and the kind stays the root kind that Clear set.
  if (node) kind_ = XPathKindOfTreeNode(tree->GetNodeType(node));
}

void XPathNodeItem::SetAttribute(XmlTreeView* tree, XmlTreeNode element, const XmlNsName& name) {
  // This may free the item's own name, so the name passed in must not be the one stored here.
  Clear();
  tree_ = tree;
  node_ = element;
  name_.SetShallow(name.Uri(), nullptr, name.Local());
  if (IsHeap() && name_.MakeOwning() != STATUS_OK) {
    // A raise leaves the item with the root kind and no name, because the kind is set only once
    // the name is in place; a later Clear then has nothing to free.
    name_.SetShallow(nullptr, nullptr, nullptr);
    RaiseNoMemory();
  }
  kind_ = XPATH_NODE_ATTRIBUTE;
}

void XPathNodeItem::SetNamespace(XmlTreeView* tree, XmlTreeNode element, const uni_char* prefix,
                                 const uni_char* uri) {
  Clear();
  tree_ = tree;
  node_ = element;
  // The view's namespace list lasts only until the next element's list.
  name_.SetShallow(uri, nullptr, prefix ? prefix : u"");
  if (name_.MakeOwning() != STATUS_OK) {
    name_.SetShallow(nullptr, nullptr, nullptr);
    RaiseNoMemory();
  }
  kind_ = XPATH_NODE_NAMESPACE;
}

void XPathNodeItem::CopyFrom(const XPathNodeItem& other) {
  if (&other == this) return;
  if (other.kind_ == XPATH_NODE_ATTRIBUTE) {
    SetAttribute(other.tree_, other.node_, other.name_);
    // A name the other item owns goes with it (a handle's heap item, freed
    // while the copy is still in a list): the copy needs its own.
    if (other.name_.Owns() && !name_.Owns() && name_.MakeOwning() != STATUS_OK) {
      name_.SetShallow(nullptr, nullptr, nullptr);
      RaiseNoMemory();
    }
  } else if (other.kind_ == XPATH_NODE_NAMESPACE) {
    SetNamespace(other.tree_, other.node_, other.name_.Local(), other.name_.Uri());
  } else {
    // The kind is known: no need to ask the tree again.
    name_.Free();
    tree_ = other.tree_;
    node_ = other.node_;
    kind_ = other.kind_;
  }
}

void XPathNodeItem::Release(XPathEvalFrame* frame) noexcept {
  // Releasing an item without references does nothing, so the count cannot wrap into the flag
  // bits.
  if (Count() == 0) return;
  flags_ = (flags_ & ~COUNT_MASK) | (Count() - 1);
  if (Count() != 0 || IsFixedSlot()) return;
  if (IsHeap()) {
    // A heap item frees itself with its last reference.
    delete this;
    return;
  }
  // Only a pooled item needs the frame, and only for its last reference; heap items and fixed
  // slots can be released with a null one.
  frame->state->Items().GiveBack(this);
}

XPathNodeItem* XPathNodeItem::Acquire(XPathEvalFrame* frame, bool heap) {
  XPathNodeItem* item = nullptr;
  // Without a frame or a state there is no pool to take from, so the item comes from the heap
  // whatever the caller asked for.
  if (heap || !frame || !frame->state) {
    item = new (std::nothrow) XPathNodeItem;
    if (!item) RaiseNoMemory();
    // The constructor marks an item as a fixed slot. Overwriting the flags drops that bit; with
    // it, the last Release would never delete the item.
    item->flags_ = 1 | HEAP;
    return item;
  }
  item = frame->state->Items().Take();
  item->flags_ = 1;
  return item;
}

XPathNodeItem* XPathNodeItem::AcquireForNode(XPathEvalFrame* frame, XmlTreeView* tree, XmlTreeNode node,
                                             bool heap) {
  XPathNodeItem* item = Acquire(frame, heap);
  item->SetNode(tree, node);
  return item;
}

XPathNodeItem* XPathNodeItem::MakeOnHeap(XmlTreeView* tree, XmlTreeNode node) {
  return AcquireForNode(nullptr, tree, node, true);
}

XPathNodeItem* XPathNodeItem::Share(XPathEvalFrame* frame, XPathNodeItem* item, bool heap) {
  // A fixed slot can be refilled by its owner, and a pooled item must not stand in for a heap one
  // or the reverse, so those cases need a copy.
  if (!item->IsFixedSlot() && item->IsHeap() == heap) {
    item->AddRef();
    return item;
  }
  XPathNodeItem* copy = Acquire(frame, heap);
  // If copying the name raises, the fresh item goes back to where it came from.
  auto guard = OnRaise([&] { copy->Release(frame); });
  copy->CopyFrom(*item);
  return copy;
}

// Text items compare by their node alone: two members of the same run are unequal unless both were
// first moved to the start of the run with XPathFirstOfTextRun.
bool XPathNodeItem::Equals(const XPathNodeItem& a, const XPathNodeItem& b) noexcept {
  if (&a == &b) return true;
  if (a.kind_ != b.kind_ || a.node_ != b.node_ || a.tree_ != b.tree_) return false;
  if (a.kind_ != XPATH_NODE_ATTRIBUTE && a.kind_ != XPATH_NODE_NAMESPACE) return true;
  const uni_char* ua = a.name_.Uri();
  const uni_char* ub = b.name_.Uri();
  const bool uris = (!ua || !*ua) ? (!ub || !*ub) : (ub && UniStrEquals(ua, ub));
  return uris && UniStrEquals(a.name_.Local() ? a.name_.Local() : u"", b.name_.Local() ? b.name_.Local() : u"");
}

namespace {

// The URL text of a tree, or empty when it cannot be read.
bool UrlText(XmlTreeView* tree, UniString* out) {
  // A failed read and an empty URL both answer false, which sends Precedes on to comparing
  // addresses.
  UrlHandle url;
  if (tree->GetDocumentUrl(&url) != STATUS_OK) return false;
  if (url.IsEmpty()) return false;
  return url.BuildUniName(URL_FORM_MASKED, true, out) == STATUS_OK;
}

}  // namespace

bool XPathNodeItem::Precedes(const XPathNodeItem& a, const XPathNodeItem& b) noexcept {
  // Equal items answer true, so this is not a strict order; a caller that needs one must test
  // Equals as well.
  if (Equals(a, b)) return true;
  if (a.tree_ != b.tree_) {
    UniString ta;
    UniString tb;
    if (UrlText(a.tree_, &ta) && UrlText(b.tree_, &tb)) {
      const int order = UniStrCompare(ta.CStr(), tb.CStr());
      if (order != 0) return order < 0;
    }
    // Trees with the same or no URL text are ordered by address: consistent while both live, but
    // not the same from run to run.
    return reinterpret_cast<uintptr_t>(a.tree_) < reinterpret_cast<uintptr_t>(b.tree_);
  }
  if (a.node_ != b.node_) return a.tree_->Precedes(a.node_, b.node_);
  // One element with its namespace nodes and attributes.
  auto rank = [](uint32_t kind) { return kind == XPATH_NODE_ATTRIBUTE ? 2 : kind == XPATH_NODE_NAMESPACE ? 1 : 0; };
  // The element ranks 0, its namespace nodes 1 and its attributes 2, so a namespace node comes
  // before every attribute of the same element.
  if (rank(a.kind_) != rank(b.kind_)) return rank(a.kind_) < rank(b.kind_);
  if (a.kind_ == XPATH_NODE_ATTRIBUTE) return a.AttributeIndex() < b.AttributeIndex();
  if (a.kind_ == XPATH_NODE_NAMESPACE) {
    // SetNamespace stores a missing prefix as the empty string, while the view is asked with null
    // for it.
    auto prefix = [](const XPathNodeItem& item) {
      const uni_char* p = item.name_.Local();
      return p && *p ? p : nullptr;
    };
    return a.tree_->IndexOfNamespace(a.node_, a.name_.Uri(), prefix(a)) <
           b.tree_->IndexOfNamespace(b.node_, b.name_.Uri(), prefix(b));
  }
  return true;
}

// Kinds are not compared: an element and an attribute with the same URI and local part are equal
// here, and so are two nodes without names, such as a text and a comment.
bool XPathNodeItem::NamesEqual(const XPathNodeItem& a, const XPathNodeItem& b) noexcept {
  XmlNsName na;
  XmlNsName nb;
  a.GetExpandedName(&na);
  b.GetExpandedName(&nb);
  const uni_char* ua = na.Uri();
  const uni_char* ub = nb.Uri();
  const bool uris = (!ua || !*ua) ? (!ub || !*ub) : (ub && UniStrEquals(ua, ub));
  return uris && UniStrEquals(na.Local() ? na.Local() : u"", nb.Local() ? nb.Local() : u"");
}

// Agrees with Equals: a null URI and an empty one both hash to 0. The tree is left out, so nodes
// of different trees may collide and Equals has to tell them apart.
uint32_t XPathNodeItem::Hash() const noexcept {
  uint32_t hash = static_cast<uint32_t>(node_ >> 2);
  if (kind_ == XPATH_NODE_ATTRIBUTE || kind_ == XPATH_NODE_NAMESPACE)
    hash ^= XPathStrHash(name_.Local()) ^ XPathStrHash(name_.Uri());
  return hash;
}

void XPathNodeItem::GetExpandedName(XmlNsName* out) const noexcept {
  // Kinds without a name, such as text, comment and root, leave with this empty one.
  out->SetUriAndLocal(nullptr, nullptr);
  switch (kind_) {
    case XPATH_NODE_ELEMENT: {
      XmlPrefixedName name;
      tree_->GetName(&name, node_);
      out->SetUriAndLocal(name.Uri(), name.Local());
      break;
    }
    case XPATH_NODE_ATTRIBUTE:
      out->SetUriAndLocal(name_.Uri(), name_.Local());
      break;
    case XPATH_NODE_NAMESPACE:
      out->SetUriAndLocal(nullptr, name_.Local());
      break;
    case XPATH_NODE_PI:
      out->SetUriAndLocal(nullptr, tree_->GetPiTarget(node_));
      break;
    default:
      break;
  }
}

void XPathNodeItem::AppendQualifiedName(TextBuffer* buffer) const {
  XmlPrefixedName element;
  const XmlPrefixedName* name = &name_;
  if (kind_ == XPATH_NODE_ELEMENT) {
    tree_->GetName(&element, node_);
    name = &element;
  } else if (kind_ != XPATH_NODE_ATTRIBUTE) {
    return;
  }
  if (name->Prefix() && *name->Prefix()) {
    buffer->AppendOrRaise(name->Prefix());
    buffer->AppendCharOrRaise(u':');
  }
  if (name->Local()) buffer->AppendOrRaise(name->Local());
}

int32_t XPathNodeItem::StringValueLength(TextBuffer* scratch) const {
  if (kind_ == XPATH_NODE_ROOT || kind_ == XPATH_NODE_ELEMENT) {
    int32_t length = 0;
    RaiseIfError(tree_->GetStringValueLength(&length, node_, scratch));
    return length;
  }
  // The other kinds have their value built in a temporary buffer just to be measured.
  TextBuffer text;
  AppendStringValue(&text, scratch);
  return text.Length();
}

void XPathNodeItem::AppendStringValue(TextBuffer* buffer, TextBuffer* shared) const {
  TextBuffer own;
  TextBuffer& scratch = shared ? *shared : own;
  const uni_char* text = nullptr;
  switch (kind_) {
    case XPATH_NODE_ROOT:
    case XPATH_NODE_ELEMENT:
      // Into an empty buffer the view writes the value itself: a whole
      // document's text is not built twice.
      if (buffer->Length() == 0) {
        RaiseIfError(tree_->GetStringValue(&text, node_, buffer));
        // The view may answer with text held elsewhere; whatever it left in the buffer is dropped
        // before that text is copied in.
        if (text != buffer->CStr()) {
          buffer->Clear();
          if (text) buffer->AppendOrRaise(text);
        }
        break;
      }
      // The buffer already holds text that must stay, so the view works in the scratch and the
      // value is appended.
      RaiseIfError(tree_->GetStringValue(&text, node_, &scratch));
      if (text) buffer->AppendOrRaise(text);
      break;
    case XPATH_NODE_TEXT:
      // Walks forward only, so the item must name the first node of its run for the value to be
      // complete. Text "ab" followed by CDATA "c" appends "abc".
      for (XmlTreeNode walk = node_; walk && XPathIsTextType(tree_->GetNodeType(walk));
           walk = tree_->GetNextSibling(walk)) {
        RaiseIfError(tree_->GetText(&text, walk, &scratch));
        if (text) buffer->AppendOrRaise(text);
      }
      break;
    case XPATH_NODE_ATTRIBUTE: {
      const int32_t found = tree_->FindAttribute(node_, name_, &text, nullptr, nullptr, &scratch);
      // The search answers a plain number: 0 is found, and running out of memory is the one
      // failure raised. With other answers nothing is appended.
      if (found == STATUS_NO_MEMORY.Value()) RaiseNoMemory();
      if (found == 0 && text) buffer->AppendOrRaise(text);
      break;
    }
    case XPATH_NODE_NAMESPACE:
      if (name_.Uri()) buffer->AppendOrRaise(name_.Uri());
      break;
    case XPATH_NODE_PI:
    case XPATH_NODE_COMMENT:
      RaiseIfError(tree_->GetText(&text, node_, &scratch));
      if (text) buffer->AppendOrRaise(text);
      break;
    default:
      break;
  }
  // Even an empty value gives the buffer storage.
  buffer->AppendOrRaise(u"", 0);
}

Status XPathNodeItem::AppendStringValueTrapped(TextBuffer* buffer) const noexcept {
  // A failure midway can leave the part already appended in the buffer.
  return RecoveryFrame::Run([&] { AppendStringValue(buffer); });
}

bool XPathNodeItem::StringValueEquals(const uni_char* text, TextBuffer* shared) const {
  if (!text) text = u"";
  // A doctype equals no text, not even the empty one.
  if (kind_ == XPATH_NODE_DOCTYPE) return false;
  if (kind_ == XPATH_NODE_NAMESPACE) return UniStrEquals(name_.Uri() ? name_.Uri() : u"", text);
  TextBuffer own;
  TextBuffer& scratch = shared ? *shared : own;
  if (kind_ != XPATH_NODE_TEXT) {
    const uni_char* value = nullptr;
    switch (kind_) {
      case XPATH_NODE_ROOT:
      case XPATH_NODE_ELEMENT:
        RaiseIfError(tree_->GetStringValue(&value, node_, &scratch));
        break;
      case XPATH_NODE_ATTRIBUTE: {
        const int32_t found = tree_->FindAttribute(node_, name_, &value, nullptr, nullptr, &scratch);
        if (found == STATUS_NO_MEMORY.Value()) RaiseNoMemory();
        // An attribute that is not found compares as the empty string.
        if (found != 0) value = nullptr;
        break;
      }
      default:
        RaiseIfError(tree_->GetText(&value, node_, &scratch));
        break;
    }
    return UniStrEquals(value ? value : u"", text);
  }
  const uni_char* rest = text;
  for (XmlTreeNode walk = node_; walk && XPathIsTextType(tree_->GetNodeType(walk));
       walk = tree_->GetNextSibling(walk)) {
    const uni_char* piece = nullptr;
    RaiseIfError(tree_->GetText(&piece, walk, &scratch));
    // Compares the run piece by piece without joining it. If text ends first, its terminator
    // differs from the piece's character and the loop returns before reading past it.
    for (; piece && *piece; ++piece, ++rest)
      if (*rest != *piece) return false;
  }
  // The run is used up, so text must be too: "ab" and "c" against "abcd" stop at d and answer
  // false.
  return *rest == 0;
}

bool XPathNodeItem::IsWhitespaceText() const noexcept {
  // Items of other kinds answer true, so the result says something about whitespace only for text
  // items.
  if (kind_ != XPATH_NODE_TEXT) return true;
  for (XmlTreeNode walk = node_; walk && XPathIsTextType(tree_->GetNodeType(walk));
       walk = tree_->GetNextSibling(walk))
    if (!tree_->IsWhitespaceText(walk) && !tree_->IsEmptyText(walk)) return false;
  return true;
}

int32_t XPathNodeItem::AttributeIndex() const noexcept {
  TextBuffer scratch;
  XmlPrefixedName exact;
  int32_t index = -1;
  // Out of memory leaves the attribute last; order stays defined.
  (void)RecoveryFrame::Run([&] { index = XPathFindAttribute(tree_->GetAttributes(node_, false, true), name_, &exact, &scratch); });
  return index;
}
