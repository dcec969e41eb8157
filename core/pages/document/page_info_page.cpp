// The page's information page: its title, address, type and encoding, and
// a link to every URL its elements load, written into a generated page.
// Every text is escaped as markup, and addresses are shown without user
// name or password.
#include <string_view>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/pages/document/page_document.h"
#include "core/pages/loading/inline_load_table.h"
#include "core/pages/loading/page_inline_loads.h"
#include "core/url/pages/generated_page.h"
#include "core/url/resource/url_attributes.h"

namespace {

std::u16string_view KindName(int32_t kind) {
  switch (kind) {
    case INLINE_KIND_IMAGE:
      return u"Image";
    case INLINE_KIND_BACKGROUND:
      return u"Background image";
    case INLINE_KIND_SHEET:
      return u"Style sheet";
    case INLINE_KIND_SCRIPT_SOURCE:
      return u"Script";
    case INLINE_KIND_EMBED:
      return u"Plug-in data";
    case INLINE_KIND_SOUND:
      return u"Sound";
    case INLINE_KIND_ICON:
      return u"Icon";
    default:
      return u"Inline data";
  }
}

// Append takes the fixed markup and AppendText the caller's text, so a title such as "a<b" cannot
// open a tag. The first failure ends the row where it stands.
Status Row(GeneratedPage* page, std::u16string_view heading, std::u16string_view value) {
  RETURN_IF_ERROR(page->Append(u"<tr><th>"));
  RETURN_IF_ERROR(page->AppendText(heading));
  RETURN_IF_ERROR(page->Append(u"</th><td>"));
  RETURN_IF_ERROR(page->AppendText(value));
  return page->Append(u"</td></tr>\n");
}

// Row takes UTF-16, so the attribute's bytes are first widened as UTF-8. The view passed on points
// into wide, which lives until Row has returned.
Status NarrowRow(GeneratedPage* page, std::u16string_view heading, const UrlHandle& url,
                 int attribute) {
  ByteString text;
  RETURN_IF_ERROR(url.CopyStringAttribute(attribute, &text));
  UniString wide;
  RETURN_IF_ERROR(wide.SetFromUtf8(text.CStr(), static_cast<int>(text.Length())));
  return Row(page, heading, std::u16string_view(wide.CStr(), wide.Length()));
}

// The same shown form serves as the link's target and as its text, so following the link carries
// no user name or password either.
Status LinkRow(GeneratedPage* page, std::u16string_view heading, const UrlHandle& url) {
  UniString shown;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_SHOWN, &shown));
  const std::u16string_view name(shown.CStr(), shown.Length());
  RETURN_IF_ERROR(page->Append(u"<tr><th>"));
  RETURN_IF_ERROR(page->AppendText(heading));
  RETURN_IF_ERROR(page->Append(u"</th><td><a href=\""));
  RETURN_IF_ERROR(page->AppendText(name));
  RETURN_IF_ERROR(page->Append(u"\" target=\"_blank\">"));
  RETURN_IF_ERROR(page->AppendText(name));
  return page->Append(u"</a></td></tr>\n");
}

}  // namespace

// Answers 3 once the whole page is written, and 2 for an empty URL or any failed write; running
// out of memory is not told apart.
int32_t PageDocument::WriteInfoPage(const UrlHandle& url) {
  if (url.IsEmpty()) return 2;
  info_page_url_.SetUrl(url);
  GeneratedPage page(url, PAGE_FORM_HTML);
  // The steps sit in a lambda because RETURN_IF_ERROR returns a Status, while the method itself
  // answers a number.
  auto write = [&]() -> Status {
    RETURN_IF_ERROR(page.WriteHead(u"Document information"));
    RETURN_IF_ERROR(page.WriteBodyStart(u"Document information"));
    RETURN_IF_ERROR(page.Append(u"<table>\n"));
    // GetTitle may put the text into this buffer, so it has to live until the row is written.
    TextBuffer buffer;
    const uni_char* title = GetTitle(&buffer);
    RETURN_IF_ERROR(Row(&page, u"Title", title ? std::u16string_view(title) : u""));
    // The url parameter names the generated page; GetUrl() gives the document being described.
    RETURN_IF_ERROR(LinkRow(&page, u"Address", GetUrl()));
    RETURN_IF_ERROR(NarrowRow(&page, u"Type", GetUrl(), URL_STR_MIME_TYPE));
    RETURN_IF_ERROR(NarrowRow(&page, u"Encoding", GetUrl(), URL_STR_CHARSET));
    RETURN_IF_ERROR(page.Append(u"</table>\n<table>\n"));
    InlineLoadIterator walk;
    walk.Init(&inline_loads_);
    for (ListItem* item = walk.First(); item; item = walk.Next()) {
      auto* record = static_cast<InlineUrlRecord*>(item);
      // Each URL record gets one row, named by its first load: a URL loaded as an image and again
      // as a background takes the name of whichever comes first.
      const InlineLoadRecord* load = record->FirstLoad();
      if (!load || record->Url().IsEmpty()) continue;
      RETURN_IF_ERROR(LinkRow(&page, KindName(load->Kind()), record->Url()));
    }
    RETURN_IF_ERROR(page.Append(u"</table>\n"));
    return page.WriteEnd();
  };
  return write() == STATUS_OK ? 3 : 2;
}
