// What the composition installs for widgets: text run levels, skins, form
// values and origin checks reach the real libraries.
#include <gtest/gtest.h>
#include <wince/testing/device_fixture.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core_composition.h"
#include "app/core_startup.h"
#include "core/base/module/core.h"
#include "core/base/strings/byte_string.h"
#include "core/security/origin/origin_checker.h"
#include "core/security/origin/origin_info.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/port/port_window.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/dropdown/dropdown_popup.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/skin/skins_module.h"
#include "core/widgets/text/text_run.h"
#include "core/widgets/text/text_run_hooks.h"
#include "platforms/winmob/port/views/screen_view.h"

namespace {

class WidgetCompositionTest : public wince::DeviceFixture {
 protected:
  // The level source is withdrawn first, while the modules still exist, so that no text run can
  // ask it for levels during or after their destruction. Modules then go before the core, and the
  // base fixture last.
  void TearDown() override {
    TextRunHooks::InstallLevelSource(nullptr);
    if (Core::Exists()) {
      g_core.DestroyModules();
      Core::Delete();
    }
    wince::DeviceFixture::TearDown();
  }

  // Tests that need skins, windows, URLs or the origin checker call this; the text run test gets
  // by with InstallCoreModules alone. The language file has to be written before ChooseLanguage
  // runs, and the first failing step ends the sequence with its status.
  Status Start() {
    std::ifstream in(NIMBO_SOURCE_DIR "/data/english.lng", std::ios::binary);
    std::stringstream language;
    language << in.rdbuf();
    WriteHostFile("Application Data/Nimbo 1.0/locale/english.lng", language.str());
    RETURN_IF_ERROR(Core::Create());
    RETURN_IF_ERROR(startup_.BuildFolders());
    RETURN_IF_ERROR(startup_.ChooseLanguage());
    RETURN_IF_ERROR(startup_.OpenPreferences());
    return startup_.InitCore();
  }

  // As a member it outlives the body of TearDown, and so the core that it started.
  CoreStartup startup_;
};

// The logical runs' levels, as digits.
std::string RunLevels(const std::u16string& text, bool right_to_left) {
  TextRunArray runs;
  // A failed layout gives a word that equals no string of digits, so the caller's comparison
  // reports it.
  if (runs.Layout(text.data(), static_cast<int32_t>(text.size()), right_to_left, false, false, 0, 0, false)
          .IsError()) {
    return "failed";
  }
  std::string levels;
  // There is one digit per run, not per character, and a level has to stay below 10 to come out as
  // a digit.
  for (int32_t i = 0; i < runs.Count(); ++i) levels += static_cast<char>('0' + runs.GetRun(i).Level());
  return levels;
}

TEST_F(WidgetCompositionTest, TextRunsTakeTheResolversLevels) {
  ASSERT_EQ(Core::Create(), STATUS_OK);
  ASSERT_EQ(InstallCoreModules(), STATUS_OK);
  // The paragraph's direction sets the base level, 0 or 1. In the first text the Latin and the
  // space stay at 0 and the Hebrew rises to 1, giving "001". Right to left, the Latin rises to 2
  // while the space and the Hebrew stay at 1, giving "211".
  struct Case {
    std::u16string text;
    bool right_to_left;
    std::string levels;
  } cases[] = {
      // Latin, space, Hebrew.
      {u"abc \u05D0\u05D1", false, "001"},
      {u"abc \u05D0\u05D1", true, "211"},
      // A comma between two digits is part of the number: it rises with
      // them, where strong classes alone would leave it at the paragraph's.
      {u"\u05D0 1,2", true, "11222"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunLevels(c.text, c.right_to_left), c.levels) << c.right_to_left;
}

// The started core draws its widgets with the skin the build drew.
TEST_F(WidgetCompositionTest, TheStandardSkinIsLoadedAtStartUp) {
  ASSERT_EQ(Start(), STATUS_OK);
  SkinsModule* skins = SkinsModule::Current();
  ASSERT_NE(skins, nullptr);
  EXPECT_TRUE(skins->HasStandardSkin());
  ASSERT_NE(skins->GetRegistry(), nullptr);
  EXPECT_NE(skins->GetRegistry()->FindElement("Push Button Skin"), nullptr);
  EXPECT_NE(skins->GetRegistry()->FindElement("Checkbox Skin"), nullptr);
  // A name that is not in the skin gives null, which is what lends the two lookups above their
  // meaning.
  EXPECT_EQ(skins->GetRegistry()->FindElement("No Such Element Skin"), nullptr);
  ASSERT_NE(WidgetsModule::Current(), nullptr);
  // The cast makes both sides pointers to the same base type, so this compares identity: the
  // widgets must paint with the very set the skins module holds.
  EXPECT_EQ(WidgetsModule::Current()->GetPainterSet(), static_cast<ControlPainterSet*>(skins->GetPainterSet()));
}

// A drop-down in a host on a window of the screen opens its pop-up in a
// window of its own, whose host the composition's factory puts on the
// view tree over the port's child views, with a document view to paint in.
TEST_F(WidgetCompositionTest, ADropDownsPopupGetsAHostOnThePortsViews) {
  ASSERT_EQ(Start(), STATUS_OK);
  // The screen draws into this buffer, so it is declared first and destroyed last. A row is 240
  // pixels of 4 bytes.
  std::vector<uint32_t> pixels(240 * 320);
  ScreenView screen(240, 320, 240 * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()));
  Own<PortWindow> window;
  ASSERT_EQ(PortWindow::Create(&window), STATUS_OK);
  ASSERT_EQ(window->Init(1, 0, nullptr, nullptr, &screen), STATUS_OK);
  window->SetSize(240, 320);
  window->Show(1);
  {
    // The inner scope destroys the host, and the drop-down with it, before the window and the
    // screen beneath them.
    ControlHost host;
    ASSERT_EQ(host.Init(PixelRect{0, 0, 240, 320}, window.get(), nullptr), STATUS_OK);
    ASSERT_NE(host.GetDocumentView(), nullptr);
    ASSERT_NE(host.GetViewNode()->GetChildView(), nullptr);
    Own<DropdownWidget> dropdown;
    ASSERT_EQ(DropdownWidget::Create(&dropdown), STATUS_OK);
    // The test gives up ownership here and hands the widget to the host's root; the raw pointer is
    // good only as long as the host's tree lives.
    DropdownWidget* field = dropdown.release();
    host.GetRoot()->AddChild(field);
    field->SetRect(PixelRect{10, 10, 80, 16}, false);
    ASSERT_EQ(field->AddItem(u"one"), STATUS_OK);
    ASSERT_EQ(field->AddItem(u"two"), STATUS_OK);
    field->Open();
    ASSERT_NE(field->GetPopup(), nullptr);
    ControlHost* popup_host = field->GetPopup()->GetControlHost();
    ASSERT_NE(popup_host, nullptr);
    ASSERT_NE(popup_host->GetRoot(), nullptr);
    EXPECT_NE(popup_host->GetDocumentView(), nullptr);
    EXPECT_NE(popup_host->GetViewNode()->GetChildView(), nullptr);
    EXPECT_EQ(popup_host->GetRoot()->GetView(), popup_host->GetDocumentView());
    (void)field->Close(true);
  }
  // Work left over from closing the pop-up is run until a slice reports that it handled nothing,
  // while the window and the screen still exist. Starting from true makes sure that at least one
  // slice runs.
  bool handled = true;
  while (handled) (void)g_core.RunSlice(&handled);
}

// Needs a started core, since it goes through the current UrlModule. EXPECT is used because the
// ASSERT macros cannot return from a function that has a result; a failure is recorded and the
// handle is returned as it stands.
UrlHandle MakeUrl(const char* text) {
  UrlHandle url;
  EXPECT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&url, text), STATUS_OK);
  return url;
}

// Origins are compared by the installed checker, its location pattern
// compiled by the core's regular expressions.
TEST_F(WidgetCompositionTest, OriginsCompareThroughTheInstalledChecker) {
  ASSERT_EQ(Start(), STATUS_OK);
  OriginChecker* checker = OriginChecker::Current();
  ASSERT_NE(checker, nullptr);
  const UrlHandle page = MakeUrl("http://a.example/one.html");
  const UrlHandle same = MakeUrl("http://a.example/two.html");
  const UrlHandle other_port = MakeUrl("http://a.example:8080/two.html");
  const UrlHandle other = MakeUrl("http://b.example/two.html");
  // The cases hold pointers to the handles above, which must therefore outlive the table. A
  // different port on the same host already makes another origin.
  struct Case {
    const UrlHandle* target;
    bool allowed;
  } cases[] = {{&same, true}, {&other_port, false}, {&other, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // Starting from the opposite of the expected answer exposes a check that returns STATUS_OK
    // without writing its result.
    bool allowed = !c.allowed;
    ASSERT_EQ(checker->Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromUrl(&page), OriginInfo::FromUrl(c.target),
                             &allowed),
              STATUS_OK);
    EXPECT_EQ(allowed, c.allowed);
  }

  // A plug-in of another origin may only read the location.
  for (const auto& [script, expected] : {std::pair{u"javascript:location", true},
                                         std::pair{u"javascript:alert(document.cookie)", false}}) {
    // Both scripts are aimed at the URL on the other host, so only the script text can make the
    // two answers differ.
    OriginInfo target = OriginInfo::FromUrl(&other);
    target.SetScriptText(script);
    bool allowed = !expected;
    ASSERT_EQ(checker->Check(ORIGIN_CHECK_PLUGIN_SCRIPT, OriginInfo::FromUrl(&page), target, &allowed), STATUS_OK);
    EXPECT_EQ(allowed, expected);
  }
}

// A style sheet takes its referrer's charset only from its own origin.
TEST_F(WidgetCompositionTest, AReferrersCharsetIsLentOnlyWithinItsOrigin) {
  ASSERT_EQ(Start(), STATUS_OK);
  // The three rows are a sheet of the page's own origin, a sheet of another host, and a charset
  // that is withheld even within the origin: utf-7 gives an empty result although the hosts match.
  struct Case {
    const char* sheet;
    const char* charset;
    const char* expected;
  } cases[] = {
      {"http://a.example/style.css", "iso-8859-2", "iso-8859-2"},
      {"http://b.example/style.css", "iso-8859-2", ""},
      {"http://a.example/style.css", "utf-7", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    UrlHandle referrer = MakeUrl("http://a.example/page.html");
    // The page's URL is the same in each turn, so its record may already carry a resource; one is
    // made only where there is none.
    if (!referrer.Record()->Resource()) {
      Own<UrlResource> resource = MakeOwn<UrlResource>(referrer.Record());
      ASSERT_NE(resource, nullptr);
      referrer.Record()->SetResource(std::move(resource));
    }
    // The charset is written in each turn, so a value left by an earlier case cannot decide this
    // one.
    ASSERT_EQ(referrer.SetStringAttribute(URL_STR_CHARSET, c.charset), STATUS_OK);
    UrlHandle sheet = MakeUrl(c.sheet);
    if (!sheet.Record()->Resource()) {
      Own<UrlResource> resource = MakeOwn<UrlResource>(sheet.Record());
      ASSERT_NE(resource, nullptr);
      sheet.Record()->SetResource(std::move(resource));
    }
    // This link is how the reader gets from the sheet to the page whose charset may be lent.
    ASSERT_EQ(sheet.Record()->SetUrlAttribute(URL_URL_REFERRER, referrer), STATUS_OK);
    UrlReader reader(sheet.Record(), nullptr, nullptr, CONTENT_CSS, 0, nullptr);
    ByteString got;
    ASSERT_EQ(reader.GetReferrerCharset(&got), STATUS_OK);
    // EXPECT_STREQ tells a null pointer from an empty string, so a withheld charset must read as
    // "" and not as null.
    EXPECT_STREQ(got.CStr(), c.expected);
  }
}

}  // namespace
