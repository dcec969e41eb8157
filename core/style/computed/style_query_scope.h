// StyleQueryScope: while one lives, styles are computed for a query (a
// script's computed style, CSS computed modes) rather than for display.
// Links then match and look as unvisited, so nothing a page can read tells
// which links were visited; only what is painted shows it.
//
// Core thread only.
#pragma once

class StyleQueryScope {
 public:
  StyleQueryScope() noexcept;
  ~StyleQueryScope();
  StyleQueryScope(const StyleQueryScope&) = delete;
  StyleQueryScope& operator=(const StyleQueryScope&) = delete;

  // Link matching and the link look ask this before reading a link's
  // visited state.
  static bool IsActive() noexcept;

 private:
  bool was_active_;
};
