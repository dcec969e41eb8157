#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_question_double.h"
#include "core/url/testing/url_loader_double.h"

namespace {

class WindowDouble : public UrlWindowHook {
 public:
  struct Report {
    MessageRouter* router;
    int kind;
    int32_t number;
    std::u16string text;
  };
  void ReportProgress(MessageRouter* router, UrlRecord*, int kind, int32_t number, std::u16string_view text) override {
    reports.push_back({router, kind, number, std::u16string(text)});
  }
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const Report& report : reports) kinds.push_back(report.kind);
    return kinds;
  }

  std::vector<Report> reports;
};

// Waits for four bytes, then calls the data HTML.
class SnifferDouble : public UrlContentSniffer {
 public:
  int Sniff(UrlResource*, const CacheContent& content) override {
    ++calls;
    return content.Size() >= 4 ? CONTENT_HTML : CONTENT_UNDETERMINED;
  }
  int calls = 0;
};

class UrlLoadProgressTest : public UrlLoadFixture {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    SetUrlWindowHook(&windows_);
    SetUrlQuestionListener(&questions_);
    SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
    for (MessageId id : {MSG_URL_SCRIPT_RELEASED, MSG_URL_MOVED}) ASSERT_EQ(router_.Subscribe(&recorder_, id, 0), STATUS_OK);
    for (MessageId id : {MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED, MSG_URL_LOAD_ERROR, MSG_URL_MOVED}) {
      ASSERT_EQ(other_.Subscribe(&other_recorder_, id, 0), STATUS_OK);
    }
  }
  void TearDown() override {
    SetUrlWindowHook(nullptr);
    SetUrlQuestionListener(nullptr);
    SetUrlHttpInfoFactory(nullptr);
    SetUrlContentSniffer(nullptr);
    UrlLoadFixture::TearDown();
  }
  // A running load with router_ and other_ listening.
  LoaderDouble* StartWithTwo(const char* name) {
    url_ = Url(name);
    EXPECT_EQ(Start(url_), 1);
    int started = 0;
    EXPECT_EQ(url_.StartLoad(&other_, UrlHandle(), &started), STATUS_OK);
    return LoaderDouble::made.back();
  }

  WindowDouble windows_;
  QuestionListenerDouble questions_;
  MessageRouter other_;
  Recorder other_recorder_;
};

TEST_F(UrlLoadProgressTest, ReportsAreKeptPassedOnOrLeftByKind) {
  const int KEPT_BEFORE = 3;
  const struct {
    int kind;
    int passed_as;  // -1: not passed to the windows
    int kept;       // the kept kind afterwards
  } cases[] = {
      {1, 1, 1},           {4, 4, 4},     {9, 9, 9},     {12, 12, 12},         {15, 15, 15},
      {17, 17, 17},        {26, 26, 26},  {19, 11, 11},  {21, 13, 13},         {20, 20, KEPT_BEFORE},
      {35, 35, KEPT_BEFORE}, {14, 14, URL_PROGRESS_NONE}, {2, -1, KEPT_BEFORE}, {10, -1, KEPT_BEFORE},
      {13, -1, KEPT_BEFORE}, {40, -1, KEPT_BEFORE},
  };
  LoaderDouble* loader = StartWithTwo("http://h/progress");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    loader->ReportProgress(KEPT_BEFORE, 1, u"before");
    windows_.reports.clear();
    loader->ReportProgress(c.kind, 77, u"text");
    if (c.passed_as < 0) {
      EXPECT_TRUE(windows_.reports.empty());
    } else {
      ASSERT_EQ(windows_.reports.size(), 2u);
      EXPECT_EQ(windows_.reports[0].router, &router_);
      EXPECT_EQ(windows_.reports[1].router, &other_);
      EXPECT_EQ(windows_.reports[1].kind, c.passed_as);
      EXPECT_EQ(windows_.reports[1].number, 77);
      EXPECT_EQ(windows_.reports[1].text, u"text");
    }
    EXPECT_EQ(loader->LastReportKind(), c.kept);
  }
}

TEST_F(UrlLoadProgressTest, SecurityReportsSetTheLevelAndScriptReportsPostToListeners) {
  LoaderDouble* loader = StartWithTwo("http://h/secure");
  loader->ReportProgress(URL_PROGRESS_SECURITY, 0x35, u"");
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_SECURITY_LEVEL), 5);
  EXPECT_EQ(windows_.Kinds(), (std::vector<int>{URL_PROGRESS_SECURITY, URL_PROGRESS_SECURITY}));
  windows_.reports.clear();
  loader->ReportProgress(URL_PROGRESS_SCRIPT_RELEASED, 0, u"");
  RunDue();
  EXPECT_TRUE(windows_.reports.empty());
  EXPECT_EQ(recorder_.ids, std::vector<MessageId>{MSG_URL_SCRIPT_RELEASED});
}

TEST_F(UrlLoadProgressTest, ShownTextsCollectAsPendingTextAndTheSecurityPageIsPinned) {
  LoaderDouble* loader = StartWithTwo("http://h/warn");
  loader->ReportProgress(7, 1, u"kept");
  windows_.reports.clear();
  loader->ReportProgress(URL_PROGRESS_SHOWN_TEXT, 0, u"550 No such file");
  loader->ReportProgress(URL_PROGRESS_SHOWN_TEXT, 0, u"certificate expired");
  UniString pending;
  url_.GetUniStringAttribute(URL_USTR_PENDING_TEXT, &pending);
  EXPECT_EQ(std::u16string_view(pending.CStr()), u"550 No such file\r\ncertificate expired\r\n");
  EXPECT_TRUE(windows_.reports.empty());
  EXPECT_EQ(loader->LastReportKind(), 7);

  UrlHandle page = Url("about:security");
  loader->ReportProgressUrl(URL_PROGRESS_SECURITY_PAGE, page);
  EXPECT_EQ(url_.GetUrlAttribute(URL_URL_PINNED).Record(), page.Record());
  // Only the security page is a URL report of the URL side's.
  loader->ReportProgressUrl(URL_PROGRESS_SHOWN_TEXT, Url("http://other/"));
  EXPECT_EQ(url_.GetUrlAttribute(URL_URL_PINNED).Record(), page.Record());
  EXPECT_TRUE(windows_.reports.empty());
}

TEST_F(UrlLoadProgressTest, MessageRepeatProgressShowsTheKeptReportAgain) {
  LoaderDouble* loader = StartWithTwo("http://h/repeat");
  loader->ReportProgress(7, 42, u"host.example");
  windows_.reports.clear();
  loader->Post(MSG_URL_REPEAT_PROGRESS);
  RunDue();
  ASSERT_EQ(windows_.reports.size(), 2u);
  EXPECT_EQ(windows_.reports[0].kind, 7);
  EXPECT_EQ(windows_.reports[0].number, 42);
  EXPECT_EQ(windows_.reports[0].text, u"host.example");
  // A request start clears what is kept: nothing to repeat.
  loader->ReportProgress(URL_PROGRESS_REQUEST_STARTS, 0, u"host.example");
  windows_.reports.clear();
  loader->Post(MSG_URL_REPEAT_PROGRESS);
  RunDue();
  EXPECT_TRUE(windows_.reports.empty());
}

TEST_F(UrlLoadProgressTest, LoadErrorsEndTheLoadByTheirCode) {
  const struct {
    int error;
    const char* data;
    int unattended;
    int state;
    std::vector<MessageId> messages;
    bool asked;
    bool listener = true;
  } cases[] = {
      {NETERR_NETWORK, "abc", 0, URL_LOAD_STATE_LOADED, {MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}, false},
      {NETERR_NETWORK, "", 0, URL_LOAD_STATE_FAILED, {MSG_URL_LOAD_ERROR}, false},
      {NETERR_NO_FINAL_ANSWER, "", 0, URL_LOAD_STATE_LOADING, {}, true},
      {NETERR_NO_FINAL_ANSWER, "", 1, URL_LOAD_STATE_FAILED, {MSG_URL_LOAD_ERROR}, false},
      // Nobody to tell: the load does not wait for ever.
      {NETERR_NO_FINAL_ANSWER, "", 0, URL_LOAD_STATE_FAILED, {MSG_URL_LOAD_ERROR}, false, false},
      {NETERR_HOST_NOT_FOUND, "abc", 0, URL_LOAD_STATE_FAILED, {MSG_URL_LOAD_ERROR}, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string name = "http://h/error" + std::to_string(n++);
    LoaderDouble* loader = StartWithTwo(name.c_str());
    ASSERT_EQ(url_.SetIntAttribute(URL_INT_UNATTENDED, c.unattended), STATUS_OK);
    UrlResource* resource = url_.EnsureResource();
    loader->bytes = c.data;
    resource->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_TEXT).Ignore();
    resource->PullData();
    RunDue();
    other_recorder_.ids.clear();
    other_recorder_.seconds.clear();
    questions_.notices.clear();
    questions_.asked.clear();
    SetUrlQuestionListener(c.listener ? &questions_ : nullptr);
    resource->EndLoadWithError(c.error);
    RunDue();
    EXPECT_EQ(State(url_), c.state);
    // What was reported before the error is not reported again.
    std::vector<MessageId> expected = c.messages;
    if (*c.data && c.state == URL_LOAD_STATE_LOADED) expected = {MSG_URL_DATA_ARRIVED};
    EXPECT_EQ(other_recorder_.ids, expected);
    if (c.messages == std::vector<MessageId>{MSG_URL_LOAD_ERROR}) {
      EXPECT_EQ(other_recorder_.seconds, std::vector<MessageParam>{static_cast<MessageParam>(c.error)});
    }
    // The first listener's window is told, with the URL as shown.
    EXPECT_EQ(questions_.notices, c.asked ? std::vector<MessageRouter*>{&router_} : std::vector<MessageRouter*>{});
    if (c.asked) {
      EXPECT_EQ(questions_.asked, std::vector<std::u16string>{u"failed " + std::u16string(name.begin(), name.end())});
    }
    EXPECT_EQ(loader->aborts, c.state == URL_LOAD_STATE_FAILED ? 1 : 0);
    EXPECT_EQ(url_.GetIntAttribute(URL_INT_DATA_INCOMPLETE), c.state == URL_LOAD_STATE_LOADED ? 1 : 0);
    if (c.state == URL_LOAD_STATE_LOADED) {
      EXPECT_EQ(Data(url_), c.data);
    }
    url_.AbortLoad(nullptr);
    SetUrlQuestionListener(&questions_);
  }
}

// Data the load cannot take in for want of memory is lost: the load fails
// and never finishes short.
TEST_F(UrlLoadProgressTest, AReadBufferThatCannotBeHadFailsTheLoad) {
  LoaderDouble* loader = StartWithTwo("http://h/no-buffer");
  UrlResource* resource = url_.EnsureResource();
  loader->bytes = "abc";
  resource->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_TEXT).Ignore();
  other_recorder_.ids.clear();
  other_recorder_.seconds.clear();
  CoreAllocator::FailNthAllocation(1);
  resource->PullData();
  const bool hit = CoreAllocator::InjectedFailureHit();
  CoreAllocator::FailNthAllocation(0);
  ASSERT_TRUE(hit);
  RunDue();
  EXPECT_EQ(State(url_), URL_LOAD_STATE_FAILED);
  EXPECT_EQ(other_recorder_.ids, std::vector<MessageId>{MSG_URL_LOAD_ERROR});
  EXPECT_EQ(other_recorder_.seconds, std::vector<MessageParam>{static_cast<MessageParam>(NETERR_NO_MEMORY)});
  url_.AbortLoad(nullptr);
}

TEST_F(UrlLoadProgressTest, SniffedContentSettlesTheCodeAndReportsTheHeaders) {
  SnifferDouble sniffer;
  SetUrlContentSniffer(&sniffer);
  LoaderDouble* loader = StartWithTwo("http://h/sniff");
  loader->bytes = "ab";
  loader->OnDataReady();
  RunDue();
  EXPECT_TRUE(other_recorder_.ids.empty());
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_UNDETERMINED);
  loader->bytes = "cd";
  loader->OnDataReady();
  RunDue();
  EXPECT_EQ(other_recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_HTML);
  EXPECT_EQ(url_.GetIntAttribute(URL_INT_SNIFFED), 1);
  // A settled code is not sniffed again.
  loader->bytes = "ef";
  loader->OnDataReady();
  EXPECT_EQ(sniffer.calls, 2);
}

TEST_F(UrlLoadProgressTest, ListenersMoveToTheRedirectTarget) {
  LoaderDouble* loader = StartWithTwo("http://h/from");
  UrlResource* resource = url_.EnsureResource();
  EXPECT_EQ(resource->MoveToRedirectTarget(), STATUS_NOT_ALLOWED);
  ASSERT_EQ(resource->FollowRedirect(&service_, "/to"), STATUS_OK);
  const UrlHandle target = url_.GetUrlAttribute(URL_URL_REDIRECT);
  ASSERT_EQ(resource->MoveToRedirectTarget(), STATUS_OK);
  RunDue();
  EXPECT_EQ(loader->supersedes, 1);
  EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(resource->Listeners(), 0);
  ASSERT_EQ(LoaderDouble::made.size(), 2u);
  EXPECT_EQ(LoaderDouble::made[1]->Record(), target.Record());
  EXPECT_EQ(State(target), URL_LOAD_STATE_LOADING);
  EXPECT_EQ(recorder_.ids, std::vector<MessageId>{MSG_URL_MOVED});
  EXPECT_EQ(recorder_.seconds, std::vector<MessageParam>{reinterpret_cast<MessageParam>(target.Record())});
  EXPECT_EQ(other_recorder_.ids, std::vector<MessageId>{MSG_URL_MOVED});
  LoaderDouble::made[1]->Post(MSG_NODE_FINISHED);
  RunDue();
  EXPECT_EQ(other_recorder_.ids, (std::vector<MessageId>{MSG_URL_MOVED, MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
}

TEST_F(UrlLoadProgressTest, ABodyIsSentToATemporaryRedirectOnlyWithTheUsersYes) {
  const struct {
    int method;
    int status;
    const char* location;
    int unattended;
    bool asked;
    int button;  // the user's answer: 1 yes, 2 no, else other
    bool moved;
  } cases[] = {
      {1, 307, "/to", 0, true, 1, true},
      {4, 307, "https://h/to", 0, true, 1, true},
      {1, 307, "/to", 0, true, 2, false},
      {1, 307, "/to", 0, true, 5, false},
      {1, 307, "/to", 1, false, 0, false},
      {1, 302, "/to", 0, false, 0, true},
      {0, 307, "/to", 0, false, 0, true},
      {1, 307, "ftp://h/to", 0, false, 0, true},
  };
  SetUrlLoaderMaker(URL_TYPE_HTTPS, &MakeDouble);
  SetUrlLoaderMaker(URL_TYPE_FTP, &MakeDouble);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.status << " " << c.location << " " << c.button);
    const std::string name = "http://h/form" + std::to_string(n++);
    questions_.asked.clear();
    questions_.questions.clear();
    recorder_.ids.clear();
    other_recorder_.ids.clear();
    LoaderDouble::made.clear();
    LoaderDouble* loader = StartWithTwo(name.c_str());
    UrlResource* resource = url_.EnsureResource();
    ASSERT_EQ(resource->SetIntAttribute(URL_INT_METHOD, c.method), STATUS_OK);
    ASSERT_EQ(resource->SetIntAttribute(URL_INT_HTTP_STATUS, c.status), STATUS_OK);
    ASSERT_EQ(resource->SetIntAttribute(URL_INT_UNATTENDED, c.unattended), STATUS_OK);
    ASSERT_EQ(resource->FollowRedirect(&service_, c.location), STATUS_OK);
    const UrlHandle target = url_.GetUrlAttribute(URL_URL_REDIRECT);
    ASSERT_EQ(resource->MoveToRedirectTarget(), STATUS_OK);
    if (c.asked) {
      ASSERT_EQ(questions_.asked.size(), 1u);
      EXPECT_EQ(questions_.asked[0], std::u16string(name.begin(), name.end()) + u"->" +
                                         (c.location[0] == '/' ? u"http://h/to" : u"https://h/to"));
      EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADING);
      EXPECT_EQ(LoaderDouble::made.size(), 1u);
      const MessageParam id = reinterpret_cast<MessageParam>(url_.Record());
      g_core.MainRouter()->Post(MSG_URL_REDIRECT_ANSWER, id + 1, URL_ANSWER_YES);  // not about this URL
      questions_.Last()->Answer(c.button);
      questions_.Last()->Answer(1);  // a second answer is not posted
      g_core.MainRouter()->Post(MSG_URL_REDIRECT_ANSWER, id, URL_ANSWER_YES);  // too late
    } else {
      EXPECT_TRUE(questions_.asked.empty());
    }
    RunDue();
    EXPECT_FALSE(resource->IsAskingAboutRedirect());
    EXPECT_EQ(State(url_), URL_LOAD_STATE_LOADED);
    if (c.moved) {
      ASSERT_EQ(LoaderDouble::made.size(), 2u);
      EXPECT_EQ(LoaderDouble::made[1]->Record(), target.Record());
      EXPECT_EQ(other_recorder_.ids, std::vector<MessageId>{MSG_URL_MOVED});
      EXPECT_EQ(loader->supersedes, 1);
    } else {
      EXPECT_EQ(LoaderDouble::made.size(), 1u);
      EXPECT_EQ(other_recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
      EXPECT_EQ(resource->Listeners(), 2);
    }
    url_.AbortLoad(&router_);
    url_.AbortLoad(&other_);
  }
  SetUrlLoaderMaker(URL_TYPE_HTTPS, nullptr);
  SetUrlLoaderMaker(URL_TYPE_FTP, nullptr);
}

TEST_F(UrlLoadProgressTest, ContentCodesComeFromTheTypeThenTheNames) {
  url_ = Url("http://h/x/pic.gif");
  UrlResource* resource = url_.EnsureResource();
  const struct {
    const uni_char* mime_type;
    const uni_char* file_name;
    const uni_char* path;
    bool trust;
    int start;
    int code;
  } cases[] = {
      {u"text/html", nullptr, nullptr, true, CONTENT_UNDETERMINED, CONTENT_HTML},
      {u"TEXT/CSS ; charset=utf-8", u"a.png", nullptr, false, CONTENT_UNDETERMINED, CONTENT_CSS},
      {u"application/x-unheard-of", nullptr, u"/a/b.png", true, CONTENT_UNDETERMINED, CONTENT_UNKNOWN},
      {u"application/x-unheard-of", nullptr, u"/a/b.png", false, CONTENT_UNDETERMINED, CONTENT_PNG},
      {u"application/octet-stream", u"drawing.svg", nullptr, false, CONTENT_UNDETERMINED, CONTENT_SVG},
      {u"application/x-unheard-of", nullptr, u"/no-extension", false, CONTENT_UNDETERMINED, CONTENT_UNKNOWN},
      {nullptr, u"css", nullptr, false, CONTENT_UNDETERMINED, CONTENT_CSS},
      {nullptr, u"page.HTM", nullptr, false, CONTENT_UNDETERMINED, CONTENT_HTML},
      {nullptr, u"archive.zzz", u"/dir.v2/readme", false, CONTENT_TEXT, CONTENT_TEXT},
      {nullptr, nullptr, nullptr, false, CONTENT_UNDETERMINED, CONTENT_GIF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mime_type ? "type" : "no type") << " code " << c.code);
    int code = c.start;
    ASSERT_EQ(resource->DetectContentType(&code, c.mime_type, c.file_name, c.path, c.trust), STATUS_OK);
    EXPECT_EQ(code, c.code);
  }
}

}  // namespace
