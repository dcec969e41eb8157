// A page acted on: events reaching scripts and default actions, URLs
// opened in place, directly, behind the page's scripts or in a new window,
// javascript: URLs, link targets resolved to frames, confirmations
// answered at once, later or after the page has gone, and the arithmetic
// of scrolling a rectangle into view.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/scripts/script_load_queue.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/doomed_frame_list.h"
#include "core/pages/events/element_url_item.h"
#include "core/pages/events/open_confirmation.h"
#include "core/pages/tests/page_display_doubles.h"
#include "core/pages/tests/page_events_doubles.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/port/pixel_rect.h"
#include "core/url/resource/content_codes.h"
#include "core/xml/xml_ns_registry.h"
#include "core/prefs/pref_group.h"
#include "core/url/resource/url_attributes.h"

namespace {

MarkupNode* FindElement(PageDocument* page, int32_t type) {
  for (TreeNode* node = page->GetRootElement(); node; node = node->Next())
    if (static_cast<MarkupNode*>(node)->Type() == type) return static_cast<MarkupNode*>(node);
  return nullptr;
}

// Handlers on chosen elements for chosen events.
class HandlerScripts : public ScriptsDouble {
 public:
  using ScriptsDouble::ScriptsDouble;
  bool HasHandler(MarkupNode* node, int32_t type) override {
    return handlers.count({node, type}) != 0;
  }
  std::set<std::pair<MarkupNode*, int32_t>> handlers;
};

class PageEventsTest : public PageServicesFixture {
 protected:
  void Attach(ShownPage* shown) { shown->page->SetEventServices(&services_); }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> taken;
    taken.swap(log_);
    return taken;
  }
  EventServicesDouble services_{&log_};
};

using Log = std::vector<std::string>;

TEST_F(PageEventsTest, LinkTargetsResolveToFramesOrStayNamed) {
  struct Case {
    const char* name;
    const char16_t* target;
    int32_t page_frame;
    int32_t ignore_target;
    bool may_target;
    int32_t frame_id;
    bool name_kept;
  };
  const Case cases[] = {
      {"no name is the page's own frame", u"", 3, 0, true, 3, false},
      {"_self in any case", u"_SeLf", 3, 0, true, 3, false},
      {"_parent of a frame", u"_parent", 3, 0, true, 1, false},
      {"_parent of a top page", u"_parent", TOP_FRAME_ID, 0, true, TOP_FRAME_ID, false},
      {"_top", u"_TOP", 3, 0, true, TOP_FRAME_ID, false},
      {"_blank opens a new window", u"_blank", TOP_FRAME_ID, 0, true, NEW_WINDOW_FRAME_ID, false},
      {"_blank with Ignore Target stays", u"_blank", TOP_FRAME_ID, 1, true, TOP_FRAME_ID, false},
      {"a frame of the page itself", u"inner", 3, 0, true, 7, false},
      {"a sibling frame of the top page", u"menu", 3, 0, true, 5, false},
      {"a sibling frame the requester may not reach", u"menu", 3, 0, false, TOP_FRAME_ID, true},
      {"the top page's frames are not searched from the top", u"menu", TOP_FRAME_ID, 0, true,
       TOP_FRAME_ID, true},
      {"a name no frame has", u"nowhere", 3, 0, true, TOP_FRAME_ID, true},
  };
  for (const Case& c : cases) {
    SetPref(PREF_GROUP_UI, "User Prefs", "Ignore Target", c.ignore_target);
    ShownPage top("top", &log_);
    ShownPage frame("frame", &log_);
    Make(&top, "http://pages.test/top.html", 1);
    Make(&frame, "http://pages.test/frame.html", c.page_frame);
    if (c.page_frame != TOP_FRAME_ID) frame.manager.SetParentDocument(top.page.get());
    Attach(&frame);
    services_.top_page = c.page_frame != TOP_FRAME_ID ? top.page.get() : frame.page.get();
    services_.may_target = c.may_target;
    services_.frame_names = {{{frame.page.get(), u"inner"}, 7}, {{top.page.get(), u"menu"}, 5}};
    UniString name;
    ASSERT_EQ(name.Set(c.target), STATUS_OK);
    int32_t id = 99;
    frame.page->ResolveTarget(&name, &id);
    EXPECT_EQ(id, c.frame_id) << c.name;
    EXPECT_EQ(!name.IsEmpty(), c.name_kept) << c.name;
  }
}

TEST_F(PageEventsTest, OpenUrlJumpsRunsScriptsOpensDirectlyOrDefers) {
  struct Case {
    const char* name;
    const char* url;
    bool force;
    int32_t mode_word;
    bool environment;
    bool enabled;
    bool referrer_may_run;
    bool scheduler_running;
    uint32_t task_flags;
    Status jump_answer;
    Log log;
  };
  const char* page_url = "http://pages.test/page.html";
  const Case cases[] = {
      {"a fragment of the page jumps", "http://pages.test/page.html#part", false, 0, false, false,
       true, false, 0, Status(3), {"jump"}},
      {"a jump not done opens the URL", "http://pages.test/page.html#gone", false, 0, false,
       false, true, false, 0, Status(2), {"jump", "direct"}},
      {"a failed jump is answered", "http://pages.test/page.html#part", false, 0, false, false,
       true, false, 0, STATUS_NO_MEMORY, {"jump"}},
      {"force reloads instead of jumping", "http://pages.test/page.html#part", true, 0, false,
       false, true, false, 0, Status(3), {"direct"}},
      {"another page without scripts opens directly", "http://pages.test/other.html", false, 0,
       false, false, true, false, 0, Status(3), {"direct"}},
      {"another page behind enabled scripts waits", "http://pages.test/other.html", false, 0,
       true, true, true, false, 0, Status(3), {"deferred"}},
      {"a user open with idle scripts is direct", "http://pages.test/other.html", false, 1, true,
       true, true, false, 0, Status(3), {"direct"}},
      {"a user open while a script runs waits", "http://pages.test/other.html", false, 1, true,
       true, true, true, 0, Status(3), {"deferred"}},
      {"mailto is never deferred", "mailto:someone@pages.test", false, 0, true, true, true, true,
       0, Status(3), {"direct"}},
      {"a task asking for a new window", "http://pages.test/other.html", false, 0, true, true,
       true, false, TASK_OPENS_NEW_WINDOW | TASK_OPENS_IN_BACKGROUND, Status(3),
       {"new window behind"}},
      {"javascript: from a referrer that may run scripts", "javascript:go()", false, 0, true,
       true, true, false, 0, Status(3), {"run script"}},
      {"javascript: by the user", "javascript:go()", true, 1, true, true, true, false, 0,
       Status(3), {"run script by user"}},
      {"javascript: forced without the user does not run", "javascript:go()", true, 0, true,
       true, true, false, 0, Status(3), {}},
      {"javascript: of another origin never runs, user or not", "javascript:go()", true, 1,
       true, true, false, false, 0, Status(3), {}},
      {"javascript: with scripting disabled", "javascript:go()", false, 1, true, false, true,
       false, 0, Status(3), {}},
  };
  for (const Case& c : cases) {
    ShownPage shown("page", &log_);
    Make(&shown, page_url);
    Attach(&shown);
    shown.scripts.enabled = c.enabled;
    services_.environment = c.environment;
    services_.referrer_may_run = c.referrer_may_run;
    services_.scheduler_running = c.scheduler_running;
    services_.jump_answer = c.jump_answer;
    TaskDouble task;
    task.flags = c.task_flags;
    OpenUrlRequest request;
    request.url = Url(c.url);
    request.force = c.force;
    request.mode_word = c.mode_word;
    request.task = c.task_flags ? &task : nullptr;
    Status answer = shown.page->OpenUrl(request);
    EXPECT_EQ(answer, c.jump_answer.IsError() ? c.jump_answer : STATUS_OK) << c.name;
    EXPECT_EQ(TakeLog(), c.log) << c.name;
  }
}

TEST_F(PageEventsTest, OpensFromTheLoadWaitTaskAndEmptyUrlsOpenNothing) {
  ShownPage shown("page", &log_);
  Make(&shown, "http://pages.test/page.html");
  Attach(&shown);
  TaskDouble waiting;
  services_.load_wait = &waiting;
  OpenUrlRequest request;
  EXPECT_EQ(shown.page->OpenUrl(request), STATUS_OK);
  request.url = Url("http://pages.test/other.html");
  request.task = &waiting;
  EXPECT_EQ(shown.page->OpenUrl(request), STATUS_OK);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(PageEventsTest, ADirectOpenCarriesTheRequestsWordsAsItsOptions) {
  ShownPage shown("page", &log_);
  Make(&shown, "http://pages.test/page.html");
  Attach(&shown);
  OpenUrlRequest request;
  request.url = Url("http://pages.test/next.html");
  request.open_flag = 4;
  request.force = true;
  request.second_word = 1;
  request.mode_word = 1;
  request.user_word = 6;
  ASSERT_EQ(shown.page->OpenUrl(request), STATUS_OK);
  const DirectOpenOptions& options = services_.direct_options;
  EXPECT_EQ(options.expiry_rules, 4);
  EXPECT_TRUE(options.reload);
  EXPECT_EQ(options.user_requested, 1);
  EXPECT_FALSE(options.open_blank_if_empty);
  EXPECT_EQ(options.from_user_action, 1);
  EXPECT_EQ(options.history_expiry, 6);
  EXPECT_TRUE(options.direct);
  EXPECT_FALSE(options.trusted);
}

TEST_F(PageEventsTest, EventsReachScriptsThenTheDefaultActionUnlessCancelled) {
  struct Case {
    const char* name;
    bool handler_on_parent;
    int32_t dispatch_answer;
    bool default_acts;
    Status answer;
    bool acted;
    size_t dispatched;
    Log log;
  };
  const Case cases[] = {
      {"no handler: the default action alone", false, EVENT_WENT_ON, true, STATUS_OK, true, 0,
       {"default 7"}},
      {"a handler that lets it go on", true, EVENT_WENT_ON, false, STATUS_OK, false, 1,
       {"default 7"}},
      {"a handler that cancels", true, EVENT_CANCELLED, true, STATUS_OK, true, 1, {}},
      {"scripts out of memory skip the default action", true, -2, true, STATUS_NO_MEMORY, false,
       1, {}},
  };
  for (const Case& c : cases) {
    ShownPage shown("page", &log_);
    Load(&shown, "http://pages.test/events.html", u"<div><a href='x'>link</a></div>");
    HandlerScripts scripts("page", &log_);
    scripts.enabled = true;
    shown.page->SetPageScripts(&scripts);
    Attach(&shown);
    MarkupNode* link = FindElement(shown.page.get(), HTML_ELEMENT_A);
    MarkupNode* div = FindElement(shown.page.get(), HTML_ELEMENT_DIV);
    ASSERT_NE(link, nullptr);
    if (c.handler_on_parent) scripts.handlers.insert({div, PAGE_EVENT_CLICK});
    services_.dispatch_answer = c.dispatch_answer;
    services_.default_acts = c.default_acts;
    TakeLog();
    bool acted = false;
    EXPECT_EQ(shown.page->HandleEvent(PAGE_EVENT_CLICK, link, link, 0x1FF, nullptr, &acted),
              c.answer)
        << c.name;
    EXPECT_EQ(acted, c.acted) << c.name;
    ASSERT_EQ(services_.dispatched.size(), c.dispatched) << c.name;
    if (c.dispatched) {
      EXPECT_EQ(services_.dispatched[0].modifiers, 0xFFu) << c.name;
      EXPECT_EQ(scripts.constructs, 1) << c.name;
    }
    EXPECT_EQ(TakeLog(), c.log) << c.name;
    services_.dispatched.clear();
    shown.page->SetPageScripts(nullptr);
  }
}

TEST_F(PageEventsTest, MouseupAndMouseoverAlsoCountTheirPartnerHandlers) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/pairs.html", u"<div><a href='x'>link</a></div><p>other");
  HandlerScripts scripts("page", &log_);
  shown.page->SetPageScripts(&scripts);
  Attach(&shown);
  MarkupNode* link = FindElement(shown.page.get(), HTML_ELEMENT_A);
  MarkupNode* other = FindElement(shown.page.get(), HTML_ELEMENT_P);
  EXPECT_FALSE(shown.page->NeedsScriptForEvent(link, other, PAGE_EVENT_MOUSEUP));
  scripts.handlers.insert({link, PAGE_EVENT_MOUSEDOWN});
  EXPECT_TRUE(shown.page->NeedsScriptForEvent(link, other, PAGE_EVENT_MOUSEUP));
  EXPECT_FALSE(shown.page->NeedsScriptForEvent(link, other, PAGE_EVENT_MOUSEOVER));
  scripts.handlers.insert({other, PAGE_EVENT_MOUSEOUT});
  EXPECT_TRUE(shown.page->NeedsScriptForEvent(link, other, PAGE_EVENT_MOUSEOVER));
  // Once the environment exists it answers for every element.
  services_.environment = true;
  scripts.enabled = false;
  EXPECT_FALSE(shown.page->NeedsScriptForEvent(link, other, PAGE_EVENT_MOUSEUP));
  shown.page->SetPageScripts(nullptr);
}

TEST_F(PageEventsTest, APointerEventCarriesScreenAndClientPointsAndTheClickCount) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/mouse.html", u"<a href='x'>link</a>");
  HandlerScripts scripts("page", &log_);
  scripts.enabled = true;
  shown.page->SetPageScripts(&scripts);
  Attach(&shown);
  MarkupNode* link = FindElement(shown.page.get(), HTML_ELEMENT_A);
  scripts.handlers.insert({link, PAGE_EVENT_MOUSEDOWN});
  scripts.handlers.insert({link, PAGE_EVENT_MOUSEMOVE});
  scripts.handlers.insert({link, PAGE_EVENT_DBLCLICK});
  services_.environment = true;
  services_.origin_x = 100;
  services_.origin_y = 200;
  shown.page->SetScrollX(0, false, 0);

  struct Case {
    int32_t type;
    uint32_t button_and_clicks;
    int32_t dispatch_answer;
    int32_t detail;
    Status answer;
    Log log;
  };
  const Case cases[] = {
      {PAGE_EVENT_MOUSEDOWN, (3u << 16) | 1, EVENT_WENT_ON, 3, STATUS_OK, {"default 8"}},
      {PAGE_EVENT_MOUSEDOWN, 1, EVENT_CANCELLED, 1, STATUS_OK, {}},
      {PAGE_EVENT_DBLCLICK, (1u << 16) | 1, EVENT_WENT_ON, 2, STATUS_OK, {"default 29"}},
      {PAGE_EVENT_MOUSEMOVE, 0, EVENT_WENT_ON, 0, STATUS_OK, {"pointer at 30,40", "default 11"}},
      // Out of memory in the scripts: the default action still runs.
      {PAGE_EVENT_MOUSEDOWN, 1, -2, 1, STATUS_NO_MEMORY, {"default 8"}},
  };
  for (const Case& c : cases) {
    services_.dispatch_answer = c.dispatch_answer;
    services_.dispatched.clear();
    TakeLog();
    PointerEventInput input;
    input.type = c.type;
    input.element = input.target = link;
    input.document_x = 30;
    input.document_y = 40;
    input.button_and_clicks = c.button_and_clicks;
    EXPECT_EQ(shown.page->HandleMouseEvent(input), c.answer) << c.type;
    ASSERT_EQ(services_.dispatched.size(), 1u) << c.type;
    const DomEventData& event = services_.dispatched[0];
    EXPECT_EQ(event.detail, c.detail) << c.type;
    EXPECT_EQ(event.client_x, 30 - shown.page->ScrollX()) << c.type;
    EXPECT_EQ(event.screen_x, 100 + 30 - shown.page->ScrollX()) << c.type;
    EXPECT_EQ(event.screen_y, 200 + 40 - shown.page->ScrollY()) << c.type;
    EXPECT_EQ(event.button, static_cast<int32_t>(c.button_and_clicks & 0xFFFF)) << c.type;
    EXPECT_EQ(TakeLog(), c.log) << c.type;
  }
  shown.page->SetPageScripts(nullptr);
}

// The host's answers: at once while the page asks, later, after the page
// has gone, or 0.
TEST_F(PageEventsTest, AConfirmationAnsweredWhileAskingActsBeforeTheAskReturns) {
  for (int32_t value : {0, 1}) {
    ShownPage shown("page", &log_);
    Make(&shown, "http://pages.test/ask.html", 4);
    Attach(&shown);
    services_.on_ask = [value](OpenConfirmation* request) { request->Answer(value); };
    TaskDouble task;
    EXPECT_EQ(shown.page->AskConfirmation(Url("http://pages.test/next.html"), u"win", 0, 0,
                                          &task),
              Status(3));
    EXPECT_EQ(shown.page->GetPendingConfirmation(), nullptr);
    EXPECT_FALSE(task.blocked);
    Log expected = {"asked"};
    if (value) expected.push_back("open in frame 4 named");
    EXPECT_EQ(TakeLog(), expected) << value;
    services_.on_ask = nullptr;
  }
}

TEST_F(PageEventsTest, ALaterAnswerOpensOnceAndReleasesTheWaitingScript) {
  for (int32_t value : {0, 1}) {
    ShownPage shown("page", &log_);
    Make(&shown, "http://pages.test/ask.html");
    Attach(&shown);
    OpenConfirmation* held = nullptr;
    services_.on_ask = [&held](OpenConfirmation* request) {
      request->AddRef();
      held = request;
    };
    TaskDouble task;
    ASSERT_EQ(shown.page->AskConfirmation(Url("http://pages.test/next.html"), u"", 0, 0, &task),
              Status(3));
    ASSERT_EQ(shown.page->GetPendingConfirmation(), held);
    EXPECT_TRUE(task.blocked);
    EXPECT_EQ(held->References(), 2);
    held->Answer(value);
    held->Answer(1);
    EXPECT_FALSE(task.blocked);
    EXPECT_EQ(shown.page->GetPendingConfirmation(), nullptr);
    EXPECT_EQ(held->References(), 1);
    held->Release();
    Log expected = {"asked", "task released"};
    if (value) expected.push_back("open in frame -1");
    EXPECT_EQ(TakeLog(), expected) << value;
    services_.on_ask = nullptr;
  }
}

TEST_F(PageEventsTest, AnAnswerAfterThePageHasGoneOpensNothing) {
  OpenConfirmation* held = nullptr;
  services_.on_ask = [&held](OpenConfirmation* request) {
    request->AddRef();
    held = request;
  };
  TaskDouble task;
  {
    ShownPage shown("page", &log_);
    Make(&shown, "http://pages.test/gone.html");
    Attach(&shown);
    ASSERT_EQ(shown.page->AskConfirmation(Url("http://pages.test/next.html"), u"", 0, 0, &task),
              Status(3));
    EXPECT_TRUE(task.blocked);
  }
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->IsCancelled());
  EXPECT_FALSE(task.blocked);
  EXPECT_EQ(held->DocumentSecurity(), 5);
  held->Answer(1);
  held->Release();
  EXPECT_EQ(TakeLog(), (Log{"asked", "task released"}));
  services_.on_ask = nullptr;
}

TEST_F(PageEventsTest, ANewAskCancelsThePendingOneAndATaskThatEndsIsForgotten) {
  ShownPage shown("page", &log_);
  Make(&shown, "http://pages.test/again.html");
  Attach(&shown);
  std::vector<OpenConfirmation*> held;
  services_.on_ask = [&held](OpenConfirmation* request) {
    request->AddRef();
    held.push_back(request);
  };
  TaskDouble first, second;
  ASSERT_EQ(shown.page->AskConfirmation(Url("http://pages.test/a.html"), u"", 0, 0, &first),
            Status(3));
  ASSERT_EQ(shown.page->AskConfirmation(Url("http://pages.test/b.html"), u"", 0, 0, &second),
            Status(3));
  ASSERT_EQ(held.size(), 2u);
  EXPECT_TRUE(held[0]->IsCancelled());
  EXPECT_FALSE(first.blocked);
  EXPECT_EQ(shown.page->GetPendingConfirmation(), held[1]);
  // The second task ends on its own: its listener is told and the request
  // forgets it.
  ListItem* watch = second.Listeners()->First();
  ASSERT_NE(watch, nullptr);
  watch->Unlink();
  ASSERT_EQ(static_cast<ScriptTaskListener*>(watch)->Signal(2), STATUS_OK);
  EXPECT_EQ(held[1]->WaitingTask(), nullptr);
  held[0]->Answer(1);
  held[1]->Answer(1);
  for (OpenConfirmation* request : held) request->Release();
  EXPECT_EQ(TakeLog(), (Log{"asked", "task released", "asked", "open in frame -1"}));
  services_.on_ask = nullptr;
}

TEST_F(PageEventsTest, ScrollIntoViewCentresOrAlignsWithinTheDocument) {
  struct Case {
    const char* name;
    PixelRect element;
    PixelRect view;
    int32_t doc_w, doc_h, alignment;
    int32_t x, y;
    bool moved;
  };
  const Case cases[] = {
      {"inside the view stays", {10, 10, 50, 20}, {0, 0, 200, 300}, 1000, 2000, 0, 0, 0, false},
      {"a wide element centres an 80 % part", {300, 10, 500, 20}, {0, 0, 200, 300}, 1000, 2000,
       0, 300 + 80 - 100, 0, true},
      {"below the view centres vertically", {0, 900, 50, 100}, {0, 0, 200, 300}, 1000, 2000, 0,
       0, 900 + 50 - 150, true},
      {"centring stops at the document's end", {0, 1950, 50, 50}, {0, 0, 200, 300}, 1000, 2000,
       0, 0, 1700, true},
      {"centring stops at the document's start", {0, -40, 50, 20}, {0, 100, 200, 300}, 1000,
       2000, 0, 0, 0, true},
      {"a document smaller than the view", {0, 500, 50, 20}, {0, 0, 200, 300}, 100, 100, 0, 0, 0,
       false},
      {"top alignment", {10, 700, 50, 20}, {0, 0, 200, 300}, 1000, 2000, 1, 0, 700, true},
      {"top alignment past the right edge", {250, 700, 50, 20}, {0, 0, 200, 300}, 1000, 2000, 1,
       100, 700, true},
      {"bottom alignment", {10, 700, 50, 20}, {0, 0, 200, 300}, 1000, 2000, 2, 0, 420, true},
      {"bottom alignment above the start", {10, 0, 50, 20}, {0, 100, 200, 300}, 1000, 2000, 2, 0,
       0, true},
      {"far coordinates stop at the document's end", {INT32_MAX - 10, 0, 5, 5}, {0, 0, 200, 300}, INT32_MAX,
       INT32_MAX, 0, INT32_MAX - 200, 0, true},
  };
  for (const Case& c : cases) {
    int32_t x = -1, y = -1;
    EXPECT_EQ(PageDocument::ComputeScrollIntoView(c.element, c.view, c.doc_w, c.doc_h, &x, &y,
                                                  c.alignment),
              c.moved)
        << c.name;
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
  }
}

TEST_F(PageEventsTest, DoomedFramesAndElementUrlsGoWithTheirItems) {
  ShownPage shown("page", &log_);
  Make(&shown, "http://pages.test/doomed.html");
  FrameNode* first = shown.frames.Add(nullptr);
  FrameNode* second = shown.frames.Add(nullptr);
  {
    DoomedFrameList list;
    list.Add(new DoomedFrame(first, &shown.frames));
    list.Add(new DoomedFrame(second, &shown.frames));
    EXPECT_EQ(list.Count(), 2);
  }
  EXPECT_EQ(shown.frames.deleted, (std::vector<FrameNode*>{first, second}));
  UrlHandle url = Url("http://pages.test/held.png");
  {
    ListHead items;
    (new ElementUrlItem(url, 3))->AppendTo(&items);
    EXPECT_EQ(static_cast<ElementUrlItem*>(items.First())->Word(), 3);
    EXPECT_EQ(static_cast<ElementUrlItem*>(items.First())->Url().Record(), url.Record());
    items.DeleteAll();
  }
}

}  // namespace

namespace {

TEST_F(PageEventsTest, InputActionsReachTheirHandlersAndAnswerHandledOrNot) {
  struct Case {
    PageInputAction action;
    bool acts;
    int32_t key_answer;
    int32_t answer;
    Log log;
  };
  const Case cases[] = {
      {{ACTION_ACTIVATE_ELEMENT, 6}, true, 0, 3, {"activate 6"}},
      {{ACTION_ACTIVATE_ELEMENT, 0}, false, 0, 2, {"activate 0"}},
      {{ACTION_FOCUS_PREVIOUS_WIDGET}, true, 0, 3, {"focus previous"}},
      {{ACTION_NEXT_URL}, true, 0, 3, {"jump 0 next"}},
      {{ACTION_PREVIOUS_HEADING}, true, 0, 3, {"jump 1 previous"}},
      {{ACTION_NEXT_ELEMENT}, true, 0, 3, {"jump 2 next"}},
      {{ACTION_FOCUS_PREVIOUS_FRAME}, true, 0, 3, {"frame previous"}},
      {{ACTION_SELECT_ALL}, false, 0, 2, {"select all"}},
      {{ACTION_DESELECT_ALL}, false, 0, 2, {"deselect all"}},
      {{ACTION_COPY}, true, 0, 3, {"copy"}},
      {{ACTION_FILL_PASSWORDS}, true, 0, 3, {"fill"}},
      {{12}, true, 0, 2, {}},
      {{ACTION_KEY_EVENT, 0, KEY_DOWN, 2, 65, 0}, true, 0, 3, {"key 17 65"}},
      {{ACTION_KEY_EVENT, 0, KEY_UP, 2, 65, 0}, true, -11, 2, {"key 18 65"}},
      {{ACTION_KEY_EVENT, 0, KEY_PRESS, 2, 65, 0}, true, -2, -2, {"key 16 65"}},
      {{ACTION_KEY_EVENT, 0, KEY_PRESS, 1, 65, 0}, true, 0, 2, {}},
      {{ACTION_KEY_EVENT, 0, 155, 2, 65, 0}, true, 0, 2, {}},
      {{ACTION_KEY_EVENT, 0, KEY_DOWN, 2, 65, 4}, true, 0, 2, {}},
      {{ACTION_KEY_EVENT, 0, KEY_DOWN, 2, 57386, 4}, true, 0, 3, {"key 17 57386"}},
  };
  ShownPage shown("page", &log_);
  Make(&shown, "http://pages.test/actions.html");
  Attach(&shown);
  for (const Case& c : cases) {
    services_.acts = c.acts;
    services_.key_answer = c.key_answer;
    EXPECT_EQ(shown.page->HandleAction(c.action), c.answer) << c.action.id;
    EXPECT_EQ(TakeLog(), c.log) << c.action.id;
  }
}

TEST_F(PageEventsTest, FollowingALinkOpensItInTheWindowOrAsksFirst) {
  struct Case {
    const char* name;
    const char* url;
    int32_t event;
    bool marked;
    int32_t link_title;
    Log log;
  };
  const Case cases[] = {
      {"a click opens the link",
       "http://pages.test/next.html",
       PAGE_EVENT_CLICK,
       false,
       1,
       {"activate element", "followed", "open in frame 2 named"}},
      {"forcehtml parses the page again",
       "nimbo:forcehtml",
       PAGE_EVENT_CLICK,
       false,
       1,
       {"reparse"}},
      {"a submit opens without activating",
       "http://pages.test/next.html",
       PAGE_EVENT_SUBMIT,
       false,
       1,
       {"followed", "open in frame 2 named"}},
      {"a marked URL asks first",
       "http://pages.test/form.cgi",
       PAGE_EVENT_SUBMIT,
       true,
       1,
       {"followed", "asked"}},
      {"mouseover shows the link",
       "http://pages.test/next.html",
       PAGE_EVENT_MOUSEOVER,
       false,
       1,
       {"status"}},
      // The setting leaves out only the title: the window still shows the link.
      {"mouseover without link titles",
       "http://pages.test/next.html",
       PAGE_EVENT_MOUSEOVER,
       false,
       0,
       {"status"}},
      {"other events do nothing",
       "http://pages.test/next.html",
       PAGE_EVENT_MOUSEDOWN,
       false,
       1,
       {}},
  };
  for (const Case& c : cases) {
    SetPref(PREF_GROUP_UI, "User Prefs", "Display Link Title", c.link_title);
    ShownPage shown("page", &log_);
    Load(&shown, "http://pages.test/links.html", u"<a href='next.html'>next</a>", 2);
    Attach(&shown);
    MarkupNode* link = FindElement(shown.page.get(), HTML_ELEMENT_A);
    UrlHandle url = Url(c.url);
    if (c.marked) {
      ASSERT_EQ(url.SetIntAttribute(URL_INT_NEVER_SHARE, 1), STATUS_OK);
    }
    TakeLog();
    EXPECT_EQ(shown.page->FollowLink(url, u"main", c.event, 0, 0, nullptr, link), STATUS_OK)
        << c.name;
    EXPECT_EQ(TakeLog(), c.log) << c.name;
    shown.page->CancelConfirmation();
  }
}

TEST_F(PageEventsTest, ScrollToPointLeavesAMarginOnTheRight) {
  ShownPage shown("page", &log_);
  Make(&shown, "http://pages.test/scroll.html");
  shown.side.width = 1000;
  shown.side.height = 900;
  // The view knows the laid-out size, as after a layout.
  shown.page->GetDocumentView()->SetContentSize(1000, 900, 0);
  const int32_t view_width = shown.page->GetViewWidth();
  // Inside the view but for the margin: no horizontal scroll.
  shown.page->ScrollToPoint(view_width - 50, 100);
  EXPECT_EQ(shown.page->ScrollX(), 0);
  EXPECT_EQ(shown.page->ScrollY(), 100);
  shown.page->ScrollToPoint(view_width - 49, 5000);
  EXPECT_EQ(shown.page->ScrollX(), view_width - 49);
  EXPECT_EQ(shown.page->ScrollY(), 900 - shown.page->GetViewHeight());
  // Never past the document's right edge.
  shown.page->ScrollToPoint(5000, 0);
  EXPECT_EQ(shown.page->ScrollX(), 1000 - view_width);
}

TEST_F(PageEventsTest, ConsoleMessagesNameThePageWithoutItsPassword) {
  ShownPage shown("page", &log_);
  Make(&shown, "http://user:secret@pages.test/private.html");
  MessageConsole* console = GetCoreConsole();
  ASSERT_NE(console, nullptr);
  ASSERT_EQ(shown.page->LogConsoleMessage(u"Bad markup: ", u"unclosed table"), STATUS_OK);
  const ConsoleEntry* entry = console->GetEntry(console->Newest());
  ASSERT_NE(entry, nullptr);
  std::u16string url(entry->url.CStr());
  EXPECT_EQ(url.find(u"secret"), std::u16string::npos);
  EXPECT_EQ(url, u"http://pages.test/private.html");
  EXPECT_EQ(std::u16string(entry->message.CStr()), u"Bad markup: unclosed table");
  EXPECT_EQ(entry->source, CONSOLE_SOURCE_HTML);
  EXPECT_EQ(entry->window_id, shown.window.GetId());
}

}  // namespace

namespace {

TEST_F(PageEventsTest, ScriptWritesGoThroughTheQueueOfTheDocumentWrittenInto) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/write.html", u"<p>before");
  Attach(&shown);
  TaskDouble task;
  // A page that is not shown takes no text.
  EXPECT_EQ(shown.page->WriteText(&task, u"<b>hidden</b>"), 3);
  ScriptLoadQueue* queue = shown.page->GetMarkupDocument()->State()->GetScriptLoadQueue();
  EXPECT_FALSE(queue->HasWrittenText());
  shown.page->SetShown(true);
  EXPECT_EQ(shown.page->WriteText(&task, u""), 3);
  EXPECT_FALSE(queue->HasWrittenText());
  EXPECT_EQ(shown.page->WriteText(&task, u"<b>one</b>"), 3);
  EXPECT_EQ(shown.page->WriteText(&task, u"<i>two</i>"), 3);
  ASSERT_TRUE(queue->HasWrittenText());
  int32_t length = 0;
  bool more = false;
  const uni_char* text = queue->GetWrittenText(&length, &more);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, length), u"<b>one</b><i>two</i>");
  // Not opened by a script: closing has nothing to end.
  EXPECT_EQ(shown.page->CloseWriting(&task), STATUS_OK);
  shown.page->SetShown(false);
}

TEST_F(PageEventsTest, UserScriptsGetAnEnvironmentOnlyWhenBothPreferencesAreSet) {
  struct Case {
    int32_t user_scripts, always_load;
    bool debugger, loaded, force;
    int constructs;
  };
  const Case cases[] = {
      {0, 0, false, true, false, 0}, {1, 0, false, true, false, 0},
      {1, 1, false, true, false, 1}, {0, 0, true, true, false, 1},
      {1, 1, false, false, false, 0}, {1, 1, false, false, true, 1},
  };
  for (const Case& c : cases) {
    SetPref(PREF_GROUP_SCRIPT, "User Prefs", "User JavaScript", c.user_scripts);
    SetPref(PREF_GROUP_SCRIPT, "User Prefs", "Always Load User JavaScript", c.always_load);
    ShownPage shown("page", &log_);
    if (c.loaded)
      Load(&shown, "http://pages.test/user.html", u"<p>user scripts");
    else
      Make(&shown, "http://pages.test/empty.html");
    Attach(&shown);
    EXPECT_EQ(shown.page->EnsureEnvironmentForUserScripts(true, c.force, c.debugger), STATUS_OK);
    EXPECT_EQ(shown.scripts.constructs, c.constructs)
        << c.user_scripts << c.always_load << c.debugger << c.loaded << c.force;
  }
}

}  // namespace

namespace {

class PagePointerTest : public PageEventsTest {
 protected:
  PointerSideDouble pointer_{&log_};
};

TEST_F(PagePointerTest, APressOnALinkNeverSelectsAndOnAnImageWaitsForAMove) {
  struct Case {
    const char* name;
    int32_t pressed_type;
    bool on_link_text;
    int32_t disabled;
    bool keypad;
    bool selecting, deferred;
    Log log;
  };
  const Case cases[] = {
      {"text inside a link", HTML_ELEMENT_A, true, 0, false, false, false, {}},
      {"an image", HTML_ELEMENT_IMG, false, 0, false, false, true, {}},
      {"plain text", HTML_ELEMENT_P, false, 0, false, true, false, {"start 5,6"}},
      {"selection disabled clears a selection", HTML_ELEMENT_P, false, 1, false, false, false,
       {"clear"}},
      {"keypad mode clears a selection", HTML_ELEMENT_P, false, 0, true, false, false, {"clear"}},
  };
  for (const Case& c : cases) {
    SetPref(PREF_GROUP_UI, "User Prefs", "DisableTextSelect", c.disabled);
    ShownPage shown("page", &log_);
    Load(&shown, "http://pages.test/press.html",
         u"<p>words <a href='x'>link</a> <img src='i.png'>");
    shown.page->SetPointerSide(&pointer_);
    MarkupNode* link = FindElement(shown.page.get(), HTML_ELEMENT_A);
    pointer_.links = {link};
    pointer_.keypad = c.keypad;
    pointer_.has_selection = c.disabled || c.keypad;
    MarkupNode* pressed = FindElement(shown.page.get(), c.pressed_type);
    if (c.on_link_text) pressed = static_cast<MarkupNode*>(link->FirstChild());
    ASSERT_NE(pressed, nullptr) << c.name;
    TakeLog();
    EXPECT_EQ(shown.page->BeginPointerSelection(5, 6, pressed), STATUS_OK) << c.name;
    EXPECT_EQ(shown.page->IsSelecting(), c.selecting) << c.name;
    EXPECT_EQ(shown.page->IsSelectionDeferred(), c.deferred) << c.name;
    EXPECT_EQ(TakeLog(), c.log) << c.name;
  }
}

TEST_F(PagePointerTest, ADeferredSelectionStartsWhereThePressWasOnceThePointerMoves) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/drag.html", u"<img src='i.png'>");
  shown.page->SetPointerSide(&pointer_);
  MarkupNode* image = FindElement(shown.page.get(), HTML_ELEMENT_IMG);
  ASSERT_EQ(shown.page->BeginPointerSelection(10, 20, image), STATUS_OK);
  TakeLog();
  // Moving on the same point does not start it.
  ASSERT_EQ(shown.page->OnPointerMove(10, 20, 0, true), STATUS_OK);
  EXPECT_FALSE(shown.page->IsSelecting());
  ASSERT_EQ(shown.page->OnPointerMove(30, 40, 0, true), STATUS_OK);
  EXPECT_TRUE(shown.page->IsSelecting());
  ASSERT_EQ(shown.page->OnPointerUp(35, 45, 0), STATUS_OK);
  EXPECT_FALSE(shown.page->IsSelecting());
  EXPECT_TRUE(shown.page->DragSelectionEnded());
  EXPECT_EQ(TakeLog(), (Log{"event 11 at 10,20", "event 11 at 30,40", "start 10,20",
                            "extend 30,40", "autoscroll", "extend 35,45", "drop autoscroll",
                            "event 9 at 35,45"}));
}

TEST_F(PagePointerTest, APressOnAFrameBorderDragsItInsteadOfSelecting) {
  for (int32_t border : {FRAME_BORDER_NONE, FRAME_BORDER_FIXED, FRAME_BORDER_DRAGGABLE}) {
    ShownPage shown("page", &log_);
    Make(&shown, "http://pages.test/frameset.html");
    shown.page->SetPointerSide(&pointer_);
    shown.page->SetFramesetRoot(shown.frames.Add(nullptr));
    pointer_.border = border;
    TakeLog();
    shown.page->OnPointerDown(100, 5, 0);
    EXPECT_EQ(shown.page->IsFrameBorderPressed(), border != FRAME_BORDER_NONE) << border;
    ASSERT_EQ(shown.page->OnPointerMove(120, 5, 0, true), STATUS_OK);
    ASSERT_EQ(shown.page->OnPointerUp(120, 5, 0), STATUS_OK);
    EXPECT_FALSE(shown.page->IsFrameBorderPressed());
    Log expected;
    if (border == FRAME_BORDER_FIXED)
      expected = {"cursor 16", "resize", "cursor 16", "drag 120", "resized"};
    if (border == FRAME_BORDER_DRAGGABLE)
      expected = {"cursor 17", "resize", "cursor 17", "drag 120", "resized"};
    EXPECT_EQ(TakeLog(), expected) << border;
    shown.page->SetFramesetRoot(nullptr);
  }
}

TEST_F(PagePointerTest, ElementStateBitsCombineDynamicStateLinksAndFormValues) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/state.html", u"<p>text <a href='x'>link</a>");
  shown.page->SetPointerSide(&pointer_);
  MarkupNode* link = FindElement(shown.page.get(), HTML_ELEMENT_A);
  MarkupNode* paragraph = FindElement(shown.page.get(), HTML_ELEMENT_P);
  pointer_.links = {link};
  pointer_.controls = {paragraph};
  pointer_.form_bits = 0x1000;
  struct Case {
    uint32_t dynamic;
    uint32_t link_bits, paragraph_bits;
  };
  const Case cases[] = {
      {0, 0x200, 0x1000},
      {1, 0x208, 0x1008},
      {2, 0x300, 0x1100},
      {4, 0x204, 0x1004},
      {7, 0x30C, 0x110C},
  };
  for (const Case& c : cases) {
    link->StoreDynamicState(c.dynamic);
    paragraph->StoreDynamicState(c.dynamic);
    EXPECT_EQ(shown.page->GetElementStateBits(link), c.link_bits) << c.dynamic;
    EXPECT_EQ(shown.page->GetElementStateBits(paragraph), c.paragraph_bits) << c.dynamic;
  }
}

}  // namespace

namespace {

TEST_F(PageEventsTest, AnAskWithoutMemoryAnswersNoMemoryAndLeavesNothingPending) {
  ShownPage shown("page", &log_);
  Make(&shown, "http://pages.test/swept.html");
  Attach(&shown);
  UrlHandle url = Url("http://pages.test/next.html");
  OpenConfirmation* held = nullptr;
  services_.on_ask = [&held](OpenConfirmation* request) {
    request->AddRef();
    held = request;
  };
  // The doubles' log takes no allocation while the sweep runs.
  log_.reserve(4096);
  uint64_t failures = SweepAllocationFailures([&] {
    TaskDouble task;
    held = nullptr;
    Status answer = shown.page->AskConfirmation(url, u"a target name", 1, 2, &task);
    if (answer == STATUS_NO_MEMORY) {
      EXPECT_EQ(held, nullptr);
      EXPECT_EQ(shown.page->GetPendingConfirmation(), nullptr);
      EXPECT_FALSE(task.blocked);
      return;
    }
    ASSERT_EQ(answer, Status(3));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(shown.page->GetPendingConfirmation(), held);
    shown.page->CancelConfirmation();
    EXPECT_FALSE(task.blocked);
    held->Release();
  });
  EXPECT_GE(failures, 1u);
  services_.on_ask = nullptr;
}

TEST_F(PageEventsTest, TheContentLinkPageEscapesTheUrlItLinksTo) {
  UrlHandle url = Url("http://pages.test/a\"><script>alert(1)</script>.cgi");
  UrlHandle original = url;
  ASSERT_EQ(PageDocument::MakeContentLinkPage(&url), STATUS_OK);
  ASSERT_NE(url.Record(), original.Record());
  EXPECT_EQ(url.Type(), URL_TYPE_INTERNAL);
  ShownPage shown("page", &log_);
  shown.page = MakeOwn<PageDocument>(&shown.manager, url, 240, 320, TOP_FRAME_ID, false);
  ASSERT_TRUE(shown.page);
  shown.Attach();
  shown.services.loading = url;
  ASSERT_EQ(shown.page->StartLoading(), Status(3));
  EXPECT_EQ(FindElement(shown.page.get(), HTML_ELEMENT_SCRIPT), nullptr);
  MarkupNode* link = FindElement(shown.page.get(), HTML_ELEMENT_A);
  ASSERT_NE(link, nullptr);
  ASSERT_NE(link->FirstChild(), nullptr);
  UniString name;
  ASSERT_EQ(original.CopyUniStringAttribute(URL_USTR_NAME, &name), STATUS_OK);
  std::u16string text;
  for (TreeNode* node = link->FirstChild(); node; node = node->NextSibling()) {
    auto* child = static_cast<MarkupNode*>(node);
    if (child->IsText() && child->GetTextData()) text += child->GetTextData();
  }
  EXPECT_EQ(text, std::u16string(name.CStr()));
}

}  // namespace

namespace {

TEST_F(PageEventsTest, AJumpInsideThePageTellsEveryEmbeddedObjectFirst) {
  struct Case {
    Status notify_answer;
    Status answer;
    Log log;
  };
  const Case cases[] = {
      {STATUS_OK, STATUS_OK, {"notify 324", "notify 331", "jump"}},
      {STATUS_NO_MEMORY, STATUS_NO_MEMORY, {"notify 324"}},
  };
  for (const Case& c : cases) {
    ShownPage shown("page", &log_);
    Load(&shown, "http://pages.test/embeds.html",
         u"<embed src='a.swf'><p>text</p><object data='b.swf'></object>");
    Attach(&shown);
    services_.notify_answer = c.notify_answer;
    TakeLog();
    OpenUrlRequest request;
    request.url = Url("http://pages.test/embeds.html#below");
    EXPECT_EQ(shown.page->OpenUrl(request), c.answer);
    EXPECT_EQ(TakeLog(), c.log);
  }
}

TEST_F(PagePointerTest, TheLinkAtAPointIsFoundAtTheScrolledPointWithItsTarget) {
  ShownPage shown("page", &log_);
  Make(&shown, "http://pages.test/links.html", 2);
  shown.side.width = 1000;
  Attach(&shown);
  shown.page->SetPointerSide(&pointer_);
  shown.page->SetScrollX(40, false, 0);
  UrlHandle url;
  UniString target;
  int32_t frame_id = 0;
  ASSERT_EQ(shown.page->GetLinkAtPoint(10, 20, &url, &target, &frame_id), STATUS_OK);
  EXPECT_TRUE(url.IsEmpty());
  pointer_.link = Url("http://pages.test/next.html");
  pointer_.link_target = u"_top";
  ASSERT_EQ(shown.page->GetLinkAtPoint(10, 20, &url, &target, &frame_id), STATUS_OK);
  EXPECT_EQ(url.Record(), pointer_.link.Record());
  EXPECT_EQ(frame_id, TOP_FRAME_ID);
  EXPECT_TRUE(target.IsEmpty());
  const std::string at = "link at " + std::to_string(10 + shown.page->ScrollX()) + ",20";
  EXPECT_EQ(TakeLog(), (Log{at, at}));
}

}  // namespace

namespace {

TEST_F(PageEventsTest, EachChangeOfAFormControlTakesTheNextSerialOfThePage) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/form.html", u"<p>text <a href='x'>link</a>");
  Attach(&shown);
  MarkupNode* control = FindElement(shown.page.get(), HTML_ELEMENT_A);
  MarkupNode* other = FindElement(shown.page.get(), HTML_ELEMENT_P);
  services_.form_control = control;
  bool acted = false;
  ASSERT_EQ(shown.page->HandleEvent(PAGE_EVENT_CHANGE, control, control, 0, nullptr, &acted),
            STATUS_OK);
  ASSERT_EQ(shown.page->HandleEvent(PAGE_EVENT_CHANGE, other, other, 0, nullptr, &acted),
            STATUS_OK);
  ASSERT_EQ(shown.page->HandleEvent(PAGE_EVENT_CLICK, control, control, 0, nullptr, &acted),
            STATUS_OK);
  ASSERT_EQ(shown.page->HandleEvent(PAGE_EVENT_CHANGE, control, control, 0, nullptr, &acted),
            STATUS_OK);
  ASSERT_EQ(services_.serials.size(), 2u);
  EXPECT_EQ(services_.serials[1], services_.serials[0] + 1);
}

}  // namespace

namespace {

TEST_F(PageEventsTest, OnlySvgElementsGetTheSvgSidesDefaultAction) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/svg.html", u"<p>text</p><div>drawing</div>");
  Attach(&shown);
  MarkupNode* paragraph = FindElement(shown.page.get(), HTML_ELEMENT_P);
  // An element of the SVG namespace, as a parser of SVG would make it.
  MarkupNode* svg = FindElement(shown.page.get(), HTML_ELEMENT_DIV);
  svg->SetNamespaceIndex(
      MarkupNode::FindOrAddNamespace(u"http://www.w3.org/2000/svg", nullptr));
  ASSERT_EQ(svg->GetNamespaceType(), XML_NS_TYPE_SVG);
  ASSERT_NE(svg, nullptr);
  TakeLog();
  shown.page->SvgDefaultAction(PAGE_EVENT_CLICK, paragraph);
  shown.page->SvgDefaultAction(PAGE_EVENT_CLICK, svg);
  EXPECT_EQ(TakeLog(), (Log{"svg default 7"}));
}

}  // namespace

namespace {

TEST_F(PageEventsTest, SvgTargetsAlsoReachTheSvgSideWhoseFailureIsAnswered) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/svg-events.html", u"<div>drawing</div>");
  Attach(&shown);
  MarkupNode* svg = FindElement(shown.page.get(), HTML_ELEMENT_DIV);
  svg->SetNamespaceIndex(
      MarkupNode::FindOrAddNamespace(u"http://www.w3.org/2000/svg", nullptr));
  TakeLog();
  bool acted = false;
  ASSERT_EQ(shown.page->HandleEvent(PAGE_EVENT_CLICK, svg, svg, 0, nullptr, &acted), STATUS_OK);
  PointerEventInput input;
  input.type = PAGE_EVENT_CLICK;
  input.element = input.target = svg;
  input.button_and_clicks = (2u << 16) | 1;
  ASSERT_EQ(shown.page->HandleMouseEvent(input), STATUS_OK);
  input.type = PAGE_EVENT_MOUSEDOWN;
  ASSERT_EQ(shown.page->HandleMouseEvent(input), STATUS_OK);
  EXPECT_EQ(TakeLog(), (Log{"svg 7 detail 0", "default 7", "svg 7 detail 2", "default 7",
                            "svg 8 detail 0", "default 8"}));
  // The SVG side out of memory: the default action of a plain event is
  // skipped, a pointer event's still runs.
  services_.svg_answer = -2;
  EXPECT_EQ(shown.page->HandleEvent(PAGE_EVENT_CLICK, svg, svg, 0, nullptr, &acted),
            STATUS_NO_MEMORY);
  EXPECT_EQ(shown.page->HandleMouseEvent(input), STATUS_NO_MEMORY);
  EXPECT_EQ(TakeLog(), (Log{"svg 7 detail 0", "svg 8 detail 0", "default 8"}));
}

}  // namespace
