// The view clip records: set, updated in place, looked up, kept when memory
// runs out, and the platform windows shown inside a view told to move their
// native children when its record changes.
#include "platforms/winmob/port/views/view_clip_table.h"

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/graphics/raster/painter_view.h"
#include "core/port/port_window.h"
#include "gtest/gtest.h"
#include "platforms/winmob/port/tests/recording_view_tree.h"

namespace {

// These tests cover the records ViewClipTable keeps per view and the notice that platform windows
// get when a record changes. The table reaches the windows through a walk function installed with
// SetWindowWalk; here WalkWindows visits the list g_windows points to, which must be set before a
// walk runs. The second test builds a small view tree with one window inside the changed view and
// one elsewhere, and reads from a log which native child was told to move.
std::vector<PortWindow*>* g_windows = nullptr;

void WalkWindows(ViewClipTable::WindowVisitor visit, void* context) {
  for (PortWindow* w : *g_windows) visit(w, context);
}

TEST(ViewClipTableTest, RecordsAreSetUpdatedAndLookedUp) {
  ViewClipTable table;
  CompositorView a, b;
  ViewClipValue out;
  ViewClipValue::Clear(&out);
  EXPECT_FALSE(table.Lookup(&a, &out));
  EXPECT_EQ(out.hostWindow, 0);

  const ViewClipRect first{1, 2, 30, 40};
  table.Set(&a, 77, &first, nullptr);
  table.Set(&b, 88, nullptr, nullptr);
  int region = 0;
  table.Set(&a, 99, nullptr, &region);  // no rectangle: the old one stays
  ASSERT_TRUE(table.Lookup(&a, &out));
  EXPECT_EQ(out.hostWindow, 99);
  EXPECT_TRUE(out.hasRect);
  EXPECT_EQ(out.right, 30);
  EXPECT_EQ(out.coveredRegion, &region);
  ASSERT_TRUE(table.Lookup(&b, &out));
  EXPECT_FALSE(out.hasRect);

  CompositorView c;
  // Makes the next allocation fail, so storing a record for a new view finds no memory; passing 0
  // afterwards ends the forced failure.
  CoreAllocator::FailNthAllocation(1);
  table.Set(&c, 5, &first, nullptr);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_FALSE(table.Lookup(&c, &out)) << "no room: nothing stored";
}

TEST(ViewClipTableTest, WindowsInsideTheViewMoveTheirNativeChildren) {
  RecordingViewTree tree;
  CompositorView screen;
  screen.rect = PixelRect{0, 0, 240, 320};
  auto* desktop = new CompositorView;
  CompositorView::AddChild(&screen, desktop, nullptr);
  auto* area = new CompositorView;  // the front end's view area
  CompositorView::AddChild(desktop, area, nullptr);

  Own<PortWindow> inside, outside;
  ASSERT_TRUE(PortWindow::Create(&inside).IsOk());
  ASSERT_TRUE(PortWindow::Create(&outside).IsOk());
  ASSERT_TRUE(inside->Init(1, 79, nullptr, nullptr, &screen).IsOk());
  ASSERT_TRUE(outside->Init(1, 79, nullptr, nullptr, &screen).IsOk());
  // Only this window's view is put below area; the other stays outside it.
  CompositorView::AddChild(area, inside->GetView(), nullptr);
  std::vector<std::string> log;
  RecordingNativeChild in_child(&log, "inside"), out_child(&log, "outside");
  inside->AttachNativeChild(&in_child);
  outside->AttachNativeChild(&out_child);
  // Drops whatever attaching the children logged, so that the log holds just the effects of Set.
  log.clear();

  std::vector<PortWindow*> windows = {inside.get(), outside.get()};
  g_windows = &windows;
  ViewClipTable::SetWindowWalk(&WalkWindows);
  ViewClipTable table;
  const ViewClipRect r{0, 0, 10, 10};
  table.Set(area, 1, &r, nullptr);
  table.Set(inside->GetView(), 1, &r, nullptr);  // its own view does not count
  // The walk is removed while windows still exists, because g_windows points to that local vector.
  ViewClipTable::SetWindowWalk(nullptr);
  // One entry for two Set calls: area is a true ancestor of the inside window's view, while a
  // record on that view itself moves nothing.
  EXPECT_EQ(log, std::vector<std::string>({"inside reposition"}));
  // The children are destroyed before the windows they are attached to, so they are unlinked
  // first.
  in_child.Unlink();
  out_child.Unlink();
}

}  // namespace
