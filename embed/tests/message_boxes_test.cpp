// Message box requests as host message 35 over a real core with a
// language file (core_window_fixture.h): the texts the host gets, its
// button flags, and the answer each kind makes of the host's choice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/host/error_message_box.h"
#include "core/base/language/language_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "embed/druv_message_boxes.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

constexpr int32_t TITLE_ID = 501;
constexpr int32_t TEXT_ID = 502;
constexpr int32_t COUNT_ID = 503;
constexpr int32_t MISSING_ID = 999;

// Fixed texts, so the host makes no allocation while a test sweeps
// allocation failures.
struct Box {
  void* window;
  intptr_t id;
  intptr_t request;
  char title[64];
  char text[64];
  char empty[8];
  intptr_t flags;
};

// Copies at most size - 1 characters and always terminates, so size must be at least 1. A null
// text becomes an empty string; a 64-byte title keeps 63 characters.
void CopyText(const DruvHostMessage& message, int word, char* out, size_t size) {
  const char* text = reinterpret_cast<const char*>(message.words[word]);
  size_t n = 0;
  for (; text && text[n] && n + 1 < size; ++n) out[n] = text[n];
  out[n] = 0;
}

// AnswerBox is a plain function without a fixture pointer, so it reaches the running test's boxes
// and choice through these globals.
std::vector<Box>* g_boxes = nullptr;
intptr_t g_choice = 1;

// Records the request and hands g_choice back in word 11. Other messages are left alone with 0.
// Word 11 must arrive as 0, which counts as a negative choice if it stays.
int32_t AnswerBox(void*, void* window, int32_t code, DruvHostMessage* message) {
  if (code != 35 || !message) return 0;
  Box box{window, message->words[0], message->words[1], {}, {}, {}, message->words[7]};
  CopyText(*message, 2, box.title, sizeof box.title);
  CopyText(*message, 3, box.text, sizeof box.text);
  CopyText(*message, 5, box.empty, sizeof box.empty);
  g_boxes->push_back(box);
  EXPECT_EQ(message->words[11], 0);
  message->words[11] = g_choice;
  return 0;
}

class MessageBoxesTest : public CoreWindowFixture {
 protected:
  Status InstallMore() override {
    RETURN_IF_ERROR(CoreWindowFixture::InstallMore());
    return g_core.InstallModule(LanguageModule::SLOT, &language_);
  }
  void SetUp() override {
    CoreWindowFixture::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so this one has to stop
    // by itself.
    if (HasFatalFailure()) return;
    const std::string texts =
        "[Translation]\n501=\"Stored title\"\n502=\"B\"\n503=\"Items left: \"\n";
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    g_boxes = &boxes_;
    g_host_answer = &AnswerBox;
    g_choice = 1;
    // Room is taken up front so that push_back need not grow the vectors during the allocation
    // failure sweep or change the byte count taken there.
    boxes_.reserve(1024);
    host_calls_.reserve(1024);
  }
  void TearDown() override {
    g_boxes = nullptr;
    CoreWindowFixture::TearDown();
  }
  // back() on an empty vector is undefined, so a missing box fails the test and yields an all-zero
  // box instead.
  const Box& Last() {
    static const Box none{};
    EXPECT_FALSE(boxes_.empty());
    return boxes_.empty() ? none : boxes_.back();
  }

  LanguageModule language_;
  std::vector<Box> boxes_;
};

TEST_F(MessageBoxesTest, EachKindHasItsFlagsAndAnswers) {
  // The low four bits choose the kind: 0x112 gives 2, so flags 32 and answers 4 or 5. Values
  // without a kind of their own, 6 and 15, get flags 0 and the answers 1 or 2.
  const struct {
    int32_t kind_word;
    intptr_t flags;
    int32_t positive;
    int32_t negative;
  } kinds[] = {
      {0, 1, 1, 2},    {1, 3, 1, 2},    {2, 32, 4, 5},     {3, 130, 6, 2}, {4, 128, 6, 7},
      {5, 32, 4, 5},   {6, 0, 1, 2},    {15, 0, 1, 2},     {16, 1, 1, 2},  {35, 130, 6, 2},
      {36, 128, 6, 7}, {0x21, 3, 1, 2}, {0x112, 32, 4, 5},
  };
  for (const auto& kind : kinds) {
    // Only 1 is the positive choice; 0 and 2 both give the kind's negative answer.
    for (intptr_t choice : {1, 0, 2}) {
      g_choice = choice;
      const int32_t answer = instance_->ShowMessageBox(nullptr, 0, 0, kind.kind_word, u"T", u"M");
      EXPECT_EQ(answer, choice == 1 ? kind.positive : kind.negative)
          << kind.kind_word << " " << choice;
      EXPECT_EQ(Last().flags, kind.flags) << kind.kind_word;
      EXPECT_EQ(Last().request, 4);
      EXPECT_STREQ(Last().empty, "");
    }
  }
}

TEST_F(MessageBoxesTest, TitlesAndTextsFromTheCallerAndTheLanguageFile) {
  // A caller's title wins over the stored one, which wins over the default. A stored message is
  // added after the caller's text and a blank line, as with "A" and "B"; when neither exists the
  // default name is shown.
  const struct {
    int32_t message_id;
    int32_t title_id;
    const uni_char* title;
    const uni_char* message;
    const char* shown_title;
    const char* shown_text;
  } cases[] = {
      {0, MISSING_ID, nullptr, u"A", "Nimbo", "A"},
      {0, TITLE_ID, nullptr, u"A", "Stored title", "A"},
      {0, TITLE_ID, u"Caf\u00e9", u"A", "Caf\xc3\xa9", "A"},
      {TEXT_ID, 0, u"T", u"A", "T", "A\n\nB"},
      {TEXT_ID, 0, u"T", nullptr, "T", "B"},
      {0, 0, u"T", nullptr, "T", "Nimbo"},
      {MISSING_ID, 0, u"T", nullptr, "T", "Nimbo"},
  };
  for (const auto& c : cases) {
    instance_->ShowMessageBox(nullptr, c.message_id, c.title_id, 16, c.title, c.message);
    EXPECT_STREQ(Last().title, c.shown_title) << c.shown_text;
    EXPECT_STREQ(Last().text, c.shown_text) << c.shown_title;
    EXPECT_EQ(Last().id, c.message_id);
  }
}

TEST_F(MessageBoxesTest, TheBoxGoesToTheWindowOfItsBrowserWindow) {
  instance_->ShowMessageBox(Browser(window_), 0, 0, 0, u"T", u"M");
  EXPECT_EQ(Last().window, window_);
  instance_->ShowMessageBox(nullptr, 0, 0, 0, u"T", u"M");
  EXPECT_EQ(Last().window, nullptr);
}

TEST_F(MessageBoxesTest, AHostThatAnswersLaterGetsTheNegativeAnswerAtOnce) {
  g_host_answer = nullptr;
  EXPECT_EQ(AskQuestionYesNo(nullptr, u"T", u"Go?"), MESSAGE_BOX_ANSWER_NO);
  EXPECT_EQ(AskOkCancel(nullptr, u"T", u"Go?"), MESSAGE_BOX_ANSWER_CANCEL);
}

TEST_F(MessageBoxesTest, TheWrappersAskWithTheirKinds) {
  g_choice = 1;
  EXPECT_EQ(AskQuestionYesNo(Browser(window_), u"T", u"Go?"), MESSAGE_BOX_ANSWER_YES);
  EXPECT_EQ(Last().flags, 128);
  EXPECT_EQ(Last().window, window_);
  // The last argument decides whether Cancel is offered: true gives flags 130, false 128. It also
  // changes the negative answer to Cancel instead of No, as g_choice 0 shows below.
  EXPECT_EQ(AskQuestionYesNoOrCancel(nullptr, TEXT_ID, u"T", u"A", true), MESSAGE_BOX_ANSWER_YES);
  EXPECT_EQ(Last().flags, 130);
  EXPECT_STREQ(Last().text, "A\n\nB");
  EXPECT_EQ(Last().id, TEXT_ID);
  EXPECT_EQ(AskQuestionYesNoOrCancel(nullptr, 0, u"T", u"A", false), MESSAGE_BOX_ANSWER_YES);
  EXPECT_EQ(Last().flags, 128);
  EXPECT_EQ(AskOkCancelWithNumber(nullptr, COUNT_ID, -12), MESSAGE_BOX_ANSWER_OK);
  EXPECT_STREQ(Last().text, "Items left: -12");
  EXPECT_EQ(Last().flags, 3);
  EXPECT_EQ(AskOkCancelById(nullptr, TEXT_ID, u"T"), MESSAGE_BOX_ANSWER_OK);
  EXPECT_STREQ(Last().text, "B");
  EXPECT_EQ(ShowErrorMessageBox(static_cast<BrowserWindow*>(nullptr), u"Oops", u"Bad"),
            MESSAGE_BOX_ANSWER_OK);
  EXPECT_EQ(Last().flags, 1);
  g_choice = 0;
  EXPECT_EQ(AskQuestionYesNo(nullptr, u"T", u"Go?"), MESSAGE_BOX_ANSWER_NO);
  EXPECT_EQ(AskQuestionYesNoOrCancel(nullptr, 0, u"T", u"A", true), MESSAGE_BOX_ANSWER_CANCEL);
  EXPECT_EQ(AskOkCancel(nullptr, u"T", u"A"), MESSAGE_BOX_ANSWER_CANCEL);
}

// Sending a form again is a yes/no box on the window; only the host's yes
// inside its callback says yes.
TEST_F(MessageBoxesTest, TheResendFormQuestionIsAYesNoBoxOnItsWindow) {
  // The reply gets 1 for yes and 2 otherwise, not the box's own 6 and 7. The third request has no
  // answering function and is still answered, with 2.
  struct Reply final : WindowQuestionReply {
    void OnQuestionAnswered(int32_t answer) override { answers.push_back(answer); }
    std::vector<int32_t> answers;
  } reply;
  g_choice = 1;
  Control(window_)->AskResendForm(u"Send the form on example.org again?", &reply);
  EXPECT_EQ(Last().flags, 128);
  EXPECT_EQ(Last().window, window_);
  EXPECT_STREQ(Last().text, "Send the form on example.org again?");
  g_choice = 0;
  Control(window_)->AskResendForm(u"Again?", &reply);
  g_host_answer = nullptr;
  Control(window_)->AskResendForm(u"Again?", &reply);
  EXPECT_EQ(reply.answers, (std::vector<int32_t>{1, 2, 2}));
}

TEST_F(MessageBoxesTest, TheCoresErrorBoxesComeThroughTheHook) {
  // As a local the hook is destroyed before TearDown, while the instance it was given still
  // exists. The extra strings follow the stored text, each after a blank line.
  DruvMessageBoxes hook(instance_.get());
  hook.Install();
  EXPECT_EQ(
      ShowErrorMessageBox(TITLE_ID, TEXT_ID, Browser(window_), {u"http://x.test/", u"detail"}),
      MESSAGE_BOX_ANSWER_OK);
  EXPECT_STREQ(Last().title, "Stored title");
  EXPECT_STREQ(Last().text, "B\n\nhttp://x.test/\n\ndetail");
  EXPECT_EQ(Last().id, TEXT_ID);
  EXPECT_EQ(Last().window, window_);
  EXPECT_EQ(Last().flags, 1);
}

TEST_F(MessageBoxesTest, OutOfMemoryShowsOomOrAnswersTwoWithoutABox) {
  g_choice = 1;
  const size_t before = CoreAllocator::BytesInUse();
  SweepAllocationFailures([&] {
    const size_t sent = boxes_.size();
    const int32_t answer = instance_->ShowMessageBox(nullptr, TEXT_ID, 0, 3, u"Title", u"A");
    // No new box means memory ran out before the host could be asked; the answer is then 2,
    // Cancel, although the host would have said yes.
    if (boxes_.size() == sent) {
      EXPECT_EQ(answer, MESSAGE_BOX_ANSWER_CANCEL);
      EXPECT_TRUE(CoreAllocator::InjectedFailureHit());
      return;
    }
    EXPECT_EQ(answer, MESSAGE_BOX_ANSWER_YES);
    const Box& box = boxes_.back();
    // Title and text fail separately, so either may be "OOM" while the other is whole; a cut or
    // half-joined text is not accepted.
    EXPECT_TRUE(std::strcmp(box.title, "Title") == 0 || std::strcmp(box.title, "OOM") == 0);
    EXPECT_TRUE(std::strcmp(box.text, "A\n\nB") == 0 || std::strcmp(box.text, "OOM") == 0);
  });
  // The checks above also pass if no text ever falls back, so this makes sure that at least one
  // run did. The byte count then shows that failed runs leak nothing.
  bool saw_oom = false;
  for (const Box& box : boxes_) {
    saw_oom = saw_oom || std::strcmp(box.title, "OOM") == 0 || std::strcmp(box.text, "OOM") == 0;
  }
  EXPECT_TRUE(saw_oom);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
