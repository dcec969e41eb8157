// The window's icon, its suggested file name and its owner listener, as a
// host asks for them through their DRUV_ functions in direct mode over a
// real core (core_window_fixture.h); the icon's picture comes from a
// double of the icon source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/port/port_bitmap.h"
#include "core/url/resource/url_attributes.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_window.h"
#include "embed/tests/core_window_fixture.h"
#include "embed/window_control/druv_window_icons.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

using namespace druv_test;

// A picture whose pixel (x, y) is 0xFF00yyxx, worked out as a row is read,
// so that any size costs nothing; one row may fail to read.
class PatternBitmap final : public PortBitmap {
 public:
  // A failing_row of -1 means that no row fails, since GetLine turns negative rows away in any
  // case.
  PatternBitmap(int32_t width, int32_t height, int32_t failing_row)
      : width_(width), height_(height), failing_row_(failing_row) {}
  // Static, so a test can work out the expected colour without a bitmap. Pixel (2, 1) is
  // 0xFF000102. Coordinates keep only their low 8 bits, so the pattern repeats after 256 pixels.
  static uint32_t Pixel(int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(y & 0xFF) << 8 | uint32_t(x & 0xFF);
  }

  // Writes width_ colours, so the caller's buffer must hold a whole row. 0 means that the row
  // could not be read, and nothing is written then.
  int32_t GetLine(uint32_t* colors, int32_t row) override {
    if (row < 0 || row >= height_ || row == failing_row_) return 0;
    for (int32_t x = 0; x < width_; ++x) colors[x] = Pixel(x, row);
    return 1;
  }
  int32_t GetWidth() override { return width_; }
  int32_t GetHeight() override { return height_; }
  // With no supported extras and a null GetPixels, the picture can be read only row by row through
  // GetLine, which is where failing_row takes effect.
  bool Supports(int32_t) override { return false; }
  uint8_t* GetPixels() override { return nullptr; }
  void ReleasePixels() override {}
  int32_t GetStride() override { return width_ * 4; }
  int32_t SetLine(const uint32_t*, int32_t) override { return 0; }
  int32_t SetLineIndexed(const uint8_t*, int32_t) override { return 0; }
  int32_t SetPalette(const uint8_t*, int32_t) override { return 0; }
  uint32_t GetTransparentColor() override { return 0; }
  int32_t GetLineIndexed(uint8_t*, int32_t) override { return 0; }
  int32_t GetPalette(uint8_t*) override { return 0; }
  int32_t Fill(const uint32_t*, bool, const PixelRect*) override { return 1; }
  int32_t GetBitsPerPixel() override { return 32; }
  bool IsTransparent() override { return false; }
  bool HasAlpha() override { return true; }
  Status GetInitStatus() override { return STATUS_OK; }
  PortBitmap* GetTileCache(int32_t, int32_t) override { return nullptr; }
  void ReleaseTileCache(PortBitmap*) override {}

 private:
  int32_t width_;
  int32_t height_;
  int32_t failing_row_;
};

class FakeIcons final : public DruvWindowIcons {
 public:
  UrlHandle IconUrl(BrowserWindow* window) override {
    asked = window;
    return url;
  }
  // Only 0 by 0 counts as having no picture. Other impossible sizes, such as 0 by 5 or 4 by -2,
  // are handed over as a bitmap, so that the caller's own size checks are what the tests exercise.
  // The caller owns the bitmap it receives.
  Status CopyIcon(BrowserWindow* window, Own<PortBitmap>* out) override {
    asked = window;
    if (width == 0 && height == 0) return STATUS_ERROR;
    Own<PatternBitmap> bitmap = MakeOwn<PatternBitmap>(width, height, failing_row);
    if (!bitmap) return STATUS_NO_MEMORY;
    *out = std::move(bitmap);
    return STATUS_OK;
  }
  // Empty until a test sets it, which is how a window without an icon URL is played.
  UrlHandle url;
  int32_t width = 3;
  int32_t height = 2;
  int32_t failing_row = -1;
  BrowserWindow* asked = nullptr;
};

class WindowIconCallsTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    DruvSetWindowIcons(&icons_);
  }
  // Undoes the setup in reverse. The icon source is unregistered first, and the URL is let go
  // while the core is still up, because icons_ itself is destroyed only after the base TearDown
  // has run.
  void TearDown() override {
    DruvSetWindowIcons(nullptr);
    icons_.url = UrlHandle();
    CoreWindowFixture::TearDown();
  }
  // The window opening a page of that URL.
  void ShowUrl(const char* name) {
    // A failed ASSERT in here ends only this helper and not the test that called it.
    ASSERT_EQ(DRUV_OpenUrlDirect(window_, name), 0);
    UniString shown;
    ASSERT_EQ(Browser(window_)->GetCurrentUrl().CopyUniStringAttribute(URL_USTR_NAME, &shown),
              STATUS_OK);
    ASSERT_GT(shown.Length(), 0);
  }

  FakeIcons icons_;
};

TEST_F(WindowIconCallsTest, TheIconComesOutAsRowsOfThirtyTwoBitPixelsTheWindowKeeps) {
  void* pixels = nullptr;
  intptr_t width = -1;
  intptr_t height = -1;
  ASSERT_EQ(DRUV_GetWindowIcon(window_, &pixels, &width, &height), 0);
  // The source was asked about the core window behind the host's handle, not about the handle
  // itself.
  EXPECT_EQ(icons_.asked, Browser(window_));
  ASSERT_EQ(width, 3);
  ASSERT_EQ(height, 2);
  // Rows are packed with no padding, so pixel (x, y) is at y * 3 + x for a width of 3.
  const auto* colours = static_cast<const uint32_t*>(pixels);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(colours[y * 3 + x], PatternBitmap::Pixel(x, y)) << x << "," << y;
  }
  // The next request replaces the kept buffer; the window frees the last.
  icons_.width = 1;
  icons_.height = 1;
  // The earlier pixels pointer must not be read after this call, as the buffer behind it has been
  // replaced.
  ASSERT_EQ(DRUV_GetWindowIcon(window_, &pixels, &width, &height), 0);
  EXPECT_EQ(width, 1);
  EXPECT_EQ(static_cast<const uint32_t*>(pixels)[0], PatternBitmap::Pixel(0, 0));
}

TEST_F(WindowIconCallsTest, AMissingUnreadableOrOversizedIconAnswersOneAndHandsOutNothing) {
  // 65536 x 16384 pixels of 4 bytes make 2^32, which is 0 in 32 bits and would pass a check made
  // after wrapping. 2049 x 2048 is one column more than the largest size tried with success below.
  // In the last case rows 0 and 1 have been read before row 2 fails, and the part-filled buffer
  // must not be handed out.
  const struct {
    const char* why;
    int32_t width;
    int32_t height;
    int32_t failing_row;
  } cases[] = {
      {"no image", 0, 0, -1},
      {"no width", 0, 5, -1},
      {"negative height", 4, -2, -1},
      // Its byte count wraps in 32 bits.
      {"wraps", 65536, 16384, -1},
      {"over the limit", 2049, 2048, -1},
      {"a row fails", 4, 4, 2},
  };
  for (const auto& c : cases) {
    icons_.width = c.width;
    icons_.height = c.height;
    icons_.failing_row = c.failing_row;
    void* pixels = nullptr;
    intptr_t width = -1;
    intptr_t height = -1;
    EXPECT_EQ(DRUV_GetWindowIcon(window_, &pixels, &width, &height), 1) << c.why;
    EXPECT_EQ(pixels, nullptr) << c.why;
  }
  // 2048 x 2048, or 16777216 bytes, is still accepted. The null width and height show that a host
  // may ask for the pixels alone.
  icons_.width = 2048;
  icons_.height = 2048;
  icons_.failing_row = -1;
  void* pixels = nullptr;
  EXPECT_EQ(DRUV_GetWindowIcon(window_, &pixels, nullptr, nullptr), 0);
  EXPECT_NE(pixels, nullptr);

  int stranger = 0;
  EXPECT_EQ(DRUV_GetWindowIcon(&stranger, &pixels, nullptr, nullptr), -2);
  // With no source registered the answer is 1, the same as for a window that has no icon.
  DruvSetWindowIcons(nullptr);
  EXPECT_EQ(DRUV_GetWindowIcon(window_, &pixels, nullptr, nullptr), 1);
}

TEST_F(WindowIconCallsTest, TheIconUrlIsTheImagesFullNameInUtf8) {
  const char* url = nullptr;
  EXPECT_EQ(DRUV_GetWindowIconUrl(window_, &url), 1);
  EXPECT_EQ(url, nullptr);
  icons_.url = Url("http://pages.test/ic\xC3\xB4ne.png");
  ASSERT_EQ(DRUV_GetWindowIconUrl(window_, &url), 0);
  // The accented letter comes back as its two UTF-8 bytes and not percent-escaped.
  EXPECT_STREQ(url, "http://pages.test/ic\xC3\xB4ne.png");
  int stranger = 0;
  EXPECT_EQ(DRUV_GetWindowIconUrl(&stranger, &url), -2);
  DruvSetWindowIcons(nullptr);
  EXPECT_EQ(DRUV_GetWindowIconUrl(window_, &url), 1);
}

TEST_F(WindowIconCallsTest, OutOfMemoryAnswersOneAndLeavesNothingBehind) {
  icons_.url = Url("http://pages.test/icon.png");
  const uint64_t runs = SweepAllocationFailures([&] {
    void* pixels = nullptr;
    const char* url = nullptr;
    const int32_t icon = DRUV_GetWindowIcon(window_, &pixels, nullptr, nullptr);
    const int32_t name = DRUV_GetWindowIconUrl(window_, &url);
    if (!CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(icon, 0);
      EXPECT_EQ(name, 0);
      return;
    }
    // One injected failure may strike either call, so at least one of them must answer 1. The next
    // two checks tie each answer to its own pointer: null exactly when the answer is 1.
    EXPECT_TRUE(icon == 1 || name == 1);
    EXPECT_EQ(icon == 1, pixels == nullptr);
    EXPECT_EQ(name == 1, url == nullptr);
  });
  // At least two failing runs and the clean one.
  EXPECT_GE(runs, 3u);
}

TEST_F(WindowIconCallsTest, TheSuggestedNameIsThePagesFileNameWithoutFolders) {
  const char* name = "unset";
  // No page has been opened yet, so there is no name to suggest. The "unset" text shows that the
  // call itself writes the null.
  EXPECT_EQ(DRUV_GetSuggestedFileName(window_, &name), 1);
  EXPECT_EQ(name, nullptr);
  // The query and fragment are dropped, and percent escapes stay as written. The colon and the
  // double dot vanish, turning c:evil..name into cevilname, while the single dot of report.pdf
  // stays. A path that ends in a slash has no file name, so the answer is 1.
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"http://pages.test/docs/report.pdf", "report.pdf"},
      {"http://pages.test/docs/report.pdf?page=2#top", "report.pdf"},
      {"http://pages.test/r%C3%A9sum%C3%A9.txt", "r%C3%A9sum%C3%A9.txt"},
      {"http://pages.test/c:evil..name", "cevilname"},
      {"http://pages.test/docs/", nullptr},
  };
  for (const auto& c : cases) {
    // Names the URL in failures raised inside ShowUrl too, where the case is not otherwise
    // visible.
    SCOPED_TRACE(c.url);
    ShowUrl(c.url);
    name = "unset";
    EXPECT_EQ(DRUV_GetSuggestedFileName(window_, &name), c.name ? 0 : 1);
    if (c.name) {
      EXPECT_STREQ(name, c.name);
    } else {
      EXPECT_EQ(name, nullptr);
    }
  }
  int stranger = 0;
  EXPECT_EQ(DRUV_GetSuggestedFileName(&stranger, &name), -2);
}

// The words of each message 47 the host is sent.
std::vector<std::vector<intptr_t>>* g_edge_points = nullptr;
// Does nothing while g_edge_points is null, so it can stay installed after a test's vector has
// gone.
int32_t RecordEdgePoints(void*, void*, int32_t code, DruvHostMessage* message) {
  if (code == DruvEdgePointHelper::CODE_EDGE_POINT && message && g_edge_points) {
    g_edge_points->push_back({message->words[0], message->words[1], message->words[2]});
  }
  return 0;
}

TEST_F(WindowIconCallsTest, AnAttachedOwnerHearsWhereTheFocusLeavesThePageUntilDetached) {
  std::vector<std::vector<intptr_t>> points;
  g_edge_points = &points;
  g_host_answer = &RecordEdgePoints;
  EmbeddedWindowControl* control = Control(window_);
  // Nobody is attached yet, so the focus leaving the page sends no point.
  control->PassFocusOut(90, nullptr);
  EXPECT_TRUE(points.empty());

  ASSERT_EQ(DRUV_AttachWindowOwner(window_), 0);
  // The window is 240 x 320 at (0, 0).
  const PixelRect element{10, 20, 40, 30};
  control->PassFocusOut(90, nullptr);
  control->PassFocusOut(0, &element);
  control->PassFocusOut(270, &element);
  const PixelRect beyond{300, -50, 40, 30};
  control->PassFocusOut(180, &beyond);
  // The first word is the angle divided by 90. With no element, 90 gives the middle of the top
  // edge, 240 / 2 = 120. For the element, 0 gives the right edge at its middle height, 20 + 30 / 2
  // = 35, and 270 gives the bottom edge at 10 + 40 / 2 = 30. The last element's middle height is
  // -50 + 15 = -35, which is held to 0 on the left edge.
  EXPECT_EQ(points, (std::vector<std::vector<intptr_t>>{
                        {1, 120, 0}, {0, 240, 35}, {3, 30, 320}, {2, 0, 0}}));

  points.clear();
  ASSERT_EQ(DRUV_DetachWindowOwner(window_), 0);
  control->PassFocusOut(90, nullptr);
  EXPECT_TRUE(points.empty());
  int stranger = 0;
  EXPECT_EQ(DRUV_AttachWindowOwner(&stranger), -2);
  EXPECT_EQ(DRUV_DetachWindowOwner(&stranger), -2);
  // A window that goes with its owner attached leaves no listener behind.
  ASSERT_EQ(DRUV_AttachWindowOwner(window_), 0);
  // The vector is local to this test while the window is still open with its owner attached, so
  // the global must be cleared before the vector goes.
  g_edge_points = nullptr;
}

}  // namespace
