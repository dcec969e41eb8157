// Pictures of every format the image layer decodes, read from file: URLs as
// a page shows them: the file loads, its feeder hands the bytes to the URL's
// image, a listener shows it, and the decoded bitmap holds the pixels the
// format's peer reads from the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/graphics/decoders/png_image_decoder.h"
#include "core/graphics/images/image_factories.h"
#include "core/graphics/images/image_listener.h"
#include "core/graphics/images/image_module.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/tests/images/peer_files.h"
#include "core/modules/module_slots.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/loading/url_image_feeder.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "testing/one_shot_oracle.h"

namespace {

// Change notices are ignored because the test polls the image's state itself. A failure is kept in
// failed, where STATUS_OK means that none was reported.
struct QuietListener : ImageListener {
  void OnImageChanged() override {}
  void OnImageFailed(Status status) override { failed = status; }
  Status failed = STATUS_OK;
};

class FileUrlPicturesTest : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(MODULE_SLOT_IMAGES, &images_); }
  void SetUp() override {
    // The bitmap port and the PNG decoder maker are set before the base fixture starts and the
    // file loader after it. TearDown clears the loader maker first, then ends the fixture, then
    // clears the decoder maker.
    MemoryBitmap::Install();
    PngDecoderFactory::SetDecoderMaker(&PngImageDecoder::Make);
    PagesFixture::SetUp();
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
  }
  void TearDown() override {
    // Each picture's IncRef must have been matched by a DecRef, so no feeder may be left by now.
    EXPECT_EQ(table_.Count(), 0);
    SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
    PagesFixture::TearDown();
    PngDecoderFactory::SetDecoderMaker(nullptr);
  }
  // The file's URL, loaded from disk.
  UrlHandle Loaded(const std::string& name, const std::vector<uint8_t>& bytes) {
    prefs_.Folder().PutFile(u"\\site\\" + std::u16string(name.begin(), name.end()),
                            std::string(bytes.begin(), bytes.end()));
    UrlHandle url = Url(("file:///site/" + name).c_str());
    int started = 0;
    EXPECT_EQ(url.StartLoad(g_core.MainRouter(), UrlHandle(), &started), STATUS_OK);
    // The turns are capped at 50, so a load that never finishes fails the check below and does not
    // hang the test.
    for (int i = 0; i < 50 && url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED; ++i)
      RunDue();
    // This is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    return url;
  }

  ImageModule images_;
  UrlImageFeederTable table_;
};

TEST_F(FileUrlPicturesTest, EveryFormatEndsDecodedWithItsPeersPixels) {
  nimbo_testing::OneShotOracle peers;
  ASSERT_TRUE(peers.RunPython(ReadFile(std::string(NIMBO_TEST_DATA) + "/file_url_pictures.py"), {}))
      << peers.Error();
  std::istringstream lines(peers.Output());
  std::string extension, file_hex, rgba_hex;
  int tolerance = 0;
  std::map<std::string, int> shown;
  // Reading stops at the first record that lacks a field. The counts compared at the end catch
  // output that broke off early.
  while (lines >> extension >> file_hex >> rgba_hex >> tolerance) {
    // The counter starts at 0 for each extension, so the second PNG is picture1.png.
    const std::string name = "picture" + std::to_string(shown[extension]++) + "." + extension;
    SCOPED_TRACE(name);
    const std::vector<uint8_t> rgba = FromHex(rgba_hex);
    UrlHandle url = Loaded(name, FromHex(file_hex));
    UrlImageFeeder* feeder = table_.Create(url);
    ASSERT_NE(feeder, nullptr);
    table_.IncRef(feeder);
    ImageHandle image = table_.GetImage(feeder);
    ASSERT_FALSE(image.IsEmpty());
    QuietListener listener;
    ASSERT_EQ(image.IncVisible(&listener), STATUS_OK);
    (void)image.OnLoadAll(feeder);
    for (int i = 0; i < 50 && !image.IsFullyDecoded() && !image.IsFailed(); ++i) RunDue();
    ASSERT_TRUE(image.IsFullyDecoded());
    ASSERT_FALSE(image.IsFailed());
    EXPECT_EQ(listener.failed, STATUS_OK);
    const int32_t width = image.Width(), height = image.Height();
    // The peer gives four bytes per pixel. This check also keeps the indexing of rgba below in
    // bounds.
    ASSERT_EQ(rgba.size(), size_t(width) * size_t(height) * 4);
    PortBitmap* bitmap = image.GetBitmap(&listener);
    ASSERT_NE(bitmap, nullptr);
    // Opaque pictures are stored in 5-6-5, which keeps each channel's top bits.
    const bool sixteen_bits = bitmap->GetBitsPerPixel() == 16;
    const uint8_t kept[3] = {uint8_t(sixteen_bits ? 0xF8 : 0xFF),
                             uint8_t(sixteen_bits ? 0xFC : 0xFF),
                             uint8_t(sixteen_bits ? 0xF8 : 0xFF)};
    // Dropping low bits can widen a small difference by up to 7. With 0x08 wanted and 0x07
    // decoded, 5 bits store 0x08 and 0x00, so 1 becomes 8. Lossless formats stay exact, since the
    // wanted value is masked the same way.
    const int allowed = tolerance == 0 || !sixteen_bits ? tolerance : tolerance + 7;
    std::vector<uint32_t> row(static_cast<size_t>(width));
    int worst = 0;
    for (int32_t y = 0; y < height; ++y) {
      ASSERT_EQ(bitmap->GetLine(row.data(), y), 1);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* want = &rgba[size_t(4 * (width * y + x))];
        const uint32_t got = row[size_t(x)];
        // Alpha is the top byte of the word and must match exactly, whatever the tolerance.
        ASSERT_EQ(got >> 24, want[3]) << x << "," << y;
        // Clear pixels have no colour to compare.
        if (want[3] == 0) continue;
        // The word holds red at bit 16, green at 8 and blue at 0, while the peer's bytes run red,
        // green, blue, alpha.
        for (int c = 0; c < 3; ++c)
          worst =
              std::max(worst, std::abs(int((got >> (16 - 8 * c)) & 0xFF) - int(want[c] & kept[c])));
      }
    }
    EXPECT_LE(worst, allowed);
    image.ReleaseBitmap();
    image.DecVisible(&listener);
    table_.DecRef(feeder);
  }
  EXPECT_EQ(shown, (std::map<std::string, int>{
                       {"bmp", 1}, {"gif", 1}, {"ico", 1}, {"jpg", 1}, {"png", 2}, {"wbmp", 1}}));
}

}  // namespace
