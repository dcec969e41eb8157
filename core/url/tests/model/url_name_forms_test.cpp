/*
 * Checks which form of a URL's name each attribute number gives, for narrow and wide text. One URL
 * with escaped credentials, a port, a query and a fragment is built in the setup. Two helpers look
 * up the form for a number and build the name from it, and the tests compare the results with
 * tables.
 */
#include "core/url/model/url_name_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/strings/byte_string.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_service.h"

namespace {

class UrlNameFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(service_.Init(), STATUS_OK);
    ASSERT_EQ(service_.MakeUrl(&url_, nullptr, u"http://us%65r:pa%73s@h:81/a?q#f", false), STATUS_OK);
  }

  // Gives "-" for a number that stands for no name, so that such numbers can sit in the same table
  // as the rest.
  std::string Narrow(int id) {
    UrlAttributeNameForm form{};
    if (!NarrowAttributeNameForm(id, &form)) return "-";
    ByteString name;
    EXPECT_EQ(url_.BuildName(form.form, form.with_fragment, &name), STATUS_OK);
    return name.CStr();
  }

  // The two widths have separate tables: 14 is a masked name when narrow but no name at all when
  // wide. The result is turned into UTF-8 to compare it as a plain string.
  std::string Wide(int id) {
    UrlAttributeNameForm form{};
    if (!WideAttributeNameForm(id, &form)) return "-";
    UniString name;
    EXPECT_EQ(url_.BuildUniName(form.form, form.with_fragment, &name), STATUS_OK);
    ByteString utf8;
    EXPECT_EQ(utf8.SetUtf8(name.CStr()), STATUS_OK);
    return utf8.CStr();
  }

  UrlService service_;
  UrlHandle url_;
};

// Both widths keep the credentials' escapes as written.
TEST_F(UrlNameFormsTest, EachNameAttributeGivesItsForm) {
  const std::string bare = "http://h:81/a?q";
  const std::string masked = "http://us%65r:*****@h:81/a?q";
  const std::string user = "http://us%65r@h:81/a?q";
  const struct {
    int id;
    std::string narrow;
  } narrow[] = {
      {6, "-"},           {URL_STR_NAME, bare},         {URL_STR_PROXY_TARGET, bare}, {URL_STR_NAME_TEXT, bare},
      {10, masked},       {11, bare},                   {12, user},                   {13, bare},
      {14, masked},       {URL_STR_DISPLAY, bare + "#f"}, {URL_STR_NO_USER, bare + "#f"}, {17, bare + "#f"},
      {18, masked + "#f"}, {19, bare + "#f"},            {20, user + "#f"},            {21, bare + "#f"},
      {22, masked + "#f"}, {URL_STR_PASSWORD, "-"},
  };
  for (const auto& row : narrow) EXPECT_EQ(Narrow(row.id), row.narrow) << "narrow " << row.id;

  const struct {
    int id;
    std::string wide;
  } wide[] = {
      {URL_USTR_HOST, "-"},   {URL_USTR_NAME_NO_FRAGMENT, bare}, {10, masked},
      {11, bare},             {12, user},       {URL_USTR_ABSOLUTE, bare},
      {14, "-"},              {URL_USTR_NAME, bare},              {URL_USTR_SHOWN, bare + "#f"},
      {URL_USTR_CONSOLE, bare}, {URL_USTR_HREF, bare + "#f"},      {URL_USTR_FULL, bare + "#f"},
      {URL_USTR_DISPLAY, bare + "#f"}, {URL_USTR_ERROR_NAME, bare}, {URL_USTR_PATH, "-"},
  };
  for (const auto& row : wide) EXPECT_EQ(Wide(row.id), row.wide) << "wide " << row.id;
}

// Searching for "pa" is enough, because the password begins with it, escaped or decoded, and no
// other part of the URL contains it. The range also covers numbers that name no form.
TEST_F(UrlNameFormsTest, NoNameAttributeShowsThePassword) {
  for (int id = -1; id < 100; ++id) {
    EXPECT_EQ(Narrow(id).find("pa"), std::string::npos) << "narrow " << id;
    EXPECT_EQ(Wide(id).find("pa"), std::string::npos) << "wide " << id;
  }
}

}  // namespace
