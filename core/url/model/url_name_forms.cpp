/*
 * Maps the id of a name-valued attribute to the form its name is built in and to whether the
 * fragment follows. Narrow ids are consecutive and found by arithmetic on the table position; wide
 * ids have gaps and are found by comparing each row.
 */
#include "core/url/model/url_name_forms.h"

#include "core/url/model/url_authority.h"
#include "core/url/resource/url_attributes.h"

namespace {

struct Row {
  int id;
  int form;
  bool with_fragment;
};

// The eight narrow forms; ids 15 to 22 are the same with the fragment.
// 8 is the proxy's request target, whose credentials travel in headers.
constexpr Row kNarrow[] = {
    {URL_STR_NAME, URL_FORM_NO_CREDENTIALS, false},      {URL_STR_PROXY_TARGET, URL_FORM_NO_CREDENTIALS, false},
    {URL_STR_NAME_TEXT, URL_FORM_NO_CREDENTIALS, false}, {URL_STR_FORM_10, URL_FORM_MASKED, false},
    {URL_STR_FORM_11, URL_FORM_NO_CREDENTIALS, false},   {URL_STR_FORM_12, URL_FORM_NO_PASSWORD, false},
    {URL_STR_FORM_13, URL_FORM_NO_CREDENTIALS, false},   {URL_STR_FORM_14, URL_FORM_MASKED, false},
};

constexpr Row kWide[] = {
    {URL_USTR_NAME_NO_FRAGMENT, URL_FORM_NO_CREDENTIALS, false},
    {URL_USTR_FORM_10, URL_FORM_MASKED, false},
    {URL_USTR_FORM_11, URL_FORM_NO_CREDENTIALS, false},
    {URL_USTR_FORM_12, URL_FORM_NO_PASSWORD, false},
    {URL_USTR_ABSOLUTE, URL_FORM_NO_CREDENTIALS, false},
    {URL_USTR_NAME, URL_FORM_NO_CREDENTIALS, false},
    {URL_USTR_SHOWN, URL_FORM_NO_CREDENTIALS, true},
    {URL_USTR_CONSOLE, URL_FORM_NO_CREDENTIALS, false},
    {URL_USTR_HREF, URL_FORM_NO_CREDENTIALS, true},
    {URL_USTR_FULL, URL_FORM_NO_CREDENTIALS, true},
    {URL_USTR_DISPLAY, URL_FORM_NO_CREDENTIALS, true},
    {URL_USTR_ERROR_NAME, URL_FORM_NO_CREDENTIALS, false},
};

// The first narrow row must hold this id and the others must follow in id order, because the
// look-up goes by position and compares no ids.
constexpr int kNarrowFirst = URL_STR_NAME;
constexpr int kNarrowCount = static_cast<int>(sizeof(kNarrow) / sizeof(kNarrow[0]));

}  // namespace

bool NarrowAttributeNameForm(int id, UrlAttributeNameForm* out) noexcept {
  const int index = id - kNarrowFirst;
  // Two runs of eight ids share the eight rows. Id 17 gives index 10: row 10 % 8 = 2, with the
  // fragment because 10 >= 8.
  if (index < 0 || index >= 2 * kNarrowCount) return false;
  *out = {kNarrow[index % kNarrowCount].form, index >= kNarrowCount};
  return true;
}

bool WideAttributeNameForm(int id, UrlAttributeNameForm* out) noexcept {
  for (const Row& row : kWide) {
    if (row.id == id) {
      *out = {row.form, row.with_fragment};
      return true;
    }
  }
  // *out is left as it was for an unknown id.
  return false;
}
