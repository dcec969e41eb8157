// The URL layer's questions as the host sees them: texts, kinds, buttons,
// and the host's button coming back to the waiting load as its answer.
#include "app/embedding_url_questions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"

namespace {

// Stands in for the embedding host and never answers by itself: it keeps each answer object, so a
// test chooses when a button is pressed and which one.
class HostDouble : public EmbeddingHost {
 public:
  void Dialog(MessageRouter* window, const HostDialogRequest& request, Own<HostDialogAnswer> answer) override {
    dialog_windows.push_back(window);
    requests.push_back(request);
    answers.push_back(std::move(answer));
  }
  void UrlFailure(MessageRouter* window, std::string_view url) override {
    windows.push_back(window);
    // The view is copied into a string of its own, since its characters need not outlive the call.
    failures.emplace_back(url);
  }
  std::vector<HostDialogRequest> requests;
  std::vector<Own<HostDialogAnswer>> answers;
  std::vector<MessageRouter*> windows;
  std::vector<MessageRouter*> dialog_windows;
  std::vector<std::string> failures;
};

class AnswerRecorder : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    got.push_back({id, first, second});
  }
  struct Got {
    MessageId id;
    MessageParam first, second;
  };
  std::vector<Got> got;
};

class EmbeddingUrlQuestionsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both answer ids are subscribed with 0 rather than one target; the button test relies on this
    // to hear targets 1 to 4 through one recorder.
    for (MessageId id : {MSG_URL_USERNAME_ANSWER, MSG_URL_REDIRECT_ANSWER}) {
      ASSERT_EQ(router_.Subscribe(&recorder_, id, 0), STATUS_OK);
    }
  }
  // The question is bound to router_, not to the window passed when asking, so its answer reaches
  // recorder_ whichever window is used, even null.
  Own<UrlQuestion> Question(MessageId id, MessageParam target) { return MakeOwn<UrlQuestion>(&router_, id, target); }
  void RunAll() {
    while (queue_.DispatchNext(1e12)) {
    }
  }

  // The order matters: router_ takes the address of queue_ and questions_ that of host_.
  // Destruction runs backwards, so answers still kept in host_ go while router_ and queue_ exist.
  MessageQueue queue_;
  MessageRouter router_{&queue_};
  AnswerRecorder recorder_;
  HostDouble host_;
  EmbeddingUrlQuestions questions_{&host_};
};

TEST_F(EmbeddingUrlQuestionsTest, QuestionsBecomeDialogRequestsInUtf8) {
  MessageRouter window(&queue_);
  questions_.AskUserName(&window, u"http://b\u00f6b@h\u00e9.example/", u"h\u00e9.example", u"b\u00f6b",
                         Question(MSG_URL_USERNAME_ANSWER, 5));
  questions_.AskRedirect(&window, u"http://h/form", u"http://h/to", Question(MSG_URL_REDIRECT_ANSWER, 6));
  EXPECT_EQ(host_.dialog_windows, (std::vector<MessageRouter*>{&window, &window}));
  ASSERT_EQ(host_.requests.size(), 2u);
  EXPECT_EQ(host_.requests[0].kind, HOST_DIALOG_USER_NAME);
  // The literal is split after \xb6 because a hex escape takes every hex digit that follows, and
  // the "b" would be read as one. U+00F6 becomes the bytes C3 B6, U+00E9 becomes C3 A9.
  EXPECT_EQ(host_.requests[0].message, "http://b\xc3\xb6" "b@h\xc3\xa9.example/ @ h\xc3\xa9.example");
  EXPECT_EQ(host_.requests[0].further, "b\xc3\xb6" "b");
  EXPECT_EQ(host_.requests[0].buttons, HOST_BUTTONS_OK_CANCEL);
  EXPECT_EQ(host_.requests[1].kind, HOST_DIALOG_REDIRECT);
  EXPECT_EQ(host_.requests[1].message, "http://h/form -> http://h/to");
  EXPECT_EQ(host_.requests[1].buttons, HOST_BUTTONS_NAMED_OK_CANCEL);
}

TEST_F(EmbeddingUrlQuestionsTest, TheHostsFirstButtonAnswersYesOrNoOnce) {
  const struct {
    int button;
    // Only button 1 means yes; 2, 128 and even 0 count as no.
    MessageParam answer;
  } cases[] = {{1, URL_ANSWER_YES}, {2, URL_ANSWER_NO}, {128, URL_ANSWER_NO}, {0, URL_ANSWER_NO}};
  // The target differs in each round, 1 to 4, so an answer carrying an earlier round's target
  // would fail the check.
  MessageParam target = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    recorder_.got.clear();
    questions_.AskUserName(nullptr, u"u", u"s", u"n", Question(MSG_URL_USERNAME_ANSWER, target));
    host_.answers.back()->Answer(c.button);
    // A second press must add nothing. After button 2, for example, it would otherwise send a yes
    // behind the no.
    host_.answers.back()->Answer(1);
    // The queue is emptied before counting, so a second queued answer would be seen.
    RunAll();
    ASSERT_EQ(recorder_.got.size(), 1u);
    EXPECT_EQ(recorder_.got[0].id, MSG_URL_USERNAME_ANSWER);
    EXPECT_EQ(recorder_.got[0].first, target);
    EXPECT_EQ(recorder_.got[0].second, c.answer);
    ++target;
  }
}

TEST_F(EmbeddingUrlQuestionsTest, TheFailureNoticeNamesTheWindowAndTheUrl) {
  MessageRouter window(&queue_);
  questions_.NotifyLoadFailure(&window, u"http://h/\u00e9");
  EXPECT_EQ(host_.windows, std::vector<MessageRouter*>{&window});
  EXPECT_EQ(host_.failures, std::vector<std::string>{"http://h/\xc3\xa9"});
  // A failure is only a notice: it must not also open a dialog.
  EXPECT_TRUE(host_.requests.empty());
}

}  // namespace
