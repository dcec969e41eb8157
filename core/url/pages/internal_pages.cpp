#include "core/url/pages/internal_pages.h"

#include "core/url/pages/generated_page.h"

Status WriteBlankPage(const UrlHandle& url) {
  GeneratedPage page(url, PAGE_FORM_HTML);
  RETURN_IF_ERROR(page.WriteHead(u""));
  RETURN_IF_ERROR(page.WriteBodyStart(u""));
  return page.WriteEnd();
}

Status WriteAboutPage(const UrlHandle& url) {
  GeneratedPage page(url, PAGE_FORM_HTML);
  RETURN_IF_ERROR(page.WriteHead(u"About Nimbo"));
  RETURN_IF_ERROR(page.WriteBodyStart(u"Nimbo"));
  RETURN_IF_ERROR(page.Append(u"<p>"));
  RETURN_IF_ERROR(page.AppendText(u"A web browser for Pocket PC devices."));
  RETURN_IF_ERROR(page.Append(u"</p>\n"));
  return page.WriteEnd();
}
