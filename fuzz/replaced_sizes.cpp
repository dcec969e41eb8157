// Random intrinsic sizes and ratios, CSS sizes, min and max, box-sizing,
// extras and percentages through the replaced used-size rules: the used
// size stays within what the fields hold and within the clamps (min
// winning), never below one pixel unless zero is allowed, and an image
// whose sizes are all left to it keeps its ratio within a pixel.
//
// An input whose first word has its top bit set is a line of words and
// images instead (sizes, vertical alignment, the block's width), laid out
// as a page: every image keeps its own size, stands inside its block (one
// wider than the block inside it vertically), no two images overlap, and
// the boxes give the budget back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/layout/replaced/replaced_size.h"
#include "core/layout/testing/bmp_file.h"
#include "core/layout/testing/geometry_harness.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;

  uint32_t Take() {
    uint32_t v = 0;
    const size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
  }
  // Mostly ordinary sizes, sometimes the extremes of the field.
  int32_t Size16() {
    const uint32_t v = Take();
    switch (v & 7) {
      case 0:
        return static_cast<int16_t>(v >> 16);
      case 1:
        return static_cast<int32_t>(v >> 16) % 3 == 0 ? 32767 : 65535;
      default:
        return static_cast<int32_t>((v >> 3) % 900);
    }
  }
  int32_t Css() {
    const uint32_t v = Take();
    switch (v & 3) {
      case 0:
        return REPLACED_AUTO;
      case 1:
        return -static_cast<int32_t>((v >> 2) % 300) - 1;
      default:
        return static_cast<int32_t>((v >> 2) % ((v & 4) ? 100000000 : 900));
    }
  }
  int32_t Limit() {
    const uint32_t v = Take();
    return (v & 1) ? REPLACED_NO_LIMIT : static_cast<int32_t>((v >> 1) % 2000);
  }
};

// One page harness for the process: the core and its modules stay.
struct LinePages {
  LinePages() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!modules.Install().IsOk()) return;
    if (!RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) return;
    harness = std::make_unique<geometry_testing::GeometryHarness>();
    ready = harness->IsUsable();
  }
  ManualClock clock{0, 1.6e12};
  geometry_testing::GeometryModules modules;
  std::unique_ptr<geometry_testing::GeometryHarness> harness;
  bool ready = false;
};

struct LineImage {
  int32_t width;
  int32_t height;
};

void CheckLineOfImages(Reader* in) {
  static LinePages pages;
  fuzz::Check(pages.ready);
  const char* kAligns[] = {"baseline", "middle", "top", "bottom", "text-top", "text-bottom"};
  const int32_t block_width = 40 + static_cast<int32_t>(in->Take() % 500);
  std::map<std::string, std::string> files;
  std::vector<LineImage> images;
  std::string body;
  while (in->size > 0 && images.size() < 24) {
    const uint32_t v = in->Take();
    if ((v & 3) == 0) {
      body += std::string(1 + (v >> 2) % 9, 'w') + " ";
      continue;
    }
    const LineImage image{1 + static_cast<int32_t>((v >> 2) % 300),
                          1 + static_cast<int32_t>((v >> 11) % 300)};
    const std::string name = std::to_string(image.width) + "x" + std::to_string(image.height);
    files[name + ".bmp"] = geometry_testing::GreyBmpFile(image.width, image.height);
    body += "<img id=i" + std::to_string(images.size()) + " src=" + name +
            ".bmp style=\"vertical-align:" + kAligns[(v >> 20) % 6] + "\">";
    // Spaces between all items: each line may end after any of them.
    body += (v >> 24) & 1 ? " " : "\n";
    images.push_back(image);
  }
  const std::string page =
      "<!DOCTYPE html><html><head><style>html,body{margin:0;display:block}"
      "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px}"
      "div{display:block;width:" +
      std::to_string(block_width) + "px}img{display:inline}</style></head><body><div id=d>" + body +
      "</div></body></html>";
  geometry_testing::GeometryHarness* harness = pages.harness.get();
  harness->SetImages(files);
  fuzz::Check(harness->Load(page, 800));
  const int32_t loaded = DocMemoryBudget::Current()->Used();
  fuzz::Check(harness->LayOut());
  std::map<std::string, geometry_testing::ElementBox> boxes;
  for (const auto& box : harness->Boxes()) boxes[box.id] = box;
  const geometry_testing::ElementBox block = boxes.at("d");
  std::vector<geometry_testing::ElementBox> placed;
  for (size_t i = 0; i < images.size(); ++i) {
    const auto found = boxes.find("i" + std::to_string(i));
    fuzz::Check(found != boxes.end());
    const geometry_testing::ElementBox& box = found->second;
    fuzz::Check(box.width == images[i].width && box.height == images[i].height);
    fuzz::Check(box.y >= block.y && box.y + box.height <= block.y + block.height);
    fuzz::Check(box.x >= block.x);
    if (box.width <= block.width) fuzz::Check(box.x + box.width <= block.x + block.width);
    for (const auto& other : placed) {
      const bool apart = box.x >= other.x + other.width || other.x >= box.x + box.width ||
                         box.y >= other.y + other.height || other.y >= box.y + box.height;
      fuzz::Check(apart);
    }
    placed.push_back(box);
  }
  harness->ReleaseBoxes();
  fuzz::Check(DocMemoryBudget::Current()->Used() == loaded);
  harness->Unload();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  Reader in{data, size};
  const uint32_t bits = in.Take();
  if (bits & 0x80000000u) {
    CheckLineOfImages(&in);
    return 0;
  }
  ReplacedSizeRequest r;
  r.intrinsic_width = static_cast<int16_t>(in.Size16());
  r.intrinsic_height = in.Size16();
  if (bits & 1) r.intrinsic_height = -r.intrinsic_height;
  const uint32_t ratio = in.Take();
  r.ratio = (bits & 2) ? static_cast<int32_t>(ratio & 0x7FFFFFFF) : (bits & 4) ? 1 : 0;
  r.keeps_intrinsic_ratio = bits & 8;
  r.allows_zero_size = bits & 16;
  r.css_width = in.Css();
  r.width_content_sized = (bits & 0x60) == 0x60;
  r.css_height = in.Css();
  if (r.css_height < 0) r.css_height = REPLACED_AUTO;
  r.min_width = std::max(in.Limit(), 0);
  r.max_width = in.Limit();
  r.min_height = std::max(in.Limit(), 0);
  r.max_height = in.Limit();
  r.min_width_percentage = bits & 0x80;
  r.border_box = bits & 0x100;
  r.horizontal_extra = static_cast<int32_t>(in.Take() % 64);
  r.vertical_extra = static_cast<int32_t>(in.Take() % 64);
  r.shrink_extra = std::min<int32_t>(r.horizontal_extra, static_cast<int32_t>(in.Take() % 64));
  r.available_width = (bits & 0x200) ? -1 : static_cast<int32_t>(in.Take() % 5000);
  r.available_height = (bits & 0x400) ? -1 : static_cast<int32_t>(in.Take() % 5000);
  r.shrink_to_fit = bits & 0x800;
  r.widen_hairline = bits & 0x1000;

  const ReplacedUsedSize used = ResolveReplacedSize(r);
  const int32_t floor = r.allows_zero_size ? 0 : 1;
  fuzz::Check(used.width >= floor && used.width <= REPLACED_SIZE_LIMIT);
  fuzz::Check(used.height >= floor && used.height <= REPLACED_SIZE_LIMIT);
  fuzz::Check(used.border_width >= 0 && used.border_width <= REPLACED_SIZE_LIMIT);
  fuzz::Check(used.border_height >= used.height);
  fuzz::Check(used.minimum_width >= 0 && used.maximum_width >= 0);

  // The clamps, min winning, on the box the limits apply to.
  const int32_t width_box = used.width + (r.border_box ? r.horizontal_extra : 0);
  const int32_t height_box = used.height + (r.border_box ? r.vertical_extra : 0);
  if (used.width > 1 && r.max_width >= 0)
    fuzz::Check(width_box <= std::max(r.max_width, r.min_width));
  if (r.min_width <= REPLACED_SIZE_LIMIT) fuzz::Check(width_box >= r.min_width);
  if (used.height > 2 && r.max_height >= 0)
    fuzz::Check(height_box <= std::max(r.max_height, r.min_height));
  if (r.min_height <= REPLACED_SIZE_LIMIT) fuzz::Check(height_box >= r.min_height);

  // Nothing but the image decides: its ratio holds.
  const bool free = r.css_width == REPLACED_AUTO && r.css_height == REPLACED_AUTO &&
                    !r.width_content_sized && r.min_width == 0 && r.max_width < 0 &&
                    r.min_height == 0 && r.max_height < 0 && !r.border_box;
  const int64_t iw = r.intrinsic_width;
  const int64_t ih = r.intrinsic_height;
  if (free && r.keeps_intrinsic_ratio && iw > 0 && ih > 0 && ih <= REPLACED_SIZE_LIMIT &&
      used.width > 1 && used.height > 2) {
    fuzz::Check(std::llabs(int64_t{used.width} * ih - int64_t{used.height} * iw) <= iw + ih);
  }
  return 0;
}
