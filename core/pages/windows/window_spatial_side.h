// WindowSpatialSide: the window as its keypad navigator sees it: the page
// its navigation manager shows, the page of its active frame, its window
// control's highlight notices, and the focus leaving the page when a move
// finds nothing more in its direction.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/pages/spatial/spatial_hosts.h"

class BrowserWindow;
class PageDocument;

class WindowSpatialSide final : public SpatialWindow {
 public:
  explicit WindowSpatialSide(BrowserWindow* window) noexcept : window_(window) {}

  // The page's searched side; null without a laid-out page.
  static SpatialDocument* SpatialOf(PageDocument* page) noexcept;

  SpatialDocument* GetTopDocument() override;
  SpatialDocument* GetActiveFrameDocument() override;
  void SetActiveDocument(SpatialDocument* document) override;
  // A frameset shown stacked or fitted lays its frames out inside the top
  // page, whose view they then scroll with.
  bool LaysOutFramesInParent() override;
  void HighlightMoved() override;
  void HighlightGone() override;
  // From the middle of the highlighted element's edge in the direction
  // when it has a box, else from the window's.
  void PassFocusOut(int32_t direction) override;

 private:
  PageDocument* TopPage() const noexcept;

  BrowserWindow* window_;
};
