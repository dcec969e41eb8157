// Address completions from the global history through their DRUV_
// functions in direct mode over a real core (core_window_fixture.h), with
// a double for the history: the host's list and its freeing, and the
// request answered by message 74.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_char.h"
#include "embed/calls/druv_call_services.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_host_message.h"
#include "embed/tests/core_window_fixture.h"
#include "embed/tests/fake_druv_services.h"

namespace {

using namespace druv_test;

// Keeps what the host heard in message 74, so a test can look at it after the call returns. The
// fixture points g_told at one of these and HearCompletions fills it. The numbers are overwritten
// by each message while texts grows, so a test clears texts between requests. The starting -1 and
// -9 are values no message in these tests carries.
struct Told {
  intptr_t count = -1;
  std::vector<std::string> texts;
  intptr_t result = -9;
  intptr_t caller = 0;
  int messages = 0;
};
Told* g_told = nullptr;
bool g_take_pairs = false;

// Reads the message by position: words[0] is the number of pairs, words[1] the array of strings,
// words[2] the result and words[3] the caller's own pointer handed back. Other codes pass through
// unrecorded.
int32_t HearCompletions(void*, void*, int32_t code, DruvHostMessage* message) {
  if (code != 74 || !g_told || !message) return 0;
  ++g_told->messages;
  g_told->count = message->words[0];
  g_told->result = message->words[2];
  g_told->caller = message->words[3];
  auto** pairs = reinterpret_cast<char**>(message->words[1]);
  // The array is flat, address then title, so n pairs are 2 * n strings: 10 pairs give 20 texts.
  // Each is copied here because the strings may be freed before the test looks.
  for (intptr_t i = 0; pairs && i < 2 * message->words[0]; ++i)
    g_told->texts.emplace_back(pairs[i]);
  if (g_take_pairs && pairs) {
    for (intptr_t i = 0; i < 2 * message->words[0]; ++i) CoreFree(pairs[i]);
    CoreFree(pairs);
    // The zeroed word tells the sender that the pairs were taken. Left as it was, they would be
    // freed a second time.
    message->words[1] = 0;
  }
  return 0;
}

class CompletionCallsTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    // Twelve matching entries, /a to /l with titles News A to News L, are two more than a request
    // tells, so its limit of ten shows.
    for (int i = 0; i < 12; ++i) {
      history_.entries.push_back({u"http://news.test/" + std::u16string(1, u'a' + i),
                                  u"News " + std::u16string(1, u'A' + i), 0, 0});
    }
    history_.entries.push_back({u"http://other.test/", u"Other", 0, 0});
    DruvSetGlobalHistorySource(&history_);
    g_told = &told_;
    g_host_answer = &HearCompletions;
    // The test's own records are counted bytes too: room up front.
    host_calls_.reserve(64);
    told_.texts.reserve(64);
  }
  void TearDown() override {
    // Cleared before the core goes down, so that a message sent meanwhile is not recorded.
    g_told = nullptr;
    g_take_pairs = false;
    DruvSetGlobalHistorySource(nullptr);
    CoreWindowFixture::TearDown();
  }

  FakeHistory history_;
  Told told_;
};

TEST_F(CompletionCallsTest, TheHostsListHoldsAddressTitleAndAnEmptyWordEachAndGoesWhole) {
  const size_t before = CoreAllocator::BytesInUse();
  intptr_t list = -1;
  intptr_t count = -1;
  ASSERT_EQ(DRUV_GetCompletions(u"http://news.test/", &list, &count, 0), 0);
  ASSERT_EQ(count, 12);
  const auto* words = reinterpret_cast<const uintptr_t*>(list);
  // Three words for each entry, so entry i starts at word 3 * i: the twelfth, /l, is at word 33.
  // Mode 0 gives the entries in the order they were added.
  EXPECT_EQ(std::u16string(reinterpret_cast<const uni_char*>(words[0])), u"http://news.test/a");
  EXPECT_EQ(std::u16string(reinterpret_cast<const uni_char*>(words[1])), u"News A");
  EXPECT_EQ(words[2], 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const uni_char*>(words[33])), u"http://news.test/l");
  // A list the host did not get from the history, or a changed count,
  // frees nothing more than what was made.
  intptr_t forged = reinterpret_cast<intptr_t>(&count);
  intptr_t forged_count = 5;
  EXPECT_EQ(DRUV_FreeCompletions(&forged, &forged_count), 0);
  EXPECT_EQ(forged_count, 5);
  count = 1000;
  EXPECT_EQ(DRUV_FreeCompletions(&list, &count), 0);
  EXPECT_EQ(list, 0);
  EXPECT_EQ(count, 0);
  // The strings went as well as the array, though the count passed in said 1000.
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  // Mode 2 is the history's ranking; another mode is refused.
  ASSERT_EQ(DRUV_GetCompletions(u"http://news.test/", &list, &count, 2), 0);
  EXPECT_EQ(std::u16string(
                reinterpret_cast<const uni_char*>(reinterpret_cast<const uintptr_t*>(list)[0])),
            u"http://news.test/l");
  EXPECT_EQ(DRUV_FreeCompletions(&list, &count), 0);
  EXPECT_EQ(DRUV_GetCompletions(u"http://news.test/", &list, &count, 5), 1);
  history_.fail_with = STATUS_NO_MEMORY;
  EXPECT_EQ(DRUV_GetCompletions(u"http://news.test/", &list, &count, 0), -1);
  EXPECT_EQ(list, 0);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST_F(CompletionCallsTest, ARequestTellsAtMostTenPairsAndFreesThemUnlessTheHostTookThem) {
  const size_t before = CoreAllocator::BytesInUse();
  int caller = 0;
  EXPECT_EQ(DRUV_RequestCompletions(u"http://news.test/", &caller), 0);
  EXPECT_EQ(told_.messages, 1);
  // Ten of the twelve, in the order of mode 2: /l comes first here and /a first in the mode 0
  // list. The texts are narrow, unlike those of the list.
  EXPECT_EQ(told_.count, 10);
  EXPECT_EQ(told_.result, 0);
  EXPECT_EQ(told_.caller, reinterpret_cast<intptr_t>(&caller));
  ASSERT_EQ(told_.texts.size(), 20u);
  EXPECT_EQ(told_.texts[0], "http://news.test/l");
  EXPECT_EQ(told_.texts[1], "News L");
  // The copied strings are counted bytes as well, so they go before the comparison. Clearing keeps
  // the vector's room from SetUp.
  told_.texts.clear();
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  // A host that takes the pairs frees them itself.
  g_take_pairs = true;
  EXPECT_EQ(DRUV_RequestCompletions(u"http://other", &caller), 0);
  EXPECT_EQ(told_.texts, (std::vector<std::string>{"http://other.test/", "Other"}));
  told_.texts.clear();
  // Equal only if the pairs were freed exactly once, this time by the host.
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  history_.fail_with = STATUS_NO_MEMORY;
  // The call itself still answers 0. The failure reaches the host in the message, as no pairs and
  // a result of -1.
  EXPECT_EQ(DRUV_RequestCompletions(u"http://news.test/", &caller), 0);
  EXPECT_EQ(told_.count, 0);
  EXPECT_EQ(told_.result, -1);
  EXPECT_TRUE(told_.texts.empty());
}

TEST_F(CompletionCallsTest, ListsTheHostNeverGaveBackGoWithTheGlobals) {
  const size_t before = CoreAllocator::BytesInUse();
  intptr_t list = 0;
  intptr_t count = 0;
  ASSERT_EQ(DRUV_GetCompletions(u"http://news.test/", &list, &count, 0), 0);
  ASSERT_GT(CoreAllocator::BytesInUse(), before);
  // Lists handed out are remembered until the host gives them back, which is how this can free one
  // without being told its address.
  DruvFreeHeldCompletions();
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  // Freed already: the host's late free finds nothing.
  EXPECT_EQ(DRUV_FreeCompletions(&list, &count), 0);
  // A list that is found has its word set to 0. This one is no longer known, so the host's word
  // keeps the old address, which must not be read any more.
  EXPECT_NE(list, 0);
}

TEST_F(CompletionCallsTest, WithoutTheHistoryThereIsNoListAndNoMessage) {
  DruvSetGlobalHistorySource(nullptr);
  intptr_t list = 7;
  intptr_t count = 7;
  EXPECT_EQ(DRUV_GetCompletions(u"http://news.test/", &list, &count, 0), -2);
  // The request answers 0 even without a history, so only the absence of a message shows it. The
  // list call answers -2.
  EXPECT_EQ(DRUV_RequestCompletions(u"http://news.test/", nullptr), 0);
  EXPECT_EQ(told_.messages, 0);
}

}  // namespace
