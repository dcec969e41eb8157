// Internet shortcut files: the URL of their section opens as a navigation,
// a javascript: URL never does.
#include "core/doctree/layout/internet_shortcut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/prefs/ini_file.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"

namespace {

// The shortcut tests need URL handles to work, so they run on the URL variant of the fixture and
// add nothing to it.
class InternetShortcutTest : public doctree_test::DoctreeUrlFixture {};

class WindowDouble : public ShortcutWindow {
 public:
  int32_t OpenUrl(const UrlHandle& url) override {
    UniString name;
    EXPECT_EQ(url.CopyUniStringAttribute(URL_USTR_NAME_NO_FRAGMENT, &name), STATUS_OK);
    std::string text;
    // The name is narrowed character by character, which keeps the ASCII addresses used here
    // intact. A null name ends the loop at once and leaves the text empty.
    for (const uni_char* c = name.CStr(); c && *c; ++c) text += static_cast<char>(*c);
    opened.push_back(text);
    // 7 differs from the other answers in the table, so seeing it come back shows the window's own
    // answer is passed on.
    return 7;
  }
  std::vector<std::string> opened;
};

TEST_F(InternetShortcutTest, TheSectionsUrlOpensAsANavigation) {
  struct Row {
    const char* file;
    int32_t answer;
    const char* opened;
  };
  // Section and key match in either letter case, and so does the javascript scheme. A missing
  // section, missing key or empty value gives -1.
  const Row rows[] = {
      {"[InternetShortcut]\r\nURL=http://example.com/a\r\n", 7, "http://example.com/a"},
      {"[internetshortcut]\nurl=https://example.com/b?c=d\n", 7, "https://example.com/b?c=d"},
      {"[Other]\nURL=http://example.com/a\n", -1, nullptr},
      {"[InternetShortcut]\nURL=\n", -1, nullptr},
      {"[InternetShortcut]\nIconIndex=0\n", -1, nullptr},
      {"[InternetShortcut]\nURL=javascript:alert(document.cookie)\n", STATUS_NOT_ALLOWED.Value(),
       nullptr},
      {"[InternetShortcut]\nURL=JavaScript:void(0)\n", STATUS_NOT_ALLOWED.Value(), nullptr},
  };
  for (const Row& row : rows) {
    WindowDouble window;
    // The source is not deleted after the call, because OpenInternetShortcut takes it over
    // whatever its answer.
    auto* source = new MemoryIniSource;
    ASSERT_EQ(source->Init(row.file), STATUS_OK);
    EXPECT_EQ(OpenInternetShortcut(source, &window), row.answer) << row.file;
    EXPECT_EQ(window.opened,
              row.opened ? std::vector<std::string>{row.opened} : std::vector<std::string>{})
        << row.file;
  }
  // Without a window nothing opens.
  auto* source = new MemoryIniSource;
  ASSERT_EQ(source->Init("[InternetShortcut]\nURL=http://example.com/a\n"), STATUS_OK);
  EXPECT_EQ(OpenInternetShortcut(source, nullptr), -1);
}

// Counts without allocating, for the sweep.
class CountingWindow : public ShortcutWindow {
 public:
  int32_t OpenUrl(const UrlHandle&) override {
    ++opens;
    return 7;
  }
  int32_t opens = 0;
};

TEST_F(InternetShortcutTest, OutOfMemoryOpensNothingAndLeaksNothing) {
  CountingWindow window;
  const uint64_t failures = SweepAllocationFailures([&] {
    // The nothrow form turns a failed allocation into null, so the round ends without an
    // exception.
    auto* source = new (std::nothrow) MemoryIniSource;
    if (!source) return;
    if (source->Init("[InternetShortcut]\nURL=http://example.com/a\n") != STATUS_OK) {
      // The source has not been handed over yet, so it must be freed here.
      delete source;
      return;
    }
    // The window outlives the rounds of the sweep and its count keeps growing, so the check
    // compares with the count before this call.
    const int32_t before = window.opens;
    const int32_t answer = OpenInternetShortcut(source, &window);
    EXPECT_TRUE(answer == 7 || answer < 0);
    EXPECT_EQ(window.opens, before + (answer == 7 ? 1 : 0));
  });
  // Without this, a sweep in which no allocation failed would pass without testing anything.
  EXPECT_GT(failures, 0u);
}

}  // namespace
