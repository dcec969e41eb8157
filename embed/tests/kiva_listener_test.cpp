// The password store's questions and lists through their DRUV_ calls over a
// real core (core_window_fixture.h) with a store double: pages first, then
// site logins, and every pending request answered exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/pages/navigation/navigation_manager.h"
#include "embed/calls/druv_document_services.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_window.h"
#include "embed/lists/druv_kiva_listener.h"
#include "embed/tests/core_window_fixture.h"

struct DruvKivaSaveRequest {
  std::u16string site;
  std::vector<int32_t> answers;
};

struct DruvKivaChoice {
  std::vector<std::u16string> users;
  std::vector<std::string> ends;  // "use N", "cancel"
  std::vector<int32_t> deleted;
};

namespace {

using namespace druv_test;

struct Entry {
  std::u16string url;
  std::u16string user;
  std::u16string password = {};
};

class FakeKivaStore : public DruvKivaStore {
 public:
  const uni_char* PageUrl(int32_t i) override { return At(pages, i, &Entry::url); }
  const uni_char* PageFirstValue(int32_t i) override { return At(pages, i, &Entry::user); }
  const uni_char* LoginUrl(int32_t i) override { return At(logins, i, &Entry::url); }
  const uni_char* LoginUser(int32_t i) override { return At(logins, i, &Entry::user); }
  Status DeletePage(int32_t i) override {
    pages.erase(pages.begin() + i);
    if (events) events->PageRemoved();
    return STATUS_OK;
  }
  Status DeleteLogin(const uni_char* url, const uni_char* user) override {
    for (size_t i = 0; i < logins.size(); ++i) {
      if (logins[i].url == url && logins[i].user == user) {
        logins.erase(logins.begin() + static_cast<ptrdiff_t>(i));
        if (events) events->LoginRemoved();
        return STATUS_OK;
      }
    }
    return STATUS_ERROR;
  }
  Status ReadSiteLogin(const uni_char* site, int32_t index, const uni_char** user,
                       uni_char** password) override {
    for (const Entry& login : logins) {
      if (login.url != site || index-- > 0) continue;
      if (read_status.IsError()) return read_status;
      *user = login.user.c_str();
      *password = UniStrDup(login.password.c_str());
      return *password ? STATUS_OK : STATUS_NO_MEMORY;
    }
    return STATUS_MISSING;
  }
  Status StoreSiteLogin(const uni_char* site, const uni_char* user,
                        const uni_char* password) override {
    if (store_status.IsError()) return store_status;
    for (Entry& login : logins) {
      if (login.url == site && login.user == user) {
        login.password = password;
        return STATUS_OK;
      }
    }
    logins.push_back({site, user, password});
    return STATUS_OK;
  }
  Status FillForms(BaseDocument* document) override {
    filled.push_back(document);
    return fill_status;
  }
  const uni_char* SaveRequestSite(DruvKivaSaveRequest* r) override { return r->site.c_str(); }
  void AnswerSave(DruvKivaSaveRequest* r, int32_t answer) override { r->answers.push_back(answer); }
  int32_t ChoiceCount(DruvKivaChoice* c) override { return static_cast<int32_t>(c->users.size()); }
  const uni_char* ChoiceUser(DruvKivaChoice* c, int32_t i) override { return c->users[i].c_str(); }
  void UseChoiceLogin(DruvKivaChoice* c, int32_t i) override {
    c->ends.push_back("use " + std::to_string(i));
  }
  void CancelChoice(DruvKivaChoice* c) override { c->ends.push_back("cancel"); }
  void DeleteChoiceLogin(DruvKivaChoice* c, int32_t i) override { c->deleted.push_back(i); }
  void SetEvents(DruvKivaEvents* e) override { events = e; }

  std::vector<Entry> pages;
  std::vector<Entry> logins;
  std::vector<BaseDocument*> filled;
  Status fill_status = STATUS_OK;
  Status read_status = STATUS_OK;
  Status store_status = STATUS_OK;
  DruvKivaEvents* events = nullptr;

 private:
  static const uni_char* At(const std::vector<Entry>& list, int32_t i,
                            std::u16string Entry::*field) {
    return i >= 0 && static_cast<size_t>(i) < list.size() ? (list[i].*field).c_str() : nullptr;
  }
};

// What messages 49 and 50 carried while the host had them.
struct Heard {
  // Off while allocations fail: the texts are then only counted.
  bool keep_texts = true;
  int32_t asked = 0;
  int32_t choices_shown = 0;
  std::vector<std::string> sites;
  std::vector<std::vector<std::string>> choices;
  int32_t answer = 0;
};
Heard* g_heard = nullptr;

int32_t HearKiva(void*, void*, int32_t code, DruvHostMessage* message) {
  if (code == DruvKivaListener::CODE_ASK_SAVE) ++g_heard->asked;
  if (code == DruvKivaListener::CODE_CHOOSE_LOGIN) ++g_heard->choices_shown;
  if (!g_heard->keep_texts) return g_heard->answer;
  if (code == DruvKivaListener::CODE_ASK_SAVE) {
    g_heard->sites.emplace_back(reinterpret_cast<const char*>(message->words[0]));
  } else if (code == DruvKivaListener::CODE_CHOOSE_LOGIN) {
    const auto* names = reinterpret_cast<const char* const*>(message->words[1]);
    g_heard->choices.emplace_back(names, names + message->words[0]);
  }
  return g_heard->answer;
}

class KivaListenerTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    store_.pages = {{u"http://pages.test/login", u"ann"},
                    {u"https://\u00e9t\u00e9.test:8080/a/b", u"bo"}};
    store_.logins = {{u"ftp://files.test/", u"cy"}, {u"plain.test/path", u"dee"}, {u"", u""}};
    DruvSetKivaStore(&store_);
    MakeListener();
    g_heard = &heard_;
    g_host_answer = &HearKiva;
  }
  void TearDown() override {
    instance_->SetListener(DruvInstance::KIVA, nullptr);
    DruvSetKivaStore(nullptr);
    g_heard = nullptr;
    CoreWindowFixture::TearDown();
  }
  void MakeListener() {
    instance_->SetListener(DruvInstance::KIVA, MakeOwn<DruvKivaListener>(instance_.get()));
  }
  DruvKivaListener* Kiva() { return instance_->GetKivaListener(); }
  std::string Text(int32_t code, intptr_t index, int32_t* answer) {
    char* text = nullptr;
    *answer = code == 166 ? DRUV_GetLoginHost(instance_.get(), index, &text)
                          : DRUV_GetLoginUser(instance_.get(), index, &text);
    std::string copy = text ? text : "<none>";
    CoreFree(text);
    return copy;
  }
  intptr_t Count() {
    intptr_t count = -1;
    EXPECT_EQ(DRUV_GetLoginCount(instance_.get(), &count), 0);
    return count;
  }

  FakeKivaStore store_;
  Heard heard_;
};

TEST_F(KivaListenerTest, PagesComeBeforeSiteLoginsWithTheirSitesAndUsers) {
  EXPECT_EQ(Count(), 5);
  const struct {
    intptr_t index;
    int32_t host_answer;
    const char* host;
    int32_t user_answer;
    const char* user;
  } cases[] = {
      {0, 0, "pages.test", 0, "ann"}, {1, 0, "\xc3\xa9t\xc3\xa9.test:8080", 0, "bo"},
      {2, 0, "files.test", 0, "cy"},  {3, 0, "plain.test", 0, "dee"},
      {4, 1, "<none>", 1, "<none>"},  // an empty entry
      {5, 1, "<none>", 1, "<none>"},  {-1, 1, "<none>", 1, "<none>"},
  };
  for (const auto& c : cases) {
    int32_t answer = 7;
    EXPECT_EQ(Text(166, c.index, &answer), c.host) << c.index;
    EXPECT_EQ(answer, c.host_answer) << c.index;
    EXPECT_EQ(Text(167, c.index, &answer), c.user) << c.index;
    EXPECT_EQ(answer, c.user_answer) << c.index;
  }
  EXPECT_EQ(DRUV_GetLoginHost(window_, 0, nullptr), 1);
}

TEST_F(KivaListenerTest, DeletingByIndexReachesThePageOrTheSiteLoginAndTheCountFollows) {
  EXPECT_EQ(DRUV_DeleteLogin(instance_.get(), 5), 1);
  EXPECT_EQ(DRUV_DeleteLogin(instance_.get(), 3), 0);  // the second site login
  ASSERT_EQ(store_.logins.size(), 2u);
  EXPECT_EQ(store_.logins[1].user, u"");
  EXPECT_EQ(DRUV_DeleteLogin(instance_.get(), 0), 0);  // the first page
  ASSERT_EQ(store_.pages.size(), 1u);
  EXPECT_EQ(Count(), 3);
  int32_t answer = 0;
  EXPECT_EQ(Text(166, 1, &answer), "files.test");
  // A login the store adds is counted from its notice.
  store_.logins.push_back({u"http://new.test/", u"eve"});
  store_.events->LoginAdded();
  EXPECT_EQ(Text(167, 3, &answer), "eve");
}

TEST_F(KivaListenerTest, ASaveRequestIsAnsweredOnceByTheHostOrANewerRequestOrTheListenersEnd) {
  DruvKivaSaveRequest first{u"first.test", {}};
  DruvKivaSaveRequest second{u"second.test", {}};
  DruvKivaSaveRequest declined{u"declined.test", {}};
  DruvKivaSaveRequest last{u"last.test", {}};
  ASSERT_EQ(store_.events->AskSave(&first), 0);
  ASSERT_EQ(store_.events->AskSave(&second), 0);
  EXPECT_EQ(first.answers, std::vector<int32_t>{2});
  EXPECT_EQ(DRUV_AnswerSavePassword(instance_.get(), 3), 0);
  EXPECT_EQ(DRUV_AnswerSavePassword(instance_.get(), 1), 0);  // nothing pending
  EXPECT_EQ(second.answers, std::vector<int32_t>{3});
  heard_.answer = DruvKivaListener::HOST_DECLINED;
  ASSERT_EQ(store_.events->AskSave(&declined), 0);
  EXPECT_EQ(declined.answers, std::vector<int32_t>{2});
  heard_.answer = 0;
  EXPECT_EQ(DRUV_AnswerSavePassword(instance_.get(), 3), 0);
  EXPECT_EQ(declined.answers, std::vector<int32_t>{2});
  ASSERT_EQ(store_.events->AskSave(&last), 0);
  instance_->SetListener(DruvInstance::KIVA, nullptr);
  EXPECT_EQ(last.answers, std::vector<int32_t>{2});
  EXPECT_EQ(store_.events, nullptr);
  EXPECT_EQ(heard_.sites,
            (std::vector<std::string>{"first.test", "second.test", "declined.test", "last.test"}));
}

TEST_F(KivaListenerTest, ALoginChoiceShowsItsUsersAndEndsByUseCancelOrANewerChoice) {
  DruvKivaChoice first{{u"ann", u"b\u00f6b"}, {}, {}};
  DruvKivaChoice second{{u"cy"}, {}, {}};
  EXPECT_EQ(DRUV_ChooseLogin(instance_.get(), 0), 1);
  EXPECT_EQ(DRUV_CancelLoginChoice(instance_.get()), 1);
  ASSERT_EQ(store_.events->ChooseLogin(&first), 0);
  ASSERT_EQ(heard_.choices.size(), 1u);
  EXPECT_EQ(heard_.choices[0], (std::vector<std::string>{"ann",
                                                         "b\xc3\xb6"
                                                         "b"}));
  EXPECT_EQ(DRUV_ChooseLogin(instance_.get(), 2), 1);
  EXPECT_EQ(DRUV_DeleteChosenLogin(instance_.get(), -1), 1);
  EXPECT_EQ(DRUV_DeleteChosenLogin(instance_.get(), 1), 0);
  EXPECT_EQ(first.deleted, std::vector<int32_t>{1});
  EXPECT_TRUE(first.ends.empty());  // deleting a login keeps the choice
  ASSERT_EQ(store_.events->ChooseLogin(&second), 0);
  EXPECT_EQ(first.ends, std::vector<std::string>{"cancel"});
  EXPECT_EQ(DRUV_ChooseLogin(instance_.get(), 0), 0);
  EXPECT_EQ(second.ends, std::vector<std::string>{"use 0"});
  EXPECT_EQ(DRUV_CancelLoginChoice(instance_.get()), 1);
  EXPECT_EQ(second.ends, std::vector<std::string>{"use 0"});
}

TEST_F(KivaListenerTest, FillingAFormNeedsAWindowWithADocumentAndTheStoresSuccess) {
  EXPECT_EQ(DRUV_FillForm(instance_.get()), 1);
  NavigationManager* navigation = Browser(window_)->GetNavigationManager();
  OpenUrlOptions options;
  options.user_requested = true;
  ASSERT_EQ(navigation->OpenUrl(Url("data:text/html,<form></form>"), UrlHandle(), options),
            STATUS_OK);
  for (int i = 0; i < 50 && !Browser(window_)->GetCurrentDocument(); ++i) RunDue();
  BaseDocument* document = Browser(window_)->GetCurrentDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(DRUV_FillForm(window_), 0);
  store_.fill_status = STATUS_NO_MEMORY;
  EXPECT_EQ(DRUV_FillForm(window_), 1);
  EXPECT_EQ(store_.filled, (std::vector<BaseDocument*>{document, document}));
}

// Marks the documents a test names.
class MarkedForms final : public DruvPendingForms {
 public:
  bool HasPendingForm(BaseDocument* document) override {
    return all || std::find(marked.begin(), marked.end(), document) != marked.end();
  }
  std::vector<BaseDocument*> marked;
  bool all = false;
};

TEST_F(KivaListenerTest, AFinishedLoadAnnouncesAPendingFormToTheHostBeforeTheHistoryCounts) {
  MarkedForms forms;
  forms.all = true;
  DruvSetPendingForms(&forms);
  EXPECT_EQ(DRUV_HasPendingForm(window_), 0);
  EXPECT_EQ(Kiva()->AnnounceForm(static_cast<DruvWindow*>(window_)), 0);
  EXPECT_EQ(Kiva()->AnnounceForm(nullptr), -1);
  NavigationManager* navigation = Browser(window_)->GetNavigationManager();
  OpenUrlOptions options;
  options.user_requested = true;
  ASSERT_EQ(
      navigation->OpenUrl(Url("data:text/html,<form><input name=a></form>"), UrlHandle(), options),
      STATUS_OK);
  auto codes = [&] {
    std::vector<int32_t> seen;
    for (const HostCall& call : host_calls_) {
      if (call.window == window_) seen.push_back(call.code);
    }
    return seen;
  };
  for (int i = 0; i < 50 && !Browser(window_)->GetCurrentDocument(); ++i) RunDue();
  ASSERT_NE(Browser(window_)->GetCurrentDocument(), nullptr);
  host_calls_.clear();
  // The core tells the window control its load finished.
  Control(window_)->OnLoadingEnded(0);
  const std::vector<int32_t> seen = codes();
  EXPECT_EQ(seen, (std::vector<int32_t>{8, DruvKivaListener::CODE_FORM_STORED, 45}));
  EXPECT_EQ(DRUV_HasPendingForm(window_), 1);

  // The mark is the document's: without it, or without the forms' side,
  // nothing is announced.
  host_calls_.clear();
  forms.all = false;
  EXPECT_EQ(Kiva()->AnnounceForm(static_cast<DruvWindow*>(window_)), 0);
  EXPECT_EQ(DRUV_HasPendingForm(window_), 0);
  forms.marked = {Browser(window_)->GetCurrentDocument()};
  EXPECT_EQ(Kiva()->AnnounceForm(static_cast<DruvWindow*>(window_)), 1);
  EXPECT_EQ(DRUV_HasPendingForm(window_), 1);
  DruvSetPendingForms(nullptr);
  EXPECT_EQ(Kiva()->AnnounceForm(static_cast<DruvWindow*>(window_)), 0);
  EXPECT_EQ(DRUV_HasPendingForm(window_), 0);
  int stranger = 0;
  EXPECT_EQ(DRUV_HasPendingForm(&stranger), 0);
  EXPECT_EQ(codes(), (std::vector<int32_t>{DruvKivaListener::CODE_FORM_STORED}));
}

TEST_F(KivaListenerTest, WithoutAStoreTheListIsEmptyAndNothingIsPending) {
  instance_->SetListener(DruvInstance::KIVA, nullptr);
  DruvSetKivaStore(nullptr);
  MakeListener();
  EXPECT_EQ(Count(), 0);
  int32_t answer = 0;
  EXPECT_EQ(Text(166, 0, &answer), "<none>");
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(DRUV_DeleteLogin(instance_.get(), 0), 1);
  EXPECT_EQ(DRUV_ChooseLogin(instance_.get(), 0), 1);
  EXPECT_EQ(DRUV_AnswerSavePassword(instance_.get(), 1), 0);
  EXPECT_EQ(DRUV_FillForm(window_), 1);
}

TEST_F(KivaListenerTest, AQuestionWhoseTextsCannotBeCopiedIsNotAskedAndLeavesNothingPending) {
  // Everything the test keeps is made before allocations fail.
  DruvKivaSaveRequest save{u"s\u00e9ve.test", {}};
  DruvKivaChoice choice{{u"ann", u"b\u00f6b", u"cy"}, {}, {}};
  save.answers.reserve(8);
  choice.ends.reserve(8);
  host_calls_.reserve(64);
  heard_.keep_texts = false;
  const uint64_t before = CoreAllocator::BytesInUse();
  const uint64_t failures = SweepAllocationFailures([&] {
    save.answers.clear();
    choice.ends.clear();
    host_calls_.clear();
    heard_.asked = heard_.choices_shown = 0;
    const int32_t asked = store_.events->AskSave(&save);
    const int32_t chosen = store_.events->ChooseLogin(&choice);
    EXPECT_EQ(heard_.asked, asked == 0 ? 1 : 0);
    EXPECT_EQ(heard_.choices_shown, chosen == 0 ? 1 : 0);
    if (asked != 0) {
      EXPECT_EQ(asked, -2);
    }
    if (chosen != 0) {
      EXPECT_EQ(chosen, -2);
    }
    // Only a request that was asked is pending, and is answered once.
    EXPECT_EQ(DRUV_AnswerSavePassword(instance_.get(), 3), 0);
    EXPECT_EQ(save.answers.size(), asked == 0 ? 1u : 0u);
    EXPECT_EQ(DRUV_CancelLoginChoice(instance_.get()), chosen == 0 ? 0 : 1);
    EXPECT_EQ(choice.ends.size(), chosen == 0 ? 1u : 0u);
  });
  EXPECT_GT(failures, 0u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(KivaSiteTest, TheSiteIsTheHostPartOfTheUrlText) {
  const struct {
    std::u16string_view url;
    std::u16string_view site;
  } cases[] = {
      {u"http://host.test/path/x", u"host.test"},
      {u"https://host.test", u"host.test"},
      {u"host.test/path", u"host.test"},
      {u"mailto:someone", u"mailto:someone"},
      {u"a://b://c/d", u"b:"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(DruvKivaListener::SiteOf(c.url), c.site);
}

}  // namespace

namespace {

TEST_F(KivaListenerTest, StoredLoginsAreReadAndRemovedByAddressAndUser) {
  const struct {
    intptr_t index, kind;
    int32_t answer;
    const char* address;
    const char* user;
  } reads[] = {
      {0, 1, 0, "http://pages.test/login", "ann"},
      {1, 1, 0, "https://\xC3\xA9t\xC3\xA9.test:8080/a/b", "bo"},
      {2, 1, 1, "<none>", "<none>"},
      {0, 0, 0, "ftp://files.test/", "cy"},
      // An empty site login is none.
      {2, 0, 1, "<none>", "<none>"},
      {-1, 0, 1, "<none>", "<none>"},
  };
  for (const auto& r : reads) {
    char* address = reinterpret_cast<char*>(1);
    char* user = reinterpret_cast<char*>(1);
    EXPECT_EQ(DRUV_GetStoredLogin(r.index, &address, &user, r.kind), r.answer) << r.index;
    EXPECT_EQ(std::string(address ? address : "<none>"), r.address) << r.index;
    EXPECT_EQ(std::string(user ? user : "<none>"), r.user) << r.index;
    CoreFree(address);
    CoreFree(user);
  }
  // A page goes only with its own user; a site login by address and user.
  EXPECT_EQ(DRUV_SetStoredLogin("http://pages.test/login", "bo", 1), 0);
  EXPECT_EQ(store_.pages.size(), 2u);
  EXPECT_EQ(DRUV_SetStoredLogin("http://pages.test/login", "ann", 1), 0);
  ASSERT_EQ(store_.pages.size(), 1u);
  EXPECT_EQ(store_.pages[0].user, u"bo");
  EXPECT_EQ(DRUV_SetStoredLogin("ftp://files.test/", "cy", 0), 0);
  EXPECT_EQ(store_.logins.size(), 2u);
  EXPECT_EQ(DRUV_SetStoredLogin(nullptr, "cy", 0), 1);
  DRUV_RemoveSiteLogin(u"plain.test/path", u"dee");
  EXPECT_EQ(store_.logins.size(), 1u);
  // The page walk stops at a page without a login.
  store_.pages.insert(store_.pages.begin(), {u"http://empty.test/", u""});
  EXPECT_EQ(DRUV_SetStoredLogin("https://\xC3\xA9t\xC3\xA9.test:8080/a/b", "bo", 1), 1);
  EXPECT_EQ(store_.pages.size(), 2u);
}

TEST_F(KivaListenerTest, ASiteLoginIsReadAsCopiesTheHostFreesAndStoredOrReplaced) {
  store_.logins = {{u"mail.test", u"ann", u"first"},
                   {u"mail.test", u"bo", u"second"},
                   {u"news.test", u"cy", u"third"}};
  const struct {
    const uni_char* site;
    intptr_t index;
    int32_t answer;
    std::u16string user, password;
  } reads[] = {
      {u"mail.test", 0, 0, u"ann", u"first"},      {u"mail.test", 1, 0, u"bo", u"second"},
      {u"news.test", 0, 0, u"cy", u"third"},       {u"mail.test", 2, 1, u"<none>", u"<none>"},
      {u"other.test", 0, 1, u"<none>", u"<none>"}, {u"mail.test", -1, 1, u"<none>", u"<none>"},
      {nullptr, 0, 1, u"<none>", u"<none>"},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.index);
    uni_char* user = nullptr;
    uni_char* password = nullptr;
    EXPECT_EQ(DRUV_GetSiteLogin(r.site, r.index, &user, &password), r.answer);
    EXPECT_EQ(std::u16string(user ? user : u"<none>"), r.user);
    EXPECT_EQ(std::u16string(password ? password : u"<none>"), r.password);
    CoreFree(user);
    CoreFree(password);
  }
  uni_char* user = nullptr;
  EXPECT_EQ(DRUV_GetSiteLogin(u"mail.test", 0, &user, nullptr), 1);
  // A password the store cannot read is no login; memory running out is -1.
  const struct {
    Status read;
    int32_t answer;
  } failures[] = {{STATUS_ERROR, 1}, {STATUS_NO_MEMORY, -1}};
  for (const auto& f : failures) {
    store_.read_status = f.read;
    uni_char* password = nullptr;
    user = nullptr;
    EXPECT_EQ(DRUV_GetSiteLogin(u"mail.test", 0, &user, &password), f.answer);
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(password, nullptr);
  }
  store_.read_status = STATUS_OK;
  // Stored anew, or in place of the user's own login; the store's status.
  EXPECT_EQ(DRUV_SetSiteLogin(u"mail.test", u"bo", u"changed"), 0);
  EXPECT_EQ(DRUV_SetSiteLogin(u"shop.test", u"dee", u"fourth"), 0);
  ASSERT_EQ(store_.logins.size(), 4u);
  EXPECT_EQ(store_.logins[1].password, u"changed");
  EXPECT_EQ(store_.logins[3].url, u"shop.test");
  EXPECT_EQ(store_.logins[3].password, u"fourth");
  EXPECT_EQ(DRUV_SetSiteLogin(u"shop.test", nullptr, u"x"), 1);
  store_.store_status = STATUS_ERROR;
  EXPECT_EQ(DRUV_SetSiteLogin(u"shop.test", u"dee", u"x"), STATUS_ERROR.Value());
  store_.store_status = STATUS_NO_MEMORY;
  EXPECT_EQ(DRUV_SetSiteLogin(u"shop.test", u"dee", u"x"), -1);
  EXPECT_EQ(store_.logins[3].password, u"fourth");
}

TEST_F(KivaListenerTest, AUserCopyThatCannotBeMadeLeavesTheHostNothing) {
  store_.logins = {{u"mail.test", u"ann", u"first"}};
  const uint64_t runs = SweepAllocationFailures([&] {
    uni_char* user = nullptr;
    uni_char* password = nullptr;
    const int32_t answer = DRUV_GetSiteLogin(u"mail.test", 0, &user, &password);
    if (answer == 0) {
      EXPECT_EQ(std::u16string(user), u"ann");
      EXPECT_EQ(std::u16string(password), u"first");
    } else {
      EXPECT_EQ(answer, -1);
      EXPECT_EQ(user, nullptr);
      EXPECT_EQ(password, nullptr);
    }
    CoreFree(user);
    CoreFree(password);
  });
  EXPECT_GE(runs, 2u);
}

TEST_F(KivaListenerTest, WithoutAStoreSiteLoginsAreNotThere) {
  DruvSetKivaStore(nullptr);
  uni_char* user = nullptr;
  uni_char* password = nullptr;
  EXPECT_EQ(DRUV_GetSiteLogin(u"mail.test", 0, &user, &password), 1);
  EXPECT_EQ(DRUV_SetSiteLogin(u"mail.test", u"ann", u"first"), 1);
}

}  // namespace
