/*
 * Finds records by walking a list and, after each store, has the windows shown inside that view
 * move their native children.
 */
#include "platforms/winmob/port/views/view_clip_table.h"

#include "core/base/memory/own.h"
#include "core/graphics/raster/painter_view.h"
#include "core/port/compositor_view.h"
#include "core/port/port_window.h"

ViewClipTable::Record* ViewClipTable::Find(const CompositorView* key) const {
  for (ListItem* item = records_.First(); item != nullptr; item = item->Next()) {
    auto* record = static_cast<Record*>(item);
    // Keys are compared as addresses and never followed.
    if (record->key == key) return record;
  }
  return nullptr;
}

void ViewClipTable::Set(const CompositorView* key, intptr_t host_window, const ViewClipRect* rect,
                        void* covered_region) {
  Record* record = Find(key);
  if (record == nullptr) {
    Own<Record> made = MakeOwn<Record>();
    if (made == nullptr) return;
    made->key = key;
    // The list owns the record from here on, and the table's destructor deletes it.
    record = made.release();
    record->AppendTo(&records_);
  }
  record->value.hostWindow = host_window;
  if (rect != nullptr) {
    record->value.hasRect = true;
    record->value.left = rect->left;
    record->value.top = rect->top;
    record->value.right = rect->right;
    record->value.bottom = rect->bottom;
  }
  record->value.coveredRegion = covered_region;
  // The record is complete by now, so a Lookup made while the windows move their children sees the
  // new values.
  if (walk_ == nullptr) return;
  // Windows shown inside the key view follow; the window's own view is no
  // ancestor of itself.
  walk_(
      [](PortWindow* window, void* context) {
        const CompositorView* view = window->GetView();
        if (view == nullptr) return;
        for (const CompositorView* a = view->parent; a != nullptr; a = a->parent) {
          // The context is the key, used for comparison only. A window matches at any depth below
          // the key view, and the return below tells it once per visit.
          if (a != context) continue;
          window->RepositionNativeChildren();
          return;
        }
      },
      const_cast<CompositorView*>(key));
}

// The caller gets a copy that a later Set does not change, though coveredRegion still points to
// the front end's region.
bool ViewClipTable::Lookup(const CompositorView* key, ViewClipValue* out) const {
  const Record* record = Find(key);
  if (record == nullptr) return false;
  *out = record->value;
  return true;
}
