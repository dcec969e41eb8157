/*
 * Sets attributes by id on three kinds of record directly and reads them back: the base, which
 * stores nothing; one that keeps a stored-time text; and the extras, which keep a pending text,
 * two URLs, two flags and a word. A set for an id that a record does not keep still answers
 * STATUS_OK, so the checks rely on reading back and not on the status. A UrlService is started
 * just where real handles are needed as values. The last case runs its setters again and again
 * while allocations fail, to show that the old text survives.
 */
#include "core/url/resource/url_attribute_record.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_service.h"

namespace {

// Null turns into a visible text, so a missing string fails a comparison instead of crashing, and
// stays distinct from an empty one.
std::u16string Text(const UniString* text) { return text ? std::u16string(text->CStr()) : u"(null)"; }

TEST(UrlAttributeRecordTest, TheBaseAnswersEveryIdWithTheNeutralValue) {
  UrlAttributeRecord record;
  UrlService service;
  ASSERT_EQ(service.Init(), STATUS_OK);
  UrlHandle url;
  ASSERT_EQ(service.MakeUrlNarrow(&url, nullptr, "http://h/", false), STATUS_OK);
  // Each setter and getter gets the same id whatever kind its name suggests, so the neutral answer
  // cannot depend on the two matching.
  for (int id : {0, URL_URL_REDIRECT, URL_STR_HOST, URL_PTR_SPARE_WORD, 1000}) {
    EXPECT_EQ(record.SetIntAttribute(id, 7), STATUS_OK);
    EXPECT_EQ(record.SetUrlAttribute(id, url), STATUS_OK);
    EXPECT_EQ(record.SetStringAttribute(id, "x"), STATUS_OK);
    EXPECT_EQ(record.SetUniStringAttribute(id, u"x"), STATUS_OK);
    EXPECT_EQ(record.SetOtherAttribute(id, 9), STATUS_OK);
    EXPECT_EQ(record.GetIntAttribute(id), 0);
    EXPECT_TRUE(record.GetUrlAttribute(id).IsEmpty());
    EXPECT_TRUE(record.GetSecondUrlAttribute(id).IsEmpty());
    EXPECT_EQ(record.GetStringAttribute(id), nullptr);
    EXPECT_EQ(record.GetUniStringAttribute(id), nullptr);
    // The getter answers through the pointer, and the base leaves it alone: 5 stays 5 and does not
    // become 0. A caller must therefore give its variable a value first.
    uintptr_t word = 5;
    record.GetOtherAttribute(id, &word);
    EXPECT_EQ(word, 5u);
    // The copy forms act differently from the word getter: with no text to give they empty the
    // target, so "old" must be gone afterwards.
    ByteString narrow;
    ASSERT_EQ(narrow.Set("old"), STATUS_OK);
    UniString wide;
    ASSERT_EQ(wide.Set(u"old"), STATUS_OK);
    EXPECT_EQ(record.CopyStringAttribute(id, &narrow), STATUS_OK);
    EXPECT_EQ(record.CopyUniStringAttribute(id, &wide), STATUS_OK);
    EXPECT_EQ(narrow.Length(), 0);
    EXPECT_EQ(wide.Length(), 0);
  }
}

TEST(UrlAttributeRecordTest, TheStoredTimeRecordKeepsOnlyItsText) {
  UrlStoredTimeRecord record;
  ASSERT_EQ(record.SetStringAttribute(URL_STR_STORED_TIME, "Jan  3 10:02"), STATUS_OK);
  ASSERT_EQ(record.SetStringAttribute(URL_STR_DATE, "ignored"), STATUS_OK);
  ASSERT_NE(record.GetStringAttribute(URL_STR_STORED_TIME), nullptr);
  EXPECT_STREQ(record.GetStringAttribute(URL_STR_STORED_TIME)->CStr(), "Jan  3 10:02");
  EXPECT_EQ(record.GetStringAttribute(URL_STR_DATE), nullptr);
  ByteString copy;
  ASSERT_EQ(record.CopyStringAttribute(URL_STR_STORED_TIME, &copy), STATUS_OK);
  EXPECT_STREQ(copy.CStr(), "Jan  3 10:02");
  ASSERT_EQ(record.SetStringAttribute(URL_STR_STORED_TIME, ""), STATUS_OK);
  EXPECT_STREQ(record.GetStringAttribute(URL_STR_STORED_TIME)->CStr(), "");
}

// The steps run in order on one record, so each expected text includes what earlier steps left. A
// non-empty text gains "\r\n". An empty append adds nothing, not even a line break, while an empty
// replacement clears the text to an empty string and not to null.
TEST(UrlAttributeRecordTest, PendingTextIsReplacedOrAppendedLineByLine) {
  const struct {
    int id;
    std::u16string_view text;
    std::u16string after;
  } steps[] = {
      {URL_USTR_APPEND_TEXT, u"first", u"first\r\n"},
      {URL_USTR_APPEND_TEXT, u"second", u"first\r\nsecond\r\n"},
      {URL_USTR_APPEND_TEXT, u"", u"first\r\nsecond\r\n"},
      {URL_USTR_PENDING_TEXT, u"new", u"new\r\n"},
      {URL_USTR_PENDING_TEXT, u"", u""},
      {URL_USTR_APPEND_TEXT, u"again", u"again\r\n"},
      {URL_USTR_FILE_NAME, u"elsewhere", u"again\r\n"},
  };
  UrlResourceExtras extras;
  for (const auto& step : steps) {
    ASSERT_EQ(extras.SetUniStringAttribute(step.id, step.text), STATUS_OK);
    EXPECT_EQ(Text(extras.GetUniStringAttribute(URL_USTR_PENDING_TEXT)), step.after);
  }
  EXPECT_EQ(extras.GetUniStringAttribute(URL_USTR_APPEND_TEXT), nullptr);  // set only
}

TEST(UrlAttributeRecordTest, TheExtrasHoldTwoUrlsTwoFlagsAndAWord) {
  UrlService service;
  ASSERT_EQ(service.Init(), STATUS_OK);
  UrlHandle alias, base;
  ASSERT_EQ(service.MakeUrlNarrow(&alias, nullptr, "http://h/shown", false), STATUS_OK);
  ASSERT_EQ(service.MakeUrlNarrow(&base, nullptr, "http://h/dir/", false), STATUS_OK);

  UrlResourceExtras extras;
  ASSERT_EQ(extras.SetUrlAttribute(URL_URL_ALIAS, alias), STATUS_OK);
  ASSERT_EQ(extras.SetUrlAttribute(URL_URL_BASE, base), STATUS_OK);
  // An id the extras do not keep: the set succeeds, and the read below must not return the alias
  // passed here.
  ASSERT_EQ(extras.SetUrlAttribute(URL_URL_REDIRECT, alias), STATUS_OK);
  EXPECT_EQ(extras.GetUrlAttribute(URL_URL_ALIAS).Record(), alias.Record());
  EXPECT_EQ(extras.GetUrlAttribute(URL_URL_BASE).Record(), base.Record());
  EXPECT_TRUE(extras.GetUrlAttribute(URL_URL_REDIRECT).IsEmpty());
  // The record holds its URLs: they outlive the caller's handles.
  UrlRecord* const kept = alias.Record();
  alias = UrlHandle();
  EXPECT_EQ(extras.GetUrlAttribute(URL_URL_ALIAS).Record(), kept);
  ASSERT_EQ(extras.SetUrlAttribute(URL_URL_ALIAS, UrlHandle()), STATUS_OK);
  EXPECT_TRUE(extras.GetUrlAttribute(URL_URL_ALIAS).IsEmpty());

  // Any non-zero value is stored as a plain flag, so 4 reads back as 1. The sets that follow show
  // that the two flags do not share a bit.
  ASSERT_EQ(extras.SetIntAttribute(URL_INT_NO_COOKIES, 4), STATUS_OK);
  EXPECT_EQ(extras.GetIntAttribute(URL_INT_NO_COOKIES), 1);
  EXPECT_EQ(extras.GetIntAttribute(URL_INT_DATA_INCOMPLETE), 0);
  ASSERT_EQ(extras.SetIntAttribute(URL_INT_DATA_INCOMPLETE, 1), STATUS_OK);
  ASSERT_EQ(extras.SetIntAttribute(URL_INT_NO_COOKIES, 0), STATUS_OK);
  EXPECT_EQ(extras.GetIntAttribute(URL_INT_DATA_INCOMPLETE), 1);
  EXPECT_EQ(extras.GetIntAttribute(URL_INT_NO_COOKIES), 0);
  ASSERT_EQ(extras.SetIntAttribute(URL_INT_VISITED, 1), STATUS_OK);
  EXPECT_EQ(extras.GetIntAttribute(URL_INT_VISITED), 0);
  EXPECT_EQ(extras.GetIntAttribute(URL_INT_DATA_INCOMPLETE), 1);

  // All bits but the lowest are set, so a word cut to a narrower type on its way in or out would
  // not compare equal.
  const uintptr_t word = ~uintptr_t{0} - 1;
  ASSERT_EQ(extras.SetOtherAttribute(URL_PTR_SPARE_WORD, word), STATUS_OK);
  uintptr_t read = 0;
  extras.GetOtherAttribute(URL_PTR_SPARE_WORD, &read);
  EXPECT_EQ(read, word);
}

TEST(UrlAttributeRecordTest, ASetterThatRunsOutOfMemoryKeepsTheOldText) {
  const uint64_t runs = SweepAllocationFailures([] {
    UrlResourceExtras extras;
    // If even the first set fails there is no old text to compare with, so the run ends here.
    if (extras.SetUniStringAttribute(URL_USTR_PENDING_TEXT, u"kept") != STATUS_OK) return;
    const Status appended = extras.SetUniStringAttribute(URL_USTR_APPEND_TEXT, u"more");
    // A view over the stored text allocates nothing, so the check cannot use up the failure meant
    // for the setter.
    const std::u16string_view pending(extras.GetUniStringAttribute(URL_USTR_PENDING_TEXT)->CStr());
    EXPECT_TRUE(pending == (appended == STATUS_OK ? u"kept\r\nmore\r\n" : u"kept\r\n"));
    if (appended != STATUS_OK) {
      EXPECT_EQ(appended, STATUS_NO_MEMORY);
    }

    UrlStoredTimeRecord stored;
    if (stored.SetStringAttribute(URL_STR_STORED_TIME, "old") != STATUS_OK) return;
    const Status set = stored.SetStringAttribute(URL_STR_STORED_TIME, "new");
    EXPECT_STREQ(stored.GetStringAttribute(URL_STR_STORED_TIME)->CStr(), set == STATUS_OK ? "new" : "old");
  });
  EXPECT_GT(runs, 2u);
}

}  // namespace
