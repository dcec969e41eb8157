// Feed subscriptions through their DRUV_ calls over a real core
// (core_window_fixture.h) with a feed manager double: the typed address
// finds or loads the feed, and the loads' events reach the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/url/resource/url_attributes.h"
#include "embed/druv_calls_api.h"
#include "embed/lists/druv_feed_listener.h"
#include "embed/tests/core_window_fixture.h"

// Checks that subscribing, unsubscribing and declining by call reach a feed manager double, and
// that the listener turns feed events into host messages. A call goes from the DRUV_ function to
// FakeFeeds, which holds its feeds in a vector and only records loads and updates, so no load ends
// by itself and the tests send the events to the listener by hand. Messages come back through
// HearFeeds, which copies them into the running test's list by way of g_messages. The fixture has
// to install the double, the listener and that pointer before a test makes its first call.
struct DruvFeed {
  std::u16string url;
  std::u16string title;
  bool subscribed = false;
};

struct DruvFeedEntry {
  std::u16string text;
};

namespace {

using namespace druv_test;

// Gives the address as the URL layer spells it, not as it was typed. A failed read is reported by
// the EXPECT and the comparison goes on with whatever name holds.
std::u16string NameOf(const UrlHandle& url) {
  UniString name;
  EXPECT_EQ(url.CopyUniStringAttribute(URL_USTR_NAME, &name), STATUS_OK);
  return name.CStr();
}

class FakeFeeds : public DruvFeeds {
 public:
  DruvFeed* FindFeed(const UrlHandle& url) override {
    const std::u16string name = NameOf(url);
    // The match is exact, so the fixture's addresses must already be in the URL layer's spelling.
    // The pointer returned points into the vector and holds only while no feed is added or
    // removed.
    for (DruvFeed& feed : feeds) {
      if (feed.url == name) return &feed;
    }
    return nullptr;
  }
  Status LoadFeed(const UrlHandle& url, DruvFeedEvents* events) override {
    loads.push_back(NameOf(url));
    listener = events;
    return STATUS_OK;
  }
  Status UpdateFeeds(DruvFeedEvents* events) override {
    updates.push_back(events);
    return update_status;
  }
  bool IsSubscribed(DruvFeed* feed) override { return feed->subscribed; }
  void Subscribe(DruvFeed* feed) override { feed->subscribed = true; }
  void Unsubscribe(DruvFeed* feed) override { feed->subscribed = false; }
  const uni_char* FeedUrlName(DruvFeed* feed) override { return feed->url.c_str(); }
  const uni_char* FeedTitle(DruvFeed* feed) override {
    // An untitled feed answers null, not an empty text, so that the listener's handling of a
    // missing title is exercised.
    return feed->title.empty() ? nullptr : feed->title.c_str();
  }
  const uni_char* EntryText(DruvFeedEntry* entry) override { return entry->text.c_str(); }

  std::vector<DruvFeed> feeds;
  std::vector<std::u16string> loads;
  std::vector<DruvFeedEvents*> updates;
  DruvFeedEvents* listener = nullptr;
  Status update_status = STATUS_OK;
};

struct Message {
  int32_t code;
  std::vector<std::string> texts;
};
// The host callback is a plain function with no access to the fixture, so SetUp points this at the
// test's own list and TearDown clears it.
std::vector<Message>* g_messages = nullptr;

int32_t HearFeeds(void*, void*, int32_t code, DruvHostMessage* message) {
  Message heard{code, {}};
  // How many leading words are read as text depends on the code: four for a new entry, one for a
  // subscription, none for others. Those words must be non-null, since a std::string is built from
  // each.
  const int texts = code == DruvFeedListener::CODE_NEW_ENTRY    ? 4
                    : code == DruvFeedListener::CODE_SUBSCRIBED ? 1
                                                                : 0;
  for (int i = 0; i < texts; ++i)
    heard.texts.emplace_back(reinterpret_cast<const char*>(message->words[i]));
  // Words past the texts must be zero; a subscription, for example, is checked from word 1 on.
  for (int i = texts; i < DruvHostMessage::WORD_COUNT; ++i)
    EXPECT_EQ(message->words[i], 0) << code << " " << i;
  g_messages->push_back(heard);
  return 0;
}

class FeedListenerTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    feeds_.feeds = {{u"http://news.test/feed.xml", u"News"}, {u"http://untitled.test/rss", u""}};
    DruvSetFeeds(&feeds_);
    instance_->SetListener(DruvInstance::FEED, MakeOwn<DruvFeedListener>(instance_.get()));
    g_messages = &messages_;
    g_host_answer = &HearFeeds;
  }
  void TearDown() override {
    instance_->SetListener(DruvInstance::FEED, nullptr);
    DruvSetFeeds(nullptr);
    g_messages = nullptr;
    CoreWindowFixture::TearDown();
  }

  FakeFeeds feeds_;
  std::vector<Message> messages_;
};

TEST_F(FeedListenerTest, AKnownFeedIsSubscribedAtOnceAndAnUnknownOneLoaded) {
  // The unescaped text is HTTP:\\news.test\feed.xml; it finds the first feed only because the URL
  // layer lowers the scheme and turns the backslashes round.
  EXPECT_EQ(DRUV_SubscribeFeed("HTTP:\\\\news.test\\feed.xml"), 0);
  EXPECT_TRUE(feeds_.feeds[0].subscribed);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].code, 54);
  EXPECT_EQ(messages_[0].texts, std::vector<std::string>{"http://news.test/feed.xml"});
  EXPECT_TRUE(feeds_.loads.empty());
  EXPECT_EQ(DRUV_SubscribeFeed("http://other.test/atom"), 0);
  EXPECT_EQ(feeds_.loads, std::vector<std::u16string>{u"http://other.test/atom"});
  EXPECT_EQ(feeds_.listener, instance_->GetFeedListener());
  // Still one message: starting a load tells the host nothing.
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(DRUV_SubscribeFeed(nullptr), 1);
  EXPECT_EQ(DRUV_SubscribeFeed(""), 1);
  EXPECT_EQ(DRUV_SubscribeFeed("two words"), 1);

  EXPECT_EQ(DRUV_UnsubscribeFeed("http://news.test/feed.xml"), 0);
  EXPECT_FALSE(feeds_.feeds[0].subscribed);
  EXPECT_EQ(DRUV_UnsubscribeFeed("http://other.test/atom"), 1);
  EXPECT_EQ(DRUV_UnsubscribeFeed(nullptr), 1);
}

TEST_F(FeedListenerTest, ALoadedFeedIsSubscribedOnceAndFailedLoadsAreTold) {
  DruvFeedEvents* events = instance_->GetFeedListener();
  DruvFeed& feed = feeds_.feeds[1];
  events->FeedLoadEvent(&feed, DruvFeedEvents::LOADED);
  EXPECT_TRUE(feed.subscribed);
  events->FeedLoadEvent(&feed, DruvFeedEvents::LOADED);  // already subscribed
  const int32_t types[] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int32_t type : types) events->FeedLoadEvent(&feed, type);
  std::vector<int32_t> codes;
  for (const Message& m : messages_) codes.push_back(m.code);
  // The first load event gives 54 and the repeat nothing; of the eight types after it, four give
  // 55 and four stay silent.
  EXPECT_EQ(codes, (std::vector<int32_t>{54, 55, 55, 55, 55}));
  EXPECT_EQ(messages_[0].texts, std::vector<std::string>{"http://untitled.test/rss"});
}

TEST_F(FeedListenerTest, ANewEntryCarriesTheFeedsNameAnEmptyTextTheEntrysTextAndTheTitle) {
  DruvFeedEvents* events = instance_->GetFeedListener();
  DruvFeedEntry entry{u"Caf\u00e9 opens"};
  events->NewEntry(&feeds_.feeds[0], &entry);
  events->NewEntry(&feeds_.feeds[1], &entry);
  // Even without a feed or entry the host gets four empty texts, not null pointers.
  events->NewEntry(nullptr, nullptr);
  ASSERT_EQ(messages_.size(), 3u);
  // The entry's é arrives as the two UTF-8 bytes c3 a9.
  EXPECT_EQ(messages_[0].texts, (std::vector<std::string>{"http://news.test/feed.xml", "",
                                                          "Caf\xc3\xa9 opens", "News"}));
  EXPECT_EQ(messages_[1].texts,
            (std::vector<std::string>{"http://untitled.test/rss", "", "Caf\xc3\xa9 opens", ""}));
  EXPECT_EQ(messages_[2].texts, (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(FeedListenerTest, DecliningHandsTheListenerToTheManagerAndAFailureAnswersOne) {
  EXPECT_EQ(DRUV_DeclineFeed(), 0);
  feeds_.update_status = STATUS_ERROR;
  EXPECT_EQ(DRUV_DeclineFeed(), 1);
  // Two records show that the failing update also reached the manager, and that its status alone
  // made the answer 1.
  EXPECT_EQ(feeds_.updates, (std::vector<DruvFeedEvents*>{instance_->GetFeedListener(),
                                                          instance_->GetFeedListener()}));
  DruvSetFeeds(nullptr);
  EXPECT_EQ(DRUV_DeclineFeed(), 1);
  EXPECT_EQ(DRUV_SubscribeFeed("http://news.test/feed.xml"), 1);
}

}  // namespace
