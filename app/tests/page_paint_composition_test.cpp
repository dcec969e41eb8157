// A browser window of the real composition shows its page on a screen: the
// page is read from a file or from nginx (gzip on), laid out with the
// browser's sheet at the window's size and painted through the window's
// document view into its platform window's view on a screen over memory.
// The pixels show the page's blocks and float where their boxes lie, with
// the body's margin around them, and a new width moves the right float.
#include <gtest/gtest.h>
#include <wince/stand_in.h>
#include <wince/testing/device_fixture.h>
#include <wince/window.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/core_composition.h"
#include "app/core_startup.h"
#include "app/tests/core_run_loop.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/display/bitmaps/display_bitmaps.h"
#include "core/display/sheets/builtin_sheets_module.h"
#include "core/display/view/document_view.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/pages/document/page_document.h"
#include "core/pages/interactive/element_activation.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_activation_host.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/memory/cached_document_list.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/recording_window_control.h"
#include "core/port/compositor_view.h"
#include "core/port/font_engine.h"
#include "core/port/port_window.h"
#include "core/url/service/url_module.h"
#include "platforms/winmob/port/views/screen_view.h"
#include "platforms/winmob/port/win_network.h"
#include "testing/nginx_peer.h"
#include "testing/one_shot_oracle.h"

namespace {

using app_test::RunCoreUntil;
using app_test::RunCoreUntilIdle;

constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";
constexpr int32_t SCREEN_WIDTH = 320;
constexpr int32_t SCREEN_HEIGHT = 240;

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t GREEN = 0x00FF00;

// The red block keeps its own 10 px margin inside the body's; the float
// goes to the right edge; the cell and the text line are placed by the
// browser's sheet.
const char* const PAGE =
    "<!DOCTYPE html><html><head><title>Boxes</title><style>"
    "#red { width: 100px; height: 50px; margin: 10px; background: #ff0000 }"
    "#float { float: right; width: 40px; height: 30px; background: #00ff00 }"
    "#cell { width: 60px; height: 20px; background: #0000ff }"
    "#text { color: #000000; font-size: 16px }"
    "</style></head><body>"
    "<div id=float></div><div id=red></div>"
    "<div id=text>Hello there</div>"
    "<table><tr><td id=cell></td></tr></table>"
    "</body></html>";

// Plain, bold and coloured text of one size, each on a line of its own
// block.
const char* const INLINE_PAGE =
    "<!DOCTYPE html><html><head><style>"
    "div { color: #000000; font-size: 16px; width: 200px }"
    ".blue { color: #0000ff }"
    "</style></head><body>"
    "<div id=plain>Hello there</div>"
    "<div id=bold><b>Hello there</b></div>"
    "<div id=mixed>Hello <span class=blue>there</span></div>"
    "<div id=apart><span>Hello</span> <span class=blue>there</span></div>"
    "</body></html>";

// Floats before paragraphs that keep the browser's sheet's margins.
const char* const FLOAT_PAGE =
    "<!DOCTYPE html><html><head><style>"
    "#float, #again { float: right; width: 40px; height: 30px; background: #00ff00 }"
    "</style></head><body>"
    "<div id=float></div><p id=para>Hello there</p>"
    "<div id=again></div><p id=next>Again</p>"
    "</body></html>";

// A link over two lines, spaced so that the highlights of its two line
// boxes stand apart; its own focus outline is off.
const char* const LINK_PAGE =
    "<!DOCTYPE html><html><head><style>"
    "#text { font-size: 16px; line-height: 40px; width: 200px }"
    // Only the navigation highlight shows it.
    "#link { outline: none }"
    "</style></head><body>"
    "<div id=text>Go <a id=link href=\"next.html\">first<br>second</a></div>"
    "</body></html>";

// A button, a link holding text and a field, apart from one another; no
// focus outline of their own.
const char* const CONTROLS_PAGE =
    "<!DOCTYPE html><html><head><style>"
    "* { outline: none } div { margin: 20px 0 }"
    "</style></head><body>"
    "<div><button id=button>Press</button></div>"
    "<div><a id=link href=\"next.html\">Onwards</a></div>"
    "<div><input id=field value=Text></div>"
    "</body></html>";

// A 40 by 20 grey picture and a map of one area of each shape over it, in
// coordinates of twice its size.
const char GREY_PNG[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x28\x00\x00"
    "\x00\x14\x08\x02\x00\x00\x00\x70\x24\xe8\xec\x00\x00\x00\x22\x49\x44\x41\x54\x78\xda\x63"
    "\x68\x18\x20\xc0\x30\x6a\xf1\xa8\xc5\xa3\x16\x8f\x5a\x3c\x6a\xf1\xa8\xc5\xa3\x16\x8f\x5a"
    "\x3c\x72\x2c\x06\x00\x35\xdb\xb0\x3d\x7f\xb0\x78\x7d\x00\x00\x00\x00\x49\x45\x4e\x44\xae"
    "\x42\x60\x82";
const char* const MAP_PAGE =
    "<!DOCTYPE html><html><body style=\"margin: 20px\">"
    "<img id=picture src=\"grey.png\" usemap=\"#shapes\" style=\"display: block; outline: none\">"
    "<map name=shapes>"
    "<area id=rect shape=rect coords=\"10,10,50,30\" href=\"r.html\">"
    "<area id=circle shape=circle coords=\"40,20,20\" href=\"c.html\">"
    "<area id=poly shape=poly coords=\"8,8,70,12,30,36\" href=\"p.html\">"
    "<area id=beyond shape=rect coords=\"90,10,100,20\" href=\"b.html\">"
    "<area id=whole shape=default href=\"d.html\">"
    "</map></body></html>";

std::string HostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Box {
  int32_t x, y, width, height;
};

class PagePaintCompositionTest : public wince::DeviceFixture {
 protected:
  void SetUp() override {
    wince::DeviceFixture::SetUp();
    WriteHostFile(std::string(PROFILE) + "locale/english.lng", HostFile(NIMBO_SOURCE_DIR "/data/english.lng"));
    WriteHostFile(std::string(PROFILE) + "encoding.bin", HostFile(NIMBO_SOURCE_DIR "/data/encoding.bin"));
    WriteHostFile(std::string(PROFILE) + "styles/browser.css", HostFile(NIMBO_SOURCE_DIR "/data/browser.css"));
    InstallFonts();
    ASSERT_EQ(CreateNetworkWindow(), STATUS_OK);
    ASSERT_EQ(Core::Create(), STATUS_OK);
    ASSERT_EQ(InstallCoreModules(), STATUS_OK);
    ASSERT_EQ(FontEngine::Create(), STATUS_OK);
    ASSERT_EQ(startup_.BuildFolders(), STATUS_OK);
    ASSERT_EQ(startup_.ChooseLanguage(), STATUS_OK);
    ASSERT_EQ(startup_.OpenPreferences(), STATUS_OK);
    ASSERT_EQ(startup_.InitCore(), STATUS_OK);

    screen_ = std::make_unique<ScreenView>(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH * 4, 0,
                                           reinterpret_cast<uint8_t*>(pixels_.data()));
    ASSERT_EQ(PortWindow::Create(&port_window_), STATUS_OK);
    ASSERT_EQ(port_window_->Init(1, 0, nullptr, nullptr, screen_.get()), STATUS_OK);
    port_window_->SetSize(SCREEN_WIDTH, SCREEN_HEIGHT);
    port_window_->Show(1);

    list_ = BrowserWindowList::Current();
    ASSERT_NE(list_, nullptr);
    window_ = list_->CreateWindow(nullptr, &control_, 240, SCREEN_HEIGHT);
    ASSERT_NE(window_, nullptr);
    window_->AttachPortWindow(port_window_.get());
    window_->SetViewSize(240, SCREEN_HEIGHT);
  }
  void TearDown() override {
    if (window_) list_->DeleteWindow(window_);
    port_window_.reset();
    screen_.reset();
    if (Core::Exists()) {
      g_core.DestroyModules();
      FontEngine::Destroy();
      Core::Delete();
    }
    wince::DeviceFixture::TearDown();
  }

  // Opens the address as a typed one and runs the core until the window
  // reported the end of the load and loads no more.
  void Open(const std::string& address) {
    UrlHandle url;
    ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&url, address.c_str()), STATUS_OK);
    OpenUrlOptions options;
    options.trusted = true;
    options.user_requested = true;
    const size_t ends = Ends();
    ASSERT_EQ(window_->GetNavigationManager()->OpenUrl(url, UrlHandle(), options), STATUS_OK);
    RunCoreUntil([&] { return Ends() > ends && !window_->IsLoading(); });
    ASSERT_GT(Ends(), ends) << address;
    EXPECT_EQ(control_.LoadEvents().back(), "ended 0") << address;
    EXPECT_FALSE(window_->IsLoading());
  }
  size_t Ends() const {
    size_t count = 0;
    for (const std::string& event : control_.LoadEvents()) count += event.rfind("ended", 0) == 0;
    return count;
  }

  // The screen paints what changed.
  void PaintScreen() {
    RunCoreUntilIdle();
    CompositorView::PaintNow(screen_.get(), true);
  }
  uint32_t At(int32_t x, int32_t y) const {
    return pixels_[size_t(y) * SCREEN_WIDTH + size_t(x)] & 0xFFFFFFu;
  }
  // The element's border box as the page laid it out.
  Box BorderBox(const char* id) {
    PageDocument* page = window_->GetNavigationManager()->CurrentPage();
    auto* hosts = page ? dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost()) : nullptr;
    const std::u16string wanted(id, id + std::char_traits<char>::length(id));
    MarkupNode* element = nullptr;
    for (TreeNode* at = page ? page->GetRootElement() : nullptr; at && !element; at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      const uni_char* value = node->IsElement() ? node->GetIdValue() : nullptr;
      if (value && wanted == value) element = node;
    }
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    EXPECT_TRUE(hosts && element && hosts->RestyleOf()->GetBorderRect(element, &left, &top, &right, &bottom))
        << id;
    return {left, top, right - left + 1, bottom - top + 1};
  }
  // Every pixel of the box has the colour.
  bool Filled(const Box& box, uint32_t color) const {
    for (int32_t y = box.y; y < box.y + box.height; ++y)
      for (int32_t x = box.x; x < box.x + box.width; ++x)
        if (At(x, y) != color) return false;
    return box.width > 0 && box.height > 0;
  }
  // Text ink: no channel bright, unlike the page's white and its colours.
  static bool Dark(uint32_t pixel) {
    return ((pixel >> 16) & 255) < 128 && ((pixel >> 8) & 255) < 128 && (pixel & 255) < 128;
  }
  // The leftmost column in the box with a blue pixel (the box's right
  // edge when none); blue counts only with enough pixels to be a word.
  int32_t FirstBlue(const Box& box) const {
    int32_t count = 0, first = box.x + box.width;
    for (int32_t y = box.y; y < box.y + box.height; ++y)
      for (int32_t x = box.x; x < box.x + box.width; ++x) {
        const uint32_t pixel = At(x, y);
        if ((pixel & 255) >= 128 && ((pixel >> 8) & 255) < 96 && ((pixel >> 16) & 255) < 96) {
          ++count;
          first = std::min(first, x);
        }
      }
    return count > 10 ? first : box.x + box.width;
  }
  int32_t DarkPixels(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    int32_t count = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) count += Dark(At(x, y));
    return count;
  }

  // What every page of these tests shows at a width of 240.
  void ExpectPagePainted() {
    const Box red = BorderBox("red");
    // The body's 8 px margin and the block's 10 px one: beside each other
    // across, collapsed into 10 px down.
    EXPECT_EQ(red.x, 18);
    EXPECT_EQ(red.y, 10);
    EXPECT_EQ(red.width, 100);
    EXPECT_EQ(red.height, 50);
    const Box green = BorderBox("float");
    EXPECT_EQ(green.x + green.width, 240 - 8);
    const Box cell = BorderBox("cell");
    const Box text = BorderBox("text");
    PaintScreen();
    EXPECT_TRUE(Filled(red, RED));
    EXPECT_TRUE(Filled(green, GREEN));
    EXPECT_EQ(At(4, 4), WHITE);
    EXPECT_EQ(At(red.x - 1, red.y + 20), WHITE);
    // The text's line follows the block, and nothing dark is drawn outside
    // it.
    EXPECT_EQ(text.x, 8);
    EXPECT_GE(text.y, red.y + red.height + 10);
    EXPECT_GT(text.height, 0);
    EXPECT_GE(cell.y, text.y + text.height);
    // Its words are drawn inside its line.
    EXPECT_GT(DarkPixels(text.x, text.y, text.x + text.width, text.y + text.height), 20);
    EXPECT_EQ(DarkPixels(0, 0, 240, text.y), 0);
    EXPECT_EQ(DarkPixels(0, text.y + text.height, 240, SCREEN_HEIGHT), 0);
  }

  CoreStartup startup_;
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, 0);
  std::unique_ptr<ScreenView> screen_;
  Own<PortWindow> port_window_;
  RecordingWindowControl control_;
  BrowserWindowList* list_ = nullptr;
  BrowserWindow* window_ = nullptr;
};

TEST_F(PagePaintCompositionTest, AFilePageIsLaidOutWithTheBrowsersSheetAndPaintedOnTheScreen) {
  // What pages need at run time stands ready.
  EXPECT_NE(dynamic_cast<CachedDocumentList*>(DocMemoryBudget::Current()->Policy()), nullptr);
  EXPECT_NE(dynamic_cast<DisplayBitmaps*>(DisplayBitmapHelpers::Get()), nullptr);
  ASSERT_NE(BuiltinSheetsModule::Current(), nullptr);
  ASSERT_NE(BuiltinSheetsModule::Current()->Sheets()->GetSheet(BuiltinStyleSheets::BROWSER_SLOT), nullptr);
  WriteHostFile("pages/boxes.html", PAGE);
  Open("file:///pages/boxes.html");
  ExpectPagePainted();

  // A wider view lays the page out again: the float follows the edge.
  port_window_->SetSize(SCREEN_WIDTH, SCREEN_HEIGHT);
  window_->SetViewSize(300, SCREEN_HEIGHT);
  PaintScreen();
  const Box green = BorderBox("float");
  EXPECT_EQ(green.x + green.width, 300 - 8);
  EXPECT_TRUE(Filled(green, GREEN));
  EXPECT_EQ(At(240 - 8 - 20, green.y + 15), WHITE);  // where it stood before
}

// A scroll moves the page's pixels only when nothing on it stays put: a
// bar of position fixed and a fixed background stay where the view shows
// them while the page below them scrolls on.
TEST_F(PagePaintCompositionTest, FixedBoxesAndBackgroundsStayInPlaceWhenThePageScrolls) {
  constexpr uint32_t BLUE = 0x0000FF;
  // Each case looks at a point the other leaves white, so neither sees
  // what the other left on the screen.
  const struct {
    const char* what;
    const char* body;
    int32_t x, y;
  } cases[] = {
      // A band five rows red over five white, repeated across the top of
      // the view, beside the block in a column it leaves free.
      {"a fixed background",
       "<div style='padding-top:30px;height:1200px;background:url(band.png) repeat-x fixed'>"
       "<div style='margin-left:10px;height:600px;background:#00f'></div></div>",
       5, 2},
      {"a fixed bar",
       "<div style='position:fixed;top:0;left:0;width:100px;height:20px;background:#f00'></div>"
       "<div style='height:600px;background:#00f'></div>",
       50, 10},
  };
  // The band, a PNG of one column.
  WriteHostFile(
      "pages/band.png",
      std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01"
                  "\x00\x00\x00\x0a\x08\x02\x00\x00\x00\xfa\xb0\xa3\x1d\x00\x00\x00\x12\x49\x44\x41"
                  "\x54\x78\x9c\x63\xf8\xcf\xc0\xc0\x80\x81\xff\xff\x47\xc7\x00\x30\x06\x13\xed\xb2"
                  "\x02\xa4\xa3\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                  75));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("pages/fixed") + std::to_string(&c - cases) + ".html";
    WriteHostFile(name, std::string("<!DOCTYPE html><html><body style='margin:0'>") + c.body +
                            "</body></html>");
    ASSERT_NO_FATAL_FAILURE(Open("file:///" + name));
    // A picture decodes after the paint that showed it; the next draws it.
    PaintScreen();
    PaintScreen();
    // A picture's red comes through the screen's 16-bit pixels.
    auto red = [&](int32_t x, int32_t y) {
      return (At(x, y) >> 16) >= 0xF0 && (At(x, y) & 0xFFFF) == 0;
    };
    ASSERT_TRUE(red(c.x, c.y)) << std::hex << At(c.x, c.y);
    DocumentView* view = window_->GetDocumentView();
    ASSERT_NE(view, nullptr);
    // Less than a screen, so the view could move what it shows.
    view->ScrollTo(0, 100, true, false);
    PaintScreen();
    EXPECT_EQ(At(150, 100), BLUE);
    EXPECT_TRUE(red(c.x, c.y)) << std::hex << At(c.x, c.y);
  }
}

TEST_F(PagePaintCompositionTest, BoldTextIsHeavierThanPlainAndASpanShowsItsColour) {
  WriteHostFile("pages/inline.html", INLINE_PAGE);
  Open("file:///pages/inline.html");
  const Box plain = BorderBox("plain");
  const Box bold = BorderBox("bold");
  const Box mixed = BorderBox("mixed");
  PaintScreen();
  // Each line is as high as its plain one: the inline elements give it
  // their font's height.
  EXPECT_GT(plain.height, 10);
  EXPECT_EQ(bold.height, plain.height);
  EXPECT_EQ(mixed.height, plain.height);
  const int32_t plain_ink =
      DarkPixels(plain.x, plain.y, plain.x + plain.width, plain.y + plain.height);
  const int32_t bold_ink = DarkPixels(bold.x, bold.y, bold.x + bold.width, bold.y + bold.height);
  EXPECT_GT(plain_ink, 20);
  EXPECT_GT(bold_ink, plain_ink);
  // The coloured word shows in blue, right of the plain word and its
  // space; the plain word stays dark.
  const int32_t blue_x = FirstBlue(mixed);
  EXPECT_LT(blue_x, mixed.x + mixed.width);
  EXPECT_GT(DarkPixels(mixed.x, mixed.y, blue_x, mixed.y + mixed.height), 10);
  EXPECT_EQ(DarkPixels(blue_x, mixed.y, mixed.x + mixed.width, mixed.y + mixed.height), 0);
  // The space between two inline elements stays: the blue word starts
  // where it does after a space inside the text.
  const Box apart = BorderBox("apart");
  EXPECT_EQ(apart.height, plain.height);
  EXPECT_EQ(FirstBlue(apart), blue_x);
}

// A float takes the place its paragraph's collapsed top margin leaves, as
// a browser lays it out: the body's 8 px and the paragraph's 16 px make 16
// above the first, and the 16 px between the paragraphs come before the
// second float.
TEST_F(PagePaintCompositionTest, FloatsBeforeParagraphsStandWhereTheirMarginsHaveCollapsed) {
  WriteHostFile("pages/floats.html", FLOAT_PAGE);
  Open("file:///pages/floats.html");
  const Box para = BorderBox("para");
  const Box first = BorderBox("float");
  const Box next = BorderBox("next");
  const Box again = BorderBox("again");
  EXPECT_EQ(para.y, 16);
  EXPECT_EQ(first.y, para.y);
  EXPECT_EQ(first.x + first.width, 240 - 8);
  EXPECT_EQ(next.y, para.y + para.height + 16);
  EXPECT_EQ(again.y, next.y);
  EXPECT_EQ(again.x + again.width, 240 - 8);
  PaintScreen();
  EXPECT_TRUE(Filled(first, GREEN));
  EXPECT_TRUE(Filled(again, GREEN));
  EXPECT_EQ(At(first.x + 20, first.y - 1), WHITE);
}

// The window's image mode reaches the page it shows: with images off the
// picture leaves the screen, and with them on again it comes back.
TEST_F(PagePaintCompositionTest, ImagesTurnedOffAndOnLeaveAndComeBackOnTheShownPage) {
  WriteHostFile("grey.png", std::string(GREY_PNG, sizeof GREY_PNG - 1));
  WriteHostFile("picture.html",
                "<!DOCTYPE html><html><body style=\"margin: 20px\">"
                "<img id=picture src=\"grey.png\" alt=\"\"></body></html>");
  ASSERT_NO_FATAL_FAILURE(Open("file:///picture.html"));
  PaintScreen();
  PaintScreen();
  const Box image = BorderBox("picture");
  ASSERT_EQ(image.width, 40);
  const int32_t x = image.x + 20, y = image.y + 10;
  ASSERT_EQ(At(x, y), 0x808080u);
  window_->SetImageMode(1);
  PaintScreen();
  EXPECT_EQ(At(x, y), WHITE);
  window_->SetImageMode(3);
  RunCoreUntil([&] { return !window_->IsLoading(); });
  PaintScreen();
  PaintScreen();
  EXPECT_EQ(At(x, y), 0x808080u);
}

// A hover rule that makes a block taller shows on the screen: the block
// grows, and the blocks below it move down, painted where they are now and
// cleared where they were, with nothing of the old layout left.
TEST_F(PagePaintCompositionTest, AHoverThatGrowsABlockMovesTheBlocksBelowOnTheScreen) {
  constexpr uint32_t BLUE = 0x0000FF;
  WriteHostFile("pages/hover.html",
                "<!DOCTYPE html><html><head><style>div { margin: 0 }"
                "#grow { height: 20px; background: #ff0000 } #grow:hover { height: 50px }"
                "#below { height: 30px; background: #0000ff }"
                "#last { height: 10px; background: #00ff00 }</style></head>"
                "<body style='margin:0'><div id=grow></div><div id=below></div>"
                "<div id=last></div></body></html>");
  Open("file:///pages/hover.html");
  PaintScreen();
  ASSERT_TRUE(Filled(BorderBox("grow"), RED));
  ASSERT_TRUE(Filled(BorderBox("below"), BLUE));
  ASSERT_TRUE(Filled(BorderBox("last"), GREEN));
  ASSERT_EQ(At(10, 65), WHITE);

  PageDocument* page = window_->GetNavigationManager()->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->OnPointerMove(10, 10, 0, false), STATUS_OK);
  PaintScreen();
  const Box grow = BorderBox("grow");
  const Box below = BorderBox("below");
  const Box last = BorderBox("last");
  EXPECT_EQ(grow.height, 50);
  EXPECT_EQ(below.y, 50);
  EXPECT_EQ(last.y, 80);
  EXPECT_TRUE(Filled(grow, RED)) << "where the block below stood";
  EXPECT_TRUE(Filled(below, BLUE)) << "over where the last block stood";
  EXPECT_TRUE(Filled(last, GREEN));
  EXPECT_EQ(At(10, last.y + last.height), WHITE);
}

TEST_F(PagePaintCompositionTest, AGzippedPageFromNginxPaintsAsTheFileDoes) {
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files["boxes.html"] = PAGE;
  options.server_directives = "gzip on; gzip_min_length 1; gzip_types text/html;";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  Open("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/boxes.html");
  ExpectPagePainted();

  // The page paints the same way straight into a painter.
  std::vector<uint32_t> direct(pixels_.size(), 0);
  PixelBuffer buffer;
  PixelBuffer::Init(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH * 4, 0,
                    reinterpret_cast<uint8_t*>(direct.data()), nullptr, &buffer);
  BitmapPainter painter(FontEngine::Engine());
  painter.Attach(&buffer);
  ASSERT_EQ(painter.PushClip(PixelRect{0, 0, 240, SCREEN_HEIGHT}), STATUS_OK);
  ASSERT_EQ(window_->PaintPage(PixelRect{0, 0, 240, SCREEN_HEIGHT}, &painter), STATUS_OK);
  painter.PopClip();
  painter.Detach();
  int32_t differing = 0;
  for (int32_t y = 0; y < SCREEN_HEIGHT; ++y)
    for (int32_t x = 0; x < 240; ++x)
      differing += (direct[size_t(y) * SCREEN_WIDTH + size_t(x)] & 0xFFFFFFu) != At(x, y);
  EXPECT_EQ(differing, 0);
  nginx.Stop();
}

// Two pictures made by Pillow, with the pixels Pillow reads back: one line
// each of name, width, height, file hex and RGB hex. Channels are kept to
// what a 5-6-5 bitmap holds, so painted pixels compare exactly.
const char* const PICTURES_SCRIPT = R"(
import io
from PIL import Image
def picture(w, h, seed):
    im = Image.new('RGB', (w, h))
    im.putdata([(((x * 37 + seed) % 256) & 0xF8, ((y * 53 + seed) % 256) & 0xFC,
                 (((x + y) * 23 + seed) % 256) & 0xF8) for y in range(h) for x in range(w)])
    return im
for name, w, h, seed in (('a.png', 30, 20, 3), ('b.png', 17, 25, 90)):
    b = io.BytesIO(); picture(w, h, seed).save(b, 'PNG'); data = b.getvalue()
    back = Image.open(io.BytesIO(data)).convert('RGB')
    print(name, w, h, data.hex(), back.tobytes().hex())
)";

// A link highlighted by the keypad is shown by a highlight round each of
// its line boxes, drawn over the painted page outside the link's text;
// lines too close for two highlights get one round the whole link.
TEST_F(PagePaintCompositionTest, AHighlightedLinkOverTwoLinesIsHighlightedRoundEachLine) {
  struct Band {
    int32_t left = SCREEN_WIDTH, top = SCREEN_HEIGHT, right = -1, bottom = -1;
    void Add(int32_t x, int32_t y) {
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  };
  const struct {
    int32_t line_height;
    bool apart;
  } cases[] = {{40, true}, {20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line_height);
    const std::string name = "link" + std::to_string(c.line_height) + ".html";
    std::string page_text = LINK_PAGE;
    page_text.replace(page_text.find("40px"), 4, std::to_string(c.line_height) + "px");
    WriteHostFile(name, page_text);
    ASSERT_NO_FATAL_FAILURE(Open("file:///" + name));
    PaintScreen();
    const std::vector<uint32_t> before = pixels_;
    PageDocument* page = window_->GetNavigationManager()->CurrentPage();
    auto* hosts = page ? dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost()) : nullptr;
    ASSERT_NE(hosts, nullptr);
    MarkupNode* link = nullptr;
    for (TreeNode* at = page->GetRootElement(); at && !link; at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      const uni_char* id = node->IsElement() ? node->GetIdValue() : nullptr;
      if (id && std::u16string(u"link") == id) link = node;
    }
    ASSERT_NE(link, nullptr);
    // As a keypad move reaches it.
    ASSERT_EQ(hosts->Interaction()->Spatial()->HighlightElement(link, false), STATUS_OK);
    PaintScreen();

    // What changed, and the link's words (its colour, not black like
    // "Go"), line by line.
    const Box text = BorderBox("text");
    ASSERT_EQ(text.height, 2 * c.line_height);
    std::vector<int32_t> changed_rows(SCREEN_HEIGHT, 0);
    Band changed[2], ink[2], all;
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
      for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
        const size_t at = size_t(y) * SCREEN_WIDTH + size_t(x);
        const int32_t line = y < text.y + c.line_height ? 0 : 1;
        if ((pixels_[at] & 0xFFFFFFu) != (before[at] & 0xFFFFFFu)) {
          ++changed_rows[size_t(y)];
          changed[line].Add(x, y);
          all.Add(x, y);
        }
        const uint32_t pixel = before[at] & 0xFFFFFFu;
        if (pixel != WHITE && (pixel & 255) > ((pixel >> 16) & 255) + 40) ink[line].Add(x, y);
      }
    }
    for (int line = 0; line < 2; ++line) {
      SCOPED_TRACE(line);
      ASSERT_GE(ink[line].right, 0) << "the link's words were not painted";
      ASSERT_GE(changed[line].right, 0) << "nothing highlighted the line";
      // Round the words, clear of them.
      EXPECT_LT(changed[line].left, ink[line].left);
      EXPECT_GT(changed[line].right, ink[line].right);
      for (int32_t y = ink[line].top; y <= ink[line].bottom; ++y)
        for (int32_t x = ink[line].left; x <= ink[line].right; ++x) {
          const size_t at = size_t(y) * SCREEN_WIDTH + size_t(x);
          EXPECT_EQ(pixels_[at] & 0xFFFFFFu, before[at] & 0xFFFFFFu) << x << "," << y;
        }
    }
    EXPECT_LT(all.top, ink[0].top);
    EXPECT_GT(all.bottom, ink[1].bottom);
    // Two highlights leave rows untouched between the lines; one round
    // both has its left side run through every row.
    int32_t untouched = 0, side = 0;
    for (int32_t y = all.top; y <= all.bottom; ++y) {
      untouched += changed_rows[size_t(y)] == 0;
      const size_t at = size_t(y) * SCREEN_WIDTH + size_t(all.left);
      side += (pixels_[at] & 0xFFFFFFu) != (before[at] & 0xFFFFFFu);
    }
    if (c.apart) {
      EXPECT_GT(untouched, 4);
    } else {
      EXPECT_EQ(side, all.bottom - all.top + 1);
    }
    // A paint of a corner of the first line (as a scroll uncovers it)
    // leaves the highlight as it was.
    const std::vector<uint32_t> highlighted = pixels_;
    page->GetDocumentView()->Invalidate(ink[0].left - 6, changed[0].top, 12, 12, false);
    PaintScreen();
    PaintScreen();
    int32_t differing = 0;
    for (size_t i = 0; i < pixels_.size(); ++i)
      differing += (pixels_[i] & 0xFFFFFFu) != (highlighted[i] & 0xFFFFFFu);
    EXPECT_EQ(differing, 0);
  }
}

std::string FromHexText(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// A page from nginx shows two images, one of them twice and the other
// behind a 302 redirect: each element is laid out at its picture's size
// and painted with the pixels Pillow reads from the same file.
TEST_F(PagePaintCompositionTest,
       ImagesFromNginxOneBehindARedirectLayOutAtTheirSizesAndPaintTheirPixels) {
  nimbo_testing::OneShotOracle pillow;
  ASSERT_TRUE(pillow.RunPython(PICTURES_SCRIPT, {})) << pillow.Error();
  struct Picture {
    int32_t width = 0, height = 0;
    std::string rgb;
  };
  std::map<std::string, Picture> pictures;
  nimbo_testing::NginxPeer::Options options;
  std::istringstream lines(pillow.Output());
  std::string name, file_hex, rgb_hex;
  Picture picture;
  while (lines >> name >> picture.width >> picture.height >> file_hex >> rgb_hex) {
    picture.rgb = FromHexText(rgb_hex);
    pictures[name] = picture;
    options.files[name] = FromHexText(file_hex);
  }
  ASSERT_EQ(pictures.size(), 2u);
  options.files["images.html"] =
      "<!DOCTYPE html><html><head><style>img { display: block; margin: 0 0 4px 0 }</style>"
      "</head><body><img id=a src=\"/a.png\"><img id=moved src=\"/moved.png\">"
      "<img id=again src=\"/a.png\"></body></html>";
  options.server_directives = "location = /moved.png { return 302 /b.png; }";
  nimbo_testing::NginxPeer nginx;
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  Open("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/images.html");
  // Shown images decode in background steps after the paint that showed
  // them; the next paint draws their rows.
  PaintScreen();
  PaintScreen();
  for (const auto& [id, file] : std::vector<std::pair<const char*, const char*>>{
           {"a", "a.png"}, {"moved", "b.png"}, {"again", "a.png"}}) {
    SCOPED_TRACE(id);
    const Picture& want = pictures[file];
    const Box box = BorderBox(id);
    EXPECT_EQ(box.width, want.width);
    EXPECT_EQ(box.height, want.height);
    int32_t differing = 0;
    for (int32_t y = 0; y < want.height && box.width == want.width; ++y)
      for (int32_t x = 0; x < want.width; ++x) {
        const size_t at = 3 * (size_t(y) * size_t(want.width) + size_t(x));
        const uint32_t rgb = uint32_t(uint8_t(want.rgb[at])) << 16 |
                             uint32_t(uint8_t(want.rgb[at + 1])) << 8 | uint8_t(want.rgb[at + 2]);
        differing += At(box.x + x, box.y + y) != rgb;
      }
    EXPECT_EQ(differing, 0);
  }
  // The redirect was followed once; the shared picture was fetched once.
  int32_t moved = 0, shared = 0;
  for (const auto& request : nginx.Requests(4)) {
    moved += request.request_line.find("/moved.png") != std::string::npos;
    shared += request.request_line.find("/a.png") != std::string::npos;
  }
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(shared, 1);
  nginx.Stop();
}

// An element highlighted and activated at once shows the navigation
// highlight round it, as one the keypad only moved to does: a button and
// a field through the keypad's control path, a link through both.
TEST_F(PagePaintCompositionTest, AnElementHighlightedWithItsActivationShowsTheHighlight) {
  WriteHostFile("controls.html", CONTROLS_PAGE);
  ASSERT_NO_FATAL_FAILURE(Open("file:///controls.html"));
  PageDocument* page = window_->GetNavigationManager()->CurrentPage();
  auto* hosts = page ? dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost()) : nullptr;
  ASSERT_NE(hosts, nullptr);
  const struct {
    const char* id;
    bool spatial;
  } cases[] = {{"button", true}, {"field", true}, {"link", false}, {"link", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + (c.spatial ? " by keypad" : " by activation"));
    hosts->Interaction()->Document()->ClearHighlight(false, true, true);
    PaintScreen();
    const std::vector<uint32_t> before = pixels_;
    MarkupNode* element = nullptr;
    for (TreeNode* at = page->GetRootElement(); at && !element; at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      const uni_char* id = node->IsElement() ? node->GetIdValue() : nullptr;
      if (id && std::u16string(c.id, c.id + strlen(c.id)) == id) element = node;
    }
    ASSERT_NE(element, nullptr);
    if (c.spatial) {
      ASSERT_EQ(hosts->Interaction()->Spatial()->HighlightElement(element, false), STATUS_OK);
    } else {
      EXPECT_TRUE(hosts->Interaction()->Activation()->Activation()->HighlightElement(
          element, ACTIVATION_ORIGIN_SPATIAL, true, false, true));
      EXPECT_EQ(hosts->Interaction()->Document()->navigationElement, element);
    }
    PaintScreen();
    // Pixels changed on all four sides just outside the element's box.
    const Box box = BorderBox(c.id);
    int32_t above = 0, below = 0, left = 0, right = 0, far = 0;
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y)
      for (int32_t x = 0; x < 240; ++x) {
        const size_t at = size_t(y) * SCREEN_WIDTH + size_t(x);
        if ((pixels_[at] & 0xFFFFFFu) == (before[at] & 0xFFFFFFu)) continue;
        const bool across = x >= box.x && x < box.x + box.width;
        const bool down = y >= box.y && y < box.y + box.height;
        if (x < box.x - 8 || x >= box.x + box.width + 8 || y < box.y - 8 ||
            y >= box.y + box.height + 8)
          ++far;
        else if (across && y < box.y)
          ++above;
        else if (across && y >= box.y + box.height)
          ++below;
        else if (down && x < box.x)
          ++left;
        else if (down && x >= box.x + box.width)
          ++right;
      }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_EQ(far, 0);
  }
}

// An activated area of an image map is outlined in its own shape over the
// picture, at the picture's scale; the rest of the page stays as it was.
TEST_F(PagePaintCompositionTest, AnActivatedMapAreaIsOutlinedInItsShapeAtThePicturesScale) {
  WriteHostFile("grey.png", std::string(GREY_PNG, sizeof GREY_PNG - 1));
  WriteHostFile("map.html", MAP_PAGE);
  ASSERT_NO_FATAL_FAILURE(Open("file:///map.html"));
  PaintScreen();
  PaintScreen();
  PageDocument* page = window_->GetNavigationManager()->CurrentPage();
  auto* hosts = page ? dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost()) : nullptr;
  ASSERT_NE(hosts, nullptr);
  const Box image = BorderBox("picture");
  ASSERT_EQ(image.width, 40);
  ASSERT_EQ(image.height, 20);
  ASSERT_EQ(At(image.x + 20, image.y + 10), 0x808080u);
  // Halved, as a layout for a narrow screen records a picture it shrank.
  MarkupNode* picture = nullptr;
  for (TreeNode* at = page->GetRootElement(); at && !picture; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    const uni_char* id = node->IsElement() ? node->GetIdValue() : nullptr;
    if (id && std::u16string(u"picture") == id) picture = node;
  }
  ASSERT_NE(picture, nullptr);
  for (int32_t code : {ATTR_PRIVATE_IMAGE_SCALE_X, ATTR_PRIVATE_IMAGE_SCALE_Y})
    ASSERT_GE(picture->SetAttribute(code, ATTR_NUMBER, 500, false, ATTR_GROUP_IMAGE, true, false,
                                    false, false, false),
              0);
  // Rows: the outline's extent from the picture's corner (last pixels
  // included); an empty one changes nothing.
  const struct {
    const char* id;
    Box changed;
  } cases[] = {
      {"rect", {5, 5, 20, 10}},     // (10,10)-(50,30) halved
      {"circle", {11, 1, 20, 20}},  // radius 10 round (20,10), a pixel in, out below
      {"poly", {4, 4, 32, 15}},     // corners (4,4), (35,6), (15,18)
      {"beyond", {0, 0, 0, 0}},     // starts past the picture's width
      {"whole", {0, 0, 40, 20}},
  };
  const std::vector<uint32_t> plain = pixels_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    hosts->Interaction()->Document()->ClearHighlight(false, true, true);
    PaintScreen();
    // The outline before leaves nothing behind.
    const std::vector<uint32_t> before = pixels_;
    EXPECT_TRUE(before == plain);
    MarkupNode* area = nullptr;
    for (TreeNode* at = page->GetRootElement(); at && !area; at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      const uni_char* id = node->IsElement() ? node->GetIdValue() : nullptr;
      if (id && std::u16string(c.id, c.id + strlen(c.id)) == id) area = node;
    }
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(hosts->Interaction()->Activation()->Activation()->HighlightElement(
        area, ACTIVATION_ORIGIN_SPATIAL, true, false, true));
    PaintScreen();
    int32_t left = SCREEN_WIDTH, top = SCREEN_HEIGHT, right = -1, bottom = -1, count = 0;
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y)
      for (int32_t x = 0; x < 240; ++x) {
        const size_t at = size_t(y) * SCREEN_WIDTH + size_t(x);
        if ((pixels_[at] & 0xFFFFFFu) == (before[at] & 0xFFFFFFu)) continue;
        ++count;
        left = std::min(left, x - image.x);
        top = std::min(top, y - image.y);
        right = std::max(right, x - image.x);
        bottom = std::max(bottom, y - image.y);
      }
    if (c.changed.width == 0) {
      EXPECT_EQ(count, 0);
      continue;
    }
    EXPECT_EQ(left, c.changed.x);
    EXPECT_EQ(top, c.changed.y);
    EXPECT_EQ(right, c.changed.x + c.changed.width - 1);
    EXPECT_EQ(bottom, c.changed.y + c.changed.height - 1);
    // An outline, not a fill: fewer pixels than the box holds.
    EXPECT_LT(count, c.changed.width * c.changed.height / 2);
    EXPECT_GT(count, c.changed.width + c.changed.height);
  }
}

// A scrolled page paints the same pixels as the page unscrolled shows at
// the same document place, both when the whole view is painted and when
// only a strip of it is.
TEST_F(PagePaintCompositionTest, AScrolledPagePaintsWhatTheUnscrolledPageShowsThere) {
  std::string page_text =
      "<!DOCTYPE html><html><head><style>body { margin: 0 } div { height: 10px }</style>"
      "</head><body>";
  for (int i = 0; i < 60; ++i) {
    char color[32];
    snprintf(color, sizeof color, "#%02x%02x%02x", (i * 40) % 256, 255 - (i * 12) % 256,
             (i * 90) % 256);
    page_text += std::string("<div style=\"background: ") + color + "\"></div>";
  }
  page_text += "</body></html>";
  WriteHostFile("long.html", page_text);
  ASSERT_NO_FATAL_FAILURE(Open("file:///long.html"));
  PaintScreen();
  const std::vector<uint32_t> unscrolled = pixels_;
  PageDocument* page = window_->GetNavigationManager()->CurrentPage();
  DocumentView* view = page->GetDocumentView();
  ASSERT_NE(view, nullptr);
  constexpr int32_t SCROLL = 100;
  constexpr int32_t WIDTH = 200;  // clear of a scroll bar
  const auto differing_rows = [&](int32_t from, int32_t to) {
    int32_t rows = 0;
    for (int32_t y = from; y < to; ++y) {
      bool differs = false;
      for (int32_t x = 0; x < WIDTH; ++x)
        differs |=
            At(x, y) != (unscrolled[size_t(y + SCROLL) * SCREEN_WIDTH + size_t(x)] & 0xFFFFFFu);
      rows += differs;
    }
    return rows;
  };
  view->ScrollY(SCROLL);
  PaintScreen();
  int32_t x = 0, y = 0;
  view->GetViewPosition(&x, &y);
  ASSERT_EQ(y, SCROLL);
  EXPECT_EQ(differing_rows(0, SCREEN_HEIGHT - SCROLL), 0);
  // Below what the first paint showed, the page goes on: every block has
  // its colour, none is white.
  int32_t white = 0;
  for (int32_t row = 0; row < SCREEN_HEIGHT; ++row)
    for (int32_t col = 0; col < WIDTH; ++col) white += At(col, row) == WHITE;
  EXPECT_EQ(white, 0);
  // A strip spoilt on the screen and painted alone comes back.
  for (int32_t row = 50; row < 80; ++row)
    for (int32_t col = 0; col < SCREEN_WIDTH; ++col)
      pixels_[size_t(row) * SCREEN_WIDTH + size_t(col)] = 0;
  view->Invalidate(0, SCROLL + 50, WIDTH, 30, false);
  PaintScreen();
  EXPECT_EQ(differing_rows(0, SCREEN_HEIGHT - SCROLL), 0);
}

}  // namespace
