// The home page opens in a start window, or in a new one for any other,
// not again where it is shown already unless forced.
#include "core/doctree/layout/home_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/status/status.h"

namespace {

// A window that answers from plain fields, so a test sets its situation directly. Each open is
// kept as one string made of the address, a space and the flags, which lets one comparison check
// both.
class Window : public HomePageWindow {
 public:
  bool IsStartWindow() override { return start; }
  const uni_char* StartAddress() override { return start_address; }
  const uni_char* CurrentAddress() override { return current; }
  int32_t OpenTypedAddress(const uni_char* address, int32_t flags) override {
    // Adding the flags to '0' gives one character, so 2 is recorded as " 2"; this reads as a digit
    // for 0 to 9.
    opened.push_back(std::u16string(address) + u" " + static_cast<char16_t>(u'0' + flags));
    return 1;
  }
  bool start = true;
  const uni_char* start_address = nullptr;
  const uni_char* current = nullptr;
  std::vector<std::u16string> opened;
};

class Host : public HomePageHost {
 public:
  const uni_char* HomeUrl() override { return home; }
  HomePageWindow* CreateWindow() override {
    ++created;
    // The new window is a member of the host, so the caller borrows it. A failed attempt is
    // counted in created as well.
    return can_create ? &made : nullptr;
  }
  void ShowNoHomePage() override { ++errors; }
  const uni_char* home = u"http://home.example/";
  bool can_create = true;
  int created = 0;
  int errors = 0;
  Window made;
};

TEST(HomePageTest, AStartWindowOpensItsOwnAddressUnlessShownAlready) {
  Host host;
  Window window;
  // The window has no start address, so the host's home URL is opened and the flags 2 pass
  // through.
  EXPECT_EQ(OpenHomePage(&host, &window, false, 2), 1);
  EXPECT_EQ(window.opened, std::vector<std::u16string>{u"http://home.example/ 2"});
  window.start_address = u"http://start.example/";
  window.current = u"http://start.example/";
  // Current and start address match, so 0 means nothing was opened; forcing it below gives 1.
  EXPECT_EQ(OpenHomePage(&host, &window, false, 0), 0);
  EXPECT_EQ(window.opened.size(), 1u);
  EXPECT_EQ(OpenHomePage(&host, &window, true, 0), 1);
  EXPECT_EQ(window.opened.back(), u"http://start.example/ 0");
  EXPECT_EQ(host.created, 0);
}

TEST(HomePageTest, AnotherWindowGetsANewOneAndNoAddressIsTold) {
  Host host;
  Window other;
  other.start = false;
  other.start_address = u"http://ignored.example/";
  other.current = u"http://home.example/";
  EXPECT_EQ(OpenHomePage(&host, &other, false, 1), 1);
  EXPECT_TRUE(other.opened.empty());
  EXPECT_EQ(host.made.opened, std::vector<std::u16string>{u"http://home.example/ 1"});
  host.can_create = false;
  EXPECT_EQ(OpenHomePage(&host, &other, false, 1), STATUS_NO_MEMORY.Value());
  host.home = u"";
  Window start;
  EXPECT_EQ(OpenHomePage(&host, &start, false, 0), -1);
  // One error in total: the failed window creation above did not report a missing home page.
  EXPECT_EQ(host.errors, 1);
  EXPECT_TRUE(start.opened.empty());
}

}  // namespace
