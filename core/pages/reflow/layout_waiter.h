// LayoutWaiter: work that waits until a page's layout is no longer held back
// by loading style sheets (scripts that need layout information).
#pragma once

#include "core/base/containers/list_item.h"

class LayoutWaiter : public ListItem {
 public:
  // May delete the waiter or others of the list.
  virtual void ResumeAfterLayout() = 0;
};
