// An inline data listener that counts its loads and redirects, and can
// leave its load when redirected.
#pragma once

#include "core/pages/loading/page_inline_loads.h"

class CountingInlineListener : public InlineDataListener {
 public:
  void OnLoaded(const UrlHandle&) override { ++loaded; }
  void OnRedirected(const UrlHandle&, const UrlHandle&) override {
    ++redirected;
    if (leave_on_redirect) Unlink();
  }
  int loaded = 0;
  int redirected = 0;
  bool leave_on_redirect = false;
};
