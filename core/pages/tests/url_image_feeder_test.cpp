// The feeders of image URLs over a file the core loads: one feeder per URL
// shared by its owners and gone with the last, the URL's bytes handed out
// and read again from the first after a rewind, and an image that outlives
// its feeder no longer reading from it. The feeder hears its URL's messages
// on the feeders' router and passes them to its owners' documents only once
// the data has started; a redirect files it under its target.
#include "core/pages/loading/url_image_feeder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_module.h"
#include "core/graphics/testing/one_pixel_gif.h"
#include "core/modules/module_slots.h"
#include "core/net/http_info.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"

namespace {

// A document of owners that counts the URL messages its router hears.
class RoutedDocument final : public InlineLoadDocument, public MessageListener {
 public:
  RoutedDocument() {
    for (MessageId id : {MSG_URL_DATA_STARTED, MSG_URL_DATA_ARRIVED, MSG_URL_MOVED})
      EXPECT_EQ(router.Subscribe(this, id, 0), STATUS_OK);
  }
  ~RoutedDocument() override { router.UnsubscribeListener(this); }
  bool HasView() override { return true; }
  void GetViewPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void Invalidate(const InlinePaintRect& rect, bool) override { invalidated.push_back(rect); }
  Status SendLoadEvent(MarkupNode*, int32_t) override { return STATUS_OK; }
  bool RaiseErrorStatus(Status) override { return false; }
  ImageAnimationDriver* AttachAnimationDriver(InlineLoadRecord*, bool) override { return nullptr; }
  void DetachAnimationDriver(ImageAnimationDriver*, InlineLoadRecord*) override {}
  void OnRecordDecoded(ImageAnimationDriver*, InlineLoadRecord*) override {}
  void SetColorKeyOverlay(const InlinePaintRect&, bool) override {}
  MessageRouter* GetMessageRouter() override { return &router; }
  void HandleMessage(MessageId id, MessageParam first, MessageParam) override {
    heard.push_back({id, first});
  }

  MessageRouter router;
  std::vector<std::pair<MessageId, MessageParam>> heard;
  std::vector<InlinePaintRect> invalidated;
};

const std::string& kGif = test_images::OnePixelGif();

class UrlImageFeederTest : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(MODULE_SLOT_IMAGES, &images_); }
  void SetUp() override {
    PagesFixture::SetUp();
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
    // Redirect targets are kept by HTTP URLs.
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
  }
  void TearDown() override {
    EXPECT_EQ(table_.Count(), 0);
    SetUrlHttpInfoFactory(nullptr);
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

TEST_F(UrlImageFeederTest, OwnersDocumentsHearTheUrlsMessagesOnlyOnceItsDataHasStarted) {
  UrlHandle url = Loaded(u"\\site\\pixel.gif", kGif);
  UrlHandle other = Loaded(u"\\site\\other.gif", kGif);
  RoutedDocument first_document, second_document;
  Own<InlineLoadRecord> first(
      InlineLoadRecord::Create(nullptr, INLINE_KIND_IMAGE, &first_document));
  Own<InlineLoadRecord> second(
      InlineLoadRecord::Create(nullptr, INLINE_KIND_IMAGE, &second_document));
  UrlImageFeeder* feeder = table_.Create(url);
  ASSERT_NE(feeder, nullptr);
  table_.IncRefOwner(feeder, first.get());
  table_.IncRefOwner(feeder, second.get());
  EXPECT_EQ(feeder->Owners(), 2);
  // Nothing is heard before the reader is opened.
  EXPECT_EQ(table_.Router()->RegistrationCount(), 0);
  ASSERT_FALSE(table_.GetImage(feeder).IsEmpty());
  EXPECT_EQ(table_.Router()->RegistrationCount(), 3);

  const auto id_of = [](const UrlHandle& u) { return reinterpret_cast<MessageParam>(u.Record()); };
  const std::pair<MessageId, MessageParam> data{MSG_URL_DATA_ARRIVED, id_of(url)};
  const std::pair<MessageId, MessageParam> started{MSG_URL_DATA_STARTED, id_of(url)};
  ASSERT_EQ(table_.Router()->Post(MSG_URL_DATA_ARRIVED, id_of(url), 0), 1);
  RunDue();
  EXPECT_TRUE(first_document.heard.empty());
  EXPECT_FALSE(feeder->IsForwarding());
  // Another URL's messages are not the feeder's.
  EXPECT_EQ(table_.Router()->Post(MSG_URL_DATA_STARTED, id_of(other), 0), 0);
  ASSERT_EQ(table_.Router()->Post(MSG_URL_DATA_STARTED, id_of(url), 0), 1);
  ASSERT_EQ(table_.Router()->Post(MSG_URL_DATA_ARRIVED, id_of(url), 0), 1);
  RunDue();
  EXPECT_TRUE(feeder->IsForwarding());
  for (RoutedDocument* document : {&first_document, &second_document})
    EXPECT_EQ(document->heard, (std::vector<std::pair<MessageId, MessageParam>>{started, data}));

  // The second owner's reference ends the feeder, which hears nothing more.
  table_.DecRefOwner(feeder, first.get());
  EXPECT_EQ(feeder->Owners(), 1);
  table_.DecRefOwner(feeder, second.get());
  EXPECT_EQ(table_.Count(), 0);
  EXPECT_EQ(table_.Router()->RegistrationCount(), 0);
  EXPECT_FALSE(url.EnsureResource()->IsObserver(table_.Router()));
}

TEST_F(UrlImageFeederTest, ARedirectFilesTheFeederUnderItsTarget) {
  UrlHandle moved = Url("http://127.0.0.1/moved.gif");
  UrlHandle target = Loaded(u"\\site\\target.gif", kGif);
  RoutedDocument document;
  Own<InlineLoadRecord> owner(InlineLoadRecord::Create(nullptr, INLINE_KIND_IMAGE, &document));
  UrlImageFeeder* feeder = table_.Create(moved);
  ASSERT_NE(feeder, nullptr);
  table_.IncRefOwner(feeder, owner.get());
  const auto bucket = [](const UrlHandle& u) {
    return int32_t(reinterpret_cast<uintptr_t>(u.Record()) % UrlImageFeederTable::BUCKETS);
  };
  EXPECT_EQ(table_.BucketIndexOf(feeder), bucket(moved));
  // A URL that has not moved keeps its feeder where it is.
  table_.FollowRedirect(moved);
  EXPECT_EQ(feeder->Url().Record(), moved.Record());

  ASSERT_EQ(moved.Record()->SetUrlAttribute(URL_URL_REDIRECT, target), STATUS_OK);
  // Until it follows, it waits in the bucket of the URL's own record (so a
  // search by the target finds it only where the two share a bucket).
  EXPECT_EQ(table_.Find(moved), feeder);
  if (bucket(moved) != bucket(target)) {
    EXPECT_EQ(table_.Find(target), nullptr);
  }
  table_.FollowRedirect(moved);
  EXPECT_EQ(feeder->Url().Record(), target.Record());
  EXPECT_EQ(table_.BucketIndexOf(feeder), bucket(target));
  EXPECT_EQ(table_.FindByRecord(target.Record(), true), feeder);
  EXPECT_EQ(table_.Find(moved), feeder);
  // It reads the target's bytes.
  ImageHandle image = table_.GetImage(feeder);
  EXPECT_EQ(image.Width(), 1);
  EXPECT_TRUE(target.EnsureResource()->IsObserver(table_.Router()));
  table_.DecRefOwner(feeder, owner.get());
  EXPECT_FALSE(target.EnsureResource()->IsObserver(table_.Router()));
}

TEST_F(UrlImageFeederTest, TheImageOfAUrlWithoutAFeederIsTheColourFillOnlyForTvUrls) {
  UrlHandle tv = Url("tv:");
  UrlHandle plain = Loaded(u"\\site\\pixel.gif", kGif);
  EXPECT_TRUE(table_.GetImageForUrl(tv).IsColorFill());
  EXPECT_TRUE(table_.GetImageForUrl(plain).IsEmpty());
  EXPECT_EQ(table_.Count(), 0);
  UrlImageFeeder* feeder = table_.Create(plain);
  table_.IncRef(feeder);
  ImageHandle image = table_.GetImageForUrl(plain);
  EXPECT_EQ(image.Rep(), table_.GetImage(feeder).Rep());
  table_.DecRef(feeder);
}

TEST_F(UrlImageFeederTest, TheSecurityLevelIsTheLowestOnTheWayAndNeverAboveTen) {
  struct Case {
    int32_t from, target;
    bool feeder;
    int32_t want;
  } cases[] = {
      {12, 15, false, 10},                   // above ten answers ten
      {3, 7, false, 3},                      // without a feeder the walk takes every step
      {7, 3, false, 3},    {7, 3, true, 3},  // the feeder's own level while its image is not whole
      {2, 9, true, 2},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(round);
    const std::u16string name = u"\\site\\level" + std::u16string(1, char16_t(u'0' + round++));
    UrlHandle target = Loaded(name + u".gif", kGif);
    std::string moved_name = "http://127.0.0.1/from" + std::to_string(round) + ".gif";
    UrlHandle from = Url(moved_name.c_str());
    ASSERT_EQ(from.Record()->SetUrlAttribute(URL_URL_REDIRECT, target), STATUS_OK);
    ASSERT_EQ(from.SetIntAttribute(URL_INT_SECURITY_LEVEL, c.from), STATUS_OK);
    ASSERT_EQ(target.SetIntAttribute(URL_INT_SECURITY_LEVEL, c.target), STATUS_OK);
    UrlImageFeeder* feeder = c.feeder ? table_.Create(target) : nullptr;
    if (feeder) table_.IncRef(feeder);
    EXPECT_EQ(table_.GetSecurityLevel(from), c.want);
    if (feeder) table_.DecRef(feeder);
  }
}

// An owner that cannot be listed still counts; its DecRef only counts
// down, and the feeder goes with the last reference either way (the leak
// checker sees that nothing is left).
TEST_F(UrlImageFeederTest, OwnersThatCannotBeListedStillCountAndNothingLeaks) {
  UrlHandle url = Loaded(u"\\site\\pixel.gif", kGif);
  RoutedDocument document;
  Own<InlineLoadRecord> first(InlineLoadRecord::Create(nullptr, INLINE_KIND_IMAGE, &document));
  Own<InlineLoadRecord> second(InlineLoadRecord::Create(nullptr, INLINE_KIND_IMAGE, &document));
  const uint64_t runs = SweepAllocationFailures([&] {
    UrlImageFeeder* feeder = table_.Create(url);
    if (!feeder) return;
    table_.IncRefOwner(feeder, first.get());
    table_.IncRefOwner(feeder, second.get());
    EXPECT_EQ(feeder->References(), 2);
    EXPECT_LE(feeder->Owners(), 2);
    (void)table_.GetImage(feeder);
    table_.DecRefOwner(feeder, second.get());
    EXPECT_EQ(feeder->References(), 1);
    table_.DecRefOwner(feeder, first.get());
    EXPECT_EQ(table_.Count(), 0);
  });
  EXPECT_GT(runs, 3u);
  EXPECT_EQ(table_.Router()->RegistrationCount(), 0);
}

}  // namespace
