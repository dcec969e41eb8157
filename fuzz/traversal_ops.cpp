// Box trees coded in the input's bytes (blocks, positioned boxes with and
// without layers of their own at z levels -2 to 2, sizes, negative
// positions, backgrounds, overflow clips, opacity, outlines), walked by
// the visitors: a plain walk enters every box exactly once other than on
// its way to a layer; the box a point hits contains the point; every box's
// border box is where its offsets put it; a paint of any rectangle, with
// layers granted or refused, leaves the translation where it was and ends
// every clip, layer and outline it began, and never more.
#include <cstdint>
#include <map>
#include <new>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/container_content.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/paint/testing/counting_paint_view.h"
#include "core/layout/paint/testing/null_paint_document.h"
#include "core/layout/traversal/element_rect_traversal.h"
#include "core/layout/traversal/point_hit_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kMaxBoxes = 48;

class Bytes : public fuzz::Bytes {
 public:
  using fuzz::Bytes::Bytes;
  int Signed(int range) { return Pick(2 * range + 1) - range; }
};

class SizedContent : public BlockContent {
 public:
  SizedContent(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
  }
};

class Styles : public LayoutCascade {
 public:
  Styles() { LayoutCascade::Install(this); }
  ~Styles() override { LayoutCascade::Install(nullptr); }
  ComputedStyle* GetStyle(CascadeNode* node) override {
    auto found = styles.find(node ? node->Element() : nullptr);
    return found == styles.end() ? &plain : found->second;
  }
  ComputedStyle* EnsureOwnStyle(CascadeNode* node) override { return GetStyle(node); }
  bool DependsOnMeasuringContainer(CascadeNode*) override { return false; }
  ContainerContent* GetContainer(CascadeNode*) override { return nullptr; }
  std::map<MarkupNode*, ComputedStyle*> styles;
  ComputedStyle plain;
};

// Counts the boxes a walk enters.
class CountingWalk : public BoxTraversal {
 public:
  CountingWalk() : BoxTraversal(nullptr) { state = TRAVERSAL_PLAIN; }
  int32_t GetTranslationX() noexcept override { return x; }
  int32_t GetTranslationY() noexcept override { return y; }
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x += dx;
    y += dy;
  }
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override {
    // Boxes on the way to a target are entered again; on its own a box is
    // entered once.
    if (!target) ++entered[box];
    return BoxTraversal::EnterBox(parent, child, box, scratch);
  }
  int32_t x = 0;
  int32_t y = 0;
  std::map<const LayoutBox*, int> entered;
};

struct Tree {
  std::vector<MarkupNode*> elements;
  std::vector<LayoutBox*> boxes;
  std::vector<int> parents;
  std::vector<ComputedStyle*> styles;

  ~Tree() {
    for (size_t i = boxes.size(); i-- > 0;) delete boxes[i];
    if (!elements.empty()) MarkupNode::DeleteSubtree(elements[0]);
    for (ComputedStyle* style : styles) delete style;
  }
};

template <class Box>
LayoutBox* NewBox(MarkupNode* element, int32_t width, int32_t height) {
  Own<BoxContent> content(new (std::nothrow) SizedContent(width, height));
  if (!content) return nullptr;
  return new (std::nothrow) Box(element, std::move(content));
}

// The box's position in the document: its own and its ancestors' offsets.
// An absolutely positioned box's set side counts from its containing
// block (the nearest positioned ancestor, else the document), a side at
// its static place from its parent.
void DocumentOrigin(const Tree& tree, int index, int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  if (index < 0) return;
  auto* block = static_cast<BlockBox*>(tree.boxes[index]);
  int32_t parent_x = 0, parent_y = 0;
  DocumentOrigin(tree, tree.parents[index], &parent_x, &parent_y);
  *x = parent_x + block->GetX();
  *y = parent_y + block->GetY();
  if (!block->IsAbsolutelyPositioned()) return;
  const auto* absolute = static_cast<AbsoluteBlockBox*>(block);
  int containing = tree.parents[index];
  while (containing >= 0 && !tree.boxes[containing]->IsPositioned()) containing = tree.parents[containing];
  int32_t block_x = 0, block_y = 0;
  DocumentOrigin(tree, containing, &block_x, &block_y);
  if (absolute->GetHorizontalOffset() != AbsoluteBlockBox::STATIC_LEFT) *x = block_x + block->GetX();
  if (absolute->GetVerticalOffset() != AbsoluteBlockBox::STATIC_TOP) *y = block_y + block->GetY();
}

void Build(Bytes* in, Tree* tree, Styles* styles) {
  const int count = 1 + in->Pick(kMaxBoxes);
  for (int i = 0; i < count; ++i) {
    const int parent = i == 0 ? -1 : in->Pick(i);
    MarkupNode* element = MarkupNode::Create();
    fuzz::Check(element != nullptr);
    element->SetType(HTML_ELEMENT_DIV);
    element->SetNamespaceIndex(XML_NS_INDEX_HTML);
    if (parent >= 0) element->AppendTo(tree->elements[parent]);
    const int kind = i == 0 ? 2 : in->Pick(5);
    const int32_t width = in->Pick(160);
    const int32_t height = in->Pick(160);
    LayoutBox* box = nullptr;
    switch (kind) {
      case 0:
      case 1:
        box = NewBox<BlockBox>(element, width, height);
        break;
      case 2:
        box = NewBox<RelativeStackingBlockBox>(element, width, height);
        break;
      case 3:
        box = NewBox<RelativeBlockBox>(element, width, height);
        break;
      default:
        box = NewBox<AbsoluteStackingBlockBox>(element, width, height);
        break;
    }
    fuzz::Check(box != nullptr);
    element->SetLayoutBox(box);
    auto* block = static_cast<BlockBox*>(box);
    block->SetHorizontalPosition(static_cast<int16_t>(in->Signed(40) * 4));
    block->SetVerticalPosition(in->Signed(40) * 4);
    auto* style = new ComputedStyle;
    style->Reset(nullptr, nullptr, false);
    style->backgroundColor = in->Pick(2) ? 0x102030 : ComputedStyle::NO_COLOR;
    style->backgroundImage = 0;
    for (int16_t* side : {&style->borderTopWidth, &style->borderLeftWidth, &style->borderRightWidth,
                          &style->borderBottomWidth}) {
      *side = static_cast<int16_t>(in->Pick(3));
    }
    if (in->Pick(4) == 0) style->overflowX = style->overflowY = CSS_KW_HIDDEN;
    if (in->Pick(4) == 0) style->opacity = 100;
    if (box->IsPositioned()) style->position = kind == 4 ? CSS_KW_ABSOLUTE : CSS_KW_RELATIVE;
    // Outlined boxes, and the boxes inside them that join their outlines.
    if (parent >= 0)
      style->styleFlags |= tree->styles[parent]->styleFlags & ComputedStyle::STYLE_FLAG_OUTLINE;
    if (in->Pick(5) == 0) {
      style->outlineStyle = CSS_KW_SOLID;
      style->outlineWidth = static_cast<int16_t>(in->Pick(4));
      style->outlineOffset = static_cast<int16_t>(in->Signed(3));
      style->styleFlags |= ComputedStyle::STYLE_FLAG_OUTLINE;
    }
    styles->styles[element] = style;
    tree->styles.push_back(style);
    tree->elements.push_back(element);
    tree->boxes.push_back(box);
    tree->parents.push_back(parent);
    if (parent >= 0) {
      static_cast<BlockItem*>(block)->AppendTo(
          &static_cast<ContainerContent*>(tree->boxes[parent]->GetContent())->Items());
    }
    if (i > 0 && box->GetStackingContext()) {
      // Into the list of the nearest box above that heads one.
      int head = parent;
      while (!tree->boxes[head]->GetStackingContext()) head = tree->parents[head];
      box->GetListEntry()->SetZ(in->Signed(2));
      tree->boxes[head]->GetStackingContext()->Insert(box->GetListEntry());
    }
  }
}

void Run(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  Styles styles;
  Tree tree;
  Build(&in, &tree, &styles);
  MarkupNode* root = tree.elements[0];

  CountingWalk walk;
  fuzz::Check(walk.TraverseDocument(root, nullptr, false) == 0);
  fuzz::Check(walk.x == 0 && walk.y == 0);
  for (const LayoutBox* box : tree.boxes) fuzz::Check(walk.entered[box] == 1);

  for (int i = 0; i < 6 && !in.Done(); ++i) {
    const int32_t x = in.Signed(200);
    const int32_t y = in.Signed(200);
    LayoutNode* found = HitTestAtPoint(root, x, y, nullptr);
    if (!found) continue;
    int index = -1;
    for (size_t b = 0; b < tree.boxes.size(); ++b) {
      if (tree.boxes[b] == found) index = static_cast<int>(b);
    }
    fuzz::Check(index >= 0);
    int32_t left = 0, top = 0;
    DocumentOrigin(tree, index, &left, &top);
    fuzz::Check(x >= left && x < left + found->GetWidth());
    fuzz::Check(y >= top && y < top + found->GetHeight());
  }

  // The border box of every box, wherever the walk reaches it from.
  for (size_t b = 0; b < tree.boxes.size(); ++b) {
    CountingPaintView view;
    ElementRectTraversal rect_walk(nullptr, &view, tree.elements[b], ELEMENT_RECT_BORDER);
    fuzz::Check(rect_walk.TraverseDocument(root, nullptr, false) == 0);
    fuzz::Check(view.translation_x == 0 && view.translation_y == 0);
    TraversalRect found;
    const bool has_area = tree.boxes[b]->GetWidth() > 0 && tree.boxes[b]->GetHeight() > 0;
    // An empty block keeps its place as a rectangle too.
    const bool got = rect_walk.GetResult(&found);
    if (has_area) fuzz::Check(got);
    if (!got) continue;
    int32_t left = 0, top = 0;
    DocumentOrigin(tree, static_cast<int>(b), &left, &top);
    fuzz::Check(found.left == left && found.top == top);
    if (!has_area) continue;
    fuzz::Check(found.right == left + tree.boxes[b]->GetWidth() - 1);
    fuzz::Check(found.bottom == top + tree.boxes[b]->GetHeight() - 1);
  }

  NullPaintDocument document;
  for (int i = 0; i < 3; ++i) {
    CountingPaintView view;
    view.refuse_layers = in.Pick(2) != 0;
    const int32_t left = in.Signed(200);
    const int32_t top = in.Signed(200);
    const TraversalRect rect{left, top, left + in.Pick(300), top + in.Pick(300)};
    PaintTraversal paint(nullptr, &view, &document, rect, nullptr, in.Pick(2) * 70, 0xFFFFFF, 0);
    fuzz::Check(paint.TraverseDocument(root, nullptr, false) == 0);
    fuzz::Check(view.translation_x == 0 && view.translation_y == 0);
    fuzz::Check(view.IsBalanced());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  {
    MarkupModule markup;
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  return 0;
}
