// Feed and widget link detection's calls and action texts; pages with links
// are in app/'s tests, where pages are parsed.
#include <gtest/gtest.h>

#include "core/prefs/input/input_router.h"
#include "embed/druv_calls_api.h"
#include "embed/listeners/druv_link_element_listener.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using druv_test::CoreWindowFixture;

class LinkDetectionTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    // Current() is process-wide, so the router found here is put back in TearDown; otherwise later
    // tests could reach router_ after this fixture is gone.
    previous_router_ = InputRouter::Current();
    InputRouter::SetCurrent(&router_);
  }
  void TearDown() override {
    CoreWindowFixture::TearDown();
    InputRouter::SetCurrent(previous_router_);
  }

  intptr_t Feeds() {
    // Neither 0 nor 1: a call that answered 0 without writing its flag would leave -1 and fail the
    // comparison with 0.
    intptr_t flag = -1;
    EXPECT_EQ(DRUV_HasFeedLinks(window_, &flag), 0);
    return flag;
  }
  intptr_t Widgets() {
    intptr_t flag = -1;
    EXPECT_EQ(DRUV_HasWidgetLinks(window_, &flag), 0);
    return flag;
  }

  InputRouter router_;
  InputRouter* previous_router_ = nullptr;
};

TEST_F(LinkDetectionTest, WithoutAPageNothingIsFoundAndTheCallChecksItsWords) {
  EXPECT_EQ(Feeds(), 0);
  intptr_t flag = -1;
  EXPECT_EQ(DRUV_HasFeedLinks(window_, nullptr), 1);
  EXPECT_EQ(DRUV_HasWidgetLinks(window_, nullptr), 1);
  // The address of a local is no known window: the answer is -2, and the flag keeps its -1 because
  // nothing is written on refusal.
  EXPECT_EQ(DRUV_HasFeedLinks(&flag, &flag), -2);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(Widgets(), 0);
}

TEST(LinkElementActionTest, TheTypeIsTheFirstArgumentOfAGoToLinkElementAction) {
  // Case and spaces around the argument do not matter and quotes are dropped, even an unclosed
  // one. The action name must match whole: "elements" yields an empty type.
  const struct {
    std::u16string_view text;
    std::u16string_view type;
  } cases[] = {
      {u"Go to link element, \"application/rss+xml\",,,\"RSS\"", u"application/rss+xml"},
      {u"go to LINK element ,  text/x-plain , , ", u"text/x-plain"},
      {u"Go to link element, \"unterminated", u"unterminated"},
      {u"Go to link element", u""},
      {u"Go to link elements, \"a/b\"", u""},
      {u"Open link, \"application/rss+xml\"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DruvLinkElementListener::LinkTypeOf(c.text), c.type);
  }
}

}  // namespace
