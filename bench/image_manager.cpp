// The image manager's own work, with the scripted format standing in for
// the decoders: 5,000 shown images decoded in background steps with their
// listeners added and removed, and purges of 20,000 unshown decoded images
// at limit 0. Reports the time per decode step and per purged image, and
// the decoded bytes per image. No peer does this; track it against the
// project's history.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/scripted_image_decoder.h"

namespace {

constexpr int SIDE = 16;

// The numbers are tied to SIDE. The header takes 6 bytes and each row one more, so with SIDE 16
// row 0 carries 7, row 15 carries 22, and DONE carries 22 too, which is also the length of data.
struct Script {
  Script() {
    frame.width = SIDE;
    frame.height = SIDE;
    frame.bitsPerPixel = 24;
    steps.push_back({6, ScriptKind::SIZE, SIDE, SIDE});
    // The step holds the address of this object's own frame, so a copied Script would still refer
    // to the original's frame.
    steps.push_back({6, ScriptKind::FRAME, 0, 0, 0, &frame});
    for (int row = 0; row < SIDE; ++row) steps.push_back({7 + row, ScriptKind::ROW, row, 1, int32_t(0xFF336699u)});
    steps.push_back({6 + SIDE, ScriptKind::DONE});
    // SIDE goes into single bytes here, so a constant above 255 does not compile in these braces.
    data.assign({'S', 'C', 'R', '1', SIDE, SIDE});
    data.resize(6 + SIDE, 0);
  }
  ImageFrameInfo frame;
  std::vector<ScriptStep> steps;
  std::vector<uint8_t> data;
};

// Built on the first call and kept until the program ends, because the decoder factory and the
// providers are handed bare pointers into its vectors.
const Script& TheScript() {
  static const Script script;
  return script;
}

// All images read the one script's bytes.
class SharedBytesProvider final : public ImageContentProvider {
 public:
  Status GetData(const uint8_t** data, int32_t* length, bool* more) override {
    // Reading moves nothing; only Consume advances the position. After Consume(6) the next call
    // offers the remaining 22 - 6 = 16 bytes.
    const std::vector<uint8_t>& bytes = TheScript().data;
    *data = bytes.data() + position_;
    *length = int32_t(bytes.size()) - position_;
    *more = false;
    return STATUS_OK;
  }
  Status GrowBuffer() override { return STATUS_ERROR; }
  void Consume(int32_t count) override { position_ += count; }
  int32_t GetContentType() override { return ScriptedDecoderFactory::CONTENT_TYPE; }
  void SetContentType(int32_t) override {}
  void Rewind() override { position_ = 0; }
  // Compares addresses, not bytes, so two providers over the one script still count as different
  // sources.
  bool IsSameSource(ImageContentProvider* other) override { return other == this; }
  bool IsLoaded() override { return true; }

 private:
  int32_t position_ = 0;
};

struct NoOpListener final : ImageListener {
  void OnImageChanged() override {}
  void OnImageFailed(Status) override {}
};

// A manager without a scheduler: the benchmark runs the background steps itself.
Own<ImageManagerImpl> MakeManager() {
  MemoryBitmap::Install();
  Own<ImageDecodeScheduler> none;
  Own<ImageManagerImpl> manager(ImageManagerImpl::Create(none));
  Own<ImageDecoderFactory> factory = MakeOwn<ScriptedDecoderFactory>();
  static_cast<ScriptedDecoderFactory*>(factory.get())->SetScript(TheScript().steps.data(),
                                                                 int32_t(TheScript().steps.size()));
  (void)manager->RegisterFactory(factory, ScriptedDecoderFactory::CONTENT_TYPE, false);
  // Practically no limit: 20,000 images of 16 x 16 at four bytes a pixel are 20,480,000 bytes, far
  // below INT32_MAX.
  manager->SetCacheLimit(INT32_MAX, 0);
  return manager;
}

// Shows every image and runs background steps until none is pending.
int64_t DecodeAll(ImageManagerImpl* manager, std::vector<ImageHandle>& images, ImageListener* listener) {
  for (ImageHandle& image : images) (void)image.IncVisible(listener);
  int64_t steps = 0;
  // List 4 is the one that holds images still waiting for decoding. The result counts calls of
  // DecodePending, not images.
  while (manager->ListCount(4) > 0) {
    manager->DecodePending();
    ++steps;
  }
  return steps;
}

void BM_BackgroundDecodeSteps(benchmark::State& state) {
  constexpr int IMAGES = 5000;
  Own<ImageManagerImpl> manager = MakeManager();
  // Sized once and never grown, so the provider addresses given to the manager stay valid.
  std::vector<SharedBytesProvider> providers(IMAGES);
  NoOpListener listener;
  int64_t steps = 0;
  double bytes_per_image = 0;
  for (auto _ : state) {
    std::vector<ImageHandle> images;
    images.reserve(IMAGES);
    for (SharedBytesProvider& provider : providers) images.push_back(manager->GetImageForProvider(&provider));
    steps += DecodeAll(manager.get(), images, &listener);
    // Read while the images are still shown; the counter keeps the last turn's figure.
    bytes_per_image = double(manager->BytesInUse()) / IMAGES;
    for (ImageHandle& image : images) image.DecVisible(&listener);
  }
  // Inverting the rate gives seconds per step. The whole turn is timed, so getting, showing,
  // hiding and releasing the images is spread over the steps.
  state.counters["step"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes/image"] = bytes_per_image;
}
BENCHMARK(BM_BackgroundDecodeSteps)->Unit(benchmark::kMillisecond);

void BM_PurgeUnshownImages(benchmark::State& state) {
  constexpr int IMAGES = 20000;
  Own<ImageManagerImpl> manager = MakeManager();
  std::vector<SharedBytesProvider> providers(IMAGES);
  NoOpListener listener;
  std::vector<ImageHandle> images;
  images.reserve(IMAGES);
  for (SharedBytesProvider& provider : providers) images.push_back(manager->GetImageForProvider(&provider));
  int64_t purged = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous turn left the limit at 0, so it is raised before the images are decoded again
    // and hidden.
    manager->SetCacheLimit(INT32_MAX, 0);
    (void)DecodeAll(manager.get(), images, &listener);
    for (ImageHandle& image : images) image.DecVisible(&listener);
    state.ResumeTiming();
    // The only timed work. The handles stay in the vector, so the next turn can show the same
    // images again.
    manager->SetCacheLimit(0, 0);
    purged += IMAGES;
  }
  state.counters["image"] = benchmark::Counter(double(purged), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The count is fixed because each turn decodes 20,000 images off the clock, which a count chosen
// from the timed part alone would ignore.
BENCHMARK(BM_PurgeUnshownImages)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
