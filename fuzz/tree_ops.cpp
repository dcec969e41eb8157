// Byte-coded operations on a small pool of markup nodes: making elements and
// text nodes, linking, unlinking, adopting children, setting and removing
// attributes of every value form, reading text content, deleting subtrees. After each step every
// tree's links agree and every slot count fits its 8 bits; at the end every
// node is freed and the namespace counts and the memory budget are back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/hooks/text_content_source.h"
#include "core/base/strings/text_buffer.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

// Tested before each operation that adds to the pool. Children that a text group grows by itself
// are not in the pool and so do not count towards it.
constexpr size_t kPoolLimit = 32;

// Claims an external source for whatever node it is asked about. The text content operation reads
// once with it and once with no source at all, so both answers are exercised.
class EveryScriptExternal : public TextContentSource {
 public:
  bool HasExternalSource(const MarkupNode*) override { return true; }
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return position_ >= size_; }
  // Past the end this yields 0 and stays put, so an operation that starts on the last input byte
  // still gets all its operands, as zeros, and the loop in Run then sees AtEnd.
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Walks one tree in document order and checks every node in it. Run calls it for parentless nodes
// only.
void CheckTree(const MarkupNode* root) {
  for (const TreeNode* node = root; node; node = node->Next()) {
    // Next() runs on past a subtree, so this ends the walk when the root given is not the top of
    // its tree.
    if (node != root && !root->IsAncestorOf(node)) break;
    // First and last child must be null together; the links between them are left to
    // CheckChildLinks.
    Check((node->FirstChild() == nullptr) == (node->LastChild() == nullptr));
    fuzz::CheckChildLinks(node);
    const auto* markup = static_cast<const MarkupNode*>(node);
    Check(markup->SlotCount() <= MarkupNode::MAX_SLOTS);
    Check(markup->CountAttributes() <= markup->SlotCount());
    Check(((markup->TypeWord() >> 28) & 7) == 0);  // never set here, so never spilled into
  }
}

// Makes a zero-terminated block of 0 to 11 letters from a to d and returns its address as an
// attribute value. The caller owns the block. With so few letters, short names often repeat.
uintptr_t Text(Reader& reader, int32_t* length_out) {
  int32_t length = reader.Byte() % 12;
  auto* block = static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(length) + 1) * sizeof(uni_char)));
  Check(block != nullptr);
  for (int32_t i = 0; i < length; ++i) block[i] = static_cast<uni_char>(u'a' + reader.Byte() % 4);
  block[length] = 0;
  *length_out = length;
  return reinterpret_cast<uintptr_t>(block);
}

// One byte steers the whole call: its low two bits choose the value form and are also passed on as
// two flags, and higher bits choose the namespace. For example 0x31 gives a string (0x31 % 4 is
// 1), takes the custom namespace without reading a byte for it, then replaces that with 23 because
// 0x20 is set.
void SetSomeAttribute(MarkupNode* node, Reader& reader, int32_t custom_namespace) {
  uint8_t form = reader.Byte();
  int32_t code = 8 + reader.Byte() % 40;
  static const int32_t kNamespaces[] = {0, XML_NS_INDEX_HTML, XML_NS_INDEX_XHTML, XML_NS_INDEX_SVG, 0};
  int32_t namespace_index = form & 0x10 ? custom_namespace : kNamespaces[reader.Byte() % 5];
  bool is_private = (form & 0x20) != 0;
  if (is_private) namespace_index = 23;
  bool match_uri = (form & 0x40) != 0;
  uintptr_t value = 0;
  uint32_t kind = ATTR_NUMBER;
  bool owns = false;
  int32_t length = 0;
  switch (form % 4) {
    case 0:
      value = reader.Byte();
      break;
    case 1:
      kind = ATTR_STRING;
      value = Text(reader, &length);
      owns = true;
      break;
    case 2: {
      kind = ATTR_STRING;
      code = 1;
      uintptr_t name = Text(reader, &length);
      value = NamedTextBlock::Create(reinterpret_cast<uni_char*>(name), length, u"v", 1);
      // The name served only as input to Create; what the node is given below is the created
      // block.
      CoreFree(reinterpret_cast<void*>(name));
      Check(value != 0);
      owns = true;
      break;
    }
    default:
      kind = ATTR_NUMBER_TEXT;
      value = NumberTextBlock::Create(reader.Byte(), u"12%", 3);
      Check(value != 0);
      owns = true;
      break;
  }
  // A negative result means the node did not take the value, so an owned block is still ours to
  // free. The plain number form is no pointer, and its owns flag stays false.
  if (node->SetAttribute(code, kind, value, owns, namespace_index, is_private, match_uri, form & 1, true, form & 2) < 0) {
    if (owns) CoreFree(reinterpret_cast<void*>(value));
  }
}

// Deletes the node's subtree and takes its nodes out of the pool.
void DeleteFromPool(MarkupNode* node, std::vector<MarkupNode*>* pool) {
  // The pool entries must go before the subtree is freed, since the walk reads the nodes and later
  // picks would otherwise reach freed ones. With A the parent of B and a pool of A, B, C, deleting
  // A leaves just C.
  const TreeNode* end = node->NextAfterSubtree();
  for (const TreeNode* walk = node; walk && walk != end; walk = walk->Next()) {
    auto found = std::find(pool->begin(), pool->end(), static_cast<const MarkupNode*>(walk));
    if (found != pool->end()) pool->erase(found);
  }
  MarkupNode::DeleteSubtree(node);
}

void Run(Reader& reader) {
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  // Taken before the namespace is added and the first node is made, so the check at the end
  // compares against a state without them.
  const fuzz::MarkupBalance balance(registry);
  int32_t custom_namespace = MarkupNode::FindOrAddNamespace(u"urn:fuzz", u"f");

  MarkupDocState state;
  EveryScriptExternal every_script_external;
  std::vector<MarkupNode*> pool;
  // Reads no byte while the pool is empty. With three nodes a byte of 7 picks index 1, and a and b
  // may be the same node.
  auto pick = [&]() -> MarkupNode* { return pool.empty() ? nullptr : pool[reader.Byte() % pool.size()]; };
  while (!reader.AtEnd()) {
    uint8_t op = reader.Byte() % 15;
    MarkupNode* a = pick();
    MarkupNode* b = pick();
    switch (op) {
      case 0:
      case 1: {
        if (pool.size() >= kPoolLimit) break;
        MarkupNode* node = MarkupNode::Create();
        Check(node != nullptr);
        if (op == 0) {
          node->SetType(256 + reader.Byte() % 90);
          node->SetNamespaceIndex(reader.Byte() % 2 ? XML_NS_INDEX_HTML : custom_namespace);
        } else {
          uni_char text[8] = {u'x', u'&', u'a', u'm', u'p', u';', u'y', 0};
          // Operands are read into locals first because C++ leaves the order of evaluating
          // arguments open, and the same input must replay the same way. A length of 4 cuts the
          // reference short, as "x&am".
          const bool decode_references = reader.Byte() & 1;
          const int32_t length = reader.Byte() % 8;
          Check(node->InitText(text, length, decode_references, false).IsOk());
        }
        pool.push_back(node);
        break;
      }
      case 2:
        // Only a parentless node may be linked, and never below itself, which would close a cycle.
        if (a && b && a != b && !a->Parent() && !a->IsAncestorOf(b) && !b->IsText()) a->AppendTo(b);
        break;
      case 3:
      case 4:
        // A sibling needs a parent to share, so b must already be linked.
        if (a && b && a != b && !a->Parent() && b->Parent() && !a->IsAncestorOf(b)) {
          if (op == 3) {
            a->InsertBefore(b);
          } else {
            a->InsertAfter(b);
          }
        }
        break;
      case 5:
        if (a && a->Parent()) a->Detach();
        break;
      case 6:
        if (a && !a->IsText()) SetSomeAttribute(a, reader, custom_namespace);
        break;
      case 7:
        if (a) a->RemoveAttributeAt(reader.Byte() % 8);
        break;
      case 8:
        if (a) {
          int32_t code = 8 + reader.Byte() % 40;
          // Looked up before the removal, which must report the same index. If the code is still
          // present afterwards, as with a second entry of that code, the lookup must have found
          // one.
          int32_t found = a->FindAttributeIndex(code, nullptr, 0, false, false, false);
          Check(found == a->RemoveAttribute(code, 0, false));
          Check(!a->HasAttribute(code, 0, false) || found >= 0);
        }
        break;
      case 9:
        // The children of a move to b; were b below a, b could end up under itself.
        if (a && b && a != b && !a->IsAncestorOf(b) && !b->IsText()) b->AdoptChildren(a);
        break;
      case 10: {
        // An element from a token array, as the tree builder makes one.
        if (pool.size() >= kPoolLimit) break;
        TokenAttribute tokens[5];
        static const char16_t kValue[] = u"10%&amp;x y";
        int32_t count = reader.Byte() % 5;
        for (int32_t i = 0; i < count; ++i) {
          tokens[i].code = reader.Byte() % 2 ? 1 : 8 + reader.Byte() % 170;
          tokens[i].value = kValue;
          tokens[i].value_length = reader.Byte() % 12;
          tokens[i].name = u"nm";
          tokens[i].name_length = 1 + reader.Byte() % 2;
        }
        // A zero code ends the array. At most four tokens are filled, so the fifth element always
        // has room for it.
        tokens[count].code = 0;
        MarkupNode* node = MarkupNode::Create();
        Check(node != nullptr);
        int32_t type = 256 + reader.Byte() % 110;
        const int32_t origin = reader.Byte() % 3;
        const int32_t namespace_index = reader.Byte() % 2 ? XML_NS_INDEX_HTML : custom_namespace;
        Check(node->Construct(&state, namespace_index, type, tokens, origin, true).IsOk());
        pool.push_back(node);
        break;
      }
      case 11: {
        if (!a || pool.size() >= kPoolLimit || a->Type() == NODE_TYPE_TEXT_GROUP) break;
        MarkupNode* copy = MarkupNode::Create();
        Check(copy != nullptr);
        Check(copy->ConstructCopy(&state, a, reader.Byte() & 1).IsOk());
        pool.push_back(copy);
        break;
      }
      case 12:
        if (a && (a->IsText() || a->Type() == NODE_TYPE_TEXT_GROUP)) {
          static const char16_t kChunk[] = u"ab&amp;c&#6";
          int32_t before = static_cast<int32_t>(pool.size());
          const bool decode_references = reader.Byte() & 1;
          // The full 11 characters end in an unfinished numeric reference, and 4 stop inside the
          // named one.
          const int32_t length = reader.Byte() % 12;
          Check(a->SetText(&state, kChunk, length, decode_references, false, false).IsOk());
          // Groups grow children the pool does not list; they go with the group.
          Check(static_cast<int32_t>(pool.size()) == before);
        }
        break;
      case 13:
        if (a) {
          TextBuffer text;
          Check(a->AppendTextContent(&every_script_external, &text).IsOk());
          // Emptied so that the second read starts afresh.
          text.Clear();
          Check(a->AppendTextContent(nullptr, &text).IsOk());
        }
        break;
      default:
        if (a) DeleteFromPool(a, &pool);
        break;
    }
    for (MarkupNode* node : pool) {
      // Linked nodes are reached from their root, so each tree is walked once per step.
      if (!node->Parent()) CheckTree(node);
    }
  }
  while (!pool.empty()) DeleteFromPool(pool.back(), &pool);
  balance.CheckBack();
  // The entry itself may remain, but with every node gone nothing may still refer to it. An index
  // of zero or less has no entry to look at.
  Check(custom_namespace <= 0 || registry->GetEntry(custom_namespace)->reference_count == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Run needs the active registry, so it works inside this call. Empty input skips the loop but
  // still goes through the closing checks.
  fuzz::WithMarkupCore([&] {
    Reader reader(data, size);
    Run(reader);
  });
  return 0;
}
