// ViewClipTable: where each browser view lies in the front end's device
// window, so that native windows placed over a view (the hosts of embedded
// controls) can be clipped to it. The front end sets a record after each
// layout of its view area; the platform windows of the browser windows shown
// in that view are then told to move their native children.
//
// Records are added and updated in place, never removed while the table
// exists. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"

class CompositorView;
class PortWindow;

struct ViewClipValue {
  intptr_t hostWindow = 0;  // the front-end window that shows the view
  bool hasRect = false;
  // The view's area in the host window's client coordinates.
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  void* coveredRegion = nullptr;  // what other front-end windows cover; theirs

  static void Clear(ViewClipValue* value) { *value = ViewClipValue{}; }
};

struct ViewClipRect {
  int32_t left, top, right, bottom;
};

class ViewClipTable {
 public:
  // The platform windows of the browser windows in order; the documents
  // layer installs it. Without one no window is told.
  using WindowVisitor = void (*)(PortWindow* window, void* context);
  using WindowWalk = void (*)(WindowVisitor visit, void* context);
  static void SetWindowWalk(WindowWalk walk) { walk_ = walk; }

  ViewClipTable() = default;
  ~ViewClipTable() { records_.DeleteAll(); }
  ViewClipTable(const ViewClipTable&) = delete;
  ViewClipTable& operator=(const ViewClipTable&) = delete;

  // Without a rectangle the old one is kept. When memory runs out nothing is
  // stored and no window is told.
  void Set(const CompositorView* key, intptr_t host_window, const ViewClipRect* rect,
           void* covered_region);
  // False, with out unchanged, when no record has that key.
  bool Lookup(const CompositorView* key, ViewClipValue* out) const;

 private:
  struct Record : ListItem {
    const CompositorView* key = nullptr;
    ViewClipValue value;
  };

  Record* Find(const CompositorView* key) const;

  ListHead records_;
  inline static WindowWalk walk_ = nullptr;
};
