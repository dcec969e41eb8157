// Plug-in contents on shown pages: an embed's window (or an object's, when
// a registered plug-in handles its data) made in the window's document
// view, placed where its box is painted, hidden while a pass moves it and
// destroyed with the page or its element; a placeholder's message reaching
// the status line from the page's own pointer events; and a bgsound the
// page loads itself and plays once loaded. Over a real window, view tree
// and served pages, with recording plug-in hosts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/display/testing/memory_child_view.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_hosts.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/layout/replaced/plugin_content_host.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_event_services.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/loading/page_inline_loads.h"
#include "core/pages/mime/mime_handler_list.h"
#include "core/pages/mime/mime_handler_module.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/view_tree_window_fixture.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/port/native_child_window.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_router.h"
#include "core/url/resource/url_attributes.h"

namespace {


std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

class RecordingChildWindow final : public NativeChildWindow {
 public:
  explicit RecordingChildWindow(std::vector<std::string>* log) : log_(log) {}
  ~RecordingChildWindow() override { log_->push_back("window deleted"); }
  Status Init(const PixelRect&, int32_t, CompositorView*) override { return STATUS_OK; }
  void Show() override { log_->push_back("show"); }
  void Hide() override { log_->push_back("hide"); }
  void SetClip(int32_t, int32_t) override {}
  void SetSize(int32_t, int32_t) override {}
  intptr_t GetHandle() override { return 0; }
  void SetHandle(intptr_t) override {}
  void Detach() override {}
  void NotifyActivation(int32_t) override {}
  void NotifyFreeze(int32_t) override {}
  void Reposition() override {}

 private:
  std::vector<std::string>* log_;
};

class RecordingWindowMaker final : public ViewPluginWindowMaker {
 public:
  Status Create(Own<NativeChildWindow>* out, ViewPageDocument*) override {
    *out = MakeOwn<RecordingChildWindow>(&log);
    ++made;
    return STATUS_OK;
  }
  Status Attach(NativeChildWindow*, const PixelRect&, int32_t, PortChildView*,
                bool windowless) override {
    log.push_back(windowless ? "attached windowless" : "attached");
    return STATUS_OK;
  }
  int made = 0;
  std::vector<std::string> log;
};

class RecordingInstance final : public PluginInstance {
 public:
  explicit RecordingInstance(std::vector<std::string>* log) : log_(log) {}
  Status StartStream(std::u16string_view url) override {
    log_->push_back("stream " + Narrow(url));
    return STATUS_OK;
  }
  Status SetStreamInfo(std::u16string_view, std::u16string_view) override { return STATUS_OK; }
  void SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height, bool visible) override {
    log_->push_back("rect " + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::to_string(width) + "x" + std::to_string(height) +
                    (visible ? " shown" : " hidden"));
  }
  void Move(int32_t x, int32_t y) override {
    log_->push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void RequestRepaint(int32_t) override {}

 private:
  std::vector<std::string>* log_;
};

class RecordingPlugins final : public PluginHost {
 public:
  Status CreateInstance(const PluginInstanceRequest& request, PluginListener*,
                        Own<PluginInstance>* out) override {
    std::string made = "instance " + Narrow(request.library) + " " + Narrow(request.mime_type);
    for (int32_t i = 0; i < request.count; ++i) {
      const std::u16string_view name(request.names[i]);
      if (name == u"width" || name == u"height")
        made += " " + Narrow(name) + "=" + Narrow(request.values[i]);
    }
    made += request.window ? " in a window" : " without a window";
    log.push_back(made);
    *out = MakeOwn<RecordingInstance>(&log);
    return STATUS_OK;
  }
  void DestroyInstance(Own<PluginInstance>) override { log.push_back("instance destroyed"); }
  Status CreateActiveXHost(Own<ActiveXHost>*) override { return STATUS_OK; }
  std::vector<std::string> log;
};

// One plug-in, for "application/x-test"; nothing handles any other type.
class OneTypeHandlers final : public MimeActionSource {
 public:
  int32_t DetermineAction(std::u16string_view, std::u16string_view type,
                          UniString* handler) override {
    if (type != u"application/x-test") return PLUGIN_ACTION_NONE;
    (void)handler->Set(u"test-plugin");
    return PLUGIN_ACTION_PLUGIN;
  }
  Status TypeForExtension(std::u16string_view, UniString*) override { return STATUS_OK; }
};

class SoundRecorder final : public BackgroundSoundPlayer {
 public:
  void PlayWave(std::u16string_view file, int32_t repeat) override {
    played.push_back("wave " + Narrow(file) + " " + std::to_string(repeat));
  }
  void PlayMidi(std::u16string_view file, int32_t repeat) override {
    played.push_back("midi " + Narrow(file) + " " + std::to_string(repeat));
  }
  std::vector<std::string> played;
};

std::string Page(const std::string& body) {
  return "<!DOCTYPE html><html><head><title>t</title><style>body { margin: 0 }"
         " div { height: 40px }</style></head><body>" +
         body + "</body></html>";
}

class PagePluginsTest : public ViewTreeWindowFixture {
 protected:
  Status InstallMoreModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(LanguageModule::SLOT, &language_));
    return g_core.InstallModule(MimeHandlerModule::SLOT, &mime_handlers_);
  }
  void SetUp() override {
    ViewTreeWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    // The placeholder's messages come from the translation file.
    std::ifstream file(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng", std::ios::binary);
    const std::string texts((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    DocumentView::SetPluginWindowMaker(&maker_);
    services_.plugins = &plugins_;
    services_.handlers = &handlers_;
    services_.sounds = &sounds_;
    SetPluginServices(services_);
    // The page's object elements learn of the plug-in from the handler list.
    ASSERT_EQ(MimeHandlerModule::Current()->RegisterPlugin(u"Test", u"application/x-test", u"tst",
                                                           u"Test data", u"Test plug-in",
                                                           u"test-plugin", true, false),
              STATUS_OK);
  }
  void TearDown() override {
    ViewTreeWindowFixture::TearDown();
    SetPluginServices(PluginServices());
    DocumentView::SetPluginWindowMaker(nullptr);
  }
  // The page painted into its own view.
  void Paint(PageDocument* page) {
    std::vector<uint32_t> pixels(320 * 200, 0);
    PixelBuffer buffer;
    PixelBuffer::Init(320, 200, 320 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                      &buffer);
    RecordingFontEngine fonts;
    BitmapPainter painter(&fonts);
    painter.Attach(&buffer);
    DocumentView* view = window_->GetDocumentView();
    view->SetPainter(&painter);
    auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
    ASSERT_NE(hosts, nullptr);
    EXPECT_GE(hosts->Painting()->Display(PixelRect{0, 0, 320, 200}, view), 0);
    view->SetPainter(nullptr);
    painter.Detach();
  }
  static PluginContent* ContentOf(MarkupNode* element) {
    LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
    BoxContent* content = box ? box->GetContent() : nullptr;
    return content && content->IsPlugin() ? static_cast<PluginContent*>(content) : nullptr;
  }
  // The log's entries since the last call, in order.
  std::vector<std::string> Take(std::vector<std::string>* log) {
    std::vector<std::string> taken;
    taken.swap(*log);
    return taken;
  }

  LanguageModule language_;
  MimeHandlerModule mime_handlers_;
  RecordingWindowMaker maker_;
  RecordingPlugins plugins_;
  OneTypeHandlers handlers_;
  SoundRecorder sounds_;
  PluginServices services_;
};

// The embed is laid out centred under a 40 px block: its instance runs in
// a window of the view's tree, told the laid-out size whatever the author
// wrote; painting puts it at its box on the screen and shows it. A wider
// view moves the box: the pass hides the window and the next paint shows
// it where the box went. The page going takes the instance and the window.
TEST_F(PagePluginsTest, AnEmbedsWindowFollowsItsBoxOnTheScreenAndGoesWithThePage) {
  ASSERT_TRUE(
      Serve({{"plugin.html", Page("<div></div><p style='margin:0;text-align:center'>"
                                  "<embed id=p type='application/x-test' width=100 height=50"
                                  " style='width:120px'></p>")}}))
      << nginx_.Error();
  PageDocument* page = ShowInTree("/plugin.html");
  ASSERT_NE(page, nullptr);
  PluginContent* content = ContentOf(ById(page, u"p"));
  ASSERT_NE(content, nullptr);
  ASSERT_TRUE(content->HasInstance());
  EXPECT_EQ(maker_.made, 1);
  // The passes before the first paint keep it hidden.
  const std::vector<std::string> made = Take(&maker_.log);
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made[0], "attached");
  for (size_t i = 1; i < made.size(); ++i) EXPECT_EQ(made[i], "hide");
  ASSERT_FALSE(plugins_.log.empty());
  EXPECT_EQ(plugins_.log[0],
            "instance test-plugin application/x-test width=120 height=50 in a window");
  // Until painted the window waits off the view.
  EXPECT_EQ(plugins_.log.back(), "rect -120,-50 120x50 hidden");
  Take(&plugins_.log);

  Paint(page);
  EXPECT_EQ(Take(&plugins_.log), (std::vector<std::string>{"rect 60,40 120x50 shown"}));
  EXPECT_EQ(Take(&maker_.log), (std::vector<std::string>{"show"}));

  window_->SetViewSize(320, 200);
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  EXPECT_EQ(Take(&maker_.log), (std::vector<std::string>{"hide"}));
  Paint(page);
  const std::vector<std::string> painted = Take(&plugins_.log);
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.back(), "rect 100,40 120x50 shown");
  EXPECT_EQ(Take(&maker_.log), (std::vector<std::string>{"show"}));
  EXPECT_EQ(maker_.made, 1);

  window_->AttachPortWindow(nullptr);
  list_->DeleteWindow(window_);
  window_ = nullptr;
  EXPECT_EQ(Take(&plugins_.log), (std::vector<std::string>{"instance destroyed"}));
  const std::vector<std::string> gone = Take(&maker_.log);
  ASSERT_FALSE(gone.empty());
  EXPECT_EQ(gone.back(), "window deleted");
}

// A reflow for a changed setting lets go of the element records of the
// page's inline loads, a plug-in element's among them: the plug-in's
// window is hidden as its record goes, and again by the pass; the next
// paint shows the content's window where the box is.
TEST_F(PagePluginsTest, AReflowWithAReasonHidesAPluginsWindowAsItsRecordGoes) {
  ASSERT_TRUE(Serve({{"data.html", Page("<embed id=p type='application/x-test' width=100"
                                        " height=50>")},
                     {"clip.bin", "clip"}}))
      << nginx_.Error();
  PageDocument* page = ShowInTree("/data.html");
  ASSERT_NE(page, nullptr);
  MarkupNode* embed = ById(page, u"p");
  ASSERT_TRUE(ContentOf(embed) && ContentOf(embed)->HasInstance());
  // Data the page loads for the embed element.
  const UrlHandle clip = Url("/clip.bin");
  ASSERT_GE(page->InlineWork().LoadInline(clip, INLINE_KIND_EMBED, nullptr, embed, false, false,
                                          false, false),
            0);
  auto record = [&]() -> const InlineLoadRecord* {
    InlineUrlRecord* url = page->InlineWork().FindInlineUrlRecord(clip.Record(), true);
    for (InlineLoadRecord* r = url ? url->FirstLoad() : nullptr; r; r = r->NextRecord())
      if (r->Element() == embed) return r;
    return nullptr;
  };
  ASSERT_NE(record(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  Paint(page);
  Take(&plugins_.log);
  const std::vector<std::string> shown = Take(&maker_.log);
  ASSERT_FALSE(shown.empty());
  ASSERT_EQ(shown.back(), "show");

  page->PostReflowMessage(true, true);
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  EXPECT_EQ(record(), nullptr);
  // Hidden as the record goes and by the pass, before the rebuilt boxes
  // make the content again in a window of its own.
  EXPECT_EQ(Take(&maker_.log),
            (std::vector<std::string>{"hide", "hide", "window deleted", "attached"}));
  Paint(page);
  const std::vector<std::string> again = Take(&maker_.log);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.back(), "show");
}

// An embed, or an object whose type a registered plug-in handles, shows
// that plug-in; taken out of its shown page, by a script (the page's
// context) or by the page's own form changes (no page named: the tree's
// page is found through its state), it lets go of its instance and window
// at once, whether or not the node is deleted after.
TEST_F(PagePluginsTest, ARemovedEmbedOrObjectLetsGoOfItsInstanceAndWindow) {
  nimbo_testing::NginxPeer::Options options;
  options.server_directives = "location = /clip.tst { types { } default_type application/x-test; }";
  options.files = {{"embed.html", Page("<div id=holder><embed id=p type='application/x-test'"
                                       " width=100 height=50></div>")},
                   {"object.html", Page("<div id=holder><object id=p data='/clip.tst'"
                                        " width=100 height=50></object></div>")},
                   {"clip.tst", "clip"}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  const struct {
    const char* path;
    bool named_page;
  } rows[] = {{"/embed.html", true},
              {"/embed.html", false},
              {"/object.html", true},
              {"/object.html", false}};
  for (const auto& row : rows) {
    const bool named_page = row.named_page;
    SCOPED_TRACE(testing::Message()
                 << row.path
                 << (named_page ? " by the page's context" : " by the state's context"));
    PageDocument* page = ShowInTree(row.path);
    ASSERT_NE(page, nullptr);
    MarkupNode* holder = ById(page, u"holder");
    ASSERT_NE(holder, nullptr);
    PluginContent* content = ContentOf(ById(page, u"p"));
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(content->HasInstance());
    auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
    ASSERT_NE(hosts, nullptr);
    ASSERT_EQ(hosts->Plugins()->WindowCount(), 1);
    Take(&plugins_.log);
    Take(&maker_.log);
    DocumentContext context;
    if (named_page) context.page = hosts->TreeView();
    context.state = page->GetMarkupDocument()->State();
    bool may_delete = false;
    ASSERT_EQ(holder->RemoveChildFromScript(context, &may_delete), STATUS_OK);
    EXPECT_EQ(Take(&plugins_.log), (std::vector<std::string>{"instance destroyed"}));
    const std::vector<std::string> gone = Take(&maker_.log);
    ASSERT_FALSE(gone.empty());
    EXPECT_EQ(gone.back(), "window deleted");
    EXPECT_EQ(hosts->Plugins()->WindowCount(), 0);
    if (may_delete) MarkupNode::DeleteSubtree(holder);
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    Paint(page);
    EXPECT_TRUE(plugins_.log.empty());
  }
}

// An object whose data a registered plug-in handles shows its fallback
// content, and no plug-in starts, while the window's plug-ins are off.
TEST_F(PagePluginsTest, AnObjectAPluginHandlesShowsItsFallbackWhilePluginsAreOff) {
  nimbo_testing::NginxPeer::Options options;
  options.server_directives = "location = /clip.tst { types { } default_type application/x-test; }";
  options.files = {{"object.html", Page("<object id=p data='/clip.tst' width=100 height=50>"
                                        "<p id=fallback>fallback</p></object>")},
                   {"clip.tst", "clip"}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  ASSERT_NE(display, nullptr);
  constexpr int32_t PLUGINS = 15;
  ASSERT_EQ(display->SetRuntimeInt(PLUGINS, 0), STATUS_OK);
  PageDocument* page = ShowInTree("/object.html");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ContentOf(ById(page, u"p")), nullptr);
  MarkupNode* fallback = ById(page, u"fallback");
  ASSERT_NE(fallback, nullptr);
  EXPECT_NE(fallback->GetLayoutBox(), nullptr);
  EXPECT_TRUE(plugins_.log.empty());
  ASSERT_EQ(display->SetRuntimeInt(PLUGINS, 1), STATUS_OK);
}

// A windowless plug-in lives in the view's own platform view: once its box
// has been painted, a scroll of the view tells the instance its new place
// on the screen, document position less the scroll.
TEST_F(PagePluginsTest, AWindowlessInstanceIsToldWhereItIsWhenTheViewScrolls) {
  ASSERT_TRUE(
      Serve({{"windowless.html", Page("<p style='margin:0;height:300px'></p>"
                                      "<embed type='application/x-test' windowless=true width=100"
                                      " height=50><p style='margin:0;height:300px'></p>")}}))
      << nginx_.Error();
  PageDocument* page = ShowInTree("/windowless.html");
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(maker_.log.empty());
  EXPECT_EQ(maker_.log[0], "attached windowless");
  Paint(page);
  Take(&plugins_.log);
  window_->GetDocumentView()->ScrollTo(0, 120, true, false);
  ASSERT_EQ(page->ScrollY(), 120);
  const std::vector<std::string> scrolled = Take(&plugins_.log);
  ASSERT_FALSE(scrolled.empty());
  EXPECT_EQ(scrolled.back(), "move 0," + std::to_string(300 - 120));
}

// A Flash embed with no plug-in for it shows the placeholder; the page's
// pointer events reaching it (mouseover and mousemove, as the page sends
// them) put the message naming the player in the window's status line;
// a press does not, nor does an event on the block above.
TEST_F(PagePluginsTest, ThePagesPointerEventsOnAMissingPluginNameItsPlayerInTheStatusLine) {
  ASSERT_TRUE(
      Serve({{"flash.html", Page("<div id=above>text</div>"
                                 "<embed id=f type='application/x-shockwave-flash' width=100"
                                 " height=50>")}}))
      << nginx_.Error();
  PageDocument* page = ShowInTree("/flash.html");
  ASSERT_NE(page, nullptr);
  MarkupNode* embed = ById(page, u"f");
  PluginContent* content = ContentOf(embed);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->GetMissingState(), PluginContent::MISSING_NOT_REGISTERED);
  EXPECT_EQ(maker_.made, 0);
  const std::u16string message =
      u"This content needs Macromedia Flash Player. Tap to find out more.";
  struct Row {
    int32_t type;
    const char16_t* target;
    bool says;
  };
  const Row rows[] = {
      {10, u"above", false},
      {8, u"f", false},
      {10, u"f", true},
      {11, u"f", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.type << " " << Narrow(row.target));
    control_->link_texts.clear();
    PointerEventInput input;
    input.type = row.type;
    input.target = ById(page, row.target);
    ASSERT_NE(input.target, nullptr);
    input.document_x = 20;
    input.document_y = 60;
    ASSERT_EQ(page->HandleMouseEvent(input), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    bool said = false;
    for (const std::u16string& text : control_->link_texts) said = said || text == message;
    EXPECT_EQ(said, row.says);
  }
}

// A file: page with a bgsound loads the sound itself and plays it once the
// page and its sound have loaded, with its loop count, and again when it
// is shown again from the history; with a sound preference off the page
// does not even load it.
TEST_F(PagePluginsTest, APagesBgsoundIsLoadedByThePageAndPlayedWithItsLoopCount) {
  SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
  prefs_.Folder().PutFile(u"\\site\\tune.wav", "RIFF\x24\0\0\0WAVEfmt ");
  prefs_.Folder().PutFile(u"\\site\\sound.html",
                          Page("<bgsound src='tune.wav' loop=2><p>sound</p>"));
  prefs_.Folder().PutFile(u"\\site\\plain.html", Page("<p>plain</p>"));
  prefs_.Folder().PutFile(u"\\site\\other.wav", "RIFF\x24\0\0\0WAVEfmt ");
  prefs_.Folder().PutFile(u"\\site\\quiet.html", Page("<bgsound src='other.wav'><p>quiet</p>"));

  // Pages play their sounds in the small-screen layout mode, below 200 px.
  window_->SetAutomaticModes(true);
  PageDocument* page = ShowInTree("file:///site/sound.html", 190);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetLayoutMode(), 1);
  ASSERT_TRUE(PumpUntil([&] { return !sounds_.played.empty(); }));
  ASSERT_EQ(sounds_.played.size(), 1u);
  const std::string& got = sounds_.played[0];
  EXPECT_EQ(got.substr(0, 5), "wave ");
  EXPECT_NE(got.find("tune."), std::string::npos) << got;
  EXPECT_EQ(got.substr(got.rfind(' ')), " 2");

  // Shown again from the history, the kept page plays its sound again.
  Open("file:///site/plain.html");
  EXPECT_EQ(sounds_.played.size(), 1u);
  window_->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  ASSERT_EQ(manager_->CurrentPage(), page);
  ASSERT_EQ(sounds_.played.size(), 2u);
  EXPECT_EQ(sounds_.played[1], sounds_.played[0]);

  PrefGroup* ui = CurrentPrefGroup(PREF_GROUP_UI);
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->SetRuntimeInt(ui->FindInt("Multimedia", "Play Background Sound"), 0), STATUS_OK);
  sounds_.played.clear();
  Open("file:///site/quiet.html");
  EXPECT_TRUE(sounds_.played.empty());
  EXPECT_EQ(Url("file:///site/other.wav").GetIntAttribute(URL_INT_LOAD_STATE), 0);
  SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
}

// An embed's declared type decides whether its data loads: a type a
// plug-in handles loads, one nothing handles loads nothing.
TEST_F(PagePluginsTest, AnEmbedsDataLoadsOnlyWhenSomethingHandlesItsDeclaredType) {
  SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
  prefs_.Folder().PutFile(u"\\site\\clip.tst", "test data");
  prefs_.Folder().PutFile(u"\\site\\clip.zzz", "other data");
  prefs_.Folder().PutFile(
      u"\\site\\typed.html",
      Page("<embed src='clip.tst' type='application/x-test' width=40 height=20>"
           "<embed src='clip.zzz' type='application/x-none' width=40 height=20>"));
  PageDocument* page = ShowInTree("file:///site/typed.html");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(Url("file:///site/clip.tst").GetIntAttribute(URL_INT_LOAD_STATE),
            URL_LOAD_STATE_LOADED);
  EXPECT_EQ(Url("file:///site/clip.zzz").GetIntAttribute(URL_INT_LOAD_STATE), 0);
  SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
}

// An embed's window partly covered by a positioned block of its page: a
// point over the uncovered part goes to the window's node, one over the
// block stays with the page's node although the window's node lies there
// too, and one beside the window is the page's; the page is hit where the
// point is once the view has scrolled.
TEST_F(PagePluginsTest, APointOverAPluginWindowGoesWhereThePageShowsTheEmbed) {
  ASSERT_TRUE(Serve({{"covered.html",
                      Page("<div></div><embed id=p type='application/x-test' width=120"
                           " height=50 style='display:block'><p id=cover style='position:absolute;"
                           "margin:0;left:0;top:40px;width:40px;height:30px;z-index:1;"
                           "background:#00ff00'>x</p><div style='height:400px'></div>")}}))
      << nginx_.Error();
  PageDocument* page = ShowInTree("/covered.html");
  ASSERT_NE(page, nullptr);
  PluginContent* content = ContentOf(ById(page, u"p"));
  ASSERT_NE(content, nullptr);
  ASSERT_TRUE(content->HasInstance());
  auto* window = reinterpret_cast<NativeChildWindow*>(content->GetPlatformWindow());
  ASSERT_NE(window, nullptr);
  ContainerViewNode* container = Container();
  ASSERT_NE(container, nullptr);
  DocumentView* view = window_->GetDocumentView();

  struct Row {
    int32_t x, y;
    bool plugin;
  };
  // The page painted at the scroll position; the plug-in puts its window
  // where the instance was told; then the rows are hit.
  auto check = [&](int32_t scroll_y, const std::vector<Row>& rows) {
    SCOPED_TRACE(testing::Message() << "scrolled " << scroll_y);
    view->ScrollTo(0, scroll_y, true, false);
    ASSERT_EQ(page->ScrollY(), scroll_y);
    Paint(page);
    const int32_t top = 40 - scroll_y;
    ASSERT_FALSE(plugins_.log.empty());
    EXPECT_EQ(plugins_.log.back(), "rect 0," + std::to_string(top) + " 120x50 shown");
    view->MovePluginWindow(window, 0, top, 120, 50, true, true);
    ViewNode* window_node = container->ChildAt(80, top + 20);
    ASSERT_NE(window_node, nullptr);
    EXPECT_NE(window_node->GetFlags() & VIEW_EMBEDDED_CONTENT, 0u);
    const PixelRect placed = window_node->GetRect();
    EXPECT_EQ(std::vector<int32_t>({placed.x, placed.y, placed.width, placed.height}),
              (std::vector<int32_t>{0, top, 120, 50}));
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
      EXPECT_EQ(container->HitTest(row.x, row.y),
                row.plugin ? window_node : static_cast<ViewNode*>(container));
    }
  };
  check(0, {
               {80, 60, true},     // the window, uncovered
               {119, 89, true},    // its far corner
               {20, 80, true},     // under the block
               {20, 60, false},    // the block over it
               {39, 69, false},    // the block's far corner
               {200, 100, false},  // beside it
           });
  check(20, {
                {20, 55, true},   // under the block, in the document
                {20, 45, false},  // the block
            });
}

// Two embeds' windows overlap, the later one's node over the earlier's in
// the tree while the page paints the earlier embed on top: the overlap
// goes to the earlier embed's window, the rest of each to its own.
TEST_F(PagePluginsTest, OverlappingPluginWindowsTakeThePointAsThePageStacksThem) {
  ASSERT_TRUE(
      Serve({{"overlap.html",
              Page("<embed id=a type='application/x-test' width=100 height=50 style='display:block;"
                   "position:relative;z-index:2'><embed id=b type='application/x-test' width=100"
                   " height=50 style='position:absolute;left:60px;top:20px;z-index:1'>")}}))
      << nginx_.Error();
  PageDocument* page = ShowInTree("/overlap.html");
  ASSERT_NE(page, nullptr);
  ContainerViewNode* container = Container();
  ASSERT_NE(container, nullptr);
  DocumentView* view = window_->GetDocumentView();
  Paint(page);
  struct Placed {
    const char16_t* id;
    int32_t x, y;
    ViewNode* node = nullptr;
  } placed[] = {{u"a", 0, 0}, {u"b", 60, 20}};
  for (Placed& p : placed) {
    PluginContent* content = ContentOf(ById(page, p.id));
    ASSERT_NE(content, nullptr);
    auto* window = reinterpret_cast<NativeChildWindow*>(content->GetPlatformWindow());
    ASSERT_NE(window, nullptr);
    view->MovePluginWindow(window, p.x, p.y, 100, 50, true, true);
  }
  // Each window's node alone at a point of its own.
  placed[0].node = container->ChildAt(10, 10);
  placed[1].node = container->ChildAt(150, 60);
  ASSERT_NE(placed[0].node, nullptr);
  ASSERT_NE(placed[1].node, nullptr);
  ASSERT_NE(placed[0].node, placed[1].node);
  // The later window is the tree's topmost where the two meet.
  ASSERT_EQ(container->ChildAt(80, 30), placed[1].node);
  const struct {
    int32_t x, y;
    int which;
  } cases[] = {{80, 30, 0}, {99, 49, 0}, {10, 10, 0}, {150, 60, 1}, {100, 30, 1}, {200, 150, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(container->HitTest(c.x, c.y),
              c.which < 0 ? static_cast<ViewNode*>(container) : placed[c.which].node);
  }
}

}  // namespace
