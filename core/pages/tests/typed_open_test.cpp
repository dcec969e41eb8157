// Addresses the user types: a letter key and a query search with that key's
// engine, "/." opens the site shortcut setting, anything else is normalised
// as an address, and text that is no address opens nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/strings/uni_cstring.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/pages/testing/recorded_window.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/service/url_module.h"

namespace {

constexpr int32_t PREF_UI_SITE_SHORTCUT = 5;

// Key g searches search.test; key f fails to build its address.
class TwoEngines : public TypedSearchEngines {
 public:
  Status BuildSearchUrl(uni_char key, std::u16string_view query, UniString* out) override {
    ++calls;
    last_query.assign(query.begin(), query.end());
    if (key == u'f') return STATUS_ERROR;
    if (key != u'g' && key != u'\u00e9') return STATUS_MISSING;
    RETURN_IF_ERROR(
        out->Set(key == u'g' ? u"http://search.test/?q=" : u"http://recherche.test/?q="));
    return out->Append(query.data(), static_cast<int>(query.size()));
  }
  int calls = 0;
  std::u16string last_query;
};

class TypedOpenTest : public PagesFixture {
 protected:
  Status InstallMore() override {
    return g_core.InstallModule(BrowserWindowListModule::SLOT, &module_);
  }
  void SetUp() override {
    PagesFixture::SetUp();
    if (HasFatalFailure()) return;
    OpenRecordedWindow(&list_, &host_, &control_, &window_);
    if (HasFatalFailure()) return;
    manager_ = window_->GetNavigationManager();
    SetTypedSearchEngines(&engines_);
  }
  void TearDown() override {
    SetTypedSearchEngines(nullptr);
    CloseRecordedWindow(list_, &host_);
    PagesFixture::TearDown();
  }
  void SetShortcut(const uni_char* address) {
    ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_UI)->WriteString(PREF_UI_SITE_SHORTCUT, address),
              STATUS_OK);
  }
  // What the URL layer makes of the text as a typed address; empty when it
  // is no address.
  UrlHandle AsTyped(const char16_t* text) {
    UrlHandle url;
    static_cast<void>(UrlModule::Current()->Facade()->MakeTypedUrl(&url, text));
    return url;
  }

  BrowserWindowListModule module_;
  BrowserWindowList* list_ = nullptr;
  std::unique_ptr<RecordingWindowHost> host_;
  RecordingWindowControl* control_ = nullptr;
  BrowserWindow* window_ = nullptr;
  NavigationManager* manager_ = nullptr;
  TwoEngines engines_;
};

TEST_F(TypedOpenTest, TypedTextOpensASearchTheShortcutOrTheAddressItself) {
  SetShortcut(u"http://news.test/front");
  const struct {
    const char16_t* typed;
    // What opens, as a typed address; null: the typed text itself.
    const char16_t* opens;
  } cases[] = {
      {u"g cats", u"http://search.test/?q=cats"},
      {u"g  cats", u"http://search.test/?q= cats"},  // the query starts at the third character
      {u"\u00e9 caf\u00e9", u"http://recherche.test/?q=caf\u00e9"},
      {u"gcats.example", nullptr},      // no white space after the letter
      {u"x www.example.com", nullptr},  // no engine has the key
      {u"f cats.example", nullptr},     // the engine's address could not be made
      {u"g ", nullptr},                 // a key without a query
      {u"1 cats", nullptr},             // a digit is no key
      {u"  www.example.org", nullptr},
      {u"   /.", u"http://news.test/front"},
      {u"/. ", nullptr},
      {u"/.x", nullptr},
      {u"", nullptr},
  };
  for (const auto& c : cases) {
    const std::string label(c.typed, c.typed + UniStrLen(c.typed));
    const UrlHandle expected = AsTyped(c.opens ? c.opens : c.typed);
    const UrlHandle before = manager_->GetLoadingUrl();
    ASSERT_EQ(window_->OpenTypedAddress(c.typed), STATUS_OK) << label;
    if (expected.IsEmpty()) {
      EXPECT_EQ(manager_->GetLoadingUrl().Record(), before.Record())
          << label << " opened something";
    } else {
      EXPECT_EQ(manager_->GetLoadingUrl().Record(), expected.Record()) << label;
    }
  }
}

TEST_F(TypedOpenTest, TheSearchGetsTheQueryAsTypedAndTheShortcutWaitsForItsSetting) {
  ASSERT_EQ(window_->OpenTypedAddressUtf8("g caf\xc3\xa9 au lait"), STATUS_OK);
  EXPECT_EQ(engines_.last_query, u"caf\u00e9 au lait");
  EXPECT_EQ(manager_->GetLoadingUrl().Record(),
            AsTyped(u"http://search.test/?q=caf\u00e9 au lait").Record());

  // Without the setting "/." is typed text like any other.
  SetShortcut(u"");
  ASSERT_FALSE(AsTyped(u"/.").IsEmpty());
  ASSERT_EQ(window_->OpenTypedAddress(u"/."), STATUS_OK);
  EXPECT_EQ(manager_->GetLoadingUrl().Record(), AsTyped(u"/.").Record());

  // No engines at all: the text itself, which with its space is no address.
  SetTypedSearchEngines(nullptr);
  const int calls = engines_.calls;
  ASSERT_EQ(window_->OpenTypedAddress(u"g www.example.com"), STATUS_OK);
  EXPECT_EQ(engines_.calls, calls);
  EXPECT_EQ(manager_->GetLoadingUrl().Record(), AsTyped(u"/.").Record());

  const UrlHandle before = manager_->GetLoadingUrl();
  EXPECT_EQ(window_->OpenTypedAddress(nullptr), STATUS_OK);
  EXPECT_EQ(window_->OpenTypedAddressUtf8(nullptr), STATUS_OK);
  EXPECT_EQ(manager_->GetLoadingUrl().Record(), before.Record());
}

TEST_F(TypedOpenTest, ANameWithAnAnchor) {
  const struct {
    const char16_t* name;
    const char16_t* anchor;
    const char16_t* out;
  } cases[] = {
      {u"http://a.test/p", u"top", u"http://a.test/p#top"},
      {u"http://a.test/p", nullptr, u"http://a.test/p"},
      {u"http://a.test/p", u"", u"http://a.test/p#"},
      {nullptr, u"top", u"#top"},
      {nullptr, nullptr, u""},
  };
  for (const auto& c : cases) {
    std::unique_ptr<uni_char[]> built(BuildNameWithAnchor(c.name, c.anchor));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(std::u16string(built.get()), std::u16string(c.out));
  }
}

}  // namespace
