// WindowFind: find in page for a window with frames. The pages the window
// shows are searched in frame order (a page before its frames, frames in
// tree order, backwards the other way round): the active frame's page
// first, from its selection on, then each next page from its start, and
// with wrap round to the pages before and to the first page's text before
// its old match. A page a match is found in becomes the active frame and
// the page searched before loses its match.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/pages/interactive/page_find.h"

class BrowserWindow;
class PageDocument;

// Pages beyond this many in one window are not searched.
inline constexpr int32_t WINDOW_FIND_MAX_PAGES = 128;

class WindowFind {
 public:
  // 3 found, 2 not, -2 out of memory. *page (when given) is the page of
  // the match and *match its rectangle in that page's document.
  static int32_t FindText(BrowserWindow* window, const uni_char* text, int32_t length,
                          const PageFindOptions& options, PageDocument** page,
                          SelectionRect* match) noexcept;
  // The window's pages in frame order, at most capacity of them; their
  // count.
  static int32_t CollectPages(BrowserWindow* window, PageDocument** pages,
                              int32_t capacity) noexcept;
};
