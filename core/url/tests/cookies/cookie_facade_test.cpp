// The facade's cookie calls over the URL module's own manager.
#include <gtest/gtest.h>

#include <string>

#include "core/base/status/raise.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

class CookieFacadeTest : public UrlModuleFixture {
 protected:
  UrlHandle Url(const char* name) {
    UrlHandle url;
    EXPECT_EQ(facade_->GetUrlNarrow(&url, name), STATUS_OK) << name;
    return url;
  }
  std::string Cookies(const char* name) {
    ByteString out;
    EXPECT_EQ(facade_->GetCookies(Url(name), &out), STATUS_OK);
    return out.CStr();
  }
};

// Right after Init the manager is still loading; the cookie file is read by queued work, so RunDue
// has to come before the first cookie is set.
TEST_F(CookieFacadeTest, TheModuleLoadsItsCookiesAfterInitAndTheFacadeForwards) {
  CookieManager* manager = UrlModule::Current()->Cookies();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->IsLoading());
  RunDue();
  EXPECT_FALSE(manager->IsLoading());

  const UrlHandle page = Url("http://www.example.com/a/");
  ASSERT_EQ(facade_->SetCookie(page, "a=1; Path=/", false), STATUS_OK);
  ASSERT_EQ(facade_->SetCookie(page, "b=2; Path=/a", false), STATUS_OK);
  ASSERT_EQ(facade_->SetCookie(page, "h=3; Path=/; HttpOnly", false), STATUS_OK);
  EXPECT_FALSE(facade_->IsCookieUpdatePending(page));
  // The cookie with the longer path comes first although it was set second. The HttpOnly cookie is
  // held back here but counted by ListCookies below, which is why that finds three.
  EXPECT_EQ(Cookies("http://www.example.com/a/"), "b=2; a=1");

  CookieStore::CookieList list;
  ASSERT_EQ(facade_->ListCookies(&list, nullptr, nullptr), STATUS_OK);
  EXPECT_EQ(list.GetCount(), 3);
  ASSERT_EQ(facade_->DeleteCookies(u"www.example.com", u"/", u"a"), STATUS_OK);
  EXPECT_EQ(Cookies("http://www.example.com/a/"), "b=2");
  // Nothing to delete is no failure.
  EXPECT_EQ(facade_->DeleteCookies(u"nowhere.example.com", u"", u""), STATUS_OK);
  // No profile folder resolves here: the save fails and raises, the
  // cookies are gone.
  EXPECT_EQ(RecoveryFrame::Run([this] { facade_->ClearCookies(); }), STATUS_FILE_NOT_FOUND);
  // The list still holds entries from the earlier call, so a count of 0 also shows that
  // ListCookies replaces its contents. ClearCookies reports its failed save by raising, which
  // RecoveryFrame::Run turns into a status.
  ASSERT_EQ(facade_->ListCookies(&list, nullptr, nullptr), STATUS_OK);
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
