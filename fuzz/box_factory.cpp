// Element trees coded in the input's bytes (displays, floats, positions,
// z-index, overflow, table parts, br, images with maps, text, a pending
// first letter) laid out
// through the element layout entry: every box names its element and its
// content names the box, table parts stand nested cell in row in group in
// table, and once the boxes and the tree are gone the document budget is
// where it was.
#include "core/layout/factory/box_factory.h"

#include <cstdint>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/content/container_content.h"
#include "core/layout/factory/testing/factory_doubles.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

// Inputs choose entries by position, so inserting or reordering one here or in the tables below
// changes the tree that an existing input builds.
constexpr int32_t kTypes[] = {
    HTML_ELEMENT_DIV,      HTML_ELEMENT_SPAN, HTML_ELEMENT_TABLE,    HTML_ELEMENT_TBODY,
    HTML_ELEMENT_TR,       HTML_ELEMENT_TD,   HTML_ELEMENT_CAPTION,  HTML_ELEMENT_COL,
    HTML_ELEMENT_COLGROUP, HTML_ELEMENT_LI,   HTML_ELEMENT_BR,       HTML_ELEMENT_IMG,
    HTML_ELEMENT_MAP,      HTML_ELEMENT_AREA, HTML_ELEMENT_FIELDSET, HTML_ELEMENT_SELECT,
};
constexpr int16_t kDisplays[] = {CSS_KW_NONE, 47, 48, 49, 50, 51, 52, 53, 54,
                                 55,          56, 57, 58, 59, 60, 61, 62, 63};
constexpr int16_t kFloats[] = {1, CSS_KW_LEFT, CSS_KW_RIGHT};
constexpr int16_t kPositions[] = {CSS_KW_STATIC, CSS_KW_RELATIVE, CSS_KW_ABSOLUTE, CSS_KW_FIXED};
constexpr int16_t kOverflows[] = {CSS_KW_VISIBLE, CSS_KW_HIDDEN, CSS_KW_SCROLL};
// Bounds the tree, and with it the time and memory of a run, however long the input is.
constexpr int kMaxNodes = 300;

using fuzz::Bytes;

// N is deduced from the array, so the range of the pick follows the table when its length changes.
template <class T, size_t N>
T PickFrom(Bytes* in, const T (&values)[N]) {
  return values[in->Pick(static_cast<int>(N))];
}

// Stores a fresh copy of text, closing zero included: #m has length 2 and takes three characters.
// The element gets it as an owned value, so it is freed with the element. The attribute uses the
// element's namespace, which must be set before this call.
void SetString(MarkupNode* element, int32_t code, const char16_t* text, bool id) {
  size_t length = 0;
  while (text[length]) ++length;
  auto* copy = static_cast<uni_char*>(CoreAlloc((length + 1) * sizeof(uni_char)));
  fuzz::Check(copy != nullptr);
  for (size_t i = 0; i <= length; ++i) copy[i] = text[i];
  fuzz::Check(element->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(copy), true,
                                    element->NamespaceIndex(), false, false, id, true, false) >= 0);
}

// Builds the tree around a cursor, at, which starts on the root. Operation 0 moves up, 1 adds a
// text leaf, 2 to 4 add an element and stay, and 5 to 7 add an element and move into it. Moving up
// from the root does nothing.
MarkupNode* Build(Bytes* in, factory_testing::ChainDouble* chain) {
  MarkupNode* root = MarkupNode::Create();
  fuzz::Check(root != nullptr);
  MarkupNode* at = root;
  int nodes = 0;
  while (!in->Done() && nodes < kMaxNodes) {
    const int op = in->Pick(8);
    if (op == 0) {
      if (at->ParentNode()) at = at->ParentNode();
      continue;
    }
    MarkupNode* node = MarkupNode::Create();
    fuzz::Check(node != nullptr);
    ++nodes;
    if (op == 1) {
      // The node is made a document node before InitText gives it its characters. The cursor never
      // moves into a text node.
      node->InitDocumentNode();
      static const char16_t* const kTexts[] = {u"word", u"  ", u"\n", u"a b"};
      const char16_t* text = kTexts[in->Pick(4)];
      int32_t length = 0;
      while (text[length]) ++length;
      fuzz::Check(node->InitText(text, length, false, false) == STATUS_OK);
      node->AppendTo(at);
      continue;
    }
    node->SetType(PickFrom(in, kTypes));
    node->SetNamespaceIndex(XML_NS_INDEX_HTML);
    node->AppendTo(at);
    ComputedStyle& style = chain->StyleOf(node);
    // About half of the elements keep the style that the chain double starts them with.
    if (in->Pick(2)) {
      style.display = PickFrom(in, kDisplays);
      style.cssFloat = PickFrom(in, kFloats);
      style.position = PickFrom(in, kPositions);
      // Either automatic or a number from -2 to 2, which covers negative, zero and positive
      // layers.
      style.zIndex = in->Pick(2) ? ComputedStyle::Z_INDEX_AUTO : in->Pick(5) - 2;
      style.overflowX = PickFrom(in, kOverflows);
      style.borderCollapse = in->Pick(2) ? CSS_KW_COLLAPSE : CSS_KW_SEPARATE;
    }
    if (node->Type() == HTML_ELEMENT_IMG) {
      SetString(node, HTML_ATTRIBUTE_SRC, u"i.png", false);
      // The reference #m matches the id m that each map element gets below, so images can find a
      // map, several maps or none.
      if (in->Pick(2)) SetString(node, HTML_ATTRIBUTE_USEMAP, u"#m", false);
    } else if (node->Type() == HTML_ELEMENT_MAP) {
      SetString(node, HTML_ATTRIBUTE_ID, u"m", true);
    } else if (node->Type() == HTML_ELEMENT_AREA) {
      if (in->Pick(2)) SetString(node, HTML_ATTRIBUTE_HREF, u"h", false);
      if (in->Pick(2)) SetString(node, HTML_ATTRIBUTE_ALT, u"alt", false);
    }
    if (op >= 5) at = node;
  }
  return root;
}

// Walks the tree from the root and tests the links both ways. An element without a box is skipped,
// since displays such as none may leave it with nothing to check.
void CheckBoxes(MarkupNode* root) {
  for (TreeNode* n = root; n; n = n->Next()) {
    auto* element = static_cast<MarkupNode*>(n);
    LayoutNode* box = element->GetLayoutBox();
    if (!box) continue;
    fuzz::Check(box->GetElement() == element);
    if (box->HasContent()) {
      fuzz::Check(box->GetContent() != nullptr);
      fuzz::Check(box->GetContent()->GetBox() == box);
    }
    MarkupNode* parent = element->ParentNode();
    LayoutNode* parent_box = parent ? parent->GetLayoutBox() : nullptr;
    // The box of the direct parent must be the next table part up. A cell whose parent has no box
    // fails, because parent_box is then null.
    if (box->IsTableCell()) fuzz::Check(parent_box && parent_box->IsTableRow());
    if (box->IsTableRow()) fuzz::Check(parent_box && parent_box->IsTableRowGroup());
    if (box->IsTableRowGroup()) fuzz::Check(parent_box && parent_box->GetTableContent());
  }
}

// The doubles come first so that they outlive the tree and the layout. The five picks before Build
// belong to the input format, just as the operations do.
void Run(const uint8_t* data, size_t size) {
  factory_testing::ChainDouble chain;
  factory_testing::HostDouble host;
  factory_testing::QuietLineContainer line;
  UrlTable urls;
  fuzz::Check(urls.Create() == STATUS_OK);
  host.urls = &urls;
  Bytes in(data, size);
  host.shows_images = in.Pick(2);
  host.image_available = in.Pick(2);
  ContainerContent container;
  if (in.Pick(2)) chain.container = &container;
  host.line_at_start = in.Pick(2);
  host.first_letter_pending = in.Pick(2);
  // Sampled after the tables and doubles are set up and before the first node, so the difference
  // at the end is due to the tree and its layout alone.
  const int32_t before = DocMemoryBudget::Current()->Used();
  MarkupNode* root = Build(&in, &chain);
  {
    // The inner scope ends the parse state, the layout context and the cascade nodes before the
    // budget is compared.
    MarkupDocState state;
    LayoutContext context(nullptr);
    context.parse_state = &state;
    CascadeNode chain_root;
    CascadeNode* node = chain_root.PushChild(root);
    fuzz::Check(node != nullptr);
    const int32_t result = LayOutElement(node, &context, ELEMENT_LAYOUT_WITH_CHILDREN);
    fuzz::Check(result == ELEMENT_LAYOUT_DONE);
    CheckBoxes(root);
    // Boxes are released while their elements still exist; the loop below then confirms that no
    // element still points to one.
    host.ReleaseLayoutBoxes(root);
  }
  for (TreeNode* n = root; n; n = n->Next()) {
    fuzz::Check(static_cast<MarkupNode*>(n)->GetLayoutBox() == nullptr);
  }
  // Deleting the tree also frees the attribute strings, so it has to come before the budget
  // comparison.
  MarkupNode::DeleteSubtree(root);
  fuzz::Check(DocMemoryBudget::Current()->Used() == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  {
    MarkupModule markup;
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    // Module start-up may raise, so it runs inside a recovery frame that hands back a status to
    // test.
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    // The modules are shut down while markup is still alive, and its scope closes before the core
    // is deleted.
    g_core.DestroyModules();
  }
  Core::Delete();
  return 0;
}
