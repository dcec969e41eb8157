// A window's navigation manager against nginx: typed addresses load into a
// page document fed with the data as it arrives; redirects show their
// target under one entry; failures show the server's page or an error
// page; links add entries that back and forward walk; reloads ask the
// server as the reload kind says. The manager hands its pages their URL
// messages and their reflow and suspension messages itself.
#include "core/pages/navigation/navigation_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wince/stand_in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/base/console/message_console.h"
#include "core/base/host/error_message_box.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/time/current_time.h"
#include "core/display/sheets/builtin_sheets_module.h"
#include "core/display/testing/memory_child_view.h"
#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/doctree/wml/wml_context.h"
#include "core/doctree/wml/wml_deck_window.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/file/core_file.h"
#include "core/forms/check_field_value.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/radio_group.h"
#include "core/forms/select_binding_maker.h"
#include "core/forms/select_widget_binding.h"
#include "core/forms/submit/submit_request.h"
#include "core/graphics/images/image_module.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/one_pixel_gif.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/replaced/form_control_content.h"
#include "core/layout/traversal/selection_range.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_element_events.h"
#include "core/pages/events/page_submit_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_find.h"
#include "core/pages/interactive/page_view_input.h"
#include "core/pages/interactive/scroll_by_action.h"
#include "core/pages/interactive/window_find.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/loading/document_support_module.h"
#include "core/pages/memory/cached_document_list.h"
#include "core/pages/mime/mime_handler_module.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/loader_iterator.h"
#include "core/pages/testing/recorded_window.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/pages/tests/page_display_doubles.h"
#include "core/pages/tests/page_events_doubles.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/recording_window_control.h"
#include "core/pages/windows/window_spatial_side.h"
#include "core/port/port_window.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/host/host_override_store.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/fonts/fonts_module.h"
#include "core/style/module/style_module.h"
#include "core/style/testing/fixed_font_manager.h"
#include "core/url/cache/url_store_file.h"
#include "core/url/resource/url_reader.h"
#include "core/url/testing/reader_charsets.h"
#include "core/url/testing/url_prefs_running.h"
#include "core/url/visited/visited_module.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/host/widget_host_callback.h"
#include "core/widgets/list/list_model.h"
#include "core/widgets/list/list_widget_item.h"
#include "core/xml/xml_ns_registry.h"
#include "platforms/winmob/port/download/download_handoff.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/win_connection_manager.h"
#include "testing/nginx_peer.h"
#include "testing/one_shot_oracle.h"
#include "testing/scripted_server.h"

namespace {

using nimbo_testing::NginxPeer;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

// A page of the title with the content after its head.
std::string Document(const std::string& title, const std::string& content) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head>" + content + "</html>";
}

std::string Page(const std::string& title, const std::string& body) {
  return Document(title, "<body>" + body + "</body>");
}

// A frameset page: its frameset stands where a body would.
std::string FramesetPage(const std::string& title, const std::string& frameset) {
  return Document(title, frameset);
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class PlainPortWindow final : public PortWindow {};

class NavigationTest : public WindowPagesFixture {
 protected:
  // A test that presses and types gives the window an input router and a
  // platform window, which outlive the window's close below whatever the
  // test's end.
  InputRouter& AttachInput() {
    input_router_.emplace();
    InputRouter::SetCurrent(&*input_router_);
    port_window_.emplace();
    window_->AttachPortWindow(&*port_window_);
    return *input_router_;
  }
  // As Serve, with .zip files sent as application/zip.
  bool ServeZip(std::map<std::string, std::string> files) {
    NginxPeer::Options options;
    options.files = std::move(files);
    options.server_directives = "location ~ \\.zip$ { types { } default_type application/zip; }";
    return StartNginx(options);
  }
  // The page is the URL's, loaded to its end.
  static bool ShowsLoaded(PageDocument* page, const UrlHandle& url) {
    return page && page->GetUrl().Record() == url.Record() && page->IsLoadComplete();
  }
  // Serves a frameset page of two frames, named "menu" and "main" when
  // named, over plain left, right and next pages, opens it and waits for
  // both frames to load; its frames through left and right.
  void OpenPlainPair(bool named, PageDocument** pair, FrameNode** left, FrameNode** right) {
    const std::string frames =
        named ? "<frame name='menu' src='left.html'><frame name='main' src='right.html'>"
              : "<frame src='left.html'><frame src='right.html'>";
    ASSERT_TRUE(Serve(
        {{"pair.html", FramesetPage("Pair", "<frameset cols='120,*'>" + frames + "</frameset>")},
         {"left.html", Page("Left", "<p>left</p>")},
         {"right.html", Page("Right", "<p>right</p>")},
         {"next.html", Page("Next", "<p>next</p>")}}))
        << nginx_.Error();
    Open("/pair.html");
    PageDocument* page = manager_->CurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return page->IsAllLoaded(); }));
    *pair = page;
    *left = page->GetFramesetRoot()->FirstChildFrame();
    ASSERT_NE(*left, nullptr);
    *right = (*left)->NextFrame();
    ASSERT_NE(*right, nullptr);
  }
  // A tap just inside the painted control of the one-letter id; false
  // when the control has no binding.
  bool TapControl(PageDocument* page, char16_t id) {
    FormWidgetBinding* control = PageFormControls::FindElementBinding(ElementById(page, id));
    if (!control) return false;
    int32_t x = 0, y = 0;
    control->GetWidgetDocumentPosition(&x, &y);
    ViewNodeInputListener* view = window_->GetViewInput();
    view->OnPointerDown(PainterPoint{x + 2, y + 2}, POINTER_BUTTON_LEFT, 1, nullptr);
    view->OnPointerUp(PainterPoint{x + 2, y + 2}, POINTER_BUTTON_LEFT, nullptr);
    return true;
  }
  // The address shown in a 240 x 200 view and laid out: the page through
  // shown and its layout hosts, null when a step failed (the failure is
  // reported).
  PageLayoutHosts* ShowLaidOut(const std::string& path, PageDocument** shown) {
    window_->SetViewSize(240, 200);
    Open(path);
    PageDocument* page = manager_->CurrentPage();
    *shown = page;
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
    EXPECT_NE(hosts, nullptr);
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    return hosts;
  }
  // The page's element of a one-letter id, or null.
  static MarkupNode* ElementById(PageDocument* page, char16_t id) {
    for (TreeNode* node = page->GetRootElement(); node; node = node->Next()) {
      auto* e = static_cast<MarkupNode*>(node);
      const uni_char* value = e->IsElement() ? e->GetIdValue() : nullptr;
      if (value && value[0] == id && value[1] == 0) return e;
    }
    return nullptr;
  }
  // The window's view takes the action as a key or a menu gives it.
  int32_t Act(int32_t action) {
    InputCommand command(action, 0);
    return window_->GetDocumentView()->OnInputAction(&command);
  }
  // The element's id, "<none>" without one.
  static std::string IdOf(const MarkupNode* element) {
    const uni_char* id = element ? element->GetIdValue() : nullptr;
    return id ? Narrow(std::u16string(id)) : "<none>";
  }
  // The id of the element the page's interactive document focuses.
  static std::string FocusedIn(PageDocument* page) {
    PageInteractiveHost* host = page ? page->GetInteractive() : nullptr;
    return IdOf(host ? host->Document()->focusedElement : nullptr);
  }
  std::string Dump() {
    PageDocument* page = manager_->CurrentPage();
    return page && page->GetRootElement() ? tree_builder_test::Dump(page->GetRootElement()) : "<none>";
  }
  std::string ShownPath() {
    PageDocument* page = manager_->CurrentPage();
    if (!page) return "<none>";
    ByteString path;
    page->GetUrl().GetStringAttribute(URL_STR_PATH_QUERY, &path);
    return path.CStr() ? path.CStr() : "";
  }
  std::string Title() { return window_->GetTitle().CStr() ? Narrow(window_->GetTitle().CStr()) : ""; }

  std::optional<InputRouter> input_router_;
  std::optional<PlainPortWindow> port_window_;
  // A page's script environment, which outlives the window's close too.
  std::vector<std::string> script_log_;
  std::optional<ScriptsDouble> scripts_;
};

TEST_F(NavigationTest, ATypedAddressLoadsIntoAPageFedAsTheDataArrives) {
  std::string large = "<html><head><title>Large</title></head><body>";
  for (int i = 0; i < 3000; ++i) large += "<p>paragraph " + std::to_string(i);
  large += "</body></html>";
  ASSERT_TRUE(Serve({{"large.html", large}})) << nginx_.Error();

  Open("/large.html");
  ASSERT_NE(manager_->CurrentPage(), nullptr);
  EXPECT_EQ(Dump(), tree_builder_test::DumpOf(large));
  EXPECT_EQ(ShownPath(), "/large.html");
  EXPECT_EQ(manager_->GetEntryCount(), 1);
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), 1);
  EXPECT_EQ(Title(), "Large");
  EXPECT_EQ(control_->LoadEvents(), (std::vector<std::string>{"started", "ended 0"}));
  ASSERT_FALSE(control_->urls.empty());
  EXPECT_NE(Narrow(control_->urls.front()).find("/large.html"), std::string::npos);
  EXPECT_EQ(manager_->GetLastCacheMode(), DOCUMENT_CACHE_BY_EXPIRY);
  nginx_.Stop();
}

// The page's own data ends while its sheet is still on the way: the load
// ends when the sheet comes, not only when the window closes.
TEST_F(NavigationTest, APageWhoseDataEndsBeforeItsInlineLoadsEndsItsLoadWithTheLast) {
  ScriptedServer late;
  ASSERT_TRUE(late.Start({ServerScript().ReadRequest().Sleep(600).Send(
      "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 18\r\n\r\n"
      "p { color: red }  ")}))
      << late.Error();
  const std::string sheet = "http://127.0.0.1:" + std::to_string(late.Port()) + "/late.css";
  ASSERT_TRUE(Serve({{"page.html", "<html><head><link rel=stylesheet href=\"" + sheet +
                                       "\"></head><body><p>text</p></body></html>"}}))
      << nginx_.Error();

  OpenUrlOptions options;
  options.trusted = true;
  options.user_requested = true;
  ASSERT_EQ(manager_->OpenUrl(Url("/page.html"), UrlHandle(), options), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* page = manager_->CurrentPage();
    return page && page->IsParseEndDone();
  }));
  EXPECT_EQ(manager_->GetLoadPhase(), LOAD_PHASE_SHOWN);
  EXPECT_FALSE(manager_->CurrentPage()->InlineWork().AreInlineLoadsDone());
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }, 5000));
  EXPECT_TRUE(manager_->CurrentPage()->InlineWork().AreInlineLoadsDone());
  EXPECT_EQ(control_->LoadEvents(), (std::vector<std::string>{"started", "ended 0"}));
  nginx_.Stop();
  late.Stop();
}

// The device's side of a hand-off: the host answers its yes-or-no boxes,
// and downloads go to its folder.
class HandoffHost final : public PortEnvironment {
 public:
  static constexpr char16_t DOWNLOADS[] = u"\\My Documents\\Downloads\\";
  int32_t SendHostMessage(int32_t code, intptr_t* words, int count) override {
    if (code == HOST_MESSAGE_MESSAGE_BOX && count == HOST_MESSAGE_BOX_WORDS && words[1] == 4) {
      questions.push_back(reinterpret_cast<const char*>(words[3]));
      words[11] = agree ? 1 : 0;
    }
    return 0;
  }
  const uni_char* FolderPath(int32_t folder_id) override {
    return folder_id == DOWNLOAD_FOLDER_ID ? DOWNLOADS : nullptr;
  }
  bool agree = true;
  std::vector<std::string> questions;
};

TEST_F(NavigationTest, DeviceContentFromALinkGoesToTheAgentWholeAndOnlyWhenTheUserAgrees) {
  ASSERT_TRUE(Serve({{"page.html", Page("Shown", "<p>text</p>")}})) << nginx_.Error();
  PortEnvironment* previous = GetPortEnvironment();
  HandoffHost host;
  SetPortEnvironment(&host);
  PortDownloadHandoff::SetMaker(&DownloadHandoff::Make);
  std::filesystem::create_directories(wince::StandIn::HostPath(HandoffHost::DOWNLOADS));
  const std::string content(4000, 'r');
  const struct {
    const char* name;
    const char* path;
    const char* mime;
    // The agent's form of the saved file.
    const char16_t* form;
    bool agree;
    // The body's second half comes this much later.
    int pause_ms;
  } cases[] = {
      {"rights refused", "/r/rights.drc", "application/vnd.oma.drm.rights+wbxml", u"br", false, 0},
      {"rights", "/r/rights.drc", "application/vnd.oma.drm.rights+wbxml", u"br", true, 0},
      {"rights still coming on the headers", "/r/rights.drc",
       "application/vnd.oma.drm.rights+wbxml", u"br", true, 400},
      {"descriptor", "/d/tune.dd", "application/vnd.oma.dd+xml", u"dl", true, 0},
      {"descriptor refused", "/d/tune.dd", "application/vnd.oma.dd+xml", u"dl", false, 200},
      // The shell opens an application descriptor itself, from the file
      // its load was kept in.
      {"application descriptor", "/a/game.jad", "text/vnd.sun.j2me.app-descriptor", nullptr, true,
       0},
  };
  Open("/page.html");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file_name = std::string(c.path).substr(3);
    const std::u16string saved =
        std::u16string(HandoffHost::DOWNLOADS) + std::u16string(file_name.begin(), file_name.end());
    std::filesystem::remove(wince::StandIn::HostPath(saved));
    const size_t shell_before = wince::StandIn::ShellLog().size();
    host.agree = c.agree;
    host.questions.clear();
    ScriptedServer server;
    ASSERT_TRUE(server.Start({ServerScript()
                                  .ReadRequest()
                                  .Send(std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + c.mime +
                                        "\r\nContent-Length: " + std::to_string(content.size()) +
                                        "\r\n\r\n" + content.substr(0, 1000))
                                  .Sleep(c.pause_ms)
                                  .Send(content.substr(1000))}))
        << server.Error();
    Follow("http://127.0.0.1:" + std::to_string(server.Port()) + c.path);
    // The shown page stays, and the load has ended.
    EXPECT_EQ(ShownPath(), "/page.html");
    EXPECT_EQ(manager_->GetEntryCount(), 1);
    ASSERT_EQ(host.questions.size(), 1u);
    if (c.form) {
      EXPECT_NE(host.questions[0].find(file_name), std::string::npos) << host.questions[0];
    }
    EXPECT_NE(host.questions[0].find("127.0.0.1"), std::string::npos) << host.questions[0];
    std::vector<wince::ShellRecord> shell = wince::StandIn::ShellLog();
    shell.erase(shell.begin(), shell.begin() + static_cast<std::ptrdiff_t>(shell_before));
    const std::u16string opened = c.form || shell.empty() ? saved : shell[0].file;
    std::ifstream file(wince::StandIn::HostPath(opened), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    server.Stop();
    if (!c.agree) {
      EXPECT_TRUE(shell.empty());
      EXPECT_TRUE(stored.empty());
      continue;
    }
    ASSERT_EQ(shell.size(), 1u);
    if (c.form) {
      EXPECT_EQ(shell[0].file, DOWNLOAD_AGENT_PATH);
      EXPECT_EQ(shell[0].parameters, std::u16string(c.form) + u" \"" + saved + u"\"");
    } else {
      EXPECT_EQ(shell[0].parameters, u"");
    }
    EXPECT_EQ(stored, content);
  }
  PortDownloadHandoff::SetMaker(nullptr);
  SetPortEnvironment(previous);
  nginx_.Stop();
}

TEST_F(NavigationTest, ARedirectShowsItsTargetUnderOneEntry) {
  NginxPeer::Options options;
  options.files["target.html"] = Page("Target", "<p>arrived</p>");
  options.server_directives =
      "location = /moved { return 301 /target.html; }\n"
      "location = /found { return 302 /target.html; }\n";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();

  for (const char* path : {"/moved", "/found"}) {
    Open(path);
    EXPECT_EQ(ShownPath(), "/target.html") << path;
    ASSERT_FALSE(control_->urls.empty());
    EXPECT_NE(Narrow(control_->urls.back()).find("/target.html"), std::string::npos) << path;
    EXPECT_EQ(Dump(), tree_builder_test::DumpOf(Page("Target", "<p>arrived</p>"))) << path;
    EXPECT_EQ(Title(), "Target") << path;
  }
  // Each open is one entry, never one for the redirect and one for its end.
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), 2);
  nginx_.Stop();
}

TEST_F(NavigationTest, FailuresShowTheServersPageOrAnErrorPage) {
  ASSERT_TRUE(Serve({})) << nginx_.Error();

  Open("/missing.html");
  EXPECT_EQ(ShownPath(), "/missing.html");
  EXPECT_NE(Dump().find("404 Not Found"), std::string::npos) << Dump();

  // Nothing listens on port 1: the connection is refused.
  Open("http://127.0.0.1:1/nowhere.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ShownPath(), "/nowhere.html");
  EXPECT_EQ(page->GetUrl().GetIntAttribute(URL_INT_GENERATED), 1);
  EXPECT_NE(Dump().find("nowhere.html"), std::string::npos) << Dump();
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  // The host was asked first and left it to the error page.
  EXPECT_EQ(control_->errors.size(), 1u);

  // A host that shows the error itself keeps the page that was shown.
  control_->shows_errors = true;
  Open("http://127.0.0.1:1/again.html");
  EXPECT_EQ(ShownPath(), "/nowhere.html");
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  nginx_.Stop();
}

// Back to a kept page restyles its links to the page just left, now
// visited, and no others.
TEST_F(NavigationTest, BackRestylesTheLinksToThePageLeft) {
  NginxPeer::Options options;
  options.files["a.html"] =
      Page("a", "<p><a id=b href='/b.html'>to b</a> <a id=c href='/c.html'>to c</a></p>");
  options.files["b.html"] = Page("b", "<p>page b</p>");
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();

  PageDocument* a = nullptr;
  ASSERT_NE(ShowLaidOut("/a.html", &a), nullptr);
  MarkupNode* to_b = ElementById(a, u'b');
  MarkupNode* to_c = ElementById(a, u'c');
  ASSERT_TRUE(to_b && to_c);
  ASSERT_NE(to_b->GetLayoutBox(), nullptr);
  EXPECT_FALSE(to_b->HasState(MarkupNode::STATE_STYLE_STALE));
  Follow("/b.html");
  ASSERT_NE(manager_->CurrentPage(), a);
  window_->HistoryBack();
  ASSERT_EQ(manager_->CurrentPage(), a);
  EXPECT_TRUE(to_b->HasState(MarkupNode::STATE_STYLE_STALE));
  EXPECT_FALSE(to_c->HasState(MarkupNode::STATE_STYLE_STALE));
  nginx_.Stop();
}

// A view that keeps the colour each run of text is painted in.
class TextColourView final : public DocumentView {
 public:
  void DrawTextRun(int32_t, int32_t, const uni_char* text, int32_t length, int32_t) override {
    drawn[std::u16string(text, static_cast<size_t>(length))] = GetColor();
  }
  std::map<std::u16string, uint32_t> drawn;
};

// The colour each run of text of the laid-out page is painted in, by its
// text, in a 240 x 320 view.
std::map<std::u16string, uint32_t> PaintedTextColours(PageLayoutHosts* hosts) {
  std::vector<uint32_t> pixels(240 * 320, 0);
  PixelBuffer buffer;
  PixelBuffer::Init(240, 320, 240 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                    &buffer);
  RecordingFontEngine fonts;
  BitmapPainter painter(&fonts);
  painter.Attach(&buffer);
  TextColourView view;
  view.SetViewSize(240, 320);
  view.SetPainter(&painter);
  EXPECT_EQ(hosts->Painting()->Display(PixelRect{0, 0, 240, 320}, &view), 0);
  view.SetPainter(nullptr);
  painter.Detach();
  return view.drawn;
}

// Chromium's computed colour (as 0x00BBGGRR) of each element with an id,
// by id: first with the page opened at the first fragment, then after a
// move to the second, "first second".
bool ChromiumFragmentColours(const std::string& page, const std::string& first,
                             const std::string& second, std::map<std::string, std::string>* out,
                             std::string* error) {
  nimbo_testing::OneShotOracle chromium;
  std::vector<std::string> argv = {"/usr/bin/chromium", "--headless"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  for (const char* flag : {"--disable-gpu", "--no-first-run", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync"}) {
    argv.push_back(flag);
  }
  argv.push_back("--user-data-dir={dir}/profile");
  argv.push_back("--dump-dom");
  argv.push_back("file://{dir}/case.html#" + first);
  const std::string script =
      "<script>window.addEventListener('load',function(){"
      "function look(n){document.querySelectorAll('[id]').forEach(function(e){"
      "var c=getComputedStyle(e).color.match(/\\d+/g);"
      "e.setAttribute('data-'+n,((+c[2]<<16)|(+c[1]<<8)|+c[0]).toString(16));});}"
      "look('first');location.hash='" +
      second + "';look('second');});</script>";
  std::string scripted = page;
  scripted.insert(scripted.find("</head>"), script);
  if (!chromium.Run(argv, {{"case.html", scripted}}, 120000)) {
    *error = chromium.Error();
    return false;
  }
  const std::string& dom = chromium.Output();
  auto value = [&](size_t from, const char* name) {
    const std::string key = std::string(" data-") + name + "=\"";
    const size_t at = dom.find(key, from);
    if (at == std::string::npos) return std::string("?");
    const size_t start = at + key.size();
    return dom.substr(start, dom.find('"', start) - start);
  };
  for (size_t at = dom.find(" data-first=\""); at != std::string::npos;
       at = dom.find(" data-first=\"", at + 1)) {
    const size_t open = dom.rfind('<', at);
    const std::string tag = dom.substr(open, dom.find('>', at) - open);
    const size_t id = tag.find(" id=\"");
    if (id == std::string::npos) continue;
    const std::string name = tag.substr(id + 5, tag.find('"', id + 5) - id - 5);
    (*out)[name] = value(open, "first") + " " + value(open, "second");
  }
  if (out->empty()) *error = "no colours in the page";
  return !out->empty();
}

// The element a page's fragment names matches :target, as chromium styles
// it: a page opened at one part, then moved to another by a link inside
// it (a named anchor this time), and back again. The move restyles the old
// target and the new one, and a page opened at a part further down shows
// it.
TEST_F(NavigationTest, TheFragmentsElementMatchesTargetAsChromiumStylesIt) {
  const std::string head =
      "<!DOCTYPE html><html><head><title>t</title><style>:target{color:#00aa00}"
      "p:target+p{color:#0000cc}</style></head>";
  const std::string page = head +
                           "<body><div style='height:600px'></div><p id=o>one</p>"
                           "<p id=n>next</p><a name=two id=a>two</a>"
                           "<p id=p>plain</p></body></html>";
  std::map<std::string, std::string> expected;
  std::string error;
  ASSERT_TRUE(ChromiumFragmentColours(page, "o", "two", &expected, &error))
      << "chromium: " << error;
  ASSERT_TRUE(Serve({{"t.html", page}})) << nginx_.Error();

  PageDocument* shown = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/t.html#o", &shown);
  ASSERT_NE(hosts, nullptr);
  auto colour = [&](char16_t id) {
    ListHead chain;
    CascadeNode* node = GetCascadeForElement(ElementById(shown, id), nullptr, &chain,
                                             shown->GetMarkupDocument()->State(), false);
    const uint32_t value = node ? node->Style()->color : 0xFFFFFFFFu;
    chain.DeleteAll();
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return std::string(text);
  };
  std::map<char16_t, std::string> got;
  for (char16_t id : {u'o', u'n', u'a', u'p'}) got[id] = colour(id);
  // The part lies below the view: the page was opened there.
  EXPECT_GT(shown->ScrollY(), 0);

  ASSERT_EQ(shown->Reflow(true, false, false), 0);
  MarkupNode* old_target = ElementById(shown, u'o');
  ASSERT_FALSE(old_target->HasState(MarkupNode::STATE_STYLE_STALE));
  Follow("/t.html#two");
  ASSERT_EQ(manager_->CurrentPage(), shown) << "a part of the page shown loads nothing";
  EXPECT_TRUE(old_target->HasState(MarkupNode::STATE_STYLE_STALE));
  EXPECT_TRUE(ElementById(shown, u'a')->HasState(MarkupNode::STATE_STYLE_STALE));
  for (char16_t id : {u'o', u'n', u'a', u'p'}) {
    const std::string name(1, static_cast<char>(id));
    SCOPED_TRACE(name);
    ASSERT_EQ(expected.count(name), 1u);
    EXPECT_EQ(got[id] + " " + colour(id), expected[name]);
  }
  // Back to the first part: its element is the target again.
  window_->HistoryBack();
  ASSERT_EQ(manager_->CurrentPage(), shown);
  for (char16_t id : {u'o', u'n', u'a', u'p'})
    EXPECT_EQ(colour(id), got[id]) << static_cast<char>(id);
  nginx_.Stop();
}

// A link with an empty href leads to its own page: it matches :link, and
// a tap on it loads the page again, without the part it was opened at.
TEST_F(NavigationTest, ALinkWithAnEmptyHrefLeadsToItsOwnPage) {
  ASSERT_TRUE(Serve({{"self.html", Page("Self",
                                        "<p id=p>top</p><p><a id=e href=''>again</a> "
                                        "<a id=o href=other.html>other</a></p>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/self.html#p", &page);
  ASSERT_NE(hosts, nullptr);
  auto colour = [&](char16_t id) {
    ListHead chain;
    CascadeNode* node = GetCascadeForElement(ElementById(page, id), nullptr, &chain,
                                             page->GetMarkupDocument()->State(), false);
    const uint32_t value = node ? node->Style()->color : 0xFFFFFFFFu;
    chain.DeleteAll();
    return value;
  };
  // Coloured as the other link, not as the text.
  EXPECT_EQ(colour(u'e'), colour(u'o'));
  EXPECT_NE(colour(u'e'), colour(u'p'));
  MarkupNode* link = ElementById(page, u'e');

  int32_t left = 0, top = 0, right = -1, bottom = -1;
  ASSERT_TRUE(hosts->RestyleOf()->GetBorderRect(link, &left, &top, &right, &bottom));
  const int32_t x = left + 2, y = top + 4;
  InteractiveDocument* interactive = hosts->Interaction()->Document();
  page->OnPointerDown(x, y, 1 << 16);
  ASSERT_TRUE(PumpUntil([&] { return interactive->GetEventsInFlight() == 0; }));
  ASSERT_EQ(page->OnPointerUp(x, y, 1 << 16), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return manager_->CurrentPage() != page && Settled(); }));
  EXPECT_EQ(ShownPath(), "/self.html");
  EXPECT_EQ(manager_->CurrentPage()->GetUrl().GetAnchor(), nullptr);
  nginx_.Stop();
}

// A visit restyles the links to the URL visited in every window: a page
// opened in a second window, and a part of a page jumped to, repaint the
// links to them in the first window's page as visited, and no others.
TEST_F(NavigationTest, AVisitRestylesTheLinksToItInEveryWindow) {
  NginxPeer::Options options;
  options.files["a.html"] = Page("a",
                                 "<p><a id=b href='/b.html'>tob</a> <a id=c href='/c.html'>toc</a> "
                                 "<a id=g href='#f'>tof</a></p><p id=f>f</p>");
  options.files["b.html"] = Page("b", "<p>page b</p>");
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();

  PageDocument* a = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/a.html", &a);
  ASSERT_NE(hosts, nullptr);
  std::map<std::u16string, uint32_t> before = PaintedTextColours(hosts);
  ASSERT_EQ(before.count(u"tob"), 1u);
  ASSERT_EQ(before[u"tob"], before[u"toc"]);

  RecordingWindowControl* control = host_->Adopt(MakeOwn<RecordingWindowControl>());
  BrowserWindow* other = list_->CreateWindow(nullptr, control, 240, 320);
  ASSERT_NE(other, nullptr);
  NavigationManager* there = other->GetNavigationManager();
  OpenUrlOptions open;
  open.trusted = true;
  open.user_requested = true;
  ASSERT_EQ(there->OpenUrl(Url("/b.html"), UrlHandle(), open), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* page = there->CurrentPage();
    return there->GetLoadPhase() == LOAD_PHASE_IDLE && page && page->IsParseEndDone();
  }));
  ASSERT_EQ(a->Reflow(true, false, false), 0);
  std::map<std::u16string, uint32_t> drawn = PaintedTextColours(hosts);
  EXPECT_NE(drawn[u"tob"], drawn[u"toc"]) << "b is visited";
  EXPECT_EQ(drawn[u"tof"], drawn[u"toc"]);

  Follow("/a.html#f");
  ASSERT_EQ(manager_->CurrentPage(), a);
  ASSERT_EQ(a->Reflow(true, false, false), 0);
  drawn = PaintedTextColours(hosts);
  EXPECT_EQ(drawn[u"tof"], drawn[u"tob"]) << "the part is visited";
  EXPECT_NE(drawn[u"toc"], drawn[u"tob"]);
  list_->DeleteWindow(other);
  nginx_.Stop();
}

// A page loaded into one frame of a frameset repaints the links to it in
// the other frames as visited.
TEST_F(NavigationTest, APageLoadedInAFrameRestylesTheLinksToItInTheOtherFrames) {
  ASSERT_TRUE(Serve({{"pair.html", FramesetPage("Pair",
                                                "<frameset cols='120,*'><frame src='left.html'>"
                                                "<frame src='right.html'></frameset>")},
                     {"left.html", Page("Left",
                                        "<p><a href='next.html'>tonext</a> "
                                        "<a href='other.html'>toother</a></p>")},
                     {"right.html", Page("Right", "<p>right</p>")},
                     {"next.html", Page("Next", "<p>next</p>")}}))
      << nginx_.Error();
  window_->SetViewSize(240, 200);
  Open("/pair.html");
  PageDocument* pair = manager_->CurrentPage();
  ASSERT_NE(pair, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return pair->IsAllLoaded(); }));
  FrameNode* left = pair->GetFramesetRoot()->FirstChildFrame();
  ASSERT_NE(left, nullptr);
  FrameNode* right = left->NextFrame();
  ASSERT_NE(right, nullptr);
  PageDocument* index = left->GetPageDocument();
  ASSERT_NE(index, nullptr);
  auto* hosts = dynamic_cast<PageLayoutHosts*>(index->GetLayoutHost());
  ASSERT_NE(hosts, nullptr);
  ASSERT_EQ(index->Reflow(true, false, false), 0);
  std::map<std::u16string, uint32_t> drawn = PaintedTextColours(hosts);
  ASSERT_EQ(drawn.count(u"tonext"), 1u);
  ASSERT_EQ(drawn[u"tonext"], drawn[u"toother"]);

  const UrlHandle next = Url("/next.html");
  window_->OpenUrlInTarget(next, UrlHandle(), right->GetId(), true, false);
  ASSERT_TRUE(PumpUntil([&] { return ShowsLoaded(right->GetPageDocument(), next); }));
  ASSERT_EQ(left->GetPageDocument(), index);
  ASSERT_EQ(index->Reflow(true, false, false), 0);
  drawn = PaintedTextColours(hosts);
  EXPECT_NE(drawn[u"tonext"], drawn[u"toother"]);
  nginx_.Stop();
}

TEST_F(NavigationTest, BackAndForwardShowTheKeptPagesOfTheirEntries) {
  NginxPeer::Options options;
  for (const char* name : {"a", "b", "c"})
    options.files[std::string(name) + ".html"] = Page(name, std::string("<p>page ") + name + "</p>");
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();

  Open("/a.html");
  PageDocument* a = manager_->CurrentPage();
  Follow("/b.html");
  PageDocument* b = manager_->CurrentPage();
  Follow("/c.html");
  EXPECT_EQ(manager_->GetEntryCount(), 3);
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), 3);
  const size_t requests = nginx_.Requests(3).size();

  EXPECT_NE(Narrow(control_->urls.back()).find("/c.html"), std::string::npos);
  window_->HistoryBack();
  EXPECT_EQ(manager_->CurrentPage(), b);
  EXPECT_TRUE(b->IsShown());
  EXPECT_FALSE(manager_->FirstEntry()->NextEntry()->NextEntry()->GetDocument() == b);
  EXPECT_NE(Narrow(control_->urls.back()).find("/b.html"), std::string::npos);
  EXPECT_EQ(Title(), "b");
  window_->HistoryBack();
  EXPECT_EQ(manager_->CurrentPage(), a);
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), 1);
  // At the oldest entry back does nothing.
  window_->HistoryBack();
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), 1);
  window_->HistoryForward();
  window_->HistoryForward();
  EXPECT_EQ(ShownPath(), "/c.html");
  EXPECT_EQ(Title(), "c");
  // Kept pages are shown without a request.
  EXPECT_EQ(nginx_.Requests().size(), requests);

  // A link from an older entry drops the entries after it.
  window_->HistoryBack();
  window_->HistoryBack();
  Follow("/c.html");
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  EXPECT_EQ(window_->GetHighestHistoryPosition(), 2);
  window_->HistoryForward();
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), 2);
  nginx_.Stop();
}

// A step to a kept page is a load to the host like any other: it starts
// and ends loaded, and at its end the window's positions give the counts
// of entries behind and ahead.
TEST_F(NavigationTest, AStepToAKeptPageStartsAndEndsALoadWithTheCountsAfterIt) {
  NginxPeer::Options options;
  for (const char* name : {"a", "b", "c"})
    options.files[std::string(name) + ".html"] =
        Page(name, std::string("<p>page ") + name + "</p>");
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  Open("/a.html");
  Follow("/b.html");
  Follow("/c.html");
  const size_t requests = nginx_.Requests(3).size();
  struct Step {
    bool back;
    int32_t behind, ahead;
  };
  for (const Step& step :
       {Step{true, 1, 1}, Step{true, 0, 2}, Step{false, 1, 1}, Step{false, 2, 0}}) {
    SCOPED_TRACE(step.behind);
    control_->events.clear();
    if (step.back)
      window_->HistoryBack();
    else
      window_->HistoryForward();
    ASSERT_TRUE(PumpUntil([&] { return Settled() && !window_->IsLoading(); }));
    EXPECT_EQ(control_->LoadEvents(),
              (std::vector<std::string>{"started", "ended " + std::to_string(LOAD_END_LOADED)}));
    EXPECT_EQ(window_->GetCurrentHistoryPosition() - window_->GetLowestHistoryPosition(),
              step.behind);
    EXPECT_EQ(window_->GetHighestHistoryPosition() - window_->GetCurrentHistoryPosition(),
              step.ahead);
  }
  // Kept pages, shown again without a request.
  EXPECT_EQ(nginx_.Requests().size(), requests);
  // A step between two entries of one page is no load.
  Follow("/c.html#end");
  control_->events.clear();
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled() && !window_->IsLoading(); }));
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), 3);
  EXPECT_TRUE(control_->LoadEvents().empty());
  nginx_.Stop();
}

TEST_F(NavigationTest, AFragmentOfTheShownPageAddsAnEntryWithoutALoad) {
  ASSERT_TRUE(Serve({{"long.html", Page("Long", "<p id=x>x</p>")}})) << nginx_.Error();
  Open("/long.html");
  PageDocument* page = manager_->CurrentPage();
  const size_t requests = nginx_.Requests(1).size();

  Open("/long.html#x");
  EXPECT_EQ(manager_->CurrentPage(), page);
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  HistoryEntry* jump = manager_->GetCurrentEntry();
  ASSERT_NE(jump, nullptr);
  EXPECT_FALSE(jump->OwnsDocument());
  EXPECT_EQ(nginx_.Requests().size(), requests);
  // Back shows the same page under its first entry.
  window_->HistoryBack();
  EXPECT_EQ(manager_->CurrentPage(), page);
  EXPECT_TRUE(manager_->GetCurrentEntry()->OwnsDocument());

  // Trimming the entry that owns the page hands it to the jump entry.
  window_->HistoryForward();
  window_->TrimHistory(0);
  EXPECT_EQ(manager_->GetEntryCount(), 1);
  EXPECT_EQ(manager_->GetCurrentEntry(), jump);
  EXPECT_TRUE(jump->OwnsDocument());
  EXPECT_EQ(manager_->CurrentPage(), page);
  EXPECT_EQ(Dump(), tree_builder_test::DumpOf(Page("Long", "<p id=x>x</p>")));
  nginx_.Stop();
}

TEST_F(NavigationTest, AReloadFetchesInFullAndARevalidationAsksTheServer) {
  ASSERT_TRUE(Serve({{"page.html", Page("Page", "<p>text</p>")}})) << nginx_.Error();
  Open("/page.html");
  ASSERT_EQ(nginx_.Requests(1).size(), 1u);

  manager_->Reload(true, false, 1, false);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(manager_->GetLastCacheMode(), DOCUMENT_CACHE_RELOAD);
  std::vector<NginxPeer::Request> log = nginx_.Requests(2);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].status, 200);

  manager_->Reload(true, false, 1, true);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(manager_->GetLastCacheMode(), DOCUMENT_CACHE_VALIDATE);
  log = nginx_.Requests(3);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].status, 304);
  // Reloads keep the one entry.
  EXPECT_EQ(manager_->GetEntryCount(), 1);
  EXPECT_NE(manager_->CurrentPage(), nullptr);
  EXPECT_EQ(Dump(), tree_builder_test::DumpOf(Page("Page", "<p>text</p>")));
  nginx_.Stop();
}

TEST_F(NavigationTest, ThePageGetsItsReflowAndSuspensionMessagesFromItsManager) {
  ASSERT_TRUE(Serve({{"p.html", Page("P", "<p>text</p>")}})) << nginx_.Error();
  Open("/p.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);

  page->PostReflowMessage(true, false);
  EXPECT_TRUE(page->IsImmediateReflowPosted() || page->IsReflowPosted());
  ASSERT_TRUE(PumpUntil([&] { return !page->IsImmediateReflowPosted() && !page->IsReflowPosted(); }));

  page->SuspendLayout();
  ASSERT_TRUE(page->IsLayoutSuspended());
  ASSERT_EQ(manager_->GetMessageRouter()->Post(MSG_DOC_SUSPENSION_END, static_cast<MessageParam>(page->GetFrameId()), 0), 1);
  ASSERT_TRUE(PumpUntil([&] { return !page->IsLayoutSuspended(); }));
  EXPECT_EQ(page->GetLayoutSuspensionCount(), -1);
  nginx_.Stop();
}

TEST_F(NavigationTest, ContentNoPageShowsLeavesTheShownPageAndGoesToTheHost) {
  ASSERT_TRUE(ServeZip({
      {"a.html", Page("A", "<p>a</p>")},
      {"pack.zip", std::string("PK\x03\x04", 4) + "zipdata"},
  })) << nginx_.Error();
  Open("/a.html");
  Follow("/pack.zip");
  EXPECT_EQ(ShownPath(), "/a.html");
  EXPECT_EQ(manager_->GetEntryCount(), 1);
  // Without a handler the host is asked, with the type, size and a name.
  EXPECT_EQ(control_->downloads, std::vector<std::string>{"application/zip 11 0"});
  ASSERT_EQ(control_->download_names.size(), 1u);
  EXPECT_EQ(Narrow(control_->download_names[0]), "pack.zip");
  nginx_.Stop();
}

// Content a frame cannot show becomes a page in the frame that links to
// it; the host is not asked.
TEST_F(NavigationTest, AFrameShowsALinkPageForContentItCannotShow) {
  NginxPeer::Options options;
  options.files = {{"outer.html", Page("Outer", "<p>outer</p><iframe src='song.mp3'></iframe>")},
                   {"song.mp3", std::string("ID3\x03", 4) + "sound"}};
  options.server_directives = "location ~ \\.mp3$ { types { } default_type audio/mpeg; }";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  Open("/outer.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  FrameNode* root = page->GetInlineFrameRoot();
  ASSERT_NE(root, nullptr);
  FrameNode* frame = root->FirstChildFrame();
  ASSERT_NE(frame, nullptr);
  NavigationManager* inner = frame->GetNavigationManager();
  ASSERT_TRUE(PumpUntil([&] {
    PageDocument* shown = frame->GetPageDocument();
    return shown && shown->GetUrl().Record() != Url("/song.mp3").Record() &&
           shown->IsLoadComplete() && inner->GetLoadPhase() == LOAD_PHASE_IDLE;
  }));
  PageDocument* link_page = frame->GetPageDocument();
  ASSERT_NE(link_page->GetRootElement(), nullptr);
  const std::string tree = tree_builder_test::Dump(link_page->GetRootElement());
  EXPECT_NE(tree.find("/song.mp3"), std::string::npos) << tree;
  EXPECT_TRUE(control_->downloads.empty());
  nginx_.Stop();
}

// A form the user changed inside an inline frame, or inside a frameset's
// frame, leaves the window's top page pending; the top page's own forms
// are untouched.
TEST_F(NavigationTest, AChangedFormInsideAFrameIsPendingForTheTopPage) {
  ASSERT_TRUE(
      Serve({{"outer.html", Page("Outer", "<p>outer</p><iframe src='inner.html'></iframe>")},
             {"set.html", FramesetPage("Set",
                                       "<frameset cols='50%,*'><frame src='plain.html'>"
                                       "<frame src='outer.html'></frameset>")},
             {"plain.html", Page("Plain", "<p>plain</p>")},
             {"inner.html", Page("Inner", "<form><input id='f' name='f'></form>")}}))
      << nginx_.Error();
  for (const char* path : {"/outer.html", "/set.html"}) {
    SCOPED_TRACE(path);
    Open(path);
    PageDocument* top = manager_->CurrentPage();
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return top->IsAllLoaded(); }));
    // The page that holds the form, however deep.
    PageDocument* inner = nullptr;
    std::function<void(PageDocument*)> find = [&](PageDocument* page) {
      if (!page || inner) return;
      if (ElementById(page, u'f')) inner = page;
      page->ForEachFrameManager([&](NavigationManager* m) { find(m->CurrentPage()); });
    };
    find(top);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner, top);
    EXPECT_FALSE(top->HasPendingFormInTree());
    inner->GetFormDocument()->NoteUserChange(ElementById(inner, u'f'));
    EXPECT_TRUE(top->HasPendingFormInTree());
    PageFormDocument* own = top->FormDocumentIfMade();
    EXPECT_FALSE(own && own->HasPendingForm());
  }
  nginx_.Stop();
}

// A blank first page is no step back: the first real page takes its place.
TEST_F(NavigationTest, ABlankFirstPageIsReplacedByTheNextPage) {
  ASSERT_TRUE(Serve({{"a.html", Page("A", "<p>a</p>")}, {"b.html", Page("B", "<p>b</p>")}}))
      << nginx_.Error();
  OpenUrlOptions blank;
  blank.open_blank_if_empty = true;
  ASSERT_EQ(manager_->OpenUrl(UrlHandle(), UrlHandle(), blank), STATUS_OK);
  ASSERT_NE(manager_->GetCurrentEntry(), nullptr);
  const int32_t position = manager_->GetCurrentEntry()->GetPosition();
  Open("/a.html");
  EXPECT_EQ(manager_->GetEntryCount(), 1);
  EXPECT_EQ(manager_->GetCurrentEntry()->GetPosition(), position);
  EXPECT_TRUE(manager_->GetCurrentEntry()->IsReplaceable());
  Follow("/b.html");
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(ShownPath(), "/a.html");
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(ShownPath(), "/a.html");
  nginx_.Stop();
}

// A type whose row saves and opens its content: the file lands in the
// temporary download folder under the server's name, made unique, and
// nothing is run: the user is asked each time.
TEST_F(NavigationTest, ContentOfASavingRowGoesIntoTheDownloadFolderUnderAUniqueName) {
  const std::string zip = std::string("PK\x03\x04", 4) + "zipdata";
  ASSERT_TRUE(ServeZip({{"a.html", Page("A", "<p>a</p>")}, {"pack.zip", zip}})) << nginx_.Error();
  MimeHandlerModule handlers;
  ASSERT_EQ(RecoveryFrame::Run([&] { handlers.Init(CoreStartupInfo()); }), STATUS_OK);
  MimeHandler* row = handlers.List()->FindExact(std::string_view("application/zip"));
  ASSERT_NE(row, nullptr);
  handlers.List()->SetAction(row->index, VIEWER_SAVE_AND_OPEN, true);
  const uni_char* folder = CurrentFolderTable()->GetPath(FOLDER_TEMP_DOWNLOAD);
  ASSERT_NE(folder, nullptr);
  const std::filesystem::path host = prefs_.Folder().Host(folder);
  std::filesystem::create_directories(host);

  Open("/a.html");
  Follow("/pack.zip");
  ASSERT_TRUE(PumpUntil([&] { return manager_->GetLoadPhase() == LOAD_PHASE_IDLE; }));
  Follow("/pack.zip");
  ASSERT_TRUE(PumpUntil([&] { return manager_->GetLoadPhase() == LOAD_PHASE_IDLE; }));
  EXPECT_EQ(ShownPath(), "/a.html");
  EXPECT_TRUE(control_->downloads.empty());
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(host))
    names.push_back(file.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"pack (1).zip", "pack.zip"}));
  // Each save asks before anything opens, naming the file and the server.
  std::vector<std::string> questions;
  for (const std::u16string& q : control_->questions) questions.push_back(Narrow(q));
  EXPECT_EQ(questions, (std::vector<std::string>{"Open pack.zip, saved from 127.0.0.1?",
                                                 "Open pack (1).zip, saved from 127.0.0.1?"}));
  std::ifstream saved(host / "pack.zip", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), zip);
  handlers.Destroy();
  nginx_.Stop();
}

// Content of no known kind that its row says to show is shown as plain
// text: its markup is text, nothing is asked or saved.
TEST_F(NavigationTest, UnknownContentShownByTheBrowserIsPlainText) {
  NginxPeer::Options options;
  options.files = {{"a.html", Page("A", "<p>a</p>")}, {"data.bin", "<b>not markup</b> line"}};
  options.server_directives =
      "location ~ \\.bin$ { types { } default_type application/octet-stream; }";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  MimeHandlerModule handlers;
  ASSERT_EQ(RecoveryFrame::Run([&] { handlers.Init(CoreStartupInfo()); }), STATUS_OK);
  MimeHandler* row = handlers.List()->FindExact(std::string_view("application/octet-stream"));
  ASSERT_NE(row, nullptr);
  handlers.List()->SetAction(row->index, VIEWER_SHOW, true);
  Open("/a.html");
  Follow("/data.bin");
  EXPECT_EQ(ShownPath(), "/data.bin");
  EXPECT_EQ(Url("/data.bin").GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_TEXT);
  const std::string dump = Dump();
  EXPECT_NE(dump.find("\"<b>not markup</b> line\""), std::string::npos) << dump;
  EXPECT_EQ(dump.find("<b> "), std::string::npos) << dump;
  EXPECT_TRUE(control_->downloads.empty());
  EXPECT_TRUE(control_->questions.empty());
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  handlers.Destroy();
  nginx_.Stop();
}

}  // namespace

namespace {

// Records the error boxes the core asks for.
class RecordingBoxes : public MessageBoxHook {
 public:
  int32_t ShowErrorBox(const ErrorMessageBoxRequest& request) override {
    std::vector<std::string> texts;
    for (size_t i = 0; i < request.argument_count; ++i)
      texts.push_back(Narrow(std::u16string(request.arguments[i] ? request.arguments[i] : u"")));
    boxes.push_back({request.text_id, texts});
    return 0;
  }
  std::vector<std::pair<int32_t, std::vector<std::string>>> boxes;
};

// Saves the page with its files through the user data: records the call.
class RecordingInlinesSaver : public PageWithInlinesSaver {
 public:
  Status SaveWithInlines(const UrlHandle&, const uni_char* path, const char* charset,
                         BrowserWindow*, int32_t option) override {
    calls.push_back(Narrow(std::u16string(path)) + " " + (charset ? charset : "<own>") + " " +
                    std::to_string(option));
    return answer;
  }
  std::vector<std::string> calls;
  Status answer = STATUS_OK;
};

std::string ReadSavedFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return "<missing>";
  std::string text;
  char chunk[256];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  std::fclose(file);
  return text;
}

// A shown page saved: its bytes under its own name or one the caller gives,
// its text under a name ending in ".TXT" in the forced encoding, with its
// files through the user data, or as a transfer the host runs.
TEST_F(NavigationTest, ASavedPageKeepsItsBytesOrBecomesTextByItsName) {
  const std::string page =
      "<html><head><title>T</title></head><body><p>Caf&eacute; <b>au</b> lait</p></body></html>";
  ASSERT_TRUE(Serve({{"page.html", page}})) << nginx_.Error();
  const uni_char* folder = CurrentFolderTable()->GetPath(FOLDER_TEMP_DOWNLOAD);
  ASSERT_NE(folder, nullptr);
  const std::filesystem::path host = prefs_.Folder().Host(folder);
  std::filesystem::create_directories(host);
  const std::u16string dir(folder);
  const std::u16string into = dir.back() == u'\\' ? dir : dir + u"\\";
  Open("/page.html");
  const UrlHandle url = Url("/page.html");
  RecordingInlinesSaver inlines;

  const struct {
    const char* what;
    std::u16string folder;
    SaveDocumentOptions options;
    const char* encoding;
    int32_t answer;
    const char* file;      // under the folder; null: none written
    std::string contents;  // of that file
  } cases[] = {
      {"its own name", dir, {}, "", SAVE_DONE, "page.html", page},
      {"a name ending in htm",
       into + u"copy.htm",
       {.name_is_path = true},
       "",
       SAVE_DONE,
       "copy.htm",
       page},
      {"text",
       into + u"notes.TXT",
       {.name_is_path = true},
       "",
       SAVE_DONE,
       "notes.TXT",
       "TCaf\xc3\xa9 au lait"},
      {"text in the forced encoding",
       into + u"latin.txt",
       {.name_is_path = true},
       "iso-8859-1",
       SAVE_DONE,
       "latin.txt",
       "TCaf\xe9 au lait"},
      {"a short name", into + u"x.t", {.name_is_path = true}, "", SAVE_DONE, "x.t", page},
      {"no folder", u"", {}, "", SAVE_NOT_DONE, nullptr, ""},
      {"with its files",
       into + u"full.html",
       {.with_inlines = true, .name_is_path = true, .option = 7},
       "",
       SAVE_DONE,
       nullptr,
       ""},
      {"a transfer", dir, {.transfer = true}, "", SAVE_DONE, "page.html", page},
  };
  for (const auto& c : cases) {
    SetPageWithInlinesSaver(&inlines);
    ASSERT_EQ(window_->SetForcedEncoding(c.encoding), STATUS_OK);
    const std::filesystem::path written = c.file ? host / c.file : host;
    if (c.file) std::filesystem::remove(written);
    EXPECT_EQ(window_->SaveDocument(url, c.folder.empty() ? nullptr : c.folder.c_str(), c.options),
              c.answer)
        << c.what;
    if (c.file) {
      EXPECT_EQ(ReadSavedFile(written), c.contents) << c.what;
    }
  }
  SetPageWithInlinesSaver(nullptr);
  ASSERT_EQ(window_->SetForcedEncoding(""), STATUS_OK);
  EXPECT_EQ(inlines.calls, (std::vector<std::string>{Narrow(into) + "full.html <own> 7"}));
  ASSERT_EQ(control_->transfers.size(), 1u);
  EXPECT_EQ(control_->transfers[0].first, into + u"page.html");
  EXPECT_EQ(control_->transfers[0].second, 2);

  // Without the user data's saver, a page with its files is not saved; a
  // transfer the host refuses is no save.
  EXPECT_EQ(window_->SaveDocument(url, folder, {.with_inlines = true}), SAVE_NOT_DONE);
  control_->transfer_answer = STATUS_ERROR;
  EXPECT_EQ(window_->SaveDocument(url, folder, {.transfer = true, .transfer_kind_one = true}),
            SAVE_NOT_DONE);
  EXPECT_EQ(control_->transfers.back().second, 1);

  // A page that was never loaded has nothing to copy: the error box names it.
  RecordingBoxes boxes;
  SetMessageBoxHook(&boxes);
  const UrlHandle never = Url("/never.html");
  EXPECT_EQ(window_->SaveDocument(never, folder, {}), SAVE_NOT_DONE);
  SetMessageBoxHook(nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].first, 0);
  ASSERT_FALSE(boxes.boxes[0].second.empty());
  EXPECT_NE(boxes.boxes[0].second[0].find("/never.html"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(host / "never.html"));
  nginx_.Stop();
}

TEST_F(NavigationTest, ACloneKeepsTheHistoryAndLoadsItsPagesAgain) {
  ASSERT_TRUE(Serve({{"a.html", Page("a", "<p>a</p>")}, {"b.html", Page("b", "<p>b</p>")}})) << nginx_.Error();
  Open("/a.html");
  Follow("/b.html");
  window_->SetZoom(150);

  BrowserWindow* copy = nullptr;
  ASSERT_EQ(window_->Clone(&copy, false), STATUS_OK);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(host_->requests.size(), 1u);
  EXPECT_EQ(copy->GetZoom(), 150);
  NavigationManager* copied = copy->GetNavigationManager();
  auto settled = [&] {
    PageDocument* page = copied->CurrentPage();
    return copied->GetLoadPhase() == LOAD_PHASE_IDLE && page && page->IsParseEndDone();
  };
  ASSERT_TRUE(PumpUntil(settled));
  EXPECT_EQ(copied->GetEntryCount(), 2);
  EXPECT_EQ(copy->GetCurrentHistoryPosition(), 2);
  EXPECT_EQ(copied->CurrentPage()->GetUrl().Record(), manager_->CurrentPage()->GetUrl().Record());
  // The older page was not kept: back loads it again into its own entry.
  copy->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] {
    return settled() && copied->CurrentPage()->GetUrl().Record() != manager_->CurrentPage()->GetUrl().Record();
  }));
  EXPECT_EQ(copied->GetEntryCount(), 2);
  EXPECT_EQ(copy->GetCurrentHistoryPosition(), 1);
  EXPECT_EQ(copy->GetHighestHistoryPosition(), 2);
  EXPECT_EQ(tree_builder_test::Dump(copied->CurrentPage()->GetRootElement()),
            tree_builder_test::DumpOf(Page("a", "<p>a</p>")));
  nginx_.Stop();
}

TEST_F(NavigationTest, ADocumentsTargetsOpenWhereTheyName) {
  ASSERT_TRUE(Serve({{"a.html", Page("a", "<p>a</p>")}, {"b.html", Page("b", "<p>b</p>")}})) << nginx_.Error();
  Open("/a.html");
  PageDocument* source = manager_->CurrentPage();

  enum Where { HERE, NEW_WINDOW, SIDE };
  const struct {
    const char16_t* target;
    Where where;
  } cases[] = {{u"_self", HERE}, {u"_top", HERE}, {u"_blank", NEW_WINDOW}, {u"side", NEW_WINDOW}, {u"side", SIDE}};
  const UrlHandle b = Url("/b.html");
  for (const auto& c : cases) {
    const int32_t before = list_->Count();
    OpenRequest request;
    request.target = c.target;
    request.user_action = true;
    ASSERT_EQ(list_->OpenUrlFromDocument(b, window_, source, request), STATUS_OK);
    EXPECT_EQ(list_->Count(), before + (c.where == NEW_WINDOW ? 1 : 0)) << Narrow(c.target);
    BrowserWindow* target = window_;
    int32_t frame = -1;
    if (c.where == SIDE) target = list_->FindOrCreateWindowByName(window_, u"side", &frame, false);
    if (c.where == NEW_WINDOW)
      for (BrowserWindow* w = list_->First(); w; w = static_cast<BrowserWindow*>(w->Next())) target = w;
    ASSERT_NE(target, nullptr);
    NavigationManager* manager = target->GetNavigationManager();
    ASSERT_TRUE(PumpUntil([&] {
      PageDocument* page = manager->CurrentPage();
      return manager->GetLoadPhase() == LOAD_PHASE_IDLE && page && page->IsParseEndDone() &&
             page->GetUrl().Record() == b.Record();
    })) << Narrow(c.target);
    if (c.where == NEW_WINDOW) {
      EXPECT_EQ(target->GetOpener(), window_) << Narrow(c.target);
    }
    if (c.where == HERE) {
      // Back to the source page for the next case.
      window_->HistoryBack();
      source = manager_->CurrentPage();
    }
  }
  int32_t side_frame = -1;
  BrowserWindow* side = list_->FindOrCreateWindowByName(window_, u"side", &side_frame, false);
  ASSERT_NE(side, nullptr);
  // The second open aimed at "side" went to the window of that name.
  EXPECT_EQ(side->GetNavigationManager()->GetEntryCount(), 2);
  nginx_.Stop();
}

}  // namespace

namespace {

TEST_F(NavigationTest, ARefreshToTheSamePageNeedsTheHostsWordAndToAnotherGoesOn) {
  ASSERT_TRUE(Serve({{"a.html", Page("a", "<p>a</p>")}, {"b.html", Page("b", "<p>b</p>")}})) << nginx_.Error();
  Open("/a.html");
  const UrlHandle a = manager_->CurrentPage()->GetUrl();
  const MessageParam a_id = reinterpret_cast<MessageParam>(a.Record());
  ASSERT_EQ(nginx_.Requests(1).size(), 1u);

  control_->refresh_answer = 0;
  manager_->ScheduleRefresh(a_id, 100);
  ASSERT_TRUE(PumpUntil([&] { return !control_->refreshes.empty(); }));
  EXPECT_EQ(manager_->GetLoadPhase(), LOAD_PHASE_IDLE);
  EXPECT_EQ(manager_->CurrentPage()->GetUrl().Record(), a.Record());

  control_->refresh_answer = 1;
  manager_->ScheduleRefresh(a_id, 100);
  ASSERT_TRUE(PumpUntil([&] { return control_->refreshes.size() == 2 && Settled(); }));
  EXPECT_EQ(nginx_.Requests(2).size(), 2u);
  EXPECT_EQ(manager_->GetEntryCount(), 1);

  // Another page loads whatever the host says.
  control_->refresh_answer = 0;
  const UrlHandle b = Url("/b.html");
  manager_->ScheduleRefresh(reinterpret_cast<MessageParam>(b.Record()), 100);
  ASSERT_TRUE(PumpUntil([&] {
    return Settled() && manager_->CurrentPage() && manager_->CurrentPage()->GetUrl().Record() == b.Record();
  }));
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  nginx_.Stop();
}

TEST_F(NavigationTest, APagesOwnRefreshGoesToTheNamedPageOrAgainOnlyByTheHostsWord) {
  ASSERT_TRUE(Serve({{"go.html", "<html><head><meta http-equiv=refresh content=\"0; url=/b.html\">"
                                 "</head><body>go</body></html>"},
                     {"self.html", "<html><head><meta http-equiv=refresh content=\"0\">"
                                   "</head><body>self</body></html>"},
                     {"late.html", "<html><head><meta http-equiv=refresh content=\"1; url=/go.html\">"
                                   "</head><body>late</body></html>"},
                     {"b.html", Page("b", "<p>b</p>")}}))
      << nginx_.Error();
  const UrlHandle b = Url("/b.html");
  Open("/go.html");
  ASSERT_TRUE(PumpUntil([&] {
    return Settled() && manager_->CurrentPage() && manager_->CurrentPage()->GetUrl().Record() == b.Record();
  })) << ShownPath();
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  EXPECT_EQ(Title(), "b");

  // A page left before its refresh is due takes the refresh with it.
  Open("/late.html");
  Open("/b.html");
  EXPECT_FALSE(PumpUntil([&] { return ShownPath() != "/b.html"; }, 1500));
  EXPECT_EQ(ShownPath(), "/b.html");

  // "Client Refresh" is off: a page naming itself stays as it was.
  const size_t before = nginx_.Requests().size();
  Open("/self.html");
  EXPECT_FALSE(PumpUntil([&] { return nginx_.Requests().size() > before + 1; }, 500));
  EXPECT_EQ(nginx_.Requests().size(), before + 1);
  EXPECT_EQ(ShownPath(), "/self.html");
  nginx_.Stop();
}

// A frameset kept in the history starts its refresh again when it is
// shown again, as its load's end did: one of its own URL (with "Client
// Refresh" on) loads it again; one to another URL waits for no page that
// was left once.
TEST_F(NavigationTest, AFramesetShownAgainFromTheHistoryStartsItsOwnRefreshAgain) {
  auto frameset = [](const std::string& refresh) {
    return "<!DOCTYPE html><html><head><title>Pair</title><meta http-equiv=refresh content=\"" +
           refresh +
           "\"></head><frameset cols='120,*'><frame src='left.html'><frame src='right.html'>"
           "</frameset></html>";
  };
  ASSERT_TRUE(Serve({{"own.html", frameset("1")},
                     {"away.html", frameset("1; url=/b.html")},
                     {"left.html", Page("Left", "<p>left</p>")},
                     {"right.html", Page("Right", "<p>right</p>")},
                     {"b.html", Page("b", "<p>b</p>")},
                     {"c.html", Page("c", "<p>c</p>")}}))
      << nginx_.Error();
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  ASSERT_NE(network, nullptr);
  const int32_t client_refresh = network->FindInt("User Prefs", "Client Refresh");
  ASSERT_EQ(network->SetRuntimeInt(client_refresh, 1), STATUS_OK);
  auto asked_for = [&](const std::string& path) {
    size_t count = 0;
    for (const NginxPeer::Request& request : nginx_.Requests())
      count += request.request_line.rfind("GET " + path + " ", 0) == 0 ? 1 : 0;
    return count;
  };
  struct Case {
    const char* path;
    bool loads_again;
  } cases[] = {{"/own.html", true}, {"/away.html", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Open(c.path);
    PageDocument* pair = manager_->CurrentPage();
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(pair->GetFramesetRoot(), nullptr);
    // Left before its refresh is due.
    Open("/c.html");
    const size_t before = asked_for(c.path);
    window_->HistoryBack();
    ASSERT_EQ(manager_->CurrentPage(), pair);
    EXPECT_EQ(PumpUntil([&] { return asked_for(c.path) > before || ShownPath() != c.path; }, 2500),
              c.loads_again)
        << ShownPath();
    EXPECT_EQ(ShownPath(), c.path);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  }
  ASSERT_EQ(network->SetRuntimeInt(client_refresh, 0), STATUS_OK);
  nginx_.Stop();
}

TEST_F(NavigationTest, AServedPageAsksForItsSitesIconOnceItsOwnLoadsAreIn) {
  ASSERT_TRUE(Serve({{"a.html", Page("a", "<p>a</p>")}})) << nginx_.Error();
  SetFavicons(true);
  Open("/a.html");
  ASSERT_TRUE(PumpUntil([&] { return nginx_.Requests().size() == 2 && Settled(); }));
  const std::vector<NginxPeer::Request> requests = nginx_.Requests();
  EXPECT_EQ(requests[0].request_line.rfind("GET /a.html ", 0), 0u) << requests[0].request_line;
  EXPECT_EQ(requests[1].request_line.rfind("GET /favicon.ico ", 0), 0u) << requests[1].request_line;
  EXPECT_EQ(requests[1].status, 404);
  EXPECT_TRUE(manager_->IsLoadFinished());
  nginx_.Stop();
}

TEST_F(NavigationTest, LeavingAPageKeepsWhereItWasScrolledInItsEntry) {
  std::string tall = "<p id=t>top</p>";
  for (int i = 0; i < 80; ++i) tall += "<p>line " + std::to_string(i) + "</p>";
  ASSERT_TRUE(Serve({{"a.html", Page("a", tall)}, {"b.html", Page("b", "<p>b</p>")}})) << nginx_.Error();
  Open("/a.html");
  PageDocument* a = manager_->CurrentPage();
  ASSERT_EQ(a->Reflow(true, false, false), 0);
  ASSERT_GT(a->GetDocumentHeight(), 600);
  a->SetScrollY(300, false, 0);
  ASSERT_EQ(a->ScrollY(), 300);
  HistoryEntry* first = manager_->GetCurrentEntry();
  EXPECT_EQ(first->GetSavedScrollY(), -1);
  Follow("/b.html");
  EXPECT_EQ(first->GetSavedScrollX(), 0);
  EXPECT_EQ(first->GetSavedScrollY(), 300);
  // Going back stores the page left as well.
  HistoryEntry* second = manager_->GetCurrentEntry();
  window_->HistoryBack();
  EXPECT_EQ(manager_->CurrentPage(), a);
  EXPECT_EQ(second->GetSavedScrollY(), 0);
  nginx_.Stop();
}

// The view shows a laid-out page at its content size: a page taller than
// the view gets its vertical bar, a short one none, and a page no longer
// shown leaves the view to the page that is.
TEST_F(NavigationTest, TheViewTakesTheShownPagesContentSizeAndItsBars) {
  std::string tall;
  for (int i = 0; i < 80; ++i) tall += "<p>line " + std::to_string(i) + "</p>";
  ASSERT_TRUE(Serve({{"short.html", Page("s", "<p>one line</p>")}, {"tall.html", Page("t", tall)}}))
      << nginx_.Error();
  DocumentView* view = window_->GetDocumentView();
  PageDocument* shorter = nullptr;
  ASSERT_NE(ShowLaidOut("/short.html", &shorter), nullptr);
  EXPECT_EQ(view->GetContentHeight(), shorter->GetDocumentHeight());
  EXPECT_LT(view->GetContentHeight(), 200);
  EXPECT_FALSE(view->IsVerticalScrollbarVisible());

  Follow("/tall.html");
  PageDocument* taller = manager_->CurrentPage();
  ASSERT_EQ(taller->Reflow(true, false, false), 0);
  EXPECT_GT(taller->GetDocumentHeight(), 600);
  EXPECT_EQ(view->GetContentHeight(), taller->GetDocumentHeight());
  EXPECT_TRUE(view->IsVerticalScrollbarVisible());
  // Content as wide as the laid-out page, never wider than the view with
  // its bar.
  EXPECT_GT(view->GetContentWidth(), 0);
  EXPECT_LE(view->GetContentWidth(), 240);

  // The page left is hidden: a layout of it leaves the view as it is.
  EXPECT_TRUE(shorter->IsHidden());
  EXPECT_FALSE(shorter->IsShown());
  ASSERT_EQ(shorter->Reflow(true, false, false), 0);
  EXPECT_EQ(view->GetContentHeight(), taller->GetDocumentHeight());
  nginx_.Stop();
}

// What the view asks the shown page for its bars and frames: a page tells
// its root box's height (the body's margins inside it), a frameset that it
// is one and has no root box.
TEST_F(NavigationTest, APageTellsTheViewItsRootBoxHeightAndAFramesetThatItIsOne) {
  ASSERT_TRUE(Serve({{"block.html", Page("b", "<div style='height:150px'></div>")},
                     {"pair.html", FramesetPage("Pair",
                                                "<frameset cols='120,*'><frame src='block.html'>"
                                                "<frame src='block.html'></frameset>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  ASSERT_NE(ShowLaidOut("/block.html", &page), nullptr);
  EXPECT_FALSE(page->IsFramesetDocument());
  EXPECT_EQ(page->GetRootBoxHeight(), 166);
  Open("/pair.html");
  PageDocument* pair = manager_->CurrentPage();
  ASSERT_NE(pair, nullptr);
  EXPECT_TRUE(pair->IsFramesetDocument());
  EXPECT_EQ(pair->GetRootBoxHeight(), 0);
  EXPECT_EQ(pair->GetViewFrameMode(), 0);
  nginx_.Stop();
}

// A page scrolled down and left: when its entry's page has gone and back
// loads it again, the new page lands where the old one was once its layout
// reaches that far; a kept page shown again goes straight back.
TEST_F(NavigationTest, BackBringsAPageToTheScrollPositionItsEntryKept) {
  std::string tall;
  for (int i = 0; i < 80; ++i) tall += "<p>line " + std::to_string(i) + "</p>";
  ASSERT_TRUE(Serve({{"a.html", Page("a", tall)}, {"b.html", Page("b", "<p>b</p>")}}))
      << nginx_.Error();
  DocumentView* view = window_->GetDocumentView();
  PageDocument* a = nullptr;
  ASSERT_NE(ShowLaidOut("/a.html", &a), nullptr);
  ASSERT_GT(a->GetDocumentHeight(), 600);
  a->SetScrollY(300, false, 0);
  ASSERT_EQ(a->Reflow(true, false, false), 0);
  int32_t x = -1, y = -1;
  view->GetViewPosition(&x, &y);
  EXPECT_EQ(y, 300);
  HistoryEntry* first = manager_->GetCurrentEntry();

  Follow("/b.html");
  ASSERT_EQ(manager_->CurrentPage()->Reflow(true, false, false), 0);
  view->GetViewPosition(&x, &y);
  EXPECT_EQ(y, 0);  // the short page shows from its top
  EXPECT_EQ(first->GetSavedScrollY(), 300);

  // Kept: shown again without a load, at once where it was.
  const size_t requests = nginx_.Requests(2).size();
  window_->HistoryBack();
  ASSERT_EQ(manager_->CurrentPage(), a);
  view->GetViewPosition(&x, &y);
  EXPECT_EQ(y, 300);
  EXPECT_EQ(nginx_.Requests().size(), requests);

  // Gone: the entry's page was dropped while another was shown.
  window_->HistoryForward();
  ASSERT_NE(manager_->CurrentPage(), a);
  first->ReplaceDocument(Own<BaseDocument>());
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  PageDocument* again = manager_->CurrentPage();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ShownPath(), "/a.html");
  EXPECT_EQ(manager_->GetCurrentEntry(), first);
  ASSERT_EQ(again->Reflow(true, false, false), 0);
  view->GetViewPosition(&x, &y);
  EXPECT_EQ(y, 300);
  EXPECT_EQ(again->ScrollY(), 300);
  EXPECT_FALSE(view->IsScrollRestorePending());
  nginx_.Stop();
}

TEST_F(NavigationTest, AnOfflineFailureWaitsForTheUserToGoOnline) {
  ASSERT_TRUE(Serve({{"a.html", Page("a", "<p>a</p>")}})) << nginx_.Error();
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  ASSERT_NE(network, nullptr);
  ASSERT_EQ(network->WriteInt(72, 1), STATUS_OK);
  const UrlHandle a = Url("/a.html");
  manager_->SetLoadingUrl(a);
  manager_->SetLoadPhase(LOAD_PHASE_STARTED);
  ASSERT_EQ(manager_->HandleUrlMessage(MSG_URL_LOAD_ERROR, reinterpret_cast<MessageParam>(a.Record()), 32871),
            STATUS_OK);
  EXPECT_TRUE(manager_->HasDeferredUrl());
  ASSERT_EQ(control_->questions.size(), 1u);
  EXPECT_NE(Narrow(control_->questions[0]).find("/a.html"), std::string::npos);
  EXPECT_EQ(manager_->GetEntryCount(), 0);

  ASSERT_NE(control_->asked, nullptr);
  control_->asked->OnQuestionAnswered(1);
  EXPECT_FALSE(manager_->HasDeferredUrl());
  ASSERT_TRUE(PumpUntil([&] { return Settled() && manager_->CurrentPage(); }));
  EXPECT_EQ(manager_->CurrentPage()->GetUrl().Record(), a.Record());
  nginx_.Stop();
}

}  // namespace

namespace {

// The history as a whole: positions in order, the current entry among
// them, the count right and the window's position that of the entry.
void ExpectWholeHistory(const BrowserWindow& window, const NavigationManager& manager) {
  int32_t count = 0;
  int32_t last = INT32_MIN;
  bool current_seen = manager.GetCurrentEntry() == nullptr;
  for (HistoryEntry* e = manager.FirstEntry(); e; e = e->NextEntry()) {
    ++count;
    EXPECT_GE(e->GetPosition(), last);
    last = e->GetPosition();
    if (e == manager.GetCurrentEntry()) current_seen = true;
  }
  EXPECT_TRUE(current_seen);
  EXPECT_EQ(count, manager.GetEntryCount());
  if (manager.GetCurrentEntry()) {
    EXPECT_EQ(window.GetCurrentHistoryPosition(), manager.GetCurrentEntry()->GetPosition());
  }
}

TEST_F(NavigationTest, OpeningALoadedPageIsWholeOrNotAtAllWhenMemoryRunsOut) {
  ASSERT_TRUE(Serve({{"a.html", Page("a", "<p>a</p>")}, {"b.html", Page("b", "<p>b</p>")}})) << nginx_.Error();
  Open("/a.html");
  Follow("/b.html");
  const UrlHandle a = Url("/a.html");
  const uint64_t runs = SweepAllocationFailures([&] {
    const int32_t before = manager_->GetEntryCount();
    OpenUrlOptions loaded;
    loaded.trusted = true;
    loaded.expiry_rules = false;
    const Status status = manager_->OpenUrl(a, UrlHandle(), loaded);
    // A failure may drop the data, which then comes from the server again.
    EXPECT_TRUE(PumpUntil([&] { return Settled(); }, 3000));
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
    const int32_t after = manager_->GetEntryCount();
    EXPECT_TRUE(after == before || after == before + 1);
    ExpectWholeHistory(*window_, *manager_);
    ASSERT_NE(manager_->CurrentPage(), nullptr);
  }, 20000);
  EXPECT_GT(runs, 0u);
  CoreAllocator::FailNthAllocation(0);
  // The window still loads and walks its history.
  Follow("/b.html");
  window_->HistoryBack();
  ExpectWholeHistory(*window_, *manager_);
  nginx_.Stop();
}

TEST_F(NavigationTest, ACloneIsMadeWholeOrNotAtAllWhenMemoryRunsOut) {
  ASSERT_TRUE(Serve({{"a.html", Page("a", "<p>a</p>")}, {"b.html", Page("b", "<p>b</p>")}})) << nginx_.Error();
  Open("/a.html");
  Follow("/b.html");
  const uint64_t runs = SweepAllocationFailures([&] {
    BrowserWindow* copy = nullptr;
    const Status status = window_->Clone(&copy, false);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
    if (status == STATUS_OK) {
      EXPECT_NE(copy, nullptr);
    }
    if (BrowserWindow* made = static_cast<BrowserWindow*>(window_->Next())) {
      ExpectWholeHistory(*made, *made->GetNavigationManager());
      EXPECT_LE(made->GetNavigationManager()->GetEntryCount(), 2);
      host_->CloseWindow(made->GetWindowControl());
    }
    RunDue();
  });
  EXPECT_GT(runs, 0u);
  EXPECT_EQ(list_->Count(), 1);
  ExpectWholeHistory(*window_, *manager_);
  nginx_.Stop();
}

TEST_F(NavigationTest, StoppingGivesBackTheShownPagesAddressUnlessTheLoadFailed) {
  ASSERT_TRUE(Serve({{"a.html", Page("a", "<p>a</p>")}})) << nginx_.Error();
  Open("/a.html");
  const UrlHandle shown = manager_->CurrentPage()->GetUrl();
  const struct {
    int32_t state;
    bool shown_again;
  } cases[] = {{URL_LOAD_STATE_FAILED, false}, {URL_LOAD_STATE_ABORTED, false}, {URL_LOAD_STATE_LOADED, true},
               {URL_LOAD_STATE_NEVER, true}};
  int serial = 0;
  for (const auto& c : cases) {
    UrlHandle other = Url("/other" + std::to_string(++serial) + ".html");
    ASSERT_EQ(other.SetIntAttribute(URL_INT_LOAD_STATE, c.state), STATUS_OK);
    manager_->SetLoadingUrl(other);
    manager_->SetLoadPhase(LOAD_PHASE_STARTED);
    manager_->StopLoading(false, true, 0);
    EXPECT_EQ(manager_->GetLoadPhase(), LOAD_PHASE_IDLE) << c.state;
    EXPECT_EQ(manager_->GetLoadingUrl().Record(), c.shown_again ? shown.Record() : nullptr) << c.state;
    EXPECT_EQ(manager_->CurrentPage()->GetUrl().Record(), shown.Record());
  }
  nginx_.Stop();
}

// A shown page lays out in hosts of its own, styled with the browser's
// sheet (its 8 px body margin) beside the page's own, at the window's view
// size; painting the window paints its boxes in place, and a new width
// marks the page for reflow, after which a right float follows the edge.
TEST_F(NavigationTest, AShownPageLaysOutWithTheBrowsersSheetAndPaintsAtTheViewsSize) {
  auto* folders = static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS));
  ASSERT_NE(folders, nullptr);
  UniString path;
  ASSERT_EQ(folders->GetFilePath(FILE_PREF_BROWSER_CSS, &path), STATUS_OK);
  std::ifstream css(NIMBO_SOURCE_DIR "/data/browser.css");
  prefs_.Folder().PutFile(std::u16string(path.CStr()),
                          std::string(std::istreambuf_iterator<char>(css), std::istreambuf_iterator<char>()));
  SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
  BuiltinSheetsModule sheets;
  ASSERT_EQ(sheets.Start(folders, list_), STATUS_OK);
  ASSERT_NE(sheets.Sheets()->GetSheet(BuiltinStyleSheets::BROWSER_SLOT), nullptr);

  ASSERT_TRUE(Serve({{"boxes.html",
                      Page("Boxes",
                           "<style>#a { height: 50px; background: #f00 }"
                           "#f { float: right; width: 30px; height: 20px; background: #0f0 }</style>"
                           "<div id=f></div><div id=a></div>")}}))
      << nginx_.Error();
  window_->SetViewSize(200, 100);
  Open("/boxes.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
  ASSERT_NE(hosts, nullptr);
  EXPECT_EQ(page->GetInteractiveSide(), hosts->Painting());
  EXPECT_EQ(page->GetViewWidth(), 200);

  std::vector<uint32_t> pixels(300 * 100, 0);
  PixelBuffer buffer;
  PixelBuffer::Init(300, 100, 300 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
  TestPixelRoutines routines;
  BitmapPainter painter(nullptr);
  auto paint = [&](int32_t width) {
    painter.Attach(&buffer);
    EXPECT_EQ(painter.PushClip(PixelRect{0, 0, width, 100}), STATUS_OK);
    const Status painted = window_->PaintPage(PixelRect{0, 0, width, 100}, &painter);
    painter.PopClip();
    painter.Detach();
    return painted;
  };
  auto at = [&](int x, int y) { return pixels[size_t(y) * 300 + size_t(x)] & 0xFFFFFFu; };
  auto border_box = [&](const char* id) {
    MarkupNode* element = nullptr;
    for (TreeNode* node = page->GetRootElement(); node && !element; node = node->Next()) {
      auto* e = static_cast<MarkupNode*>(node);
      const uni_char* value = e->IsElement() ? e->GetIdValue() : nullptr;
      if (value && value[0] == uni_char(id[0]) && value[1] == 0) element = e;
    }
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    EXPECT_TRUE(element && hosts->RestyleOf()->GetBorderRect(element, &left, &top, &right, &bottom)) << id;
    return std::vector<int32_t>{left, top, right - left + 1, bottom - top + 1};
  };

  ASSERT_EQ(paint(200), STATUS_OK);
  EXPECT_EQ(border_box("a"), (std::vector<int32_t>{8, 8, 184, 50}));
  EXPECT_EQ(border_box("f"), (std::vector<int32_t>{162, 8, 30, 20}));
  EXPECT_EQ(at(100, 30), 0xFF0000u);
  EXPECT_EQ(at(177, 18), 0x00FF00u);
  EXPECT_EQ(at(4, 4), 0xFFFFFFu);     // the body's margin
  EXPECT_EQ(at(100, 70), 0xFFFFFFu);  // below the block

  window_->SetViewSize(300, 100);
  EXPECT_EQ(page->GetViewWidth(), 300);
  EXPECT_TRUE(page->IsReflowPosted());
  RunDue();
  EXPECT_EQ(border_box("f"), (std::vector<int32_t>{262, 8, 30, 20}));
  ASSERT_EQ(paint(300), STATUS_OK);
  EXPECT_EQ(at(277, 18), 0x00FF00u);
  EXPECT_EQ(at(177, 18), 0xFF0000u);

  // A new layout mode reaches the shown page at its next reflow.
  EXPECT_EQ(page->GetLayoutMode(), 0);
  window_->SetLayoutMode(2);
  EXPECT_EQ(window_->GetLayoutMode(), 2);
  EXPECT_TRUE(page->IsReflowPosted());
  RunDue();
  EXPECT_EQ(page->GetLayoutMode(), 2);
  SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
}

// A page from the server under the pointer: a press and a drag over a
// paragraph select its words and the page copies them, a move over a link
// restyles it by its hover rule and the window shows it as its hovered
// link, and a tap on the link follows it: the window shows the next page.
TEST_F(NavigationTest, APointerOnAServedPageSelectsHoversAndTapsALink) {
  ASSERT_TRUE(Serve({{"text.html", Page("Text",
                                        "<style>a:hover { color: #ff0000 }</style>"
                                        "<p id=p>plain words here</p>"
                                        "<p><a id=l href=next.html>go on</a></p>")},
                     {"next.html", Page("Next", "<p>next</p>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/text.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  auto element = [&](char16_t id) { return ElementById(page, id); };
  auto box = [&](char16_t id) {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    EXPECT_TRUE(hosts->RestyleOf()->GetBorderRect(element(id), &left, &top, &right, &bottom));
    return std::vector<int32_t>{left, top, right, bottom};
  };
  InteractiveDocument* interactive = hosts->Interaction()->Document();
  auto settle = [&] {
    EXPECT_TRUE(PumpUntil([&] { return interactive->GetEventsInFlight() == 0; }));
  };
  auto colour = [&](char16_t id) {
    ListHead chain;
    CascadeNode* node = GetCascadeForElement(element(id), nullptr, &chain,
                                             page->GetMarkupDocument()->State(), false);
    const uint32_t value = node ? node->Style()->color : 0xFFFFFFFFu;
    chain.DeleteAll();
    return value;
  };

  // From before the paragraph's first word to past its last.
  const std::vector<int32_t> words = box(u'p');
  const int32_t line = words[1] + 4;
  page->OnPointerDown(words[0], line, 1 << 16);
  EXPECT_TRUE(page->IsSelecting());
  settle();
  ASSERT_EQ(page->OnPointerMove(words[0] + 40, line, 1 << 16, true), STATUS_OK);
  ASSERT_EQ(page->OnPointerUp(words[2], line, 1 << 16), STATUS_OK);
  settle();
  UniString copied;
  ASSERT_EQ(page->GetSelectedText(&copied), STATUS_OK);
  ASSERT_NE(copied.CStr(), nullptr);
  EXPECT_EQ(Narrow(copied.CStr()), "plain words here");

  const uint32_t plain = colour(u'l');
  const std::vector<int32_t> link = box(u'l');
  const int32_t x = link[0] + 2, y = link[1] + 4;
  ASSERT_EQ(page->OnPointerMove(x, y, 0, false), STATUS_OK);
  settle();
  // Colours are 0x00BBGGRR.
  EXPECT_EQ(colour(u'l'), 0x0000FFu);
  EXPECT_NE(plain, 0x0000FFu);

  UrlHandle url;
  UniString target;
  int32_t frame_id = 0;
  ASSERT_EQ(
      page->GetLinkAtPoint(x - page->ScrollX(), y - page->ScrollY(), &url, &target, &frame_id),
      STATUS_OK);
  ASSERT_FALSE(url.IsEmpty());
  EXPECT_EQ(window_->GetHoveredLink().Record(), url.Record());

  // A tap on the link starts no selection and clicks it.
  page->OnPointerDown(x, y, 1 << 16);
  EXPECT_FALSE(page->IsSelecting());
  settle();
  ASSERT_EQ(page->OnPointerUp(x, y, 1 << 16), STATUS_OK);
  EXPECT_TRUE(window_->GetHoveredLink().IsEmpty());
  ASSERT_TRUE(PumpUntil([&] { return ShownPath() == "/next.html" && Settled(); }));
  EXPECT_EQ(Title(), "Next");
}

// The window's view input reaches the page it shows: view points become
// document points below the page's scroll position, a press and drag
// select the paragraph's words, a move over the link makes it the hovered
// link, and a tap on it is kept as the tapped link and followed.
TEST_F(NavigationTest, TheViewsPointerReachesTheShownPageBelowItsScrollPosition) {
  ASSERT_TRUE(Serve({{"tall.html", Page("Tall",
                                        "<style>body { margin: 0 } p { margin: 0 }"
                                        " #gap { height: 300px }</style><div id=gap></div>"
                                        "<p id=p>plain words here</p>"
                                        "<p><a id=l href=next.html>go on</a></p>"
                                        "<div style='height: 400px'></div>")},
                     {"next.html", Page("Next", "<p>next</p>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/tall.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  InteractiveDocument* interactive = hosts->Interaction()->Document();
  EXPECT_EQ(GetInteractiveDocumentOf(manager_), interactive);
  page->SetScrollY(250, false, 0);
  ASSERT_EQ(page->ScrollY(), 250);
  auto box = [&](char16_t id) {
    for (TreeNode* node = page->GetRootElement(); node; node = node->Next()) {
      auto* e = static_cast<MarkupNode*>(node);
      const uni_char* value = e->IsElement() ? e->GetIdValue() : nullptr;
      if (!value || value[0] != id || value[1] != 0) continue;
      int32_t left = 0, top = 0, right = -1, bottom = -1;
      EXPECT_TRUE(hosts->RestyleOf()->GetBorderRect(e, &left, &top, &right, &bottom));
      return std::vector<int32_t>{left, top, right, bottom};
    }
    return std::vector<int32_t>{};
  };
  auto settle = [&] {
    EXPECT_TRUE(PumpUntil([&] { return interactive->GetEventsInFlight() == 0; }));
  };
  ViewNodeInputListener* view = window_->GetViewInput();
  ASSERT_NE(view, nullptr);

  const std::vector<int32_t> words = box(u'p');
  ASSERT_EQ(words.size(), 4u);
  const int32_t line = words[1] + 4 - 250;
  view->OnPointerDown(PainterPoint{words[0], line}, POINTER_BUTTON_LEFT, 1, nullptr);
  EXPECT_TRUE(page->IsSelecting());
  settle();
  view->OnPointerMove(PainterPoint{words[0] + 40, line}, nullptr);
  view->OnPointerUp(PainterPoint{words[2], line}, POINTER_BUTTON_LEFT, nullptr);
  settle();
  UniString copied;
  ASSERT_EQ(page->GetSelectedText(&copied), STATUS_OK);
  ASSERT_NE(copied.CStr(), nullptr);
  EXPECT_EQ(Narrow(copied.CStr()), "plain words here");

  const std::vector<int32_t> link = box(u'l');
  ASSERT_EQ(link.size(), 4u);
  const PainterPoint on_link{link[0] + 2, link[1] + 4 - 250};
  view->OnPointerMove(on_link, nullptr);
  settle();
  EXPECT_FALSE(window_->GetHoveredLink().IsEmpty());
  view->OnPointerDown(on_link, POINTER_BUTTON_LEFT, 1, nullptr);
  EXPECT_FALSE(page->IsSelecting());
  EXPECT_EQ(window_->GetViewInput()->GetTappedLink().Record(), window_->GetHoveredLink().Record());
  EXPECT_EQ(window_->GetViewInput()->GetTappedWindow(), window_);
  settle();
  view->OnPointerUp(on_link, POINTER_BUTTON_LEFT, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ShownPath() == "/next.html" && Settled(); }));
  EXPECT_EQ(Title(), "Next");
}

// A served page's form submits from its button. The page builds the
// request with the fields and the button's name and value, and the host
// confirms the submission before it opens; without a host to ask nothing
// opens. From the button the "submit" event reaches the page first. The
// form's reset puts a changed field back.
TEST_F(NavigationTest, AFormSubmitsFromItsButtonOnceTheHostConfirms) {
  ASSERT_TRUE(Serve({{"form.html", Page("Form",
                                        "<form id=f action=result.html method=get>"
                                        "<input id=q name=q value='two words'>"
                                        "<input type=submit id=s name=go value=Go></form>")}}))
      << nginx_.Error();
  Open("/form.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  auto element = [&](char16_t id) { return ElementById(page, id); };
  MarkupNode* form = element(u'f');
  MarkupNode* button = element(u's');
  ASSERT_TRUE(form && button);
  auto name = [](const UrlHandle& url) {
    ByteString text;
    if (url.IsEmpty() || url.CopyStringAttribute(URL_STR_NAME, &text) != STATUS_OK)
      return std::string();
    return std::string(text.CStr() ? text.CStr() : "");
  };
  std::vector<std::string> log;
  EventServicesDouble services(&log);
  services.on_ask = [](OpenConfirmation* confirmation) { confirmation->Answer(1); };
  struct Case {
    const char* name;
    bool host;
    bool from_button;
    std::vector<std::string> log;
    std::string opened;
  } cases[] = {
      {"built by the page",
       true,
       false,
       {"followed", "asked", "open in frame -1"},
       "http://127.0.0.1:" + std::to_string(port_) + "/result.html?q=two+words&go=Go"},
      {"from the button", true, true, {"default 25"}, ""},
      {"no host to confirm", false, false, {}, ""},
  };
  for (const Case& c : cases) {
    log.clear();
    services.opened = UrlHandle();
    page->SetEventServices(c.host ? &services : nullptr);
    if (c.from_button) {
      PageSubmitDocument document(page);
      EXPECT_EQ(SubmitFromButton(&document, form, button, 0, 0), STATUS_OK) << c.name;
    } else {
      EXPECT_EQ(page->SubmitFormFromElement(form, button, -1, -1, false, 0, false), STATUS_OK)
          << c.name;
    }
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_EQ(name(services.opened), c.opened) << c.name;
    EXPECT_EQ(ShownPath(), "/form.html") << c.name;
  }
  page->SetEventServices(nullptr);

  // The form's reset puts a changed field back to its own value.
  MarkupNode* field = element(u'q');
  FieldValue* value = field ? FieldValue::Of(field) : nullptr;
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->SetText(field, u"changed"), STATUS_OK);
  UniString text;
  ASSERT_EQ(value->GetText(field, &text), STATUS_OK);
  ASSERT_EQ(Narrow(text.CStr() ? text.CStr() : u""), "changed");
  PageElementEvents events(page, form);
  ASSERT_EQ(events.ResetForm(form), STATUS_OK);
  ASSERT_EQ(value->GetText(field, &text), STATUS_OK);
  EXPECT_EQ(Narrow(text.CStr() ? text.CStr() : u""), "two words");
}

// The page's form controls against nginx: the page paints its fields,
// which then report to it. A press on a field announces its focus to the
// page (and the field it left, its blur), and the focused field's form
// gets its default button, marked for its frame. Text typed through the
// input router and Enter in the only text field of a form without a
// button submit the form: nginx is asked for the action with the typed
// query and the answer is shown. The services stand in for the script
// environment: the default action of "submit" submits the form, and the
// window opens what the host confirmed.
class FormSubmittingServices final : public EventServicesDouble {
 public:
  FormSubmittingServices(std::vector<std::string>* log, NavigationManager* manager)
      : EventServicesDouble(log), manager_(manager) {}
  bool DefaultAction(const DomEventData& event, ScriptTask* task) override {
    EventServicesDouble::DefaultAction(event, task);
    PageDocument* page = manager_->CurrentPage();
    if (!page) return false;
    if (event.type == PAGE_EVENT_SUBMIT)
      return page->SubmitFormFromElement(event.target, nullptr, -1, -1, false, 0, false) == STATUS_OK;
    // A click on a submit input submits its form with it.
    MarkupNode* button = event.target;
    if (event.type != PAGE_EVENT_CLICK || !button || button->Type() != HTML_ELEMENT_INPUT ||
        button->GetInputType() != FORM_INPUT_SUBMIT || !page->GetFormDocument())
      return false;
    MarkupNode* form = page->GetFormDocument()->FindOwnerForm(button);
    return form && page->SubmitFormFromElement(form, button, -1, -1, false, 0, false) == STATUS_OK;
  }
  Status OpenInWindow(const UrlHandle& url, int32_t frame_id, std::u16string_view target,
                      int32_t first, int32_t second, ScriptTask* task) override {
    (void)EventServicesDouble::OpenInWindow(url, frame_id, target, first, second, task);
    OpenUrlOptions options;
    options.from_user_action = true;
    return manager_->OpenUrl(url, UrlHandle(), options);
  }

 private:
  NavigationManager* manager_;
};

TEST_F(NavigationTest, TypedTextAndEnterInAFieldSubmitItsFormToTheServer) {
  ASSERT_TRUE(Serve({{"form.html", Page("Form",
                                        "<form id=f action=result.html method=get>"
                                        "<input id=q name=q></form>"
                                        "<form id=g action=other.html><input id=a name=a>"
                                        "<input id=b name=b><input id=s type=submit value=Go></form>")},
                     {"result.html", Page("Result", "<p>found</p>")}}))
      << nginx_.Error();
  InputRouter& router = AttachInput();
  std::vector<std::string> log;
  FormSubmittingServices services(&log, manager_);
  services.on_ask = [](OpenConfirmation* confirmation) { confirmation->Answer(1); };
  PageDocument* page = nullptr;
  ASSERT_NE(ShowLaidOut("/form.html", &page), nullptr);
  // A script environment hears every event. It outlives the test's body:
  // the form page may stay cached in the window until the window closes.
  ScriptsDouble& scripts = scripts_.emplace("page", &script_log_);
  scripts.enabled = true;
  services.environment = true;
  page->SetPageScripts(&scripts);
  page->SetEventServices(&services);
  // Painted once, as the window would: the controls then report to the page.
  PaintShown(page);
  PageFormDocument* forms = page->FormDocumentIfMade();
  ASSERT_NE(forms, nullptr);
  auto binding = [&](char16_t id) { return PageFormControls::FindElementBinding(ElementById(page, id)); };
  for (char16_t id : {u'q', u'a', u'b', u's'}) {
    ASSERT_NE(binding(id), nullptr);
    EXPECT_EQ(binding(id)->GetDocument(), forms->Controls());
  }
  auto rect = [&](char16_t id) {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
    EXPECT_TRUE(hosts && hosts->RestyleOf()->GetBorderRect(ElementById(page, id), &left, &top,
                                                            &right, &bottom));
    return std::vector<int32_t>{left, top, right, bottom};
  };
  ViewNodeInputListener* view = window_->GetViewInput();
  auto press = [&](char16_t id) {
    const std::vector<int32_t> box = rect(id);
    const PainterPoint at{(box[0] + box[2]) / 2, (box[1] + box[3]) / 2};
    view->OnPointerDown(at, POINTER_BUTTON_LEFT, 1, nullptr);
    view->OnPointerUp(at, POINTER_BUTTON_LEFT, nullptr);
    InteractiveDocument* interactive = GetInteractiveDocumentOf(manager_);
    EXPECT_TRUE(PumpUntil([&] { return !interactive || interactive->GetEventsInFlight() == 0; }));
  };
  // The focus (27) and blur (28) events the script environment was sent,
  // with their targets.
  auto focus_events = [&] {
    std::vector<std::string> seen;
    for (const DomEventData& event : services.dispatched)
      if (event.type == 27 || event.type == 28)
        seen.push_back(std::to_string(event.type) + " " + IdOf(event.target));
    services.dispatched.clear();
    return seen;
  };
  auto* go = dynamic_cast<ButtonWidget*>(binding(u's')->GetWidget());
  ASSERT_NE(go, nullptr);
  struct Press {
    char16_t id;
    std::vector<std::string> events;
    char16_t default_button;
  } presses[] = {{u'a', {"27 a"}, u's'},
                 {u'b', {"28 a", "27 b"}, u's'},
                 {u'q', {"28 b", "27 q"}, 0}};
  for (const Press& p : presses) {
    press(p.id);
    EXPECT_EQ(focus_events(), p.events) << char(p.id);
    EXPECT_EQ(forms->GetFocusedControl(), ElementById(page, p.id)) << char(p.id);
    EXPECT_EQ(forms->GetDefaultButton(), p.default_button ? ElementById(page, p.default_button) : nullptr)
        << char(p.id);
    // The button's widget draws its default frame from this mark.
    EXPECT_EQ(go->IsDefault(), p.default_button != 0) << char(p.id);
  }

  // Typed into the focused field, then Enter.
  for (uint32_t key : {uint32_t{'h'}, uint32_t{'i'}}) router.HandleKeyPress(key, 0);
  UniString typed;
  ASSERT_EQ(FieldValue::Of(ElementById(page, u'q'))->GetText(ElementById(page, u'q'), &typed), STATUS_OK);
  EXPECT_EQ(Narrow(typed.CStr() ? typed.CStr() : u""), "hi");
  router.HandleKeyPress(FormWidgetBinding::ENTER_KEY, 0);
  ASSERT_TRUE(PumpUntil([&] { return ShownPath() == "/result.html?q=hi" && Settled(); }))
      << ShownPath();
  EXPECT_EQ(Title(), "Result");
  bool asked = false;
  for (const NginxPeer::Request& request : nginx_.Requests(2))
    asked = asked || request.request_line == "GET /result.html?q=hi HTTP/1.1";
  EXPECT_TRUE(asked);
  window_->AttachPortWindow(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// A GET form whose password goes into the query: its answer is shown but
// kept in no visited list, while the same form without a password field
// marks its answer visited. Enter in the text field submits either.
TEST_F(NavigationTest, AFormIsSubmittedByTheNumberTheParserGaveIt) {
  ASSERT_TRUE(Serve({{"forms.html", Page("Forms",
                                         "<form action=first.html><input name=a value=1></form>"
                                         "<isindex action=index.html prompt=p>"
                                         "<form action=third.html><input name=c value=3></form>")},
                     {"first.html", Page("First", "<p>1</p>")},
                     {"third.html", Page("Third", "<p>3</p>")}}))
      << nginx_.Error();
  std::vector<std::string> log;
  FormSubmittingServices services(&log, manager_);
  services.on_ask = [](OpenConfirmation* confirmation) { confirmation->Answer(1); };
  struct Case {
    int32_t number;
    std::string shown;
  // The isindex prompt between them takes no form number of its own.
  } cases[] = {{1, "/first.html?a=1"}, {2, "/third.html?c=3"}, {3, "/forms.html"}, {0, "/forms.html"}};
  for (const Case& c : cases) {
    Open("/forms.html");
    PageDocument* page = manager_->CurrentPage();
    ASSERT_NE(page, nullptr);
    page->SetEventServices(&services);
    EXPECT_EQ(page->SubmitFormByNumber(c.number), STATUS_OK) << c.number;
    ASSERT_TRUE(PumpUntil([&] { return Settled(); })) << c.number;
    EXPECT_EQ(ShownPath(), c.shown) << c.number;
    page->SetEventServices(nullptr);
    if (PageDocument* shown = manager_->CurrentPage()) shown->SetEventServices(nullptr);
  }
  nginx_.Stop();
}

// A load failing with the error that would have the shown page send its
// first form again asks first, naming the host; only a yes sends the form,
// once, and only while that page is still shown. A page without a form is
// not asked, and no error page replaces the page.
TEST_F(NavigationTest, TheResendFormErrorSendsTheFormOnlyOnTheUsersYes) {
  ASSERT_TRUE(Serve({{"form.html", Page("form",
                                        "<form method=post action=sent.html>"
                                        "<input name=q value=typed></form>")},
                     {"plain.html", Page("plain", "<p>no form</p>")},
                     {"sent.html", Page("sent", "<p>sent</p>")},
                     {"next.html", Page("next", "<p>next</p>")},
                     {"other.html", Page("other", "<p>other</p>")}}))
      << nginx_.Error();
  std::vector<std::string> log;
  FormSubmittingServices services(&log, manager_);
  services.on_ask = [](OpenConfirmation* confirmation) { confirmation->Answer(1); };
  struct Case {
    const char* name;
    const char* page;
    int32_t answer;  // -1: no question is asked
    bool leave_first;
    bool at_once;  // the host answers inside the question
    size_t posts;
  } cases[] = {
      {"yes", "/form.html", 1, false, false, 1},
      {"yes at once", "/form.html", 1, false, true, 1},
      {"no", "/form.html", 2, false, false, 0},
      {"cancelled", "/form.html", 0, false, false, 0},
      {"after leaving", "/form.html", 1, true, false, 0},
      {"no form", "/plain.html", -1, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.page);
    PageDocument* shown = manager_->CurrentPage();
    ASSERT_NE(shown, nullptr);
    shown->SetEventServices(&services);
    const size_t requests = nginx_.Requests(1).size();
    const size_t asked = control_->resend_forms.size();
    control_->resend_answer_at_once = c.at_once ? c.answer : 0;
    // Raised twice while the question is open: still one question, so one
    // yes sends one form.
    for (int i = 0; i < (c.at_once ? 1 : 2); ++i) {
      const UrlHandle next = Url("/next.html");
      manager_->SetLoadingUrl(next);
      manager_->SetLoadPhase(LOAD_PHASE_STARTED);
      ASSERT_EQ(manager_->HandleUrlMessage(MSG_URL_LOAD_ERROR,
                                           reinterpret_cast<MessageParam>(next.Record()), 33049),
                STATUS_OK);
    }
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    control_->resend_answer_at_once = 0;
    if (c.at_once) {
      EXPECT_EQ(control_->resend_forms.size(), asked + 1);
    } else if (c.answer < 0) {
      EXPECT_EQ(manager_->CurrentPage(), shown);
      EXPECT_EQ(control_->resend_forms.size(), asked);
    } else {
      EXPECT_EQ(manager_->CurrentPage(), shown);
      EXPECT_EQ(ShownPath(), c.page);
      ASSERT_EQ(control_->resend_forms.size(), asked + 1);
      EXPECT_NE(Narrow(control_->resend_forms.back()).find("127.0.0.1"), std::string::npos)
          << Narrow(control_->resend_forms.back());
      WindowQuestionReply* reply = control_->resend_reply;
      ASSERT_NE(reply, nullptr);
      if (c.leave_first) {
        Follow("/other.html");
        ASSERT_EQ(ShownPath(), "/other.html");
      }
      reply->OnQuestionAnswered(c.answer);
      ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    }
    size_t posts = 0;
    const auto seen = nginx_.Requests(requests + c.posts, 500);
    for (size_t i = requests; i < seen.size(); ++i) {
      if (seen[i].request_line.rfind("POST /sent.html", 0) == 0) ++posts;
    }
    EXPECT_EQ(posts, c.posts);
    for (HistoryEntry* e = manager_->FirstEntry(); e; e = e->NextEntry()) {
      BaseDocument* document = e->GetDocument();
      if (document && document->GetType() == DOCUMENT_TYPE_PAGE)
        static_cast<PageDocument*>(document)->SetEventServices(nullptr);
    }
  }
  nginx_.Stop();
}

// Nor does its address reach a lasting store: the disk cache keeps the
// plain form's answer, and neither the cache folder nor the visited file
// written afterwards holds the password.
TEST_F(NavigationTest, AnAnswerWhoseQueryCarriesAPasswordIsNotMarkedVisited) {
  DiskCache* cache = KeptDiskCache();
  ASSERT_NE(cache, nullptr);
  ASSERT_TRUE(Serve({{"plain.html", Page("Plain",
                                         "<form action=result.html><input id=u name=u></form>")},
                     {"login.html", Page("Login",
                                         "<form action=result.html><input id=u name=u>"
                                         "<input id=p type=password name=p value=secret></form>")},
                     {"result.html", Page("Result", "<p>in</p>")}}))
      << nginx_.Error();
  InputRouter& router = AttachInput();
  std::vector<std::string> log;
  FormSubmittingServices services(&log, manager_);
  services.on_ask = [](OpenConfirmation* confirmation) { confirmation->Answer(1); };
  struct Case {
    const char* path;
    std::string shown;
    int visited;
  } cases[] = {{"/plain.html", "/result.html?u=me", 1},
               {"/login.html", "/result.html?u=me&p=secret", 0}};
  for (const Case& c : cases) {
    PageDocument* page = nullptr;
    ASSERT_NE(ShowLaidOut(c.path, &page), nullptr) << c.path;
    page->SetEventServices(&services);
    PaintShown(page);
    ASSERT_TRUE(TapControl(page, u'u')) << c.path;
    for (uint32_t key : {uint32_t{'m'}, uint32_t{'e'}, FormWidgetBinding::ENTER_KEY})
      router.HandleKeyPress(key, 0);
    ASSERT_TRUE(PumpUntil([&] { return ShownPath() == c.shown && Settled(); }))
        << c.path << " shows " << ShownPath();
    PageDocument* shown = manager_->CurrentPage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetUrl().GetIntAttribute(URL_INT_VISITED), c.visited) << c.path;
    EXPECT_EQ(shown->GetUrl().GetIntAttribute(URL_INT_SENT_PASSWORD), 1 - c.visited) << c.path;
    const std::string name = "http://127.0.0.1:" + std::to_string(port_) + c.shown;
    EXPECT_EQ(cache->Find(name) != nullptr, c.visited == 1) << name;
    VisitedLinks* visited = UrlModule::Current()->Visited();
    ASSERT_NE(visited, nullptr);
    EXPECT_EQ(visited->VisitedAt(name, "") != 0, c.visited == 1) << name;
  }
  window_->AttachPortWindow(nullptr);
  InputRouter::SetCurrent(nullptr);

  // What the run leaves on disk.
  folders_.folders[VISITED_LINKS_FOLDER] = u"\\visits\\";
  std::filesystem::create_directories(wince::StandIn::HostPath(u"\\visits"));
  ASSERT_EQ(cache->SaveIndex(), STATUS_OK);
  VisitedLinks* visited = UrlModule::Current()->Visited();
  ASSERT_EQ(SaveStoreFile(VISITED_LINKS_FILE, VISITED_LINKS_FOLDER,
                          [&](RecordFileIo* io) { return visited->Save(io, static_cast<int64_t>(GetCurrentTimeSeconds()), 1000000); }),
            STATUS_OK);
  CoreFile visited_file;
  ASSERT_EQ(visited_file.Construct(VISITED_LINKS_FILE, VISITED_LINKS_FOLDER), STATUS_OK);
  const auto contents = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::vector<std::filesystem::path> files = {wince::StandIn::HostPath(visited_file.GetFullPath())};
  for (const auto& entry : std::filesystem::directory_iterator(wince::StandIn::HostPath(u"\\cache")))
    files.push_back(entry.path());
  bool plain_kept = false;
  for (const auto& file : files) {
    const std::string bytes = contents(file);
    // The login page's own markup holds the value; the query form must be nowhere.
    EXPECT_EQ(bytes.find("p=secret"), std::string::npos) << file;
    if (file.filename() == "dcache4.url") plain_kept = bytes.find("/result.html?u=me") != std::string::npos;
  }
  EXPECT_TRUE(plain_kept);
  EXPECT_NE(contents(files[0]).find("/result.html?u=me"), std::string::npos);
}

// A load error goes to the console, which the error log may write out: the
// address of a request that carried a password is given without its query.
TEST_F(NavigationTest, ALoadErrorOfAPasswordQueryReachesTheConsoleWithoutTheQuery) {
  MessageConsole* console = GetCoreConsole();
  ASSERT_NE(console, nullptr);
  const struct {
    int password;
    std::u16string logged;
  } cases[] = {{0, u"http://127.0.0.1:1/result.html?u=me&p=secret#top"},
               {1, u"http://127.0.0.1:1/result.html"}};
  for (const auto& c : cases) {
    UrlHandle url = Url("http://127.0.0.1:1/result.html?u=me&p=secret#top");
    ASSERT_EQ(url.SetIntAttribute(URL_INT_SENT_PASSWORD, c.password), STATUS_OK);
    const uint32_t before = console->Newest();
    manager_->ConsoleLoadError(url, 0);
    ASSERT_EQ(console->Newest(), before + 1) << c.password;
    const ConsoleEntry* entry = console->GetEntry(console->Newest());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::u16string(entry->url.CStr()), c.logged) << c.password;
  }
}

// Enter on a served page, by the form around the field: in one of two
// text fields of a form without a button nothing is asked of the server;
// in a form with a submit button the button is clicked, and its name and
// value go with the query.
TEST_F(NavigationTest, EnterInAFieldFollowsTheFormsButtonAndItsFieldCount) {
  ASSERT_TRUE(Serve({{"two.html", Page("Two",
                                       "<form action=result.html><input id=a name=a>"
                                       "<input id=b name=b></form>")},
                     {"button.html", Page("Button",
                                          "<form action=result.html><input id=a name=a>"
                                          "<input id=b name=b>"
                                          "<input type=submit name=go value=Go></form>")},
                     {"result.html", Page("Result", "<p>in</p>")}}))
      << nginx_.Error();
  InputRouter& router = AttachInput();
  std::vector<std::string> log;
  FormSubmittingServices services(&log, manager_);
  services.on_ask = [](OpenConfirmation* confirmation) { confirmation->Answer(1); };
  struct Case {
    const char* path;
    std::string shown;
  } cases[] = {{"/two.html", "/two.html"}, {"/button.html", "/result.html?a=x&b=&go=Go"}};
  for (const Case& c : cases) {
    PageDocument* page = nullptr;
    ASSERT_NE(ShowLaidOut(c.path, &page), nullptr) << c.path;
    page->SetEventServices(&services);
    PaintShown(page);
    ASSERT_TRUE(TapControl(page, u'a')) << c.path;
    for (uint32_t key : {uint32_t{'x'}, FormWidgetBinding::ENTER_KEY}) router.HandleKeyPress(key, 0);
    ASSERT_TRUE(PumpUntil([&] { return ShownPath() == c.shown && Settled(); }))
        << c.path << " shows " << ShownPath();
  }
  // Only the button's form asked the server for its answer.
  int asked = 0;
  for (const NginxPeer::Request& request : nginx_.Requests(3))
    asked += request.request_line.rfind("GET /result.html", 0) == 0;
  EXPECT_EQ(asked, 1);
  window_->AttachPortWindow(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// Radio buttons pressed on a served page: checking one unchecks the
// checked one of its group, while a button of the same name in another
// form stays checked; of two marked checked in one group, the last is.
TEST_F(NavigationTest, PressingARadioOnAPageUnchecksOnlyItsOwnGroup) {
  ASSERT_TRUE(Serve({{"radios.html", Page("Radios",
                                          "<form><input type=radio id=a name=r checked>"
                                          "<input type=radio id=b name=r></form>"
                                          "<form><input type=radio id=c name=r checked></form>"
                                          "<form><input type=radio id=d name=s checked>"
                                          "<input type=radio id=e name=s checked></form>")}}))
      << nginx_.Error();
  AttachInput();
  PageDocument* page = nullptr;
  ASSERT_NE(ShowLaidOut("/radios.html", &page), nullptr);
  PaintShown(page);
  auto checked = [&](char16_t id) {
    MarkupNode* radio = ElementById(page, id);
    CheckFieldValue* value = radio ? CheckFieldValue::Of(radio) : nullptr;
    return value && value->IsChecked(radio);
  };
  ASSERT_TRUE(checked(u'a') && !checked(u'b') && checked(u'c'));
  ASSERT_TRUE(TapControl(page, u'b'));
  EXPECT_FALSE(checked(u'a'));
  EXPECT_TRUE(checked(u'b'));
  EXPECT_TRUE(checked(u'c'));
  // Of two buttons checked in one group the last stays checked.
  EXPECT_FALSE(checked(u'd'));
  EXPECT_TRUE(checked(u'e'));

  // Gathering the groups without memory gives none and keeps nothing; once
  // it succeeds the first form's group holds its two buttons.
  const uint64_t failed = SweepAllocationFailures([&] {
    const size_t before = CoreAllocator::BytesInUse();
    {
      PageFormDocument fresh(page);
      RadioGroupRegistry* groups = fresh.GetRadioGroups();
      if (groups) {
        RadioGroup* group = groups->FindGroupOf(&fresh, ElementById(page, u'a'));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->Members().GetCount(), 2);
        EXPECT_NE(groups->FindGroupOf(&fresh, ElementById(page, u'c')), group);
      }
    }
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  });
  EXPECT_GT(failed, 0u);
  window_->AttachPortWindow(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// A control whose box is being rebuilt keeps its binding with its value;
// taken out of the tree then, the binding outlives its page when the page
// goes first: it reports to nobody from then on, and the control going
// later touches nothing of the page.
TEST_F(NavigationTest, AParkedControlTakenOutOfItsPageOutlivesThePage) {
  ASSERT_TRUE(Serve({{"form.html", Page("Form", "<form><input id=q name=q><input id=k name=k></form>")},
                     {"next.html", Page("Next", "<p>next</p>")}}))
      << nginx_.Error();
  AttachInput();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/form.html", &page);
  ASSERT_NE(hosts, nullptr);
  PaintShown(page);
  PageFormDocument* forms = page->FormDocumentIfMade();
  ASSERT_NE(forms, nullptr);
  MarkupNode* q = ElementById(page, u'q');
  FormWidgetBinding* kept = PageFormControls::FindElementBinding(q);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->GetDocument(), forms->Controls());

  // The first step of a box rebuild: the widget goes to the value.
  auto* box = dynamic_cast<LayoutBox*>(q->GetLayoutBox());
  auto* content = box ? dynamic_cast<FormControlContent*>(box->GetContent()) : nullptr;
  ASSERT_NE(content, nullptr);
  content->ParkWidget();
  ASSERT_EQ(FieldValue::Of(q)->GetParkedBinding(), kept);
  DocumentContext context;
  context.page = hosts->TreeView();
  context.state = page->GetMarkupDocument()->State();
  bool may_delete = false;
  ASSERT_EQ(q->RemoveChildFromScript(context, &may_delete), STATUS_OK);
  EXPECT_EQ(page->Reflow(true, false, false), 0);
  ASSERT_EQ(PageFormControls::FindElementBinding(q), kept);
  EXPECT_EQ(kept->GetDocument(), forms->Controls());

  Open("/next.html");
  ASSERT_EQ(manager_->GetEntryCount(), 2);
  const int32_t first = manager_->FirstEntry()->GetPosition();
  manager_->RemoveEntries(first, first);
  ASSERT_EQ(manager_->GetEntryCount(), 1);
  // The page is gone: the binding reports to nobody.
  EXPECT_EQ(kept->GetDocument(), nullptr);
  EXPECT_EQ(kept->GetParentTarget(), nullptr);
  // Its focus and its going reach no page.
  kept->GiveFocus(0);
  kept->DropFocus(0);
  MarkupNode::DeleteSubtree(q);
  window_->AttachPortWindow(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// A radio a script inserts after the page gathered its groups joins its
// group at once, before anything paints it: checking another button of
// the group unchecks it.
TEST_F(NavigationTest, ARadioInsertedAfterTheGroupsWereGatheredJoinsItsGroupUnpainted) {
  ASSERT_TRUE(Serve({{"radios.html", Page("Radios",
                                          "<form id=f><input type=radio id=a name=r>"
                                          "<input type=radio id=b name=r></form>")}}))
      << nginx_.Error();
  AttachInput();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/radios.html", &page);
  ASSERT_NE(hosts, nullptr);
  PaintShown(page);
  PageFormDocument* forms = page->FormDocumentIfMade();
  ASSERT_NE(forms, nullptr);
  ASSERT_NE(forms->GetRadioGroups(), nullptr);

  DocumentContext context;
  context.page = hosts->TreeView();
  context.state = page->GetMarkupDocument()->State();
  // A copy of b, as a script's clone of it would be.
  MarkupNode* added = MarkupNode::Create();
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(added->ConstructCopy(context.state, ElementById(page, u'b'), false), STATUS_OK);
  added->SetClosed(true);
  ASSERT_EQ(MarkupNode::InsertScriptNode(ElementById(page, u'f'), context, added, nullptr), STATUS_OK);
  CheckFieldValue* value = CheckFieldValue::Of(added);
  ASSERT_NE(value, nullptr);
  RadioGroup* group = forms->GetRadioGroups()->FindGroupOf(forms, ElementById(page, u'a'));
  ASSERT_NE(group, nullptr);
  EXPECT_GE(group->Members().Find(added), 0) << "the new radio is in its form's group";
  ASSERT_EQ(value->SetChecked(added, true, forms, true), STATUS_OK);
  ASSERT_TRUE(value->IsChecked(added));
  MarkupNode* b = ElementById(page, u'b');
  ASSERT_EQ(CheckFieldValue::Of(b)->SetChecked(b, true, forms, true), STATUS_OK);
  EXPECT_FALSE(value->IsChecked(added)) << "checking b unchecks the new radio";
  window_->AttachPortWindow(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// The window's zoom reaches its view, clamped to 20 and 1000 percent, and
// the page lays out and paints again at it.
TEST_F(NavigationTest, AWindowsZoomReachesItsView) {
  ASSERT_TRUE(
      Serve({{"field.html", Page("Field", "<input id=a style='width: 50px; height: 16px'>")}}))
      << nginx_.Error();
  // The window's view gets its node, which the zoom needs, in memory views.
  MemoryViewFactory views;
  AttachInput();
  ASSERT_NE(window_->GetDocumentView()->GetViewNode(), nullptr);
  PageDocument* page = nullptr;
  ASSERT_NE(ShowLaidOut("/field.html", &page), nullptr);
  PaintShown(page);
  const struct {
    int32_t asked, shown;
  } zooms[] = {{200, 200}, {150, 150}, {5000, 1000}, {5, 20}, {100, 100}};
  for (const auto& z : zooms) {
    window_->SetZoom(z.asked);
    EXPECT_EQ(window_->GetZoom(), z.shown) << z.asked;
    EXPECT_EQ(window_->GetDocumentView()->GetScalePercent(), z.shown) << z.asked;
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    PaintShown(page);
  }
  EXPECT_NE(PageFormControls::FindElementBinding(ElementById(page, u'a')), nullptr);
  window_->AttachPortWindow(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// With "Enable Styling On Forms" off for the page's site, its fields keep
// the system's colours and their own frame from their first layout on;
// another site's page styles its fields.
TEST_F(NavigationTest, FormStylingOffForASiteKeepsThePagesColoursOutOfItsFields) {
  HostOverrideStore* overrides = PrefModule::Current()->OverrideStore();
  ASSERT_NE(overrides, nullptr);
  auto* file = new MemoryIniSource();
  ASSERT_EQ(file->Init(""), STATUS_OK);
  overrides->SetFile(file);
  ASSERT_EQ(overrides->Load(), STATUS_OK);
  ByteString entry;
  ASSERT_EQ(MakeOverrideEntryName("User Prefs", "Enable Styling On Forms", &entry), STATUS_OK);
  ASSERT_EQ(overrides->WriteOverride(u"127.0.0.1", entry.CStr(), "0", false), STATUS_OK);
  ASSERT_EQ(overrides->RefreshGroups(), STATUS_OK);
  const std::string field =
      Page("Styled",
           "<input id=a style='color: #ff0000; background: #0000ff; border: 3px solid #00ff00'>");
  ASSERT_TRUE(Serve({{"styled.html", field}})) << nginx_.Error();
  AttachInput();
  PageDocument* page = nullptr;
  ASSERT_NE(ShowLaidOut("/styled.html", &page), nullptr);
  FormWidgetBinding* control = PageFormControls::FindElementBinding(ElementById(page, u'a'));
  ASSERT_NE(control, nullptr);
  UiControl* widget = control->GetWidget();
  ASSERT_NE(widget, nullptr);
  PaintShown(page);
  EXPECT_FALSE(widget->StyleMayApply());
  auto kept_out = [&](const char* when) {
    EXPECT_FALSE(widget->HasOwnBackground()) << when;
    EXPECT_EQ(widget->GetTextColour(0x123456, 0), 0x123456u) << when;
    EXPECT_EQ(widget->GetFlags() & UiControl::FLAG_STYLED_BORDER, 0u) << when;
  };
  kept_out("first paint");
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  PaintShown(page);
  kept_out("next layout");
  // The page's 3px border gives way to the field's own 2px frame.
  auto border_width = [&](PageDocument* shown) {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    auto* hosts = dynamic_cast<PageLayoutHosts*>(shown->GetLayoutHost());
    EXPECT_TRUE(hosts && hosts->RestyleOf()->GetBorderRect(ElementById(shown, u'a'), &left, &top,
                                                           &right, &bottom));
    return right - left;
  };
  const int32_t plain_width = border_width(page);

  // The same page from a site that keeps the default styles its field.
  Follow("http://localhost:" + std::to_string(port_) + "/styled.html");
  page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  PaintShown(page);
  control = PageFormControls::FindElementBinding(ElementById(page, u'a'));
  ASSERT_NE(control, nullptr);
  widget = control->GetWidget();
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->StyleMayApply());
  EXPECT_TRUE(widget->HasOwnBackground());
  EXPECT_EQ(widget->GetTextColour(0x123456, 0) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(border_width(page) - plain_width, 2);
  window_->AttachPortWindow(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// A deck card's painted input whose text breaks its format stops a
// submission's check: an error box, the focus on the input; once it fits,
// the check passes and the window's context holds its variable.
TEST_F(NavigationTest, ADecksInputOutsideItsFormatFailsTheSubmissionCheck) {
  NginxPeer::Options options;
  options.files = {{"deck.wml",
                    "<?xml version='1.0'?>\n"
                    "<wml><card id='c'><p>Code <input name='n' format='NNN' value='123'/>"
                    "</p></card></wml>\n"}};
  options.server_directives = "location ~ \\.wml$ { types { } default_type text/vnd.wap.wml; }";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  AttachInput();
  PageDocument* page = nullptr;
  ASSERT_NE(ShowLaidOut("/deck.wml", &page), nullptr);
  PaintShown(page);
  MarkupNode* input = nullptr;
  for (TreeNode* at = page->GetRootElement(); at && !input; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (node->IsType(HTML_ELEMENT_INPUT, XML_NS_TYPE_HTML)) input = node;
  }
  ASSERT_NE(input, nullptr);
  FormWidgetBinding* field = PageFormControls::FindElementBinding(input);
  ASSERT_NE(field, nullptr);
  PageSubmitDocument document(page);
  ASSERT_TRUE(document.HasWmlContext());
  WmlContext* context = manager_->GetWmlDeckWindow()->GetWmlContext();
  ASSERT_NE(context, nullptr);

  struct Boxes : MessageBoxHook {
    int32_t ShowErrorBox(const ErrorMessageBoxRequest& request) override {
      texts.push_back(request.text_id);
      return 0;
    }
    std::vector<int32_t> texts;
  } boxes;
  SetMessageBoxHook(&boxes);
  ASSERT_EQ(field->GetWidget()->SetText(u"12a"), STATUS_OK);
  bool passed = true;
  ASSERT_EQ(document.CheckWmlInputs(&passed), STATUS_OK);
  EXPECT_FALSE(passed);
  EXPECT_EQ(boxes.texts, (std::vector<int32_t>{0x2AEA3D0}));
  EXPECT_TRUE(field->GetWidget()->GetInputTarget()->IsFocused());

  ASSERT_EQ(field->GetWidget()->SetText(u"456"), STATUS_OK);
  ASSERT_EQ(document.CheckWmlInputs(&passed), STATUS_OK);
  EXPECT_TRUE(passed);
  EXPECT_EQ(boxes.texts.size(), 1u);
  const uni_char* kept = context->GetVariable(u"n");
  EXPECT_EQ(std::u16string(kept ? kept : u""), u"456");
  SetMessageBoxHook(nullptr);
  window_->AttachPortWindow(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// An option styled apart from its select keeps its colours in the widget's
// row, so the closed field shows the chosen one in them (the painters draw
// a row's own colours); options styled as their select keep the widget's
// own look.
TEST_F(NavigationTest, AStyledOptionShowsInItsOwnColoursInTheClosedField) {
  ASSERT_TRUE(
      Serve({{"select.html",
              Page("Select",
                   "<style>body { margin: 0 } .hot { color: #ff0000; background: #00ff00 }</style>"
                   "<select id=s style='width: 100px'><option>Plain<option class=hot selected>Hot"
                   "</select>")}}))
      << nginx_.Error();
  // Selects get their widgets as the browser's would, for this test alone.
  struct Widgets {
    Widgets() { SelectBindingMaker::Install(SelectWidgetBindingMaker::Shared()); }
    ~Widgets() { SelectBindingMaker::Install(nullptr); }
  } widgets;
  AttachInput();
  PageDocument* page = nullptr;
  ASSERT_NE(ShowLaidOut("/select.html", &page), nullptr);
  PaintShown(page);

  FormWidgetBinding* control = PageFormControls::FindElementBinding(ElementById(page, u's'));
  ASSERT_NE(control, nullptr);
  auto* drop = dynamic_cast<DropdownWidget*>(control->GetWidget());
  ASSERT_NE(drop, nullptr);
  ASSERT_EQ(drop->GetModel()->OptionCount(), 2);
  ListWidgetItem* plain = drop->GetModel()->GetOption(0);
  ListWidgetItem* hot = drop->GetModel()->GetOption(1);
  EXPECT_EQ(plain->GetTextColour(), ListWidgetItem::NO_COLOUR);
  EXPECT_EQ(plain->GetBackgroundColour(), ListWidgetItem::NO_COLOUR);
  EXPECT_EQ(hot->GetTextColour(), 0x0000FF);
  EXPECT_EQ(hot->GetBackgroundColour(), 0x00FF00);
  EXPECT_EQ(drop->GetShownItem(), hot);
  window_->AttachPortWindow(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// What the window shows around its pages reaches its control: the page's
// title, its icon once loaded (a missing one gives none), and the load's
// counters, which end with every inline load done.
TEST_F(NavigationTest, TheWindowShowsEachPagesTitleIconAndProgress) {
  ASSERT_TRUE(
      Serve({{"icon.html", Page("With icon", "<link rel=icon href=/i.gif><p><img src=/p.gif></p>")},
             {"i.gif", test_images::OnePixelGif()},
             {"p.gif", test_images::OnePixelGif()},
             {"plain.html", Page("", "<link rel=icon href=/missing.gif><p>plain</p>")}}))
      << nginx_.Error();
  SetFavicons(true);
  Open("/icon.html");
  ASSERT_TRUE(PumpUntil([&] { return !window_->GetFaviconUrl().IsEmpty(); })) << "no icon";
  UniString icon;
  ASSERT_EQ(window_->GetFaviconUrl().CopyUniStringAttribute(URL_USTR_NAME, &icon), STATUS_OK);
  EXPECT_NE(Narrow(std::u16string(icon.CStr())).find("/i.gif"), std::string::npos);
  ASSERT_FALSE(control_->titles.empty());
  EXPECT_EQ(control_->titles.back(), u"With icon");
  ASSERT_FALSE(control_->progress.empty());
  const LoadProgressInfo& progress = window_->GetProgressInfo();
  EXPECT_GT(progress.resources_total, 0);
  EXPECT_EQ(progress.resources_done, progress.resources_total);
  const size_t icon_changes =
      std::count(control_->events.begin(), control_->events.end(), "favicon");
  EXPECT_GE(icon_changes, 1u);

  Open("/plain.html");
  ASSERT_TRUE(PumpUntil(
      [&] { return manager_->CurrentPage() && manager_->CurrentPage()->IsParseEndDone(); }));
  EXPECT_TRUE(window_->GetFaviconUrl().IsEmpty()) << "a page whose icon is missing shows none";
  EXPECT_TRUE(window_->IsTitleFromUrl());
  EXPECT_NE(Narrow(control_->titles.back()).find("/plain.html"), std::string::npos);
  nginx_.Stop();
}

// An image asked for after the page finished loads the window again, its
// count back in the progress; the window ends idle once the image came,
// once its load failed, once the page was left while it came, and once its
// element left the page.
TEST_F(NavigationTest, ALateInlineLoadLoadsTheWindowAgainUntilItEnds) {
  NginxPeer::Options options;
  // 444 drops the connection unanswered; one byte a second holds the load.
  options.server_directives =
      "location = /cut.gif { return 444; } location = /slow.gif { limit_rate 1; }";
  options.files = {{"a.html", Page("a", "<p id=p>a</p>")},
                   {"b.html", Page("b", "<p>b</p>")},
                   {"late.gif", test_images::OnePixelGif()},
                   {"slow.gif", test_images::OnePixelGif()}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  // What the counters hold at the end: a failed load leaves them.
  const struct Case {
    const char* image;
    bool leave;
    int32_t counted;
    bool remove = false;
  } cases[] = {{"/late.gif", false, 1},
               {"/cut.gif", false, 0},
               {"/slow.gif", true, 0},
               {"/slow.gif", false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    Open("/a.html");
    ASSERT_TRUE(PumpUntil([&] { return manager_->IsLoadFinished() && !window_->IsLoading(); }));
    PageDocument* page = manager_->CurrentPage();
    ASSERT_NE(page, nullptr);
    const int32_t total = window_->GetProgressInfo().resources_total;
    control_->events.clear();
    control_->progress.clear();
    ASSERT_EQ(page->InlineWork().LoadInline(Url(c.image), INLINE_KIND_BACKGROUND, nullptr,
                                            ElementById(page, u'p'), false, false, false, false),
              INLINE_LOAD_STARTED);
    if (c.leave || c.remove) {
      ASSERT_TRUE(PumpUntil([&] { return window_->IsLoading(); })) << "the window stays idle";
    }
    if (c.leave) Open("/b.html");
    if (c.remove) {
      auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
      ASSERT_NE(hosts, nullptr);
      hosts->TreeView()->NodeRemoved(ElementById(page, u'p'));
    }
    ASSERT_TRUE(PumpUntil([&] {
      return !window_->IsLoading() && !window_->IsEndPosted() && control_->LoadEvents().size() == 2;
    })) << "the window never ends its load";
    EXPECT_EQ(control_->LoadEvents(), (std::vector<std::string>{"started", "ended 0"}));
    if (!c.leave && !c.remove) {
      const int32_t n = total + c.counted;
      const std::string counted = std::to_string(n) + "/" + std::to_string(n);
      ASSERT_FALSE(control_->progress.empty());
      EXPECT_EQ(control_->progress.back().rfind(counted + " ", 0), 0u) << control_->progress.back();
    }
  }
  nginx_.Stop();
}

// An icon sent with no type is typed as one when it is named ".ico" and
// its data starts as an icon file does; the window shows its two pixels.
TEST_F(NavigationTest, AnIconSentWithoutATypeIsKnownByItsNameAndFirstBytes) {
  // Two pixels, red then blue, 32 bits each, and their one-row mask.
  static const unsigned char
      ico[] = {0,  0, 1, 0, 1, 0,                                         // one image
               2,  1, 0, 0, 1, 0, 32, 0, 52, 0, 0,   0,   22,  0, 0,  0,  // 2 x 1 at 22
               40, 0, 0, 0, 2, 0, 0,  0, 2,  0, 0,   0,   1,   0, 32, 0,
               0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0,   0,   0,   0, 0,  0,
               0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 255, 255, 255, 0, 0,  255,  // red, blue
               0,  0, 0, 0};
  const std::string icon(reinterpret_cast<const char*>(ico), sizeof(ico));
  const struct Case {
    const char* name;
    std::string data;
    const char* type;
    int32_t width;
  } cases[] = {
      {"a.ico", icon, "image/x-icon", 2},
      // An icon by another name is decoded, but not typed.
      {"b.bin", icon, "", 2},
      {"c.ico", "no icon at all", "", 0},
  };
  NginxPeer::Options options;
  options.server_directives = "location ~ \\.(ico|bin)$ { types { } default_type \"\"; }";
  for (const Case& c : cases) {
    options.files[std::string(c.name) + ".html"] =
        Page(c.name, std::string("<link rel=icon href=/") + c.name + "><p>i</p>");
    options.files[c.name] = c.data;
  }
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  SetFavicons(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("/" + std::string(c.name) + ".html");
    ASSERT_TRUE(PumpUntil([&] {
      return manager_->IsLoadFinished() &&
             window_->GetFaviconUrl().Record() == Url("/" + std::string(c.name)).Record();
    })) << "no icon";
    ByteString type;
    window_->GetFaviconUrl().GetStringAttribute(URL_STR_CONTENT_TYPE, &type);
    EXPECT_EQ(std::string(type.CStr() ? type.CStr() : ""), c.type);
    const ImageHandle image = window_->GetFaviconImage();
    EXPECT_EQ(image.IsEmpty() ? 0 : image.Width(), c.width);
  }
  nginx_.Stop();
}

// A window closed while its page's request is on its way leaves nothing
// that posts to the routers it took along when the answer comes.
TEST_F(NavigationTest, AWindowClosedWhileItsPageLoadsHearsNothingOfTheAnswer) {
  ASSERT_TRUE(Serve({{"a.html", Page("a", "<p>a</p>")}})) << nginx_.Error();
  RecordingWindowControl* control = host_->Adopt(MakeOwn<RecordingWindowControl>());
  BrowserWindow* other = list_->CreateWindow(nullptr, control, 240, 320);
  ASSERT_NE(other, nullptr);
  OpenUrlOptions open;
  open.trusted = true;
  open.user_requested = true;
  const UrlHandle url = Url("/a.html");
  ASSERT_EQ(other->GetNavigationManager()->OpenUrl(url, UrlHandle(), open), STATUS_OK);
  list_->DeleteWindow(other);
  // The shown window loads the same page meanwhile, so the answer comes.
  Open("/a.html");
  EXPECT_NE(manager_->CurrentPage(), nullptr);
  nginx_.Stop();
}

// Forms and lists naming seed data on their own server are filled from it
// once it has come: a form's fields by name and index (a file field never),
// a list's options replaced; an answer of 404 seeds nothing.
TEST_F(NavigationTest, FormsAndListsAreFilledFromTheirSitesSeedData) {
  const std::string seed =
      "<?xml version='1.0'?><form xmlns='uuid:d10e4fd6-2c01-49e8-8f9d-0ab964387e32'>"
      "<field name='a'>first</field><field name='a' index='1'>second</field>"
      "<field name='f'>/etc/passwd</field></form>";
  const std::string list =
      "<?xml version='1.0'?><select xmlns='http://www.w3.org/1999/xhtml'>"
      "<option>one</option><option>two</option></select>";
  NginxPeer::Options options;
  // Seed data comes as XML.
  options.server_directives = "location ~ \\.xml$ { default_type text/xml; }";
  options.files = {
      {"form.html", Page("Seeds",
                         "<form data=seed.xml><input id=a name=a value=old>"
                         "<input id=b name=a value=old><input id=f type=file name=f></form>"
                         "<select id=s data=list.xml><option>zero</option></select>"
                         "<form data=gone.xml><input id=c name=a value=kept></form>")},
      {"seed.xml", seed},
      {"list.xml", list}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  Open("/form.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return manager_->IsLoadFinished(); }));
  auto value = [&](char16_t id) {
    MarkupNode* input = ElementById(page, id);
    UniString text;
    if (!input || FieldValue::Of(input)->GetText(input, &text) != STATUS_OK)
      return std::string("<none>");
    return Narrow(std::u16string(text.CStr() ? text.CStr() : u""));
  };
  EXPECT_EQ(value(u'a'), "first");
  EXPECT_EQ(value(u'b'), "second");
  EXPECT_EQ(value(u'f'), "");
  EXPECT_EQ(value(u'c'), "kept");
  std::vector<std::string> shown;
  MarkupNode* select = ElementById(page, u's');
  ASSERT_NE(select, nullptr);
  for (TreeNode* child = select->FirstChild(); child; child = child->NextSibling()) {
    auto* option = static_cast<MarkupNode*>(child);
    if (!option->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML)) continue;
    uni_char text[32];
    option->GetTextContentInto(text, 32);
    shown.push_back(Narrow(std::u16string(text)));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(page->IsSeedingPending());
  nginx_.Stop();
}

// A right press and release through the window's view ask the window's
// control for a context menu about what lies under the pointer: an image
// inside a link offers the link and the image (1 + 2 + 4) with both URLs,
// selected text outside links the selection (1 + 8) with its text, and
// plain page the menu's own entries alone.
TEST_F(NavigationTest, ARightClickAsksForAContextMenuAboutWhatLiesUnderThePointer) {
  ASSERT_TRUE(Serve({{"menu.html", Page("Menu",
                                        "<style>body { margin: 0 } p { margin: 0 }"
                                        " img { display: block; width: 40px; height: 20px }"
                                        "</style><a href=next.html><img id=i src=pic.png></a>"
                                        "<p id=p>select these words</p>"
                                        "<div style='height: 100px'></div>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/menu.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  InteractiveDocument* interactive = hosts->Interaction()->Document();
  auto settle = [&] {
    EXPECT_TRUE(PumpUntil([&] { return interactive->GetEventsInFlight() == 0; }));
  };
  auto box = [&](char16_t id) {
    for (TreeNode* node = page->GetRootElement(); node; node = node->Next()) {
      auto* e = static_cast<MarkupNode*>(node);
      const uni_char* value = e->IsElement() ? e->GetIdValue() : nullptr;
      if (!value || value[0] != id || value[1] != 0) continue;
      int32_t left = 0, top = 0, right = -1, bottom = -1;
      EXPECT_TRUE(hosts->RestyleOf()->GetBorderRect(e, &left, &top, &right, &bottom));
      return std::vector<int32_t>{left, top, right, bottom};
    }
    return std::vector<int32_t>{0, 0, 0, 0};
  };
  ViewNodeInputListener* view = window_->GetViewInput();
  auto right_click = [&](PainterPoint at) {
    view->OnPointerMove(at, nullptr);
    settle();
    view->OnPointerDown(at, POINTER_BUTTON_RIGHT, 1, nullptr);
    view->OnPointerUp(at, POINTER_BUTTON_RIGHT, nullptr);
    settle();
  };
  const std::string base = "http://127.0.0.1:" + std::to_string(port_) + "/";
  const std::vector<int32_t> image = box(u'i');
  const std::vector<int32_t> words = box(u'p');

  right_click(PainterPoint{image[0] + 5, image[1] + 5});
  ASSERT_EQ(control_->menu_flags.size(), 1u);
  EXPECT_EQ(control_->menu_flags.back().first, 1u + 2u + 4u);
  EXPECT_EQ(Narrow(control_->menu_links.back()), base + "next.html");
  EXPECT_EQ(Narrow(control_->menu_images.back()), base + "pic.png");
  EXPECT_EQ(Narrow(control_->menu_texts.back()), "");

  // Select the paragraph's words, then ask about them.
  const int32_t line = words[1] + 4;
  view->OnPointerDown(PainterPoint{words[0], line}, POINTER_BUTTON_LEFT, 1, nullptr);
  settle();
  view->OnPointerMove(PainterPoint{words[0] + 40, line}, nullptr);
  view->OnPointerUp(PainterPoint{words[2], line}, POINTER_BUTTON_LEFT, nullptr);
  settle();
  right_click(PainterPoint{words[0] + 10, line});
  ASSERT_EQ(control_->menu_flags.size(), 2u);
  EXPECT_EQ(control_->menu_flags.back().first, 1u + 8u);
  EXPECT_EQ(Narrow(control_->menu_texts.back()), "select these words");
  EXPECT_EQ(Narrow(control_->menu_links.back()), "");

  right_click(PainterPoint{200, 150});
  ASSERT_EQ(control_->menu_flags.size(), 3u);
  EXPECT_EQ(control_->menu_flags.back().first, 1u);
}

// Runs once with the window it was made for.
class WindowHandoff final : public PortDownloadHandoff {
 public:
  explicit WindowHandoff(DownloadHandoffWindow* window) : window_(window) {}
  Status Prepare() override { return STATUS_OK; }
  int32_t Run() override {
    ++runs;
    if (!window_) return -1;
    window_->StopLoading();
    window_->OnUrlStored(u"http://a.test/x.dm", u"\\Store\\x", "application/vnd.oma.drm.message", 4,
                         1, u"x.dm");
    window_->RestoreInputFocus();
    return 0;
  }
  static int runs;

 private:
  DownloadHandoffWindow* window_;
};
int WindowHandoff::runs = 0;

// A hand-off runs with the window: it stops the load and tells the window's
// control what the device stored.
TEST_F(NavigationTest, AHandOffStopsItsWindowsLoadAndTellsItsControlWhatWasStored) {
  PortDownloadHandoff::SetMaker(
      [](const UrlHandle&, DownloadHandoffWindow* window, Own<PortDownloadHandoff>* out) {
        *out = MakeOwn<WindowHandoff>(window);
        return *out ? STATUS_OK : STATUS_NO_MEMORY;
      });
  ASSERT_TRUE(Serve({{"page.html", Page("Shown", "<p>text</p>")}, {"next.html", Page("Next", "")}}))
      << nginx_.Error();
  Open("/page.html");
  // A load under way, which the hand-off ends.
  ASSERT_EQ(manager_->OpenUrl(Url("/next.html"), UrlHandle(), {}), STATUS_OK);
  ASSERT_FALSE(manager_->IsLoadFinished());
  window_->HandToDownloadAgent(manager_->GetLoadingUrl());
  EXPECT_EQ(WindowHandoff::runs, 1);
  EXPECT_EQ(control_->stored,
            std::vector<std::u16string>{
                u"http://a.test/x.dm \\Store\\x application/vnd.oma.drm.message"});
  EXPECT_TRUE(manager_->IsLoadFinished());
  EXPECT_EQ(ShownPath(), "/page.html");
  PortDownloadHandoff::SetMaker(nullptr);
}

// The host hears once that the pointer entered the window's view, when
// the input router's pointer context becomes the view's; a reset of the
// pointer drops a press's pending selection and looks again at what lies
// under the pointer.
TEST_F(NavigationTest, ThePointerEnteringTheViewIsToldToTheHostAndAResetLooksAgain) {
  class HostRecorder final : public WidgetHostCallback {
   public:
    intptr_t CallHost(int32_t message, const intptr_t*, int32_t count) override {
      messages.push_back({message, count});
      return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> messages;
  } recorder;
  InputRouter router;
  InputRouter::SetCurrent(&router);
  widgets_.SetHostCallback(&recorder);
  ASSERT_TRUE(Serve({{"plain.html", Page("Plain", "<p id=p>plain words here</p>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  ASSERT_NE(ShowLaidOut("/plain.html", &page), nullptr);
  ASSERT_FALSE(HasFailure());
  PageViewInput* view = window_->GetViewInput();
  view->OnPointerMove(PainterPoint{20, 12}, nullptr);
  view->OnPointerMove(PainterPoint{22, 12}, nullptr);
  EXPECT_EQ(recorder.messages,
            (std::vector<std::pair<int32_t, int32_t>>{{HOST_MESSAGE_VIEW_POINTER_ENTERED, 0}}));
  InteractiveDocument* interactive = GetInteractiveDocumentOf(manager_);
  ASSERT_NE(interactive, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return interactive->GetEventsInFlight() == 0; }));
  view->OnPointerDown(PainterPoint{22, 12}, POINTER_BUTTON_LEFT, 1, nullptr);
  EXPECT_TRUE(page->IsSelecting());
  view->OnPointerReset();
  EXPECT_FALSE(page->IsSelecting());
  widgets_.SetHostCallback(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// The page's elements may click over a selection a press left only where
// the window's dragging pans (its own choice, else "Scroll Is Pan").
TEST_F(NavigationTest, PressesClickOverASelectionWhereTheWindowsDraggingPans) {
  ASSERT_TRUE(Serve({{"plain.html", Page("Plain", "<p>text</p>")}})) << nginx_.Error();
  Open("/plain.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  PageElementEvents events(page, page->GetRootElement());
  const bool pans = window_->IsScrollPan();
  EXPECT_EQ(events.AllowsClickOverSelection(), pans);
  window_->ToggleScrollPan();
  EXPECT_EQ(events.AllowsClickOverSelection(), !pans);
  window_->ToggleScrollPan();
}

// The view input of a frame's view: the pointer entering a frame that
// scrolls its own way tells the host the frame's place and size, and a
// right press there, with scripts not taking right clicks, makes that
// frame, found depth first through the nested frameset, the top page's
// active frame.
TEST_F(NavigationTest, AFramesViewInputTellsTheHostItsPlaceAndActivatesTheFrame) {
  class HostRecorder final : public WidgetHostCallback {
   public:
    intptr_t CallHost(int32_t message, const intptr_t* words, int32_t count) override {
      std::vector<intptr_t> call{message};
      for (int32_t i = 0; i < count; ++i) call.push_back(words[i]);
      calls.push_back(call);
      return 0;
    }
    std::vector<std::vector<intptr_t>> calls;
  } recorder;
  InputRouter router;
  InputRouter::SetCurrent(&router);
  widgets_.SetHostCallback(&recorder);
  const std::string frame_page = "<p>frame</p>";
  ASSERT_TRUE(Serve(
      {{"nest.html", FramesetPage("Nest",
                                  "<frameset cols='120,*' border=0><frame src='left.html'>"
                                  "<frameset rows='40,*' border=0><frame src='top.html'>"
                                  "<frame src='low.html' scrolling=no></frameset></frameset>")},
       {"left.html", Page("Left", frame_page)},
       {"top.html", Page("Top", frame_page)},
       {"low.html", Page("Low", frame_page)}}))
      << nginx_.Error();
  window_->SetViewSize(200, 100);
  Open("/nest.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  FrameNode* root = page->GetFramesetRoot();
  ASSERT_NE(root, nullptr);
  FrameNode* inner = root->FirstChildFrame() ? root->FirstChildFrame()->NextFrame() : nullptr;
  ASSERT_NE(inner, nullptr);
  FrameNode* low = inner->FirstChildFrame() ? inner->FirstChildFrame()->NextFrame() : nullptr;
  ASSERT_NE(low, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsAllLoaded() && low->GetPageDocument(); }));
  PageDocument* low_page = low->GetPageDocument();
  EXPECT_EQ(GetInteractiveDocumentOf(low->GetNavigationManager()),
            low_page->GetInteractive() ? low_page->GetInteractive()->Document() : nullptr);

  PageViewInput input(low->GetNavigationManager());
  input.OnPointerMove(PainterPoint{5, 5}, nullptr);
  ASSERT_EQ(recorder.calls.size(), 1u);
  DocumentView* view = low->GetView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(recorder.calls[0],
            (std::vector<intptr_t>{HOST_MESSAGE_FRAME_POINTER_ENTERED, 120, 40,
                                   view->ScaleToScreen(80), view->ScaleToScreen(60)}));
  page->SetActiveFrameNode(nullptr);
  input.OnPointerDown(PainterPoint{5, 5}, POINTER_BUTTON_RIGHT, 1, nullptr);
  EXPECT_EQ(page->GetActiveFrameNode(), low);
  // A page no frame of the tree shows is not found.
  EXPECT_FALSE(ActivateFrameOfDocument(root->FirstChildFrame(), page, low_page));
  widgets_.SetHostCallback(nullptr);
  InputRouter::SetCurrent(nullptr);
}

// A frame's own view takes presses for the page it shows: a tap on a link
// there follows it in that frame, the frameset page staying shown.
TEST_F(NavigationTest, ATapOnALinkInAFrameFollowsItInThatFrame) {
  ASSERT_TRUE(
      Serve({{"pair.html", FramesetPage("Pair",
                                        "<frameset cols='120,*' border=0><frame src='left.html'>"
                                        "<frame src='right.html'></frameset>")},
             {"left.html", Page("Left",
                                "<style>body { margin: 0 }</style>"
                                "<a id=a href='next.html'>next</a>")},
             {"right.html", Page("Right", "<p>right</p>")},
             {"next.html", Page("Next", "<p>next</p>")}}))
      << nginx_.Error();
  window_->SetViewSize(240, 200);
  Open("/pair.html");
  PageDocument* pair = manager_->CurrentPage();
  ASSERT_NE(pair, nullptr);
  FrameNode* left = pair->GetFramesetRoot() ? pair->GetFramesetRoot()->FirstChildFrame() : nullptr;
  ASSERT_NE(left, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return pair->IsAllLoaded() && left->GetPageDocument(); }));
  PageDocument* page = left->GetPageDocument();
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  ASSERT_NE(left->GetView(), nullptr);
  ViewNodeInputListener* input = left->GetView()->GetPageInput();
  ASSERT_NE(input, nullptr);
  ASSERT_NE(input, window_->GetViewInput());

  input->OnPointerDown(PainterPoint{3, 3}, POINTER_BUTTON_LEFT, 1, nullptr);
  input->OnPointerUp(PainterPoint{3, 3}, POINTER_BUTTON_LEFT, nullptr);
  const UrlHandle next = Url("/next.html");
  ASSERT_TRUE(PumpUntil([&] { return ShowsLoaded(left->GetPageDocument(), next); }));
  EXPECT_EQ(manager_->CurrentPage(), pair);
}

// Keypad moves see frames laid out inside the top page only while its
// frameset is stacked or fitted; side by side, and without frames, each
// frame has a view of its own.
TEST_F(NavigationTest, TheKeypadSeesFramesInsideTheTopPageOnlyWhenStackedOrFitted) {
  ASSERT_TRUE(
      Serve({{"pair.html",
              FramesetPage("Pair",
                           "<frameset cols='120,*'><frame src='left.html'><frame src='right.html'>"
                           "</frameset>")},
             {"left.html", Page("Left", "<p>left</p>")},
             {"right.html", Page("Right", "<p>right</p>")},
             {"plain.html", Page("Plain", "<p>plain</p>")}}))
      << nginx_.Error();
  const struct {
    const char* path;
    int32_t forced_mode;
    bool inside;
  } cases[] = {{"/pair.html", 0, false},
               {"/pair.html", FRAME_MODE_STACKED, true},
               {"/pair.html", FRAME_MODE_FITTED, true},
               {"/plain.html", FRAME_MODE_STACKED, false}};
  WindowSpatialSide side(window_);
  for (const auto& c : cases) {
    window_->SetForcedFrameMode(c.forced_mode);
    OpenUrlOptions options;
    options.reload = true;
    Open(c.path, options);
    ASSERT_NE(manager_->CurrentPage(), nullptr);
    EXPECT_EQ(side.LaysOutFramesInParent(), c.inside) << c.path << " " << c.forced_mode;
  }
}

// A window's new layout mode reformats the shown page at once, also while
// a reflow without a reason is still pending.
TEST_F(NavigationTest, ANewLayoutModeReformatsTheShownPageAtOnce) {
  ASSERT_TRUE(Serve({{"plain.html", Page("Plain", "<p>plain</p>")}})) << nginx_.Error();
  PageDocument* plain = nullptr;
  ASSERT_NE(ShowLaidOut("/plain.html", &plain), nullptr);
  ASSERT_EQ(plain->GetLayoutMode(), 0);
  for (int32_t mode : {1, 0, 2}) {
    plain->PostReflowMessage(false, false);
    window_->SetLayoutMode(mode);
    EXPECT_EQ(plain->GetLayoutMode(), mode);
    EXPECT_NE(plain->GetRootElement()->GetLayoutBox(), nullptr);
  }
}

// A move over a served page's link makes it the window's hovered link: the
// status line shows its name and the nearest title from the element under
// the pointer outwards, where a link without a title of its own ends the
// search; with link titles off none is looked for.
TEST_F(NavigationTest, AHoveredLinkShowsItsNameAndTheNearestTitle) {
  ASSERT_TRUE(Serve({{"links.html",
                      Page("Links",
                           "<style>a { display: block; height: 20px }</style>"
                           "<div title=outer><a id=a href=a.html>plain</a></div>"
                           "<a id=b href=b.html title=own>own</a>"
                           "<a href=c.html title=mine><span id=s>inner</span></a>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/links.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  InteractiveDocument* interactive = hosts->Interaction()->Document();
  auto over = [&](char16_t id) {
    for (TreeNode* node = page->GetRootElement(); node; node = node->Next()) {
      auto* e = static_cast<MarkupNode*>(node);
      const uni_char* value = e->IsElement() ? e->GetIdValue() : nullptr;
      if (!value || value[0] != id || value[1] != 0) continue;
      int32_t left = 0, top = 0, right = -1, bottom = -1;
      EXPECT_TRUE(hosts->RestyleOf()->GetBorderRect(e, &left, &top, &right, &bottom));
      EXPECT_EQ(page->OnPointerMove(left + 2, top + 4, 0, false), STATUS_OK);
      EXPECT_TRUE(PumpUntil([&] { return interactive->GetEventsInFlight() == 0; }));
      return;
    }
    ADD_FAILURE() << "no element " << char(id);
  };
  auto titles = [](int32_t on) {
    PrefGroup* group = CurrentPrefGroup(PREF_GROUP_UI);
    ASSERT_NE(group, nullptr);
    const int32_t index = group->FindInt("User Prefs", "Display Link Title");
    ASSERT_GE(index, 0);
    ASSERT_EQ(group->WriteInt(index, on), STATUS_OK);
  };
  const std::string base = "http://127.0.0.1:" + std::to_string(port_) + "/";
  struct Case {
    const char* name;
    char16_t id;
    int32_t titles;
    std::string text;
    std::string title;
  } cases[] = {
      {"a link without a title", u'a', 1, base + "a.html", ""},
      {"the link's own title", u'b', 1, base + "b.html", "own"},
      {"text inside a titled link", u's', 1, base + "c.html", "mine"},
      {"titles off", u'b', 0, base + "b.html", ""},
  };
  for (const Case& c : cases) {
    titles(c.titles);
    over(c.id);
    ASSERT_FALSE(control_->link_texts.empty()) << c.name;
    EXPECT_EQ(Narrow(control_->link_texts.back()), c.text) << c.name;
    EXPECT_EQ(Narrow(control_->link_titles.back()), c.title) << c.name;
    EXPECT_FALSE(window_->GetHoveredLink().IsEmpty()) << c.name;
    EXPECT_TRUE(window_->IsLinkStatusShown()) << c.name;
    // Off the link again for the next row.
    ASSERT_EQ(page->OnPointerMove(230, 190, 0, false), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return interactive->GetEventsInFlight() == 0; }));
  }
  titles(1);
}

// A frameset page from the server loads each frame's page through the
// frame's own loader into the frame's own view, and painting the window
// paints each frame's page inside its rectangle.
TEST_F(NavigationTest, AFramesetPagePaintsEachFramesPageInItsRectangle) {
  const std::string frame_page =
      "<style>body { margin: 0 } div { height: 40px }</style><div></div>";
  ASSERT_TRUE(Serve(
      {{"pair.html",
        FramesetPage("Pair",
                     "<frameset cols='120,*' "
                     "border=0><frame src='left.html'><frame src='right.html'></frameset>")},
       {"left.html", Page("Left", "<style>div { background: #f00 }</style>" + frame_page)},
       {"right.html", Page("Right", "<style>div { background: #00f }</style>" + frame_page)}}))
      << nginx_.Error();
  window_->SetViewSize(200, 100);
  Open("/pair.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  FrameNode* root = page->GetFramesetRoot();
  ASSERT_NE(root, nullptr);
  FrameNode* left = root->FirstChildFrame();
  ASSERT_NE(left, nullptr);
  FrameNode* right = left->NextFrame();
  ASSERT_NE(right, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    return page->IsLoadComplete() && left->GetPageDocument() && right->GetPageDocument();
  }));
  // The frameset's load is sent once its frames' pages finished theirs.
  ASSERT_TRUE(PumpUntil([&] { return page->IsAllLoaded(); }));
  EXPECT_TRUE(left->GetPageDocument()->IsAllLoaded());
  EXPECT_TRUE(right->GetPageDocument()->IsAllLoaded());
  for (FrameNode* frame : {left, right}) {
    ASSERT_NE(frame->GetView(), nullptr);
    EXPECT_EQ(frame->GetNavigationManager()->GetDocumentView(), frame->GetView());
    EXPECT_EQ(frame->GetPageDocument()->GetViewWidth(), frame->GetWidth());
  }
  EXPECT_EQ(left->GetWidth(), 120);
  EXPECT_EQ(right->GetX(), 120);
  EXPECT_EQ(right->GetWidth(), 80);

  std::vector<uint32_t> pixels(300 * 100, 0);
  PixelBuffer buffer;
  PixelBuffer::Init(300, 100, 300 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                    &buffer);
  TestPixelRoutines routines;
  BitmapPainter painter(nullptr);
  auto paint = [&](int32_t width) {
    painter.Attach(&buffer);
    EXPECT_EQ(painter.PushClip(PixelRect{0, 0, width, 100}), STATUS_OK);
    EXPECT_EQ(window_->PaintPage(PixelRect{0, 0, width, 100}, &painter), STATUS_OK);
    painter.PopClip();
    painter.Detach();
  };
  auto at = [&](int x, int y) { return pixels[size_t(y) * 300 + size_t(x)] & 0xFFFFFFu; };
  paint(200);
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(119, 39), 0xFF0000u);
  EXPECT_EQ(at(120, 0), 0x0000FFu);
  EXPECT_EQ(at(199, 39), 0x0000FFu);
  // Below each frame's block, its page's own background.
  EXPECT_EQ(at(60, 60), 0xFFFFFFu);
  EXPECT_EQ(at(160, 60), 0xFFFFFFu);

  // A wider window lays the frames out again and the frames' pages follow.
  window_->SetViewSize(300, 100);
  EXPECT_EQ(right->GetWidth(), 180);
  EXPECT_EQ(right->GetPageDocument()->GetViewWidth(), 180);
  RunDue();
  paint(300);
  EXPECT_EQ(at(119, 0), 0xFF0000u);
  EXPECT_EQ(at(299, 39), 0x0000FFu);
}

// The loaders of a window, frameset frames and the inline frames of their
// pages, in frame-tree order.
TEST_F(NavigationTest, TheLoaderIteratorWalksEveryManagerInFrameTreeOrder) {
  ASSERT_TRUE(Serve(
      {{"pair.html", FramesetPage("Pair",
                                  "<frameset cols='120,*'>"
                                  "<frame src='left.html'><frame src='right.html'></frameset>")},
       {"left.html", Page("Left", "<p>left</p><iframe src='inner.html'></iframe>")},
       {"inner.html", Page("Inner", "<p>inner</p>")},
       {"right.html", Page("Right", "<p>right</p>")}}))
      << nginx_.Error();
  Open("/pair.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsAllLoaded(); }));
  auto path_of = [](NavigationManager* manager) {
    ByteString path;
    manager->GetCurrentUrl().GetStringAttribute(URL_STR_PATH_QUERY, &path);
    return std::string(path.CStr());
  };
  auto walk = [&](LoaderIterator it, const char* skip_at) {
    std::vector<std::string> seen;
    bool skip = false;
    while (it.Next(skip)) {
      seen.push_back(path_of(it.GetManager()));
      skip = seen.back() == skip_at;
    }
    return seen;
  };
  LoaderIterator all;
  all.StartAtWindow(window_);
  all.IncludeStart();
  EXPECT_EQ(walk(all, ""),
            (std::vector<std::string>{"/pair.html", "/left.html", "/inner.html", "/right.html"}));
  EXPECT_EQ(walk(all, "/left.html"),
            (std::vector<std::string>{"/pair.html", "/left.html", "/right.html"}));
  LoaderIterator framesets_only = all;
  framesets_only.SetIncludeInlineFrames(false);
  EXPECT_EQ(walk(framesets_only, ""),
            (std::vector<std::string>{"/pair.html", "/left.html", "/right.html"}));
  FrameNode* left = page->GetFramesetRoot()->FirstChildFrame();
  LoaderIterator from_left;
  from_left.StartAtDocument(left->GetPageDocument());
  EXPECT_EQ(walk(from_left, ""), (std::vector<std::string>{"/inner.html", "/right.html"}));
}

// A link aimed at a sibling frame by name loads in that frame; the page
// with the frameset and the other frame stay.
TEST_F(NavigationTest, ALinkAimedAtANamedFrameLoadsThere) {
  PageDocument* page = nullptr;
  FrameNode* left = nullptr;
  FrameNode* right = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPlainPair(true, &page, &left, &right));
  OpenRequest request;
  request.target = u"main";
  request.user_action = true;
  ASSERT_EQ(
      list_->OpenUrlFromDocument(Url("/next.html"), window_, left->GetPageDocument(), request),
      STATUS_OK);
  const UrlHandle next = Url("/next.html");
  ASSERT_TRUE(PumpUntil([&] { return ShowsLoaded(right->GetPageDocument(), next); }));
  EXPECT_EQ(manager_->CurrentPage(), page);
  EXPECT_EQ(left->GetPageDocument()->GetUrl().Record(), Url("/left.html").Record());
  EXPECT_EQ(host_->requests.size(), 0u);

  // The window opens in the frame its selector names, or at the top with
  // bit 15 whatever the low bits say.
  ASSERT_EQ(window_->OpenUrlInFrame(next, UrlHandle(), true, false, left->GetId(), true, false),
            STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return ShowsLoaded(left->GetPageDocument(), next); }));
  EXPECT_EQ(manager_->CurrentPage(), page);
  ASSERT_EQ(
      window_->OpenUrlInFrame(next, UrlHandle(), true, false, 0x8000 | left->GetId(), true, false),
      STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return Settled() && manager_->CurrentPage() != page; }));
  EXPECT_EQ(ShownPath(), "/next.html");
}

// A target's frame id opens the URL in that frame, a negative one at the
// top, and -2 in a new window without an opener, unless "Ignore Target"
// keeps it in this window's top frame.
TEST_F(NavigationTest, AnOpenInATargetGoesToItsFrameTheTopOrANewWindow) {
  PageDocument* pair = nullptr;
  FrameNode* left = nullptr;
  FrameNode* right = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPlainPair(true, &pair, &left, &right));
  const UrlHandle next = Url("/next.html");
  auto shows_next = [&](PageDocument* page) { return ShowsLoaded(page, next); };

  window_->OpenUrlInTarget(next, UrlHandle(), left->GetId(), true, false);
  ASSERT_TRUE(PumpUntil([&] { return shows_next(left->GetPageDocument()); }));
  EXPECT_EQ(manager_->CurrentPage(), pair);

  const int32_t windows = list_->Count();
  window_->OpenUrlInTarget(next, UrlHandle(), -2, true, false);
  ASSERT_EQ(list_->Count(), windows + 1);
  BrowserWindow* opened = nullptr;
  for (BrowserWindow* w = list_->First(); w; w = static_cast<BrowserWindow*>(w->Next()))
    if (w != window_) opened = w;
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return shows_next(opened->GetNavigationManager()->CurrentPage()); }));
  EXPECT_EQ(opened->GetOpener(), nullptr);
  EXPECT_EQ(manager_->CurrentPage(), pair);

  ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_UI)->WriteInt(10, 1), STATUS_OK);
  window_->OpenUrlInTarget(next, UrlHandle(), -2, true, false);
  EXPECT_EQ(list_->Count(), windows + 1);
  ASSERT_TRUE(PumpUntil([&] { return Settled() && shows_next(manager_->CurrentPage()); }));
  ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_UI)->WriteInt(10, 0), STATUS_OK);

  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(manager_->CurrentPage(), pair);
  window_->OpenUrlInTarget(next, UrlHandle(), -1, true, false);
  ASSERT_TRUE(PumpUntil([&] { return Settled() && shows_next(manager_->CurrentPage()); }));
  EXPECT_EQ(list_->Count(), windows + 1);
}

// A frameset's frames load their first pages at the frameset page's
// position; a page opened in one frame takes the next window position in
// that frame's own history, and back and forward move that frame alone,
// between the kept pages, while the frameset page stays shown.
TEST_F(NavigationTest, BackAndForwardMoveTheFrameWhoseHistoryHoldsThePosition) {
  PageDocument* pair = nullptr;
  FrameNode* left = nullptr;
  FrameNode* right = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPlainPair(false, &pair, &left, &right));
  PageDocument* first = left->GetPageDocument();
  PageDocument* other = right->GetPageDocument();
  ASSERT_NE(first, nullptr);
  const UrlHandle next = Url("/next.html");
  // The frames' first pages take no positions of their own.
  const int32_t before = window_->GetCurrentHistoryPosition();
  ASSERT_NE(manager_->GetCurrentEntry(), nullptr);
  EXPECT_EQ(before, manager_->GetCurrentEntry()->GetPosition());
  window_->OpenUrlInTarget(next, UrlHandle(), left->GetId(), true, false);
  ASSERT_TRUE(PumpUntil([&] { return ShowsLoaded(left->GetPageDocument(), next); }));
  PageDocument* second = left->GetPageDocument();
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), before + 1);

  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), before);
  EXPECT_EQ(manager_->CurrentPage(), pair);
  EXPECT_EQ(left->GetPageDocument(), first);
  EXPECT_EQ(right->GetPageDocument(), other);

  const size_t requests = nginx_.Requests().size();
  window_->HistoryForward();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(left->GetPageDocument(), second);
  EXPECT_EQ(right->GetPageDocument(), other);
  EXPECT_EQ(manager_->CurrentPage(), pair);
  // The kept page shows again without a request.
  EXPECT_EQ(nginx_.Requests().size(), requests);

  // Straight to the lowest position, below every entry of the frames' own
  // histories: each frame shows its oldest page.
  window_->SetHistoryPosition(window_->GetLowestHistoryPosition(), true);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(manager_->CurrentPage(), pair);
  EXPECT_EQ(left->GetPageDocument(), first);
  EXPECT_EQ(right->GetPageDocument(), other);
}

// An iframe the parser meets gets a frame whose own loader loads its
// source, and the page is complete only once that page is.
TEST_F(NavigationTest, AnIframeLoadsItsSourceInAFrameOfItsOwn) {
  ASSERT_TRUE(
      Serve({{"outer.html", Page("Outer", "<p>outer</p><iframe src='inner.html'></iframe>")},
             {"inner.html", Page("Inner", "<p>inner</p>")}}))
      << nginx_.Error();
  Open("/outer.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  FrameNode* root = page->GetInlineFrameRoot();
  ASSERT_NE(root, nullptr);
  FrameNode* frame = root->FirstChildFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->NextFrame(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsLoadComplete(); }));
  PageDocument* inner = frame->GetPageDocument();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetUrl().Record(), Url("/inner.html").Record());
  EXPECT_EQ(frame->GetNavigationManager()->GetParentDocument(), page);
  EXPECT_TRUE(inner->IsLoadComplete());
  // Its view, hidden until placed, has the element's default size.
  ASSERT_NE(frame->GetView(), nullptr);
  EXPECT_EQ(inner->GetViewWidth(), 300);
  EXPECT_EQ(inner->GetViewHeight(), 150);
}

// An iframe whose height is the content size takes the height its page
// is laid out to once that page has loaded; others keep 150.
TEST_F(NavigationTest, AnIframeSizedToItsContentTakesItsPagesHeight) {
  ASSERT_TRUE(Serve({{"outer.html",
                      Page("Outer", "<iframe id=f src='tall.html' style='height: -n-content-size'>"
                                    "</iframe><iframe id=g src='tall.html'></iframe>")},
                     {"tall.html", Page("Tall", "<div style='height: 400px'>tall</div>")}}))
      << nginx_.Error();
  Open("/outer.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsLoadComplete() && !page->NeedsLayout(); }));
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  FrameNode* follows = page->GetInlineFrames()->FindFrame(ElementById(page, u'f'));
  FrameNode* fixed = page->GetInlineFrames()->FindFrame(ElementById(page, u'g'));
  ASSERT_TRUE(follows && fixed);
  PageDocument* inner = follows->GetPageDocument();
  ASSERT_NE(inner, nullptr);
  EXPECT_GE(inner->GetDocumentHeight(), 400);
  EXPECT_EQ(follows->GetHeight(), inner->GetDocumentHeight());
  EXPECT_EQ(follows->GetWidth(), 300);
  EXPECT_EQ(fixed->GetHeight(), 150);
  EXPECT_EQ(fixed->GetWidth(), 300);
}

// Painting a page paints each iframe's page at the iframe's content box,
// held to that box; a hidden iframe's page is not painted.
TEST_F(NavigationTest, AnIframesPageIsPaintedInsideItsBoxOnly) {
  ASSERT_TRUE(Serve(
      {{"outer.html",
        Page("Outer",
             "<style>body { margin: 0 } #top { height: 10px; background: #00f }"
             "iframe { display: block; margin-left: 20px; width: 50px; height: 30px; border: 0 }"
             "</style><div id=top></div><iframe src='inner.html' scrolling=no></iframe>"
             "<iframe src='inner.html' style='visibility: hidden'></iframe>")},
       {"inner.html",
        Page("Inner",
             "<style>body { margin: 0; background: #f00 }"
             "div { width: 200px; height: 20px; background: #0f0 }</style><div></div>")}}))
      << nginx_.Error();
  window_->SetViewSize(200, 100);
  Open("/outer.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsLoadComplete(); }));
  RunDue();

  std::vector<uint32_t> pixels(200 * 100, 0);
  PixelBuffer buffer;
  PixelBuffer::Init(200, 100, 200 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                    &buffer);
  TestPixelRoutines routines;
  BitmapPainter painter(nullptr);
  painter.Attach(&buffer);
  ASSERT_EQ(painter.PushClip(PixelRect{0, 0, 200, 100}), STATUS_OK);
  ASSERT_EQ(window_->PaintPage(PixelRect{0, 0, 200, 100}, &painter), STATUS_OK);
  painter.PopClip();
  painter.Detach();

  FrameNode* shown = page->GetInlineFrameRoot()->FirstChildFrame();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(
      (std::vector<int32_t>{shown->GetX(), shown->GetY(), shown->GetWidth(), shown->GetHeight()}),
      (std::vector<int32_t>{20, 10, 50, 30}));
  EXPECT_EQ(shown->GetPageDocument()->GetViewWidth(), 50);
  const struct {
    int x, y;
    uint32_t color;
  } pixels_at[] = {
      {20, 10, 0x00FF00u}, {69, 39, 0xFF0000u},  // the framed page's corners
      {70, 15, 0xFFFFFFu},                       // its wider block stops at the box
      {19, 15, 0xFFFFFFu}, {30, 9, 0x0000FFu},   // the page around the box
      {30, 45, 0xFFFFFFu}, {60, 69, 0xFFFFFFu},  // the hidden iframe's box
  };
  for (const auto& p : pixels_at)
    EXPECT_EQ(pixels[size_t(p.y) * 200 + size_t(p.x)] & 0xFFFFFFu, p.color) << p.x << "," << p.y;
}


// A white BMP of 2 x 1 pixels, as netpbm's ppmtobmp writes it.
const std::string kWhiteBmp(
    "\x42\x4d\x42\x00\x00\x00\x00\x00\x00\x00\x3e\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00"
    "\x01\x00\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00",
    66);

class QuietImageListener : public ImageListener {
 public:
  void OnImageChanged() override {}
  void OnImageFailed(Status) override {}
};

// A picture shown in the window and loaded again: the image of its URL,
// which other elements may show, drops what it decoded.
TEST_F(NavigationTest, APictureLoadedAgainStartsTheImageOfItsUrlOver) {
  NginxPeer::Options options;
  options.files["pic.bmp"] = kWhiteBmp;
  options.server_directives = "location = /pic.bmp { types { } default_type image/bmp; }";
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  MemoryBitmap::Install();
  Open("/pic.bmp");
  UrlImageFeederTable* feeds = support_.Feeders();
  // The feeder of an element that shows the same picture, found or made
  // as the elements' loads do.
  UrlImageFeeder* feeder = feeds->Find(Url("/pic.bmp"));
  if (!feeder) feeder = feeds->Create(Url("/pic.bmp"));
  ASSERT_NE(feeder, nullptr);
  feeds->IncRef(feeder);
  ImageHandle image = feeds->GetImage(feeder);
  QuietImageListener shown;
  ASSERT_EQ(image.IncVisible(&shown), STATUS_OK);
  (void)image.OnLoadAll(feeder);
  for (int i = 0; i < 50 && !image.IsFullyDecoded() && !image.IsFailed(); ++i) RunDue();
  image.DecVisible(&shown);
  ASSERT_TRUE(image.IsFullyDecoded());
  EXPECT_EQ(image.Width(), 2);

  manager_->Reload(true, false, 1, false);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(nginx_.Requests(2).size(), 2u);
  EXPECT_FALSE(image.IsFullyDecoded());
  EXPECT_EQ(image.Width(), 0);
  image = ImageHandle();
  feeds->DecRef(feeder);
  nginx_.Stop();
}

}  // namespace

// The keypad moves the window's highlight over a laid-out page: the view's
// direction actions reach the window's navigator, which searches the
// page's boxes, activates the link it finds (it takes the focus and the
// host hears that the highlight moved), scrolls the page by half a view
// when nothing more shows that way, and passes the focus out of the page
// from the highlighted link's edge at the end; a highlighted link that
// leaves the tree is forgotten.
TEST_F(NavigationTest, KeypadMovesWalkThePagesLinksScrollAndLeaveAtTheEnd) {
  ASSERT_TRUE(Serve(
      {{"keys.html", Page("Keys",
                          "<style>body { margin: 0 } a { position: absolute; display: block;"
                          " height: 20px }</style>"
                          "<a id=s href=s.html style='left: 10px; top: 10px; width: 80px'>s</a>"
                          "<a id=r href=r.html style='left: 130px; top: 12px; width: 60px'>r</a>"
                          "<a id=d href=d.html style='left: 10px; top: 60px; width: 80px'>d</a>"
                          "<a id=e href=e.html style='left: 130px; top: 50px; width: 40px'>e</a>"
                          "<a id=f href=f.html style='left: 10px; top: 380px; width: 80px'>f</a>"
                          "<div style='height: 600px'></div>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/keys.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(window_->GetDocumentView(), nullptr);
  auto current = [&] { return FocusedIn(page); };
  constexpr int32_t RIGHT = 123, LEFT = 124, UP = 125, DOWN = 126;
  struct Step {
    int32_t action;
    const char* focused;
    int32_t scroll_y;
  };
  const Step steps[] = {
      {DOWN, "s", 0},
      {RIGHT, "r", 0},
      {LEFT, "s", 0},
      {DOWN, "d", 0},
      // f lies below the view: half a view at a time until all of it
      // shows, then f.
      {DOWN, "d", 100},
      {DOWN, "d", 200},
      {DOWN, "f", 200},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Act(step.action), 1) << step.focused;
    EXPECT_EQ(current(), step.focused);
    EXPECT_EQ(page->ScrollY(), step.scroll_y) << step.focused;
  }
  EXPECT_EQ(hosts->Interaction()->HighlightedElement(), nullptr);
  EXPECT_NE(std::find(control_->events.begin(), control_->events.end(), "highlight moved"),
            control_->events.end());
  // Nothing lies left of f: the focus leaves from its edge.
  EXPECT_EQ(Act(LEFT), 0);
  EXPECT_EQ(current(), "f");
  EXPECT_EQ(control_->events.back(), "focus out 180 from element");

  // The highlighted link leaves the tree: neither the page nor the
  // navigator keeps it, and the next move starts afresh.
  MarkupNode* f = ElementById(page, u'f');
  ASSERT_NE(f, nullptr);
  DocumentContext context;
  context.page = hosts->TreeView();
  context.state = page->GetMarkupDocument()->State();
  bool may_delete = false;
  ASSERT_EQ(f->RemoveChildFromScript(context, &may_delete), STATUS_OK);
  if (may_delete) MarkupNode::DeleteSubtree(f);
  EXPECT_EQ(page->Reflow(true, false, false), 0);
  EXPECT_EQ(current(), "<none>");
  EXPECT_EQ(window_->ExistingSpatialNavigator()->GetCurrentElement(), nullptr);
  // Nothing shows above the view's top: it scrolls back half a view.
  EXPECT_EQ(Act(UP), 1);
  EXPECT_EQ(current(), "<none>");
  EXPECT_EQ(page->ScrollY(), 100);
}

// The view's stepping actions walk the laid-out page in document order:
// tab moves the focus by tab index (positive indexes first, then the
// controls and the links given an index in document order, wrapping
// once), the link actions move the highlight from link to link and back,
// and the heading actions visit headings only.
TEST_F(NavigationTest, TabAndTheLinkAndHeadingActionsStepThroughThePage) {
  ASSERT_TRUE(
      Serve({{"steps.html", Page("Steps",
                                 "<style>body { margin: 0 } p, h2 { margin: 0 }</style>"
                                 "<h2 id=h1>First</h2><p><a id=a href=a.html>a</a> "
                                 "<input id=t tabindex=2> <a id=b href=b.html tabindex=1>b</a></p>"
                                 "<h2 id=h2>Second</h2><p><button id=c>c</button></p>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/steps.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  InteractiveDocument* interactive = hosts->Interaction()->Document();
  // Tab: index 1, index 2, then index 0 (a link without an index is no
  // tab stop), round to index 1.
  std::vector<std::string> tabbed;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Act(ACTION_FOCUS_NEXT_WIDGET), 1);
    tabbed.push_back(IdOf(interactive->navigationElement));
  }
  EXPECT_EQ(tabbed, (std::vector<std::string>{"b", "t", "c", "b"}));
  EXPECT_EQ(Act(ACTION_FOCUS_PREVIOUS_WIDGET), 1);
  EXPECT_EQ(IdOf(interactive->navigationElement), "c");

  std::vector<std::string> links;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Act(ACTION_NEXT_URL), 1);
    links.push_back(IdOf(interactive->navigationElement));
  }
  EXPECT_EQ(Act(ACTION_PREVIOUS_URL), 1);
  links.push_back(IdOf(interactive->navigationElement));
  // From the button, the next link down the page is none: the walk wraps
  // round to the first.
  EXPECT_EQ(links, (std::vector<std::string>{"a", "b", "a"}));

  EXPECT_EQ(Act(ACTION_NEXT_HEADING), 1);
  EXPECT_EQ(IdOf(interactive->navigationElement), "h2");
}

// Keypad moves cross a frameset's frames: down enters the first frame's
// link, right steps into the frame beside it, which becomes the window's
// active frame, and left comes back. Tab crosses them too.
TEST_F(NavigationTest, KeypadAndTabMovesCrossTheFramesOfAFrameset) {
  const std::string link_page =
      "<style>body { margin: 0 } a { display: block; margin: 10px;"
      " width: 60px; height: 20px }</style>";
  ASSERT_TRUE(
      Serve({{"pair.html",
              FramesetPage("Pair",
                           "<frameset "
                           "cols='120,*' border=0><frame src='left.html'><frame src='right.html'>"
                           "</frameset>")},
             {"left.html", Page("Left", link_page + "<a id=l href=x.html>l</a>")},
             {"right.html", Page("Right", link_page + "<a id=r href=y.html tabindex=1>r</a>"
                                                      "<a id=s href=z.html tabindex=2>s</a>")}}))
      << nginx_.Error();
  window_->SetViewSize(240, 100);
  Open("/pair.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  FrameNode* root = page->GetFramesetRoot();
  ASSERT_NE(root, nullptr);
  FrameNode* left = root->FirstChildFrame();
  FrameNode* right = left ? left->NextFrame() : nullptr;
  ASSERT_NE(right, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsAllLoaded(); }));
  for (FrameNode* frame : {left, right})
    ASSERT_EQ(frame->GetPageDocument()->Reflow(true, false, false), 0);
  EXPECT_EQ(Act(126), 1);
  EXPECT_EQ(FocusedIn(left->GetPageDocument()), "l");
  EXPECT_EQ(page->GetActiveFrameNode(), left);
  EXPECT_EQ(Act(123), 1);
  EXPECT_EQ(FocusedIn(right->GetPageDocument()), "r");
  EXPECT_EQ(page->GetActiveFrameNode(), right);
  EXPECT_EQ(Act(124), 1);
  EXPECT_EQ(FocusedIn(left->GetPageDocument()), "l");
  EXPECT_EQ(page->GetActiveFrameNode(), left);
  // Tab goes on from the left frame, which has no tab stop, in the right
  // one: r, then s.
  EXPECT_EQ(Act(ACTION_FOCUS_NEXT_WIDGET), 1);
  EXPECT_EQ(page->GetActiveFrameNode(), right);
  EXPECT_EQ(FocusedIn(right->GetPageDocument()), "r");
  EXPECT_EQ(Act(ACTION_FOCUS_NEXT_WIDGET), 1);
  EXPECT_EQ(FocusedIn(right->GetPageDocument()), "s");
}

// The frame keypad moves made active is kept with the window's history:
// whatever made another frame active since, back to the frameset page
// makes the kept one active again. A frameset page that kept none starts
// at its first frame.
TEST_F(NavigationTest, BackToAFramesetPageMakesTheFrameKeypadMovesLeftActive) {
  const std::string link_page =
      "<style>body { margin: 0 } a { display: block; margin: 10px;"
      " width: 60px; height: 20px }</style>";
  ASSERT_TRUE(
      Serve({{"pair.html", FramesetPage("Pair",
                                        "<frameset cols='120,*' border=0><frame src='left.html'>"
                                        "<frame src='right.html'></frameset>")},
             {"other.html", FramesetPage("Other",
                                         "<frameset cols='120,*' border=0>"
                                         "<frame src='left.html'><frame src='right.html'>"
                                         "</frameset>")},
             {"left.html", Page("Left", link_page + "<a id=l href=x.html>l</a>")},
             {"right.html", Page("Right", link_page + "<a id=r href=y.html>r</a>")},
             {"next.html", Page("Next", link_page + "<a id=n href=z.html>n</a>")}}))
      << nginx_.Error();
  window_->SetViewSize(240, 100);
  Open("/pair.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  FrameNode* left = page->GetFramesetRoot()->FirstChildFrame();
  FrameNode* right = left ? left->NextFrame() : nullptr;
  ASSERT_NE(right, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsAllLoaded(); }));
  for (FrameNode* frame : {left, right})
    ASSERT_EQ(frame->GetPageDocument()->Reflow(true, false, false), 0);
  EXPECT_EQ(Act(126), 1);
  EXPECT_EQ(Act(123), 1);
  ASSERT_EQ(page->GetActiveFrameNode(), right);
  // Not a keypad move: nothing is kept.
  page->SetActiveFrameNode(left);

  Follow("/next.html");
  ASSERT_NE(manager_->CurrentPage(), page);
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  ASSERT_EQ(manager_->CurrentPage(), page);
  EXPECT_EQ(page->GetActiveFrameNode(), right);

  Follow("/other.html");
  PageDocument* other = manager_->CurrentPage();
  ASSERT_NE(other, page);
  ASSERT_TRUE(PumpUntil([&] { return other->IsAllLoaded(); }));
  EXPECT_EQ(other->GetActiveFrameNode(), nullptr);
  Follow("/next.html");
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  ASSERT_EQ(manager_->CurrentPage(), other);
  EXPECT_EQ(other->GetActiveFrameNode(), other->GetFramesetRoot()->FirstChildFrame());
}

// A move down from a link above an iframe enters the iframe and
// highlights the link inside it; the inline frame becomes the active one.
TEST_F(NavigationTest, AKeypadMoveEntersAnInlineFrameBelow) {
  const std::string style =
      "<style>body { margin: 0 } a { display: block; width: 60px;"
      " height: 20px } iframe { display: block; border: 0; width: 200px;"
      " height: 80px }</style>";
  ASSERT_TRUE(Serve({{"outer.html", Page("Outer", style + "<a id=o href=o.html>o</a>"
                                                          "<iframe src='inner.html'></iframe>")},
                     {"inner.html", Page("Inner", style + "<a id=i href=i.html>i</a>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/outer.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  FrameNode* root = page->GetInlineFrameRoot();
  FrameNode* frame = root ? root->FirstChildFrame() : nullptr;
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsLoadComplete() && frame->GetPageDocument(); }));
  PageDocument* inner = frame->GetPageDocument();
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  ASSERT_EQ(inner->Reflow(true, false, false), 0);
  EXPECT_EQ(Act(126), 1);
  EXPECT_EQ(FocusedIn(page), "o");
  EXPECT_EQ(Act(126), 1);
  EXPECT_EQ(FocusedIn(inner), "i");
  EXPECT_EQ(page->GetActiveFrameNode(), frame);
}

// A double press selects the word under it; three and four presses grow
// the selection to its sentence and its paragraph, one unit at a time.
TEST_F(NavigationTest, RepeatedPressesSelectAWordThenItsSentenceThenItsParagraph) {
  ASSERT_TRUE(Serve({{"words.html", Page("Words",
                                         "<style>body { margin: 0 } p { margin: 0 }</style>"
                                         "<p id=p>one two three. four five.</p>"
                                         "<p id=q>next paragraph</p>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/words.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  MarkupNode* p = ElementById(page, u'p');
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  ASSERT_TRUE(hosts->RestyleOf()->GetBorderRect(p, &left, &top, &right, &bottom));
  InteractiveDocument* interactive = hosts->Interaction()->Document();
  PageViewInput* view = window_->GetViewInput();
  auto selected = [&]() -> std::string {
    uni_char buffer[128] = {};
    hosts->Pointer()->GetSelectedText(buffer, 128);
    return Narrow(std::u16string(buffer));
  };
  const PainterPoint at{left + 2, top + 4};
  view->OnPointerDown(at, POINTER_BUTTON_LEFT, 1, nullptr);
  view->OnPointerUp(at, POINTER_BUTTON_LEFT, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return interactive->GetEventsInFlight() == 0; }));
  view->OnPointerDown(at, POINTER_BUTTON_LEFT, 2, nullptr);
  view->OnPointerUp(at, POINTER_BUTTON_LEFT, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return interactive->GetEventsInFlight() == 0; }));
  EXPECT_EQ(selected(), "one");
  view->UpdateSelectionDisplay(2);
  EXPECT_EQ(selected(), "one two three.");
  view->UpdateSelectionDisplay(3);
  EXPECT_EQ(selected(), "one two three. four five.");
  // Only the next unit is taken: a paragraph does not grow again.
  view->UpdateSelectionDisplay(3);
  EXPECT_EQ(selected(), "one two three. four five.");
}

namespace {

// The page's selected text, as the window's copy takes it.
std::string SelectedIn(PageDocument* page) {
  uni_char buffer[128] = {};
  page->CopySelectedText(buffer, 128);
  return Narrow(std::u16string(buffer));
}

int32_t FindIn(PageDocument* page, const std::u16string& text, PageFindOptions options,
               SelectionRect* rect = nullptr) {
  return page->GetInteractive()->Find()->FindText(text.data(), static_cast<int32_t>(text.size()),
                                                  options, rect);
}

}  // namespace

// Find in page: forwards through the two matches, the second below the
// view scrolled to the middle of it, round to the first again; backwards;
// without wrap the end answers 2 and the last match stays the search's
// start; a drag's selection is where the next find starts.
TEST_F(NavigationTest, FindStepsThroughThePageWrapsAndStartsFromADragSelection) {
  ASSERT_TRUE(Serve({{"find.html", Page("Find",
                                        "<style>body { margin: 0 } p { margin: 0 }</style>"
                                        "<p id=a>the quick fox</p>"
                                        "<div style='height: 600px'></div>"
                                        "<p id=b>a lazy Fox sleeps</p>"
                                        "<div style='height: 600px'></div>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/find.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  int32_t b_left = 0, b_top = 0, b_right = -1, b_bottom = -1;
  ASSERT_TRUE(hosts->RestyleOf()->GetBorderRect(ElementById(page, u'b'), &b_left, &b_top, &b_right,
                                                &b_bottom));
  PageFindOptions forward;
  SelectionRect rect;
  EXPECT_EQ(FindIn(page, u"fox", forward, &rect), FIND_FOUND);
  EXPECT_EQ(SelectedIn(page), "fox");
  ASSERT_NE(hosts->Pointer()->Selection(), nullptr);
  EXPECT_EQ(hosts->Pointer()->Selection()->kind, SELECTION_KIND_CURRENT_MATCH);
  EXPECT_EQ(page->ScrollY(), 0);
  EXPECT_LT(rect.bottom, 200);

  forward.repeat = true;
  EXPECT_EQ(FindIn(page, u"fox", forward, &rect), FIND_FOUND);
  EXPECT_EQ(SelectedIn(page), "Fox");
  // The match lies in b's line, and the view is centred on it.
  EXPECT_GE(rect.top, b_top);
  EXPECT_LE(rect.top, b_bottom);
  EXPECT_EQ(page->ScrollY(), (rect.top + rect.bottom + 1 - 200) / 2);

  EXPECT_EQ(FindIn(page, u"fox", forward, &rect), FIND_FOUND);
  EXPECT_EQ(SelectedIn(page), "fox");
  EXPECT_EQ(page->ScrollY(), 0);

  PageFindOptions backward = forward;
  backward.forward = false;
  EXPECT_EQ(FindIn(page, u"fox", backward), FIND_FOUND);
  EXPECT_EQ(SelectedIn(page), "Fox");

  // Matching the case leaves only the first; without wrap the search
  // past it finds nothing and the page keeps no selection.
  PageFindOptions exact = forward;
  exact.matchCase = true;
  exact.repeat = false;
  exact.wrap = false;
  EXPECT_EQ(FindIn(page, u"fox", exact), FIND_NOT_FOUND);
  EXPECT_FALSE(page->HasSelection());
  exact.wrap = true;
  EXPECT_EQ(FindIn(page, u"fox", exact), FIND_FOUND);
  EXPECT_EQ(page->ScrollY(), 0);

  // A drag over b's line: the next find of "o" starts there, not at the
  // match in a the find left.
  page->SetScrollY(0, false, 0);
  ASSERT_EQ(hosts->Pointer()->StartSelectionAt(b_left, b_top + 4), STATUS_OK);
  ASSERT_EQ(hosts->Pointer()->ExtendSelectionTo(b_right, b_top + 4), STATUS_OK);
  ASSERT_EQ(SelectedIn(page), "a lazy Fox sleeps");
  PageFindOptions again;
  again.repeat = true;
  again.wrap = false;
  EXPECT_EQ(FindIn(page, u"o", again), FIND_FOUND);
  EXPECT_EQ(SelectedIn(page), "o");
  ASSERT_NE(hosts->Pointer()->Selection(), nullptr);
  EXPECT_EQ(hosts->Pointer()->Selection()->start.element->ParentNode(), ElementById(page, u'b'));
  EXPECT_GT(page->ScrollY(), 0);
}

// A long page whose matches lie after plain paragraphs, in a nested
// block, in a block inside an inline block, in a table cell and in a
// positioned block: each find step marks its own match and nothing else,
// the one before is unmarked, and past the last it wraps to the first.
TEST_F(NavigationTest, EachFindStepMarksOnlyItsMatchOnALongPage) {
  auto filler = [](int32_t from, int32_t to) {
    std::string out;
    for (int32_t i = from; i < to; ++i) out += "<p>filler words " + std::to_string(i) + "</p>";
    return out;
  };
  ASSERT_TRUE(Serve(
      {{"long.html", Page("Long", "<style>body { margin: 0 } p { margin: 0 }</style>" +
                                      filler(0, 20) + "<p id=a>one cat</p>" + filler(20, 40) +
                                      "<div><p>inside</p><p id=b>two cat</p></div>"
                                      "<span id=g style='display: inline-block'><p id=c>three "
                                      "cat</p></span>"
                                      "<table><tr><td id=d>four cat</td></tr></table>" +
                                      filler(40, 60) +
                                      "<p id=e style='position: absolute; top: 0; left: "
                                      "150px'>five cat</p>" +
                                      filler(60, 80) + "<p id=f>six cat</p>" + filler(80, 90))}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/long.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  // The texts holding the selection's mark.
  auto marked = [&] {
    std::vector<MarkupNode*> out;
    for (TreeNode* node = page->GetRootElement(); node; node = node->Next()) {
      auto* text = static_cast<MarkupNode*>(node);
      if (text->IsText() && text->GetLayoutBox() && text->GetLayoutBox()->GetElementMark())
        out.push_back(text);
    }
    return out;
  };
  PageFindOptions options;
  // Each match's holder, and the box its words lie in (the inline block
  // for c).
  const std::pair<char16_t, char16_t> order[] = {{u'a', u'a'}, {u'b', u'b'}, {u'c', u'g'},
                                                 {u'd', u'd'}, {u'e', u'e'}, {u'f', u'f'},
                                                 {u'a', u'a'}, {u'b', u'b'}};
  for (const auto& [id, box] : order) {
    SCOPED_TRACE(static_cast<char>(id));
    MarkupNode* holder = ElementById(page, id);
    ASSERT_NE(holder, nullptr);
    SelectionRect rect;
    ASSERT_EQ(FindIn(page, u"cat", options, &rect), FIND_FOUND);
    options.repeat = true;
    EXPECT_EQ(SelectedIn(page), "cat");
    ASSERT_NE(hosts->Pointer()->Selection(), nullptr);
    EXPECT_EQ(hosts->Pointer()->Selection()->start.element->ParentNode(), holder);
    EXPECT_EQ(marked(), std::vector<MarkupNode*>{holder->FirstChildNode()});
    // The match's words were walked: their bounds lie in its box (the
    // glyphs' bottom row one below a line as tall as the font).
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    ASSERT_TRUE(
        hosts->RestyleOf()->GetBorderRect(ElementById(page, box), &left, &top, &right, &bottom));
    EXPECT_GE(rect.left, left);
    EXPECT_LE(rect.right, right);
    EXPECT_GE(rect.top, top);
    EXPECT_LE(rect.bottom, bottom + 1);
    EXPECT_LT(rect.left, rect.right);
  }
  // Backwards from b: a, then round past the start to f.
  options.forward = false;
  for (char16_t id : {u'a', u'f'}) {
    SCOPED_TRACE(static_cast<char>(id));
    ASSERT_EQ(FindIn(page, u"cat", options), FIND_FOUND);
    EXPECT_EQ(marked(), std::vector<MarkupNode*>{ElementById(page, id)->FirstChildNode()});
  }
}

// Every match at once, then stepped through: forwards to the end and past
// it, backwards from the first to none, and forwards again from the
// first. A paragraph holding hits leaves the tree: no hit stays.
TEST_F(NavigationTest, FindAllMarksEveryMatchAndStepsThroughThem) {
  ASSERT_TRUE(Serve({{"all.html", Page("All",
                                       "<style>body { margin: 0 } p { margin: 0 }</style>"
                                       "<p id=a>one cat</p><p id=b>two cat cat</p>"
                                       "<p id=c>no dog</p>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/all.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  PageSelection* selection = hosts->Interaction()->Find()->Selection();
  SearchOptions options;
  options.text = u"cat";
  options.length = 3;
  PageFind* find = hosts->Interaction()->Find();
  ASSERT_EQ(find->FindAll(&options), FIND_FOUND);
  int32_t hits = 0;
  for (SearchHit* hit = selection->FirstHit(); hit; hit = hit->NextHit()) ++hits;
  EXPECT_EQ(hits, 3);
  options.newSearch = false;
  struct Step {
    bool forward;
    int32_t answer;
    const char* selected;
  };
  const Step steps[] = {{true, FIND_FOUND, "cat"}, {true, FIND_FOUND, "cat"},
                        {true, FIND_FOUND, "cat"}, {true, FIND_NOT_FOUND, nullptr},
                        {true, FIND_FOUND, "cat"}, {false, FIND_NOT_FOUND, nullptr},
                        {true, FIND_FOUND, "cat"}};
  int32_t index = 0;
  for (const Step& step : steps) {
    options.forward = step.forward;
    EXPECT_EQ(find->FindNextHit(&options), step.answer) << index;
    if (step.selected) {
      EXPECT_EQ(SelectedIn(page), step.selected) << index;
      ASSERT_NE(selection->CurrentHit(), nullptr);
      EXPECT_EQ(selection->CurrentHit()->kind, SEARCH_HIT_CURRENT);
      // The hit stepped to knows where it shows.
      EXPECT_TRUE(selection->CurrentHit()->HasRect()) << index;
    } else {
      EXPECT_EQ(selection->CurrentHit(), nullptr) << index;
    }
    ++index;
  }
  // The last step stands on the first hit, in a.
  ASSERT_NE(selection->CurrentHit(), nullptr);
  EXPECT_EQ(selection->CurrentHit()->start.node->ParentNode(), ElementById(page, u'a'));

  SearchOptions none;
  none.text = u"bird";
  none.length = 4;
  EXPECT_EQ(find->FindAll(&none), FIND_NOT_FOUND);
  EXPECT_EQ(selection->FirstHit(), nullptr);
  none.newSearch = false;
  EXPECT_EQ(find->FindNextHit(&none), FIND_NOT_FOUND);

  // b with two hits and the current one leaves the tree.
  ASSERT_EQ(find->FindAll(&options), FIND_FOUND);
  options.forward = true;
  ASSERT_EQ(find->FindNextHit(&options), FIND_FOUND);
  ASSERT_EQ(find->FindNextHit(&options), FIND_FOUND);
  MarkupNode* b = ElementById(page, u'b');
  ASSERT_EQ(selection->CurrentHit()->start.node->ParentNode(), b);
  DocumentContext context;
  context.page = hosts->TreeView();
  context.state = page->GetMarkupDocument()->State();
  bool may_delete = false;
  ASSERT_EQ(b->RemoveChildFromScript(context, &may_delete), STATUS_OK);
  if (may_delete) MarkupNode::DeleteSubtree(b);
  EXPECT_EQ(selection->CurrentHit(), nullptr);
  hits = 0;
  for (SearchHit* hit = selection->FirstHit(); hit; hit = hit->NextHit()) ++hits;
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(selection->HasSelection());
  EXPECT_EQ(page->Reflow(true, false, false), 0);
  EXPECT_EQ(FindIn(page, u"cat", PageFindOptions{}), FIND_FOUND);
  EXPECT_EQ(SelectedIn(page), "cat");
}

// A match inside a text area is selected there; the next find asks the
// text area to go on from it, and past its last match the search leaves
// it, round to the page's text. A password field's text is never found.
TEST_F(NavigationTest, FindGoesThroughATextAreaButNeverAPassword) {
  ASSERT_TRUE(Serve({{"form.html", Page("Form",
                                        "<style>body { margin: 0 } p { margin: 0 }</style>"
                                        "<p id=p>a key above</p>"
                                        "<input id=w type=password value='key'>"
                                        "<textarea id=t>key one key two</textarea>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/form.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  PageSelection* selection = hosts->Interaction()->Find()->Selection();
  MarkupNode* area = ElementById(page, u't');
  auto in_area = [&] {
    const PageRange* range = selection->Selection();
    return range && range->object && range->object->GetElement() == area;
  };
  PageFindOptions options;
  // The controls' values reach their widgets as they are first painted.
  std::vector<uint32_t> pixels(240 * 200, 0);
  PixelBuffer buffer;
  PixelBuffer::Init(240, 200, 240 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                    &buffer);
  TestPixelRoutines routines;
  BitmapPainter painter(nullptr);
  painter.Attach(&buffer);
  ASSERT_EQ(painter.PushClip(PixelRect{0, 0, 240, 200}), STATUS_OK);
  ASSERT_EQ(window_->PaintPage(PixelRect{0, 0, 240, 200}, &painter), STATUS_OK);
  painter.PopClip();
  painter.Detach();
  EXPECT_EQ(FindIn(page, u"key", options), FIND_FOUND);
  EXPECT_FALSE(in_area());
  EXPECT_EQ(SelectedIn(page), "key");
  options.repeat = true;
  EXPECT_EQ(FindIn(page, u"key", options), FIND_FOUND);
  EXPECT_TRUE(in_area());
  EXPECT_EQ(FindIn(page, u"key", options), FIND_FOUND);
  EXPECT_TRUE(in_area());
  // Past the text area's second match: round to the paragraph, never
  // into the password.
  EXPECT_EQ(FindIn(page, u"key", options), FIND_FOUND);
  EXPECT_FALSE(in_area());
  EXPECT_EQ(SelectedIn(page), "key");
  EXPECT_EQ(selection->Selection()->start.node->ParentNode(), ElementById(page, u'p'));
}

// The window's find goes from the active frame to the next frame's page,
// which becomes the active frame; the page it left keeps no match; with
// wrap the search comes round to the first frame. The frameset page's
// copy takes the active frame's selection.
TEST_F(NavigationTest, WindowFindCrossesTheFramesOfAFrameset) {
  ASSERT_TRUE(
      Serve({{"pair.html",
              FramesetPage("Pair",
                           "<frameset "
                           "cols='120,*' border=0><frame src='left.html'><frame src='right.html'>"
                           "</frameset>")},
             {"left.html", Page("Left", "<p>left owl here</p>")},
             {"right.html", Page("Right", "<p>right owl there</p>")}}))
      << nginx_.Error();
  window_->SetViewSize(240, 100);
  Open("/pair.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  FrameNode* root = page->GetFramesetRoot();
  ASSERT_NE(root, nullptr);
  FrameNode* left = root->FirstChildFrame();
  FrameNode* right = left ? left->NextFrame() : nullptr;
  ASSERT_NE(right, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsAllLoaded(); }));
  for (FrameNode* frame : {left, right})
    ASSERT_EQ(frame->GetPageDocument()->Reflow(true, false, false), 0);
  PageDocument* l = left->GetPageDocument();
  PageDocument* r = right->GetPageDocument();
  auto find = [&](const std::u16string& text, bool repeat, bool wrap, PageDocument** found) {
    PageFindOptions options;
    options.repeat = repeat;
    options.wrap = wrap;
    return WindowFind::FindText(window_, text.data(), static_cast<int32_t>(text.size()), options,
                                found, nullptr);
  };
  PageDocument* found = nullptr;
  EXPECT_EQ(find(u"owl", false, true, &found), FIND_FOUND);
  EXPECT_EQ(found, l);
  EXPECT_EQ(page->GetActiveFrameNode(), left);
  EXPECT_EQ(SelectedIn(l), "owl");
  EXPECT_EQ(find(u"owl", true, true, &found), FIND_FOUND);
  EXPECT_EQ(found, r);
  EXPECT_EQ(page->GetActiveFrameNode(), right);
  EXPECT_EQ(SelectedIn(r), "owl");
  EXPECT_FALSE(l->HasSelection());
  // Past the last frame: nothing without wrap, the first frame with it.
  EXPECT_EQ(find(u"owl", true, false, &found), FIND_NOT_FOUND);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(page->GetActiveFrameNode(), right);
  EXPECT_EQ(find(u"owl", true, true, &found), FIND_FOUND);
  EXPECT_EQ(found, l);
  EXPECT_EQ(page->GetActiveFrameNode(), left);
  EXPECT_FALSE(r->HasSelection());
  EXPECT_EQ(find(u"there", false, true, &found), FIND_FOUND);
  EXPECT_EQ(found, r);
  EXPECT_EQ(SelectedIn(r), "there");
  // The frameset page's selection calls reach its active frame's page, as
  // the window's copy asks them.
  UniString copied;
  ASSERT_EQ(page->GetSelectedText(&copied), STATUS_OK);
  EXPECT_EQ(Narrow(std::u16string(copied.CStr() ? copied.CStr() : u"")), "there");
  EXPECT_TRUE(page->HasSelection());
  page->ClearSelection(false, false);
  EXPECT_FALSE(r->HasSelection());
  EXPECT_EQ(find(u"nowhere", false, true, &found), FIND_NOT_FOUND);
}

// Keypad moves down into a scroll container: its first link, then, with
// the next link below the container's visible part, pages of the
// container, each its height less the overlap of 20 (60 - 20 = 40), until
// that link shows: j's top lies 120 into the content, whole in view once
// the container scrolled 120 + 20 - 60 = 80. The link that scrolled out
// loses the highlight; the page itself never moves.
TEST_F(NavigationTest, KeypadMovesPageThroughAScrollContainer) {
  ASSERT_TRUE(Serve(
      {{"box.html", Page("Box",
                         "<style>body { margin: 0 } a { display: block; height: 20px;"
                         " width: 80px }</style>"
                         "<a id=s href=s.html>s</a>"
                         "<div id=c style='overflow: auto; height: 60px; width: 200px'>"
                         "<a id=i href=i.html>i</a><div style='height: 100px'></div>"
                         "<a id=j href=j.html>j</a><div style='height: 300px'></div></div>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/box.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(window_->GetDocumentView(), nullptr);
  MarkupNode* box = ElementById(page, u'c');
  ASSERT_NE(box, nullptr);
  ScrollableContent* scrolled = box->GetLayoutBox()->GetScrollableContent();
  ASSERT_NE(scrolled, nullptr);
  ASSERT_NE(scrolled->GetVerticalBar(), nullptr);
  constexpr int32_t DOWN = 126;
  const struct {
    const char* focused;
    int32_t scroll;
  } steps[] = {{"s", 0}, {"i", 0}, {"i", 40}, {"<none>", 80}, {"j", 80}};
  for (const auto& step : steps) {
    EXPECT_EQ(Act(DOWN), 1) << step.focused;
    EXPECT_EQ(FocusedIn(page), step.focused);
    EXPECT_EQ(scrolled->GetVerticalBar()->GetValue(), step.scroll) << step.focused;
    EXPECT_EQ(page->ScrollY(), 0) << step.focused;
  }
}

// A match inside a scroll container that lies below the view: the
// container scrolls first, then the page. The page's view is 240 x 200, the
// container 60 high at 300 (content 200 + 20 + 300 = 520 high), the match
// at 500 before the scroll with h its height. Centred in the container:
// 200 + h / 2 - 30 = 170 + h / 2, which leaves the match at 330 - h / 2 in
// the page; centred in the view: 330 - h / 2 + h / 2 - 100 = 230.
TEST_F(NavigationTest, AFindScrollsTheMatchsContainerThenThePage) {
  ASSERT_TRUE(
      Serve({{"box.html", Page("Box",
                               "<style>body { margin: 0 } p { margin: 0 }</style>"
                               "<div style='height: 300px'></div>"
                               "<div id=c style='overflow: auto; height: 60px; width: 200px'>"
                               "<div style='height: 200px'></div><p>needle</p>"
                               "<div style='height: 300px'></div></div>"
                               "<div style='height: 500px'></div>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/box.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  ScrollableContent* scrolled = ElementById(page, u'c')->GetLayoutBox()->GetScrollableContent();
  ASSERT_NE(scrolled, nullptr);
  ASSERT_NE(scrolled->GetVerticalBar(), nullptr);
  SelectionRect rect;
  ASSERT_EQ(FindIn(page, u"needle", PageFindOptions{}, &rect), FIND_FOUND);
  EXPECT_EQ(rect.top, 500);
  const int32_t half = (rect.bottom - rect.top + 1) / 2;
  EXPECT_EQ(scrolled->GetVerticalBar()->GetValue(), 170 + half);
  EXPECT_EQ(page->ScrollY(), 230);
  EXPECT_EQ(page->ScrollX(), 0);
}

// A fragment link of the shown page aligns its target's top with the
// view's: in the container at 300 the target lies 200 into the content, so
// the container scrolls to 200 and the target then stands at 300 in the
// page, which scrolls to 300 (the page is 300 + 60 + 500 = 860 high). Back
// shows the entry's page at its top again.
TEST_F(NavigationTest, AFragmentLinkScrollsItsTargetsContainerAndThePage) {
  ASSERT_TRUE(
      Serve({{"box.html", Page("Box",
                               "<style>body { margin: 0 } p { margin: 0 }</style>"
                               "<div style='height: 300px'></div>"
                               "<div id=c style='overflow: auto; height: 60px; width: 200px'>"
                               "<div style='height: 200px'></div><p id=t>target</p>"
                               "<div style='height: 300px'></div></div>"
                               "<div style='height: 500px'></div>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/box.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  ScrollableContent* scrolled = ElementById(page, u'c')->GetLayoutBox()->GetScrollableContent();
  ASSERT_NE(scrolled, nullptr);
  ASSERT_NE(scrolled->GetVerticalBar(), nullptr);
  Follow("/box.html#t");
  EXPECT_EQ(manager_->CurrentPage(), page);
  EXPECT_EQ(manager_->GetEntryCount(), 2);
  EXPECT_EQ(scrolled->GetVerticalBar()->GetValue(), 200);
  EXPECT_EQ(page->ScrollY(), 300);
  // An empty fragment leaves the page where it stands.
  Follow("/box.html#");
  EXPECT_EQ(page->ScrollY(), 300);
}

// A match in an inline frame's page: the frame's view scrolls, then the
// page around the frame. The frame is 200 x 100 at 400 in the outer page,
// its match at 300 before the scroll, h high: the frame centres it at
// 300 + h / 2 - 50 = 250 + h / 2, leaving it at 50 - h / 2 in the frame,
// so at 450 - h / 2 in the outer page, which centres it at
// 450 - h / 2 + h / 2 - 100 = 350.
TEST_F(NavigationTest, AFindInAnInlineFrameScrollsTheFrameThenThePageAroundIt) {
  const std::string style = "<style>body { margin: 0 } p { margin: 0 }</style>";
  ASSERT_TRUE(
      Serve({{"outer.html",
              Page("Outer", style + "<div style='height: 400px'></div><iframe src='inner.html'"
                                    " style='display: block; border: 0; width: 200px;"
                                    " height: 100px'></iframe><div style='height: 600px'></div>")},
             {"inner.html", Page("Inner", style + "<div style='height: 300px'></div><p>needle</p>"
                                                  "<div style='height: 500px'></div>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/outer.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  FrameNode* root = page->GetInlineFrameRoot();
  FrameNode* frame = root ? root->FirstChildFrame() : nullptr;
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsLoadComplete() && frame->GetPageDocument(); }));
  PageDocument* inner = frame->GetPageDocument();
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  ASSERT_EQ(inner->Reflow(true, false, false), 0);
  SelectionRect rect;
  ASSERT_EQ(FindIn(inner, u"needle", PageFindOptions{}, &rect), FIND_FOUND);
  EXPECT_EQ(rect.top, 300);
  const int32_t half = (rect.bottom - rect.top + 1) / 2;
  EXPECT_EQ(inner->ScrollY(), 250 + half);
  EXPECT_EQ(page->ScrollY(), 350);
}

// Presses in a row through the view: a second selects the word, a third
// its sentence and a fourth its paragraph where the window's type selects
// by presses (bit 8 of its capabilities); the fourth press starts no new
// selection over the paragraph it grew. A window type without the bit
// never grows the word.
TEST_F(NavigationTest, ThreeAndFourPressesGrowTheSelectionWhereTheWindowSelectsByPresses) {
  ASSERT_TRUE(Serve({{"words.html", Page("Words",
                                         "<style>body { margin: 0 } p { margin: 0 }</style>"
                                         "<p id=p>one two three. four five.</p>"
                                         "<p id=q>next paragraph</p>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/words.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  ASSERT_TRUE(
      hosts->RestyleOf()->GetBorderRect(ElementById(page, u'p'), &left, &top, &right, &bottom));
  InteractiveDocument* interactive = hosts->Interaction()->Document();
  PageViewInput* view = window_->GetViewInput();
  const PainterPoint at{left + 2, top + 4};
  auto press = [&](int32_t count) {
    view->OnPointerDown(at, POINTER_BUTTON_LEFT, count, nullptr);
    view->OnPointerUp(at, POINTER_BUTTON_LEFT, nullptr);
    return PumpUntil([&] { return interactive->GetEventsInFlight() == 0; });
  };
  for (int32_t count = 1; count <= 4; ++count) ASSERT_TRUE(press(count)) << count;
  EXPECT_EQ(SelectedIn(page), "one two three. four five.");

  window_->ApplyWindowType(19);
  page->ClearSelection(false, false);
  ASSERT_TRUE(press(1));
  ASSERT_TRUE(press(2));
  EXPECT_EQ(SelectedIn(page), "one");
  for (int32_t count = 3; count <= 4; ++count) {
    ASSERT_TRUE(press(count)) << count;
    EXPECT_LE(SelectedIn(page).size(), 3u) << count;
  }
}

// Each allocation of a find and a find-all failing in turn: a find
// answers found, not found (no room for its partial matches) or -2, a
// find-all all its hits or -2 with none kept; afterwards both work.
TEST_F(NavigationTest, FindShortOfMemoryKeepsNoHalfMadeHitsAndFindsAgainAfterwards) {
  ASSERT_TRUE(Serve({{"lean.html", Page("Lean",
                                        "<style>body { margin: 0 } p { margin: 0 }</style>"
                                        "<p>one cat</p><p>two cat cat</p>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/lean.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  PageFind* find = hosts->Interaction()->Find();
  PageSelection* selection = find->Selection();
  auto hits = [&] {
    int32_t count = 0;
    for (SearchHit* hit = selection->FirstHit(); hit; hit = hit->NextHit()) ++count;
    return count;
  };
  const uint64_t failed = SweepAllocationFailures([&] {
    find->Clear();
    PageFindOptions options;
    const int32_t found = FindIn(page, u"cat", options);
    EXPECT_TRUE(found == FIND_FOUND || found == FIND_NOT_FOUND || found == -2) << found;
    SearchOptions all;
    all.text = u"cat";
    all.length = 3;
    const int32_t marked = find->FindAll(&all);
    EXPECT_TRUE(marked == FIND_FOUND || marked == -2) << marked;
    EXPECT_EQ(hits(), marked == FIND_FOUND ? 3 : 0);
  });
  EXPECT_GT(failed, 0u);
  find->Clear();
  EXPECT_EQ(FindIn(page, u"cat", PageFindOptions{}), FIND_FOUND);
  EXPECT_EQ(SelectedIn(page), "cat");
  SearchOptions all;
  all.text = u"cat";
  all.length = 3;
  EXPECT_EQ(find->FindAll(&all), FIND_FOUND);
  EXPECT_EQ(hits(), 3);
}

// An inline element that holds a text area and then a block is closed by
// no following sibling; its layout state must not outlive the pass, or
// painting and finding take it for one still being laid out and fail.
TEST_F(NavigationTest, AnInlineHoldingATextAreaAndABlockPaintsAndFinds) {
  ASSERT_TRUE(
      Serve({{"form.html", Page("Form",
                                "<style>body { margin: 0 } p { display: block; margin: 0 }</style>"
                                "<span><textarea id=t>key one</textarea>"
                                "<p id=p>a key below</p></span>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  PageLayoutHosts* hosts = ShowLaidOut("/form.html", &page);
  ASSERT_NE(hosts, nullptr);
  ASSERT_FALSE(HasFailure());
  PaintShown(page);
  PageFindOptions options;
  EXPECT_EQ(FindIn(page, u"below", options), FIND_FOUND);
  EXPECT_EQ(SelectedIn(page), "below");
  const PageRange* range = hosts->Interaction()->Find()->Selection()->Selection();
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->start.node->ParentNode(), ElementById(page, u'p'));
  // A second layout of the same page leaves nothing open either.
  EXPECT_EQ(page->Reflow(true, false, false), 0);
  PaintShown(page);
  options.repeat = true;
  EXPECT_EQ(FindIn(page, u"below", options), FIND_FOUND);
}

// The window list of the program: pages a window no longer shows join the
// document budget's cached pages.
class NavigationBudgetTest : public NavigationTest {
 protected:
  Status StartModules() override {
    windows_.KeepCachedDocuments(nullptr);
    return NavigationTest::StartModules();
  }
  static CachedDocumentList* CachedPages() {
    DocMemoryBudget* budget = DocMemoryBudget::Current();
    return budget ? dynamic_cast<CachedDocumentList*>(budget->Policy()) : nullptr;
  }
  static bool IsCached(BaseDocument* document) {
    for (ListItem* item = CachedPages()->Cached().First(); item; item = item->Next())
      if (static_cast<CachedDocumentItem*>(item)->Document() == document) return true;
    return false;
  }
};

// A page left for a link is hidden in full: it joins the cached pages
// (and leaves them when shown again), so a document limit it no longer
// fits drops its content, and back reads its data into it again, with
// the text the user typed.
TEST_F(NavigationBudgetTest, APageLeftJoinsTheCachedPagesAndOnceDroppedLoadsAgain) {
  ASSERT_NE(CachedPages(), nullptr);
  NginxPeer::Options options;
  for (const char* name : {"a", "b"})
    options.files[std::string(name) + ".html"] =
        Page(name, std::string("<p>page ") + name + "</p><input id=f value=first>" +
                       std::string(2000, 'x'));
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();

  Open("/a.html");
  PageDocument* a = manager_->CurrentPage();
  // What the user typed into a's field.
  MarkupNode* field = ElementById(a, u'f');
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(FieldValue::Of(field)->SetText(field, u"typed"), STATUS_OK);
  FieldValue::Of(field)->SetFlags(FieldValue::FLAG_CHANGED | FieldValue::FLAG_CHANGED_BY_USER,
                                  true);
  EXPECT_FALSE(IsCached(a));
  Follow("/b.html");
  PageDocument* b = manager_->CurrentPage();
  EXPECT_TRUE(IsCached(a));
  EXPECT_FALSE(IsCached(b));
  // Kept whole: back shows it without a request, and b is the cached one.
  size_t requests = nginx_.Requests(2).size();
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(manager_->CurrentPage(), a);
  EXPECT_FALSE(IsCached(a));
  EXPECT_TRUE(IsCached(b));
  EXPECT_EQ(nginx_.Requests().size(), requests);
  window_->HistoryForward();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(manager_->CurrentPage(), b);

  // No page fits the limit: the hidden one drops its tree.
  DocMemoryBudget* budget = DocMemoryBudget::Current();
  const int32_t used = budget->Used();
  budget->SetLimit(1024);
  EXPECT_LT(budget->Used(), used);
  EXPECT_EQ(a->GetRootElement(), nullptr);
  EXPECT_FALSE(IsCached(a));
  // Its data is still current in the URL's store: the same page reads it
  // again, without a request.
  requests = nginx_.Requests().size();
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(manager_->CurrentPage(), a);
  EXPECT_NE(a->GetRootElement(), nullptr);
  EXPECT_NE(Dump().find("page a"), std::string::npos);
  EXPECT_EQ(Title(), "a");
  EXPECT_EQ(window_->GetCurrentHistoryPosition(), 1);
  EXPECT_EQ(manager_->GetLoadPhase(), LOAD_PHASE_IDLE);
  EXPECT_EQ(nginx_.Requests().size(), requests);
  // The typed text is back in the new tree.
  field = ElementById(a, u'f');
  ASSERT_NE(field, nullptr);
  UniString text;
  ASSERT_EQ(FieldValue::Of(field)->GetText(field, &text), STATUS_OK);
  EXPECT_EQ(Narrow(text.CStr() ? text.CStr() : u""), "typed");
  nginx_.Stop();
}

// ---- What the user does on a shown page reaches its frames and windows.

namespace {

std::string PathOf(PageDocument* page) {
  if (!page) return "<none>";
  ByteString path;
  page->GetUrl().GetStringAttribute(URL_STR_PATH_QUERY, &path);
  return path.CStr() ? path.CStr() : "";
}

// The link of the one-letter id is clicked as the keypad's activation
// clicks it.
int32_t ClickLink(PageDocument* page, char16_t id) {
  PageInteractiveHost* host = page ? page->GetInteractive() : nullptr;
  for (TreeNode* node = page ? page->GetRootElement() : nullptr; host && node;
       node = node->Next()) {
    auto* e = static_cast<MarkupNode*>(node);
    const uni_char* value = e->IsElement() ? e->GetIdValue() : nullptr;
    if (value && value[0] == id && value[1] == 0)
      return host->Activation()->Activation()->ClickElement(e, 0);
  }
  return -1;
}

}  // namespace

TEST_F(NavigationTest, ALinksTargetOpensInTheFrameItMayReachOrInAWindowOfThatName) {
  ASSERT_TRUE(Serve({{"left.html", Page("Left",
                                        "<p><a id='r' href='next.html' target='right'>r</a>"
                                        "<a id='s' href='next.html' target='_self'>s</a>"
                                        "<a id='p' href='next.html' target='_parent'>p</a>"
                                        "<a id='t' href='next.html' target='_TOP'>t</a>"
                                        "<a id='b' href='next.html' target='_blank'>b</a>"
                                        "<a id='n' href='next.html' target='elsewhere'>n</a></p>")},
                     {"right.html", Page("Right", "<p>right</p>")},
                     {"next.html", Page("Next", "<p>next</p>")}}))
      << nginx_.Error();
  const std::string here = "http://127.0.0.1:" + std::to_string(port_) + "/";
  const std::string other = "http://localhost:" + std::to_string(port_) + "/";
  // Framesets written now that the port is known: one of the left page's
  // origin, and one of another origin whose right frame is of that other
  // origin too, so the left page may not reach it.
  for (const auto& [name, left] :
       {std::pair<std::string, std::string>{"pair.html", "left.html"},
        std::pair<std::string, std::string>{"foreign.html", here + "left.html"}}) {
    std::ofstream out(nginx_.Dir() + "/html/" + name);
    out << FramesetPage("Pair", "<frameset cols='120,*'><frame name='left' src='" + left +
                                    "'><frame name='right' src='right.html'></frameset>");
  }
  enum Where { RIGHT, LEFT, TOP, NEW_WINDOW };
  const struct {
    std::string frameset;
    char16_t link;
    Where where;
  } cases[] = {
      {here + "pair.html", u'r', RIGHT},
      {here + "pair.html", u's', LEFT},
      {here + "pair.html", u'p', TOP},
      {here + "pair.html", u't', TOP},
      {here + "pair.html", u'b', NEW_WINDOW},
      {here + "pair.html", u'n', NEW_WINDOW},
      {other + "foreign.html", u'r', NEW_WINDOW},
  };
  for (const auto& c : cases) {
    const std::string row = c.frameset + " link " + Narrow(std::u16string(1, c.link));
    Open(c.frameset);
    PageDocument* top = manager_->CurrentPage();
    ASSERT_NE(top, nullptr) << row;
    ASSERT_TRUE(PumpUntil([&] { return top->IsAllLoaded(); })) << row;
    FrameNode* left = top->GetFramesetRoot()->FirstChildFrame();
    ASSERT_NE(left, nullptr) << row;
    FrameNode* right = left->NextFrame();
    ASSERT_NE(right, nullptr) << row;
    const int32_t windows = list_->Count();
    EXPECT_EQ(ClickLink(left->GetPageDocument(), c.link), 3) << row;
    auto new_window_page = [&]() -> PageDocument* {
      BrowserWindow* last = nullptr;
      for (BrowserWindow* w = list_->First(); w; w = static_cast<BrowserWindow*>(w->Next()))
        last = w;
      return last && last != window_ ? last->GetNavigationManager()->CurrentPage() : nullptr;
    };
    auto shows_next = [](PageDocument* page) {
      return page && PathOf(page) == "/next.html" && page->IsLoadComplete();
    };
    ASSERT_TRUE(PumpUntil([&] {
      switch (c.where) {
        case RIGHT:
          return shows_next(right->GetPageDocument());
        case LEFT:
          return shows_next(left->GetPageDocument());
        case TOP:
          return shows_next(manager_->CurrentPage());
        case NEW_WINDOW:
          return list_->Count() == windows + 1 && shows_next(new_window_page());
      }
      return false;
    })) << row;
    EXPECT_EQ(list_->Count(), windows + (c.where == NEW_WINDOW ? 1 : 0)) << row;
    if (c.where != TOP) {
      EXPECT_EQ(PathOf(right->GetPageDocument()), c.where == RIGHT ? "/next.html" : "/right.html")
          << row;
    }
  }
  nginx_.Stop();
}

TEST_F(NavigationTest, AFormLeavingAProtectedPageForPlainHttpGoesOnlyWithTheUsersWord) {
  ASSERT_TRUE(Serve({{"form.html", Page("Form",
                                        "<form action='sent.html' method='get'>"
                                        "<input id='q' name='q' value='x'>"
                                        "<input type='submit' id='s' value='go'></form>")},
                     {"sent.html", Page("Sent", "<p>sent</p>")}}))
      << nginx_.Error();
  const struct {
    const char* name;
    int32_t security;
    bool asked;
    int32_t answer;  // the host's: 1 send, 2 keep
    bool sent;
  } cases[] = {
      {"an unprotected page sends at once", 0, false, 0, true},
      {"a protected page asks, and the user sends", 3, true, 1, true},
      {"a protected page asks, and the user keeps it", 1, true, 2, false},
  };
  for (const auto& c : cases) {
    PageDocument* page = nullptr;
    ASSERT_NE(ShowLaidOut("/form.html", &page), nullptr) << c.name;
    UrlHandle url = page->GetUrl();
    ASSERT_EQ(url.SetIntAttribute(URL_INT_SECURITY_LEVEL, c.security), STATUS_OK);
    control_->insecure_forms.clear();
    control_->insecure_reply = nullptr;
    // The user changed the field: the form is pending until it goes.
    page->GetFormDocument()->NoteUserChange(ElementById(page, u'q'));
    ASSERT_TRUE(page->HasPendingFormInTree());
    const size_t requests = nginx_.Requests().size();
    EXPECT_EQ(ClickLink(page, u's'), 3) << c.name;
    ASSERT_EQ(control_->insecure_forms.size(), c.asked ? 1u : 0u) << c.name;
    if (c.asked) {
      const std::string text = Narrow(control_->insecure_forms[0]);
      EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
      ASSERT_NE(control_->insecure_reply, nullptr);
      EXPECT_TRUE(page->HasPendingFormInTree()) << c.name << ": no longer pending while asked";
      control_->insecure_reply->OnQuestionAnswered(c.answer);
      EXPECT_EQ(page->HasPendingFormInTree(), !c.sent) << c.name;
    }
    if (c.sent) {
      ASSERT_TRUE(PumpUntil([&] { return Settled() && ShownPath() == "/sent.html?q=x"; }))
          << c.name << ": " << ShownPath();
    } else {
      ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
      EXPECT_EQ(manager_->CurrentPage(), page) << c.name;
      EXPECT_EQ(nginx_.Requests().size(), requests) << c.name;
    }
  }
  nginx_.Stop();
}

TEST_F(NavigationTest, TabAndTheJumpActionsStepThroughTheFramesPages) {
  ASSERT_TRUE(Serve({{"pair.html", FramesetPage("Pair",
                                                "<frameset cols='120,*'><frame src='left.html'>"
                                                "<frame src='right.html'></frameset>")},
                     {"left.html", Page("Left",
                                        "<h1 id='h'>head</h1><p><input id='a'> "
                                        "<a id='b' href='x.html' tabindex='0'>x</a></p>")},
                     {"right.html", Page("Right",
                                         "<p><a id='l' href='y.html'>y</a>"
                                         "<input id='c'></p>")}}))
      << nginx_.Error();
  window_->SetViewSize(240, 200);
  Open("/pair.html");
  PageDocument* top = manager_->CurrentPage();
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return top->IsAllLoaded(); }));
  FrameNode* left = top->GetFramesetRoot()->FirstChildFrame();
  ASSERT_NE(left, nullptr);
  FrameNode* right = left->NextFrame();
  ASSERT_NE(right, nullptr);
  for (FrameNode* frame : {left, right}) {
    ASSERT_NE(frame->GetPageDocument(), nullptr);
    ASSERT_EQ(frame->GetPageDocument()->Reflow(true, false, false), 0);
  }
  // The element the active frame's page now highlights, with its page.
  auto at = [&]() {
    PageDocument* page = top;
    for (FrameNode* active = page->GetActiveFrameNode(); active && active->GetPageDocument();
         active = page->GetActiveFrameNode())
      page = active->GetPageDocument();
    PageInteractiveHost* host = page->GetInteractive();
    const MarkupNode* element = host ? host->Document()->navigationElement : nullptr;
    return std::string(page == left->GetPageDocument() ? "left " : "right ") + IdOf(element);
  };
  const struct {
    int32_t action;
    int32_t handled;
    std::string at;
  } steps[] = {
      // Tab goes through the fields and tab-indexed links of one frame,
      // then the next frame's; a link without a tab index is no stop.
      {ACTION_FOCUS_NEXT_WIDGET, 1, "left a"},
      {ACTION_FOCUS_NEXT_WIDGET, 1, "left b"},
      {ACTION_FOCUS_NEXT_WIDGET, 1, "right c"},
      // Past the last frame's last stop, round to the first frame.
      {ACTION_FOCUS_NEXT_WIDGET, 1, "left a"},
      {ACTION_FOCUS_PREVIOUS_WIDGET, 1, "right c"},
      {ACTION_FOCUS_PREVIOUS_WIDGET, 1, "left b"},
      // The jumps stay in the frame that has the focus.
      {ACTION_PREVIOUS_HEADING, 1, "left h"},
      {ACTION_NEXT_URL, 1, "left b"},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(Act(s.action), s.handled) << s.at;
    EXPECT_EQ(at(), s.at);
  }
  nginx_.Stop();
}

// A wheel turn over plain content scrolls the page: down for a positive
// amount, back up for a negative one; the scroll actions move it too.
TEST_F(NavigationTest, AWheelTurnOverThePageScrollsItsView) {
  ASSERT_TRUE(Serve({{"tall.html", Page("Tall", "<div style='height:3000px'>tall</div>")}}))
      << nginx_.Error();
  AttachInput();
  window_->SetViewSize(240, 200);
  Open("/tall.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  DocumentView* view = window_->GetDocumentView();
  auto view_y = [&] {
    int32_t x = 0, y = 0;
    view->GetViewPosition(&x, &y);
    return y;
  };
  ASSERT_EQ(view_y(), 0);
  ViewNodeInputListener* input = window_->GetViewInput();
  input->OnPointerMove(PainterPoint{100, 100}, nullptr);
  (void)input->OnWheel(3, 1, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return view_y() > 0; })) << "the wheel did not scroll";
  const int32_t down = view_y();
  (void)input->OnWheel(-3, 1, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return view_y() < down; }));
  EXPECT_EQ(view_y(), 0);

  // The keys' scroll actions move the same view: a page down, to the end,
  // back to the start.
  EXPECT_EQ(Act(ACTION_PAGE_DOWN), 1);
  EXPECT_GT(view_y(), down);
  EXPECT_EQ(Act(ACTION_GO_TO_END), 1);
  EXPECT_GT(view_y(), 2000);
  EXPECT_EQ(Act(ACTION_GO_TO_START), 1);
  EXPECT_EQ(view_y(), 0);
}

// The "Open link" actions on the keypad's highlighted link: 45 opens it in
// this window, 47 in a new window, 49 in a new window behind this one; the
// link a menu was opened for opens the same way, once.
TEST_F(NavigationTest, TheOpenLinkActionsOpenTheHighlightedOrTheMenusLink) {
  ASSERT_TRUE(Serve({{"links.html", Page("Links", "<p><a id=a href=next.html>next</a></p>")},
                     {"next.html", Page("Next", "<p>next</p>")}}))
      << nginx_.Error();
  auto act_on_highlighted = [&](int32_t action) {
    InputCommand command(action, 0);
    command.SetMarker(2);
    return window_->GetDocumentView()->OnInputAction(&command);
  };
  const UrlHandle next = Url("/next.html");
  auto shows_next = [&](BrowserWindow* window) {
    PageDocument* page = window->GetNavigationManager()->CurrentPage();
    return page && page->GetUrl().Record() == next.Record() && page->IsLoadComplete();
  };
  auto highlight_link = [&] {
    Open("/links.html");
    ASSERT_EQ(Act(ACTION_NEXT_URL), 1);
  };
  // Nothing highlighted: nothing opens.
  Open("/links.html");
  EXPECT_EQ(act_on_highlighted(VIEW_ACTION_OPEN_LINK), 0);

  ASSERT_NO_FATAL_FAILURE(highlight_link());
  const int32_t windows = list_->Count();
  EXPECT_EQ(act_on_highlighted(VIEW_ACTION_OPEN_LINK), 1);
  ASSERT_TRUE(PumpUntil([&] { return Settled() && shows_next(window_); }));
  EXPECT_EQ(list_->Count(), windows);

  for (int32_t action :
       {VIEW_ACTION_OPEN_LINK_NEW_WINDOW, VIEW_ACTION_OPEN_LINK_BACKGROUND_WINDOW}) {
    SCOPED_TRACE(action);
    ASSERT_NO_FATAL_FAILURE(highlight_link());
    const int32_t before = list_->Count();
    EXPECT_EQ(act_on_highlighted(action), 1);
    ASSERT_EQ(list_->Count(), before + 1);
    BrowserWindow* opened = nullptr;
    for (BrowserWindow* w = list_->First(); w; w = static_cast<BrowserWindow*>(w->Next()))
      if (w != window_ && !shows_next(w)) opened = w;
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return shows_next(opened); }));
    // This window keeps its page.
    EXPECT_EQ(ShownPath(), "/links.html");
  }

  // The menu's link: without a marker the window list's pending link opens,
  // and only once.
  Open("/links.html");
  list_->SetMenuLink(window_, next);
  EXPECT_EQ(Act(VIEW_ACTION_OPEN_LINK), 1);
  ASSERT_TRUE(PumpUntil([&] { return Settled() && shows_next(window_); }));
  EXPECT_TRUE(list_->GetMenuLinkUrl().IsEmpty());
}

// A jump to a link puts the link's address (without its fragment) where
// the window list keeps its status text; one to a heading takes it away.
TEST_F(NavigationTest, ALinkJumpNamesTheLinkInTheWindowListsStatusText) {
  ASSERT_TRUE(
      Serve({{"links.html", Page("Links",
                                 "<p><a id='a' href='one.html#top'>one</a></p>"
                                 "<h2 id='h'>head</h2><p><a id='b' href='two.html'>two</a></p>")}}))
      << nginx_.Error();
  PageDocument* page = nullptr;
  ASSERT_NE(ShowLaidOut("/links.html", &page), nullptr);
  const std::string base = "http://127.0.0.1:" + std::to_string(nginx_.Port());
  const struct {
    int32_t action;
    std::string status;
  } steps[] = {
      {ACTION_NEXT_URL, base + "/one.html"},
      {ACTION_NEXT_URL, base + "/two.html"},
      {ACTION_PREVIOUS_HEADING, ""},
      {ACTION_PREVIOUS_URL, base + "/one.html"},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(Act(s.action), 1) << s.status;
    int32_t value = 0;
    const uni_char* text = list_->GetStatusText(&value);
    EXPECT_EQ(Narrow(text ? text : u""), s.status);
  }
  nginx_.Stop();
}

TEST_F(NavigationTest, KeysTypedOnAShownPageReachItAsKeyEvents) {
  ASSERT_TRUE(Serve({{"page.html", Page("Page", "<p>text</p>")}})) << nginx_.Error();
  PageDocument* page = nullptr;
  ASSERT_NE(ShowLaidOut("/page.html", &page), nullptr);
  std::vector<std::string> log;
  EventServicesDouble services(&log);
  services.key_answer = -1;
  page->SetEventServices(&services);
  const struct {
    const char* name;
    int32_t kind;
    int32_t source;
    int32_t modifiers;
    std::vector<std::string> sent;
  } cases[] = {
      // keydown 17, keypress 16, keyup 18, each with the key's code.
      {"a key down", INPUT_ACTION_KEY_DOWN, INPUT_SOURCE_KEY, 0, {"key 17 120"}},
      {"a key typed", INPUT_ACTION_KEY_PRESSED, INPUT_SOURCE_KEY, 0, {"key 16 120"}},
      {"a key up with shift",
       INPUT_ACTION_KEY_UP,
       INPUT_SOURCE_KEY,
       INPUT_MODIFIER_SHIFT,
       {"key 18 120"}},
      // Alt alone keeps its keys for the program's own shortcuts.
      {"with alt", INPUT_ACTION_KEY_DOWN, INPUT_SOURCE_KEY, INPUT_MODIFIER_ALT, {}},
      // Only keys from the keyboard reach the page.
      {"from elsewhere", INPUT_ACTION_KEY_DOWN, INPUT_SOURCE_DEFAULT, 0, {}},
  };
  for (const auto& c : cases) {
    log.clear();
    // The router's notice of a key action, as the view gets it.
    InputCommand key(c.kind, 'x', c.modifiers, c.source);
    InputCommand notice(INPUT_ACTION_KEY_NOTICE, 0, c.modifiers, c.source);
    notice.SetCarried(&key, 0);
    (void)window_->GetDocumentView()->OnInputAction(&notice);
    EXPECT_EQ(log, c.sent) << c.name;
  }
  page->SetEventServices(nullptr);
  nginx_.Stop();
}
