// The program started as a host starts it: the embedding layer over the
// device's setup, the real modules, a window opening a page.
#include <gtest/gtest.h>
#include <wince/testing/device_fixture.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "app/druv_device_core_setup.h"
#include "app/druv_device_instance_setup.h"
#include "app/druv_device_platform.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_bitmap_surface.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_embedding.h"
#include "embed/druv_interface.h"

namespace {

constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";

std::string SourceFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A host's bitmap: plain memory, rows of four bytes a pixel.
class MemorySurface final : public DruvBitmapSurface {
 public:
  Status Create(void*, int32_t width, int32_t height, intptr_t* row_length, void** pixels) override {
    return Resize(width, height, row_length, pixels);
  }
  Status Resize(int32_t width, int32_t height, intptr_t* row_length, void** pixels) override {
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    *row_length = width * 4;
    *pixels = pixels_.data();
    return STATUS_OK;
  }
  void* MemoryContext() const override { return const_cast<MemorySurface*>(this); }

 private:
  std::vector<uint32_t> pixels_;
};

class MemorySurfaces final : public DruvBitmapSurfaceFactory {
 public:
  Own<DruvBitmapSurface> NewSurface(int32_t) override { return MakeOwn<MemorySurface>(); }
};

// Records every code the host is sent and wakes a waiter; answers 0.
struct RecordingHost {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int32_t> codes;
  std::vector<intptr_t> finished_phases;

  static int32_t Callback(void*, void*, int32_t code, DruvHostMessage* message) {
    RecordingHost& host = *current;
    std::lock_guard<std::mutex> hold(host.lock);
    host.codes.push_back(code);
    if (code == 8 && message && message->words[7] != 3) host.finished_phases.push_back(message->words[7]);
    host.changed.notify_all();
    return 0;
  }
  bool WaitForFinish(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, limit, [this] { return !finished_phases.empty(); });
  }
  std::vector<int32_t> Codes() {
    std::lock_guard<std::mutex> hold(lock);
    return codes;
  }
  static RecordingHost* current;
};
RecordingHost* RecordingHost::current = nullptr;

class DruvEmbeddingStartTest : public wince::DeviceFixture {
 protected:
  void SetUp() override {
    wince::DeviceFixture::SetUp();
    InstallFonts();
    WriteHostFile(std::string(PROFILE) + "locale/english.lng", SourceFile(NIMBO_SOURCE_DIR "/data/english.lng"));
    DruvAsyncQueue::Get().ResetForTests();
    DruvSetBitmapSurfaceFactory(&surfaces_);
    DruvInstall(&platform_, &embedding_);
    RecordingHost::current = &host_;
  }
  void TearDown() override {
    DRUV_Shutdown();
    DRUV_Cleanup();
    if (Core::Exists()) Core::Delete();
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
    DruvSetBitmapSurfaceFactory(nullptr);
    RecordingHost::current = nullptr;
    wince::DeviceFixture::TearDown();
  }

  // Started, an instance and a window on a 240 x 320 bitmap view.
  void StartWindow() {
    ASSERT_EQ(DRUV_Start(), 0);
    ASSERT_EQ(DRUV_CreateInstance(&instance_, &RecordingHost::Callback, nullptr), 0);
    void* context = nullptr;
    void* pixels = nullptr;
    ASSERT_EQ(DRUV_CreateBitmapView(240, 320, 0, nullptr, &context, &pixels, &view_), 0);
    ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
    ASSERT_NE(window_, nullptr);
  }

  DruvDevicePlatform platform_;
  DruvDeviceCoreSetup core_setup_;
  DruvDeviceInstanceSetup instance_setup_;
  DruvEmbedding embedding_{&core_setup_, &instance_setup_};
  MemorySurfaces surfaces_;
  RecordingHost host_;
  void* instance_ = nullptr;
  void* view_ = nullptr;
  void* window_ = nullptr;
};

TEST_F(DruvEmbeddingStartTest, AWindowOpeningAFilePageTellsTheHostItStartedAndFinished) {
  WriteHostFile("page.html", "<html><head><title>Hello</title></head><body><p>Some text</p></body></html>");
  StartWindow();
  EXPECT_EQ(DRUV_Wake(instance_), -2);
  ASSERT_EQ(DRUV_OpenUrl(window_, "file:///page.html"), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  const std::vector<int32_t> codes = host_.Codes();
  const auto started = std::find(codes.begin(), codes.end(), 7);
  const auto finished = std::find(codes.begin(), codes.end(), 8);
  ASSERT_NE(started, codes.end());
  EXPECT_LT(started, finished);
  EXPECT_EQ(host_.finished_phases.front(), 0);  // the top URL loaded
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

}  // namespace

namespace {

TEST_F(DruvEmbeddingStartTest, AWindowThatRunsOutOfMemoryIsNotMadeAndLeavesNothingBehind) {
  StartWindow();
  // The first window warmed what windows share; each further one comes and
  // goes whole.
  ASSERT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  const int64_t before = CoreAllocator::BytesInUse();
  const uint64_t runs = SweepAllocationFailures([&] {
    void* window = nullptr;
    const int32_t answer = DRUV_CreateWindow(instance_, &window, view_);
    if (answer == 0) {
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(DRUV_DestroyWindow(instance_, window), 0);
    } else {
      EXPECT_EQ(answer, -1);
      EXPECT_EQ(window, nullptr);
    }
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  });
  EXPECT_GT(runs, 5u);
}

}  // namespace
