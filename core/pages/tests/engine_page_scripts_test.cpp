// Pages from nginx whose script elements run in the script engine: each
// page has a runtime of its own, its scripts run in document order while
// the parse waits for them, errors reach the console with the page's
// address, an endless script never holds the browser, a window that runs
// no scripts leaves them unrun, and an inline frame a script takes out of
// the page goes with its element.
#include "core/pages/script/engine_page_scripts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/scripts/script_load_queue.h"
#include "core/graphics/images/image_module.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_seed_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/page_inline_frames.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/loading/document_support_module.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/script/page_script_environment.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/recording_window_control.h"
#include "core/prefs/host/host_pref_group.h"
#include "core/script/host/script_engine.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/fonts/fonts_module.h"
#include "core/style/module/style_module.h"
#include "core/style/testing/fixed_font_manager.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/testing/reader_charsets.h"
#include "core/url/testing/url_prefs_running.h"
#include "core/widgets/base/widgets_module.h"
#include "core/xml/xml_ns_registry.h"
#include "testing/nginx_peer.h"

namespace {

using nimbo_testing::NginxPeer;

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

class EnginePageScriptsTest : public WindowPagesFixture {
 protected:
  Status InstallMoreModules() override {
    return g_core.InstallModule(ConsoleModule::SLOT, &console_);
  }
  void SetUp() override {
    SetPageScriptsMaker(&EnginePageScripts::Make);
    WindowPagesFixture::SetUp();
  }
  void TearDown() override {
    WindowPagesFixture::TearDown();
    SetPageScriptsMaker(nullptr);
    ScriptEngine::Shutdown();
  }
  // The script messages of the console, in order.
  std::vector<const ConsoleEntry*> ScriptMessages() {
    std::vector<const ConsoleEntry*> found;
    MessageConsole* console = GetCoreConsole();
    if (!console) return found;
    for (uint32_t s = console->Oldest(); s <= console->Newest(); ++s) {
      const ConsoleEntry* entry = console->GetEntry(s);
      if (entry && entry->source == CONSOLE_SOURCE_SCRIPT) found.push_back(entry);
    }
    return found;
  }
  static bool HasElementWithId(PageDocument* page, const char* id) {
    for (TreeNode* node = page->GetRootElement(); node; node = node->Next()) {
      auto* e = static_cast<MarkupNode*>(node);
      if (e->IsElement() && Narrow(e->GetIdValue()) == id) return true;
    }
    return false;
  }

  ConsoleModule console_;
};

// The second script sees what the first left in the page's runtime, the
// parse goes on after each, and only the throw of the third is reported,
// with the page's address and window.
TEST_F(EnginePageScriptsTest, ScriptsRunInOrderInThePagesRuntimeAndReportWhatTheyThrow) {
  ASSERT_TRUE(
      Serve({{"scripts.html",
              "<html><body><script>var seen = ['a'];</script><p id=one>one</p>"
              "<script>seen.push('b'); if (seen.join() != 'a,b') throw new Error('order ' + "
              "seen.join());</script>"
              "<script>throw new Error('last ' + seen.length);</script><p id=two>two</p>"
              "</body></html>"}}));
  Open("/scripts.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(HasElementWithId(page, "one"));
  EXPECT_TRUE(HasElementWithId(page, "two"));
  ASSERT_TRUE(PumpUntil([&] { return !ScriptMessages().empty(); }));
  const std::vector<const ConsoleEntry*> messages = ScriptMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(Narrow(messages[0]->message.CStr()).find("last 2"), std::string::npos)
      << Narrow(messages[0]->message.CStr());
  EXPECT_NE(Narrow(messages[0]->url.CStr()).find("/scripts.html"), std::string::npos);
  EXPECT_EQ(messages[0]->window_id, window_->GetId());
}

// The page's own data all arrive while a script runs in slices: the text
// after the script is held, not parsed and not dropped; once the script
// has ended it is fed from what the page kept, without asking for the page
// again, and every element after the script is made once.
TEST_F(EnginePageScriptsTest, TextHeldBehindARunningScriptIsFedOnceItEnds) {
  ASSERT_TRUE(Serve({{"held.html",
                      "<html><body><p id=before>before</p>"
                      "<script>var n = 0; for (var i = 0; i < 400000; i++) n += i;</script>"
                      "<p id=after>after</p><p id=last>last</p></body></html>"}}));
  const UrlHandle url = Url("/held.html");
  OpenUrlOptions typed;
  typed.trusted = typed.user_requested = true;
  ASSERT_EQ(manager_->OpenUrl(url, UrlHandle(), typed), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* page = manager_->CurrentPage();
    auto* scripts = page ? static_cast<EnginePageScripts*>(page->GetPageScripts()) : nullptr;
    return scripts && scripts->Tasks()->TaskCount() == 1 && HasElementWithId(page, "before") &&
           url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED;
  }));
  PageDocument* page = manager_->CurrentPage();
  EXPECT_FALSE(HasElementWithId(page, "after"));
  EXPECT_TRUE(page->HasReader());
  // Another arrival message feeds nothing while the script holds the text.
  ASSERT_EQ(page->FeedData(false), STATUS_OK);
  EXPECT_FALSE(HasElementWithId(page, "after"));

  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  ASSERT_EQ(manager_->CurrentPage(), page);
  int after = 0, last = 0;
  for (TreeNode* node = page->GetRootElement(); node; node = node->Next()) {
    auto* e = static_cast<MarkupNode*>(node);
    if (!e->IsElement()) continue;
    after += Narrow(e->GetIdValue()) == "after";
    last += Narrow(e->GetIdValue()) == "last";
  }
  EXPECT_EQ(after, 1);
  EXPECT_EQ(last, 1);
  EXPECT_FALSE(page->HasReader());
  EXPECT_EQ(nginx_.Requests(1).size(), 1u);
  EXPECT_TRUE(ScriptMessages().empty());
}

// A reflow for a changed setting reaches the pages of the inline frames:
// their pictures' records are let go and asked for again too.
TEST_F(EnginePageScriptsTest, AReflowWithAReasonReachesTheInlineFramesPages) {
  ASSERT_TRUE(Serve({{"outer.html",
                      "<html><body><iframe id=f src=\"/inner.html\" width=100 height=50></iframe>"
                      "</body></html>"},
                     {"inner.html", "<html><body><img src=\"/pic.gif\"></body></html>"},
                     {"pic.gif", "GIF89a-pic"}}));
  Open("/outer.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  const UrlHandle pic = Url("/pic.gif");
  auto inner_record = [&]() -> InlineLoadRecord* {
    FrameNode* root = page->GetInlineFrameRoot();
    FrameNode* frame = root ? root->FirstChildFrame() : nullptr;
    auto* inner = frame ? dynamic_cast<PageDocument*>(frame->GetCurrentDocument()) : nullptr;
    if (inner) (void)inner->Reflow(true, false, false);
    InlineUrlRecord* url =
        inner ? inner->InlineWork().FindInlineUrlRecord(pic.Record(), true) : nullptr;
    return url ? url->FirstLoad() : nullptr;
  };
  ASSERT_TRUE(PumpUntil([&] { return inner_record() != nullptr; }));
  // The record is marked with a bit no record uses.
  constexpr uint32_t MARK = 1u << 30;
  inner_record()->SetFlag(MARK, true);
  page->PostReflowMessage(true, true);
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  ASSERT_NE(inner_record(), nullptr);
  EXPECT_FALSE(inner_record()->HasFlag(MARK));
}

// A script that does not compile is reported and skipped; the next one
// still runs, and program text handed to the shown page runs there later.
TEST_F(EnginePageScriptsTest, ASyntaxErrorIsReportedAndTheNextScriptAndTextStillRun) {
  ASSERT_TRUE(Serve({{"broken.html",
                      "<html><body><script>var x = ;</script>"
                      "<script>var after = 'ran';</script><p id=end>end</p></body></html>"}}));
  Open("/broken.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->EvalText(u"throw new Error('text ' + after);"), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return ScriptMessages().size() >= 2; }));
  const std::vector<const ConsoleEntry*> messages = ScriptMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(Narrow(messages[0]->message.CStr()).find("Syntax error"), std::string::npos)
      << Narrow(messages[0]->message.CStr());
  EXPECT_NE(Narrow(messages[1]->message.CStr()).find("text ran"), std::string::npos)
      << Narrow(messages[1]->message.CStr());
  EXPECT_TRUE(HasElementWithId(page, "end"));
}

// A script that never ends runs in slices: the core keeps handling its
// messages, the page waits behind the script, and the next page the user
// opens shows while the endless thread goes with the page left.
TEST_F(EnginePageScriptsTest, AnEndlessScriptNeverHoldsTheBrowserAndGoesWithItsPage) {
  ASSERT_TRUE(Serve({{"endless.html",
                      "<html><body><p id=before>before</p><script>while (true) {}</script>"
                      "<p id=after>after</p></body></html>"},
                     {"next.html", "<html><body><p id=next>next</p></body></html>"}}));
  OpenUrlOptions options;
  options.trusted = true;
  options.user_requested = true;
  ASSERT_EQ(manager_->OpenUrl(Url("/endless.html"), UrlHandle(), options), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* page = manager_->CurrentPage();
    auto* scripts = page ? static_cast<EnginePageScripts*>(page->GetPageScripts()) : nullptr;
    return scripts && scripts->Tasks()->IsRunning() == false &&
           scripts->Tasks()->TaskCount() == 1 && HasElementWithId(page, "before");
  }));
  PageDocument* endless = manager_->CurrentPage();
  MessageRouter* router = endless->GetMessageRouter();
  EngineScriptScheduler* scheduler =
      static_cast<EnginePageScripts*>(endless->GetPageScripts())->Tasks();
  const auto self = reinterpret_cast<MessageParam>(scheduler);
  // Many slices later the script still runs and the rest waits behind it.
  for (int i = 0; i < 50; ++i) PumpUntil([] { return false; }, 1);
  EXPECT_FALSE(HasElementWithId(endless, "after"));
  EXPECT_FALSE(endless->IsParseEndDone());
  ASSERT_TRUE(router->IsSubscribed(scheduler, MSG_SCHEDULER_SLICE, self));
  Open("/next.html");
  EXPECT_TRUE(HasElementWithId(manager_->CurrentPage(), "next"));
  // The scheduler of the page left runs no slice any more (it is compared,
  // never reached: the page may be gone).
  EXPECT_FALSE(router->IsSubscribed(scheduler, MSG_SCHEDULER_SLICE, self));
  EXPECT_TRUE(ScriptMessages().empty());
}

// A page that goes while its script is in the middle of a slice series
// takes its scheduler's subscription and pending slice with it.
TEST_F(EnginePageScriptsTest, APageDestroyedWhileItsScriptRunsLeavesNoSliceBehind) {
  ASSERT_TRUE(Serve({{"busy.html", "<html><body><script>while (true) {}</script></body></html>"}}));
  OpenUrlOptions options;
  options.trusted = true;
  options.user_requested = true;
  ASSERT_EQ(manager_->OpenUrl(Url("/busy.html"), UrlHandle(), options), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* page = manager_->CurrentPage();
    auto* scripts = page ? static_cast<EnginePageScripts*>(page->GetPageScripts()) : nullptr;
    return scripts && scripts->Tasks()->TaskCount() == 1;
  }));
  PageDocument* page = manager_->CurrentPage();
  MessageRouter* router = page->GetMessageRouter();
  EngineScriptScheduler* scheduler =
      static_cast<EnginePageScripts*>(page->GetPageScripts())->Tasks();
  const auto self = reinterpret_cast<MessageParam>(scheduler);
  for (int i = 0; i < 5; ++i) PumpUntil([] { return false; }, 1);
  ASSERT_TRUE(router->IsSubscribed(scheduler, MSG_SCHEDULER_SLICE, self));
  manager_->ClearHistory();
  EXPECT_EQ(manager_->CurrentPage(), nullptr);
  EXPECT_FALSE(router->IsSubscribed(scheduler, MSG_SCHEDULER_SLICE, self));
  // Nothing of the page runs any more.
  for (int i = 0; i < 5; ++i) PumpUntil([] { return false; }, 1);
}

// Scripting off in the window: script elements stay unrun and noscript
// content is part of the page; on, it is not.
TEST_F(EnginePageScriptsTest, AWindowThatRunsNoScriptsShowsNoscriptContentInstead) {
  ASSERT_TRUE(Serve({{"choice.html",
                      "<html><body><script>throw new Error('ran');</script>"
                      "<noscript><p id=fallback>no scripts</p></noscript></body></html>"}}));
  for (const bool scripting : {true, false}) {
    SCOPED_TRACE(scripting);
    if (MessageConsole* console = GetCoreConsole()) console->Clear();
    window_->SetScriptSwitch(scripting);
    Open("/choice.html");
    PageDocument* page = manager_->CurrentPage();
    ASSERT_NE(page, nullptr);
    if (scripting) {
      ASSERT_TRUE(PumpUntil([&] { return !ScriptMessages().empty(); }));
    }
    EXPECT_EQ(ScriptMessages().size(), scripting ? 1u : 0u);
    EXPECT_EQ(HasElementWithId(page, "fallback"), !scripting);
    EXPECT_EQ(page->GetScriptDomEnv() != nullptr, scripting);
  }
}

// A part of a message kept on the device (storage kind 1, its parent's)
// runs no scripts; one of a message from the network does, and so does
// the next page the window loads.
TEST_F(EnginePageScriptsTest, AStoredMessagePartRunsNoScriptsAndTheNextPageDoes) {
  constexpr char16_t CHOICE[] =
      u"<html><body><script>throw new Error('ran');</script>"
      u"<noscript><p id=fallback>no scripts</p></noscript></body></html>";
  ASSERT_TRUE(Serve({{"choice.html", std::string(CHOICE, CHOICE + sizeof(CHOICE) / 2 - 1)}}));
  struct Case {
    const char* url;
    int storage_kind;  // -1: as the loader leaves it
    bool runs;
  } cases[] = {
      {"attachment:/901/stored.html", 1, false},
      {"/choice.html", -1, true},
      {"attachment:/902/fetched.html", 0, true},
      {"attachment:/903/again.html", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    if (MessageConsole* console = GetCoreConsole()) console->Clear();
    UrlHandle url = Url(c.url);
    if (c.storage_kind >= 0) {
      ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, CHOICE), STATUS_OK);
      ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
      ASSERT_EQ(url.SetIntAttribute(URL_INT_STORAGE_KIND, c.storage_kind), STATUS_OK);
    }
    OpenUrlOptions options;
    options.trusted = true;
    options.user_requested = true;
    ASSERT_EQ(manager_->OpenUrl(url, UrlHandle(), options), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] {
      PageDocument* shown = manager_->CurrentPage();
      return Settled() && shown && shown->GetUrl().Record() == url.Record();
    }));
    PageDocument* page = manager_->CurrentPage();
    if (c.runs) {
      ASSERT_TRUE(PumpUntil([&] { return !ScriptMessages().empty(); }));
    } else {
      for (int i = 0; i < 5; ++i) PumpUntil([] { return false; }, 1);
    }
    EXPECT_EQ(ScriptMessages().size(), c.runs ? 1u : 0u);
    EXPECT_EQ(HasElementWithId(page, "fallback"), !c.runs);
    EXPECT_EQ(window_->GetScriptSwitch(), c.runs);
  }
}

// The "Scripting" preference of the page's host and the host's switch for
// the window turn a page's scripts off as the window's own switch does.
TEST_F(EnginePageScriptsTest, TheHostsScriptingPreferenceAndTheHostsSwitchTurnScriptsOff) {
  ASSERT_TRUE(Serve({{"choice.html",
                      "<html><body><script>throw new Error('ran');</script>"
                      "<noscript><p id=fallback>no scripts</p></noscript></body></html>"}}));
  auto* scripts = static_cast<HostPrefGroup*>(CurrentPrefGroup(PREF_GROUP_SCRIPT));
  ASSERT_NE(scripts, nullptr);
  const int32_t scripting = scripts->FindInt("Extensions", "Scripting");
  ASSERT_GE(scripting, 0);
  struct Case {
    const char* name;
    bool other_host_off;  // another host's preference off: no effect here
    bool this_host_off;
    bool host_switch_off;
    bool runs;
  } cases[] = {
      {"on", true, false, false, true},
      {"preference off for the page's host", false, true, false, false},
      {"switched off by the host", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (MessageConsole* console = GetCoreConsole()) console->Clear();
    ASSERT_EQ(scripts->OverrideInt(u"example.org", scripting, c.other_host_off ? 0 : 1), STATUS_OK);
    ASSERT_EQ(scripts->OverrideInt(u"127.0.0.1", scripting, c.this_host_off ? 0 : 1), STATUS_OK);
    control_->scripts_suppressed = c.host_switch_off;
    Open("/choice.html");
    PageDocument* page = manager_->CurrentPage();
    ASSERT_NE(page, nullptr);
    if (c.runs) {
      ASSERT_TRUE(PumpUntil([&] { return !ScriptMessages().empty(); }));
    } else {
      for (int i = 0; i < 5; ++i) PumpUntil([] { return false; }, 1);
    }
    EXPECT_EQ(ScriptMessages().size(), c.runs ? 1u : 0u);
    EXPECT_EQ(HasElementWithId(page, "fallback"), !c.runs);
    EXPECT_EQ(page->EvalText(u"throw new Error('text');") == STATUS_OK, c.runs);
    // The text taken has run before the next row counts.
    if (c.runs) {
      EXPECT_TRUE(PumpUntil([&] { return ScriptMessages().size() == 2; }));
    }
  }
  control_->scripts_suppressed = false;
  ASSERT_EQ(scripts->RemoveIntOverride(u"127.0.0.1", scripting), STATUS_OK);
  ASSERT_EQ(scripts->RemoveIntOverride(u"example.org", scripting), STATUS_OK);
}

// A javascript: URL typed into the address runs in the shown page, which
// stays shown; one a document of another origin asks for never runs there,
// one of the page's own origin does; with the page's scripts off nothing
// runs and the page stays.
TEST_F(EnginePageScriptsTest, ATypedScriptUrlRunsInTheShownPage) {
  ASSERT_TRUE(Serve({{"url.html", "<html><body><script>var base = 40;</script></body></html>"}}));
  Open("/url.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  const int32_t position = window_->GetCurrentHistoryPosition();
  auto reported = [&](const char* text) {
    if (!PumpUntil([&] { return !ScriptMessages().empty(); })) return std::string("nothing");
    return Narrow(ScriptMessages()[0]->message.CStr()).find(text) != std::string::npos
               ? std::string()
               : Narrow(ScriptMessages()[0]->message.CStr());
  };
  auto nothing_ran = [&] {
    for (int i = 0; i < 5; ++i) PumpUntil([] { return false; }, 1);
    return ScriptMessages().empty();
  };

  ASSERT_EQ(window_->OpenTypedAddress(u"javascript:throw new Error('typed ' + (base + 2))"),
            STATUS_OK);
  EXPECT_EQ(reported("typed 42"), "");
  EXPECT_EQ(manager_->CurrentPage(), page);
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), position);

  OpenUrlOptions asked;
  asked.from_user_action = true;
  const UrlHandle script = Url("javascript:throw%20new%20Error(%27asked%20%27%2Bbase)");
  struct Case {
    const char* requester;
    bool runs;
  } cases[] = {{"http://example.org/page.html", false}, {"/other.html", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requester);
    if (MessageConsole* console = GetCoreConsole()) console->Clear();
    ASSERT_EQ(manager_->OpenUrl(script, Url(c.requester), asked), STATUS_OK);
    if (c.runs) {
      EXPECT_EQ(reported("asked 40"), "");
    } else {
      EXPECT_TRUE(nothing_ran());
    }
    EXPECT_EQ(manager_->CurrentPage(), page);
  }

  auto* scripts = CurrentPrefGroup(PREF_GROUP_SCRIPT);
  ASSERT_NE(scripts, nullptr);
  const int32_t scripting = scripts->FindInt("Extensions", "Scripting");
  ASSERT_EQ(scripts->SetRuntimeInt(scripting, 0), STATUS_OK);
  if (MessageConsole* console = GetCoreConsole()) console->Clear();
  ASSERT_EQ(window_->OpenTypedAddress(u"javascript:throw new Error('off')"), STATUS_OK);
  EXPECT_TRUE(nothing_ran());
  EXPECT_EQ(manager_->CurrentPage(), page);
  ASSERT_EQ(scripts->SetRuntimeInt(scripting, 1), STATUS_OK);
}

// With no page shown a typed javascript: URL runs in an empty document
// made for it; with scripting off it is a scheme nothing handles, offered
// to the host and never run.
TEST_F(EnginePageScriptsTest, WithoutAShownPageATypedScriptUrlGetsAnEmptyDocumentOfItsOwn) {
  ASSERT_EQ(manager_->CurrentPage(), nullptr);
  ASSERT_EQ(window_->OpenTypedAddress(u"javascript:throw new Error('alone ' + (6 * 7))"),
            STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return !ScriptMessages().empty(); }));
  EXPECT_NE(Narrow(ScriptMessages()[0]->message.CStr()).find("alone 42"), std::string::npos)
      << Narrow(ScriptMessages()[0]->message.CStr());
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetUrl().Type(), URL_TYPE_JAVASCRIPT);

  manager_->ClearHistory();
  ASSERT_EQ(manager_->CurrentPage(), nullptr);
  auto* scripts = CurrentPrefGroup(PREF_GROUP_SCRIPT);
  ASSERT_NE(scripts, nullptr);
  const int32_t scripting = scripts->FindInt("Extensions", "Scripting");
  ASSERT_EQ(scripts->SetRuntimeInt(scripting, 0), STATUS_OK);
  if (MessageConsole* console = GetCoreConsole()) console->Clear();
  control_->offers.clear();
  ASSERT_EQ(window_->OpenTypedAddress(u"javascript:throw new Error('off')"), STATUS_OK);
  for (int i = 0; i < 5; ++i) PumpUntil([] { return false; }, 1);
  EXPECT_TRUE(ScriptMessages().empty());
  ASSERT_EQ(control_->offers.size(), 1u);
  EXPECT_EQ(control_->offers[0].rfind(u"javascript:", 0), 0u);
  ASSERT_EQ(scripts->SetRuntimeInt(scripting, 1), STATUS_OK);
}

// A javascript: URL runs its decoded text in the shown page, in the page's
// runtime: escapes of brackets and quotes decode, a "%" before letters that
// are no hex digits stays, an empty text runs nothing, and a window of a
// kind that runs no scripts answers -1.
TEST_F(EnginePageScriptsTest, AScriptUrlRunsItsDecodedTextInThePage) {
  ASSERT_TRUE(Serve({{"url.html", "<html><body><script>var base = 40;</script></body></html>"}}));
  Open("/url.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* url;
    const char* reported;  // null: nothing runs
  } cases[] = {
      {"javascript:throw%20new%20Error(%22sum%20%22%2B(base%2B2))", "sum 42"},
      {"javascript:throw%20new%20Error(%27kept%zz%27)", "kept%zz"},
      {"javascript:", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    if (MessageConsole* console = GetCoreConsole()) console->Clear();
    ASSERT_EQ(page->RunScriptUrl(Url(c.url), nullptr), STATUS_OK);
    if (!c.reported) {
      for (int i = 0; i < 5; ++i) PumpUntil([] { return false; }, 1);
      EXPECT_TRUE(ScriptMessages().empty());
      continue;
    }
    ASSERT_TRUE(PumpUntil([&] { return !ScriptMessages().empty(); }));
    EXPECT_NE(Narrow(ScriptMessages()[0]->message.CStr()).find(c.reported), std::string::npos)
        << Narrow(ScriptMessages()[0]->message.CStr());
  }
  window_->SetType(1);
  EXPECT_EQ(page->RunScriptUrl(Url("javascript:base%2B%2B"), nullptr), Status(-1));
  window_->SetType(0);
}

// An image whose source is a javascript: URL runs the text in its page
// instead of loading anything, and the page still finishes.
TEST_F(EnginePageScriptsTest, AnImageOfAScriptUrlRunsItInItsPage) {
  ASSERT_TRUE(Serve({{"image.html",
                      "<html><body><script>var n = 6;</script>"
                      "<img src=\"javascript:throw%20new%20Error(%27image%20%27%2B(n*7))\">"
                      "<p id=end>end</p></body></html>"}}));
  Open("/image.html");
  ASSERT_TRUE(PumpUntil([&] { return !ScriptMessages().empty(); }));
  EXPECT_NE(Narrow(ScriptMessages()[0]->message.CStr()).find("image 42"), std::string::npos)
      << Narrow(ScriptMessages()[0]->message.CStr());
  EXPECT_TRUE(HasElementWithId(manager_->CurrentPage(), "end"));
}

// An inline frame's element taken out of its page (as a script's
// removeChild does) takes its frame along: the page keeps no frame for an
// element it no longer holds.
TEST_F(EnginePageScriptsTest, AnInlineFrameTakenOutOfItsPageTakesItsFrameAlong) {
  ASSERT_TRUE(Serve({{"outer.html",
                      "<html><body><p id=a>a</p><iframe id=f src=\"/inner.html\" width=100 "
                      "height=50></iframe></body></html>"},
                     {"inner.html", "<html><body><p>inner</p></body></html>"}}));
  Open("/outer.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  MarkupNode* iframe = nullptr;
  for (TreeNode* node = page->GetRootElement(); node; node = node->Next()) {
    auto* e = static_cast<MarkupNode*>(node);
    if (e->IsElement() && Narrow(e->GetIdValue()) == "f") iframe = e;
  }
  ASSERT_NE(iframe, nullptr);
  ASSERT_NE(page->GetInlineFrames()->FindFrame(iframe), nullptr);
  auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
  ASSERT_NE(hosts, nullptr);
  DocumentContext context;
  context.page = hosts->TreeView();
  context.state = page->GetMarkupDocument()->State();
  bool may_delete = false;
  ASSERT_EQ(iframe->RemoveChildFromScript(context, &may_delete), STATUS_OK);
  EXPECT_EQ(page->GetInlineFrames()->FindFrame(iframe), nullptr);
  if (may_delete) MarkupNode::DeleteSubtree(iframe);
  EXPECT_EQ(page->Reflow(true, false, false), 0);
}

// Each allocation in turn fails while the shown page makes its environment
// again and hands it program text and a javascript: URL: the answer is out of memory or success,
// a failed environment is never half there, and text that was taken runs
// whole once memory is back (a compile that ran out of memory is never
// reported as a syntax error).
TEST_F(EnginePageScriptsTest,
       OutOfMemoryWhileMakingTheEnvironmentOrTakingTextLeavesItWholeOrAbsent) {
  ASSERT_TRUE(
      Serve({{"sweep.html", "<html><body><script>var loaded = 1;</script></body></html>"}}));
  Open("/sweep.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  const UrlHandle script_url = Url("javascript:throw%20new%20Error(%27url%20%27%2Btotal)");
  int taken = 0;
  int failures = 0;
  // The sweep by hand: the page's text runs from messages, pumped with
  // no failure armed.
  for (uint64_t nth = 1; nth < 2000; ++nth) {
    page->ShutDownScriptEnvironment(true);
    if (MessageConsole* console = GetCoreConsole()) console->Clear();
    CoreAllocator::FailNthAllocation(nth);
    const Status made = page->ConstructScriptEnvironment();
    const Status evaluated = made.IsOk()
                                 ? page->EvalText(
                                       u"var total = 0; for (var i = 0; i < 100; i++) total += i;"
                                       u" throw new Error('sum ' + total);")
                                 : made;
    const Status ran = evaluated.IsOk() ? page->RunScriptUrl(script_url, nullptr) : evaluated;
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    SCOPED_TRACE(nth);
    EXPECT_TRUE(made.IsOk() || made == STATUS_NO_MEMORY) << made.Value();
    EXPECT_EQ(page->GetScriptDomEnv() != nullptr, made.IsOk());
    EXPECT_TRUE(evaluated.IsOk() || evaluated == STATUS_NO_MEMORY) << evaluated.Value();
    EXPECT_TRUE(ran.IsOk() || ran == STATUS_NO_MEMORY) << ran.Value();
    if (evaluated.IsOk()) {
      ++taken;
      const size_t expected = ran.IsOk() ? 2 : 1;
      ASSERT_TRUE(PumpUntil([&] { return ScriptMessages().size() >= expected; }));
      const std::vector<const ConsoleEntry*> messages = ScriptMessages();
      ASSERT_EQ(messages.size(), expected);
      EXPECT_NE(Narrow(messages[0]->message.CStr()).find("sum 4950"), std::string::npos)
          << Narrow(messages[0]->message.CStr());
      if (ran.IsOk()) {
        EXPECT_NE(Narrow(messages[1]->message.CStr()).find("url 4950"), std::string::npos)
            << Narrow(messages[1]->message.CStr());
      }
    }
    if (!hit) break;
    ++failures;
  }
  EXPECT_GT(taken, 0);
  EXPECT_GT(failures, 10);
}

}  // namespace

namespace {

// The parser's way in under each allocation failing in turn: compiling a
// script element, making its thread and handing it over answer out of
// memory or go on, a thread handed back stays the caller's, and one that
// was taken runs whole.
TEST_F(EnginePageScriptsTest, OutOfMemoryWhileAScriptElementCompilesOrGetsItsThread) {
  ASSERT_TRUE(
      Serve({{"element.html", "<html><body><script>var seen = 3;</script></body></html>"}}));
  Open("/element.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  DomEnv* env = page->GetScriptDomEnv();
  ASSERT_NE(env, nullptr);
  int ran = 0;
  int failures = 0;
  for (uint64_t nth = 1; nth < 2000; ++nth) {
    if (MessageConsole* console = GetCoreConsole()) console->Clear();
    Own<ScriptProgram> program;
    Own<ScriptTask> task;
    CoreAllocator::FailNthAllocation(nth);
    Status answer =
        env->Compile(nullptr, u"throw new Error('seen ' + seen * 2);", "inline", &program);
    if (answer.IsOk() && program) answer = env->CreateTask(std::move(program), &task);
    Status handed = answer;
    if (answer.IsOk() && task) handed = env->Scheduler()->AddTask(&task, nullptr);
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    SCOPED_TRACE(nth);
    EXPECT_TRUE(answer.IsOk() || answer == STATUS_NO_MEMORY) << answer.Value();
    if (handed == SCRIPT_QUEUED) {
      EXPECT_EQ(task, nullptr);
      ++ran;
      ASSERT_TRUE(PumpUntil([&] { return !ScriptMessages().empty(); }));
      EXPECT_NE(Narrow(ScriptMessages()[0]->message.CStr()).find("seen 6"), std::string::npos)
          << Narrow(ScriptMessages()[0]->message.CStr());
    } else {
      EXPECT_TRUE(handed == STATUS_NO_MEMORY) << handed.Value();
      // Nothing compiled means nothing was reported as a syntax error.
      EXPECT_TRUE(ScriptMessages().empty());
    }
    if (!hit) break;
    ++failures;
  }
  EXPECT_GT(ran, 0);
  EXPECT_GT(failures, 5);
}

}  // namespace

namespace {

// A script element a change inserts into the shown page runs once, there:
// inserted again after its removal it stays handled, and one inserted
// under an element outside the document does not run.
TEST_F(EnginePageScriptsTest, AScriptInsertedIntoTheShownPageRunsOnce) {
  ASSERT_TRUE(Serve({{"holder.html", "<html><body><div id=holder></div></body></html>"}}));
  Open("/holder.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  MarkupNode* holder = ById(page, u"holder");
  ASSERT_NE(holder, nullptr);
  PageSeedDocument seed(page);
  const DocumentContext context = seed.GetDocumentContext();
  auto make_script = [&](const char16_t* text) {
    MarkupNode* script = nullptr;
    MarkupNode* body = nullptr;
    EXPECT_EQ(MarkupNode::CreateElementForScript(&script, context, u"script", XML_NS_INDEX_HTML),
              STATUS_OK);
    EXPECT_EQ(MarkupNode::CreateTextForScript(&body, context, text, false, false), STATUS_OK);
    EXPECT_EQ(MarkupNode::InsertScriptNode(script, context, body, nullptr), STATUS_OK);
    return script;
  };
  MarkupNode* script = make_script(u"throw new Error('inserted ' + 1);");
  ASSERT_EQ(MarkupNode::InsertScriptNode(holder, context, script, nullptr), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return !ScriptMessages().empty(); }));
  bool may_delete = false;
  ASSERT_EQ(script->RemoveChildFromScript(context, &may_delete), STATUS_OK);
  ASSERT_EQ(MarkupNode::InsertScriptNode(holder, context, script, nullptr), STATUS_OK);

  MarkupNode* detached = nullptr;
  ASSERT_EQ(MarkupNode::CreateElementForScript(&detached, context, u"div", XML_NS_INDEX_HTML),
            STATUS_OK);
  MarkupNode* outside = make_script(u"throw new Error('outside');");
  ASSERT_EQ(MarkupNode::InsertScriptNode(detached, context, outside, nullptr), STATUS_OK);
  // Whatever would run has had its turn.
  EXPECT_FALSE(PumpUntil([] { return false; }, 200));
  const std::vector<const ConsoleEntry*> messages = ScriptMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(Narrow(messages[0]->message.CStr()).find("inserted 1"), std::string::npos)
      << Narrow(messages[0]->message.CStr());
  MarkupNode::DeleteSubtree(detached);
}

// An external script inserted and taken out again before its source came
// never runs, and nothing of it is left to run when the source comes.
TEST_F(EnginePageScriptsTest, AnInsertedScriptRemovedBeforeItsSourceCameNeverRuns) {
  ASSERT_TRUE(Serve({{"holder.html", "<html><body><div id=holder></div></body></html>"},
                     {"late.js", "throw new Error('late');"},
                     {"after.js", "throw new Error('after');"}}));
  Open("/holder.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  MarkupNode* holder = ById(page, u"holder");
  ASSERT_NE(holder, nullptr);
  PageSeedDocument seed(page);
  const DocumentContext context = seed.GetDocumentContext();
  auto insert_external = [&](const char16_t* src) {
    MarkupNode* script = nullptr;
    EXPECT_EQ(MarkupNode::CreateElementForScript(&script, context, u"script", XML_NS_INDEX_HTML),
              STATUS_OK);
    EXPECT_EQ(script->SetAttributeByCodeFromScript(context, HTML_ATTRIBUTE_SRC, src), STATUS_OK);
    EXPECT_EQ(MarkupNode::InsertScriptNode(holder, context, script, nullptr), STATUS_OK);
    return script;
  };
  MarkupNode* late = insert_external(u"late.js");
  bool may_delete = false;
  ASSERT_EQ(late->RemoveChildFromScript(context, &may_delete), STATUS_OK);
  ASSERT_TRUE(may_delete);
  const ScriptLoadQueue* queue = page->GetMarkupDocument()->State()->GetScriptLoadQueue();
  for (const ScriptLoadEntry* entry = queue->FirstEntry(); entry; entry = entry->NextEntry())
    EXPECT_NE(entry->Element(), late);
  MarkupNode::DeleteSubtree(late);
  // The queue goes on past it: a later script runs.
  insert_external(u"after.js");
  ASSERT_TRUE(PumpUntil([&] { return !ScriptMessages().empty(); }));
  EXPECT_FALSE(PumpUntil([] { return false; }, 200));
  const std::vector<const ConsoleEntry*> messages = ScriptMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(Narrow(messages[0]->message.CStr()).find("after"), std::string::npos)
      << Narrow(messages[0]->message.CStr());
}

}  // namespace
