// The cookie list a host shows and the deletions it asks for, through
// their DRUV_ calls over a real core's cookie store
// (core_window_fixture.h).
#include "embed/lists/cookie_listing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/service/url_module.h"
#include "embed/druv_calls_api.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

// Copies one listed cookie into strings of its own, so that what a test compares does not depend
// on the listing's memory. Set puts cookies in the store, List reads them back through the host's
// call, and the tests compare the two or delete in between.
struct Shown {
  std::string domain;
  std::string path;
  std::string value;
  uint32_t expiry;
};

class CookieListingTest : public CoreWindowFixture {
 protected:
  void Set(const char* url, const char* header) {
    // A refused cookie ends only this helper. The test goes on and then fails on what it lists.
    ASSERT_EQ(facade_->SetCookie(Url(url), header, false), STATUS_OK) << header;
  }
  // By name.
  std::map<std::string, Shown> List() {
    const DruvCookieRecord* records = nullptr;
    // If the call failed without writing a count, -1 keeps the loop from reading any record.
    int32_t count = -1;
    EXPECT_EQ(DRUV_GetCookieList(instance_.get(), &records, &count), 0);
    std::map<std::string, Shown> shown;
    for (int32_t i = 0; i < count; ++i) {
      // Two cookies of the same name would fall into one entry here, so the tests give every
      // cookie its own name.
      shown[records[i].name] = {records[i].domain, records[i].path, records[i].value,
                                records[i].expiry};
    }
    return shown;
  }
};

TEST_F(CookieListingTest, AnEmptyStoreGivesNoList) {
  // Starts as a non-null address to show that the call itself writes the null.
  const DruvCookieRecord* records = reinterpret_cast<const DruvCookieRecord*>(1);
  int32_t count = -1;
  EXPECT_EQ(DRUV_GetCookieList(instance_.get(), &records, &count), 0);
  EXPECT_EQ(records, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(DRUV_GetCookieList(instance_.get(), nullptr, &count), -3);
  // An address that is not an instance is refused with -2, a null place for the records with -3.
  int stranger = 0;
  EXPECT_EQ(DRUV_GetCookieList(&stranger, &records, &count), -2);
}

TEST_F(CookieListingTest, EachCookieShowsItsDomainPathValueAndExpiry) {
  Set("http://shop.test/x/y/page", "a=1; Path=/x/y");
  Set("http://www.shop.test/", "b; Domain=.shop.test; Expires=Wed, 01 Jan 2031 00:00:00 GMT");
  Set("http://caf\xc3\xa9.test/", "c=two words");
  const std::map<std::string, Shown> shown = List();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown.at("a").domain, "shop.test");
  // Set as /x/y, shown without the leading slash and with one at the end.
  EXPECT_EQ(shown.at("a").path, "x/y/");
  EXPECT_EQ(shown.at("a").value, "1");
  EXPECT_EQ(shown.at("a").expiry, 0u);
  EXPECT_EQ(shown.at("b").domain, "shop.test");
  EXPECT_EQ(shown.at("b").path, "");
  EXPECT_EQ(shown.at("b").value, "");
  // Seconds since 1970, here for the start of 2031 in UTC. A cookie without an expiry, such as a,
  // shows 0.
  EXPECT_EQ(shown.at("b").expiry, 1924992000u);
  EXPECT_EQ(shown.at("c").value, "two words");
  EXPECT_EQ(DRUV_FreeCookieList(instance_.get()), 0);
  EXPECT_EQ(instance_->GetCookieListing()->Count(), 0);
}

TEST_F(CookieListingTest, CookiesAreDeletedByNameDomainAndPathOrAllAtOnce) {
  Set("http://shop.test/x/y/page", "a=1; Path=/x/y");
  Set("http://shop.test/x/y/page", "a2=1; Path=/x/y");
  Set("http://other.test/", "d=4");
  // Despite its name, DRUV_AddCookie deletes here: the texts are the name, domain and path of what
  // is to go. The path may be given as /x/y although the list shows x/y/.
  DruvCookieTexts record;
  record.texts[0] = "a";
  record.texts[1] = "shop.test";
  record.texts[2] = "/x/y";
  EXPECT_EQ(DRUV_AddCookie(instance_.get(), &record), 0);
  EXPECT_EQ(List().count("a"), 0u);
  // The name is compared whole, so deleting a leaves a2.
  EXPECT_EQ(List().count("a2"), 1u);
  record.texts[0] = "";
  EXPECT_EQ(DRUV_AddCookie(instance_.get(), &record), 0);  // every name there
  // Only d is left, as it belongs to another domain.
  EXPECT_EQ(List().size(), 1u);
  EXPECT_EQ(DRUV_AddCookie(instance_.get(), nullptr), -3);
  EXPECT_EQ(DRUV_DeleteCookies(instance_.get()), 0);
  EXPECT_TRUE(List().empty());
}

TEST_F(CookieListingTest, RunningOutOfMemoryKeepsNoHalfList) {
  Set("http://shop.test/x/y/page", "a=1; Path=/x/y");
  Set("http://shop.test/", "b=2");
  CookieListing* listing = instance_->GetCookieListing();
  ASSERT_NE(listing, nullptr);
  // The store keeps the names of its last listing; one listing first.
  ASSERT_EQ(List().size(), 2u);
  // Freed before the bytes are measured, so the baseline holds the store and no listing.
  listing->Free();
  const size_t before = CoreAllocator::BytesInUse();
  SweepAllocationFailures([&] {
    const DruvCookieRecord* records = nullptr;
    int32_t count = -1;
    // Called on the instance's listing directly, the same object in every run, so what a failed
    // run left behind would meet the next one.
    const int32_t answer = listing->Get(&records, &count);
    if (answer == 0) {
      EXPECT_EQ(count, 2);
    } else {
      EXPECT_EQ(answer, -2);
      // The count is set to 0 on failure, not left at -1, so a host that ignores the answer still
      // reads no records.
      EXPECT_EQ(count, 0);
      EXPECT_EQ(records, nullptr);
      EXPECT_EQ(listing->Count(), 0);
    }
    // Runs after failures too, where there is no list to free.
    listing->Free();
  });
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
