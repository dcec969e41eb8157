// Trees of static, relative and absolutely positioned blocks with sizes,
// margins, paddings and sides from the input, laid out at one width, at a
// second, then at the first again: every pass ends, no box keeps its layout
// record, a block's place and size at the first width come back the same,
// and the boxes give the budget back.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/container_content.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/reflow/block_layout_record.h"
#include "core/layout/reflow/positioned_box.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

// Reads past the end give 0 instead of failing, so a short input still builds a complete tree and
// the same bytes always build the same one.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The low byte comes first: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives -1. The named locals
  // fix the order of the two reads.
  int16_t Short() {
    const uint8_t low = Byte();
    const uint8_t high = Byte();
    return static_cast<int16_t>(low | high << 8);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The cascade's maps and the parent links point into a Part, so it must stay at one address while
// the tree lives. The element and box are raw pointers that Run deletes itself.
struct Part {
  MarkupNode* element = nullptr;
  BlockBox* box = nullptr;
  CascadeNode node;
  ComputedStyle style;
  Part* parent = nullptr;
};

// Styles, containers and the chain the child loop pushes, all from the
// parts.
class Cascade : public LayoutCascade, public FactoryChain {
 public:
  Cascade() {
    LayoutCascade::Install(this);
    FactoryChain::Install(this);
  }
  ~Cascade() override {
    LayoutCascade::Install(nullptr);
    FactoryChain::Install(nullptr);
  }
  ComputedStyle* GetStyle(CascadeNode* node) override {
    auto found = by_node.find(node);
    return found == by_node.end() ? nullptr : &found->second->style;
  }
  // No separate copy is made: whatever layout writes through this pointer lands in the part's
  // style and is still there in the next pass.
  ComputedStyle* EnsureOwnStyle(CascadeNode* node) override { return GetStyle(node); }
  bool DependsOnMeasuringContainer(CascadeNode*) override { return false; }
  // The root has no parent part and gets null. Any other part gets the content of its tree
  // parent's box, also when it is positioned.
  ContainerContent* GetContainer(CascadeNode* node) override {
    auto found = by_node.find(node);
    if (found == by_node.end() || !found->second->parent) return nullptr;
    return found->second->parent->box->GetContainerContent();
  }
  CascadeNode* GetParentElementNode(CascadeNode*) override { return nullptr; }
  void Clear(CascadeNode*) override {}
  void ClearAfter(CascadeNode*) override {}
  // The node handed out lives in its Part and nothing is allocated, which is why Clear and
  // ClearAfter can be empty.
  CascadeNode* PushChild(CascadeNode*, LayoutContext*, MarkupNode* child) override {
    auto found = by_element.find(child);
    return found == by_element.end() ? nullptr : &found->second->node;
  }
  TableContent* FindEnclosingTable(CascadeNode*) override { return nullptr; }

  std::map<CascadeNode*, Part*> by_node;
  std::map<MarkupNode*, Part*> by_element;
};

// A container sizing itself to the width it is given, as block contents
// do.
class SizingContent : public BlockContent {
 public:
  int32_t Layout(CascadeNode*, LayoutContext*) noexcept override {
    width_ = GetBoxSide()->GetBoxWidth();
    return CONTENT_UNCHANGED;
  }
};

void ResetStyle(ComputedStyle* style) {
  style->Reset(nullptr, nullptr, false);
  style->width = ComputedStyle::AUTO_16;
  style->height = ComputedStyle::AUTO_32;
  style->fontSize = 12;
  style->textAlign = CSS_KW_LEFT;
  style->direction = CSS_KW_LTR;
}

template <class Box>
BlockBox* MakeBox(MarkupNode* element) {
  auto content = MakeOwn<SizingContent>();
  Check(content != nullptr);
  auto* box = new (std::nothrow) Box(element, std::move(content));
  Check(box != nullptr);
  element->SetLayoutBox(box);
  return box;
}

// The first byte holds flags that decide which further bytes are read, so changing the order here
// changes what an existing input means.
void StyleFrom(Bytes& in, ComputedStyle* style, uint8_t kind) {
  const uint8_t sizes = in.Byte();
  // The remainder keeps the sign, so heights run from -399 to 399.
  if (sizes & 1) style->height = in.Short() % 400;
  if (sizes & 2) style->width = static_cast<int16_t>(in.Byte() * 2);
  // Gives -1 to -100 and replaces a width set by bit 2. With both bits set and bytes 50 and 30,
  // the width is first 100, then -31.
  if (sizes & 4) style->width = static_cast<int16_t>(-1 - in.Byte() % 100);
  if (sizes & 8) style->boxSizing = CSS_KW_BORDER_BOX;
  style->marginTop = static_cast<int8_t>(in.Byte());
  style->marginBottom = static_cast<int8_t>(in.Byte());
  style->marginLeft = static_cast<int8_t>(in.Byte());
  style->marginRight = static_cast<int8_t>(in.Byte());
  style->paddingTop = in.Byte() % 32;
  style->paddingLeft = in.Byte() % 32;
  if (sizes & 16) {
    style->borderLeftWidth = in.Byte() % 8;
    style->borderLeftStyle = CSS_KW_SOLID;
    style->borderBottomWidth = in.Byte() % 8;
    style->borderBottomStyle = CSS_KW_SOLID;
  }
  if (sizes & 32) style->maxWidth = in.Short();
  if (kind == 1) style->position = CSS_KW_RELATIVE;
  if (kind >= 2) style->position = kind == 3 ? CSS_KW_FIXED : CSS_KW_ABSOLUTE;
  // Static blocks skip this part and consume no bytes for it. Opposite sides can both be set, as
  // each has its own bit.
  if (kind >= 1) {
    const uint8_t sides = in.Byte();
    if (sides & 1) style->left = in.Short();
    if (sides & 2) style->right = in.Short();
    if (sides & 4) style->top = in.Short();
    if (sides & 8) style->bottom = in.Short();
    if (sides & 16) style->zIndex = static_cast<int8_t>(in.Byte());
  }
}

struct Geometry {
  int32_t x, y, width, height;
  bool operator==(const Geometry&) const = default;
};

class Viewport : public PositionedViewport {
 public:
  Viewport() { PositionedViewport::Install(this); }
  ~Viewport() override { PositionedViewport::Install(nullptr); }
  // The viewport stays the same in all passes; only the root's width changes between them.
  int32_t GetViewportWidth() override { return 240; }
  int32_t GetViewportHeight() override { return 320; }
  bool FrameAsksNoHeight() override { return false; }
  bool GetFrameRecord(uint32_t*, int32_t*, int32_t*) override { return false; }
};

void Run(Bytes& in) {
  Cascade cascade;
  Viewport viewport;
  std::vector<std::unique_ptr<Part>> parts;
  // The kind picks the box class here and the position in StyleFrom, so both must get the same
  // value for box and style to agree.
  auto add = [&](Part* parent, uint8_t kind) -> Part* {
    // When the vector grows it moves the pointers, not the Parts, so the addresses put in the maps
    // below stay valid.
    parts.push_back(std::make_unique<Part>());
    Part* part = parts.back().get();
    part->parent = parent;
    ResetStyle(&part->style);
    part->element = MarkupNode::Create();
    Check(part->element != nullptr);
    part->element->SetType(HTML_ELEMENT_DIV);
    part->element->SetNamespaceIndex(XML_NS_INDEX_HTML);
    if (parent) static_cast<TreeNode*>(part->element)->AppendTo(parent->element);
    switch (kind) {
      case 1:
        part->box = MakeBox<RelativeStackingBlockBox>(part->element);
        break;
      case 2:
      case 3:
        part->box = MakeBox<AbsoluteStackingBlockBox>(part->element);
        break;
      default:
        part->box = MakeBox<BlockBox>(part->element);
        break;
    }
    cascade.by_node[&part->node] = part;
    cascade.by_element[part->element] = part;
    return part;
  };
  Part* root = add(nullptr, 0);
  root->style.height = ComputedStyle::AUTO_32;
  // At most 40 blocks join the root. The op byte gives both parent and kind: 0xC5 (197) with four
  // parts present picks parent 197 % 4 = 1 and kind 3, a fixed block.
  for (int i = 0; i < 40 && !in.Empty(); ++i) {
    const uint8_t op = in.Byte();
    Part* parent = parts[op % parts.size()].get();
    const uint8_t kind = (op >> 6) & 3;
    Part* part = add(parent, kind);
    StyleFrom(in, &part->style, kind);
  }
  // Widths run from 100 to 1120 in steps of 4; with the input used up, a width is 100.
  const int32_t first_width = 100 + in.Byte() * 4;
  const int32_t second_width = 100 + in.Byte() * 4;

  auto pass = [&](int32_t width) {
    // Marks all elements, so a pass does not lean on layout left by the one before.
    for (auto& part : parts) part->element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    // The root's own Layout is not called here, so its width and layout record are set by hand
    // before its children are laid out.
    root->box->GetBoxSide()->SetBoxWidth(width);
    root->box->AttachLayoutRecord(MakeOwn<BlockLayoutRecord>(nullptr, &root->node));
    LayoutContext context(nullptr);
    ContainerContent* content = root->box->GetContainerContent();
    int32_t status = content->LayoutChildren(&root->node, &context, nullptr, CONTENT_FROM_START);
    Check(status == CONTENT_DONE);
    status = content->FinishLayout(&context);
    Check(status == CONTENT_DONE || status == CONTENT_UNCHANGED);
    // Must come before the loop below, which expects the root, too, to have no record left.
    root->box->DropLayoutRecords();
    std::vector<Geometry> geometry;
    for (auto& part : parts) {
      Check(part->box->GetLayoutRecord() == nullptr);
      geometry.push_back(
          {part->box->GetX(), part->box->GetY(), part->box->GetWidth(), part->box->GetHeight()});
    }
    return geometry;
  };
  // The pass at another width lies between the two compared ones, so a value that survives from it
  // shows up as a difference.
  const std::vector<Geometry> first = pass(first_width);
  (void)pass(second_width);
  const std::vector<Geometry> again = pass(first_width);
  Check(first == again);

  // Children first: a box leaves the lists it is an entry of.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) delete (*it)->box;
  // The elements go after the boxes that were built on them. All of them descend from the root, so
  // one call frees the whole tree.
  MarkupNode::DeleteSubtree(root->element);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WithMarkupCore([&] {
    // Taken before Run and compared after it returns, when its locals are gone as well, so memory
    // still held by the tree or the passes shows as a difference.
    const int32_t used = DocMemoryBudget::Current()->Used();
    Bytes in(data, size);
    Run(in);
    Check(DocMemoryBudget::Current()->Used() == used);
  });
  return 0;
}
