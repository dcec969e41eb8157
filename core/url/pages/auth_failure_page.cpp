/*
 * Writes an HTML page for a URL whose login failed, taking the URL from the page object and its
 * texts from the language file, with English defaults. The output runs in document order, from
 * head to end, and the first failing step returns its status, so the page is finished only when
 * the steps before it succeeded.
 */
#include "core/url/pages/auth_failure_page.h"

#include "core/base/language/language_module.h"
#include "core/base/strings/uni_string.h"
#include "core/url/model/url_authority.h"
#include "core/url/pages/generated_page.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"

namespace {

std::u16string_view Wide(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

Status Text(int32_t id, const uni_char* fallback, UniString* out) {
  // An empty translation counts as missing, and so does a failed lookup, whatever its status.
  if (GetLanguageString(id, out) == STATUS_OK && out->Length() > 0) return STATUS_OK;
  return out->Set(fallback);
}

}  // namespace

Status WriteAuthFailurePage(GeneratedPage* page) {
  const UrlHandle& url = page->Target();
  UniString title, retry, name, escaped;
  RETURN_IF_ERROR(Text(AUTH_FAILURE_TITLE, u"Authentication failed", &title));
  RETURN_IF_ERROR(Text(AUTH_FAILURE_RETRY, u"You could not be authenticated for %s. Try again: <a href=\"%s\">%s</a>",
                       &retry));
  RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name));
  // The format text holds markup, so the finished paragraph is appended raw; the URL must
  // therefore be escaped before it goes in.
  RETURN_IF_ERROR(EscapeTextAsHtml(Wide(name), &escaped));
  RETURN_IF_ERROR(page->WriteHead(Wide(title)));
  RETURN_IF_ERROR(page->WriteBodyStart(Wide(title)));
  RETURN_IF_ERROR(page->Append(u"<p>"));
  UniString paragraph;
  const uni_char* link = escaped.CStr() ? escaped.CStr() : u"";
  const Status formatted = paragraph.AppendFormat(retry.CStr(), link, link, link);
  // Running out of memory ends the page, while another failure means the translated format did not
  // fit and the link is built by hand below.
  if (formatted == STATUS_NO_MEMORY) return formatted;
  if (formatted == STATUS_OK) {
    RETURN_IF_ERROR(page->Append(Wide(paragraph)));
  } else {
    RETURN_IF_ERROR(page->AppendText(Wide(retry)));
    RETURN_IF_ERROR(page->Append(u" <a href=\""));
    RETURN_IF_ERROR(page->Append(Wide(escaped)));
    RETURN_IF_ERROR(page->Append(u"\">"));
    RETURN_IF_ERROR(page->Append(Wide(escaped)));
    RETURN_IF_ERROR(page->Append(u"</a>"));
  }
  RETURN_IF_ERROR(page->Append(u"</p>\n"));
  // After a redirect the count is not 0 and the hint is left out.
  if (url.GetIntAttribute(URL_INT_REDIRECT_COUNT) == 0) {
    UniString check;
    RETURN_IF_ERROR(Text(AUTH_FAILURE_CHECK, u"Check the user name and password and try again.", &check));
    RETURN_IF_ERROR(page->Append(u"<p>"));
    RETURN_IF_ERROR(page->AppendText(Wide(check)));
    RETURN_IF_ERROR(page->Append(u"</p>\n"));
  }
  // The footer names the server that refused.
  UniString host;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_HOST, &host));
  if (host.Length() > 0) RETURN_IF_ERROR(page->WriteAddress(Wide(host)));
  return page->WriteEnd();
}
