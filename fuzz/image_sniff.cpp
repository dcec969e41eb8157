// Random bytes through the sniffing walk and every factory's type check and
// size peek: answers stay within -1, 0 and 1 (the walk: -1, 0 or a
// registered type), and a type check that has told 0 or 1 tells the same
// for every longer prefix.
#include <cstddef>
#include <cstdint>

#include "core/graphics/images/image_decoder_registry.h"
#include "core/graphics/images/image_factories.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int32_t TYPES[] = {9, 10, 32, 40, 13, 5};

ImageDecoderRegistry* Registry() {
  static ImageDecoderRegistry* registry = [] {
    static ImageDecoderRegistry made;
    Own<ImageDecoderFactory> factories[] = {MakeOwn<GifDecoderFactory>(), MakeOwn<JpegDecoderFactory>(),
                                            MakeOwn<PngDecoderFactory>(), MakeOwn<IcoDecoderFactory>(),
                                            MakeOwn<BmpDecoderFactory>(), MakeOwn<WbmpDecoderFactory>()};
    for (int i = 0; i < 6; ++i) fuzz::Check(made.Register(factories[i], TYPES[i], true) == STATUS_OK);
    return &made;
  }();
  return registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const int32_t length = int32_t(size);
  ImageDecoderRegistry* registry = Registry();
  const int32_t sniffed = registry->DetectType(data, length);
  bool known = sniffed == -1 || sniffed == 0;
  for (int32_t type : TYPES) known = known || sniffed == type;
  fuzz::Check(known);
  for (int32_t type : TYPES) {
    ImageDecoderFactory* factory = registry->FindFactory(type);
    int32_t told = -1;
    for (int32_t prefix = 0; prefix <= length; ++prefix) {
      const int32_t answer = factory->CheckType(data, prefix);
      fuzz::Check(answer >= -1 && answer <= 1);
      if (told != -1) fuzz::Check(answer == told);
      if (answer != -1) told = answer;
      if (prefix > 64 && prefix < length) prefix = length - 1;  // the rules read no further
    }
    int32_t width = -7, height = -7;
    const int32_t peek = factory->PeekSize(data, length, &width, &height);
    fuzz::Check(peek >= -1 && peek <= 1);
    if (peek == 1 && type != 9) fuzz::Check(width > 0 && height > 0);
  }
  return 0;
}
