/*
 * Picks the home address, stops if a start window already shows it, and otherwise opens it in that
 * window or a new one.
 */
#include "core/doctree/layout/home_page.h"

#include "core/base/status/status.h"
#include "core/base/strings/uni_cstring.h"

HomePageWindow::~HomePageWindow() = default;
HomePageHost::~HomePageHost() = default;

int32_t OpenHomePage(HomePageHost* host, HomePageWindow* window, bool forced,
                     int32_t flags) noexcept {
  const bool start_window = window && window->IsStartWindow();
  const uni_char* address = start_window ? window->StartAddress() : nullptr;
  if (!address || !*address) address = host->HomeUrl();
  if (start_window && !forced && address) {
    const uni_char* current = window->CurrentAddress();
    if (current && UniStrCompare(current, address) == 0) return 0;
  }
  if (!address || !*address) {
    host->ShowNoHomePage();
    return -1;
  }
  // Reached only with an address in hand, so no window is created when there is nothing to open.
  HomePageWindow* target = start_window ? window : host->CreateWindow();
  if (!target) return STATUS_NO_MEMORY.Value();
  return target->OpenTypedAddress(address, flags);
}
