/*
 * Implements the document tree's node: allocation, attribute slots, namespace references, the
 * presentation array and teardown. Attribute calls find their slot through FindAttributeIndex, and
 * StoreAt writes it while keeping the name key and the class flag in step. Two pointers change
 * meaning with the node: attributes_ is a text record on a text node and a slot array otherwise,
 * and end_tag_ holds the SVG context on an SVG element. The reference to the node's namespace is
 * taken by InitDocumentNode, moved by SetNamespaceIndex and given back by CleanAttributes. A node
 * must go through Destroy before it is deleted, as DeleteSubtree does for a whole branch.
 */
#include "core/doctree/nodes/markup_node.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/script_environment_view.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/node_blocks.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// A kind no namespace has: a private search matches by group alone.
constexpr uint32_t PRIVATE_SEARCH_KIND = 18;
// Stands in for the type when a name is sought in any namespace, so that NAMESPACE_ANY is not
// resolved as if it were an index.
constexpr uint32_t NO_KIND = 0xFFFFFFFFu;

uint32_t TypeOfNamespace(int32_t index) noexcept {
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  return registry ? registry->GetType(index) : 0;
}

const XmlNsEntry* NamespaceEntry(int32_t index) noexcept {
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  return registry ? registry->GetEntry(index) : nullptr;
}

// The lengths count characters, hence the scaling for memcmp. A missing entry or null text equals
// nothing, not even another missing one, while two empty URIs are equal.
bool SameUri(const XmlNsEntry* entry, const uni_char* uri, int32_t uri_length) noexcept {
  if (!entry || !uri) return false;
  return entry->uri_length == uri_length &&
         (uri_length == 0 ||
          memcmp(entry->uri, uri, static_cast<size_t>(uri_length) * sizeof(uni_char)) == 0);
}

int32_t Measure(const uni_char* text) noexcept {
  int32_t length = 0;
  while (text[length]) ++length;
  return length;
}

bool NamesEqual(const uni_char* a, const uni_char* b, bool case_sensitive) noexcept {
  return case_sensitive ? UniStrCompare(a, b) == 0 : UniStrCompareNoCase(a, b) == 0;
}

}  // namespace

SvgElementContext::~SvgElementContext() = default;

void* MarkupNode::operator new(size_t bytes) {
  if (void* piece = NodeBlocks::Allocate(nullptr, bytes)) return piece;
  throw std::bad_alloc();
}

void* MarkupNode::operator new(size_t bytes, const std::nothrow_t&) noexcept {
  return NodeBlocks::Allocate(nullptr, bytes);
}

// Because this form is noexcept, a null result makes the new-expression yield null without running
// the constructor, and Create relies on that.
void* MarkupNode::operator new(size_t bytes, NodeBlocks* blocks) noexcept {
  return NodeBlocks::Allocate(blocks, bytes);
}

// Free takes the pointer alone, so a node is released the same way whichever operator new supplied
// it.
void MarkupNode::operator delete(void* node) noexcept { NodeBlocks::Free(node); }

void MarkupNode::operator delete(void* node, const std::nothrow_t&) noexcept {
  NodeBlocks::Free(node);
}

// The language pairs this form with the matching operator new and calls it if a constructor
// throws; an ordinary delete uses the first form.
void MarkupNode::operator delete(void* node, NodeBlocks*) noexcept { NodeBlocks::Free(node); }

MarkupNode* MarkupNode::Create() noexcept { return Create(nullptr); }

// Charges NODE_CHARGE to the memory budget. Neither Destroy nor operator delete gives it back;
// DeleteSubtree does so itself, and other code that deletes a node has to do the same.
MarkupNode* MarkupNode::Create(NodeBlocks* blocks) noexcept {
  MarkupNode* node = new (blocks) MarkupNode;
  if (!node) return nullptr;
  DocMemoryBudget::IncreaseUsed(NODE_CHARGE, false);
  // Must come before InitDocumentNode, which keeps this bit and clears the rest of the state word.
  node->state_word_ = STATE_NAME_KEY_BESIDE;
  node->InitDocumentNode();
  return node;
}

Status MarkupNode::CreateFragmentRoot(MarkupNode** out) noexcept {
  *out = Create();
  if (!*out) return STATUS_NO_MEMORY;
  (*out)->SetOrigin(NODE_ORIGIN_IMPLIED);
  (*out)->SetClosed(true);
  return STATUS_OK;
}

// Drops pointers without freeing what they point to, so a node that already holds attributes, a
// context or a presentation array has to be torn down with Destroy first.
void MarkupNode::InitDocumentNode() noexcept {
  // The links are cleared by taking them all apart.
  if (Parent()) Detach();
  ForgetChildren();
  layout_box_ = nullptr;
  end_tag_ = nullptr;
  type_word_ = 0;
  state_word_ &= STATE_NAME_KEY_BESIDE;
  SetNameKey(0);
  script_object_ = nullptr;
  attributes_ = nullptr;
  presentation_ = nullptr;
  // Clearing type_word_ has put the namespace index at 0, and this takes the matching reference
  // that CleanAttributes later returns.
  AddNamespaceReference(0, 1);
}

void MarkupNode::SetNamespaceIndex(int32_t index) noexcept {
  AddNamespaceReference(NamespaceIndex(), -1);
  AddNamespaceReference(index, 1);
  // The index occupies bits 9 to 16 of the word, so 3 is stored as 0x600. It must lie within 0 to
  // 255 to be read back unchanged.
  type_word_ = (type_word_ & ~(0xFFu << 9)) | ((static_cast<uint32_t>(index) & 0xFF) << 9);
}

// The cast is valid just for an SVG element, as end_tag_ serves other nodes differently; for those
// the answer is null whatever the field holds.
SvgElementContext* MarkupNode::GetSvgContext() const noexcept {
  return IsElement() && GetNamespaceType() == XML_NS_TYPE_SVG
             ? static_cast<SvgElementContext*>(end_tag_)
             : nullptr;
}

void MarkupNode::SetSvgContext(SvgElementContext* context) noexcept { end_tag_ = context; }

void MarkupNode::DeleteSvgContext() noexcept {
  // Found through the namespace type, so the context has to be deleted while the node still has
  // its SVG namespace and the registry is active.
  SvgElementContext* context = GetSvgContext();
  if (!context) return;
  end_tag_ = nullptr;
  delete context;
}

// Releases what the node holds but not the node's own memory. It may run once per initialisation,
// since CleanAttributes gives up a namespace reference on each call. The SVG context and the
// source text list go first because finding them needs the namespace and the slots.
void MarkupNode::Destroy() noexcept {
  DeleteSvgContext();
  MarkupModule* module = MarkupModule::Active();
  ElementReleaseHooks* hooks = module ? module->ReleaseHooks() : nullptr;
  if (hooks && IsElement()) hooks->DeletePluginObject(this);
  int32_t list_index =
      FindAttributeIndex(ATTR_PRIVATE_SOURCE_TEXTS, nullptr, ATTR_GROUP_FORMS, false, true, false);
  if (list_index >= 0) {
    AttrEntry& entry = Slots()[list_index];
    if (entry.Kind() == ATTR_ITEM_LIST && entry.value) {
      auto* list = reinterpret_cast<ListHead*>(entry.value);
      list->DeleteAll();
      delete list;
      // Keeps the slot's own Destroy, run later by CleanAttributes, from meeting a list that is
      // already deleted.
      entry.value = 0;
    }
  }
  ForgetChildren();
  CleanAttributes();
  // A node freed without leaving a document first still holds its array; a
  // pooled one would keep its record alive for good.
  FreePresentationProperties();
  if (hooks) hooks->ForgetPointerTarget(this);
}

// Walks down to the last leaf, deletes it and goes on from its parent, so a deep tree costs no
// stack. For a root with children A and B, where B has a child C, the order is C, B, A and then
// the root.
void MarkupNode::DeleteSubtree(MarkupNode* node) noexcept {
  if (!node) return;
  TreeNode* current = node;
  for (;;) {
    if (current->LastChild()) {
      current = current->LastChild();
      continue;
    }
    if (current == node) break;
    // Read before Detach and the delete, after which the way back up would be gone.
    TreeNode* parent = current->Parent();
    current->Detach();
    // The cast is unchecked, so the branch may hold nothing but MarkupNode objects.
    auto* done = static_cast<MarkupNode*>(current);
    done->Destroy();
    delete done;
    DocMemoryBudget::DecreaseUsed(NODE_CHARGE);
    current = parent;
  }
  // The root can have a parent that lives on and must not keep a link to it.
  if (node->Parent()) node->Detach();
  node->Destroy();
  delete node;
  DocMemoryBudget::DecreaseUsed(NODE_CHARGE);
}

Status MarkupNode::AllocateSlots(int32_t count) noexcept {
  // A filled field is never replaced here. That covers a text node too, whose text record uses the
  // same pointer.
  if (attributes_) return STATUS_ERROR;
  // Asking for no slots succeeds and leaves the pointer null, a state the search and count
  // functions accept.
  if (count <= 0) return STATUS_OK;
  if (count > MAX_SLOTS) return STATUS_NO_MEMORY;
  // Pieces (see NodeBlocks): beside the node while a builder's scope is open.
  auto* slots = static_cast<AttrEntry*>(
      NodeBlocks::Allocate(NodeBlocks::Current(), static_cast<size_t>(count) * sizeof(AttrEntry)));
  if (!slots) return STATUS_NO_MEMORY;
  // Empty slots are private until used, so they hold no reference.
  for (int32_t i = 0; i < count; ++i) {
    slots[i].word =
        AttrEntry::SPECIAL_BIT | AttrEntry::SPECIFIED_BIT | (ATTR_BOOL << AttrEntry::KIND_SHIFT);
    slots[i].value = 0;
  }
  attributes_ = slots;
  SetSlotCount(count);
  DocMemoryBudget::IncreaseUsed(count * SLOT_CHARGE, false);
  return STATUS_OK;
}

const uni_char* MarkupNode::SlotName(const AttrEntry& entry) const noexcept {
  // Code 1 marks a name outside the tables. Its text travels in one block with the value, so an
  // entry of another kind or without a value has no name to give.
  if (entry.Code() == 1)
    return entry.Kind() == ATTR_STRING && entry.value ? NamedTextBlock::Name(entry.value) : nullptr;
  // A stored namespace of 0 means the element's own, and the code has to be named in that
  // vocabulary.
  int32_t index = entry.Namespace() ? entry.Namespace() : NamespaceIndex();
  return GetAttributeNameInNamespace(entry.Code(), TypeOfNamespace(index));
}

// Answers the first matching slot, or -1. A private search compares code and group alone. A public
// search goes by code, or by text when the code stays 1, and then tests the namespace: by index
// first, then by type or by URI. With match_uri the index is taken as given, so 0 matches entries
// stored with 0 instead of standing for the element's namespace.
int32_t MarkupNode::FindAttributeIndex(int32_t code, const uni_char* name, int32_t namespace_index,
                                       bool case_sensitive, bool is_private,
                                       bool match_uri) const noexcept {
  AttrEntry* slots = Slots();
  if (!slots) return -1;
  if (!match_uri && namespace_index == 0) namespace_index = NamespaceIndex();
  uint32_t wanted_kind = is_private ? PRIVATE_SEARCH_KIND
                         : code == 1 && namespace_index == NAMESPACE_ANY
                             ? NO_KIND
                             : TypeOfNamespace(namespace_index);
  if (code == 1 && !is_private) {
    if (!name || !*name) return -1;
    if (namespace_index != NAMESPACE_ANY) {
      int32_t known = LookupAttributeCodeInNamespace(
          std::u16string_view(name, static_cast<size_t>(Measure(name))), wanted_kind,
          case_sensitive);
      // Entries may be stored under a table code, so a known name is sought by that code: "href"
      // in an XLink namespace becomes 8. Answers 0 and 1 are not codes of a name and leave the
      // search by text in force.
      if (known > 1) code = known;
    }
  }
  bool by_name = code == 1;
  // Unrelated namespaces can share the unknown type, so equal types prove nothing there and the
  // URIs have to decide.
  bool uri_test = !is_private && (match_uri || wanted_kind == XML_NS_TYPE_UNKNOWN);
  const uni_char* wanted_uri = nullptr;
  int32_t wanted_uri_length = 0;
  if (uri_test) {
    const XmlNsEntry* entry = NamespaceEntry(namespace_index);
    if (entry) {
      wanted_uri = entry->uri;
      wanted_uri_length = entry->uri_length;
    }
  }
  int32_t count = SlotCount();
  for (int32_t i = 0; i < count; ++i) {
    const AttrEntry& entry = slots[i];
    if (is_private) {
      // Private and public entries share the slots and may use the same numbers; the special bit
      // keeps them apart.
      if (entry.IsSpecial() && entry.Code() == code && entry.Namespace() == namespace_index)
        return i;
      continue;
    }
    if (entry.IsSpecial()) continue;
    if (!by_name && entry.Code() != code) continue;
    if (entry.Code() == 0) continue;
    int32_t raw = entry.Namespace();
    int32_t resolved = raw ? raw : NamespaceIndex();
    // Slots with a table code take part as well, because SlotName turns the code back into text. A
    // search in any namespace needs this, since its name was never turned into a code.
    if (by_name) {
      const uni_char* slot_name = SlotName(entry);
      if (!slot_name || !NamesEqual(slot_name, name, case_sensitive)) continue;
    }
    if (namespace_index == NAMESPACE_ANY) return i;
    if ((match_uri ? raw : resolved) == namespace_index) return i;
    if (!uri_test) {
      // Different indexes of the same known type count as one namespace.
      if (TypeOfNamespace(resolved) == wanted_kind) return i;
    } else if (SameUri(NamespaceEntry(raw), wanted_uri, wanted_uri_length)) {
      return i;
    }
  }
  return -1;
}

// The default is returned both when the attribute is absent and when its stored kind cannot serve
// the requested one. Text and URL results are pointers to what the slot holds, so they must not be
// used after the attribute is changed or removed.
uintptr_t MarkupNode::GetAttribute(int32_t code, uint32_t kind, uintptr_t default_value,
                                   int32_t namespace_index, bool is_private) const noexcept {
  int32_t index = FindAttributeIndex(code, nullptr, namespace_index, false, is_private, false);
  if (index < 0) return default_value;
  const AttrEntry& entry = Slots()[index];
  uint32_t stored = entry.Kind();
  if (stored == kind) {
    if (kind == ATTR_STRING && entry.Code() == 1 && entry.value)
      return reinterpret_cast<uintptr_t>(NamedTextBlock::Value(entry.value));
    return entry.value;
  }
  // Such a block keeps the number beside its source text, so one entry answers a request for a
  // bool, a number or a string.
  if (stored == ATTR_NUMBER_TEXT && entry.value) {
    if (kind == ATTR_BOOL || kind == ATTR_NUMBER)
      return static_cast<uintptr_t>(NumberTextBlock::Number(entry.value));
    if (kind == ATTR_STRING) return reinterpret_cast<uintptr_t>(NumberTextBlock::Text(entry.value));
  }
  if (stored == ATTR_URL_TEXT && entry.value) {
    const auto* url_value = reinterpret_cast<const UrlAttrValue*>(entry.value);
    if (kind == ATTR_URL) return reinterpret_cast<uintptr_t>(url_value->Url());
    if (kind == ATTR_STRING) return reinterpret_cast<uintptr_t>(url_value->Text());
  }
  return default_value;
}

// Both setters end here. With free_old false the previous value is left alone, which suits a slot
// that is fresh or whose value has moved elsewhere; otherwise an owned value would be lost.
void MarkupNode::StoreAt(int32_t index, int32_t code, uint32_t kind, uintptr_t value,
                         int32_t namespace_index, bool owns, bool is_private, bool id,
                         bool specified, bool handler, bool free_old) noexcept {
  AttrEntry& entry = Slots()[index];
  // Has to be read before Set overwrites the entry, as it decides below whether the name key must
  // be made again.
  const bool held_name = entry.IsSpecial() && entry.Code() == ATTR_PRIVATE_ELEMENT_NAME &&
                         entry.Namespace() == ATTR_GROUP_MARKUP;
  if (free_old && entry.Code() != 0) entry.FreeValue();
  entry.Set(code, kind, value, namespace_index, owns, is_private, id, handler, specified);
  // The key follows the name wherever its entry goes: a removal moves the
  // last entry into the hole before it empties the last one.
  if (held_name ||
      (is_private && code == ATTR_PRIVATE_ELEMENT_NAME && namespace_index == ATTR_GROUP_MARKUP)) {
    // Taken from the tag name now stored, not from the value argument, so the same step also
    // clears the key to 0 once the name is gone.
    const uni_char* name = GetStoredTagName();
    SetNameKey(name ? AttrEntry::NameKeyOf(name) : 0);
  }
  // A private code may equal the number of a class attribute and must not set the flag below.
  if (is_private) return;
  uint32_t type = TypeOfNamespace(namespace_index ? namespace_index : NamespaceIndex());
  if ((type == XML_NS_TYPE_HTML && code == HTML_ATTRIBUTE_CLASS) ||
      (type == XML_NS_TYPE_SVG && code == SVG_ATTRIBUTE_CLASS)) {
    // Removing the attribute does not clear this bit, so it says that a class has been stored, not
    // that one is present.
    type_word_ |= TYPE_HAS_CLASS;
  }
}

void MarkupNode::SetAttributeAt(int32_t index, int32_t code, uint32_t kind, uintptr_t value,
                                int32_t namespace_index, bool owns, bool is_private, bool id,
                                bool specified, bool handler) noexcept {
  StoreAt(index, code, kind, value, namespace_index, owns, is_private, id, specified, handler,
          true);
}

void MarkupNode::SetAttributeAtNoCopy(int32_t index, int32_t code, uint32_t kind, uintptr_t value,
                                      int32_t namespace_index, bool owns, bool is_private, bool id,
                                      bool specified, bool handler) noexcept {
  StoreAt(index, code, kind, value, namespace_index, owns, is_private, id, specified, handler,
          false);
}

// Replaces a matching entry, else uses the slot after the last used one, else grows the array by
// two. Returns the slot's index. On -1 nothing was stored, so a value meant to be owned stays with
// the caller.
int32_t MarkupNode::SetAttribute(int32_t code, uint32_t kind, uintptr_t value, bool owns,
                                 int32_t namespace_index, bool is_private, bool match_uri, bool id,
                                 bool specified, bool handler) noexcept {
  if (IsText()) return -1;
  // For code 1 a nonzero value must be a named text block, since the name that finds an earlier
  // entry is read out of it.
  const uni_char* name = code == 1 && value ? NamedTextBlock::Name(value) : nullptr;
  int32_t found = FindAttributeIndex(code, name, namespace_index, false, is_private, match_uri);
  if (found >= 0) {
    SetAttributeAt(found, code, kind, value, namespace_index, owns, is_private, id, specified,
                   handler);
    return found;
  }
  int32_t count = SlotCount();
  AttrEntry* slots = Slots();
  int32_t last_used = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (slots[i].Code() != 0) last_used = i;
  }
  // Used slots stay together at the front because RemoveAttributeAt fills its holes, so the first
  // free one follows the last used one.
  if (last_used + 1 < count) {
    SetAttributeAt(last_used + 1, code, kind, value, namespace_index, owns, is_private, id,
                   specified, handler);
    return last_used + 1;
  }
  // An 8-bit slot count: growing past 255 would spill into the flag bits.
  if (count + 2 > MAX_SLOTS) return -1;
  auto* grown = static_cast<AttrEntry*>(NodeBlocks::Allocate(
      NodeBlocks::Current(), static_cast<size_t>(count + 2) * sizeof(AttrEntry)));
  if (!grown) return -1;
  // The old entries move with their references and owned values.
  if (count > 0) memcpy(grown, slots, static_cast<size_t>(count) * sizeof(AttrEntry));
  // StoreAt looks at the old entry even when it does not free it, so the new memory must hold
  // valid entries first.
  grown[count].Init();
  grown[count + 1].Init();
  NodeBlocks::Free(slots);
  attributes_ = grown;
  // Array and count are in place before the writes below, because StoreAt reaches its entry
  // through Slots(). With four full slots the count becomes 6, the attribute goes to slot 4 and
  // slot 5 stays free.
  SetSlotCount(count + 2);
  SetAttributeAtNoCopy(count, code, kind, value, namespace_index, owns, is_private, id, specified,
                       handler);
  SetAttributeAtNoCopy(count + 1, 0, ATTR_BOOL, 0, 0, false, true, false, true, false);
  DocMemoryBudget::IncreaseUsed(2 * SLOT_CHARGE, false);
  return count;
}

// Moves the last used entry into the hole, so slot order and indexes change. Removing slot 1 of 0
// to 3 puts entry 3 into slot 1 and empties slot 3; a loop that removes while counting up has to
// look at the same index again.
void MarkupNode::RemoveAttributeAt(int32_t index) noexcept {
  if (index < 0 || index >= SlotCount()) return;
  AttrEntry* slots = Slots();
  int32_t last_used = -1;
  for (int32_t i = 0; i < SlotCount(); ++i) {
    if (slots[i].Code() != 0) last_used = i;
  }
  int32_t emptied = index;
  if (last_used >= 0 && last_used != index) {
    AttrEntry moved = slots[last_used];
    SetAttributeAt(index, moved.Code(), moved.Kind(), moved.value, moved.Namespace(),
                   moved.OwnsValue(), moved.IsSpecial(), moved.IsId(), moved.IsSpecified(),
                   moved.IsEventHandler());
    // The value now belongs to the entry at its new place. Without clearing the bit, emptying the
    // old slot would free it.
    slots[last_used].word &= ~AttrEntry::OWNS_BIT;
    emptied = last_used;
  }
  SetAttributeAt(emptied, 0, ATTR_BOOL, 0, 0, false, true, false, true, false);
}

// A negative number means no font and removes the entry. A slot of 0 or more names the place to
// write directly and saves the search.
Status MarkupNode::StoreFontNumber(int32_t font, int32_t slot) noexcept {
  if (font < 0) {
    RemoveAttribute(ATTR_PRIVATE_FONT_NUMBER, ATTR_GROUP_MARKUP, true);
    return STATUS_OK;
  }
  const auto value = static_cast<uintptr_t>(font);
  if (slot >= 0) {
    // Nothing is freed here, so the given slot must not own a value.
    SetAttributeAtNoCopy(slot, ATTR_PRIVATE_FONT_NUMBER, ATTR_NUMBER, value, ATTR_GROUP_MARKUP,
                         false, true, false, false, false);
    return STATUS_OK;
  }
  if (SetAttribute(ATTR_PRIVATE_FONT_NUMBER, ATTR_NUMBER, value, false, ATTR_GROUP_MARKUP, true,
                   false, false, false, false) < 0)
    return STATUS_NO_MEMORY;
  return STATUS_OK;
}

// The returned index tells where the attribute was found; after the removal that slot may already
// hold another one.
int32_t MarkupNode::RemoveAttribute(int32_t code, int32_t namespace_index,
                                    bool is_private) noexcept {
  int32_t index = FindAttributeIndex(code, nullptr, namespace_index, false, is_private, false);
  if (index >= 0) RemoveAttributeAt(index);
  return index;
}

bool MarkupNode::HasAttribute(int32_t code, int32_t namespace_index,
                              bool is_private) const noexcept {
  // Code 1 covers any name outside the tables and so identifies no attribute by itself;
  // HasAttributeByName takes the name as well.
  return code != 1 &&
         FindAttributeIndex(code, nullptr, namespace_index, false, is_private, false) >= 0;
}

bool MarkupNode::HasValueAttribute(int32_t code, int32_t namespace_index) const noexcept {
  int32_t index = FindAttributeIndex(code, nullptr, namespace_index, false, false, false);
  if (index < 0) return false;
  uint32_t kind = Slots()[index].Kind();
  return kind == ATTR_BOOL || kind == ATTR_NUMBER || kind == ATTR_NUMBER_TEXT;
}

// Names compare without case when the element has the HTML index and with case otherwise. The
// answer is the index as stored, so 0 stands for the element's own namespace and -1 for no such
// attribute.
int32_t MarkupNode::GetAttributeNamespaceByName(const uni_char* name,
                                                int32_t namespace_index) const noexcept {
  int32_t index = FindAttributeIndex(1, name, namespace_index,
                                     NamespaceIndex() != XML_NS_INDEX_HTML, false, true);
  return index < 0 ? -1 : Slots()[index].Namespace();
}

bool MarkupNode::HasAttributeByName(int32_t code, const uni_char* name,
                                    int32_t namespace_index) const noexcept {
  return FindAttributeIndex(code, name, namespace_index, NamespaceIndex() != XML_NS_INDEX_HTML,
                            false, true) >= 0;
}

int32_t MarkupNode::CountAttributes() const noexcept {
  AttrEntry* slots = Slots();
  int32_t found = 0;
  for (int32_t i = 0; slots && i < SlotCount(); ++i) {
    if (!slots[i].IsSpecial() && slots[i].Code() != 0) ++found;
  }
  return found;
}

// Here n counts public attributes and not slots: with a private entry in slot 0 and two public
// ones after it, n = 1 gives slot 2. Past the last one the info stays as constructed.
AttrInfo MarkupNode::GetAttributeInfoAt(int32_t n) const noexcept {
  AttrInfo info;
  AttrEntry* slots = Slots();
  if (n < 0) return info;
  for (int32_t i = 0; slots && i < SlotCount(); ++i) {
    const AttrEntry& entry = slots[i];
    if (entry.IsSpecial() || entry.Code() == 0) continue;
    if (n-- > 0) continue;
    info.name = SlotName(entry);
    info.namespace_index = entry.Namespace();
    info.specified = entry.IsSpecified();
    info.id = entry.IsId();
    break;
  }
  return info;
}

AttrInfo MarkupNode::GetAttributeInfoAtForScript(ScriptEnvironmentView* script,
                                                 int32_t n) const noexcept {
  // A script without page document state gets an empty info; a null script passes and reads like
  // any other caller.
  if (script && !script->PageDocumentState()) return AttrInfo{};
  return GetAttributeInfoAt(n);
}

// Takes a slot index, as the find and set functions return it, not the running number that
// GetAttributeInfoAt expects.
const uni_char* MarkupNode::GetAttributeName(int32_t index) const noexcept {
  AttrEntry* slots = Slots();
  if (!slots || index < 0 || index >= SlotCount()) return nullptr;
  const AttrEntry& entry = slots[index];
  if (entry.IsSpecial() || entry.Code() == 0) return nullptr;
  return SlotName(entry);
}

void MarkupNode::CleanAttributes() noexcept {
  AddNamespaceReference(NamespaceIndex(), -1);
  if (IsText()) {
    auto* record = static_cast<TextNodeText*>(attributes_);
    if (record) {
      record->Free();
      delete record;
      DocMemoryBudget::DecreaseUsed(TEXT_RECORD_CHARGE);
    }
  } else if (attributes_) {
    auto* slots = static_cast<AttrEntry*>(attributes_);
    int32_t count = SlotCount();
    // Matches the charges made by AllocateSlots and by growth: four slots grown once are returned
    // as six.
    DocMemoryBudget::DecreaseUsed(count * SLOT_CHARGE);
    // Entries give up their references and owned values one by one, because freeing the block runs
    // no destructors.
    for (int32_t i = 0; i < count; ++i) slots[i].Destroy();
    NodeBlocks::Free(slots);
  }
  attributes_ = nullptr;
  SetSlotCount(0);
}

uint32_t MarkupNode::GetNamespaceType() const noexcept { return TypeOfNamespace(NamespaceIndex()); }

// Index 0 answers a missing registry and a null or empty URI alike, so callers cannot tell the two
// apart.
int32_t MarkupNode::FindOrAddNamespace(const uni_char* uri, const uni_char* prefix) noexcept {
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  if (!registry || !uri || !*uri) return 0;
  return registry->GetIndex(uri, Measure(uri), prefix, prefix ? Measure(prefix) : 0);
}

bool MarkupNode::GetNamespaceUriAndPrefix(int32_t index, const uni_char** uri,
                                          const uni_char** prefix) noexcept {
  *uri = nullptr;
  *prefix = nullptr;
  // Indexes up to HTML's count as having nothing to report; both outputs are then null. On success
  // they point into the registry's entry and are not copies.
  if (index <= XML_NS_INDEX_HTML) return false;
  const XmlNsEntry* entry = NamespaceEntry(index);
  if (!entry) return false;
  *uri = entry->uri;
  *prefix = entry->prefix;
  return true;
}

const XmlDeclInfo* MarkupNode::GetDoctypeInfo() const noexcept {
  if (Type() != NODE_TYPE_DOCTYPE) return nullptr;
  int32_t index =
      FindAttributeIndex(ATTR_PRIVATE_DOCTYPE_INFO, nullptr, ATTR_GROUP_MARKUP, false, true, false);
  if (index < 0) return nullptr;
  auto* value = reinterpret_cast<AttrValueObject*>(Slots()[index].value);
  // The slot holds the base type, so the cast checks the real one; a null value also gives null.
  // The result points into the stored value and lasts no longer than that.
  auto* doctype = dynamic_cast<DoctypeInfoValue*>(value);
  return doctype ? &doctype->Info() : nullptr;
}

namespace {

// The count word of a heap presentation array, kept 8 bytes before it.
constexpr size_t PRESENTATION_HEADER_BYTES = 8;

}  // namespace

// Pointer, count and origin change together, since freeing relies on all three. The previous array
// is not released, so a caller has to do that first.
void MarkupNode::SetPresentation(void* entries, int32_t count, bool pooled) noexcept {
  presentation_ = entries;
  state_word_ = (state_word_ & ~(STATE_PRESENTATION_COUNT_MASK | STATE_POOLED_PRESENTATION)) |
                (static_cast<uint32_t>(count) & STATE_PRESENTATION_COUNT_MASK) |
                (pooled ? STATE_POOLED_PRESENTATION : 0);
}

// Returns zeroed entries that lie behind an 8-byte header holding the count. The pointer is
// therefore not the start of the allocation and must be released through
// FreePresentationProperties. The array is not attached to the node; that takes SetPresentation.
void* MarkupNode::CreateHeapPresentation(int32_t count) noexcept {
  // A larger count would not fit the bits SetPresentation keeps for it in the state word.
  if (count <= 0 || count > static_cast<int32_t>(STATE_PRESENTATION_COUNT_MASK)) return nullptr;
  size_t bytes = static_cast<size_t>(count) * PRESENTATION_ENTRY_BYTES;
  auto* block = static_cast<char*>(CoreAlloc(PRESENTATION_HEADER_BYTES + bytes));
  if (!block) return nullptr;
  memset(block, 0, PRESENTATION_HEADER_BYTES + bytes);
  memcpy(block, &count, sizeof count);
  DocMemoryBudget::IncreaseUsed(count * PRESENTATION_ENTRY_BYTES, false);
  return block + PRESENTATION_HEADER_BYTES;
}

void MarkupNode::FreePresentationProperties() noexcept {
  if (presentation_) {
    // The flag decides the way back: a pooled array has no header in front, and stepping back 8
    // bytes would leave it.
    if (HasState(STATE_POOLED_PRESENTATION)) {
      MarkupModule* module = MarkupModule::Active();
      PresentationArrayPool* pool = module ? module->PresentationPool() : nullptr;
      if (pool) pool->Release(presentation_, PresentationCount());
    } else {
      char* block = static_cast<char*>(presentation_) - PRESENTATION_HEADER_BYTES;
      int32_t count;
      // The header's count is the one charged at creation, so the budget gets back exactly that
      // amount whatever the state word says.
      memcpy(&count, block, sizeof count);
      DocMemoryBudget::DecreaseUsed(count * PRESENTATION_ENTRY_BYTES);
      CoreFree(block);
    }
  }
  // Leaves the node without an array, so a second call finds nothing to free.
  SetPresentation(nullptr, 0, false);
}

void MarkupNode::DropPresentationProperties() noexcept {
  // A heap array belongs to this node and stays until FreePresentationProperties; a pooled one is
  // given back now.
  if (presentation_ && !HasState(STATE_POOLED_PRESENTATION)) return;
  FreePresentationProperties();
}
