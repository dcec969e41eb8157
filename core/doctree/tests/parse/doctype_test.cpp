/*
 * Feeds the text that follows the DOCTYPE keyword, or a ready-made XML doctype record, to a
 * MarkupDocState and checks the standards, XHTML and handheld results. The preference tests run on
 * a fixture with console, URL and preference modules, because a host override applies through the
 * URL of the document that owns the state. The other tests need only a bare state, some with a
 * recording host that notes the layout calls in order. Owner, mode host and preferences are set
 * before the parse that depends on them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/service/url_module.h"

namespace {

// Owner whose URL decides which host override applies. The handle is public and starts empty, so
// the fixture can fill it once the URL module is running.
class Document : public MarkupDocStateOwner {
 public:
  const UrlHandle& GetUrl() const override { return url; }
  bool IsXmlDocument() const override { return false; }
  bool IsWmlDocument() const override { return false; }
  UrlHandle url;
};

// Logs each call that acts on the window, in order, so a test can check the sequence as well as
// the set. The two queries answer from plain fields and leave no entry in the log.
class RecordingModeHost : public DocumentModeHost {
 public:
  void SetHandheldLayout() override { calls.push_back("layout"); }
  bool HasViewportSettings() const override { return has_viewport; }
  void ApplyViewportMeta(std::u16string_view text) override {
    // Narrows each UTF-16 unit to one char, which keeps the text intact only while it is ASCII, as
    // the viewport text expected below is.
    calls.push_back("viewport " + std::string(text.begin(), text.end()));
  }
  bool IsInFrame() const override { return in_frame; }
  void TellWindowHandheld(bool handheld) override { calls.push_back(handheld ? "told 1" : "told 0"); }
  void Reformat() override { calls.push_back("reformat"); }

  bool has_viewport = false;
  bool in_frame = false;
  std::vector<std::string> calls;
};

class DoctypeTest : public CoreFixture {
 protected:
  // The modules go in before InitCore and are used only after it, when the preference group and
  // the URL are fetched from them. A failed assertion here keeps the test body from running.
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // The cast gives null both for a missing group and for one of another type, so the assertion
    // covers both before ui_ is used.
    ui_ = dynamic_cast<HostPrefGroup*>(CurrentPrefGroup(PREF_GROUP_UI));
    ASSERT_NE(ui_, nullptr);
    ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&document_.url, "http://override.example/page"),
              STATUS_OK);
  }
  // Zero clears the runtime value instead of storing a 0, so a value set by an earlier row does
  // not carry over.
  void SetGlobal(int32_t value) {
    if (value)
      ASSERT_EQ(ui_->SetRuntimeInt(UI_COMPAT_MODE_OVERRIDE, value), STATUS_OK);
    else
      ui_->ClearRuntimeInt(UI_COMPAT_MODE_OVERRIDE);
  }
  // The host name has to match the one in the URL given to document_ in SetUp, or the override
  // would not apply to it.
  void SetHost(int32_t value) {
    ASSERT_EQ(ui_->OverrideInt(u"override.example", UI_COMPAT_MODE_OVERRIDE, value), STATUS_OK);
  }
  static void Parse(MarkupDocState* state, const std::u16string& text) {
    state->ParseDoctype(text.data(), static_cast<int32_t>(text.size()));
  }

  ConsoleModule console_;
  UrlModule urls_;
  PrefModule prefs_;
  HostPrefGroup* ui_ = nullptr;
  // Declared last and so destroyed first: its URL handle is gone before the module objects above
  // are.
  Document document_;
};

// The quotes are part of the text, so it can be appended directly as a system identifier.
constexpr const char16_t* LOOSE = u"\"http://www.w3.org/TR/html4/loose.dtd\"";

// What follows the DOCTYPE keyword, the preference (global, then for the
// document's host), and the modes it gives.
TEST_F(DoctypeTest, TheDoctypeMatrixWithThePreference) {
  struct Row {
    std::u16string text;
    int32_t global;
    // 0 means that no override is set for the host, not an override with the value 0.
    int32_t host;
    bool standards;
    bool almost;
    bool xhtml;
  };
  // Used with and without a system identifier: alone it gives no standards mode, followed by LOOSE
  // it gives both standards and almost standards.
  const std::u16string transitional = u" HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"";
  const std::u16string frameset = u" HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\"";
  const Row rows[] = {
      {u" html", 0, 0, true, false, false},
      {u" html>", 0, 0, true, false, false},
      {transitional, 0, 0, false, false, false},
      {transitional + u" " + LOOSE, 0, 0, true, true, false},
      {frameset, 0, 0, false, false, false},
      {frameset + u" 'http://www.w3.org/TR/html4/frameset.dtd'", 0, 0, true, true, false},
      {u" HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\"", 0, 0, true,
       false, false},
      {u" html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
       u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"",
       0, 0, true, true, true},
      {u" html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"",
       0, 0, true, false, true},
      {u" HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\"", 0, 0, false, false, false},
      {u" HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\"", 0, 0, false, false, false},
      {u" HTML PUBLIC \"-//W3C//DTD HTML//EN\"", 0, 0, false, false, false},
      // "HTML" inside a word is no version.
      {u" HTML PUBLIC \"-//Example//DTD MyHTML 2.0//EN\"", 0, 0, true, false, false},
      // Stray text between the identifiers.
      {u" HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" junk \"x\"", 0, 0, false, false, false},
      {u" HTML PUBLIC \"-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//EN\"", 0,
       0, false, false, false},
      {u" html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
       u"\"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd\"",
       0, 0, false, false, true},
      // A leading part of the keyword counts as the keyword.
      {u" html pub \"-//W3C//DTD HTML 4.01 Transitional//EN\"", 0, 0, false, false, false},
      {u" html SYSTEM \"about:legacy-compat\"", 0, 0, true, false, false},
      {u" html [ <!ENTITY x \"-//W3C//DTD HTML 2.0//EN\"> ]", 0, 0, true, false, false},
      // The preference decides whatever the doctype says.
      {u" HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\"", 0, 2, true, false, false},
      {u" html", 0, 1, false, false, false},
      {u" html", 1, 0, false, false, false},
      {transitional, 2, 0, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
    SetGlobal(row.global);
    if (row.host) {
      SetHost(row.host);
    }
    // A fresh state for each row, so no mode is left from the last one. The owner comes before the
    // parse, since the host's preference is found through the owner's URL.
    MarkupDocState state;
    state.SetOwner(&document_);
    Parse(&state, row.text);
    EXPECT_EQ(state.StandardsMode(), row.standards);
    EXPECT_EQ(state.AlmostStandards(), row.almost);
    EXPECT_EQ(state.IsXhtml(), row.xhtml);
    if (row.host) {
      // Rows with host 0 count on there being no override, so each row takes its own away again.
      ASSERT_EQ(ui_->RemoveIntOverride(u"override.example", UI_COMPAT_MODE_OVERRIDE), STATUS_OK);
    }
  }
}

TEST_F(DoctypeTest, WithoutADoctypeTheGlobalPreferenceAloneDecides) {
  // The columns are the global preference, the standards mode before the override is applied (0 or
  // 1), and what ApplyCompatOverride returns.
  const int32_t cases[][3] = {{0, 0, 0}, {2, 1, 2}, {1, 0, 1}};
  for (const auto& c : cases) {
    SetGlobal(c[0]);
    SetHost(2);  // a host's value is not read here
    MarkupDocState state;
    EXPECT_EQ(state.StandardsMode(), c[1] != 0) << c[0];
    // The argument stands only when the preference is 0. With 0 the mode goes from off to on, with
    // 1 it stays off despite the true passed in, and with 2 it was on already.
    EXPECT_EQ(state.ApplyCompatOverride(true), c[2]);
    EXPECT_EQ(state.StandardsMode(), c[0] == 0 || c[0] == 2);
  }
}

TEST_F(DoctypeTest, TheIdentifiersAreKept) {
  MarkupDocState state;
  // The text is a temporary that is gone when Parse returns, so the strings read below have to be
  // the state's own copies. Double and single quotes both delimit an identifier and are not kept.
  Parse(&state, u" html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" 'http://x/y.dtd'>");
  EXPECT_TRUE(UniStrEquals(state.DoctypeRootName(), u"html"));
  EXPECT_TRUE(UniStrEquals(state.DoctypePublicId(), u"-//W3C//DTD HTML 4.01//EN"));
  EXPECT_TRUE(UniStrEquals(state.DoctypeSystemId(), u"http://x/y.dtd"));
  MarkupDocState bare;
  Parse(&bare, u" html");
  EXPECT_TRUE(UniStrEquals(bare.DoctypeRootName(), u"html"));
  // A missing identifier reads as null, not as an empty string.
  EXPECT_EQ(bare.DoctypePublicId(), nullptr);
}

TEST(DoctypeHandheld, MobileIdentifiersSwitchToHandheldOutsideFrames) {
  struct Row {
    const char16_t* text;
    bool in_frame;
    bool has_viewport;
    int32_t media;
    std::vector<std::string> calls;
  };
  // The first word is added by RecordingModeHost; the rest is the text the state passes to
  // ApplyViewportMeta.
  const std::string viewport = "viewport initial-scale=1.0,maximum-scale=1.0,minimum-scale=1.0";
  const char16_t* mobile = u" html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" \"http://x/m.dtd\"";
  // The handheld flag and the layout call depend on the doctype alone. Outside a frame the window
  // is told as well, and the default viewport is applied first unless the document has settings of
  // its own. Inside a frame only "layout" is logged.
  const Row rows[] = {
      {mobile, false, false, MEDIA_HANDHELD, {"layout", viewport, "told 1"}},
      {mobile, false, true, MEDIA_HANDHELD, {"layout", "told 1"}},
      {mobile, true, false, MEDIA_HANDHELD, {"layout"}},
      {u" HTML PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\"", false, true, MEDIA_HANDHELD, {"layout", "told 1"}},
      {u" WML PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"x\"", false, true, MEDIA_HANDHELD, {"layout", "told 1"}},
      // Exact identifiers only, and the root must match the vocabulary.
      {u" html PUBLIC \"-//WAPFORUM//DTD XHTML MOBILE 1.0//EN\"", false, false, 0, {}},
      {u" wml PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\"", false, false, 0, {}},
      {u" html", false, false, 0, {}},
  };
  for (const Row& row : rows) {
    RecordingModeHost host;
    host.in_frame = row.in_frame;
    host.has_viewport = row.has_viewport;
    // Declared after the host, so it is destroyed first and does not outlive the host it points
    // to.
    MarkupDocState state;
    state.SetModeHost(&host);
    const std::u16string text = row.text;
    state.ParseDoctype(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(state.MediaFlags(), row.media) << std::string(text.begin(), text.end());
    EXPECT_EQ(host.calls, row.calls) << std::string(text.begin(), text.end());
    // The expected value comes from the last logged call, so the framed row, ending in "layout",
    // expects false. The check for empty guards back(), which needs at least one element.
    EXPECT_EQ(state.WindowTold(), !row.calls.empty() && row.calls.back() == "told 1");
  }
}

TEST(DoctypeHandheld, AnXmlRecordSetsXhtmlByItsSystemIdentifierAndChecksHandheld) {
  struct Row {
    const char16_t* name;
    const char16_t* public_id;
    const char16_t* system_id;
    bool xhtml;
    int32_t media;
  };
  // The system identifier alone settles XHTML, and its case counts: "xhtml1-strict.dtd" matches
  // even without a public identifier, "XHTML1-strict.dtd" does not. Handheld comes from the public
  // identifier, so the Mobile row sets the flag while XHTML stays false.
  const Row rows[] = {
      {u"html", u"-//W3C//DTD XHTML 1.0 Frameset//EN", u"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd", true,
       0},
      {u"html", u"-//W3C//DTD XHTML 1.0 Strict//EN", u"http://www.w3.org/TR/xhtml1/DTD/XHTML1-strict.dtd", false, 0},
      {u"html", u"-//WAPFORUM//DTD XHTML Mobile 1.1//EN", u"m.dtd", false, MEDIA_HANDHELD},
      {u"html", nullptr, u"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd", true, 0},
  };
  for (const Row& row : rows) {
    MarkupDocState state;
    Own<XmlDeclInfo> info = MakeOwn<XmlDeclInfo>();
    ASSERT_EQ(info->SetDoctype(row.name, row.public_id, row.system_id, nullptr), STATUS_OK);
    // The record is filled first because the state takes ownership here and info is empty
    // afterwards.
    state.SetDoctypeInfo(std::move(info));
    EXPECT_EQ(state.IsXhtml(), row.xhtml) << static_cast<int>(&row - rows);
    EXPECT_EQ(state.MediaFlags(), row.media);
    ASSERT_NE(state.DoctypeInfo(), nullptr);
  }
}

// Traces one flag through three calls. MEDIA_SCREEN added before the document is shown is kept
// without a reformat, adding it again when shown brings nothing new, and only MEDIA_PRINT in the
// third call causes the single reformat.
TEST(DoctypeHandheld, ModeFlagsReformatAShownDocumentOnlyWhenNew) {
  RecordingModeHost host;
  MarkupDocState state;
  state.SetModeHost(&host);
  state.AddModeFlags(MEDIA_SCREEN);
  EXPECT_TRUE(host.calls.empty());  // not shown yet
  state.SetShown(true);
  state.AddModeFlags(MEDIA_SCREEN);
  EXPECT_TRUE(host.calls.empty());
  state.AddModeFlags(MEDIA_SCREEN | MEDIA_PRINT);
  EXPECT_EQ(host.calls, std::vector<std::string>{"reformat"});
  EXPECT_EQ(state.MediaFlags(), MEDIA_SCREEN | MEDIA_PRINT);
}

TEST(DoctypeHandheld, CopiesThatFailMarkTheStateOutOfMemory) {
  // Built outside the sweep, so its own allocation is not among those made to fail.
  const std::u16string text = u" html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"s\"";
  uint64_t runs = SweepAllocationFailures([&] {
    MarkupDocState state;
    state.ParseDoctype(text.data(), static_cast<int32_t>(text.size()));
    const bool complete = state.DoctypeRootName() && state.DoctypePublicId() && state.DoctypeSystemId();
    // Exactly one of the two must hold: either all three strings are there, or the state reports
    // that memory ran out. A missing string without the mark fails, and so does a mark with
    // nothing missing.
    EXPECT_NE(complete, state.OutOfMemory());
  });
  // Root name, public identifier and system identifier are three separate copies, hence at least
  // three runs.
  EXPECT_GE(runs, 3u);
}

}  // namespace
