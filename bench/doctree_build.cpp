// A document tree of 1,000,000 nodes (elements with four attributes, a text
// node after each) built, walked in document order and freed, against
// libxml2's tree API doing the same (xmlNewDocNode, xmlNewProp, xmlAddChild,
// xmlFreeDoc). Ours builds twice: through the record functions (a node, its
// four slots at once, each value stored in a slot; the texts are UTF-16
// copies), and as the tree builder does, from tag-token arrays through
// element construction and value parsing, with text nodes made from text
// with references decoded.
#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"
#include "bench/html_parse_core.h"

namespace {

// With the root this makes 2 * 500000 + 1 = 1000001 nodes, the figure the walks check and the item
// counts use.
constexpr int kElements = 500000;  // and as many text nodes
constexpr int kDepth = 8;
constexpr int32_t kDivType = 286;
constexpr int32_t kAttributeCodes[4] = {8, 41, 43, 49};  // id, class, width, title

// The same shape for both: element i goes under the element a rolling
// pattern picks from the open path, so the tree is wide and up to 8 deep.
int ParentDepth(int i) { return (i * 7 + i / 3) % kDepth; }

// The four attribute values and the text of element i, written into fixed
// buffers so that neither side pays for temporary strings.
template <class Char>
struct Values {
  // The longest value is the last id, "n499999", which takes 8 units with its terminator and so
  // fits in 16.
  Char id[16], cls[16], width[16];
  static constexpr const char* kTitle = "item title";
  static constexpr const char* kText = "some text between";
};

// Formats in char and then copies unit by unit, so the same routine fills both char and UTF-16
// buffers. The loop runs to i <= length to take the terminator along: 'n' and 42 give "n42", four
// units copied.
template <class Char>
void Write(Char* out, char lead, int number) {
  char digits[16];
  int length = std::snprintf(digits, sizeof digits, "%c%d", lead, number);
  for (int i = 0; i <= length; ++i) out[i] = static_cast<Char>(digits[i]);
}

template <class Char>
void ValuesOf(int i, Values<Char>* values) {
  Write(values->id, 'n', i);
  Write(values->cls, 'c', i % 17);
  // The lead is a digit here, so the width stays all digits: element 645 gets "05".
  Write(values->width, '0', i % 640);
}

// The loop tests the character it has just copied, so the terminator is written as well. The
// caller provides the room: the title needs 11 units of its 16, the text 18 of its 32.
void Widen(uni_char* out, const char* text) {
  do {
    *out++ = static_cast<uni_char>(*text);
  } while (*text++);
}

template <class Char>
int Length(const Char* text) {
  int length = 0;
  while (text[length]) ++length;
  return length;
}

using bench_markup::EnsureCore;

// Each slot gets a block of its own, because the buffers in Values are overwritten for the next
// element. The pointer is returned as an integer, the form in which SetAttribute takes a value.
uintptr_t CopyText(const uni_char* text) {
  int length = Length(text);
  auto* block =
      static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(length) + 1) * sizeof(uni_char)));
  for (int i = 0; i <= length; ++i) block[i] = text[i];
  return reinterpret_cast<uintptr_t>(block);
}

// Keeps the open path in an array: path[0] is the root, path[d] the latest element at depth d, and
// open says how many entries may be parents. Element 0 goes under the root, element 1 has 7 % 2 =
// 1 and goes under element 0, element 2 has 6 % 3 = 0 and returns to the root. The other two
// builders repeat this arithmetic exactly, which keeps the three trees the same shape.
MarkupNode* BuildOurs() {
  MarkupNode* root = MarkupNode::Create();
  // One entry more than kDepth: a parent at depth 7 still stores its child in path[8], though open
  // never exceeds 8 and that entry is never picked as a parent.
  MarkupNode* path[kDepth + 1] = {root};
  uni_char title[16], text[32];
  Widen(title, Values<uni_char>::kTitle);
  Widen(text, Values<uni_char>::kText);
  int text_length = Length(text);
  Values<uni_char> values;
  int open = 1;
  for (int i = 0; i < kElements; ++i) {
    ValuesOf(i, &values);
    // The modulo keeps the pick inside the valid part of the path; open starts at 1, so it is
    // never zero.
    int depth = ParentDepth(i) % open;
    MarkupNode* element = MarkupNode::Create();
    element->SetType(kDivType);
    element->SetNamespaceIndex(XML_NS_INDEX_HTML);
    // The slots must exist before the loop below fills them.
    if (element->AllocateSlots(4).IsError()) std::abort();
    const uni_char* texts[4] = {values.id, values.cls, values.width, title};
    for (int a = 0; a < 4; ++a) {
      element->SetAttribute(kAttributeCodes[a], ATTR_STRING, CopyText(texts[a]), true, 0, false,
                            false, false, true, false);
    }
    element->AppendTo(path[depth]);
    MarkupNode* text_node = MarkupNode::Create();
    if (text_node->InitText(text, text_length, false, false).IsError()) std::abort();
    text_node->AppendTo(path[depth]);
    // Entries deeper than the new element belong to a branch that has been left, and lowering open
    // retires them. A parent at depth 0 leaves two candidates, the root and the new element.
    open = depth + 2 > kDepth ? kDepth : depth + 2;
    path[depth + 1] = element;
  }
  return root;
}

// Builds the same tree as BuildOurs, but hands each element's attributes to Construct as an array
// of tokens. The root is constructed too, with type 0 and no tokens.
MarkupNode* BuildOursFromTokens(MarkupDocState* state) {
  MarkupNode* root = MarkupNode::Create();
  if (root->Construct(state, XML_NS_INDEX_HTML, 0, nullptr, 0, true).IsError()) std::abort();
  MarkupNode* path[kDepth + 1] = {root};
  uni_char title[16], text[32];
  Widen(title, Values<uni_char>::kTitle);
  Widen(text, Values<uni_char>::kText);
  int text_length = Length(text);
  static const char16_t* const kNames[4] = {u"id", u"class", u"width", u"title"};
  Values<uni_char> values;
  // Four attributes and an end marker; the array is reused for every element.
  TokenAttribute tokens[5];
  int open = 1;
  for (int i = 0; i < kElements; ++i) {
    ValuesOf(i, &values);
    int depth = ParentDepth(i) % open;
    const uni_char* texts[4] = {values.id, values.cls, values.width, title};
    for (int a = 0; a < 4; ++a) {
      // Starts from a default token, so nothing from the previous element remains in the fields
      // not set below.
      tokens[a] = TokenAttribute();
      tokens[a].code = kAttributeCodes[a];
      // Points into values or title without copying. The id, class and width texts hold only until
      // the next ValuesOf call.
      tokens[a].value = texts[a];
      tokens[a].value_length = Length(texts[a]);
      tokens[a].name = kNames[a];
      tokens[a].name_length = Length(kNames[a]);
    }
    // Construct receives no count; the zero code ends the list.
    tokens[4].code = 0;
    MarkupNode* element = MarkupNode::Create();
    if (element->Construct(state, XML_NS_INDEX_HTML, kDivType, tokens, 0, true).IsError())
      std::abort();
    element->AppendTo(path[depth]);
    // The text contains no character reference, so decoding has nothing to replace and the node
    // holds the same text as in the other builders.
    MarkupNode* text_node = MarkupNode::CreateTextNode(state, text, text_length, true, false, false);
    if (!text_node) std::abort();
    text_node->AppendTo(path[depth]);
    open = depth + 2 > kDepth ? kDepth : depth + 2;
    path[depth + 1] = element;
  }
  return root;
}

xmlDocPtr BuildLibxml2() {
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr root = xmlNewDocNode(doc, nullptr, BAD_CAST "root", nullptr);
  // Making it the root element ties the tree to the document, so that xmlFreeDoc releases all of
  // it.
  xmlDocSetRootElement(doc, root);
  xmlNodePtr path[kDepth + 1] = {root};
  static const char* const kNames[4] = {"id", "class", "width", "title"};
  Values<char> values;
  int open = 1;
  for (int i = 0; i < kElements; ++i) {
    ValuesOf(i, &values);
    int depth = ParentDepth(i) % open;
    xmlNodePtr element = xmlNewDocNode(doc, nullptr, BAD_CAST "div", nullptr);
    const char* texts[4] = {values.id, values.cls, values.width, Values<char>::kTitle};
    // xmlNewProp copies the value, so the buffers can be refilled for the next element.
    for (int a = 0; a < 4; ++a) xmlNewProp(element, BAD_CAST kNames[a], BAD_CAST texts[a]);
    // The element must go in before the text. xmlAddChild merges a text node into a preceding text
    // sibling and frees it, which would lower the node count; here an element always stands
    // between two texts.
    xmlAddChild(path[depth], element);
    xmlAddChild(path[depth], xmlNewDocText(doc, BAD_CAST Values<char>::kText));
    open = depth + 2 > kDepth ? kDepth : depth + 2;
    path[depth + 1] = element;
  }
  return doc;
}

int64_t WalkOurs(const MarkupNode* root) {
  int64_t count = 0;
  for (const TreeNode* node = root; node; node = node->Next()) ++count;
  return count;
}

// Walks in preorder without a stack: down to the first child if there is one, otherwise up until
// some node has a next sibling. From the last node the climb passes the root and the document,
// neither of which has a sibling, and ends at null. Attributes hang off a separate list and are
// not counted, nor is the document.
int64_t WalkLibxml2(xmlNodePtr node) {
  int64_t count = 0;
  while (node) {
    ++count;
    if (node->children) {
      node = node->children;
      continue;
    }
    while (node && !node->next) node = node->parent;
    if (node) node = node->next;
  }
  return count;
}

void BM_BuildAndFreeOurs(benchmark::State& state) {
  EnsureCore();
  for (auto _ : state) {
    MarkupNode* root = BuildOurs();
    benchmark::DoNotOptimize(root);
    MarkupNode::DeleteSubtree(root);
  }
  state.SetItemsProcessed(state.iterations() * (2 * kElements + 1));
}

void BM_BuildAndFreeOursFromTokens(benchmark::State& state) {
  EnsureCore();
  for (auto _ : state) {
    // A new parse state for each pass, so no pass profits from what an earlier one left in it. It
    // outlives the tree built with it, and its own setup and teardown are timed.
    MarkupDocState parse_state;
    MarkupNode* root = BuildOursFromTokens(&parse_state);
    benchmark::DoNotOptimize(root);
    MarkupNode::DeleteSubtree(root);
  }
  state.SetItemsProcessed(state.iterations() * (2 * kElements + 1));
}

void BM_BuildAndFreeLibxml2(benchmark::State& state) {
  for (auto _ : state) {
    xmlDocPtr doc = BuildLibxml2();
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetItemsProcessed(state.iterations() * (2 * kElements + 1));
}

void BM_WalkOurs(benchmark::State& state) {
  EnsureCore();
  // Built once outside the loop, so only the walk is timed.
  MarkupNode* root = BuildOurs();
  int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = WalkOurs(root));
  // Confirms that the walk reached every node; a tree of another size would make the comparison
  // with libxml2 meaningless.
  if (count != 2 * kElements + 1) state.SkipWithError("wrong node count");
  state.SetItemsProcessed(state.iterations() * count);
  MarkupNode::DeleteSubtree(root);
}

void BM_WalkLibxml2(benchmark::State& state) {
  xmlDocPtr doc = BuildLibxml2();
  int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = WalkLibxml2(xmlDocGetRootElement(doc)));
  if (count != 2 * kElements + 1) state.SkipWithError("wrong node count");
  state.SetItemsProcessed(state.iterations() * count);
  xmlFreeDoc(doc);
}

BENCHMARK(BM_BuildAndFreeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndFreeOursFromTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndFreeLibxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkLibxml2)->Unit(benchmark::kMillisecond);

}  // namespace
