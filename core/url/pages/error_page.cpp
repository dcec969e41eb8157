/*
 * Turns a failed load into something to show, either the embedding's own page or an HTML page
 * written over the URL's data. One entry point decides whether an error page is due and for which
 * URL, and then calls the other, which drops the old data and writes. The load state guards the
 * writing, and a page that fails halfway is dropped again.
 */
#include "core/url/pages/error_page.h"

#include "core/base/language/language_module.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/uni_string.h"
#include "core/url/cache/cache_errors.h"
#include "core/url/model/url_authority.h"
#include "core/url/pages/generated_page.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"

namespace {

std::u16string_view Wide(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

// The language file's text of the error, or "Error" and its number.
Status ErrorTitle(int error, UniString* out) {
  // An id of 0 means the error has no text; a failed or empty lookup takes the same way out, so
  // error 1234 then reads "Error 1234".
  const int32_t id = CacheErrorText(error);
  if (id != 0 && GetLanguageString(id, out) == STATUS_OK && out->Length() > 0) return STATUS_OK;
  uni_char digits[DECIMAL_TEXT_SIZE];
  const int n = FormatDecimal(static_cast<int32_t>(error), digits);
  RETURN_IF_ERROR(out->Set(u"Error "));
  return out->Append(digits, n);
}

Status WritePage(const UrlHandle& url, std::u16string_view title, std::u16string_view name) {
  UrlHandle target = url;
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_GENERATED, 1));
  GeneratedPage page(url, PAGE_FORM_HTML);
  RETURN_IF_ERROR(page.WriteHead(title));
  RETURN_IF_ERROR(page.WriteBodyStart(title));
  RETURN_IF_ERROR(page.Append(u"<p>"));
  RETURN_IF_ERROR(page.AppendText(name));
  RETURN_IF_ERROR(page.Append(u"</p>\n"));
  return page.WriteEnd();
}

}  // namespace

Status WriteErrorPage(const UrlHandle& url, int error, ErrorPageProvider* provider) {
  // This comes before the provider is asked, so the provider does not see an empty or still
  // loading URL from here.
  if (url.IsEmpty() || url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) return STATUS_NOT_ALLOWED;
  if (provider && provider->HandlesErrorPage(url, error)) return STATUS_OK;
  UrlResource* resource = url.EnsureResource();
  if (!resource) return STATUS_NO_MEMORY;
  UniString title, name;
  RETURN_IF_ERROR(ErrorTitle(error, &title));
  RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name));
  // The title and the name are complete by now, so a failure while building them leaves the old
  // data in place.
  resource->DropData();
  UrlHandle target = url;
  const Status written = WritePage(url, Wide(title), Wide(name));
  if (written != STATUS_OK) {
    // No half page stands for the error.
    resource->DropData();
    // The caller gets the status of the failed write; a failure to set the state is not reported.
    target.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_FAILED).Ignore();
  }
  return written;
}

Status ShowLoadError(const UrlHandle& loading, int error, bool revalidating, ErrorPageProvider* provider,
                     LoadErrorDisplay* shown, UrlHandle* target) {
  *shown = LoadErrorDisplay::NOT_REPORTED;
  *target = UrlHandle();
  // Each of these cases returns with the values set just above: an empty target and NOT_REPORTED.
  if (loading.IsEmpty() || revalidating || error == NETERR_NO_NETWORK || error == NETERR_DECLINED ||
      error == NETERR_33049) {
    return STATUS_OK;
  }
  const UrlHandle redirect = loading.GetUrlAttribute(URL_URL_REDIRECT);
  *target = redirect.IsEmpty() ? loading : redirect;
  if (provider && provider->HandlesErrorPage(*target, error)) {
    *shown = LoadErrorDisplay::BY_PROVIDER;
    return STATUS_OK;
  }
  // The attribute travels in a pointer-sized value but is a byte count; it is read as signed, and
  // zero or less counts as nothing loaded.
  const bool nothing_loaded = static_cast<int64_t>(target->GetOtherAttribute(URL_PTR_LOADED_BYTES)) <= 0;
  const bool resent_trusted =
      target->GetIntAttribute(URL_INT_RESEND_BODY) != 0 && target->GetIntAttribute(URL_INT_TRUSTED) != 0;
  *shown = LoadErrorDisplay::LOADED_DATA;
  // With 500 bytes loaded, an ordinary error keeps them on show, while failed server
  // authentication replaces them with the error page. LOADED_DATA is set ahead so that it also
  // stands when a step below fails.
  if (!nothing_loaded && error != NETERR_SERVER_AUTH_FAILED && !resent_trusted) return STATUS_OK;
  // The content code is set before the page is written, because the target may have been loading
  // another type.
  RETURN_IF_ERROR(target->SetIntAttribute(URL_INT_SET_CONTENT_CODE, CONTENT_HTML));
  // The provider was asked already.
  RETURN_IF_ERROR(WriteErrorPage(*target, error, nullptr));
  *shown = LoadErrorDisplay::ERROR_PAGE;
  return STATUS_OK;
}
