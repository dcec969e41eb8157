// Credentials elements, the Basic encoding and the queue of loads waiting
// for the user's answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/url/auth/auth_element.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/base/console/console_module.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"

namespace {

// Checks the status as well as returning the text: an element that has no credentials to send
// answers STATUS_OK with an empty text, not an error.
std::string Text(const AuthElement& element) {
  ByteString text;
  EXPECT_EQ(element.MakeCredentialText(&text), STATUS_OK);
  return text.CStr();
}

TEST(AuthElementTest, BasicCredentialTexts) {
  // The Basic text encodes user, colon and password: ab and c become the four bytes ab:c and so
  // YWI6Yw==. An empty password keeps the colon, but an empty user gives no text. Bytes are
  // encoded as they stand, so the accented letter counts as two. The long pair makes 4000 + 1 +
  // 4190 = 8191 bytes and gives no text either. A raw element's text is the password alone.
  const struct {
    uint32_t flags;
    std::string user;
    std::string password;
    std::string text;
  } cases[] = {
      {AUTH_FLAG_BASIC, "Aladdin", "open sesame", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
      {AUTH_FLAG_BASIC, "user", "", "Basic dXNlcjo="},
      {AUTH_FLAG_BASIC, "ab", "c", "Basic YWI6Yw=="},
      {AUTH_FLAG_BASIC | URL_AUTH_PROXY, "u\xc3\xa9", "p", "Basic dcOpOnA="},
      {AUTH_FLAG_BASIC, "", "secret", ""},
      {AUTH_FLAG_BASIC, std::string(4000, 'u'), std::string(4190, 'p'), ""},
      {AUTH_FLAG_RAW, "anonymous", "pass word", "pass word"},
  };
  for (const auto& c : cases) {
    BasicAuthElement element(80, c.flags, 0);
    ASSERT_EQ(element.SetCredentials("realm", c.user, c.password), STATUS_OK);
    EXPECT_EQ(Text(element), c.text) << c.user.substr(0, 10);
    // User and realm stay readable even for the rows that make no credential text.
    EXPECT_EQ(std::string(element.GetUserName()), c.user);
    EXPECT_STREQ(element.GetRealm(), "realm");
  }
  // The longest pair that still fits.
  ByteString text;
  ASSERT_EQ(MakeBasicAuthorization(&text, std::string(3000, 'u'), std::string(3000, 'p')), STATUS_OK);
  // The 6 is the scheme word with its space. The input is 3000 + 1 + 3000 = 6001 bytes, which fill
  // 2001 groups of three, the last one padded, and so 2001 * 4 = 8004 characters.
  EXPECT_EQ(text.Length(), 6 + 8004);
}

TEST(AuthElementTest, ReferencesCarryTheNewestIdAndGoWithTheirElement) {
  Own<BasicAuthElement> element = MakeOwn<BasicAuthElement>(443, AUTH_FLAG_BASIC, 9);
  ASSERT_EQ(element->SetCredentials("r", "u", "p"), STATUS_OK);
  const uint32_t own_id = element->Id();
  EXPECT_EQ(element->GetReferencedId(), 0u);
  // Made with plain new because the element owns the references linked to it; constructing one
  // links it and passes its id on to the element.
  auto* first = new AuthElementRef(element.get(), 8443, 9);
  auto* second = new AuthElementRef(element.get(), 8443, 9);
  EXPECT_GT(first->Id(), own_id);
  EXPECT_EQ(element->Id(), second->Id()) << "the element takes the later reference's id";
  EXPECT_EQ(first->GetReferencedId(), element->Id());
  EXPECT_EQ(first->GetRealElement(), element.get());
  // The text comes from the real element behind the reference: u:p encodes to dTpw.
  EXPECT_EQ(Text(*first), "Basic dTpw");
  EXPECT_STREQ(second->GetUserName(), "u");
  EXPECT_EQ(element->RefCount(), 2);
  // A reference deleted first unlinks itself; the element deletes the rest.
  delete first;
  EXPECT_EQ(element->RefCount(), 1);
  EXPECT_EQ(element->LinkRef(nullptr), STATUS_ERROR);
  // Destroys the element while second is still linked, which deletes second too; neither pointer
  // may be used after this.
  element.reset();

  // With no element behind it, a reference is its own real element, makes no text and reports 0 as
  // the referenced id.
  AuthElementRef orphan(nullptr, 80, 0);
  EXPECT_EQ(orphan.GetRealElement(), &orphan);
  EXPECT_EQ(Text(orphan), "");
  EXPECT_EQ(orphan.GetReferencedId(), 0u);
}

// A loader that takes credentials while it waits for them.
class CredentialLoader : public LoaderDouble {
 public:
  using LoaderDouble::LoaderDouble;
  // The cast is unchecked, so whatever is offered must really be an AuthElement. The pointers kept
  // are borrowed, and comparing them shows whether two loads share an element.
  void ApplyCredentials(UrlAuthElement* element) override { applied.push_back(static_cast<AuthElement*>(element)); }
  // Says yes only when waiting is set and the side asked about is the one wanted. By default a
  // proxy offer is turned down and a server offer taken; the element itself is not looked at.
  bool IsWaitingForCredentials(const UrlAuthElement*, bool proxy) override { return waiting && proxy == proxy_wanted; }
  std::vector<AuthElement*> applied;
  bool waiting = true;
  bool proxy_wanted = false;
};

// The same loaders as in LoaderDouble::made, but typed so that applied can be reached. The order
// is that of the starts, so index 0 belongs to the first URL a test started. Being global, it is
// cleared in SetUp.
std::vector<CredentialLoader*> g_loaders;

Own<UrlLoader> MakeCredentialLoader(UrlResource* resource, MessageRouter*, const UrlHandle&) {
  Own<CredentialLoader> loader = MakeOwn<CredentialLoader>(resource->Record());
  if (loader) {
    // Both lists need the loader: the size of made numbers the next one, and g_loaders is what the
    // tests look at.
    LoaderDouble::made.push_back(loader.get());
    g_loaders.push_back(loader.get());
  }
  return loader;
}

class Asker : public AuthQuestionListener {
 public:
  // The request is recorded before the answer is given, so one that is refused with an error
  // appears in asked as well. The pointer is borrowed from the queue.
  Status AskCredentials(AuthenticationRequest* request) override {
    asked.push_back(request);
    return answer;
  }
  std::vector<AuthenticationRequest*> asked;
  Status answer = STATUS_OK;
};

class AuthQueueTest : public UrlLoadFixture {
 protected:
  void SetUp() override {
    UrlLoadFixture::SetUp();
    g_loaders.clear();
    // Replaces the maker the base SetUp has just installed, so it has to come after that call and
    // before a test starts a load. The base TearDown removes it again.
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeCredentialLoader);
    ASSERT_EQ(service_.GetHost("www.example.com", true, &host_), STATUS_OK);
    queue_->SetListener(&asker_);
  }
  void TearDown() override {
    // Requests hold URLs, so the queue is destroyed while the service and the core behind those
    // URLs still exist.
    queue_.reset();
    UrlLoadFixture::TearDown();
  }
  // A started load that met a challenge.
  UrlHandle Challenged(const char* name) {
    UrlHandle url = Url(name);
    EXPECT_EQ(Start(url), 1);
    return url;
  }
  // A Basic challenge from port 80 of host_. Tests vary only the side and the realm, which decide
  // whether a load joins an open request or raises a new question.
  AuthChallengeInfo Challenge(bool proxy = false, std::string_view realm = "members") {
    AuthChallengeInfo challenge;
    challenge.proxy = proxy;
    challenge.scheme_flags = AUTH_FLAG_BASIC;
    challenge.realm = realm;
    challenge.host = host_;
    challenge.port = 80;
    challenge.url_type = URL_TYPE_HTTP;
    return challenge;
  }

  UrlHost* host_ = nullptr;
  Asker asker_;
  Own<UrlAuthQueue> queue_ = MakeOwn<UrlAuthQueue>();
};

TEST_F(AuthQueueTest, OneQuestionServesEveryLoadOfTheRealmAndTheAnswerIsKeptForItsFolder) {
  const UrlHandle a = Challenged("http://www.example.com/club/a.html");
  const UrlHandle b = Challenged("http://www.example.com/club/b.html");
  const UrlHandle other = Challenged("http://www.example.com/club/c.html");
  // The first call raises a question. The repeat for the same URL and the call for b join that
  // request, while the realm staff needs its own, so three loads lead to two questions.
  EXPECT_EQ(queue_->Add(a, Challenge(), false), 1);
  EXPECT_EQ(queue_->Add(a, Challenge(), false), 1);  // one request per URL
  EXPECT_EQ(queue_->Add(b, Challenge(), false), 1);
  EXPECT_EQ(queue_->Add(other, Challenge(false, "staff"), false), 1);
  ASSERT_EQ(asker_.asked.size(), 2u);
  AuthenticationRequest* request = asker_.asked[0];
  EXPECT_EQ(request->Kind(), AUTH_REQUEST_SERVER);
  // A first question carries no message; the retry at the end of this test carries an error code
  // instead.
  EXPECT_EQ(request->MessageId(), 0);
  EXPECT_STREQ(request->Realm(), "members");
  EXPECT_EQ(request->Host(), host_);
  EXPECT_EQ(request->Url().Record(), a.Record());
  // Adding a twice counts once, so a and b make two.
  EXPECT_EQ(request->WaitingCount(), 2);

  // An answer takes two calls: the first of supply or cancel settles what it is, and
  // ResumeAuthentication then carries it out and takes the request off the queue. The request must
  // not be used after that.
  ASSERT_EQ(queue_->SupplyCredentials("Aladdin", "open sesame", request), STATUS_OK);
  queue_->CancelCredentials(request);  // a second answer is ignored
  queue_->ResumeAuthentication(request);
  // Only the staff request is left, which this answer must not touch.
  EXPECT_EQ(queue_->PendingCount(), 1);
  ASSERT_EQ(g_loaders[0]->applied.size(), 1u);
  ASSERT_EQ(g_loaders[1]->applied.size(), 1u);
  // The pointers are equal because both loads were given the one stored element, not a copy each.
  EXPECT_EQ(g_loaders[0]->applied[0], g_loaders[1]->applied[0]);
  EXPECT_EQ(Text(*g_loaders[0]->applied[0]), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_TRUE(g_loaders[2]->applied.empty());

  // Elements are found by host, port, folder and kind.
  const struct {
    uint32_t port;
    const char* path;
    uint32_t kind;
    bool found;
  } lookups[] = {
      {80, "/club/x/deeper", 0, true},
      {80, "/other/a", 0, false},
      {8080, "/club/a", 0, false},
      {80, "/club/a", URL_AUTH_PROXY, false},
  };
  // The question was asked for /club/a.html, so the element covers /club/ and what lies below it.
  // Another folder, port 8080 instead of 80, or the proxy kind each finds nothing.
  for (const auto& l : lookups) {
    EXPECT_EQ(host_->FindAuthElement(nullptr, l.port, l.path, URL_TYPE_HTTP, l.kind) != nullptr, l.found) << l.path;
  }

  // Later loads of the folder get the stored element without a question,
  // unless those very credentials just failed.
  const UrlHandle later = Challenged("http://www.example.com/club/later.html");
  // Add answers 1 here as well, although it asks nobody and hands the stored element straight to
  // the loader.
  EXPECT_EQ(queue_->Add(later, Challenge(), false), 1);
  EXPECT_EQ(asker_.asked.size(), 2u);
  ASSERT_EQ(g_loaders[3]->applied.size(), 1u);
  EXPECT_EQ(g_loaders[3]->applied[0], g_loaders[0]->applied[0]);
  // The true says that the credentials just used were turned down, so the stored element is passed
  // over and a retry question is raised, even though a lookup for this path would find it.
  EXPECT_EQ(queue_->Add(a, Challenge(), true), 1);
  ASSERT_EQ(asker_.asked.size(), 3u);
  EXPECT_EQ(asker_.asked[2]->Kind(), AUTH_REQUEST_SERVER_RETRY);
  EXPECT_EQ(asker_.asked[2]->MessageId(), NETERR_SERVER_AUTH_FAILED);
  // None of these loads has finished, and other still waits for its answer, so they are ended
  // before the fixture goes.
  for (const UrlHandle* url : {&a, &b, &other, &later}) url->AbortLoad(nullptr);
}

TEST_F(AuthQueueTest, CancellingGivesTheLoadsUpAndShowsAChallengeThatCarriedData) {
  const UrlHandle shown = Challenged("http://www.example.com/p/shown");
  const UrlHandle empty = Challenged("http://www.example.com/p/empty");
  // The body has to arrive before the question is cancelled, because it decides the outcome: the
  // load with data ends as loaded and shows it, the one without ends as failed.
  g_loaders[0]->bytes = "<p>Members only</p>";
  g_loaders[0]->OnDataReady();
  ASSERT_EQ(queue_->Add(shown, Challenge(), false), 1);
  ASSERT_EQ(queue_->Add(empty, Challenge(), false), 1);
  ASSERT_EQ(asker_.asked.size(), 1u);
  AuthenticationRequest* request = asker_.asked[0];
  queue_->CancelCredentials(request);
  // The first answer wins in this order too. The late one still reports STATUS_OK, so a caller
  // cannot tell from the status that it was ignored.
  ASSERT_EQ(queue_->SupplyCredentials("late", "answer", request), STATUS_OK);  // ignored
  queue_->ResumeAuthentication(request);
  EXPECT_EQ(queue_->PendingCount(), 0);
  EXPECT_EQ(State(shown), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(Data(shown), "<p>Members only</p>");
  EXPECT_EQ(State(empty), URL_LOAD_STATE_FAILED);
  RunDue();
  // The error code travels as the second parameter of a posted message, so the recorder has it
  // only after RunDue.
  EXPECT_NE(std::find(recorder_.seconds.begin(), recorder_.seconds.end(), NETERR_NO_NETWORK),
            recorder_.seconds.end());
  // A cancelled question stores nothing, and the late credentials were not kept either.
  EXPECT_EQ(host_->FindAuthElement(nullptr, 80, "/p/x", URL_TYPE_HTTP, 0), nullptr);
  for (auto* loader : g_loaders) EXPECT_TRUE(loader->applied.empty());
}

TEST_F(AuthQueueTest, ProxyElementsServeEveryPathAndGoOnlyToALoaderWaitingForOne) {
  const UrlHandle first = Challenged("http://www.example.com/one");
  ASSERT_EQ(queue_->Add(first, Challenge(true, "proxy"), false), 1);
  ASSERT_EQ(asker_.asked.size(), 1u);
  EXPECT_EQ(asker_.asked[0]->Kind(), AUTH_REQUEST_PROXY);
  // Must be set before the request is resumed; otherwise the double says it is not waiting for
  // proxy credentials and applied stays empty.
  g_loaders[0]->proxy_wanted = true;
  ASSERT_EQ(queue_->SupplyCredentials("p", "q", asker_.asked[0]), STATUS_OK);
  queue_->ResumeAuthentication(asker_.asked[0]);
  ASSERT_EQ(g_loaders[0]->applied.size(), 1u);
  // The challenge's scheme flags held only the Basic bit; the proxy bit on the element follows
  // from the challenge's proxy field.
  EXPECT_EQ(g_loaders[0]->applied[0]->GetFlags(), AUTH_FLAG_BASIC | URL_AUTH_PROXY);

  // A loader waiting for server credentials is not given the proxy's.
  const UrlHandle second = Challenged("http://www.example.com/elsewhere/two");
  // The stored proxy element answers for this other path, so no question is raised. The new loader
  // still has proxy_wanted false, so the element is not applied to it.
  ASSERT_EQ(queue_->Add(second, Challenge(true, "proxy"), false), 1);
  EXPECT_EQ(asker_.asked.size(), 1u);
  EXPECT_TRUE(g_loaders[1]->applied.empty());
  first.AbortLoad(nullptr);
  second.AbortLoad(nullptr);
}

TEST_F(AuthQueueTest, WithoutAnyoneToAskOrWhenAskingFailsTheLoadEnds) {
  const UrlHandle url = Challenged("http://www.example.com/n");
  UrlAuthQueue lonely;
  // Even with no listener the return value is 1; the failure shows in the load state, which is
  // where a caller has to look.
  EXPECT_EQ(lonely.Add(url, Challenge(), false), 1);
  EXPECT_EQ(State(url), URL_LOAD_STATE_FAILED);
  EXPECT_EQ(lonely.PendingCount(), 0);

  const UrlHandle refused = Challenged("http://www.example.com/r");
  // The listener's error ends the load and drops the request, so nothing stays pending although
  // asked has recorded it.
  asker_.answer = STATUS_NO_MEMORY;
  EXPECT_EQ(queue_->Add(refused, Challenge(), false), 1);
  EXPECT_EQ(State(refused), URL_LOAD_STATE_FAILED);
  EXPECT_EQ(queue_->PendingCount(), 0);
}

TEST_F(AuthQueueTest, AStoppedLoadWaitsNoLongerButItsQuestionStays) {
  const UrlHandle url = Challenged("http://www.example.com/s");
  ASSERT_EQ(queue_->Add(url, Challenge(), false), 1);
  // Takes the URL out of the request but leaves the request itself, because the listener still
  // holds a pointer to it and may answer. Hence one request is pending with nobody waiting.
  queue_->Remove(url);
  ASSERT_EQ(queue_->PendingCount(), 1);
  AuthenticationRequest* request = asker_.asked[0];
  EXPECT_EQ(request->WaitingCount(), 0);
  // Answering a request that no load waits for is allowed; resuming it merely clears it from the
  // queue.
  ASSERT_EQ(queue_->SupplyCredentials("u", "p", request), STATUS_OK);
  queue_->ResumeAuthentication(request);
  EXPECT_EQ(queue_->PendingCount(), 0);
  EXPECT_TRUE(g_loaders[0]->applied.empty());
  url.AbortLoad(nullptr);
}

}  // namespace

namespace {

TEST_F(AuthQueueTest, ARawElementForAUrlOfAnotherUserEndsTheLoad) {
  const UrlHandle url = Challenged("http://bob@www.example.com/f");
  BasicAuthElement element(80, AUTH_FLAG_RAW, URL_TYPE_HTTP);
  ASSERT_EQ(element.SetCredentials("", "alice", "pw"), STATUS_OK);
  // The URL names bob and the raw element belongs to alice. The mismatch ends the load before the
  // loader is offered the element, so applied stays empty.
  OfferAuthElement(url.Record(), &element);
  EXPECT_EQ(State(url), URL_LOAD_STATE_FAILED);
  EXPECT_TRUE(g_loaders[0]->applied.empty());
  RunDue();
  EXPECT_NE(std::find(recorder_.seconds.begin(), recorder_.seconds.end(), NETERR_NO_MEMORY), recorder_.seconds.end());
}

// The service's answers reach the module's store.
class ServiceAuthTest : public CoreFixture {
 protected:
  // This fixture derives from CoreFixture directly, so it repeats the resets of the static loader
  // lists that UrlLoadFixture would do. The modules have to be installed before InitCore, and the
  // service and queue are fetched only after it. Both belong to urls_ and are merely borrowed
  // here.
  void SetUp() override {
    CoreFixture::SetUp();
    g_loaders.clear();
    LoaderDouble::made.clear();
    LoaderDouble::start_result = 1;
    ASSERT_TRUE(g_core.InstallModule(ConsoleModule::SLOT, &console_).IsOk());
    ASSERT_TRUE(g_core.InstallModule(UrlModule::SLOT, &urls_).IsOk());
    ASSERT_TRUE(InitCore().IsOk());
    service_ = urls_.Service();
    ASSERT_NE(service_, nullptr);
    ASSERT_NE(urls_.AuthQueue(), nullptr);
    urls_.AuthQueue()->SetListener(&asker_);
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeCredentialLoader);
    ASSERT_EQ(service_->GetHost("www.example.com", true, &host_), STATUS_OK);
  }
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
    // Idle loaders are released while the core still runs, so this stays ahead of the base
    // TearDown.
    LoaderDouble::idle.clear();
    CoreFixture::TearDown();
  }
  // A started load that met a challenge and waits for the answer.
  AuthenticationRequest* Asked(const char* name, UrlHandle* url) {
    EXPECT_EQ(service_->MakeUrlNarrow(url, nullptr, name, false), STATUS_OK);
    int started = -1;
    EXPECT_EQ(url->StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    AuthChallengeInfo challenge;
    challenge.scheme_flags = AUTH_FLAG_BASIC;
    // The name serves as the realm too, so calls with different names do not share a request.
    challenge.realm = name;
    challenge.host = host_;
    challenge.port = 80;
    challenge.url_type = URL_TYPE_HTTP;
    // Comparing the counts makes null mean that this call raised no question; taking the last
    // entry blindly could return an older request.
    const size_t before = asker_.asked.size();
    EXPECT_EQ(urls_.AuthQueue()->Add(*url, challenge, false), 1);
    return asker_.asked.size() > before ? asker_.asked.back() : nullptr;
  }

  ConsoleModule console_;
  UrlModule urls_;
  UrlService* service_ = nullptr;
  UrlHost* host_ = nullptr;
  Asker asker_;
  MessageRouter router_;
};

TEST_F(ServiceAuthTest, AnswersThroughTheServiceResumeOrEndTheWaitingLoads) {
  UrlHandle kept, cancelled;
  // The two URLs lie in separate folders, so the lookups below can show that /in/ gained an
  // element and /out/ did not.
  AuthenticationRequest* supplied = Asked("http://www.example.com/in/a", &kept);
  AuthenticationRequest* refused = Asked("http://www.example.com/out/b", &cancelled);
  ASSERT_NE(supplied, nullptr);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(urls_.AuthQueue()->PendingCount(), 2);

  ASSERT_EQ(service_->SupplyCredentials("Aladdin", "open sesame", supplied), STATUS_OK);
  ASSERT_EQ(service_->ResumeAuthentication(supplied), STATUS_OK);
  ASSERT_EQ(g_loaders[0]->applied.size(), 1u);
  EXPECT_EQ(Text(*g_loaders[0]->applied[0]), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_NE(host_->FindAuthElement(nullptr, 80, "/in/x", URL_TYPE_HTTP, 0), nullptr);

  // Cancelling also needs the resume call that follows; after it the load has failed and the queue
  // is empty.
  ASSERT_EQ(service_->CancelCredentials(refused), STATUS_OK);
  ASSERT_EQ(service_->ResumeAuthentication(refused), STATUS_OK);
  EXPECT_EQ(urls_.AuthQueue()->PendingCount(), 0);
  EXPECT_EQ(cancelled.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
  EXPECT_TRUE(g_loaders[1]->applied.empty());
  EXPECT_EQ(host_->FindAuthElement(nullptr, 80, "/out/x", URL_TYPE_HTTP, 0), nullptr);
  kept.AbortLoad(nullptr);

  // A service of no module has no store to answer.
  UrlService lone;
  ASSERT_EQ(lone.Init(), STATUS_OK);
  EXPECT_EQ(lone.SupplyCredentials("u", "p", nullptr), STATUS_ERROR);
  EXPECT_EQ(lone.CancelCredentials(nullptr), STATUS_ERROR);
  EXPECT_EQ(lone.ResumeAuthentication(nullptr), STATUS_ERROR);
}

}  // namespace
