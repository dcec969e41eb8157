// DruvLinkElementListener: the embedded window's link-element context. It
// answers the input router's state question for a "Go to link element"
// action: enabled when the window's current page has a link element of
// the action's content type, so the host can offer feeds and widgets.
//
// Threads: the core thread.
#pragma once

#include <string_view>

#include "core/prefs/input/input_target.h"
#include "embed/druv_listener.h"

class DruvWindow;
class MarkupNode;

class DruvLinkElementListener final : public DruvListener, public InputTarget {
 public:
  explicit DruvLinkElementListener(DruvWindow* window) noexcept : window_(window) {}

  bool HandleInputAction(InputCommand* action) override;

  // The content type a "Go to link element" action's text names (its first
  // argument, quotes taken off); empty for any other action text.
  static std::u16string_view LinkTypeOf(std::u16string_view action_text);
  // Whether the tree under root holds a link element of the type.
  static bool HasLinkOfType(const MarkupNode* root, std::u16string_view type);

 private:
  DruvWindow* window_;
};
