// The feeders of image URLs over a file the core loads: one feeder per URL
// shared by its owners and gone with the last, the URL's bytes handed out
// and read again from the first after a rewind, and an image that outlives
// its feeder no longer reading from it.
#include <gtest/gtest.h>

#include <string>

#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_module.h"
#include "core/modules/module_slots.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/loading/url_image_feeder.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"

namespace {

// A GIF of one pixel: header, screen, a two-colour table, one image.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    35);

class UrlImageFeederTest : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(MODULE_SLOT_IMAGES, &images_); }
  void SetUp() override {
    PagesFixture::SetUp();
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
  }
  void TearDown() override {
    EXPECT_EQ(table_.Count(), 0);
    SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
    PagesFixture::TearDown();
  }
  // The file's URL, loaded.
  UrlHandle Loaded(const std::u16string& path, const std::string& bytes) {
    prefs_.Folder().PutFile(path, bytes);
    std::string name = "file://";
    for (char16_t c : path) name += c == u'\\' ? '/' : static_cast<char>(c);
    UrlHandle url = Url(name.c_str());
    int started = 0;
    EXPECT_EQ(url.StartLoad(g_core.MainRouter(), UrlHandle(), &started), STATUS_OK);
    for (int i = 0; i < 50 && url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED; ++i)
      RunDue();
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    return url;
  }
  // Every byte the feeder hands out until it has delivered all.
  static std::string ReadAll(UrlImageFeeder* feeder) {
    std::string read;
    for (int i = 0; i < 100; ++i) {
      const uint8_t* data = nullptr;
      int32_t length = 0;
      bool more = false;
      if (feeder->GetData(&data, &length, &more) != STATUS_OK) break;
      read.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
      const bool last = feeder->AllDelivered();
      feeder->Consume(length);
      if (last) break;
    }
    return read;
  }

  ImageModule images_;
  UrlImageFeederTable table_;
};

TEST_F(UrlImageFeederTest, OwnersOfOneUrlShareOneFeederThatGoesWithTheLast) {
  UrlHandle one = Loaded(u"\\site\\one.gif", kGif);
  UrlHandle two = Loaded(u"\\site\\two.gif", kGif);
  UrlImageFeeder* feeder = table_.Create(one);
  ASSERT_NE(feeder, nullptr);
  table_.IncRef(feeder);
  EXPECT_EQ(table_.Find(one), feeder);
  table_.IncRef(table_.Find(one));
  EXPECT_EQ(table_.Find(two), nullptr);
  UrlImageFeeder* other = table_.Create(two);
  table_.IncRef(other);
  EXPECT_EQ(table_.Count(), 2);
  EXPECT_NE(table_.UrlId(feeder), table_.UrlId(other));
  EXPECT_TRUE(feeder->IsSameSource(table_.Provider(feeder)));
  EXPECT_FALSE(feeder->IsSameSource(other));

  table_.DecRef(feeder);
  EXPECT_EQ(table_.Find(one), feeder);
  table_.DecRef(feeder);
  EXPECT_EQ(table_.Find(one), nullptr);
  EXPECT_EQ(table_.Count(), 1);
  table_.DecRef(other);
}

TEST_F(UrlImageFeederTest, TheBytesAreHandedOutAndReadAgainFromTheFirstAfterAllWereDelivered) {
  UrlHandle url = Loaded(u"\\site\\pixel.gif", kGif);
  UrlImageFeeder* feeder = table_.Create(url);
  ASSERT_NE(feeder, nullptr);
  table_.IncRef(feeder);
  EXPECT_TRUE(feeder->IsLoaded());
  EXPECT_EQ(ReadAll(feeder), kGif);
  // All delivered rewinds: the next read starts at the first byte.
  EXPECT_FALSE(feeder->AllDelivered());
  EXPECT_EQ(ReadAll(feeder), kGif);
  // An explicit rewind in the middle does the same.
  const uint8_t* data = nullptr;
  int32_t length = 0;
  bool more = false;
  ASSERT_EQ(feeder->GetData(&data, &length, &more), STATUS_OK);
  feeder->Consume(6);
  feeder->Rewind();
  EXPECT_EQ(ReadAll(feeder), kGif);
  table_.DecRef(feeder);
}

TEST_F(UrlImageFeederTest, TheImageTellsItsSizeAndOutlivesItsFeeder) {
  UrlHandle url = Loaded(u"\\site\\pixel.gif", kGif);
  UrlImageFeeder* feeder = table_.Create(url);
  ASSERT_NE(feeder, nullptr);
  table_.IncRef(feeder);
  ImageHandle kept = table_.GetImage(feeder);
  ASSERT_FALSE(kept.IsEmpty());
  EXPECT_EQ(kept.Width(), 1);
  EXPECT_EQ(kept.Height(), 1);
  EXPECT_EQ(kept.Rep()->Provider(), feeder);
  table_.DecRef(feeder);
  // The image others hold reads nothing from the feeder that went.
  EXPECT_EQ(kept.Rep()->Provider(), nullptr);
  EXPECT_EQ(kept.Width(), 1);
}

TEST_F(UrlImageFeederTest, AUrlWithoutDataAnswersNothingToRead) {
  UrlHandle url = Url("file:///site/missing.gif");
  UrlImageFeeder* feeder = table_.Create(url);
  ASSERT_NE(feeder, nullptr);
  table_.IncRef(feeder);
  const uint8_t* data = nullptr;
  int32_t length = 0;
  bool more = false;
  EXPECT_EQ(feeder->GetData(&data, &length, &more), STATUS_ERROR);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(feeder->GrowBuffer(), STATUS_ERROR);
  table_.DecRef(feeder);
}

}  // namespace
