// Questions about a load put to the user through the embedding's listener,
// and their answers coming back to the waiting resource.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/url/auth/url_questions.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/testing/url_question_double.h"

namespace {

// Sets up both ends of a question for each test: listener_ holds what was asked, and recorder_
// holds what came back as a message.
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
    // The registered pointer leads into this fixture, so it is taken back before listener_ is
    // destroyed.
    SetUrlQuestionListener(nullptr);
    UrlLoadFixture::TearDown();
  }
  bool Needs(const char* name) {
    bool ask = false;
    EXPECT_EQ(NeedsUserNameQuestion(Url(name), &ask), STATUS_OK);
    return ask;
  }

  QuestionListenerDouble listener_;
};

TEST_F(UrlQuestionsTest, AUserNameIsAskedAboutUntilItsServerAcceptedIt) {
  EXPECT_EQ(AcceptUserName(Url("http://bob@example.com/typed")), STATUS_OK);
  EXPECT_EQ(AcceptUserName(Url("http://example.com/none")), STATUS_OK);
  const struct {
    const char* name;
    bool ask;
  } cases[] = {
      {"http://example.com/", false},
      {"http://bob@example.com/other", false},
      {"http://bob:pw@example.com:80/", false},
      {"http://:secret@example.com/", true},  // a password alone asks too
      {"http://bob@example.com:8080/", true},
      {"http://bob@www.example.com/", true},
      {"http://BOB@example.com/", true},
      {"http://alice@example.com/", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Needs(c.name), c.ask) << c.name;
}

TEST_F(UrlQuestionsTest, ALoadWithAnUnknownUserNameWaitsForTheAnswer) {
  const struct {
    int button;  // 1 yes, 2 no, else other
    bool loads;
  } cases[] = {{1, true}, {2, false}, {7, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    LoaderDouble::made.clear();
    recorder_.ids.clear();
    recorder_.seconds.clear();
    listener_.asked.clear();
    // Each pass gets its own host, host0 to host2, because the name accepted in the yes pass would
    // otherwise spare later passes their question. The escapes are UTF-8, so %C3%B6 must be shown
    // as one letter and %20 as a space.
    const std::string name = "http://b%C3%B6b%20x@host" + std::to_string(n++) + ".example/p";
    url_ = Url(name.c_str());
    EXPECT_EQ(Start(url_), 1);
    ASSERT_EQ(listener_.asked.size(), 1u);
    EXPECT_NE(listener_.asked[0].find(u".example|b\u00f6b x"), std::u16string::npos) << "escapes decoded";
    EXPECT_EQ(listener_.windows.back(), &router_) << "the window of the first listener";
    EXPECT_TRUE(LoaderDouble::made.empty());
    EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADING);
    // A second load joins the waiting one.
    MessageRouter other;
    int started = 0;
    ASSERT_EQ(url_.StartLoad(&other, UrlHandle(), &started), STATUS_OK);
    EXPECT_EQ(listener_.asked.size(), 1u);
    // The second router lives for this pass only, so it leaves the load before it is destroyed,
    // while the first one goes on waiting.
    url_.AbortLoad(&other);

    listener_.Last()->Answer(c.button);
    // The first answer stands: this late yes must not turn a refusal into a load.
    listener_.Last()->Answer(1);  // ignored
    RunDue();
    EXPECT_FALSE(url_.EnsureResource()->IsAskingAboutUserName());
    if (c.loads) {
      ASSERT_EQ(LoaderDouble::made.size(), 1u);
      EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADING);
      // The finish message plays the server's success and takes the state from LOADING to LOADED.
      // The test expects the name to pass without a question only after that.
      LoaderDouble::made[0]->Post(MSG_NODE_FINISHED);
      RunDue();
      EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
      // The server knows the name now.
      const std::string again = name + "/again";
      EXPECT_EQ(Start(Url(again.c_str())), 1);
      EXPECT_EQ(listener_.asked.size(), 1u);
      EXPECT_EQ(LoaderDouble::made.size(), 2u);
    } else {
      EXPECT_TRUE(LoaderDouble::made.empty());
      EXPECT_EQ(State(url_), URL_LOAD_STATE_ABORTED);
      // The recorder also listens for MSG_URL_USERNAME_ANSWER, so this exact list shows that a
      // refusal reaches it as a load error alone.
      ASSERT_EQ(recorder_.ids, std::vector<MessageId>{MSG_URL_LOAD_ERROR});
      EXPECT_EQ(recorder_.seconds[0], static_cast<MessageParam>(NETERR_DECLINED));
      // Declining leaves the name unaccepted, so the next load would ask again.
      EXPECT_TRUE(Needs(name.c_str()));
    }
  }
}

TEST_F(UrlQuestionsTest, ATypedAddressCarriesItsUserNameWithoutAQuestion) {
  UrlFacade facade(&service_);
  UrlHandle typed;
  ASSERT_EQ(facade.MakeTypedUrl(&typed, u"  http://carol@typed.example/start "), STATUS_OK);
  EXPECT_EQ(Start(typed), 1);
  EXPECT_TRUE(listener_.asked.empty());
  EXPECT_EQ(LoaderDouble::made.size(), 1u);
  // A link with the same name goes on; another name on that server asks.
  EXPECT_FALSE(Needs("http://carol@typed.example/other"));
  EXPECT_TRUE(Needs("http://dave@typed.example/"));
  // A failed call must also clear the handle, which still holds carol's address here.
  EXPECT_EQ(facade.MakeTypedUrl(&typed, u"not an address"), STATUS_BAD_FORMAT);
  EXPECT_TRUE(typed.IsEmpty());
  // A document's link is not typed: it asks.
  EXPECT_EQ(Start(Url("http://erin@typed.example/")), 1);
  EXPECT_EQ(listener_.asked.size(), 1u);
}

TEST_F(UrlQuestionsTest, UnattendedLoadsAndLoadsNobodyCanAskStartAtOnce) {
  UrlHandle probe = Url("http://eve@probe.example/");
  // The listener is still set at this point, so the attribute alone has to suppress the question.
  // The second load has no attribute and loses the listener instead, which tests each reason by
  // itself.
  ASSERT_EQ(probe.EnsureResource()->SetIntAttribute(URL_INT_UNATTENDED, 1), STATUS_OK);
  EXPECT_EQ(Start(probe), 1);
  SetUrlQuestionListener(nullptr);
  EXPECT_EQ(Start(Url("http://eve@quiet.example/")), 1);
  EXPECT_TRUE(listener_.asked.empty());
  EXPECT_EQ(LoaderDouble::made.size(), 2u);
}

TEST_F(UrlQuestionsTest, AnAnswerAfterTheLoadWasAbortedStartsNothing) {
  url_ = Url("http://mallory@late.example/");
  EXPECT_EQ(Start(url_), 1);
  ASSERT_NE(listener_.Last(), nullptr);
  // The question is still open here. The abort must change the state at once, before RunDue
  // delivers anything.
  url_.AbortLoad(&router_);
  EXPECT_EQ(State(url_), URL_LOAD_STATE_ABORTED);
  listener_.Last()->Answer(1);
  RunDue();
  EXPECT_TRUE(LoaderDouble::made.empty());
  // The resource is gone before the answer: the answer finds nobody.
  UrlHandle gone = Url("http://trent@gone.example/");
  EXPECT_EQ(Start(gone), 1);
  gone.AbortLoad(nullptr);
  EXPECT_TRUE(gone.DropResource());
  gone = UrlHandle();
  listener_.Last()->Answer(1);
  RunDue();
  EXPECT_TRUE(LoaderDouble::made.empty());
}

TEST_F(UrlQuestionsTest, APostRedirectedBy307AsksBeforeItIsSentAgain) {
  const struct {
    int method, status, type;
    bool ask;
  } cases[] = {
      {1, 307, URL_TYPE_HTTP, true},  {4, 307, URL_TYPE_HTTPS, true}, {0, 307, URL_TYPE_HTTP, false},
      {1, 302, URL_TYPE_HTTP, false}, {1, 307, URL_TYPE_FTP, false},
  };
  // Each row that does not ask differs from the first row in one value: the method, the status or
  // the URL type. A question therefore needs all three to fit.
  for (const auto& c : cases) EXPECT_EQ(NeedsRedirectQuestion(c.method, c.status, c.type), c.ask) << c.method;

  ASSERT_TRUE(AskRedirectQuestion(Url("http://a.example/form"), Url("https://b.example/"), &router_, &router_));
  EXPECT_EQ(listener_.asked.back(), u"http://a.example/form->https://b.example/");
  // An answer that is neither 1 nor 2 is not passed on as its number: 9 arrives as
  // URL_ANSWER_OTHER in the second parameter.
  listener_.Last()->Answer(9);
  RunDue();
  ASSERT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_REDIRECT_ANSWER}));
  EXPECT_EQ(recorder_.seconds[0], static_cast<MessageParam>(URL_ANSWER_OTHER));
  SetUrlQuestionListener(nullptr);
  // Without a listener the call returns false, and the caller must not wait for an answer message.
  EXPECT_FALSE(AskRedirectQuestion(Url("http://a.example/form"), Url("https://b.example/"), &router_, &router_));
}

}  // namespace
