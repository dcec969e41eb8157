// The host's side of the listeners: which words each message carries, the
// dialog kinds and their answers, the progress estimate, and the pending
// requests that hand the host ids instead of pointers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/security/cert/cert_dialog.h"
#include "core/security/tls/tls_question_windows.h"
#include "core/url/resource/url_loader.h"
#include "embed/calls/druv_call_services.h"
#include "embed/druv_embedding_module.h"
#include "embed/druv_instance.h"
#include "embed/druv_instance_setup.h"
#include "embed/listeners/druv_dialog_kinds.h"
#include "embed/listeners/druv_edge_point_helper.h"
#include "embed/listeners/druv_host_text_listener.h"
#include "embed/listeners/druv_instance_listeners.h"
#include "embed/listeners/druv_loading_listener.h"
#include "embed/listeners/druv_state_listener.h"
#include "embed/listeners/druv_ui_listener.h"
#include "embed/listeners/druv_window_dialogs.h"
#include "embed/tests/fake_druv_services.h"
#include "embed/listeners/host_code_table.h"
#include "embed/tests/null_instance_setup.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

// One call of the host callback. words keeps the raw values, so a word that held a pointer may
// dangle once the callback has returned; texts holds the copies that stay readable. An empty
// string in texts stands for a null word, an empty text or a word not asked for, so tests that
// must tell these apart look at words as well.
struct Sent {
  void* window;
  int32_t code;
  bool has_message;
  intptr_t words[DruvHostMessage::WORD_COUNT];
  std::string texts[DruvHostMessage::WORD_COUNT];
};

// Records every message; the words given as texts are copied, as a host
// that keeps a message must. A word that no form of its code names must be
// zero.
class RecordingHost {
 public:
  // A plain static function, since the instance takes a function pointer, so it finds its recorder
  // through current. It returns the same answer for every code; a test that wants a refusal from
  // the host sets answer before the call.
  static int32_t Callback(void*, void* window, int32_t code, DruvHostMessage* message) {
    RecordingHost& host = *current;
    // The empty braces zero the words and texts, so a code sent without a message still records
    // defined values.
    Sent sent{window, code, message != nullptr, {}, {}};
    const HostCodeWords* row = FindHostCodeWords(code);
    // A code missing from the table fails the test but is still recorded, so the later checks can
    // show what was sent.
    if (!row) ADD_FAILURE() << "code " << code << " has no row";
    if (message) {
      for (int i = 0; i < DruvHostMessage::WORD_COUNT; ++i) {
        sent.words[i] = message->words[i];
        // Bit i of named_words stands for word i. A word outside the mask must be zero, which
        // catches a value written into the wrong word in every test that uses this recorder.
        if (row && !(row->named_words & (1u << i)) && message->words[i] != 0) {
          ADD_FAILURE() << "code " << code << " sets unnamed word " << i;
        }
        // The null check comes before the copy because a std::string cannot be built from a null
        // pointer.
        if (host.text_words & (1u << i) && message->words[i]) {
          sent.texts[i] = reinterpret_cast<const char*>(message->words[i]);
        }
      }
      // Code 65 is answered through the message itself: the pointer goes into word 1 after the
      // words were copied, so the record still shows what was sent and not the reply.
      if (code == 65 && host.answer_text) message->words[1] = reinterpret_cast<intptr_t>(host.answer_text);
    }
    host.sent.push_back(sent);
    return host.answer;
  }

  // The callback dereferences this without a check. It must be set before the instance can send
  // and stay set until the instance is gone, which is the order SetUp and TearDown keep.
  static RecordingHost* current;
  // Bit i makes the callback read word i as a C string, whatever the code. Set it just for words
  // that hold a text or null in all messages the test sends; a number such as 4 in that word would
  // be read as an address.
  uint32_t text_words = 0;
  int32_t answer = 0;
  const char* answer_text = nullptr;
  std::vector<Sent> sent;
};
RecordingHost* RecordingHost::current = nullptr;

// Keeps a list instead of the last answer, so a question answered twice shows up as two entries.
class CountingReply : public WindowQuestionReply {
 public:
  void OnQuestionAnswered(int32_t answer) override { answers.push_back(answer); }
  std::vector<int32_t> answers;
};

class TextReply : public WindowTextReply {
 public:
  void OnTextAnswered(const uni_char* text) override {
    // Null means that no text was given. It is stored as a marker because an empty text is a
    // different, valid answer.
    answers.push_back(text ? std::u16string(text) : u"(none)");
  }
  std::vector<std::u16string> answers;
};

// Receives the posted answers of URL questions; the second parameter carries the answer, such as
// URL_ANSWER_YES or URL_ANSWER_NO.
class AnswerRecorder : public MessageListener {
 public:
  void HandleMessage(MessageId, MessageParam, MessageParam second) override { got.push_back(second); }
  std::vector<MessageParam> got;
};

class ListenersTest : public testing::Test {
 protected:
  void SetUp() override {
    RecordingHost::current = &host_;
    // Built after current is set, so a message sent while the instance is being made would already
    // find its recorder.
    instance_ = MakeOwn<DruvInstance>(&RecordingHost::Callback, &setup_);
    DruvEmbeddingModule::Get().instance = instance_.get();
    // Subscribed under 0 while Question() uses 1; the tests rely on the answers arriving here all
    // the same.
    ASSERT_EQ(router_.Subscribe(&recorder_, MSG_URL_USERNAME_ANSWER, 0), STATUS_OK);
    ASSERT_EQ(router_.Subscribe(&recorder_, MSG_URL_REDIRECT_ANSWER, 0), STATUS_OK);
  }
  void TearDown() override {
    // Detaching comes first because it answers the requests still waiting with cancel, and that
    // needs the instance and its pending requests. The recorder is let go after the instance, and
    // the queue is drained last so that answers posted on the way out are delivered while the
    // router and recorder_ still exist.
    control_.Detach();
    instance_.reset();
    DruvEmbeddingModule::Get().instance = nullptr;
    RecordingHost::current = nullptr;
    RunAll();
  }
  // Answers to URL questions travel through the queue, so recorder_.got stays empty until this has
  // run. Tests answer first, then call this, then compare.
  void RunAll() {
    while (queue_.DispatchNext(1e12)) {
    }
  }
  // Under an allocation sweep this can return null, so callers there check the result before using
  // it.
  Own<UrlQuestion> Question(MessageId id = MSG_URL_USERNAME_ANSWER) {
    return MakeOwn<UrlQuestion>(&router_, id, 1);
  }
  // The host answers the last dialog request through its words.
  int32_t AnswerLast(int32_t button, const char* text = nullptr) {
    // Needs at least one recorded message, and the last one must be a dialog request; for another
    // code words 8 and 9 would not hold an id and a function.
    const Sent& request = host_.sent.back();
    // Word 9 is the function to call and word 8 the id to hand back to it. The id only has the
    // type of a pointer and is never dereferenced here. The result is 0 when the answer was taken
    // and -3 when the id is not pending.
    auto answer = reinterpret_cast<DruvAnswerFunction>(request.words[9]);
    return answer(reinterpret_cast<void*>(request.words[8]), button, text);
  }

  RecordingHost host_;
  NullInstanceSetup setup_;
  Own<DruvInstance> instance_;
  MessageQueue queue_;
  // Takes the address of queue_, so it must stay declared after it.
  MessageRouter router_{&queue_};
  AnswerRecorder recorder_;
  // Only the address of this int matters: it gives the tests a distinct, non-null window handle
  // without a real window.
  int window_tag_ = 0;
  void* window_ = &window_tag_;
  // Declared last and therefore destroyed first, before the router, the queue and the instance it
  // may have worked with.
  EmbeddedWindowControl control_;
};

TEST(HostCodeTableTest, WordsNamedByEachCode) {
  const struct {
    int32_t code;
    int word;
    bool named;
  } cases[] = {
      {0, 1, true},  {0, 2, false}, {8, 7, true},   {8, 9, false},  {9, 9, true},  {16, 1, true},
      {16, 2, false}, {25, 6, true}, {27, 7, true},  {27, 8, false}, {31, 6, false}, {31, 9, true},
      {31, 16, true}, {47, 2, true}, {47, 3, false}, {65, 1, true},  {65, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " word " << c.word);
    const HostCodeWords* row = FindHostCodeWords(c.code);
    ASSERT_NE(row, nullptr);
    // Shifts the word's bit down to bit 0: for code 27 the bit of word 7 is set and the bit of
    // word 8 is clear, so a state message has eight words to fill, 0 to 7, at the most up to that
    // boundary.
    EXPECT_EQ((row->named_words >> c.word) & 1u, c.named ? 1u : 0u);
  }
  // Codes without a row give null, and the recorder above reports such a code as a failure if it
  // is ever sent.
  for (int32_t unsent : {32, 57, 63, 73}) EXPECT_EQ(FindHostCodeWords(unsent), nullptr) << unsent;
  // These codes have a row but carry no message, so the host receives a null pointer with them and
  // must not read words.
  for (int32_t bare : {1, 7, 10, 15, 36, 53, 62}) EXPECT_FALSE(FindHostCodeWords(bare)->has_message) << bare;
}

TEST(DialogKindsTest, TitlesButtonSetsAndTheKindWord) {
  const struct {
    int32_t kind;
    const char* title;
    int32_t buttons;
    bool kind_word;
  } cases[] = {
      {1, "JavaScript Alert", 1, true},  {2, "JavaScript Window", 19, true}, {3, "JavaScript Window", 3, true},
      {7, nullptr, 3, false},            {8, nullptr, 3, false},            {9, "Open", 70, false},
      {10, nullptr, 3, true},            {11, nullptr, 131, true},          {12, "Please confirm", 128, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const DruvDialogKind* kind = FindDialogKind(c.kind);
    ASSERT_NE(kind, nullptr);
    // The null check is a separate comparison because a kind without a title must give null and
    // not an empty string; the texts are compared only when one is expected.
    EXPECT_EQ(kind->title == nullptr, c.title == nullptr);
    if (c.title) {
      EXPECT_STREQ(kind->title, c.title);
    }
    EXPECT_EQ(kind->buttons, c.buttons);
    // This flag decides whether the kind is also put into the upper half of word 0. Kind 10 has
    // it, so its requests carry 10 << 16 there; kind 8 does not, and its requests carry 0.
    EXPECT_EQ(kind->kind_in_first_word, c.kind_word);
  }
  // The gap from 4 to 6 and the values on both sides of the table must give null, not a
  // neighbouring row.
  for (int32_t none : {0, 4, 5, 6, 13}) EXPECT_EQ(FindDialogKind(none), nullptr) << none;
}

TEST(DialogKindsTest, WhatEachButtonDecides) {
  const struct {
    int32_t kind;
    int32_t button;
    const char* text;
    DruvDialogDecision decision;
  } cases[] = {
      {1, 2, nullptr, DIALOG_ACCEPTED},   {3, 1, nullptr, DIALOG_ACCEPTED},
      {3, 2, nullptr, DIALOG_REFUSED},    {3, 128, "yes", DIALOG_REFUSED},
      {7, 1, nullptr, DIALOG_ACCEPTED},   {7, 8, nullptr, DIALOG_ACCEPTED_AND_INSTALLED},
      {7, 4, nullptr, DIALOG_REFUSED},    {9, 4, "a.txt", DIALOG_ACCEPTED},
      {9, 1, "a.txt", DIALOG_REFUSED},    {10, 1, nullptr, DIALOG_ACCEPTED},
      {11, 0, nullptr, DIALOG_REFUSED},   {12, 1, nullptr, DIALOG_ACCEPTED},
      {12, 128, "yes", DIALOG_ACCEPTED},  {12, 128, "Yes", DIALOG_REFUSED},
      {12, 128, nullptr, DIALOG_REFUSED}, {12, 2, "yes", DIALOG_REFUSED},
  };
  // The same button means different things by kind: 1 accepts kind 7 but refuses kind 9, which
  // needs 4. Kind 1 accepts even button 2, as there is nothing to refuse. Kind 12 accepts button
  // 1, or button 128 with exactly "yes"; "Yes", no text, or "yes" with button 2 are refusals.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.button);
    EXPECT_EQ(DecideDialog(c.kind, c.button, c.text), c.decision);
  }
}

TEST(ProgressEstimateTest, TheFirstAndEveryTenthReportSendAnEstimateRisingFromTen) {
  DruvProgressEstimate progress;
  progress.Start();
  std::vector<int32_t> reports;
  std::vector<int32_t> estimates;
  for (int32_t report = 1; report <= 41; ++report) {
    // Set to -1 before each call so that a report which returns true without writing the estimate
    // would be noticed.
    int32_t percent = -1;
    if (progress.Report(&percent)) {
      reports.push_back(report);
      estimates.push_back(percent);
    }
  }
  EXPECT_EQ(reports, (std::vector<int32_t>{1, 11, 21, 31, 41}));
  EXPECT_EQ(estimates, (std::vector<int32_t>{11, 13, 14, 16, 17}));
  progress.Finish();
  // Finish does not restart the count of ten. Report 41 was the last one sent, so 42 to 50 stay
  // silent and 51 is due. The silent reports pass null, which is accepted when nothing is to be
  // written.
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(progress.Report(nullptr));
  int32_t percent = -1;
  ASSERT_TRUE(progress.Report(&percent));
  // After Finish the estimate falls back to 0 instead of going on from 17.
  EXPECT_EQ(percent, 0);
}

TEST_F(ListenersTest, LoadingReportsBecomeStartedAndFinishedWithTheirPhase) {
  DruvLoadingListener loading(instance_.get(), window_, &control_);
  control_.SetListener1(&loading);
  const struct {
    int32_t kind;
    intptr_t phase;
  } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {-1, 4}};
  for (const auto& c : cases) {
    host_.sent.clear();
    control_.OnLoadingStarted();
    control_.OnLoadingEnded(c.kind);
    ASSERT_EQ(host_.sent.size(), 2u);
    EXPECT_EQ(host_.sent[0].code, 7);
    EXPECT_FALSE(host_.sent[0].has_message);
    EXPECT_EQ(host_.sent[1].code, 8);
    EXPECT_EQ(host_.sent[1].window, window_);
    EXPECT_EQ(host_.sent[1].words[7], c.phase) << c.kind;
  }
  // Eleven progress reports after a start: two messages.
  host_.sent.clear();
  control_.OnLoadingStarted();
  // With the start message at index 0, reports 1 and 11 are the ones that send, carrying 11 and 13
  // in word 9; the nine between them send nothing.
  for (int i = 0; i < 11; ++i) loading.OnProgress();
  ASSERT_EQ(host_.sent.size(), 3u);
  EXPECT_EQ(host_.sent[1].words[9], 11);
  EXPECT_EQ(host_.sent[2].words[9], 13);
}

// What the window reports around a load reaches the host through the
// window control: its status line rides in the loading records (w4, as
// UTF-8), a transfer's start and end are codes 10 and 11 (w6 1, phase 0),
// an ended update lock is code 53 without a window, and a zoom change
// reaches the UI listener, which sends nothing for it.
TEST_F(ListenersTest, TheStatusLineTransfersRepaintsAndZoomReachTheirListeners) {
  DruvLoadingListener loading(instance_.get(), window_, &control_);
  DruvUiListener ui(instance_.get(), window_, &control_);
  control_.SetListener1(&loading);
  control_.SetListener2(&ui);
  host_.text_words = 1u << 4;
  // The calls go through the base class, as the core makes them, so this also checks that the
  // overrides in the embedded control are the ones reached.
  WindowControl& core_side = control_;

  // Set before the load starts and sent with nothing of its own; the text is kept and shows up in
  // the next two messages that have words.
  core_side.OnProgressStatus(u"Sending to h\u00e9");
  core_side.OnLoadingStarted();
  core_side.OnProgress(LoadProgressInfo{});
  core_side.OnTransferStarted();
  core_side.OnTransferEnded();
  // An empty status replaces the old one, so the end of the load carries an empty text and not the
  // line of the transfer before it.
  core_side.OnProgressStatus(u"");
  core_side.OnLoadingEnded(0);
  core_side.OnUpdatesResumed();
  core_side.OnZoomChanged(150);
  const struct {
    int32_t code;
    bool to_window;
    bool has_message;
    const char* text;
    intptr_t w6, w7;
  } rows[] = {
      {7, true, false, "", 0, 0},  {9, true, true, "Sending to h\xc3\xa9", 0, 1},
      {10, true, false, "", 0, 0}, {11, true, true, "Sending to h\xc3\xa9", 1, 0},
      {8, true, true, "", 0, 0},   {53, false, false, "", 0, 0},
  };
  // Nine calls give six messages: the two status lines and the zoom change send nothing. The exact
  // size is what proves their silence, and it keeps the loop below inside the recorded messages.
  ASSERT_EQ(host_.sent.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Sent& sent = host_.sent[i];
    SCOPED_TRACE(rows[i].code);
    EXPECT_EQ(sent.code, rows[i].code);
    EXPECT_EQ(sent.window, rows[i].to_window ? window_ : nullptr);
    EXPECT_EQ(sent.has_message, rows[i].has_message);
    // Without a message there are no words to compare; the recorder left zeros there.
    if (!sent.has_message) continue;
    EXPECT_EQ(sent.texts[4], rows[i].text);
    EXPECT_EQ(sent.words[6], rows[i].w6);
    EXPECT_EQ(sent.words[7], rows[i].w7);
  }

  // The zoom reaches whichever UI listener is installed, once a change.
  class ScaleRecorder : public WindowUiListener {
   public:
    void OnScaleChanged(int32_t percent) override { scales.push_back(percent); }
    std::vector<int32_t> scales;
  } scale_recorder;
  control_.SetListener2(&scale_recorder);
  core_side.OnZoomChanged(150);
  EXPECT_EQ(scale_recorder.scales, std::vector<int32_t>{150});
  // The recorder is a local that the control only points to, so it is taken off before it goes out
  // of scope; TearDown still uses the control afterwards.
  control_.SetListener2(nullptr);
}

// A window's loads keep one backlight user from the start to the end, a
// start told twice included, and a listener gone mid-load gives it back.
TEST_F(ListenersTest, ALoadingWindowKeepsOneBacklightUser) {
  druv_test::FakeBacklight backlight;
  // The backlight is set for the whole process, not for the instance, so it must be cleared again
  // before this local object dies.
  DruvSetBacklight(&backlight);
  {
    DruvLoadingListener loading(instance_.get(), window_, &control_);
    control_.SetListener1(&loading);
    control_.OnLoadingStarted();
    // A second start without an end between them must not add a user, or the single end below
    // would leave the light held.
    control_.OnLoadingStarted();
    EXPECT_EQ(backlight.users, 1);
    EXPECT_EQ(backlight.state, 1);
    loading.OnProgress();
    loading.OnProgress();
    // Both reports reset the idle time although only the first of them is due to send an estimate,
    // so the reset does not depend on the count of ten.
    EXPECT_EQ(backlight.idle_resets, 2);
    control_.OnLoadingEnded(0);
    EXPECT_EQ(backlight.users, 0);
    loading.OnProgress();
    // The load has ended, so this report no longer keeps the device awake.
    EXPECT_EQ(backlight.idle_resets, 2);
    control_.OnLoadingEnded(0);
    // An end without a start must not release a user that was never taken; the count stays at 0
    // instead of going to -1.
    EXPECT_EQ(backlight.users, 0);
    control_.OnLoadingStarted();
    EXPECT_EQ(backlight.users, 1);
    // Taken off the control while the load is still running, then destroyed at the end of the
    // block. The check after the block shows that no user is left behind.
    control_.SetListener1(nullptr);
  }
  EXPECT_EQ(backlight.users, 0);
  DruvSetBacklight(nullptr);
}

TEST_F(ListenersTest, AHandedOutUrlIsTakenWhenTheHostAnswersZero) {
  DruvLoadingListener loading(instance_.get(), window_, &control_);
  control_.SetListener1(&loading);
  host_.text_words = 1u << 4;
  for (int32_t answer : {0, 1}) {
    host_.sent.clear();
    host_.answer = answer;
    // The return value of the host callback is the decision: 0 means the host took the URL, 1 that
    // it did not. The message is the same in both cases.
    EXPECT_EQ(loading.OnUrlHandedOut(77, u"mms://h/\u00e9"), answer == 0);
    ASSERT_EQ(host_.sent.size(), 1u);
    EXPECT_EQ(host_.sent[0].texts[4], "mms://h/\xc3\xa9");
    EXPECT_EQ(host_.sent[0].words[5], 77);
    EXPECT_EQ(host_.sent[0].words[7], 3);
  }
}

TEST_F(ListenersTest, UrlQuestionsBecomeDialogRequestsWhoseFirstAnswerCounts) {
  DruvUiListener ui(instance_.get(), window_, &control_);
  host_.text_words = (1u << 3) | (1u << 5);
  const struct {
    int32_t button;
    MessageParam answer;
  } cases[] = {{1, URL_ANSWER_YES}, {2, URL_ANSWER_NO}, {128, URL_ANSWER_NO}, {0, URL_ANSWER_NO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    host_.sent.clear();
    recorder_.got.clear();
    ui.AskUserName(u"http://b\u00f6b@h.example/", u"h.example", u"b\u00f6b", Question());
    ASSERT_EQ(host_.sent.size(), 1u);
    const Sent& request = host_.sent[0];
    EXPECT_EQ(request.code, 31);
    // Kind 10 is one whose kind goes into the first word, here shifted up by 16 bits; word 1
    // carries it unshifted as well.
    EXPECT_EQ(request.words[0], intptr_t{10} << 16);
    EXPECT_EQ(request.words[1], 10);
    // The literal is split after \xb6 because a hex escape takes in all hex digits that follow,
    // and the b of the name is one. The text joins the URL and the server name so the user sees
    // where the name would be sent.
    EXPECT_EQ(request.texts[3], "http://b\xc3\xb6" "b@h.example/ @ h.example");
    EXPECT_EQ(request.texts[5], "b\xc3\xb6" "b");
    EXPECT_EQ(request.words[7], 3);
    EXPECT_EQ(AnswerLast(c.button), 0);
    // Repeated: the id is no longer pending.
    EXPECT_EQ(AnswerLast(1), -3);
    RunAll();
    EXPECT_EQ(recorder_.got, std::vector<MessageParam>{c.answer});
  }
  host_.sent.clear();
  ui.AskRedirect(u"http://h/form", u"http://h/to", Question(MSG_URL_REDIRECT_ANSWER));
  ASSERT_EQ(host_.sent.size(), 1u);
  EXPECT_EQ(host_.sent[0].texts[3], "http://h/form -> http://h/to");
  // The button set that the kind table gives for kind 11.
  EXPECT_EQ(host_.sent[0].words[7], 131);
}

TEST_F(ListenersTest, ForgedAndStaleIdsAreIgnoredAndAClosedWindowAnswersOnceWithCancel) {
  DruvUiListener ui(instance_.get(), window_, &control_);
  CountingReply reply;
  ASSERT_EQ(ui.AskOffline(u"Go online?", &reply), STATUS_OK);
  // A copy, not a reference: its words are used again after the window was detached and must not
  // depend on what the vector does meanwhile.
  const Sent request = host_.sent.back();
  EXPECT_EQ(request.words[1], 12);
  auto answer = reinterpret_cast<DruvAnswerFunction>(request.words[9]);
  // A null id, a neighbour of a real one and -1 must all be looked up and rejected. Treating any
  // of them as a pointer would crash or reach another request.
  for (intptr_t forged : {intptr_t{0}, request.words[8] + 1, intptr_t{-1}}) {
    EXPECT_EQ(answer(reinterpret_cast<void*>(forged), 1, nullptr), -3);
  }
  EXPECT_TRUE(reply.answers.empty());
  // Closing the window answers the waiting question with 2, cancel, because the caller still
  // expects a reply. The id dies with it, so the host's late yes gets -3 and the reply hears
  // nothing more.
  control_.Detach();
  EXPECT_EQ(reply.answers, std::vector<int32_t>{2});
  EXPECT_EQ(answer(reinterpret_cast<void*>(request.words[8]), 1, nullptr), -3);
  EXPECT_EQ(reply.answers, std::vector<int32_t>{2});
  EXPECT_EQ(instance_->PendingRequests().Count(), 0);
}

TEST_F(ListenersTest, DefaultListenersRefuseTheSecurityQuestions) {
  // No listener installed: nothing reaches the host, and nothing is approved.
  control_.SetListener2(nullptr);
  control_.UiListener()->AskUserName(u"u", u"s", u"n", Question());
  control_.UiListener()->AskRedirect(u"a", u"b", Question(MSG_URL_REDIRECT_ANSWER));
  CountingReply form;
  control_.UiListener()->AskInsecureForm(u"text", &form);
  CountingReply certificate;
  control_.SecurityDialogListener()->AskCertificate(&certificate);
  TextReply file;
  control_.FileChooserListener()->ChooseFile(u".", false, &file);
  // The two URL refusals are posted and need the queue to run; the replies of the form, the
  // certificate and the file are called directly.
  RunAll();
  EXPECT_EQ(recorder_.got, (std::vector<MessageParam>{URL_ANSWER_NO, URL_ANSWER_NO}));
  EXPECT_EQ(form.answers, std::vector<int32_t>{2});
  EXPECT_EQ(certificate.answers, std::vector<int32_t>{2});
  EXPECT_EQ(file.answers, std::vector<std::u16string>{u"(none)"});
  EXPECT_EQ(control_.UiListener()->OnPluginUrlRequest(), 1);
  EXPECT_TRUE(host_.sent.empty());
  // Setting a position to null and back: the default answers in between.
  DruvUiListener ui(instance_.get(), window_, &control_);
  control_.SetListener2(&ui);
  EXPECT_EQ(control_.UiListener(), &ui);
  control_.SetListener2(nullptr);
  EXPECT_NE(control_.UiListener(), &ui);
  EXPECT_TRUE(control_.OfferUrl(u"tel:123"));
}

TEST_F(ListenersTest, StateValuesSetOneWordAndOutOfRangeSendsNothing) {
  DruvStateListener state(instance_.get(), window_);
  const struct {
    int32_t method;
    int32_t value;
    int word;  // -1: nothing sent
    intptr_t sent;
  } cases[] = {
      {1, 0, 0, 1},  {1, 5, 0, 6},  {1, 6, -1, 0}, {2, 0, 1, 1},   {2, 1, 1, 2},  {2, 2, -1, 0},
      {3, 36, 2, 37}, {3, 37, -1, 0}, {4, 1, 3, 2}, {5, 21, 4, 22}, {5, 22, -1, 0}, {6, 4, 5, 5},
      {6, -1, -1, 0}, {7, 0, 6, 1},  {8, 0, -1, 0}, {0, 0, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.value);
    host_.sent.clear();
    state.OnStateValue(c.method, c.value);
    // A value past its method's range, such as 6 for method 1, a negative value, or the methods 0
    // and 8 must send nothing at all, not a message with all words zero.
    if (c.word < 0) {
      EXPECT_TRUE(host_.sent.empty());
      continue;
    }
    ASSERT_EQ(host_.sent.size(), 1u);
    EXPECT_EQ(host_.sent[0].code, 27);
    EXPECT_EQ(host_.sent[0].words[c.word], c.sent);
  }
  host_.sent.clear();
  state.OnStateReset();
  ASSERT_EQ(host_.sent.size(), 1u);
  // The reset has a word of its own after the seven state words, so it cannot be mistaken for a
  // value.
  EXPECT_EQ(host_.sent[0].words[7], 1);
  state.OnOutOfMemory();
  EXPECT_EQ(host_.sent[1].code, 36);
  EXPECT_EQ(host_.sent[1].window, nullptr);
  EXPECT_FALSE(host_.sent[1].has_message);
}

TEST(EdgePointTest, EdgeMiddlesOfAWindowAwayFromTheOrigin) {
  // {10, 20, 100, 50}: the middles lie inside the window's own edges.
  const struct {
    int32_t angle;
    DruvEdgePoint point;
  } cases[] = {{0, {0, 110, 45}},  {90, {1, 60, 20}},  {180, {2, 10, 45}},
               {270, {3, 60, 70}}, {450, {1, 60, 20}}, {-90, {3, 60, 70}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    const DruvEdgePoint point = DruvEdgePointHelper::EdgeMiddle(c.angle, 10, 20, 100, 50);
    EXPECT_EQ(point.quarter_turns, c.point.quarter_turns);
    EXPECT_EQ(point.x, c.point.x);
    EXPECT_EQ(point.y, c.point.y);
  }
  const struct {
    int32_t angle, px, py;
    DruvEdgePoint point;
  } clamped[] = {{0, 30, 80, {0, 100, 50}}, {90, -5, 10, {1, 0, 0}}, {180, 30, 20, {2, 0, 20}},
                 {270, 500, 1, {3, 100, 50}}};
  for (const auto& c : clamped) {
    SCOPED_TRACE(c.angle);
    const DruvEdgePoint point = DruvEdgePointHelper::EdgeClamped(c.angle, c.px, c.py, 100, 50);
    EXPECT_EQ(point.x, c.point.x);
    EXPECT_EQ(point.y, c.point.y);
  }
}

TEST_F(ListenersTest, AHostTextAnswerIsReadOnlyWhenTheHostGaveOne) {
  DruvHostTextListener text(instance_.get(), window_);
  host_.text_words = 1u;
  UniString out;
  ASSERT_EQ(text.QueryText(u"qu\u00e9stion", &out), STATUS_OK);
  EXPECT_EQ(host_.sent[0].texts[0], "qu\xc3\xa9stion");
  // The host left word 1 alone, so the result is empty; the question itself must not come back as
  // its answer.
  EXPECT_EQ(std::u16string(out.CStr()), u"");
  // From here on the recorder writes this UTF-8 text into word 1, and the listener has to convert
  // it to UTF-16.
  host_.answer_text = "caf\xc3\xa9";
  ASSERT_EQ(text.QueryText(u"question", &out), STATUS_OK);
  EXPECT_EQ(std::u16string(out.CStr()), u"caf\u00e9");
}

TEST_F(ListenersTest, OutOfMemoryLeavesEveryQuestionAnsweredOnce) {
  DruvUiListener ui(instance_.get(), window_, &control_);
  const uint64_t runs = SweepAllocationFailures([&] {
    // The body is repeated with allocations failing at different places, so it must start from
    // empty records each time.
    host_.sent.clear();
    recorder_.got.clear();
    {
      Own<UrlQuestion> question = Question();
      if (!question) return;
      for (int i = 0; i < 10; ++i) {
        // The first question was made before the loop to be sure that there is one; the others may
        // fail to allocate and are then skipped, since nobody was asked.
        Own<UrlQuestion> more = i == 0 ? std::move(question) : Question();
        if (more) ui.AskUserName(u"http://u@h/", u"h", u"u", std::move(more));
      }
        for (const Sent& request : host_.sent) {
        // Several requests wait at the same time here, so each is answered with its own id instead
        // of through AnswerLast. The result 0 shows that no request reached the host without being
        // registered.
        auto answer = reinterpret_cast<DruvAnswerFunction>(request.words[9]);
        EXPECT_EQ(answer(reinterpret_cast<void*>(request.words[8]), 1, nullptr), 0);
      }
    }
    RunAll();
    EXPECT_EQ(instance_->PendingRequests().Count(), 0);
    // Every question that was made was answered: yes when it reached the
    // host, no when it could not.
    for (MessageParam got : recorder_.got) EXPECT_TRUE(got == URL_ANSWER_YES || got == URL_ANSWER_NO);
    // There may be more answers than messages, as a question that could not be sent is answered
    // without the host. Fewer would mean a question was lost.
    EXPECT_GE(recorder_.got.size(), host_.sent.size());
  });
  EXPECT_GT(runs, 0u);
}

TEST_F(ListenersTest, AContextMenuWithoutFlagsCarriesTheNoFlagWordAndNullTexts) {
  DruvContextMenuListener menu(instance_.get(), window_);
  host_.text_words = 1u << 3;
  menu.ShowMenu(3, 4, 0, nullptr, nullptr, nullptr);
  menu.ShowMenu(3, 4, 2 | 8, u"http://h/\u00e9", nullptr, u"sel");
  menu.WithdrawMenu();
  ASSERT_EQ(host_.sent.size(), 3u);
  // Flags of 0 are sent as 0x8000, so the host can tell a menu without flags from a missing word;
  // real flags go through unchanged, 2 | 8 as 10.
  EXPECT_EQ(host_.sent[0].words[2], 0x8000);
  // A null text stays a null word and is not turned into an empty string.
  for (int word : {3, 4, 5}) EXPECT_EQ(host_.sent[0].words[word], 0) << word;
  EXPECT_EQ(host_.sent[1].words[2], 10);
  EXPECT_EQ(host_.sent[1].texts[3], "http://h/\xc3\xa9");
  EXPECT_EQ(host_.sent[1].words[4], 0);
  EXPECT_FALSE(host_.sent[2].has_message);
}

TEST_F(ListenersTest, ASecondFileRequestWhileOneWaitsIsRefusedAtOnce) {
  DruvFileChooserListener chooser(instance_.get(), window_, &control_);
  host_.text_words = (1u << 3);
  TextReply first;
  TextReply second;
  chooser.ChooseFile(u"", true, &first);
  ASSERT_EQ(host_.sent.size(), 1u);
  EXPECT_EQ(host_.sent[0].words[1], 9);
  // An empty directory is sent as the current one, so the host always has a path to start from in
  // this case.
  EXPECT_EQ(host_.sent[0].texts[3], ".");
  EXPECT_EQ(host_.sent[0].words[16], 1);
  EXPECT_FALSE(chooser.IsIdle());
  chooser.ChooseFile(u"x", false, &second);
  // No second message goes out: the refusal is given at once to the second caller, and the first
  // request keeps waiting with its id unchanged.
  EXPECT_EQ(host_.sent.size(), 1u);
  EXPECT_EQ(second.answers, std::vector<std::u16string>{u"(none)"});
  EXPECT_EQ(AnswerLast(HOST_BUTTON_OPEN, "d\xc3\xa9j\xc3\xa0.txt"), 0);
  EXPECT_EQ(first.answers, std::vector<std::u16string>{u"d\u00e9j\u00e0.txt"});
  EXPECT_TRUE(chooser.IsIdle());
  // Any other button chooses no file.
  chooser.ChooseFile(u"x", false, &second);
  // The text is ignored because this kind is accepted by the open button alone, although OK
  // accepts most other dialogs.
  EXPECT_EQ(AnswerLast(HOST_BUTTON_OK, "a.txt"), 0);
  EXPECT_EQ(second.answers, (std::vector<std::u16string>{u"(none)", u"(none)"}));
}

TEST_F(ListenersTest, TheSecurityPasswordComesBackOnlyWithOk) {
  DruvSecurityDialogListener dialog(instance_.get(), window_, &control_);
  const struct {
    int32_t button;
    const char* text;
    std::u16string got;
  } cases[] = {{1, "s\xc3\xa9" "cret", u"s\u00e9cret"}, {2, "secret", u"(none)"}, {1, nullptr, u"(none)"}};
  for (const auto& c : cases) {
    TextReply reply;
    dialog.AskSecurityPassword(&reply);
    EXPECT_EQ(host_.sent.back().words[1], 8);
    EXPECT_EQ(host_.sent.back().words[0], 0);
    EXPECT_EQ(AnswerLast(c.button, c.text), 0);
    EXPECT_EQ(reply.answers, std::vector<std::u16string>{c.got});
  }
}

// A question about a server's certificates, as the TLS client fills it: two
// certificates and one remark of the store; the answers are recorded.
class FakeCertItem : public CertDialogItem {
 public:
  FakeCertItem(CertDialog& dialog, int index, std::u16string tag) : CertDialogItem(dialog, index) {
    // Gives the six texts distinct endings, such as leaf-0 to leaf-5, so a field put into the
    // wrong slot of a record is noticed.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(texts_[i].Set((tag + u"-" + char16_t(u'0' + i)).c_str()).IsOk());
  }
  const UniString& Name() override { return texts_[0]; }
  const UniString& Subject() override { return texts_[1]; }
  const UniString& Issuer() override { return texts_[2]; }
  const UniString& ValidFrom() override { return texts_[3]; }
  const UniString& ValidTo() override { return texts_[4]; }
  const UniString& Information() override { return texts_[5]; }

 private:
  UniString texts_[6];
};

class FakeCertQuestion : public CertDialog {
 public:
  // The items receive a reference to a question that is still being built; they may store it but
  // not call it from their constructors.
  FakeCertQuestion() : CertDialog(KIND_UNKNOWN_ISSUER), first_(*this, 0, u"leaf"), second_(*this, 1, u"r\u00f6ot") {
    EXPECT_TRUE(remark_.Set(u"not trusted").IsOk());
  }
  int ItemCount() override { return 2; }
  // Null marks the end of the items for an index outside 0 and 1.
  CertDialogItem* FindItem(int index) override { return index == 0 ? &first_ : index == 1 ? &second_ : nullptr; }
  int WarningCount() const override { return 1; }
  const UniString* WarningLine(int n) const override { return n == 0 ? &remark_ : nullptr; }
  // Kept without allocating, so the answer can be checked under an allocation sweep.
  void Answer(bool flag, uint32_t choice) override {
    // Counts every call but keeps the first answer, so a repeated answer is seen in the count
    // without hiding what was decided first.
    if (answer_count++ == 0) first_answer = {flag, choice};
  }
  int answer_count = 0;
  std::pair<bool, uint32_t> first_answer;

 private:
  FakeCertItem first_;
  FakeCertItem second_;
  UniString remark_;
};

TEST_F(ListenersTest, ACertificateQuestionCarriesItsCertificatesAndRemarksUntilAnswered) {
  DruvSecurityDialogListener dialog(instance_.get(), window_, &control_);
  host_.text_words = (1u << 3) | (1u << 5);
  const struct {
    int32_t button;
    bool flag;
    uint32_t choice;
  } cases[] = {{HOST_BUTTON_OK, true, CertDialog::CHOICE_OK | CertDialog::CHOICE_ACCEPT},
               {HOST_BUTTON_INSTALL, true, CertDialog::CHOICE_OK | CertDialog::CHOICE_ITEM_ACTION},
               {HOST_BUTTON_CANCEL, false, CertDialog::CHOICE_DECLINE}};
  for (const auto& c : cases) {
    FakeCertQuestion question;
    ASSERT_TRUE(dialog.AskSecurityQuestion(question, question.Choices()));
    const Sent& sent = host_.sent.back();
    EXPECT_EQ(sent.code, HOST_CODE_DIALOG);
    EXPECT_EQ(sent.words[1], DIALOG_CERTIFICATE);
    EXPECT_EQ(sent.words[0], 0);
    EXPECT_EQ(sent.words[2], 0);
    EXPECT_EQ(sent.words[7], BUTTONS_OK_CANCEL);
    ASSERT_EQ(sent.words[12], 2);
    // The records and texts stay readable while the question waits.
    const intptr_t* records = reinterpret_cast<const intptr_t*>(sent.words[13]);
    const char* fields[] = {"-0", "-1", "-2", "-3", "-4", "-5"};
    for (int r = 0; r < 2; ++r) {
      const intptr_t* record = records + r * DruvSecurityDialogListener::RECORD_WORDS;
      EXPECT_EQ(record[0], r);
      for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record[1 + t])),
                  std::string(r == 0 ? "leaf" : "r\xc3\xb6ot") + fields[t]);
      }
      EXPECT_EQ(record[7], 0);
    }
    ASSERT_EQ(sent.words[14], 1);
    // Word 15 points to an array of C strings whose length is in word 14, so it has to be read
    // twice: once for the entry and once for its text.
    EXPECT_STREQ(reinterpret_cast<const char* const*>(sent.words[15])[0], "not trusted");
    // Sending the request decides nothing; the question stays open until the host answers.
    EXPECT_EQ(question.answer_count, 0);
    EXPECT_EQ(AnswerLast(c.button), 0);
    ASSERT_EQ(question.answer_count, 1);
    EXPECT_EQ(question.first_answer.first, c.flag);
    EXPECT_EQ(question.first_answer.second, c.choice);
    // A second answer with the same id is stale.
    EXPECT_NE(AnswerLast(HOST_BUTTON_OK), 0);
    EXPECT_EQ(question.answer_count, 1);
  }
}

TEST_F(ListenersTest, AWithdrawnCertificateQuestionIgnoresTheHostsLateAnswer) {
  DruvSecurityDialogListener dialog(instance_.get(), window_, &control_);
  Own<FakeCertQuestion> question = MakeOwn<FakeCertQuestion>();
  ASSERT_TRUE(dialog.AskSecurityQuestion(*question, question->Choices()));
  const size_t sent = host_.sent.size();
  // The owner must withdraw the question before destroying it, since the pending request refers to
  // it. Afterwards the id leads nowhere, and the late answer cannot touch the freed object.
  dialog.WithdrawSecurityQuestion(*question);
  EXPECT_EQ(instance_->PendingRequests().Count(), 0);
  question.reset();
  // The host still holds the id: the answer finds nothing.
  EXPECT_NE(AnswerLast(HOST_BUTTON_OK), 0);
  EXPECT_EQ(host_.sent.size(), sent);
}

TEST_F(ListenersTest, TheTlsClientFindsTheWindowsSecurityListenerOrTheInstancesOwn) {
  DruvTlsQuestions questions(instance_.get());
  questions.Install();
  EXPECT_EQ(CurrentTlsQuestionWindows(), &questions);
  MessageRouter stranger;
  // The router belongs to no window of this instance, so the lookup gives null and the caller has
  // to fall back on the default listener.
  EXPECT_EQ(questions.WindowListener(&stranger), nullptr);
  ASSERT_NE(questions.DefaultListener(), nullptr);
  // A question of no known window goes to the instance's listener, to no window.
  FakeCertQuestion question;
  question.window = &stranger;
  ASSERT_TRUE(TlsShowQuestion(question));
  EXPECT_EQ(host_.sent.back().window, nullptr);
  EXPECT_EQ(host_.sent.back().words[1], DIALOG_CERTIFICATE);
  // Withdrawn while the local question still exists, so no pending request is left that refers to
  // it.
  TlsWithdrawQuestion(question);
  EXPECT_EQ(instance_->PendingRequests().Count(), 0);
}

TEST_F(ListenersTest, ACertificateQuestionThatCannotBeBuiltIsRefusedWithoutAMessage) {
  DruvSecurityDialogListener dialog(instance_.get(), window_, &control_);
  FakeCertQuestion question;
  // Room for the records in advance, so that growing the vector does not take part in the sweep.
  host_.sent.reserve(1000);
  SweepAllocationFailures([&] {
    question.answer_count = 0;
    const size_t sent = host_.sent.size();
    if (!dialog.AskSecurityQuestion(question, question.Choices())) {
      // False means that the question was not taken over, so the host must not have heard of it.
      // True means it was either sent or already refused, and in both cases exactly one answer
      // must have arrived by the end of the body.
      EXPECT_EQ(host_.sent.size(), sent);
      return;
    }
    if (host_.sent.size() > sent) {
      EXPECT_EQ(AnswerLast(HOST_BUTTON_CANCEL), 0);
    }
    // Sent or refused at once: never left waiting without a message.
    EXPECT_EQ(question.answer_count, 1);
  });
}

class RecordingRequester : public NativeEditRequester {
 public:
  void OnEditText(const uni_char* text) override { texts.emplace_back(text ? text : u"(null)"); }
  // Records into both lists, while OnEditText fills only texts; a plain text therefore leaves no
  // entry in spans.
  void OnEditComposition(const uni_char* text, int32_t first, int32_t second) override {
    texts.emplace_back(text ? text : u"(null)");
    spans.push_back({first, second});
  }
  std::vector<std::u16string> texts;
  std::vector<std::pair<int32_t, int32_t>> spans;
};

TEST_F(ListenersTest, OneNativeEditAtATimeAndOnlyItsWindowAnswersIt) {
  NativeEditBridge bridge(instance_.get());
  RecordingRequester requester;
  int context = 0;
  DruvNativeEditRequest request;
  request.requester = &requester;
  request.context = &context;
  request.text = u"abc";
  request.x = 1;
  request.y = 2;
  request.width = 30;
  request.height = 40;
  request.control_kind = 3;
  request.multi_line = true;
  host_.text_words = 1u << 1;
  host_.answer = 1;
  EXPECT_FALSE(bridge.Begin(window_, request));  // the host refused: it closes at once
  EXPECT_FALSE(bridge.IsOpen());
  host_.answer = 0;
  ASSERT_TRUE(bridge.Begin(window_, request));
  // Points into the vector, so it may be read only until the next message is recorded; the call to
  // Move below can make the storage move.
  const Sent& begin = host_.sent.back();
  EXPECT_EQ(begin.code, 28);
  EXPECT_EQ(begin.words[0], reinterpret_cast<intptr_t>(&context));
  EXPECT_EQ(begin.texts[1], "abc");
  // The control kind sits in the low bits and the multi-line flag in bit 8: 3 | 256 gives 259.
  EXPECT_EQ(begin.words[6], 3 | 1 << 8);
  EXPECT_EQ(begin.words[7], -1);
  const size_t sent = host_.sent.size();
  // One edit is open already, so the second is turned down without troubling the host, and the
  // first stays open.
  EXPECT_FALSE(bridge.Begin(window_, request));
  EXPECT_EQ(host_.sent.size(), sent);
  int other = 0;
  // The answer must name the window the edit was opened for; another window's text is rejected and
  // never reaches the requester.
  EXPECT_FALSE(bridge.AnswerText(&other, u"x"));
  EXPECT_TRUE(bridge.AnswerComposition(window_, u"abcd", 1, 2));
  bridge.Move(5, 6, 7, 8);
  EXPECT_EQ(host_.sent.back().code, 29);
  EXPECT_EQ(host_.sent.back().words[5], 8);
  bridge.End(true);
  EXPECT_EQ(host_.sent.back().code, 30);
  EXPECT_EQ(host_.sent.back().words[7], 1);
  EXPECT_FALSE(bridge.AnswerText(window_, u"late"));
  // Neither the text from the other window nor the one sent after the end is in the list, so
  // rejected answers were not passed on.
  EXPECT_EQ(requester.texts, std::vector<std::u16string>{u"abcd"});
  EXPECT_EQ(requester.spans, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}}));
}

TEST_F(ListenersTest, TheInstanceNoticesGoOutWithoutWindow) {
  DruvUpdateListener update(instance_.get());
  update.UpdateCheckStarted();
  update.UpdateCheckFinished(STATUS_OK);
  update.UpdateCheckFinished(STATUS_ERROR);
  DruvHostForwarder forwarder(instance_.get());
  forwarder.AreaShown(false);  // no change: nothing
  forwarder.AreaShown(true);
  forwarder.AreaShown(true);
  forwarder.AreaRect(-3, 4, 5, 6);
  forwarder.AreaGone();
  forwarder.AreaShown(false);
  std::vector<int32_t> codes;
  for (const Sent& sent : host_.sent) {
    codes.push_back(sent.code);
    EXPECT_EQ(sent.window, nullptr);
  }
  // Only changes of the shown state are sent: hiding an area that is not shown and showing it
  // twice add nothing. The two 40s are the rectangle and the area going away.
  EXPECT_EQ(codes, (std::vector<int32_t>{59, 60, 60, 38, 40, 40, 39}));
  EXPECT_EQ(host_.sent[1].words[0], 1);
  EXPECT_EQ(host_.sent[2].words[0], 2);
  EXPECT_EQ(host_.sent[4].words[0], -3);
  // An area that is gone is sent as a rectangle with this marker in word 1. The value is positive
  // in a 64-bit word; a sign-extended one would compare unequal.
  EXPECT_EQ(host_.sent[5].words[1], intptr_t{0x80000000});
  EXPECT_EQ(host_.sent[5].words[0], 0);
  // The memory reports hand the host's answer back to the core.
  DruvNoticeListener notices(instance_.get());
  host_.sent.clear();
  host_.answer = 3;
  // The answer 3 comes back as the status for both reports, so the host and not the listener
  // decides what the core is told.
  EXPECT_EQ(notices.ReportLowMemoryStatus(STATUS_NO_MEMORY), Status(3));
  EXPECT_EQ(notices.ReportLowMemoryStatus(STATUS_LOW_MEMORY), Status(3));
  ASSERT_EQ(host_.sent.size(), 2u);
  EXPECT_EQ(host_.sent[0].code, 36);
  EXPECT_EQ(host_.sent[1].code, 37);
  EXPECT_FALSE(host_.sent[1].has_message);
}

TEST_F(ListenersTest, NoticeWordsAsTheHostReadsThem) {
  DruvUiListener ui(instance_.get(), window_, &control_);
  host_.text_words = 1u;
  ui.OnMailLink(u"mailto:a@b.example?cc=%26x%3Dy%0A");
  EXPECT_EQ(host_.sent.back().texts[0], "mailto:a@b.example?cc=%26x%3Dy%0A");  // not decoded
  // Word 0 carries numbers from here on, and the recorder would otherwise read a level such as 4
  // as an address.
  host_.text_words = 0;
  const struct {
    int32_t level;
    intptr_t sent;
  } levels[] = {{0, 0}, {4, 4}, {5, 5}, {-2, 5}};
  for (const auto& c : levels) {
    ui.OnSecurityStateChanged(c.level, 1);
    EXPECT_EQ(host_.sent.back().words[0], c.sent) << c.level;
  }
  const struct {
    int64_t length;
    intptr_t sent;
  } lengths[] = {{0, 0},
                 {5, 5},
                 {int64_t{1} << 31, 0x7FFFFFFF},
                 {(int64_t{1} << 32) + 3, 0x7FFFFFFF},
                 {-1, -1},
                 {-(int64_t{1} << 32) + 7, 7}};
  for (const auto& c : lengths) {
    ui.OnDownloadDecision(u"http://h/f", u"f", "text/plain", c.length, c.length > 0);
    EXPECT_EQ(host_.sent.back().words[3], c.sent) << c.length;
    // The flag is sent as 1 or 2, which leaves 0 free to mean that nothing was said.
    EXPECT_EQ(host_.sent.back().words[4], c.length > 0 ? 1 : 2);
  }
  ui.OnDocumentSize(300, 400);
  EXPECT_EQ(host_.sent.back().words[2], 300);
  EXPECT_EQ(host_.sent.back().words[0], 0);
  ui.OnViewRepainted();
  EXPECT_EQ(host_.sent.back().window, nullptr);
}

TEST_F(ListenersTest, AScriptPromptThatCannotCopyItsTextsStillAsksWithOom) {
  DruvUiListener ui(instance_.get(), window_, &control_);
  host_.text_words = (1u << 3) | (1u << 4);
  int with_oom = 0;
  // The recording itself allocates nothing while the failure is armed.
  host_.sent.reserve(4);
  TextReply reply;
  reply.answers.reserve(2);
  SweepAllocationFailures([&] {
    host_.sent.clear();
    reply.answers.clear();
    ui.ScriptPrompt(u"How many?", u"three", u"", &reply);
    if (!host_.sent.empty()) {
      const Sent& request = host_.sent.back();
      EXPECT_EQ(request.words[1], 2);
      EXPECT_EQ(request.words[7], 19);
      // A text that could not be copied is replaced by "OOM" and the dialog is still sent, so
      // either text may be the real one or the replacement, independently of the other.
      EXPECT_TRUE(request.texts[3] == "How many?" || request.texts[3] == "OOM") << request.texts[3];
      EXPECT_TRUE(request.texts[4] == "three" || request.texts[4] == "OOM") << request.texts[4];
      with_oom += request.texts[3] == "OOM" || request.texts[4] == "OOM";
      // The result is dropped on purpose, as the count of answers below is the real check.
      static_cast<void>(AnswerLast(HOST_BUTTON_OK, "4"));
    }
    // Asked or not, the script hears exactly one answer.
    ASSERT_EQ(reply.answers.size(), 1u);
  });
  // Proves that the sweep did reach the replacement text; without it the test would pass even if
  // the prompt were never sent after a failure.
  EXPECT_GT(with_oom, 0);
  reply.answers.clear();
  ui.ScriptPrompt(u"How many?", u"three", u"", &reply);
  EXPECT_EQ(AnswerLast(HOST_BUTTON_OK, "4"), 0);
  ui.ScriptPrompt(u"How many?", u"three", u"", &reply);
  // The text typed is discarded on cancel, so the script hears null and not "4".
  EXPECT_EQ(AnswerLast(HOST_BUTTON_CANCEL, "4"), 0);
  EXPECT_EQ(reply.answers, (std::vector<std::u16string>{u"4", u"(none)"}));
}

}  // namespace
