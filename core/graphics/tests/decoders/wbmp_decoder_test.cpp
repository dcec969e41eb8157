// The WBMP decoder against netpbm: files pbmtowbmp writes, their pixels as
// wbmptopbm reads them back, fed whole and a byte at a time; header fields
// across calls, dropped bits at a row's end, unsupported types and sizes.
#include "core/graphics/decoders/wbmp_decoder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/images/image_factories.h"
#include "testing/one_shot_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PixelListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void* pixels, int32_t line, int32_t) override {
    const auto* p = static_cast<const uint32_t*>(pixels);
    rows.emplace_back(p, p + width);
    lines.push_back(line);
  }
  int32_t OnSize(int32_t w, int32_t h) override {
    width = w;
    height = h;
    ++sizes;
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    frame = *info;
    return STATUS_OK;
  }
  void SetLoopCount(int32_t) override {}
  void OnImageDone() override { ++done; }

  int32_t width = 0, height = 0, sizes = 0, done = 0;
  ImageFrameInfo frame;
  std::vector<std::vector<uint32_t>> rows;
  std::vector<int32_t> lines;
};

int32_t FeedPieces(WbmpDecoder* decoder, const Bytes& bytes, size_t piece) {
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const size_t n = std::min(piece, bytes.size() - at);
    const int32_t answer = decoder->Decode(bytes.data() + at, int32_t(n), at + n < bytes.size());
    if (answer != 0) return answer;
  }
  return 0;
}

TEST(WbmpDecoderTest, NetpbmFilesDecodeToTheirPixels) {
  // A 131 x 37 pattern (a width needing a two-byte header field and a
  // partial last byte), written as plain PBM.
  const int w = 131, h = 37;
  std::string pbm = "P1\n131 37\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pbm += ((x * 3 + y * 5) % 7 < 3) ? "1 " : "0 ";
    pbm += "\n";
  }
  nimbo_testing::OneShotOracle to_wbmp;
  ASSERT_TRUE(to_wbmp.Run({"sh", "-c",
                           "pbmtowbmp {dir}/in.pbm > {dir}/out.wbmp && wbmptopbm {dir}/out.wbmp | "
                           "pnmtoplainpnm && echo END && od -An -v -tx1 {dir}/out.wbmp"},
                          {{"in.pbm", pbm}}))
      << to_wbmp.Error();
  const std::string output = to_wbmp.Output();
  const size_t end = output.find("END");
  ASSERT_NE(end, std::string::npos);
  // Black in PBM is 1.
  std::vector<int> peer_bits;
  std::istringstream plain(output.substr(0, end));
  std::string magic;
  int pw, ph;
  plain >> magic >> pw >> ph;
  ASSERT_EQ(pw, w);
  ASSERT_EQ(ph, h);
  for (char c; plain >> c;) {
    if (c == '0' || c == '1') peer_bits.push_back(c - '0');
  }
  ASSERT_EQ(peer_bits.size(), size_t(w * h));
  Bytes wbmp;
  std::istringstream hex(output.substr(end + 3));
  for (std::string byte; hex >> byte;) wbmp.push_back(uint8_t(std::stoi(byte, nullptr, 16)));
  for (size_t piece : {wbmp.size(), size_t(1), size_t(5)}) {
    PixelListener listener;
    WbmpDecoder decoder(&listener);
    ASSERT_EQ(FeedPieces(&decoder, wbmp, piece), 0);
    EXPECT_EQ(listener.sizes, 1);
    EXPECT_EQ(listener.done, 1);
    EXPECT_EQ(listener.frame.transparent, 1);
    EXPECT_EQ(listener.frame.bitsPerPixel, 1);
    ASSERT_EQ(listener.rows.size(), size_t(h));
    for (int y = 0; y < h; ++y) {
      EXPECT_EQ(listener.lines[size_t(y)], y);
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(listener.rows[size_t(y)][size_t(x)],
                  peer_bits[size_t(y * w + x)] ? 0xFF000000u : 0x00FFFFFFu)
            << x << "," << y;
    }
  }
  WbmpDecoderFactory factory;
  Own<ImageDecoder> made(factory.CreateDecoder(nullptr));
  EXPECT_NE(made, nullptr);
}

TEST(WbmpDecoderTest, HeaderAndRowEdges) {
  // 9 x 1 needs two data bytes; the second's seven low bits are dropped.
  PixelListener nine;
  WbmpDecoder decoder(&nine);
  const Bytes header = {0, 0, 9, 1};
  // The header ending a call reports the size in that call.
  ASSERT_EQ(decoder.Decode(header.data(), 4, 1), 0);
  EXPECT_EQ(nine.width, 9);
  EXPECT_EQ(nine.height, 1);
  const Bytes pixels = {0x55, 0x7F};
  ASSERT_EQ(decoder.Decode(pixels.data(), 2, 1), 0);
  ASSERT_EQ(nine.rows.size(), 1u);
  EXPECT_EQ(nine.rows[0][0], 0xFF000000u);
  EXPECT_EQ(nine.rows[0][1], 0x00FFFFFFu);
  EXPECT_EQ(nine.rows[0][8], 0xFF000000u);
  EXPECT_EQ(nine.done, 1);

  struct Case {
    Bytes bytes;
    int32_t answer;
    int32_t sizes;
  } cases[] = {
      {{1, 0, 9, 1, 0xFF, 0xFF}, 0, 0},         // another type: let through
      {{0, 0, 0, 1, 0}, -1, 0},                 // width 0
      {{0, 0, 0x83, 0xFF, 0x7F, 1, 0}, -1, 0},  // width 65535
      {{0, 0x80, 0x01, 2, 1, 0xC0}, 0, 1},      // a fixed header field of two bytes
      {{0, 0}, -1, 0},                          // the data ends in the header
  };
  for (const Case& c : cases) {
    PixelListener listener;
    WbmpDecoder wbmp(&listener);
    EXPECT_EQ(wbmp.Decode(c.bytes.data(), int32_t(c.bytes.size()), 0), c.answer);
    EXPECT_EQ(listener.sizes, c.sizes);
  }
}

TEST(WbmpDecoderTest, RowAllocationFailureAnswersMinusTwo) {
  const Bytes bytes = {0, 0, 0x81, 0x00, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const uint64_t runs = SweepAllocationFailures([&] {
    WbmpDecoder decoder(nullptr);
    const int32_t answer = decoder.Decode(bytes.data(), int32_t(bytes.size()), 0);
    EXPECT_EQ(answer, CoreAllocator::InjectedFailureHit() ? -2 : 0);
  });
  EXPECT_EQ(runs, 1u);
}

}  // namespace
