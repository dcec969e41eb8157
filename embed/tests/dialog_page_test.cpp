// Internal dialog pages over a real core (core_window_fixture.h) and a
// double of the script side: a code-31 request opened as a page over the
// window that asked, the page's calls heard only from its own window with
// its own token, and every request answered exactly once.
#include "embed/dialogs/dialog_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/pages/windows/browser_window.h"
#include "embed/dialogs/dialog_page_manager.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_embedding_module.h"
#include "embed/druv_host_message.h"
#include "embed/druv_window.h"
#include "embed/listeners/druv_dialog_kinds.h"
#include "embed/listeners/druv_instance_listeners.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

// Each call of a page's function as its values' texts ("#n" for numbers).
class RecordingScripts final : public DialogPageScripts {
 public:
  // Keeps name and signature as one string, so the test can check "htmldialog --" with one
  // comparison. It returns STATUS_OK, so Init succeeds whenever registering is its last hurdle.
  Status RegisterFunction(const char* name, const char* signature) override {
    registered = std::string(name) + " " + signature;
    return STATUS_OK;
  }
  void UnregisterFunction(const char* name) override { unregistered = name; }
  // Copies each value into a string of its own, so a recorded call can still be read after the
  // page and its request have gone. A number is cut to an int and marked, so 8080 becomes "#8080"
  // and can't be mistaken for the text "8080". The function goes into a parallel list, so
  // functions[i] belongs to calls[i].
  Status CallFunction(void*, void* function, const DialogValue* values, int32_t count) override {
    std::vector<std::string> call;
    for (int32_t i = 0; i < count; ++i) {
      call.push_back(values[i].kind == DialogValue::NUMBER
                         ? "#" + std::to_string(static_cast<int>(values[i].number))
                         : std::string(values[i].text));
    }
    calls.push_back(call);
    functions.push_back(function);
    return STATUS_OK;
  }
  std::string registered;
  std::string unregistered;
  std::vector<std::vector<std::string>> calls;
  std::vector<void*> functions;
};

struct Answer {
  void* context;
  int32_t button;
  std::string text;
};
// The answer callback is a plain function with no object behind it, so it finds the running test's
// list through this pointer. SetUp points it at answers_ and TearDown clears it; an answer that
// comes while it is null is dropped.
std::vector<Answer>* g_answers = nullptr;
int32_t RecordAnswer(void* context, int32_t button, const char* text) {
  if (g_answers) g_answers->push_back({context, button, text ? text : "<none>"});
  return 0;
}

class DialogPageTest : public CoreWindowFixture {
 protected:
  // The order matters: the script side must be in place before Init, because Init registers
  // htmldialog with it, and the manager must sit in the embedding module before Pages() is used to
  // reach it. The base SetUp comes first, since it makes the instance and the owner window.
  void SetUp() override {
    CoreWindowFixture::SetUp();
    g_answers = &answers_;
    DruvSetDialogPageScripts(&scripts_);
    DruvEmbeddingModule::Get().dialog_page_manager = MakeOwn<DialogPageManager>();
    ASSERT_EQ(Pages()->Init(), STATUS_OK);
  }
  // Windows are destroyed here rather than in the base, while the manager, the scripts and the
  // answer list still exist for pages that close with them. Clearing windows_ then keeps the base
  // TearDown from destroying the same handles again. The manager goes before the scripts are taken
  // away, because its end is what unregisters htmldialog, as the check after it expects.
  void TearDown() override {
    for (void* window : windows_) EXPECT_EQ(DRUV_DestroyWindow(instance_.get(), window), 0);
    windows_.clear();
    DruvEmbeddingModule::Get().dialog_page_manager.reset();
    EXPECT_EQ(scripts_.unregistered, "htmldialog");
    DruvSetDialogPageScripts(nullptr);
    g_answers = nullptr;
    CoreWindowFixture::TearDown();
  }
  DialogPageManager* Pages() { return DialogPageManager::Current(); }
  DruvWindow* Owner() { return static_cast<DruvWindow*>(window_); }

  // A dialog request of the kind as the UI listener sends it.
  DruvHostMessage Request(int32_t kind, const char* message, intptr_t context) {
    // Word 1 is the kind, 2 the title, 3 the message, 7 the button set, 8 the context and 9 the
    // answer function. Texts and the function travel as pointers cast to words, so the message
    // must stay alive until the request has been read. The context comes back unchanged: 77 here
    // is 77 as a pointer in the Answer.
    DruvHostMessage words;
    words.words[1] = kind;
    words.words[2] = reinterpret_cast<intptr_t>("Title");
    words.words[3] = reinterpret_cast<intptr_t>(message);
    words.words[7] = BUTTONS_OK_CANCEL;
    words.words[8] = context;
    words.words[9] = reinterpret_cast<intptr_t>(&RecordAnswer);
    return words;
  }
  // The page's call of htmldialog from a window showing a URL.
  int32_t Call(BrowserWindow* window, std::u16string_view url, std::vector<DialogValue> arguments) {
    // The call only points at the arguments; the by-value vector keeps them alive until
    // HandleScriptCall has returned. Window, address, token and argument kinds can thus be varied
    // one at a time by the tests.
    DialogScriptCall call;
    call.window = window;
    call.document_url = url;
    call.arguments = arguments.data();
    call.count = static_cast<int32_t>(arguments.size());
    return Pages()->HandleScriptCall(call);
  }
  // The addresses of the two static tags serve as script handles: distinct, not null and constant
  // for the whole run, so a test can check that the very function it passed in comes back out.
  static DialogValue Object() { return {DialogValue::OBJECT, 0, {}, &object_tag_}; }
  static DialogValue Function() { return {DialogValue::FUNCTION, 0, {}, &function_tag_}; }

  RecordingScripts scripts_;
  std::vector<Answer> answers_;
  static inline int object_tag_ = 0;
  static inline int function_tag_ = 0;
};

// Each side is the screen's less 20, but at most 480, and the rest is split evenly. For 640x480
// the width 620 is cut to 480 and the height is 460, giving x = (640 - 480) / 2 = 80 and y = (480
// - 460) / 2 = 10. The 499x500 row sits on the limit: 479 stays as it is and 480 just reaches it.
// With code 25 the given point is used instead of centring, and the size is not reduced to fit: 44
// + 460 runs past 480.
TEST(DialogPagePlaceTest, APageIsTwentyPixelsSmallerThanASmallScreenAndCentred) {
  const struct {
    int32_t width, height, code, x, y;
    PixelRect place;
  } cases[] = {
      {320, 240, 31, 0, 0, {10, 10, 300, 220}},   {640, 480, 31, 0, 0, {80, 10, 480, 460}},
      {240, 320, 31, 0, 0, {10, 10, 220, 300}},   {499, 500, 31, 0, 0, {10, 10, 479, 480}},
      {640, 480, 25, 33, 44, {33, 44, 480, 460}},
  };
  for (const auto& c : cases) {
    const PixelRect got = DialogPage::Place(c.width, c.height, c.code, c.x, c.y);
    EXPECT_EQ((std::vector<int32_t>{got.x, got.y, got.width, got.height}),
              (std::vector<int32_t>{c.place.x, c.place.y, c.place.width, c.place.height}))
        << c.width << "x" << c.height << " code " << c.code;
  }
}

// With code 31 the kind picks the file: some kinds have their own, kinds 1 and 3 share
// dialog.html, and kind 9 has none and gives null. With code 32 and kind 13 the name comes from
// the request, so an empty name and names with a slash, a backslash or a drive colon must also
// give null.
TEST(DialogPageFileTest, EachKindHasItsPageAndACustomPageStaysAPlainNameOfTheProfile) {
  const struct {
    int32_t code;
    int32_t kind;
    const char* name;
    const char* file;
  } cases[] = {
      {31, 6, "", "askcookie.html"},
      {31, 7, "", "certaccept.html"},
      {31, 8, "", "askpasswd.html"},
      {31, 12, "", "confirm.html"},
      {31, 256, "", "menu.html"},
      {31, 257, "", "windows.html"},
      {31, 1, "", "dialog.html"},
      {31, 3, "", "dialog.html"},
      {31, 9, "", nullptr},
      {32, 13, "mine.html", "mine.html"},
      {32, 13, "../mine.html", nullptr},
      {32, 13, "sub/mine.html", nullptr},
      {32, 13, "c:mine.html", nullptr},
      {32, 13, "..\\x", nullptr},
      {32, 13, "", nullptr},
  };
  for (const auto& c : cases) {
    DialogRequest request;
    request.code = c.code;
    request.kind = c.kind;
    ASSERT_EQ(request.page_name.Set(c.name), STATUS_OK);
    const char* file = DialogPage::PageFileFor(request);
    EXPECT_EQ(std::string(file ? file : "<none>"), std::string(c.file ? c.file : "<none>"))
        << c.code << " " << c.kind << " " << c.name;
  }
}

TEST_F(DialogPageTest, AConfirmShownAsAPageIsAnsweredOnceFromItsOwnWindowWithItsToken) {
  EXPECT_EQ(scripts_.registered, "htmldialog --");
  ASSERT_EQ(Pages()->OpenDialog(instance_.get(), Owner(), HOST_CODE_DIALOG,
                                Request(DIALOG_CONFIRM, "Sure?", 77)),
            0);
  DialogPage* page = Pages()->FindByOwner(Owner());
  ASSERT_NE(page, nullptr);
  DruvWindow* page_window = page->PageWindow();
  ASSERT_NE(page_window, nullptr);
  BrowserWindow* browser = Browser(page_window);
  EXPECT_EQ(browser->GetType(), DialogPage::PAGE_WINDOW_TYPE);
  EXPECT_EQ(host_calls_.back().code, DialogPageManager::CODE_PAGE_OPENED);
  EXPECT_EQ(host_calls_.back().window, page_window);
  PixelRect rect{};
  // The expected place is the 240x320 case of Place: 240 - 20 = 220 wide and 320 - 20 = 300 high,
  // at 10, 10.
  page_window->GetRect(&rect);
  EXPECT_EQ((std::vector<int32_t>{rect.x, rect.y, rect.width, rect.height}),
            (std::vector<int32_t>{10, 10, 220, 300}));
  // Token and address are copied, because the page leaves the manager once it is answered, while
  // the test sends both again afterwards. The token is 32 lower-case hexadecimal digits.
  const std::string token(page->Token());
  ASSERT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  const std::u16string url(page->PageUrl().CStr());
  EXPECT_EQ(url.substr(0, 8), u"file:///");
  EXPECT_NE(url.find(u"/dialog.html#"), std::u16string::npos);

  // A second page for the same window waits for the first.
  EXPECT_EQ(Pages()->OpenDialog(instance_.get(), Owner(), HOST_CODE_DIALOG,
                                Request(DIALOG_ALERT, "x", 78)),
            -1);

  const DialogValue right = DialogValue::Text(token);
  const std::string other_token(32, 'a');
  const DialogValue wrong = DialogValue::Text(other_token);
  // Calls that are not the page's own do nothing.
  EXPECT_EQ(Call(browser, url, {Object(), wrong, Function()}), 0);
  // The right token and address from the owner's window: the token alone is not enough, the call
  // must also come from the page's own browser window.
  EXPECT_EQ(Call(Browser(Owner()), url, {Object(), right, Function()}), 0);
  // The right window and token, and even the same fragment after the "#", but a document from
  // another address. This is what a page window that had moved on to another site would send.
  EXPECT_EQ(
      Call(browser,
           u"http://elsewhere.test/dialog.html#" + std::u16string(url.substr(url.find(u'#') + 1)),
           {Object(), right, Function()}),
      0);
  // Without a third argument there is neither a function to fill the page nor a result, so the
  // call is passed over with 0.
  EXPECT_EQ(Call(browser, url, {Object(), right}), 0);
  // A first argument that is not an object is the one refusal here with a code of its own; the
  // others return 0, so the script can't tell them from a call that was heard.
  EXPECT_EQ(Call(browser, url, {DialogValue::Number(1), right, Function()}),
            DialogPageManager::BAD_THIS);
  EXPECT_TRUE(scripts_.calls.empty());

  // The kind of the third argument decides what the call means. A function asks for the page to be
  // filled, and is called back with the word "confirm" and the message; this leaves the request
  // unanswered. A text, as in the next call, is the user's result.
  EXPECT_EQ(Call(browser, url, {Object(), right, Function()}), 0);
  ASSERT_EQ(scripts_.calls, (std::vector<std::vector<std::string>>{{"confirm", "Sure?"}}));
  EXPECT_EQ(scripts_.functions[0], &function_tag_);
  EXPECT_TRUE(answers_.empty());

  EXPECT_EQ(Call(browser, url, {Object(), right, DialogValue::Text("OK")}), 0);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0].context, reinterpret_cast<void*>(77));
  EXPECT_EQ(answers_[0].button, HOST_BUTTON_OK);
  // The manager lets go of the page as soon as it is answered, while its window stays until
  // CloseRequestedWindows. A repeated result in that interval finds no page, returns 0 and adds no
  // answer.
  EXPECT_EQ(Pages()->Count(), 0);
  EXPECT_EQ(Call(browser, url, {Object(), right, DialogValue::Text("ok")}), 0);
  EXPECT_EQ(answers_.size(), 1u);
  // The page window goes before the next slice, with code 1 to the host.
  EXPECT_EQ(instance_->CloseRequestedWindows(), 1);
  EXPECT_FALSE(instance_->HasWindow(page_window));
}

TEST_F(DialogPageTest, APageGoingWithItsOwnerOrItsWindowAnswersAtMostOnce) {
  // A window can have only one page open at a time, so two pages need two owners.
  void* second = OpenWindow();
  ASSERT_EQ(Pages()->OpenDialog(instance_.get(), Owner(), HOST_CODE_DIALOG,
                                Request(DIALOG_CONFIRM, "a", 1)),
            0);
  ASSERT_EQ(Pages()->OpenDialog(instance_.get(), static_cast<DruvWindow*>(second), HOST_CODE_DIALOG,
                                Request(DIALOG_PROMPT, "b", 2)),
            0);
  // Kept only to ask HasWindow about it afterwards; the window itself is gone by then, so the
  // pointer must not be followed.
  DruvWindow* first_page = Pages()->FindByOwner(Owner())->PageWindow();
  // The host closes the window that asked: its page refuses the request.
  ASSERT_EQ(DRUV_DestroyWindow(instance_.get(), window_), 0);
  // SetUp opened window_ first, so it is the front entry. It has just been destroyed and must
  // leave the list, or TearDown would destroy it a second time.
  windows_.erase(windows_.begin());
  EXPECT_FALSE(instance_->HasWindow(first_page));
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0].context, reinterpret_cast<void*>(1));
  EXPECT_EQ(answers_[0].button, HOST_BUTTON_CANCEL);
  // The host closes a page window itself: the page goes unanswered.
  DruvWindow* second_page = Pages()->FindByOwner(static_cast<DruvWindow*>(second))->PageWindow();
  // Closing the page window is not the same as closing its owner: the page is dropped from the
  // count, but the number of answers stays at 1, so the request with context 2 gets none.
  ASSERT_EQ(DRUV_DestroyWindow(instance_.get(), second_page), 0);
  EXPECT_EQ(Pages()->Count(), 0);
  EXPECT_EQ(answers_.size(), 1u);
  // Without the script side no page is opened.
  DruvSetDialogPageScripts(nullptr);
  // Init succeeds without a script side, and the refusal comes only when a page is asked for. The
  // second window's earlier page has gone, so the -1 is not the rule of one page per window.
  DialogPageManager unregistered;
  ASSERT_EQ(unregistered.Init(), STATUS_OK);
  EXPECT_EQ(unregistered.OpenDialog(instance_.get(), static_cast<DruvWindow*>(second),
                                    HOST_CODE_DIALOG, Request(DIALOG_ALERT, "c", 3)),
            -1);
  // The fixture's own manager still has to unregister htmldialog in TearDown, which checks that
  // this recorder was told.
  DruvSetDialogPageScripts(&scripts_);
}

// Result words are matched without regard to case: "Ok", "OK" and "ok" all give the OK button. An
// unknown word is judged by kind: "later" on a certificate page gives no answer, while "no" on a
// password page counts as cancel. A cancel drops its text, as "x" shows, and a number is no text
// for a prompt. A custom page instead takes any text or number as its OK, so 42 is answered as
// "42".
TEST_F(DialogPageTest, ResultsByKindGiveTheirButtonsAndTexts) {
  const struct {
    int32_t kind;
    std::vector<DialogValue> result;
    int32_t button;  // 0: no answer
    const char* text;
  } cases[] = {
      {DIALOG_CERTIFICATE, {DialogValue::Text("install")}, HOST_BUTTON_INSTALL, "<none>"},
      {DIALOG_CERTIFICATE, {DialogValue::Text("cancel")}, HOST_BUTTON_CANCEL, "<none>"},
      {DIALOG_CERTIFICATE, {DialogValue::Text("later")}, 0, ""},
      {DIALOG_SECURITY_PASSWORD,
       {DialogValue::Text("Ok"), DialogValue::Text("secret")},
       HOST_BUTTON_OK,
       "secret"},
      {DIALOG_SECURITY_PASSWORD, {DialogValue::Text("no")}, HOST_BUTTON_CANCEL, "<none>"},
      {DIALOG_PROMPT,
       {DialogValue::Text("OK"), DialogValue::Text("typed")},
       HOST_BUTTON_OK,
       "typed"},
      {DIALOG_PROMPT, {DialogValue::Text("ok"), DialogValue::Number(5)}, HOST_BUTTON_OK, "<none>"},
      {DIALOG_CONFIRM,
       {DialogValue::Text("Cancel"), DialogValue::Text("x")},
       HOST_BUTTON_CANCEL,
       "<none>"},
      {DIALOG_ALERT,
       {DialogValue::Text("open"), DialogValue::Text("f.txt")},
       HOST_BUTTON_OPEN,
       "f.txt"},
      {257, {DialogValue::Text("tv-open-url"), DialogValue::Text("http://a/")}, 10001, "http://a/"},
      {257, {DialogValue::Text("tv-new-window")}, 10004, "<none>"},
      {257, {DialogValue::Text("tv-select-window"), DialogValue::Text("3")}, 10005, "3"},
      {257, {DialogValue::Text("tv-close-window")}, 10002, "<none>"},
      {257, {DialogValue::Text("tv-reload")}, 10003, "<none>"},
      {257, {DialogValue::Text("tv-mode"), DialogValue::Text("6")}, 10006, "6"},
      {DIALOG_ALERT, {DialogValue::Number(1)}, 0, ""},
      {DialogPage::CUSTOM_KIND, {DialogValue::Text("chosen")}, HOST_BUTTON_OK, "chosen"},
      {DialogPage::CUSTOM_KIND, {DialogValue::Number(42)}, HOST_BUTTON_OK, "42"},
  };
  for (const auto& c : cases) {
    answers_.clear();
    Own<DialogRequest> request = MakeOwn<DialogRequest>();
    ASSERT_NE(request, nullptr);
    request->kind = c.kind;
    request->answer = &RecordAnswer;
    // The page is built straight from its request, without the manager or a window, so Result is
    // tried alone, without the checks on window, address and token that come before it in a real
    // call.
    DialogPage page(nullptr, std::move(request));
    page.Result(c.result.data(), static_cast<int32_t>(c.result.size()));
    const std::string word(c.result[0].text);
    if (c.button == 0) {
      EXPECT_TRUE(answers_.empty()) << c.kind << " " << word;
      EXPECT_FALSE(page.Answered());
      continue;
    }
    ASSERT_EQ(answers_.size(), 1u) << c.kind << " " << word;
    EXPECT_EQ(answers_[0].button, c.button) << c.kind << " " << word;
    EXPECT_EQ(answers_[0].text, c.text) << c.kind << " " << word;
    // Answered once: a closing after the result says nothing more.
    page.Closed();
    EXPECT_EQ(answers_.size(), 1u);
  }
}

// A certificate record is 8 words with the name in word 1, so the two names sit at records[1] and
// records[8 + 1]. Fill makes one call that starts with 0, holding title, message and the remarks
// joined as "- ..." lines, then one call starting with 1 for each record. The null remark is shown
// as "NULL string", and the unset word of a record as an empty text.
TEST_F(DialogPageTest, ACertificatePageIsFilledWithItsRemarksThenEachCertificate) {
  intptr_t records[2 * 8] = {};
  records[1] = reinterpret_cast<intptr_t>("First CA");
  records[9] = reinterpret_cast<intptr_t>("Server");
  intptr_t remarks[] = {reinterpret_cast<intptr_t>("expired"), 0};
  DruvHostMessage words = Request(DIALOG_CERTIFICATE, "Accept?", 5);
  // Words 12 and 13 are the number of certificates and their records, 14 and 15 the number of
  // remarks and their texts. CopyFrom has only these counts to go by, since the arrays carry no
  // end mark.
  words.words[12] = 2;
  words.words[13] = reinterpret_cast<intptr_t>(records);
  words.words[14] = 2;
  words.words[15] = reinterpret_cast<intptr_t>(remarks);
  Own<DialogRequest> request = MakeOwn<DialogRequest>();
  ASSERT_NE(request, nullptr);
  ASSERT_EQ(request->CopyFrom(words), STATUS_OK);
  DialogPage page(nullptr, std::move(request));
  EXPECT_EQ(page.Fill(nullptr, &function_tag_), 0);
  EXPECT_EQ(scripts_.calls, (std::vector<std::vector<std::string>>{
                                {"#0", "Title", "Accept?", "- expired\n- NULL string\n"},
                                {"#1", "First CA", ""},
                                {"#1", "Server", ""}}));
  // A list past all reason is no request.
  words.words[12] = 1 << 20;
  // The count now says 1048576 records while the array still holds two, so CopyFrom has to refuse
  // by the number itself, before it reads any record.
  Own<DialogRequest> huge = MakeOwn<DialogRequest>();
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->CopyFrom(words), STATUS_ERROR);
  page.Closed();
}

}  // namespace

namespace {

TEST_F(DialogPageTest, APageThatCannotBeMadeLeavesNoWindowNoPageAndNoAnswer) {
  const int32_t windows = instance_->Windows()->Count();
  // The recorders make no allocation while the sweep runs.
  host_calls_.reserve(100000);
  answers_.reserve(10000);
  // The same body runs again and again with an allocation failing at a different point, so each
  // run must leave things as it found them. A run that opens its page closes it again; a run that
  // fails must already have undone everything itself, which the counts of pages and windows check.
  const uint64_t runs = SweepAllocationFailures([&] {
    const int32_t opened = Pages()->OpenDialog(instance_.get(), Owner(), HOST_CODE_DIALOG,
                                               Request(DIALOG_CONFIRM, "Sure?", 9));
    if (opened == 0) {
      // Closing by owner refuses the request, so every run that succeeds leaves one cancel in
      // answers_. The loop after the sweep relies on that, since a failed run may leave no answer
      // at all.
      Pages()->CloseAll(Owner());
      return;
    }
    // Opening may fail only because an allocation was made to fail; any other refusal would
    // otherwise pass for a handled failure.
    EXPECT_TRUE(CoreAllocator::InjectedFailureHit());
    EXPECT_TRUE(opened == -1 || opened == -2) << opened;
    EXPECT_EQ(Pages()->Count(), 0);
    EXPECT_EQ(instance_->Windows()->Count(), windows);
  });
  // Guards against a sweep that ended almost at once and so tried hardly any of the allocations.
  EXPECT_GT(runs, 5u);
  // Only the pages that opened were refused, each once.
  for (const Answer& answer : answers_) EXPECT_EQ(answer.button, HOST_BUTTON_CANCEL);
  EXPECT_EQ(instance_->Windows()->Count(), windows);
}

}  // namespace

namespace {

TEST_F(DialogPageTest, ACredentialQuestionOpensItsOwnPageUnannouncedAndFillsItsSixValues) {
  DruvHostMessage words;
  // Unlike a code-31 request, word 0 is the id of the question, 3 the host, 4 the port, 5 and 6
  // two texts and 9 a number. Fill passes six values on in one call: the empty text stays empty,
  // and a text that was not set arrives as "NULL string".
  words.words[0] = 4242;  // no question of that id is pending
  words.words[3] = reinterpret_cast<intptr_t>("proxy.test");
  words.words[4] = 8080;
  words.words[5] = reinterpret_cast<intptr_t>("");
  words.words[6] = reinterpret_cast<intptr_t>("Realm");
  words.words[9] = 77;
  // Setting up the window may already have made host calls. They are dropped so that the loop
  // below judges only what OpenAuthDialog sends.
  host_calls_.clear();
  ASSERT_EQ(Pages()->OpenAuthDialog(instance_.get(), Owner(), words), 0);
  for (const HostCall& call : host_calls_)
    EXPECT_NE(call.code, DialogPageManager::CODE_PAGE_OPENED);
  DialogPage* page = Pages()->FindByOwner(Owner());
  ASSERT_NE(page, nullptr);
  const std::u16string url(page->PageUrl().CStr());
  EXPECT_NE(url.find(u"/authdialog.html#"), std::u16string::npos);
  EXPECT_EQ(page->Fill(nullptr, &function_tag_), 0);
  EXPECT_EQ(scripts_.calls, (std::vector<std::vector<std::string>>{
                                {"proxy.test", "#8080", "", "Realm", "NULL string", "#77"}}));
  // A result for a question that is no longer pending changes nothing
  // and answers nothing else.
  const std::string token(page->Token());
  EXPECT_EQ(Call(Browser(page->PageWindow()), url,
                 {Object(), DialogValue::Text(token), DialogValue::Text("ok"),
                  DialogValue::Text("user"), DialogValue::Text("secret")}),
            0);
  EXPECT_EQ(Pages()->Count(), 0);
  EXPECT_TRUE(answers_.empty());
}

}  // namespace

namespace {

// A pending question of the instance's table: the buttons it was told.
class ToldButtons final : public DruvPendingAnswer {
 public:
  // The pending table owns this object and drops it once it is answered, so the buttons go to a
  // list outside it, which must outlive the question.
  explicit ToldButtons(std::vector<int32_t>* told) : told_(told) {}
  void Answer(int32_t button, const char*) override { told_->push_back(button); }

 private:
  std::vector<int32_t>* told_;
};

// Only the word OK, in any case, lets the form go. "send" shows that another word counts as
// cancel, and the third row that closing the asking window does too. Each row expects exactly one
// button, and the question gone from the pending table.
TEST_F(DialogPageTest, AnInsecureFormGoesOutOnlyWhenItsPageSaysOkAndOtherwiseStays) {
  const struct {
    const char* result;
    bool close_owner;
    int32_t told;
  } cases[] = {{"OK", false, HOST_BUTTON_OK},
               {"send", false, HOST_BUTTON_CANCEL},
               {nullptr, true, HOST_BUTTON_CANCEL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result ? c.result : "owner closed");
    void* owner = OpenWindow();
    std::vector<int32_t> told;
    // The id ties the page to the question: it travels in word 0 and the message in word 1, where
    // a code-31 request has its kind. Id 0 would mean that the question was not added.
    const uintptr_t id = instance_->PendingRequests().Add(owner, MakeOwn<ToldButtons>(&told));
    ASSERT_NE(id, 0u);
    DruvHostMessage words;
    words.words[0] = static_cast<intptr_t>(id);
    words.words[1] = reinterpret_cast<intptr_t>("Send it plainly?");
    auto* owner_window = static_cast<DruvWindow*>(owner);
    ASSERT_EQ(
        Pages()->OpenDialog(instance_.get(), owner_window, DialogPage::CODE_INSECURE_FORM, words),
        0);
    DialogPage* page = Pages()->FindByOwner(owner_window);
    ASSERT_NE(page, nullptr);
    scripts_.calls.clear();
    EXPECT_EQ(page->Fill(nullptr, &function_tag_), 0);
    EXPECT_EQ(scripts_.calls, (std::vector<std::vector<std::string>>{{"Send it plainly?"}}));
    if (c.close_owner) {
      ASSERT_EQ(DRUV_DestroyWindow(instance_.get(), owner), 0);
      // OpenWindow appended this owner last, so the back entry is the one just destroyed; left in
      // place, it would be destroyed again in TearDown.
      windows_.pop_back();
    } else {
      const std::u16string url(page->PageUrl().CStr());
      const std::string token(page->Token());
      EXPECT_EQ(Call(Browser(page->PageWindow()), url,
                     {Object(), DialogValue::Text(token), DialogValue::Text(c.result)}),
                0);
      // The result only asks for the page window to be closed; this closes it before the next row
      // opens its own.
      instance_->CloseRequestedWindows();
    }
    EXPECT_EQ(told, (std::vector<int32_t>{c.told}));
    EXPECT_EQ(Pages()->Count(), 0);
    EXPECT_EQ(instance_->PendingRequests().Find(id), nullptr);
  }
  // Only dialog and insecure-form requests become such pages.
  EXPECT_EQ(Pages()->OpenDialog(instance_.get(), Owner(), 25, DruvHostMessage()), -1);
}

}  // namespace

namespace {

// Null would be recorded as "<null>", so an empty list proves that OnEditText was not called at
// all, not merely that it was called without a text.
class TextRequester final : public NativeEditRequester {
 public:
  void OnEditText(const uni_char* text) override { texts.emplace_back(text ? text : u"<null>"); }
  void OnEditComposition(const uni_char*, int32_t, int32_t) override {}
  std::vector<std::u16string> texts;
};

TEST_F(DialogPageTest, AKeyboardPageGivesItsTextOnlyToTheOwnersOpenEditAndClosesIt) {
  instance_->SetListener(DruvInstance::NATIVE_EDIT_BRIDGE,
                         MakeOwn<NativeEditBridge>(instance_.get()));
  NativeEditBridge* bridge = instance_->GetNativeEditBridge();
  ASSERT_NE(bridge, nullptr);
  void* other = OpenWindow();
  // The page's UTF-8 text reaches the edit as UTF-16: the bytes C3 A9 become the single unit 00E9.
  // Cancel, or an OK without a text, closes the edit and gives it nothing. When the open edit
  // belongs to another window, the page still goes, but that edit gets no text and stays open.
  const struct {
    const char* result;
    const char* text;
    bool owners_edit;
    std::vector<std::u16string> given;
    bool still_open;
  } cases[] = {
      {"OK", "typed \xC3\xA9", true, {u"typed \u00e9"}, false},
      {"cancel", "ignored", true, {}, false},
      {"ok", nullptr, true, {}, false},
      {"ok", "not yours", false, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    TextRequester requester;
    DruvNativeEditRequest request;
    request.requester = &requester;
    request.text = u"old";
    ASSERT_TRUE(bridge->Begin(c.owners_edit ? window_ : other, request));
    ASSERT_EQ(Pages()->OpenKeyboard(instance_.get(), Owner()), 0);
    DialogPage* page = Pages()->FindByOwner(Owner());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(std::u16string(page->PageUrl().CStr()).find(u"/keyboard.html#"),
              std::u16string::npos);
    // A keyboard page has nothing to be filled with, so Fill reports -1 where the other pages here
    // return 0.
    EXPECT_EQ(page->Fill(nullptr, &function_tag_), -1);
    const std::string token(page->Token());
    std::vector<DialogValue> arguments{Object(), DialogValue::Text(token),
                                       DialogValue::Text(c.result)};
    // A null text means that the argument is left out, so the call has three arguments instead of
    // four.
    if (c.text) arguments.push_back(DialogValue::Text(c.text));
    EXPECT_EQ(Call(Browser(page->PageWindow()), page->PageUrl().CStr(), arguments), 0);
    EXPECT_EQ(Pages()->Count(), 0);
    EXPECT_EQ(requester.texts, c.given);
    EXPECT_EQ(bridge->IsOpen(), c.still_open);
    // The last row leaves the edit open, and its requester is a local of this turn of the loop.
    // The edit must end before the requester goes, or the bridge would keep a pointer to a dead
    // object.
    bridge->End(false);
    instance_->CloseRequestedWindows();
  }
  // A page that goes with its owner closes the owner's edit without text.
  TextRequester requester;
  DruvNativeEditRequest request;
  request.requester = &requester;
  ASSERT_TRUE(bridge->Begin(window_, request));
  ASSERT_EQ(Pages()->OpenKeyboard(instance_.get(), Owner()), 0);
  // No result was given, so the page goes unanswered; it must still end the edit, which would
  // otherwise stay open with no page left to finish it.
  Pages()->CloseAll(Owner());
  EXPECT_FALSE(bridge->IsOpen());
  EXPECT_TRUE(requester.texts.empty());
}

// Both kinds of answer, as the field's text and its clause.
class EditRecorder final : public NativeEditRequester {
 public:
  void OnEditText(const uni_char* text) override { seen.push_back(Text(text)); }
  // Appends the two positions as single digits, so a clause from 1 to 2 in "abé" is recorded as
  // "abé 12". This works for 0 to 9 only. Both kinds of answer share one list, so their order is
  // checked too.
  void OnEditComposition(const uni_char* text, int32_t first, int32_t second) override {
    seen.push_back(Text(text) + u" " + static_cast<char16_t>(u'0' + first) +
                   static_cast<char16_t>(u'0' + second));
  }
  static std::u16string Text(const uni_char* text) { return text ? text : u"<none>"; }
  std::vector<std::u16string> seen;
};

TEST_F(DialogPageTest, TheHostsDialogAnswersGoToTheWindowsOpenEditElseToItsPage) {
  instance_->SetListener(DruvInstance::NATIVE_EDIT_BRIDGE,
                         MakeOwn<NativeEditBridge>(instance_.get()));
  NativeEditBridge* bridge = instance_->GetNativeEditBridge();
  ASSERT_NE(bridge, nullptr);
  void* other = OpenWindow();
  EditRecorder requester;
  DruvNativeEditRequest request;
  request.requester = &requester;
  ASSERT_TRUE(bridge->Begin(window_, request));
  // A choice arrives as a composition with its clause, a text as the edit's text, and a null text
  // is passed on as null. All three reach the same edit, so an answer from the host doesn't close
  // it, unlike the result of a keyboard page.
  EXPECT_EQ(DRUV_AnswerDialogChoice(window_, "ab\xC3\xA9", 1, 2), 0);
  EXPECT_EQ(DRUV_AnswerDialogText(window_, "ab\xC3\xA9!"), 0);
  EXPECT_EQ(DRUV_AnswerDialogText(window_, nullptr), 0);
  // Another window's answer is not the edit's.
  EXPECT_EQ(DRUV_AnswerDialogText(other, "elsewhere"), 0);
  EXPECT_EQ(requester.seen, (std::vector<std::u16string>{u"ab\u00e9 12", u"ab\u00e9!", u"<none>"}));
  // An open edit takes the host's answers first, so it has to end before the window's page can get
  // them.
  bridge->End(false);

  // Without an edit the window's page takes the text as its "ok", once;
  // the page window's own handle names it too.
  const struct {
    bool by_page_window;
    const char* text;
    const char* given;
  } cases[] = {{false, "Ann", "Ann"}, {true, "Bo", "Bo"}, {false, nullptr, "<none>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    answers_.clear();
    ASSERT_EQ(Pages()->OpenDialog(instance_.get(), Owner(), HOST_CODE_DIALOG,
                                  Request(DIALOG_PROMPT, "Name?", 5)),
              0);
    DialogPage* page = Pages()->FindByOwner(Owner());
    ASSERT_NE(page, nullptr);
    void* named = c.by_page_window ? page->PageWindow() : window_;
    // The other window has neither an edit nor a page. Its answer returns 0 just the same and must
    // not reach the owner's page.
    EXPECT_EQ(DRUV_AnswerDialogText(other, "not this page"), 0);
    EXPECT_TRUE(answers_.empty());
    EXPECT_EQ(DRUV_AnswerDialogText(named, c.text), 0);
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_EQ(answers_[0].button, HOST_BUTTON_OK);
    EXPECT_EQ(answers_[0].text, c.given);
    EXPECT_EQ(Pages()->Count(), 0);
    // The page was released by its answer, so a late text finds nothing to go to: it returns 0 and
    // the count stays at 1. For the same reason the next row can open a new page for this owner
    // straight away.
    EXPECT_EQ(DRUV_AnswerDialogText(window_, "late"), 0);
    EXPECT_EQ(answers_.size(), 1u);
  }
  // The address of a local is no window of the instance, and null is none either; both calls are
  // expected to return 0 and do nothing.
  int stranger = 0;
  EXPECT_EQ(DRUV_AnswerDialogText(&stranger, "x"), 0);
  EXPECT_EQ(DRUV_AnswerDialogChoice(nullptr, "x", 0, 0), 0);
}

// Counts without allocating: the sweep fails the test's allocations too.
class CountingEdit final : public NativeEditRequester {
 public:
  void OnEditText(const uni_char* text) override { texts += text != nullptr; }
  void OnEditComposition(const uni_char*, int32_t, int32_t) override {}
  int texts = 0;
};

TEST_F(DialogPageTest, AHostAnswerWhoseTextCannotBeCopiedReachesNoEdit) {
  instance_->SetListener(DruvInstance::NATIVE_EDIT_BRIDGE,
                         MakeOwn<NativeEditBridge>(instance_.get()));
  NativeEditBridge* bridge = instance_->GetNativeEditBridge();
  CountingEdit requester;
  DruvNativeEditRequest request;
  request.requester = &requester;
  // The edit is opened before the sweep, so only allocations made by the answer itself are failed.
  ASSERT_TRUE(bridge->Begin(window_, request));
  const uint64_t runs = SweepAllocationFailures([&] {
    requester.texts = 0;
    const int32_t answer = DRUV_AnswerDialogText(window_, "typed");
    // The return value and the delivery must agree: 0 means that the text arrived exactly once,
    // any other value that nothing arrived, not even a null text.
    EXPECT_EQ(requester.texts, answer == 0 ? 1 : 0) << answer;
    if (answer != 0) {
      EXPECT_TRUE(answer == 1 || answer == -1) << answer;
    }
  });
  EXPECT_GT(runs, 0u);
  bridge->End(false);
}

}  // namespace

namespace {

// One call of a menu's answer function: the context from the menu request, the page's own window
// rather than the owner's, and the number of the item.
struct Chosen {
  void* context;
  void* page_window;
  int32_t item;
};
std::vector<Chosen>* g_chosen = nullptr;
void RecordChoice(void* context, void* page_window, int32_t item) {
  if (g_chosen) g_chosen->push_back({context, page_window, item});
}

TEST_F(DialogPageTest, AMenuPageOffersItsFlagsItemsAtItsPointAndTellsTheChosenItemOnce) {
  // The items of all set flags go out in one call, in this order: 2 | 8 gives 2001 and 3001
  // together. With no flags there is no call at all, which is not the same as a call with an empty
  // list.
  const struct {
    uint32_t flags;
    std::vector<std::string> items;
  } offers[] = {
      {0, {}},
      {1, {"#2010", "#2020", "#2021", "#2030", "#2031"}},
      {2 | 8, {"#2001", "#3001"}},
      {0x20 | 4, {"#1001", "#1002", "#1003", "#1004", "#1005"}},
  };
  for (const auto& offer : offers) {
    scripts_.calls.clear();
    DruvMenuRequest menu;
    menu.flags = offer.flags;
    PopupMenuPage page(nullptr, MakeOwn<DialogRequest>(), menu);
    EXPECT_EQ(page.Fill(nullptr, &function_tag_), 0);
    if (offer.items.empty()) {
      EXPECT_TRUE(scripts_.calls.empty());
    } else {
      EXPECT_EQ(scripts_.calls, (std::vector<std::vector<std::string>>{offer.items}))
          << offer.flags;
    }
  }

  std::vector<Chosen> chosen;
  // The list is a local, so the pointer is cleared at the end of the test, before TearDown closes
  // windows and could cause another choice to be recorded.
  g_chosen = &chosen;
  int context = 0;
  DruvMenuRequest menu;
  menu.x = 33;
  menu.y = 44;
  menu.flags = 2;
  menu.answer = &RecordChoice;
  menu.context = &context;
  ASSERT_EQ(Pages()->OpenPopupMenu(instance_.get(), Owner(), menu), 0);
  EXPECT_EQ(Pages()->OpenPopupMenu(instance_.get(), Owner(), menu), -1);
  DialogPage* page = Pages()->FindByOwner(Owner());
  ASSERT_NE(page, nullptr);
  DruvWindow* page_window = page->PageWindow();
  PixelRect rect{};
  page_window->GetRect(&rect);
  EXPECT_EQ(rect.x, 33);
  EXPECT_EQ(rect.y, 44);
  EXPECT_NE(std::u16string(page->PageUrl().CStr()).find(u"/popupmenu.xhtml#"),
            std::u16string::npos);
  const std::string token(page->Token());
  const std::u16string url(page->PageUrl().CStr());
  // A word is no item; a number is.
  EXPECT_EQ(Call(Browser(page_window), url,
                 {Object(), DialogValue::Text(token), DialogValue::Text("2001")}),
            0);
  // The text "2001" was refused without using the page up, so the number sent next can still be
  // taken as the choice.
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(Call(Browser(page_window), url,
                 {Object(), DialogValue::Text(token), DialogValue::Number(2001)}),
            0);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].context, &context);
  EXPECT_EQ(chosen[0].page_window, page_window);
  EXPECT_EQ(chosen[0].item, 2001);
  EXPECT_EQ(Pages()->Count(), 0);
  instance_->CloseRequestedWindows();
  // A menu that goes unchosen tells the item of no item.
  ASSERT_EQ(Pages()->OpenPopupMenu(instance_.get(), Owner(), menu), 0);
  // The page belongs to Owner(), yet a null owner closes it too: null stands for the pages of all
  // windows. The answer function is called here as well, so the holder of the context learns that
  // the menu has ended.
  Pages()->CloseAll(nullptr);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[1].item, PopupMenuPage::NO_ITEM);
  g_chosen = nullptr;
}

}  // namespace
