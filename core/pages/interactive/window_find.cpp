#include "core/pages/interactive/window_find.h"

#include "core/base/memory/own.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"

namespace {

// Frames inside frames deeper than this are not searched.
constexpr int32_t kMaxFrameDepth = 16;

struct PageEntry {
  PageDocument* page;
  // The frame showing the page in its parent's tree; null for the top.
  FrameNode* frame;
  int32_t parent;
};

struct PageOrder {
  PageEntry entries[WINDOW_FIND_MAX_PAGES];
  int32_t count = 0;

  bool Holds(const PageDocument* page) const noexcept {
    for (int32_t i = 0; i < count; ++i)
      if (entries[i].page == page) return true;
    return false;
  }
};

PageFind* FindOf(PageDocument* page) noexcept {
  PageInteractiveHost* host = page ? page->GetInteractive() : nullptr;
  return host ? host->Find() : nullptr;
}

// The page, then the pages of its frames in tree order, each followed by
// its own frames.
void Collect(PageOrder* order, PageDocument* page, FrameNode* frame, int32_t parent,
             int32_t depth) noexcept {
  if (!page || depth > kMaxFrameDepth || order->count >= WINDOW_FIND_MAX_PAGES ||
      order->Holds(page))
    return;
  const int32_t index = order->count;
  order->entries[order->count++] = PageEntry{page, frame, parent};
  for (FrameNode* root : {page->GetFramesetRoot(), page->GetInlineFrameRoot()}) {
    if (!root) continue;
    // The walk ends where the root's subtree does.
    const FrameNode* stop = nullptr;
    for (const FrameNode* up = root; up && !stop; up = up->GetParentFrame()) stop = up->NextFrame();
    for (FrameNode* at = root; at && at != stop; at = at->NextInOrder()) {
      PageDocument* inner = at->GetPageDocument();
      if (inner && inner != page) Collect(order, inner, at, index, depth + 1);
    }
  }
}

// The entry of the active frame, followed down through the pages' own
// active frames.
int32_t ActiveEntry(const PageOrder& order) noexcept {
  int32_t current = 0;
  for (bool moved = true; moved;) {
    moved = false;
    FrameNode* active = order.entries[current].page->GetActiveFrameNode();
    if (!active) break;
    for (int32_t i = current + 1; i < order.count; ++i) {
      if (order.entries[i].frame != active || order.entries[i].parent != current) continue;
      current = i;
      moved = true;
      break;
    }
  }
  return current;
}

// The page's frame becomes the active one of every page above it.
void Activate(const PageOrder& order, int32_t index) noexcept {
  if (index == 0) {
    order.entries[0].page->SetActiveFrameNode(nullptr);
    return;
  }
  for (int32_t at = index; order.entries[at].parent >= 0; at = order.entries[at].parent)
    order.entries[order.entries[at].parent].page->SetActiveFrameNode(order.entries[at].frame);
}

}  // namespace

int32_t WindowFind::CollectPages(BrowserWindow* window, PageDocument** pages,
                                 int32_t capacity) noexcept {
  NavigationManager* manager = window ? window->GetNavigationManager() : nullptr;
  PageDocument* top = manager ? manager->CurrentPage() : nullptr;
  if (!top || capacity <= 0) return 0;
  Own<PageOrder> order = MakeOwn<PageOrder>();
  if (!order) return 0;
  Collect(order.get(), top, nullptr, -1, 0);
  int32_t count = 0;
  for (; count < order->count && count < capacity; ++count)
    pages[count] = order->entries[count].page;
  return count;
}

int32_t WindowFind::FindText(BrowserWindow* window, const uni_char* text, int32_t length,
                             const PageFindOptions& options, PageDocument** page,
                             SelectionRect* match) noexcept {
  if (page) *page = nullptr;
  NavigationManager* manager = window ? window->GetNavigationManager() : nullptr;
  PageDocument* top = manager ? manager->CurrentPage() : nullptr;
  if (!top || !text || length <= 0) return FIND_NOT_FOUND;
  // About 2 KB: a window's pages are few.
  Own<PageOrder> order = MakeOwn<PageOrder>();
  if (!order) return STATUS_NO_MEMORY.Value();
  Collect(order.get(), top, nullptr, -1, 0);
  const int32_t count = order->count;
  const int32_t start = ActiveEntry(*order);
  const int32_t step = options.forward ? 1 : -1;
  // Without wrap only the pages after the start are searched; with it the
  // others too, and the start page again from its start for the text
  // before its old match.
  const int32_t rounds = options.wrap ? (count > 1 ? count + 1 : 1) : count;
  int32_t answer = FIND_NOT_FOUND;
  for (int32_t k = 0; k < rounds; ++k) {
    const int32_t raw = start + k * step;
    if (!options.wrap && (raw < 0 || raw >= count)) break;
    const int32_t at = ((raw % count) + count) % count;
    PageFind* find = FindOf(order->entries[at].page);
    if (!find) continue;
    PageFindOptions these = options;
    if (k == 0) {
      // A page alone goes round inside itself.
      these.wrap = options.wrap && count == 1;
    } else {
      // A page entered anew is searched from its start (its end, backwards).
      find->Clear();
      these.repeat = false;
      these.wrap = false;
    }
    SelectionRect rect;
    answer = find->FindText(text, length, these, &rect);
    if (answer == STATUS_NO_MEMORY.Value()) break;
    if (answer != FIND_FOUND) continue;
    if (at != start) {
      if (PageFind* before = FindOf(order->entries[start].page)) before->Clear();
    }
    Activate(*order, at);
    if (page) *page = order->entries[at].page;
    if (match) *match = rect;
    break;
  }
  return answer == FIND_FOUND || answer == STATUS_NO_MEMORY.Value() ? answer : FIND_NOT_FOUND;
}
