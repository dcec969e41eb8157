/*
 * Puts generated pages together piece by piece, sending markup and escaped text to the target URL
 * as it goes. A page is written in a fixed order: head, body start, content, end. The head stays
 * open until the body starts, which lets callers add elements to it, and the end also finishes the
 * URL's data. The page form, chosen beforehand, decides the doctype, the escaping and how empty
 * elements are closed. The redirect and cache pages at the end are built from these same steps.
 */
#include "core/url/pages/generated_page.h"

#include <charconv>

#include "core/base/strings/uni_string.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/pages/generated_text.h"

namespace {

// Indexed by the page form, so the order must follow the PAGE_FORM values from HTML4_STRICT to
// XHTML_BASIC. The XML declaration leads its entry because nothing may come before it in the
// document.
constexpr std::u16string_view DOCTYPES[] = {
    u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n",
    u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n",
    u"<!DOCTYPE HTML>\n",
    u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
    u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\" "
    u"\"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd\">\n",
};

std::u16string_view Wide(const UniString& text) noexcept {
  // A null CStr() is read as empty text, which relies on the length being 0 then.
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

}  // namespace

// Nothing is escaped here: text from outside belongs in AppendText.
Status GeneratedPage::Append(std::u16string_view markup) {
  return AppendGeneratedText(target_, GENERATED_RAW, markup);
}

Status GeneratedPage::AppendNumber(int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so 24 are enough and the
  // conversion cannot fail. No terminating zero is written; the length comes from the end pointer.
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  uni_char wide[24];
  const size_t n = static_cast<size_t>(end.ptr - digits);
  for (size_t i = 0; i < n; ++i) wide[i] = static_cast<uni_char>(digits[i]);
  return Append(std::u16string_view(wide, n));
}

Status GeneratedPage::AppendText(std::u16string_view text) {
  return AppendGeneratedText(target_, form_ == PAGE_FORM_XHTML_BASIC ? GENERATED_XML_ESCAPED : GENERATED_ESCAPED,
                             text);
}

Status GeneratedPage::WriteHead(std::u16string_view title) {
  const bool xhtml = form_ == PAGE_FORM_XHTML_BASIC;
  // A form outside the table falls back to plain HTML, which keeps the index in range. The xhtml
  // flag is false for such a form, so doctype and tags still agree.
  const int form = form_ >= PAGE_FORM_HTML4_STRICT && form_ <= PAGE_FORM_XHTML_BASIC ? form_ : PAGE_FORM_HTML;
  RETURN_IF_ERROR(Append(DOCTYPES[form]));
  RETURN_IF_ERROR(Append(xhtml ? u"<html xmlns=\"http://www.w3.org/1999/xhtml\" dir=\"" : u"<html dir=\""));
  RETURN_IF_ERROR(Append(rtl_ ? u"rtl" : u"ltr"));
  RETURN_IF_ERROR(Append(u"\">\n<head>\n<title>"));
  RETURN_IF_ERROR(AppendText(title));
  RETURN_IF_ERROR(Append(u"</title>\n<meta name=\"viewport\" content=\"width=device-width\""));
  // XHTML is parsed as XML, where an element without an end tag must close itself.
  RETURN_IF_ERROR(Append(xhtml ? u" />\n" : u">\n"));
  // The head is still open on both ways out; WriteBodyStart writes its end tag.
  if (style_sheet_.empty()) return STATUS_OK;
  RETURN_IF_ERROR(Append(u"<link rel=\"stylesheet\" href=\""));
  RETURN_IF_ERROR(AppendText(style_sheet_));
  return Append(xhtml ? u"\" />\n" : u"\">\n");
}

// The empty id leaves the attribute out.
Status GeneratedPage::WriteBodyStart(std::u16string_view heading) { return WriteBodyStart(heading, {}); }

Status GeneratedPage::WriteBodyStart(std::u16string_view heading, std::u16string_view element_id) {
  // This closes the head that WriteHead left open, so it must come after it, and after anything
  // the caller adds to the head.
  RETURN_IF_ERROR(Append(u"</head>\n<body"));
  if (!element_id.empty()) {
    RETURN_IF_ERROR(Append(u" id=\""));
    RETURN_IF_ERROR(AppendText(element_id));
    RETURN_IF_ERROR(Append(u"\""));
  }
  RETURN_IF_ERROR(Append(u">"));
  if (heading.empty()) return STATUS_OK;
  RETURN_IF_ERROR(Append(u"\n<h1>"));
  RETURN_IF_ERROR(AppendText(heading));
  return Append(u"</h1>\n");
}

// The caller keeps the list balanced: start, items, end. No state records an open list.
Status GeneratedPage::WriteListStart() { return Append(u"<ul>\n"); }

Status GeneratedPage::WriteListItem(std::u16string_view text) {
  RETURN_IF_ERROR(Append(u"<li>"));
  RETURN_IF_ERROR(AppendText(text));
  return Append(u"</li>\n");
}

Status GeneratedPage::WriteListEnd() { return Append(u"</ul>\n"); }

Status GeneratedPage::WriteAddress(std::u16string_view text) {
  RETURN_IF_ERROR(Append(u"<address>"));
  RETURN_IF_ERROR(AppendText(text));
  return Append(u"</address>\n");
}

Status GeneratedPage::WriteEnd() {
  RETURN_IF_ERROR(Append(u"</body></html>"));
  // Finishing comes last, after the closing tags; if appending them fails, the data is not
  // finished here.
  return FinishGeneratedData(target_);
}

// The page only offers a link to the target and does not forward by itself. The target is escaped
// as markup but not as a URL, so it must already be a valid address.
Status WriteRedirectPage(GeneratedPage* page, std::u16string_view title, std::u16string_view target) {
  RETURN_IF_ERROR(page->WriteHead(title));
  RETURN_IF_ERROR(page->WriteBodyStart(title));
  RETURN_IF_ERROR(page->Append(u"<p><a href=\""));
  RETURN_IF_ERROR(page->AppendText(target));
  RETURN_IF_ERROR(page->Append(u"\">"));
  RETURN_IF_ERROR(page->AppendText(target));
  RETURN_IF_ERROR(page->Append(u"</a></p>\n"));
  return page->WriteEnd();
}

Status WriteCachePage(GeneratedPage* page, const DiskCache& cache, std::u16string_view title) {
  RETURN_IF_ERROR(page->WriteHead(title));
  RETURN_IF_ERROR(page->WriteBodyStart(title));
  RETURN_IF_ERROR(page->Append(u"<table>\n"));
  // One buffer serves the address and then the type. A view of it holds only until the next
  // SetFromUtf8, so each text is written out before the buffer is filled again.
  UniString text;
  for (int32_t i = 0; i < cache.GetCount(); ++i) {
    const DiskCacheEntry* entry = cache.EntryAt(i);
    RETURN_IF_ERROR(text.SetFromUtf8(entry->url.CStr(), entry->url.Length()));
    RETURN_IF_ERROR(page->Append(u"<tr><td><a href=\""));
    RETURN_IF_ERROR(page->AppendText(Wide(text)));
    RETURN_IF_ERROR(page->Append(u"\">"));
    RETURN_IF_ERROR(page->AppendText(Wide(text)));
    RETURN_IF_ERROR(page->Append(u"</a></td><td>"));
    RETURN_IF_ERROR(text.SetFromUtf8(entry->mime_type.CStr(), entry->mime_type.Length()));
    RETURN_IF_ERROR(page->AppendText(Wide(text)));
    RETURN_IF_ERROR(page->Append(u"</td><td>"));
    RETURN_IF_ERROR(page->AppendNumber(entry->size));
    RETURN_IF_ERROR(page->Append(u"</td></tr>\n"));
  }
  RETURN_IF_ERROR(page->Append(u"</table>\n<p>"));
  // The total is the cache's own figure and not a sum of the rows; an empty cache gives a table
  // without rows and then this number.
  RETURN_IF_ERROR(page->AppendNumber(cache.TotalBytes()));
  RETURN_IF_ERROR(page->Append(u"</p>\n"));
  return page->WriteEnd();
}
