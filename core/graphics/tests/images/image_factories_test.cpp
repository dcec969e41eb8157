// Format recognition and size peeks of the six factories, and the sniffing
// walk over them in registration order. Files made by Pillow and netpbm
// must sniff as their format, whole, damaged and cut short, and the PNG,
// BMP and WBMP peeks must agree with both peers' sizes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/images/image_decoder_registry.h"
#include "core/graphics/images/image_factories.h"
#include "core/graphics/tests/images/peer_files.h"
#include "testing/one_shot_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(std::initializer_list<int> values) {
  Bytes bytes;
  for (int v : values) bytes.push_back(uint8_t(v));
  return bytes;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Padded(Bytes bytes, size_t length) {
  bytes.resize(std::max(length, bytes.size()), 0);
  return bytes;
}

GifDecoderFactory gif;
JpegDecoderFactory jpeg;
PngDecoderFactory png;
IcoDecoderFactory ico;
BmpDecoderFactory bmp;
WbmpDecoderFactory wbmp;

void RegisterSix(ImageDecoderRegistry* registry) {
  Own<ImageDecoderFactory> factories[] = {MakeOwn<GifDecoderFactory>(), MakeOwn<JpegDecoderFactory>(),
                                          MakeOwn<PngDecoderFactory>(), MakeOwn<IcoDecoderFactory>(),
                                          MakeOwn<BmpDecoderFactory>(), MakeOwn<WbmpDecoderFactory>()};
  const int32_t types[] = {9, 10, 32, 40, 13, 5};
  for (int i = 0; i < 6; ++i) ASSERT_EQ(registry->Register(factories[i], types[i], true), STATUS_OK);
}

TEST(ImageFactoriesTest, CheckTypeRules) {
  struct Case {
    ImageDecoderFactory* factory;
    Bytes data;
    int32_t answer;
  } cases[] = {
      {&gif, Text("GIF89a"), 1},
      {&gif, Text("GIF87a"), 1},
      {&gif, Text("GIF90z"), 1},
      {&gif, Text("GIF8"), -1},
      {&gif, Text("GIF8a"), -1},
      {&gif, Text("GIFxxa"), 0},
      {&gif, Text("GIF89{"), 0},
      {&gif, Text("GIF89@"), 0},
      {&jpeg, Of({0xFF, 0xD8}), 1},
      {&jpeg, Of({0xFF}), -1},
      {&jpeg, Of({0xFF, 0xD9}), 0},
      {&png, Of({0x89, 'P', 'N', 'G', 13, 10, 26, 10}), 1},
      {&png, Of({0x00, 'P', 'N', 'G', 13, 10, 26, 10}), 1},  // byte 0 is left to the decoder
      {&png, Of({0x89, 'P', 'N', 'G', 13, 10, 26}), -1},
      {&png, Of({0x89, 'P', 'N', 'G', 10, 10, 26, 10}), 0},
      {&ico, Of({0, 0, 1, 0}), 1},
      {&ico, Of({0, 0, 2, 0}), 0},
      {&ico, Of({0, 0, 1}), -1},
      {&bmp, Text("BM"), 1},
      {&bmp, Text("B"), -1},
      {&bmp, Text("MB"), 0},
      {&wbmp, Of({0, 0, 11, 3, 0, 0, 0, 0}), 1},
      {&wbmp, Of({0, 0, 0x81, 0x48, 2, 0, 0, 0}), 1},  // 200 wide
      {&wbmp, Of({1, 0, 11, 3, 0, 0, 0, 0}), 0},       // another type
      {&wbmp, Of({0, 0, 1, 0, 0, 0, 0, 0}), 0},        // 1 wide, height byte 0
      {&wbmp, Of({0, 0, 0, 3, 0, 0, 0, 0}), 0},
      {&wbmp, Of({0, 0, 11, 0, 0, 0, 0, 0}), 0},
      {&wbmp, Of({0, 0, 11, 3, 0, 0, 0}), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.factory->CheckType(c.data.data(), int32_t(c.data.size())), c.answer)
        << testing::PrintToString(c.data);
  }
}

TEST(ImageFactoriesTest, PeekSizeRules) {
  Bytes png_header = Of({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  auto png_sized = [&](std::initializer_list<int> size) {
    Bytes bytes = png_header;
    for (int v : size) bytes.push_back(uint8_t(v));
    return bytes;
  };
  Bytes bmp_info = Padded(Text("BM"), 26);
  bmp_info[14] = 40;
  auto bmp_sized = [&](int32_t width, int32_t height) {
    Bytes bytes = bmp_info;
    for (int i = 0; i < 4; ++i) {
      bytes[18 + i] = uint8_t(uint32_t(width) >> (8 * i));
      bytes[22 + i] = uint8_t(uint32_t(height) >> (8 * i));
    }
    return bytes;
  };
  Bytes bmp_core = Padded(Text("BM"), 26);
  bmp_core[14] = 12;
  bmp_core[18] = 0x04;
  bmp_core[19] = 0x01;  // 260
  bmp_core[20] = 7;
  bmp_core[22] = 0xFF;  // past a core header's size: not read
  struct Case {
    ImageDecoderFactory* factory;
    Bytes data;
    int32_t answer, width, height;
  } cases[] = {
      {&png, png_sized({0, 0, 1, 44, 0, 0, 0, 2}), 1, 300, 2},
      {&png, png_sized({0, 0, 0, 0, 0, 0, 0, 2}), 0, 0, 0},
      {&png, png_sized({0x80, 0, 0, 1, 0, 0, 0, 2}), 0, 0, 0},
      {&png, png_sized({0, 0, 0, 1, 0x80, 0, 0, 2}), 0, 0, 0},
      {&png, png_sized({0, 0, 0, 1, 0, 0, 0}), -1, 0, 0},
      {&bmp, bmp_core, 1, 260, 7},
      {&bmp, bmp_sized(21, -5), 1, 21, 5},
      {&bmp, bmp_sized(21, INT32_MIN), 0, 0, 0},
      {&bmp, bmp_sized(0, 5), 0, 0, 0},
      {&bmp, bmp_sized(-3, 5), 0, 0, 0},
      {&bmp, Padded(Text("BM"), 25), -1, 0, 0},
      {&wbmp, Of({0, 0, 11, 3, 0}), 1, 11, 3},
      {&wbmp, Of({0, 0, 11, 3}), -1, 0, 0},  // the height ends with the data
      {&wbmp, Of({0, 0x80, 0x80, 0, 11, 3, 0}), 1, 11, 3},  // fixed header bytes skipped
      {&wbmp, Of({0, 0, 0x81, 0x48, 0x82, 0x00, 0}), 1, 200, 256},
      {&wbmp, Of({2, 0, 11, 3, 0}), 0, 0, 0},
      {&wbmp, Of({0, 0, 0, 3, 0}), 0, 0, 0},
      {&wbmp, Of({0, 0, 0x88, 0x80, 0x80, 0x80, 0x00, 3, 0}), 0, 0, 0},  // 2^31: no size
      {&wbmp, Of({0, 0, 0x88, 0x80, 0x80, 0x80, 0x80, 0x01, 3, 0}), 1, 1, 3},  // bits past 32 fall away
      {&gif, Of({'G', 'I', 'F', '8', '9', 'a', 0x0C, 0x01, 0x04}), -1, 0, 0},
      {&gif, Of({'G', 'I', 'F', '8', '9', 'a', 0x0C, 0x01, 0x04, 0x00}), 1, 268, 4},
      {&jpeg, Of({0xFF, 0xD8, 0xFF, 0xC0}), -1, 0, 0},
      {&jpeg, Of({0xFF}), -1, 0, 0},
      {&ico, Of({0, 0, 1, 0, 1, 0, 16, 16, 0, 0}), -1, 0, 0},  // the entry is not all here
      {&ico, Of({0, 0, 1, 0, 1, 0, 16, 16, 0}), -1, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t width = 0, height = 0;
    const int32_t answer = c.factory->PeekSize(c.data.data(), int32_t(c.data.size()), &width, &height);
    EXPECT_EQ(answer, c.answer) << testing::PrintToString(c.data);
    if (answer != 1) continue;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

TEST(ImageFactoriesTest, SniffingWalksTheRegistrationsInOrder) {
  ImageDecoderRegistry registry;
  RegisterSix(&registry);
  Own<ImageDecoderFactory> hidden = MakeOwn<BmpDecoderFactory>();
  ASSERT_EQ(registry.Register(hidden, 77, false), STATUS_OK);
  struct Case {
    Bytes data;
    int32_t type;
  } cases[] = {
      {Padded(Of({0xFF, 0xD8}), 16), 10},  // announced as PNG: GIF says no, JPEG yes
      {Text("abc"), 0},                    // GIF cannot tell yet: the walk stops
      {Padded(Text("BM"), 16), 13},
      {Padded(Of({0, 0, 11, 3, 0}), 16), 5},
      {Padded(Of({0, 0, 1, 0}), 16), 40},
      {Text("<html><body>x</body>"), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registry.DetectType(c.data.data(), int32_t(c.data.size())), c.type) << testing::PrintToString(c.data);
  }
  EXPECT_TRUE(registry.IsTypeSupported(32));
  EXPECT_TRUE(registry.IsTypeSupported(77));  // not sniffed, still supported
  EXPECT_FALSE(registry.IsTypeSupported(11));
  EXPECT_EQ(registry.FindFactory(13), registry.FindFactory(13));
  EXPECT_NE(registry.FindFactory(13), registry.FindFactory(77));
}

TEST(ImageFactoriesTest, PngDecodersComeFromThePortsMaker) {
  struct Decoder : ImageDecoder {
    int32_t Decode(const uint8_t*, int32_t, int32_t) override { return 0; }
    void SetListener(ImageDecoderListener* l) override { listener = l; }
    ImageDecoderListener* listener = nullptr;
  };
  PngDecoderFactory factory;
  EXPECT_EQ(factory.CreateDecoder(nullptr), nullptr);
  PngDecoderFactory::SetDecoderMaker([](ImageDecoderListener* listener) -> ImageDecoder* {
    Own<Decoder> decoder = MakeOwn<Decoder>();
    if (decoder) decoder->SetListener(listener);
    return decoder.release();
  });
  ImageDecoderListener* listener = reinterpret_cast<ImageDecoderListener*>(uintptr_t{8});
  Own<ImageDecoder> decoder(factory.CreateDecoder(listener));
  PngDecoderFactory::SetDecoderMaker(nullptr);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(static_cast<Decoder*>(decoder.get())->listener, listener);
}

TEST(ImageFactoriesTest, RegisterOutOfMemoryKeepsTheFactoryWithTheCaller) {
  SweepAllocationFailures([] {
    ImageDecoderRegistry registry;
    Own<ImageDecoderFactory> factory = MakeOwn<PngDecoderFactory>();
    if (!factory) return;
    const Status status = registry.Register(factory, 32, true);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(factory == nullptr, status == STATUS_OK);
    EXPECT_EQ(registry.IsTypeSupported(32), status == STATUS_OK);
  });
}

TEST(ImageFactoriesTest, FilesOfThePeersSniffAndPeekAsTheirFormat) {
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(ReadFile(std::string(NIMBO_TEST_DATA) + "/image_files.py"), {})) << oracle.Error();
  ImageDecoderRegistry registry;
  RegisterSix(&registry);
  const std::pair<std::string, int32_t> kinds[] = {{".gif", 9},  {".jpg", 10}, {".png", 32},
                                                   {".ico", 40}, {".bmp", 13}, {".wbmp", 5}};
  std::istringstream lines(oracle.Output());
  std::string name, hex, pillow, netpbm;
  int files = 0, compared = 0;
  while (lines >> name >> hex >> pillow >> netpbm) {
    ++files;
    int32_t type = 0;
    for (const auto& [suffix, id] : kinds) {
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) type = id;
    }
    ASSERT_NE(type, 0) << name;
    const Bytes data = FromHex(hex);
    const int32_t length = int32_t(data.size());
    ImageDecoderFactory* factory = registry.FindFactory(type);
    EXPECT_EQ(registry.DetectType(data.data(), length), type) << name;
    // Cut short: a factory cannot tell, or tells what it tells of the whole file.
    for (int32_t cut = 0; cut < std::min(length, 40); ++cut) {
      const int32_t answer = factory->CheckType(data.data(), cut);
      EXPECT_TRUE(answer == -1 || answer == 1) << name << " cut to " << cut;
    }
    EXPECT_EQ(registry.DetectType(data.data(), 3), 0) << name;
    // Damaged: the first byte is not PNG's to check; a broken signature is no format.
    Bytes damaged = data;
    damaged[0] ^= 0x55;
    if (type == 32) {
      EXPECT_EQ(factory->CheckType(damaged.data(), length), 1);
    }
    if (type == 13) {
      EXPECT_EQ(registry.DetectType(damaged.data(), length), -1);
    }
    if (type == 5 || type == 32 || type == 13 || type == 9) {
      int32_t width = 0, height = 0;
      ASSERT_EQ(factory->PeekSize(data.data(), length, &width, &height), 1) << name;
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      if (pillow != "-") {
        EXPECT_EQ(size, pillow) << name << " against Pillow";
      }
      if (netpbm != "-") {
        EXPECT_EQ(size, netpbm) << name << " against netpbm";
      }
      compared += (pillow != "-") + (netpbm != "-");
    }
  }
  EXPECT_EQ(files, 10);
  EXPECT_GE(compared, 12);
}

}  // namespace
