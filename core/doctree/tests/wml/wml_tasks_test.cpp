// A deck's handlers and tasks: what each element and event resolves to,
// how a task runs in its window, a card's handler overriding a template's,
// a noop hiding the do it overrides, states copied with their handlers,
// removed elements forgotten, and setvar children becoming the next card's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_listener.h"
#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/wml/wml_context.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"

namespace {

std::string Ascii(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

// An empty handle answers "" before a name is asked for, which is how the tables below write "no
// URL". The name keeps its fragment, as the expected "deck.wml#c1" strings need.
std::string NameOf(const UrlHandle& url) {
  if (url.IsEmpty()) return "";
  UniString name;
  EXPECT_EQ(url.BuildUniName(URL_STR_NAME, true, &name), STATUS_OK);
  return Ascii(name.CStr());
}

// A failure is recorded but does not stop the test: the caller gets the handle as GetUrl left it.
UrlHandle MakeUrl(std::u16string_view text) {
  UrlHandle url;
  EXPECT_EQ(UrlModule::Current()->Facade()->GetUrl(&url, text), STATUS_OK);
  return url;
}

// The window as a deck sees it: its URLs, its history and its loads. A go
// stands for its own href here; building its form submission is the
// forms' part.
class TaskOwner : public WmlOwner, public MessageListener {
 public:
  // The direct calls go into log, while messages that travel through the queue are collected apart
  // in posted. A test can so tell what a task did at once from what it left for the queue.
  void AccessRefused() override { log += "refused "; }
  void BeginNewContext() override { log += "new-context "; }
  MessageRouter* Router() override { return &router; }
  // Whatever context asks is the current one, so several contexts can use one owner in turn, as
  // the rows of the entry test do.
  bool IsCurrentContext(WmlContext*) override { return true; }
  PageDocumentView* CurrentView() override { return nullptr; }
  MarkupDocState* CurrentDocumentState() override { return document_state; }
  // Null says that the window shows no document; a test gets this answer by setting current to an
  // empty handle. Otherwise the pointer leads to the member itself, so a later assignment to
  // current shows through it.
  const UrlHandle* CurrentUrl() override { return current.IsEmpty() ? nullptr : &current; }
  Status ResolveAgainstCurrent(std::u16string_view text, UrlHandle* out) override {
    return UrlModule::Current()->Facade()->GetUrlRelative(out, current, text, false);
  }
  // The href is looked up under the WML namespace index. A go without one resolves the empty text
  // and so does not hand a null pointer to the string view.
  Status BuildGoUrl(MarkupNode* go, UrlHandle* out) override {
    const auto* href = reinterpret_cast<const uni_char*>(
        go->GetAttribute(WML_ATTRIBUTE_HREF, ATTR_STRING, 0, XML_NS_INDEX_WML, false));
    return ResolveAgainstCurrent(href ? href : u"", out);
  }
  UrlHandle PreviousUrl() override { return previous; }
  // The call is logged before it is answered, so a load that load_answer makes fail is still in
  // the log. The space that ends each entry is part of the strings the tables expect.
  Status SetNextLoad(const UrlHandle& url, bool user_initiated) override {
    log += "load " + NameOf(url) + (user_initiated ? " user " : " ");
    return load_answer;
  }
  // The posted messages as "id:url" in order, the queue emptied. A
  // message names its URL by its record, which the test's known URLs
  // keep alive.
  std::string Posted() {
    // Clearing first makes the result cover just the messages since the last call. The loop runs
    // until nothing is left to dispatch, so what a handler posts meanwhile is taken too: in the
    // entry test a timer runs out here, its task runs, and that task's message is in the same
    // string.
    posted.clear();
    while (queue.DispatchNext(1e12)) {
    }
    return posted;
  }
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    std::string name = "?";
    for (const UrlHandle& url : known)
      if (reinterpret_cast<MessageParam>(url.Record()) == first) name = NameOf(url);
    posted += std::to_string(id) + ":" + name + (second ? ":user " : " ");
  }
  // This has to run before the tasks do, or their messages reach no listener and Posted() stays
  // empty. The tables write the ids as numbers, so renumbering a message means changing the
  // expected strings as well.
  void Listen() {
    for (MessageId id : {MSG_NAV_OPEN_PENDING, MSG_WINDOW_BACK, MSG_WML_REFRESH})
      ASSERT_EQ(router.Subscribe(this, id, 0), STATUS_OK);
  }
  // A test fills this before it runs a task; a URL left out shows up as "?" in the posted string.
  std::vector<UrlHandle> known;
  std::string posted;
  UrlHandle current;
  UrlHandle previous;
  std::string log;
  Status load_answer = STATUS_OK;
  MarkupDocState* document_state = nullptr;
  // The router is given the queue's address, so the queue is declared first: it is built before
  // the router and destroyed after it.
  MessageQueue queue;
  MessageRouter router{&queue};
};

class WmlTasksTest : public doctree_test::DoctreeUrlFixture {
 protected:
  // Walks the tree in document order and returns the first element with the ID; other nodes are
  // skipped before their ID is read. A miss records a failure and returns null, and the test goes
  // on with that null.
  MarkupNode* ById(const char16_t* id) {
    for (TreeNode* walk = deck_->document.Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      const uni_char* value = node->IsElement() ? node->GetIdValue() : nullptr;
      if (value && std::u16string_view(value) == id) return node;
    }
    ADD_FAILURE() << "no element " << Ascii(reinterpret_cast<const uni_char*>(id));
    return nullptr;
  }
  // Loading replaces the page, so nodes that ById returned for an earlier deck must not be used
  // afterwards. The assertion leaves this function alone, not the test that called it.
  void LoadDeck(const std::u16string& text) {
    deck_ = std::make_unique<document_test::KindPage>(CONTENT_WML, &maker_);
    deck_->Load(text, {});
    ASSERT_NE(deck_->document.Root(), nullptr);
  }
  // The deck goes before the base class takes down what it set up. Left to the member's destructor
  // it would be destroyed after TearDown, when the fixture's set-up is gone.
  void TearDown() override {
    deck_.reset();
    DoctreeUrlFixture::TearDown();
  }
  // The page is given this object's address, so it is declared before deck_ and outlives it.
  XmlReaderParserMaker maker_;
  std::unique_ptr<document_test::KindPage> deck_;
};

// Four of the tests share this deck. The first go has a postfield between its two setvars, so
// collecting must pick children by element and not by position; both halves of one setvar hold a
// reference to v, to show that names are substituted as well as values. The card's onenterforward
// names the card itself.
const char16_t DECK[] =
    u"<wml>"
    u"<template><do id='tdo' type='accept' name='ok'><go id='tgo' href='t.wml'/></do></template>"
    u"<card id='c1' ontimer='timer.wml?v=$(v)' onenterforward='deck.wml#c1'>"
    u"<do id='go' type='options'><go href='next.wml' sendreferer='true' cache-control='no-cache'>"
    u"<setvar name='n$(v)' value='[$v]'/><postfield name='f' value='1'/><setvar name='m' "
    u"value='2'/></go></do>"
    u"<do id='prev' type='prev'><prev/></do>"
    u"<do id='refresh' type='x'><refresh/></do>"
    u"<do id='noop' type='y'><noop/></do>"
    u"<anchor id='anchor'>see <go href='a.wml'/></anchor>"
    u"<p id='p'>text <a id='link' href='l.wml?v=$(v)'>l</a></p>"
    u"</card></wml>";

// Resolving has no effect on the window: the context hands back the URL and flags of the task, and
// the table compares both for each kind of element and event.
TEST_F(WmlTasksTest, EachElementAndEventResolvesToItsTask) {
  LoadDeck(DECK);
  TaskOwner owner;
  owner.current = MakeUrl(u"http://example.com/deck.wml#c1");
  owner.previous = MakeUrl(u"http://example.com/first.wml");
  WmlContext context(&owner);
  // The space in the value is there to show escaping: "timer.wml?v=$(v)" has to become
  // "timer.wml?v=a%20b".
  ASSERT_NE(context.SetVariable(u"v", u"a b"), nullptr);
  // An empty url means that there is nothing to load. The flags are compared whole, so a bit too
  // many fails as well: the go with sendreferer='true' carries the referrer bit, the anchor's go
  // does not.
  struct Row {
    const char16_t* id;
    int32_t event;
    const char* url;
    uint32_t flags;
  } rows[] = {
      {u"go", WML_EVENT_NONE, "http://example.com/next.wml",
       WML_STATE_BY_GO | WML_STATE_SEND_REFERRER},
      {u"prev", WML_EVENT_NONE, "http://example.com/first.wml", WML_STATE_BY_PREV},
      {u"refresh", WML_EVENT_NONE, "http://example.com/deck.wml#c1", WML_STATE_BY_REFRESH},
      {u"noop", WML_EVENT_NONE, "", WML_STATE_BY_NOOP},
      // The anchor's text before its go is passed over.
      {u"anchor", WML_EVENT_NONE, "http://example.com/a.wml", WML_STATE_BY_GO},
      // The card's event attributes, the text's reference escaped.
      {u"c1", WML_EVENT_ONTIMER, "http://example.com/timer.wml?v=a%20b", 0},
      // Entering the card does not enter it again.
      {u"c1", WML_EVENT_ONENTERFORWARD, "", WML_STATE_BY_NOOP},
      {u"c1", WML_EVENT_ONENTERBACKWARD, "", 0},
      {u"c1", WML_EVENT_NONE, "", 0},
      // The deck's p is HTML's, which carries no task; its a is a link.
      {u"p", WML_EVENT_NONE, "", 0},
      {u"link", WML_EVENT_NONE, "http://example.com/l.wml?v=a%20b", 0},
  };
  for (const Row& row : rows) {
    UrlHandle url;
    // No row expects 99, so a resolve that forgets to write the flags fails even where 0 is the
    // right answer.
    uint32_t flags = 99;
    ASSERT_EQ(context.ResolveTask(ById(row.id), row.event, &url, &flags), STATUS_OK);
    EXPECT_EQ(NameOf(url), row.url) << Ascii(reinterpret_cast<const uni_char*>(row.id));
    EXPECT_EQ(flags, row.flags) << Ascii(reinterpret_cast<const uni_char*>(row.id));
  }
  // The mark that a task was resolved is kept in the context's state and is not among the flags
  // handed out, which the rows above compared whole.
  EXPECT_NE(context.CurrentState()->Flags() & WML_STATE_TASK_RESOLVED, 0u);
  {
    UrlHandle url;
    uint32_t flags = 0;
    ASSERT_EQ(context.ResolveTask(ById(u"go"), WML_EVENT_NONE, &url, &flags), STATUS_OK);
    // The go's cache-control attribute travels with the URL handle, where the load can read it
    // later, and not in the flags.
    ByteString cache;
    url.GetStringAttribute(URL_STR_META_CACHE_CONTROL, &cache);
    EXPECT_STREQ(cache.CStr(), "no-cache");
  }
  // A refresh keeps the whole fragment name; without a history entry a
  // prev goes nowhere; without a document nothing resolves.
  owner.current = MakeUrl(u"http://example.com/deck.wml#a-long_name.2");
  // The context is the same one as before: it asks the owner at each resolve, so changing the
  // owner's fields between two calls is enough.
  owner.previous = UrlHandle();
  for (const auto& [id, expected] : std::vector<std::pair<const char16_t*, const char*>>{
           {u"refresh", "http://example.com/deck.wml#a-long_name.2"}, {u"prev", ""}}) {
    UrlHandle url;
    uint32_t flags = 0;
    ASSERT_EQ(context.ResolveTask(ById(id), WML_EVENT_NONE, &url, &flags), STATUS_OK);
    EXPECT_EQ(NameOf(url), expected);
  }
  // CurrentUrl() answers null from here on. Resolving then still returns STATUS_OK, and the empty
  // URL is what tells the caller that there is no target.
  owner.current = UrlHandle();
  for (const char16_t* id : {u"go", u"refresh", u"anchor"}) {
    UrlHandle url;
    uint32_t flags = 0;
    ASSERT_EQ(context.ResolveTask(ById(id), WML_EVENT_NONE, &url, &flags), STATUS_OK);
    EXPECT_TRUE(url.IsEmpty());
  }
}

// Follows a task from RunTask to its two effects: the call to SetNextLoad, seen in log, and the
// message in the queue, seen through Posted().
TEST_F(WmlTasksTest, ATaskRunsInItsWindowWithItsSetvarsPending) {
  LoadDeck(DECK);
  TaskOwner owner;
  owner.current = MakeUrl(u"http://example.com/deck.wml#c1");
  owner.previous = MakeUrl(u"http://example.com/first.wml");
  owner.Listen();
  for (const char16_t* url : {u"http://example.com/next.wml", u"http://example.com/deck.wml#c1"})
    owner.known.push_back(MakeUrl(url));
  // The three URLs that the rows expect in messages are now known, so HandleMessage can turn their
  // records back into names.
  owner.known.push_back(owner.previous);
  WmlContext context(&owner);
  ASSERT_NE(context.SetVariable(u"v", u"x"), nullptr);
  // A go both sets the next load and posts a message; prev and refresh just post, so their log is
  // empty. The pick event makes the load count as the user's, which shows in the log and in the
  // message's second parameter. The noop alone reports that it was not handled.
  struct Row {
    const char16_t* id;
    int32_t event;
    bool not_handled;
    const char* log;
    const char* posted;
  } rows[] = {
      {u"go", WML_EVENT_NONE, false, "load http://example.com/next.wml ",
       "133:http://example.com/next.wml "},
      {u"go", WML_EVENT_ONPICK, false, "load http://example.com/next.wml user ",
       "133:http://example.com/next.wml:user "},
      {u"prev", WML_EVENT_NONE, false, "", "48:http://example.com/first.wml "},
      {u"refresh", WML_EVENT_NONE, false, "", "143:http://example.com/deck.wml#c1 "},
      {u"noop", WML_EVENT_NONE, true, "", ""},
  };
  for (const Row& row : rows) {
    // The go's element is registered twice in this context, once for each of its rows, and either
    // call has to give a handler that runs.
    WmlEventHandler* handler = context.RegisterHandler(ById(row.id));
    ASSERT_NE(handler, nullptr);
    bool not_handled = false;
    // The log would otherwise grow from row to row; Posted() clears its own string.
    owner.log.clear();
    ASSERT_EQ(context.RunTask(handler, row.event, &not_handled), STATUS_OK);
    EXPECT_EQ(not_handled, row.not_handled) << Ascii(reinterpret_cast<const uni_char*>(row.id));
    EXPECT_EQ(owner.log, row.log) << Ascii(reinterpret_cast<const uni_char*>(row.id));
    EXPECT_EQ(owner.Posted(), row.posted) << Ascii(reinterpret_cast<const uni_char*>(row.id));
  }
  // A noop leaves no mark; each task's setvars replace the last one's: the
  // go's, substituted, wait for the next card, its postfield not among them.
  EXPECT_EQ(context.CurrentState()->Flags() & WML_STATE_BY_NOOP, 0u);
  bool ran = false;
  // The go already ran twice in the loop. A list that was added to and not replaced would now hold
  // more than the two setvars of this run.
  ASSERT_EQ(context.RunTask(context.RegisterHandler(ById(u"go")), WML_EVENT_NONE, &ran), STATUS_OK);
  // Empties the queue, so that the go's message cannot turn up in the check for no messages
  // further down.
  owner.Posted();
  ListHead* pending = context.CurrentState()->PendingVariables();
  ASSERT_EQ(pending->Count(), 2);
  // With v set to "x", the name 'n$(v)' becomes "nx" and the value '[$v]' becomes "[x]".
  EXPECT_EQ(Ascii(WmlState::Find(pending, u"nx")->Value()), "[x]");
  EXPECT_EQ(Ascii(WmlState::Find(pending, u"m")->Value()), "2");
  // Starting a card turns the pending variables into variables of the context, which is why
  // GetVariable finds "nx" from here on.
  ASSERT_EQ(context.BeginCard(false), STATUS_OK);
  EXPECT_EQ(Ascii(context.GetVariable(u"nx")), "[x]");
  // Without history a prev is not done.
  owner.previous = UrlHandle();
  bool not_handled = false;
  // Having nowhere to go back to is no error: the status is STATUS_OK, and not_handled carries the
  // answer.
  ASSERT_EQ(context.RunTask(context.RegisterHandler(ById(u"prev")), WML_EVENT_NONE, &not_handled),
            STATUS_OK);
  EXPECT_TRUE(not_handled);
  EXPECT_EQ(owner.Posted(), "");
  // A refused load is the window's failure to report.
  owner.load_answer = STATUS_NO_MEMORY;
  // SetNextLoad's answer comes back unchanged as the result of RunTask.
  EXPECT_EQ(context.RunTask(context.RegisterHandler(ById(u"go")), WML_EVENT_NONE, &not_handled),
            STATUS_NO_MEMORY);
}

// The card has a task for each way in and one for its timer, so the URL that is loaded tells which
// of the three ran.
TEST_F(WmlTasksTest, EnteringACardRunsItsEntryTaskOrStartsItsTimer) {
  LoadDeck(
      u"<wml><card id='c' onenterforward='fwd.wml' onenterbackward='back.wml' ontimer='late.wml'>"
      u"<timer value='5'/><p>x</p></card></wml>");
  TaskOwner owner;
  owner.current = MakeUrl(u"http://example.com/deck.wml#c");
  owner.Listen();
  for (const char16_t* url : {u"http://example.com/fwd.wml", u"http://example.com/back.wml",
                              u"http://example.com/late.wml"})
    owner.known.push_back(MakeUrl(url));
  // came_by is the mark that the last task left on the state; 0 stands for a card entered
  // forwards.
  struct Row {
    uint32_t came_by;
    bool with_entry_tasks;
    const char* log;
    const char* posted;
  } rows[] = {
      {0, true, "load http://example.com/fwd.wml ", "133:http://example.com/fwd.wml "},
      {WML_STATE_BY_PREV, true, "load http://example.com/back.wml ",
       "133:http://example.com/back.wml "},
      // Neither entry task after a refresh: the timer starts, and runs its
      // task when it runs out.
      {WML_STATE_BY_REFRESH, true, "load http://example.com/late.wml ",
       "133:http://example.com/late.wml "},
      {0, false, "load http://example.com/late.wml ", "133:http://example.com/late.wml "},
  };
  for (const Row& row : rows) {
    WmlContext context(&owner);
    // The mark is set before BeginCard, as a task run on the previous card would have left it;
    // EnterCard then chooses by it between the two entry tasks and the timer.
    context.CurrentState()->SetFlags(row.came_by, true);
    ASSERT_EQ(context.BeginCard(false), STATUS_OK);
    MarkupNode* card = ById(u"c");
    // The one card element serves as handler for three events. Which of its attributes gives the
    // URL is decided by the event when the task runs.
    if (row.with_entry_tasks) {
      context.SetEventTask(WML_EVENT_ONENTERFORWARD, context.RegisterHandler(card));
      context.SetEventTask(WML_EVENT_ONENTERBACKWARD, context.RegisterHandler(card));
    }
    context.SetEventTask(WML_EVENT_ONTIMER, context.RegisterHandler(card));
    ASSERT_EQ(context.SetTimer(nullptr, u"5"), 0);
    owner.log.clear();
    context.EnterCard();
    // This must be read before Posted(): emptying the queue lets the timer run out, and its task
    // writes to the log too.
    const bool navigated = !owner.log.empty();
    EXPECT_EQ(navigated, row.with_entry_tasks && row.came_by != WML_STATE_BY_REFRESH) << row.log;
    // A card that navigated on entry starts no timer.
    EXPECT_EQ((context.CurrentState()->Flags() & WML_STATE_TIMER_RUNS) != 0, !navigated) << row.log;
    EXPECT_EQ(owner.Posted(), row.posted) << row.log;
    // After Posted() the log also holds the load of a timer that ran out, so the last two rows can
    // expect late.wml here although EnterCard itself logged nothing.
    EXPECT_EQ(owner.log, row.log);
  }
}

// Registers the template's do elements first and the card's after them, the order in which a
// card's handler can take an earlier one's place.
TEST_F(WmlTasksTest, ACardsHandlerOverridesTheTemplatesAndANoopHidesIt) {
  LoadDeck(
      u"<wml><template>"
      u"<do id='t_ok' type='accept' name='ok'><go id='t_go' href='t.wml'/></do>"
      u"<do id='t_help' type='help'><go href='h.wml'/></do>"
      u"<do id='t_unknown' type='x' name='unknown'><go href='u.wml'/></do>"
      u"</template><card id='c'>"
      u"<do id='c_ok' type='accept' name='ok'><go id='c_go' href='c.wml'/></do>"
      u"<do id='c_help' type='help'><noop id='c_noop'/></do>"
      u"<do id='c_unknown' type='x' name='UNKNOWN'><go href='v.wml'/></do>"
      u"</card></wml>");
  TaskOwner owner;
  WmlContext context(&owner);
  // Registering makes the handler, and binding its element lets FindHandlerOfElement lead back to
  // it. The checks are EXPECTs because an ASSERT cannot be used in a function that returns a
  // value.
  auto handler_of = [&](const char16_t* id) -> WmlEventHandler* {
    WmlEventHandler* handler = context.RegisterHandler(ById(id));
    EXPECT_NE(handler, nullptr);
    EXPECT_EQ(context.BindTask(handler, ById(id)), STATUS_OK);
    return handler;
  };
  WmlEventHandler* ok = handler_of(u"t_ok");
  // The go inside the do is bound as well, so that the override has two bindings and, with the
  // timer slot set below, an event slot to move.
  ASSERT_EQ(context.BindTask(ok, ById(u"t_go")), STATUS_OK);
  WmlEventHandler* help = handler_of(u"t_help");
  handler_of(u"t_unknown");
  context.SetEventTask(WML_EVENT_ONTIMER, ok);
  ASSERT_EQ(context.CurrentState()->Handlers()->Count(), 3);

  // The card's "ok" takes the template's place and its bindings.
  WmlEventHandler* card_ok = handler_of(u"c_ok");
  EXPECT_EQ(context.CurrentState()->Handlers()->Count(), 3);
  EXPECT_EQ(context.FindHandlerOfElement(ById(u"t_go")), card_ok);
  EXPECT_EQ(context.FindHandlerOfElement(ById(u"t_ok")), card_ok);
  EXPECT_EQ(context.EventTask(WML_EVENT_ONTIMER), card_ok);
  EXPECT_EQ(card_ok->Element(), ById(u"c_ok"));
  // A do without a name is known by its type; "unknown" names nothing.
  WmlEventHandler* card_help = handler_of(u"c_help");
  EXPECT_EQ(context.FindHandlerOfElement(ById(u"t_help")), card_help);
  (void)help;
  // The count goes from 3 to 4: these two do elements share the type 'x' and the name "unknown"
  // but for its case, and still neither overrides the other.
  handler_of(u"c_unknown");
  EXPECT_EQ(context.CurrentState()->Handlers()->Count(), 4);

  // The card's noop under "help" hides the template's help do, and no other.
  ASSERT_EQ(context.BindTask(card_help, ById(u"c_noop")), STATUS_OK);
  auto hidden = [&](const char16_t* id) {
    return ById(id)->HasAttribute(ATTR_PRIVATE_WML_HIDDEN_DO, ATTR_GROUP_MARKUP, true);
  };
  EXPECT_TRUE(hidden(u"t_help"));
  EXPECT_TRUE(hidden(u"c_help"));
  EXPECT_FALSE(hidden(u"t_ok"));
  EXPECT_FALSE(hidden(u"c_ok"));
  EXPECT_FALSE(hidden(u"c_unknown"));
}

// The deck's nodes stay in the tree throughout. The context is merely told that an element was
// removed, so ById can still name it in the checks that follow.
TEST_F(WmlTasksTest, SnapshotsKeepHandlersAndRemovedElementsAreForgotten) {
  LoadDeck(DECK);
  TaskOwner owner;
  WmlContext context(&owner);
  WmlEventHandler* go = context.RegisterHandler(ById(u"go"));
  WmlEventHandler* noop = context.RegisterHandler(ById(u"noop"));
  ASSERT_TRUE(go && noop);
  ASSERT_EQ(context.BindTask(go, ById(u"go")), STATUS_OK);
  ASSERT_EQ(context.BindTask(noop, ById(u"noop")), STATUS_OK);
  context.SetEventTask(WML_EVENT_ONENTERBACKWARD, noop);
  context.SetCardElement(ById(u"c1"));
  // Saved with two handlers, a used slot and a card element, so that each removal below has
  // something to take out of the snapshot too.
  ASSERT_EQ(context.SaveSnapshot(), STATUS_OK);

  // The task's element leaves: every state forgets it, slots too.
  context.OnElementRemoved(ById(u"noop"));
  EXPECT_EQ(context.CurrentState()->Handlers()->Count(), 1);
  EXPECT_EQ(context.FindHandlerOfElement(ById(u"noop")), nullptr);
  EXPECT_EQ(context.EventTask(WML_EVENT_ONENTERBACKWARD), nullptr);
  context.OnElementRemoved(ById(u"c1"));
  EXPECT_EQ(context.CardElement(), nullptr);
  // The snapshot had its own copies, and loses them as well.
  context.AbandonCard();
  // The snapshot is the current state again. It was saved with two handlers, and one is left
  // because the noop's removal reached it while it was set aside.
  EXPECT_EQ(context.CurrentState()->Handlers()->Count(), 1);
  WmlEventHandler* kept = context.FindHandlerOfElement(ById(u"go"));
  ASSERT_NE(kept, nullptr);
  // A different address for the same element shows that the snapshot had made its own handler; go
  // is just compared here, not used.
  EXPECT_NE(kept, go);
  EXPECT_EQ(kept->Element(), ById(u"go"));
  EXPECT_EQ(context.EventTask(WML_EVENT_ONENTERBACKWARD), nullptr);

  // Copies keep the slots on their own handlers.
  context.SetEventTask(WML_EVENT_ONENTERFORWARD, kept);
  ASSERT_EQ(context.SaveSnapshot(), STATUS_OK);
  // No handler was registered for the p, so its removal must leave the slot and the handlers
  // alone.
  context.OnElementRemoved(ById(u"p"));
  context.AbandonCard();
  ASSERT_NE(context.EventTask(WML_EVENT_ONENTERFORWARD), nullptr);
  // The slot has to point to the handler of its own state: a slot copied as it stood would still
  // hold kept, which belongs to the state that was abandoned.
  EXPECT_NE(context.EventTask(WML_EVENT_ONENTERFORWARD), kept);
  EXPECT_EQ(context.EventTask(WML_EVENT_ONENTERFORWARD)->Element(), ById(u"go"));
}

// The body is run with allocations failing and must come through each time with STATUS_OK or
// STATUS_NO_MEMORY. It makes a new context each time, since a run may stop at any of its steps.
TEST_F(WmlTasksTest, HandlersSetvarsAndSnapshotsUnderAllocationFailures) {
  LoadDeck(DECK);
  TaskOwner owner;
  owner.current = MakeUrl(u"http://example.com/deck.wml#c1");
  const uint64_t failures = SweepAllocationFailures([&] {
    WmlContext context(&owner);
    if (!context.SetVariable(u"v", u"x")) return;
    WmlEventHandler* go = context.RegisterHandler(ById(u"go"));
    if (!go) return;
    const Status bound = context.BindTask(go, ById(u"noop"));
    EXPECT_TRUE(bound == STATUS_OK || bound == STATUS_NO_MEMORY);
    // No white space stands between the do and its go in the deck, so the first child is the task
    // itself.
    MarkupNode* task = ById(u"go")->FirstChildNode();
    if (context.CollectSetVars(task) != STATUS_OK) return;
    // A failed collection leaves the pending list as it was.
    const Status again = context.CollectSetVars(task);
    EXPECT_TRUE(again == STATUS_OK || again == STATUS_NO_MEMORY);
    // Two in either case: a second collection that succeeds replaces two setvars by the same two,
    // and one that fails keeps those of the first.
    EXPECT_EQ(context.CurrentState()->PendingVariables()->Count(), 2);
    const Status saved = context.SaveSnapshot();
    EXPECT_TRUE(saved == STATUS_OK || saved == STATUS_NO_MEMORY);
  });
  // A count of 0 would mean that no allocation failed, and the checks above would have shown
  // nothing.
  EXPECT_GT(failures, 0u);
}

}  // namespace
