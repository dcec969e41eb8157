#include "core/url/service/url_module.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/console/console_module.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/url/resource/content_codes.h"

namespace {

class UrlModuleTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_TRUE(g_core.InstallModule(ConsoleModule::SLOT, &console_).IsOk());
    ASSERT_TRUE(g_core.InstallModule(UrlModule::SLOT, &urls_).IsOk());
    ASSERT_TRUE(InitCore().IsOk());
    ASSERT_NE(UrlModule::Current(), nullptr);
    facade_ = UrlModule::Current()->Facade();
    ASSERT_NE(facade_, nullptr);
  }

  static std::string Name(const UrlHandle& url) {
    ByteString name;
    EXPECT_EQ(url.BuildName(0, true, &name), STATUS_OK);
    return name.CStr();
  }

  ConsoleModule console_;
  UrlModule urls_;
  UrlFacade* facade_ = nullptr;
};

TEST_F(UrlModuleTest, TheFacadeMakesUrlsInEveryForm) {
  UrlHandle base;
  ASSERT_EQ(facade_->GetUrl(&base, u"http://h/a/b#top"), STATUS_OK);
  UrlHandle narrow;
  ASSERT_EQ(facade_->GetUrlNarrow(&narrow, "http://h/a/b"), STATUS_OK);
  EXPECT_EQ(narrow.Record(), base.Record());

  const struct {
    const char* name;
    const char* fragment;  // null: none
    const char* expected;
  } cases[] = {
      {"c", nullptr, "http://h/a/c"},
      {"c#own", nullptr, "http://h/a/c"},
      {"c#own", "given", "http://h/a/c#given"},
      {"", "x", "http://h/a/b#x"},
  };
  for (const auto& c : cases) {
    UrlHandle url;
    ASSERT_EQ(facade_->GetUrlRelativeWithAnchorNarrow(&url, base, c.name, c.fragment, false), STATUS_OK);
    EXPECT_EQ(Name(url), c.expected) << c.name;
    std::u16string wide(c.name, c.name + std::strlen(c.name));
    std::u16string wide_fragment = c.fragment ? std::u16string(c.fragment, c.fragment + std::strlen(c.fragment)) : u"";
    ASSERT_EQ(facade_->GetUrlRelativeWithAnchor(&url, base, wide, c.fragment ? wide_fragment.c_str() : nullptr, false),
              STATUS_OK);
    EXPECT_EQ(Name(url), c.expected) << c.name;
  }
  UrlHandle anchored;
  ASSERT_EQ(facade_->GetUrlWithAnchor(&anchored, u"about:blank", u"f\u00FC", false), STATUS_OK);
  EXPECT_EQ(Name(anchored), "about:blank#f\xC3\xBC");
  ASSERT_EQ(facade_->GetUrlWithAnchorNarrow(&anchored, "nimbo:blank", "g", false), STATUS_OK);
  EXPECT_EQ(Name(anchored), "nimbo:blank#g");

  UrlHandle relative;
  ASSERT_EQ(facade_->GetUrlRelative(&relative, base, u"../x", true), STATUS_OK);
  UrlHandle again;
  ASSERT_EQ(facade_->GetUrlRelativeNarrow(&again, base, "../x", false), STATUS_OK);
  EXPECT_NE(relative.Record(), again.Record());
  EXPECT_EQ(Name(again), "http://h/x");
}

TEST_F(UrlModuleTest, Utf8NamesAndSupportedSchemes) {
  UrlHandle url;
  ASSERT_EQ(facade_->MakeUrlFromUtf8(&url, nullptr, "http://b\xC3\xBC" "cher.de/\xC3\xA9", "s", false), STATUS_OK);
  EXPECT_EQ(Name(url), "http://xn--bcher-kva.de/\xC3\xA9#s");
  ASSERT_EQ(facade_->MakeUrlFromUtf8(&url, nullptr, "http://h/#keep", nullptr, false), STATUS_OK);
  EXPECT_STREQ(url.GetAnchor(), "keep");
  for (const char* bad : {"http://h/\xC3", "http://h/\xE0\x80\x80"}) {
    ASSERT_EQ(facade_->MakeUrlFromUtf8(&url, nullptr, bad, nullptr, false), STATUS_OK);
    EXPECT_TRUE(url.IsEmpty()) << bad;
  }
  ASSERT_EQ(facade_->MakeUrlFromUtf8(&url, nullptr, "http://h/", "\xFF", false), STATUS_OK);
  EXPECT_TRUE(url.IsEmpty());

  const struct {
    const char* name;
    bool supported;
  } cases[] = {{"http://h/", true}, {"mailto:a@b", true}, {"about:blank", true}, {"x-other:1", false}, {"", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(facade_->GetUrlNarrow(&url, c.name), STATUS_OK);
    EXPECT_EQ(facade_->IsSupportedScheme(url), c.supported) << c.name;
  }
  UrlHandle internal;
  ASSERT_EQ(facade_->GetNewInternalUrl(&internal), STATUS_OK);
  EXPECT_EQ(internal.Type(), URL_TYPE_INTERNAL);
}

TEST(UrlServiceMemoryTest, RelativeUrlsUnderEveryAllocationFailure) {
  const uint64_t runs = SweepAllocationFailures([] {
    UrlService service;
    if (service.Init() != STATUS_OK) return;
    UrlHandle base;
    Status status = service.MakeUrl(&base, nullptr, u"http://u:p@h/a/b?q#f", false);
    UrlHandle url;
    if (status == STATUS_OK) status = service.MakeUrl(&url, &base, u"../c#d", false);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    if (status == STATUS_NO_MEMORY) {
      EXPECT_TRUE(url.IsEmpty());
    }
    EXPECT_EQ(service.Table().Count(), static_cast<int32_t>(!base.IsEmpty()) + static_cast<int32_t>(!url.IsEmpty()));
  });
  EXPECT_GT(runs, 5u);
}

}  // namespace
