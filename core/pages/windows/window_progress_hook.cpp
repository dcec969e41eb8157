/*
 * Routes a loader's progress report to the browser window it belongs to and turns it into the
 * matching call on that window. The router a report comes with is looked for window by window:
 * first as the window's own, then in its navigation manager and in the managers of the frames
 * below. The two search helpers call each other, one taking a manager and the other a frame tree.
 * A report whose router no window holds is dropped.
 */
#include "core/pages/windows/window_progress_hook.h"

#include <string>

#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"

namespace {

constexpr int PROGRESS_TRANSFER_STARTS = 11;
constexpr int PROGRESS_BYTES = 13;
constexpr int PROGRESS_SECURITY = 18;
constexpr int PROGRESS_TRANSFER_KIND = 20;

bool IsStatusKind(int kind) {
  return (kind >= 1 && kind <= 9) || kind == 12 || (kind >= 14 && kind <= 17) || kind == 26;
}

bool FramesHaveRouter(FrameNode* root, const MessageRouter* router, int depth);

// The manager or one of the frames of the pages it holds listens on the
// router; frames nest only so deep.
bool ManagerHasRouter(NavigationManager* manager, const MessageRouter* router, int depth) {
  // The window's manager is depth 0 and each frame level adds one, so a manager at depth 33 counts
  // as not having the router.
  if (!manager || depth > 32) return false;
  if (manager->GetMessageRouter() == router) return true;
  PageDocument* page = manager->CurrentPage();
  if (!page) return false;
  return FramesHaveRouter(page->GetFramesetRoot(), router, depth) ||
         FramesHaveRouter(page->GetInlineFrameRoot(), router, depth);
}

bool FramesHaveRouter(FrameNode* root, const MessageRouter* router, int depth) {
  if (!root) return false;
  for (FrameNode* leaf = root->FirstLeaf(); leaf; leaf = leaf->NextLeaf()) {
    // Meeting the root itself ends the walk, so the root's own manager is not asked here.
    if (leaf == root) break;
    if (ManagerHasRouter(leaf->GetNavigationManager(), router, depth + 1)) return true;
  }
  return false;
}

}  // namespace

BrowserWindow* WindowProgressHook::FindWindowByRouter(BrowserWindowList* list,
                                                      const MessageRouter* router) {
  if (!list || !router) return nullptr;
  for (BrowserWindow* window = list->First(); window;
       window = static_cast<BrowserWindow*>(window->Next())) {
    if (window->GetMessageRouter() == router) return window;
    if (ManagerHasRouter(window->GetNavigationManager(), router, 0)) return window;
  }
  return nullptr;
}

void WindowProgressHook::ReportProgress(MessageRouter* router, UrlRecord*, int kind, int32_t number,
                                        std::u16string_view text) {
  BrowserWindow* window = FindWindowByRouter(list_, router);
  if (!window) return;
  // The texts come as views; the window takes terminated ones.
  const std::u16string held(text);
  // An empty text becomes null, because SetProgressStatus ignores a repeated kind only when its
  // text is null.
  const uni_char* line = text.empty() ? nullptr : held.c_str();
  if (kind == PROGRESS_TRANSFER_STARTS || kind == PROGRESS_BYTES) {
    window->ReportTransfer(number, kind == PROGRESS_TRANSFER_STARTS, line);
  } else if (kind == PROGRESS_SECURITY) {
    // Only the low byte of the number is the level: 0x102 sets level 2.
    window->SetSecurityState(number & 0xFF, 0, line);
  } else if (kind == PROGRESS_TRANSFER_KIND) {
    // Shows the transfer line without adding to the byte count, as ReportTransfer would.
    window->SetProgressStatus(PROGRESS_TRANSFER_STARTS, line);
  } else if (IsStatusKind(kind)) {
    window->SetProgressStatus(kind, line);
  }
}
