// Floats of any size, side and margins, some inside a nested block, placed,
// moved and destroyed as the input says, then asked for bands and
// clearance: a band never has a negative width, never moves the line up,
// asking again (strictly) where it moved the line gives the same band, and the
// clearance of each side is the lowest bottom of that side's floats, found
// without the records. The boxes give the budget back.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/doctree/names/markup_codes.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/style/computed/css_keyword_values.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

class SizedContent : public BlockContent {
 public:
  SizedContent(int32_t width, int32_t height) noexcept {
    width_ = width;
    height_ = height;
  }
};

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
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

MarkupNode* Element(MarkupNode* parent) {
  MarkupNode* node = MarkupNode::Create();
  Check(node != nullptr);
  node->SetType(HTML_ELEMENT_DIV);
  node->SetNamespaceIndex(XML_NS_INDEX_HTML);
  if (parent) static_cast<TreeNode*>(node)->AppendTo(parent);
  return node;
}

template <class Box>
Box* MakeBox(MarkupNode* element, int16_t x, int32_t y, int32_t width, int32_t height) {
  auto* box = new (std::nothrow) Box(element, MakeOwn<SizedContent>(width, height));
  Check(box != nullptr);
  box->SetHorizontalPosition(x);
  box->SetVerticalPosition(y);
  element->SetLayoutBox(box);
  return box;
}

// The lowest bottom of the side's floats in the root's coordinates, from
// the boxes alone.
int64_t LowestBottom(FloatList* list, bool left, int32_t nested_y, MarkupNode* nested) {
  int64_t lowest = INT64_MIN;
  for (ListItem* item = list->First(); item; item = item->Next()) {
    FloatBox* box = static_cast<FloatEntry*>(item)->GetFloatBox();
    if (((box->GetFloatFlags() & FloatBox::FLOAT_LEFT) != 0) != left) continue;
    const int64_t offset = box->GetElement()->ParentNode() == nested ? nested_y : 0;
    lowest = std::max(lowest, offset + box->GetVerticalPosition() - box->GetMarginTop() +
                                  box->GetHeight() + box->GetMarginSum());
  }
  return lowest;
}

void Run(Bytes& in) {
  MarkupNode* root = Element(nullptr);
  auto* root_box = MakeBox<ScrollBlockBox>(root, 0, 0, 300, 1000);
  const int32_t nested_y = in.Short();
  auto* nested = MakeBox<BlockBox>(Element(root), 0, nested_y, 300, 100);
  FloatList* list = root_box->GetFormattingContext()->Floats();
  std::vector<FloatBox*> floats;

  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte();
    if ((op & 7) == 7 && !floats.empty()) {
      // Destroy one.
      const size_t at = in.Byte() % floats.size();
      delete floats[at];
      floats.erase(floats.begin() + at);
      continue;
    }
    if ((op & 7) == 6 && !floats.empty()) {
      // Move one down and place it again.
      FloatBox* box = floats[in.Byte() % floats.size()];
      box->SetVerticalPosition(box->GetVerticalPosition() + in.Byte());
      list->RegisterFloat(box);
      continue;
    }
    const bool left = op & 8;
    MarkupNode* parent = (op & 16) ? nested->GetElement() : root;
    const int16_t x = in.Short();
    const int32_t y = in.Short();
    const int32_t width = in.Byte() * 4;
    const int32_t height = in.Short() & 0x7FFF;
    FloatBox* box = MakeBox<FloatBox>(Element(parent), x, y, width, height);
    const uint32_t flags = ((op & 32) ? FloatBox::FLOAT_MAY_SHRINK : 0u) |
                           ((op & 64) ? FloatBox::FLOAT_CLEARS : 0u) |
                           (left ? FloatBox::FLOAT_LEFT : 0u);
    box->SetFloatFlags(flags | static_cast<uint16_t>(left ? width : in.Byte()));
    const auto margin_sum = static_cast<int8_t>(in.Byte());
    const auto margin_top = static_cast<int8_t>(in.Byte());
    box->SetMargins(margin_top, margin_sum);
    list->RegisterFloat(box);
    floats.push_back(box);
  }

  for (int query = 0; query < 8; ++query) {
    int32_t y = in.Short() * 4;
    int32_t left = in.Short();
    int32_t width = in.Byte() * 2;
    const bool strict = in.Byte() & 1;
    const int32_t minimum = in.Byte();
    const int32_t line = in.Byte();
    const int32_t asked_y = y;
    const int32_t given_left = left;
    const int32_t given_width = width;
    const int32_t next = list->GetFreeBand(root_box, &y, &left, &width, strict, minimum, line);
    Check(width >= 0 && width <= 0xFFFF);
    Check(y >= asked_y);
    Check(next > 0);
    // Strict from the start, the walk at the line's last place is the same
    // walk again.
    if (!strict) continue;
    int32_t again_y = y, again_left = given_left, again_width = given_width;
    const int32_t again =
        list->GetFreeBand(root_box, &again_y, &again_left, &again_width, strict, minimum, line);
    Check(again_y == y && again_left == left && again_width == width && again == next);
  }

  const int32_t clear_left = list->GetClearance(root_box, CSS_KW_LEFT);
  const int32_t clear_right = list->GetClearance(root_box, CSS_KW_RIGHT);
  const int64_t lowest_left = LowestBottom(list, true, nested_y, nested->GetElement());
  const int64_t lowest_right = LowestBottom(list, false, nested_y, nested->GetElement());
  Check(lowest_left == INT64_MIN ? clear_left == FloatList::NONE : clear_left == lowest_left);
  Check(lowest_right == INT64_MIN ? clear_right == FloatList::NONE : clear_right == lowest_right);
  Check(list->GetClearance(root_box, CSS_KW_BOTH) == std::max(clear_left, clear_right));

  for (FloatBox* box : floats) delete box;
  delete nested;
  delete root_box;
  MarkupNode::DeleteSubtree(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WithMarkupCore([&] {
    const int32_t used = DocMemoryBudget::Current()->Used();
    Bytes in(data, size);
    Run(in);
    Check(DocMemoryBudget::Current()->Used() == used);
  });
  return 0;
}
