// Questions about a load put to the user through the embedding's listener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/url/auth/url_questions.h"
#include "core/url/testing/url_loader_double.h"

namespace {

class ListenerDouble : public UrlQuestionListener {
 public:
  void AskUserName(std::u16string_view url, std::u16string_view server, std::u16string_view user,
                   UrlQuestion* question) override {
    asked.push_back(std::u16string(url) + u"|" + std::u16string(server) + u"|" + std::u16string(user));
    last = question;
  }
  void AskRedirect(std::u16string_view from, std::u16string_view to, UrlQuestion* question) override {
    asked.push_back(std::u16string(from) + u"->" + std::u16string(to));
    last = question;
  }
  std::vector<std::u16string> asked;
  UrlQuestion* last = nullptr;
};

class UrlQuestionsTest : public UrlLoadFixture {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    SetUrlQuestionListener(&listener_);
    for (MessageId id : {MSG_URL_USERNAME_ANSWER, MSG_URL_REDIRECT_ANSWER}) {
      ASSERT_EQ(router_.Subscribe(&recorder_, id, 0), STATUS_OK);
    }
  }
  void TearDown() override {
    SetUrlQuestionListener(nullptr);
    UrlLoadFixture::TearDown();
  }
  bool Needs(const char* name, bool typed) {
    bool ask = true;
    EXPECT_EQ(NeedsUserNameQuestion(Url(name), typed, &accepted_, &ask), STATUS_OK);
    return ask;
  }

  ListenerDouble listener_;
  AcceptedUserNames accepted_;
};

TEST_F(UrlQuestionsTest, AUserNameTheServerWasNotGivenIsAskedAboutOnce) {
  EXPECT_FALSE(Needs("http://example.com/", false));
  EXPECT_TRUE(Needs("http://bob@example.com/", false));
  EXPECT_TRUE(Needs("http://:secret@example.com/", false)) << "a password alone asks too";
  // A typed URL adds its name without asking; the same name at another
  // port or server asks again.
  EXPECT_FALSE(Needs("http://bob@example.com/typed", true));
  EXPECT_FALSE(Needs("http://bob@example.com/other", false));
  EXPECT_TRUE(Needs("http://bob@example.com:8080/", false));
  EXPECT_TRUE(Needs("http://bob@example.org/", false));
  EXPECT_TRUE(Needs("http://BOB@example.com/", false));

  const UrlHandle url = Url("http://b%C3%B6b%20x@example.com/p");
  UrlQuestion question(nullptr, 0, 0);
  ASSERT_TRUE(AskUserNameQuestion(url, &router_, &question));
  ASSERT_EQ(listener_.asked.size(), 1u);
  EXPECT_NE(listener_.asked[0].find(u"|example.com|b\u00f6b x"), std::u16string::npos);
  listener_.last->Answer(1);
  listener_.last->Answer(2);  // ignored
  RunDue();
  ASSERT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_USERNAME_ANSWER}));
  EXPECT_EQ(recorder_.seconds[0], static_cast<MessageParam>(URL_ANSWER_YES));
}

TEST_F(UrlQuestionsTest, APostRedirectedBy307AsksBeforeItIsSentAgain) {
  const struct {
    int method, status, type;
    bool ask;
  } cases[] = {
      {1, 307, URL_TYPE_HTTP, true},  {4, 307, URL_TYPE_HTTPS, true}, {0, 307, URL_TYPE_HTTP, false},
      {1, 302, URL_TYPE_HTTP, false}, {1, 307, URL_TYPE_FTP, false},
  };
  for (const auto& c : cases) EXPECT_EQ(NeedsRedirectQuestion(c.method, c.status, c.type), c.ask) << c.method;

  UrlQuestion question(nullptr, 0, 0);
  ASSERT_TRUE(AskRedirectQuestion(Url("http://a.example/form"), Url("https://b.example/"), &router_, &question));
  EXPECT_EQ(listener_.asked.back(), u"http://a.example/form->https://b.example/");
  question.Answer(9);
  RunDue();
  ASSERT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_REDIRECT_ANSWER}));
  EXPECT_EQ(recorder_.seconds[0], static_cast<MessageParam>(URL_ANSWER_OTHER));
  SetUrlQuestionListener(nullptr);
  EXPECT_FALSE(AskRedirectQuestion(Url("http://a.example/form"), Url("https://b.example/"), &router_, &question));
}

}  // namespace
