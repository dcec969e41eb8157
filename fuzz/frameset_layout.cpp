// Framesets made from the input: nested frameset and frame elements with
// rows, cols, border, frameborder and noresize values the bytes pick, laid
// out at a size and in a frame mode the input picks, then fitted to their
// content and dragged at their borders. No undefined behaviour; no frame of
// negative size; every frame inside its parent along its parent's axis;
// side by side, each frameset's children and the gaps between them fill
// it exactly, and a drag keeps them doing so.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/frames/frameset_size_list.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

// Mixes shares, percentages and pixel lengths with sums over 100%, zero sizes, an empty list, text
// that is no number and a number too large for 32 bits.
const char* const kLists[] = {"*",       "*,*",        "2*,*",          "10%,*",    "60%,60%",
                              "100,200", "100,10%",    "0,*,0",         "x,50",     "1.5*,3*",
                              "",        "50,20%,*",   "99999999999,1", "5%,5%,5%", "300,300,300",
                              "*,100%",  "1,1,1,1,1,1"};
// Each entry but the first starts with a space, because it is appended straight after the tag name
// or the previous attribute.
const char* const kBorders[] = {"",
                                " border=0",
                                " border=4",
                                " framespacing=9",
                                " border=-3",
                                " frameborder=0",
                                " frameborder=1 border=1"};

// Stands in for the window around the frames. Run sets mode and layout_mode before it makes a
// frame; scaling changes nothing, so screen and document lengths are equal, and opening a URL
// succeeds without loading anything.
class Owner : public FrameOwner {
 public:
  int32_t GetFrameMode() override { return mode; }
  int32_t GetLayoutMode() override { return layout_mode; }
  int32_t TakeFrameId() override { return next_id++; }
  int32_t ScaleToScreen(int32_t value) override { return value; }
  int32_t ScaleToDoc(int32_t value) override { return value; }
  int32_t GetWindowViewWidth() override { return view_width; }
  int32_t GetWindowViewHeight() override { return view_height; }
  int32_t GetWindowType() override { return 0; }
  const uni_char* GetRenderingModeUri() override { return nullptr; }
  BrowserWindow* GetWindow() override { return nullptr; }
  BaseDocument* GetDocument() override { return nullptr; }
  DocumentView* GetView() override { return nullptr; }
  Status OpenFrameUrl(FrameNode*, const uni_char*) override { return STATUS_OK; }
  void ForgetFrame(FrameNode*) override {}
  void FramesLoaded(FrameNode*) override {}

  int32_t mode = 0;
  int32_t layout_mode = 0;
  int32_t next_id = 1;
  int32_t view_width = 240;
  int32_t view_height = 320;
};

// A cursor over input it does not own. Past the end Next gives 0, so callers may read several
// bytes after one More.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Turns bytes into markup, one element or end tag a round. Every round uses at least one byte, so
// the loop ends; the length is tested only between rounds, so the last tag may pass 4000.
std::string Frameset(Bytes* bytes) {
  std::string markup;
  int open = 0;
  while (bytes->More() && markup.size() < 4000) {
    const uint8_t op = bytes->Next();
    switch (op % 4) {
      case 0:
      case 1: {
        // Bits 0 and 1 ask for rows and cols, the bits above pick the border text. With 11 both
        // lists are written and 11 >> 2 = 2 picks " border=4".
        const uint8_t lists = bytes->Next();
        markup += "<frameset";
        if (lists & 1)
          markup += std::string(" rows='") + kLists[bytes->Next() % std::size(kLists)] + "'";
        if (lists & 2)
          markup += std::string(" cols='") + kLists[bytes->Next() % std::size(kLists)] + "'";
        markup += kBorders[(lists >> 2) % std::size(kBorders)];
        markup += ">";
        ++open;
        break;
      }
      case 2:
        // Here op % 4 is 2, so higher bits choose: 2 gives a plain frame, 6 noresize, 10
        // frameborder=0, and 14 noresize because that bit is tested first.
        markup += (op & 4) ? "<frame noresize>" : (op & 8) ? "<frame frameborder=0>" : "<frame>";
        break;
      default:
        // The outermost frameset is never closed here, so whatever follows it still lands inside
        // it. Framesets open at the end are left for the parser to close.
        if (open > 1) {
          markup += "</frameset>";
          --open;
        }
        break;
    }
  }
  return markup;
}

// A frameset without children is not a leaf, although it is empty.
bool IsLeaf(const FrameNode* node) { return node->IsEmpty() && !node->IsFrameset(); }

int32_t Along(const FrameNode* node, bool vertical) {
  return vertical ? node->GetY() : node->GetX();
}

// Calling this with the axis negated gives the size across the parent's axis.
int32_t Length(const FrameNode* node, bool vertical) {
  return vertical ? node->GetHeight() : node->GetWidth();
}

// Every node of the tree, without recursion.
std::vector<FrameNode*> Nodes(FrameNode* root) {
  std::vector<FrameNode*> nodes;
  for (FrameNode* node = root; node; node = node->NextInOrder()) nodes.push_back(node);
  return nodes;
}

// Sizes and child positions must not be negative in any mode. Only side_by_side asks for exact
// placement, and fitted then counts the gaps between children as zero.
void CheckTree(FrameNode* root, bool side_by_side, bool fitted) {
  for (FrameNode* node : Nodes(root)) {
    Check(node->GetWidth() >= 0 && node->GetHeight() >= 0);
    Check(node->GetDocWidth() >= 0 && node->GetDocHeight() >= 0);
    if (node->IsEmpty()) continue;
    const bool vertical = node->IsRows();
    // Gaps that do not fit are narrowed to what does.
    const int64_t count = node->Count();
    // With 5 children, a border of 9 and a length of 20, the 4 gaps would need 36, so each becomes
    // 20 / 4 = 5. The 64-bit product cannot overflow.
    int64_t gap = fitted ? 0 : node->GetBorderWidth();
    if (count > 1 && (count - 1) * gap > Length(node, vertical))
      gap = Length(node, vertical) / (count - 1);
    int64_t total = 0;
    int64_t gaps = 0;
    // The first child's own position is the start, yet it must turn out 0: the last child has to
    // end within the parent while lengths and gaps add up to the parent's whole length, and no
    // position may be negative.
    int64_t expected_start = Along(node->FirstChildFrame(), vertical);
    for (FrameNode* child = node->FirstChildFrame(); child; child = child->NextFrame()) {
      if (child != node->FirstChildFrame()) gaps += gap;
      Check(Along(child, vertical) >= 0);
      if (!side_by_side) continue;
      Check(Along(child, vertical) == expected_start);
      Check(int64_t{Along(child, vertical)} + Length(child, vertical) <= Length(node, vertical));
      // Across the axis each child spans its whole parent.
      Check(Length(child, !vertical) == Length(node, !vertical));
      expected_start += Length(child, vertical) + gap;
      total += Length(child, vertical);
    }
    if (side_by_side) Check(total + gaps == Length(node, vertical));
  }
}

void Run(Bytes* bytes) {
  Owner owner;
  const uint8_t setup = bytes->Next();
  // The setup byte is used several times: its remainder by 3 is the mode, bit 2 the layout mode,
  // and its top three bits complete the width.
  owner.mode = setup % 3;
  owner.layout_mode = (setup >> 2) & 1;
  // Widths reach 2047: a byte of 100 with setup 160 gives 800 | 5 = 805. Heights are multiples of
  // 4 up to 1020, and both may be 0.
  const int32_t width = (bytes->Next() << 3) | (setup >> 5);
  const int32_t height = bytes->Next() << 2;
  const std::string markup = Frameset(bytes);
  MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
  doctree_testing::QuietPage page;
  MarkupDocument loaded(&page, nullptr, nullptr, nullptr);
  doctree_testing::Utf8PageLoader loader(512);
  (void)loader.Load(&loaded, markup);
  MarkupNode* frameset = nullptr;
  // Takes the first HTML frameset in tree order. The parser may leave none, for example when the
  // input made only frames, and then there is nothing to lay out.
  for (TreeNode* walk = loaded.Root(); walk && !frameset; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsType(HTML_ELEMENT_FRAMESET, XML_NS_TYPE_HTML)) frameset = node;
  }
  if (!frameset) return;
  // Declared after owner and loaded, whose objects it is given pointers to, so it is destroyed
  // before them.
  Own<FrameNode> root =
      MakeOwn<FrameNode>(owner.TakeFrameId(), 0, 0, width, height, &owner, frameset,
                         FRAMESET_SIZE_ABSOLUTE, width, false, nullptr, false);
  Check(root != nullptr);
  root->SetRoot(true);
  Check(root->Init().IsOk());
  // Running out of memory ends the run without a failure; any other status goes on to layout.
  if (root->BuildFromFrameset(nullptr) == STATUS_NO_MEMORY) return;
  root->SetSize(width, height);
  Check(root->Layout(true, true, true, false, nullptr) != STATUS_NO_MEMORY);
  // Exact filling is expected in normal mode with layout mode 0, and also in fitted mode, where
  // the check uses no gaps.
  const bool side_by_side = owner.mode == FRAME_MODE_NORMAL && owner.layout_mode == 0;
  CheckTree(root.get(), side_by_side || owner.mode == FRAME_MODE_FITTED,
            owner.mode == FRAME_MODE_FITTED);
  if (owner.mode != FRAME_MODE_NORMAL) {
    root->FitToContent(owner.mode);
    // After fitting to content the children need not fill their parent exactly, so only the signs
    // of sizes and positions are checked.
    CheckTree(root.get(), false, owner.mode == FRAME_MODE_FITTED);
    return;
  }
  for (int drag = 0; drag < 4 && bytes->More(); ++drag) {
    // Scales a byte to a point inside the root: 128 at width 800 gives 400, and 255 still stays
    // below the width.
    const int32_t x = bytes->Next() * width / 256;
    const int32_t y = bytes->Next() * height / 256;
    FrameNode* border = root->FindResizeBorderAt(x, y);
    // A miss still uses up one of the four drags and its two bytes.
    if (!border) continue;
    // A border lies between two siblings, so the frame found for it cannot be the first child.
    Check(border->PreviousFrame() != nullptr);
    border->StartResize(x, y);
    // The signed offset goes from -128 to 127, so 0xF0 moves by -16. The target may lie outside
    // the root, and the layout must hold all the same.
    const int32_t to_y = y + static_cast<int8_t>(bytes->Next());
    const int32_t to_x = x + static_cast<int8_t>(bytes->Next());
    border->MoveResize(to_x, to_y);
    CheckTree(root.get(), side_by_side, false);
  }
  Check(!IsLeaf(root.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // A clock set by hand gives every run the same time, so an input behaves alike each time.
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    // The module lives on this block's stack, so DestroyModules must run before the block ends,
    // and Core::Delete after it. Run has by then dropped its documents and frames.
    MarkupModule markup;
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Bytes bytes(data, size);
    Run(&bytes);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
