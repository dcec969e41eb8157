/*
 * Writes a folder listing as table rows, with links that go through two escapings: first
 * percent-escaping for the URL, then markup escaping for the attribute. The start is written once,
 * entries and messages follow, and the finish closes the table if a row opened it. A single flag
 * carries that state between the calls.
 */
#include "core/url/pages/directory_listing_page.h"

#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// The percent sign is refused so that a literal one in a name becomes %25, and "?" and "#" because
// they would start a query or a fragment. The slash passes, so a link may hold a path.
bool StandsInUrl(uni_char c) noexcept {
  if (c <= u' ' || c >= 0x7F) return false;
  switch (c) {
    case u'"': case u'<': case u'>': case u'#': case u'%': case u'?': case u'\\': case u'^': case u'`':
    case u'{': case u'|': case u'}': case u'\'':
      return false;
    default:
      return true;
  }
}

Status AppendByte(UniString* out, uint8_t byte) {
  // The high half of the byte comes first: 0x2F gives "%2F".
  const uni_char escape[3] = {u'%', static_cast<uni_char>(HEX[byte >> 4]), static_cast<uni_char>(HEX[byte & 15])};
  return out->Append(escape, 3);
}

}  // namespace

Status EscapeLinkAsUrl(std::u16string_view text, UniString* out) {
  RETURN_IF_ERROR(out->Set(u""));
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (StandsInUrl(static_cast<uni_char>(c))) {
      RETURN_IF_ERROR(out->AppendChar(static_cast<uni_char>(c)));
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // The low half is consumed here by the ++i. For D83D DE00 this is 0x10000 + 0xF400 + 0x200 =
      // 0x1F600, written below as %F0%9F%98%80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      // A lone surrogate has no UTF-8 form, so the replacement character is written instead, as
      // %EF%BF%BD.
      c = 0xFFFD;  // half a pair
    }
    if (c < 0x80) {
      // ASCII that may not stand in a URL is one byte: a space becomes %20.
      RETURN_IF_ERROR(AppendByte(out, static_cast<uint8_t>(c)));
    } else if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: U+00E9 becomes %C3%A9.
      RETURN_IF_ERROR(AppendByte(out, static_cast<uint8_t>(0xC0 | c >> 6)));
      RETURN_IF_ERROR(AppendByte(out, static_cast<uint8_t>(0x80 | (c & 0x3F))));
    } else if (c < 0x10000) {
      RETURN_IF_ERROR(AppendByte(out, static_cast<uint8_t>(0xE0 | c >> 12)));
      RETURN_IF_ERROR(AppendByte(out, static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F))));
      RETURN_IF_ERROR(AppendByte(out, static_cast<uint8_t>(0x80 | (c & 0x3F))));
    } else {
      RETURN_IF_ERROR(AppendByte(out, static_cast<uint8_t>(0xF0 | c >> 18)));
      RETURN_IF_ERROR(AppendByte(out, static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F))));
      RETURN_IF_ERROR(AppendByte(out, static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F))));
      RETURN_IF_ERROR(AppendByte(out, static_cast<uint8_t>(0x80 | (c & 0x3F))));
    }
  }
  return STATUS_OK;
}

Status DirectoryListingPage::WriteStart(std::u16string_view title) {
  // Names from a server or a disk: the listing runs no script.
  UrlResource* resource = Target().EnsureResource();
  if (!resource) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(resource->SetIntAttribute(URL_INT_GENERATED, 1));
  RETURN_IF_ERROR(WriteHead(title));
  return WriteBodyStart(title);
}

Status DirectoryListingPage::WriteEntry(const DirectoryEntry& entry) {
  // The table waits for the first entry, so a listing of messages alone has none.
  if (!table_open_) {
    RETURN_IF_ERROR(Append(u"<table>\n"));
    table_open_ = true;
  }
  UniString link;
  if (entry.link_escaped) {
    // Escaping such a link again would turn its "%20" into "%2520".
    RETURN_IF_ERROR(link.Set(entry.link.data(), static_cast<int>(entry.link.size())));
  } else {
    RETURN_IF_ERROR(EscapeLinkAsUrl(entry.link, &link));
  }
  const bool folder = entry.kind == DIRECTORY_ENTRY_FOLDER;
  RETURN_IF_ERROR(Append(u"<tr><td><a href=\""));
  // The percent-escaping leaves "&" as it is, so the link still needs the markup escaping.
  RETURN_IF_ERROR(AppendText(std::u16string_view(link.CStr(), static_cast<size_t>(link.Length()))));
  // With the slash, relative links inside the folder resolve below it and not beside it. The
  // entry's link must come without one, or it is doubled.
  if (folder) RETURN_IF_ERROR(Append(u"/"));
  RETURN_IF_ERROR(Append(u"\">"));
  RETURN_IF_ERROR(AppendText(entry.name));
  if (folder) RETURN_IF_ERROR(Append(u"/"));
  RETURN_IF_ERROR(Append(u"</a></td><td>"));
  // A size of 0 is written; an unknown size of -1 leaves the cell empty, as a folder does.
  if (entry.size >= 0 && !folder) RETURN_IF_ERROR(AppendNumber(entry.size));
  RETURN_IF_ERROR(Append(u"</td><td>"));
  RETURN_IF_ERROR(AppendText(entry.time));
  return Append(u"</td></tr>\n");
}

Status DirectoryListingPage::WriteMessage(std::u16string_view text) {
  RETURN_IF_ERROR(Append(u"<pre>"));
  RETURN_IF_ERROR(AppendText(text));
  return Append(u"</pre>\n");
}

Status DirectoryListingPage::Finish() {
  if (table_open_) {
    RETURN_IF_ERROR(Append(u"</table>\n"));
    table_open_ = false;
  }
  return WriteEnd();
}
