// A whole run of nimbo-render over the real call queue and core thread,
// with a page double behind the interface: the calls a front end makes, in
// its order, the load's end and the paint awaited, the painted pixels in
// the PNG, and the exit codes of a failed and of a hanging load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include <wince/kernel.h>
#include <wince/stand_in.h>

#include "app/druv_device_platform.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_call_record.h"
#include "embed/druv_call_types.h"
#include "embed/druv_implementation.h"
#include "tools/nimbo-render/render_session.h"
#include "tools/nimbo-render/tests/png_decode.h"

namespace {

// Answers each call as a shown page would and paints a pattern that names
// the layout mode it was given.
class PageDouble : public DruvImplementation {
 public:
  int32_t InitGlobals() override { return 0; }
  int32_t DestroyGlobals() override { return 0; }
  int32_t CreateInstance(void** out, DruvHostCallback callback, const void*) override {
    callback_ = callback;
    *out = this;
    return 0;
  }
  int32_t DestroyInstance(void*) override { return 0; }
  int32_t RunCoreSlice(void*, bool* handled) override {
    *handled = false;
    return -1;
  }
  void Run(DruvCallRecord* record) override {
    std::lock_guard<std::mutex> guard(lock);
    const uintptr_t* a = record->arguments;
    calls.push_back(record->call_type);
    record->result = 0;
    switch (record->call_type) {
      case 263:  // bitmap view
        width = static_cast<int>(a[0]);
        height = static_cast<int>(a[1]);
        kind = static_cast<int>(a[2]);
        pixels.assign(size_t(width) * size_t(height), 0);
        *reinterpret_cast<void**>(a[4]) = this;
        *reinterpret_cast<void**>(a[5]) = pixels.data();
        *reinterpret_cast<void**>(a[6]) = &view;
        break;
      case 21:  // window
        *reinterpret_cast<void**>(a[1]) = &window;
        break;
      case 40: {
        const auto* rect = reinterpret_cast<const DruvRect*>(a[1]);
        rect_ = {rect->x, rect->y, rect->width, rect->height};
        break;
      }
      case 70:
        mode = static_cast<int>(a[1]);
        break;
      case 48: {
        url = reinterpret_cast<const char*>(a[1]);
        if (url.find("hang") != std::string::npos) break;
        // A URL handed to the host comes as code 8 too, and ends nothing.
        DruvHostMessage handed;
        handed.words[5] = 0x1234;
        callback_(this, &window, 8, &handed);
        DruvHostMessage ended;
        ended.words[7] = url.find("fail") != std::string::npos ? 3 : 0;
        callback_(this, &window, 8, &ended);
        break;
      }
      case 213:  // still loading inline content for two more questions
        record->result = loading_answers > 0 ? (--loading_answers, 1) : 0;
        break;
      case 277:  // the settled question runs as on the core thread
        reinterpret_cast<void (*)(intptr_t, intptr_t, intptr_t)>(a[0])(intptr_t(a[1]), intptr_t(a[2]),
                                                                    intptr_t(a[3]));
        break;
      case 8:
        ++paints;
        // A picture the first paint showed decodes and asks for its paint.
        if (paints == 1 && late_picture) callback_(this, nullptr, 52, nullptr);
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                (uint32_t(x & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) | uint32_t(mode);
          }
        }
        break;
      default:
        break;
    }
  }

  std::mutex lock;
  DruvHostCallback callback_ = nullptr;
  std::vector<uint32_t> calls;
  std::vector<uint32_t> pixels;
  std::vector<int32_t> rect_;
  std::string url;
  int width = 0, height = 0, kind = -1, mode = -1;
  int loading_answers = 2;
  int paints = 0;
  bool late_picture = false;
  int view = 0, window = 0;
};

struct ScreenRecord {
  std::vector<intptr_t> attached;
  int locks = 0, unlocks = 0;
};
ScreenRecord g_screen;

int32_t AttachDouble(void* view, intptr_t w, intptr_t h, intptr_t virtual_width) {
  g_screen.attached = {reinterpret_cast<intptr_t>(view), w, h, virtual_width};
  return 0;
}
int32_t LockDouble() { return ++g_screen.locks, 0; }
int32_t UnlockDouble() { return ++g_screen.unlocks, 0; }

// Settled once painted twice when a picture arrives late, else at once.
PageDouble* g_page = nullptr;
bool SettledDouble(void*) { return !g_page->late_picture || g_page->paints >= 2; }

class RenderSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DruvAsyncQueue::Get().ResetForTests();
    g_screen = ScreenRecord{};
    embedding_.platform = &platform_;
    embedding_.implementation = &page_;
    embedding_.attach_screen = &AttachDouble;
    embedding_.lock_screen = &LockDouble;
    embedding_.unlock_screen = &UnlockDouble;
    embedding_.page_settled = &SettledDouble;
    g_page = &page_;
  }
  void TearDown() override {
    wince::StandIn::UseRealClock();
    DruvAsyncQueue::Get().ResetForTests();
    if (dir_.empty()) return;
    std::remove((dir_ + "/out.png").c_str());
    rmdir(dir_.c_str());
  }
  RenderOptions Options(const std::string& url) {
    char folder[] = "/tmp/nimbo-render-session-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    RenderOptions options;
    options.width = 40;
    options.height = 30;
    options.mode = 0;
    options.url = url;
    options.out_path = dir_ + "/out.png";
    return options;
  }

  DruvDevicePlatform platform_;
  PageDouble page_;
  RenderEmbedding embedding_;
  std::string dir_;
};

TEST_F(RenderSessionTest, AFrontEndsCallsInOrderThenThePaintedPixelsAreWritten) {
  ASSERT_EQ(RunRender(Options("file:///page.html"), embedding_), RENDER_EXIT_WRITTEN);
  const std::vector<uint32_t> expected = {263, 21, 40, 91, 41, 70, 48, 213, 213, 213, 8, 277, 22, 2};
  EXPECT_EQ(page_.calls, expected);
  EXPECT_EQ(page_.kind, 0);
  EXPECT_EQ(page_.rect_, (std::vector<int32_t>{0, 0, 40, 30}));
  EXPECT_EQ(page_.url, "file:///page.html");
  EXPECT_EQ(g_screen.attached,
            (std::vector<intptr_t>{reinterpret_cast<intptr_t>(&page_.view), 40, 30, 40}));
  EXPECT_EQ(g_screen.locks, 1);
  EXPECT_EQ(g_screen.unlocks, 1);
  int width = 0, height = 0;
  EXPECT_EQ(DecodePng(dir_ + "/out.png", &width, &height), page_.pixels);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);
}

TEST_F(RenderSessionTest, APictureDecodedAfterThePaintIsPaintedBeforeWriting) {
  page_.late_picture = true;
  ASSERT_EQ(RunRender(Options("file:///page.html"), embedding_), RENDER_EXIT_WRITTEN);
  const std::vector<uint32_t> expected = {263, 21, 40, 91, 41, 70, 48, 213, 213, 213, 8, 277, 8, 277, 22, 2};
  EXPECT_EQ(page_.calls, expected);
}

TEST_F(RenderSessionTest, AFixedClockRunKeepsTheDeviceOnItsFixedClock) {
  RenderOptions options = Options("file:///page.html");
  options.fixed_clock = true;
  ASSERT_EQ(RunRender(options, embedding_), RENDER_EXIT_WRITTEN);
  EXPECT_TRUE(wince::StandIn::IsManualClock());
  EXPECT_GE(wince::GetTickCount(), FIXED_CLOCK_TICK_MS);
  wince::SYSTEMTIME now{};
  wince::GetSystemTime(&now);
  EXPECT_GE(now.wYear, 2025);
  EXPECT_LE(now.wYear, 2026);
  int width = 0, height = 0;
  EXPECT_EQ(DecodePng(dir_ + "/out.png", &width, &height), page_.pixels);
}

TEST_F(RenderSessionTest, AFailedLoadEndsWithOneAndPaintsNothing) {
  EXPECT_EQ(RunRender(Options("file:///fail.html"), embedding_), RENDER_EXIT_LOAD_FAILED);
  for (uint32_t type : page_.calls) EXPECT_NE(type, 8u);
  EXPECT_NE(access((dir_ + "/out.png").c_str(), F_OK), 0);
}

TEST_F(RenderSessionTest, ALoadThatNeverEndsEndsWithThree) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Nothing is made for the run here: the child that dies runs this too.
  RenderOptions options;
  options.url = "file:///hang.html";
  options.out_path = "/nonexistent/out.png";
  options.timeout_ms = 300;
  EXPECT_EXIT(RunRender(options, embedding_), ::testing::ExitedWithCode(RENDER_EXIT_TIMEOUT),
              "timed out");
}

}  // namespace
