// What decides whether a page may run scripts before its environment is
// asked: the window's kind and script switch, the remote debugger's word,
// and whether an open leaves the page.
#include "core/pages/script/page_script_environment.h"

#include <gtest/gtest.h>

#include "core/doctree/nodes/markup_node.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/tests/page_display_doubles.h"
#include "core/pages/tests/page_events_doubles.h"
#include "core/pages/windows/browser_window.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

namespace {

// Runtimes are told apart by their address only.
DomRuntime* RuntimeNumber(int n) {
  static char runtimes[4];
  return reinterpret_cast<DomRuntime*>(&runtimes[n]);
}

class PageScriptEnvironmentTest : public PageServicesFixture {
 protected:
  void TearDown() override {
    PageDocument::SetDebuggerAttached(false);
    PageServicesFixture::TearDown();
  }
};

TEST_F(PageScriptEnvironmentTest, OnlyWindowsOfScriptKindsWithTheSwitchSetAllowScripts) {
  struct Case {
    int32_t type;
    bool script_switch, allowed;
  };
  // Browsing windows, and the utility kinds that never run page scripts.
  const Case cases[] = {{0, true, true},   {19, true, true},  {12, true, true},
                        {1, true, false},  {5, true, false},  {17, true, false},
                        {20, true, false}, {-1, true, false}, {0, false, false}};
  for (const Case& c : cases) {
    BrowserWindow window;
    window.SetType(c.type);
    window.SetScriptSwitch(c.script_switch);
    EXPECT_EQ(WindowAllowsScripts(&window), c.allowed) << c.type << " " << c.script_switch;
  }
  EXPECT_FALSE(WindowAllowsScripts(nullptr));
}

TEST_F(PageScriptEnvironmentTest, AnOpenLeavesThePageUnlessItJumpsWithinItsOwnUrl) {
  ShownPage shown("page", &log_);
  Make(&shown, "http://pages.test/dir/page.html");
  struct Case {
    const char* url;
    bool force, leaves;
  };
  const Case cases[] = {
      {"http://pages.test/dir/page.html#part", false, false},
      {"http://pages.test/dir/page.html#part", true, true},
      {"http://pages.test/dir/page.html", false, true},
      {"http://pages.test/dir/other.html#part", false, true},
      {"mailto:someone@pages.test", false, false},
      {"mailto:someone@pages.test", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown.page->OpenLeavesDocument(Url(c.url), c.force), c.leaves)
        << c.url << " " << c.force;
  EXPECT_FALSE(shown.page->OpenLeavesDocument(UrlHandle(), true));
}

// While the debugger is attached every page makes its environment for user
// scripts, whatever the preferences say; once it leaves they decide again.
TEST_F(PageScriptEnvironmentTest, TheDebuggersWordGivesEveryPageItsEnvironment) {
  SetPref(PREF_GROUP_SCRIPT, "User Prefs", "User JavaScript", 0);
  SetPref(PREF_GROUP_SCRIPT, "User Prefs", "Always Load User JavaScript", 0);
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/debugged.html", u"<p>debugged");
  ASSERT_EQ(shown.page->EnsureEnvironmentForUserScripts(true, false, false), STATUS_OK);
  EXPECT_EQ(shown.scripts.constructs, 0);
  PageDocument::SetDebuggerAttached(true);
  EXPECT_TRUE(PageDocument::IsDebuggerAttached());
  ASSERT_EQ(shown.page->EnsureEnvironmentForUserScripts(true, false, false), STATUS_OK);
  EXPECT_EQ(shown.scripts.constructs, 1);
  PageDocument::SetDebuggerAttached(false);
  ASSERT_EQ(shown.page->EnsureEnvironmentForUserScripts(true, false, false), STATUS_OK);
  EXPECT_EQ(shown.scripts.constructs, 1);
}

// Text runs through the environment's port, made when missing; a window
// that runs no scripts, a maker that fails and an environment without a
// port answer as such, a port out of memory answers so rather than a run,
// and a failed making is tried again next time.
TEST_F(PageScriptEnvironmentTest, TextRunsThroughTheEnvironmentMadeForIt) {
  ShownPage shown("page", &log_);
  Load(&shown, "http://pages.test/eval.html", u"<p>eval");
  shown.scripts.made_runtime = RuntimeNumber(0);
  struct Case {
    const char* name;
    int32_t window_type;
    Status construct;
    Status eval;
    Status answer;
    int constructs;
  } cases[] = {
      {"a window of type 1 runs no scripts", 1, STATUS_OK, STATUS_OK, Status(-1), 0},
      {"the maker runs out of memory", 0, STATUS_NO_MEMORY, STATUS_OK, Status(-1), 1},
      {"no port to run text", 0, STATUS_OK, STATUS_NOT_SUPPORTED, Status(-3), 2},
      {"the port runs out of memory queueing the text", 0, STATUS_OK, STATUS_NO_MEMORY,
       STATUS_NO_MEMORY, 2},
      {"the environment refuses the text", 0, STATUS_OK, STATUS_ERROR, Status(-1), 2},
      {"made before: run at once", 0, STATUS_OK, STATUS_OK, STATUS_OK, 2},
  };
  for (const Case& c : cases) {
    log_.clear();
    shown.window.SetType(c.window_type);
    shown.scripts.construct_answer = c.construct;
    shown.scripts.eval_answer = c.eval;
    EXPECT_EQ(shown.page->EvalText(u"go()"), c.answer) << c.name;
    EXPECT_EQ(shown.scripts.constructs, c.constructs) << c.name;
    EXPECT_EQ(log_, c.answer.IsOk() ? std::vector<std::string>{"page evaluates go()"}
                                    : std::vector<std::string>{})
        << c.name;
  }
  EXPECT_EQ(shown.scripts.runtime, RuntimeNumber(0));
}

// Whether a script may write into a page: a chain of parser-run scripts
// of the page itself writes into it (not into a page parsed as XML); a
// timer's thread, a chain broken by another kind, and a frame's parser-run
// script aimed at its parent page or itself are refused or replace it.
TEST_F(PageScriptEnvironmentTest, OnlyTheParsersOwnScriptsWriteIntoAPage) {
  ShownPage top("top", &log_);
  Load(&top, "http://pages.test/top.html", u"<p>top");
  ShownPage frame("frame", &log_);
  frame.manager.SetParentDocument(top.page.get());
  Load(&frame, "http://pages.test/frame.html", u"<p>frame", 0);
  top.scripts.runtime = RuntimeNumber(0);
  top.scripts.runtime_pages = {{RuntimeNumber(1), frame.page.get()}, {RuntimeNumber(2), nullptr}};
  TaskDouble inline_script, outer_inline, timer;
  top.scripts.kinds = {
      {&inline_script, SCRIPT_THREAD_INLINE}, {&outer_inline, SCRIPT_THREAD_INLINE}, {&timer, 1}};
  struct Case {
    const char* name;
    DomRuntime* runtime;
    ScriptTask* current;
    std::map<ScriptTask*, ScriptTask*> interrupted;
    int32_t answer;
  } cases[] = {
      {"its own parser-run script", RuntimeNumber(0), &inline_script, {}, 3},
      {"parser-run scripts inside each other",
       RuntimeNumber(0),
       &inline_script,
       {{&inline_script, &outer_inline}},
       3},
      {"a timer inside a parser-run script",
       RuntimeNumber(0),
       &timer,
       {{&timer, &inline_script}},
       3},
      {"a parser-run script inside a timer",
       RuntimeNumber(0),
       &inline_script,
       {{&inline_script, &timer}},
       -9},
      {"a timer alone", RuntimeNumber(0), &timer, {}, 2},
      {"no thread", RuntimeNumber(0), nullptr, {}, 2},
      {"a frame's parser-run script on its parent", RuntimeNumber(1), &inline_script, {}, -9},
      {"a frame's timer on its parent", RuntimeNumber(1), &timer, {}, 2},
      {"a runtime of no page", RuntimeNumber(2), &inline_script, {}, 2},
  };
  for (const Case& c : cases) {
    top.scripts.current_thread = c.current;
    top.scripts.interrupted = c.interrupted;
    EXPECT_EQ(top.page->CheckRewriteAllowed(c.runtime, c.current), c.answer) << c.name;
  }
  // The same parser-run script refused in a page parsed as XML.
  ShownPage xml("xml", &log_);
  UrlHandle url = Url("http://pages.test/doc.xml");
  ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, u"<r><p>xml</p></r>"), STATUS_OK);
  ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
  ASSERT_EQ(url.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_XML), STATUS_OK);
  xml.page = MakeOwn<PageDocument>(&xml.manager, url, 240, 320, TOP_FRAME_ID, false);
  ASSERT_TRUE(xml.page);
  xml.Attach();
  ASSERT_EQ(xml.page->StartLoading(), Status(3));
  ASSERT_TRUE(xml.page->GetMarkupDocument()->IsXmlDocument());
  xml.scripts.runtime = RuntimeNumber(3);
  xml.scripts.kinds = top.scripts.kinds;
  xml.scripts.current_thread = &inline_script;
  EXPECT_EQ(xml.page->CheckRewriteAllowed(RuntimeNumber(3), &inline_script), -9);
  xml.scripts.current_thread = &timer;
  EXPECT_EQ(xml.page->CheckRewriteAllowed(RuntimeNumber(3), &timer), 2);
  frame.manager.SetParentDocument(nullptr);
}

// A script opening a shown page for writing: its own parser-run script
// writes into it (a page without a tree gets one, under a URL made from
// the writer's with the type asked for); a frame's timer has the manager
// show a new page for its writes, which takes the writer's base; a frame's
// parser-run script aimed at its parent is refused; a hidden page or a
// runtime of no page changes nothing.
TEST_F(PageScriptEnvironmentTest, AScriptOpensAPageForItsWritesOrHasItReplaced) {
  ShownPage top("top", &log_);
  Load(&top, "http://pages.test/top.html", u"<p>top");
  ShownPage frame("frame", &log_);
  frame.manager.SetParentDocument(top.page.get());
  Load(&frame, "http://pages.test/frame.html", u"<base href='http://base.test/dir/'><p>frame", 0);
  ShownPage fresh("fresh", &log_);
  Load(&fresh, "http://pages.test/fresh.html", u"<p>fresh");
  TaskDouble inline_script, timer;
  top.scripts.runtime = RuntimeNumber(0);
  top.scripts.runtime_pages = {{RuntimeNumber(0), top.page.get()},
                               {RuntimeNumber(1), frame.page.get()}};
  top.scripts.kinds = {{&inline_script, SCRIPT_THREAD_INLINE}, {&timer, 1}};
  top.scripts.current_thread = &inline_script;
  PageDocument* replacement = &*fresh.page;

  // Hidden: nothing happens.
  EXPECT_EQ(top.page->OpenForWriting(RuntimeNumber(0), UrlHandle(), "", &replacement), STATUS_OK);
  EXPECT_EQ(replacement, nullptr);
  top.page->SetShown(true);
  MarkupDocument* tree = top.page->GetMarkupDocument();
  EXPECT_EQ(top.page->OpenForWriting(RuntimeNumber(0), UrlHandle(), "", &replacement), STATUS_OK);
  EXPECT_EQ(replacement, nullptr);
  EXPECT_EQ(top.page->GetMarkupDocument(), tree);
  EXPECT_EQ(top.page->OpenForWriting(RuntimeNumber(3), UrlHandle(), "", &replacement), STATUS_OK);
  EXPECT_TRUE(top.services.script_documents.empty());

  // A frame's parser-run script on its parent is refused.
  frame.scripts.current_thread = &inline_script;
  EXPECT_EQ(top.page->OpenForWriting(RuntimeNumber(1), UrlHandle(), "", &replacement), Status(-9));
  EXPECT_TRUE(top.services.script_documents.empty());

  // A frame's timer: the manager shows a new page, which takes the base.
  frame.scripts.current_thread = &timer;
  top.services.script_document = fresh.page.get();
  EXPECT_EQ(top.page->OpenForWriting(RuntimeNumber(1), UrlHandle(), "text/plain", &replacement),
            STATUS_OK);
  EXPECT_EQ(replacement, fresh.page.get());
  ASSERT_EQ(top.services.script_documents.size(), 1u);
  EXPECT_EQ(top.services.script_documents[0].task, &timer);
  const UrlHandle& made = top.services.script_documents[0].url;
  ByteString type;
  ASSERT_EQ(made.CopyStringAttribute(URL_STR_CONTENT_TYPE, &type), STATUS_OK);
  EXPECT_STREQ(type.CStr(), "text/plain");
  EXPECT_EQ(fresh.page->GetMarkupDocument()->State()->GetBaseUrl().Record(),
            Url("http://base.test/dir/").Record());
  // The manager making none, or still showing this page.
  top.services.script_document_answer = STATUS_NOT_SUPPORTED;
  EXPECT_EQ(top.page->OpenForWriting(RuntimeNumber(1), UrlHandle(), "", &replacement),
            STATUS_NOT_SUPPORTED);
  top.services.script_document_answer = STATUS_OK;
  top.services.script_document = top.page.get();
  top.services.current = top.page.get();
  EXPECT_EQ(top.page->OpenForWriting(RuntimeNumber(1), UrlHandle(), "", &replacement),
            STATUS_NO_MEMORY);
  EXPECT_EQ(replacement, nullptr);
  top.page->SetShown(false);

  // A page without a tree gets one for its own script's writes.
  ShownPage blank("blank", &log_);
  Make(&blank, "http://pages.test/blank.html");
  blank.scripts.runtime = RuntimeNumber(2);
  blank.scripts.runtime_pages = {{RuntimeNumber(2), blank.page.get()}};
  blank.scripts.kinds = top.scripts.kinds;
  blank.scripts.current_thread = &inline_script;
  blank.page->SetShown(true);
  ASSERT_EQ(blank.page->GetMarkupDocument(), nullptr);
  const UrlRecord* before = blank.page->GetUrl().Record();
  EXPECT_EQ(blank.page->OpenForWriting(RuntimeNumber(2), UrlHandle(), "", &replacement), STATUS_OK);
  EXPECT_EQ(replacement, nullptr);
  ASSERT_NE(blank.page->GetMarkupDocument(), nullptr);
  EXPECT_TRUE(blank.page->IsScriptWriteOpen());
  EXPECT_NE(blank.page->GetUrl().Record(), before);
  EXPECT_EQ(blank.services.loading.Record(), blank.page->GetUrl().Record());
  ASSERT_EQ(blank.page->GetUrl().CopyStringAttribute(URL_STR_CONTENT_TYPE, &type), STATUS_OK);
  EXPECT_STREQ(type.CStr(), "text/html");
  EXPECT_EQ(blank.page->WriteText(&inline_script, u"<p>written"), 3);
  blank.page->SetShown(false);
  frame.manager.SetParentDocument(nullptr);
}

}  // namespace
